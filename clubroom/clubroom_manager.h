// The club room: one manager created by the program for the room's life (null outside the room),
// holding the map, the 18 characters, the room's objects and their effects; its loads run on the
// program loader thread.
#pragma once
#include "chara/ChrAttach.h"
#include "clubroom/clubroom_actor.h"
#include "clubroom/clubroom_camera.h"
#include "clubroom/clubroom_effect.h"
#include "clubroom/clubroom_item.h"
#include "clubroom/clubroom_map.h"
#include "clubroom/clubroom_menu.h"
#include "match/PlayerDef.h"
#include "platform/types.h"

class cFacialManager;
class ClubroomManager;

class ClubroomManager {
public:
    static constexpr int kActors = 18, kPlayers = 16;
    static constexpr u32 _EX_GWORK_SIZE = 0x300000;
    static const s32 s_playerAnmTbl[2][6];
    static const s32 s_kantokuAnmDef[9][2];
    static const s32 s_managerAnmDef[8][2];
    static const s32 s_medalModelTbl[4];

    // A menu icon: the mode it requests and its parameter, its picture (a menu texture), its
    // info-bar text and whether it carries the away-training hint.
    struct IconData {
        s32 mode, param, sprite, message;
        u8 hint;
    };
    static const IconData s_iconDataTbl[10];
    static const s32 s_iconDataIdxTbl[2][6];
    // The icon of a slot (0-5) of a place's set (0 the club room, 1 the riverbed); null when none.
    static const IconData* getIconDataFromIdx(int set, int slot);
    // The map nodes the whiteboard and the riverbed's views turn to.
    struct CameraChange {
        s32 node[5];
        s32 count;
    };
    static const CameraChange s_cameraChangeTbl[5];

    static ClubroomManager* getInstance() { return s_pInstance; }
    static void create();
    static void release();

    void initialize();
    void registLoad();
    void registLoadThreadInit();
    void loadCommon(bool first, bool anims);
    void registLoadThreadItem();
    void preMain();
    void preMainCommon(bool players);
    int main();
    void draw();
    void terminate();
    void releaseCommon(bool full);
    void freeChangeTexure(bool full);
    // The objects at their nodes and shown as the placement wants them.
    void resetItem();
    void resetItemPosition();

    ClubroomActor* getActor(int n) { return n >= 0 && n < kActors ? &m_actor[n] : nullptr; }
    // True when no actor is reloading its model or has a reload pending.
    bool isAllActorLoaded();
    ClubroomMap& map() { return m_map; }

    // ---- actors, shadows and held items ----
    void restartActorAction(int slot);
    void makeCharPosset(int set);
    void actorUseMotionSetting(int slot);
    void saveActorState(int slot);
    void loadActorState();
    ClubroomActor* getActorFromPlayerID(int id);
    int getActorIdx(int id);
    int getWhiteBoardNearNode(bool flag) const;
    u32 getShadowColorRGBA() const;
    float getShadowHeightOffset() const { return 0.002f; }
    void setCircleShadowDraw(bool on);
    // Clears every projected shadow; the arguments change nothing.
    void setProjectionShadow(int slot, bool flag);
    void setAll3DModelDrawOnOff(bool on);
    void setPause(bool pause, bool force);
    void physRestart();
    ClubroomItem* getAttachItem(int n) { return n >= 0 && n < ClubroomItem::JOINT_ITEMS ? &m_jointItem[n] : nullptr; }
    ChrAttachWork* allocAttachItemAttachWork(int n) { return n >= 0 && n < ClubroomItem::JOINT_ITEMS ? &m_jointItemWork[n] : nullptr; }
    // The first free held item of that kind (0-10), marked used; -1 when none is free.
    int allocAttachItemHandle(int kind);
    void relAttachItem(int n);
    void changeEmblemTexture();
    static u32 cnvKey(int key, int channel);
    static int getBNXEmblemLL(int team);
    static int getBNXChangeClothBG();

    // ---- per-frame services ----
    void execMap();
    void chkCursorHit3DObject();
    void execInfoBar();
    void execItem();
    int get2DHitTrophy(float x, float y);
    void BgmStop(bool force);
    void soundRule();
    static int GetBgmType(int riverTime, int roomType, int season);
    static int GetEnvSeType(int riverTime, int season);
    static void GetEnvSeID(int* out, int type);
    void helpBarSettingCursor();

    // ---- the mode machine and the start-up events ----
    void modeTutorial();
    void setupEff_Itembox();
    void setupEff_Signboard();
    void recoverCamera(bool first);
    bool execSyugyo();
    // A mode request with its parameter (applied at the next frame).
    void reqMode(int mode, int param = 0) { m_mode.lNextMode = mode, m_mode.lNextParam = param; }
    // The child mode's view behind it (0 unchanged, 2 visible, 5 captured, 7 whiteboard).
    static int menuViewKind(int child);

    // The character resources of the first load: {load-cache block, first, second} in the order
    // registered, and the number of blocks opened for them.
    struct CharRegist {
        u32 block;
        s32 first, second;
    };

