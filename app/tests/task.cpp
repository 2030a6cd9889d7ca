// Task stack: phase order of push/pop sequences.
#include "app/task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/klv_work.h"

namespace {

std::string g_log;
cTASK* g_task;

// A scripted step: what it does on each phase of its first run is given by the test.
struct Script {
    char name;
    int popAtRun;     // pops itself in phase 2 of this run (1-based), 0 never
    char pushOnStart; // pushes this step in phase 0, 0 none
    char swapOnStart; // pops itself in phase 0 and pushes this step instead, 0 none
};
Script g_scripts[8];

void step(int phase, void* work) {
    Script* s = static_cast<Script*>(work);
    g_log += s->name;
    g_log += char('0' + phase);
    g_log += ' ';
    if (phase == TASK_PHASE_START && s->pushOnStart) {
        g_task->Push(step, &g_scripts[s->pushOnStart - 'a']);
    }
    if (phase == TASK_PHASE_START && s->swapOnStart) {
        g_task->Pop(false);
        g_task->Push(step, &g_scripts[s->swapOnStart - 'a']);
    }
}

struct Runner {
    cTASK::ENTRY arr[8];
    cTASK t;
    Runner() {
        t.entries = arr;
        t.capacity = 8;
        t.top = 8;
        g_task = &t;
        g_log.clear();
        for (int i = 0; i < 8; i++) g_scripts[i] = Script{char('a' + i), 0, 0, 0};
    }
    // u: update, p: pop, P: pop without resume, a-h: push that step
    std::string run(const char* ops) {
        for (const char* o = ops; *o; o++) {
            if (*o == 'u') {
                g_log += "| ";
                t.Update();
            } else if (*o == 'p') {
                t.Pop(false);
            } else if (*o == 'P') {
                t.Pop(true);
            } else {
                t.Push(step, &g_scripts[*o - 'a']);
            }
        }
        return g_log;
    }
};

struct Case {
    const char* ops;
    const char* log;
};

class TaskPhases : public ::testing::TestWithParam<Case> {};

TEST_P(TaskPhases, LogMatches) {
    Runner r;
    klvwk.frame_step = 32;
    EXPECT_EQ(r.run(GetParam().ops), GetParam().log) << GetParam().ops;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TaskPhases,
    ::testing::Values(
        // first update: phase 0 then 2; later updates phase 2 only
        Case{"auuu", "| a0 a2 | a2 | a2 "},
        // only the top runs; the covered entry gets phase 1 when uncovered after having run
        Case{"aubuupu", "| a0 a2 | b0 b2 | b2 b3 a1 | a2 "},
        // an entry that never ran is not resumed; it starts with phase 0
        Case{"abpu", "b3 | a0 a2 "},
        // pop without resume never calls phase 1
        Case{"aubuPu", "| a0 a2 | b0 b2 b3 | a2 "},
        // popping the last entry calls only phase 3; empty stack: update and pop do nothing
        Case{"aupup", "| a0 a2 a3 | "},
        // a push during phase 0 runs from the next update; the pusher still gets phase 2
        Case{"u", "| "}));

TEST(TaskStack, PushDuringStartRunsNextUpdate) {
    Runner r;
    g_scripts[0].pushOnStart = 'b';
    EXPECT_EQ(r.run("auu"), "| a0 a2 | b0 b2 ");
}

// A step that hands over to a successor in its start phase: the successor takes the same slot
// and still gets its own start phase on its first update.
TEST(TaskStack, SuccessorPushedInStartPhaseGetsItsStart) {
    Case cases[] = {
        {"auu", "| a0 a3 a2 | b0 b2 "},
        {"cuauu", "| c0 c2 | a0 a3 c1 a2 | b0 b2 "},
    };
    for (const Case& c : cases) {
        Runner r;
        g_scripts[0].swapOnStart = 'b';
        EXPECT_EQ(r.run(c.ops), c.log) << c.ops;
    }
}

TEST(TaskStack, SelfPopInExecGetsEndDuringExec) {
    Runner r;
    struct L {
        static void popper(int phase, void*) {
            g_log += char('0' + phase);
            if (phase == TASK_PHASE_EXEC) g_task->Pop(false);
        }
    };
    r.t.Push(step, &g_scripts[0]);
    r.t.Update();  // a0 a2
    r.t.Push(L::popper, nullptr);
    g_log.clear();
    r.t.Update();
    EXPECT_EQ(g_log, "023a1 ");
    EXPECT_EQ(r.t.top, 7);
}

TEST(TaskStack, CountsOnlyUpdatesThatRanAStep) {
    Runner r;
    klvwk.frame_step = 32;
    r.t.Update();
    EXPECT_EQ(r.t.updates, 0);
    EXPECT_EQ(r.t.elapsed, 0);
    r.run("auu");
    EXPECT_EQ(r.t.updates, 2);
    EXPECT_EQ(r.t.elapsed, 64);
}

TEST(TaskStack, FullStackDropsPush) {
    Runner r;
    for (int i = 0; i < 9; i++) r.t.Push(step, &g_scripts[0]);
    EXPECT_EQ(r.t.top, 0);
}

}  // namespace
