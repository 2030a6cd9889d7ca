// Threads on one processor: a token passed only at scheduling points, a priority-ordered ready
// queue (ties first-come first-served) and one time-ordered queue of pending events.
// Also the clock, mutexes, conditions, messages, alarms and interrupts, which all meet here.
#include <pthread.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include "platform/host/faults.h"
#include "platform/host/options.h"
#include "platform/os/os_internal.h"

struct OSHostThread {
    std::condition_variable cv;  // signalled when this thread receives the token
    OSThreadStartFunction func = nullptr;
    void* param = nullptr;
    OSThread* next = nullptr;          // link in the ready list, a wait queue or the poll list
    OSThread* prev = nullptr;
    OSThreadQueue* waitOn = nullptr;   // the queue this thread is blocked in
    OSThread* returnTo = nullptr;      // cancelled by another: hand the token back to it
    bool started = false;              // host thread exists
    bool isMain = false;
    bool cancel = false;
    bool waiting = false;              // blocked (sleep, queue, poll, own suspension)
    bool inReady = false;
    bool polling = false;
    bool (*pollDone)(void*) = nullptr;  // a poller that waits for this: the scheduler looks for it
    void* pollArg = nullptr;
};

namespace {
// Thrown inside a thread that ends (cancelled, exited) to unwind its own stack.
struct ThreadUnwind {};

struct Event {
    OSTime when;
    u64 seq;
    OSThread* thread;  // wakes a sleeper
    OSAlarm* alarm;
    OSHostEventFn fn;
    void* arg;
    Event* next;
};

struct Sched {
    std::mutex lock;
    std::condition_variable idle;  // real clock: wait for the next event or a posted one
    OSThread* running = nullptr;
    OSThread* readyHead = nullptr;
    OSThread* pollHead = nullptr;
    OSThread* pollTail = nullptr;
    Event* events = nullptr;
    u64 seq = 0;
    OSTime now = 0;    // virtual clock
    OSTime start = 0;  // calendar time at start-up
    bool virt = true;
    std::chrono::steady_clock::time_point mono0;
    int interrupt = 0;  // > 0 while an interrupt-context handler runs
    BOOL intrEnabled = TRUE;
    OSThread mainThread{};
    OSThreadQueue joinQueue{};
};

// Never destroyed: detached host threads may still wait on its primitives at process exit.
alignas(Sched) unsigned char schedBuf[sizeof(Sched)];
Sched* sched;
std::once_flag initOnce;
thread_local OSThread* tCurrent;

using Lock = std::unique_lock<std::mutex>;

Sched& S() {
    if (!sched) OSInit();
    return *sched;
}

template <class T> T* hostNew() { return new (std::malloc(sizeof(T))) T(); }
template <class T> void hostDelete(T* p) {
    p->~T();
    std::free(p);
}

OSTime parseClock(const std::string& text) {
    OSCalendarTime td{};
    int y = 2012, mo = 1, d = 1, h = 10, mi = 0, s = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    td.year = y;
    td.mon = mo - 1;
    td.mday = d;
    td.hour = h;
    td.min = mi;
    td.sec = s;
    return OSCalendarTimeToTicks(&td);
}

OSTime nowLocked() {
    Sched& s = *sched;
    if (s.virt) return s.now;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - s.mono0).count();
    return s.start + OSNanosecondsToTicks(ns);
}

std::chrono::steady_clock::time_point realTimeOf(OSTime t) {
    Sched& s = *sched;
    return s.mono0 + std::chrono::nanoseconds(OSTicksToMicroseconds(t - s.start) * 1000);
}

// ---- lists ----
void readyInsert(OSThread* t, bool front) {
    Sched& s = *sched;
    OSHostThread* h = t->host;
    OSThread** pp = &s.readyHead;
    OSThread* prev = nullptr;
    while (*pp && ((*pp)->priority < t->priority || (!front && (*pp)->priority == t->priority))) {
        prev = *pp;
        pp = &(*pp)->host->next;
    }
    h->next = *pp;
    h->prev = prev;
    if (*pp) (*pp)->host->prev = t;
    *pp = t;
    h->inReady = true;
    t->state = OS_THREAD_STATE_READY;
}

