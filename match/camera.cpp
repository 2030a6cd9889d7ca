// Match camera. Positions are in the match world (x across the pitch, y along it, z up), angles in
// radians; time runs on the library's frame step, so the views keep their pace at 30 frames per
// second.
#include "match/camera.h"

#include <algorithm>
#include <cmath>

#include "app/appli.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/action.h"
#include "match/MatchSetting.h"
#include "match/ballctrl.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "wifi/wifi.h"

CAMERA_WORK camera;

namespace {

constexpr f32 kPi = 3.14159265f;

// Game parameter words.
enum : int {
    GP_FIELD_HALF_X = 3,
    GP_FIELD_HALF_Y = 4,
    GP_CAM_YAW = 42,
    GP_CAM_PITCH = 43,
    GP_CAM_FOV = 44,
    GP_CAM_GK_PITCH = 2657,  // then distance and height; free kick, corner and throw-in follow
    GP_CAM_FK_PITCH = 2660,
    GP_CAM_CK_PITCH = 2663,
    GP_CAM_TI_PITCH = 2666,
};

constexpr u32 APPF_GOAL_SCENE = 0x400000;  // the goal cut-scene runs: the camera stands still
constexpr u32 APPF2_PLAYER_EFF = 0x20000;  // player particle effects on

constexpr s32 kZoomTime = 1920;      // 60 frames
constexpr s32 kMatchupTime = 1280;   // 40 frames
constexpr s32 kGoalTime = 5760;      // 180 frames
constexpr s32 kGoalTurnFrom = 3840;  // the goal view turns only after 120 frames
constexpr f32 MOVE_SPEED = 4.0f;     // ready-to-battle pan, metres over its 60 frames
constexpr f32 kMinDist = 20.0f, kMaxDist = 35.0f;
constexpr u8 kNobody = 100;

f32 deg(f32 d) { return 2.0f * kPi * d / 360.0f; }
f32 param_deg(int n) { return deg(f32(MM_getParam(n))); }
f32 param_m(int n) { return f32(MM_getParam(n)) / 100.0f; }

// The library target and eye as they were at the start of the frame.
f32 before_pos_trg[3], before_pos_cam[3];
// The broadcast target's smoothing: the goal it saw last and its smoothed step.
f32 trg_last_pos[3], cam_smt_spd;
f32 field_szx_harf = 34.0f;
// Zoom-ups and the goal view: start and end distance, yaw and pitch.
f32 sta_len, sta_angh, sta_angz, end_len, end_angh, end_angz;
f32 sta_trg[3];
// Ready-to-battle pan and match-up view.
f32 start_pos[3], end_pos[3], cam_len;

f32 frames() { return klvwk.frames_f; }

_PWORK* ball() { return &pwk[1]; }

_PWORK* main_player(u8 team) {
    team &= 1;
    return get_pw(u8(team * 11 + match_info.main_pl[team] % 11));
}

bool by_controller(const _PWORK* p) { return p != nullptr && p->user < 4; }

bool restart_running() { return MM_chkSetPlayState(match_mgr.state); }

// A player's chest, where the zoom-ups look.
void chest(const _PWORK* p, f32* out) {
    out[0] = p->pos[0];
    out[1] = p->pos[1];
    out[2] = p->pos[2] + 0.6f * p->height;
}

void set_kind2(CTRL_PARAM& c, const f32* trg, f32 dist, f32 yaw, f32 pitch) {
    c.kind = 2;
    c.v[0] = trg[0], c.v[1] = trg[1], c.v[2] = trg[2];
    c.v[3] = dist, c.v[4] = yaw, c.v[5] = pitch;
}

void set_kind0(CTRL_PARAM& c, const f32* trg, const f32* eye) {
    c.kind = 0;
    c.v[0] = trg[0], c.v[1] = trg[1], c.v[2] = trg[2];
    c.v[3] = eye[0], c.v[4] = eye[1], c.v[5] = eye[2];
}

// The library camera as it stands: target, distance, yaw, pitch.
void keep_library(CTRL_PARAM& c) { set_kind2(c, klvwk.cam_trg, klvwk.cam_dist, klvwk.cam_yaw, klvwk.cam_pitch); }

f32 len3(const f32* a, const f32* b) { return klvCalLen3d(a, b); }

// Distance, yaw and pitch of the eye-to-target line.
void angles(const f32* eye, const f32* trg, f32* dist, f32* yaw, f32* pitch) {
    const f32 dx = trg[0] - eye[0], dy = trg[1] - eye[1], dz = trg[2] - eye[2];
    *dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    *yaw = std::atan2(dy, dx);
    *pitch = std::atan2(dz, std::sqrt(dx * dx + dy * dy));
}

// Corner regions: 0 x > 0, y <= 0; 1 x <= 0, y <= 0; 2 x > 0, y > 0; 3 x <= 0, y > 0.
int corner_region(const f32* pos) { return (pos[0] > 0.0f ? 0 : 1) + (pos[1] > 0.0f ? 2 : 0); }

void show_all_props() {
    MAPHideNode(false);
    MAPHideCornerKickNode(false, -1);
    MAPHideFreeKickNode(false, 0);
    MAPHideFreeKickNode(false, 1);
    MAPHideThrowinNode(false, -1);
}

// ---- Open play ----

// The slack around a controlled player along the pitch: 2 at the far touch line, 4 at the near one.
f32 cal_asobi(f32 x) { return 2.0f + std::fabs(x - field_szx_harf) / field_szx_harf; }

// Moves cur toward goal, faster the faster the goal moves.
void cam_pos_smooth(f32* cur, const f32* goal, s32 ball_state) {
    // 1.
    if (camera.cut) {
        klvVecCpy(cur, goal);
        klvVecCpy(trg_last_pos, goal);
        return;
    }
    // 2. The keeper holds the ball: a fixed blend per call.
    if (ball_state == MI_STATE_KEEPER) {
        for (int k = 0; k < 3; k++) cur[k] = trg_last_pos[k] + 0.2f * (goal[k] - trg_last_pos[k]);
        klvVecCpy(trg_last_pos, cur);
        return;
    }
    // 3.
    const f32 f = frames();
    const f32 v = f > 0.0f ? len3(goal, trg_last_pos) / f : 0.0f;
    klvVecCpy(trg_last_pos, goal);
    const f32 d = len3(cur, goal);
    if (d < 0.0001f) return;
    f32 k = 0.07f;
    if (v > 0.2f) k += (d > 5.0f ? 10.0f : 4.0f) * (v - 0.2f) / 0.2f;
    k = std::min(k, 6.0f);
    if (v > 0.4f || ball_state == MI_STATE_SHOOT || ball_state == MI_STATE_WAZASHOOT) k = 6.0f;
    const f32 want = std::min(k * d * f, d);
    const f32 rate = std::min(0.8f * f * k, 1.0f);
    cam_smt_spd += rate * (want - cam_smt_spd);
    cam_smt_spd = std::min(cam_smt_spd, std::min(1.3f * k * d * f, d));
    const f32 s = cam_smt_spd / d;
    for (int i = 0; i < 3; i++) cur[i] += (goal[i] - cur[i]) * s;
}

// The ball view of slow motion.
void ctrl_normal_field_ball(CTRL_PARAM& c) {
    set_kind2(c, ball()->pos, 15.0f, param_deg(GP_CAM_YAW), param_deg(GP_CAM_PITCH));
    camera.mode = CAMERA_MODE_NORMAL;
}

// The broadcast view: from the side at the parameters' yaw and pitch, far enough back to frame the
// ball and the controlled players.
void ctrl_normal_field_normal_II(CTRL_PARAM& c) {
    const _PWORK* b = ball();
    // 1.
    f32 goal[3] = {b->pos[0], b->pos[1], 0.5f * b->pos[2]};
    if (match_info.mi_state == MI_STATE_DRIBBLE) {
        const _PWORK* m = main_player(match_info.off_tm);
        if (m != nullptr && m->act == ACT_TECH_ROLL && m->cam_flag) goal[0] = m->pos[0], goal[1] = m->pos[1];
    }
    goal[0] = std::clamp(goal[0], -50.0f, 50.0f);
    goal[1] = std::clamp(goal[1], -45.0f, 45.0f);
    // 2-3. The half field of view is taken in whole degrees.
    const f32 half = deg(f32(klvwk.cam_fov / 2));
    const f32 tan_phi = klvwk.aspect * std::tan(half);  // tan of the horizontal half angle
    f32 want = kMinDist;
    for (int u = 0; u < 4; u++) {
        const _PWORK* p = get_user_pw(u8(u));
        if (p == nullptr) continue;
        const f32 a = cal_asobi(p->pos[0]);
        for (f32 s : {-1.0f, 1.0f}) {
            const f32 py = p->pos[1] + s * a;
            if (tan_phi > 0.0f) want = std::max(want, (p->pos[0] - b->pos[0]) + std::fabs(py - b->pos[1]) / tan_phi);
        }
    }
    want = std::min(want, kMaxDist);
    // 4.
    cam_pos_smooth(klvwk.cam_trg, goal, match_info.mi_state);
    // 5.
    const f32 dist = klvwk.cam_dist;
    klvwk.cam_dist = camera.cut ? want : dist + 0.06f * frames() * (want - dist);
    // 6.
    klvwk.cam_yaw = param_deg(GP_CAM_YAW);
    klvwk.cam_pitch = param_deg(GP_CAM_PITCH);
    klvCamCalCam();
    keep_library(c);
    camera.smooth2 = 1;
}

void ctrl_normal_field(CTRL_PARAM& c) {
    camera.zoom_time = 0;
    if (match_mgr.slow_on || match_mgr.slow_timer > 0.0f) ctrl_normal_field_ball(c);
    else ctrl_normal_field_normal_II(c);
    MAPHideNode(true);
    MAPHideCornerKickNode(false, -1);
    MAPHideFreeKickNode(false, 0);
    MAPHideFreeKickNode(false, 1);
    MAPHideThrowinNode(false, -1);
}

void advance_zoom(s32 most) { camera.zoom_time = std::min(camera.zoom_time + klvwk.frame_step, most); }

// Eased angles: start + r times the wrapped difference, wrapped.
void eased_angles(f32 r, f32* yaw, f32* pitch) {
    *yaw = klvCalRegularAng(sta_angh + r * klvCalRegularAng(end_angh - sta_angh));
    *pitch = klvCalRegularAng(sta_angz + r * klvCalRegularAng(end_angz - sta_angz));
}

// Closes in on a player over 60 frames.
void ctrl_normal_zoomup(CTRL_PARAM& c, const _PWORK* p) {
    f32 trg[3];
    chest(p, trg);
    if (camera.zoom_time == 0) {
        angles(before_pos_cam, trg, &sta_len, &sta_angh, &sta_angz);
        end_len = 6.0f;
        end_angh = sta_angh;
        end_angz = deg(-10.0f);
    }
    advance_zoom(kZoomTime);
    const f32 t = f32(camera.zoom_time) / f32(kZoomTime);
    const f32 r = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    f32 yaw, pitch;
    eased_angles(r, &yaw, &pitch);
    set_kind2(c, trg, sta_len + r * (end_len - sta_len), yaw, pitch);
    camera.cut = 1;
    camera.mode = CAMERA_MODE_NORMAL;
}

// Ready to battle: the eye stays, the target pans from the move's user toward his opponent.
void ctrl_normal_zoomup_rtb(CTRL_PARAM& c, const _PWORK* user, const _PWORK* opp) {
    if (camera.zoom_time == 0) {
        chest(user, start_pos);
        chest(opp, end_pos);
        cam_len = len3(start_pos, end_pos);
    }
    advance_zoom(kZoomTime);
    const f32 s = std::min(MOVE_SPEED * f32(camera.zoom_time) / f32(kZoomTime), cam_len);
    f32 trg[3];
    for (int k = 0; k < 3; k++) trg[k] = start_pos[k] + (cam_len > 0.0f ? s * (end_pos[k] - start_pos[k]) / cam_len : 0.0f);
    set_kind0(c, trg, before_pos_cam);
    camera.cut = 1;
    camera.mode = CAMERA_MODE_NORMAL;
}

// The match-up: the camera swings to the side of the two players and frames both over 40 frames.
void ctrl_normal_zoomup_matchup(CTRL_PARAM& c, const _PWORK* user, const _PWORK* opp) {
    if (camera.zoom_time == 0) {
        f32 o[3];
        chest(user, start_pos);
        chest(opp, o);
        for (int k = 0; k < 3; k++) end_pos[k] = 0.5f * (start_pos[k] + o[k]);
        sta_len = klvwk.cam_dist, sta_angh = klvwk.cam_yaw, sta_angz = klvwk.cam_pitch;
        end_len = 10.0f;
        end_angz = sta_angz;
        const f32 side = match_info.off_tm == 0 ? deg(90.0f) : deg(-90.0f);
        end_angh = klvCalRegularAng(klvCalAng2d(user->pos, opp->pos) + side);
        if (end_angh < 0.0f) end_angh += 2.0f * kPi;
    }
    advance_zoom(kMatchupTime);
    const f32 s = std::sin(kPi / 2.0f * f32(camera.zoom_time) / f32(kMatchupTime));
    f32 trg[3];
    for (int k = 0; k < 3; k++) trg[k] = start_pos[k] + s * (end_pos[k] - start_pos[k]);
    // The yaw's difference is not wrapped: the swing may take the long way round.
    set_kind2(c, trg, sta_len + s * (end_len - sta_len), klvCalRegularAng(sta_angh + s * (end_angh - sta_angh)),
              klvCalRegularAng(sta_angz + s * (end_angz - sta_angz)));
    camera.cut = 1;
    camera.mode = CAMERA_MODE_NORMAL;
}

// The goal: the target runs into the goal mouth in 60 frames, the camera draws back over 180 and
// turns to face the goal in the last 60.
void ctrl_normal_goal(CTRL_PARAM& c) {
    const f32 sign = match_info.dir_sign[match_mgr.setplay_team & 1][3];  // the conceding side's own goal
    const f32 goal[3] = {0.0f, sign * param_m(GP_FIELD_HALF_Y), 0.0f};
    if (camera.zoom_time == 0) {
        klvVecCpy(sta_trg, before_pos_trg);
        sta_len = klvwk.cam_dist, sta_angh = klvwk.cam_yaw, sta_angz = klvwk.cam_pitch;
        end_len = 10.0f;
        end_angz = deg(-10.0f);
        end_angh = sign > 0.0f ? deg(120.0f) : deg(-120.0f);
    }
    advance_zoom(kGoalTime);
    const f32 zt = f32(camera.zoom_time);
    const f32 t = 1.0f - std::min(zt / f32(kZoomTime), 1.0f);
    const f32 w = 1.0f - t * t;
    f32 trg[3];
    for (int k = 0; k < 3; k++) trg[k] = sta_trg[k] + w * (goal[k] - sta_trg[k]);
    const f32 q = 1.0f - zt / f32(kGoalTime);
    const f32 dist = sta_len + (1.0f - q * q) * (end_len - sta_len);
    const f32 u = 1.0f - std::max(zt - f32(kGoalTurnFrom), 0.0f) / f32(kZoomTime);
    f32 yaw, pitch;
    eased_angles(1.0f - u * u * u, &yaw, &pitch);
    set_kind2(c, trg, dist, yaw, pitch);
    camera.cut = 1;
    camera.mode = CAMERA_MODE_NORMAL;
}

void ctrl_normal(CTRL_PARAM& c) {
    const MATCH_MGR& m = match_mgr;
    const QX_WAZA_DATA& w = m.waza;
    const bool pair = w.user != nullptr && w.target != nullptr;
    // 1.
    if (m.state == MM_STATE_MATCHUP || (m.state == MM_STATE_WAZAPFM && m.step >= 95 && m.step <= 97)) {
        if (pair) return ctrl_normal_zoomup_matchup(c, w.user, w.target);
        return ctrl_normal_field(c);
    }
    // 2.
    if (m.state == MM_STATE_WAZAPFM || m.state == MM_STATE_WAZARETURN) {
        if (w.waza_id == -1 || w.user == nullptr) return ctrl_normal_field(c);
        if (m.state == MM_STATE_WAZAPFM && ((m.step >= 7 && m.step <= 89) || w.phase >= 3) && pair)
            return ctrl_normal_zoomup_rtb(c, w.user, w.target);
        return ctrl_normal_zoomup(c, w.user);
    }
    // 3.
    if (m.state == MM_STATE_STOPPAGE) {
        if (m.next_state == MM_STATE_GOAL) return ctrl_normal_goal(c);
        if (m.waza_after && w.user != nullptr) return ctrl_normal_zoomup(c, w.user);
        return ctrl_normal_field(c);
    }
    // 4.
    if (m.state == MM_STATE_GKWAZA) {
        if (const _PWORK* gk = get_gk_pw(u8(1 - (match_info.off_tm & 1)))) return ctrl_normal_zoomup(c, gk);
        return ctrl_normal_field(c);
    }
    // 5.
    if (m.state == MM_STATE_GOAL) return ctrl_normal_goal(c);
    // 6.
    ctrl_normal_field(c);
}

// Mode 1: open play; the kick-off's mode ends with the kick-off.
void ctrl_kickoff(CTRL_PARAM& c) {
    ctrl_normal(c);
    if (!restart_running()) camera.mode = CAMERA_MODE_NORMAL;
}

// Mode 7: circles the scorer at half a degree per frame.
void ctrl_goal_orbit(CTRL_PARAM& c) {
    const _PWORK* p = get_pw(u8(match_mgr.goal_player < MI_PLAYERS ? match_mgr.goal_player : 0));
    const f32 trg[3] = {p->pos[0], p->pos[1], 0.5f * p->height};
    const f32 yaw = camera.cut ? klvCalRegularAng(p->dir + deg(145.0f)) : klvCalRegularAng(klvwk.cam_yaw + deg(0.5f));
    set_kind2(c, trg, 12.0f, yaw, deg(-5.0f));
}

// ---- Close restart views ----

// Behind the taker, looking where he faces: the view's pitch, distance and height parameters.
void close_view(CTRL_PARAM& c, const _PWORK* taker, int pitch_word) {
    const f32 trg[3] = {ball()->pos[0], ball()->pos[1], param_m(pitch_word + 2)};
    set_kind2(c, trg, param_m(pitch_word + 1), taker->dir, param_deg(pitch_word));
}

// After the restart: the picture holds on the ball from where the eye stands.
void hold_view(CTRL_PARAM& c) { set_kind0(c, ball()->pos, klvwk.cam_eye); }

// A change of the close flag cuts.
void set_close(u8& flag, bool on) {
    if (flag != u8(on)) camera.cut = 1;
    flag = u8(on);
}

void back_to_play(CTRL_PARAM& c) {
    camera.mode = CAMERA_MODE_NORMAL;
    ctrl_normal(c);
}

bool stadium_8() { return cur_mapl == 8; }

// Goal kick: the close view only for a keeper a controller plays.
void ctrl_goalkick(CTRL_PARAM& c) {
    const _PWORK* gk = get_gk_pw(match_mgr.setplay_team & 1);
    if (restart_running()) {
        set_close(camera.close_view, by_controller(gk));
        if (camera.cut) camera.hold_time = 30.0f;
        const u8 team = gk != nullptr ? gk->team & 1 : match_mgr.setplay_team & 1;
        MAPHideNode(false);
        MAPHideCornerKickNode(false, -1);
        MAPHideThrowinNode(false, -1);
        MAPHideFreeKickNode(false, 1 - team);
        MAPHideFreeKickNode(true, team);
        if (camera.close_view) {
            app_wk.flag2 &= ~APPF2_PLAYER_EFF;
            return close_view(c, gk, GP_CAM_GK_PITCH);
        }
        return ctrl_normal(c);
    }
    if (camera.close_view) {
        camera.hold_time -= frames();
        if (match_info.mi_state != MI_STATE_PASS && camera.hold_time > 0.0f) return hold_view(c);
    }
    app_wk.flag2 |= APPF2_PLAYER_EFF;
    back_to_play(c);
}

// Free kick: the taker is the attacking main player while the restart runs, then the ball's last
// toucher; the close view holds through his shot.
void ctrl_freekick(CTRL_PARAM& c) {
    if (restart_running()) {
        const _PWORK* taker = main_player(match_info.off_tm);
        set_close(camera.close_view2, by_controller(taker));
        if (camera.cut) camera.close_view = taker->ply_no;
        const u8 team = taker->team & 1;
        MAPHideNode(false);
        MAPHideFreeKickNode(false, 1 - team);
        MAPHideFreeKickNode(true, team);
        if (stadium_8()) {
            MAPHideThrowinNode(false, -1);
            MAPHideCornerKickNode(false, -1);
        } else {
            hide_node_throwin(ball()->pos);
            MAPHideCornerKickNode(true, corner_region(ball()->pos));
        }
        if (is_wifi_key()) camera.cut = 1;  // both consoles place the camera alike
        if (camera.close_view2) return close_view(c, taker, GP_CAM_FK_PITCH);
        return ctrl_normal(c);
    }
    if (camera.close_view2 && match_info.mi_state == MI_STATE_SHOOT && ball()->ball_kicker == camera.close_view)
        return hold_view(c);
    back_to_play(c);
}

void ctrl_cornerkick(CTRL_PARAM& c) {
    if (!restart_running()) return back_to_play(c);
    const _PWORK* taker = main_player(match_info.off_tm);
    set_close(camera.close_view, by_controller(taker));
    MAPHideNode(false);
    MAPHideFreeKickNode(false, 0);
    MAPHideFreeKickNode(false, 1);
    MAPHideThrowinNode(false, -1);
    MAPHideCornerKickNode(true, corner_region(ball()->pos));
    if (camera.close_view) return close_view(c, taker, GP_CAM_CK_PITCH);
    ctrl_normal(c);
}

// Penalty: always from behind the spot, without parameters; after the kick it holds until the
// ball bounces off something.
void ctrl_penaltykick(CTRL_PARAM& c) {
    if (restart_running()) {
        if (camera.cut) {
            camera.close_view = main_player(match_info.off_tm)->ply_no;
            camera.close_view2 = 1;
        }
        show_all_props();
        const f32* at = match_mgr.setplay_pos;
        const bool near_half = at[1] <= 0.0f;
        const f32 trg[3] = {at[0] + (near_half ? 1.0f : -1.0f), at[1], 1.0f};
        return set_kind2(c, trg, 12.0f, deg(near_half ? -95.0f : 85.0f), deg(-5.0f));
    }
    if (match_info.mi_state == MI_STATE_SHOOT && !(bctrl_chk_bound() && bctrl_get_bound_material() != 0))
        return hold_view(c);
    back_to_play(c);
}

void ctrl_throwin(CTRL_PARAM& c) {
    if (!restart_running()) return back_to_play(c);
    const _PWORK* b = ball();
    const _PWORK* taker =
        camera.cut || b->ball_kicker == kNobody ? main_player(match_info.off_tm) : get_pw(b->ball_kicker);
    set_close(camera.close_view, by_controller(taker));
    MAPHideNode(stadium_8() && b->pos[0] > 0.0f);
    MAPHideFreeKickNode(false, 0);
    MAPHideFreeKickNode(false, 1);
    MAPHideCornerKickNode(true, corner_region(b->pos));
    hide_node_throwin(b->pos);
    if (is_wifi_key()) camera.cut = 1;
    if (camera.close_view) return close_view(c, taker, GP_CAM_TI_PITCH);
    ctrl_normal(c);
}

// ---- CameraCtrl's steps ----

// 2. The camera stands still at the end of a period, while players must stand still (a goal being
// played excepted) and while the goal cut-scene runs.
bool standing_still() {
    const MATCH_MGR& m = match_mgr;
    if (m.state >= MM_STATE_FULLTIME && m.state <= MM_STATE_FORCEDEND && m.state_ready) return true;
    const bool goal = m.state == MM_STATE_GOAL || (m.state == MM_STATE_STOPPAGE && m.next_state == MM_STATE_GOAL);
    if (MM_chkNoMoveMode() && !goal) return true;
    return (app_wk.flag & APPF_GOAL_SCENE) != 0;
}

// 4.
void run_view(CTRL_PARAM& c) {
    switch (camera.mode) {
    case CAMERA_MODE_KICKOFF: return ctrl_kickoff(c);
    case CAMERA_MODE_GOALKICK: return ctrl_goalkick(c);
    case CAMERA_MODE_FREEKICK: return ctrl_freekick(c);
    case CAMERA_MODE_CORNER: return ctrl_cornerkick(c);
    case CAMERA_MODE_PENALTY: return ctrl_penaltykick(c);
    case CAMERA_MODE_THROWIN: return ctrl_throwin(c);
    case CAMERA_MODE_GOAL: return ctrl_goal_orbit(c);
    default: return ctrl_normal(c);
    }
}

// 5.
void apply(const CTRL_PARAM& c) {
    klvwk.cam_trg[0] = c.v[0], klvwk.cam_trg[1] = c.v[1], klvwk.cam_trg[2] = c.v[2];
    if (c.kind == 2) {
        klvwk.cam_dist = c.v[3], klvwk.cam_yaw = c.v[4], klvwk.cam_pitch = c.v[5];
        klvCamCalCam();
    } else {
        klvwk.cam_eye[0] = c.v[3], klvwk.cam_eye[1] = c.v[4], klvwk.cam_eye[2] = c.v[5];
        klvCamCalAng();
    }
}

f32 step_limit() {
    const s32 s = match_mgr.state;
    const bool fast = s == MM_STATE_MATCHUP || s == MM_STATE_WAZAPFM || s == MM_STATE_WAZARETURN;
    return (fast ? 0.75f : 0.4f) * frames();
}

// p moves from `from` by at most lim; the length it wanted.
f32 limit_move(f32* p, const f32* from, f32 lim) {
    const f32 d = len3(p, from);
    if (d > lim && d > 0.0f)
        for (int k = 0; k < 3; k++) p[k] = from[k] + (p[k] - from[k]) * lim / d;
    return d;
}

// The speed limit that keeps the zoom in step with the target's move.
void move_smooth2() {
    const f32 lim = step_limit();
    const f32 d0 = len3(before_pos_trg, before_pos_cam);
    f32 ratio = 1.0f;
    const f32 d = limit_move(klvwk.cam_trg, before_pos_trg, lim);
    if (d > lim && lim > 0.0f) {
        ratio = d / lim;
        klvCamCalCam();
    }
    const f32 dist = klvwk.cam_dist;
    if (d0 != dist) {
        const f32 step = std::fabs(dist - d0) / ratio;
        klvwk.cam_dist = dist > d0 ? std::min(d0 + step, dist) : std::max(d0 - step, dist);
        klvCamCalCam();
    }
}

// 6.
void limit_speed() {
    if (camera.smooth2) return move_smooth2();
    const f32 lim = step_limit();
    limit_move(klvwk.cam_trg, before_pos_trg, lim);
    limit_move(klvwk.cam_eye, before_pos_cam, lim);
    klvCamCalAng();
}

// 7. The shaken position stays: the next frame starts from it.
void shake() {
    if (camera.shake_time < 0.0f) return;
    const f32 o = (klvwk.frame_count % 4) < 2 ? 0.2f : -0.2f;
    for (int k = 0; k < 2; k++) klvwk.cam_eye[k] += o, klvwk.cam_trg[k] += o;
    camera.shake_time -= frames();
    klvCamCalAng();
}

}  // namespace

