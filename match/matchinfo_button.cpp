// Action buttons: each user's assigned pad input turned into 36 remembered action presses, with the
// hold times of the charge button and of action 32 and the filters of the match situation.
#include <cstring>

#include "chara/pchr.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/input.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"

namespace {

// Frames a press stays remembered; 0 for the actions never produced here.
u8 hold_count(int b) {
    // The count drops by one per pass of user_buttons, whatever the frame step. With 1 the press
    // is gone on the first pass without the input, with 30 on the thirtieth.
    switch (b) {
    case 0: case 1: case 6: return 10;
    case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 14: case 17: case 22: case 23: case 24: case 26:
    case 27: case 30: case 31: case 32: return 30;
    case 15: case 16: case 18: return 0;
    default: return 1;
    }
}

bool is_stoppage_to(s32 next_mask) {
    return match_mgr.state == MM_STATE_STOPPAGE && match_mgr.next_state >= 0 && match_mgr.next_state < 32 &&
           ((next_mask >> match_mgr.next_state) & 1);
}

// 3.1 The pad input of an action, with the three replacements.
bool detect(u8 u, int b) {
    // Input 28 works as a modifier: together with 29 it gives action 29, and it blocks action 9.
    // During a dribble action 2 listens to input 24, so actions 2 and 24 can both come from one
    // press.
    if (b == 2 && match_info.mi_state == MI_STATE_DRIBBLE) return BTNGetAssign(u, 24, false);
    if (b == 29) return BTNGetAssign(u, 29, false) && BTNGetAssign(u, 28, false);
    if (b == 9) return BTNGetAssign(u, 9, false) && !BTNGetAssign(u, 28, false);
    return BTNGetAssign(u, b, false);
}

// 3.3 The mark of a charged kick, for the main player of the team that kicks.
bool may_show_charge(const _PWORK* p) {
    const MATCH_INFO& mi = match_info;
    const MATCH_MGR& m = match_mgr;
    if (m.state == MM_STATE_GOAL || is_stoppage_to(1 << MM_STATE_GOAL)) return false;
    const bool main = p->team == mi.off_tm && p->team_no == mi.main_pl[mi.off_tm & 1];
    if (main && (mi.mi_state == MI_STATE_DRIBBLE || mi.mi_state == MI_STATE_KEEPER)) return true;
    const bool setplay = m.state == MM_STATE_THROWIN || m.state == MM_STATE_CORNERKICK || m.state == MM_STATE_GOALKICK ||
                         m.state == MM_STATE_FREEKICK;
    return setplay && main;
}

// The actions are walked in rising order, and that order matters: 0 and 1 test button_time before
// 26 changes it, and 3, 17 and 21 test button_time2 before 32 changes it. On the frame input 26 is
// released, 0 and 1 therefore still see the full hold time; it is zeroed later in the same pass.
void user_buttons(u8 u, _PWORK* p) {
    MATCH_INFO& mi = match_info;
    const f32 step = klvwk.frames_f;
    const s32 charge = MM_getParam(2068);
    const s32 hold_limit = MM_getParam(2644);
    const bool play = match_mgr.state == MM_STATE_INPLAY;
    bool renewed = false;
    for (int b = 0; b < MI_BUTTONS; b++) {
        if (b == 15 || b == 16 || b == 18) continue;
        const bool on = detect(u, b);
        bool counts = on;
        // 2.
        if (b == 0) counts = counts && mi.button_time[u] < f32(charge);
        // With the test above this splits the two kicks at one threshold: at a charge of 20, a
        // hold of 19.5 lets action 0 through and a hold of 20 lets action 1 through, so they can't
        // both count in one pass.
        if (b == 1) counts = counts && mi.button_time[u] >= f32(charge);
        // 3.
        if (b == 26) {
            if (on) {
                const f32 before = mi.button_time[u];
                mi.button_time[u] += step;
                // Comparing the time before and after the step catches the crossing once: at a
                // threshold of 20, going from 19.5 to 20.5 starts the mark, and the next pass
                // begins above it. If may_show_charge refuses on that pass, the mark doesn't
                // follow later in the hold unless the time is cleared.
                if (before < f32(charge) && mi.button_time[u] >= f32(charge) && may_show_charge(p)) {
                    if (mi.ball_eff != 0 && klvEffIsEnable(mi.ball_eff)) klvEffDestroy(mi.ball_eff);
                    mi.ball_eff = klvEffCreate("IND_CHARGED", 0.0f, pwk[1].pos);
                }
            } else {
                mi.button_time[u] = 0.0f;
            }
        }
        // 4.
        if (b == 3 || b == 17 || b == 21) counts = counts && mi.button_time2[u] < f32(hold_limit);
        // 5.
        if (b == 32) mi.button_time2[u] = on ? mi.button_time2[u] + step : 0.0f;
        // 6. A pass on its way keeps the kick buttons quiet for its first frames.
        if (b <= 2 && mi.mi_state >= MI_STATE_PASS && mi.mi_state <= MI_STATE_ATTACKPASS && mi.state_frames <= 4)
            counts = false;
        // 7.
        if (b == 3) counts = counts && p->team == mi.off_tm;
        if (b == 17) counts = counts && p->team != mi.off_tm;
        // 8. A call for a team-mate shouts once while its bubble shows.
        if (b == 17 && counts) {
            // A held input counts again once its memory has run out: the first pass stores 30, the
            // next 30 count down to 0, and the one after may call again.
            counts = mi.button[u][17] == 0 && play;
            if (counts) {
                f32& t = mi.excla[2][p->ply_no % MI_PLAYERS];
                if (!(t > 0.0f)) MP_playVoice(p, 2, nullptr);
                t = 60.0f;
            }
        }
        // 9.
        if (play && !match_mgr.state_ready && (b == 0 || b == 1 || b == 2 || b == 6)) counts = false;
        // 10.
        if (counts) {
            mi.button[u][b] = hold_count(b);
            if (b == 10 || b == 20 || b == 27) renewed = true;
        } else if (mi.button[u][b] > 0) {
            mi.button[u][b]--;
        }
    }
    if (renewed) {
        mi.button_time3[u] = 30.0f;
    } else if (mi.button_time3[u] > 0.0f) {
        mi.button_time3[u] -= step;
    }
}

}  // namespace