void readyRemove(OSThread* t) {
    Sched& s = *sched;
    OSHostThread* h = t->host;
    if (!h->inReady) return;
    if (h->prev) h->prev->host->next = h->next;
    else s.readyHead = h->next;
    if (h->next) h->next->host->prev = h->prev;
    h->next = h->prev = nullptr;
    h->inReady = false;
}

void queuePush(OSThreadQueue* q, OSThread* t) {
    OSHostThread* h = t->host;
    h->next = nullptr;
    h->prev = q->tail;
    if (q->tail) q->tail->host->next = t;
    else q->head = t;
    q->tail = t;
    h->waitOn = q;
}

void queueRemove(OSThread* t) {
    OSHostThread* h = t->host;
    OSThreadQueue* q = h->waitOn;
    if (!q) return;
    if (h->prev) h->prev->host->next = h->next;
    else q->head = h->next;
    if (h->next) h->next->host->prev = h->prev;
    else q->tail = h->prev;
    h->next = h->prev = nullptr;
    h->waitOn = nullptr;
}

void pollRemove(OSThread* t) {
    Sched& s = *sched;
    OSHostThread* h = t->host;
    if (!h->polling) return;
    if (h->prev) h->prev->host->next = h->next;
    else s.pollHead = h->next;
    if (h->next) h->next->host->prev = h->prev;
    else s.pollTail = h->prev;
    h->next = h->prev = nullptr;
    h->polling = false;
}

// A blocked thread becomes runnable (unless it is suspended).
void wake(OSThread* t) {
    OSHostThread* h = t->host;
    if (!h || !h->waiting) return;
    queueRemove(t);
    pollRemove(t);
    h->waiting = false;
    if (t->suspend <= 0) readyInsert(t, false);
}

void wakeAll(OSThreadQueue* q) {
    while (q->head) wake(q->head);
}

void block(OSThread* t) {
    t->host->waiting = true;
    t->state = OS_THREAD_STATE_WAITING;
}

// ---- events ----
void addEvent(OSTime when, OSThread* thread, OSAlarm* alarm, OSHostEventFn fn, void* arg) {
    Sched& s = *sched;
    Event* e = static_cast<Event*>(std::malloc(sizeof(Event)));
    *e = Event{when, s.seq++, thread, alarm, fn, arg, nullptr};
    Event** pp = &s.events;
    while (*pp && (*pp)->when <= when) pp = &(*pp)->next;
    e->next = *pp;
    *pp = e;
}

void removeEvents(OSThread* thread, OSAlarm* alarm) {
    Event** pp = &sched->events;
    while (*pp) {
        Event* e = *pp;
        if ((thread && e->thread == thread) || (alarm && e->alarm == alarm)) {
            *pp = e->next;
            std::free(e);
        } else {
            pp = &e->next;
        }
    }
}

// Runs every event that is due, in time order; handlers run with the scheduler unlocked and in
// interrupt context, so what they ready does not switch threads until the next decision.
void runDueEvents(Lock& lk) {
    Sched& s = *sched;
    while (s.events && s.events->when <= nowLocked()) {
        Event* e = s.events;
        s.events = e->next;
        Event ev = *e;
        std::free(e);
        if (ev.thread) {
            wake(ev.thread);
            continue;
        }
        if (ev.alarm) {
            OSAlarm* a = ev.alarm;
            OSAlarmHandler h = a->handler;
            if (a->period > 0) {
                a->fire += a->period;
                addEvent(a->fire, nullptr, a, nullptr, nullptr);
            }
            if (!h) continue;
            s.interrupt++;
            lk.unlock();
            h(a, nullptr);
            lk.lock();
            s.interrupt--;
            continue;
        }
        s.interrupt++;
        lk.unlock();
        ev.fn(ev.arg);
        lk.lock();
        s.interrupt--;
    }
}

