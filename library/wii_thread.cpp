// Worker threads and the library's mutexes.
#include "library/wii_thread.h"
#include <cstdint>
#include "library/klv_work.h"

namespace {
// Start function of every worker: run the entry, uncount, end the thread.
void* th_func(void* arg) {
    KLV_THREAD* t = static_cast<KLV_THREAD*>(arg);
    if (t) t->entry(t->arg);
    OSLockMutex(&wiiwk.mutex_thread);
    if (t) t->state = 0;
    if (wiiwk.thread_count > 0) wiiwk.thread_count--;
    // Ending the thread gives up the mutex.
    OSCancelThread(OSGetCurrentThread());
    return nullptr;
}
} // namespace

void wiiInitMutex() {
    for (OSMutex& m : wiiwk.mutex) OSInitMutex(&m);
    OSInitMutex(&wiiwk.mutex_thread);
    OSInitMutex(&wiiwk.mutex_print);
    OSInitMutex(&wiiwk.mutex_sound);
    OSInitMutex(&wiiwk.mutex_mcb);
    OSInitMutex(&wiiwk.mutex_gx);
    wiiwk.thread_count = 0;
}

int klvCreateThread(KLV_THREAD* t) {
    // The top of the stack block as an address: the host runs on its own stack, and a record
    // without a block must not make a pointer out of nothing.
    void* top = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(t->stack) + t->stack_size);
    return OSCreateThread(&t->thread, th_func, t, top, t->stack_size, t->priority, OS_THREAD_ATTR_DETACH);
}

void klvResumeThread(KLV_THREAD* t) {
    // Counted before the thread can run, so the count never drops below the truth.
    OSLockMutex(&wiiwk.mutex_thread);
    wiiwk.thread_count++;
    OSUnlockMutex(&wiiwk.mutex_thread);
    OSResumeThread(&t->thread);
}

int klvIsFinishedThread(KLV_THREAD* t) { return OSIsThreadTerminated(&t->thread); }

int wiiIsExecThread() {
    OSLockMutex(&wiiwk.mutex_thread);
    int running = wiiwk.thread_count != 0;
    OSUnlockMutex(&wiiwk.mutex_thread);
    return running;
}

void klvLockMutex(int n) { OSLockMutex(&wiiwk.mutex[n & 7]); }
void klvUnlockMutex(int n) { OSUnlockMutex(&wiiwk.mutex[n & 7]); }
void wiiLockMutexMcb() { OSLockMutex(&wiiwk.mutex_mcb); }
void wiiUnlockMutexMcb() { OSUnlockMutex(&wiiwk.mutex_mcb); }
void wiiLockMutexGX() { OSLockMutex(&wiiwk.mutex_gx); }
void wiiUnlockMutexGX() { OSUnlockMutex(&wiiwk.mutex_gx); }
void wiiLockMutexPrint() { OSLockMutex(&wiiwk.mutex_print); }
void wiiUnlockMutexPrint() { OSUnlockMutex(&wiiwk.mutex_print); }
void wiiLockMutexSound() { OSLockMutex(&wiiwk.mutex_sound); }
void wiiUnlockMutexSound() { OSUnlockMutex(&wiiwk.mutex_sound); }
