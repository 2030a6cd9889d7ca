// The save-slot select over the sample disc's screen data, driven by scripted pads: the new game,
// play without saving, the result's order, the load mode, delete, copy, and the plate texts.
#include <cstring>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/savetask.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/wii_memory.h"
#include "scene/SelectSavedata.h"
#include "scene/mapsys.h"
#include "scene/tests/front_testing.h"
#include "ui/Popup.h"
#include "ui/tests/menu_testing.h"

namespace {

using namespace SELECTSAVEDATA;

// The mask depends on the controller type of user 0, so user_contype[0] has to be set before the
// call; SetUp puts it to 0.
u32 btn(int b) { return appButtonMask(b, app_wk.user_contype[0]); }

// The saves the screen hands over are counted here instead of written.
int g_saves;
// Takes the place of the real save step: it counts once as it starts and takes itself off the
// stack in its first exec, so the entry below goes on. The entry's work pointer must be the task
// stack, since it is cast to cTASK.
void CountSave(int phase, void* work) {
    if (phase == TASK_PHASE_START) g_saves++;
    if (phase == TASK_PHASE_EXEC) static_cast<cTASK*>(work)->Pop(false);
}

class SelectSavedataTest : public menutest::MenuKitTest {
protected:
    static void SetUpTestSuite() {
        MenuKitTest::SetUpTestSuite();
        static bool once = false;
        // The static flag keeps MCHGInit to a single call, even if the suite is set up more than
        // once in the process.
        if (!once) MCHGInit();
        once = true;
    }
    void SetUp() override {
        MenuKitTest::SetUp();
        // With the whole save zeroed no slot is in use; a test marks the ones it needs with
        // use_slot, before start.
        std::memset(&g_Savedata, 0, sizeof g_Savedata);
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        app_wk.user_contype[0] = 0;
        g_saves = 0;
        g_taskMCHG.Clear();
    }
    void TearDown() override {
        // The cleanup runs only while the program's work exists, so a test that has already
        // cleaned up, or never started, can pass through here too.
        if (gpSelectSavedataTemp != nullptr) mpprg_selectsavedata(MAPPRG_CLEANUP);
        app_wk.flag = 0;
        app_wk.loop_hook = nullptr;
        g_taskMCHG.Clear();
        MenuKitTest::TearDown();
    }
    // The program from its data set, entered from (h, l).
    void start(int h, int l) {
        // The current place is the screen itself and the last place is where it was entered from.
        // Both must stand before the data set, as the origin decides the mode: (2, 14) gives the
        // load mode.
        cur_maph = 2, cur_mapl = 21, last_maph = h, last_mapl = l;
        mpprg_selectsavedata(MAPPRG_DATASET);
        ASSERT_NE(app_wk.loader_a, nullptr);
        // The data set leaves its loading function in loader_a. It is called here directly and
        // then cleared, so the data is in before the top loop phase.
        app_wk.loader_a();
        app_wk.loader_a = nullptr;
        mpprg_selectsavedata(MAPPRG_TOPLOOP);
    }
    // Runs one frame in a fixed order: pad, emptied draw lists, fade, exec, draw. The pad is
    // released at the end, so a button passed in lasts exactly one frame.
    void frame(u32 fresh = 0, u32 held = 0) {
        press(fresh, held);
        klvResetOT();
        klvSetSprtMend();
        appFadeExec();
        mpprg_selectsavedata(MAPPRG_EXEC);
        mpprg_selectsavedata(MAPPRG_DRAW);
        press(0);
    }
    cTASK* screen() { return gpMSSWork->pTask; }
    // The stack grows towards lower indices: `top` is the newest entry, top + 1 the one that runs
    // after it, and capacity - 1 the bottom. An empty stack gives null, which matches no step.
    TASK_STEP top() { return screen()->IsEmpty() ? nullptr : screen()->entries[screen()->top].step; }
    // Runs frames until `step` is on top of the screen's stack and has started.
    bool until(TASK_STEP step, int frames = 400) {
        for (int f = 0; f < frames; f++) {
            // A step merely pushed is not enough. With runs above 0 it has been run at least once,
            // so what it sets up, such as its popup, can be looked at.
            if (gpMSSWork != nullptr && top() == step && screen()->entries[screen()->top].runs > 0) return true;
            frame();
        }
        return false;
    }
    // Answers the open popup: `moves` down, then decide (or cancel).
    void answer(int moves, u32 button) {
        cPopup* p = gpMSSWork->pPopup;
        // The popup gets up to 60 frames to finish opening, so that the presses below do not fall
        // into its opening phase.
        for (int f = 0; f < 60 && p->sPhase != cPopup::PHASE_OPEN; f++) frame();
        for (int i = 0; i < moves; i++) frame(PAD_DOWN);
        // A negative count moves up: from a question opened on no (cursor 1), -1 reaches yes
        // (cursor 0).
        for (int i = 0; i < -moves; i++) frame(PAD_UP);
        frame(button);
    }
    // Until a program change is asked; the steps of the save task are counted instead of run.
    bool until_change(int frames = 400) {
        for (int f = 0; f < frames && !(app_wk.flag & APPF_MCHG); f++) {
            cTASK& t = gpSelectSavedataTemp->task;
            // The whole stack is searched before each frame, not just its top, so a save step
            // waiting under other entries is exchanged before its turn comes. Only the step is
            // replaced; the entry keeps its work pointer for CountSave.
            for (int i = t.top; i < t.capacity; i++)
                if (t.entries[i].step == Savetask_StartSaveOneTime) t.entries[i].step = CountSave;
            frame();
        }
        return (app_wk.flag & APPF_MCHG) != 0;
    }
    // The name window finishes with `name` decided.
    void decide_name(const char* name) {
        stNameWindow& w = gpMSSWork->nameWin;
        std::memset(w.name, 0, sizeof w.name);
        std::strcpy(w.name, name);
        w.modeSwitch.lMode = stNameWindow::M_DECIDE;
        // The finish is asked for as the next mode, so the window makes the change itself when the
        // screen next runs it.
        w.modeSwitch.lNextMode = stNameWindow::M_FINISHED;
    }
    void decide_face(int face) {
        stFaceSelectWindow& w = gpMSSWork->faceWin;
        w.result = face;
        // Unlike the name window, this one is put straight into its finished mode, with the chosen
        // face already in `result`.
        w.modeSwitch.lMode = stFaceSelectWindow::M_FINISHED;
        w.modeSwitch.lNextMode = -1;
        w.modeSwitch.lCount = 1;
    }
    // Marker and length together make the slot count as used; the other fields stay as they were.
    // The name must fit in user_name with its terminator.
    static void use_slot(int s, const char* name) {
        SAVEDATA_USR& u = g_Savedata.usr[s];
        u.marker = SAVEDATA_USR_MARKER;
        u.length = SAVEDATA_USR_LENGTH;
        std::strcpy(u.user_name, name);
    }
};

TEST_F(SelectSavedataTest, ANewGameOnABlankSaveMakesTheUserSavesOnceAndGoesToTheMainMenu) {
    start(0, 0);
    ASSERT_TRUE(until(Task_Loop));
    EXPECT_EQ(gpMSSWork->cursor, 0);
    // The cursor is on slot 0, which is empty, so OK leads to the new-game question and not to a
    // load.
    frame(btn(BTN_OK));
    ASSERT_TRUE(until(Task_AskNew));
    EXPECT_EQ(gpMSSWork->pPopup->nCursor, 0) << "the new-game question opens on yes";
    answer(0, btn(BTN_OK));
    ASSERT_TRUE(until(Task_AskName));
    answer(0, btn(BTN_OK));
    ASSERT_TRUE(until(Task_NameInput_Exec));
    decide_name("ABC");
    ASSERT_TRUE(until(Task_SelectFace_Exec));
    decide_face(2);
    ASSERT_TRUE(until(Task_AskTutorial));
    answer(1, btn(BTN_OK));  // no
    ASSERT_TRUE(until_change());
    EXPECT_EQ(MenuSelectSavedata_GetResult(), 1);
    EXPECT_EQ(g_saves, 1);
    EXPECT_EQ(cur_maph, 2);
    EXPECT_EQ(cur_mapl, 7);
    EXPECT_EQ(g_Savedata.sys.cur_slot, 0);
    EXPECT_TRUE(Savedata_IsSavedataUse(0));
    EXPECT_STREQ(g_Savedata.usr[0].user_name, "ABC");
    EXPECT_EQ(s16(g_Savedata.usr[0].face), 2);
}

TEST_F(SelectSavedataTest, PlayingWithoutSavingOnlyAsksTheTutorialQuestion) {
    // The flag has to be up before start, because the screen chooses its first step from it.
    app_wk.flag |= APPF_NOSAVE;
    start(0, 0);
    frame();
    EXPECT_EQ(top(), Task_AskTutorial);
    EXPECT_EQ(screen()->top, screen()->capacity - 1) << "nothing below the question";
    answer(1, btn(BTN_OK));
    ASSERT_TRUE(until_change());
    EXPECT_EQ(MenuSelectSavedata_GetResult(), 3);
    EXPECT_EQ(g_saves, 0);
    EXPECT_EQ(cur_mapl, 7);
    EXPECT_FALSE(Savedata_IsSavedataUse(0));
}

// Each of the first five cases sets two flags that are neighbours in the order, and the earlier
// one must win: MAIN with CANCEL gives 0, CANCEL with NEWUSER gives -1. A flag outside the order,
// POPUP, gives 0 by itself.
TEST_F(SelectSavedataTest, TheResultFollowsTheFlagsInOrder) {
    start(0, 0);
    struct Case {
        u16 flags;
        int result;
    } cases[] = {
        {MSSF_MAIN | MSSF_CANCEL, 0},      {MSSF_CANCEL | MSSF_NEWUSER, -1}, {MSSF_NEWUSER | MSSF_LOAD, 1},
        {MSSF_LOAD | MSSF_NO_TUTORIAL, 2}, {MSSF_NO_TUTORIAL | MSSF_TUTORIAL, 3}, {MSSF_TUTORIAL, 4},
        {MSSF_POPUP, 0},
    };
    for (const Case& c : cases) {
        gpMSSWork->flags = c.flags;
        EXPECT_EQ(MenuSelectSavedata_GetResult(), c.result) << std::hex << c.flags;
    }
}

TEST_F(SelectSavedataTest, FromTheOptionsItOnlyLoadsAndCancelGoesBackAtOnce) {
    use_slot(1, "X");
    start(2, 14);
    EXPECT_TRUE(SelectSavedata_IsLoadMode());
    ASSERT_TRUE(until(Task_Loop));
    // an empty slot cannot be chosen; Setting, Status and the delete gesture do nothing
    frame(btn(BTN_OK));
    EXPECT_EQ(top(), Task_Loop);
    frame(btn(BTN_SETTING));
    frame(btn(BTN_STATUS));
    // Both buttons pressed and held would open the delete question in the normal mode; here the
    // board has to stay on top.
    frame(0x3000, 0x3000);
    EXPECT_EQ(top(), Task_Loop);
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(until(Task_AskCancel));
    EXPECT_EQ(gpMSSWork->pPopup->nCursor, 1) << "the cancel question opens on no";
    answer(0, btn(BTN_OK));  // no: the board again
    ASSERT_TRUE(until(Task_Loop, 60));
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(until(Task_AskCancel));
    answer(-1, btn(BTN_OK));  // yes
    bool faded = false;
    // The frames are run by hand instead of through until_change, since the fade has to be looked
    // at after each one.
    for (int f = 0; f < 400 && !(app_wk.flag & APPF_MCHG); f++) {
        frame();
        faded = faded || appFadeIsBusy();
    }
    EXPECT_EQ(MenuSelectSavedata_GetResult(), -1);
    EXPECT_EQ(cur_maph, 2);
    EXPECT_EQ(cur_mapl, 14);
    EXPECT_FALSE(faded) << "back to the options without a fade of its own";
}

TEST_F(SelectSavedataTest, DeleteNeedsBothButtonsHeldAndTwoConfirmationsOpenedOnNo) {
    use_slot(0, "X");
    start(0, 0);
    ASSERT_TRUE(until(Task_Loop));
    frame(0x1000, 0x1000);  // one of the two only
    EXPECT_EQ(top(), Task_Loop);
    // The second button is newly pressed while both are held, so the two need not go down on the
    // same frame.
    frame(0x2000, 0x3000);
    ASSERT_TRUE(until(Task_AskDelete));
    EXPECT_EQ(gpMSSWork->pPopup->nCursor, 1);
    answer(-1, btn(BTN_OK));
    ASSERT_TRUE(until(Task_AskDeleteAgain));
    EXPECT_EQ(gpMSSWork->pPopup->nCursor, 1);
    answer(-1, btn(BTN_OK));
    ASSERT_TRUE(until(Task_SavedataDelete_Before));
    // The delete is three entries deep: Before on top, the save task's delete under it, After
    // below that, run in this order as each one leaves. The test stops while Before is still on
    // top, so nothing is deleted.
    const cTASK* t = screen();
    EXPECT_EQ(t->entries[t->top + 1].step, Savetask_Delete);
    EXPECT_EQ(t->entries[t->top + 1].work, &gpMSSWork->reqDelete);
    EXPECT_EQ(gpMSSWork->reqDelete.slot, 0);
    EXPECT_EQ(gpMSSWork->reqDelete.caller, screen());
    EXPECT_EQ(t->entries[t->top + 2].step, Task_SavedataDelete_After);
}

TEST_F(SelectSavedataTest, DeleteAnsweredNoReturnsToTheBoard) {
    use_slot(2, "X");
    g_Savedata.sys.cur_slot = 2;
    start(0, 0);
    ASSERT_TRUE(until(Task_Loop));
    // The board opens on the slot last played, here 2, and not on the first one.
    EXPECT_EQ(gpMSSWork->cursor, 2);
    frame(0x3000, 0x3000);
    ASSERT_TRUE(until(Task_AskDelete));
    answer(0, btn(BTN_OK));  // no
    ASSERT_TRUE(until(Task_Loop, 60));
    EXPECT_TRUE(Savedata_IsSavedataUse(2));
}

TEST_F(SelectSavedataTest, CopyWithoutAnEmptySlotShowsTheNotice) {
    for (int s = 0; s < 4; s++) use_slot(s, "X");
    start(0, 0);
    ASSERT_TRUE(until(Task_Loop));
    frame(btn(BTN_STATUS));
    ASSERT_TRUE(until(Task_AnnCopyError));
    ASSERT_EQ(gpMSSWork->pPopup, gpMSSWork->popup[POP_COPYERR]);
    // The notice is searched for inside the item's text, so anything the popup puts around the
    // message does not matter.
    EXPECT_NE(std::string(gpMSSWork->pPopup->pItems[0].pText).find(MESSGet(1, 727)), std::string::npos);
    answer(0, btn(BTN_OK));
    ASSERT_TRUE(until(Task_Loop, 60));
}

TEST_F(SelectSavedataTest, CopyChoosesAnEmptyTargetOnly) {
    use_slot(0, "X");
    use_slot(1, "Y");
    start(0, 0);
    ASSERT_TRUE(until(Task_Loop));
    frame(btn(BTN_STATUS));
    ASSERT_TRUE(until(Task_AnnCopyStart));
    answer(0, btn(BTN_OK));
    ASSERT_TRUE(until(Task_SelectCopy));
    EXPECT_EQ(gpMSSWork->slot[1].no_target, 1);
    // the source and the used slot lie under the dark square at alpha 0.6, readable through it
    {
        fronttest::FrameSink sink;
        sink.Frame();
        frame();
        const std::vector<fronttest::QueuedSprite> dark = fronttest::FrameSink::sprites(3850, 3851);
        EXPECT_FALSE(dark.empty());
        // The top byte of the colour is its alpha, on a scale where 128 is 1.0: 0.6 * 128 = 76.8,
        // cut to 76, which is 0x4C.
        for (const fronttest::QueuedSprite& q : dark) EXPECT_EQ(q.col >> 24, 0x4Cu) << std::hex << q.col;
        EXPECT_TRUE(sink.hasText("X")) << "the source's name still drawn";
    }
    frame(PAD_RIGHT);
    frame(btn(BTN_OK));  // slot 1 is used
    EXPECT_EQ(top(), Task_SelectCopy);
    // The slots lie in two rows, 0 1 over 2 3, so down from 1 lands on 3, an empty slot that can
    // be taken.
    frame(PAD_DOWN);
    EXPECT_EQ(gpMSSWork->cursor, 3);
    frame(btn(BTN_OK));
    ASSERT_TRUE(until(Task_SavedataCopy_Before));
    EXPECT_EQ(gpMSSWork->reqCopy.src, 0);
    EXPECT_EQ(gpMSSWork->reqCopy.dst, 3);
    EXPECT_EQ(gpMSSWork->slot[3].no_target, 0) << "the marks go with the choice";
}

TEST_F(SelectSavedataTest, TheCursorDoesNotWrap) {
    start(0, 0);
    ASSERT_TRUE(until(Task_Loop));
    struct Case {
        int from;
        u32 dir;
        int to;
    } cases[] = {{0, PAD_LEFT, 0}, {0, PAD_UP, 0}, {0, PAD_RIGHT, 1}, {1, PAD_RIGHT, 1}, {1, PAD_DOWN, 3},
                 {3, PAD_DOWN, 3}, {3, PAD_LEFT, 2}, {2, PAD_LEFT, 2}, {2, PAD_UP, 0}};
    for (const Case& c : cases) {
        // The cursor is placed directly for each case, so no case depends on where the one before
        // it ended.
        gpMSSWork->cursor = s8(c.from);
        frame(c.dir);
        EXPECT_EQ(gpMSSWork->cursor, c.to) << c.from << " " << c.dir;
    }
}

TEST_F(SelectSavedataTest, ThePlatesShowThePlayTimeAndPlayingWithoutSavingShowsThemEmpty) {
    // The literals are cut in pieces because a hex escape swallows every hex digit after it:
    // without the break, the 07 would become part of \x46.
    struct Case {
        u32 hours, minutes;
        const char* text;
    } cases[] = {{5, 7, "\x81\x40" "5\x81\x46" "07"}, {123, 7, "123\x81\x46" "07"}};
    for (const Case& c : cases) {
        // Every case needs a fresh screen and save, so the fixture is torn down and set up again
        // inside the test. The last SetUp has no TearDown here, as the framework calls that one.
        SetUp();
        use_slot(1, "X");
        g_Savedata.usr[1].play_hour = c.hours;
        // play_unit counts in units smaller than a minute, so 7 minutes are stored as 7 *
        // SAVEDATA_PLAYTIME_MINUTE.
        g_Savedata.usr[1].play_unit = c.minutes * SAVEDATA_PLAYTIME_MINUTE;
        start(0, 0);
        ASSERT_TRUE(until(Task_Loop));
        fronttest::FrameSink sink;
        sink.Frame();
        frame();
        EXPECT_TRUE(sink.hasText(c.text)) << c.hours;
        TearDown();
    }
    // without saving every plate is empty, used or not (the screen drawn while the question runs)
    SetUp();
    use_slot(1, "X");
    g_Savedata.usr[1].play_hour = 5;
    app_wk.flag |= APPF_NOSAVE;
    start(0, 0);
    fronttest::FrameSink sink;
    sink.Frame();
    frame();
    int empty = 0;
    for (const fronttest::QueuedText& t : sink.texts())
        if (t.text.find(MESSGet(1, 214)) != std::string::npos) empty++;
    // All four plates must carry the empty message, including that of slot 1, which is in use.
    EXPECT_EQ(empty, 4);
    EXPECT_FALSE(sink.hasText("\x81\x40" "5\x81\x46"));
}

TEST(SelectSavedataText, PlayTimeAndTheSlotNumber) {
    struct Case {
        int h, m;
        const char* text;
    } cases[] = {
        {5, 7, "\x81\x40" "5\x81\x46" "07"},
        {12, 7, "12\x81\x46" "07"},
        {123, 7, "123\x81\x46" "07"},
    };
    for (const Case& c : cases) {
        char out[64];
        // Hours below 10 are padded in front to the width of two digits; 123 hours are written in
        // full and not cut.
        FormatPlayTime(out, sizeof out, c.h, c.m);
        EXPECT_STREQ(out, c.text) << c.h;
    }
    char out[16];
    FormatOneNumber(out, sizeof out, "No.%d %s %n%d", 3);
    EXPECT_STREQ(out, "No.3 %s %n%d") << "only the first %d is a conversion";
    // The size counts the terminator: with 6 bytes only five characters of "slot 1234" fit, which
    // leaves "slot " and none of the number.
    FormatOneNumber(out, 6, "slot %d", 1234);
    EXPECT_STREQ(out, "slot ");
}

TEST_F(SelectSavedataTest, TheBackdropModelsAndCameraComeAndGoWithTheScreen) {
    // The display pool is made only if there is none yet; the count of used entries further down
    // reads it.
    if (pdsp == nullptr) pdsp_reset();
    // the first visit also fills the screens' lasting caches
    for (int visit = 0; visit < 2; visit++) {
        // The free sizes of both heaps are taken before the screen starts, so on the second visit
        // any block it failed to give back shows as a difference.
        const u32 mark[2] = {klvGetMemFreeSize(0), klvGetMemFreeSize(1)};
        start(0, 0);
        WORK* w = gpMSSWork;
        ASSERT_NE(w->pResFile, nullptr) << "file 3792 opened";
        EXPECT_NE(w->pDisp[0], nullptr);
        EXPECT_NE(w->pDisp[1], nullptr);
        ASSERT_NE(w->pCamAnm, nullptr);
        EXPECT_EQ(app_wk.scn_anm, w->pCamAnm);
        // Of the three bits in the mask, 0x20000000 and 0x20 must be up and 0x40 down while the
        // screen runs; after the cleanup all three are down.
        EXPECT_EQ(app_wk.flag & 0x20000060u, 0x20000020u);
        for (int f = 0; f < 10; f++) frame();
        mpprg_selectsavedata(MAPPRG_CLEANUP);
        RESObjRelease();  // the bound animations go with the program change
        EXPECT_EQ(app_wk.scn_anm, nullptr);
        EXPECT_EQ(app_wk.flag & 0x20000060u, 0u);
        int used = 0;
        for (int i = 0; i < pdsp_num; i++) used += pdsp[i].use ? 1 : 0;
        EXPECT_EQ(used, 0);
        if (visit == 1) {
            EXPECT_EQ(klvGetMemFreeSize(0), mark[0]);
            EXPECT_EQ(klvGetMemFreeSize(1), mark[1]);
        }
    }
    // from the options it only loads, over the menu background
    start(2, 14);
    EXPECT_EQ(gpMSSWork->pResBuf, nullptr);
    EXPECT_EQ(app_wk.scn_anm, nullptr);
}

}  // namespace