void CameraInit() {
    camera = CAMERA_WORK{};
    field_szx_harf = param_m(GP_FIELD_HALF_X);
    if (field_szx_harf <= 0.0f) field_szx_harf = 34.0f;
    klvVecCpy(trg_last_pos, klvwk.cam_trg);
    cam_smt_spd = 0.0f;
    app_wk.flag2 |= APPF2_PLAYER_EFF;
    CameraRestart();
}

void CameraRestart() {
    switch (match_mgr.state) {
    case MM_STATE_KICKOFF: camera.mode = CAMERA_MODE_KICKOFF; break;
    case MM_STATE_THROWIN: camera.mode = CAMERA_MODE_THROWIN; break;
    case MM_STATE_CORNERKICK: camera.mode = CAMERA_MODE_CORNER; break;
    case MM_STATE_GOALKICK: camera.mode = CAMERA_MODE_GOALKICK; break;
    case MM_STATE_FREEKICK: camera.mode = CAMERA_MODE_FREEKICK; break;
    case MM_STATE_PENALTYKICK: camera.mode = CAMERA_MODE_PENALTY; break;
    case MM_STATE_GOAL: camera.mode = CAMERA_MODE_GOAL; break;
    default: camera.mode = CAMERA_MODE_NORMAL; break;
    }
    camera.cut = 1;
    camera.shake_time = -1.0f;
    show_all_props();
}

