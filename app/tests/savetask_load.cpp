// The save task's load of files of every length: only a whole file is loaded; a file cut short is
// a damaged one (the broken popup) and an empty one is no save (the create question), and nothing
// of a failed read is used, least of all the lent transfer buffer's old bytes (the load cache's).
// And the error popup's logic pause: the save task goes on from the third frame hook while it holds,
// and a stack emptied under it lets it go. A save-file popup shows the help bar for its choices.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/savetask.h"
#include "app/tests/savetask_heaps.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/game_run.h"
#include "library/wii_flash.h"
#include "library/wii_memory.h"
#include "library/wii_pad.h"
#include "library/wii_reset.h"
#include "app/task.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"

namespace fs = std::filesystem;

namespace {

const char kHome[] = "title/00010000/47414d45/data";
constexpr u8 kOld = 0xA5;  // what the load cache held before the save task borrowed it

// Frames of the game loop that run the save task, until it waits on a popup or has ended.
void frames() {
    for (int i = 0; i < 2000; i++) {
        Flash_Exec();
        SAVETASK::Exec();
        OSHostPoll();
        if (SAVETASK::mpSaveWork->task->IsEmpty() || SAVETASK::mpSaveWork->popup) return;
    }
    FAIL() << "the save task neither ended nor asked";
}

class SaveLoad : public testing::Test {
protected:
    static void SetUpTestSuite() {
        OSInit();
        // the load cache the save task lends its transfer buffers from
        static std::vector<u8> cache(0x300000, kOld);
        klvsys.mcb_buf = cache.data();
        klvsys.mcb_buf_size = u32(cache.size());
        dir = new fs::path(gametest::freshDir("savetask_load"));
        ASSERT_TRUE(savetest::startSaveTask((*dir / "nand").string()));
    }
    void SetUp() override {
        fs::create_directories(*dir / "nand" / kHome);
        // a whole image with a user in slot 0
        Savedata_InitSavedata();
        Savedata_InitUsrData("P", 0);
        g_Savedata_Usr.point = 4321;
        Savedata_UpdateUsr(0);
        whole.assign(reinterpret_cast<const char*>(&g_SavedataFile), SAVEDATA_FILE_SIZE);
        Savedata_InitSavedata();
        fresh.assign(reinterpret_cast<const char*>(&g_SavedataFile), SAVEDATA_FILE_SIZE);
        std::ofstream(*dir / "nand" / kHome / "banner.bin", std::ios::binary) << std::string(61600, 'b');
    }
    void put(size_t n) {
        std::string data = whole.substr(0, std::min(n, whole.size()));
        data.resize(n, '\0');
        std::ofstream(*dir / "nand" / kHome / "savedata.bin", std::ios::binary | std::ios::trunc) << data;
    }
    // Runs the load as the boot does after its checks; the popup it stops on (-1 none).
    int load() {
        SAVETASK::WORK& w = *SAVETASK::mpSaveWork;
        w.task->Clear();
        w.popup = nullptr;
        w.flags = SAVETASK::SF_RUN | SAVETASK::SF_FILE | SAVETASK::SF_BANNER;
        g_Savedata_Usr.point = 0;
        w.task->Push(SAVETASK::Task_Load, nullptr);
        frames();
        for (int i = 0; i < SAVETASK::POP_NUM; i++)
            if (w.popup == w.pop[i]) return i;
        return -1;
    }
    static fs::path* dir;
    std::string whole, fresh;
};
fs::path* SaveLoad::dir = nullptr;

TEST_F(SaveLoad, OnlyAWholeFileLoads) {
    const size_t full = SAVEDATA_FILE_SIZE;
    const size_t cut[] = {1, 8, 31, 32, 100, 4096, 9616, 9624, 9620 + 0x68540, 436952, 1000000, full - 32, full - 16, full - 1};
    for (size_t n : cut) {
        put(n);
        EXPECT_EQ(load(), SAVETASK::POP_BROKEN) << n << " bytes: a file cut short is damaged";
        EXPECT_TRUE(std::memcmp(&g_SavedataFile, fresh.data(), full) == 0) << n << " bytes: nothing of the failed read is used";
        EXPECT_EQ(g_Savedata_Usr.point, 0) << n << " bytes: no user made current";
    }
    put(0);
    EXPECT_EQ(load(), SAVETASK::POP_ASKCREATE) << "an empty file is a creation that never got its data";
    for (size_t n : {full, full + 32}) {
        put(n);
        EXPECT_EQ(load(), -1) << n;
        EXPECT_TRUE(SAVETASK::mpSaveWork->task->IsEmpty());
        EXPECT_TRUE(std::memcmp(&g_SavedataFile, whole.data(), SAVEDATA_SIZE) == 0) << n;
        EXPECT_EQ(g_Savedata_Usr.point, 4321) << n << ": the user of the whole file is current";
    }
}

TEST_F(SaveLoad, TheErrorPauseNeverOutlivesItsPopup) {
    SAVETASK::WORK& w = *SAVETASK::mpSaveWork;
    w.task->Clear();
    w.popup = nullptr;
    w.flags = SAVETASK::SF_RUN;
    klvwk.pause_a = 0;
    put(100);
    w.task->Push(SAVETASK::Task_ChkFile, nullptr);
    // the check passes, then the banner is missing: the save fails with its error popup
    std::filesystem::remove(*dir / "nand" / kHome / "banner.bin");
    frames();
    ASSERT_EQ(w.popup, w.pop[SAVETASK::POP_ERROR]);
    EXPECT_NE(klvwk.pause_a & 0x1000, 0) << "the logic hooks wait for the answer";
    // the hooks that would drive an entry point are paused: the third hook runs the task, once a frame
    const s32 frame = klvwk.frame_count;
    klvwk.frame_count = frame + 1;
    SAVETASK::ExecUnderPause();
    EXPECT_EQ(w.exec_frame, frame + 1);
    w.exec_frame = -1;
    SAVETASK::ExecUnderPause();
    EXPECT_EQ(w.exec_frame, frame + 1) << "not run twice in one frame";
    SAVETASK::Exec();
    w.exec_frame = 0;
    // the stack emptied under the popup (the autosave's restart, a soft reset) takes the pause with it
    Savetask_StartAutosave();
    EXPECT_EQ(klvwk.pause_a & 0x1000, 0);
    EXPECT_EQ(w.popup, nullptr);
    klvwk.frame_count = frame + 2;
    SAVETASK::ExecUnderPause();
    EXPECT_EQ(w.exec_frame, 0) << "without the pause the third hook leaves the task to its drivers";
    w.task->Clear();
}

TEST_F(SaveLoad, ASaveFilePopupShowsItsHelpBarAndTheErrorPopupHoldsThePointers) {
    SAVETASK::WORK& w = *SAVETASK::mpSaveWork;
    HELPBAR::InitWithoutData();  // the bar's state; its pictures are not needed
    put(100);
    ASSERT_EQ(load(), SAVETASK::POP_BROKEN);
    EXPECT_EQ(HelpBar_IsDisp(), 1);
    EXPECT_EQ(HelpBar_GetTextID(), w.pop[SAVETASK::POP_BROKEN]->get_selectnum_to_helpid());
    EXPECT_EQ(HelpBar_GetTextID(), 2530) << "a question that cannot be cancelled";
    // the state's end takes the popup and slides the bar out
    w.task->Pop(true);
    EXPECT_EQ(w.popup, nullptr);
    HelpBar_Exec();
    EXPECT_EQ(HelpBar_IsDisp(), 0);
    // an error outside the boot shows its popup without the bar; the pointer cursors wait under it
    MENUCSRPOINTER::InitWithoutData();
    MenuCsrPointer_Start(0, 300, 100, 100);
    w.task->Clear();
    w.flags = SAVETASK::SF_RUN;
    w.task->Push(SAVETASK::Task_Error, reinterpret_cast<void*>(intptr_t(711)));
    SAVETASK::Exec();
    EXPECT_EQ(w.popup, w.pop[SAVETASK::POP_ERROR]);
    EXPECT_EQ(HelpBar_IsDisp(), 0);
    EXPECT_FALSE(MenuCsrPointer_IsShow(0));
    EXPECT_EQ(MENUCSRPOINTER::GetWork()->user[0].bOff, 1);
    w.task->Pop(true);
    EXPECT_TRUE(MenuCsrPointer_IsShow(0)) << "restored once the popup goes";
    EXPECT_EQ(MENUCSRPOINTER::GetWork()->user[0].bOff, 0);
    w.task->Clear();
    MenuCsrPointer_Term();
    HelpBar_Term();
}

// A copy, rename or delete from the save-slot select writes with resets held off; the caller's
// entry pops on the frame the chain ends and nothing calls the save task again (the autosave is
// off there), so that last frame must give power and reset back: idling on the board or going
// back to the title, a power request (the end of --frames) is then taken.
TEST_F(SaveLoad, EveryBoardEntryGivesResetsBackAsItEnds) {
    SAVETASK::WORK& w = *SAVETASK::mpSaveWork;
    put(SAVEDATA_FILE_SIZE);
    static cTASK caller;
    caller.Create(4);
    SAVETASK_COPY copy{0, 2, &caller};
    SAVETASK_NAME name{1, 3, "Q", &caller};
    SAVETASK_SLOT del{2, &caller};
    struct Case {
        const char* what;
        TASK_STEP step;
        void* arg;
    } cases[] = {{"copy", Savetask_Copy, &copy}, {"rename", Savetask_Name, &name}, {"delete", Savetask_Delete, &del}};
    for (const Case& c : cases) {
        w.task->Clear();
        w.popup = nullptr;
        w.flags = SAVETASK::SF_RUN;
        app_wk.flag |= 0x04000000u;
        wiiResetEnable(true);
        caller.Clear();
        caller.Push(c.step, c.arg);
        bool held = false;
        for (int i = 0; i < 2000 && !caller.IsEmpty(); i++) {
            Flash_Exec();
            caller.Update();
            OSHostPoll();
            held |= (wiiwk.reset_req & WII_REQ_HOLD) != 0;
        }
        ASSERT_TRUE(caller.IsEmpty()) << c.what;
        EXPECT_TRUE(held) << c.what << ": the write held resets off";
        EXPECT_NE(w.popup, w.pop[SAVETASK::POP_ERROR]) << c.what << ": the write succeeded";
        // idling: the board's frames no longer run the save task
        for (int i = 0; i < 120; i++) OSHostPoll();
        EXPECT_EQ(wiiwk.reset_req & WII_REQ_HOLD, 0) << c.what << ": power and reset allowed again";
        EXPECT_NE(app_wk.flag & 0x04000000u, 0u) << c.what << ": the HOME button menu allowed again";
    }
}

}  // namespace

