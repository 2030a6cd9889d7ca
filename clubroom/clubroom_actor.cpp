// A character of the club room: model reloads, the command scripts, turning, head turn, face and
// the cursor's hit box.
#include "clubroom/clubroom_actor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/file_res.h"
#include "app/mdlsync.h"
#include "app/savedata.h"
#include "chara/Facial.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "colli/Math.h"
#include "colli/Quater.h"
#include "colli/phys_string.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"
#include "ui/UtilityKit.h"

// Runs one character from model loading to its place on screen. A reload request passes through a
// small state machine that releases the old model, waits for the shared loader and builds the new
// one. Once ready, execute reads big-endian command scripts that choose actions, wait, walk and
// turn; their movement collects in m_move and reaches the model at the end of the frame. Head
// turn, face, held items and the cursor test work from the same position and action state. This
// flag is shared by the actors and holds back new loads.
bool ClubroomActor::s_holdModelLoader = false;

namespace {

using EM = ClubroomEventManager;

constexpr f32 kDegToRad = 0.017453292f;
// Coach and manager player ids and the bodies they wear, ending at 0.
constexpr s32 kStaffBody[][2] = {{196, 62}, {195, 63}, {198, 61}, {197, 64}, {278, 90}, {279, 91}, {280, 92},
                                 {199, 85}, {200, 65}, {201, 66}, {202, 67}, {203, 68}, {281, 96}, {282, 97},
                                 {406, 98}, {407, 99}, {408, 101}, {0, 0}};

// Frames of 60 Hz in the last frame step.
f32 step60() { return f32(klvwk.frame_step) / 32.0f; }

// The second display part is used only when the kind has the head bit; otherwise the animation
// comes from the first part.
_PANM* body_anm(_PWORK* pw) {
    if (pw == nullptr || pw->disp == nullptr) return nullptr;
    _PDISP* d = ((pw->kind & PW_KIND_HEAD) && pw->disp->next != nullptr) ? pw->disp->next : pw->disp;
    return d->anm;
}

_PDISP* body_disp(_PWORK* pw) {
    if (pw == nullptr || pw->disp == nullptr) return nullptr;
    return pw->disp->next != nullptr ? pw->disp->next : pw->disp;
}

// Without a scene root the result stays at zero, so callers always read defined values.
void to_screen(const f32 p[3], f32 out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    nw4r::g3d::ScnRoot* root = klvGetScnRoot();
    if (root == nullptr) return;
    nw4r::g3d::Camera cam = root->GetCamera(0);
    CnvScreenMenu(&cam, p, out);
}

}  // namespace

int ClubroomActor::getKantokuAndManagerBodyID(int id) {
    for (int i = 0; kStaffBody[i][0] > 0; i++)
        if (kStaffBody[i][0] == id) return kStaffBody[i][1];
    return -1;
}

// Bit 0 of the saved flags wins over bit 1, so a value of 3 gives variant 1. No player or no save
// record gives 0. The link and set commands use the result to pick their arguments.
int ClubroomActor::moodVariant(int playerId) {
    const SAVEDATA_PLAYER* p = playerId > 0 ? Savedata_getPlayerData(playerId) : nullptr;
    if (p == nullptr) return 0;
    const u32 f = p->flag.get();
    return (f & 1u) ? 1 : (f & 2u) ? 2 : 0;
}

int ClubroomActor::variantOf() const { return moodVariant(def != nullptr ? s32(def->ply_id) : 0); }

bool ClubroomActor::isPointed() const { return m_manager != nullptr && m_manager->m_menu.m_curObject == slot; }

// Pointers and item handles are overwritten without being freed, so an actor that holds a model or
// items must be released first.
void ClubroomActor::initialize(ClubroomManager* manager, cFacialManager* facial, int s, PLAYER_DEF* d, int kind) {
    m_manager = manager;
    m_facial = facial;
    slot = s;
    def = d;
    m_kind = kind;
    m_pw = nullptr;
    m_req = Request();
    m_modelState = UtilityKit::CModeSwitch();
    m_modelState.lMode = MODEL_EMPTY;
    m_pos = m_move = m_headPos = m_hitBox = colli::_Vec3D{};
    m_facing = 0.0f;
    m_paused = m_pauseLatch = m_pauseReq = 0;
    m_visible = m_headTurn = 1;
    m_prevAnm = m_curAnm = -1;
    m_selector = 0;
    m_itemHandle[0] = m_itemHandle[1] = m_itemKind[0] = m_itemKind[1] = -1;
    m_faceFrame = 0;
    talkState = 0;
    talkRequest = -1;
    playerId = -1;
    m_context = nullptr;
    m_scriptIdx = -1;
    m_scriptTop = nullptr;
    m_scriptSize = m_cursor = 0;
    m_opcode = -1;
    m_advance = 0;
    m_hasRun = m_scriptStop = 0;
    m_action.initialize();
    m_emote.initialize();
}