void CameraCtrl(bool draw_pass) {
    if (draw_pass) return;
    // 1.
    klvVecCpy(before_pos_trg, klvwk.cam_trg);
    klvVecCpy(before_pos_cam, klvwk.cam_eye);
    // 2.
    if (standing_still()) return;
    // 3.
    klvwk.cam_fov = MM_getParam(GP_CAM_FOV);
    camera.smooth2 = 0;
    if (camera.mode != CAMERA_MODE_NORMAL) camera.zoom_time = 0;
    // 4-5.
    CTRL_PARAM c{};
    run_view(c);
    apply(c);
    // 6-7.
    if (!camera.cut) limit_speed();
    shake();
    // 8.
    if (camera.cut) {
        klvCalCamMat();
        camera.cut = 0;
    }
    appCameraPlaced();
}

void CameraGoScene() {}

void camera_count_reset() {
    camera.zoom_time = 0;
    klvVecCpy(before_pos_trg, klvwk.cam_trg);
    klvVecCpy(before_pos_cam, klvwk.cam_eye);
}

void CameraCrash() { camera.shake_time = 24.0f; }

bool CameraChkFps() {
    switch (camera.mode) {
    case CAMERA_MODE_PENALTY: return true;
    case CAMERA_MODE_GOALKICK:
    case CAMERA_MODE_CORNER:
    case CAMERA_MODE_THROWIN: return camera.close_view != 0;
    case CAMERA_MODE_FREEKICK: return camera.close_view2 != 0;
    default: return false;
    }
}

int CameraGetMode() { return camera.mode; }

u32 CreateHerotimeLine() { return klvEffCreate("SCREEN_HEROTIME_LITE", klvwk.cam_yaw, klvwk.cam_eye); }

void DestroyHerotimeLine(u32 handle) {
    if (klvEffIsEnable(handle)) klvEffDestroy(handle);
}

// Like the corner regions, with x = 0 counted positive; some stadiums hide all their throw-in props.
void hide_node_throwin(const float* pos) {
    if (cur_mapl == 2 || cur_mapl == 4 || cur_mapl == 7) return MAPHideThrowinNode(true, -1);
    MAPHideThrowinNode(true, (pos[0] >= 0.0f ? 0 : 1) + (pos[1] > 0.0f ? 2 : 0));
}

void hide_node_cornerkick(const float* pos) { MAPHideCornerKickNode(true, corner_region(pos)); }
