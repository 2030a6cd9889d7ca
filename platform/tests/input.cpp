// Input scripts: parsing, errors with line numbers, and what each frame's state becomes.
#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

#include "platform/host/input.h"
#include "platform/os/os.h"
#include "platform/os/os_host.h"
#include "platform/wpad/kpad.h"
#include "platform/wpad/wpad_host.h"

namespace {

// Fixture for the script tests. The script and the controller states live in the host layer,
// outside the fixture object, so they would carry over from one test to the next if SetUp and
// TearDown did not reset them.
class InputScript : public ::testing::Test {
protected:
    void SetUp() override {
        OSInit();
        WPADHostReset();
        hostInputReset();
    }
    void TearDown() override { hostInputReset(); }
    // Turns the result into one string: empty when the script was accepted, otherwise the error
    // text. One EXPECT_EQ can then check both outcomes, and a failure that left err empty would
    // read as success.
    static std::string load(const std::string& text) {
        std::string err;
        if (hostInputLoadScript(text, &err)) return "";
        return err;
    }
};

TEST_F(InputScript, MalformedLinesNameTheLine) {
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 0\n", "input script line 1: expected FRAME CHANNEL BUTTONS"},
        {"# c\n\n0 0 -\nx 0 -\n", "input script line 4: bad frame 'x'"},
        {"0 4 -\n", "input script line 1: bad channel '4' (0-3)"},
        {"0 0 A+Q\n", "input script line 1: unknown button 'Q'"},
        {"0 0 A+\n", "input script line 1: unknown button ''"},
        {"0 0 - stick 1.5 0\n", "input script line 1: 'stick' needs X Y between -1 and 1"},
        {"0 0 - stick 0\n", "input script line 1: 'stick' needs X Y between -1 and 1"},
        {"0 0 - pointer 1 nan\n", "input script line 1: 'pointer' needs X Y in pixels or 'off'"},
        {"0 0 - ext wiimote\n", "input script line 1: 'ext' needs core, nunchuk or classic"},
        {"0 0 - jump\n", "input script line 1: unexpected 'jump'"},
        {"5 0 -\n4 0 -\n", "input script line 2: frame 4 is before the previous line's"},
        {"0 0 - connect disconnect\n", "input script line 1: repeated connect/disconnect"},
        {"0 0 - accel 1 2\n", "input script line 1: 'accel' needs X Y Z between -8 and 8 g"},
        {"0 0 - accel 9 0 0\n", "input script line 1: 'accel' needs X Y Z between -8 and 8 g"},
        {"0 0 - accel 0 0 0 accel 1 1 1\n", "input script line 1: repeated 'accel'"},
    };
    for (const auto& c : cases) EXPECT_EQ(load(c.text), c.error) << c.text;
    // The accepting counterpart: every option here is valid on one line, stick values of exactly
    // -1 and 1 are within range, and a comment may follow the options.
    EXPECT_EQ(load("0 0 A+B+1+2+MINUS+PLUS+HOME+UP+DOWN+LEFT+RIGHT+C+Z+X+Y+L+R+ZL+ZR stick -1 1 "
                   "cstick 0.5 -0.5 pointer 10 20 ext classic connect lowbat # all of it\n"),
              "");
}