    ClubroomMap m_map;
    ClubroomActor m_actor[kActors];
    cFacialManager* m_pFacialMgr = nullptr;
    ClubroomItem m_roomItem[ClubroomItem::ROOM_ITEMS];
    ClubroomItem m_calendar, m_itemBox, m_uniformRack, m_emblem, m_signboard, m_notePC, m_food, m_tobrin;
    ClubroomItem m_trophy[ClubroomItem::TROPHIES];
    ClubroomEffect m_signboardEffect;
    ClubroomItem m_jointItem[ClubroomItem::JOINT_ITEMS];
    ChrAttachWork m_jointItemWork[ClubroomItem::JOINT_ITEMS] = {};
    u64 m_jointItemUseMask = 0;
    u8 m_bEventItem = 0;
    s32 m_foodType = -1;
    u8 m_bDbgIn = 0;
    s32 m_selectActor = -1, m_hitObject = -1, m_actorVariant = 0;
    u8 m_bPosReset = 0;
    volatile u8 m_bLoadBusy = 0, m_bItemLoadBusy = 0;
    u8 m_bExit = 0, m_bPause = 0;
    s32 m_menuViewKind = 0;
    s32 m_mapType = 0, m_roomType = 0, m_season = 0, m_possetNo = -1, m_riverTime = -1, m_riverTimeCount = 0;
    f32 m_riverPos[4] = {}, m_riverHalf[2] = {1.0f, 1.0f}, m_riverPrevFrame = 0.0f;
    s32 m_syugyoState = 0;
    ClubroomCamera m_camera;
    UtilityKit::CModeSwitch m_mode, m_subMode;
    ClubroomMenu m_menu;
    s32 m_tutorialId = -1, m_lastTutorialId = -1;
    u8 m_bTutorialShown = 0;
    s32 m_sparkle = 0;
    // recoverCamera's start and end: eye then target
    f32 m_recoverFrom[6] = {}, m_recoverTo[6] = {};
    // The room's sounds: the music restart countdown, the music and ambient types and the four
    // ambient slots {sound id, handle}.
    f32 m_bgmRestartTimer = -1.0f;
    s32 m_bgmType = -1, m_envSeType = -1;
    s32 m_loopSe[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    // The objects' animation state.
    struct ItemAnm {
        f32 calendarRest = 0.0f;
        u8 calendarRun = 0, calendarStop = 0;
        f32 iboxFrame = 0.0f;
        u8 iboxOpenSe = 0, iboxCloseSe = 0;
        u8 rackRun = 0;
        f32 notePC = 0.0f;
        f32 tobrinTimer = 0.0f, tobrinNext = 0.0f;
        u8 tobrinPlaying = 0;
    } m_itemAnm;
    // The state saveActorState keeps for a child menu.
    struct SavedActor {
        u8 valid = 0;
        f32 eye[3] = {}, at[3] = {};
        f32 fov = 30.0f;
        s32 slot = -1;
        colli::_Vec3D pos{};
        f32 facing = 0.0f;
        s32 action = -1;
        colli::_Vec4D quat{0.0f, 0.0f, 0.0f, 1.0f};
        f32 look[3] = {0.0f, 0.0f, 1.0f};
    } m_saved;
    const u8* m_pTrainingParamTbl = nullptr;
    PLAYER_DEF m_def[kActors];
    CharRegist m_charRegist[2 * kPlayers + 2 * 2];
    s32 m_charRegistNum = 0, m_charBlockOpens = 0;
    s32 m_frame = 0;  // frames run by main

private:
    static ClubroomManager* s_pInstance;
    void registPlayers();
    void registStaff();
    void placeItems();
    void riverTimeStep();
    int nearest_actor(const colli::_Vec2D& p);
    // main's steps: the frame rate and cursor, the mode's step (true: it asks for a camera update)
    void frameSetting(int mode);
    bool modeStep(colli::_Vec3D* pos, colli::_Vec3D* at);
    bool cameraFollow(colli::_Vec3D* pos, colli::_Vec3D* at, bool viewKindTest);
    void modeFree(colli::_Vec3D* at);
    bool modeOpenChild(colli::_Vec3D* pos, colli::_Vec3D* at);
    bool modeChild(colli::_Vec3D* pos, colli::_Vec3D* at);
    bool modeResume(colli::_Vec3D* pos, colli::_Vec3D* at);
    bool modeLook(colli::_Vec3D* pos, colli::_Vec3D* at);
    bool modePlace(colli::_Vec3D* pos, colli::_Vec3D* at);
    void modeExit();
    void clearSelection();
    bool startLoader(void (*fn)());
    void cursorToCentre();
};

// The program loader's functions of the room (the first load and the three reloads).
void threadLoadFuncInit();
void threadLoadFuncPlaceChange();
void threadLoadFuncSeasonChange();
void threadLoadFuncItem();

// Checks section 0 of the special training's container 40107 (the room's part); fatal naming the
// container when it does not lie inside the block. Its records, or null.
const u8* ClubroomTrainingParam_Check(const void* blk, u32 size);
