// Penalty shoot-out program.
#include "match/PltyShootout.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/appli.h"
#include "app/data.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/PostEffect.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "colli/Vec3D.h"
#include "colli/phys_net.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "platform/nw4r/g3d/g3d.h"
#include "match/PlayerDef.h"
#include "match/PsoResult.h"
#include "match/PsoShoot.h"
#include "match/ballctrl.h"
#include "match/gui_goal.h"
#include "match/gui_hooks.h"
#include "match/input.h"
#include "match/match_entry.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "scene/MenuPKKickerSelect.h"

// Runs a penalty shoot-out from kicker order to final result, with all its state in the one buffer
// this pointer holds. The data step allocates and zeroes the buffer and sets the loader that
// builds the score board, so both must be done before the start step. On each frame the logic step
// runs the current scene through a table, then the ball, goal net, cut-ins and board. A kick
// passes through scenes 1 to 7; the rules then either send it back to scene 1 or on to the ending.
// Clean-up clears the pointer, which stops further logic and drawing.
PKMAPBUFF* pMapTemp = nullptr;

namespace {

constexpr int BALL_MODEL = 3889;
constexpr u32 LOADCACHE_BALL = 163840;
constexpr u32 LOADCACHE_MATCH = 258048;
constexpr u32 LOADCACHE_STADIUM = 262144;
constexpr f32 kPi = 3.14159265f;
constexpr f32 NET_Y = 47.25f;

// Game parameter words of the shoot-out (Penalty kick words are in match/PsoShoot.h).
enum : int {
    PRM_DECIDE = 287,
    PRM_TEAM_VOICE = 288,
    PRM_PREVIEW_TIME = 289,
    PRM_PREVIEW_HEIGHT = 290,
    PRM_PREVIEW_DIST0 = 291,
    PRM_PREVIEW_DIST1 = 292,
    PRM_PREVIEW_A0 = 293,
    PRM_PREVIEW_A1 = 294,
    PRM_PREVIEW_B0 = 295,
    PRM_PREVIEW_B1 = 296,
    PRM_REACT_TIME = PSO_PRM_REACT_TIME,
    PRM_REACT_HEIGHT = PSO_PRM_REACT_HEIGHT,
    PRM_REACT_SIDE = PSO_PRM_REACT_SIDE,
    PRM_REACT_FWD = PSO_PRM_REACT_FWD,
    PRM_FOV = PSO_PRM_FOV,
    PRM_GOAL_MOUTH = 286,
};

// Seconds covered by this frame: frames_f of 2 gives 2 / 60 = 0.033. Scene timers count in these
// seconds, so they hold their length when frames are skipped.
f32 dt() { return klvwk.frames_f / 60.0f; }
// Parameter words are whole numbers, and the helper picks the unit: hundredths here (250 gives
// 2.5), thousandths in prm_s (1500 gives 1.5 seconds), degrees to radians in prm_rad (90 gives
// 1.5708). Reading a word through the wrong helper puts it out by a factor of ten or more.
f32 prm_m(int n) { return f32(MM_getParam(n)) / 100.0f; }
f32 prm_s(int n) { return f32(MM_getParam(n)) / 1000.0f; }
f32 prm_rad(int n) { return f32(MM_getParam(n)) * kPi / 180.0f; }

bool changing() { return (app_wk.flag & APPF_MCHG) != 0; }
bool fading() { return CrossFade_IsFade(); }

// Gives null for a side other than 0 or 1 and for a list that is not loaded, so callers test the
// result before indexing it.
const PLAYER_DEF* side_list(int side) {
    if (side < 0 || side > 1 || app_wk.plydef_list[side] == nullptr) return nullptr;
    return reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[side]);
}

// A null character or a height of zero or less counts as 1.8, so camera distances multiplied by
// this never collapse to zero.
f32 chr_size(const _PWORK* p) { return p != nullptr && p->height > 0.0f ? p->height : 1.8f; }
f32 chr_scale(_PWORK* p) {
    const _PDISP* d = p != nullptr ? pw_get_pdisp(p) : nullptr;
    return d != nullptr ? d->scale[2] : 1.0f;
}

// Takes the pointer by reference and nulls it, so freeing twice is harmless. SetNextPlayer relies
// on this for the first kick, when no character exists yet.
void free_chr(_PWORK*& p) {
    if (p != nullptr) pw_free(p);
    p = nullptr;
}

// The match's carried-over scene object (its light and fog) is held back while the stadium's own
// scene animation plays behind the kicker order and the end.
void hold_back_scene() {
    PKMAPBUFF* w = pMapTemp;
    // This runs at the start and again after the last kick. The test on carried keeps a second
    // call from overwriting an object that is still held, which would lose the only pointer to it.
    if ((app_wk.flag & APPF_MAP_SCNANM) && app_wk.scn_anm != nullptr && w->carried == nullptr) {
        w->carried = app_wk.scn_anm;
        app_wk.scn_anm = nullptr;
    }
    MDLSet_AnmScn(cur_mapl, false);
    w->scene_obj_saved = 1;
}