// A line longer than the bound is refused with its number, whether it comes as text or from a
// file that never ends a line (reading stops at the bound rather than filling memory).
TEST_F(InputScript, OverlongLinesAreRefusedWithTheirNumber) {
    // The prefix is 8 characters, so this line is 8 over the bound. Being mostly comment does not
    // excuse it.
    const std::string longComment = "0 0 A # " + std::string(HOST_INPUT_LINE_MAX, 'x') + "\n";
    EXPECT_EQ(load("0 0 -\n# c\n" + longComment), "input script line 3: longer than 4096 characters");
    // 8 characters of prefix plus HOST_INPUT_LINE_MAX - 8 make exactly the bound, so the newline
    // is not counted.
    EXPECT_EQ(load("0 0 - # " + std::string(HOST_INPUT_LINE_MAX - 8, 'x') + "\n"), "");  // exactly the bound
    // An endless line of zero bytes (as /dev/zero gives).
    struct Zeros : std::streambuf {
        char buf[512] = {};
        size_t served = 0;
        // Hands out the same 512 bytes on every refill and never reports the end, so only the
        // reader's own bound can stop it. The return value must be the first character of the new
        // buffer, here 0, which is distinct from end of file.
        int_type underflow() override {
            served += sizeof buf;
            setg(buf, buf, buf + sizeof buf);
            return 0;
        }
    } zeros;
    std::istream endless(&zeros);
    std::string text, err;
    EXPECT_FALSE(hostInputReadScript(endless, &text, &err));
    EXPECT_EQ(err, "input script line 1: longer than 4096 characters");
    // One buffer of slack: the reader has to see a character past the bound to know the line is
    // too long, and that character comes with a whole refill. With a bound of 4096, eight refills
    // reach it and a ninth passes it, 4608 bytes in all.
    EXPECT_LE(zeros.served, HOST_INPUT_LINE_MAX + 512);
    // Random bytes (as /dev/urandom gives) stop at their first line, which is shown without its bytes.
    std::istringstream noise(std::string("\x01\xFF\x9B[2J 0 A\n") + std::string(100000, '\x07'));
    EXPECT_FALSE(hostInputReadScript(noise, &text, &err));
    EXPECT_EQ(err, "input script line 1: bad frame '\\x01\\xFF\\x9B[2J'");
    // An endless stream of sound lines stops at the script's bound.
    struct Comments : std::streambuf {
        // 4002 bytes with the newline, so each line passes the line bound and only the total can
        // be refused.
        std::string line = "#" + std::string(4000, 'c') + "\n";
        size_t served = 0;
        int_type underflow() override {
            served += line.size();
            setg(line.data(), line.data(), line.data() + line.size());
            return '#';
        }
    } comments;
    std::istream many(&comments);
    EXPECT_FALSE(hostInputReadScript(many, &text, &err));
    EXPECT_NE(err.find("the script is longer than 16777216 bytes"), std::string::npos) << err;
    // The slack covers about two of these lines. For 16777216 bytes the reader needs 4193 lines,
    // or 16780386 bytes, which is 3170 over.
    EXPECT_LE(comments.served, HOST_INPUT_SCRIPT_MAX + 8192);
    // Sound lines of a file come through whole, the last one without its newline too.
    std::istringstream file("0 0 A\n\n5 0 -");
    ASSERT_TRUE(hostInputReadScript(file, &text, &err)) << err;
    EXPECT_EQ(text, "0 0 A\n\n5 0 -");
}

