// Assist system: the managers' recovery areas, the coaches' tactics and marked spots, the swings
// that cheer a special move, and the supporters' pointers, panels and voices.
#include "match/assist_system.h"

#include <cmath>

#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/OctTree.h"
#include "colli/klv_colli.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"

namespace {

// as_p points here by default. A mgr_user or coach_user of -1 means nobody holds that role for the
// screen side, and AS_Init() must set this before slots are handed out.
ASSIST_WORK assist_work;

constexpr f32 kShakeMin = 2.0f;      // accelerometer magnitude of a swing
constexpr f32 kShakeFrames = 4.0f;   // frames a swing lasts before it counts
constexpr s32 kShakeOk = 10;         // swings for the scene bonus
constexpr f32 kTacticsMin = 3.0f;
constexpr f32 kRefuse = 60.0f;
// Squared distance, so the reach is 5 units; area_effect() scales its effect by the same 5.0 and
// the two should change together.
constexpr f32 kAreaRadius2 = 25.0f;
constexpr f32 kPointTime = 240.0f;
constexpr f32 kVoiceWait = 90.0f;
constexpr f32 kPointerScale = 4800.0f;
constexpr int kPointerMargin = 28;
constexpr int kScreenMarginX = 33;   // the application's screen margins
constexpr int kScreenMarginY = 10;
constexpr s32 kStock = 3;
constexpr u32 kPlace = 0x10;         // places an area or a spot
constexpr u32 kCancel = 0x20;        // cancels a spot; held, selects tactic 2

// Every timer here counts down by this amount instead of by 1, so all durations are in frames even
// when a step covers more than one.
f32 frame() { return klvwk.frames_f; }
// The mask turns a missing user (-1) into slot 7 rather than reading outside the array, so callers
// must test for a negative user first.
const KLV_PAD& pad(s32 slot) { return klvwk.pad[slot & 7]; }
bool pressed(s32 slot, u32 bit) { return (pad(slot).pressed & bit) != 0; }

u32 default_create(const char* name, const float* pos) { return u32(Replay_EffCreate(name, 0.0f, pos)); }
bool default_alive(u32 h) { return h != 0 && klvEffIsEnable(h); }
void default_destroy(u32 h) { klvEffDestroy(h); }
void default_scale(u32 h, float x, float y, float z) {
    if (h != 0) klvEffEmitSetScale(h, x, y, z);
}
// On a miss `out` keeps its old contents; on a hit only x and y are written, and callers set the
// height themselves.
int default_map_hit(s32 sx, s32 sy, float* out) {
    colli::_ResultLine hit{};
    if (!colli::GetScreenPosToMapHit(sx, sy, app_wk.colli_blk, 0x3800000, &hit)) return 0;
    out[0] = hit.pos.x;
    out[1] = hit.pos.y;
    return 1;
}

// Positional initialisers: the order must follow the fields of AS_SERVICES.
constexpr AS_SERVICES kDefault = {default_create, default_alive, default_destroy, default_scale, default_map_hit};

const char* side_name(int s, const char* a, const char* b) { return s == 0 ? a : b; }

bool alive(u32 h) { return h != 0 && as_services.eff_alive(h); }
// The handle is cleared even when the effect has already ended by itself, so a stale number is
// never asked about again.
void kill(u32* h) {
    if (alive(*h)) as_services.eff_destroy(*h);
    *h = 0;
}

u32 area_effect(int s, const ASSIST_MANAGER& r, bool close) {
    const u32 h = as_services.eff_create(close ? side_name(s, "SUP_GP_AREA_CLOSE", "SUP_GP_AREA_CLOSE_ALT")
                                               : side_name(s, "SUP_GP_AREA_OPEN", "SUP_GP_AREA_OPEN_ALT"),
                                         r.area_pos);
    as_services.eff_scale(h, 5.0f, 5.0f, 1.0f);
    return h;
}

u32 spot_effect(int s, const ASSIST_MANAGER& r, bool vanish) {
    return as_services.eff_create(vanish ? side_name(s, "SUP_DIR_VANISH", "SUP_DIR_VANISH_ALT")
                                         : side_name(s, "SUP_DIR_SET", "SUP_DIR_SET_ALT"),
                                  r.point_pos);
}

// Returns a reference, so kill(&glow_of(p)) also zeroes the player's entry in match_info. Zero
// there means the player has no glow.
u32& glow_of(const _PWORK* p) { return match_info.mp_eff[p->ply_no % MI_PLAYERS].gp_area_eff; }

// The player of team number i of the internal team a screen side shows.
_PWORK* side_pw(int s, int i) { return get_pw(MM_getUiTm(u8(s)), u8(i)); }

// Removes the area effect and the glows of the whole team but leaves area_time alone. AS_GoScene()
// and AS_Restart() depend on that to bring a running area back. With `close` a closing effect is
// started at the same place and its handle is not kept.
void effect_end_m_recover(int s, ASSIST_MANAGER& r, bool close) {
    if (alive(r.area_eff)) {
        as_services.eff_destroy(r.area_eff);
        r.area_eff = 0;
        if (close) area_effect(s, r, true);
    }
    for (int i = 0; i < 11; i++)
        if (_PWORK* p = side_pw(s, i)) kill(&glow_of(p));
}

// ---- Supporter voices ----

void manager_cutin_voice(int s, bool whisper) {
    if (whisper) match_gui_whisper_supporter(s, MM_getUiTm(u8(s)), 1);
    int base = 4448;
    switch (match_setting.team[s].manager_id) {
    case 195: base = 4571; break;
    case 196: base = 4493; break;
    case 197: base = 4344; break;
    case 198: base = 4224; break;
    case 278: base = 6701; break;
    case 279: base = 6715; break;
    case 280: base = 6729; break;
    default: break;
    }
    AS_playVoice(s, base + _MatchRandomi(0, 1, "assist", __LINE__), false, false);
}

// k is 0 for a marked spot and otherwise the chosen tactic, 1 or 2. A spot only whispers, while a
// tactic gets a cut-in.
void coach_cutin_voice(int s, bool whisper, int k) {
    const int team = MM_getUiTm(u8(s));
    if (whisper) {
        if (k == 0) match_gui_whisper_supporter(s, team, 0);
        else match_gui_cutin_supporter(s, 0, team, k == 1 ? 0x10 : 0x11);
    }
    int base = 5744;
    switch (match_setting.team[s].coach_id) {
    case 200: base = 5778; break;
    case 201: base = 5761; break;
    case 202: base = 5727; break;
    case 281: base = 6741; break;
    case 282: base = 6757; break;
    case 406: base = 7513; break;
    case 407: base = 7534; break;
    case 408: base = 7555; break;
    default: break;
    }
    // Each coach has a block of lines from `base`: tactic 1 draws from base, tactic 2 from base +
    // 3, and a spot uses base + 6. For coach 200 these are 5778, 5781 and 5784.
    int v = base + 6;
    if (k == 1) v = base + _MatchRandomi(0, 2, "assist", __LINE__);
    if (k == 2) v = base + 3 + _MatchRandomi(0, 2, "assist", __LINE__);
    AS_playVoice(s, v, false, false);
}

// ---- Gate ----

bool gate_closed() {
    // While this returns true AS_Ctrl() does nothing, so area, tactic and spot times stand still
    // and go on later with what was left.
    const MATCH_MGR& m = match_mgr;
    const s32 s = m.state;
    if (s == MM_STATE_GOAL || (s == MM_STATE_STOPPAGE && m.next_state == MM_STATE_GOAL)) return true;
    if (s == MM_STATE_KICKOFF && m.first_kickoff) return true;
    // A range test, so it relies on the order of the state enumerators between MM_STATE_FULLTIME
    // and MM_STATE_FORCEDEND.
    if (s >= MM_STATE_FULLTIME && s <= MM_STATE_FORCEDEND && m.state_ready) return true;
    if ((s == MM_STATE_FULLTIME || s == MM_STATE_FORCEDEND) && m.step != 0) return true;
    if (s == MM_STATE_GOALREPLAY || s == MM_STATE_TEAMSETTING) return true;
    if (s == MM_STATE_WAZAPFM && !(app_wk.flag & 0x8)) return true;
    return s == MM_STATE_WAZAAFTER || s == MM_STATE_TACTICS;
}

// Bits 0x22 of the fade mode do not count. A fade hides the whole display and holds back a new
// tactic.
bool fading() { return (app_wk.fade_mode & 0xdd) != 0; }

// The record whose supporter acts in a scene, -1 none; *manager tells which supporter.
int scene_side(bool* manager) {
    const MATCH_MGR& m = match_mgr;
    const u8 off = match_info.off_tm & 1;
    // In a keeper's move the team opposite off_tm acts, hence 1 - off, and its manager does the
    // cheering. The result is a screen side, which is how as_p->mgr is indexed.
    if (m.state == MM_STATE_GKWAZA) {
        *manager = true;
        return MM_getUiTm(u8(1 - off));
    }
    const QX_WAZA_DATA& w = m.waza;
    // Kind 1 counts even when blocked, kinds 0 and 2 only when not. Anything else falls through to
    // -1, and then no swings are counted and no panel is shown.
    if ((w.kind == 0 && !w.blocked) || w.kind == 1 || (w.kind == 2 && !w.blocked)) {
        *manager = w.kind == 0;
        return MM_getUiTm(off);
    }
    return -1;
}

// ---- Input ----

void set_user_info() {
    const int W = klvwk.w2d;
    // Pointers are kept in sixteenths of a pixel, hence the factor 16. With W = 640 the x range is
    // pixels 61 to 579 (976 to 9264), and y runs from pixel 38 to 442.
    const f32 x_lo = f32(16 * (kScreenMarginX + kPointerMargin)), x_hi = f32(16 * (W - kScreenMarginX - kPointerMargin));
    const f32 y_lo = f32(16 * (kScreenMarginY + kPointerMargin)), y_hi = f32(16 * (452 - kScreenMarginY));
    for (int k = 0; k < 4; k++) {
        ASSIST_USER& u = as_p->user[k];
        if (u.kind != 1) continue;
        // A pointer unit is 300 pixels of the 640 the picture spans (the HOME menu reads it so); on
        // 16:9 the same picture spans W, so the unit widens with it and the pointer stays where it
        // points.
        f32 x = std::trunc(16.0f * 0.5f * f32(W) + kPointerScale * pad(k).pos_x * f32(W) / 640.0f);
        // 3840 is pixel 240, the vertical centre, and 4800 is 300 pixels per pointer unit. A pos_y
        // of 0.5 gives 6240, which is pixel 390.
        f32 y = std::trunc(kPointerScale * pad(k).pos_y + 3840.0f);
        x = x < x_lo ? x_lo : x > x_hi ? x_hi : x;
        y = y < y_lo ? y_lo : y > y_hi ? y_hi : y;
        u.pointer[0] = x;
        u.pointer[1] = y;
    }
}

bool sign_of(f32 v) { return v > 0.0f; }

// Counts swings for screen side `a`. A swing counts once when the magnitude has stayed at 2.0 or
// more for 4 frames without the x or y acceleration changing sign; a weak frame or a change of
// sign starts the measurement again.
void ctrl_m_waza(int a) {
    const MATCH_MGR& m = match_mgr;
    ASSIST_MANAGER& r = as_p->mgr[a];
    const s32 user = (m.waza.kind == 0 || m.state == MM_STATE_GKWAZA) ? r.mgr_user : r.coach_user;
    if (user < 0) return;
    const f32 ax = pad(user).acc[0], ay = pad(user).acc[1], mag = pad(user).acc_value;
    // 1.
    if (mag < kShakeMin || sign_of(ax) != sign_of(r.shake_last[0]) || sign_of(ay) != sign_of(r.shake_last[1])) {
        r.shake_armed = 1;
        r.shake_time = 0.0f;
    }
    // 2.
    if (mag >= kShakeMin) r.shake_time += frame();
    // 3.
    if (r.shake_time >= kShakeFrames && r.shake_armed) {
        // Tested before the increment, so the sound plays exactly once, as the count goes from 9
        // to 10.
        if (r.shake_count == kShakeOk - 1 && (m.state == MM_STATE_GKWAZA || !m.waza.blocked)) Replay_SeRegist(245);
        r.shake_count += 1;
        // Disarmed until the swing weakens or turns, otherwise one long swing would count again on
        // every following frame.
        r.shake_armed = 0;
    }
    // 4.
    r.shake_last[0] = ax;
    // Must come after the sign comparison above, which needs the values of the previous call.
    r.shake_last[1] = ay;
}

f32 half_width() { return f32(MM_getParam(3)) / 100.0f; }
f32 half_length() { return f32(MM_getParam(4)) / 100.0f; }

// The pitch point under a slot's pointer: 0 nothing hit, 1 on the pitch, 2 off it.
int pointed(s32 slot, float* out) {
    const ASSIST_USER& u = as_p->user[slot & 3];
    // Divides by 16 to get whole screen pixels back. When nothing is hit, `out` must not be read.
    if (!as_services.map_hit(s32(std::trunc(u.pointer[0] / 16.0f)), s32(std::trunc(u.pointer[1] / 16.0f)), out))
        return 0;
    return (std::fabs(out[0]) <= half_width() && std::fabs(out[1]) <= half_length()) ? 1 : 2;
}

void calc_m_recover(int s, ASSIST_MANAGER& r) {
    for (int i = 0; i < 11; i++) {
        _PWORK* p = side_pw(s, i);
        if (p == nullptr) continue;
        const f32 dx = p->pos[0] - r.area_pos[0], dy = p->pos[1] - r.area_pos[1];
        u32& glow = glow_of(p);
        // The edge itself is inside. The two point gains are given per call and are not scaled by
        // frame().
        if (dx * dx + dy * dy <= kAreaRadius2) {
            MI_addGenkiPoint(p, 1000);
            MI_addVelkorPoint(p, 24);
            // The glow handle doubles as a memory of who is already inside, so the effect and its
            // sound start only when a player enters and not on every frame.
            if (glow == 0) {
                glow = as_services.eff_create(side_name(s, "SUP_GP_AFFECT", "SUP_GP_AFFECT_ALT"), p->pos);
                Replay_SeRegist(218);
            }
            // Holds for this frame only: AS_Ctrl() clears all these flags before the areas are
            // worked out.
            match_info.ply_flag22[p->ply_no % MI_PLAYERS] = 1;
        } else {
            kill(&glow);
        }
    }
}

// Sounds the refusal and starts the time during which disp_point() shows the refused pointer
// style.
void refuse(f32* t) {
    *t = kRefuse;
    Replay_SeRegist(222);
}

void ctrl_m_recover() {
    for (int s = 0; s < 2; s++) {
        ASSIST_MANAGER& r = as_p->mgr[s];
        if (r.mgr_user < 0) continue;
        const bool press = pressed(r.mgr_user, kPlace);
        if (r.area_time > 0.0f) {
            // 1. An area cannot be moved while it runs.
            r.area_time -= frame();
            if (r.area_time <= 0.0f) {
                // -1 marks no running area; the tests for a running one all ask for a time above
                // 0.
                r.area_time = -1.0f;
                effect_end_m_recover(s, r, true);
            } else {
                calc_m_recover(s, r);
            }
            if (press) refuse(&r.mgr_refuse);
        } else if (press) {
            // 2.
            float hit[2];
            if (r.area_stock < 1) {
                refuse(&r.mgr_refuse);
            } else if (const int where = pointed(r.mgr_user, hit); where == 1) {
                // Stock is spent only for a point on the pitch. A press off the pitch is refused,
                // and one that hits nothing is ignored without a sound.
                r.area_stock -= 1;
                r.area_time = f32(MM_getParam(2100));
                r.area_pos[0] = hit[0];
                r.area_pos[1] = hit[1];
                r.area_pos[2] = 0.0f;
                if (!alive(r.area_eff)) r.area_eff = area_effect(s, r, false);
                manager_cutin_voice(s, true);
                Replay_SeRegist(217);
                r.mgr_refuse = -1.0f;
            } else if (where == 2) {
                refuse(&r.mgr_refuse);
            }
        }
        // 3.
        if (r.mgr_refuse >= 0.0f) r.mgr_refuse -= frame();
    }
}

void ctrl_c_tactics() {
    const MATCH_MGR& m = match_mgr;
    for (int s = 0; s < 2; s++) {
        ASSIST_MANAGER& r = as_p->mgr[s];
        // 1. The keymen answer the new tactic.
        if (r.tactics_new) {
            // Set by step 4 in an earlier call and consumed here, so the keymen answer once per
            // tactic. An AS_Init() of part 2 in between drops the answer.
            r.tactics_new = 0;
            const int k0 = MatchSetting_GetKeyman(s, 0), k1 = MatchSetting_GetKeyman(s, 1);
            for (int i = 0; i < 11; i++) {
                _PWORK* p = side_pw(s, i);
                if (p == nullptr) continue;
                const PLAYER_DEF* d = GetPLYIDToPlayerEntry(p->ply_id, s);
                if (d == nullptr) continue;
                const s32 id = d->ply_id;
                if ((k0 > 0 && id == k0) || (k1 > 0 && id == k1)) MP_playVoice(p, 7, nullptr);
            }
        }
        // 2.
        if (r.coach_user < 0) continue;
        // 3.
        if (r.tactics_time > 0.0f) {
            r.tactics_time -= frame();
            if (r.tactics_time <= 0.0f) {
                r.tactics = 0;
                r.tactics_time = -1.0f;
                r.tactics_new = 0;
            }
            // A running tactic blocks the choice of another, so swings made meanwhile cost no
            // stock.
            continue;
        }
        // 4.
        if (r.tactics_stock < 1) continue;
        const KLV_PAD& pd = pad(r.coach_user);
        int choice = 0;
        // The swing itself is the command and the held button only picks which tactic: without it
        // 1, with it 2.
        if (pd.acc_value >= kTacticsMin) choice = (pd.held & kCancel) ? 2 : 1;
        if (choice == 0 || m.waza_after || fading()) continue;
        r.tactics_stock -= 1;
        r.tactics_time = f32(MM_getParam(2099));
        r.tactics = choice;
        r.tactics_new = 1;
        // A new tactic replaces the marked spot. The spot goes by kill(), without the vanishing
        // effect that a normal end shows.
        r.point_time = -1.0f;
        kill(&r.point_eff);
        coach_cutin_voice(s, true, choice);
        Replay_SeRegist(219);
        // Outside MM_STATE_INPLAY AS_Ctrl() skips these steps, so the tactic's time starts to run
        // down only once play is back.
        MM_setStateF(MM_STATE_TACTICS);
    }
}

void ctrl_c_point() {
    for (int s = 0; s < 2; s++) {
        ASSIST_MANAGER& r = as_p->mgr[s];
        if (r.coach_user < 0) continue;
        const bool place = pressed(r.coach_user, kPlace), cancel = pressed(r.coach_user, kCancel);
        // 1.
        if (r.point_time > 0.0f) {
            r.point_time -= frame();
            if (r.point_time <= 0.0f || place || cancel) {
                if (cancel) Replay_SeRegist(267);
                r.point_time = -1.0f;
                if (alive(r.point_eff)) {
                    as_services.eff_destroy(r.point_eff);
                    r.point_eff = 0;
                    // Uses point_pos, so it has to run before step 2 overwrites the position, or
                    // the old spot would vanish at the new place.
                    spot_effect(s, r, true);
                }
            }
        }
        // 2. A press on an active spot ends it and marks the new one at once.
        if (place) {
            float hit[2];
            const int where = pointed(r.coach_user, hit);
            if (where == 1) {
                r.point_time = kPointTime;
                r.point_pos[0] = hit[0];
                r.point_pos[1] = hit[1];
                r.point_pos[2] = 0.0f;
                if (!alive(r.point_eff)) r.point_eff = spot_effect(s, r, false);
                // Limits the voice when spots are placed quickly. At one frame per call, a spot
                // placed within 90 calls of the last voice gets none.
                if (r.voice_wait < 0.0f) {
                    coach_cutin_voice(s, true, 0);
                    r.voice_wait = kVoiceWait;
                }
                // Silent while the wait is 60 or more, that is, together with the voice and for
                // about the first 30 frames after it.
                if (r.voice_wait < 60.0f) Replay_SeRegist(221);
                r.coach_refuse = -1.0f;
            } else if (where == 2) {
                refuse(&r.coach_refuse);
            }
        }
        // 3.
        r.voice_wait -= frame();
        if (r.coach_refuse >= 0.0f) r.coach_refuse -= frame();
    }
}

// ---- Display ----

void disp_point() {
    for (int k = 0; k < 4; k++) {
        const ASSIST_USER& u = as_p->user[k];
        if (u.kind != 1) continue;
        int style = -1;
        for (int s = 0; s < 2 && style < 0; s++) {
            const ASSIST_MANAGER& r = as_p->mgr[s];
            if (r.coach_user == k) {
                // Styles 3 to 5 belong to the coach and 0 to 2 to the manager. Here an active
                // tactic or spot wins over a refusal; for the manager the refusal wins, because a
                // press during a running area is refused and has to show.
                style = (r.tactics_time > 0.0f || r.point_time > 0.0f) ? 4 : r.coach_refuse > 0.0f ? 5 : 3;
            } else if (r.mgr_user == k) {
                style = r.mgr_refuse > 0.0f ? 2 : r.area_time > 0.0f ? 1 : 0;
            }
        }
        if (style >= 0) match_disp_as_point(k, style, u.pointer);
    }
}

void disp_entry(bool normal, const bool show[2], bool manager) {
    // Panels 0 and 1 are the manager and coach of side 0, panels 2 and 3 those of side 1.
    for (int panel = 0; panel < 4; panel++) {
        const int s = panel / 2;
        const bool is_mgr = (panel & 1) == 0;
        const ASSIST_MANAGER& r = as_p->mgr[s];
        const s32 user = is_mgr ? r.mgr_user : r.coach_user;
        if (!show[s] || user == -1) continue;
        if (!normal) {
            // In a scene only the supporter who is cheering gets a panel, and the third argument
            // stays true until ten swings are counted.
            if (is_mgr == manager) match_disp_as_entry_waza(s, user, r.shake_count < kShakeOk, manager);
            continue;
        }
        // The value is the percentage of time left, and stays 100 when nothing runs. A spot with
        // 60 of its 240 frames left gives 25; a running tactic takes precedence over a spot.
        int count = 0, value = 100;
        if (is_mgr) {
            count = r.area_stock;
            if (r.area_time > 0.0f) value = int(100.0f * r.area_time / f32(MM_getParam(2100)));
        } else {
            count = r.tactics_stock;
            if (r.tactics_time > 0.0f) value = int(100.0f * r.tactics_time / f32(MM_getParam(2099)));
            else if (r.point_time > 0.0f) value = int(100.0f * r.point_time / kPointTime);
        }
        match_disp_as_entry(panel, user, count, value);
    }
}

}  // namespace

