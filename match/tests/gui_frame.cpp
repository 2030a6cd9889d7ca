// The match GUI frame: the side lists of a start, the state bits a start keeps, the clean-up of a
// program that never loaded the GUI, and the pause menu's capture task run by the frame loop.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/file_res.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_main.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/wii_memory.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/gui.h"
#include "match/gui_exmenu.h"
#include "match/gui_goal.h"
#include "match/gui_parts.h"
#include "match/gui_pause.h"
#include "match/match_gui.h"
#include "platform/addr.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx_host.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "ui/HelpBar.h"

namespace {

void start_with(const int (&codes)[4]) {
    MATCH_CONTROLLER rows[4] = {};
    for (int i = 0; i < 4; i++) rows[i] = MATCH_CONTROLLER{codes[i], 100 + i, 200 + i};
    match_make_marker_prm(rows);
}

std::vector<int> listed(int side) {
    const GUI_WORK& w = GUI::g_Work;
    return std::vector<int>(w.listUser[side], w.listUser[side] + w.listCount[side]);
}

TEST(GuiFrameStart, SideListsFromTheControllersSideCodes) {
    struct Case {
        int codes[4];
        int first;
        int humans[2];
        std::vector<int> list0, list1;
    } cases[] = {
        {{0, 1, 4, 2}, 0, {1, 1}, {0, 2}, {1}},          // side 0's coach listed, not counted
        {{2, 3, 6, 1}, 3, {0, 1}, {}, {2, 3}},           // no side: in no list
        {{7, 5, 3, 0}, 3, {1, 0}, {1, 3}, {0}},          // managers list for their side
        {{2, 2, 2, 2}, -1, {0, 0}, {}, {}},
        {{1, 1, 0, 1}, 0, {1, 3}, {2}, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.codes, c.codes + 4)));
        start_with(c.codes);
        const GUI_WORK& w = GUI::g_Work;
        for (int i = 0; i < 4; i++) EXPECT_EQ(w.sideCode[i], c.codes[i]);
        EXPECT_EQ(w.firstUser, c.first);
        EXPECT_EQ(w.humanCount[0], c.humans[0]);
        EXPECT_EQ(w.humanCount[1], c.humans[1]);
        EXPECT_EQ(listed(0), c.list0);
        EXPECT_EQ(listed(1), c.list1);
    }
}

// A restart keeps the buffers and task stacks that only the clean-up frees; the popups' extra option
// follows the game mode and the setting's flag.
TEST(GuiFrameStart, KeepsOnlyTheCutinPauseHelpAndPostMatchBits) {
    struct Case {
        s16 mode;
        u16 rule_flags;
        u32 extra;
    } cases[] = {{0, 0, 0x1}, {4, 0, 0}, {5, 0, 0}, {7, 0, 0}, {6, 0, 0x1}, {0, 0x400, 0}};
    const MATCH_SETTING keep = match_setting;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        match_setting.game_mode = c.mode;
        match_setting.rule_flags = c.rule_flags;
        GUI::g_Work.state = 0xffffffffu;
        GUI::g_Work.phaseValue = 2;
        start_with({0, 1, 2, 2});
        EXPECT_EQ(GUI::g_Work.state, 0x80u | 0x1000u | 0x2000u | 0x4000u | c.extra);
        EXPECT_EQ(GUI::g_Work.phaseValue, -1);
    }
    match_setting = keep;
    GUI::g_Work.state = 0;
}

// ---- The frame loop: one start-up per process ----

cTASK g_task;
bool g_run_task = false;
void loop1() {
    if (g_run_task) g_task.Update();
}
void none() {}

void start_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    hostOptions().headless = true;
    hostOptions().frames = 100000;
    hostPresentOpen();
    OSInit();
    DVDInit();
    VIInit();
    klvAppHooks = KLV_APP_HOOKS{none, none, loop1, none, none, none, none};
    ASSERT_EQ(klvStartUp(), 1);
    klvsys.tex_num = 32;  // the capture page and the GUI's match pages
    klvTexInit(klvMemGet(0x40000, 32, 0));
    const u32 poolSize = 0x40000;  // the work pool, for the help bar's work
    u8* pool = static_cast<u8*>(klvMemGet(poolSize + 64, 64, 1));
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + poolSize;
    app_wk.gwork_sp = 32;
}

// The pause menu's own step under the capture: the frame it first runs.
int g_frame = 0, g_menu_first = 0;
void menu_step(int phase, void*) {
    if (phase == TASK_PHASE_START) g_menu_first = g_frame;
}

