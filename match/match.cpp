// The match program: a placeholder that accepts its steps.
#include "match/MatchSetting.h"

void mpprg_match(int) {}
