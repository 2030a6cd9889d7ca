// The caravan interface's panels drawn through their callbacks. The panels' drawing belongs to the
// interface, roster, versus, condition, item, map select and appearing-team steps; until those are
// built every part is left to the player as it stands.
#include "caravan/caravan_ssa.h"

#define CARAVAN_SSA_CALLBACK_DEF(cls)                                                                       \
    int cls::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) { return 0; }

CARAVAN_SSA_CALLBACK_DEF(SSA::MAP_SELECT::CSetCallback)
