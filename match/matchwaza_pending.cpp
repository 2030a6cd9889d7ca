// Placeholders of the special-move look-ups the performance asks until the triggers' share brings
// them: no move fails and a scene shows only its performer. Weak, so that their own definitions take
// their place without touching this file.
#include "chara/pchr.h"
#include "match/match.h"
#include "match/matchmgr.h"
#include "match/waza.h"

__attribute__((weak)) bool MM_chkWazaFailFlag() { return false; }

__attribute__((weak)) void Match_make_waza_kind_list(int, _PWORK* user, _PWORK*, int out[8]) {
    for (int k = 0; k < 8; k++) out[k] = 0;
    if (user != nullptr) out[0] = user->ply_id;
}

// The online gate's wait counter, until the gate is built.
__attribute__((weak)) s32 message_timer;
