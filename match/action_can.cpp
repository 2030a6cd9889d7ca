// Action permissions and kick data: placeholders until they are built.
#include "match/action.h"

#include "chara/pchr.h"

void set_act_can(_PWORK*) { }
_PWORK* select_pass_trg(_PWORK*, float*, float, MI_STATE, bool) { return nullptr; }
void make_pass_data(KICK_DATA_PASS*, _PWORK*, float*, float, MI_STATE, unsigned long) { }
void make_through_pass_data(KICK_DATA_PASS*, _PWORK*, float*, float, unsigned long) { }
void make_shoot_data(KICK_DATA_SHOOT*, _PWORK*, float*, unsigned char, bool) { }
void get_kick_position(_PWORK*, float*, float, float*, bool, bool) { }
void calc_user_kick(_PWORK*, float*, MI_STATE*) { }
bool calc_user_shoot(_PWORK*, unsigned char*, bool*) { return false; }
bool calc_user_clear(_PWORK*, unsigned char*) { return false; }