// Only records the request; execute carries it out. A negative team or number takes the player's
// own value, a negative away or position becomes 0, and player 0 empties the actor.
bool ClubroomActor::reqReLoad(int player, int number, int team, int away, int position) {
    const PLAYER_DEF* base = player > 0 ? UtilityKit::getPlayerDefAddrBase(player) : nullptr;
    m_req.player = player;
    m_req.team = team >= 0 ? team : base != nullptr ? s32(base->team_id) : 0;
    m_req.number = number >= 0 ? number : base != nullptr ? s32(base->number) : 0;
    m_req.away = away >= 0 ? away : 0;
    m_req.position = position >= 0 ? position : 0;
    m_modelState.lNextMode = MODEL_RELOAD;
    return true;
}

// ---- model ----

void ClubroomActor::releaseModel(bool zeroDef) {
    // The order matters: the emote, items, face and shadow let go while the model still exists,
    // and def is cleared last because the model release needs its contents.
    m_emote.release();
    detachItemAll();
    if (m_pw != nullptr) {
        if (zeroDef && def != nullptr) PLYMDL_Release(def, m_kind, true);
        if (m_facial != nullptr) m_facial->Release(m_pw);
        if (m_pw->disp != nullptr) Shadow_ClrTexDrawOrtho(m_pw->disp);
        pw_free(m_pw);
        m_pw = nullptr;
    }
    if (zeroDef && def != nullptr) std::memset(static_cast<void*>(def), 0, sizeof *def);
    m_prevAnm = m_curAnm = -1;
    m_selector = 0;
    m_faceFrame = 0;
    talkState = 0;
    talkRequest = -1;
}

void ClubroomActor::release(bool withModel) {
    releaseModel(withModel);
    if (withModel) playerId = 0;
}

// Needs a filled def. If allocation fails m_pw stays null, and a reload still ends as ready, so
// code using the model must test m_pw and not the state alone.
void ClubroomActor::generatePlayer(int variant) {
    if (def == nullptr || s32(def->ply_id) < 1) {
        m_pw = nullptr;
        return;
    }
    m_pw = pw_aloc_id(def, nullptr, def->ply_id, variant, 1);
    if (m_pw == nullptr) return;
    m_pw->dir = 1.5707964f;
    playerId = def->ply_id;
    body = def->team_id;
    uniform = def->number;
    variantFlag = variant;
    this->variant = def->position;
    m_pw->flag |= 2u;
    if (m_pw->disp != nullptr) Shadow_Init(m_pw->disp, false, true, 0, false);
    if (m_manager != nullptr) Shadow_SetOffset(m_pw, m_manager->getShadowHeightOffset());
    m_kubi = UtilityKit::stKubifuriWork{};
    m_kubi.pw = m_pw;
    colli::Quater_Init(&m_kubi.quat);
    m_kubi.axis[0] = m_kubi.axis[1] = 0.0f, m_kubi.axis[2] = 1.0f;
    m_kubi.weight = -1.0f;
    m_kubi.rate[0] = m_kubi.rate[1] = 0.11f, m_kubi.rate[2] = 7.5f, m_kubi.rate[3] = 6.5f;
    for (int k = 0; k < 3; k++)
        m_kubi.limit[k] = EM::isResData() ? std::clamp(f32(EM::getRoomParam(57 + k)), 0.0f, 179.0f) : 0.0f;
    m_kubi.flag &= ~u32(UtilityKit::stKubifuriWork::FLAG_TURNED);
    m_pw->proc = UtilityKit::stKubifuriWork::callBack;
    // The model keeps the address of this member for its callback, so the actor must not move in
    // memory while the model lives.
    m_pw->proc_arg = reinterpret_cast<uintptr_t>(&m_kubi);
    m_action.setting(NSClubroomActorAction::ACT_NUM, NSClubroomActorAction::getROOM_ACTFuncPackAddr(), this);
    m_action.setReq(0, 1, false);
    m_faceFrame = 0;
    talkState = 0;
    talkRequest = -1;
    if (m_facial != nullptr && !m_facial->isEntry(m_pw)) m_facial->Entry(m_pw, -1, 0);
    m_modelState.lMode = MODEL_READY;
    m_modelState.lNextMode = -1;
    m_modelState.lCount = 0;
}

