// Slow motion at striking moments, the choice of the goal celebration and the random event
// cut-ins of open play.
#include "match/matchslow.h"

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/waza.h"
#include "wifi/wifi.h"

// Controls the game speed at striking moments, stages the goal celebration and raises cut-ins in
// open play, with match_mgr holding the state shared by all three. slow_ctrl returns the speed to
// normal on each call, then lets a pending request or the first detector that matches slow it
// again. goalpfm_start chooses a performance number and up to four players from the scorer, the
// assists and who is controlled by a user. event_cutin runs on its own timer and shows either a
// player or a supporter.
unsigned char slow_flag;

namespace {

constexpr s16 kSpeedNormal = 128;
constexpr s16 kSpeedQuarter = 32;
constexpr s16 kSpeedHalf = 64;
constexpr int kActShoot = 3;
constexpr int kActSliding = 10;

f32 frame() { return klvwk.frames_f; }

// The limit of 32 keeps the shift inside the mask; player 5 is tested with bit 0x20.
bool kick_owner(const _PWORK* p) { return p->ply_no < 32 && (match_info.kick_owner & (1u << p->ply_no)) != 0; }

const PLAYER_DEF* def_of(const _PWORK* p) { return p ? GetPLYIDToPlayerEntry(p->ply_id, p->side) : nullptr; }
s32 body_type(const _PWORK* p) {
    // A missing player or definition gives type 0, which selects the normal lists and does not
    // count as heavy.
    const PLAYER_DEF* d = def_of(p);
    return d ? s32(d->body_type) : 0;
}
s32 motion_kind(const _PWORK* p) {
    const PLAYER_DEF* d = def_of(p);
    return d ? s32(d->motion_kind) : 0;
}
bool heavy(const _PWORK* p) { return p != nullptr && (body_type(p) == 1 || body_type(p) == 3); }

// Goal celebrations, each list ended by 0.
constexpr int kKeeperNorm[] = {31, 32, 33, 34, 19, 0};
constexpr int kKeeperChibi[] = {32, 34, 19, 0};
constexpr int kKeeperFat[] = {32, 19, 0};
constexpr int kScorerNorm[] = {24, 25, 26, 28, 30, 5, 6, 8, 13, 14, 10, 0};
constexpr int kScorerChibi[] = {25, 27, 5, 6, 8, 13, 14, 10, 0};
constexpr int kScorerFat[] = {25, 26, 14, 0};
constexpr int kScorerMuscle[] = {24, 25, 26, 27, 28, 14, 0};
// This list has no closing 0 and is drawn with fixed bounds of 0 to 2, so it must not be passed to
// draw_entry, and a change of length needs a change of those bounds.
constexpr int kOneAssist[] = {12, 3, 4};

// The closing 0 is not counted: kKeeperNorm gives 5, so draw_entry picks an index from 0 to 4.
int list_len(const int* l) {
    int n = 0;
    while (l[n] != 0) n++;
    return n;
}

int draw(int lo, int hi) { return _MatchRandomi(lo, hi, "matchslow", __LINE__); }

int draw_entry(const int* l) { return l[draw(0, list_len(l) - 1)]; }

// A team-mate of the scorer for the celebration: the last assistant left, else the first player of
// a random order who is no keeper, not picked and not of motion kind 3, with looser fallbacks.
_PWORK* pick_mate(u8 team, _PWORK* const* picked, int n_picked) {
    MATCH_MGR& m = match_mgr;
    // Takes assistants from the end and uses them up, so a caller that needs the number of assists
    // has to read it before the first pick.
    if (m.assist_num > 0) return m.assist_pw[--m.assist_num];
    int order[11];
    int n = 0;
    bool seen[11] = {};
    while (n < 11) {
        const int v = draw(0, 10);
        if (seen[v]) continue;
        seen[v] = true;
        order[n++] = v;
    }
    auto is_picked = [&](const _PWORK* q) {
        for (int i = 0; i < n_picked; i++)
            if (picked[i] == q) return true;
        return false;
    };
    // The first pass applies both exclusions, the second admits motion kind 3 and the third also
    // admits keepers. Players already picked are refused in every pass, so null means that nobody
    // is left.
    for (int pass = 0; pass < 3; pass++) {
        for (int k = 0; k < 11; k++) {
            _PWORK* q = get_pw(team, u8(order[k]));
            if (q == nullptr || is_picked(q)) continue;
            if (pass < 2 && q->field_pos == 0) continue;
            if (pass == 0 && motion_kind(q) == 3) continue;
            return q;
        }
    }
    return nullptr;
}

// Fills ids[from..3] with team-mates of S (S and ids already shown count as picked).
void pick_mates(_PWORK* S, _PWORK** shown, int from) {
    // Each pick is stored before the next call, which is told to look at k entries and so sees it.
    // The entries before from must be filled in already.
    for (int k = from; k < 4; k++) shown[k] = pick_mate(S->team & 1, shown, k);
}

int ply_id_of(const _PWORK* p) { return p ? p->ply_id : 0; }

}  // namespace

