// The match program.
#pragma once
#include "platform/types.h"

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