// The first reload frame only remembers the action and releases the old model; loading starts on a
// later frame. While loading, the function returns early until the loader reports 0.
void ClubroomActor::execReLoad() {
    if (m_modelState.lMode == MODEL_RELOAD) {
        if (m_modelState.lCount == 0) {
            m_reloadAction = m_action.getCurrent();
            releaseModel(true);
            if (m_req.player == 0) {
                playerId = body = uniform = 0;
                variantFlag = variant = 0;
                m_req = Request();
                m_modelState.lMode = MODEL_EMPTY;
                m_modelState.lNextMode = -1;
            }
            return;
        }
        // The loader is shared, so the actor waits here, keeping its request, until no other load
        // runs and the hold flag is off.
        if (s_holdModelLoader || MDLSyncLoadIsExec()) return;
        const PLAYER_DEF* base = UtilityKit::getPlayerDefAddrBase(m_req.player);
        if (base == nullptr || def == nullptr) {
            // no such player: the actor stays empty
            m_req = Request();
            m_modelState.lMode = MODEL_EMPTY;
            return;
        }
        *def = *base;
        def->ply_id = m_req.player;
        def->team_id = m_req.team;
        def->number = m_req.number;
        // For these players the team field carries a body id from the staff table instead, so
        // player 196 gets 62; number, away and position fall back to 0.
        if (u32(def->flags) & 0x6u) {
            def->team_id = getKantokuAndManagerBodyID(m_req.player);
            def->number = 0;
            m_req.away = m_req.position = 0;
        }
        SetTeamDefToBodyExDirect(def, m_req.position, m_req.away, getTeamDef(def->team_id, 0));
        if (m_manager != nullptr) m_manager->actorUseMotionSetting(slot);
        MDLSyncLoadInit(0);
        MDLSyncLoadEntry(m_req.player, m_kind, true);
        m_modelState.lNextMode = MODEL_LOADING;
        return;
    }
    if (MDLSyncLoadExec() != 0) return;
    // the room's members are in no match list, so the loader may have queued nothing for them:
    // their models are made sure of here
    MDLRegist(def->face_mdl[0]);
    MDLRegist(def->body_mdl);
    const Request r = m_req;
    m_req = Request();
    generatePlayer(r.away);
    // generatePlayer copied these from def, where staff have a body id and number 0; the requested
    // values are put back.
    playerId = r.player, body = r.team, uniform = r.number, variantFlag = r.away, variant = r.position;
    talkRequest = 1;
    if (m_pw != nullptr) Shadow_Disable(m_pw);
    colli::String_InitResNode(def->face_mdl[1]);
    // The action from before the reload resumes, or action 4 when there was none.
    m_action.setReq(m_reloadAction >= 0 ? m_reloadAction : 4, 1, false);
    // setPause can freeze only a model that exists, so a pause that began during the load is
    // applied again to the new one.
    if (m_paused) setPause(true);
    m_modelState.lMode = MODEL_READY;
    m_modelState.lNextMode = -1;
}

// ---- placement and frame ----

void ClubroomActor::actionSetting(const stActionDataInit* init) {
    // Places the actor and drops the old script with its waiting and walking state. A script index
    // outside the table is ignored, which leaves the actor in the given action alone.
    m_pos = m_headPos = colli::_Vec3D{init->x, init->y, init->z};
    m_facing = f32(init->facing);
    m_selector = init->selector;
    m_context = init->context;
    m_scriptIdx = -1;
    m_scriptTop = nullptr;
    m_scriptSize = m_cursor = 0;
    m_opcode = -1;
    m_stayTarget = -1;
    m_stayTimer = -1.0f;
    m_waypoint = 0;
    m_advance = 0;
    m_cmd = UtilityKit::CModeSwitch();
    m_action.reset();
    m_action.setReq(init->action, 1, true);
    if (init->script >= 0 && EM::isResData() && init->script < EM::getActionCommandIdxTblMax()) loadScript(init->script);
}

void ClubroomActor::loadScript(int script) {
    m_scriptIdx = script;
    m_scriptTop = reinterpret_cast<const u8*>(EM::getActionCommandData(script));
    m_scriptSize = EM::getActionCommandDataSize(script);
    m_cursor = 0;
    // Opcode -1 tells parseCommand that no command has finished, so it reads at the cursor without
    // adding a size.
    m_opcode = -1;
    m_advance = 1;
}

