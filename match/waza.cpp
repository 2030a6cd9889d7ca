// The special-move scene hand-over: a ready move is paid, classified, booked and handed to the
// scene player; while the scene plays a spirit shot's mashing is counted; when it asks to close the
// supporters react, the mashing becomes shot power and the pitch comes back. The scene itself (its
// file, camera, models and effects) is the scene player's.
#include "match/waza.h"

#include "app/work.h"
#include "chara/pchr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/ainpc.h"
#include "match/assist_system.h"
#include "match/ball.h"
#include "match/broadcast.h"
#include "match/camera.h"
#include "match/input.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/stats.h"
#include "platform/endian.h"
#include "wifi/wifi.h"

// waza_start takes the ready move and settles g_nSceneType; experience, room report, after-scene
// actions and commentary then branch on that number, so classify has to run before them. While the
// scene plays, ctrl_avatar_renda counts presses in match_info.mash_count, which waza_start zeroed.
// waza_end reads the move again from match_mgr.waza and turns the count into
// match_info.extra_power before play resumes.
s32 g_corvalen_noball_main_pl_id = 0;
// 0 is a shoot, 1, 3 and 4 offence moves, 2 and 5 defence moves, 6 a block that was not won (from
// a shoot or a defence move), 7 and 8 a keeper move won or lost, 9 to 11 fusion. waza_end still
// needs the value that waza_start left here.
s32 g_nSceneType = 0;