// Moves time to the next pending event (at once under the virtual clock).
void advanceToNextEvent(Lock& lk) {
    Sched& s = *sched;
    if (s.virt) {
        if (s.events->when > s.now) s.now = s.events->when;
    } else {
        s.idle.wait_until(lk, realTimeOf(s.events->when));
    }
}

void* hostEntry(void* arg);

void spawn(OSThread* t) {
    t->host->started = true;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    int rc = pthread_create(&id, &attr, hostEntry, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) OSPanic("os_thread", __LINE__, "cannot start a host thread: %s", std::strerror(rc));
}

void endSelf(Lock& lk, OSThread* self);

// Called by a cancelled thread when it receives the token.
void checkCancel(Lock& lk, OSThread* self) {
    if (!self->host->cancel) return;
    if (self->host->isMain) endSelf(lk, self);
    lk.unlock();
    throw ThreadUnwind{};
}

// The scheduling decision. The caller has already put itself where it belongs (ready list, a
// wait queue, the event queue, or ended). Gives the token to the most urgent ready thread,
// moving time on while nothing is ready, and returns once the caller holds the token again.
void schedule(Lock& lk, OSThread* self, bool ending = false) {
    Sched& s = *sched;
    OSThread* next;
    for (;;) {
        runDueEvents(lk);
        next = s.readyHead;
        if (next) {
            readyRemove(next);
            break;
        }
        if (s.pollHead) {
            // Everyone else is blocked: the pollers look again before time moves on. A lone poller
            // that waits for a condition is looked for here: while it still waits, it would only
            // poll again (time to the next event), so that is done without passing it the token.
            OSHostThread* p = s.pollHead->host;
            if (s.pollHead == s.pollTail && p->pollDone && s.events && !p->pollDone(p->pollArg)) {
                advanceToNextEvent(lk);
                continue;
            }
            while (s.pollHead) wake(s.pollHead);
            continue;
        }
        if (!s.events) {
            lk.unlock();
            OSPanic("os_thread", __LINE__, "every thread is blocked and nothing is pending");
        }
        advanceToNextEvent(lk);
    }
    next->state = OS_THREAD_STATE_RUNNING;
    s.running = next;
    if (next != self) {
        if (!next->host->started) spawn(next);
        else next->host->cv.notify_one();
        if (ending) return;
        self->host->cv.wait(lk, [&] { return s.running == self; });
    }
    checkCancel(lk, self);
}

// Gives the token away when a more urgent thread is ready (not from interrupt context).
void preemptCheck(Lock& lk, OSThread* self) {
    Sched& s = *sched;
    if (s.interrupt || !self || s.running != self) return;
    if (s.readyHead && s.readyHead->priority < self->priority) {
        readyInsert(self, true);
        schedule(lk, self);
    }
}

// Ends the thread: releases its mutexes, wakes joiners, passes the token on.
void finishThread(Lock&, OSThread* self) {
    Sched& s = *sched;
    while (OSMutex* m = self->mutexHead) {
        self->mutexHead = m->link.next;
        m->thread = nullptr;
        m->count = 0;
        m->link.next = m->link.prev = nullptr;
        wakeAll(&m->queue);
    }
    self->mutexTail = nullptr;
    self->state = OS_THREAD_STATE_MORIBUND;
    wakeAll(&s.joinQueue);
}

void endSelf(Lock& lk, OSThread* self) {
    // The process's own main thread cannot unwind its host stack: it ends and never runs again.
    finishThread(lk, self);
    self->host->cancel = false;
    OSThread* back = self->host->returnTo;
    if (back) {
        sched->running = back;
        back->host->cv.notify_one();
    } else {
        schedule(lk, self, true);
    }
    for (;;) self->host->cv.wait(lk);
}