void drop_scene_anm() { MDLClear_AnmScn(); }

void give_back_scene() {
    PKMAPBUFF* w = pMapTemp;
    // The stadium's animation is cleared before the carried object goes back into app_wk, so the
    // clear is not run with the restored object in place. With nothing saved or carried the
    // function does nothing, which lets step_end call it whatever scene the program ends in.
    if (w->scene_obj_saved && (app_wk.flag & APPF_MAP_SCNANM)) drop_scene_anm();
    w->scene_obj_saved = 0;
    if (w->carried == nullptr) return;
    app_wk.scn_anm = static_cast<nw4r::g3d::AnmScn*>(w->carried);
    w->carried = nullptr;
    app_wk.flag |= u32(APPF_SCN_DIRLIGHT) | u32(APPF_MAP_SCNANM);
    app_wk.flag &= ~APPF_MAP_SCNANM_SET;
}

// ---- Scenes ----

void Scene_KickerSelect(PKMAPBUFF* w);
void Scene_PreKickerPreview(PKMAPBUFF* w);
void Scene_KickerPreview(PKMAPBUFF* w);
void Scene_PreWhistle(PKMAPBUFF* w);
void Scene_Whistle(PKMAPBUFF* w);
void Scene_PrePK(PKMAPBUFF* w);
void Scene_PK(PKMAPBUFF* w);
void Scene_PostPK(PKMAPBUFF* w);
void Scene_Finish(PKMAPBUFF* w);
void Scene_SelectReturn(PKMAPBUFF* w);

// Indexed by PKMAPBUFF::scene, so the order must match the numbers passed to go(): 0 is the kicker
// order, 1 to 7 one kick, 8 the ending and 9 the menu after it.
void (*const SceneTbl[10])(PKMAPBUFF*) = {
    Scene_KickerSelect, Scene_PreKickerPreview, Scene_KickerPreview, Scene_PreWhistle, Scene_Whistle,
    Scene_PrePK,        Scene_PK,               Scene_PostPK,        Scene_Finish,     Scene_SelectReturn,
};

// Every scene change goes through here because the timer must restart at zero: Scene_KickerPreview
// takes a timer of exactly 0 as its first frame. The trace is written only when the number really
// changes.
void go(PKMAPBUFF* w, int scene) {
    if (scene != w->scene) MatchEntry_ShootoutTrace("scene", scene, w->kicks, w->goals[0], w->goals[1]);
    w->scene = scene;
    w->scene_timer = 0.0f;
}

void Scene_KickerSelect(PKMAPBUFF* w) {
    // Non-zero means the order is still being chosen. After 4 seconds voice 121 plays once; the
    // timer is then set to -1, which fails the test for zero or more and so keeps it from
    // repeating.
    if (MenuPKKickerSelect_Exec() != 0) {
        if (w->scene_timer >= 0.0f) {
            w->scene_timer += dt();
            if (w->scene_timer > 4.0f) {
                PsoCommentVoice(121);
                w->scene_timer = -1.0f;
            }
        }
        return;
    }
    give_back_scene();
    go(w, 1);
    SNDBgmPlayPK();
    if (w->board != nullptr) w->board->ScreenIn();
    const int team = match_setting.team[0].team_id;
    // Voice 122 leads into the team's own voice, so it plays only if side 0 is not a saved team
    // and has an entry in the voice table. The pending mark makes Scene_KickerPreview play the
    // second voice later.
    if (!match_setting.team[0].saved_team && PsoTeamVoice(team, 0) >= 0) {
        PsoCommentVoice(122);
        w->team_voice_pending = 1;
    }
}

void Scene_PreKickerPreview(PKMAPBUFF* w) {
    CrossFade_InitWork(0.5f);
    go(w, 2);
}

void start_preview_camera(PKMAPBUFF* w) {
    _PWORK* k = w->kicker;
    const f32 size = chr_size(k), scale = chr_scale(k);
    const colli::_Vec3D off{0.0f, 0.0f, scale * prm_m(PRM_PREVIEW_HEIGHT)};
    // Distances grow with the kicker's height so that tall and short players fill the view alike:
    // a word of 250 and a height of 1.8 give 2.5 * 1.8 = 4.5.
    const f32 dist[2] = {size * prm_m(PRM_PREVIEW_DIST0), size * prm_m(PRM_PREVIEW_DIST1)};
    const f32 a[2] = {prm_rad(PRM_PREVIEW_A0), prm_rad(PRM_PREVIEW_A1)};
    const f32 b[2] = {prm_rad(PRM_PREVIEW_B0), prm_rad(PRM_PREVIEW_B1)};
    PsoCamera_InitTime(&w->chr_cam, prm_s(PRM_PREVIEW_TIME), 1.0f);
    PsoCamera_InitChrCamera(&w->chr_cam, k, &off, dist, a, b);
}

