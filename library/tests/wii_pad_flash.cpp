// Wii Remote memory pump: presence per channel; the write query only reports marked transfers.
#include <gtest/gtest.h>
#include "library/wii_pad_flash.h"
#include "platform/wpad/wpad_host.h"

// Runs one presence pass with a remote only on channel 2, then drives channel 1 by hand through
// running, done and cleared, calling the callback directly to finish the transfer.
TEST(WPFlash, PresenceAndWriteQuery) {
    WPADHostReset();
    WPADHostState on;
    on.connected = true;
    WPADHostSetState(2, on);
    WPFlash_Init();
    WPFlash_Exec();
    for (int c = 0; c < 4; c++) EXPECT_EQ(ConnectFlag[c] & WPFLASH_NO_REMOTE, c == 2 ? 0 : WPFLASH_NO_REMOTE) << c;
    EXPECT_FALSE(WPFlash_IsWriteAccess());
    ConnectFlag[1] |= WPFLASH_WRITE_RUN;
    EXPECT_TRUE(WPFlash_IsWriteAccess());
    WPFlash_WPADCallback(1, 0);
    EXPECT_EQ(ConnectFlag[1] & (WPFLASH_WRITE_RUN | WPFLASH_WRITE_DONE), WPFLASH_WRITE_DONE);
    EXPECT_TRUE(WPFlash_IsWriteAccess()) << "finished but not handled";
    // Init must drop the done bit, which alone kept the query true.
    WPFlash_Init();
    EXPECT_FALSE(WPFlash_IsWriteAccess());
    WPADHostReset();
}
