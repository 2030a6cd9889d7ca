// A test's hold on the resource loading thread: a thread of its own takes the load cache's lock
// and keeps it until the worker has been asked to stop (or the test lets it go), so a worker at a block switch waits there
// mid-queue.
#pragma once
#include <atomic>

#include "clubroom/clubroom_resThread.h"
#include "library/wii_thread.h"
#include "platform/os/os.h"

namespace clubroomtest {

struct McbHold {
    static inline std::atomic<bool> locked{false}, go{false};
    alignas(32) static inline u8 stack[0x4000];
    KLV_THREAD th{};
    static void run(void*) {
        wiiLockMutexMcb();
        locked = true;
        while (!go && ClubroomThread::getInstance()->stop == 0) OSSleepMicroseconds(100);
        wiiUnlockMutexMcb();
    }
    McbHold() {
        locked = false;
        go = false;
        th.entry = run;
        th.stack = stack;
        th.stack_size = sizeof stack;
        th.priority = 16;
        klvCreateThread(&th);
        klvResumeThread(&th);
        while (!locked) OSSleepMicroseconds(100);
    }
    // Lets the worker go on without a stop request.
    void letGo() { go = true; }
    ~McbHold() {
        while (!klvIsFinishedThread(&th)) OSSleepMicroseconds(100);
    }
};

}  // namespace clubroomtest