void Scene_KickerPreview(PKMAPBUFF* w) {
    // First frame only. SetNextPlayer must come first, since the camera and the player bar both
    // read the kicker it creates.
    if (w->scene_timer == 0.0f) {
        SetNextPlayer();
        bctrl_show_ball();
        start_preview_camera(w);
        match_gui_start_playerbar(w->kick_side, w->kicker_id, 0, 0);
    }
    w->scene_timer += dt();
    // The timer restarts with each preview. If this one ends before the delay has passed, the mark
    // stays set and the voice waits for the next kick's preview.
    if (w->team_voice_pending && w->scene_timer > prm_s(PRM_TEAM_VOICE)) {
        const int v = PsoTeamVoice(match_setting.team[0].team_id, 0);
        if (v >= 0) PsoCommentVoice(v);
        w->team_voice_pending = 0;
    }
    if (PsoCamera_Update(&w->chr_cam)) {
        go(w, 3);
        match_gui_finish_playerbar();
        CrossFade_InitWork(0.5f);
    }
}

// Shared by the whistle view and the reaction camera, so the reaction move starts from the very
// eye point the kick was watched from.
void whistle_points(f32* eye, f32* target) {
    target[0] = 0.0f, target[1] = prm_m(PRM_GOAL_MOUTH), target[2] = 1.0f;
    eye[0] = 2.0f, eye[1] = 8.0f + prm_m(PSO_PRM_KICKER), eye[2] = 2.0f;
}

void Scene_PreWhistle(PKMAPBUFF* w) {
    f32 eye[3], target[3];
    whistle_points(eye, target);
    const colli::_Vec3D t{target[0], target[1], target[2]}, e{eye[0], eye[1], eye[2]};
    PsoCamera_InitTime(&w->view_cam, 1.0f, 1.0f);
    // Start and end are the same for both target and eye, so this camera stands still through the
    // whistle and the kick.
    PsoCamera_InitViewCamera(&w->view_cam, &t, &t, &e, &e);
    go(w, 4);
}

void Scene_Whistle(PKMAPBUFF* w) {
    w->scene_timer += dt();
    if (w->scene_timer < 1.0f) return;
    go(w, 5);
    // The choice and its timer are cleared here, after the one-second wait, so nothing left from
    // the last kick can decide this one. The delay of 1.0 then holds Scene_PrePK for another
    // second.
    w->kicker_decided = 0;
    w->shot_choice = 0;
    w->delay[0] = 1.0f;
    w->delay[1] = 0.0f;
    w->decide_timer = 0.0f;
    SNDSeMatch(92);
}

void Scene_PrePK(PKMAPBUFF* w) {
    w->delay[0] -= dt();
    w->delay[1] -= dt();
    if (w->delay[0] <= 0.0f && w->delay[1] <= 0.0f) go(w, 6);
}

void hold_ball(PKMAPBUFF* w) {
    if (!w->ball_held || w->keeper == nullptr) return;
    f32 node[3] = {w->keeper->pos[0], w->keeper->pos[1], w->keeper->pos[2] + 1.0f};
    f32 c[4];
    if (pw_get_nodepos(w->keeper, 12, c) != 0) {
        node[0] = w->keeper->pos[0] + c[2] * std::cos(w->keeper->dir + c[1]);
        node[1] = w->keeper->pos[1] + c[2] * std::sin(w->keeper->dir + c[1]);
        node[2] = w->keeper->pos[2] + c[3];
    }
    bctrl_set_pos(node, w->ball_rot);
}

// The ball is placed last so that it follows the keeper's position after both characters have
// acted in this frame.
void run_actions(PKMAPBUFF* w) {
    PsoShoot_KickerAct(w);
    PsoShoot_KeeperAct(w);
    hold_ball(w);
}

void start_reaction_camera(PKMAPBUFF* w) {
    f32 eye[3], target[3];
    whistle_points(eye, target);
    _PWORK* c = w->watch_kicker ? w->kicker : w->keeper;
    const f32 size = chr_size(c), scale = chr_scale(c);
    const f32 part = w->watch_kicker ? 0.6f : 0.9f;
    const f32 cp[3] = {c != nullptr ? c->pos[0] : 0.0f, c != nullptr ? c->pos[1] : 0.0f, scale * prm_m(PRM_REACT_HEIGHT)};
    // The first target lies on the old line of sight, 60% of the way for the kicker and 90% for
    // the keeper, so the view direction does not jump. For the kicker, x goes from 2 to 2 + (0 -
    // 2) * 0.6 = 0.8.
    const colli::_Vec3D t0{eye[0] + (target[0] - eye[0]) * part, eye[1] + (target[1] - eye[1]) * part,
                           eye[2] + (target[2] - eye[2]) * part};
    const colli::_Vec3D t1{cp[0], cp[1], cp[2]};
    const colli::_Vec3D e0{eye[0], eye[1], eye[2]};
    const f32 fwd = size * prm_m(PRM_REACT_FWD);
    // The two characters are set facing each other along y, the kicker towards -y and the keeper
    // towards +y. The sign of fwd follows that, so the camera ends in front of whichever one is
    // watched.
    const colli::_Vec3D e1{cp[0] + size * prm_m(PRM_REACT_SIDE), w->watch_kicker ? cp[1] - fwd : cp[1] + fwd, cp[2]};
    PsoCamera_InitTime(&w->view_cam, prm_s(PRM_REACT_TIME), 1.0f);
    PsoCamera_InitViewCamera(&w->view_cam, &t0, &t1, &e0, &e1);
}