void ClubroomActor::premain() {
    if (m_manager != nullptr) detachItemAll();
    m_scriptStop = 0;
    m_headTurn = 1;
}

// Acts at once and clears both pending pause flags, so a request not yet applied is lost.
void ClubroomActor::setPause(bool on) {
    m_emote.setPause(on);
    if (on) m_kubi.flag |= UtilityKit::stKubifuriWork::FLAG_OFF;
    else m_kubi.flag &= ~u32(UtilityKit::stKubifuriWork::FLAG_OFF);
    if (m_pw != nullptr) pw_freeze_one(m_pw, on);
    m_paused = on ? 1 : 0;
    m_pauseLatch = m_pauseReq = 0;
}

void ClubroomActor::resetTurn() {
    colli::Quater_Init(&m_kubi.quat);
    m_kubi.axis[0] = m_kubi.axis[1] = 0.0f, m_kubi.axis[2] = 1.0f;
    m_kubi.weight = -1.0f;
    m_kubi.flag &= ~u32(UtilityKit::stKubifuriWork::FLAG_TURNED);
}

void ClubroomActor::setAnimation(int animation, int blend) {
    if (m_pw == nullptr) return;
    m_prevAnm = m_curAnm;
    m_curAnm = animation;
    pw_ini_anm(m_pw, animation, 0);
    _PANM* a = body_anm(m_pw);
    if (a == nullptr) return;
    // Clears the bits isAnimationEnd tests, so the end of the previous animation is not taken for
    // the end of this one.
    a->flag &= ~u16(0x3);
    if (blend < 1) {
        a->fade_len = 0;
        a->flag |= 0x8000;
    } else {
        a->fade_len = blend;
    }
}

// Without a model or animation this is false, so a wait for the end does not finish.
bool ClubroomActor::isAnimationEnd() const {
    const _PANM* a = body_anm(m_pw);
    return a != nullptr && (a->flag & 0x3) != 0;
}

// A pause requested through m_pauseReq is latched at the end of this frame and applied at the
// start of the next. The model state is updated before the commands, so an actor that becomes
// ready runs its script in the same frame.
void ClubroomActor::execute() {
    // 1.
    if (m_pauseLatch) setPause(true);
    // 2. the head from the model's head node
    if (m_pw != nullptr && m_visible) {
        _PDISP* b = body_disp(m_pw);
        const int node = b != nullptr && b->mdl != nullptr ? klvGetNodeID(b, getNodeNameHead()) : -1;
        Mtx mtx;
        // The translation is the matrix's fourth column, reordered from the library's x, y, z to
        // the game's z, x, y.
        if (node >= 0 && b->mdl->GetScnMtxPos(mtx, u32(node))) m_headPos = colli::_Vec3D{mtx[2][3], mtx[0][3], mtx[1][3]};
    }
    // 3.
    m_modelState.update();
    if (m_modelState.lMode == MODEL_RELOAD || m_modelState.lMode == MODEL_LOADING) execReLoad();
    if (m_modelState.lMode == MODEL_EMPTY) return;
    // 4. the command loop: commands that finish at once are followed by the next in the same
    // frame, but never more of them than the script holds
    if (m_modelState.lMode == MODEL_READY && !m_paused) {
        // Both budgets are shares of this frame's motion. Commands that follow one another in a
        // frame draw on the same budget, so reaching a point early gives no extra distance.
        m_moveBudget = m_turnBudget = 1.0f;
        // A 40-byte script allows ten rounds, so a loop made only of instant commands cannot hang
        // the frame. The minimum of 1 keeps the action running without a script.
        int budget = std::max(1, m_scriptSize / 4);
        for (;;) {
            parseCommand();
            // The action chosen by the parsed command is applied and run before the command is
            // tested, so a stay counts loops of its own action.
            m_action.applyReq();
            m_action.exec(CClubroomAction::actFunc_EXECLEVEL_MAIN);
            const bool waits = execCommand();
            m_emote.update();
            if (waits || --budget <= 0) break;
        }
        m_hasRun = 1;
        execFacial();
    }
    // 5.
    if (m_pw != nullptr) {
        // m_move is an offset from m_pos, added once and then cleared; commands must add it to
        // m_pos to know where they stand.
        m_pos.x += m_move.x, m_pos.y += m_move.y, m_pos.z += m_move.z;
        m_move = colli::_Vec3D{};
        pw_set_pos(m_pw, m_pos.x, m_pos.y, m_pos.z);
        m_pw->dir = m_facing * kDegToRad;
        for (_PDISP* d = m_pw->disp; d != nullptr; d = d->next) {
            if (m_visible) d->flag &= ~u16(0x1);
            else d->flag |= 0x1;
        }
        if (m_visible) m_pw->flag &= ~PW_HIDE;
        else m_pw->flag |= PW_HIDE;
        if (playerId > 0 && m_manager != nullptr) Shadow_SetOffset(m_pw, m_pos.z + m_manager->getShadowHeightOffset());
    }
    // 6.
    m_pauseLatch = m_pauseReq;
    m_pauseReq = 0;
}

