// The headless match of the command line. Not a game program: it fills the match setting the way a
// menu would, then hands over to the match program and watches it.
#include "match/match_entry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/debug.h"
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/phys_rbody.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/ballctrl.h"
#include "match/match.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/stats.h"
#include "match/matchwaza_pfm.h"
#include "match/replay.h"
#include "match/waza.h"
#include "platform/dwc/dwc.h"
#include "platform/host/faults.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/output.h"
#include "platform/host/present.h"
#include "platform/os/os_host.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

namespace {

constexpr u32 APPF_WAZ_SCENE_RUN = 0x8;  // the application's flag: a special-move scene runs
constexpr u32 WIFI_SYNC_CHECK = 0x200;   // the lock-step checks this frame
constexpr u16 MATCH_RULES = MS_RULE_OFFSIDE | MS_RULE_FOUL;
constexpr s8 MATCH_HALF_LENGTH = 2;
constexpr s16 MATCH_GAME_MODE = 1;

// ---- The hash: FNV-1a 64 over little-endian words, floats by their bits ----

// Signed words, floats by their bits and vectors, as whole words to a sink's `u`.
template <class Sink>
struct WordSink {
    void s(s32 v) { self().u(u32(v)); }
    void f(f32 v) {
        u32 b;
        std::memcpy(&b, &v, 4);
        self().u(b);
    }
    void v3(const f32* v) {
        for (int k = 0; k < 3; k++) f(v[k]);
    }

private:
    Sink& self() { return static_cast<Sink&>(*this); }
};

struct Fnv : WordSink<Fnv> {
    u64 h = 0xcbf29ce484222325ull;
    void byte(u8 b) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    void u(u32 v) {
        for (int k = 0; k < 4; k++) byte(u8(v >> (8 * k)));
    }
};

// The hashed words themselves, kept to be hashed later: a frame whose hash nobody writes keeps its
// words, and only the last frame's are hashed, for the result line.
struct StateWords : WordSink<StateWords> {
    std::vector<u32> w;
    void u(u32 v) { w.push_back(v); }
    u64 hash() const {
        Fnv h;
        for (u32 v : w) h.u(v);
        return h.h;
    }
};

struct Entry {
    bool running = false;
    bool done = false;
    bool powered = false;  // the power-off was requested
    bool pk_pending = false;  // a shoot-out follows; the result line waits for it
    bool pk_played = false;
    s32 pk[2] = {0, 0};
    s32 pk_kicks = 0;
    s32 score[2] = {0, 0};  // the match's score, kept when the match ends before its shoot-out
    s32 frames = 0;
    u64 hash = 0;
    StateWords words;     // the last frame's state, while its hash is not yet taken
    bool words_kept = false;
    s32 state = -1;
    bool scene = false;  // a special-move scene ran last frame
    std::FILE* out = nullptr;
    s32 act[22] = {};      // each player's action last frame
    s32 passes[2] = {}, shots[2] = {};  // per side, counted by traced runs
    // Presentation, counted by traced runs: voice lines, slow motions, event cut-ins.
    s32 voices = 0, slows = 0, cutins = 0;
    s32 vce_num = 0;
    u8 slow_on = 0, last_cutin = 0;
    f32 cutin_timer = 0.0f;
    // Per side, counted by traced runs: charges reaching level 3, offense, defense and hero starts,
    // fusion charges reaching a ready fusion.
    s32 shoot3[2] = {}, offense[2] = {}, defense[2] = {}, hero[2] = {}, fusion[2] = {};
    u8 lv[22] = {}, off[22] = {}, def[22] = {}, in_hero[22] = {}, corv_ready[22] = {};
    // Special-move scenes, counted by traced runs: started and ended by move kind, the states they
    // ended in, goals of a special shot, players taking a fused form.
    s32 scene_start[5] = {}, scene_end[5] = {}, scene_to[2] = {}, sp_goals = 0, fused = 0;
    s32 scene_num = 0, scene_kind = -1;
    u8 goals = 0, corv[22] = {}, last_shot = 0;
    bool probe = false;  // a traced match entered from the menus: its states only
    bool replay = false;  // a goal replay ran last frame
    StateWords shown;     // what the replay must give back: players, animations, ball, camera
    bool present = false;  // the replay sampled them
    s32 replays = 0;
};
Entry entry;

// A team of the table that fields players of its own: the others only lend a club their kit and
// emblem.
bool fields_players(int team) {
    return team >= 1 && team <= TEAM_FILE_NUM && team < app_wk.team_info_num && MatchSetting_GetDefTeamNameID(team) >= 1 &&
           app_wk.team_def_tbl[team] != nullptr;
}

// The team ids --match takes: "1 to 20" (runs of the table's teams that field players).
std::string team_ids() {
    std::string ids;
    for (int t = 1; t < app_wk.team_info_num;) {
        if (!fields_players(t)) {
            t++;
            continue;
        }
        int last = t;
        while (fields_players(last + 1)) last++;
        ids += (ids.empty() ? "" : ", ") + std::to_string(t) + (last > t ? " to " + std::to_string(last) : "");
        t = last + 1;
    }
    return ids.empty() ? "none" : ids;
}

// side -1: the one team of --online-match.
[[noreturn]] void bad_team(int side, int team, const char* why) {
    if (side < 0)
        std::fprintf(stderr, "game: --online-match: team %d %s; the teams are %s (see --help)\n", team, why,
                     team_ids().c_str());
    else
        std::fprintf(stderr, "game: --match: team %d (side %d) %s; the teams are %s (see --help)\n", team, side, why,
                     team_ids().c_str());
    std::exit(OS_EXIT_BAD_COMMAND_LINE);
}

bool team_in_table(int team) {
    return team >= 1 && team < app_wk.team_info_num && MatchSetting_GetDefTeamNameID(team) >= 1;
}

// A team the table has but whose players the disc's data cannot field: damaged data, a fatal error
// like any other broken container, not a fault of the command line.
[[noreturn]] void broken_team(int side, int team, const char* why) {
    app_err_prt("team data broken : team %d (side %d) %s\n", team, side, why);
}

// A team of the sample table with 11 players, the first of them in the keeper's position.
void enter_side(int side, int team) {
    if (!team_in_table(team)) bad_team(side, team, "is not in the team table");
    if (!fields_players(team)) bad_team(side, team, "has no players of its own (it lends a club its kit and emblem)");
    MatchSetting_SetTeamID(side, team);
    MatchSetting_EntryPlayerForMatch(side, team, 0);
    const PLAYER_DEF* list = PlyDefSideList(side);
    int n = 0;
    while (list != nullptr && n < 11 && list[n].ply_id != 0) n++;
    if (n < 11) broken_team(side, team, "has fewer than 11 players");
    if (list[0].position != 0) broken_team(side, team, "has no keeper");
}

template <class H>
void hash_manager(H& h) {
    const MATCH_MGR& m = match_mgr;
    h.u(m.period), h.u(m.count), h.s(m.clock_rate), h.s(m.loss_time);
    h.u(m.goal[0]), h.u(m.goal[1]), h.s(m.state), h.s(m.next_state), h.s(m.step);
    h.v3(m.setplay_pos), h.f(m.state_timer), h.f(m.state_wait);
    for (u8 b : {m.setplay_team, m.own_goal, m.goal_player, m.first_kickoff, m.state_ready, m.restart_input,
                 m.restart_force, m.tactics_req[0], m.tactics_req[1], m.waza_after, m.power_charging, m.dropout,
                 m.stop_waza, m.slow_req, m.slow_on, m.gk_waza_flag, m.technique_ok, m.waza_foul, m.wazapfm_flag})
        h.u(b);
    h.f(m.slow_timer), h.f(m.cutin_timer), h.f(m.ball_timer), h.f(m.avatar_timer), h.s(m.assist_num);
}

template <class H>
void hash_info(H& h) {
    const MATCH_INFO& i = match_info;
    h.u(i.off_tm), h.f(i.off_time), h.u(i.kick_owner), h.s(i.mi_state), h.s(i.state_frames);
    // Online the users' bits are each console's own (its users 0-3, the peer's 4-7).
    if (!is_wifi_key()) h.u(i.user_bit[0]), h.u(i.user_bit[1]);
    h.u(i.main_pl[0]), h.u(i.main_pl[1]);
    h.f(i.offside_line_y[0]), h.f(i.offside_line_y[1]), h.u(i.shoot_slowed), h.s(i.shoot_pw_num);
    for (int t = 0; t < 2; t++) h.f(i.press_time[t]), h.u(i.press_on[t]);
}

// Online the own users 0-3 and the peer's 4-7 swap between the consoles: both hash alike.
u8 hashed_user(u8 user) { return is_wifi_key() && user >= 4 ? u8(user - 4) : user; }

template <class H>
void hash_players(H& h) {
    for (int n = 0; n < 22; n++) {
        const _PWORK* p = get_pw(u8(n));
        h.v3(p->pos), h.v3(p->mvec), h.f(p->dir);
        h.s(p->act), h.u(p->act_req), h.u(p->act_tm), h.u(hashed_user(p->user)), h.u(p->team), h.u(p->team_no);
        h.f(p->hero_time), h.f(p->shoot_power);
    }
    for (int side = 0; side < 2; side++)
        for (int k = 0; k < 16; k++) {
            const MI_PL_INFO& g = match_info.pl_info[side][k];
            h.s(g.velkor), h.s(g.gp), h.s(g.gp_max), h.f(g.stamina);
        }
}

template <class H>
void hash_ball(H& h) {
    const colli::_RigidBody* b = bctrl.body;
    if (b != nullptr) {
        h.u(b->state);
        h.f(b->pos.x), h.f(b->pos.y), h.f(b->pos.z);
        h.f(b->rot.x), h.f(b->rot.y), h.f(b->rot.z), h.f(b->rot.w);
        h.f(b->linMoment.x), h.f(b->linMoment.y), h.f(b->linMoment.z);
        h.f(b->angMoment.x), h.f(b->angMoment.y), h.f(b->angMoment.z);
        h.f(b->restTime);
    }
    h.u(bctrl.attached), h.u(pwk[1].ball_kicker);
}

template <class H>
void hash_random(H& h) {
    if (is_wifi_key()) {  // online the match's own generator; the library's is each console's
        const u64 st = MatchRandomState();
        h.u(u32(st)), h.u(u32(st >> 32)), h.s(MatchRandomCount());
        return;
    }
    s32 next = 0;
    const u32* t = klvRndTable(&next);
    for (int k = 0; k < 521; k++) h.u(t[k]);
    h.s(next);
}

void state_words(StateWords& h) {
    h.w.clear();
    hash_manager(h);
    hash_info(h);
    hash_players(h);
    hash_ball(h);
    hash_random(h);
}

// What a player sees of the match: the players' places, facings and animations, the ball's body
// and the camera.
void shown_words(StateWords& h) {
    h.w.clear();
    for (int n = 0; n < 22; n++) {
        _PWORK* p = get_pw(u8(n));
        h.v3(p->pos), h.f(p->dir);
        const _PDISP* d = pw_get_pdisp(p);
        if (d == nullptr) continue;
        h.v3(d->pos), h.f(d->ang);
        if (const _PANM* a = d->anm) h.s(a->no), h.s(a->old_no), h.u(a->flag), h.f(a->weight), h.s(a->blend_cnt);
    }
    if (const colli::_RigidBody* b = bctrl.body) {
        h.f(b->pos.x), h.f(b->pos.y), h.f(b->pos.z), h.f(b->prevPos.x), h.f(b->prevPos.y), h.f(b->prevPos.z);
        h.f(b->rot.x), h.f(b->rot.y), h.f(b->rot.z), h.f(b->rot.w);
        h.f(b->linMoment.x), h.f(b->linMoment.y), h.f(b->linMoment.z);
        h.f(b->angMoment.x), h.f(b->angMoment.y), h.f(b->angMoment.z);
    }
    h.v3(klvwk.cam_eye), h.v3(klvwk.cam_trg);
}

// A traced run says when a goal replay starts (at the end of the frame that started it, before the
// replay touches anything) and ends (before the match's logic of the frame it ended in), and whether
// the match it leaves is the one it found.
// The players, animations, ball and camera when the replay sampled them, and when it gave them back.
void replay_present(bool restored) {
    if (!restored) {
        shown_words(entry.shown);
        entry.present = true;
        return;
    }
    StateWords now;
    shown_words(now);
    int n = 0;
    for (size_t k = 0; k < now.w.size() && k < entry.shown.w.size(); k++) n += now.w[k] != entry.shown.w[k];
    std::printf("match replay restored %d words %d differ %d\n", entry.present && now.w == entry.shown.w ? 1 : 0,
                int(now.w.size()), n);
}

void trace_replay_on() {
    if (!hostOptions().trace || entry.replay || !Replay_IsReplay()) return;
    entry.replay = true;
    entry.present = false;
    Replay_PresentHook = replay_present;
    std::printf("match replay on frame %d global %d\n", int(entry.frames), int(klvwk.frame_count));
}

void trace_replay_off() {
    if (!hostOptions().trace || !entry.replay || Replay_IsReplay()) return;
    entry.replay = false;
    Replay_PresentHook = nullptr;
    std::printf("match replay off frame %d global %d\n", int(entry.frames), int(klvwk.frame_count));
    entry.replays++;
}

// A traced match from the menus says each side's formation and players as the match holds them:
// player id, position code and role bits (kickers, key player) of the definition.
void trace_lineup() {
    for (int side = 0; side < 2; side++) {
        std::printf("match formation %d %d\n", side, int(match_setting.team[side].formation));
        std::printf("match lineup %d", side);
        for (int i = 0; i < 22; i++) {
            const _PWORK* pw = get_pw(u8(i));
            if (pw->side != side) continue;  // the side, not the end it plays to
            const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(pw->ply_id, side);
            std::printf(" %d:%d:%x", int(pw->ply_id), d != nullptr ? int(d->position) : -1,
                        d != nullptr ? unsigned(u32(d->flags) & 0x41F0u) : 0u);
        }
        std::printf("\n");
    }
}

// A traced run says every change of the match state, for the test probes, and the line-ups the
// second half starts with when the interval (state 12) ends.
void trace_state() {
    if (!hostOptions().trace || match_mgr.state == entry.state) return;
    const bool intervalEnds = entry.state == 12;
    entry.state = match_mgr.state;
    char teams[23];
    for (int i = 0; i < 22; i++) teams[i] = char('0' + (get_pw(u8(i))->team & 1));
    teams[22] = 0;
    std::printf("match state %d frame %d goals %d-%d teams %s\n", int(match_mgr.state), int(entry.frames),
                int(match_mgr.goal[0]), int(match_mgr.goal[1]), teams);
    if (intervalEnds) trace_lineup();
}

// A traced run says who performs each special move as its performance starts, and when a move's
// scene starts and ends.
void trace_waza(s32 before) {
    if (!hostOptions().trace) return;
    const QX_WAZA_DATA& w = match_mgr.waza;
    if (match_mgr.state == MM_STATE_WAZAPFM && before != MM_STATE_WAZAPFM && w.user != nullptr)
        std::printf("match waza user %d player %d kind %d move %d frame %d\n", int(w.user->user), int(w.user->ply_no),
                    int(w.kind), int(w.waza_id), int(entry.frames));
    const bool scene = (app_wk.flag & APPF_WAZ_SCENE_RUN) != 0;
    if (scene != entry.scene) std::printf("match scene %s frame %d\n", scene ? "on" : "off", int(entry.frames));
    entry.scene = scene;
}

// A traced run says and counts the passes and shots each side starts.
void count_kicks() {
    if (!hostOptions().trace) return;
    for (int i = 0; i < 22; i++) {
        const _PWORK* p = get_pw(u8(i));
        if (p->act != entry.act[i]) {
            const int side = p->side & 1;
            const bool pass = p->act == ACT_SPASS || p->act == ACT_LPASS, shot = p->act == ACT_SHOOT;
            if (pass) entry.passes[side]++;
            if (shot) entry.shots[side]++;
            if (pass || shot) std::printf("match kick %s side %d frame %d\n", pass ? "pass" : "shot", side, int(entry.frames));
        }
        entry.act[i] = p->act;
    }
}

// A traced run counts the voice lines, the slow motions and the event cut-ins (the cut-in of a
// quiet spell: the timer that this frame took past 300 frames is reset and a new number drawn).
void count_presentation() {
    if (!hostOptions().trace) return;
    const MATCH_MGR& m = match_mgr;
    entry.voices += replay_vce_log.num - entry.vce_num;
    entry.vce_num = replay_vce_log.num;
    if (m.slow_on && !entry.slow_on) entry.slows++;
    entry.slow_on = m.slow_on;
    if (entry.cutin_timer + klvwk.frames_f > 300.0f && m.cutin_timer == 0.0f && match_info.last_cutin != entry.last_cutin) {
        entry.cutins++;
        std::printf("match cutin %d frame %d\n", int(match_info.last_cutin), int(entry.frames));
    }
    entry.cutin_timer = m.cutin_timer;
    entry.last_cutin = match_info.last_cutin;
}

// A traced run counts the special times and full charges each side starts.
void count_specials() {
    if (!hostOptions().trace) return;
    for (int i = 0; i < 22; i++) {
        const _PWORK* p = get_pw(u8(i));
        const int side = p->side & 1;
        const bool lv3 = p->shoot_lv >= 3, off = p->off_sp_time != 4, def = p->def_sp_time != 4, hero = p->hero_time > 0.0f;
        if (lv3 && !entry.lv[i]) entry.shoot3[side]++;
        if (lv3 && !entry.lv[i] && p->user < 4)  // a user's full charge, and whether he holds the ball
            std::printf("match user %d shoot3 player %d frame %d ball %d\n", int(p->user), i, int(entry.frames),
                        match_info.main_pl[p->team & 1] == p->team_no && match_info.off_tm == p->team ? 1 : 0);
        if (off && !entry.off[i]) entry.offense[side]++;
        if (def && !entry.def[i]) entry.defense[side]++;
        if (hero && !entry.in_hero[i]) entry.hero[side]++;
        const bool ready = p->corv_power > 0.0f && MP_getCorvLevel(const_cast<_PWORK*>(p)) >= 0;
        if (ready && !entry.corv_ready[i]) entry.fusion[side]++;
        entry.corv_ready[i] = ready;
        entry.lv[i] = lv3;
        entry.off[i] = off;
        entry.def[i] = def;
        entry.in_hero[i] = hero;
    }
}

// A traced run says every special-move scene that starts and ends, and counts the goals scored by a
// special shot and the fused forms taken.
void count_scenes() {
    if (!hostOptions().trace) return;
    const MATCH_MGR& m = match_mgr;
    // A scene starts when the running bit rises with a new move.
    static bool was_running = false;
    const bool running = (app_wk.flag & 0x8u) != 0;
    const bool started = running && !was_running;
    was_running = running;
    if (started) {
        entry.scene_num++;
        entry.scene_kind = m.waza.kind;
        if (entry.scene_kind >= 0 && entry.scene_kind < 5) entry.scene_start[entry.scene_kind]++;
        std::printf("match scene start kind %d move %d type %d frame %d\n", int(m.waza.kind), int(m.waza.waza_id),
                    int(g_nSceneType), int(entry.frames));
    } else if (entry.scene_kind >= 0 && m.state != MM_STATE_WAZAPFM) {
        if (entry.scene_kind < 5) entry.scene_end[entry.scene_kind]++;
        if (m.state == MM_STATE_INPLAY) entry.scene_to[0]++;
        if (m.state == MM_STATE_WAZAAFTER) entry.scene_to[1]++;
        std::printf("match scene end kind %d state %d frame %d\n", int(entry.scene_kind), int(m.state), int(entry.frames));
        entry.scene_kind = -1;
    }
    // The kind of the latest shot decides what a goal was scored with.
    if (match_info.mi_state == MI_STATE_SHOOT || match_info.mi_state == MI_STATE_WAZASHOOT)
        entry.last_shot = match_info.mi_state;
    const u8 goals = u8(m.goal[0] + m.goal[1]);
    if (goals > entry.goals && entry.last_shot == MI_STATE_WAZASHOOT) {
        entry.sp_goals++;
        std::printf("match scene goal frame %d\n", int(entry.frames));
    }
    entry.goals = goals;
    for (int i = 0; i < 22; i++) {
        const u8 c = (get_pw(u8(i))->flag & PW_CORV) ? 1 : 0;
        if (c && !entry.corv[i]) {
            entry.fused++;
            std::printf("match scene fused player %d frame %d\n", i, int(entry.frames));
        }
        entry.corv[i] = c;
    }
}

// The state hash file, closed at the end of the match or of the run; false when it could not be
// written whole (said).
bool close_state_hash() {
    if (entry.out == nullptr) return true;
    const bool ok = std::fclose(entry.out) == 0;
    entry.out = nullptr;
    if (!ok)
        std::fprintf(stderr, "game: --state-hash %s: cannot be written (%s)\n", hostOptions().stateHash.c_str(),
                     std::strerror(errno));
    return ok;
}

void open_state_hash() {
    const HostOptions& o = hostOptions();
    if (o.stateHash.empty()) return;
    std::string why;
    entry.out = hostOpenOutput(o.stateHash, "w", &why);
    if (entry.out == nullptr) {
        std::fprintf(stderr, "game: --state-hash %s: cannot write this file (%s) (see --help)\n", o.stateHash.c_str(),
                     why.c_str());
        std::exit(OS_EXIT_BAD_COMMAND_LINE);
    }
    hostOutputOnClose(close_state_hash);
}

// ---- The online match of the command line: login, an open search, the settings exchange ----

constexpr int ONLINE_WAIT_FRAMES = 60 * 60;  // a step that waits longer ends the run
constexpr int ONLINE_DELAY = 5;
constexpr u16 ONLINE_RULES_ON = MS_RULE_OFFSIDE | MS_RULE_FOUL | MS_RULE_ONLINE;
constexpr u16 ONLINE_RULES_OFF = MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT;

struct OnlineEntry {
    int step = 0;
    int waited = 0;
    bool said = false;      // the run's failure is said
    bool reported = false;  // the result line is out
    std::string ended;      // what ended the match without a result
};
OnlineEntry online;

[[noreturn]] void online_fail(const char* what) {
    online.said = true;
    hostOutputNoResult();
    std::fprintf(stderr, "game: --online-match: %s\n", what);
    std::fflush(stdout);
    OSHostExit(OS_EXIT_OUTPUT);
}

// The end of the run: a result asked for and not given fails it, unless the frames ran out while
// the match was still being played (the plain end of a frame-limited run).
bool online_close() {
    if (online.said) return false;
    if (online.reported) return true;
    const char* why = !online.ended.empty() ? online.ended.c_str()
                      : online.step < 6     ? "the run ended before the match"
                                            : nullptr;
    if (why == nullptr) return true;
    online.said = true;
    hostOutputNoResult();
    std::fprintf(stderr, "game: --online-match: %s: no result\n", why);
    return false;
}

// The probe of a desync: on the AID 1 console one byte of the ball's position flips, once, after
// the lock-step frame the fault names.
void online_poke() {
    static bool poked = false;
    s32 at = 0;
    if (poked || MyAID() != 1 || !hostFaultPeek("match.poke", &at) || sync_count() != at) return;
    poked = true;
    if (bctrl.body != nullptr) reinterpret_cast<u8*>(&bctrl.body->pos.x)[1] ^= 0xFF;
    if (bctrl.pw != nullptr) reinterpret_cast<u8*>(&bctrl.pw->pos[0])[1] ^= 0xFF;
    std::printf("match poke frame %d\n", int(at));
}

// The probe of a leave: the AID 1 console leaves as its pause menu's leave answer does, once, at the
// lock-step frame the fault names (the run has no controller to open the menu with).
void online_leave() {
    static bool left = false;
    s32 at = 0;
    if (left || MyAID() != 1 || !hostFaultPeek("match.leave", &at) || sync_count() != at) return;
    left = true;
    send_commandR(wifi::CMD_DROPOUT, 0, nullptr, 0);
    set_dropout(true);
    std::printf("match leave frame %d\n", int(at));
}

// One packet as the game frames it, with its checksum; `length` may claim more than follows.
std::vector<u8> rogue_packet(s16 command, s16 sub, std::vector<u8> data, s32 length) {
    wifi::RECV_DATA_HEADER h{};
    h.kind = wifi::KIND_RELIABLE;
    h.aid = 0xFF;
    h.command = command;
    h.sub = sub;
    h.length = length;
    h.checksum = wifi::PacketChecksum(h, data.data(), s32(data.size()));
    std::vector<u8> out(sizeof h + data.size());
    std::memcpy(out.data(), &h, sizeof h);
    if (!data.empty()) std::memcpy(out.data() + sizeof h, data.data(), data.size());
    return out;
}

// The pieces of a split transfer of `msg` whose inner command is the piece's own (4).
std::vector<std::vector<u8>> rogue_split(const std::vector<u8>& msg) {
    wifi::RECV_DATA_HEADER inner{};
    inner.kind = wifi::KIND_RELIABLE;
    inner.aid = 0xFF;
    inner.command = wifi::CMD_PIECE;
    inner.length = s32(msg.size());
    std::vector<std::vector<u8>> out(size_t(wifi::DivisionCount(inner.length)), std::vector<u8>(wifi::PIECE_DATA));
    for (size_t k = 0; k < out.size(); k++) wifi::DivisionPiece(out[k].data(), inner, msg.data(), int(k));
    return out;
}

// The probe of a hostile partner: the AID 1 console sends, at the lock-step frame the fault names,
// one well-framed datagram for each kind of packet a peer must refuse, and powers off 30 frames on.
void online_rogue() {
    static s32 sent_at = -1;
    s32 at = 0;
    if (MyAID() != 1 || !hostFaultPeek("match.rogue", &at)) return;
    if (sent_at >= 0) {
        if (hostFrame() == sent_at + 30) hostInputRequestPower();
        return;
    }
    if (sync_count() != at) return;
    sent_at = hostFrame();
    std::vector<u8> piece(wifi::PIECE_DATA, 0);
    put_be16(piece.data(), 2), put_be16(piece.data() + 2, 64);  // piece 64 of a transfer of 2
    std::vector<u8> player(sizeof(wifi::SEND_RESET_PLAYER), 0);
    player[1] = 11;  // member 11 of team 0
    // A split message that is the first piece of a split transfer itself, in its three pieces.
    const std::vector<std::vector<u8>> nested = rogue_split(rogue_split(piece)[0]);
    const std::vector<std::vector<u8>> table = {
        rogue_packet(wifi::CMD_PIECE, 0, piece, s32(piece.size())),
        rogue_packet(wifi::CMD_PIECE, 0, nested[0], s32(nested[0].size())),
        rogue_packet(wifi::CMD_PIECE, 0, nested[1], s32(nested[1].size())),
        rogue_packet(wifi::CMD_PIECE, 0, nested[2], s32(nested[2].size())),
        rogue_packet(wifi::CMD_RESET_PLAYER, 0, player, s32(player.size())),
        rogue_packet(wifi::CMD_SYNC_ANS, 0, std::vector<u8>(12, 0), 12),
        rogue_packet(wifi::CMD_USER_INFO, 0, std::vector<u8>(76, 'A'), 76),
        rogue_packet(wifi::CMD_KEY_RL, 4, std::vector<u8>(16, 0), 16),
        rogue_packet(wifi::CMD_AVATAR_RENDA, -1, {}, 0),
        rogue_packet(wifi::CMD_SETTING, 0, std::vector<u8>(10, 0), 10),
        rogue_packet(wifi::CMD_USER_MODE, 2, std::vector<u8>(4, 0), 100),
    };
    for (const std::vector<u8>& d : table) DWC_SendReliable(u8(MyAID() ^ 1), d.data(), u32(d.size()));
    std::printf("match rogue frame %d\n", int(at));
}

// The own settings as the menus fill them: the sample team, its stadium, the computer plays.
void fill_own_setting(int team) {
    wifi::NETWORK_SETTING& s = *NetworkSetting();
    std::memset(&s, 0, sizeof s);
    s.flags = 0xF;
    s.delay = s16(ONLINE_DELAY);
    s.stadium = s16(MatchSetting_GetTeamToStadium(team));
    s.team_id = team;
}

// The match setting as the online menus hand it over.
void online_rules() {
    match_setting.rule_flags = u16((match_setting.rule_flags & ~ONLINE_RULES_OFF) | ONLINE_RULES_ON);
    match_setting.half_length = 1;
    match_setting.broadcast = 0;
    match_setting.cpu_level = 0;
    match_setting.game_mode = MATCH_GAME_MODE;
    match_setting.team[0].uniform = 0;
    match_setting.team[1].uniform = 1;
}

}  // namespace

