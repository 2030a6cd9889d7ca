// The match program: loads the match, sets it up, runs its logic and display steps every frame in
// their order, and tears it down. Online play (its frame gate, dialogs and dropout) is not here yet.
#include "match/match.h"

#include "app/appli.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "colli/phys_net.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/ainpc.h"
#include "match/Result.h"
#include "match/assist_system.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/broadcast.h"
#include "match/camera.h"
#include "match/input.h"
#include "match/match_entry.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/player.h"
#include "match/waza.h"
#include "menu/MenuTeamSetting.h"
#include "platform/endian.h"
#include "ui/SprAnim.h"
#include "wifi/wifi.h"

f32 g_fLocalPos[3];

s32 is_dialog;
u8 after_waza_end;
s32 g_frame_cnted;
f32 g_frame_cntedf;
f32 g_frame_rate;
const u8* g_match_data;

namespace {

// Bits of the application's first flag word this program reads or sets.
constexpr u32 APPF_WAZ_SCENE = 0x8;       // a special-move scene runs (it owns the scene)
constexpr u32 APPF_WAZ_CLOSE = 0x10;      // the scene asks to be closed
constexpr u32 APPF_MATCH_START = 0x04080000;
// The library's pause words.
constexpr u16 PAUSE_A_SYSTEM = 0x4;
constexpr u16 PAUSE_B_MENU = 0x400;
constexpr u16 PAUSE_B_WAZ_HOLD = 0x40;
// Pause button of a user's pressed word.
constexpr u32 BTN_PAUSE = 0x2000;
constexpr u32 LOADCACHE_BALL = 163840;
constexpr u32 LOADCACHE_MATCH = 258048;
constexpr u32 LOADCACHE_STADIUM = 262144;
constexpr int BALL_CHARA = 3889;
constexpr int MATCH_DATA_FILE = 40009;
constexpr u32 MATCH_DATA_WORD = 0x34;
constexpr float MAP_DEFAULT_SCALE = 1.0f;

s8 power_disp;  // the power-charge display counter

bool offline() { return !is_wifi_mode(); }
bool scene_running() { return (app_wk.flag & APPF_WAZ_SCENE) != 0; }
bool pause_menu_open() { return (klvwk.pause_b & PAUSE_B_MENU) != 0; }
bool state_in(s32 lo, s32 hi) { return match_mgr.state >= lo && match_mgr.state <= hi; }
int stadium_map() { return g_StadiumDef[cur_mapl].id; }

// The move performance's pick step, when both duelling users' icons show.
bool matchup_pick() { return match_mgr.state == MM_STATE_WAZAPFM && match_mgr.step >= 95 && match_mgr.step <= 97; }

// ---- Loader ----

// The match data: the container's word at 0x34 must point inside the loaded block.
void load_match_data() {
    if (g_match_data != nullptr) return;
    u32 size = 0;
    const u8* blk = static_cast<const u8*>(DCLoad(MATCH_DATA_FILE, -1, &size));
    const u32 at = size >= MATCH_DATA_WORD + 4 ? get_be32(blk + MATCH_DATA_WORD) - klvAddr(blk) : ~0u;
    if (at >= size) app_err_prt("data container broken : container=%d match data outside the file\n", MATCH_DATA_FILE);
    g_match_data = blk + at;
}

// ---- Step 2 ----

void Task_Map() {
    MAPCreate(stadium_map(), true);
    MAPSetScale(MAP_DEFAULT_SCALE, true);
}

// Online matches re-seed and synchronise here (with online play).
void Task_Online() {}

void Task_Ball() {
    bctrl_work_init();
    _PWORK* ball = pw_aloc(&pwk[1], BALL_CHARA, 1);
    if (ball == nullptr) app_err_prt("match: no ball\n");
    ball->kind |= PW_KIND_AREA;
    ball->pos[0] = ball->pos[1] = ball->pos[2] = 0.0f;
    BallInit(ball);
}

void Task_Teams() {
    EntryTeam(match_setting.team[0].team_id, 1);
    EntryTeam(match_setting.team[1].team_id, 0);
}

void Task_Players() {
    for (int i = 0; i < 22; i++) {
        _PWORK* p = get_pw(u8(i));
        p->team = u8(i / 11);
        p->team_no = u8(i % 11);
        p->ply_no = u8(i);
    }
}

void Task_Managers() {
    InitAIWork();
    MM_init();
    int matching[4][3];
    for (int k = 0; k < 4; k++) {
        matching[k][0] = match_setting.controller[k].side;
        matching[k][1] = match_setting.controller[k].character;
        matching[k][2] = match_setting.controller[k].character_sub;
    }
    match_set_matching(matching);
    MI_setUserBit();
    match_make_marker_prm(match_setting.controller);
}

void Task_KickOff() {
    match_mgr.state = MM_STATE_KICKOFF;
    f32 centre[3] = {0.0f, 0.0f, 0.0f};
    MM_reqStateF(MM_STATE_KICKOFF, 0, centre, true, 0.0f, false);
}

void Task_Scene() {
    MI_plusVelkorPoint();
    CameraInit();
    Replay_InitWork();
    app_wk.flag |= APPF_MATCH_START;
    klvwk.outline_col[0] = u32(GameParam(110));
}

void Task_Nets() {
    f32 at0[3] = {-47.25f, 0.0f, 0.0f}, at1[3] = {47.25f, 0.0f, 0.0f};
    colli::GoalNet_InitNet(at0, 1.5707964f);
    colli::GoalNet_InitNet(at1, -1.5707964f);
}

void Task_Last() {
    WAZMemAlloc();
    MatchSetting_EnableAssistDPD();
    match_setting.play_time = 0;
    klvEffDisp2(false);
}

void step_start() {
    Task_Map();
    if (!offline()) Task_Online();
    Task_Ball();
    Task_Teams();
    Task_Players();
    Task_Managers();
    Task_KickOff();
    Task_Scene();
    Task_Nets();
    Task_Last();
    MatchEntry_Started();
}

// ---- Step 3 ----

// The first local user (below 4) with a player who pressed pause opens the pause menu.
void pause_request() {
    if (!(IsPossibleHBMenu() || !offline()) || !MM_chkPauseOk()) return;
    if (MM_chkPresentation() || match_mgr.state == MM_STATE_TEAMSETTING || match_mgr.state == MM_STATE_GOALREPLAY)
        return;
    if (scene_running() || match_gui_helpguide_isopen()) return;
    if (!offline() && MM_chkLossTime()) return;
    for (int u = 0; u < 8; u++) {
        if (get_user_pw(u8(u)) == nullptr || !(gBtnWork[u].pressed & BTN_PAUSE)) continue;
        if (u < 4) match_gui_pause_start(u);
        return;
    }
}

bool tactics_allowed() {
    if (MM_chkPresentation() || scene_running() || !offline()) return false;
    const s32 s = match_mgr.state;
    return !(s == MM_STATE_STOPPAGE || (s >= MM_STATE_FULLTIME && s <= MM_STATE_TEAMSETTING) ||
             s == MM_STATE_WAZARETURN);
}

void waza_handover() {
    if (!scene_running()) {
        if (waza_start()) after_waza_end = 0;
    } else if ((app_wk.flag & APPF_WAZ_CLOSE) && !after_waza_end) {
        waza_end();
        after_waza_end = 1;
    }
}

void scene_frame() {
    MM_stepAvatarShootSceneTimer();
    ctrl_avatar_renda();
    AS_Ctrl(false);
    MM_setNodigana(0);
}

void gp_displays() {
    if (!(match_mgr.state == MM_STATE_STOPPAGE && match_mgr.next_state == MM_STATE_GOAL)) return;
    for (int i = 0; i < 22; i++) {
        int shown = 0;
        if (MI_chkGpUseTime(u8(i), &shown)) match_disp_gp(get_pw(u8(i)), shown, MI_getGenkiPointMax(u8(i)));
        if (match_info.gp_use_time[i] >= 0.0f) match_info.gp_use_time[i] -= klvwk.frames_f;
    }
}

void player_icons() {
    if (matchup_pick()) {
        unsigned mask = 0;
        for (_PWORK* p : {match_mgr.waza.user, match_mgr.waza.target})
            if (p != nullptr && p->user < 4) mask |= 1u << p->user;
        disp_plyicon(mask);
    } else if (!MM_chkPresentation() && !state_in(MM_STATE_MATCHUP, MM_STATE_GKWAZA) &&
               match_mgr.state != MM_STATE_WAZARETURN) {
        disp_plyicon(0xffff);
    }
}

void pitch_frame() {
    disp_screen_out_user_info();
    MM_calc();
    if (match_mgr.state == MM_STATE_GKWAZA) AS_Ctrl(false);
    colli::GoalNet_Exec(0);
    CameraCtrl(false);
    gp_displays();
    player_icons();
    match_gui_exec();
    match_gui_cutin_exec();
    sound_control();
}

void step_logic() {
    match_mgr.waza_after = 0;
    if (klvwk.pause_a & PAUSE_A_SYSTEM) {
        MM_setNodigana(0);
        return;
    }
    if (app_wk.flag & APPF_MCHG) return;
    match_setting.play_time = s32(u32(f32(match_setting.play_time) + klvwk.frame_step_f));
    BTNLoopTop();
    g_frame_cnted = klvwk.frame_step;
    g_frame_cntedf = klvwk.frame_step_f;
    g_frame_rate = klvwk.frame_step_f / 32.0f;
    pause_request();
    if (pause_menu_open()) {
        klvwk.speed = 128;
        BTNLoopEnd();
        MatchPauseStart();
        MM_setNodigana(0);
        return;
    }
    if (tactics_allowed()) MM_ctrlTacticsRequest();
    waza_handover();
    if (scene_running() && !after_waza_end) scene_frame();
    else pitch_frame();
    set_pw_info();
    BroadcastCtrl();
    BTNLoopEnd();
    MatchEntry_Frame();
}

// ---- Step 5 ----

void power_display() {
    if (!match_mgr.power_charging || pause_menu_open()) {
        if (power_disp >= 1) power_disp--;
    } else if (power_disp == 0) {
        power_disp = 1;
    }
}

void gui_draw() {
    if (scene_running()) {
        if (!(klvwk.pause_b & PAUSE_B_WAZ_HOLD)) WAZExec();
        if (app_wk.flag & APPF_WAZ_CLOSE) match_gui_cutin_draw();
        return;
    }
    if (MM_chkPresentation()) {
        if (match_mgr.state == MM_STATE_GOAL ||
            (match_mgr.state == MM_STATE_STOPPAGE && match_mgr.next_state == MM_STATE_GOAL))
            match_gui_cutin_draw();
        return;
    }
    if (!state_in(MM_STATE_MATCHUP, MM_STATE_GKWAZA) && match_mgr.state != MM_STATE_WAZARETURN) match_gui_draw();
    if (matchup_pick()) match_gui_draw_btn_guide();
    match_gui_cutin_draw();
    if (matchup_pick()) match_gui_matchup_draw();
}

void step_draw() {
    if (klvwk.pause_a & PAUSE_A_SYSTEM) return;
    if (is_dialog == 2 && match_mgr.step == 1 && match_gui_exhibition_menu_exec() == 0) match_mgr.step = 2;
    power_display();
    if (!MM_chkPresentation() && !state_in(MM_STATE_FULLTIME, MM_STATE_TEAMSETTING) &&
        match_mgr.state != MM_STATE_WAZARETURN && !scene_running())
        match_disp_tactics_request(match_mgr.tactics_req[0], match_mgr.tactics_req[1]);
    if (pause_menu_open()) {
        match_gui_draw();
        return;
    }
    gui_draw();
    match_gui_goal_exec();
    if (app_wk.flag & APPF_MCHG) return;
    MM_calc3(!scene_running() || after_waza_end);
    if (scene_running() && !after_waza_end) {
        const u8 off = match_info.off_tm;
        if (match_info.user_bit[off] && match_mgr.waza.kind == 0 && MM_chkAvatarShootSceneTimerRenda())
            match_disp_gk_avatar();
    }
    MP_ctrl3();
    if (!Replay_IsReplay()) CameraCtrl(true);
}

// ---- Step 6 ----

void Task_Fusions() {
    for (int side = 0; side < 2; side++) {
        PLAYER_DEF* list = PlyDefSideList(side);
        if (list == nullptr) continue;
        for (int n = 0; n < MS_PLAYERS; n++) {
            PLAYER_DEF* d = &list[n];
            if (u32(d->flags) & 0x00200000u) {
                ResetCorvalenPlayerDef(side, d);
                ResetCorvalenPlayerDef2(side, d);
            }
            d->flags = u32(d->flags) & ~0x0cf00000u;
        }
    }
}

void Task_Release() {
    MM_dest();
    Shadow_CleanupTexDrawOrtho();
    Replay_Cleanup();
    MenuTeamSettingM_Match_Term_All();
    HelpBar_Term();
    Result_ReleaseCapTex();
    GoalDirect_Term();
    WAZTermLip();
    WAZMemFree();
    NS_WAZDT::ReleaseWazChangeData();
    g_match_data = nullptr;
}

void step_end() {
    MatchEntry_Ended();
    Task_Fusions();
    Task_Release();
}

}  // namespace