namespace {

constexpr int MEMBERS = 11;
constexpr int SLOTS = 8;
constexpr int MAX_PERFORMERS = 4;
constexpr int MOVE_UNION_KEPT = 292;  // its performers are the partners match information keeps
constexpr u32 MASH_BITS = 0x3;
constexpr u32 MASH_SECOND = 0x2;      // the second parameter set
constexpr int MAX_THRESHOLDS = 3;
constexpr u8 FLAG_FUSE = 0x1;         // the user takes his fused form
constexpr u8 FLAG_UNFUSE = 0x2;       // the user gives it up
// Vetoes FLAG_TARGET_UNFUSE when both are set.
constexpr u8 FLAG_TARGET_KEEPS = 0x4;
constexpr u8 FLAG_TARGET_UNFUSE = 0x8;

// Compared with the kind field of the move data; waza_end and end_voice test the same values as
// bare numbers, so renumbering here would split the two halves.
enum Kind { SHOOT = 0, OFFENSE = 1, DEFENSE = 2, KEEPER = 3, FUSION = 4 };

// ---- The move's records ----

const u8* def_of(int move) {
    // Move 0 counts as no move, so null covers it, a negative or too large number and a table that
    // is not loaded. The helpers below turn that null into 0.
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    // Records are 140 bytes apart, so move 2 begins at byte 280; their fields are big-endian.
    return app_wk.waza_tbl2 + 140 * size_t(move);
}
int performers(int move) {
    const u8* d = def_of(move);
    return d == nullptr ? 0 : s16(get_be16(d + 20));
}
u32 mash_flags(int move) {
    const u8* d = def_of(move);
    return d == nullptr ? 0 : get_be16(d + 134);
}
s16 mash_delay(int move) {
    const u8* d = def_of(move);
    return d == nullptr ? s16(0) : s16(get_be16(d + 132));
}
// Non-zero: the move brings its own group; 0: its partners come from the team.
s32 fixed_group(int move) {
    // A different table from def_of's, with its own count and 100-byte records; the group is the
    // record's first word.
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return 0;
    return s32(get_be32(app_wk.waza_tbl + 100 * size_t(move)));
}
// Either of the two low mash bits makes a shoot a spirit shot; the higher one also picks the
// second parameter set.
bool spirit_shot(const QX_WAZA_DATA& w) { return w.kind == SHOOT && (mash_flags(w.waza_id) & MASH_BITS) != 0; }
// These two moves earn no TP or level experience, are not told to the club room and are not
// counted as specials.
bool keeper_only(int move) { return move == 85 || move == 86; }

u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
u8 off_tm() { return u8(match_info.off_tm & 1); }

// ---- waza_start's steps ----

// 3. The fused forms shown in the scene.
void show_forms(const QX_WAZA_DATA& w) {
    // Fusing wins if a move carries both user flags.
    if (w.flags & FLAG_FUSE) SetCorvalenPlayerDef2(w.user, w.level);
    else if (w.flags & FLAG_UNFUSE) ResetCorvalenPlayerDef2(w.user);
    if ((w.flags & FLAG_TARGET_UNFUSE) && !(w.flags & FLAG_TARGET_KEEPS) && w.target != nullptr)
        ResetCorvalenPlayerDef2(w.target);
}

void report(MI_STATE st, const _PWORK* p) { MI_setInformation(st, p->team, p->team_no, 100, p->team_no, false, false); }

// 4. The scene's type and the ball state it reports.
int classify(const QX_WAZA_DATA& w) {
    _PWORK* u = w.user;
    switch (w.kind) {
    case FUSION: {
        MP_resetCorvPower(u);
        int type = 11;
        const u8 t = u->team & 1;
        if (t == off_tm()) {
            // 9 when the fusing player is the attacking side's main player, 10 when he is a
            // team-mate of the main player, 11 when his side is defending.
            type = match_info.main_pl[t] == u->team_no ? 9 : 10;
            // Written for type 10 only; after other scenes it still holds the value of an earlier
            // one.
            if (type == 10) g_corvalen_noball_main_pl_id = match_info.main_pl[t];
        }
        const u8 opp = w.target != nullptr ? u8(w.target->team & 1) : u8(1 - t);
        MI_setInformation(MI_STATE_DRIBBLE, u->team, u->team_no, 100, match_info.main_pl[opp], false, false);
        return type;
    }
    case SHOOT:
        // A shoot that is blocked and not won leaves here as type 6, before the shoot is counted
        // in the statistics.
        if (w.blocked && !w.won) {
            report(MI_STATE_WAZASHOOT, u);
            return 6;
        }
        report(MI_STATE_DRIBBLE, u);
        StatsIncShoot(u->ply_no, true);
        return 0;
    case OFFENSE: {
        int type = 1;
        const _PWORK* shown = u;
        // Only these four moves tell won from lost in the offence type, and a won one reports the
        // target instead of the user.
        if (w.waza_id >= 156 && w.waza_id <= 159) {
            type = w.won ? 4 : 3;
            if (w.won && w.target != nullptr) shown = w.target;
        }
        MP_endOffSpTime(u, 0);
        report(MI_STATE_DRIBBLE, shown);
        return type;
    }
    case DEFENSE: {
        // Without a block the type is 2 whatever won says; with one it is 5 when won and 6 when
        // not.
        const int type = w.blocked ? (w.won ? 5 : 6) : 2;
        report(type == 6 ? MI_STATE_WAZASHOOT : MI_STATE_DRIBBLE, u);
        MP_endDefSpTime(u, 0);
        return type;
    }
    case KEEPER:
        report(w.won ? MI_STATE_DRIBBLE : MI_STATE_WAZASHOOT, u);
        MP_endGkSpTime(u, 0);
        return w.won ? 7 : 8;
    default: return 0;
    }
}

// 7-9. The cost: GP and a Velkor point of every performer not in fusion time; a fused user pays
// Velkor points by the move.
struct Payers {
    _PWORK* p[MAX_PERFORMERS] = {};
    int gp[MAX_PERFORMERS] = {};
    int ig[MAX_PERFORMERS] = {};
    int n = 0;
    void add(_PWORK* q, int g, int v) {
        if (n >= MAX_PERFORMERS) return;
        p[n] = q, gp[n] = g, ig[n] = v;
        n++;
    }
};

void pay(const QX_WAZA_DATA& w, bool fused) {
    _PWORK* u = w.user;
    Payers list;
    if (!fused) {
        const int gp = MI_useGenkiPoint(u, w.waza_id);
        // Read before the point below is spent, so the list carries the amount he had beforehand.
        const int ig = MI_getVelkorPoint(u->ply_no);
        MI_useVelkorPoint(u, 1);
        list.add(u, gp, ig);
    } else if (!(w.flags & FLAG_FUSE)) {
        switch (w.kind) {
        // Level 2 passes 11.
        case SHOOT: MI_useVelkorPoint(u, w.level + 9); break;
        case KEEPER:
            // Level 2 passes 17; from level 3 on a fused keeper's move costs no Velkor points.
            if (w.level < 3) MI_useVelkorPoint(u, w.level + 15);
            break;
        case OFFENSE: MI_useVelkorPoint(u, 13); break;
        case DEFENSE: MI_useVelkorPoint(u, 14); break;
        default: break;
        }
    }
    // 8.
    const int count = performers(w.waza_id);
    // Partners are charged only if they come from the team; a move that brings its own group costs
    // the user alone.
    if (fixed_group(w.waza_id) == 0 && count >= 2) {
        const MP_UNION_WORK& uw = match_info.union_work[gidx(u)];
        // The count includes the user, so a move for three reads slots 0 and 1.
        for (int k = 0; k < count - 1 && k < 3; k++) {
            _PWORK* q = uw.union_pw[k];
            if (q == nullptr || MI_chkCorvTime(q)) continue;
            const int gp = MI_useGenkiPoint(q, w.waza_id);
            MI_useVelkorPoint(q, 1);
            list.add(q, gp, MM_getParam(2061));
        }
    }
    // 9.
    if (!fused) MI_startGpUse(list.n, list.p, list.gp);
    // The list is empty when the user is fused and no partner pays, so n can be 0 here.
    MI_startIgUse(list.n, list.p, list.ig);
}

// 10. The performers who share the move's experience: the user, then his partners.
int performer_list(const QX_WAZA_DATA& w, const int* ids, _PWORK** out) {
    const int count = performers(w.waza_id);
    int n = 0;
    out[n++] = w.user;
    if (w.waza_id == MOVE_UNION_KEPT) {
        const MP_UNION_WORK& uw = match_info.union_work[gidx(w.user)];
        // An empty slot is skipped without ending the search; the user already counts towards
        // count.
        for (int k = 0; k < 3 && n < count && n < MAX_PERFORMERS; k++)
            if (uw.union_pw[k] != nullptr) out[n++] = uw.union_pw[k];
        return n;
    }
    const be<s32>* type = WAZGetMdlType(w.waza_id);
    if (type == nullptr) return n;
    const u8 team = w.user->team & 1;
    for (int k = 0; k < SLOTS && n < count && n < MAX_PERFORMERS; k++) {
        // ids and type share the slot index: the slot must belong to the team's own group and have
        // had a player put in it.
        if (!WAZIsGroupOwnGroup(s32(type[k])) || ids[k] == 0) continue;
        for (int m = 0; m < MEMBERS; m++) {
            _PWORK* q = get_pw(team, u8(m));
            if (q == nullptr || q == w.user || q->ply_id != ids[k]) continue;
            bool dup = false;
            // Two slots can hold the same player id; he is entered once, so he cannot earn the
            // experience twice.
            for (int j = 0; j < n; j++) dup = dup || out[j] == q;
            if (!dup) out[n++] = q;
            break;
        }
    }
    return n;
}

// 10-11. Bond, TP and level experience.
void book_experience(const QX_WAZA_DATA& w, const int* ids) {
    bool tp_given = false;
    if (g_nSceneType != 6 && g_nSceneType != 8 && performers(w.waza_id) >= 2) {
        _PWORK* p[MAX_PERFORMERS] = {};
        const int n = performer_list(w, ids, p);
        const int e = g_nSceneType == 0 ? 2610 : 2611;
        // Three performers bond in a ring, 0-1, 1-2 and 2-0, which covers each pair once.
        if (n == 3) {
            MP_addKizunaExp(e, p[0], p[1]);
            MP_addKizunaExp(e, p[1], p[2]);
            MP_addKizunaExp(e, p[2], p[0]);
        } else if (n >= 2) {
            MP_addKizunaExp(e, p[0], p[1]);
        }
        if (g_nSceneType == 0) {
            // In a joint shoot every performer earns TP, and tp_given then keeps the user from the
            // solo award further down.
            for (int k = 0; k < n; k++) MP_addTPExp(2625, p[k]);
            tp_given = true;
            // Blocked within type 0 means the shoot won through, as classify gives 6 to one that
            // did not.
            if (w.blocked) MP_addLvExp(2638, w.user);
        }
    }
    add_kizuna_by_waza(w.user);
    if (!tp_given && !keeper_only(w.waza_id)) {
        MP_addTPExp(2624, w.user);
        MP_addLvExp(2637, w.user);
    }
}

// 12. The club room hears of the move.
void room_report(const QX_WAZA_DATA& w) {
    // Types 3, 4 and the fusion types 9 to 11 are not reported.
    switch (g_nSceneType) {
    case 0: MM_handRoomInfoWazaShoot(w.user); break;
    case 1: MM_handRoomInfoWazaOff(w.user, w.target); break;
    case 2: MM_handRoomInfoWazaDef(w.user, w.target); break;
    case 5:
    case 6: MM_handRoomInfoWazaDef(w.user, nullptr); break;
    case 7:
    case 8:
        if (!keeper_only(w.waza_id)) MM_handRoomInfoWazaGk(w.user);
        break;
    default: break;
    }
}

}  // namespace