bool MatchEntry_Online() { return hostOptions().onlineMatch >= 0; }

void MatchEntry_Boot() {
    if (MatchEntry_Online()) hostOutputOnClose(online_close);
}

void MatchEntry_OnlineEnded(const char* what, bool notice) {
    if (!MatchEntry_Online() || online.reported || !online.ended.empty()) return;
    online.ended = what;
    // Nobody can answer the match's notice: the run ends on it.
    if (notice && hostPresentIsHeadless() && hostOptions().input.empty()) {
        MatchEntry_Abandoned();
        online_close();
        std::fflush(stdout);
        OSHostExit(OS_EXIT_OUTPUT);
    }
}

// One frame of the way to the match; the match program is requested at its end.
void MatchEntry_OnlineStep() {
    if (online.step >= 6) return;
    if (++online.waited > ONLINE_WAIT_FRAMES) online_fail("no opponent within a minute of frames");
    // The run's last frame on the way to the match: no result can follow.
    const int frames = hostOptions().frames;
    if (frames >= 0 && hostFrame() + 1 >= frames) online_fail("the frame limit came before the match");
    wifi::CManager* m = gp_wifi;
    switch (online.step) {
    case 0:
        wifi_create();
        gp_wifi->ChangeName("PLAYER");
        gp_wifi->Login();
        online.step = 1;
        break;
    case 1:
        if (m->GetLoginStatus() < 0 || wifi_func_chk_error()) online_fail("the login failed");
        if (m->GetLoginStatus() == 2 && m->match.StartMatch(0, -1) == 0) online.step = 2;
        break;
    case 2:
        if (m->match.GetMatchStatus() < 0 || wifi_func_chk_error()) online_fail("the search failed");
        if (m->match.GetMatchStatus() == 4) {
            wifi::MATCH_GAME_INFO::mHomeID = 0;
            // Only the own records: the partner, matched a frame sooner, may have sent its own.
            clear_user_mode(s8(MyAID()));
            fill_own_setting(hostOptions().onlineMatch);
            send_user_info();
            set_mysetting();
            send_mysetting();
            online.step = 3;
        }
        break;
    case 3:
        // The checks pass over a partner no longer connected: without its settings there is no
        // match to enter.
        if (ConnectNum() < 2) online_fail("the partner left before the match");
        if (!check_user_info(-1) || !check_setting(-2)) break;
        MatchSetting_Init();
        set_match_setting();
        online_rules();
        Savedata_InitSetting(false);
        send_user_mode(2);
        online.step = 4;
        break;
    case 4:
        if (!check_user_mode(2, -1)) break;
        open_state_hash();
        online.step = 6;
        MCHGSet(3, match_setting.stadium_row, MCHG_FLAG_FADEIN | MCHG_FLAG_NOAUTOSAVE);
        break;
    default: break;
    }
    if (m != nullptr && wifi_func_chk_error() && online.step >= 2) online_fail("an online error");
}