// ---- command scripts ----

namespace {
// Argument k is a signed 16-bit word after the two-byte opcode: with cursor 8 and k 1 it is read
// at byte 12. A stored 0xFFFF therefore reads as -1, which the commands treat as not given.
s32 arg(const u8* top, int cursor, int k) { return s16(get_be16(top + cursor + 2 + 2 * k)); }
}  // namespace

// Reads a new command only after the last one set m_advance; otherwise the current command carries
// on with its timers and waypoint untouched.
bool ClubroomActor::parseCommand() {
    if (!m_advance || m_scriptTop == nullptr || m_scriptStop) return false;
    // 1.
    m_cursor += m_opcode >= 0 ? EM::getCommandSize(m_opcode) : 0;
    // 2.
    if (m_cursor >= m_scriptSize) {
        // At the end the script is forgotten, and the actor keeps its last action.
        m_scriptIdx = -1;
        m_scriptTop = nullptr;
        m_scriptSize = m_cursor = 0;
        m_opcode = -1;
        return false;
    }
    // 3.
    m_cmd = UtilityKit::CModeSwitch();
    m_stayTarget = -1;
    m_stayTimer = -1.0f;
    m_waypoint = 0;
    m_advance = 0;
    m_opcode = s16(get_be16(m_scriptTop + m_cursor));
    if (m_cursor + EM::getCommandSize(m_opcode) > m_scriptSize) m_opcode = -2;  // cut short: waits until placed again
    if (m_opcode == CMD_STAY) {
        const s32 time = arg(m_scriptTop, m_cursor, 1), timeX = arg(m_scriptTop, m_cursor, 2);
        const s32 loops = arg(m_scriptTop, m_cursor, 3), loopsX = arg(m_scriptTop, m_cursor, 4);
        // Times are hundredths of a second turned into 60 Hz frames: time 250 with a random 30
        // gives 280 * 60 / 100 = 168. The random part runs from 0 to timeX - 1.
        if (time >= 0) m_stayTimer = f32((time + (timeX > 0 ? s32(klvRnd() % u32(timeX)) : 0)) * 60 / 100);
        if (loops >= 0) m_stayTarget = loops + (loopsX > 0 ? s32(klvRnd() % u32(loopsX)) : 0);
    }
    if (m_opcode == CMD_STAY || m_opcode == CMD_MOVE_TO_POINT || m_opcode == CMD_TURN) {
        const s32 a = arg(m_scriptTop, m_cursor, 0);
        // m_hasRun makes the first scripted action use 0 here and later ones 10.
        if (a >= 0) m_action.setReq(a, m_hasRun ? 10 : 0, true);
    }
    m_cmd.lNextMode = 0;
    return true;
}

void ClubroomActor::skipCommands(int n) {
    for (int k = 0; k < n; k++) {
        const int s = EM::getCommandSize(s16(get_be16(m_scriptTop + m_cursor)));
        // Stops on the last command and never past it: in a 20-byte script a 4-byte command at 16
        // would reach 20, so the cursor stays. A size of 0 also stops the skip.
        if (s == 0 || m_cursor + s >= m_scriptSize) break;
        m_cursor += s;
    }
}

// Returns true while turning is still needed and false once target is reached. A partial turn uses
// up m_turnBudget, so further calls in the frame do not turn again.
bool ClubroomActor::execCommandCommonTurn(float target) {
    if (m_turnBudget <= 0.0f) return true;
    const f32 diff = colli::Math_RemainderDegree(m_facing, target);
    // Parameter 56 is in degrees per second: 180 gives 3 degrees per 60 Hz frame, or 6 when step60
    // is 2, scaled by the movement share left.
    const f32 step = f32(EM::getRoomParam(56)) / 60.0f * step60() * m_moveBudget;
    if (std::fabs(diff) > step) {
        m_facing = colli::Math_NormalizeDegree(m_facing + (diff > 0.0f ? step : -step));
        m_turnBudget = 0.0f;
        return true;
    }
    m_facing = target;
    return false;
}