bool waza_start() {
    // 1.
    QX_WAZA_DATA w;
    // Nothing below checks the user for null again.
    if (!MM_chkQxWaza(&w) || w.user == nullptr) return false;
    _PWORK* u = w.user;
    // 2.
    const bool fail = MM_chkWazaFailFlag();
    // Taken before show_forms can change the user's form, so the cost follows the state in which
    // he began the move.
    const bool fused = MI_chkCorvTime(u);
    // 3.-4.
    show_forms(w);
    g_nSceneType = classify(w);
    // 5.
    int ids[SLOTS] = {};
    AS_Init(0, false);
    // ids goes in zeroed and is read afterwards by book_experience and Replay_SetWaza, so the
    // scene has to be started before both.
    WAZStart(w.waza_id, ids, u->side, s8(fail));
    // 6.
    if ((w.kind == OFFENSE || w.kind == DEFENSE) && w.target != nullptr && MI_chkCorvTime(w.target))
        MI_useVelkorPoint(w.target, 18);
    // 7.-9.
    pay(w, fused);
    // 10.-11.
    book_experience(w, ids);
    // 12.
    room_report(w);
    // 13.
    Replay_SetWaza(w.waza_id, ids, u->side, s8(fail), isAwakeWaza(u, w.waza_id));
    MP_goScene();
    AS_GoScene();
    CameraGoScene();
    if (!keeper_only(w.waza_id)) StatsIncSpecial(u->team & 1);
    BallEffectEnd(true);
    MI_clearButton();
    match_info.mash_count = 0;  // the counter is the scene's own
    MM_startAvatarShootSceneTimer(w.waza_id);
    match_start_gk_avatar();
    return true;
}