ASSIST_WORK* as_p = &assist_work;
// Effects and the pitch hit test go through this table, so replacing its entries redirects them;
// AS_defaultServices() gives the values to restore.
AS_SERVICES as_services = kDefault;
AS_VOICE_LOG as_voice_log;

const AS_SERVICES& AS_defaultServices() { return kDefault; }

void AS_Init() {
    for (ASSIST_MANAGER& r : as_p->mgr) {
        r.mgr_user = -1;
        // Zeroed without destroying anything. This must precede the loop over the parts, whose
        // clean-up would otherwise act on leftover handles.
        r.area_eff = 0;
        r.coach_user = -1;
        r.point_eff = 0;
    }
    for (int part = 0; part < 4; part++) AS_Init(part, true);
    for (int k = 0; k < 4; k++) {
        ASSIST_USER& u = as_p->user[k];
        u.kind = 1;
        // Slots on sides 4 to 7 keep kind 1, the only kind that gets a pointer. If two slots chose
        // the same role, the higher slot takes it.
        switch (MatchSetting_GetSide(k)) {
        case 0:
        case 1: u.kind = 0; break;
        case 4: as_p->mgr[0].coach_user = k; break;
        case 6: as_p->mgr[1].coach_user = k; break;
        case 5: as_p->mgr[0].mgr_user = k; break;
        case 7: as_p->mgr[1].mgr_user = k; break;
        default: u.kind = 3; break;
        }
    }
}

