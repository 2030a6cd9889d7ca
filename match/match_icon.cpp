// The icons over the users' players and the pointers at the screen edge: each frame decides what a
// user may do now (a special move, a union shoot, a block, a full charge, a gauge event) and hands
// it to the match interface.
#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/camera.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchslow.h"
#include "match/waza.h"
#include "library/klv_work.h"
#include "platform/endian.h"

namespace {

// Being above 3, this value keeps a player in the normal path of disp_plyicon, which takes only
// entries below 4 as lying outside the screen.
constexpr u8 NO_USER = 8;
constexpr int CAMERA_MODE_NO_POINTERS = 5;
constexpr f32 SETPLAY_QUIET_FRAMES = 6.0f;
constexpr u16 OPTION_MOVE_ICONS = 0x40;
constexpr u16 AREA_SHOOT_ZONE = 0x200;
constexpr u32 ACT_REQ_SHOOT = 0x8;
constexpr u8 SP_TIME_OFF = 4;

enum Icon {
    ICON_NONE = 0,
    ICON_EXCLA1 = 2,
    ICON_EXCLA0 = 4,
    ICON_EXCLA2 = 6,
    ICON_EXCLA3 = 8,
    ICON_SHOOT = 9,
    ICON_LEVEL3 = 10,
    ICON_MOVE = 11,
    GUIDE_SHOOT = 12,
    GUIDE_PRESS = 13,
    ICON_UNION_MAIN = 14,
    ICON_UNION_JOIN = 15,
    ICON_EXCLA4 = 16,
    ICON_SLOW = 19,
};

// The conditions of one player this frame, in the order the icon is chosen by.
struct Cond {
    // Several may be true at once. choose_icon settles the conflict, so the functions that fill
    // them needn't clear each other's results.
    bool union_main, union_trigger, union_join, slow, shoot, level3, move;
    int guide;
};

MATCH_INFO& mi() { return match_info; }
_PWORK* main_of(u8 team) { return get_pw(u8(team & 1), mi().main_pl[team & 1]); }
bool attacking(const _PWORK* p) { return p->team == mi().off_tm; }
bool is_main(_PWORK* p) { return attacking(p) && main_of(mi().off_tm) == p; }

bool presentation_or_scene_states() {
    // The range test relies on the declared order of the MM_STATE values from MATCHUP to GKWAZA; a
    // state inserted between them would join the group.
    const s32 s = match_mgr.state;
    return MM_chkPresentation() || (s >= MM_STATE_MATCHUP && s <= MM_STATE_GKWAZA) || s == MM_STATE_WAZARETURN;
}

// A restart other than the kick-off, in its first frames: only the exclamation icons show.
bool setplay_quiet() {
    const s32 s = match_mgr.state;
    const bool setplay = (s >= MM_STATE_THROWIN && s <= MM_STATE_GOALKICK) || s == MM_STATE_FREEKICK ||
                         s == MM_STATE_PENALTYKICK;
    return setplay && match_mgr.state_timer < SETPLAY_QUIET_FRAMES;
}

bool move_icons_on() { return (u16(g_Savedata_Usr.option) & OPTION_MOVE_ICONS) != 0; }
bool sp_times_off(const _PWORK* p) { return p->off_sp_time == SP_TIME_OFF && p->def_sp_time == SP_TIME_OFF; }

// Records are 140 bytes, so move 3 starts at byte 420. Move 0 stands for no move and gets null, as
// does a number past the table; callers must test for that.
const u8* waza_def(int move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + 140 * size_t(move);
}
s16 waza_type(int move) {
    const u8* d = waza_def(move);
    return d == nullptr ? 0 : s16(get_be16(d + 10));
}
bool union_candidate(const _PWORK* p, int move) {
    const u8* d = waza_def(move);
    if (d == nullptr) return false;
    // Ten big-endian ids lie from byte 26 to byte 45. A zero entry is skipped and doesn't end the
    // list, so later ids still count.
    for (int k = 0; k < 10; k++) {
        const s16 id = s16(get_be16(d + 26 + 2 * k));
        if (id != 0 && ChkPlyIDIsSame(p->ply_id, id, 1)) return true;
    }
    return false;
}

// An offense (kind 1) or defense (kind 2) move the player has and can pay for.
bool has_move(_PWORK* p, int kind) {
    // Slot 0 is the one looked at here. A missing move stops the test before any cost is asked
    // for.
    const s32 id = MP_getWazaId(p->ply_no, kind, 0);
    return id > 0 && MI_chkGenkiPoint(p, id);
}

bool main_in_dribble() { return mi().mi_state == 1; }

void cond_pick_step(_PWORK* p, Cond& c) {
    // Team-mates of the main attacker leave this function with no condition set; the choice
    // concerns him and the defenders.
    if (!MI_chkVelkorState(p)) return;
    if (is_main(p) && main_in_dribble()) c.move = has_move(p, 1);
    else if (!attacking(p)) c.move = has_move(p, 2);
}

bool joins_main_union(_PWORK* p) {
    _PWORK* h = main_of(mi().off_tm);
    if (h == nullptr || h == p) return false;
    const MP_UNION_WORK& hu = mi().union_work[h->ply_no % MI_PLAYERS];
    // Once union_on is set the invitation is over: cond_in_play then marks the main player
    // himself, and nobody else is offered the join icon.
    if (hu.union_on != 0 || int(h->shoot_power) < 6 || !MI_chkVelkorState(h)) return false;
    if (ChkPlyIDIsSame(p->ply_id, h->ply_id, 0) || hu.union_waza <= 0) return false;
    // Both players are checked against the cost of the same move, the main player's, since it is
    // that union the candidate would join.
    if (!MI_chkGenkiPoint(h, hu.union_waza) || !MI_chkGenkiPoint(p, hu.union_waza)) return false;
    return union_candidate(p, hu.union_waza);
}

// The main player's shoot moves: the first it has, with the shoot request and the GP; without any,
// its union move the same way.
void cond_main_shoot(_PWORK* p, Cond& c) {
    // A level of 3 or more settles the matter before moves, request or points are looked at.
    if (p->shoot_lv >= 3) {
        c.level3 = true;
        return;
    }
    const bool request = (p->act_req & ACT_REQ_SHOOT) != 0;
    bool any = false;
    for (int slot = 0; slot < 3; slot++) {
        const s32 id = MP_getWazaId(p->ply_no, 0, slot);
        if (id <= 0) continue;
        if (!any && request && MI_chkGenkiPoint(p, id)) c.shoot = true;
        // The search stops at the first slot that holds a move, even if the player can't pay for
        // it. With moves in slots 0 and 2 and points for slot 2 alone, shoot stays false, and the
        // union move is ruled out too because any is true.
        any = true;
        break;
    }
    if (c.shoot) return;
    const s32 u = mi().union_work[p->ply_no % MI_PLAYERS].union_waza;
    if (!any && u > 0 && request && MI_chkGenkiPoint(p, u)) {
        c.union_trigger = true;
        return;
    }
    // Reached also when the shoot request is missing, so a player who isn't asking for a shot can
    // still be shown his offense move.
    c.move = has_move(p, 1);
}

// A defender whose blocking shot move reaches the flying ball.
bool can_block(_PWORK* p) {
    if (mi().mi_state != 9) return false;
    const _PWORK* ball = &pwk[1];
    const f32 dx = ball->pos[0] - p->pos[0], dy = ball->pos[1] - p->pos[1], dz = ball->pos[2] - p->pos[2];
    for (int slot = 0; slot < 3; slot++) {
        const s32 id = MP_getWazaId(p->ply_no, 0, slot);
        // All three slots are tried here, unlike in cond_main_shoot: a blocking move that is too
        // dear or too short doesn't hide a later one.
        if (id <= 0 || waza_type(id) != 2 || !MI_chkGenkiPoint(p, id)) continue;
        const f32 r = WAZGetOutputRange(id);
        // Squares are compared to avoid a root. With a range of 5 and offsets 3, 4 and 0, 25 <= 25
        // holds and the ball is in reach.
        if (dx * dx + dy * dy + dz * dz <= r * r) return true;
    }
    return false;
}

void cond_in_play(_PWORK* p, Cond& c) {
    // Set ahead of the gauge and special-time tests below, as are the union conditions, so these
    // icons appear even when those tests fail.
    if (mi().mi_state == 9 && match_mgr.slow_req && match_mgr.slow_player == p) c.slow = true;
    if (main_in_dribble() && attacking(p)) {
        if (is_main(p)) c.union_main = mi().union_work[p->ply_no % MI_PLAYERS].union_on > 0;
        else c.union_join = joins_main_union(p);
    }
    if (!MI_chkVelkorState(p) || !sp_times_off(p)) return;
    if (is_main(p) && main_in_dribble()) {
        cond_main_shoot(p, c);
    } else if (!attacking(p)) {
        c.move = has_move(p, 2);
        // Blocking is considered only without a defense move. choose_icon ranks slow above move,
        // so setting both here would hide the move icon.
        if (!c.move && can_block(p)) c.slow = true;
    }
}

// The bottom guides: the shoot guide for the main player near goal, else the pressing guide.
int guide_of(_PWORK* p) {
    if (is_main(p) && main_in_dribble()) {
        // Either the player or the ball being in the zone is enough, but the player must also be
        // past the halfway line, which the MI_chkSide call against 0.0 checks.
        const bool zone = (p->area & AREA_SHOOT_ZONE) || (pwk[1].area & AREA_SHOOT_ZONE);
        const bool technique = p->act >= 20 && p->act <= 26;
        if (zone && !technique && MI_chkSide(p->team, 2, p->pos[1], 0.0f)) return GUIDE_SHOOT;
    }
    // ctrl_press raises press_on for the defending team alone.
    return mi().press_on[p->team & 1] ? GUIDE_PRESS : 0;
}

// The exclamation timers in the order they win.
int excla_icon(int i) {
    static const struct {
        int timer, icon;
    } order[] = {{1, ICON_EXCLA1}, {0, ICON_EXCLA0}, {2, ICON_EXCLA2}, {3, ICON_EXCLA3}, {4, ICON_EXCLA4}};
    for (const auto& o : order)
        if (mi().excla[o.timer][i] > 0.0f) return o.icon;
    return ICON_NONE;
}

int choose_icon(int i, const Cond& c, int* sub) {
    *sub = 0;
    // The first true condition wins: with slow and move both set the result is ICON_SLOW. The
    // exclamation timers count only when no condition holds, and sub leaves 0 only for the move
    // icon.
    if (c.union_main) return ICON_UNION_MAIN;
    if (c.union_trigger) return ICON_SHOOT;
    if (c.union_join) return ICON_UNION_JOIN;
    if (c.slow) return ICON_SLOW;
    if (c.shoot) return ICON_SHOOT;
    if (c.level3) return ICON_LEVEL3;
    if (c.move) {
        if (mi().excla[2][i] > 0.0f) *sub = 6;
        return ICON_MOVE;
    }
    return excla_icon(i);
}

// The lowest local user of the team, -1 when it has none.
int lowest_local_user(u8 team) {
    // user_bit can also carry users 4 to 7, which are ignored here. Bits 0x14 (users 2 and 4) give
    // 2, and 0x10 gives -1.
    const u32 bits = mi().user_bit[team & 1];
    for (int u = 0; u < 4; u++)
        if (bits & (1u << u)) return u;
    return -1;
}

void lower_timer(f32& t) {
    // Zero still counts down once, which carries the timer below 0, where it rests. With a step of
    // 1.0 it goes 1.0, 0.0, -1.0 and stays there.
    if (t >= 0.0f) t -= klvwk.frames_f;
}

}  // namespace

