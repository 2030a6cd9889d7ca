// The one-processor scheduler: exact interleavings under the virtual clock.
#include <gtest/gtest.h>
#include <string>
#include "platform/os/os.h"
#include "platform/os/os_host.h"

namespace {
std::string logText;
OSMutex shared;

struct Worker {
    OSThread thread;
    char name;
    int sleepMs;
};

void* workerBody(void* arg) {
    Worker* w = static_cast<Worker*>(arg);
    for (int i = 0; i < 2; i++) {
        logText += w->name;
        logText += 's';
        OSSleepMilliseconds(w->sleepMs);
        OSLockMutex(&shared);
        logText += w->name;
        logText += 'L';
        OSSleepMilliseconds(1);  // holds the mutex across a sleep: the others contend
        logText += w->name;
        logText += 'U';
        OSUnlockMutex(&shared);
        OSYieldThread();
    }
    return nullptr;
}

std::string runThree() {
    logText.clear();
    OSInitMutex(&shared);
    Worker w[3] = {{{}, 'H', 2}, {{}, 'M', 1}, {{}, 'L', 1}};
    const OSPriority prio[3] = {16, 17, 31};
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(OSCreateThread(&w[i].thread, workerBody, &w[i], nullptr, 0, prio[i], 0));
    for (int i = 2; i >= 0; i--) OSResumeThread(&w[i].thread);
    logText += "m ";
    for (int i = 0; i < 3; i++) EXPECT_TRUE(OSJoinThread(&w[i].thread, nullptr));
    for (int i = 0; i < 3; i++) EXPECT_TRUE(OSIsThreadTerminated(&w[i].thread));
    return logText;
}
} // namespace

TEST(OSThread, ThreeThreadsInterleaveTheSameWayEveryRun) {
    ASSERT_TRUE(OSHostIsVirtualClock());
    // H(16) ties with the main thread, so it starts only when main blocks in the join. A
    // sleeping owner keeps the mutex from the others; its unlock hands over at once to H, the
    // more urgent waiter (ML MU HL), while L waits until nobody more urgent wants it.
    // Times (ms): 0 Hs Ms Ls | 1 ML | 2 MU HL Ms | 3 HU Hs ML | 4 MU LL | 5 LU HL Ls | 6 HU LL | 7 LU
    const std::string expected = "m HsMsLsMLMUHLMsHUHsMLMULLLUHLLsHULLLU";
    std::string first = runThree();
    EXPECT_EQ(first, expected);
    EXPECT_EQ(runThree(), first);
}

namespace {
std::string order;
void* urgentBody(void*) {
    order += "urgent ";
    return nullptr;
}
} // namespace

TEST(OSThread, ResumingAMoreUrgentThreadSwitchesAtOnce) {
    order.clear();
    OSThread t{};
    ASSERT_TRUE(OSCreateThread(&t, urgentBody, nullptr, nullptr, 0, 10, 0));
    EXPECT_FALSE(OSIsThreadTerminated(&t));  // created, not resumed
    order += "before ";
    OSResumeThread(&t);
    order += "after";
    EXPECT_EQ(order, "before urgent after");
    EXPECT_TRUE(OSIsThreadTerminated(&t));
}

TEST(OSThread, ZeroedRecordCountsAsTerminated) {
    OSThread t{};
    EXPECT_TRUE(OSIsThreadTerminated(&t));
}

namespace {
OSMutex held;
void* holdAndEnd(void*) {
    OSLockMutex(&held);
    OSLockMutex(&held);  // recursive
    OSCancelThread(OSGetCurrentThread());
    ADD_FAILURE() << "cancel of itself returned";
    return nullptr;
}
} // namespace

TEST(OSThread, ThreadEndingWhileHoldingAMutexReleasesIt) {
    OSInitMutex(&held);
    OSThread t{};
    ASSERT_TRUE(OSCreateThread(&t, holdAndEnd, nullptr, nullptr, 0, 20, 0));
    OSResumeThread(&t);
    EXPECT_TRUE(OSJoinThread(&t, nullptr));
    EXPECT_EQ(held.thread, nullptr);
    EXPECT_TRUE(OSTryLockMutex(&held));
    OSUnlockMutex(&held);
}

namespace {
int stepsDone;
void* sleepForever(void*) {
    for (;;) {
        stepsDone++;
        OSSleepSeconds(1);
    }
    return nullptr;
}
} // namespace

TEST(OSThread, CancellingAnotherThreadUnwindsItAtOnce) {
    stepsDone = 0;
    OSThread t{};
    ASSERT_TRUE(OSCreateThread(&t, sleepForever, nullptr, nullptr, 0, 12, 0));
    OSResumeThread(&t);
    EXPECT_EQ(stepsDone, 1);
    OSSleepMilliseconds(2500);
    EXPECT_EQ(stepsDone, 3);
    OSCancelThread(&t);
    EXPECT_TRUE(OSIsThreadTerminated(&t));
    // The record can be used again.
    ASSERT_TRUE(OSCreateThread(&t, urgentBody, nullptr, nullptr, 0, 12, 0));
    OSResumeThread(&t);
    EXPECT_TRUE(OSIsThreadTerminated(&t));
}

