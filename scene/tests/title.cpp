// The title over the sample disc: the prompt that follows the first controller's connection and
// extension, the idle minute that plays movie 1 (afresh on every visit), decide through the start
// sequence to the save-slot select, the title call played once whichever of the logo's key and
// the intro step comes first, and the blank save image left behind when playing without saving.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "library/wii_pad.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/vi/vi.h"
#include "platform/wpad/wpad.h"
#include "scene/mapsys.h"
#include "scene/tests/front_testing.h"

namespace {

using fronttest::ProgramChange;
using fronttest::ProgramLog;

class Title : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        VIInit();
        SprAnim_Initialize();
        cur_maph = last_maph = -1;
        pdsp_reset();
    }
    void SetUp() override {
        wp_ConnectCB(0, WPAD_ERR_NONE);
        wp_ExtensionCB(0, 0);
        klvwk.frame_step = 32;
        klvwk.pad[0].pressed = 0;
        enter();
    }
    void TearDown() override { leave(); }

    // A visit from movie 1: the data set, its loader entry in place, the top loop.
    void enter() {
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        g_taskMCHG.Clear();
        cur_maph = 0, cur_mapl = 0, last_maph = 6, last_mapl = 1;
        app_wk.gwork_top = app_wk.gwork_reset;
        mpprg_sys_title(MAPPRG_DATASET);
        ASSERT_EQ(app_wk.loader_a, TTL::thDataLoad);
        app_wk.loader_a();
        app_wk.loader_a = nullptr;
        mpprg_sys_title(MAPPRG_TOPLOOP);
        w = TTL::mpMapTemp;
        ASSERT_NE(w, nullptr);
    }
    void leave() {
        if (TTL::mpMapTemp == nullptr) return;
        mpprg_sys_title(MAPPRG_CLEANUP);
        RESObjRelease();
        pwk_clr();
        panm_clr();
        pdsp_clr();
        pdsp_reset();
        g_taskMCHG.Clear();
        appFadeCancel();
        w = nullptr;
    }

    // The first controller's state as the frame hook reads it.
    static void controller_kind_to_app() {
        const int ext = wiiConGetExtension(0);
        app_wk.user_contype[0] = wiiConGetStat(0) == 0 ? -1 : ext < 0 ? 0 : ext;
        app_wk.user_pad[0] = 0;
    }
    // One frame with `buttons` newly pressed on controller 0; false once a program change is asked.
    bool frame(u32 buttons = 0) {
        controller_kind_to_app();
        klvwk.pad[0].pressed = buttons;
        klvResetOT();
        SprAnim_ResetCalcBuff();
        appFadeExec();
        mpprg_sys_title(MAPPRG_EXEC);
        mpprg_sys_title(MAPPRG_DRAW);
        klvwk.frame_count++;
        klvwk.pad[0].pressed = 0;
        return !(app_wk.flag & APPF_MCHG);
    }
    static u32 decide() { return appButtonMask(BTN_OK, wiiConGetExtension(0)); }
    // Frames until the task stack's top is `step` (at most `limit`); the frames run.
    int until(TASK_STEP step, int limit = 2000) {
        int n = 0;
        while (n < limit && top() != step && frame()) n++;
        return n;
    }
    TASK_STEP top() const { return w->task.IsEmpty() ? nullptr : w->task.entries[w->task.top].step; }
    int playing_prompt() const {
        int slot = -1;
        for (int s = 4; s <= 7; s++)
            if (w->spr->SlotFlags(s) != 0 && !(w->spr->SlotFlags(s) & SSA_END)) {
                EXPECT_EQ(slot, -1) << "one prompt at a time";
                slot = s;
            }
        return slot;
    }

    TTL::TTL_WORK* w = nullptr;
};

TEST_F(Title, PromptFollowsTheFirstControllersKind) {
    until(TTL::Loop2);
    ASSERT_EQ(top(), TTL::Loop2);
    const struct {
        const char* event;
        void (*apply)();
        int slot;
    } steps[] = {
        {"a Wii Remote alone", [] {}, 4},
        {"a Nunchuk plugged", [] { wp_ExtensionCB(0, 1); }, 5},
        {"a Classic Controller", [] { wp_ExtensionCB(0, 2); }, 6},
        {"an unknown extension", [] { wp_ExtensionCB(0, 3); }, 4},
        {"disconnected", [] { wp_ConnectCB(0, WPAD_ERR_NO_CONTROLLER); }, 7},
        {"connected again, with a Nunchuk", [] { wp_ConnectCB(0, WPAD_ERR_NONE), wp_ExtensionCB(0, 1); }, 5},
    };
    for (const auto& s : steps) {
        s.apply();
        ASSERT_TRUE(frame()) << s.event;
        EXPECT_EQ(playing_prompt(), s.slot) << s.event << ": within one frame";
        // the prompt's sprites are queued on their own layer from the prompts' page
        SprAnim_ResetCalcBuff();
        klvResetOT();
        w->spr->Draw();
        EXPECT_FALSE(fronttest::FrameSink::sprites(4098, 4099).empty()) << s.event;
    }
}