void thDataLoad() {
    klvMcbOpen(LOADCACHE_BALL);
    MDLRegist(BALL_CHARA);
    klvMcbClose();
    klvMcbOpen(LOADCACHE_STADIUM + u32(stadium_map()));
    MAPRegist(stadium_map(), false);
    klvMcbClose();
    MDLRegistMatch();
    klvMcbOpen(LOADCACHE_MATCH);
    WAZRegistLip();
    EFFRegist(1);
    EFFRegist(2);
    EFFRegist(3);
    klvEffRelocate();
    Shadow_InitOffset();
    Shadow_InitTexDrawOrtho();
    match_gui_texload();
    exvoice_load();
    bctrl_work_alloc(4);
    GoalDirect_Init();
    colli::GoalNet_InitWorks();
    TEXLoad_Goalnet();
    TEXLoad_Broadcast();
    klvMcbClose();
    MenuTeamSettingM_Match_Init();
    NS_WAZDT::LoadWazChangeData();
    load_match_data();
}

void mpprg_match(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        is_dialog = 0;
        app_wk.loader_a = thDataLoad;
        SNDLoadSEGrpMatchNew();
        break;
    case MAPPRG_TOPLOOP: step_start(); break;
    case MAPPRG_EXEC: step_logic(); break;
    case MAPPRG_DRAW: step_draw(); break;
    case MAPPRG_CLEANUP: step_end(); break;
    default: break;
    }
}