// Gives the user bond experience with every other member of his team, in scene types 1, 2 and 5
// only. It relies on g_nSceneType being that of the current move.
void add_kizuna_by_waza(_PWORK* user) {
    int e = 0;
    if (g_nSceneType == 1) e = 2612;
    else if (g_nSceneType == 2 || g_nSceneType == 5) e = 2613;
    if (e == 0 || user == nullptr) return;
    for (int m = 0; m < MEMBERS; m++) {
        _PWORK* q = get_pw(u8(user->team & 1), u8(m));
        if (q != nullptr && q != user) MP_addKizunaExp(e, user, q);
    }
}

// ---- The button-mashing window of a spirit shot ----

void MM_initAvatarShootSceneTimer() { match_mgr.avatar_timer = -1.0f; }

// A move without a record, or with a delay of 0, opens the mashing window at once.
void MM_startAvatarShootSceneTimer(int waza_id) { match_mgr.avatar_timer = f32(mash_delay(waza_id)); }

void MM_stepAvatarShootSceneTimer() {
    f32& t = match_mgr.avatar_timer;
    if (t < 0.0f) return;
    // If the frame rate were 1, a delay of 60 would reach 0 after 30 calls and the next call would
    // park it at -1, where stepping stops.
    t -= 2.0f * WAZGetFrameRate();
    if (t < 0.0f) t = -1.0f;
}

// Open at 0 and at -1 alike. An unarmed timer therefore reads as open too, which is why the caller
// also tests for a spirit shot.
bool MM_chkAvatarShootSceneTimerRenda() { return !(match_mgr.avatar_timer > 0.0f); }

void ctrl_avatar_renda() {
    const QX_WAZA_DATA& w = match_mgr.waza;
    if ((match_info.user_bit[off_tm()] & 0xF) == 0 || !spirit_shot(w) || !MM_chkAvatarShootSceneTimerRenda()) return;
    // 1.
    if (w.user != nullptr && w.user->user < 4 && BTNGetAssign(w.user->user, 14, true)) {
        // The count includes this press, so a threshold of 1 is met by the first one.
        const int n = ++match_info.mash_count;
        const bool second = (mash_flags(w.waza_id) & MASH_SECOND) != 0;
        int count = MM_getParam(second ? 2083 : 2077);
        if (count > MAX_THRESHOLDS) count = MAX_THRESHOLDS;  // the thresholds' own words only
        // The sets read parameters 2078 to 2080 or 2084 to 2086. A fourth threshold in the first
        // set would hit 2081, which spirit_power reads as the second set's full power.
        const int first = second ? 2084 : 2078;
        for (int k = 0; k < count; k++) {
            // Tested for equality, so each threshold fires on one press and not on every press
            // after it.
            if (n != MM_getParam(first + k)) continue;
            match_disp_gk_avatar_ef();
            Replay_SeRegist(275);
            break;
        }
    }
    // 2.
    match_exec_gk_avatar();
}

// ---- The end of a special-move scene ----