// Resets one part for both sides: 0 swings, 1 recovery areas, 2 tactics, 3 marked spots. With
// `refill` false the remaining stock of areas or tactics is kept.
void AS_Init(int part, bool refill) {
    for (int s = 0; s < 2; s++) {
        ASSIST_MANAGER& r = as_p->mgr[s];
        switch (part) {
        case 0:
            r.shake_count = 0;
            r.shake_armed = 1;
            r.shake_time = 0.0f;
            r.shake_last[0] = r.shake_last[1] = 0.0f;
            break;
        case 1:
            if (refill) r.area_stock = kStock;
            r.area_time = -1.0f;
            effect_end_m_recover(s, r, false);
            r.mgr_refuse = -1.0f;
            break;
        case 2:
            r.tactics = 0;
            r.tactics_time = -1.0f;
            r.tactics_new = 0;
            if (refill) r.tactics_stock = kStock;
            break;
        case 3:
            r.point_time = -1.0f;
            kill(&r.point_eff);
            r.voice_wait = -1.0f;
            r.coach_refuse = -1.0f;
            break;
        default: break;
        }
    }
}

// Tactics and spots end without giving stock back, but a running area survives. Its effect is made
// anew, and the glows return when calc_m_recover() next finds players inside.
void AS_Restart() {
    AS_Init(2, false);
    AS_Init(3, false);
    if (match_mgr.state == MM_STATE_GOAL) return;
    for (int s = 0; s < 2; s++) {
        ASSIST_MANAGER& r = as_p->mgr[s];
        if (r.area_time <= 0.0f) continue;
        effect_end_m_recover(s, r, false);
        r.area_eff = area_effect(s, r, false);
    }
}

