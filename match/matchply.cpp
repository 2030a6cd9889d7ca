// Match play control, special times and voices: placeholders until match play is built. Nothing
// moves and nothing is said; the special times only end, by clearing their fields.
#include "match/matchply.h"

#include "chara/pchr.h"
#include "match/matchinfo.h"

void MP_init() {}
void MP_rinit() {}
void MP_memchg() {}
void MP_ctrl() {}
void MP_ctrl3() {}
void MP_clearFallOff(_PWORK*, u32) {}
void MP_playVoice(_PWORK*, int, _PWORK*) {}

bool MP_chkDamageAction(_PWORK* p) {
    const s32 a = p->act;
    return (a >= 15 && a <= 18) || (a >= 47 && a <= 52);
}

bool MP_chkSpShotAction(_PWORK* p) {
    if (p->act == 40) return true;
    if (p->act != 0) return false;
    const _PDISP* body = pw_get_pdisp(p);
    if (body == nullptr || body->anm == nullptr) return false;
    const s16 no = body->anm->no;
    return no == 32 || no == 83 || no == 89 || no == 93;
}

s32 MP_getShootLevel(_PWORK* p) { return p->shoot_lv; }
bool MP_chkShootPowerCharge(_PWORK* p) { return p->shoot_power > 0.0f; }

void MP_endHeroTime(_PWORK* p) { p->hero_time = -1.0f; }
void MP_endOffSpTime(_PWORK* p, int) { p->off_sp_time = 4; }
void MP_endDefSpTime(_PWORK* p, int) {
    p->def_sp_time = 4;
    p->def_sp_tm = -1.0f;
}
void MP_endGkSpTime(_PWORK* p, int) { p->gk_sp_time = 4; }
void MP_endUnionShoot(_PWORK* p) { match_info.union_work[p->ply_no % MI_PLAYERS].union_on = 0; }
void MP_resetCorvPower(_PWORK* p) {
    p->corv_power = 0.0f;
    p->corv_lv = 255;
}
void MP_resetGkWazaPower() {}
void MP_resetShootPower(_PWORK* p) {
    p->shoot_power = 0.0f;
    p->shoot_lv = 0;
}
void clear_off_after_sp_time(_PWORK* p) {
    p->act_tm2 = 0.0f;
    match_info.off_after[p->ply_no % MI_PLAYERS] = 0;
}
void create_herotime_effect(_PWORK*) {}