void Scene_PK(PKMAPBUFF* w) {
    if (!w->kicker_decided) {
        w->decide_timer += dt();
        const f32 limit = prm_s(PRM_DECIDE);
        // A negative user means the computer kicks, and it decides at half the time limit: with a
        // word of 5000 that is 2.5 seconds. The choice is random unless bit 0x20 of flag3 forces
        // 1.
        if (w->kicker_user < 0) {
            if (w->decide_timer >= limit * 0.5f) {
                w->shot_choice = (app_wk.flag3 & 0x20) ? 1 : u8(klvRndi(0, 1));
                w->kicker_decided = 1;
            }
        } else if (BTNGetAssign(w->kicker_user, 35, false)) {
            w->shot_choice = 1, w->kicker_decided = 1;
        } else if (BTNGetAssign(w->kicker_user, 34, false)) {
            w->shot_choice = 0, w->kicker_decided = 1;
        } else if (w->decide_timer >= limit) {
            // A player who presses nothing gets choice 1 when the time runs out, so the kick can't
            // stall. Button 35 is tested before 34, so it wins if both are pressed.
            w->shot_choice = 1, w->kicker_decided = 1;
        }
    }
    run_actions(w);
    if (w->kick_done) {
        go(w, 7);
        start_reaction_camera(w);
    }
}

void Scene_PostPK(PKMAPBUFF* w) {
    // The characters keep acting while the reaction camera moves; the result is judged only once
    // that move has ended.
    run_actions(w);
    if (!PsoCamera_Update(&w->view_cam)) return;
    if (ChkPKResult() != 0) {
        // Going on means a fresh board slot and scene 1, not 0, as the kicker order is chosen just
        // once for the whole shoot-out.
        NextBoardSlot(w);
        go(w, 1);
        return;
    }
    free_chr(w->kicker);
    free_chr(w->keeper);
    bctrl_hide_ball();
    go(w, 8);
    SNDBgmPlayPKResult();
    hold_back_scene();
    if (w->board != nullptr) w->board->ScreenOut();
    match_gui_gameset_start(w->goals[0], w->goals[1]);
    MatchEntry_ShootoutGameSet(w->goals[0], w->goals[1], w->kicks);
    // Step 0 arms PkEndVce, which step_start had switched off with -1.
    w->end_voice_step = 0;
    w->end_voice_timer = 0.0f;
}

void Scene_Finish(PKMAPBUFF* w) {
    if (s32(app_wk.flag) < 0) return;
    if (match_gui_gameset_exec() != 0) {
        PkEndVce(w);
        return;
    }
    // ChkPKResult ends the shoot-out only on a difference in goals, so 1 stands for a win of side
    // 0 and -1 for a win of side 1. Modes 0 and 1 then show a menu; the others end the match at
    // once.
    MatchSetting_SetWinLose(w->goals[0] - w->goals[1] >= 0 ? 1 : -1);
    const s16 mode = match_setting.game_mode;
    if (mode == 0 || mode == 1) {
        match_gui_exhibition_menu_start();
        w->menu_done = 0;
        go(w, 9);
    } else {
        MCHGSet_MatchEnd();
    }
}

void Scene_SelectReturn(PKMAPBUFF* w) {
    // menu_done is set by step_draw, because the menu is run from there.
    if (s32(app_wk.flag) >= 0 && w->menu_done) MCHGSet_MatchEnd();
}

// ---- Program steps ----

void thDataLoad() {
    klvMcbOpen(LOADCACHE_BALL);
    MDLRegist(BALL_MODEL);
    klvMcbClose();
    const int map = g_StadiumDef[cur_mapl].id;
    // The stadium's cache key is the base plus the map id, so each stadium has its own: id 5 gives
    // 262149.
    klvMcbOpen(LOADCACHE_STADIUM + u32(map));
    MAPRegist(map, false);
    klvMcbClose();
    MDLRegistMatch();
    klvMcbOpen(LOADCACHE_MATCH);
    pk_gui_init();
    EFFRegist(1);
    klvEffRelocate();
    colli::GoalNet_InitWorks();
    TEXLoad_Goalnet();
    TEXLoad_Broadcast();
    klvMcbClose();
    MenuPKKickerSelect_Init();
    bctrl_work_alloc(4);
    // The board is built in place in work memory, so it must never be deleted; step_end calls its
    // destructor by hand.
    void* mem = gwork_alloc(sizeof(CPsoResult), 16);
    if (mem == nullptr) app_err_prt("mpprg_pltyshootout gwork_alloc error\n");
    pMapTemp->board = new (mem) CPsoResult;
    pMapTemp->board->ResLoad();
    // True when the screen is wider than 4:3, compared in whole numbers: 1280 x 720 gives 3840 >
    // 2880, while 640 x 480 gives 1920 on both sides and is not wide.
    pMapTemp->board->SetTvWide(klvwk.scr_w * 3 > klvwk.scr_h * 4);
}

