// Fades, the fade task steps (fade, wait, help-bar and disconnect waits), the button table and the
// slide value.
#include "app/nc6uty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/mess.h"
#include "app/task.h"
#include "app/work.h"
#include "ui/SprAnim.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_pad.h"
#include "platform/addr.h"
#include "platform/os/os.h"

namespace {

struct Frame {
    s16 alpha;
    u8 mode;
};

// Runs the fade frame by frame at 60 Hz and records alpha and mode after each frame.
std::vector<Frame> run(int frames) {
    std::vector<Frame> out;
    klvwk.frame_step = 32;
    for (int i = 0; i < frames; i++) {
        appFadeExec();
        out.push_back({app_wk.fade_alpha, app_wk.fade_mode});
    }
    return out;
}

TEST(Fade, OutOverSixtyFramesRampsThenHolds) {
    klvwk.frame_step = 32;
    appFadeOut(60);
    EXPECT_EQ(app_wk.fade_alpha, 0);  // computed at once with a step of 0
    EXPECT_EQ(app_wk.fade_mode, FADE_OUT_BLACK);
    EXPECT_EQ(klvwk.frame_step, 32);  // restored
    std::vector<Frame> f = run(66);
    for (int i = 0; i < 60; i++) {
        s32 want = (i + 1) * 32 * 255 / 1920;
        ASSERT_EQ(f[i].alpha, want) << "frame " << i + 1;
        ASSERT_EQ(f[i].mode, FADE_OUT_BLACK);
    }
    EXPECT_EQ(f[59].alpha, 255);
    for (int i = 60; i < 64; i++) EXPECT_EQ(f[i].mode, FADE_OUT_BLACK) << "holds " << i + 1;
    EXPECT_EQ(f[64].mode, FADE_BLACK);  // five frames after reaching 255
    EXPECT_EQ(f[65].alpha, 255);
}

TEST(Fade, InFallsAndEndsWithoutOverlay) {
    appFadeIn(30);
    EXPECT_EQ(app_wk.fade_alpha, 255);
    std::vector<Frame> f = run(35);
    EXPECT_EQ(f[0].alpha, 255 - 32 * 255 / 960);
    EXPECT_EQ(f[29].alpha, 0);
    EXPECT_EQ(f[33].mode, FADE_IN_BLACK);
    EXPECT_EQ(f[34].mode, FADE_NONE);
}

TEST(Fade, WhiteAndStillModes) {
    appFadeSet(10, FADE_OUT_WHITE);
    run(15);
    EXPECT_EQ(app_wk.fade_mode, FADE_WHITE);
    appFadeSet(10, FADE_BLACK);  // not a moving mode: alpha stays uncomputed
    EXPECT_EQ(app_wk.fade_alpha, -99);
    run(3);
    EXPECT_EQ(app_wk.fade_mode, FADE_BLACK);
    appFadeSet(0, FADE_OUT_BLACK);  // no length: complete at once
    EXPECT_EQ(app_wk.fade_alpha, 255);
    appFadeCancel();
    EXPECT_EQ(app_wk.fade_mode, FADE_NONE);
}

TEST(Fade, TaskFadeOutPopsInTheFrameThatSeesBlack) {
    cTASK::ENTRY arr[4];
    cTASK t;
    t.entries = arr;
    t.capacity = 4;
    t.top = 4;
    app_wk.fadeout_frames = 60;
    app_wk.mchg_nest = 0;
    t.Push(Task_FadeOut, &t);
    klvwk.frame_step = 32;
    int frame = 0;
    while (!t.IsEmpty() && frame < 200) {
        frame++;
        appFadeExec();  // the hooks advance the fade before the next task update
        t.Update();
        if (frame == 1) {
            EXPECT_EQ(app_wk.mchg_nest, 1);
        }
    }
    EXPECT_EQ(app_wk.fade_mode, FADE_BLACK);
    EXPECT_EQ(app_wk.mchg_nest, 0);
    EXPECT_EQ(frame, 66);  // started in frame 1, ramp 60, hold 5
}

// A stack of four entries with `step` pushed over a marker step; returns the update in which the
// step popped itself (the marker then runs), or 0 when it had not after `limit` updates.
int g_marker;
void marker(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) g_marker++;
}
struct Stack {
    cTASK::ENTRY arr[4];
    cTASK t;
    explicit Stack(TASK_STEP step) {
        t.entries = arr;
        t.capacity = 4;
        t.top = 4;
        t.Push(marker, &t);
        t.Push(step, &t);
        g_marker = 0;
    }
    int runUntilPopped(int limit, void (*eachFrame)(int) = nullptr) {
        for (int u = 1; u <= limit; u++) {
            if (eachFrame) eachFrame(u);
            t.Update();
            if (g_marker == 0 && t.top == 3) return u;
        }
        return 0;
    }
};