void* hostEntry(void* arg) {
    OSThread* t = static_cast<OSThread*>(arg);
    tCurrent = t;
    OSHostThread* h = t->host;
    void* val = nullptr;
    {
        Lock lk(sched->lock);
        h->cv.wait(lk, [&] { return sched->running == t; });
    }
    try {
        if (!h->cancel) val = h->func(h->param);
    } catch (ThreadUnwind&) {
        val = t->val;
    }
    Lock lk(sched->lock);
    t->val = val;
    finishThread(lk, t);
    t->host = nullptr;
    if (h->returnTo) {
        sched->running = h->returnTo;
        h->returnTo->host->cv.notify_one();
    } else {
        schedule(lk, t, true);
    }
    lk.unlock();
    hostDelete(h);
    return nullptr;
}

OSThread* self() {
    S();
    return tCurrent;
}

bool terminated(const OSThread* t) {
    return t->state == OS_THREAD_STATE_NONE || t->state == OS_THREAD_STATE_MORIBUND;
}

void heldPush(OSThread* t, OSMutex* m) {
    m->link.next = nullptr;
    m->link.prev = t->mutexTail;
    if (t->mutexTail) t->mutexTail->link.next = m;
    else t->mutexHead = m;
    t->mutexTail = m;
}

void heldRemove(OSThread* t, OSMutex* m) {
    if (m->link.prev) m->link.prev->link.next = m->link.next;
    else t->mutexHead = m->link.next;
    if (m->link.next) m->link.next->link.prev = m->link.prev;
    else t->mutexTail = m->link.prev;
    m->link.next = m->link.prev = nullptr;
}
} // namespace

// ---- start-up ----
void OSiInitScheduler() {
    Sched* s = new (schedBuf) Sched();
    const HostOptions& o = hostOptions();
    s->virt = o.virtualClock;
    s->start = parseClock(o.clock);
    s->now = s->start;
    s->mono0 = std::chrono::steady_clock::now();
    OSThread* m = &s->mainThread;
    m->host = hostNew<OSHostThread>();
    m->host->started = true;
    m->host->isMain = true;
    m->priority = m->base = 16;
    m->state = OS_THREAD_STATE_RUNNING;
    s->running = m;
    tCurrent = m;
    sched = s;
}

void OSInit() {
    std::call_once(initOnce, [] {
        OSiInitArenas();
        OSiInitScheduler();
    });
}

// ---- time ----
OSTime OSHostNow() {
    Lock lk(S().lock);
    return nowLocked();
}

bool OSHostIsVirtualClock() { return S().virt; }

OSTime OSGetTime() {
    Sched& s = S();
    Lock lk(s.lock);
    // A loop on the clock always ends under the virtual clock: each read moves it by 1 µs.
    if (s.virt) s.now += OSMicrosecondsToTicks(1) + 1;
    return nowLocked();
}

OSTick OSGetTick() { return static_cast<OSTick>(OSGetTime()); }

// ---- threads ----
BOOL OSCreateThread(OSThread* thread, OSThreadStartFunction func, void* param, void* stackTop,
                    u32 stackSize, OSPriority priority, u16 attr) {
    Sched& s = S();
    if (priority < OS_PRIORITY_MAX || priority > OS_PRIORITY_MIN || !func) return FALSE;
    s32 fault = 0;
    if (hostFaultTake("os.createthread", &fault)) return FALSE;
    Lock lk(s.lock);
    if (thread->host) return FALSE;  // still alive
    std::memset(static_cast<void*>(thread), 0, sizeof *thread);
    thread->state = OS_THREAD_STATE_READY;
    thread->attr = attr;
    thread->suspend = 1;
    thread->priority = thread->base = priority;
    thread->stackBase = stackTop;
    thread->stackSize = stackSize;
    OSHostThread* h = hostNew<OSHostThread>();
    h->func = func;
    h->param = param;
    thread->host = h;
    return TRUE;
}

