// Placeholders until the contests, the move performance and the scene player's fail mode exist:
// nobody wins a contest, the shot's information is left as it is, and a started move is dropped
// (the performer pays it, his charge or special time ends, his action starts afresh from the
// move's opening pose and play resumes). Weak, so that the real ones take
// their place.
#include "chara/pchr.h"
#include "match/action.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchwaza.h"
#include "match/waza.h"

__attribute__((weak)) void waza_set_sp_shoot_info(bool) {}
__attribute__((weak)) void waza_sh_vs_sh() {}
__attribute__((weak)) void waza_sh_vs_df() {}
__attribute__((weak)) void waza_sh_vs_gk(long) {}
__attribute__((weak)) void WAZSetFailmode(bool) {}

__attribute__((weak)) void mm_calc_wazapfm() {
    MATCH_MGR& m = match_mgr;
    if (_PWORK* u = m.waza.user) {
        if (!MI_chkCorvTime(u)) {
            MI_useGenkiPoint(u, m.waza.waza_id);
            MI_useVelkorPoint(u, 1);
        }
        switch (m.waza.kind) {
        case 0:
            MP_resetShootPower(u);
            MP_endUnionShoot(u);
            break;
        case 1: MP_endOffSpTime(u, 0); break;
        case 2: MP_endDefSpTime(u, 0); break;
        case 3: MP_endGkSpTime(u, 0); break;
        default: break;
        }
        u->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
    }
    MM_setStateF(MM_STATE_INPLAY);
    m.waza_after = 1;
}
