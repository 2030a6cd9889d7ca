// The match program: a placeholder that accepts its steps.
#include "match/MatchSetting.h"

void mpprg_match(int) {}

void match_create_smoke(const float*) {}  // placeholder: no effects in the match yet