s32 OSResumeThread(OSThread* thread) {
    OSThread* me = self();
    Lock lk(sched->lock);
    s32 prev = thread->suspend;
    if (thread->host && thread->suspend > 0 && --thread->suspend == 0) {
        if (!thread->host->waiting && thread != me && !thread->host->inReady) readyInsert(thread, false);
        preemptCheck(lk, me);
    }
    return prev;
}

s32 OSSuspendThread(OSThread* thread) {
    OSThread* me = self();
    Lock lk(sched->lock);
    s32 prev = thread->suspend;
    if (!thread->host || terminated(thread)) return prev;
    if (thread->suspend++ == 0) {
        if (thread == me) {
            thread->state = OS_THREAD_STATE_READY;
            schedule(lk, me);
        } else {
            readyRemove(thread);
        }
    }
    return prev;
}

void OSCancelThread(OSThread* thread) {
    OSThread* me = self();
    Lock lk(sched->lock);
    if (thread == me) {
        if (me->host->isMain) endSelf(lk, me);
        lk.unlock();
        throw ThreadUnwind{};
    }
    OSHostThread* h = thread->host;
    if (!h || terminated(thread)) return;
    readyRemove(thread);
    queueRemove(thread);
    pollRemove(thread);
    removeEvents(thread, nullptr);
    h->waiting = false;
    if (!h->started) {
        finishThread(lk, thread);
        thread->host = nullptr;
        hostDelete(h);
        return;
    }
    // The victim unwinds its own stack now, then hands the token straight back.
    h->cancel = true;
    h->returnTo = me;
    thread->state = OS_THREAD_STATE_RUNNING;
    sched->running = thread;
    h->cv.notify_one();
    me->host->cv.wait(lk, [&] { return sched->running == me; });
    checkCancel(lk, me);
}

void OSExitThread(void* val) {
    OSThread* me = self();
    me->val = val;
    OSCancelThread(me);
    for (;;) {}  // not reached
}

BOOL OSJoinThread(OSThread* thread, void** val) {
    OSThread* me = self();
    Lock lk(sched->lock);
    if (thread->attr & OS_THREAD_ATTR_DETACH) return FALSE;
    while (!terminated(thread)) {
        queuePush(&sched->joinQueue, me);
        block(me);
        schedule(lk, me);
    }
    if (val) *val = thread->val;
    return TRUE;
}

void OSDetachThread(OSThread* thread) {
    Lock lk(S().lock);
    thread->attr |= OS_THREAD_ATTR_DETACH;
}

BOOL OSIsThreadTerminated(OSThread* thread) {
    Lock lk(S().lock);
    return terminated(thread) ? TRUE : FALSE;
}

BOOL OSIsThreadSuspended(OSThread* thread) {
    Lock lk(S().lock);
    return thread->suspend > 0 ? TRUE : FALSE;
}

OSThread* OSGetCurrentThread() { return self(); }

void OSYieldThread() {
    OSThread* me = self();
    Lock lk(sched->lock);
    runDueEvents(lk);
    if (sched->readyHead && sched->readyHead->priority <= me->priority) {
        readyInsert(me, false);
        schedule(lk, me);
    }
}

OSPriority OSGetThreadPriority(OSThread* thread) { return thread->priority; }

BOOL OSSetThreadPriority(OSThread* thread, OSPriority priority) {
    OSThread* me = self();
    if (priority < OS_PRIORITY_MAX || priority > OS_PRIORITY_MIN) return FALSE;
    Lock lk(sched->lock);
    thread->priority = thread->base = priority;
    if (thread->host && thread->host->inReady) {
        readyRemove(thread);
        readyInsert(thread, false);
    }
    preemptCheck(lk, me);
    return TRUE;
}

void OSSleepTicks(OSTime ticks) {
    OSThread* me = self();
    Lock lk(sched->lock);
    addEvent(nowLocked() + (ticks > 0 ? ticks : 0), me, nullptr, nullptr, nullptr);
    block(me);
    schedule(lk, me);
}