// True ends the frame's command loop; false means the command finished and the next may run at
// once. A missing script or an opcode out of range also waits.
bool ClubroomActor::execCommand() {
    if (m_manager == nullptr || m_scriptTop == nullptr || m_scriptStop) return true;
    if (m_opcode < CMD_LOOP || m_opcode > CMD_TURN) return true;
    m_cmd.update();
    const u8* top = m_scriptTop;
    const int at = m_cursor;
    switch (m_opcode) {
    case CMD_LOOP:
        // Restarts the script after its first n commands, so an opening part can be left out of
        // the repeats.
        m_cursor = 0;
        skipCommands(std::max(0, arg(top, at, 0)));
        m_opcode = -1;
        m_advance = 1;
        return false;
    case CMD_LINK: {
        const int v = variantOf();
        // Arguments come in pairs per variant, so variant 2 reads 4 and 5. Both are read before
        // loadScript replaces the script.
        const s32 script = arg(top, at, 2 * v), skip = arg(top, at, 2 * v + 1);
        // An index out of range loads nothing; the opcode then stays set and parsing moves on past
        // this command.
        if (script >= 0 && script < EM::getActionCommandIdxTblMax()) {
            loadScript(script);
            skipCommands(std::max(0, skip));
        }
        m_advance = 1;
        return false;
    }
    case CMD_SET: {
        const s32 value = arg(top, at, variantOf());
        if (value >= 0) m_selector = value;
        m_advance = 1;
        return false;
    }
    case CMD_STAY:
        // The timer does not run down while the cursor is on the actor, so the stay lasts longer
        // by that time.
        if (isPointed()) return true;
        // With neither a time nor a loop count the actor stays for good; with both, whichever is
        // met first ends the stay.
        if (m_cmd.lMode == 0 && (m_stayTimer >= 0.0f || m_stayTarget >= 0)) {
            bool done = false;
            if (m_stayTimer >= 0.0f) {
                m_stayTimer -= step60();
                done = m_stayTimer <= 0.0f;
            }
            if (m_stayTarget >= 0 && m_action.getLoopCount() >= m_stayTarget) done = true;
            if (done) {
                m_advance = 1;
                return false;
            }
        }
        return true;
    case CMD_MOVE_TO_POINT: {
        const _PANM* a = body_anm(m_pw);
        if (a == nullptr) return true;
        // the root movement in the game's frame (the library's z, x, y)
        const f32 mx = a->move[2], my = a->move[0];
        const f32 stepLen = std::sqrt(mx * mx + my * my);
        const bool back = arg(top, at, 1) == 1;
        colli::_Vec3D last = m_pos;
        last.x += m_move.x, last.y += m_move.y;
        // Up to five points are visited in order. A negative number or an unknown node ends the
        // list, and m_waypoint keeps the place between frames.
        while (m_waypoint < 5) {
            const s32 n = arg(top, at, 2 + m_waypoint);
            if (n < 0) break;
            const ClubroomMap::Node* node = m_manager->m_map.getObjectNode(ClubroomMap::NODE_POS, n);
            if (node == nullptr) break;
            // Without root movement the actor waits for the animation; this also keeps the
            // division by stepLen below from dividing by zero.
            if (stepLen <= 0.0f) return true;
            const f32 px = m_pos.x + m_move.x, py = m_pos.y + m_move.y;
            const f32 dx = node->x - px, dy = node->y - py;
            const f32 dist = std::sqrt(dx * dx + dy * dy);
            const f32 heading = std::atan2(dy, dx) / kDegToRad, walk = std::atan2(my, mx) / kDegToRad;
            // The animation's own direction is subtracted so that its movement points at the node:
            // heading 90 with walk 10 gives facing 80. The result is ignored because the actor
            // moves straight to the node even while turning.
            execCommandCommonTurn(colli::Math_NormalizeDegree(back ? 180.0f + heading - walk : heading - walk));
            if (dist > stepLen * m_moveBudget) {
                const f32 k = stepLen * m_moveBudget / dist;
                m_move.x += dx * k, m_move.y += dy * k;
                m_moveBudget = 0.0f;
                return true;
            }
            m_move.x += dx, m_move.y += dy;
            // With a step of 0.1 and a node 0.04 away, 0.4 of the budget is spent and 0.6 remains
            // for the next point.
            m_moveBudget -= dist / stepLen;
            last = colli::_Vec3D{node->x, node->y, node->z};
            m_waypoint++;
        }
        // Ends exactly on the last point reached and takes over its height, which the steps before
        // it leave unchanged.
        m_move = colli::_Vec3D{last.x - m_pos.x, last.y - m_pos.y, last.z - m_pos.z};
        m_advance = 1;
        return false;
    }
    case CMD_TURN:
        if (isPointed()) return true;
        if (m_cmd.lMode == 0 && !execCommandCommonTurn(colli::Math_NormalizeDegree(f32(arg(top, at, 1))))) {
            m_advance = 1;
            return false;
        }
        return true;
    default: return true;
    }
}