bool MatchEntry_Requested() { return hostOptions().matchTeam[0] >= 0 || MatchEntry_Online(); }

void MatchEntry_Start() {
    const HostOptions& o = hostOptions();
    if (MatchEntry_Online()) {
        if (!team_in_table(o.onlineMatch)) bad_team(-1, o.onlineMatch, "is not in the team table");
        if (!fields_players(o.onlineMatch))
            bad_team(-1, o.onlineMatch, "has no players of its own (it lends a club its kit and emblem)");
        return;
    }
    wazapfm_log = WAZAPFM_LOG{};
    MatchSetting_Init();
    enter_side(0, o.matchTeam[0]);
    enter_side(1, o.matchTeam[1]);
    // Controllers given by --match-pad join with their side code; the others stay out. Without a
    // script the match waits on their presses, which a run without a window never gets: said once.
    for (int k = 0; k < MS_CONTROLLERS; k++) {
        const bool joins = k < 4 && o.matchPad[k] >= 0;
        MatchSetting_SetSide(k, joins ? o.matchPad[k] : int(MS_SIDE_NONE));
        if (joins && o.input.empty())
            std::fprintf(stderr, "game: --match-pad without --input: the match waits for controller %d%s\n", k,
                         o.headless ? " (a run without a window has no keyboard: give an --input script)"
                                    : " (the keyboard or a game controller)");
    }
    match_setting.rule_flags = u16(MATCH_RULES | (o.matchShootout ? MS_RULE_SHOOTOUT : 0));
    match_setting.half_length = MATCH_HALF_LENGTH;
    match_setting.cpu_level = 0;
    match_setting.game_mode = MATCH_GAME_MODE;
    match_setting.team[0].uniform = 0;
    match_setting.team[1].uniform = 1;
    const int row = MatchSetting_GetTeamToStadium(o.matchTeam[0]);
    MatchSetting_SetStadium(row);
    open_state_hash();
    // No user slot is chosen on this road: the match plays with a new user's settings (the button
    // guides shown among them).
    Savedata_InitSetting(false);
    if (o.seedGiven) klvRndInit(o.seed);
    MCHGSet(3, row, MCHG_FLAG_FADEIN | MCHG_FLAG_NOAUTOSAVE);
}