void step_dataset() {
    pMapTemp = static_cast<PKMAPBUFF*>(MEMAlloc(sizeof(PKMAPBUFF), 16, MEMAREA_GWORK, 20));
    if (pMapTemp == nullptr) app_err_prt("mpprg_pltyshootout gwork_alloc error\n");
    // Later code relies on the zeroes: a null board, nothing carried and no cut-in running. The
    // buffer must also exist before the loader is set, as thDataLoad stores the board in it.
    std::memset(pMapTemp, 0, sizeof *pMapTemp);
    if (last_maph != 3) {
        PLYDEFLoad_Team(0, match_setting.team[0].team_id, 0);
        PLYDEFLoad_Team(1, match_setting.team[1].team_id, 0);
    }
    app_wk.loader_a = thDataLoad;
    SNDLoadSEGrpMatchNew();
}

void step_start() {
    PKMAPBUFF* w = pMapTemp;
    MAPCreate(g_StadiumDef[cur_mapl].id, true);
    MAPSetScale(1.0f, true);
    bctrl_work_init();
    w->ball = pw_aloc(&pwk[1], BALL_MODEL, 1);
    if (w->ball == nullptr) app_err_prt("mpprg_pltyshootout: no ball\n");
    w->ball->pos[0] = w->ball->pos[1] = w->ball->pos[2] = 0.0f;
    bctrl_ball_init(w->ball, true, 0);
    const f32 spot[3] = {0.0f, prm_m(PSO_PRM_SPOT), 0.19f};
    const f32 rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bctrl_execute(spot, rot);
    bctrl_hide_ball();
    f32 at0[3] = {-NET_Y, 0.0f, 0.0f}, at1[3] = {NET_Y, 0.0f, 0.0f};
    colli::GoalNet_InitNet(at0, kPi / 2.0f);
    colli::GoalNet_InitNet(at1, -kPi / 2.0f);
    w->kicker = w->keeper = nullptr;
    // PsoNextKick flips the side and advances the index before using them, so -1 and side 1 make
    // the first kick side 0 with order place 0.
    w->order_index = -1;
    w->kick_side = 1;
    klvwk.cam_eye[0] = 15.0f, klvwk.cam_eye[1] = 0.0f, klvwk.cam_eye[2] = 20.0f;
    klvwk.cam_trg[0] = 0.0f, klvwk.cam_trg[1] = prm_m(PSO_PRM_SPOT), klvwk.cam_trg[2] = 0.0f;
    if (MM_getParam(PRM_FOV) > 0) klvwk.cam_fov = MM_getParam(PRM_FOV);
    klvCamCalAng();
    go(w, 0);
    w->kicker_user = w->keeper_user = -1;
    w->end_voice_step = -1;
    InitResult();
    match_gui_helpguide_start(8, -1, -1);
    int sides[4][3];
    for (int k = 0; k < 4; k++) sides[k][0] = match_setting.controller[k].side, sides[k][1] = sides[k][2] = 0;
    pk_make_marker_prm(sides);
    hold_back_scene();
    w->intro_done = 0;
}

// Computer players have user -1, and the range test turns them away before any button work is
// read.
bool pause_requested(int user) {
    if (user < 0 || user > 3) return false;
    const BTN_WORK* b = BTNWork(user);
    return b != nullptr && (b->pressed & 0x2000) != 0;
}

