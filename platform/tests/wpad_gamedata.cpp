// Wii Remote game data: one file per channel, results of reads and writes, injected faults.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "platform/host/faults.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"
#include "platform/wpad/wpad.h"
#include "platform/wpad/wpad_host.h"

namespace {

// Result of the last callback and the number of callbacks so far; cb writes both and wait reads
// them.
s32 g_res;
int g_n;
void cb(s32, s32 r) {
    g_res = r;
    g_n++;
}
s32 wait(s32 issued) {
    // A call refused at once brings no callback to wait for, so its own code is the result.
    if (issued != WPAD_ERR_NONE) return issued;
    // The count shows that a callback came even when it brings the same result as the one before.
    int before = g_n;
    for (int i = 0; i < 100 && g_n == before; i++) OSHostPoll();
    return g_res;
}

TEST(WpadGameData, ReadWriteAndResults) {
    char tmpl[] = "/tmp/wpadgdXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    NANDHostSetRoot(tmpl);
    hostFaultsClearAll();
    WPADHostReset();
    WPADHostState on;
    on.connected = true;
    WPADHostSetState(0, on);
    const u16 title[] = {u'T', u'1', 0}, other[] = {u'T', u'2', 0};
    WPADSetGameTitleUtf16(title);
    u8 buf[16] = {}, back[16];
    // The bytes run from 1 to 16, so none equals the zeros of the write that is made to fail
    // below.
    for (int i = 0; i < 16; i++) buf[i] = u8(i + 1);
    // Only channel 0 was connected after the reset.
    EXPECT_EQ(wait(WPADReadGameData(1, back, 16, 0, cb)), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(wait(WPADReadGameData(0, back, 16, 0, cb)), WPAD_ERR_NOT_FOUND) << "nothing stored yet";
    EXPECT_EQ(wait(WPADWriteGameData(0, buf, 16, 0, cb)), WPAD_ERR_NONE);
    EXPECT_EQ(wait(WPADReadGameData(0, back, 16, 0, cb)), WPAD_ERR_NONE);
    EXPECT_EQ(std::memcmp(buf, back, 16), 0);
    WPADSetGameTitleUtf16(other);
    EXPECT_EQ(wait(WPADReadGameData(0, back, 16, 0, cb)), WPAD_ERR_BADVALUE) << "another title's data";
    WPADSetGameTitleUtf16(title);
    // The last read below expects success again, so this fault has to be used up by a single read.
    hostFaultSet("wpad.gamedata.read", WPAD_ERR_BUSY, 1);
    EXPECT_EQ(wait(WPADReadGameData(0, back, 16, 0, cb)), WPAD_ERR_BUSY);
    hostFaultSet("wpad.gamedata.write", WPAD_ERR_TRANSFER, 1);
    u8 zero[16] = {};
    EXPECT_EQ(wait(WPADWriteGameData(0, zero, 16, 0, cb)), WPAD_ERR_TRANSFER);
    EXPECT_EQ(wait(WPADReadGameData(0, back, 16, 0, cb)), WPAD_ERR_NONE);
    EXPECT_EQ(std::memcmp(buf, back, 16), 0) << "a failed write changes nothing";
    // 4032 - 8 + 16 = 4040 runs past the end of the memory; the call itself refuses it, hence no
    // wait.
    EXPECT_EQ(WPADWriteGameData(0, buf, 16, WPAD_GAMEDATA_SIZE - 8, cb), WPAD_ERR_INVALID);
    WPADHostReset();
    std::system((std::string("rm -rf ") + tmpl).c_str());
}

} // namespace
