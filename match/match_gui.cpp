// The match interface: placeholders until it is built. Nothing is shown; every display reports
// that it has finished.
#include "match/match_gui.h"

bool match_gui_helpguide_open = false;

bool match_gui_helpguide_isopen() { return match_gui_helpguide_open; }
void match_gui_helpguide_start(int, int, int) {}
void match_gui_helpguide_exec() {}
void match_gui_btn_guide_finish() {}
void match_gui_btn_guide_kickoff_start(int) {}
void match_gui_btn_guide_shoot_start(int) {}
void match_gui_telop_phase_start(int) {}
int match_gui_telop_exec() { return 0; }
void match_gui_gameset_start(int, int) {}
int match_gui_gameset_exec() { return 0; }
void match_gui_cutin_stop() {}
void match_gui_cutin_finish() {}
bool match_gui_check_cutin_finish(int) { return true; }
void match_gui_kickoff_start() {}
int match_gui_kickoff_exec() { return 0; }
void match_gui_exhibition_menu_start() {}
int match_gui_exhibition_menu_exec() { return 0; }
void match_gui_settingres_load() {}
void match_gui_goal_start(int, int, int, int, int, int, int) {}
void match_gui_pause_close() {}
void match_destroy_marker() {}
void match_disp_replay(int) {}
void match_disp_gk_waza(int, int, int, float) {}
void match_disp_plyicon(_PWORK*, int, int, int) {}
void match_gui_disp_plwnd(int, int, int) {}
MATCH_GUI_LOG match_gui_log;
void match_gui_cutin_start(int ply_id, int side, int team_is_1, int kind) {
    match_gui_log.cutin_num++;
    const int a[4] = {ply_id, side, team_is_1, kind};
    for (int k = 0; k < 4; k++) match_gui_log.cutin[k] = a[k];
}
void match_gui_whisper_supporter(int side, int team, int kind) {
    match_gui_log.whisper_num++;
    const int a[3] = {side, team, kind};
    for (int k = 0; k < 3; k++) match_gui_log.whisper[k] = a[k];
}
void match_gui_cutin_supporter(int side, int x, int team, int kind) {
    match_gui_log.supporter_num++;
    const int a[4] = {side, x, team, kind};
    for (int k = 0; k < 4; k++) match_gui_log.supporter[k] = a[k];
}
void match_gui_cutin_both_supporter(int, int) { match_gui_log.both_num++; }
void match_gui_whisper_both_supporter(int, int, int) { match_gui_log.both_num++; }
void match_disp_as_point(int, int, const float*) {}
void match_disp_as_entry(int, int, int, int) {}
void match_disp_as_entry_waza(int, int, bool, bool) {}
void match_gui_change_player(_PWORK*, _PWORK*, bool, bool) {}
void match_disp_fuki_face(_PWORK*, _PWORK*, int, long*, long*, int) {}

// Placeholders until the interface is built: the match program's per-frame calls show nothing.
void match_gui_texload() {}
void match_gui_pause_start(int) {}
void match_gui_exec() {}
void match_gui_cutin_exec() {}
void match_gui_draw() {}
void match_gui_cutin_draw() {}
void match_gui_draw_btn_guide() {}
void match_gui_matchup_draw() {}
void match_gui_goal_exec() {}
void match_disp_tactics_request(int, int) {}
void match_disp_gp(_PWORK*, int, int) {}
void match_disp_gk_avatar() {}
void match_make_marker_prm(MATCH_CONTROLLER*) {}
void disp_plyicon(unsigned) {}
void disp_screen_out_user_info() {}
