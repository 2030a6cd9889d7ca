// Match button input: key records byte by byte, edges across frames, the hold bits, and every
// assignment mode against scripted pad histories.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/work.h"
#include "library/klv_work.h"
#include "match/input.h"
#include "match/matchinfo.h"

namespace {

// User 0 on pad 0 with the given controller kind; everything else idle.
void reset_input(s32 kind) {
    // These are globals shared by every test here, so buttons or timers left over from an earlier
    // case would otherwise show up as false edges or waits in the next one.
    std::memset(gBtnWork, 0, sizeof gBtnWork);
    std::memset(gBefWork, 0, sizeof gBefWork);
    std::memset(gBtnHist, 0, sizeof gBtnHist);
    std::memset(&match_info, 0, sizeof match_info);
    for (int k = 0; k < 4; k++) {
        app_wk.user_pad[k] = s8(k);
        app_wk.user_contype[k] = -1;
        klvwk.pad[k] = KLV_PAD{};
    }
    // Set after the loop, which has just given all four users kind -1.
    app_wk.user_contype[0] = kind;
    app_wk.wifi_flag = 0;
}

// One match frame of user 0: the pad's held word and stick, then the top of the frame.
void frame(u32 held, f32 pad_mag = 0.0f, f32 ang = 0.0f) {
    // The stick magnitude uses the pad's 0-128 scale; the button work holds 0-10, so 128 becomes
    // 10.0 and 44.8 becomes 3.5.
    klvwk.pad[0].held = held;
    klvwk.pad[0].l_mag = pad_mag;
    klvwk.pad[0].l_ang = ang;
    BTNLoopTop();
}

}  // namespace

TEST(MatchInput, KeyRecordBytes) {
    struct Case {
        f32 magnitude, value, angle;
        u32 held;
        u8 bytes[8];
        f32 back_magnitude;
    };
    const f32 pi = 3.14159265f;
    // Magnitude is stored in tenths and capped at 100, so 10.5 packs as 100 and 9.99 as 99, which
    // reads back as 9.9. Value drops its fraction and stops at 127. The held word keeps its low 24
    // bits, high byte first, and the angle is in whole degrees.
    const Case cases[] = {
        {10.5f, 3.7f, pi / 2, 0x00AB1234, {2, 100, 3, 0xAB, 0x12, 0x34, 0x00, 0x5A}, 10.0f},
        {9.99f, 0.0f, -pi / 2, 0x00000010, {2, 99, 0, 0x00, 0x00, 0x10, 0xFF, 0xA6}, 9.9f},
        {0.0f, 200.0f, pi, 0x00FF0000, {2, 0, 127, 0xFF, 0x00, 0x00, 0x00, 0xB4}, 0.0f},
    };
    for (const Case& c : cases) {
        wifi::KEY_DATA key;
        BTNPackKey(&key, 2, c.magnitude, c.value, c.held, c.angle);
        // Comparing raw bytes pins the field order and byte order of the record, which a round
        // trip alone would not notice.
        EXPECT_EQ(std::memcmp(&key, c.bytes, 8), 0) << c.magnitude;
        BTN_WORK before{}, out{};
        BTNUnpackKey(&key, &before, &out);
        EXPECT_FLOAT_EQ(out.magnitude, c.back_magnitude);
        EXPECT_EQ(out.held, c.held);
        EXPECT_EQ(out.kind, 2);
        // The cast to s16 restores the sign: 0xFF, 0xA6 gives -90 degrees, not 65446.
        const s16 deg = s16(c.bytes[6] << 8 | c.bytes[7]);
        EXPECT_FLOAT_EQ(out.angle, 6.2831854f * deg / 360.0f);
    }
}

TEST(MatchInput, EdgesAcrossFramesAndTheHoldBits) {
    reset_input(1);
    frame(0x10);
    EXPECT_EQ(gBtnWork[0].pressed, 0x10u);
    BTNLoopEnd();
    frame(0x10);
    EXPECT_EQ(gBtnWork[0].held, 0x10u);
    EXPECT_EQ(gBtnWork[0].pressed, 0u) << "held over two frames is pressed once";
    BTNLoopEnd();
    // A full stick up: direction bits, new only in the first frame.
    frame(0, 128.0f, 3.14159265f / 2);
    EXPECT_NE(gBtnWork[0].dir, 0u);
    // The stick was at rest in the frame before, so every direction bit counts as new.
    EXPECT_EQ(gBtnWork[0].dir_pressed, gBtnWork[0].dir);
    BTNLoopEnd();
    frame(0, 128.0f, 3.14159265f / 2);
    EXPECT_EQ(gBtnWork[0].dir_pressed, 0u);
    BTNLoopEnd();
    // While the match is held every user reads as kind 0 with nothing pressed.
    app_wk.wifi_flag = 0x8;
    frame(0xFFFF);
    // Covers all eight users, not just the four that reset_input ties to pads.
    for (int u = 0; u < 8; u++) {
        EXPECT_EQ(gBtnWork[u].kind, 0);
        EXPECT_EQ(gBtnWork[u].held | gBtnWork[u].pressed | gBtnWork[u].dir, 0u);
    }
    app_wk.wifi_flag = 0x10;
    frame(0xFFFF);
    EXPECT_EQ(gBtnWork[0].held, 0u);
    app_wk.wifi_flag = 0;
}

