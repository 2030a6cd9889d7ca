// Special-move triggers: once per frame in play a fixed list of checks looks for a special move;
// the first that fires describes it in the manager's waza record and hands the match to the move
// performance (or, for a user keeper facing a special shot, to the keeper's input window).
#include "match/matchwaza.h"

#include <cstring>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/Quater.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/ainpc.h"
#include "match/assist_system.h"
#include "match/input.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "ui/SprAnim.h"
#include "wifi/wifi.h"

// Picks at most one special move per call from an ordered list of checks and prepares it for the
// performance. A check that fires fills the shared record match_mgr.waza, and start_move then
// reads it to settle the move id, the target's fusion, the animations and the effect, so the
// record must be complete by then. g_sc_work carries a shot's history between calls: who took
// part, which computer players were already asked, and how long the computer waits before another
// chain. gk_waza_flag shuts the keeper's checks after one try until a new special shot or a won
// shoot block clears it.
SC_WORK g_sc_work;

namespace {

constexpr u8 NONE = 4;  // a special time that is not running
constexpr u8 CPU = 8;   // the user of a computer-controlled player
constexpr int USERS = 8;
constexpr int MEMBERS = 11;
// Byte offset of the shot type inside a 140-byte record of waza_tbl2.
constexpr int SHOT_TYPE_OFFSET = 50;
constexpr int SHOT_BLOCK = 2;
constexpr int SHOT_CHAIN = 3;
// The keeper's reach is the output range of this move, whichever move he then performs.
constexpr int KEEPER_REACH_MOVE = 95;
constexpr int KEEPER_FUSION_MOVE = 155;
constexpr int ANIM_KEEPER = 1;
constexpr int ANIM_DEFENSE = 34;

MATCH_MGR& mm() { return match_mgr; }
QX_WAZA_DATA& wz() { return match_mgr.waza; }
u8 off_tm() { return match_info.off_tm & 1; }
u8 def_tm() { return off_tm() ^ 1; }
const f32* ball() { return pwk[1].pos; }
_PWORK* main_of(u8 team) { return get_pw(team, match_info.main_pl[team]); }
bool online() { return is_wifi_key() != 0; }
bool able(_PWORK* p) { return p != nullptr && !MP_chkDamageAction(p); }

// A move id the data names must lie inside the move tables.
void check_move(long move) {
    // Without the second table there is nothing to check against; the readers below return 0 in
    // that case, which matches neither SHOT_BLOCK nor SHOT_CHAIN.
    if (app_wk.waza_tbl2 == nullptr) return;
    if (move < 0 || move >= app_wk.waza_tbl2_num || (app_wk.waza_tbl != nullptr && move >= app_wk.waza_num))
        sys_err_prt("special move %ld outside the move tables\n", move);
}

s16 shot_type(long move) {
    if (app_wk.waza_tbl2 == nullptr) return 0;
    check_move(move);
    // Records are 140 bytes with big-endian fields, so the type of move 2 is read at byte 2 * 140
    // + 50 = 330.
    return s16(get_be16(app_wk.waza_tbl2 + 140 * size_t(move) + SHOT_TYPE_OFFSET));
}

// The number of players the move takes, the shooter included; the union check subtracts 1 to get
// the partners.
s32 waza_performers(long move) {
    if (app_wk.waza_tbl2 == nullptr) return 0;
    check_move(move);
    return s16(get_be16(app_wk.waza_tbl2 + 140 * size_t(move) + 20));
}

// Within the move's reach of a point (2-D, squared).
bool within(const _PWORK* p, const f32* at, long move) {
    // Comparing squares avoids a root, and the edge counts as inside: a reach of 5 accepts an
    // offset of (3, 4), since 25 <= 25.
    const f32 r = WAZGetOutputRange(move);
    return klvCalLen2dSQ(p->pos, at) <= r * r;
}

// The player's bit in member_bits, by number within the team: number 3 gives 0x0008. The chain
// check tests the same bits as 1u << k, so both must keep this numbering.
u16 bit_of(const _PWORK* p) { return u16(1u << (p->team_no % 16)); }

// The player faces the ball, starts the move's opening animation, and his head may now turn to
// follow it (the no-look bit of his head-turn record is cleared, the turn starts from rest).
void turn_to_ball(_PWORK* p, int anim) {
    pw_set_dir(p, p->ball_dir);
    pw_ini_anm(p, anim, 0);
    UtilityKit::stKubifuriWork& h = match_info.head_turn[p->ply_no % MI_PLAYERS];
    colli::Quater_Init(&h.quat);
    h.axis[0] = h.axis[1] = 0.0f;
    h.axis[2] = 1.0f;
    h.weight = -1.0f;
    h.flag &= ~(0x1u | 0x4u);
}

// The shoot checks' input: a user's own button, any of the team's users asking for a computer
// player's shot, or the computer itself.
bool shoot_decides(_PWORK* h, bool union_shoot) {
    if (h->user < CPU) return MI_chkButton(2, h->user);
    const u32 users = match_info.user_bit[h->team & 1];
    // Once the team has a user, the computer no longer decides for its players: without a press of
    // action 19 the answer is no, and the calc_ai calls below are not reached.
    if (users != 0) {
        for (int u = 0; u < USERS; u++)
            if ((users & (1u << u)) && MI_chkButton(19, u8(u))) return true;
        return false;
    }
    return union_shoot ? calc_ai_union_shoot_start(h) : calc_ai_sp_shoot_start(h);
}

// The last of the player's shoot slots 0..2 whose move has the shot type, that he can pay (the
// first he cannot pay ends the scan) and that reaches the ball; -1 none.
int shoot_slot(_PWORK* p, int type) {
    int found = -1;
    for (int s = 0; s < 3; s++) {
        const s32 move = MP_getWazaId(p->ply_no, 0, s);
        // The type is tested before the cost, so an unaffordable slot of another type does not end
        // the scan. If slots 0 and 2 both match, can be paid and reach the ball, 2 is returned; if
        // slot 1 matches but cannot be paid, the scan stops there and slot 0 stands.
        if (shot_type(move) != type) continue;
        if (!MI_chkGenkiPoint(p, move)) break;
        if (within(p, ball(), move)) found = s;
    }
    return found;
}

void clear_button_all(int action) {
    for (int u = 0; u < USERS; u++) MI_clearButton(action, u8(u));
}

// Forgets the shot's members and the asked marks but carries chain_wait over, so the computer's
// pause is not cut short when the shot ends.
void sc_clear() { g_sc_work = SC_WORK{{}, g_sc_work.chain_wait, 0}; }

// Writes only the part common to the checks. The kind is 0 shoot, 1 offense, 2 defense, 3 keeper
// or 4 fusion start, and the level selects the slot within it. Flags, phase and the results stay
// as the last move left them unless the caller sets them. The target may be null when the other
// team has no keeper.
void fill(_PWORK* user, _PWORK* target, int kind, int level) {
    QX_WAZA_DATA& w = wz();
    w.user = user;
    w.target = target;
    w.kind = s8(kind);
    w.level = s8(level);
}

// The defending keeper may act on the ball: on his area, not beyond his line, able, in reach.
bool keeper_in_reach(_PWORK* k) {
    return k != nullptr && (k->area & PW_AREA_ATTR30) != 0 && !MI_chkSide(def_tm(), 2, k->pos[1], 0.0f) && able(k) &&
           within(k, ball(), KEEPER_REACH_MOVE);
}

// ---- Starting a move ----

// 1. The move id by kind and level.
void start_id(bool union_shoot) {
    QX_WAZA_DATA& w = wz();
    // A union shot, and a move whose check set flag 0x1 (keeper fusion, fusion start), already has
    // its id; looking it up by kind and level would overwrite it.
    if (union_shoot || (w.flags & 0x1)) return;
    // Level 4 is NONE, a keeper with no special time running. He has no slot for that, so a fixed
    // move per team is used: 85 for team 0, 86 for the other.
    if (w.kind == 3 && w.level == 4) w.waza_id = s16(w.user->team == 0 ? 85 : 86);
    else if (w.kind != 4) w.waza_id = s16(MP_getWazaId(w.user->ply_no, w.kind, w.level));
}

// 2. Who is involved may turn the move into another.
void start_change(bool union_shoot) {
    QX_WAZA_DATA& w = wz();
    // -1 stands for no partner, which is what every move other than a union shot passes. Only the
    // first two union partners are handed on.
    int p1 = -1, p2 = -1;
    if (union_shoot) {
        const MP_UNION_WORK& u = match_info.union_work[w.user->ply_no % MI_PLAYERS];
        if (u.union_pw[0] != nullptr) p1 = u.union_pw[0]->ply_id;
        if (u.union_pw[1] != nullptr) p2 = u.union_pw[1]->ply_id;
    }
    // This needs the id from start_id and may replace it, so the table check is repeated on the
    // result.
    w.waza_id = s16(NS_WAZDT::GetChangeWazID(w.waza_id, w.user->ply_id, p1, p2, false));
    check_move(w.waza_id);
}

// 5. A fused target of an offense or defense move keeps its fusion only while its team can pay it.
void start_target_fusion() {
    QX_WAZA_DATA& w = wz();
    if ((w.kind != 1 && w.kind != 2) || w.target == nullptr || !MI_chkCorvTime(w.target)) return;
    // Having exactly the parameter's amount already ends the fusion: with a parameter of 20, 20
    // points drop it and 21 keep it. Flag 0x8 is set on the drop and cleared again in the branch
    // below.
    if (MI_getVelkorPoint(w.target->ply_no) <= MM_getParam(2656)) {
        ResetCorvalenPlayerDef(w.target);
        w.flags |= 0x8;
        return;
    }
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(w.target->ply_id, w.target->side);
    if (d != nullptr && (d->flags.get() & PLYDEF_CORV_OFF)) {
        SetCorvalenPlayerDef(w.target, -1);
        w.flags &= u8(~0x8);
    }
}

// 8. A charged shot lights the ball by its power.
void start_effect() {
    QX_WAZA_DATA& w = wz();
    // The handle stays 0 for other kinds and for power below 0.4, so waza_effect never keeps the
    // handle of an earlier move. Power 0.7 gives the stronger effect with its sound, 0.55 the
    // weaker one without sound.
    u32 h = 0;
    if (w.kind == 0) {
        const f32 power = MP_getShootPower(w.user);
        if (power >= 0.7f) {
            h = u32(Replay_EffCreate("IND_POW_SHIFT2", 0.0f, ball()));
            Replay_SeRegist(182);
        } else if (power >= 0.4f) {
            h = u32(Replay_EffCreate("IND_POW_SHIFT1", 0.0f, ball()));
        }
    }
    mm().waza_effect = h;
}

// Expects a filled record. The order matters: the id is looked up first, then possibly changed,
// and only the final id is compared with the keeper's fusion move in step 4.
void start_move(bool union_shoot, bool chain_start) {
    QX_WAZA_DATA& w = wz();
    MM_setStateF(MM_STATE_WAZAPFM);
    start_id(union_shoot);
    start_change(union_shoot);
    // 3.
    WAZSetFailmode(MM_chkWazaFailFlag());
    // 4.
    if (w.kind != 4 && w.waza_id != KEEPER_FUSION_MOVE) check_ctrance_release_own(w.user);
    start_target_fusion();
    // 6.
    Replay_WazaSamplingStop();
    match_destroy_marker();
    waza_set_sp_shoot_info(chain_start);
    // 7.
    if (w.kind == 2) turn_to_ball(w.user, ANIM_DEFENSE);
    if (w.kind == 3) turn_to_ball(w.user, ANIM_KEEPER);
    start_effect();
    // 9.
    if (online()) {
        HelpBar_Stop();
        match_gui_pause_close();
        save_event_data(9);
    }
}

// STOP opens the keeper's input window instead of starting a move. UNION and CHAIN are kept apart
// from OTHER only because start_move takes a flag for each.
enum class Fired { NONE, STOP, UNION, CHAIN, OTHER };

// The ten checks in order; the first that fires wins.
Fired run_checks() {
    MATCH_MGR& m = mm();
    // This has to come before the keeper check further down: for a team with users it opens the
    // input window first, where the keeper check would start his move at once.
    if (waza_start_check_stop()) return Fired::STOP;
    if (waza_start_check_union_shoot()) {
        // A new special shot gives the keeper his one try back.
        m.gk_waza_flag = 0;
        return Fired::UNION;
    }
    if (waza_start_check_shoot()) {
        m.gk_waza_flag = 0;
        return Fired::OTHER;
    }
    // The short circuit is needed, since a check that fires writes the shared record and a later
    // one would overwrite it.
    if (waza_start_check_offense() || waza_start_check_defense() || waza_start_check_defense_block())
        return Fired::OTHER;
    if (waza_start_check_shoot_block()) {
        // A won block clears the flag as a new shot does; a lost one leaves the keeper's try as it
        // was.
        if (wz().won) m.gk_waza_flag = 0;
        return Fired::OTHER;
    }
    if (waza_start_check_shoot_chain()) return Fired::CHAIN;
    if (waza_start_check_keeper()) {
        // The try is used up, so neither the stop check nor the keeper check fires again for this
        // shot.
        m.gk_waza_flag = 1;
        return Fired::OTHER;
    }
    if (waza_start_check_corv()) return Fired::OTHER;
    return Fired::NONE;
}

void in_play() {
    const Fired f = run_checks();
    switch (f) {
    case Fired::NONE: return;
    case Fired::STOP:
        MM_setStateF(MM_STATE_GKWAZA);
        AS_Init(0, false);
        return;
    default: start_move(f == Fired::UNION, f == Fired::CHAIN);
    }
}

// The user keeper's input window: when it closes his move starts, or play goes on.
void keeper_window() {
    MATCH_MGR& m = mm();
    MP_playGkWazaUser();
    // The window stays open until state_timer reaches the parameter; up to then each call only
    // runs the user's keeper input.
    if (m.state_timer < f32(MM_getParam(2070))) return;
    // The check must run before the flag is set, because it refuses when gk_waza_flag is not 0.
    // The flag is then set whether or not it fired.
    const bool fired = waza_start_check_keeper();
    m.gk_waza_flag = 1;
    if (fired) {
        if (online()) clear_user_mode(-2);
        start_move(false, false);
        return;
    }
    MM_setStateF(MM_STATE_INPLAY);
    // The other checks get their turn in the same frame. With the flag now 1 the stop check
    // returns false, so the window cannot reopen at once.
    in_play();
}

}  // namespace

