// Match play's readers of the shot and fusion charges that the computer's special-move decisions
// need, until the charges are built. Weak, so that the charges' own definitions take their place
// without touching this file.
#include "chara/pchr.h"
#include "match/PlayerDef.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"

__attribute__((weak)) f32 MP_getShootPower(_PWORK* p) {
    const f32 v = p->shoot_power - f32(p->shoot_lv);
    return v < 0.0f ? 0.0f : v > 0.9f ? 0.9f : v;
}

__attribute__((weak)) s8 MP_getCorvLevel(_PWORK* p) {
    if (!MI_chkCorvEnable(p)) return -2;
    const f32 c = p->corv_power;
    const auto at = [c](int n) { return c >= f32(MM_getParam(n)); };
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p->ply_id, p->side);
    const u32 f = d != nullptr ? u32(d->flags) : 0;
    if (GetCorvalenData(p->ply_id, 1) != nullptr && (f & PLYDEF_CORV_LV)) {
        if (at(2646)) return 1;
        if (at(2645) && (f & PLYDEF_CORV_STAGE2)) return 0;
        return at(2644) ? -1 : -2;
    }
    return at(2645) ? 0 : at(2644) ? -1 : -2;
}
