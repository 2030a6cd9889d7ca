// A character of the club room (a team member, the coach or the manager): its model built from its
// own player definition and rebuilt on request, its room action, its command script (wait, walk
// along map nodes, turn, pick a script by mood, loop), head turn, face, emote, held items, cursor
// hit box and speech-balloon point.
#pragma once
#include "clubroom/CClubroomAction.h"
#include "clubroom/clubroom_effect.h"
#include "colli/Vec2D.h"
#include "colli/Vec3D.h"
#include "platform/types.h"
#include "ui/UtilityKit.h"

class cFacialManager;
class ClubroomManager;
struct PLAYER_DEF;
struct _PWORK;
struct stRoomAction;

class ClubroomActor {
public:
    enum { TALK_NONE = 0, TALK_IDLE = 1, TALK_LOUD = 2, TALK_SOFT = 3 };
    enum { MODEL_EMPTY = -1, MODEL_RELOAD = 0, MODEL_LOADING = 1, MODEL_READY = 2 };
    enum { CMD_LOOP = 0, CMD_LINK = 1, CMD_SET = 2, CMD_STAY = 3, CMD_MOVE_TO_POINT = 4, CMD_TURN = 5 };  // as the event data's
    static constexpr int DEF_SIZE = 328;

    // The placement's hand-over to actionSetting.
    struct stActionDataInit {
        ClubroomManager* context;
        s32 action;
        f32 x, y, z;
        s32 facing;  // degrees
        s32 selector;
        s32 script;  // -1 none
    };

    void initialize(ClubroomManager* manager, cFacialManager* facial, int slot, PLAYER_DEF* def, int kind);
    // A rebuild of the model for that player in uniform `number` of team `team` (negative: the
    // definition's own); player 0 empties the actor.
    bool reqReLoad(int player, int number, int team, int away, int position);
    void generatePlayer(int variant);
    void release(bool withModel);
    void actionSetting(const stActionDataInit* init);
    void execute();
    void executeKubifuri();
    void premain();
    void setPause(bool on);
    void setAnimation(int animation, int blend);
    bool isAnimationEnd() const;
    void faceSetting(const stRoomAction* act);
    void detachItemAll();
    void detachItem(int hand);
    // The item that hand now holds (the action's attachment).
    void attachItem(int hand, int kind, int handle);
    void getFukidashiPos(int* x, int* y) const;
    const char* getShortName() const;
    float chkHit2D(const colli::_Vec2D* point);
    // The body id of a coach or manager (-1 none).
    static int getKantokuAndManagerBodyID(int id);
    // The script variant of a member's mood (save flag bits 0 and 1): 1, 2 or 0.
    static int moodVariant(int playerId);

    // The model state's reload waits while this is set (tests hold the loader with it).
    static bool s_holdModelLoader;

    bool isPointed() const;
    bool hasModel() const { return m_pw != nullptr; }
    int getModelState() const { return m_modelState.lMode; }
    bool isLoadPending() const { return m_req.player != -1; }
    int getScript() const { return m_scriptIdx; }
    int getOpcode() const { return m_opcode; }
    float getFacing() const { return m_facing; }
    void setFacing(float deg) { m_facing = deg; }
    const colli::_Vec3D& getPos() const { return m_pos; }
    void setPos(const colli::_Vec3D& p) { m_pos = p; }
    const colli::_Vec3D& getHeadPos() const { return m_headPos; }
    const colli::_Vec3D& getHitBox() const { return m_hitBox; }
    _PWORK* getWork() const { return m_pw; }
    CClubroomAction& action() { return m_action; }
    ClubroomEffect& emote() { return m_emote; }
    UtilityKit::stKubifuriWork& kubifuri() { return m_kubi; }
    ClubroomManager* manager() const { return m_manager; }
    int getSelector() const { return m_selector; }
    int getItemKind(int hand) const { return m_itemKind[hand]; }
    int getItemHandle(int hand) const { return m_itemHandle[hand]; }
    int getCurAnimation() const { return m_curAnm; }
    bool isPaused() const { return m_paused != 0; }
    void setVisible(bool on) { m_visible = on ? 1 : 0; }
    bool isVisible() const { return m_visible != 0; }
    // The body and head straight again: no turn kept from the room's head tracking.
    void resetTurn();
    void setHeadTurnAllowed(bool on) { m_headTurn = on ? 1 : 0; }
    void setScriptStop(bool on) { m_scriptStop = on ? 1 : 0; }
    void requestPause() { m_pauseReq = 1; }

    // What the comment window reads and writes: the character's player id, its facial mode (2 and
    // 3 talk) and the facial request (-1 none).
    int playerId = -1;
    int talkState = 0;
    int talkRequest = -1;
    // The identity of the model: its team, uniform number, away flag and position word.
    int body = -1, uniform = -1, variantFlag = 0, variant = 0;
    PLAYER_DEF* def = nullptr;  // the slot's definition copy (the manager's storage)
    int slot = -1;

    // The reload request (player -1 none).
    struct Request {
        s32 player = -1, number = -1, team = -1, away = 0, position = 0;
    };
    const Request& request() const { return m_req; }

private:
    void execReLoad();
    void releaseModel(bool zeroDef);
    bool parseCommand();
    bool execCommand();
    bool execCommandCommonTurn(float target);
    void loadScript(int script);
    void skipCommands(int n);
    void execFacial();
    int variantOf() const;

    ClubroomManager* m_manager = nullptr;
    cFacialManager* m_facial = nullptr;
    _PWORK* m_pw = nullptr;
    s32 m_kind = 0;
    Request m_req;
    colli::_Vec3D m_pos{}, m_move{};
    f32 m_facing = 0.0f;
    colli::_Vec3D m_headPos{};
    colli::_Vec3D m_hitBox{};
    UtilityKit::CModeSwitch m_modelState;
    u8 m_paused = 0, m_pauseLatch = 0, m_pauseReq = 0, m_visible = 1, m_headTurn = 1;
    s32 m_prevAnm = -1, m_curAnm = -1;
    s32 m_reloadAction = -1;  // the action to resume after a reload
    s32 m_selector = 0;
    s32 m_itemHandle[2] = {-1, -1}, m_itemKind[2] = {-1, -1};
    s32 m_faceFrame = 0;
    ClubroomManager* m_context = nullptr;
    CClubroomAction m_action;
    UtilityKit::CModeSwitch m_cmd;
    u8 m_hasRun = 0, m_scriptStop = 0;
    s32 m_scriptIdx = -1;
    const u8* m_scriptTop = nullptr;
    s32 m_scriptSize = 0;
    s32 m_cursor = 0;  // bytes from the script's start
    s32 m_opcode = -1;
    s32 m_stayTarget = -1;
    f32 m_stayTimer = -1.0f;
    s32 m_waypoint = 0;
    f32 m_moveBudget = 0.0f, m_turnBudget = 0.0f;
    u8 m_advance = 0;
    ClubroomEffect m_emote;
    UtilityKit::stKubifuriWork m_kubi{};
};