void waza_start_check() {
    MATCH_MGR& m = mm();
    // While waza_after is set no check runs, and an open keeper window does not advance either.
    if (m.waza_after) return;
    if (m.state == MM_STATE_GKWAZA) keeper_window();
    else if (m.state == MM_STATE_INPLAY) in_play();
}

// ---- The checks ----

bool waza_start_check_stop() {
    MATCH_MGR& m = mm();
    const u8 d = def_tm();
    const u32 users = match_info.user_bit[d];
    if (users == 0 || match_info.mi_state != MI_STATE_WAZASHOOT || m.gk_waza_flag != 0) return false;
    _PWORK* k = get_gk_pw(d);
    if (!keeper_in_reach(k)) return false;
    turn_to_ball(k, ANIM_KEEPER);
    // The lowest user number on the defending team gets the window: bits 0x0C give 2. The mask is
    // known to be nonzero here, so a set bit exists.
    u8 lowest = 0;
    while (lowest < 31 && (users & (1u << lowest)) == 0) lowest++;
    m.stop_waza = lowest;
    return true;
}

bool waza_start_check_union_shoot() {
    if (match_info.mi_state != MI_STATE_DRIBBLE) return false;
    _PWORK* h = main_of(off_tm());
    if (h == nullptr) return false;
    const MP_UNION_WORK& u = match_info.union_work[h->ply_no % MI_PLAYERS];
    // The input is asked for only when a union move is available; union_on is both that test and
    // the move id.
    if (u.union_on == 0 || !shoot_decides(h, true)) return false;
    QX_WAZA_DATA& w = wz();
    w.waza_id = s16(u.union_on);
    // Level 3 lies past the ordinary shoot slots 0 to 2. It is not used for a lookup, because
    // start_id leaves union shots alone.
    fill(h, get_gk_pw(def_tm()), 0, 3);
    w.blocked = w.won = w.flags = 0;
    w.chain = 0;
    w.phase = 0;
    // Shooter and partners are marked so that the chain check passes them over for the rest of
    // this shot.
    g_sc_work.member_bits |= bit_of(h);
    const s32 partners = waza_performers(u.union_on) - 1;
    // At most three partners are read: a move for 3 performers marks two besides the shooter.
    for (int k = 0; k < 3 && k < partners; k++)
        if (u.union_pw[k] != nullptr) g_sc_work.member_bits |= bit_of(u.union_pw[k]);
    return true;
}

