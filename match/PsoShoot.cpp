// Penalty shoot-out rules: placeholders until the shoot-out is built (every shot controlled and
// kept, aimed at the centre of the goal mouth).
#include "match/PsoShoot.h"

#include "match/matchmgr.h"

bool PsoShoot_ChkShootControl(int, int) { return true; }

bool PsoShoot_ChkShootSaving(int, int, int) { return true; }

float PsoShoot_GetShootTarget(int, int, bool, float* out) {
    out[0] = 0.0f;
    out[1] = -float(MM_getParam(4)) / 100.0f;
    out[2] = float(MM_getParam(7)) / 200.0f;
    return 0.0f;
}