void MatchEntry_Started() {
    s32 rate = 0;
    if (hostFaultPeek("match.clock", &rate) && rate > 0) match_mgr.clock_rate = rate;
    if (!MatchEntry_Requested()) {
        // A traced match from the menus says its states and whether the statistics began empty.
        if (!hostOptions().trace) return;
        entry.probe = true;
        entry.frames = 0;
        entry.state = -1;
        bool clear = stats != nullptr;
        for (size_t i = 0; clear && i < sizeof *stats; i++) clear = reinterpret_cast<const u8*>(stats)[i] == 0;
        std::printf("match stats cleared %d\n", clear ? 1 : 0);
        trace_lineup();
        trace_state();
        return;
    }
    entry.running = true;
    entry.frames = 0;
    entry.state = -1;
    entry.scene = false;
    for (int i = 0; i < 22; i++) entry.act[i] = get_pw(u8(i))->act;
    entry.vce_num = replay_vce_log.num;
    entry.slow_on = match_mgr.slow_on;
    entry.cutin_timer = match_mgr.cutin_timer;
    entry.last_cutin = match_info.last_cutin;
    trace_state();
}

void MatchEntry_Frame() {
    if (!entry.running) {
        if (entry.probe) {
            entry.frames++;
            trace_state();
            trace_replay_on();
        }
        return;
    }
    entry.words_kept = entry.out == nullptr;
    if (entry.words_kept) state_words(entry.words);
    else entry.hash = MatchStateHash();
    // Online, a line for each frame both consoles execute in lock-step, by its relative number; a
    // console whose partner has gone (the sync off for good) runs on alone and writes none.
    const bool online_run = MatchEntry_Online();
    const bool line = !online_run || ((app_wk.wifi_flag & WIFI_SYNC_CHECK) && !(app_wk.wifi_flag & APPW_SYNC_BYPASS) &&
                                      check_same_frame());
    if (online_run) online_poke();
    if (online_run && line) online_leave();
    if (online_run) online_rogue();
    if (entry.out != nullptr && line &&  // whole lines, whenever the run ends
        (std::fprintf(entry.out, "%d %016llx\n", int(online_run ? sync_count() : entry.frames),
                      (unsigned long long)entry.hash) < 0 ||
         std::fflush(entry.out) != 0)) {
        const std::string why = std::strerror(errno);
        std::fclose(entry.out);
        entry.out = nullptr;
        hostOutputFailed("--state-hash " + hostOptions().stateHash + ": cannot be written (" + why + ")");
    }
    entry.frames++;
    const s32 before = entry.state;
    trace_state();
    trace_replay_on();
    trace_waza(before);
    count_kicks();
    count_presentation();
    count_specials();
    count_scenes();
}