bool waza_start_check_shoot() {
    if (match_info.mi_state != MI_STATE_DRIBBLE) return false;
    _PWORK* h = main_of(off_tm());
    if (h == nullptr) return false;
    const u8 level = u8(MP_getShootLevel(h));
    if (level < 3 || !shoot_decides(h, false)) return false;
    QX_WAZA_DATA& w = wz();
    // Shoot levels 3 and up are the special ones and map to slots from 0, so level 4 uses slot 1.
    fill(h, get_gk_pw(def_tm()), 0, level - 3);
    w.blocked = w.won = w.flags = 0;
    w.chain = 0;
    w.phase = 0;
    // Kept as the record's readers expect: the fields stay written even without a move.
    if (MP_getWazaId(h->ply_no, 0, w.level) == 0) return false;
    g_sc_work.member_bits |= bit_of(h);
    return true;
}

bool waza_start_check_offense() {
    if (match_info.mi_state != MI_STATE_DRIBBLE) return false;
    _PWORK* h = main_of(off_tm());
    if (h == nullptr || h->off_sp_time == NONE) return false;
    // Reach is measured with slot 0, while the performed move is looked up later by the level
    // taken from off_sp_time.
    const s32 move = MP_getWazaId(h->ply_no, 1, 0);
    // The first opponent in team order who is able and in reach becomes the target, not the
    // nearest one.
    for (int n = 0; n < MEMBERS; n++) {
        _PWORK* t = get_pw(def_tm(), u8(n));
        if (!able(t) || !within(t, h->pos, move)) continue;
        QX_WAZA_DATA& w = wz();
        fill(h, t, 1, h->off_sp_time);
        w.won = w.flags = 0;
        w.chain = 0;
        // Phase 1 marks a target who could answer: he is in the velkor state and owns a defense
        // move. The defense check does the mirror test with an offense move.
        w.phase = (MI_chkVelkorState(t) && MP_getWazaId(t->ply_no, 2, 0) != 0) ? 1 : 0;
        return true;
    }
    return false;
}

