// Match play control: what the match manager calls of it.
#pragma once
#include "platform/types.h"

struct _PWORK;

void MP_init();
void MP_rinit();
void MP_ctrl();
void MP_ctrl3();
void MP_endHeroTime(_PWORK* p);
void MP_endOffSpTime(_PWORK* p, int how);
void MP_endDefSpTime(_PWORK* p, int how);
void MP_endGkSpTime(_PWORK* p, int how);
void MP_endUnionShoot(_PWORK* p);
void MP_resetCorvPower(_PWORK* p);
void MP_addTPExp(int param, u8 ply_no);
void MP_addLvExp(int param, _PWORK* p);
void MP_resetGkWazaPower();
void MP_resetShootPower(_PWORK* p);
s32 MP_getWazaId(u8 ply_no, int kind, int sub);
void MP_setViberation(_PWORK* p, int kind);