TEST_F(Title, TheIdleMinutePlaysMovieOneAndRestartsOnEveryVisit) {
    until(TTL::Loop2);
    ProgramLog log;
    int frames = 0;
    while (frame() && frames < 4000) frames++;
    EXPECT_EQ(frames + 1, TTL::kIdleUnits / 32) << "a minute of frames from the waiting state";
    EXPECT_EQ(log.changes(), (std::vector<ProgramChange>{{6, 1, 3}}));

    // back from the movie: the intro again, and the whole minute again from the waiting state
    leave();
    enter();
    ProgramLog again;
    EXPECT_EQ(top(), TTL::Ready);
    until(TTL::Loop2);
    for (int i = 0; i < 3000; i++) ASSERT_TRUE(frame());
    EXPECT_EQ(w->idle, TTL::kIdleUnits - 3000 * 32);
    while (frame()) {}
    EXPECT_EQ(again.changes(), (std::vector<ProgramChange>{{6, 1, 3}}));
}

TEST_F(Title, DecideSkipsTheIntroThenStartsTheSequenceToTheSaveSelect) {
    ProgramLog log;
    until(TTL::Loop);
    ASSERT_EQ(top(), TTL::Loop);
    // decide in the intro: waiting at once, the scene at its waiting frame
    ASSERT_TRUE(frame(decide()));
    ASSERT_TRUE(frame());
    EXPECT_EQ(top(), TTL::Loop2);
    ASSERT_TRUE(frame(decide()));
    ASSERT_TRUE(frame());
    EXPECT_EQ(top(), TTL::Start);
    // the start sequence runs to the logo's end (90 frames), then the fade, then the change
    int frames = 0;
    while (frame() && frames < 400) frames++;
    EXPECT_GE(frames, 90);
    EXPECT_LT(frames, 90 + 60);
    EXPECT_EQ(log.changes(), (std::vector<ProgramChange>{{2, 21, 43}}));
}

TEST_F(Title, ASecondDecideCutsTheStartSequence) {
    until(TTL::Loop2);
    ProgramLog log;
    ASSERT_TRUE(frame(decide()));
    ASSERT_TRUE(frame());
    ASSERT_EQ(top(), TTL::Start);
    ASSERT_TRUE(frame(decide()));
    EXPECT_EQ(top(), Task_FadeOut);
    int frames = 0;
    while (frame() && frames < 400) frames++;
    EXPECT_LT(frames, 60) << "only the fade";
    EXPECT_EQ(log.changes(), (std::vector<ProgramChange>{{2, 21, 43}}));
}

// The title call's sound: what SNDVcePlay(33) prepares or starts, found by playing it once.
u32 title_call_sound() {
    using namespace nw4r::snd;
    SndHostClearLog();
    SNDVcePlay(33, 0);
    for (int i = 0; i < 10; i++) VIWaitForRetrace();
    u32 id = 0xFFFFFFFFu;
    for (const SndLogEntry& e : SndHostLog())
        if (e.op == SNDLOG_START || e.op == SNDLOG_PREPARE) id = e.soundId;
    klvVceStop(0);
    return id;
}

int title_calls(u32 id) {
    int n = 0;
    using namespace nw4r::snd;
    for (const SndLogEntry& e : SndHostLog()) n += (e.op == SNDLOG_START || e.op == SNDLOG_PREPARE) && e.soundId == id;
    return n;
}

TEST_F(Title, TheTitleCallPlaysOncePerVisitWhicheverComesFirst) {
    const u32 call = title_call_sound();
    ASSERT_NE(call, 0xFFFFFFFFu) << "voice 33 is on the disc";
    // the logo's key first: it lands during the fade-in, before the intro step
    nw4r::snd::SndHostClearLog();
    for (int i = 0; i < 60 && !w->voice; i++) {
        ASSERT_TRUE(frame());
        VIWaitForRetrace();
    }
    EXPECT_EQ(top(), TTL::Ready) << "the key came first";
    until(TTL::Loop2);
    for (int i = 0; i < 10; i++) VIWaitForRetrace();
    EXPECT_EQ(title_calls(call), 1);

    // the intro step first: no fade, so Ready's quarter second ends before the key
    leave();
    enter();
    nw4r::snd::SndHostClearLog();
    ASSERT_TRUE(frame());
    appFadeCancel();
    until(TTL::Loop);
    EXPECT_TRUE(w->voice) << "the intro step plays it";
    until(TTL::Loop2);
    for (int i = 0; i < 10; i++) VIWaitForRetrace();
    EXPECT_EQ(title_calls(call), 1);
}

TEST_F(Title, LeavingWithoutSavingLeavesABlankFourSlotImage) {
    std::memset(&g_Savedata, 0x5A, sizeof g_Savedata);
    app_wk.flag |= APPF_NOSAVE;
    leave();
    app_wk.flag &= ~APPF_NOSAVE;
    EXPECT_FALSE(Savedata_IsBroken(g_Savedata));
    std::vector<u8> first(sizeof(SAVEDATA_USR)), other(sizeof(SAVEDATA_USR));
    Savedata_GetUserData(0, first.data());
    for (int slot = 1; slot < 4; slot++) {
        Savedata_GetUserData(slot, other.data());
        EXPECT_EQ(first, other) << "slot " << slot;
    }
    EXPECT_STREQ(Savedata_GetSavedata_UserName(0), "");
}

}  // namespace