bool waza_start_check_defense() {
    if (match_info.mi_state == MI_STATE_WAZASHOOT) return false;
    const u8 off = off_tm();
    for (int n = 0; n < MEMBERS; n++) {
        _PWORK* d = get_pw(def_tm(), u8(n));
        if (d == nullptr || d->def_sp_time == NONE || !able(d)) continue;
        const s32 move = MP_getWazaId(d->ply_no, 2, 0);
        for (int a = 0; a < MEMBERS; a++) {
            _PWORK* t = get_pw(off, u8(a));
            // Only the attacking team's main player can be challenged; the loop merely finds him
            // by number.
            if (!able(t) || t->team_no != match_info.main_pl[off]) continue;
            // The limit is squared, so he must be within 2 units of the ball: 1.5 away gives 2.25
            // and passes. This leaves out a main player whose ball is already on its way.
            if (klvCalLen2dSQ(t->pos, ball()) > 4.0f || !within(d, t->pos, move)) continue;
            QX_WAZA_DATA& w = wz();
            fill(d, t, 2, d->def_sp_time);
            w.won = w.blocked = w.flags = 0;
            w.chain = 0;
            w.phase = (MI_chkVelkorState(t) && MP_getWazaId(t->ply_no, 1, 0) != 0) ? 1 : 0;
            return true;
        }
    }
    return false;
}

