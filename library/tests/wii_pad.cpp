// Controllers into pad records: mapping, sticks, edges, repeat, disconnects and rumble.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "platform/host/faults.h"
#include "platform/host/input.h"
#include "platform/nw4r/snd/remote_speaker.h"
#include "platform/os/os.h"
#include "platform/os/os_host.h"
#include "platform/wpad/wpad_host.h"

namespace {

// Drives the pad library through a simulated controller host and checks the records it fills in
// klvwk.pad. A test hands a WPADHostState, an input script or a GameCube status to the host side,
// runs a frame, then reads back buttons, edges, repeats, stick angle and magnitude, pointer and
// motor state. The library state is global, so the fixture rebuilds it before each test. Remote
// samples are tied to wiiwk.retrace: new host state reaches a record only once that counter has
// moved and the pads are read again. Angles are in radians, and a full stick has magnitude 128.
constexpr f32 PI = 3.14159265358979323846f;

// Owns the work block that g_pPad_wk points to and holds the helpers that play the part of the
// host. Changing host state and reading the pads are separate steps, so a test can place a change
// between two reads or within one retrace.
class PadTest : public ::testing::Test {
protected:
    KLV_PAD_WORK wk{};

    void SetUp() override {
        OSInit();
        WPADHostReset();
        wiiPadResetState();
        // The clear has to come before the klvwk fields below are filled in, or it would wipe
        // them. It also removes flags, rumble timers and old records left by an earlier test.
        std::memset(&klvwk, 0, sizeof klvwk);
        wiiwk.retrace = 0;
        klvwk.pad_count = 4;
        // Timers count in these units, 32 to a frame. The repeat delay of 416 is therefore 13
        // frames and the interval of 128 is 4 frames, which is where the expected pulse frames in
        // the repeat tests come from.
        klvwk.frame_step = 32;
        g_pPad_wk = &wk;
        klvwk.pad_rep_delay = 416;
        klvwk.pad_rep_interval = 128;
        wiiConInit();
    }
    // The work block is a member of the fixture and dies with it, so the global pointer must not
    // outlive the test.
    void TearDown() override { g_pPad_wk = nullptr; }

