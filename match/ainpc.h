// Computer players: what the match manager calls of them.
#pragma once
#include "platform/types.h"

// Whether the computer team answers a duel in the move performance.
bool calc_ai_sp_rtb(u8 team);