bool waza_start_check_defense_block() {
    if (match_info.mi_state != MI_STATE_WAZASHOOT) return false;
    for (int n = 0; n < MEMBERS; n++) {
        _PWORK* d = get_pw(def_tm(), u8(n));
        if (d == nullptr || d->def_sp_time == NONE || !able(d)) continue;
        const s32 move = MP_getWazaId(d->ply_no, 2, 0);
        // During a special shot the reach is measured to the ball instead of to a player, and only
        // moves of the blocking type count.
        if (shot_type(move) != SHOT_BLOCK || !within(d, ball(), move)) continue;
        QX_WAZA_DATA& w = wz();
        fill(d, main_of(off_tm()), 2, d->def_sp_time);
        w.blocked = 1;
        w.phase = 0;
        w.flags = 0;
        // The contest call takes no arguments, so the record is filled before it.
        waza_sh_vs_df();
        return true;
    }
    return false;
}

bool waza_start_check_shoot_block() {
    if (match_info.mi_state != MI_STATE_WAZASHOOT) return false;
    for (int n = 0; n < MEMBERS; n++) {
        _PWORK* p = get_pw(def_tm(), u8(n));
        // A player with a running keeper special time is left out here and in the chain check.
        if (p == nullptr || !MI_chkVelkorState(p) || !able(p) || p->gk_sp_time != NONE) continue;
        const bool decides = p->user < CPU ? BTNGetAssign(p->user, 22, false) : calc_ai_sp_shoot_block(p);
        if (!decides) continue;
        const int slot = shoot_slot(p, SHOT_BLOCK);
        if (slot < 0) continue;
        QX_WAZA_DATA& w = wz();
        fill(p, main_of(off_tm()), 0, slot);
        w.blocked = 1;
        w.phase = 0;
        w.flags = 0;
        waza_sh_vs_sh();
        // A won block turns the shot around, so its chains are counted from zero again.
        if (w.won) w.chain = 0;
        return true;
    }
    clear_button_all(27);
    return false;
}