TEST(FadeTasks, WaitTimeCountsStepUnitsAndFreezesWhileAFadeRuns) {
    appFadeCancel();
    struct Row {
        s32 wait, step;
        int pops;  // the update that pops: one decrement per update while above 0, then the pop
    } rows[] = {{960, 32, 31}, {960, 64, 16}, {100, 32, 5}, {0, 32, 1}, {-5, 32, 1}};
    for (const Row& r : rows) {
        app_wk.wait_time = r.wait;
        klvwk.frame_step = r.step;
        Stack s(Task_WaitTime);
        EXPECT_EQ(s.runUntilPopped(100), r.pops) << r.wait << " at " << r.step;
    }
    // The wait is taken when the step starts; a fade running meanwhile holds the count.
    klvwk.frame_step = 32;
    app_wk.wait_time = 320;
    Stack s(Task_WaitTime);
    int popped = s.runUntilPopped(100, [](int u) {
        if (u == 2) app_wk.wait_time = 32000;  // too late to matter
        if (u == 3) appFadeOut(10);            // busy for 10 frames plus the 5-frame hold
        appFadeExec();
    });
    // 2 decrements; 14 busy updates (the 10-frame ramp and its hold, as in the fade tests above);
    // the 8 decrements left; the pop.
    EXPECT_EQ(popped, 2 + 14 + 8 + 1);
    appFadeCancel();
}

TEST(FadeTasks, HelpBarWaitHidePopsOnceTheBarIsHidden) {
    // No help bar is shown, so the step ends in its first update and the step below resumes.
    Stack s(Task_HelpBar_WaitHide);
    EXPECT_EQ(s.runUntilPopped(5), 1);
    s.t.Update();
    EXPECT_EQ(g_marker, 1);
}

TEST(FadeTasks, DisconnectWaitsForItsPopupThenPops) {
    // Without a popup record there is nothing to wait for.
    app_wk.disconnect_popup = nullptr;
    Stack none(Task_1PDisconnect);
    EXPECT_EQ(none.runUntilPopped(5), 1);
    // With one, the step pops in the update whose popup exec reports the decision: the popup opens
    // (9 updates), takes the decide button held from the start, glows up (4) and down (9), fades (8),
    // clears its mask (4) and reports.
    alignas(16) static u8 mem[1024];
    cPopup popup;
    popup.alloc_mem(mem, 1, 0x1018);
    popup.add_item(1, "", POPUP_CHOICE);
    app_wk.disconnect_popup = &popup;
    app_wk.user_pad[0] = 0;
    klvwk.frames_f = 1.0f;
    Stack s(Task_1PDisconnect);
    int popped = s.runUntilPopped(60, [](int) { klvwk.pad[0].pressed = appButtonMask(BTN_OK, wiiConGetExtension(0)); });
    klvwk.pad[0].pressed = 0;
    app_wk.disconnect_popup = nullptr;
    EXPECT_EQ(popped, 9 + 1 + 4 + 9 + 8 + 4 + 1);
    EXPECT_EQ(popup.nDecideId, 1);
    EXPECT_EQ(popup.wOpenFlags, 0x110) << "no cancel, the user marker";
    s.t.Update();
    EXPECT_EQ(g_marker, 1) << "the step below runs once it has popped";
}

