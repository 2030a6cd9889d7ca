// Power, reset, menu and data-manager requests: guards, priority and the exit path.
#include <gtest/gtest.h>

#include <cstring>

#include "library/klv_work.h"
#include "library/wii_flash.h"
#include "library/wii_pad.h"
#include "library/wii_reset.h"
#include "platform/os/os.h"
#include "platform/os/os_host.h"
#include "platform/pad/pad.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_host.h"
#include "platform/wpad/wpad_host.h"

namespace {

// Posts requests through the callbacks or straight into wiiwk.reset_req, runs the per-frame check
// and looks at which exit, if any, it takes. The exit handler throws Exited, so control comes back
// to the test instead of ending the process, and check() turns the caught kind into a number. The
// globals filled by the handler keep the retrace and screen state of that moment. The fixture
// clears the shared work areas before each test and removes the handler after it.
struct Exited {
    OSHostExitKind kind;
};

u32 g_retrace_at_exit = 0;
bool g_black_at_exit = false;
u32 g_black_retraces = 0;  // retraces that showed a black screen
u32 g_black_retraces_at_exit = 0;

void catchExit(OSHostExitKind kind) {
    // The values are taken before the throw, which leaves the exit path at once; the test reads
    // them after its catch.
    g_retrace_at_exit = VIGetRetraceCount();
    g_black_at_exit = VIHostIsBlack();
    g_black_retraces_at_exit = g_black_retraces;
    throw Exited{kind};
}

void countBlack(u32) {
    if (VIHostIsBlack()) g_black_retraces++;
}

class ResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        OSInit();
        VIInit();
        OSHostSetExitHandler(catchExit);
        std::memset(&klvwk, 0, sizeof klvwk);
        wiiwk.reset_req = 0;
        wiiwk.reset_last = 0;
        FlashAction = 0;
        // Has to follow the memset, which would zero it again.
        klvwk.pad_count = 4;
    }
    void TearDown() override {
        OSHostSetExitHandler(nullptr);
        FlashAction = 0;
    }
    // The kind of exit this frame's check takes, or -1 when it stays.
    static int check() {
        try {
            wiiResetChk();
        } catch (const Exited& e) {
            return e.kind;
        }
        return -1;
    }
};

TEST_F(ResetTest, PowerWaitsForTheFlashJob) {
    FlashAction = 1;
    power_cb_func();
    EXPECT_EQ(wiiCheckReqReset(), 1);
    for (int f = 0; f < 3; f++) EXPECT_EQ(check(), -1);
    EXPECT_EQ(wiiwk.reset_req, WII_REQ_POWER);
    // Either nonzero value of FlashAction holds the request back, so the power goes off only once
    // it reads 0.
    FlashAction = 2;  // the next job already requested
    EXPECT_EQ(check(), -1);
    FlashAction = 0;
    EXPECT_EQ(check(), OS_EXIT_POWER_OFF);
    EXPECT_EQ(wiiwk.reset_last, WII_REQ_POWER);
    EXPECT_EQ(wiiwk.reset_req, 0);
}

TEST_F(ResetTest, HeldOffUntilEnabledUnlessADiscErrorShows) {
    wiiResetEnable(false);
    reset_cb_func();
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(check(), -1);
    // Two checks have passed without using up the request, so the hold bit and the reset bit are
    // both still set.
    EXPECT_EQ(wiiwk.reset_req, WII_REQ_HOLD | WII_REQ_RESET);
    wiiResetEnable(true);
    EXPECT_EQ(check(), OS_EXIT_RESTART);
    // One bit per controller channel, counted from the top bit: four channels give 0xF0000000.
    EXPECT_EQ(PADHostLastRecalibrateMask(), 0xF0000000u);

    wiiResetEnable(false);
    power_cb_func();
    EXPECT_EQ(check(), -1);
    klvwk.disc_err = 4;
    FlashAction = 1;  // the disc error does not override a running flash job
    EXPECT_EQ(check(), -1);
    FlashAction = 0;
    EXPECT_EQ(check(), OS_EXIT_POWER_OFF);
    EXPECT_EQ(wiiwk.reset_req, WII_REQ_HOLD);  // the hold-off bit is kept
}

