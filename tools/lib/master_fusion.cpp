// The fusion table as the master-data tool reads it: which fused form performs which fusion move.
#include "match/PlayerDef.h"
#include "tools/lib/master_build.h"

bool masterFusedFormHolds(int player, int move) {
    for (int n = 0; const CORVALEN_DATA* f = GetCorvalenData(n); n++)
        if (f->partner_id == player && (f->corv_waza == move || f->corv_waza2 == move)) return true;
    return false;
}
