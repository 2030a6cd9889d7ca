// The menu work record: its stacks and popup, the loading steps' timing (the thread in the load
// step's fourth frame, every wait at least four frames), the loading indicator, loads without
// loaders, a busy loader thread, thread creation failing, and the club-room entry bits.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/task.h"
#include "library/wii_thread.h"
#include "platform/host/faults.h"
#include "platform/os/os.h"
#include "ui/MenuWork.h"
#include "ui/tests/menu_testing.h"

namespace {

using menutest::MenuKitTest;

// loader adds 1 and loader_work adds 10, so 11 means that each ran once and 1 that only the first
// did. Atomic because the loader thread writes it while the test polls.
std::atomic<int> g_loads{0};
std::atomic<OSThread*> g_loadThread{nullptr};
_stMenuWork* g_loadRecord = nullptr;
std::atomic<bool> g_hold{false};
std::vector<std::string> g_log;

// The thread is stored before the count goes up, so a test that has seen the new count can rely on
// g_loadThread.
void loader() {
    g_loadThread = OSGetCurrentThread();
    g_loads++;
}
void loader_work(_stMenuWork* w) {
    g_loadRecord = w;
    g_loads += 10;
}
// Holds the shared loader thread until released.
void holder(void*) {
    while (g_hold) OSSleepMicroseconds(1000);
}
// A sub-menu's logic step: logs its first run.
void submenu(int phase, void*) {
    // A step is called again in each update while it stays on the stack; logging the start phase
    // alone gives one entry per run.
    if (phase == TASK_PHASE_START) g_log.push_back("submenu");
}
// Logs every phase it is called with, so an empty log proves that a step was dropped without any
// call, its end included.
void logged(int phase, void*) { g_log.push_back("phase " + std::to_string(phase)); }

class MenuWorkTest : public MenuKitTest {
protected:
    static void SetUpTestSuite() {
        MenuKitTest::SetUpTestSuite();
        static bool once = false;
        if (once) return;
        once = true;
        wiiInitMutex();
        MCHGInit();
        SavingInfo_Init();
    }
    // Faults are cleared before create, so one left armed by another test cannot hit it. The
    // record is initialized only after create has made the stacks and the popup.
    void SetUp() override {
        MenuKitTest::SetUp();
        hostFaultsClearAll();
        g_loads = 0;
        g_loadThread = nullptr;
        g_loadRecord = nullptr;
        g_log.clear();
        w.create();
        w.initialize();
    }
    // The loaders get the record itself, so the thread must be done before terminate takes the
    // stacks away. The wait gives up after 50 retraces, about 0.83 seconds.
    void TearDown() override {
        // no load may outlive the test
        for (int i = 0; i < 50 && !klvIsFinishedThread(&app_wk.mchg_thread); i++) OSSleepMicroseconds(16683);
        w.terminate();
        hostFaultsClearAll();
        MenuKitTest::TearDown();
    }
    // The program's steps 3 and 5, then the retrace wait that lets the loader thread run.
    void frame() {
        w.loop1Update();
        w.loop3Update();
        OSSleepMicroseconds(16683);
    }
    // The entry at top is the current one. A stack whose top has reached its capacity is empty and
    // gives null rather than a read past the entries.
    static TASK_STEP top(const cTASK* t) { return t->top < t->capacity ? t->entries[t->top].step : nullptr; }
    _stMenuWork w{};
};

TEST_F(MenuWorkTest, CreateMakesTheStacksAndTheLoadingPopup) {
    EXPECT_EQ(w.pTaskExec->capacity, 16);
    EXPECT_EQ(w.pTaskDraw->capacity, 16);
    EXPECT_EQ(w.pTaskData->capacity, 8);
    ASSERT_NE(w.pPopup, nullptr);
    EXPECT_EQ(w.pPopup->nItems, 1);
    EXPECT_EQ(w.pPopup->get_selectnum(), 0) << "one plain line";
    EXPECT_EQ(w.pPopup->nLayer, 4120);
    EXPECT_NE(w.pPopup->pfnDrawCb, nullptr);
    // emptied at once, no step ends
    w.pTaskExec->Push(logged, nullptr);
    // Both stacks hold a step that would log any call, so the empty log after initialize shows
    // that the steps were thrown away, not ended.
    w.pTaskData->Push(logged, nullptr);
    w.initialize();
    EXPECT_TRUE(w.pTaskExec->IsEmpty());
    EXPECT_TRUE(w.pTaskData->IsEmpty());
    EXPECT_TRUE(g_log.empty());
    w.terminate();
    EXPECT_EQ(w.pTaskExec, nullptr);
    EXPECT_EQ(w.pTaskData, nullptr);
    EXPECT_EQ(w.pPopup, nullptr);
    // Makes the stacks and the popup again, so that TearDown works on a complete record.
    w.create();
}

TEST_F(MenuWorkTest, TheThreadStartsInTheFourthFrameOfTheLoadStep) {
    w.pfnLoad = loader;
    w.pfnLoadWork = loader_work;
    // Pushed before taskStart_Load, so the wait lands on top of it. A stack runs its top step, and
    // the sub-menu gets its turn once the wait has popped.
    w.pTaskExec->Push(submenu, nullptr);
    w.taskStart_Load(false, true, true);
    for (int f = 1; f <= 3; f++) {
        frame();
        EXPECT_EQ(top(w.pTaskData), _task_ResLoad) << "frame " << f;
        EXPECT_EQ(w.nFlags & (MENUWORK_LOADING | MENUWORK_LOADED), 0u) << "frame " << f;
        EXPECT_EQ(g_loads, 0);
    }
    // Frame four is run without its sleep, so the checks come before the retrace wait in which the
    // loader thread gets to run.
    w.loop1Update();
    w.loop3Update();
    EXPECT_EQ(top(w.pTaskData), _task_WaitResLoadDat) << "the load step pops once the thread is started";
    EXPECT_EQ(g_loads, 0) << "not on the main thread";
    OSSleepMicroseconds(16683);
    // Only sleeps, with no updates, so however long the thread takes, the steps' frame count stays
    // at four.
    for (int i = 0; i < 20 && g_loads != 11; i++) OSSleepMicroseconds(16683);
    EXPECT_EQ(g_loads, 11) << "both loaders";
    EXPECT_NE(g_loadThread.load(), OSGetCurrentThread());
    EXPECT_EQ(g_loadRecord, &w);
    EXPECT_EQ(w.nFlags & (MENUWORK_LOADING | MENUWORK_LOADED), MENUWORK_LOADED);
    EXPECT_EQ(w.pfnLoad, nullptr) << "each sub-menu names its loader anew";
    EXPECT_EQ(w.pfnLoadWork, nullptr);
    // the sub-menu runs only after the logic stack's wait
    int f = 5;
    // f is the number of the next frame to run. Both loops share it, so its final value 9 means
    // that the data stack emptied in frame 8, after frames 5, 6, 7 and 8.
    for (; f < 20 && g_log.empty(); f++) frame();
    EXPECT_EQ(g_log, std::vector<std::string>{"submenu"});
    EXPECT_TRUE(w.pTaskDraw->IsEmpty());
    for (; f < 20 && !w.pTaskData->IsEmpty(); f++) frame();
    EXPECT_EQ(f, 9) << "the data stack's wait started in frame 5 and stayed four frames";
}

TEST_F(MenuWorkTest, EachWaitStepStaysFourFramesEvenWhenTheLoadIsDone) {
    struct Case {
        TASK_STEP step;
        cTASK* _stMenuWork::*stack;
    };
    // Each wait step is paired with the stack it belongs to, picked through a member pointer.
    for (const Case c : {Case{_task_WaitResLoad1, &_stMenuWork::pTaskExec},
                         Case{_task_WaitResLoad3, &_stMenuWork::pTaskDraw},
                         Case{_task_WaitResLoadDat, &_stMenuWork::pTaskData}}) {
        cTASK* t = w.*c.stack;
        // The load counts as done before the step is even pushed, so only the minimum stay is
        // measured.
        w.nFlags = MENUWORK_LOADED;
        t->Push(c.step, &w);
        int frames = 0;
        while (!t->IsEmpty() && frames < 10) t->Update(), frames++;
        EXPECT_EQ(frames, 4);
        // and one that waits for the load
        w.nFlags = 0;
        // Eight updates go well past the four-frame minimum, yet the step stays without the loaded
        // bit. Once the bit is set a single update ends it, since the minimum is already served.
        t->Push(c.step, &w);
        for (int i = 0; i < 8; i++) t->Update();
        EXPECT_EQ(top(t), c.step);
        w.nFlags = MENUWORK_LOADED;
        t->Update();
        EXPECT_TRUE(t->IsEmpty());
    }
}

TEST_F(MenuWorkTest, TheIndicatorShowsOnlyWhileTheLogicStackWaits) {
    // without the logic stack's wait: no indicator, the sub-menu starts at once
    w.pfnLoad = loader;
    w.pTaskExec->Push(submenu, nullptr);
    // The last argument decides whether the logic stack gets a wait; with false the sub-menu is on
    // top and starts in the first frame.
    w.taskStart_Load(true, true, false);
    frame();
    EXPECT_EQ(g_log, std::vector<std::string>{"submenu"});
    EXPECT_EQ(w.nFlags & MENUWORK_INDICATOR, 0u);
    EXPECT_FALSE(w.pPopup->bOpen);
    for (int f = 0; f < 12; f++) {
        frame();
        EXPECT_EQ(w.nFlags & MENUWORK_INDICATOR, 0u);
    }
    EXPECT_EQ(g_loads, 1);
    EXPECT_TRUE(w.pTaskData->IsEmpty());
    EXPECT_EQ(SAVING::ss3.SlotFlags(1), 0u) << "no ball";
    // with it: the ball and the popup while the logic stack waits
    w.initialize();
    g_log.clear();
    w.pfnLoad = loader;
    w.pTaskExec->Push(submenu, nullptr);
    w.taskStart_Load(true, true, true);
    frame();
    EXPECT_NE(w.nFlags & MENUWORK_INDICATOR, 0u);
    EXPECT_NE(SAVING::ss3.SlotFlags(1), 0u) << "the ball";
    EXPECT_EQ(SAVING::ss3.pstPlay[1].lX, 852);
    EXPECT_EQ(SAVING::ss3.pstPlay[1].lOT, 4120);
    EXPECT_TRUE(w.pPopup->bOpen);
    EXPECT_EQ(w.pPopup->wOpenFlags, POPUP_DRAWCB | POPUP_NO_MASK);
    int f = 1;
    // One frame has already run when f is 1, so leaving with 6 means the indicator went out in the
    // sixth frame.
    for (; f < 20 && (w.nFlags & MENUWORK_INDICATOR) != 0; f++) {
        EXPECT_TRUE(g_log.empty()) << "frame " << f;
        frame();
    }
    EXPECT_EQ(f, 6) << "shown from the first frame until the wait has passed";
    EXPECT_EQ(SAVING::ss3.SlotFlags(1), 0u) << "the ball is stopped";
    EXPECT_TRUE(g_log.empty());
    frame();
    EXPECT_EQ(g_log, std::vector<std::string>{"submenu"}) << "the sub-menu follows";
    // The count is not reset between the halves, so 2 is one load from each.
    EXPECT_EQ(g_loads, 2);
}

TEST_F(MenuWorkTest, ThePopupHookTurnsTheBallAtTheEndOfTheFirstLine) {
    // Puts the ball at a known place first, so that a call that must not move it can be told from
    // one that does.
    SavingInfo_StartBall(852, 0, 4120, true);
    POPUP_ITEM& item = w.pPopup->pItems[0];
    ASSERT_GT(item.nTextW, 22);
    w.pPopup->pfnDrawCb(w.pPopup, &item, 1, 300, 200, 24, 77);
    EXPECT_EQ(SAVING::ss3.pstPlay[1].lX, 852) << "only the first item moves it";
    w.pPopup->pfnDrawCb(w.pPopup, &item, 0, 300, 200, 24, 77);
    // The ball's x is the line's start plus its text width less 22: a text 100 wide starting at
    // 300 gives 378.
    EXPECT_EQ(SAVING::ss3.pstPlay[1].lX, 300 + item.nTextW - 22);
    EXPECT_EQ(SAVING::ss3.pstPlay[1].lY, 188);
    EXPECT_EQ(SAVING::ss3.pstPlay[1].lOT, 77);
    SavingInfo_StopBall();
}

TEST_F(MenuWorkTest, NullLoadersStillMarkTheLoadDone) {
    w.nFlags = MENUWORK_PROGRAM;
    // No loader is named here. The wait still needs the loaded bit, so without it the logic stack
    // would never empty.
    w.taskStart_Load(false, true, true);
    for (int f = 0; f < 20 && !w.pTaskExec->IsEmpty(); f++) frame();
    EXPECT_TRUE(w.pTaskExec->IsEmpty());
    EXPECT_EQ(w.nFlags, MENUWORK_LOADED | MENUWORK_PROGRAM) << "the program's bit kept";
}

TEST_F(MenuWorkTest, WhenTheThreadCannotBeCreatedTheLoadRunsAtOnce) {
    // An unknown fault name would leave thread creation working, and the test would then check the
    // wrong path.
    ASSERT_TRUE(hostFaultKnown("os.createthread"));
    hostFaultSet("os.createthread", 0, 1);
    w.pfnLoad = loader;
    w.pfnLoadWork = loader_work;
    w.taskStart_Load(false, true, true);
    for (int f = 1; f <= 3; f++) frame();
    EXPECT_EQ(g_loads, 0);
    w.loop1Update();
    w.loop3Update();
    EXPECT_EQ(g_loads, 11) << "in the fourth frame, on the main thread";
    EXPECT_EQ(g_loadThread.load(), OSGetCurrentThread());
    EXPECT_EQ(w.nFlags & (MENUWORK_LOADING | MENUWORK_LOADED), MENUWORK_LOADED);
    EXPECT_EQ(w.pfnLoad, nullptr);
    EXPECT_EQ(w.pfnLoadWork, nullptr);
    EXPECT_EQ(top(w.pTaskData), _task_WaitResLoadDat);
    int f = 5;
    // Starts with frame 5 and leaves with f at 6, so one more frame after the load is enough.
    for (; f < 20 && !w.pTaskExec->IsEmpty(); f++) frame();
    EXPECT_EQ(f, 6) << "the logic stack's wait passes as after a threaded load";
}

TEST_F(MenuWorkTest, ABusyLoaderThreadMakesTheLoadWait) {
    g_hold = true;
    ASSERT_EQ(MCHGLoaderStart(holder, nullptr), MCHG_LOADER_STARTED);
    // Gives the shared thread time to enter holder before the load asks for it.
    OSSleepMicroseconds(16683);
    w.pfnLoad = loader;
    w.taskStart_Load(false, true, true);
    // Twice the four frames after which the load would otherwise have started, so the step is held
    // by the busy thread and not by its own timing.
    for (int f = 1; f <= 8; f++) frame();
    EXPECT_EQ(top(w.pTaskData), _task_ResLoad) << "still waiting for the thread";
    EXPECT_EQ(g_loads, 0) << "and not loading on the main thread";
    EXPECT_EQ(w.nFlags & MENUWORK_LOADING, 0u);
    g_hold = false;
    for (int f = 0; f < 20 && !w.pTaskExec->IsEmpty(); f++) frame();
    EXPECT_TRUE(w.pTaskExec->IsEmpty());
    EXPECT_EQ(g_loads, 1);
    EXPECT_NE(g_loadThread.load(), OSGetCurrentThread());
}

TEST_F(MenuWorkTest, TheWorkPoolMarkStepsEndInTheirFirstFrame) {
    const u32 top0 = app_wk.gwork_top;
    const s32 sp0 = app_wk.gwork_sp;
    // The steps are pushed in reverse order of running: the mark ends up on top, the sub-menu
    // under it and the release at the bottom.
    w.taskStart_GworkPop();
    w.pTaskExec->Push(submenu, nullptr);
    w.taskStart_GworkPush();
    w.loop1Update();
    EXPECT_EQ(app_wk.gwork_sp, sp0 - 1) << "marked";
    EXPECT_EQ(top(w.pTaskExec), submenu);
    w.loop1Update();
    // Stands in for a sub-menu's own allocation, which moves the pool's top away from the marked
    // place.
    MEMAlloc(0x1000, 16, MEMAREA_GWORK, 26);
    EXPECT_NE(app_wk.gwork_top, top0);
    w.pTaskExec->Pop(false);  // the sub-menu ends
    w.loop1Update();
    EXPECT_TRUE(w.pTaskExec->IsEmpty());
    EXPECT_EQ(app_wk.gwork_top, top0) << "its allocations dropped";
    EXPECT_EQ(app_wk.gwork_sp, sp0);
}

TEST_F(MenuWorkTest, TheClubRoomEntryBits) {
    struct Case {
        u32 word;
        int tokkun, syugyo;
    };
    // Bit 0x100 answers the first query and 0x200 the second. The reset clears just these two, so
    // 0x105 becomes 5 and 0xFFFFFFFF becomes 0xFFFFFCFF.
    for (const Case c : {Case{0, 0, 0}, Case{0x100, 1, 0}, Case{0x200, 0, 1}, Case{0xFFFFFFFFu, 1, 1}, Case{0x105, 1, 0}}) {
        g_Savedata_Usr.flag = c.word;
        EXPECT_EQ(MenuWork_IsFromRoomTokkun(), c.tokkun) << std::hex << c.word;
        EXPECT_EQ(MenuWork_IsFromRoomSyugyo(), c.syugyo) << std::hex << c.word;
        MenuWork_ResetFromRoom();
        EXPECT_EQ(u32(g_Savedata_Usr.flag), c.word & ~0x300u) << "the other bits stay";
    }
    g_Savedata_Usr.flag = 0;
}

}  // namespace