TEST(Buttons, TablePerControllerType) {
    struct Row {
        s32 type;
        u32 ok, cancel, setting, status, ready, trance;
    };
    const Row rows[] = {
        {0, 0x8000, 0x4000, 0x10, 0x20, 0x2000, 0x1000},     // Wii Remote alone: 2 OK, 1 cancel
        {1, 0x10, 0x20, 0x10000, 0x20000, 0x2000, 0x1000},   // Nunchuk
        {2, 0x10, 0x20, 0x80, 0x40, 0x2000, 0x1000},         // Classic Controller
        {-1, 0x8000, 0x4000, 0x10, 0x20, 0x2000, 0x1000},    // other
    };
    for (const Row& r : rows) {
        EXPECT_EQ(appButtonMask(BTN_OK, r.type), r.ok) << r.type;
        EXPECT_EQ(appButtonMask(BTN_CANCEL, r.type), r.cancel) << r.type;
        EXPECT_EQ(appButtonMask(BTN_SETTING, r.type), r.setting) << r.type;
        EXPECT_EQ(appButtonMask(BTN_STATUS, r.type), r.status) << r.type;
        EXPECT_EQ(appButtonMask(BTN_READY, r.type), r.ready) << r.type;
        EXPECT_EQ(appButtonMask(BTN_CTRANCE, r.type), r.trance) << r.type;
    }
}

TEST(Buttons, PushedReadsTheUsersPadByItsControllerType) {
    s8 saved = extension_typ[1];
    app_wk.user_pad[1] = 1;
    struct Row {
        s8 ext;
        u32 pressed;
        int ok, cancel, setting, status;
    };
    const Row rows[] = {
        {-1, 0x8000, 1, 0, 0, 0},  // no extension read: a Wii Remote alone, 2 is OK
        {0, 0x4000, 0, 1, 0, 0},   // alone: 1 is cancel
        {0, 0x10, 0, 0, 1, 0},     // alone: A is the setting button
        {1, 0x10, 1, 0, 0, 0},     // Nunchuk: A is OK
        {1, 0x20000, 0, 0, 0, 1},  // Nunchuk: Z is status
        {2, 0x20, 0, 1, 0, 0},     // Classic Controller: B is cancel
        {2, 0x80, 0, 0, 1, 0},     // Classic Controller: X is the setting button
    };
    for (const Row& r : rows) {
        extension_typ[1] = r.ext;
        klvwk.pad[1].pressed = r.pressed;
        EXPECT_EQ(IsButtonPushed_OK(1), r.ok) << int(r.ext) << std::hex << " " << r.pressed;
        EXPECT_EQ(IsButtonPushed_Cancel(1), r.cancel) << int(r.ext) << std::hex << " " << r.pressed;
        EXPECT_EQ(IsButtonPushed_Setting(1), r.setting) << int(r.ext) << std::hex << " " << r.pressed;
        EXPECT_EQ(IsButtonPushed_Status(1), r.status) << int(r.ext) << std::hex << " " << r.pressed;
    }
    klvwk.pad[1].pressed = 0;
    extension_typ[1] = saved;
}

TEST(Saving, StartWithAutosaveOffChangesNothing) {
    SAVING::sAction = 2;
    SAVING::mMstrID = 3;
    app_wk.flag |= APPF_HOME_OK | APPF_NOSAVE;
    SavingInfo_Start(0);
    EXPECT_EQ(SAVING::sAction, 2);
    EXPECT_EQ(SAVING::mMstrID, 3);
    EXPECT_TRUE(app_wk.flag & APPF_HOME_OK);
    EXPECT_EQ(SavingInfo_IsExec(), 0);
    app_wk.flag &= ~APPF_NOSAVE;
    SavingInfo_Start(2);
    EXPECT_EQ(SAVING::sAction, 0);
    EXPECT_EQ(SAVING::mMstrID, 728);
    EXPECT_FALSE(app_wk.flag & APPF_HOME_OK);
    EXPECT_EQ(SavingInfo_IsExec(), 1);
    SavingInfo_Stop();
    EXPECT_TRUE(app_wk.flag & APPF_HOME_OK);
    EXPECT_EQ(SavingInfo_IsExec(), 0);
}