bool waza_start_check_shoot_chain() {
    if (match_info.mi_state != MI_STATE_WAZASHOOT) {
        // Outside a special shot the history is wiped on each pass that gets this far. A shot that
        // has just fired ends the pass earlier, which is why its member bits survive.
        sc_clear();
        clear_button_all(22);
        return false;
    }
    QX_WAZA_DATA& w = wz();
    const u8 off = off_tm();
    const bool users = match_info.user_bit[off] != 0;
    // 1.
    if (!users) {
        // Only a team without users waits. The count runs down only during special shots, and the
        // computer may chain again once it reaches 0.
        g_sc_work.chain_wait -= klvwk.frame_step;
        if (g_sc_work.chain_wait > 0) return false;
        g_sc_work.chain_wait = 0;
    }
    // 2. At most three chains on one shot.
    if (w.chain >= 3) return false;
    // 3.
    for (int n = 0; n < MEMBERS; n++) {
        _PWORK* p = get_pw(off, u8(n));
        // A player who already took part in this shot cannot chain it again.
        if (p == nullptr || (g_sc_work.member_bits & bit_of(p)) || !MI_chkVelkorState(p) || !able(p) ||
            MP_chkSpShotAction(p) || p->gk_sp_time != NONE)
            continue;
        const int slot = shoot_slot(p, SHOT_CHAIN);
        bool decides = false;
        if (p->user < CPU) {
            decides = BTNGetAssign(p->user, 22, false);
        } else if (slot >= 0) {
            // The second argument is true only the first time this player is asked during the
            // shot. The mark is kept by team number and goes when sc_clear runs.
            u8& asked = g_sc_work.ai_asked[n];
            decides = calc_ai_sp_shoot_chain(p, asked == 0);
            asked = 1;
        }
        // 4.
        if (slot >= 0 && users) {
            mm().slow_req = 1;
            mm().slow_player = p;
        }
        if (slot < 0 || !decides) continue;
        // 5.
        fill(p, main_of(def_tm()), 0, slot);
        w.blocked = w.won = w.flags = 0;
        w.phase = 0;
        w.chain = s8(w.chain + 1);
        // A parameter of 10 gives 320, which a frame_step of 32 would run down in ten checks.
        if (!users) g_sc_work.chain_wait = MM_getParam(2309) * 32;
        // An offside chain still starts, but -1 replaces the count just raised.
        if ((match_setting.rule_flags & MS_RULE_OFFSIDE) && MI_chkOffside(p->team_no)) w.chain = -1;
        // Pairs the new shooter with each earlier member: bits 0x12 give members 1 and 4. His own
        // bit is added only afterwards.
        for (int k = 0; k < MEMBERS; k++) {
            if (k == p->team_no || (g_sc_work.member_bits & (1u << k)) == 0) continue;
            MP_addKizunaExp(2614, p, get_pw(off, u8(k)));
        }
        MP_addTPExp(2626, p);
        g_sc_work.member_bits |= bit_of(p);
        return true;
    }
    // 6.
    clear_button_all(22);
    return false;
}