// The capture is queued on the first frame and drawn with it; the task waits four frames and pops
// on the next, whether or not the graphics processor draws anything.
TEST(GuiFrameCapture, PopsAfterTheWaitOnceTheDrawingOrderRanTheCapture) {
    start_up_once();
    for (int noRender = 0; noRender < 2; noRender++) {
        SCOPED_TRACE(noRender ? "--no-render" : "drawn");
        GXHostSetNoRender(noRender != 0);
        g_task.Create(4);
        g_task.Push(menu_step, nullptr);
        g_task.Push(Task_Capture, &g_task);
        g_run_task = true;
        g_menu_first = 0;
        std::vector<int> captured, waits;
        for (g_frame = 1; g_frame <= 8; g_frame++) {
            klvFrame();
            captured.push_back(GUI::g_Work.captured);
            waits.push_back(GUI::g_Work.captureWait);
        }
        g_run_task = false;
        EXPECT_EQ(captured, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(waits, (std::vector<int>{3, 2, 1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(g_menu_first, 6) << "the capture pops on frame 5, the menu's step runs from frame 6";
        GXHostSetNoRender(false);
        MEMFree(g_task.entries);
        g_task = cTASK{};
    }
}

// Nothing rendered, nothing captured: the task keeps the pause menu waiting.
TEST(GuiFrameCapture, NeverPopsWhileTheCaptureHasNotRun) {
    start_up_once();
    cTASK t;
    t.Create(4);
    t.Push(menu_step, nullptr);
    t.Push(Task_Capture, &t);
    g_menu_first = 0;
    for (g_frame = 1; g_frame <= 12; g_frame++) {
        t.Update();
        klvResetOT();  // the frame's drawing order is dropped undrawn
    }
    EXPECT_EQ(GUI::g_Work.captured, 0);
    EXPECT_EQ(g_menu_first, 0);
    EXPECT_FALSE(t.IsEmpty());
    MEMFree(t.entries);
}

// A program that never loaded the GUI: its clean-up frees the GUI's pages and forgets pointers,
// and leaves the GUI's record as it was.
TEST(GuiFrameTerm, ForAProgramThatNeverLoadedChangesOnlyPagesAndPointers) {
    start_up_once();
    start_with({0, 1, 4, 2});
    GUI::g_Work.state &= ~GUI_ST_KEEP;
    std::vector<u8> before(sizeof(GUI_WORK));
    std::memcpy(before.data(), &GUI::g_Work, sizeof(GUI_WORK));
    for (int p : {5, 21, 28, 31}) TEX_PageSet(p, 30001);
    TEX_PageSet(20, 30490);  // resident
    for (bool keepHelpBar : {false, true}) {
        SCOPED_TRACE(keepHelpBar);
        HELPBAR::InitWithoutData();
        match_gui_term(keepHelpBar);
        EXPECT_EQ(std::memcmp(before.data(), &GUI::g_Work, sizeof(GUI_WORK)), 0);
        for (int p : {5, 21, 28, 31}) EXPECT_EQ(TEX_isUse(p), 0) << p;
        EXPECT_EQ(TEX_isUse(20), 30490);
        EXPECT_EQ(HELPBAR::GetWork() == nullptr, !keepHelpBar) << "the help bar goes unless kept";
    }
    TEX_PageSet(20, 0);
    HelpBar_Term();
}

cTASK* made_task() {
    cTASK* t = static_cast<cTASK*>(MEMAlloc(sizeof(cTASK), 4, MEMAREA_MEM1, 20));
    *t = cTASK{};
    t->Create(4);
    return t;
}

// After a match, each task stack is freed under its bit and forgotten, so a later program's
// clean-up has nothing left to free (the telop and goal stacks have no bit of their own).
TEST(GuiFrameTerm, AfterAMatchFreesTheStacksUnderTheirBitsAndForgetsThem) {
    start_up_once();
    HELP_GUIDE::WORK help{};
    HELP_GUIDE::mpWork = &help;
    help.task = made_task();
    PAUSEMN::mpTask = made_task();
    EXHIBITION_MENU::mpTask = made_task();
    TELOP::mpTask = made_task();
    GOALTASK::mpTask = made_task();
    GUI::g_Work.state = GUI_ST_PAUSE_WORK | GUI_ST_HELP_TASK | GUI_ST_EXHIBITION_TASK | GUI_ST_CUTIN_INIT | 0x8;
    match_gui_term(false);
    EXPECT_EQ(GUI::g_Work.state, 0x8u) << "only the guarded bits go";
    EXPECT_EQ(help.task, nullptr);
    EXPECT_EQ(PAUSEMN::mpTask, nullptr);
    EXPECT_EQ(EXHIBITION_MENU::mpTask, nullptr);
    EXPECT_EQ(TELOP::mpTask, nullptr);
    EXPECT_EQ(GOALTASK::mpTask, nullptr);
    match_gui_term(false);  // the next program's clean-up
    EXPECT_EQ(GUI::g_Work.state, 0x8u);
    HELP_GUIDE::mpWork = nullptr;
    GUI::g_Work.state = 0;
}

}  // namespace