// Each channel holds its last line until its own next one, and a new line replaces the whole state
// rather than adding to it. Two lines may share a frame when they are for different channels.
TEST_F(InputScript, LinesTakeEffectOnTheirFrameAndHold) {
    ASSERT_EQ(load("0 0 - ext core\n"
                   "3 0 A+RIGHT pointer 620 90\n"
                   "3 1 B ext nunchuk stick 0.5 -1\n"
                   "6 0 -\n"
                   "8 1 - disconnect\n"),
              "");
    hostInputBeginFrame(0);
    EXPECT_TRUE(WPADHostGetState(0).connected);
    EXPECT_EQ(WPADHostGetState(0).ext, WPAD_DEV_CORE);
    // Channel 1 has no line before frame 3, so it is still unconnected. Its line there connects it
    // without the word `connect`.
    EXPECT_FALSE(WPADHostGetState(1).connected);
    hostInputBeginFrame(2);
    EXPECT_EQ(WPADHostGetState(0).buttons, 0u);
    hostInputBeginFrame(3);
    EXPECT_EQ(WPADHostGetState(0).buttons, (u32)(WPAD_BUTTON_A | WPAD_BUTTON_RIGHT));
    EXPECT_TRUE(WPADHostGetState(1).connected);
    EXPECT_EQ(WPADHostGetState(1).ext, WPAD_DEV_FREESTYLE);
    KPADStatus k;
    // The count is asserted first because k is uninitialised and holds nothing usable unless a
    // sample was written.
    ASSERT_EQ(KPADRead(0, &k, 1), 1);
    EXPECT_EQ(k.wpad_err, WPAD_ERR_NONE);
    EXPECT_EQ(k.hold, (u32)(WPAD_BUTTON_A | WPAD_BUTTON_RIGHT));
    EXPECT_EQ(k.dpd_valid_fg, 2);
    // KPAD positions are relative to the screen's centre. Taking that as 320,240, both values fit
    // 300 pixels to the unit: (620 - 320) / 300 = 1 and (90 - 240) / 300 = -0.5.
    EXPECT_FLOAT_EQ(k.pos.x, 1.0f);
    EXPECT_FLOAT_EQ(k.pos.y, -0.5f);
    ASSERT_EQ(KPADRead(1, &k, 1), 1);
    EXPECT_EQ(k.data_format, WPAD_FMT_FS_ACC_DPD);
    EXPECT_FLOAT_EQ(k.ex_status.fs.stick.x, 0.5f);
    EXPECT_FLOAT_EQ(k.ex_status.fs.stick.y, -1.0f);
    hostInputBeginFrame(5);
    EXPECT_EQ(WPADHostGetState(0).buttons, (u32)(WPAD_BUTTON_A | WPAD_BUTTON_RIGHT));
    hostInputBeginFrame(6);
    EXPECT_EQ(WPADHostGetState(0).buttons, 0u);
    // The line at frame 6 does not name a pointer, so the one from frame 3 is gone. Channel 1
    // keeps its B, since that line was for channel 0 only.
    EXPECT_FALSE(WPADHostGetState(0).pointer);
    EXPECT_EQ(WPADHostGetState(1).buttons, (u32)WPAD_BUTTON_B);
    hostInputBeginFrame(8);
    EXPECT_FALSE(WPADHostGetState(1).connected);
    // A disconnected channel still yields one sample. The caller learns of the loss from wpad_err,
    // not from the count.
    ASSERT_EQ(KPADRead(1, &k, 1), 1);
    EXPECT_EQ(k.wpad_err, WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(k.hold, 0u);
}

// An `after` line: the part before it is pressed until the program reports the text; the rest of
// that part is dropped and the part after it counts from the next frame.
TEST_F(InputScript, AnAfterLineWaitsForTheReportAndCountsOnFromIt) {
    // Frame numbers start again after each `after`, so 0 may follow 100 here although going back
    // within a part is an error. The text is matched anywhere in what is heard, with the spaces
    // around it in the script dropped: " saved " with its last space would not match "saved"
    // followed by a newline.
    ASSERT_EQ(load("0 0 A\n100 0 B\nafter mchg start H:2\n0 0 -\n10 0 RIGHT\nafter  saved \n5 0 UP\n"), "");
    hostInputBeginFrame(0);
    EXPECT_EQ(WPADHostGetState(0).buttons, (u32)WPAD_BUTTON_A);
    hostInputHeard("savetask: saved\n");  // not the text listened for yet
    hostInputHeard("--- mchg start H:0 L:1 ---\n");
    // "H:0" does not match "H:2", so the first part still runs and A is held.
    hostInputBeginFrame(40);
    EXPECT_EQ(WPADHostGetState(0).buttons, (u32)WPAD_BUTTON_A);
    hostInputHeard("--- mchg start H:2 L:29 ---\n");
    // The report came after frame 40 began, so frame 41 is frame 0 of the second part and its
    // first line releases A. RIGHT, at frame 10 of that part, is due at 41 + 10 = 51.
    hostInputBeginFrame(41);  // B of frame 100 is dropped
    EXPECT_EQ(WPADHostGetState(0).buttons, 0u);
    hostInputBeginFrame(50);
    EXPECT_EQ(WPADHostGetState(0).buttons, 0u);
    hostInputBeginFrame(51);
    EXPECT_EQ(WPADHostGetState(0).buttons, (u32)WPAD_BUTTON_RIGHT);
    // The "saved" heard before frame 40 was not remembered: a report counts only while its own
    // `after` line is the one being waited for.
    hostInputBeginFrame(500);
    EXPECT_EQ(WPADHostGetState(0).buttons, (u32)WPAD_BUTTON_RIGHT) << "the last part waits";
    hostInputHeard("savetask: saved\n");
    // Frame 0 of the last part. It has no line until its frame 5, so RIGHT holds through 505 and
    // UP comes at 501 + 5 = 506.
    hostInputBeginFrame(501);
    hostInputBeginFrame(505);
    EXPECT_EQ(WPADHostGetState(0).buttons, (u32)WPAD_BUTTON_RIGHT);
    hostInputBeginFrame(506);
    EXPECT_EQ(WPADHostGetState(0).buttons, (u32)WPAD_BUTTON_UP);
    EXPECT_EQ(load("0 0 A\nafter   \n"), "input script line 2: 'after' needs the text waited for");
}

TEST_F(InputScript, AccelerationSwingsTheRemoteUntilTheNextLine) {
    ASSERT_EQ(load("0 0 - accel 2 -1.5 0\n"
                   "2 0 -\n"),
              "");
    hostInputBeginFrame(0);
    KPADStatus k;
    ASSERT_EQ(KPADRead(0, &k, 1), 1);
    EXPECT_FLOAT_EQ(k.acc.x, 2.0f);
    EXPECT_FLOAT_EQ(k.acc.y, -1.5f);
    // acc_value is the length of the vector: the square root of 2² + 1.5² is 2.5.
    EXPECT_FLOAT_EQ(k.acc_value, 2.5f);
    hostInputBeginFrame(2);  // a line without accel: the remote is at rest again
    ASSERT_EQ(KPADRead(0, &k, 1), 1);
    // At rest the remote reports 1 g along negative y, not zero, so the length is 1.
    EXPECT_FLOAT_EQ(k.acc.y, -1.0f);
    EXPECT_FLOAT_EQ(k.acc_value, 1.0f);
}

TEST_F(InputScript, ClassicNamesGoToTheClassicController) {
    ASSERT_EQ(load("0 0 A+X+ZR+HOME+1 ext classic cstick 1 0\n"), "");
    hostInputBeginFrame(0);
    const WPADHostState& s = WPADHostGetState(0);
    // With the classic extension, names found on that controller go to cl_buttons. HOME exists on
    // both and is set only there, while 1 has no classic counterpart and stays in buttons, which
    // must hold nothing else.
    EXPECT_EQ(s.cl_buttons, (u32)(WPAD_CL_BUTTON_A | WPAD_CL_BUTTON_X | WPAD_CL_TRIGGER_ZR | WPAD_CL_BUTTON_HOME));
    EXPECT_EQ(s.buttons, (u32)WPAD_BUTTON_1);
    KPADStatus k;
    KPADRead(0, &k, 1);
    EXPECT_EQ(k.dev_type, WPAD_DEV_CLASSIC);
    EXPECT_EQ(k.data_format, WPAD_FMT_CLASSIC_ACC_DPD);
    EXPECT_FLOAT_EQ(k.ex_status.cl.rstick.x, 1.0f);
}

int g_power_calls = 0;
void countPower() { g_power_calls++; }

TEST_F(InputScript, ConnectionCallbacksAndPowerRequest) {
    // Static because the callbacks are lambdas without captures, which can still reach static
    // locals. Statics outlive a run of the test, hence the counters being zeroed below.
    static int connects = 0, disconnects = 0, ext = -9;
    connects = disconnects = 0;
    KPADSetConnectCallback(2, [](s32 chan, s32 reason) {
        if (reason == 0) {
            connects++;
            // The extension callback is set from inside the connect callback, so the extension
            // must be reported after the connection for ext to change.
            WPADSetExtensionCallback(chan, [](s32, s32 type) { ext = type; });
        } else {
            disconnects++;
        }
    });
    ASSERT_EQ(load("1 2 - ext classic\n2 2 - disconnect\n"), "");
    hostInputBeginFrame(1);
    // Several polls give callbacks that wait for OSHostPoll their turn, including the one
    // registered only during the connect callback. The exact counts also show that nothing is
    // reported twice.
    for (int i = 0; i < 4; i++) OSHostPoll();
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(ext, (int)WPAD_DEV_CLASSIC);
    hostInputBeginFrame(2);
    for (int i = 0; i < 4; i++) OSHostPoll();
    EXPECT_EQ(disconnects, 1);
    u32 type = 0;
    EXPECT_EQ(WPADProbe(2, &type), WPAD_ERR_NO_CONTROLLER);
    // The callbacks are cleared so that later connections on channel 2 do not run these lambdas.
    KPADSetConnectCallback(2, nullptr);
    WPADSetExtensionCallback(2, nullptr);

    OSPowerCallback old = OSSetPowerCallback(countPower);
    g_power_calls = 0;
    hostInputRequestPower();
    for (int i = 0; i < 4; i++) OSHostPoll();
    // One request gives one call, even over four polls.
    EXPECT_EQ(g_power_calls, 1);
    OSSetPowerCallback(old);
}

// The picture is scaled to fit the window and centred, and positions on the bars are outside. At
// 1000x480 each bar is (1000 - 640) / 2 = 180 wide, so x 180 maps to 0, and 820 = 180 + 640 is
// already outside because the far edge is excluded. In wide mode the picture is 16:9 but still
// maps onto 640 screen pixels across.
TEST(InputMouse, WindowPositionsIntoScreenPixels) {
    struct {
        int ww, wh;
        bool wide;
        f32 wx, wy;
        bool inside;
        f32 sx, sy;
    } cases[] = {
        {640, 480, false, 320, 240, true, 320, 240},
        {640, 480, false, 0, 0, true, 0, 0},
        {1280, 960, false, 640, 480, true, 320, 240},   // doubled
        {1280, 960, false, 1279, 959, true, 639.5f, 479.5f},
        {1000, 480, false, 180, 0, true, 0, 0},         // bars left and right
        {1000, 480, false, 100, 100, false, 0, 0},      // on a bar
        {1000, 480, false, 820, 240, false, 0, 0},
        {640, 600, false, 320, 60, true, 320, 0},       // bars above and below
        {640, 600, false, 320, 30, false, 0, 0},
        {854, 480, true, 427, 240, true, 320, 240},     // 16:9
        {0, 0, false, 0, 0, false, 0, 0},               // no window size
    };
    for (const auto& c : cases) {
        // -1 is not an expected result in any row, so an output left unwritten fails the
        // comparison.
        f32 sx = -1, sy = -1;
        bool in = hostInputWindowToScreen(c.ww, c.wh, c.wide, c.wx, c.wy, &sx, &sy);
        EXPECT_EQ(in, c.inside) << c.ww << "x" << c.wh << " at " << c.wx << "," << c.wy;
        // Rows that are outside carry 0, 0 only as filler, so coordinates are compared only when
        // both sides agree the point is inside.
        if (in && c.inside) {
            EXPECT_NEAR(sx, c.sx, 0.01f) << c.ww << "x" << c.wh;
            EXPECT_NEAR(sy, c.sy, 0.01f) << c.ww << "x" << c.wh;
        }
    }
}

TEST(InputKeys, KeyMapListsTheButtons) {
    // The help is searched for fixed phrases, so its layout may change freely but these words may
    // not.
    std::string help = hostInputKeyHelp();
    for (const char* s : {"HOME", "Nunchuk C", "Classic ZR", "pointer", "--remote"})
        EXPECT_NE(help.find(s), std::string::npos) << s;
    // the mouse says what follows it: the HOME menu and a coach's pointer, not the menus' cursors
    for (const char* s : {"HOME menu's cursor", "coach's or manager's pointer", "hand cursors move with the arrows"})
        EXPECT_NE(help.find(s), std::string::npos) << s;
}

}  // namespace