namespace {

// A supporter's line at the end of a move: the side's manager for a shoot (by attack or defence),
// its coach for the other kinds.
int end_voice(int side, bool attacks, int kind) {
    // Returns the first line of a group; the caller adds up to 3 to it, so the numbers following
    // each value belong to it as well.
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

// 6. The extra power a spirit shot's mashing earns: a user team's share of the full count (the count
// scaled before the division, so part of the count earns part of the power); a computer team's
// own draw.
int spirit_power(bool second) {
    const u8 off = off_tm();
    // A computer side's power does not depend on mash_count.
    if (match_info.user_bit[off] == 0) return calc_ai_avatar_shoot_power(off, second);
    const s32 n = MM_getParam(second ? 2082 : 2076), m = MM_getParam(second ? 2081 : 2075);
    const s32 c = match_info.mash_count;
    if (c <= 0) return 0;
    // Also guards the division: a count above 0 with n at 0 returns here.
    if (c >= n) return m;
    // With m 100 and n 40, 10 presses give 1000 / 40 = 25; dividing first would give 0. The 64-bit
    // product cannot overflow.
    return s32(s64(c) * m / n);
}

// 8. What the commentary says of the scene.
void commentary(const QX_WAZA_DATA& w) {
    switch (g_nSceneType) {
    case 0:
        if (w.chain == 1) BroadcastReq(16);
        else if (w.chain > 1) BroadcastReq(17);
        else BroadcastReq(u32(13 + _MatchRandomi(0, 2, "waza", __LINE__)));
        break;
    case 1: BroadcastReq(18); break;
    case 2:
    case 5: BroadcastReq(19); break;
    case 6: BroadcastReq(21); break;
    case 7: BroadcastReq(20); break;
    default: break;
    }
}

}  // namespace

// The supporters react to the move that ended, a spirit shot's mashing becomes shot power, the
// players take up their after-scene actions and play resumes.
void waza_end() {
    MATCH_MGR& m = match_mgr;
    const QX_WAZA_DATA& w = m.waza;
    const u8 off = match_info.off_tm & 1;
    // 1. A keeper move never makes the supporters react.
    const bool keeper = w.kind == 3;
    // Indexed by team, while the gui and voice calls take the side from MM_getUiTm; the two must
    // not be mixed up.
    const bool s[2] = {!keeper && AS_chkWazaShakeOk(0), !keeper && AS_chkWazaShakeOk(1)};
    // A blocked shoot is not clean even when it was won, so it gets the whisper and no bonus
    // power.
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
        // A defence move uses the second pair of lines: coach 201 gives 5773 + 2 = 5775, and the
        // draw below makes it 5775 or 5776.
        int v = end_voice(side, t == off, w.kind) + (w.kind == 2 ? 2 : 0);
        if (_MatchRandomi(0, 1, "waza", __LINE__) == 1) v += 1;
        AS_playVoice(side, v, true, false);
    }
    // 4.
    const bool cutin = clean && (s[0] || s[1]);
    // 5.
    if (clean && AS_chkWazaShakeOk(off)) match_info.extra_power += 30.0f;
    // 6.
    if (spirit_shot(w)) {
        const bool second = (mash_flags(w.waza_id) & MASH_SECOND) != 0;
        // Added on top of the supporters' 30, so a clean spirit shot can earn both.
        match_info.extra_power += f32(spirit_power(second));
        // Only the first parameter set costs the user stamina.
        if (!second && w.user != nullptr) MI_useStamina(w.user, true, true, false, false, true);
    }
    // 7.
    MM_initAvatarShootSceneTimer();
    app_wk.flag &= ~u32(APPF_FREEZE_ANM);
    MP_after_scene(g_nSceneType);
    // With a cut-in on screen the match passes through the after-move state instead of going
    // straight back into play.
    MM_setStateF(cutin ? MM_STATE_WAZAAFTER : MM_STATE_INPLAY);
    AS_ComeScene();
    CameraRestart();
    // 8.
    commentary(w);
    // 9.
    m.waza_after = 1;
    // 10.
    if ((w.kind == 1 || w.kind == 2) && AS_chkWazaShakeOk(off) && w.user != nullptr) {
        MI_addVelkorPoint(w.user, 25);
        if (!MI_chkCorvTime(w.user)) {
            _PWORK* who[1] = {w.user};
            // Negated because points were gained: pay enters the same parameter as a positive
            // amount for a partner who spends.
            const int amount[1] = {-MM_getParam(2061)};
            MI_startIgUse(1, who, amount);
        }
    }
    // 11.
    match_stop_gk_avatar();
    if (is_wifi_connect()) MatchSetting_ReleaseCorvalen();
}