bool waza_start_check_keeper() {
    const u8 d = def_tm();
    _PWORK* k = get_gk_pw(d);
    if (k == nullptr) return false;
    const MI_STATE st = MI_STATE(match_info.mi_state);
    // An ordinary shot is answered only while no special time runs, which leads to the fixed move
    // in start_id; a special shot is answered either way.
    if (!(st == MI_STATE_WAZASHOOT || (st == MI_STATE_SHOOT && k->gk_sp_time == NONE))) return false;
    if (mm().gk_waza_flag != 0 || !keeper_in_reach(k)) return false;
    QX_WAZA_DATA& w = wz();
    _PWORK* target = main_of(off_tm());
    const u8 kicker = pwk[1].ball_kicker;
    // 100 means no kicker. An opponent who kicked the ball becomes the target in place of the main
    // player; a kick by the keeper's own side changes nothing.
    if (kicker != 100) {
        _PWORK* by = get_pw(u8(kicker % MI_PLAYERS));
        if (by != nullptr && by->team != k->team) target = by;
    }
    fill(k, target, 3, k->gk_sp_time);
    w.phase = 0;
    w.flags = 0;
    // Level 3 is the fusion catch. The level goes back to 0, and flag 0x1 keeps the id set here
    // from being replaced in start_id.
    if (w.level == 3) {
        w.level = 0;
        w.flags = 1;
        w.waza_id = KEEPER_FUSION_MOVE;
        SetCorvalenPlayerDef(k, 0);
        waza_sh_vs_gk(KEEPER_FUSION_MOVE);
    } else {
        waza_sh_vs_gk(0);
    }
    return true;
}

bool waza_start_check_corv() {
    const u8 st = match_info.mi_state;
    if (st != MI_STATE_DRIBBLE && st != MI_STATE_PASS && st != MI_STATE_LONGPASS) return false;
    // Either team may start a fusion, with or without the ball. One start ends the search, so when
    // two players ask in the same frame team 0 comes first, then the lower number.
    for (u8 t = 0; t < 2; t++)
        for (int n = 0; n < MEMBERS; n++) {
            _PWORK* p = get_pw(t, u8(n));
            if (p == nullptr) continue;
            const CORVALEN_DATA* row = GetCorvalenData(p->ply_id, 0);
            if (row == nullptr || !MI_chkCorvEnable(p) || MI_chkCorvTime(p)) continue;
            const s8 level = MP_getCorvLevel(p);
            if (level < 0) continue;
            const bool decides = p->user < CPU ? MI_chkButton(30, p->user) : calc_ai_corvalen_start(p);
            if (!decides) continue;
            QX_WAZA_DATA& w = wz();
            w.waza_id = row->corv_move;
            check_move(w.waza_id);
            fill(p, get_gk_pw(t ^ 1), 4, level);
            w.blocked = w.won = 0;
            w.chain = 0;
            w.phase = 0;
            // Flag 0x1 makes start_id keep the move id taken from the player's row.
            w.flags = 1;
            SetCorvalenPlayerDef(p, level);
            return true;
        }
    return false;
}
