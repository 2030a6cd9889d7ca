// The room's resource thread: a queue of items run in order on a loader thread of its own.
#include <atomic>
#include <cstring>

#include "app/debug.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/wii_debug.h"
#include "library/wii_thread.h"
#include "platform/os/os.h"

namespace {

// Items are gathered by entryItem while no thread runs, then start launches a thread that executes
// them in order of entry. The queue has no lock: entryItem and start refuse while a run is under
// way, and only the stop flag is atomic. initialize must come first, since it supplies the stack.
// Only initialize and release empty the queue, so another start without them repeats the earlier
// items.
constexpr u32 STACK_SIZE = 32768;
constexpr s32 PRIORITY = 31;

struct THREAD_WORK {
    KLV_THREAD thread;
    ClubroomThread::item* items[ClubroomThread::ITEM_MAX];
    s32 count;
    bool running;
    std::atomic<bool> stop;
};
THREAD_WORK th_work;

void thMain(void*) {
    // A stop takes effect between items; a long item can poll isStopRequest to end early.
    for (int i = 0; i < th_work.count && !th_work.stop.load(); i++) {
        th_work.items[i]->exec();
        th_work.items[i]->done = true;
    }
}

void wait_end() {
    if (!th_work.running) return;
    while (!klvIsFinishedThread(&th_work.thread)) OSSleepMicroseconds(1000);
    th_work.running = false;
}

}  // namespace

void ClubroomThread::initialize() {
    // An earlier run must end before its stack and queue are replaced.
    wait_end();
    th_work.thread.stack = MEMAlloc(STACK_SIZE, 64, MEMAREA_GWORK, 20);
    th_work.thread.entry = thMain;
    th_work.thread.stack_size = STACK_SIZE;
    th_work.thread.priority = PRIORITY;
    th_work.count = 0;
    th_work.stop = false;
}

bool ClubroomThread::isExec() {
    if (th_work.running && klvIsFinishedThread(&th_work.thread)) th_work.running = false;
    return th_work.running;
}

bool ClubroomThread::entryItem(item* it) {
    if (it == nullptr || isExec()) return false;
    if (th_work.count >= ITEM_MAX) {
        cprintf("ClubroomThread: queue full\n");
        return false;
    }
    it->done = false;
    th_work.items[th_work.count++] = it;
    return true;
}

void ClubroomThread::start(bool wait) {
    if (isExec() || th_work.thread.stack == nullptr) return;
    th_work.stop = false;
    if (!klvCreateThread(&th_work.thread)) {
        app_err_prt("failed klvCreateThread");
        return;
    }
    th_work.running = true;
    klvResumeThread(&th_work.thread);
    if (wait) wait_end();
}

void ClubroomThread::release() {
    th_work.stop = true;
    wait_end();
    th_work.count = 0;
    th_work.stop = false;
}

bool ClubroomThread::isStopRequest() { return th_work.stop.load(); }

int ClubroomThread::itemCount() { return th_work.count; }
