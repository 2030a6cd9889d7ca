// Commentary: the event posted last is spoken as a sequence of one to four lines; each line waits
// for the one before it to end, and a new post cuts the sounding line at its first step.
#include "match/broadcast.h"

#include <cmath>
#include <cstdlib>

#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/stats.h"
#include "wifi/wifi.h"

namespace {

// Single instance, reached through the `broadcast` pointer. It holds the posted event, its step,
// the silence timer and the two rotation counters, so one event at most is pending.
BROADCAST_WORK broadcast_work;

constexpr u32 APPF_WAZ_SCENE = 0x8;  // a special-move scene runs

constexpr int kTeams = 25;
constexpr s32 kNoLine = 0;
constexpr f32 kSilence = 600.0f;    // frames of silence before a score remark
constexpr u32 kClockRemark = 90000; // period clock of the clock remark

// Line numbers of the teams that have their own (0: none).
constexpr s16 kKickoffLine[kTeams] = {0,   99,  100, 101, 99,  104, 102, 105, 97,  106, 98,  107, 108,
                                      109, 99,  110, 198, 197, 205, 201, 202, 199, 200, 203, 204};
constexpr s16 kRestartLine[kTeams] = {0,  85, 86, 87, 85,  90,  88,  91,  83,  92,  84,  93, 94,
                                      95, 85, 96, 189, 188, 196, 192, 193, 190, 191, 194, 195};
constexpr s16 kNameLine[kTeams] = {0,   146, 148, 150, 146, 154, 152, 156, 142, 158, 144, 160, 162,
                                   164, 146, 166, 170, 168, 184, 176, 178, 172, 174, 180, 182};

// Two-way and three-way choices: online both consoles agree through the lock-step counter.
int rnd2() { return is_wifi_key() ? int(u32(sync_count()) & 1u) : klvRndi(0, 1); }
int rnd3() { return is_wifi_key() ? int(u32(sync_count()) % 3u) : klvRndi(0, 2); }
// A random 0 gives the first argument, a random 1 the second.
s32 pick(s32 one, s32 other) { return rnd2() ? other : one; }

// The argument is a screen side, not a team number; team numbers go through MM_getUiTm first, as
// in `setplay_side`.
int goals(int screen) { return *MM_getGoal(u8(screen), true); }
int goal_diff() { return goals(0) - goals(1); }
int setplay_side() { return MM_getUiTm(match_mgr.setplay_team); }

// A side's line from a per-team table, kNoLine when its team has none; -1 for a team id that no
// table can hold.
s32 team_table_line(const s16* table, int side) {
    const MATCH_SETTING_TEAM& t = match_setting.team[side & 1];
    if (t.team_id < 0) {
        cprintf("*** broadcast: team id %d outside the team lines ***\n", int(t.team_id));
        return -1;
    }
    // Saved teams and ids from 25 up are valid but have no recorded line, so they get 0 and not
    // the -1 of a bad id.
    if (t.saved_team || t.team_id >= kTeams) return kNoLine;
    return table[t.team_id];
}

// The set-play side's own line or the generic one, and the generic one anyway on a random 1.
s32 team_line(const s16* table, s32 generic) {
    // A bad id silences the step, while a team without its own line falls back to the generic one.
    // For a kick-off by team id 1, whose line is 99, a random 0 speaks 99 and a random 1 speaks
    // 111.
    s32 line = team_table_line(table, setplay_side());
    if (line < 0) return kNoLine;
    if (line == kNoLine) line = generic;
    return rnd2() ? generic : line;
}

// The margin is tested first: 4-1 gives 11, 0-0 gives 9, and 1-1 or 3-1 gives 10.
s32 score_remark() {
    const int d = goal_diff();
    if (std::abs(d) > 2) return 11;
    if (goals(0) == 0 && goals(1) == 0) return 9;
    return 10;
}

// Measures from the set-play spot to the point (0, gy), where gy is parameter 4 in hundredths,
// signed by the set-play team's direction. With the parameter at 4725 and a sign of 1, a spot at
// (18, 23.25) is 18 and 24 away on the axes, exactly 30, and still counts as near.
bool freekick_near_goal() {
    const f32 p = f32(MM_getParam(4)) / 100.0f;
    const f32 gy = p * match_info.dir_sign[match_mgr.setplay_team & 1][2];
    const f32 dx = match_mgr.setplay_pos[0];
    const f32 dy = match_mgr.setplay_pos[1] - gy;
    return std::sqrt(dx * dx + dy * dy) <= 30.0f;
}

// The event's line for this step; `next` becomes the following step or -1.
struct Step {
    s32 step;
    // The defaults end the event in silence, so a handler that returns without calling `say`, as
    // after a failed `maybe`, closes the sequence.
    s32 next = -1;
    s32 line = kNoLine;
    void say(s32 l, bool more) {
        line = l;
        next = more ? step + 1 : -1;
    }
    // A step that goes on only on a random 1.
    bool maybe() { return rnd2() != 0; }
};

void event_match_start(Step& s) {
    switch (s.step) {
    case 0: s.say(1, true); break;
    case 1:
        s.say(5 + rnd3(), true);
        // Takes down the cut-in that `start_cutin` opened for event 1 at step 0.
        match_gui_cutin_finish();
        break;
    default: s.say(8, false); break;
    }
}

void event_period_start(Step& s, u32 e) {
    // Events 2 to 4 have the same numbers as their opening lines, so the event is spoken directly.
    if (s.step == 0) return s.say(s32(e), true);
    if (s.maybe()) s.say(score_remark(), false);
}

void event_goal(Step& s, u32 e) {
    static constexpr s32 kSecond[] = {61, 63, 62, 66, 64, 65};  // events 5..10
    if (e == 11) return s.say(60, false);
    if (s.step == 0) return s.say(e == 5 ? 59 : pick(59, 58), e != 12);
    // The index stays within the six entries because 11 has returned above and 12 ends at step 0.
    // Event 8 speaks 66 here.
    s.say(kSecond[e - 5], false);
}

void event_kickoff(Step& s) {
    if (s.step == 0) return s.say(team_line(kKickoffLine, 111), true);
    if (!s.maybe()) return;
    const int side = setplay_side();
    // A level score counts with the lead: the side kicking off gets 113 only when it is behind.
    s.say(goals(side) >= goals(1 - side) ? 112 : 113, false);
}

// Throw-in, corner, goal kick, free kick, penalty and offside in their three forms (full, short,
// after a member change).
void event_restart(Step& s, u32 e) {
    switch (e) {
    case 23: return s.step == 0 ? s.say(75, true) : s.say(team_line(kRestartLine, 76), false);
    case 24: return s.say(75, false);
    case 25: return s.say(team_line(kRestartLine, 76), false);
    case 26:
        if (s.step < 2) return s.say(s.step == 0 ? 75 : 79, true);
        if (s.maybe()) s.say(82, false);
        return;
    case 27: return s.say(75, false);
    case 28: return s.say(79, false);
    case 29: return s.step == 0 ? s.say(75, true) : s.say(team_line(kRestartLine, 81), false);
    case 30: return s.say(75, false);
    case 31: return s.say(team_line(kRestartLine, 81), false);
    case 32:
        if (s.step == 0) return s.say(73, true);
        if (s.step == 1) {
            // Only the near-goal line goes on to step 2 and its optional 82; from farther out the
            // team's line ends the event here.
            if (freekick_near_goal()) return s.say(78, true);
            return s.say(team_line(kRestartLine, 77), false);
        }
        if (s.maybe()) s.say(82, false);
        return;
    case 33: return s.say(73, false);
    case 34: return s.say(team_line(kRestartLine, 77), false);
    case 35:
        if (s.step < 2) return s.say(s.step == 0 ? 73 : 80, true);
        if (s.maybe()) s.say(82, false);
        return;
    case 36: return s.say(73, false);
    case 37: return s.say(80, false);
    case 38: return s.step == 0 ? s.say(74, true) : s.say(team_line(kRestartLine, 77), false);
    default: return s.say(74, false);  // 39
    }
}

void event_clock(Step& s, u32 e) {
    if (e == 44) return s.say(12, false);
    if (e == 46) return s.say(14, false);
    if (s.step == 0) return s.say(e == 45 ? pick(16, 13) : pick(16, 15), true);
    const u16 rules = match_setting.rule_flags;
    // Reached only by events 45 and 47. A decided score always gets 17. When level, event 45
    // prefers the extra-time line, event 47 skips to the shoot-out test, and with neither rule set
    // nothing is said.
    if (goals(0) != goals(1)) s.say(17, false);
    else if (e == 45 && (rules & MS_RULE_EXTRA_TIME)) s.say(18, false);
    else if (rules & MS_RULE_SHOOTOUT) s.say(19, false);
}

void event_full_time(Step& s) {
    switch (s.step) {
    case 0: return s.say(28, true);
    case 1: {
        // A draw ends here with 31; otherwise the winner's name is followed by two more lines.
        if (goals(0) == goals(1)) return s.say(31, false);
        const s32 l = team_table_line(kNameLine, goals(0) > goals(1) ? 0 : 1);
        // A winner without a name line leaves this step silent, but the closing lines still
        // follow.
        return s.say(l < 0 ? kNoLine : l, true);
    }
    case 2: return s.say(pick(30, 29), true);
    default: return s.say(pick(37, 36), false);
    }
}

void event_period_end(Step& s, u32 e) {
    switch (e) {
    case 51: return s.say(22, false);
    case 52: return s.say(s.step == 0 ? 23 : 24, s.step == 0);
    case 53: return s.say(s.step == 0 ? 23 : 27, s.step == 0);
    case 54: return s.say(25, false);
    case 55: return s.say(s.step == 0 ? 26 : 27, s.step == 0);
    case 56: return event_full_time(s);
    default: return s.say(pick(21, 20), false);  // 57
    }
}

void event_member_change(Step& s, u32 e) {
    if (e == 62) return s.say(116, false);
    if (e == 61) return s.say(s.step == 0 ? 116 : 119, s.step == 0);
    if (s.step == 0) return s.say(pick(115, 114), true);
    s.say(s32(117 + (e - 58)), false);
}

// The special-move, pass, tackle, catch and silence events: one line each.
void event_single(Step& s, u32 e) {
    BROADCAST_WORK& b = *broadcast;
    switch (e) {
    case 13: case 14: case 15: return s.say(s32(44 + (e - 13)), false);
    case 16: return s.say(186, false);
    case 17: return s.say(187, false);
    case 18: return s.say(pick(48, 47), false);
    case 19: return s.say(pick(50, 49), false);
    case 20: case 43: return s.say(pick(68, 67), false);
    case 21: return s.say(51, false);
    case 40: case 41: {
        static constexpr s32 kPass[3] = {52, 53, 55};
        s.say(kPass[b.pass_rot % 3], false);
        b.pass_rot = u8((b.pass_rot + 1) % 3);
        return;
    }
    case 42: return s.say(54, false);
    case 48: return s.say(133, false);
    case 49:
        // Cycles through 130, 131 and 132 over successive score remarks.
        s.say(s32(130 + b.score_rot % 3), false);
        b.score_rot = u8((b.score_rot + 1) % 3);
        return;
    case 50: return s.say(134, false);
    case 63: return s.say(38, false);
    default: return;  // 0 and anything unknown: nothing
    }
}

// Step 6: the current event's step.
void run_event(Step& s, u32 e) {
    // The ranges must match the handlers' own switches, whose default cases take the last event of
    // their range. Numbers outside these ranges go to `event_single`, which ignores the ones it
    // does not know.
    if (e == 1) event_match_start(s);
    else if (e >= 2 && e <= 4) event_period_start(s, e);
    else if (e >= 5 && e <= 12) event_goal(s, e);
    else if (e == 22) event_kickoff(s);
    else if (e >= 23 && e <= 39) event_restart(s, e);
    else if (e >= 44 && e <= 47) event_clock(s, e);
    else if (e >= 51 && e <= 57) event_period_end(s, e);
    else if (e >= 58 && e <= 62) event_member_change(s, e);
    else event_single(s, e);
}

// Step 2: the clock remark once per period, a score remark after a silence.
void chk_time_vce() {
    BROADCAST_WORK& b = *broadcast;
    // The mask keeps the `time_call` index within 0 to 3 and the clock events within 44 to 47.
    const u32 period = match_mgr.period & 3;
    if (MM_getCount() >= kClockRemark && !b.time_call[period]) {
        b.time_call[period] = 1;
        // BroadcastReq sets the step to 0, so BroadcastCtrl goes on to speak this event in the
        // same call. It also restarts the silence timer, which puts off the score remark.
        BroadcastReq(44 + period);
        return;
    }
    if (b.idle_timer < kSilence) return;
    const int d = std::abs(goal_diff());
    BroadcastReq(d > 2 ? 50 : d >= 1 ? 49 : 48);
}

// Step 5: the commentator's cut-in of the events that show one.
void start_cutin(u32 e) {
    // Stays -1 for events without a cut-in, and then nothing is started.
    int mode = -1;
    if ((e >= 5 && e <= 10) || e == 12) mode = 0;
    else if (e == 11) mode = 1;
    else if (e == 20) mode = 2;
    else if (e == 1) mode = 3;
    if (mode >= 0) match_gui_cutin_start(204, 0, 0, mode);
}

// Step 7.
void speak(s32 line) {
    if (line == kNoLine) return;
    const int column = int(match_setting.broadcast);
    // Both indices are checked before the label lookup; `brd_line_num` itself is already out of
    // range.
    if (line < 0 || line >= app_wk.brd_line_num || column < 0 || column > 1) {
        cprintf("*** broadcast: line %d (commentator %d) outside the line table ***\n", int(line), column);
        return;
    }
    const char* label = SNDBroadcastLabel(line, column);
    if (!label) return;
    const int id = wiiSndGetNameToID(label);
    if (id > 0) appVcePlay(id, BROADCAST_VCE_CH, 1000);
}

}  // namespace