void match_set_matching(int matching[4][3]) {
    int list[2][4];
    int num[2] = {0, 0};
    const bool online = is_wifi_mode() != 0;
    const int c = matching[0][0];
    if (!online) {
        for (int k = 0; k < 4; k++) {
            const int side = matching[k][0];
            if (side != 0 && side != 1) continue;
            const int t = MM_getUiTm(u8(side));
            list[t][num[t]++] = k;
        }
    } else if (c == 0 || c == 1) {
        for (int k = 0; k < 4; k++)
            if (matching[k][0] == c) list[c][num[c]++] = k;
    }
    for (int t = 0; t < 2; t++)
        for (int j = 0; j < 11; j++) {
            _PWORK* p = get_pw(u8(t * 11 + j));
            // The remote users' players come with online play: the computer plays them until then.
            if (online && (c == 0 || c == 1) && t != c) p->user = 8;
            else p->user = u8(j < num[t] ? list[t][j] : 8);
        }
    MI_setUserBit();
}

void set_pw_info() {
    for (int i = 0; i < 22; i++) {
        _PWORK* p = get_pw(u8(i));
        p->flag &= ~0x40u;
        p->info_flag = p->user < 4 ? u8(p->user + 1) : 0;
        if (p->hero_time > 0.0f) p->flag |= PW_HEROTIME;
        else p->flag &= ~u32(PW_HEROTIME);
    }
}

