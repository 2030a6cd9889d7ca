// The match program: loads the match, sets it up, runs its logic and display steps every frame in
// their order (online, behind the lock-step's frame gate and its dialogs), and tears it down.
#include "match/match.h"

#include "app/appli.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include <new>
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
#include "match/matchrnd.h"
#include "match/player.h"
#include "match/waza.h"
#include "menu/MenuTeamSetting.h"
#include "platform/endian.h"
#include "ui/SprAnim.h"
#include "wifi/wifi.h"

// Runs a match as a program of steps: mpprg_match hands out loading, start, logic, drawing and
// cleanup. step_logic is the core; online it must first pass match_online_frame_gate, and a
// refusal ends the frame before buttons are read or players move. After that it handles the pause
// menu and runs either the special-move scene or the pitch, and step_draw picks what to show from
// the same state. The gate, dialogs and menus cooperate through is_dialog, the online flag word
// and match_mgr.step, so a change to one of these reaches all of them.
f32 g_fLocalPos[3];

// 0 is normal play, 1 the notice that the partner timed out, 2 this console having left.
// Gate_Dialogs decides from it what follows once the notice is closed.
s32 is_dialog;
// Set once waza_end has run. The scene flag can still be up then, so this keeps waza_end from
// running twice and lets the pitch take over.
u8 after_waza_end;
// The time the match logic advances this frame. All three values are zero on an online frame that
// is not in step, which makes the logic stand still; a step of 32 gives a rate of 1.0.
s32 g_frame_cnted;
f32 g_frame_cntedf;
f32 g_frame_rate;
const u8* g_match_data;
// Counts down in frame_step units; errors and timeouts are acted on only at zero.
s32 no_chk_error_cnt;
s32 no_check_stop_cnt;
s32 message_timer;

cPopup* DIALOG::pDialog;
u8 DIALOG::isOpen;
// Opened once in DIALOG::Init and then shown only on frames where message_show runs and draws it.
cPopup* DIALOG::pMessage;
u8 DIALOG::isMessInit;