namespace {

bool any_pad_user() {
    for (int k = 0; k < 4; k++)
        if (hostOptions().matchPad[k] >= 0) return true;
    return false;
}

// What the match end will store: 1 side 0 won, -1 side 1, 0 a draw.
int win_lose() {
    const int g0 = *MM_getGoal(0, true), g1 = *MM_getGoal(1, true);
    return g0 > g1 ? 1 : g0 < g1 ? -1 : 0;
}

// The result line (and the traced summary), once: at full time, or at the end of a match that
// The statistics' goal list of a team as shown: the entries written at a goal (a clock time or a
// period past the first), at most the goals counted.
int goal_history(int team) {
    static unsigned long times[STATS_GOALS], scorers[STATS_GOALS], periods[STATS_GOALS];
    for (int k = 0; k < STATS_GOALS; k++) times[k] = scorers[k] = periods[k] = 0;
    if (stats == nullptr) return -1;
    StatsGetGoalHistory(u8(team), times, scorers, periods);
    int n = 0;
    for (int k = 0; k < STATS_GOALS; k++) n += (times[k] != 0 || periods[k] != 0) ? 1 : 0;
    return n;
}

// never got there.
void report() {
    if (!entry.running) return;
    entry.running = false;
    entry.done = true;
    if (!close_state_hash()) OSHostExit(OS_EXIT_OUTPUT);
    if (entry.words_kept) entry.hash = entry.words.hash(), entry.words_kept = false;
    const HostOptions& o = hostOptions();
    const int team0 = MatchEntry_Online() ? match_setting.team[0].team_id : o.matchTeam[0];
    const int team1 = MatchEntry_Online() ? match_setting.team[1].team_id : o.matchTeam[1];
    online.reported = MatchEntry_Online();
    std::printf("result: %d %d-%d %d frames=%d hash=%016llx", team0, int(entry.pk_played ? entry.score[0] : *MM_getGoal(0, true)),
                int(entry.pk_played ? entry.score[1] : *MM_getGoal(1, true)), team1, int(entry.frames), (unsigned long long)entry.hash);
    if (entry.pk_played) std::printf(" pk %d-%d kicks=%d", int(entry.pk[0]), int(entry.pk[1]), int(entry.pk_kicks));
    std::printf("\n");
    if (o.trace)
        std::printf("match win_lose %d passes %d-%d shots %d-%d\n", win_lose(), int(entry.passes[0]),
                    int(entry.passes[1]), int(entry.shots[0]), int(entry.shots[1]));
    if (o.trace)
        std::printf("match voices %d slows %d cutins %d\n", int(entry.voices), int(entry.slows), int(entry.cutins));
    if (o.trace) std::printf("match goal history %d-%d\n", goal_history(0), goal_history(1));
    if (o.trace)
        std::printf("match special shoot3 %d-%d offense %d-%d defense %d-%d hero %d-%d fusion %d-%d\n",
                    int(entry.shoot3[0]), int(entry.shoot3[1]), int(entry.offense[0]), int(entry.offense[1]),
                    int(entry.defense[0]), int(entry.defense[1]), int(entry.hero[0]), int(entry.hero[1]),
                    int(entry.fusion[0]), int(entry.fusion[1]));
    if (o.trace) {
        const WAZAPFM_LOG& w = wazapfm_log;
        std::printf("match waza shoot %d offense %d defense %d keeper %d fusion %d blocks %d duels %d-%d sides %d-%d "
                    "offside %d\n",
                    w.ready[0], w.ready[1], w.ready[2], w.ready[3], w.ready[4], w.ready_blocked, w.duels[0],
                    w.duels[1], w.duel_side[0], w.duel_side[1], w.offside);
    }
    if (o.trace)
        std::printf("match scenes shoot %d-%d offense %d-%d defense %d-%d keeper %d-%d fusion %d-%d to %d-%d "
                    "special_goals %d fused %d\n",
                    entry.scene_start[0], entry.scene_end[0], entry.scene_start[1], entry.scene_end[1],
                    entry.scene_start[2], entry.scene_end[2], entry.scene_start[3], entry.scene_end[3],
                    entry.scene_start[4], entry.scene_end[4], entry.scene_to[0], entry.scene_to[1], entry.sp_goals,
                    entry.fused);
    std::fflush(stdout);
}

}  // namespace

