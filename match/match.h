// The match program.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

void mpprg_match(int step);
// The program's loader, on the scheduler's loader thread after step 0.
void thDataLoad();
// The landing smoke at a library-frame position.
void match_create_smoke(const float* pos);

void MatchPauseStart();
void MatchPauseEnd();
// A spare position the program keeps (the kick-off request passes it and ignores it).
extern f32 g_fLocalPos[3];
// Binds the up to four controllers (side, character, sub) to the first players of their team.
void match_set_matching(int matching[4][3]);
// Per frame: the players' interface flags (user marks, hero time).
void set_pw_info();
// Per frame: field music or hero-time music.
void sound_control();

// Online, each logic frame: the lock-step's frame gate (errors, time-out, holds, the waiting popup);
// false when the frame ends there.
bool match_online_frame_gate();
// Online: the opponent left. true: the dropout notice and the post-match menu; false: the clock runs out.
void set_dropout(bool now);
// The match's drawing of the cut-ins: none once this console has left an online match.
void match_cutin_draw();
// The GUI's set-up and teardown of the two online dialogs.
void match_gui_dialog_init(long ot);
void match_gui_dialog_term();

// The online notice popup and the waiting popup.
namespace DIALOG {
extern cPopup* pDialog;
extern u8 isOpen;
extern cPopup* pMessage;
extern u8 isMessInit;
void Init(long ot);
// Draw callback of pMessage: the saving-ball indicator beside item 0's text.
void popup_cbdraw_ball(cPopup* popup, POPUP_ITEM* item, int index, int x, int y, int, int ot);
}  // namespace DIALOG

// Online: frames (step units) during which errors are not looked at; step units spent in the
// stopped-sync wait; step units the lock-step has been waiting.
extern s32 no_chk_error_cnt;
extern s32 no_check_stop_cnt;
extern s32 message_timer;

// Message-table entries (table 1) of the online dialogs.
enum {
    MESS_MATCH_DIALOG_OK = 2528,
    HELP_MATCH_DIALOG = 2530,
    MESS_MATCH_TIMEOUT = 2536,
    MESS_MATCH_WAIT = 2537,
    MESS_MATCH_DROPOUT = 2538,  // 2531 is the help text of a popup's two choices
};

// 0 no dialog; 1 the online time-out dialog; 2 the opponent dropped out.
extern s32 is_dialog;
// 1 once the closing special-move scene has been ended.
extern u8 after_waza_end;
// This frame's length as the match sees it: frame-step units, as a float, in 60 Hz frames.
extern s32 g_frame_cnted;
extern f32 g_frame_cntedf;
extern f32 g_frame_rate;
// The match data of file 40009 while a match is loaded.
extern const u8* g_match_data;
// Online: step units the lock-step has been waiting.
extern s32 message_timer;