void step_logic() {
    PKMAPBUFF* w = pMapTemp;
    BTNLoopTop();
    if (!w->intro_done) {
        PsoCommentVoice(120);
        SNDBgmPlayPKSelect();
        w->intro_done = 1;
    }
    const int sc = w->scene;
    // The HOME flag is left on only in scenes 2, 3, 8 and 9, and even there not during a fade or a
    // program change.
    const bool no_pause = sc == 0 || sc == 1 || (sc >= 4 && sc <= 7) || fading() || changing();
    if (no_pause) app_wk.flag &= ~APPF_HOME_OK;
    else app_wk.flag |= APPF_HOME_OK;
    // An open help guide holds up the whole shoot-out: scenes, ball and timers all wait. Each
    // early return still calls BTNLoopEnd to pair with the BTNLoopTop above.
    if (match_gui_helpguide_isopen()) {
        match_gui_helpguide_exec();
        BTNLoopEnd();
        return;
    }
    if ((sc == 2 || sc == 3) && !fading() && !changing()) {
        for (const int user : {w->kicker_user, w->keeper_user}) {
            if (pause_requested(user)) {
                match_gui_pause_start(user);
                BTNLoopEnd();
                return;
            }
        }
    }
    SceneTbl[w->scene](w);
    // The kicks' cameras hold the view against the stadium's scene animation.
    if (w->scene >= 2 && w->scene <= 7) appCameraPlaced();
    bctrl_update();
    bctrl_draw();
    colli::GoalNet_Exec(0);
    // goal_seen lets one kick give one goal cut-in, and it also shuts out a later line-out. A
    // line-out does not block a goal that follows. Only sound and display happen here; the score
    // is left alone.
    if (!w->goal_seen && pMapTemp != nullptr) {
        if (colli::GoalNet_ChkGoal(0)) {
            w->goal_seen = 1;
            SNDSeMatch(96);
            DispCutin(0);
        } else if (!w->lineout_seen && colli::GoalNet_ChkLineOut(0)) {
            w->lineout_seen = 1;
            DispCutin(2);
        }
    }
    if (w->cutin_timer > 0.0f) {
        w->cutin_timer -= dt();
        if (w->cutin_timer <= 0.0f) match_gui_cutin_finish();
    }
    match_gui_cutin_exec();
    match_gui_exec_playerbar();
    if (w->board != nullptr) w->board->Exec();
    pk_gui_exec();
    if (CrossFade_IsFade()) CrossFade_Exec();
    BTNLoopEnd();
}

void step_draw() {
    PKMAPBUFF* w = pMapTemp;
    const int sc = w->scene;
    if (sc >= 4 && sc <= 6 && !fading()) {
        pk_disp_plyicon(w->kicker, w->kicker_user, 0);
        pk_disp_plyicon(w->keeper, w->keeper_user, 0);
    }
    match_gui_cutin_draw();
    pk_gui_draw();
    if (w->board != nullptr && true) w->board->Draw();
    if (sc == 0) MenuPKKickerSelect_Draw();
    // The exhibition menu runs in the draw step and returns 0 once it is finished;
    // Scene_SelectReturn picks that up on a later logic step.
    if (sc == 9 && match_gui_exhibition_menu_exec() == 0) w->menu_done = 1;
    if (sc >= 4 && sc <= 6 && !w->kicker_decided && !changing()) {
        // The guide depends on who is human: 6 when the keeper is the computer (even if the kicker
        // is too), 7 when only the kicker is, 8 when both are players.
        const int kind = w->keeper_user < 0 ? 6 : w->kicker_user < 0 ? 7 : 8;
        match_gui_helpguide_change(kind, w->kicker_user, w->keeper_user);
    }
}

void step_end() {
    PKMAPBUFF* w = pMapTemp;
    if (w == nullptr) return;
    MatchEntry_ShootoutEnded(w->goals[0], w->goals[1], w->kicks);
    // Must come before pMapTemp is cleared, since it reads the carried object through that
    // pointer.
    give_back_scene();
    if (w->board != nullptr) w->board->~CPsoResult();
    w->board = nullptr;
    CrossFade_FreeWork();
    pk_gui_term();
    MenuPKKickerSelect_Term();
    pMapTemp = nullptr;
}

}  // namespace

// ---- Rules ----

void InitResult() {
    PKMAPBUFF* w = pMapTemp;
    w->kicks = 0;
    w->board_slot = 0;
    w->goals[0] = w->goals[1] = 0;
    w->sudden_death = 0;
    // Filling every byte with 0xFF makes each mark read as -1, the value NextBoardSlot also uses
    // for an empty place.
    std::memset(w->marks, -1, sizeof w->marks);
    if (w->board != nullptr) {
        w->board->SetResult(w->marks);
        w->board->SetGoalNum(w->goals);
    }
}

// Returns 0 when the shoot-out is decided and 1 when another kick is needed. The kick count covers
// both sides and side 0 kicks first, so an odd count means side 1 still has its kick of this
// round.
int ChkPKResult() {
    PKMAPBUFF* w = pMapTemp;
    int kicks = w->kicks;
    const int d = w->goals[0] - w->goals[1];
    if (kicks <= 10) {
        // Kicks side 1 has left of its five; after an odd count side 0 has one fewer. After 7
        // kicks r is 2 and side 0 has 1 left: at 1-3 it can no longer draw level, so that ends,
        // while at 3-1 side 1 still can.
        const int r = 5 - kicks / 2;
        if (d == 0) {
            if (kicks >= 6 && klvRndi(0, 2) == 0) PsoCommentVoice(123);
            return 1;
        }
        if (kicks & 1) {
            if (d < 0 && -d >= r) return 0;
            if (d > 0 && d > r) return 0;
            if (d > 0 && d == r) PsoCommentVoice(klvRndi(0, 1) == 0 ? 124 : 125);
            return 1;
        }
        const int ad = d < 0 ? -d : d;
        // Both sides have r kicks left here. After 10 kicks r is 0, so any lead ends it.
        if (ad > r) return 0;
        // Side 0 kicks next and is behind by all it has left, so a miss would end the shoot-out;
        // the voice announces that.
        if (ad == r && d < 0) PsoCommentVoice(klvRndi(0, 1) == 0 ? 124 : 125);
        return 1;
    }
    w->sudden_death = 1;
    if (kicks >= 10000) kicks -= 10000, w->kicks = kicks;
    // In sudden death nothing is decided until side 1 has answered, so an odd count always goes
    // on.
    if (kicks & 1) {
        if (d > 0) PsoCommentVoice(124);
        else if (d < 0) PsoCommentVoice(125);
        return 1;
    }
    if (d != 0) return 0;
    // The goals are level at this point, so zeroing both keeps the difference on which the rules
    // depend.
    if (w->goals[0] >= 999) w->goals[0] = w->goals[1] = 0;
    if (klvRndi(0, 1) == 0) PsoCommentVoice(123);
    return 1;
}