// A draw with the shoot-out rule: the shoot-out follows.
static bool shootout_follows() {
    return (match_setting.rule_flags & MS_RULE_SHOOTOUT) && *MM_getGoal(0, true) == *MM_getGoal(1, true);
}

void MatchEntry_FullTime() {
    if (!entry.running) return;
    if (shootout_follows()) return;
    report();
    // Nobody can answer the game set's decide prompt: the run ends on it.
    if (!any_pad_user()) {
        entry.powered = true;
        hostInputRequestPower();
    }
}

void MatchEntry_Ended() {
    if (!entry.running && !entry.done) return;
    entry.score[0] = *MM_getGoal(0, true), entry.score[1] = *MM_getGoal(1, true);
    // A draw with the shoot-out rule: the result line waits for the shoot-out.
    if (entry.running && shootout_follows() && match_mgr.state == MM_STATE_FULLTIME) {
        entry.pk_pending = true;
        return;
    }
    report();
    if (entry.powered) return;
    entry.powered = true;
    hostInputRequestPower();
}

void MatchEntry_Abandoned() {
    if (!entry.running) return;
    entry.running = false;
    entry.done = true;
    if (!close_state_hash()) OSHostExit(OS_EXIT_OUTPUT);
    std::printf("match abandoned frames=%d\n", int(entry.frames));
    std::fflush(stdout);
}