// ---- head turn and face ----

void ClubroomActor::executeKubifuri() {
    // Without a running action listed in the action table there is no head mode to read, so the
    // previous target stays.
    if (m_paused || !m_headTurn || m_pw == nullptr || m_action.getCurrent() < 0 || !EM::isResData()) return;
    if (m_action.getCurrent() >= EM::getTableCount(EM::TBL_ACT)) return;
    const stRoomAction* act = EM::getActTbl(m_action.getCurrent());
    const u32 off = UtilityKit::stKubifuriWork::FLAG_NO_LOOK;
    switch (s32(act->head)) {
    case 0: {
        m_kubi.flag &= ~off;
        const s32 h = EM::getRoomParam(62);
        m_kubi.target[0] = klvwk.cam_eye[0];
        m_kubi.target[1] = klvwk.cam_eye[1];
        // Parameter 62 is a height in hundredths, so 150 looks at 1.5; a negative value uses the
        // camera's real height.
        m_kubi.target[2] = h >= 0 ? f32(h) / 100.0f : klvwk.cam_eye[2];
        break;
    }
    case 1: {
        m_kubi.flag |= off;
        // The look is off unless a partner is found, and a scripted actor seeks one only during a
        // stay.
        if (m_manager == nullptr || (m_scriptTop != nullptr && m_opcode != CMD_STAY)) break;
        const f32 reach = f32(EM::getRoomParam(60)) / 100.0f, back = f32(EM::getRoomParam(61));
        const ClubroomActor* best = nullptr;
        f32 bestDist = 0.0f;
        for (int s = 0; s < ClubroomManager::kActors; s++) {
            const ClubroomActor* o = m_manager->getActor(s);
            // A partner must have a model, be in a stay command and be a different player.
            if (o == this || o->m_pw == nullptr || o->m_opcode != CMD_STAY || o->playerId == playerId) continue;
            const f32 dx = o->m_pos.x - m_pos.x, dy = o->m_pos.y - m_pos.y;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            if (d <= 0.0f || d > reach) continue;
            const f32 heading = std::atan2(dy, dx) / kDegToRad;
            if (std::fabs(colli::Math_RemainderDegree(colli::Math_NormalizeDegree(m_facing), heading)) > m_kubi.limit[1]) continue;
            const f32 toMe = colli::Math_NormalizeDegree(heading + 180.0f);
            // The partner must also face this actor within parameter 61: at heading 30 the way
            // back is 210, so a partner facing 200 is 10 degrees off.
            if (std::fabs(colli::Math_RemainderDegree(colli::Math_NormalizeDegree(o->m_facing), toMe)) > back) continue;
            // The nearest partner wins; at equal distance the lower slot is kept.
            if (best == nullptr || d < bestDist) best = o, bestDist = d;
        }
        if (best != nullptr) {
            m_kubi.flag &= ~off;
            m_kubi.target[0] = best->m_headPos.x, m_kubi.target[1] = best->m_headPos.y, m_kubi.target[2] = best->m_headPos.z;
        }
        break;
    }
    default: m_kubi.flag |= off; break;
    }
}

void ClubroomActor::faceSetting(const stRoomAction* act) {
    m_faceFrame = act->face;
    if (m_facial != nullptr && m_pw != nullptr) {
        m_facial->SetFaceBase(m_pw, m_faceFrame);
        m_facial->SetFaceFrame(m_pw, f32(m_faceFrame));
    }
    const int base = talkRequest != -1 ? talkRequest : talkState;
    // Bit 0 carries over from the pending or current talk state and bit 1 comes from the action:
    // state 1 with a facial action gives 3.
    talkRequest = (base & 1) | (s32(act->facial) != 0 ? 2 : 0);
}

void ClubroomActor::execFacial() {
    if (m_pw == nullptr || m_facial == nullptr) return;
    if (talkRequest != -1 && talkRequest != talkState) {
        talkState = talkRequest;
        if (talkState >= 1 && talkState <= 3) {
            m_facial->SetUse(m_pw, talkState - 1);
        } else {
            m_facial->SetUse(m_pw, -1);
            // State 0 skips the regular call below, so the face is run once here after its use is
            // switched off.
            m_facial->Exec(m_pw);
        }
    }
    if (talkState != 0) m_facial->Exec(m_pw);
    talkRequest = -1;
}

