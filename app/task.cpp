// Task stack.
#include "app/task.h"

#include <cstring>

#include "app/work.h"
#include "app/lib_if.h"

void cTASK::Create(long n) {
    entries = (ENTRY*)MEMAlloc((u32)(n * sizeof(ENTRY)), 4, 0, 26);
    if (entries != nullptr) {
        std::memset(entries, 0, n * sizeof(ENTRY));
    }
    elapsed = 0;
    updates = 0;
    // Without its entries the stack stays empty and takes no pushes.
    capacity = entries != nullptr ? (s32)n : 0;
    top = capacity;
}

void cTASK::Push(TASK_STEP step, void* work) {
    // A full stack drops the push rather than writing below the entry array.
    if (top <= 0) return;
    top -= 1;
    entries[top].step = step;
    entries[top].work = work;
    entries[top].runs = 0;
}

void cTASK::Update() {
    if (top >= capacity) return;
    // The entry on top when the update starts runs phase 2 even if phase 0 pushed or popped.
    ENTRY* e = &entries[top];
    TASK_STEP step = e->step;
    void* work = e->work;
    // The run is counted before phase 0: a step that pops itself there and pushes a successor
    // into the same slot must leave the successor's count at 0, so that it gets its own phase 0.
    const bool first = e->runs == 0;
    e->runs += 1;
    if (e->runs == 0) e->runs = 1;
    if (first) step(TASK_PHASE_START, work);
    step(TASK_PHASE_EXEC, work);
    elapsed += klvwk.frame_step;
    updates += 1;
}

void cTASK::Pop(bool noResume) {
    if (top < capacity) {
        ENTRY* e = &entries[top];
        e->step(TASK_PHASE_END, e->work);
        top += 1;
    }
    if (!noResume && top < capacity && entries[top].runs != 0) {
        entries[top].step(TASK_PHASE_RESUME, entries[top].work);
    }
}