// The two outputs differ in kind: kicker is an index into the side list, while keeper is a place
// in the other side's kicking order, or -1 if no goalkeeper is found. The caller must convert the
// latter before indexing the list.
void PsoNextKick(PKMAPBUFF* w, int* kicker, int* keeper) {
    // 1.
    w->kick_side ^= 1;
    // The place moves on only when side 0 is up, so both sides use the same place in a round.
    // After the eleventh kicker (index 10) it starts again at 0.
    if (w->kick_side == 0) {
        w->order_index += 1;
        if (w->order_index > 10) w->order_index = 0;
    }
    const int side = w->kick_side, other = side ^ 1;
    *kicker = MenuPKKickerSelect_GetKickerToPlyID(side, w->order_index);
    // 5. The other side's goalkeeper, wherever he stands in its order.
    *keeper = -1;
    const PLAYER_DEF* olist = side_list(other);
    for (int k = 0; k < PK_KICKERS && olist != nullptr; k++) {
        const int m = MenuPKKickerSelect_GetKickerToPlyID(other, k);
        if (olist[m].position == POSITION_KEEPER) {
            *keeper = k;
            break;
        }
    }
}

void SetNextPlayer() {
    PKMAPBUFF* w = pMapTemp;
    int member, n;
    PsoNextKick(w, &member, &n);
    const int side = w->kick_side, other = side ^ 1;
    // 2.
    const PLAYER_DEF* list = side_list(side);
    w->kicker_id = list != nullptr ? s32(list[member].ply_id) : 0;
    // The old character is released before its fixed slot, pwk[2], is filled again; the keeper
    // does the same with pwk[3].
    free_chr(w->kicker);
    w->kicker = pw_aloc_id(&pwk[2], w->kicker_id, side, 1);
    if (w->kicker != nullptr) {
        w->kicker->member = s8(member);
        w->kicker->flag = 0;
        pw_set_pos(w->kicker, 0.0f, prm_m(PSO_PRM_KICKER), 0.0f);
        pw_set_dir(w->kicker, -kPi / 2.0f);
        pw_ini_anm(w->kicker, 0, 0);
    }
    w->kicker_act = 0;
    // 3.
    const f32 spot[3] = {0.0f, prm_m(PSO_PRM_SPOT), 0.19f};
    const f32 rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bctrl_execute(spot, rot);
    // The net's goal state and goal_seen are cleared together, after the ball is back on the spot,
    // because step_logic tests both to announce a goal.
    colli::GoalNet_ClearGoal();
    w->goal_seen = 0;
    w->lineout_seen = 0;
    w->struck = 0;
    w->kick_done = 0;
    w->keeper_finished = 0;
    w->ball_held = 0;
    w->ball_deflected = 0;
    w->watch_kicker = 0;
    // 4.
    w->kicker_user = MatchSetting_GetSideNum(side) == 0 ? -1 : MenuPKKickerSelect_GetKickerToUser(side, w->order_index);
    // 5.
    const PLAYER_DEF* olist = side_list(other);
    // The order place n is turned into a list index first; without a goalkeeper or a list the id
    // falls back to 0.
    w->keeper_id = n >= 0 && olist != nullptr ? s32(olist[MenuPKKickerSelect_GetKickerToPlyID(other, n)].ply_id) : 0;
    w->keeper_user = MatchSetting_GetSideNum(other) == 0 || n < 0 ? -1 : MenuPKKickerSelect_GetKickerToUser(other, n);
    free_chr(w->keeper);
    w->keeper = pw_aloc_id(&pwk[3], w->keeper_id, other, 1);
    if (w->keeper != nullptr) {
        w->keeper->member = s8(n >= 0 ? MenuPKKickerSelect_GetKickerToPlyID(other, n) : -1);
        w->keeper->flag = 0;
        // Half a unit in front of the net line: -47.25 + 0.5 = -46.75.
        pw_set_pos(w->keeper, 0.0f, -NET_Y + 0.5f, 0.0f);
        pw_set_dir(w->keeper, kPi / 2.0f);
        pw_ini_anm(w->keeper, 1, 0);
    }
    w->keeper_act = 0;
}

