// Caravan task steps not built yet: each stands in under its own name and pops itself at once,
// so a chain runs through to the map's control.
#include "caravan/caravan_task.h"

#include "caravan/caravan_work.h"

namespace {
void pop_at_once(int phase) {
    if (phase == TASK_PHASE_EXEC) gpCaravan_Work->task->Pop(false);
}
}  // namespace

#define CARAVAN_TASK_STUB(n) \
    void n(int phase, void*) { pop_at_once(phase); }
CARAVAN_TASK_LIST(CARAVAN_TASK_STUB)

#undef CARAVAN_TASK_STUB