BROADCAST_WORK* broadcast = &broadcast_work;

void BroadcastInit() {
    *broadcast = BROADCAST_WORK{};
    // -1 means idle. A 0 here would make the next BroadcastCtrl run the stored request as a fresh
    // event.
    broadcast->step = -1;
    match_gui_cutin_finish();
}

// Picks the goal event from the score and the scorer. The order of the tests is the priority: an
// own goal beats everything, and a third goal by one player beats the margin events.
u32 select_goal() {
    const int d = goal_diff();
    const int t = setplay_side();
    if (match_mgr.own_goal) return 11;
    if (std::abs(d) == 1 && (goals(0) == 0 || goals(1) == 0)) return 5;
    if (d == 0) return 6;
    if (const _PWORK* p = get_pw(u8(match_mgr.goal_player < MI_PLAYERS ? match_mgr.goal_player : 0))) {
        const u8 screen = MM_getUiTm(u8(p->team & 1));
        unsigned long times[100], scorers[100], periods[100];
        StatsGetGoalHistory(screen, times, scorers, periods);
        const int n = goals(screen) < 100 ? goals(screen) : 100;
        int own = 0;
        for (int k = 0; k < n; k++) own += s32(scorers[k]) == p->ply_id ? 1 : 0;
        // Exactly three, so a player's fourth goal falls through to the tests below.
        if (own == 3) return 8;
    }
    // Needs the set-play side to be the one trailing by exactly five, as at 5-0 with side 1
    // restarting. Exactly three gives 9 in the same way, and a margin of four gives the plain 12.
    if ((d == 5 && t == 1) || (d == -5 && t == 0)) return 10;
    if ((d == 3 && t == 1) || (d == -3 && t == 0)) return 9;
    return 12;
}