void sound_control() {
    const s32 s = match_mgr.state;
    if ((s >= MM_STATE_GOAL && s <= MM_STATE_FORCEDEND) || s == MM_STATE_GOALREPLAY) return;
    bool hero = false;
    for (int i = 0; i < 22; i++) hero = hero || get_pw(u8(i))->hero_time > 0.0f;
    if (hero) SNDBgmPlayHerotime(false);
    else SNDBgmPlayField(false);
}

void match_create_smoke(const float* pos) { Replay_EffCreate("EFF_Dust", 0.0f, pos); }

namespace {
// Pauses or resumes the looping sounds match information keeps for the players and the ball.
void pause_loops(bool on) {
    for (int i = 0; i < 22; i++) {
        const MP_EFFECT_WORK& e = match_info.mp_eff[i];
        if (e.shoot_eff_on) klvSePause(e.shoot_se_id, e.shoot_se, on, 0);
        if (e.union_se != 0) klvSePause(e.union_se_id, e.union_se, on, 0);
        if (e.sp_se != 0) klvSePause(174, e.sp_se, on, 0);
    }
    const _PWORK& b = pwk[1];
    for (int k = 0; k < 2; k++)
        if (b.ball_se_on[k]) klvSePause(b.ball_se_id[k], b.ball_se[k], on, 0);
}
}  // namespace

void MatchPauseStart() {
    klvEffPause(true);
    pause_loops(true);
    pw_freeze(true);
    for (int u = 0; u < 4; u++) klvwk.vib_enable[u] = 0;
}

void MatchPauseEnd() {
    klvEffPause(false);
    pause_loops(false);
    const u8 off = match_info.off_tm;
    _PWORK* main = off < 2 ? get_pw(u8(off * 11 + match_info.main_pl[off])) : nullptr;
    if (main != nullptr && main->user < 8 && !BTNGetAssign(main->user, 2, false)) {
        MP_resetShootPower(main);
        MI_clearButton(2, main->user);
        MI_clearButton(23, main->user);
    }
    pw_freeze(false);
}