// Takes the effects away for a scene but keeps the times, from which AS_ComeScene() knows what to
// put back.
void AS_GoScene() {
    for (int s = 0; s < 2; s++) {
        ASSIST_MANAGER& r = as_p->mgr[s];
        if (r.area_time > 0.0f) effect_end_m_recover(s, r, false);
        if (r.point_time > 0.0f) kill(&r.point_eff);
    }
}

void AS_ComeScene() {
    for (int s = 0; s < 2; s++) {
        ASSIST_MANAGER& r = as_p->mgr[s];
        // The check for a live effect makes a repeated call harmless: no second effect is started
        // over the first.
        if (r.area_time > 0.0f && !alive(r.area_eff)) r.area_eff = area_effect(s, r, false);
        if (r.point_time > 0.0f && !alive(r.point_eff)) r.point_eff = spot_effect(s, r, false);
    }
}

void AS_Ctrl(bool play) {
    if (gate_closed()) return;
    if (!play) {
        bool manager = false;
        const int a = scene_side(&manager);
        if (a >= 0) ctrl_m_waza(a);
        return;
    }
    // Cleared before the state test, so no flag from play stays set while another state lets
    // control through.
    for (u8& f : match_info.ply_flag22) f = 0;
    if (match_mgr.state != MM_STATE_INPLAY) return;
    // Must come first, since the area and spot steps look up the pitch point under these pointers.
    set_user_info();
    ctrl_m_recover();
    ctrl_c_tactics();
    ctrl_c_point();
}