// ---- Slow motion ----

void nice_shoot_slow_ctrl() {
    MATCH_MGR& m = match_mgr;
    for (int t = 0; t < 2; t++) {
        for (int i = 0; i < 11; i++) {
            _PWORK* p = get_pw(u8(t), u8(i));
            // The first match ends the search, so team 0 and the lower player index come first.
            if (p == nullptr || p->act != kActShoot || !kick_owner(p) || shoot_direct_kind(p->act_w0) == 0) continue;
            m.slow_on = 1;
            m.slow_player = p;
            return;
        }
    }
}

void through_pass_slow_ctrl() {
    MATCH_MGR& m = match_mgr;
    if (match_info.mi_state != MI_STATE_ATTACKPASS) return;
    for (int i = 0; i < 11; i++) {
        _PWORK* p = get_pw(match_info.off_tm & 1, u8(i));
        if (p == nullptr || p->act != kActShoot || !kick_owner(p)) continue;
        m.slow_on = 1;
        m.slow_player = p;
        return;
    }
}

void sliding_slow_ctrl() {
    MATCH_MGR& m = match_mgr;
    if (match_info.mi_state != MI_STATE_DRIBBLE) return;
    for (int i = 0; i < 11; i++) {
        // Searches the team without the ball, as off_tm is the attacking one.
        const _PWORK* p = get_pw(u8(1 - (match_info.off_tm & 1)), u8(i));
        if (p == nullptr || p->act != kActSliding || p->slow_flag == 0) continue;
        // Only the timer is set here, not slow_on. slow_ctrl therefore raises the flag through its
        // timer branch and leaves the speed normal.
        m.slow_timer = 30.0f;
        m.slow_player = nullptr;
        return;
    }
}

void slow_ctrl(bool advance) {
    MATCH_MGR& m = match_mgr;
    // 1.
    const u8 prev = m.slow_on;
    // A request lasts for one call: it is read here, copied to slow_flag and cleared below, so a
    // longer slowdown has to be requested again each time.
    const bool req = m.slow_req != 0;
    slow_flag = m.slow_req;
    klvwk.speed = kSpeedNormal;
    // The previous value has to be saved before this, since the end of the function uses it to
    // find the moment when slow motion begins.
    m.slow_on = 0;
    m.slow_req = 0;
    s16 s = kSpeedNormal;
    if (req) {
        // 2.
        m.slow_on = 1;
        s = kSpeedQuarter;
    } else if (m.state != MM_STATE_INPLAY) {
        // 3.
        m.slow_timer = -1.0f;
        // Out of play the speed has already been set back to normal and any tail is cancelled, so
        // nothing carries over into the next phase.
        return;
    } else {
        // 4.
        nice_shoot_slow_ctrl();
        // The detectors run in order of priority, and a later one is asked only when the earlier
        // ones found nothing.
        if (!m.slow_on) through_pass_slow_ctrl();
        if (!m.slow_on) sliding_slow_ctrl();
        if (m.slow_on) s = kSpeedHalf;
    }
    // 5. The tail after a sliding hit keeps the flag for its consumers at normal speed.
    if (m.slow_on) {
        // A request, shot or pass drops whatever remained of a sliding tail.
        m.slow_timer = 0.0f;
    } else if (m.slow_timer > 0.0f) {
        // With frame steps of 1, a timer of 30 keeps the flag up for 29 calls; on the 30th it
        // reaches 0, becomes -1 and the flag stays down. When advance is false the timer holds but
        // the flag is still raised.
        if (advance) m.slow_timer -= frame();
        if (m.slow_timer <= 0.0f) m.slow_timer = -1.0f;
        else m.slow_on = 1;
    }
    // 6.
    if (m.slow_on) klvwk.speed = s;
    // 7.
    if (m.slow_on && !prev) Replay_SeRegist(168);
}

