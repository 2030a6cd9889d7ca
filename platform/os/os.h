// OS: arenas, time and calendar, threads on one processor, mutexes, conditions, messages,
// alarms, interrupts, report/panic, reset/power callbacks and exits.
#pragma once
#include <cstdarg>
#include "platform/types.h"

// ---- Memory arenas -------------------------------------------------------------------------
// Both arenas are mapped at fixed low addresses so that every heap address fits 32 bits.
constexpr u32 OS_MEM1_BASE = 0x40000000u;
// A build run under valgrind, whose own code sits at 0x58000000, moves MEM2 up
// (-DOS_MEM2_BASE_AT=0x60000000u; see docs/undrawn-frame.md).
#ifndef OS_MEM2_BASE_AT
#define OS_MEM2_BASE_AT 0x50000000u
#endif
constexpr u32 OS_MEM2_BASE = OS_MEM2_BASE_AT;
constexpr u32 OS_MEM1_SIZE = 64u << 20;
constexpr u32 OS_MEM2_SIZE = 256u << 20;

// An address at or above the MEM2 base belongs to MEM2 (the console's "≥ 0x90000000" rule).
inline bool OSIsMEM2Address(const void* p) { return (uintptr_t)p >= OS_MEM2_BASE; }
inline bool OSIsArenaAddress(const void* p) {
    uintptr_t a = (uintptr_t)p;
    return (a >= OS_MEM1_BASE && a < OS_MEM1_BASE + OS_MEM1_SIZE) ||
           (a >= OS_MEM2_BASE && a < OS_MEM2_BASE + OS_MEM2_SIZE);
}

void OSInit();  // maps the arenas and starts the scheduler; safe to call again
void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM1ArenaLo(void* p);
void OSSetMEM1ArenaHi(void* p);
void OSSetMEM2ArenaLo(void* p);
void OSSetMEM2ArenaHi(void* p);
void* OSAllocFromMEM1ArenaLo(u32 size, u32 align);
void* OSAllocFromMEM2ArenaLo(u32 size, u32 align);

// ---- Time ----------------------------------------------------------------------------------
typedef s64 OSTime;
typedef u32 OSTick;
constexpr s64 OS_TIMER_CLOCK = 60750000;  // ticks per second

#define OSSecondsToTicks(s) ((OSTime)(s) * OS_TIMER_CLOCK)
#define OSMillisecondsToTicks(ms) ((OSTime)(ms) * (OS_TIMER_CLOCK / 1000))
#define OSMicrosecondsToTicks(us) (((OSTime)(us) * (OS_TIMER_CLOCK / 125000)) / 8)
#define OSNanosecondsToTicks(ns) (((OSTime)(ns) * (OS_TIMER_CLOCK / 125000)) / 8000)
#define OSTicksToSeconds(t) ((OSTime)(t) / OS_TIMER_CLOCK)
#define OSTicksToMilliseconds(t) ((OSTime)(t) / (OS_TIMER_CLOCK / 1000))
#define OSTicksToMicroseconds(t) (((OSTime)(t) * 8) / (OS_TIMER_CLOCK / 125000))
#define OSDiffTick(t1, t0) ((s32)(t1) - (s32)(t0))

OSTick OSGetTick();
OSTime OSGetTime();

struct OSCalendarTime {
    int sec;   // 0-59
    int min;   // 0-59
    int hour;  // 0-23
    int mday;  // 1-31
    int mon;   // 0-11
    int year;  // e.g. 2012
    int wday;  // 0-6, Sunday first
    int yday;  // 0-365
    int msec;
    int usec;
};
void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td);
OSTime OSCalendarTimeToTicks(const OSCalendarTime* td);

// ---- Threads -------------------------------------------------------------------------------
typedef s32 OSPriority;  // 0 most urgent .. 31
constexpr OSPriority OS_PRIORITY_MIN = 31;
constexpr OSPriority OS_PRIORITY_MAX = 0;
constexpr u16 OS_THREAD_ATTR_DETACH = 0x0001;

enum : u16 {
    OS_THREAD_STATE_NONE = 0,  // zeroed record: counts as terminated
    OS_THREAD_STATE_READY = 1,
    OS_THREAD_STATE_RUNNING = 2,
    OS_THREAD_STATE_WAITING = 4,
    OS_THREAD_STATE_MORIBUND = 8,
};

struct OSHostThread;  // the host side of a thread, owned by the scheduler
struct OSThread;
struct OSMutex;

struct OSThreadQueue {
    OSThread* head;
    OSThread* tail;
};