namespace {

// Bits of the application's first flag word this program reads or sets.
constexpr u32 APPF_WAZ_SCENE = 0x8;       // a special-move scene runs (it owns the scene)
constexpr u32 APPF_WAZ_CLOSE = 0x10;      // the scene asks to be closed
constexpr u32 APPF_MATCH_START = 0x04080000;
// The library's pause words.
constexpr u16 PAUSE_A_SYSTEM = 0x4;
constexpr u16 PAUSE_B_MENU = 0x400;
constexpr u16 PAUSE_B_WAZ_HOLD = 0x40;
constexpr u32 APPF_WAZ_RES = 0x4;             // scene resources allocated
constexpr u32 APPF_WAZ_LOADING = 0x2;         // the scene loader runs
constexpr u32 APPF_GOALCUT_RES = 0x01000000;  // goal cut-scene resources allocated
constexpr u32 APPF_GOALCUT_RUN = 0x00400000;  // the goal cut-scene runs
constexpr u32 KLVF_ONLINE_MATCH = 0x00800000;
// The online flag word.
constexpr u32 WIFI_HOLD_REQ = 0x8;     // a hold is asked for ...
constexpr u32 WIFI_HOLD_DONE = 0x4;    // ... and has not been granted yet
constexpr u32 WIFI_NO_ERRCHK = 0x20;   // errors are not looked at (a scene or a restart runs)
constexpr u32 WIFI_SYNC_CHECK = 0x200;
constexpr u32 WIFI_STOP = 0x800;
// These three limits are in frame_step units. At a step of 32 they come to 15, 90 and 60 frames.
constexpr s32 NO_CHK_ERROR_RELOAD = 480;
constexpr s32 STOP_WAIT_HOLD = 2880;
constexpr s32 WAIT_POPUP_AFTER = 1920;
constexpr long PARTNER_TIMEOUT_FRAMES = 600;
constexpr int SAVING_BALL_ID = 852;
constexpr const char* SYNC_RESET_TEXT = "同期ずれを修正中です　　";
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

s32 dialog_ot;  // the dialogs' drawing layer

bool offline() { return !is_wifi_mode(); }
bool online_key() { return is_wifi_key() != 0; }
bool scene_running() { return (app_wk.flag & APPF_WAZ_SCENE) != 0; }
bool pause_menu_open() { return (klvwk.pause_b & PAUSE_B_MENU) != 0; }
// Both ends are included, so callers depend on the order of the MM_STATE values.
bool state_in(s32 lo, s32 hi) { return match_mgr.state >= lo && match_mgr.state <= hi; }
int stadium_map() { return g_StadiumDef[cur_mapl].id; }

// The move performance's pick step, when both duelling users' icons show.
bool matchup_pick() { return match_mgr.state == MM_STATE_WAZAPFM && match_mgr.step >= 95 && match_mgr.step <= 97; }

// ---- Loader ----

// The match data: the container's word at 0x34 must point inside the loaded block.
void load_match_data() {
    // Task_Release sets the pointer back to null; without that the next match would return here
    // and use the old block.
    if (g_match_data != nullptr) return;
    u32 size = 0;
    const u8* blk = static_cast<const u8*>(DCLoad(MATCH_DATA_FILE, -1, &size));
    // The word holds an address, so the block's own address is subtracted to get an offset. A word
    // below the block wraps to a huge unsigned value, and a file too short for the word gives ~0u;
    // the one range check below catches both.
    const u32 at = size >= MATCH_DATA_WORD + 4 ? get_be32(blk + MATCH_DATA_WORD) - klvAddr(blk) : ~0u;
    if (at >= size) app_err_prt("data container broken : container=%d match data outside the file\n", MATCH_DATA_FILE);
    g_match_data = blk + at;
}

// ---- Step 2 ----

void Task_Map() {
    MAPCreate(stadium_map(), true);
    MAPSetScale(MAP_DEFAULT_SCALE, true);
}

// Online matches start the lock-step from a clean state and share the random numbers.
void Task_Online() {
    wifi_func_error_dialog_init();
    wifi::ClearMatchInfo();
    MySideInit();
    BallSideInit();
    MatchRandomInit();
    klvwk.flag |= KLVF_ONLINE_MATCH;
    set_sync_start(false);
    ResetFrameTimer();
    clear_user_mode(s8(MyAID()));
}

void Task_Ball() {
    bctrl_work_init();
    // The ball's record hangs on pwk[1], where pause_loops also looks for its sounds.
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

// Teams are consecutive blocks of eleven: player 13 is team 1, number 2. Code elsewhere goes back
// with team * 11 + number, so this layout must hold.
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
    // One net at each end of the x axis, turned a quarter circle in opposite directions so that
    // they mirror each other.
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

// ---- Step 3: the online frame gate. Each part returns false when the frame ends here. ----

// The stadium goes with the match: its camera animation must leave the scene first, as the slot
// the error leads to sets none of its own and the scene would run the freed one.
void change_program_after_error(bool menu_kind) {
    // Only game mode 8 looks at menu_kind; the other modes have a single destination.
    MatchEntry_Abandoned();
    MDLClear_AnmScn();
    if (match_setting.game_mode == 8) {
        if (menu_kind) MCHGSet(2, 7, 7);
        else MCHGSet(2, 29, 30);
    } else {
        MCHGSet(1, 28, 7);
    }
}

// Ends the frame for a gate part, which returns this false directly. The sync pause set here is
// lifted by step_logic on the first frame the gate lets through.
bool hold_frame() {
    ResetFrameTimer();
    set_sync_pause(true);
    return false;
}

void message_ball_start() {
    // The flag makes start and stop repeatable, so the gate parts can call them every frame
    // without starting the ball twice.
    if (DIALOG::isMessInit) return;
    SavingInfo_StartBall(SAVING_BALL_ID, 0, dialog_ot, true);
    DIALOG::isMessInit = 1;
}

void message_ball_stop() {
    if (!DIALOG::isMessInit) return;
    SavingInfo_StopBall();
    DIALOG::isMessInit = 0;
}

// A text of the caller's, or (text null) a message of the menu table.
void message_show(const char* text, int message = -1) {
    if (DIALOG::pMessage == nullptr) return;
    if (text != nullptr) DIALOG::pMessage->set_itemtext(0, text);
    else DIALOG::pMessage->set_itemtext(0, message);
    DIALOG::pMessage->exec(0);
    DIALOG::pMessage->draw();
}

// If the popup could not be allocated, isOpen stays 0 and Gate_Dialogs treats the notice as
// already closed.
void notice_open(int message) {
    if (DIALOG::pDialog == nullptr) return;
    DIALOG::pDialog->set_itemtext(0, message);
    DIALOG::pDialog->open(0, 0x10);
    // the start puts the bar on its own layer: the popup's is set after it
    HelpBar_Start(HELP_MATCH_DIALOG);
    HelpBar_SetOT(dialog_ot);
    DIALOG::isOpen = 1;
}

bool stopped() { return (app_wk.wifi_flag & WIFI_STOP) != 0; }
bool result_screen_state() { return match_mgr.state == MM_STATE_FULLTIME || match_mgr.state == MM_STATE_INTERVAL; }

void Gate_Error() {
    // The stop flag goes up as soon as an error is seen, while the dialog still waits for
    // no_chk_error_cnt to run out.
    if (wifi_func_chk_error()) app_wk.wifi_flag |= WIFI_STOP;
}

void Gate_ErrorCount() {
    if ((app_wk.wifi_flag & WIFI_NO_ERRCHK) || (app_wk.flag & APPF_GOALCUT_RUN)) {
        // Refilled on every frame of a scene, restart or goal cut-scene, so error handling resumes
        // only some frames after it has ended: 480 at a step of 32 lasts 15 frames.
        no_chk_error_cnt = NO_CHK_ERROR_RELOAD;
    } else {
        no_chk_error_cnt -= klvwk.frame_step;
        if (no_chk_error_cnt < 0) no_chk_error_cnt = 0;
    }
}

// The error dialog runs to its end, then the match is closed and left; a fatal error stays up.
bool Gate_ErrorDialog() {
    if (no_chk_error_cnt != 0 || !wifi_func_chk_error()) return true;
    MatchEntry_OnlineEnded("an online error", true);
    const int running = wifi_func_error_dialog_exec();
    wifi_func_error_dialog_draw();
    // A fatal error takes this return every frame, so the match is never left from here.
    if (running != 0 || wifi_func_is_error_fatal()) return false;
    bool menu_kind = true;
    if (wifi_func_is_error_return_match()) {
        wifi_func_close_match();
        wifi_func_logout();
        wifi_func_clear_error();
    } else if (wifi_func_is_error_return_disconnect()) {
        wifi_func_close_match();
        wifi_func_clear_error();
        wifi_func_repair_error_disconnect();
    } else {
        wifi_func_close_match();
        wifi_func_clear_error();
        menu_kind = false;
    }
    change_program_after_error(menu_kind);
    return false;
}

// The partner stopped answering: the notice, and the match is abandoned.
bool Gate_Timeout() {
    // Raising WIFI_STOP below makes this return early from then on, so the notice opens once. A
    // console that has already left is kept out in the same way.
    if (no_chk_error_cnt != 0 || stopped()) return true;
    if (!CheckOnlyTimer(1) && !CheckFrameTimer(PARTNER_TIMEOUT_FRAMES)) return true;
    notice_open(MESS_MATCH_TIMEOUT);
    match_gui_pause_close();
    is_dialog = 1;
    app_wk.wifi_flag |= WIFI_STOP;
    wifi_func_close_match();
    MatchEntry_OnlineEnded("the partner stopped answering", true);
    return false;
}

bool Gate_Hold() {
    // Holds the frame for as long as bit 0x8 is set and bit 0x4 is clear.
    if ((app_wk.wifi_flag & WIFI_HOLD_REQ) && !(app_wk.wifi_flag & WIFI_HOLD_DONE)) return hold_frame();
    return true;
}

void Gate_Dialogs() {
    // match_mgr.step serves as the phase here: 0 while the notice is open, 1 while the exhibition
    // menu runs, and 2, set by step_draw when the menu ends, to leave the match.
    if (is_dialog == 2) {
        if (match_mgr.step == 0) {
            if (!DIALOG::isOpen) {
                match_mgr.step = 1;
                match_setting.ranking_score = wifi_func_calc_ranking_score(0, 0, -1, false);
                match_gui_exhibition_menu_start();
            }
        } else if (match_mgr.step != 1) {
            MCHGSet_MatchEnd();
        }
    } else if (is_dialog == 1 && !DIALOG::isOpen) {
        wifi_func_close_match();
        change_program_after_error(false);
    }
}

bool Gate_StopWait() {
    if (!stopped()) {
        no_check_stop_cnt = 0;
        return true;
    }
    // The result screens of half and full time run with the sync stopped for as long as people read.
    if (result_screen_state() || match_mgr.dropout) return true;
    // The match may run on for a short while after a stop: at a step of 32, frame 90 reaches 2880,
    // and it is held from there until the stop flag clears.
    no_check_stop_cnt += klvwk.frame_step;
    return no_check_stop_cnt >= STOP_WAIT_HOLD ? hold_frame() : true;
}

void Gate_Sync() {
    exec_sync_frame();
    // These phases may keep the consoles apart for long, so the timer is restarted to keep them
    // from counting as a partner's silence.
    if (result_screen_state() || (app_wk.wifi_flag & WIFI_NO_ERRCHK) || (app_wk.flag & APPF_GOALCUT_RUN))
        ResetFrameTimer();
}

// A lock-step that waits shows the waiting popup after a second.
void Gate_Waiting() {
    // Gate_SyncReset shows its own text in the same popup, so nothing is drawn or stopped here
    // during a reset.
    if (check_sync_reset()) return;
    bool waiting = false;
    if (no_chk_error_cnt == 0 && !stopped() && !match_gui_telop_is_exec() && !(app_wk.flag & APPF_WAZ_LOADING)) {
        // With the sync check on, being in step is judged by check_same_frame, otherwise by
        // check_exec_frame.
        const bool in_step = (app_wk.wifi_flag & WIFI_SYNC_CHECK) ? check_same_frame() : check_exec_frame();
        waiting = (check_sync_frame() && !in_step) || check_adjust_frame2() || CheckFrameTimer(1);
    }
    if (!waiting) {
        message_timer = 0;
        message_ball_stop();
        return;
    }
    message_timer += klvwk.frame_step;
    // Short waits show nothing. At a step of 32 the popup appears on the 60th waiting frame in a
    // row, as one frame without waiting sets the timer back to zero.
    if (message_timer < WAIT_POPUP_AFTER) {
        message_ball_stop();
        return;
    }
    message_ball_start();
    message_show(nullptr, MESS_MATCH_WAIT);
    match_gui_pause_close();
}

bool Gate_SyncReset() {
    // An open notice or the menu after leaving takes precedence; holding the frame for a reset
    // would cover it with this message.
    if (!check_sync_reset() || is_dialog != 0) return true;
    message_ball_start();
    message_show(SYNC_RESET_TEXT);
    return hold_frame();
}

bool Gate_SyncCheck() {
    if (!(app_wk.wifi_flag & WIFI_SYNC_CHECK)) return true;
    if (!check_sync_frame()) {
        // The result is not needed, since the frame is held either way.
        check_adjust_frame2();
        return hold_frame();
    }
    if (!check_exec_frame()) return hold_frame();
    return true;
}

}  // namespace

// The order matters. The error count must be current before the dialog and timeout parts read it,
// and Gate_Dialogs comes before the stop wait so that a closed notice is still acted on when the
// match is held. A part that returns false skips those after it, so the sync does not advance on
// that frame.
bool match_online_frame_gate() {
    Gate_Error();
    Gate_ErrorCount();
    if (!Gate_ErrorDialog() || !Gate_Timeout() || !Gate_Hold()) return false;
    Gate_Dialogs();
    if (!Gate_StopWait()) return false;
    Gate_Sync();
    Gate_Waiting();
    return Gate_SyncReset() && Gate_SyncCheck();
}

namespace {

// ---- Step 3 ----

// The first local user (below 4) with a player who pressed pause opens the pause menu.
void pause_request() {
    if (!(IsPossibleHBMenu() || !offline()) || !MM_chkPauseOk()) return;
    if (MM_chkPresentation() || match_mgr.state == MM_STATE_TEAMSETTING || match_mgr.state == MM_STATE_GOALREPLAY)
        return;
    if (scene_running() || match_gui_helpguide_isopen()) return;
    if (!offline() && MM_chkLossTime()) return;
    // Local users come first, and the first user with a player and a fresh press settles it. If
    // that is one of users 4 to 7, no menu opens on this console.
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
        // Cleared only when a scene really starts, which arms the single waza_end call for that
        // scene.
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
        // The timer drops below zero once and then stays there, so a negative value means no
        // display is running.
        if (match_info.gp_use_time[i] >= 0.0f) match_info.gp_use_time[i] -= klvwk.frames_f;
    }
}

void player_icons() {
    if (matchup_pick()) {
        unsigned mask = 0;
        // Users 0 and 2 give mask 5. Users from 4 up, which are the partner's or the 8 of an
        // uncontrolled player, add no bit.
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
    MatchEntry_FrameTop();
    match_mgr.waza_after = 0;
    // Leaves before either button call, so the next frame that runs measures its edges against the
    // last one that did.
    if (klvwk.pause_a & PAUSE_A_SYSTEM) {
        MM_setNodigana(0);
        return;
    }
    if (app_wk.flag & APPF_MCHG) return;
    match_setting.play_time = s32(u32(f32(match_setting.play_time) + klvwk.frame_step_f));
    // Handled ahead of the gate, so the notice can be answered while the match itself is held, and
    // Gate_Dialogs sees it closed in the same frame. During an online error the error dialog has
    // the screen instead.
    if ((offline() || !wifi_func_chk_error()) && DIALOG::isOpen) {
        HelpBar_Exec();
        HelpBar_Draw();
        if (DIALOG::pDialog->exec(0) != 0) DIALOG::isOpen = 0;
    }
    if (online_key() && !match_online_frame_gate()) return;
    if (online_key()) set_sync_pause(false);
    // On an adjusting frame the records keep their last contents, edges included.
    if (!online_key() || !check_adjust_frame()) BTNLoopTop();
    if (!online_key() || check_same_frame()) {
        g_frame_cnted = klvwk.frame_step;
        g_frame_cntedf = klvwk.frame_step_f;
        g_frame_rate = klvwk.frame_step_f / 32.0f;
    } else {
        g_frame_cnted = 0;
        g_frame_cntedf = 0.0f;
        g_frame_rate = 0.0f;
    }
    pause_request();
    if (pause_menu_open()) {
        klvwk.speed = 128;
        // Still needed while paused: without it the press that opened the menu would count as new
        // on each frame the button stays down.
        BTNLoopEnd();
        MatchPauseStart();
        MM_setNodigana(0);
        return;
    }
    if (tactics_allowed()) MM_ctrlTacticsRequest();
    waza_handover();
    // Once waza_end has run the pitch moves again, even if the scene flag is still up.
    if (scene_running() && !after_waza_end) scene_frame();
    else pitch_frame();
    set_pw_info();
    BroadcastCtrl();
    // Comes after all the logic above, since release tests compare with the history this call
    // overwrites.
    BTNLoopEnd();
    if (online_key()) {
        save_deb_info();
        save_hash_data();
        if (app_wk.wifi_flag & WIFI_SYNC_CHECK) send_sync_frame();
    }
    MatchEntry_Frame();
}

// ---- Step 5 ----

void power_display() {
    if (!match_mgr.power_charging || pause_menu_open()) {
        // Steps back to 0 once charging ends or the pause menu opens; while charging it rests at
        // 1.
        if (power_disp >= 1) power_disp--;
    } else if (power_disp == 0) {
        power_disp = 1;
    }
}

void gui_draw() {
    if (scene_running()) {
        // The scene advances from the draw step, so holding it here also leaves it undrawn by this
        // call.
        if (!(klvwk.pause_b & PAUSE_B_WAZ_HOLD)) WAZExec();
        if (app_wk.flag & APPF_WAZ_CLOSE) match_cutin_draw();
        return;
    }
    if (MM_chkPresentation()) {
        if (match_mgr.state == MM_STATE_GOAL ||
            (match_mgr.state == MM_STATE_STOPPAGE && match_mgr.next_state == MM_STATE_GOAL))
            match_cutin_draw();
        return;
    }
    if (!state_in(MM_STATE_MATCHUP, MM_STATE_GKWAZA) && match_mgr.state != MM_STATE_WAZARETURN) match_gui_draw();
    if (matchup_pick()) match_gui_draw_btn_guide();
    match_cutin_draw();
    if (matchup_pick()) match_gui_matchup_draw();
}

void step_draw() {
    if (klvwk.pause_a & PAUSE_A_SYSTEM) return;
    // The menu returning 0 moves the phase to 2, which Gate_Dialogs picks up on a later logic
    // step.
    if (is_dialog == 2 && match_mgr.step == 1 && match_gui_exhibition_menu_exec() == 0) match_mgr.step = 2;
    if ((offline() || !wifi_func_chk_error()) && DIALOG::isOpen) DIALOG::pDialog->draw();
    power_display();
    if (!MM_chkPresentation() && !state_in(MM_STATE_FULLTIME, MM_STATE_TEAMSETTING) &&
        match_mgr.state != MM_STATE_WAZARETURN && !scene_running())
        match_disp_tactics_request(match_mgr.tactics_req[0], match_mgr.tactics_req[1]);
    // Only the GUI is drawn under the pause menu; returning here also skips MM_calc3, MP_ctrl3 and
    // the second camera pass.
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
    // The second camera call of the frame: pitch_frame makes the first with false, and this one
    // comes after MM_calc3 and MP_ctrl3. Replays skip it.
    if (!Replay_IsReplay()) CameraCtrl(true);
}

// ---- Step 6 ----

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

void Task_OnlineEnd() {
    wifi_func_error_dialog_term();
    if (is_wifi_connect()) set_sync_start(false);
    // Released only if the flags say they were allocated, and ahead of Task_Release, which calls
    // WAZMemFree.
    if (app_wk.flag & APPF_WAZ_RES) WAZRelease();
    if (app_wk.flag & APPF_GOALCUT_RES) GoalDirect_Release();
    app_wk.flag &= ~(APPF_WAZ_SCENE | APPF_GOALCUT_RUN);
}

void step_end() {
    MatchEntry_Ended();
    if (!offline()) Task_OnlineEnd();
    ResetCorvalenMatchEnd();
    Task_Release();
}

}  // namespace

void thDataLoad() {
    klvMcbOpen(LOADCACHE_BALL);
    MDLRegist(BALL_CHARA);
    klvMcbClose();
    // The stadium's id is added to the base, so each stadium gets its own cache number, while the
    // ball and the match data use fixed ones.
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
        // Cleared here because a match left through a notice ends with 1 or 2 still set.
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

// Both branches bind through MM_getUiTm: the sides' controllers follow their team over the change of ends.
void match_set_matching(int matching[4][3]) {
    // list holds the controller numbers per team in ascending order, num how many there are.
    int list[2][4];
    int num[2] = {0, 0};
    const bool online = is_wifi_mode() != 0;
    const int c = matching[0][0];
    // Online, controller 0 alone decides this console's side. If it is on neither side, no lists
    // are filled and all 22 players end up with user 8, meaning nobody.
    const bool local_side = online && (c == 0 || c == 1);
    if (!online) {
        for (int k = 0; k < 4; k++) {
            const int side = matching[k][0];
            if (side != 0 && side != 1) continue;
            const int t = MM_getUiTm(u8(side));
            list[t][num[t]++] = k;
        }
    } else if (local_side) {
        const int t = MM_getUiTm(u8(c));
        for (int k = 0; k < 4; k++)
            if (matching[k][0] == c) list[t][num[t]++] = k;
    }
    const int own = local_side ? MM_getUiTm(u8(c)) : -1;
    const wifi::MATCH_USER_INFO* partner = local_side ? wifi::MatchUserInfo(1 - MyAID()) : nullptr;
    for (int t = 0; t < 2; t++)
        for (int j = 0; j < 11; j++) {
            _PWORK* p = get_pw(u8(t * 11 + j));
            if (local_side && t != own) {  // the partner's users are numbered 4 to 7
                // The partner's pads keep their position: pad 2 in use makes the team's player 2
                // user 6.
                p->user = u8(j < 4 && partner != nullptr && partner->setting.pad[j] != 0 ? j + 4 : 8);
            } else {
                // Controllers are dealt to the first players without gaps: with 1 and 3 on a side,
                // player 0 gets user 1, player 1 gets user 3 and the other nine get 8.
                p->user = u8(j < num[t] ? list[t][j] : 8);
            }
        }
    MI_setUserBit();
}

void set_pw_info() {
    for (int i = 0; i < 22; i++) {
        _PWORK* p = get_pw(u8(i));
        p->flag &= ~0x40u;
        // Local users are stored one higher, so 0 is left to mean no local user, the partner's
        // included.
        p->info_flag = p->user < 4 ? u8(p->user + 1) : 0;
        if (p->hero_time > 0.0f) p->flag |= PW_HEROTIME;
        else p->flag &= ~u32(PW_HEROTIME);
    }
}

void sound_control() {
    const s32 s = match_mgr.state;
    // Leaves the music as it is in these states, so whatever was started for them is not replaced
    // by the field tune.
    if ((s >= MM_STATE_GOAL && s <= MM_STATE_FORCEDEND) || s == MM_STATE_GOALREPLAY) return;
    bool hero = false;
    for (int i = 0; i < 22; i++) hero = hero || get_pw(u8(i))->hero_time > 0.0f;
    if (hero) SNDBgmPlayHerotime(false);
    else SNDBgmPlayField(false);
}

// Once this console has left an online match its match frames stop for good (the dropout notice and
// the post-match menu run over a still pitch), so a cut-in under way would never end: it is not drawn.
void match_cutin_draw() {
    if (is_dialog != 2) match_gui_cutin_draw();
}

void set_dropout(bool now) {
    if (now) {
        notice_open(MESS_MATCH_DROPOUT);
        is_dialog = 2;
        // Gate_Dialogs reads the step as its phase, so it must start from 0 or the notice would be
        // skipped.
        match_mgr.step = 0;
        MatchEntry_OnlineEnded("this game left the match", false);
    } else {
        match_mgr.dropout = 1;
    }
    // Dropping the sync check lets Gate_SyncCheck pass without a partner, so the steps behind the
    // gate can go on.
    app_wk.wifi_flag = (app_wk.wifi_flag & ~WIFI_SYNC_CHECK) | WIFI_STOP;
}

void match_gui_dialog_init(long ot) { DIALOG::Init(ot); }
void match_gui_dialog_term() {}

namespace {
cPopup* popup_block() {
    // the dialogs' blocks are 240 bytes, or the popup's size when it outgrows that
    constexpr u32 kBlock = sizeof(cPopup) > 240 ? u32(sizeof(cPopup)) : 240u;
    void* mem = MEMAlloc(kBlock, 8, 2, 26);
    // Placement new must not be given a null address, so a failed allocation is passed on as null
    // and the callers check for it.
    return mem != nullptr ? new (mem) cPopup : nullptr;
}
}  // namespace

void DIALOG::Init(long ot) {
    dialog_ot = s32(ot);
    pDialog = popup_block();
    if (pDialog != nullptr) {
        pDialog->alloc(3, int(ot));
        // Item 0 is an empty text that notice_open fills in; item 1 is the fixed OK line.
        pDialog->add_item(0, "", 0);
        pDialog->add_item(1, MESS_MATCH_DIALOG_OK, 1);
    }
    isOpen = 0;
    pMessage = popup_block();
    if (pMessage != nullptr) {
        pMessage->alloc(1, int(ot));
        pMessage->add_item(0, "", 0);
        pMessage->set_drawcb(popup_cbdraw_ball);
        pMessage->open(0, 0x440);
    }
    isMessInit = 0;
}

void DIALOG::popup_cbdraw_ball(cPopup*, POPUP_ITEM* item, int index, int x, int y, int, int ot) {
    if (index != 0 || item == nullptr) return;
    // The measured width is in sixteenths: 1600 gives 100, which puts the ball at x + 90, over the
    // end of the text.
    const int width = disp_zenf(item->pText, ZEN_MEASURE_X, 0, 1000) / 16;
    SavingInfo_SetOffsetBall(x + width - 10, y - 12, ot);
}

void match_create_smoke(const float* pos) { Replay_EffCreate("EFF_Dust", 0.0f, pos); }

namespace {
// Pauses or resumes the looping sounds match information keeps for the players and the ball.
void pause_loops(bool on) {
    // Only loops marked as running are touched, and the same walk serves both directions, so start
    // and end must see the same marks to stay paired.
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

// step_logic calls this on every frame the pause menu is open, not just the first, so whatever is
// added here must bear repeating.
void MatchPauseStart() {
    klvEffPause(true);
    pause_loops(true);
    pw_freeze(true);
    for (int u = 0; u < 4; u++) klvwk.vib_enable[u] = 0;
    MatchEntry_Paused(true);
}

void MatchPauseEnd() {
    klvEffPause(false);
    pause_loops(false);
    const u8 off = match_info.off_tm;
    _PWORK* main = off < 2 ? get_pw(u8(off * 11 + match_info.main_pl[off])) : nullptr;
    // Paused frames keep updating the button history, so a release made in the menu would no
    // longer register as one afterwards. If action 2 is not held on resuming, the shot power is
    // therefore reset and both button entries cleared. The checks on off and user keep the indices
    // in range when there is no such side or user.
    if (main != nullptr && main->user < 8 && !BTNGetAssign(main->user, 2, false)) {
        MP_resetShootPower(main);
        MI_clearButton(2, main->user);
        MI_clearButton(23, main->user);
    }
    pw_freeze(false);
    MatchEntry_Paused(false);
}