// ---- Goal performance ----

void goalpfm_start() {
    MATCH_MGR& m = match_mgr;
    // An index out of range falls back to player 0.
    _PWORK* S = get_pw(m.goal_player < MI_PLAYERS ? m.goal_player : 0);
    _PWORK* shown[4] = {S, nullptr, nullptr, nullptr};
    int P = 0;
    int side = S->side;
    if (m.own_goal) {
        // 1.
        P = draw(0, 1) == 0 ? 17 : 18;
    } else if (motion_kind(S) == 3) {
        // 2.
        shown[1] = get_gk_pw(u8(1 - (S->team & 1)));
        P = draw(0, 1) == 0 ? 15 : 16;
    } else {
        const u8 conceded = m.setplay_team & 1;
        // Chosen only when the conceding team has a user and the scoring team has none. With users
        // on both teams the scorer's celebration is shown.
        if (match_info.user_bit[conceded] != 0 && match_info.user_bit[1 - conceded] == 0) {
            // 3. The user's view of a goal against him.
            _PWORK* K = get_gk_pw(conceded);
            // Without an assist the value is fixed at 2, which leads to the keeper's own list and
            // leaves out 22 and 23.
            const int r = m.assist_num > 0 ? draw(0, 2) : 2;
            if (r == 0) P = 22;
            else if (r == 1) P = 23;
            else {
                const s32 bt = body_type(K);
                P = draw_entry(bt == 2 ? kKeeperChibi : bt == 1 ? kKeeperFat : kKeeperNorm);
            }
            shown[0] = K;
            shown[1] = S;
            _PWORK* picked[4] = {K, S, nullptr, nullptr};
            // The pick goes into both arrays, so the second mate cannot be the same player as the
            // first.
            for (int k = 2; k < 4; k++) picked[k] = shown[k] = pick_mate(S->team & 1, picked, k);
            if (K != nullptr) side = K->side;
            // Replaces the number chosen above whatever it was. 19 appears in all three keeper
            // lists, so it suits any keeper.
            if (heavy(S) || heavy(shown[2]) || heavy(shown[3])) P = 19;
        } else {
            // 4.
            const int assists = m.assist_num;
            // The number of assists was saved just before because this call uses up the list. The
            // assistants fill shown from index 1, which is why the tests below look there for
            // heavy players.
            pick_mates(S, shown, 1);
            if (assists == 1) {
                if (heavy(S) || heavy(shown[1])) P = 1;
                else P = kOneAssist[draw(0, 2)];
            } else if (assists >= 2) {
                if (heavy(S) || heavy(shown[1]) || heavy(shown[2])) P = 11;
                else P = draw(0, 1) == 0 ? 11 : 1;
            } else {
                const s32 bt = body_type(S);
                const int* l = bt == 2 ? kScorerChibi : bt == 1 ? kScorerFat : bt == 3 ? kScorerMuscle : kScorerNorm;
                int k = draw(0, list_len(l) - 1);
                // Motion kind 2 does not perform 30. In the normal list 30 is at index 4, so the
                // choice moves on to the 5 after it; the second condition stops short of the
                // closing 0.
                if (motion_kind(S) == 2)
                    while (l[k] == 30 && l[k + 1] != 0) k++;
                P = l[k];
            }
        }
    }
    // 5.
    int ids[4];
    // Places without a player are passed on as id 0.
    for (int k = 0; k < 4; k++) ids[k] = ply_id_of(shown[k]);
    GoalDirect_Start(P, ids, side);
    // 6.
    if (!m.own_goal) MP_playVoice(S, 17 + draw(0, 2), nullptr);
}