void MatchEntry_Paused(bool on) {
    if (!entry.running || !hostOptions().trace) return;
    std::printf("match pause %s frame %d hash %016llx\n", on ? "on" : "off", int(entry.frames),
                (unsigned long long)MatchStateHash());
    std::fflush(stdout);
}

void MatchEntry_ShootoutEnded(int goals0, int goals1, int kicks) {
    if (!entry.pk_pending) return;
    entry.pk_pending = false;
    entry.pk_played = true;
    entry.pk[0] = goals0, entry.pk[1] = goals1, entry.pk_kicks = kicks;
    report();
    if (entry.powered) return;
    entry.powered = true;
    hostInputRequestPower();
}

void MatchEntry_ShootoutGameSet(int goals0, int goals1, int kicks) {
    // Nobody can answer the shoot-out's game set: the run ends on it, as a match's does.
    if (entry.pk_pending && !any_pad_user()) MatchEntry_ShootoutEnded(goals0, goals1, kicks);
}

bool MatchEntry_ShootoutAwaited() { return entry.pk_pending; }

void MatchEntry_ShootoutTrace(const char* what, int a, int b, int c, int d) {
    if (!hostOptions().trace) return;
    std::printf("pk %s %d %d %d %d frame %d\n", what, a, b, c, d, hostFrame());
    std::fflush(stdout);
}

void MatchEntry_Result(int state) {
    if (!hostOptions().trace) return;
    std::printf("match result state %d frame %d\n", state, int(entry.frames));
    std::fflush(stdout);
}

void MatchEntry_FrameTop() {
    if (entry.running || entry.probe) trace_replay_off();
}

s32 MatchEntry_Frames() { return entry.frames; }
bool MatchEntry_Done() { return entry.done; }

u64 MatchStateHash() {
    Fnv h;
    hash_manager(h);
    hash_info(h);
    hash_players(h);
    hash_ball(h);
    hash_random(h);
    return h.h;
}