void make_user_button() {
    // 1.
    if (MM_chkNoMoveMode()) MI_clearButton();
    // 2.
    const s32 s = match_mgr.state;
    if (s == MM_STATE_STOPPAGE || s == MM_STATE_FULLTIME || s == MM_STATE_INTERVAL || s == MM_STATE_FORCEDEND) {
        MI_clearButton();
        return;
    }
    // 3.
    for (int u = 0; u < MI_USERS; u++) {
        _PWORK* p = get_user_pw(u8(u));
        if (p != nullptr) user_buttons(u8(u), p);
    }
    // 4.
    if (is_stoppage_to((1 << 1) | (1 << 2) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 8))) MI_clearButton();
}

bool MI_chkButton(int action, u8 user) {
    return user < MI_USERS && action >= 0 && action < MI_BUTTONS && match_info.button[user][action] != 0;
}

// Besides the remembered press this drops the hold time that gates it, so with input 26 still
// held, action 1 has to build its charge from zero again. Out-of-range arguments are ignored.
void MI_clearButton(int action, u8 user) {
    if (user >= MI_USERS || action < 0 || action >= MI_BUTTONS) return;
    MATCH_INFO& mi = match_info;
    mi.button[user][action] = 0;
    if (action == 0 || action == 1) mi.button_time[user] = 0.0f;
    if (action == 3 || action == 17 || action == 21 || action == 30) mi.button_time2[user] = 0.0f;
}

void MI_clearButton() {
    MATCH_INFO& mi = match_info;
    std::memset(mi.button, 0, sizeof mi.button);
    for (int u = 0; u < MI_USERS; u++) mi.button_time[u] = mi.button_time2[u] = mi.button_time3[u] = 0.0f;
}

// Unlike the full clear, this keeps button_time3 and the actions outside the list, such as 10, 20
// and 27.
void MI_clearPendingButton() {
    static const int pending[] = {0, 1, 2, 3, 4, 5, 6, 15, 16, 17, 18, 23, 32};
    MATCH_INFO& mi = match_info;
    for (int u = 0; u < MI_USERS; u++) {
        for (int b : pending) mi.button[u][b] = 0;
        mi.button_time[u] = mi.button_time2[u] = 0.0f;
    }
}