namespace {
void pollOnce(Lock& lk, OSThread* me, bool (*done)(void*), void* arg) {
    Sched& s = *sched;
    runDueEvents(lk);
    if (!s.readyHead && s.events) {
        // Nothing else can run: the poll is a short sleep to the next event.
        advanceToNextEvent(lk);
        runDueEvents(lk);
    }
    if (!s.readyHead) return;
    // Let every other ready thread run, even less urgent ones, before looking again.
    OSHostThread* h = me->host;
    h->next = nullptr;
    h->prev = s.pollTail;
    if (s.pollTail) s.pollTail->host->next = me;
    else s.pollHead = me;
    s.pollTail = me;
    h->polling = true;
    h->pollDone = done;
    h->pollArg = arg;
    block(me);
    schedule(lk, me);
    h->pollDone = nullptr;
}
}  // namespace

void OSHostPoll() { OSHostPollUntil(nullptr, nullptr); }

void OSHostPollUntil(bool (*done)(void*), void* arg) {
    OSThread* me = self();
    Lock lk(sched->lock);
    for (;;) {
        if (done && done(arg)) return;
        pollOnce(lk, me, done, arg);
        if (!done) return;
    }
}

void OSHostPostEvent(OSTime when, OSHostEventFn fn, void* arg) {
    Sched& s = S();
    Lock lk(s.lock);
    addEvent(when, nullptr, nullptr, fn, arg);
    s.idle.notify_all();
}

// ---- mutexes and conditions ----
void OSInitMutex(OSMutex* mutex) { std::memset(static_cast<void*>(mutex), 0, sizeof *mutex); }

void OSLockMutex(OSMutex* mutex) {
    OSThread* me = self();
    Lock lk(sched->lock);
    for (;;) {
        if (!mutex->thread) {
            mutex->thread = me;
            mutex->count = 1;
            heldPush(me, mutex);
            return;
        }
        if (mutex->thread == me) {
            mutex->count++;
            return;
        }
        queuePush(&mutex->queue, me);
        block(me);
        schedule(lk, me);
    }
}

void OSUnlockMutex(OSMutex* mutex) {
    OSThread* me = self();
    Lock lk(sched->lock);
    if (mutex->thread != me) return;
    if (--mutex->count > 0) return;
    heldRemove(me, mutex);
    mutex->thread = nullptr;
    mutex->count = 0;
    wakeAll(&mutex->queue);
    preemptCheck(lk, me);
}

BOOL OSTryLockMutex(OSMutex* mutex) {
    OSThread* me = self();
    Lock lk(sched->lock);
    if (!mutex->thread) {
        mutex->thread = me;
        mutex->count = 1;
        heldPush(me, mutex);
        return TRUE;
    }
    if (mutex->thread == me) {
        mutex->count++;
        return TRUE;
    }
    return FALSE;
}

void OSInitCond(OSCond* cond) { std::memset(static_cast<void*>(cond), 0, sizeof *cond); }

void OSWaitCond(OSCond* cond, OSMutex* mutex) {
    OSThread* me = self();
    Lock lk(sched->lock);
    if (mutex->thread != me) return;
    s32 count = mutex->count;
    heldRemove(me, mutex);
    mutex->thread = nullptr;
    mutex->count = 0;
    wakeAll(&mutex->queue);
    queuePush(&cond->queue, me);
    block(me);
    schedule(lk, me);
    while (mutex->thread) {
        queuePush(&mutex->queue, me);
        block(me);
        schedule(lk, me);
    }
    mutex->thread = me;
    mutex->count = count;
    heldPush(me, mutex);
}

void OSSignalCond(OSCond* cond) {
    OSThread* me = self();
    Lock lk(sched->lock);
    wakeAll(&cond->queue);
    preemptCheck(lk, me);
}

// ---- message queues ----
void OSInitMessageQueue(OSMessageQueue* mq, OSMessage* msgArray, s32 msgCount) {
    std::memset(static_cast<void*>(mq), 0, sizeof *mq);
    mq->msgArray = msgArray;
    mq->msgCount = msgCount;
}

