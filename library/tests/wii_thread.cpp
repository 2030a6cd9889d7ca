// Worker threads: the running count, the finished poll, and the library mutexes.
#include <gtest/gtest.h>
#include "library/klv_work.h"
#include "library/wii_thread.h"

namespace {
int ran;
void work(void* arg) {
    ran += *static_cast<int*>(arg);
    OSSleepMilliseconds(5);
    klvLockMutex(0);  // left locked on purpose: the end of the thread gives it up
}
u8 stacks[2][4096];
} // namespace

TEST(WorkerThreads, CountFollowsTheWorkersAndDropsToZero) {
    wiiInitMutex();
    ran = 0;
    int one = 1, ten = 10;
    KLV_THREAD t[2]{};
    int* args[2] = {&one, &ten};
    for (int i = 0; i < 2; i++) {
        t[i].entry = work;
        t[i].arg = args[i];
        t[i].stack = stacks[i];
        t[i].stack_size = sizeof stacks[i];
        t[i].priority = 17;
        t[i].state = 1;
        ASSERT_NE(klvCreateThread(&t[i]), 0);
    }
    EXPECT_FALSE(klvIsFinishedThread(&t[0]));  // created, never resumed
    EXPECT_EQ(wiiIsExecThread(), 0);
    klvResumeThread(&t[0]);
    klvResumeThread(&t[1]);
    EXPECT_EQ(wiiwk.thread_count, 2);
    EXPECT_EQ(wiiIsExecThread(), 1);
    while (!klvIsFinishedThread(&t[0]) || !klvIsFinishedThread(&t[1])) OSSleepMilliseconds(1);
    EXPECT_EQ(ran, 11);
    EXPECT_EQ(wiiwk.thread_count, 0);
    EXPECT_EQ(wiiIsExecThread(), 0);
    EXPECT_EQ(t[0].state, 0);
    EXPECT_EQ(t[1].state, 0);
    // Both ended holding general mutex 0; it is free again.
    EXPECT_TRUE(OSTryLockMutex(&wiiwk.mutex[0]));
    OSUnlockMutex(&wiiwk.mutex[0]);
    // The record is reused by creating its thread again.
    ASSERT_NE(klvCreateThread(&t[0]), 0);
    klvResumeThread(&t[0]);
    while (!klvIsFinishedThread(&t[0])) OSSleepMilliseconds(1);
    EXPECT_EQ(ran, 12);
    EXPECT_EQ(wiiwk.thread_count, 0);
}

TEST(WorkerThreads, HostStackMeansTheBlockMayBeMissing) {
    wiiInitMutex();
    ran = 0;
    int five = 5;
    KLV_THREAD t{};
    t.entry = work;
    t.arg = &five;
    t.stack = nullptr;  // the host thread runs on its own stack
    t.stack_size = 0x4000;
    t.priority = 31;
    ASSERT_NE(klvCreateThread(&t), 0);
    klvResumeThread(&t);
    EXPECT_EQ(wiiIsExecThread(), 1);
    while (!klvIsFinishedThread(&t)) OSSleepMilliseconds(1);
    EXPECT_EQ(ran, 5);
    EXPECT_EQ(wiiIsExecThread(), 0);
}