// ---- Event cut-ins ----

namespace {

int event_r(bool bit) {
    // Online the value comes from the sync count and the match generator does not move. A count of
    // 250 gives 50, or 0 for a bit.
    if (is_wifi_key()) return bit ? int(u32(sync_count()) & 1u) : int(u32(sync_count()) % 100u);
    return bit ? klvRndi(0, 1) : klvRndi(0, 99);
}

// A supporter's whisper and line, for event number c of 22..25; false without that supporter.
bool supporter_event(int c) {
    // 22 and 23 are the coaches of sides 0 and 1, 24 and 25 their managers.
    const bool manager = c >= 24;
    const u8 side = u8((c - 22) & 1);
    const s16 id = manager ? match_setting.team[side].manager_id : match_setting.team[side].coach_id;
    if (id == 0) return false;
    const u8 team = MM_getUiTm(side);
    const int v = select_as_event_voice(id, side, team);
    match_gui_whisper_supporter(side, team, manager ? 1 : 0);
    AS_playVoice(side, v, false, false);
    return true;
}

}  // namespace

int select_as_event_voice(int id, unsigned char side, unsigned char team) {
    const s16 other_coach = match_setting.team[1 - (side & 1)].coach_id;
    // Special lines for certain pairings are tried first, each with a chance of one half. When the
    // chance fails, the id still gets its ordinary line from the switch.
    if (id == 406 && other_coach == 282 && event_r(false) < 50) return 7532;
    if (id == 407) {
        if (other_coach == 281 && event_r(false) < 50) return 7553;
        if (TeamInPLYID(s8(1 - (team & 1)), 192, true) && event_r(false) < 50) return 7554;
    }
    if (id == 408 && GoalDiff(s8(team & 1)) < 0 && TeamInPLYID(s8(team & 1), 301, true) && event_r(false) < 50)
        return 7574;
    switch (id) {
    case 195: return 4573 + event_r(true);
    case 196: return 4495 + event_r(true);
    case 197: return 4346 + event_r(true);
    case 198: return 4226 + event_r(true);
    case 278: return 6703 + event_r(true);
    case 279: return 6717 + event_r(true);
    case 280: return 6731 + event_r(true);
    case 200: return 5789;
    case 201: return 5772;
    case 202: return 5738;
    case 203: return 5755;
    case 281: return 6752;
    case 282: return 6768;
    case 406: return 7524;
    case 407: return 7545;
    case 408: return 7566;
    default: return 4450 + event_r(true);
    }
}

void event_cutin() {
    MATCH_MGR& m = match_mgr;
    MATCH_INFO& mi = match_info;
    // 1.
    if (m.state != MM_STATE_INPLAY || mi.mi_state == MI_STATE_WAZASHOOT) return;
    // The timer stands still outside open play and during a special shot, since the function has
    // returned before this.
    m.cutin_timer += frame();
    // 2.
    if (!match_gui_check_cutin_finish(-1) || m.cutin_timer <= 300.0f) return;
    int c = draw(0, 25);
    // A repeat moves on to the next event instead of drawing again: 7 becomes 8 and 25 wraps to 0.
    if (c == mi.last_cutin) c = (c + 1) % 26;
    mi.last_cutin = u8(c);
    if (c >= 22) {
        supporter_event(c);
    } else {
        // Numbers 0 to 21 are used directly as match-wide player indices.
        _PWORK* p = get_pw(u8(c));
        match_gui_cutin_start(p->ply_id, p->side, p->team == 1, -1);
        MP_playVoice(p, 28, nullptr);
    }
    // The wait starts again even when the supporter did not exist and nothing was shown.
    m.cutin_timer = 0.0f;
}
