// Task stack: multi-frame sequences written as stacks of step functions.
#pragma once
#include "platform/types.h"

typedef void (*TASK_STEP)(int phase, void* work);

// Phases passed to a step.
enum {
    TASK_PHASE_START = 0,   // first update of the entry
    TASK_PHASE_RESUME = 1,  // uncovered by a pop after having run
    TASK_PHASE_EXEC = 2,    // every update
    TASK_PHASE_END = 3,     // popped
};

class cTASK {
public:
    struct ENTRY {
        TASK_STEP step;
        void* work;
        s32 runs;
    };

    ENTRY* entries = nullptr;
    s32 elapsed = 0;
    s32 updates = 0;
    s32 top = 0;       // == capacity when empty; grows downward
    s32 capacity = 0;

    void Create(long n);
    void Push(TASK_STEP step, void* work);
    void Update();
    void Pop(bool noResume);
    // Empties the stack at once, without end-phase calls.
    void Clear() { top = capacity; }
    bool IsEmpty() const { return top >= capacity; }
};
