// Wii Remote memory pump: tracks which channels have a remote. No remote-memory work is queued
// here (the game's own goes through the pad memory task), so the write query stays false unless a
// transfer is marked running.
#include "library/wii_pad_flash.h"
#include "platform/wpad/wpad.h"

u8 ConnectFlag[4];
static s32 CBResult[4];

void WPFlash_Init() {
    for (int c = 0; c < 4; c++) {
        ConnectFlag[c] = 0;
        CBResult[c] = 0;
    }
}

void WPFlash_Exec() {
    for (int c = 0; c < 4; c++) {
        u32 type;
        if (WPADProbe(c, &type) == WPAD_ERR_NO_CONTROLLER) ConnectFlag[c] |= WPFLASH_NO_REMOTE;
        else ConnectFlag[c] &= u8(~WPFLASH_NO_REMOTE);
    }
}

bool WPFlash_IsWriteAccess() {
    for (int c = 0; c < 4; c++)
        if (ConnectFlag[c] & (WPFLASH_WRITE_REQ | WPFLASH_WRITE_RUN | WPFLASH_WRITE_DONE)) return true;
    return false;
}

void WPFlash_WPADCallback(long channel, long result) {
    if (channel < 0 || channel > 3) return;
    CBResult[channel] = s32(result);
    if (ConnectFlag[channel] & WPFLASH_WRITE_RUN)
        ConnectFlag[channel] = u8((ConnectFlag[channel] & ~WPFLASH_WRITE_RUN) | WPFLASH_WRITE_DONE);
}