namespace {

// A save with no save file in the folder (the banner there): the check finds none, the error popup
// asks, and the answer ends the chain, which lets the program change that waits for it go on.
// - An autosave after a first-save program that was left with its boot check still open (its
//   question waiting, as a program started straight from it does): a save, not the boot check, so
//   the chain ends with the autosave loop kept, and the game still saves.
// - A save chain of the boot check itself (the bonus's): the boot plays on without saving.
TEST_F(SaveLoad, ASaveWithNoSaveFileEndsOnItsErrorPopupsAnswer) {
    SAVETASK::WORK& w = *SAVETASK::mpSaveWork;
    HELPBAR::InitWithoutData();
    klvwk.frames_f = 1.0f;
    app_wk.user_pad[0] = 0;
    struct Case {
        const char* what;
        bool boot;  // the chain is the boot check's
        bool saves;  // the game still saves afterwards
    } const cases[] = {{"an autosave after a boot check left open", false, true}, {"the boot check's own save", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(*dir / "nand" / kHome / "savedata.bin");
        app_wk.flag = (app_wk.flag & ~u32(0x8000 | 0x10000)) | 0x2000 | 0x4000;
        klvwk.pause_a = 0;
        w.task->Clear();
        w.popup = nullptr;
        w.flags = SAVETASK::SF_RUN;
        if (c.boot) {
            w.flags |= SAVETASK::SF_BOOT | SAVETASK::SF_SAVING;
            w.task->Push(SAVETASK::Task_LoopSub, nullptr);
            w.task->Push(SAVETASK::Task_ChkFile, nullptr);
        } else {
            w.flags |= SAVETASK::SF_BOOT;  // the first-save program's check, never ended
            w.task->Push(SAVETASK::Task_ChkFree, nullptr);
            Savetask_StartAutosave();
            app_wk.flag |= 0x10000;  // pending
        }
        bool asked = false;
        for (int i = 0; i < 600 && (Savedata_IsAutosaveExec() || !asked); i++) {
            const bool open = w.popup == w.pop[SAVETASK::POP_ERROR] && w.popup->sPhase == cPopup::PHASE_OPEN;
            asked = asked || open;
            klvwk.pad[0].pressed = klvwk.pad[0].repeat = open ? appButtonMask(BTN_OK, wiiConGetExtension(0)) : 0;
            klvwk.frame_count++;
            Flash_Exec();
            Savedata_ExecAutosave();
            SAVETASK::ExecUnderPause();
            HelpBar_Exec();
            OSHostPoll();
        }
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = 0;
        EXPECT_TRUE(asked) << "the error popup";
        EXPECT_EQ(w.err_msg, 711);
        EXPECT_FALSE(Savedata_IsAutosaveExec()) << "the chain ended: a program change waiting for it goes on";
        EXPECT_EQ(klvwk.pause_a & 0x1000, 0);
        EXPECT_EQ((app_wk.flag & 0x8000) == 0, c.saves);
        if (c.saves) {
            const TASK_STEP top = w.task->IsEmpty() ? nullptr : w.task->entries[w.task->top].step;
            EXPECT_EQ(top, SAVETASK::Task_Loop) << "the autosave loop waits for the next request";
        }
        EXPECT_FALSE(std::filesystem::exists(*dir / "nand" / kHome / "savedata.bin"));
    }
    w.task->Clear();
    app_wk.flag &= ~u32(0x8000 | 0x10000 | 0x4000);
    HelpBar_Term();
}

}  // namespace