static BOOL putMessage(OSMessageQueue* mq, OSMessage msg, s32 flags, bool jam) {
    OSThread* me = self();
    Lock lk(sched->lock);
    while (mq->usedCount >= mq->msgCount) {
        if (!(flags & OS_MESSAGE_BLOCK) || !me) return FALSE;
        queuePush(&mq->queueSend, me);
        block(me);
        schedule(lk, me);
    }
    if (jam) {
        mq->firstIndex = (mq->firstIndex + mq->msgCount - 1) % mq->msgCount;
        mq->msgArray[mq->firstIndex] = msg;
    } else {
        mq->msgArray[(mq->firstIndex + mq->usedCount) % mq->msgCount] = msg;
    }
    mq->usedCount++;
    wakeAll(&mq->queueReceive);
    preemptCheck(lk, me);
    return TRUE;
}

BOOL OSSendMessage(OSMessageQueue* mq, OSMessage msg, s32 flags) { return putMessage(mq, msg, flags, false); }
BOOL OSJamMessage(OSMessageQueue* mq, OSMessage msg, s32 flags) { return putMessage(mq, msg, flags, true); }

BOOL OSReceiveMessage(OSMessageQueue* mq, OSMessage* msg, s32 flags) {
    OSThread* me = self();
    Lock lk(sched->lock);
    while (mq->usedCount == 0) {
        if (!(flags & OS_MESSAGE_BLOCK) || !me) return FALSE;
        queuePush(&mq->queueReceive, me);
        block(me);
        schedule(lk, me);
    }
    if (msg) *msg = mq->msgArray[mq->firstIndex];
    mq->firstIndex = (mq->firstIndex + 1) % mq->msgCount;
    mq->usedCount--;
    wakeAll(&mq->queueSend);
    preemptCheck(lk, me);
    return TRUE;
}

// ---- alarms ----
void OSCreateAlarm(OSAlarm* alarm) { std::memset(static_cast<void*>(alarm), 0, sizeof *alarm); }

void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler) {
    Lock lk(S().lock);
    removeEvents(nullptr, alarm);
    alarm->handler = handler;
    alarm->period = 0;
    alarm->start = nowLocked();
    alarm->fire = alarm->start + (tick > 0 ? tick : 0);
    addEvent(alarm->fire, nullptr, alarm, nullptr, nullptr);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
    Lock lk(S().lock);
    removeEvents(nullptr, alarm);
    alarm->handler = handler;
    alarm->period = period > 0 ? period : 1;
    alarm->start = start;
    OSTime now = nowLocked();
    OSTime fire = start;
    if (fire < now) fire += ((now - fire) / alarm->period + 1) * alarm->period;
    alarm->fire = fire;
    addEvent(fire, nullptr, alarm, nullptr, nullptr);
}

void OSCancelAlarm(OSAlarm* alarm) {
    Lock lk(S().lock);
    removeEvents(nullptr, alarm);
    alarm->handler = nullptr;
}

void OSSetAlarmUserData(OSAlarm* alarm, void* data) { alarm->userData = data; }
void* OSGetAlarmUserData(const OSAlarm* alarm) { return alarm->userData; }

// ---- interrupts ----
// Game code never runs concurrently with interrupt-context handlers; the level is kept so that
// disable/restore pairs nest as callers expect.
BOOL OSDisableInterrupts() {
    Lock lk(S().lock);
    BOOL old = sched->intrEnabled;
    sched->intrEnabled = FALSE;
    return old;
}

BOOL OSEnableInterrupts() {
    Lock lk(S().lock);
    BOOL old = sched->intrEnabled;
    sched->intrEnabled = TRUE;
    return old;
}

BOOL OSRestoreInterrupts(BOOL level) {
    Lock lk(S().lock);
    BOOL old = sched->intrEnabled;
    sched->intrEnabled = level ? TRUE : FALSE;
    return old;
}