// ---- held items ----

void ClubroomActor::detachItem(int hand) {
    if (m_itemHandle[hand] >= 0 && m_manager != nullptr) m_manager->relAttachItem(m_itemHandle[hand]);
    // The handle becomes -1, so detaching the same hand twice releases the item once.
    m_itemHandle[hand] = m_itemKind[hand] = -1;
}

void ClubroomActor::detachItemAll() {
    detachItem(0);
    detachItem(1);
}

// Overwrites the old handle without releasing it, so the hand must be detached first.
void ClubroomActor::attachItem(int hand, int kind, int handle) {
    m_itemKind[hand] = kind;
    m_itemHandle[hand] = handle;
}

// ---- screen ----

void ClubroomActor::getFukidashiPos(int* x, int* y) const {
    const f32 lift = EM::isResData() ? f32(EM::getRoomParam(63)) / 100.0f : 0.0f;
    // Only the height follows the head; x and y come from the body, so a swaying head does not
    // shift the point sideways.
    const f32 p[3] = {m_pos.x, m_pos.y, m_headPos.z + lift};
    f32 s[3];
    to_screen(p, s);
    *x = int(s[0]);
    *y = int(s[1]);
}

const char* ClubroomActor::getShortName() const { return m_pw != nullptr && def != nullptr ? pchr_name(def->name_no) : nullptr; }

// Returns the distance from the point to the centre of the actor's screen box, or -1 for a miss,
// so that a caller can compare actors.
float ClubroomActor::chkHit2D(const colli::_Vec2D* point) {
    if (m_pw == nullptr || m_manager == nullptr) return -1.0f;
    // The box keeps its size while the actor is pointed at, so the animation cannot change it
    // under the cursor.
    if (!isPointed()) {
        const PCHRDT* m = MDLGet(def->body_mdl);
        const f32 scale = m != nullptr ? f32(m->height) : 1.0f;
        m_hitBox.x = std::max(0.7f, 0.15f + std::fabs(m_headPos.x - m_pos.x) + scale * f32(s32(def->scale)) / 1000.0f);
        f32 dz = m_headPos.z - m_pos.z, base = m_pos.z;
        // A head below the actor's position moves the base down to the head and makes the height
        // positive.
        if (dz < 0.0f) base += dz, dz = -dz;
        // The second term wins for low poses: dz 0.5 gives 1.05 instead of 0.8, while dz 1.6 gives
        // 2.01.
        m_hitBox.y = std::max(1.1f * dz + 0.25f, 0.5f * dz + 0.8f);
        const f32 low = 0.25f * (m_pw->height - dz);
        if (low > 0.0f) base -= low;
        m_hitBox.z = base;
    }
    const f32 w = m_hitBox.x * 0.5f, h = m_hitBox.y, b = m_hitBox.z;
    // Corners run from top to bottom at +x, then bottom to top at -x. The tests below take +x as
    // the left side on screen, so corner 0 is the top left and corner 2 the bottom right.
    const f32 c[4][3] = {{m_pos.x + w, m_pos.y, b + h}, {m_pos.x + w, m_pos.y, b}, {m_pos.x - w, m_pos.y, b}, {m_pos.x - w, m_pos.y, b + h}};
    f32 s[4][3];
    for (int k = 0; k < 4; k++) to_screen(c[k], s[k]);
    // the picture's edges in layout units
    const f32 left = f32(UtilityKit::LayoutFromScreenX(0)), right = f32(UtilityKit::LayoutFromScreenX(UtilityKit::getScreenSizeX()));
    if (s[3][0] < left || s[0][0] > right || s[1][1] < 0.0f || s[0][1] > f32(UtilityKit::getScreenSizeY())) return -1.0f;
    const int rx = int(s[0][0]), ry = int(s[0][1]), rw = int(s[2][0] - s[0][0]), rh = int(s[2][1] - s[0][1]);
    if (!UtilityKit::isInnerRect(int(point->x), int(point->y), rx, ry, rw, rh)) return -1.0f;
    const f32 cx = f32(rx) + f32(rw) * 0.5f, cy = f32(ry) + f32(rh) * 0.5f;
    return std::sqrt((point->x - cx) * (point->x - cx) + (point->y - cy) * (point->y - cy));
}