struct OSThread {
    u16 state;
    u16 attr;
    s32 suspend;       // > 0 while suspended
    OSPriority priority;
    OSPriority base;
    void* val;         // exit value
    OSHostThread* host;
    OSMutex* mutexHead;  // mutexes held, released when the thread ends
    OSMutex* mutexTail;
    void* stackBase;
    u32 stackSize;
};

typedef void* (*OSThreadStartFunction)(void*);

// Creates the thread suspended; returns TRUE on success.
BOOL OSCreateThread(OSThread* thread, OSThreadStartFunction func, void* param, void* stackTop,
                    u32 stackSize, OSPriority priority, u16 attr);
s32 OSResumeThread(OSThread* thread);    // returns the previous suspend count
s32 OSSuspendThread(OSThread* thread);
void OSCancelThread(OSThread* thread);   // of itself: ends now; of another: at its next scheduling point
[[noreturn]] void OSExitThread(void* val);
BOOL OSJoinThread(OSThread* thread, void** val);
void OSDetachThread(OSThread* thread);
BOOL OSIsThreadTerminated(OSThread* thread);
BOOL OSIsThreadSuspended(OSThread* thread);
OSThread* OSGetCurrentThread();
void OSYieldThread();
OSPriority OSGetThreadPriority(OSThread* thread);
BOOL OSSetThreadPriority(OSThread* thread, OSPriority priority);
void OSSleepTicks(OSTime ticks);
#define OSSleepSeconds(s) OSSleepTicks(OSSecondsToTicks(s))
#define OSSleepMilliseconds(ms) OSSleepTicks(OSMillisecondsToTicks(ms))
#define OSSleepMicroseconds(us) OSSleepTicks(OSMicrosecondsToTicks(us))

// ---- Mutexes and conditions (recursive, owner-tracked) ---------------------------------------
struct OSMutexLink {
    OSMutex* next;
    OSMutex* prev;
};
struct OSMutex {
    OSThreadQueue queue;
    OSThread* thread;  // owner
    s32 count;         // recursion depth
    OSMutexLink link;
};
struct OSCond {
    OSThreadQueue queue;
};
void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
void OSUnlockMutex(OSMutex* mutex);
BOOL OSTryLockMutex(OSMutex* mutex);
void OSInitCond(OSCond* cond);
void OSWaitCond(OSCond* cond, OSMutex* mutex);
void OSSignalCond(OSCond* cond);

// ---- Message queues --------------------------------------------------------------------------
typedef void* OSMessage;
constexpr s32 OS_MESSAGE_NOBLOCK = 0;
constexpr s32 OS_MESSAGE_BLOCK = 1;
struct OSMessageQueue {
    OSThreadQueue queueSend;
    OSThreadQueue queueReceive;
    OSMessage* msgArray;
    s32 msgCount;
    s32 firstIndex;
    s32 usedCount;
};
void OSInitMessageQueue(OSMessageQueue* mq, OSMessage* msgArray, s32 msgCount);
BOOL OSSendMessage(OSMessageQueue* mq, OSMessage msg, s32 flags);
BOOL OSJamMessage(OSMessageQueue* mq, OSMessage msg, s32 flags);
BOOL OSReceiveMessage(OSMessageQueue* mq, OSMessage* msg, s32 flags);

// ---- Alarms (handlers run in interrupt context at a scheduling point) ------------------------
struct OSAlarm;
struct OSContext;
typedef void (*OSAlarmHandler)(OSAlarm* alarm, OSContext* context);
struct OSAlarm {
    OSAlarmHandler handler;
    u32 tag;
    OSTime fire;
    OSTime period;
    OSTime start;
    void* userData;
    OSAlarm* prev;
    OSAlarm* next;
};
void OSCreateAlarm(OSAlarm* alarm);
void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler);
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
void OSCancelAlarm(OSAlarm* alarm);
void OSSetAlarmUserData(OSAlarm* alarm, void* data);
void* OSGetAlarmUserData(const OSAlarm* alarm);

// ---- Interrupts ------------------------------------------------------------------------------
BOOL OSDisableInterrupts();
BOOL OSEnableInterrupts();
BOOL OSRestoreInterrupts(BOOL level);

// ---- Report and panic ------------------------------------------------------------------------
void OSReport(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void OSVReport(const char* fmt, va_list ap);
[[noreturn]] void OSPanic(const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// ---- Reset, power and exits ------------------------------------------------------------------
typedef void (*OSResetCallback)();
typedef void (*OSPowerCallback)();
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);
BOOL OSGetResetButtonState();
[[noreturn]] void OSShutdownSystem();
[[noreturn]] void OSRestart(u32 resetCode);
[[noreturn]] void OSReturnToMenu();
[[noreturn]] void OSReturnToDataManager();
