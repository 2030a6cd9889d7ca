// The match clock: periods, loss time, the end of a period and the change of ends.
#include <algorithm>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/assist_system.h"
#include "match/ballctrl.h"
#include "match/broadcast.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "wifi/wifi.h"

namespace {

// Advances the clock of the period once a frame, puts its end back by the loss time and asks for
// the state that follows. ctrl_match_count adds to match_mgr.count, and end_period requests the
// interval, full time or a forced end once play allows it. After the interval inc_program opens
// the next period and changes ends. The count is 32 times finer than loss_time and MM_getCount, so
// a half of 3456000 is 108000 there.
constexpr u32 PERIOD_LEN = 3456000;    // a regular half in clock units
constexpr u32 COUNT_CAP = 11518080;    // the period ends here whatever the loss time
constexpr s32 LOSS_TIME_CAP = 10800;

u32 period_len(u32 period) { return period < 2 ? PERIOD_LEN : PERIOD_LEN / 2; }

// Which state follows the period, with the replay sound and the commentary of the end.
void end_period(bool dropout) {
    // A draw after the second half goes on to another interval under rule bit 0x1, which wins over
    // bit 0x2. With bit 0x2 alone the state is still full time, and calc_fulltime handles the
    // draw. A dropout ends with no sound or commentary.
    MATCH_MGR& m = match_mgr;
    MM_STATE end = MM_STATE_FORCEDEND;
    if (!dropout) {
        const bool tie = m.goal[0] == m.goal[1];
        const u16 rules = match_setting.rule_flags;
        int sound = 94, event = 56;
        if (m.period == 0 || m.period == 2) {
            end = MM_STATE_INTERVAL;
            sound = 93;
            event = m.period == 0 ? 51 : 54;
        } else if (m.period == 1) {
            end = MM_STATE_FULLTIME;
            if (tie && (rules & 0x1)) {
                end = MM_STATE_INTERVAL;
                event = 52;
            } else if (tie && (rules & 0x2)) {
                event = 53;
            }
        } else {
            end = MM_STATE_FULLTIME;
            if (tie && (rules & 0x2)) event = 55;
        }
        Replay_SeRegist(sound);
        BroadcastReq(event);
    }
    float zero[3] = {0.0f, 0.0f, 0.0f};
    MM_reqStateF(end, 0, zero, false, 60.0f, false);
    match_gui_btn_guide_finish();
    Replay_SamplingEnd();
    MM_endPlayersTimes();
    AS_Init(1, false);
    AS_Init(2, false);
}

// The clock keeps running through throw-ins, corners, goal kicks, free kicks and penalties, and
// through the stoppages before them; a stoppage leading to states 10 to 13 stands.
bool clock_stands(const MATCH_MGR& m) {
    if (m.state == MM_STATE_3 || m.state == MM_STATE_KICKOFF || m.state >= MM_STATE_GOAL) return true;
    return m.state == MM_STATE_STOPPAGE && m.next_state >= MM_STATE_GOAL && m.next_state <= MM_STATE_FORCEDEND;
}

// A shot in flight, a special-move shot, a keeper holding the ball and a move scene hold the
// end back.
bool period_may_end() {
    if (match_mgr.state != MM_STATE_INPLAY) return false;
    if (match_info.mi_state == MI_STATE_WAZASHOOT || match_info.mi_state == MI_STATE_KEEPER) return false;
    // A shot holds the end while state_frames is 2 or less, whatever its speed, then until the
    // ball is slower than 3.0.
    if (match_info.mi_state == MI_STATE_SHOOT && (match_info.state_frames <= 2 || bctrl_get_speed() >= 3.0f))
        return false;
    return (app_wk.flag & 0x8) == 0;
}

}  // namespace

// Every player's special times, union shot and fusion power end (a period's end, a restart).
void MM_endPlayersTimes() {
    for (int i = 0; i < 22; i++) {
        _PWORK* p = get_pw(u8(i));
        MP_endHeroTime(p);
        MP_endOffSpTime(p, 0);
        MP_endDefSpTime(p, 0);
        MP_endGkSpTime(p, 0);
        MP_endUnionShoot(p);
        MP_resetCorvPower(p);
    }
}

s32 MM_initLossTime() {
    const s32 r1 = _MatchRandomi(0, 10);
    const s32 r2 = _MatchRandomi(0, 60);
    return 3600 + 60 * r1 + r2;
}

void add_loss_time(int kind) {
    MATCH_MGR& m = match_mgr;
    if (kind == 5) {
        m.loss_time += klvwk.frame_step * m.clock_rate;
    } else {
        // The draw is made even for a kind outside 0 to 4, so the random sequence still moves on.
        // Kind 2 with a draw of 1 adds 60 * 15 = 900.
        const s32 r = _MatchRandomi(0, 2);
        static const s32 base[5] = {8, 10, 14, 12, 10};
        if (kind >= 0 && kind <= 4) m.loss_time += 60 * (base[kind] + r);
    }
    m.loss_time = std::min(m.loss_time, LOSS_TIME_CAP);
}

void ctrl_match_count() {
    MATCH_MGR& m = match_mgr;
    const u32 len = period_len(m.period);
    const bool regular = m.count < len;
    // Tested before clock_stands, which is true for this stoppage and would hide the dropout. A
    // stoppage already bound for the forced end is not requested again.
    if (m.state == MM_STATE_STOPPAGE && (m.next_state == MM_STATE_FULLTIME || m.next_state == MM_STATE_INTERVAL) &&
        m.dropout) {
        end_period(true);
        return;
    }
    if (!clock_stands(m)) {
        if (m.dropout) {
            end_period(true);
            return;
        }
        if (!is_wifi_key() || check_same_frame()) {
            const s64 step = s64(klvwk.frame_step) * m.clock_rate;
            m.count = u32(std::clamp<s64>(s64(m.count) + step, 0, COUNT_CAP));
        }
    }
    // The frame that crosses the regular length lands exactly on it and drops the overshoot;
    // regular is false on the next frame, so event 57 is not repeated.
    if (regular && m.count >= len) {
        BroadcastReq(57);
        m.count = len;
    }
    m.count = std::min(m.count, COUNT_CAP);
    if (!period_may_end()) return;
    const _PWORK* main = get_pw(u8((match_info.off_tm & 1) * 11 + match_info.main_pl[match_info.off_tm & 1]));
    if (main->shoot_power > 0.0f) add_loss_time(5);
    // With a loss_time of 3600 a regular half ends at 3456000 + 115200 = 3571200.
    if (s64(m.count) >= s64(len) + 32 * s64(m.loss_time) || m.count >= COUNT_CAP) end_period(false);
}

void inc_program() {
    MATCH_MGR& m = match_mgr;
    if (m.period < 5) {
        m.period++;
        m.count = 0;
        m.loss_time = MM_initLossTime();
    }
    for (int i = 0; i < 22; i++) {
        _PWORK* p = get_pw(u8(i));
        // The players keep their slots while team flips, so the goals are swapped below to stay
        // with those who scored them.
        p->team = u8(1 - p->team);
    }
    MI_changeSide();
    std::swap(m.goal[0], m.goal[1]);
    if (m.period >= 1 && m.period <= 3) BroadcastReq(m.period + 1);
    AS_Init(1, true);
    AS_Init(2, true);
    Replay_SamplingEnd();
    Replay_SamplingStart();
}

u32 MM_getCount() { return std::min(match_mgr.count >> 5, period_len(match_mgr.period) / 32); }

bool MM_chkLossTime() { return match_mgr.count >= period_len(match_mgr.period); }
