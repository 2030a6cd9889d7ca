// Player actions: the dispatcher (a placeholder until it is built: players do nothing).
#include "match/action.h"

#include "chara/pchr.h"

void TakeAction(_PWORK*) {}
void ChangeAction(_PWORK* p, int id) {
    p->act = id;
    p->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
}