    // Polls let the host pass pending changes to the library. They do not advance the retrace
    // counter, so the records still show the previous sample afterwards.
    static void deliver() {
        for (int i = 0; i < 4; i++) OSHostPoll();
    }
    // Replaces the channel's whole host state, so anything left unset in s goes back to its
    // default. It polls but does not read the pads; call frame() to see the result in a record.
    void set(int chan, WPADHostState s) {
        WPADHostSetState(chan, s);
        deliver();
    }
    static WPADHostState remote(u32 ext, u32 buttons = 0) {
        WPADHostState s;
        s.connected = true;
        s.ext = ext;
        s.buttons = buttons;
        return s;
    }
    // The counter moves first because a channel is sampled once per retrace. Without the increment
    // klvPadInput would work from the old sample again.
    void frame() {
        wiiwk.retrace = wiiwk.retrace + 1;
        deliver();
        klvPadInput();
    }
};

// The direction pad also stands in for the left stick, so Right must give angle 0 at full
// magnitude, and the stick's repeat must pulse on the same frames as the button's.
TEST_F(PadTest, HeldDirectionRepeatsOnTheLadderAndDrivesTheStick) {
    set(0, remote(WPAD_DEV_CORE));
    // An idle frame first, so that Right goes down as a fresh edge on frame 1 of the loop.
    frame();
    WPADHostState s = remote(WPAD_DEV_CORE, WPAD_BUTTON_RIGHT);
    set(0, s);
    std::vector<int> pulses, stick_pulses;
    for (int f = 1; f <= 20; f++) {
        frame();
        const KLV_PAD& p = klvwk.pad[0];
        ASSERT_EQ(p.held, PAD_RIGHT);
        ASSERT_EQ(p.pressed, f == 1 ? PAD_RIGHT : 0u);
        if (p.repeat & PAD_RIGHT) pulses.push_back(f);
        if (p.stick_repeat & PAD_RIGHT) stick_pulses.push_back(f);
        ASSERT_EQ(p.stick_held, PAD_RIGHT);
        ASSERT_FLOAT_EQ(p.l_ang, 0.0f);
        ASSERT_FLOAT_EQ(p.l_mag, 128.0f);
    }
    // The press itself pulses on frame 1, the delay of 13 frames gives 14, and the interval of 4
    // gives 18. The next pulse would be 22, past the end of the loop.
    EXPECT_EQ(pulses, (std::vector<int>{1, 14, 18}));
    EXPECT_EQ(stick_pulses, (std::vector<int>{1, 14, 18}));
    EXPECT_EQ(klvwk.pad[0].kind, PAD_KIND_WII);
    // One idle frame plus twenty held frames: each klvPadInput call adds an entry, whether or not
    // a button is down.
    EXPECT_EQ(klvwk.pad[0].hist_count, 21u);
    const KLV_PAD_HIST& h = klvwk.pad[0].hist[klvwk.pad[0].hist_index];
    EXPECT_EQ(h.held, PAD_RIGHT);
    EXPECT_EQ(h.step, 32);
}

// The same ladder with the remote played by an input script, as a headless run plays it.
TEST_F(PadTest, ScriptedRightHeldForTwentyFrames) {
    hostInputReset();
    std::string err;
    // Right goes down at frame 1 and is released at 21, so it is held for frames 1 to 20. The
    // extension given at frame 0 stays in force on later lines, which is why the kind is checked
    // on every frame.
    ASSERT_TRUE(hostInputLoadScript("0 0 - ext core\n"
                                    "1 0 RIGHT\n"
                                    "21 0 -\n",
                                    &err))
        << err;
    std::vector<int> pulses, stick_pulses;
    for (int f = 0; f <= 22; f++) {
        // The script has to set the state for frame f before frame() polls and reads, otherwise
        // each expected value would arrive a frame late.
        hostInputBeginFrame(f);
        frame();
        const KLV_PAD& p = klvwk.pad[0];
        ASSERT_EQ(p.kind, PAD_KIND_WII) << "frame " << f;
        bool held = f >= 1 && f <= 20;
        ASSERT_EQ(p.held, held ? PAD_RIGHT : 0u) << "frame " << f;
        ASSERT_EQ(p.stick_held, held ? PAD_RIGHT : 0u) << "frame " << f;
        if (held) {
            ASSERT_FLOAT_EQ(p.l_ang, 0.0f);
            ASSERT_FLOAT_EQ(p.l_mag, 128.0f);
        } else {
            ASSERT_EQ(p.l_mag, 0.0f);
        }
        if (p.repeat & PAD_RIGHT) pulses.push_back(f);
        if (p.stick_repeat & PAD_RIGHT) stick_pulses.push_back(f);
    }
    // The script player is global too, so it is reset here to keep the script from feeding later
    // tests.
    hostInputReset();
    EXPECT_EQ(pulses, (std::vector<int>{1, 14, 18}));
    EXPECT_EQ(stick_pulses, (std::vector<int>{1, 14, 18}));
}

// A scripted swing reaches the pad record's accelerometer as live input would.
TEST_F(PadTest, ScriptedSwingFillsTheAccelerometer) {
    hostInputReset();
    std::string err;
    ASSERT_TRUE(hostInputLoadScript("0 0 - ext core\n"
                                    "1 0 - accel -3 0 4\n"
                                    "2 0 -\n",
                                    &err))
        << err;
    // Each row holds acc[0], acc[1] and the length of the whole vector. The swing (-3, 0, 4) gives
    // sqrt(9 + 0 + 16) = 5. At rest only gravity is left, (0, -1) with length 1, and frame 2
    // returns to it because its script line names no acceleration.
    const float want[3][3] = {{0.0f, -1.0f, 1.0f}, {-3.0f, 0.0f, 5.0f}, {0.0f, -1.0f, 1.0f}};
    for (int f = 0; f <= 2; f++) {
        hostInputBeginFrame(f);
        frame();
        const KLV_PAD& p = klvwk.pad[0];
        EXPECT_FLOAT_EQ(p.acc[0], want[f][0]) << "frame " << f;
        EXPECT_FLOAT_EQ(p.acc[1], want[f][1]) << "frame " << f;
        EXPECT_FLOAT_EQ(p.acc_value, want[f][2]) << "frame " << f;
    }
    hostInputReset();
}

// A channel not read yet (start-up, before the first retrace) is no controller, not a bare remote.
TEST_F(PadTest, NothingIsConnectedBeforeTheFirstRead) {
    set(0, remote(WPAD_DEV_CORE, WPAD_BUTTON_A));
    // Called directly rather than through frame(): the retrace counter is still 0, so the
    // connected remote with A held has not been sampled.
    klvPadInput();
    for (int slot = 0; slot < 8; slot++) {
        EXPECT_EQ(klvwk.pad[slot].kind, PAD_KIND_NONE) << slot;
        EXPECT_EQ(klvwk.pad[slot].held, 0u) << slot;
    }
    // The first retrace brings the first real sample, and A, although held since before it, counts
    // as newly pressed.
    frame();
    EXPECT_EQ(klvwk.pad[0].kind, PAD_KIND_WII);
    EXPECT_EQ(klvwk.pad[0].pressed, PAD_A);
    EXPECT_EQ(klvwk.pad[1].kind, PAD_KIND_NONE);
}

// Checks that repeating does not drift or stop over a long hold. After the pulse at 14 each gap
// must be exactly 4 frames.
TEST_F(PadTest, LongHoldKeepsPulsingEveryInterval) {
    set(0, remote(WPAD_DEV_CORE, WPAD_BUTTON_A));
    int count = 0, last = 0;
    for (int f = 1; f <= 400; f++) {
        frame();
        if (klvwk.pad[0].repeat & PAD_A) {
            if (f > 14) {
                EXPECT_EQ(f - last, 4) << "frame " << f;
            }
            last = f;
            count++;
        }
    }
    // One pulse for the press, one at frame 14, then 386 / 4 = 96 more, the last at frame 398: 98
    // in all.
    EXPECT_EQ(count, 1 + 1 + (400 - 14) / 4);
}

// Opposite directions do not cancel out: Right wins over Left and Down wins over Up. With nothing
// pressed the angle is 0, the same as for Right, so the angle alone cannot tell whether a
// direction is held.
TEST_F(PadTest, DirectionPadAngles) {
    struct {
        u32 word;
        f32 ang;
    } cases[] = {
        {PAD_RIGHT | PAD_DOWN, -PI / 4}, {PAD_RIGHT | PAD_UP, PI / 4}, {PAD_RIGHT, 0},
        {PAD_LEFT | PAD_DOWN, -3 * PI / 4}, {PAD_LEFT | PAD_UP, 3 * PI / 4}, {PAD_LEFT, PI},
        {PAD_DOWN, -PI / 2}, {PAD_UP, PI / 2}, {0, 0}, {PAD_RIGHT | PAD_LEFT, 0},
        {PAD_UP | PAD_DOWN, -PI / 2},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(pad_dig2ana(c.word), c.ang) << std::hex << c.word;
}

// A direction needs a magnitude above 100; exactly 100 still gives none. Diagonals are only 30
// degrees wide and the four main directions 60. A boundary belongs to the sector that starts there
// going counterclockwise: 29.9 is Right, 30 is Right and Up, 60 is Up; likewise -61 is Down and
// -60 is Down and Right.
TEST_F(PadTest, StickSectors) {
    auto deg = [](f32 d) { return d * PI / 180.0f; };
    struct {
        f32 mag, deg;
        u32 bits;
    } cases[] = {
        {100.0f, 45, 0}, {100.5f, 45, PAD_RIGHT | PAD_UP}, {128, 60, PAD_UP}, {128, 0, PAD_RIGHT},
        {128, 29.9f, PAD_RIGHT}, {128, 30, PAD_RIGHT | PAD_UP}, {128, 119.9f, PAD_UP},
        {128, 120, PAD_UP | PAD_LEFT}, {128, 150, PAD_LEFT}, {128, 180, PAD_LEFT},
        {128, -150, PAD_LEFT | PAD_DOWN}, {128, -90, PAD_DOWN}, {128, -60, PAD_DOWN | PAD_RIGHT}, {128, -61, PAD_DOWN},
        {128, -45, PAD_DOWN | PAD_RIGHT}, {128, -30, PAD_RIGHT}, {128, -1, PAD_RIGHT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set_anadig(c.mag, deg(c.deg)), c.bits) << c.mag << " at " << c.deg;
}

// Host stick values are scaled by 128 and the length is capped at 128. For (0.75, 0.75) the length
// would be about 135.8 and is cut to 128; for (-0.6, -0.6) it is 76.8 * sqrt(2) = 108.61 and
// stays. The dead zone suppresses only the direction bits: 0.5 still reports magnitude 64.
TEST_F(PadTest, NunchukStickSectorsThroughTheRecord) {
    struct {
        f32 x, y;
        u32 bits;
        f32 mag;
    } cases[] = {
        {1, 0, PAD_RIGHT, 128},
        {0, 1, PAD_UP, 128},
        {-1, 0, PAD_LEFT, 128},
        {0, -1, PAD_DOWN, 128},
        {0.75f, 0.75f, PAD_RIGHT | PAD_UP, 128},
        {-0.6f, -0.6f, PAD_LEFT | PAD_DOWN, 108.6116f},
        {0.5f, 0, 0, 64},          // inside the dead zone
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        WPADHostState s = remote(WPAD_DEV_FREESTYLE, WPAD_BUTTON_C);
        s.stick[0] = c.x;
        s.stick[1] = c.y;
        set(0, s);
        frame();
        const KLV_PAD& p = klvwk.pad[0];
        EXPECT_EQ(p.kind, PAD_KIND_NUNCHUK);
        EXPECT_EQ(p.fs_valid, 1);
        EXPECT_EQ(p.held, PAD_C);
        EXPECT_EQ(p.stick_held, c.bits) << c.x << "," << c.y;
        EXPECT_NEAR(p.l_mag, c.mag, 0.01f);
        // A centred stick has no direction, so the angle is compared only when there is a
        // deflection.
        if (c.x != 0 || c.y != 0) {
            EXPECT_NEAR(p.l_ang, std::atan2(c.y, c.x), 1e-5f);
        }
    }
}

// Held sideways, the remote's directions turn by a quarter: its Up becomes Left and its Right
// becomes Up. An attached Nunchuk means the remote is held upright, so the flag is then ignored.
TEST_F(PadTest, SidewaysOnlyWithoutExtension) {
    klvwk.flag |= KLV_FLAG_SIDEWAYS;
    struct {
        u32 button, bit;
    } side[] = {{WPAD_BUTTON_UP, PAD_LEFT}, {WPAD_BUTTON_DOWN, PAD_RIGHT},
                {WPAD_BUTTON_LEFT, PAD_DOWN}, {WPAD_BUTTON_RIGHT, PAD_UP}};
    for (const auto& c : side) {
        set(0, remote(WPAD_DEV_CORE, c.button));
        frame();
        EXPECT_EQ(klvwk.pad[0].held, c.bit);
    }
    set(0, remote(WPAD_DEV_FREESTYLE, WPAD_BUTTON_UP));
    frame();
    EXPECT_EQ(klvwk.pad[0].held, PAD_UP);
    klvwk.flag &= ~KLV_FLAG_SIDEWAYS;
    set(0, remote(WPAD_DEV_CORE, WPAD_BUTTON_UP));
    frame();
    EXPECT_EQ(klvwk.pad[0].held, PAD_UP);
}

// Each Classic button is sent alone, so a bit mapped to the wrong place or to two places shows up
// in held. Home is kept out of held and goes to the sys fields, with different bits for the remote
// and the Classic Controller.
TEST_F(PadTest, ClassicButtonsAndHomeBits) {
    WPADHostState s = remote(WPAD_DEV_CLASSIC);
    struct {
        u32 cl, bit;
    } map[] = {{WPAD_CL_TRIGGER_R, PAD_R}, {WPAD_CL_TRIGGER_L, PAD_L}, {WPAD_CL_BUTTON_A, PAD_A},
               {WPAD_CL_BUTTON_B, PAD_B}, {WPAD_CL_BUTTON_Y, PAD_Y}, {WPAD_CL_BUTTON_X, PAD_X},
               {WPAD_CL_BUTTON_LEFT, PAD_LEFT}, {WPAD_CL_BUTTON_RIGHT, PAD_RIGHT},
               {WPAD_CL_BUTTON_DOWN, PAD_DOWN}, {WPAD_CL_BUTTON_UP, PAD_UP},
               {WPAD_CL_BUTTON_MINUS, PAD_MINUS}, {WPAD_CL_BUTTON_PLUS, PAD_PLUS},
               {WPAD_CL_TRIGGER_ZL, PAD_ZL}, {WPAD_CL_TRIGGER_ZR, PAD_ZR}};
    for (const auto& m : map) {
        s.cl_buttons = m.cl;
        set(0, s);
        frame();
        EXPECT_EQ(klvwk.pad[0].held, m.bit) << std::hex << m.cl;
        EXPECT_EQ(klvwk.pad[0].kind, PAD_KIND_CLASSIC);
        EXPECT_EQ(klvwk.pad[0].sys_held, 0);
    }
    s.cl_buttons = WPAD_CL_BUTTON_HOME;
    s.cstick[0] = -1;
    set(0, s);
    frame();
    EXPECT_EQ(klvwk.pad[0].held, 0u);
    EXPECT_EQ(klvwk.pad[0].sys_held, PAD_SYS_CL_HOME);
    EXPECT_EQ(klvwk.pad[0].sys_pressed, PAD_SYS_CL_HOME);
    EXPECT_FLOAT_EQ(klvwk.pad[0].r_mag, 128.0f);
    EXPECT_FLOAT_EQ(klvwk.pad[0].r_ang, PI);
    // Home is still down, but sys_pressed marks only the frame of the edge, so it must be empty
    // now.
    frame();
    EXPECT_EQ(klvwk.pad[0].sys_pressed, 0);
    set(0, remote(WPAD_DEV_CORE, WPAD_BUTTON_HOME));
    frame();
    EXPECT_EQ(klvwk.pad[0].held, 0u);
    EXPECT_EQ(klvwk.pad[0].sys_held, PAD_SYS_HOME);
}

// Buttons, stick and pointer are all active when the remote vanishes. Nothing may linger in the
// record, and the released buttons must not appear as presses.
TEST_F(PadTest, DisconnectMidPressClearsTheRecord) {
    WPADHostState s = remote(WPAD_DEV_FREESTYLE, WPAD_BUTTON_A | WPAD_BUTTON_HOME);
    s.stick[0] = 1;
    s.pointer = true;
    s.px = 620;
    s.py = 240;
    set(0, s);
    frame();
    EXPECT_EQ(wiiConGetStat(0), 1);
    EXPECT_EQ(wiiConGetExtension(0), 1);
    EXPECT_EQ(klvwk.pad[0].held, PAD_A);
    EXPECT_EQ(klvwk.pad[0].pos_valid, 2);
    EXPECT_FLOAT_EQ(klvwk.pad[0].pos_x, 1.0f);
    EXPECT_EQ(klvwk.pad[0].dpd_enabled, 1);
    set(0, WPADHostState{});
    frame();
    const KLV_PAD& p = klvwk.pad[0];
    EXPECT_EQ(p.kind, PAD_KIND_NONE);
    EXPECT_EQ(p.held, 0u);
    EXPECT_EQ(p.pressed, 0u);
    EXPECT_EQ(p.sys_held, 0);
    EXPECT_EQ(p.stick_held, 0u);
    EXPECT_EQ(p.l_mag, 0.0f);
    EXPECT_EQ(p.fs_valid, 0);
    EXPECT_EQ(p.pos_valid, 0);
    EXPECT_EQ(p.dpd_enabled, 0);
    EXPECT_EQ(wiiConGetStat(0), 0);
    EXPECT_EQ(wiiConGetExtension(0), -1);
    // Back again: the press is a new edge.
    set(0, remote(WPAD_DEV_FREESTYLE, WPAD_BUTTON_A));
    frame();
    EXPECT_EQ(klvwk.pad[0].pressed, PAD_A);
}

// Two reads within one retrace must agree, even if the host state changed between them. Channels
// at or above pad_count read as empty although a remote is connected there.
TEST_F(PadTest, OneReadPerRetraceAndPadCount) {
    set(1, remote(WPAD_DEV_CORE, WPAD_BUTTON_B));
    frame();
    EXPECT_EQ(klvwk.pad[1].held, PAD_B);
    set(1, remote(WPAD_DEV_CORE, WPAD_BUTTON_A));
    EXPECT_EQ(wiiConInput(1), PAD_B);  // same retrace: the previous sample again
    wiiwk.retrace = wiiwk.retrace + 1;
    EXPECT_EQ(wiiConInput(1), PAD_A);
    klvwk.pad_count = 1;
    wiiwk.retrace = wiiwk.retrace + 1;
    EXPECT_EQ(wiiConInput(1), 0u);
    klvPadInput();
    for (int slot = 1; slot < 8; slot++) EXPECT_EQ(klvwk.pad[slot].kind, PAD_KIND_NONE);
}

// The stick points up while the direction pad says left, so the resulting angle shows which one
// was used. The override can be turned off for one record or, through klvwk.flag, for all of them.
TEST_F(PadTest, NoDpadStickKeepsTheStick) {
    WPADHostState s = remote(WPAD_DEV_FREESTYLE, WPAD_BUTTON_LEFT);
    s.stick[1] = 1;
    set(0, s);
    frame();
    EXPECT_FLOAT_EQ(klvwk.pad[0].l_ang, PI);  // the direction pad wins
    klvwk.pad[0].no_dpad_stick = 1;
    frame();
    EXPECT_FLOAT_EQ(klvwk.pad[0].l_ang, PI / 2);
    EXPECT_EQ(klvwk.pad[0].stick_held, PAD_UP);
    klvwk.pad[0].no_dpad_stick = 0;
    klvwk.flag |= KLV_FLAG_NO_DPAD_STICK;
    frame();
    EXPECT_EQ(klvwk.pad[0].stick_held, PAD_UP);
}

TEST_F(PadTest, RumbleCommandsOnlyOnChange) {
    set(0, remote(WPAD_DEV_FREESTYLE));
    frame();
    u32 base = WPADHostMotorCommands(0);
    // 960 / 32 = 30 frames, and the 40 frames run below cover both the start and the stop. Motor
    // commands are counted from base, so a command repeated on every frame would show as more than
    // 2.
    klvwk.pad[0].vib_timer[0] = 960;  // 30 frames
    for (int f = 0; f < 40; f++) frame();
    EXPECT_EQ(WPADHostMotorCommands(0) - base, 2u);  // on, then off
    EXPECT_EQ(WPADHostMotor(0), WPAD_MOTOR_STOP);
    EXPECT_EQ(klvwk.pad[0].vib_timer[0], 0);
    // Switched off in the options: the motor stays still.
    klvwk.vib_off = 1;
    // 1920 is 60 frames, so plenty remains after the five silent frames for the motor to start
    // once vib_off is cleared.
    klvwk.pad[0].vib_timer[1] = 1920;
    for (int f = 0; f < 5; f++) frame();
    EXPECT_EQ(WPADHostMotorCommands(0) - base, 2u);
    // A Classic Controller plugged in during rumble stops the motor and clears the timers.
    klvwk.vib_off = 0;
    frame();
    EXPECT_EQ(WPADHostMotor(0), WPAD_MOTOR_RUMBLE);
    set(0, remote(WPAD_DEV_CLASSIC));
    frame();
    EXPECT_EQ(WPADHostMotor(0), WPAD_MOTOR_STOP);
    EXPECT_EQ(klvwk.pad[0].vib_timer[0], 0);
    EXPECT_EQ(klvwk.pad[0].vib_timer[1], 0);
}

// Read statuses: busy keeps buttons but not motion, corrupted keeps only the remote's own buttons,
// any other error empties the record; an attached Nunchuk's stick keeps its last value throughout.
TEST_F(PadTest, ReadStatusDecidesWhatIsRead) {
    struct {
        s32 status;
        s8 kind;
        u32 held;
        u8 sys;
    } cases[] = {
        {WPAD_ERR_BUSY, PAD_KIND_NUNCHUK, PAD_A | PAD_C, PAD_SYS_HOME},
        {WPAD_ERR_CORRUPTED, PAD_KIND_WII, PAD_A, PAD_SYS_HOME},
        {WPAD_ERR_TRANSFER, PAD_KIND_NONE, 0, 0},
        {WPAD_ERR_INVALID, PAD_KIND_NONE, 0, 0},
    };
    for (const auto& c : cases) {
        WPADHostState s = remote(WPAD_DEV_FREESTYLE, WPAD_BUTTON_A | WPAD_BUTTON_C | WPAD_BUTTON_HOME);
        s.stick[1] = 1;
        s.pointer = true;
        set(0, s);
        frame();
        ASSERT_EQ(klvwk.pad[0].fs_valid, 1);
        // The stick moves, but this frame's sample is not read cleanly.
        s.stick[0] = -1;
        s.stick[1] = 0;
        set(0, s);
        // The fault hits the next read only; the later frame() in this loop reads cleanly again.
        hostFaultSet("wpad.read", c.status, 1);
        frame();
        const KLV_PAD& p = klvwk.pad[0];
        EXPECT_EQ(p.kind, c.kind) << c.status;
        EXPECT_EQ(p.held, c.held) << c.status;
        EXPECT_EQ(p.sys_held, c.sys) << c.status;
        EXPECT_EQ(p.acc_valid, 0) << c.status;
        EXPECT_EQ(p.fs_valid, 0) << c.status;
        EXPECT_EQ(p.pos_valid, 0) << c.status;
        EXPECT_FLOAT_EQ(p.l_ang, PI / 2) << c.status;
        EXPECT_FLOAT_EQ(p.l_mag, 128.0f) << c.status;
        // Unlike a disconnect, a failed read leaves the stick alone: even where the kind is
        // PAD_KIND_NONE, the Up from the last clean sample is still held.
        EXPECT_EQ(p.stick_held, PAD_UP) << c.status;
        frame();  // clean again: the new stick position is read
        EXPECT_FLOAT_EQ(klvwk.pad[0].l_ang, PI) << c.status;
        EXPECT_EQ(klvwk.pad[0].held, (u32)(PAD_A | PAD_C)) << c.status;
    }
    // Faults are global, so they are cleared to keep them out of later tests.
    hostFaultsClearAll();
}

// The GameCube path is built but left unread by the build word; called directly it still maps.
TEST_F(PadTest, GameCubePortsMapIntoRecordsFourToSeven) {
    gcPadRead();  // no controller on any port: all four are reset
    // One bit per port from the top of the word, so all four ports were reset in one go.
    EXPECT_EQ(PADHostLastResetMask(), 0xF0000000u);
    for (int slot = 4; slot < 8; slot++) EXPECT_EQ(klvwk.pad[slot].kind, PAD_KIND_NONE);
    PADStatus st{};
    st.button = PAD_BUTTON_START | PAD_TRIGGER_Z | PAD_BUTTON_A | PAD_BUTTON_UP;
    st.stickX = 56;
    st.substickY = -88;  // beyond the nominal range: not capped
    // Port 1 lands in record 5, four above its port number. The call fills in the raw sample;
    // klvPadInput_sub then works out the edges for that record.
    wiiMakePadDataGC(1, &st);
    klvPadInput_sub(5);
    const KLV_PAD& p = klvwk.pad[5];
    EXPECT_EQ(p.kind, PAD_KIND_GC);
    EXPECT_EQ(p.held, (u32)(PAD_MINUS | PAD_Z | PAD_A | PAD_UP));
    EXPECT_EQ(p.pressed, p.held);
    // The right stick's full scale is 44, so -88 gives 88 / 44 * 128 = 256, twice the usual
    // maximum.
    EXPECT_FLOAT_EQ(p.r_mag, 256.0f);
    EXPECT_FLOAT_EQ(p.r_ang, -PI / 2);
    // The direction pad drives the left stick here too.
    EXPECT_FLOAT_EQ(p.l_ang, PI / 2);
    EXPECT_FLOAT_EQ(p.l_mag, 128.0f);
    EXPECT_EQ(p.stick_held, PAD_UP);
    // With the direction pad released, the stick's own value comes through.
    st.button = 0;
    wiiMakePadDataGC(1, &st);
    EXPECT_FLOAT_EQ(klvwk.pad[5].l_mag, 128.0f);  // 56 is full scale
    EXPECT_FLOAT_EQ(klvwk.pad[5].l_ang, 0.0f);
}

// Positions run from -1 to 1: the numbers fit (px - 320) / 300 and (py - 240) / 300, so 20 gives
// -1 and 390 gives 0.5. dpd_enabled tells whether the pointer is switched on, pos_valid whether it
// sees the screen, and the two can differ.
TEST_F(PadTest, PointerFollowsTheSwitchAndTheScreen) {
    WPADHostState s = remote(WPAD_DEV_CORE);
    s.pointer = true;
    s.px = 20;
    s.py = 390;
    set(0, s);
    frame();
    EXPECT_EQ(klvwk.pad[0].dpd_enabled, 1);
    EXPECT_EQ(klvwk.pad[0].pos_valid, 2);
    EXPECT_FLOAT_EQ(klvwk.pad[0].pos_x, -1.0f);
    EXPECT_FLOAT_EQ(klvwk.pad[0].pos_y, 0.5f);
    EXPECT_EQ(wiiPadControlDpd(0, 0), 0);
    frame();
    EXPECT_EQ(klvwk.pad[0].dpd_enabled, 0);
    EXPECT_EQ(klvwk.pad[0].pos_valid, 0);
    wiiPadControlDpd(0, 1);
    s.pointer = false;  // pointing away from the screen
    set(0, s);
    frame();
    EXPECT_EQ(klvwk.pad[0].dpd_enabled, 1);
    EXPECT_EQ(klvwk.pad[0].pos_valid, 0);
}

// A callback with a negative result sets the channel's error flag, and the next read repeats the
// call if it still suits the connection. The speaker is first put into the opposite state by hand,
// so that IsAvailable proves the retry really ran.
TEST_F(PadTest, FailedSpeakerCallsAreRetriedOnTheNextRead) {
    auto& spk = nw4r::snd::RemoteSpeakerManager::GetInstance();
    set(0, remote(WPAD_DEV_FREESTYLE));
    frame();
    ASSERT_TRUE(spk.GetRemoteSpeaker(0).IsAvailable());
    // A failed set-up on a connected remote is done again on its next read.
    spk.GetRemoteSpeaker(0).Shutdown(nullptr);
    speakerSetupCallback(0, -1);
    EXPECT_EQ(speakerSetupCallback_err[0], 1);
    frame();
    EXPECT_EQ(speakerSetupCallback_err[0], 0);
    EXPECT_TRUE(spk.GetRemoteSpeaker(0).IsAvailable());
    // A set-up retry for a channel that is not connected only clears the flag.
    spk.GetRemoteSpeaker(1).Shutdown(nullptr);
    speakerSetupCallback(1, -1);
    frame();
    EXPECT_EQ(speakerSetupCallback_err[1], 0);
    EXPECT_FALSE(spk.GetRemoteSpeaker(1).IsAvailable());
    // A failed shut-down is repeated while the channel stays disconnected.
    set(0, WPADHostState{});
    frame();
    spk.GetRemoteSpeaker(0).Setup(nullptr);
    speakerShutdownCallback(0, -1);
    frame();
    EXPECT_EQ(speakerShutdownCallback_err[0], 0);
    EXPECT_FALSE(spk.GetRemoteSpeaker(0).IsAvailable());
}

TEST_F(PadTest, HomeMenuEndRestoresExtensionsAndSpeakers) {
    auto& spk = nw4r::snd::RemoteSpeakerManager::GetInstance();
    set(0, remote(WPAD_DEV_FREESTYLE));
    frame();
    EXPECT_EQ(wiiConGetExtension(0), 1);
    // The menu took the extension callback and the speaker over.
    WPADSetExtensionCallback(0, nullptr);
    spk.GetRemoteSpeaker(0).Shutdown(nullptr);
    // A shut-down retry left pending from before the menu has to be dropped, or it would undo the
    // set-up asked for now.
    speakerShutdownCallback_err[2] = 1;
    // Speakers are not set up here directly: the set-up flag is raised on all four channels and
    // the next read does the work for those connected.
    wp_hbm_end();
    for (int chan = 0; chan < 4; chan++) {
        EXPECT_EQ(speakerSetupCallback_err[chan], 1);
        EXPECT_EQ(speakerShutdownCallback_err[chan], 0);
    }
    set(0, remote(WPAD_DEV_CLASSIC));
    frame();
    // Extension 2 for the Classic Controller shows that the extension callback is registered
    // again; otherwise the Nunchuk's 1 would remain.
    EXPECT_EQ(wiiConGetExtension(0), 2);
    EXPECT_TRUE(spk.GetRemoteSpeaker(0).IsAvailable());
    EXPECT_EQ(speakerSetupCallback_err[0], 0);
}

TEST_F(PadTest, LowBatteryLatchesFromThePoll) {
    WPADHostState s = remote(WPAD_DEV_CORE);
    s.lowbat = true;
    set(0, s);
    // The battery is polled only now and then, so the loop allows up to 200 frames and stops as
    // soon as the warning shows.
    for (int f = 0; f < 200 && wiiConGetStat(0) != -1; f++) frame();
    EXPECT_EQ(wiiConGetStat(0), -1);
    s.lowbat = false;
    set(0, s);
    for (int f = 0; f < 200; f++) frame();
    EXPECT_EQ(wiiConGetStat(0), -1);  // latched until the remote reconnects
    set(0, WPADHostState{});
    set(0, s);
    // No frame ran between the disconnect and the reconnect, so the polls inside set() alone must
    // be enough to clear the latch.
    frame();
    EXPECT_EQ(wiiConGetStat(0), 1);
}

}  // namespace