// A loading wait shows the ball alone; once stopped nothing runs, so help bars stay up.
TEST(Saving, ABallShownAloneEndsWithItsStop) {
    SAVING::sAction = 2;
    SavingInfo_StartBall(852, 0, 4120, false);
    EXPECT_EQ(SavingInfo_IsExec(), 1);
    SavingInfo_StopBall();
    EXPECT_EQ(SavingInfo_IsExec(), 0);
}

TEST(Slide, MovesAtLeastOneUnitAndArrives) {
    klvwk.frame_step = 32;
    CSlide s{0, 10 * 32, 0, 1};
    int last = 0;
    for (int i = 0; i < 10; i++) {
        int v = s.MoveToTrg();
        EXPECT_GE(v, last + 1);
        last = v;
        if (v == 10) break;
    }
    EXPECT_EQ(s.cur, 320);
    EXPECT_EQ(s.arrived, 0);
    s.MoveToTrg();
    EXPECT_EQ(s.arrived, 1);
    // downward with a fast rate: (−320 × 40 × 32 / 40) / 32 = −320 reaches the target at once
    s.trg = 0;
    s.rate = 40;
    EXPECT_EQ(s.MoveToTrg(), 0);
}

TEST(Small, RubyOffsetOfATeamName) {
    // Message table: big-endian addresses of the strings (kept in the arena-backed statics).
    static const char* names[] = {
        "ABC FC",                 // plain ASCII: no ruby line
        "\x83\x41\x83\x43",     // katakana only (codes below 0x888F)
        "FC\x93\x8C\x8B\x9E",    // a kanji
        "#c1Team",                // markup
        "\x83",                   // a lead byte at the end
    };
    OSInit();
    static bool heaps = klvInitMem() != 0;
    ASSERT_TRUE(heaps);
    // The strings lie in the arena, where a table's 32-bit addresses reach them.
    char* text = (char*)klvMemGet(256, 32, 0);
    ASSERT_NE(text, nullptr);
    be<u32> tbl[5];
    char* at = text;
    for (int i = 0; i < 5; i++) {
        std::strcpy(at, names[i]);
        tbl[i] = klvAddr(at);
        at += std::strlen(at) + 1;
    }
    MESS_TABLE saved = mess_tbl;
    mess_tbl.tbl[0] = tbl;
    mess_tbl.num[0] = 5;
    static u8 info[6 * 100] = {};
    for (int t = 0; t < 6; t++) info[100 * t + 3] = (u8)(t < 5 ? t : 77);  // team 5: no message
    app_wk.team_info = info;
    app_wk.team_info_num = 6;
    const int want[] = {-6, -6, 0, 0, -6, -6};
    for (int t = 0; t < 6; t++) EXPECT_EQ(GetRubiOffsetToTeamID(t), want[t]) << t;
    EXPECT_EQ(GetRubiOffsetToTeamID(6), -6);  // outside the table
    EXPECT_EQ(GetRubiOffsetToTeamID(-1), -6);
    app_wk.team_info = nullptr;
    app_wk.team_info_num = 0;
    mess_tbl = saved;
    klvMemFree(text);
}

TEST(Small, VoiceWaitTimesReadOnlyInsideTheParameterBlock) {
    static u8 block[1906 * 4] = {};
    block[1904 * 4 + 3] = 5;
    block[1905 * 4 + 2] = 1;  // 256
    app_wk.game_param = block;
    app_wk.game_param_num = 1906;
    EXPECT_EQ(RestVoiceWaitTime_S(), 5 * 32);
    EXPECT_EQ(RestVoiceWaitTime_M(), 256 * 32);
    app_wk.game_param_num = 1905;  // a shorter block: the last word is not there
    EXPECT_EQ(RestVoiceWaitTime_S(), 5 * 32);
    EXPECT_EQ(RestVoiceWaitTime_M(), 0);
    app_wk.game_param = nullptr;
    app_wk.game_param_num = 0;
}

TEST(Small, Zenkaku) {
    EXPECT_TRUE(isZenkaku(0x81));
    EXPECT_TRUE(isZenkaku(0xE0));
    EXPECT_FALSE(isZenkaku(0x7F));
    EXPECT_FALSE(isZenkaku(0xA0));
}

}  // namespace