TEST(MatchInput, AssignmentModesOverScriptedHistories) {
    struct Step {
        u32 held;
        f32 pad_mag;   // stick, 0-128
        f32 ang;
        bool want;
    };
    struct Case {
        const char* what;
        s32 kind;
        int action;
        std::vector<Step> steps;
    };
    const f32 up = 3.14159265f / 2;
    // A release answers only once nothing of the assignment is held: sliding from 0x100 to 0x400
    // on the direction pad is not one. Shake is a level, not an edge, so it stays true while the
    // magnitude is 3.5 or more; 3.4 is too little. The same action number can mean different
    // things per kind, as action 10 does for kinds 0 and 2.
    const Case cases[] = {
        {"pressed (action 4, Wii Remote 2)", 0, 4, {{0x8000, 0, 0, true}, {0x8000, 0, 0, false}, {0, 0, 0, false}, {0x8000, 0, 0, true}}},
        {"released (action 0, Classic b)", 2, 0, {{0x20, 0, 0, false}, {0x20, 0, 0, false}, {0, 0, 0, true}, {0, 0, 0, false}}},
        {"released (action 3, Nunchuk direction pad)", 1, 3, {{0x100, 0, 0, false}, {0x400, 0, 0, false}, {0, 0, 0, true}}},
        {"held (action 2, Nunchuk B)", 1, 2, {{0x20, 0, 0, true}, {0x20, 0, 0, true}, {0, 0, 0, false}}},
        {"held (action 28, Nunchuk Z above bit 16)", 1, 28, {{0x20000, 0, 0, true}, {0, 0, 0, false}}},
        {"pressed (action 9, GameCube L)", 3, 9, {{0x4, 0, 0, true}, {0x4, 0, 0, false}}},
        {"button or direction pressed (action 11, up)", 2, 11,
         {{0x800, 0, 0, true}, {0x800, 0, 0, false}, {0, 0, 0, false}, {0, 128.0f, up, true}, {0, 128.0f, up, false}}},
        {"shake (action 10, Wii Remote)", 0, 10,
         {{0, 0.0f, 0, false}, {0, 3.4f * 12.8f, 0, false}, {0, 3.5f * 12.8f, 0, true}, {0, 128.0f, 0, true}}},
        {"no shake column for the Classic (action 10 pressed X)", 2, 10, {{0x80, 128.0f, 0, true}, {0x80, 0, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each history has to start with nothing held, or its first step could miss a press or
        // report a release.
        reset_input(c.kind);
        int n = 0;
        for (const Step& s : c.steps) {
            frame(s.held, s.pad_mag, s.ang);
            // Asked between the top and the end of the frame, while the current edges still stand.
            EXPECT_EQ(BTNGetAssign(0, c.action, false), s.want) << "frame " << n;
            BTNLoopEnd();
            n++;
        }
    }
}

TEST(MatchInput, ShakeWaitsForTheWindowAndBadKindsReadAsNoController) {
    reset_input(0);
    frame(0, 128.0f, 0);
    match_info.button_time3[0] = 5.0f;
    EXPECT_FALSE(BTNGetAssign(0, 10, false));
    // No new frame is run, so the changed answer shows that the wait is read at the moment of
    // asking.
    match_info.button_time3[0] = 0.0f;
    EXPECT_TRUE(BTNGetAssign(0, 10, false));
    // A partner's record may carry any kind byte.
    for (s8 kind : {s8(-1), s8(4), s8(7), s8(127), s8(-128)}) {
        gBtnWork[5] = BTN_WORK{};
        gBtnWork[5].kind = kind;
        // With all 24 button bits and a full stick set, press, hold and shake assignments would
        // have input to answer to, so the kind alone must turn them down.
        gBtnWork[5].held = gBtnWork[5].pressed = 0xFFFFFF;
        gBtnWork[5].magnitude = 10.0f;
        for (int a = 0; a < BTN_ASSIGN_NUM; a++) EXPECT_FALSE(BTNGetAssign(5, a, false)) << int(kind) << " " << a;
    }
    // Kind 4 from this console's own controller kind word goes through the key record too.
    reset_input(4);
    frame(0xFFFF);
    EXPECT_FALSE(BTNGetAssign(0, 4, false));
    // User 8 is one past the last of the eight users and has to read as false.
    EXPECT_FALSE(BTNGetAssign(8, 4, false));
    EXPECT_FALSE(BTNGetAssign(0, 36, false));
}

TEST(MatchInput, LiveReadsThePadRecord) {
    reset_input(0);
    // No frame is run after this, so the button work stays zeroed and only the live path can see
    // the press. The kind comes from the pad record too, since the user's own kind word is still
    // -1.
    klvwk.pad[2].kind = 3;
    klvwk.pad[2].pressed = 0x10;
    EXPECT_TRUE(BTNGetAssign(2, 4, true));   // pressed A of a GameCube controller
    EXPECT_FALSE(BTNGetAssign(2, 4, false)); // the button work saw nothing
    klvwk.pad[2] = KLV_PAD{};
}
