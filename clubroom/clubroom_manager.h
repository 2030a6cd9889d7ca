// The club room: one manager created by the program for the room's life (null outside the room),
// holding the map, the 18 characters, the room's objects and their effects; its loads run on the
// program loader thread.
#pragma once
#include "clubroom/clubroom_effect.h"
#include "clubroom/clubroom_item.h"
#include "clubroom/clubroom_map.h"
#include "match/PlayerDef.h"
#include "platform/types.h"

class cFacialManager;
class ClubroomManager;

// A character of the room; what the comment window reads and writes of it, and its model's
// reloads (the placeholder records them until the room's actors are built).
class ClubroomActor {
public:
    enum { TALK_NONE = 0, TALK_IDLE = 1, TALK_LOUD = 2, TALK_SOFT = 3 };
    int playerId = 0;
    int talkState = 0;    // 2 and 3 are talking
    int talkRequest = 0;  // 0, 1, 2 or 3
    // The model as last requested.
    int uniform = 0, body = 0, variantFlag = 0, variant = 0;
    bool loading = false;
    int reloadNum = 0, releaseNum = 0;
    PLAYER_DEF* def = nullptr;  // the slot's definition copy
    int slot = -1;

    void initialize(ClubroomManager* manager, cFacialManager* facial, int slot, PLAYER_DEF* def, int flags);
    void release(bool full);
    void reqReLoad(int player, int uniform, int body, int variantFlag, int variant);
    // The body id of a coach or manager (-1 none).
    static int getKantokuAndManagerBodyID(int id);
};

class ClubroomManager {
public:
    static constexpr int kActors = 18, kPlayers = 16;
    static constexpr u32 _EX_GWORK_SIZE = 0x300000;
    static const s32 s_playerAnmTbl[2][6];
    static const s32 s_kantokuAnmDef[9][2];
    static const s32 s_managerAnmDef[8][2];
    static const s32 s_medalModelTbl[4];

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
    bool holdLoads = false;
    // True when every actor's model has loaded; the placeholder finishes the requested loads at
    // the first poll unless holdLoads is set.
    bool isAllActorLoaded();
    float getShadowHeightOffset() const { return 0.0f; }
    u32 getShadowColorRGBA() const { return m_shadowColor; }
    ClubroomMap& map() { return m_map; }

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
    const u8* m_pTrainingParamTbl = nullptr;
    PLAYER_DEF m_def[kActors];
    CharRegist m_charRegist[2 * kPlayers + 2 * 2];
    s32 m_charRegistNum = 0, m_charBlockOpens = 0;
    u32 m_shadowColor = 0;
    s32 m_frame = 0;  // frames run by main

private:
    static ClubroomManager* s_pInstance;
    void registPlayers();
    void registStaff();
    void placeItems();
};

// The program loader's functions of the room (the first load and the three reloads).
void threadLoadFuncInit();
void threadLoadFuncPlaceChange();
void threadLoadFuncSeasonChange();
void threadLoadFuncItem();

// Checks section 0 of the special training's container 40107 (the room's part); fatal naming the
// container when it does not lie inside the block. Its records, or null.
const u8* ClubroomTrainingParam_Check(const void* blk, u32 size);
