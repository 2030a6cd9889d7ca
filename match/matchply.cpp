// Match play control: placeholders until match play is built (nothing moves, no special time,
// no experience).
#include "match/matchply.h"

void MP_init() {}
void MP_rinit() {}
void MP_ctrl() {}
void MP_ctrl3() {}
void MP_endHeroTime(_PWORK*) {}
void MP_endOffSpTime(_PWORK*, int) {}
void MP_endDefSpTime(_PWORK*, int) {}
void MP_endGkSpTime(_PWORK*, int) {}
void MP_endUnionShoot(_PWORK*) {}
void MP_resetCorvPower(_PWORK*) {}
void MP_addTPExp(int, u8) {}
void MP_addLvExp(int, _PWORK*) {}
void MP_resetGkWazaPower() {}
void MP_resetShootPower(_PWORK*) {}
s32 MP_getWazaId(u8, int, int) { return 0; }
void MP_setViberation(_PWORK*, int) {}
