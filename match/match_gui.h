// The match interface: the calls the match manager makes.
#pragma once
#include <vector>

struct _PWORK;

bool match_gui_helpguide_isopen();
void match_gui_helpguide_start(int kind, int user1, int user2);
void match_gui_helpguide_exec();
void match_gui_btn_guide_finish();
void match_gui_btn_guide_kickoff_start(int user);
void match_gui_btn_guide_shoot_start(int user);
// The button guide's prompts: one at a time; a start while one shows is ignored.
void match_gui_telop_phase_start(int id);
int match_gui_telop_exec();
void match_gui_gameset_start(int goals0, int goals1);
int match_gui_gameset_exec();
// Cut-ins: the match waits while one shows; the commentator's leaves once finished.
void match_gui_cutin_stop();
void match_gui_cutin_finish();
bool match_gui_check_cutin_finish(int kind);
void match_gui_kickoff_start();
int match_gui_kickoff_exec();
void match_gui_exhibition_menu_start();
int match_gui_exhibition_menu_exec();
// The in-match team-setting screen's background load (nothing while one is queued, running or done);
// its unload and its state are in match/gui_settingres.h.
void match_gui_settingres_load();
// The special-move effect overlay: on (looping), off, and one frame of it (advanced unless the
// application holds it still, then drawn).
void match_gui_wazaeff_start();
void match_gui_wazaeff_stop();
void match_gui_wazaeff_play();
void match_gui_goal_start(int goals0, int side0, int goals1, int side1, int scorer, int assist1, int assist2);
void match_gui_pause_close();
// Whether a telop (a phase caption) runs.
bool match_gui_telop_is_exec();
void match_destroy_marker();
void match_disp_replay(int user);
void match_disp_gk_waza(int code, int side, int user, float scale);
void match_disp_plyicon(_PWORK* p, int marker, int icon, int sub);
void match_gui_disp_plwnd(int side, int ply_id, int user);

// The help guide's kind and controllers change without a restart (the shoot-out's kicker and keeper).
void match_gui_helpguide_change(int kind, int userA, int userB);
// A player's, supporter's or commentator's cut-in in a slot (0, 1 small; 2, 3 large); 1 if started.
int match_gui_cutin_start(int ply_id, int side, int slot, int kind);
// A supporter's whisper at the left (position 0) or right edge, first or second picture.
void match_gui_whisper_supporter(int side, int position, int picture);
void match_gui_change_player(_PWORK* from, _PWORK* to, bool a, bool b);
void match_disp_fuki_face(_PWORK* p, _PWORK* face, int kind, long* x, long* y, int size);

struct MATCH_CONTROLLER;
// The frame's loads, exec and draw are in match/gui.h; the rest are placeholders (nothing shown).
void match_gui_texload();
void match_gui_pause_start(int user);
void match_gui_exec();
void match_gui_cutin_exec();
void match_gui_draw();
void match_gui_cutin_draw();
void match_gui_draw_btn_guide();
void match_gui_matchup_draw();
// Runs and draws the goal display and its player bar; 0 when none runs.
int match_gui_goal_exec();
void match_disp_tactics_request(int side0, int side1);
void match_disp_gp(_PWORK* p, int time, int max);
void match_disp_gk_avatar();
// The button-mashing display of a spirit shot's scene: start, advance, the hit effect of a reached
// count, stop (gui_gkwaza.cpp).
void match_start_gk_avatar();
void match_exec_gk_avatar();
void match_disp_gk_avatar_ef();
void match_stop_gk_avatar();
// The flame burst of the keeper's mashing thresholds.
void match_disp_gk_waza_ef();
// Writes the GUI's side codes from the controllers' rows (their first value), then starts the GUI.
void match_make_marker_prm(MATCH_CONTROLLER* controllers);
void disp_plyicon(unsigned mask);
void disp_screen_out_user_info();
// A supporter's large picture (first or second, in position 0 or 1); both sides' supporters.
void match_gui_cutin_supporter(int side, int picture, int position, int kind);
void match_gui_cutin_both_supporter(int side0, int side1);
void match_gui_whisper_both_supporter(int side0, int side1, int picture);
void match_disp_as_point(int slot, int style, const float* pointer);
void match_disp_as_entry(int panel, int user, int count, int value);
void match_disp_as_entry_waza(int side, int user, bool not_ready, bool manager);
void match_disp_plyicon_screen_out(_PWORK* p, int user, long x, long y);
void match_disp_btn_guide_bottom(_PWORK* p, int guide, int marker);

// A GP value whose anchor (x, y) lies within -320..1278 and -240..720; answers whether it drew.
bool match_disp_gp_at(int x, int y, int gp, int max);
// The screen point of a world point; a point off the screen is moved onto its border, along the
// direction from the camera's target.
namespace colli {
struct _Vec3D;
}
void getIconScreenPos(const colli::_Vec3D& pos, long* x, long* y);
// Cuts of the GUI's texture tables, by index (no range check).
struct KLV_TEXCUT;
KLV_TEXCUT* match_gui_get_tcut_to_face(int n);
KLV_TEXCUT* match_gui_get_tcut_to_parts(int n);
KLV_TEXCUT* match_gui_get_tcut_to_emblem(int n);
KLV_TEXCUT* match_gui_get_tcut_to_result_score(int n);
KLV_TEXCUT* match_gui_get_tcut_waza_awake(int n);

// The special-move cut-ins: the performers' faces (up to three player ids, the user's side and
// team, the cut-in type); the ready-to-battle cut-in, which opens the defender's answer window
// (the ids of attacker and defender, the attacker's side and team, the type, both players); the
// battle (requested, then started with its outcome). Starts return 1 if started.
int match_gui_cutin_start_waza2(int id0, int id1, int id2, int side, int team, int type);
int match_gui_cutin_start_mfdf(int user_id, int target_id, int side, int team, int type, _PWORK* user, _PWORK* target);
void match_gui_cutin_start_battle_req();
void match_gui_cutin_start_battle(bool user_wins);
// Whether the answer window is still open (-1 any cut-in).
bool match_gui_check_cutin_rtb_enable_req(int kind);
void match_gui_btn_guide_rtb_start(int user);
void match_gui_btn_guide_rtb_decide();
