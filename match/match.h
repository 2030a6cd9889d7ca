// The match program.
#pragma once
#include "platform/types.h"

void mpprg_match(int step);
// The landing smoke at a library-frame position.
void match_create_smoke(const float* pos);

void MatchPauseStart();
void MatchPauseEnd();
// A spare position the program keeps (the kick-off request passes it and ignores it).
extern f32 g_fLocalPos[3];
// Binds the up to four controllers (side, character, sub) to the first players of their team.
void match_set_matching(int matching[4][3]);
