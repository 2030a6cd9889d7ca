// Placeholders of the computer's special-move decisions that match play asks until they are built:
// the computer never charges, arms or fuses and its keeper power is 0. They are weak so that the
// decisions' own definitions in ainpc.cpp take their place without touching this file.
#include "match/ainpc.h"

__attribute__((weak)) bool calc_ai_shoot_collect(_PWORK*) { return false; }
__attribute__((weak)) bool calc_ai_sp_offense(_PWORK*) { return false; }
__attribute__((weak)) bool calc_ai_sp_defense(_PWORK*) { return false; }
__attribute__((weak)) bool calc_ai_hero_time(long, _PWORK**) { return false; }
__attribute__((weak)) bool calc_ai_corvalen_collect(_PWORK*) { return false; }
__attribute__((weak)) bool calc_ai_corvalen_keeper(_PWORK*) { return false; }
__attribute__((weak)) int calc_ai_sp_gk_power(u8) { return 0; }
