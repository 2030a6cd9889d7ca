// Computer players: a placeholder until they are built (the computer never answers).
#include "match/ainpc.h"

bool calc_ai_sp_rtb(u8) { return false; }