void AS_Disp(bool normal) {
    if (gate_closed() || fading()) return;
    if (normal) {
        const bool both[2] = {true, true};
        disp_entry(true, both, false);
        if (match_mgr.state == MM_STATE_INPLAY) disp_point();
        return;
    }
    bool manager = false;
    const int a = scene_side(&manager);
    if (a < 0) return;
    const bool show[2] = {a == 0, a == 1};
    disp_entry(false, show, manager);
}

bool AS_chkWazaShakeOk(u8 team) { return as_p->mgr[MM_getUiTm(team)].shake_count >= kShakeOk; }

// Records are indexed by screen side, so an internal team number is converted first; with
// t_is_side the number is used as it is.
int AS_getTactics(u8 t, bool t_is_side) { return as_p->mgr[t_is_side ? (t & 1) : MM_getUiTm(t)].tactics; }

bool AS_chkPoint(u8 team, float* out) {
    const ASSIST_MANAGER& r = as_p->mgr[MM_getUiTm(team)];
    // With no active spot `out` is left untouched, so the caller must check the result.
    if (r.point_time <= 0.0f) return false;
    for (int k = 0; k < 3; k++) out[k] = r.point_pos[k];
    return true;
}

void AS_playVoice(int side, int voice, bool steal, bool keep) {
    int ch = -1;
    // Three channels are shared. Without `steal` the first idle one is taken, and only if none is
    // idle does the loop below cut a voice off.
    if (!steal)
        for (int k = 0; k < 3 && ch < 0; k++)
            if (klvVcePlayChk(k) == 0) ch = k;
    if (ch < 0) {
        for (int k = 0; k < 3 && ch < 0; k++) {
            // A channel reporting 1 is not interrupted, even with `steal`. If all three do, the
            // voice is dropped and neither the log nor voice_as changes.
            if (klvVcePlayChk(k) == 1) continue;
            klvVceStop(k);
            ch = k;
        }
    }
    if (ch < 0) return;
    SNDVcePlay(voice, ch);
    SNDVceSetPan(ch, MM_getUiTm(u8(side)) == 0 ? -0.8f : 0.8f);
    if (keep) match_mgr.waza.voice_as = ch;
    as_voice_log = AS_VOICE_LOG{as_voice_log.num + 1, side, voice, ch};
}