void disp_screen_out_user_info() {
    // Cleared before the early return, so entries from a previous frame can't suppress icons while
    // no pointers are being worked out. disp_plyicon depends on this array, so this function has
    // to run first.
    for (u8& u : mi().screen_out_user) u = NO_USER;
    if (presentation_or_scene_states() || setplay_quiet()) return;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (p->user > 3 || pw_check_inner(p, nullptr, nullptr, 1.0f, true)) continue;
        if (CameraGetMode() != CAMERA_MODE_NO_POINTERS) {
            long x = 0, y = 0;
            match_disp_fuki_face(p, p, -1, &x, &y, 70);
            match_disp_plyicon_screen_out(p, p->user, x, y);
        }
        // Recorded even when the camera mode draws no pointer: the player is still outside the
        // screen, and disp_plyicon must treat him so.
        mi().screen_out_user[i] = p->user;
    }
}

void disp_plyicon(unsigned mask) {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (mi().screen_out_user[i] < 4) {
            match_disp_plyicon(p, -1, ICON_NONE, 0);
        } else {
            int marker = -1;
            Cond c{};
            // The bound of 32 protects the shift, which is undefined for a count as wide as the
            // mask or wider.
            if (!setplay_quiet() && p->user < 32 && (mask & (1u << p->user))) {
                if (p->user >= 4) {
                    const int local = lowest_local_user(p->team);
                    // Users from 4 up get a marker just for the slow moment, and it borrows the
                    // number of the lowest local user on the same team. Without such a user
                    // nothing is marked.
                    if (slow_flag && match_mgr.slow_player == p && mi().mi_state == 9 && local >= 0) {
                        c.slow = true;
                        marker = local;
                    }
                } else {
                    marker = p->user;
                    if (move_icons_on()) {
                        if (match_mgr.state == MM_STATE_WAZAPFM && match_mgr.step >= 95 && match_mgr.step <= 97)
                            cond_pick_step(p, c);
                        else if (match_mgr.state == MM_STATE_INPLAY)
                            cond_in_play(p, c);
                    }
                    // Outside the option test, so switching the move icons off leaves the bottom
                    // guides on.
                    c.guide = guide_of(p);
                }
            }
            int sub = 0;
            const int icon = choose_icon(i, c, &sub);
            match_disp_plyicon(p, marker, icon, sub);
            int shown = 0;
            // The points display and the bottom guide share a turn: while points are being shown
            // the guide is held back.
            if (MI_chkGpUseTime(u8(i), &shown)) match_disp_gp(p, shown, MI_getGenkiPointMax(u8(i)));
            else if (c.guide != 0) match_disp_btn_guide_bottom(p, c.guide, marker);
        }
        // Lowered for all players, including those outside the screen, so a display can't wait
        // there and reappear late.
        lower_timer(mi().gp_use_time[i]);
        lower_timer(mi().ig_use_time[i]);
    }
}
