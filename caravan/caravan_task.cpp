// Caravan task steps not built yet: each stands in under its own name. The map's control step
// idles; every other step pops itself at once, so a chain runs through to the map's control.
#include "caravan/caravan_task.h"

#include "caravan/caravan_work.h"

namespace {
void pop_at_once(int phase) {
    if (phase == TASK_PHASE_EXEC) gpCaravan_Work->task->Pop(false);
}
}  // namespace

void Task_ControlPlayer(int, void*) {}

#define CARAVAN_TASK_STUB(n) \
    void n(int phase, void*) { pop_at_once(phase); }
CARAVAN_TASK_LIST(CARAVAN_TASK_STUB)
#undef CARAVAN_TASK_STUB

// The targets of the map's guidance: none yet.
void set_target_marker() {}
// The marks over the user's character and the targets: drawn by the markers' step, not built yet.
void play_marker_cb() {}
