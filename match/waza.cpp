// Special-move and goal cut-scene loaders: placeholders until the presentation is built.
#include "match/waza.h"

void WAZCamCustm() {}
void GoalDirect_RegistExec() {}

// Placeholders until the match interface and the special-move scenes exist: nothing to free.
void match_gui_term(int) {}
void WAZMemCleanup() {}

nw4r::g3d::KlvScnMdl* WAZCreateMdlSub(void*, int, bool, bool, void*) { return nullptr; }  // placeholder: no scenes yet
// Placeholders until the presentation is built: no cut-scene, no range.
void GoalDirect_Exec() {}
void GoalDirect_Release() {}
s32 g_corvalen_noball_main_pl_id = 0;
#include "app/work.h"
#include "chara/pchr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/assist_system.h"
#include "match/ball.h"
#include "match/camera.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/action.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "platform/endian.h"

// Placeholders until the special-move scenes are built: nothing is loaded and no scene starts.
void WAZRegistLip() {}
void WAZTermLip() {}
void WAZMemAlloc() {}
void WAZMemFree() {}
void WAZExec() {}
// Until the scene hand-over is built a ready move is dropped and play resumes; no scene starts.
bool waza_start() {
    QX_WAZA_DATA w;
    if (!MM_chkQxWaza(&w)) return false;
    // The dropped move is paid and disarmed, or it would fire again at once; its performer leaves
    // the move's opening pose for his own action.
    if (_PWORK* u = w.user) {
        if (!MI_chkCorvTime(u)) {
            MI_useGenkiPoint(u, w.waza_id);
            MI_useVelkorPoint(u, 1);
        }
        switch (w.kind) {
        case 0:
            MP_resetShootPower(u);
            MP_endUnionShoot(u);
            break;
        case 1: MP_endOffSpTime(u, 0); break;
        case 2: MP_endDefSpTime(u, 0); break;
        case 3: MP_endGkSpTime(u, 0); break;
        case 4: SetCorvalenPlayerDef(u, -1); break;  // the fusion never took place
        default: break;
        }
        u->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
    }
    WAZRelease();  // the registered scene is given up with the move
    MM_setStateF(MM_STATE_INPLAY);
    match_mgr.waza_after = 1;
    return false;
}
void MM_stepAvatarShootSceneTimer() {}
bool MM_chkAvatarShootSceneTimerRenda() { return false; }
void ctrl_avatar_renda() {}
void GoalDirect_Init() {}
void GoalDirect_Term() {}

GOALDIRECT_LOG goaldirect_log;

// Placeholder until the goal cut-scene exists: keeps the request, nothing is shown.
void GoalDirect_Start(int perf, const int* ids, int side) {
    goaldirect_log = GOALDIRECT_LOG{goaldirect_log.num + 1, perf, {ids[0], ids[1], ids[2], ids[3]}, side};
}

// ---- The end of a special-move scene ----

namespace {

// A supporter's line at the end of a move: the side's manager for a shoot (by attack or defence),
// its coach for the other kinds.
int end_voice(int side, bool attacks, int kind) {
    const MATCH_SETTING_TEAM& t = match_setting.team[side & 1];
    if (kind == 0) {
        switch (t.manager_id) {
        case 196: return attacks ? 4492 : 4462;
        case 195: return attacks ? 4570 : 4537;
        case 198: return attacks ? 4223 : 4222;
        case 197: return attacks ? 4343 : 4342;
        case 278: return attacks ? 6700 : 6699;
        case 279: return attacks ? 6714 : 6713;
        case 280: return attacks ? 6728 : 6727;
        default: return attacks ? 4447 : 4446;
        }
    }
    switch (t.coach_id) {
    case 200: return 5790;
    case 201: return 5773;
    case 202: return 5739;
    case 203: return 5756;
    case 281: return 6753;
    case 282: return 6769;
    case 406: return 7525;
    case 407: return 7546;
    case 408: return 7567;
    default: return 5756;
    }
}

}  // namespace

// The supporters react to the move that ended and play resumes. The spirit shot's extra power, the
// players' placing after the scene and the commentary come with the rest of the scene hand-over.
void waza_end() {
    MATCH_MGR& m = match_mgr;
    const QX_WAZA_DATA& w = m.waza;
    const u8 off = match_info.off_tm & 1;
    // 1. A keeper move never makes the supporters react.
    const bool keeper = w.kind == 3;
    const bool s[2] = {!keeper && AS_chkWazaShakeOk(0), !keeper && AS_chkWazaShakeOk(1)};
    const bool clean = !keeper && w.kind == 0 && !w.blocked;
    BallShadowSize(w.kind == 0);
    // 2.
    const int side0 = MM_getUiTm(0), side1 = MM_getUiTm(1);
    if (s[0] && s[1]) {
        if (clean) match_gui_cutin_both_supporter(side0, side1);
        else match_gui_whisper_both_supporter(side0, side1, 0);
    } else if (s[0]) {
        if (clean) match_gui_cutin_supporter(side0, 1, 0, 23);
        else match_gui_whisper_supporter(side0, 0, 0);
    } else if (s[1]) {
        if (clean) match_gui_cutin_supporter(side1, 1, 1, 23);
        else match_gui_whisper_supporter(side1, 1, 0);
    }
    // 3.
    for (int t = 0; t < 2; t++) {
        if (!s[t]) continue;
        const int side = MM_getUiTm(u8(t));
        int v = end_voice(side, t == off, w.kind) + (w.kind == 2 ? 2 : 0);
        if (_MatchRandomi(0, 1, "waza", __LINE__) == 1) v += 1;
        AS_playVoice(side, v, true, false);
    }
    // 4.
    const bool cutin = clean && (s[0] || s[1]);
    // 5.
    if (clean && AS_chkWazaShakeOk(off)) match_info.extra_power += 30.0f;
    // 7.
    app_wk.flag &= ~u32(APPF_FREEZE_ANM);
    MM_setStateF(cutin ? MM_STATE_WAZAAFTER : MM_STATE_INPLAY);
    AS_ComeScene();
    CameraRestart();
    // 9.
    m.waza_after = 1;
    // 10.
    if ((w.kind == 1 || w.kind == 2) && AS_chkWazaShakeOk(off) && w.user != nullptr) {
        MI_addVelkorPoint(w.user, 25);
        if (!MI_chkCorvTime(w.user)) {
            _PWORK* who[1] = {w.user};
            const int amount[1] = {-MM_getParam(2061)};
            MI_startIgUse(1, who, amount);
        }
    }
}