namespace {
bool loaded;
void completeLoad(void*) { loaded = true; }
void* lowPriorityLoader(void*) {
    OSHostPostEvent(OSHostNow() + OSMillisecondsToTicks(5), completeLoad, nullptr);
    return nullptr;
}
} // namespace

TEST(OSThread, PollingLetsLessUrgentThreadsRunAndTimeMoveOn) {
    loaded = false;
    OSThread t{};
    ASSERT_TRUE(OSCreateThread(&t, lowPriorityLoader, nullptr, nullptr, 0, 31, 0));
    OSResumeThread(&t);
    OSTime start = OSHostNow();
    while (!loaded) OSHostPoll();
    EXPECT_GE(OSHostNow() - start, OSMillisecondsToTicks(5));
    EXPECT_TRUE(OSIsThreadTerminated(&t));
}

namespace {
// A decoder-like thread that wakes every 0.5 ms and an event at 10 ms (a retrace) that a poller
// waits for; the event falls on one of the sleeper's wake-ups.
std::string pollLog;
bool retraced;
OSTime pollStart;
void logAt(char who) { pollLog += who + std::to_string((OSHostNow() - pollStart) / OSMicrosecondsToTicks(100)) + ' '; }
void onRetrace(void*) {
    retraced = true;
    logAt('R');
}
void* sleeper(void*) {
    for (int i = 0; i < 30; i++) {
        logAt('s');
        OSSleepMicroseconds(500);
    }
    return nullptr;
}
bool isRetraced(void*) { return retraced; }

std::string waitWhileSleeperRuns(bool until) {
    pollLog.clear();
    retraced = false;
    pollStart = OSHostNow();
    OSThread t{};
    EXPECT_TRUE(OSCreateThread(&t, sleeper, nullptr, nullptr, 0, 17, 0));
    OSHostPostEvent(pollStart + OSMillisecondsToTicks(10), onRetrace, nullptr);
    OSResumeThread(&t);
    if (until) OSHostPollUntil(isRetraced, nullptr);
    else while (!retraced) OSHostPoll();
    logAt('m');
    EXPECT_TRUE(OSJoinThread(&t, nullptr));
    return pollLog;
}
} // namespace

// The scheduler's own look for a lone poller's condition keeps the schedule of the plain loop: the
// sleeper runs at the same times, the event wakes the poller at the same point, after the sleeper's
// wake-up of the same instant.
TEST(OSThread, PollingUntilAConditionKeepsThePlainLoopsSchedule) {
    const std::string plain = waitWhileSleeperRuns(false);
    EXPECT_NE(plain.find("s95 R100 s100 m100 s105"), std::string::npos) << plain;
    EXPECT_EQ(waitWhileSleeperRuns(true), plain);
}

TEST(OSThread, VirtualClockStepsOnEveryReadAndSleepsWithoutWaiting) {
    OSTick a = OSGetTick();
    OSTick b = OSGetTick();
    EXPECT_GE(OSTicksToMicroseconds(OSDiffTick(b, a)), 1);
    OSTime t0 = OSHostNow();
    OSSleepSeconds(30);
    EXPECT_EQ(OSHostNow() - t0, OSSecondsToTicks(30));
}

TEST(OSThread, InterruptLevelsNest) {
    BOOL outer = OSDisableInterrupts();
    BOOL inner = OSDisableInterrupts();
    EXPECT_TRUE(outer);
    EXPECT_FALSE(inner);
    EXPECT_FALSE(OSRestoreInterrupts(inner));  // still off after the inner pair
    EXPECT_FALSE(OSRestoreInterrupts(outer));
    EXPECT_TRUE(OSDisableInterrupts());       // the outer restore turned them back on
    OSRestoreInterrupts(TRUE);
}

namespace {
int alarmCount;
void onAlarm(OSAlarm*, OSContext*) { alarmCount++; }
} // namespace

TEST(OSThread, AlarmsFireAtSchedulingPoints) {
    alarmCount = 0;
    OSAlarm a;
    OSCreateAlarm(&a);
    OSSetPeriodicAlarm(&a, OSHostNow() + OSMillisecondsToTicks(10), OSMillisecondsToTicks(10), onAlarm);
    OSSleepMilliseconds(35);
    EXPECT_EQ(alarmCount, 3);
    OSCancelAlarm(&a);
    OSSleepMilliseconds(35);
    EXPECT_EQ(alarmCount, 3);
}

TEST(OSCalendar, TicksAndCalendarRoundTrip) {
    OSCalendarTime td{};
    td.year = 2012; td.mon = 9; td.mday = 29; td.hour = 16; td.min = 6; td.sec = 26;
    OSTime t = OSCalendarTimeToTicks(&td);
    OSCalendarTime back{};
    OSTicksToCalendarTime(t, &back);
    EXPECT_EQ(back.year, 2012);
    EXPECT_EQ(back.mon, 9);
    EXPECT_EQ(back.mday, 29);
    EXPECT_EQ(back.hour, 16);
    EXPECT_EQ(back.min, 6);
    EXPECT_EQ(back.sec, 26);
    EXPECT_EQ(back.wday, 1);  // a Monday
    OSTicksToCalendarTime(0, &back);
    EXPECT_EQ(back.year, 2000);
    EXPECT_EQ(back.mon, 0);
    EXPECT_EQ(back.mday, 1);
    EXPECT_EQ(back.wday, 6);  // a Saturday
}
