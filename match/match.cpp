// The match program: a placeholder that accepts its steps.
#include "match/MatchSetting.h"
#include "match/match.h"

void mpprg_match(int) {}

void match_create_smoke(const float*) {}  // placeholder: no effects in the match yet
f32 g_fLocalPos[3];

// Placeholders until the match program is built.
void MatchPauseStart() {}
void MatchPauseEnd() {}
void match_set_matching(int[4][3]) {}
