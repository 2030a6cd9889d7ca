// Worker threads: create suspended, resume (counted as running), poll for the end; mutexes.
#pragma once
#include "platform/os/os.h"
#include "platform/types.h"

struct KLV_THREAD {
    s32 state;               // 0 once the entry has returned
    OSThread thread;
    void (*entry)(void*);
    void* arg;
    void* stack;             // stack block, allocated by the caller
    u32 stack_size;
    s32 priority;            // lower is more urgent
};

int klvCreateThread(KLV_THREAD* t);
void klvResumeThread(KLV_THREAD* t);
int klvIsFinishedThread(KLV_THREAD* t);
int wiiIsExecThread();
// Sets up the eight general and five named mutexes and clears the worker count.
void wiiInitMutex();
void klvLockMutex(int n);
void klvUnlockMutex(int n);
void wiiLockMutexMcb();
void wiiUnlockMutexMcb();
void wiiLockMutexGX();
void wiiUnlockMutexGX();
void wiiLockMutexPrint();
void wiiUnlockMutexPrint();
void wiiLockMutexSound();
void wiiUnlockMutexSound();