void NextBoardSlot(PKMAPBUFF* w) {
    w->board_slot += 1;
    if (w->board_slot < 10) return;
    // The board has five rows of two. Past slot 9 the rows move up by one and the last is emptied,
    // so from then on the slot alternates between 8 and 9 and the board scrolls once every two
    // kicks.
    w->board_slot = 8;
    for (int c = 0; c < 4; c++) w->marks[c][0] = w->marks[c + 1][0], w->marks[c][1] = w->marks[c + 1][1];
    w->marks[4][0] = w->marks[4][1] = -1;
    if (w->board != nullptr) {
        w->board->ResultScroll();
        w->board->SetResult(w->marks);
        w->board->SetGoalNum(w->goals);
    }
}

void DispCutin(int kind) {
    PKMAPBUFF* w = pMapTemp;
    // A request made while a cut-in is showing is dropped, voice included, not queued.
    if (w == nullptr || w->cutin_timer > 0.0f) return;
    static const struct { int variant, voice; f32 time; } CUTINS[4] = {
        {0, 58, 3.0f}, {2, 67, 3.0f}, {1, 72, 2.0f}, {1, 46, 3.0f}};
    if (kind < 0 || kind > 3) return;
    match_gui_cutin_start(204, 0, 0, CUTINS[kind].variant);
    PsoCommentVoice(CUTINS[kind].voice);
    w->cutin_timer = CUTINS[kind].time;
}

// Column 0 is the voice that presents a team and column 1 the one for its win: team 5 gives 155
// and 154. -1 means no voice, also for teams outside 0..24.
int PsoTeamVoice(int team, int kind) {
    static const s16 TABLE[25][2] = {
        {0, -1},    {147, 146}, {149, 148}, {151, 150}, {147, 146}, {155, 154}, {153, 152}, {157, 156}, {143, 142},
        {159, 158}, {145, 144}, {161, 160}, {163, 162}, {165, 164}, {147, 146}, {167, 166}, {171, 170}, {169, 168},
        {185, 184}, {177, 176}, {179, 178}, {173, 172}, {175, 174}, {181, 180}, {183, 182},
    };
    if (team < 0 || team >= 25 || kind < 0 || kind > 1) return -1;
    return TABLE[team][kind];
}

int GetWinTeamVoice() {
    const PKMAPBUFF* w = pMapTemp;
    const int side = w->goals[0] - w->goals[1] < 0 ? 1 : 0;
    if (match_setting.team[side].saved_team) return -1;
    return PsoTeamVoice(match_setting.team[side].team_id, 1);
}

// Speaks the closing lines one step per call and ends at -1. Odd and even steps mostly alternate
// between speaking and waiting for voice 2 to fall silent, with a one-second pause after two of
// the waits. A missing winner's voice is skipped without holding up the rest.
void PkEndVce(PKMAPBUFF* w) {
    if (w->cutin_timer > 0.0f || w->end_voice_step < 0) return;
    w->end_voice_timer -= dt();
    if (w->end_voice_timer > 0.0f) return;
    switch (w->end_voice_step) {
    case 0: {
        const int v = GetWinTeamVoice();
        if (v >= 0) PsoCommentVoice(v);
        w->end_voice_step = 1;
        break;
    }
    case 1:
        if (klvVcePlayChk(2) != 0) return;
        PsoCommentVoice(29);
        w->end_voice_step = 2;
        break;
    case 2:
    case 4:
        if (klvVcePlayChk(2) != 0) return;
        w->end_voice_timer = 1.0f;
        // Steps 2 and 4 share this wait, so the step is advanced by one rather than set, leading
        // to 3 or 5.
        w->end_voice_step += 1;
        break;
    case 3:
        PsoCommentVoice(126);
        w->end_voice_step = 4;
        break;
    case 5:
        PsoCommentVoice(43);
        w->end_voice_step = -1;
        break;
    default: break;
    }
}

void PsoCommentVoice(int v) {
    // Only a broadcast setting of 1 picks the second set of labels; any other value uses the
    // first. A voice without a label or sound id is passed over silently.
    const int c = match_setting.broadcast == 1 ? 1 : 0;
    const char* label = SNDBroadcastLabel(v, c);
    if (label == nullptr) return;
    const int id = wiiSndGetNameToID(label);
    if (id < 0) return;
    appVcePlay(id, 2, 1000);
}

void mpprg_pltyshootout(int step) {
    switch (step) {
    case MAPPRG_DATASET: step_dataset(); break;
    case MAPPRG_TOPLOOP: step_start(); break;
    case MAPPRG_EXEC:
        // After clean-up the buffer is gone, so logic and drawing are skipped; step_end makes the
        // same test itself.
        if (pMapTemp != nullptr) step_logic();
        break;
    case MAPPRG_DRAW:
        if (pMapTemp != nullptr) step_draw();
        break;
    case MAPPRG_CLEANUP: step_end(); break;
    default: break;
    }
}