TEST_F(ResetTest, FirstRequestInOrderWins) {
    struct {
        u8 req;
        int exit;
    } cases[] = {
        {WII_REQ_POWER | WII_REQ_RESET, OS_EXIT_POWER_OFF},
        {WII_REQ_POWER | WII_REQ_MENU | WII_REQ_DATAMGR, OS_EXIT_POWER_OFF},
        {WII_REQ_MENU | WII_REQ_RESET, OS_EXIT_MENU},
        {WII_REQ_RESET | WII_REQ_DATAMGR, OS_EXIT_RESTART},
        {WII_REQ_DATAMGR, OS_EXIT_DATA_MANAGER},
        {0, -1},
    };
    for (const auto& c : cases) {
        wiiwk.reset_req = c.req;
        EXPECT_EQ(check(), c.exit) << std::hex << (int)c.req;
        // reset_last takes the whole mask, not just the winner: power plus reset records both bits
        // although only the power exit is taken. The empty request takes no exit, so nothing is
        // compared for it.
        if (c.req) {
            EXPECT_EQ(wiiwk.reset_last, c.req);
        }
    }
    wiiwk.reset_req = 0;
    wiiGotoDataManager();
    EXPECT_EQ(wiiwk.reset_req, WII_REQ_DATAMGR);
    EXPECT_EQ(wiiCheckReqReset(), 1);
    // The hold bit alone does not count as a request.
    wiiwk.reset_req = WII_REQ_HOLD;
    EXPECT_EQ(wiiCheckReqReset(), 0);
}

TEST_F(ResetTest, EachExitEndsTheProcessWithItsCode) {
    // With no handler the exit really ends the process, so EXPECT_EXIT runs each case in a child
    // process. What the child changes in wiiwk does not come back here, and each row sets its own
    // request.
    OSHostSetExitHandler(nullptr);
    struct {
        u8 req;
        int code;
        const char* says;
    } cases[] = {
        {WII_REQ_POWER | WII_REQ_RESET, 0, "exit: power off \\(0\\)"},
        {WII_REQ_RESET, 3, "exit: restart \\(3\\)"},
        {WII_REQ_MENU | WII_REQ_DATAMGR, 4, "exit: return to the menu \\(4\\)"},
        {WII_REQ_DATAMGR, 5, "exit: go to the data manager \\(5\\)"},
    };
    for (const auto& c : cases) {
        wiiwk.reset_req = c.req;
        EXPECT_EXIT(wiiResetChk(), ::testing::ExitedWithCode(c.code), c.says);
    }
    // A kind no caller should pass stops the program instead of hanging on a black screen.
    EXPECT_EXIT(wiiExit(9), ::testing::ExitedWithCode(70), "unknown exit kind 9");
}

TEST_F(ResetTest, ExitStopsRumbleAndWaitsTwoRetraces) {
    WPADHostReset();
    wiiPadResetState();
    WPADHostState s;
    s.connected = true;
    WPADHostSetState(0, s);
    WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
    klvwk.pad[0].vib_timer[0] = 500;
    // A picture is showing when the exit starts.
    VISetBlack(FALSE);
    VIFlush();
    VIWaitForRetrace();
    ASSERT_FALSE(VIHostIsBlack());
    // Zeroed once the picture is up, so that earlier black retraces do not count towards the two
    // needed below.
    g_black_retraces = 0;
    VIRetraceCallback old = VISetPostRetraceCallback(countBlack);
    u32 before = VIGetRetraceCount();
    int kind = -1;
    try {
        wiiExit(WII_EXIT_MENU, 1);
    } catch (const Exited& e) {
        kind = e.kind;
    }
    VISetPostRetraceCallback(old);
    EXPECT_EQ(kind, OS_EXIT_MENU);
    // The unsigned difference stays right even if the retrace counter wraps in between.
    EXPECT_GE(g_retrace_at_exit - before, 2u);
    EXPECT_TRUE(g_black_at_exit);
    EXPECT_GE(g_black_retraces_at_exit, 2u);  // black for two retraces before the system call
    EXPECT_EQ(WPADHostMotor(0), WPAD_MOTOR_STOP);
    EXPECT_EQ(klvwk.pad[0].vib_timer[0], 0);
}

}  // namespace