void BroadcastReq(unsigned long event) {
    u32 e = u32(event);
    // 1.
    if (e >= 40 && e <= 43 && match_mgr.state != MM_STATE_INPLAY) return;
    // 2.
    if (e == 12) e = select_goal();
    // 3.
    const bool tactics = match_mgr.tactics_req[0] || match_mgr.tactics_req[1];
    // With a tactics request pending, each full restart event becomes its short form, the next
    // number: 23 turns into 24 and speaks 75 without the team's line.
    if (tactics && (e == 23 || e == 26 || e == 29 || e == 32 || e == 35 || e == 38)) e++;
    // 4.
    broadcast->request = e;
    // Nothing is queued: whatever remained of the previous sequence is lost, and its sounding line
    // is stopped by the next BroadcastCtrl.
    broadcast->step = 0;
    broadcast->idle_timer = 0.0f;
    match_gui_cutin_finish();
}

// Advances the commentary by at most one step a call. The voice state `s` is read once at the top,
// so the tests below all see the channel as it was before this call stops or starts a line.
void BroadcastCtrl() {
    BROADCAST_WORK& b = *broadcast;
    // 1.
    const int s = klvVcePlayChk(BROADCAST_VCE_CH);
    // 2.
    if (s == 0 && b.step == -1 && match_mgr.state == MM_STATE_INPLAY && !(app_wk.flag & APPF_WAZ_SCENE))
        chk_time_vce();
    // 3.
    if (b.step == -1) {
        if (s != 0) return;
        b.idle_timer += klvwk.frames_f;
        // `request` outlives its sequence, so this runs on each quiet idle call after a goal or
        // event 20 until another event is posted.
        if ((b.request >= 5 && b.request <= 12) || b.request == 20) match_gui_cutin_finish();
        return;
    }
    // 4.
    if (s == 1) return;
    // A new event cuts the voice off, but later steps wait while the state is 2. State 1 has
    // already held back both.
    if (b.step == 0) klvVceStop(BROADCAST_VCE_CH);
    else if (s == 2) return;
    // 5.
    if (b.step == 0) start_cutin(b.request);
    // 6.
    Step st{b.step};
    run_event(st, b.request);
    // `next` is stored even when the step has no line, so a silent step does not stall the
    // sequence.
    b.step = st.next;
    // 7.
    speak(st.line);
}
