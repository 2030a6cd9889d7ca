// Requests only set bits; the once-per-frame check leaves the game when nothing may be cut short.
#include "library/wii_reset.h"

#include "app/appli.h"
#include "library/HBMenu.h"
#include "library/klv_work.h"
#include "library/movie.h"
#include "library/wii_debug.h"
#include "library/wii_flash.h"
#include "library/wii_pad.h"
#include "library/wii_pad_flash.h"
#include "library/wii_sound.h"
#include "platform/os/os.h"
#include "platform/pad/pad.h"
#include "platform/vi/vi.h"

namespace {

// Clears the requests but keeps the hold-off bit.
void clearRequests() { wiiwk.reset_req &= 0xE0; }

}  // namespace

// Interrupt context: only OR a bit in.
void power_cb_func() { wiiwk.reset_req |= WII_REQ_POWER; }
void reset_cb_func() { wiiwk.reset_req |= WII_REQ_RESET; }
void wiiGotoDataManager() { wiiwk.reset_req |= WII_REQ_DATAMGR; }

void wiiResetEnable(bool enable) {
    if (enable) wiiwk.reset_req &= (u8)~WII_REQ_HOLD;
    else wiiwk.reset_req |= WII_REQ_HOLD;
}

int wiiCheckReqReset() { return (wiiwk.reset_req & WII_REQ_ANY) ? 1 : 0; }

void wiiResetChk() {
    // A disc error overrides the hold-off.
    if ((wiiwk.reset_req & WII_REQ_HOLD) && klvwk.disc_err == 0) return;
    if (Flash_IsAccess() || WPFlash_IsWriteAccess()) return;
    u8 req = wiiwk.reset_req;
    wiiwk.reset_last = req;
    if (req & WII_REQ_POWER) {
        cprintf("***** POWEROFF *****\n");
        clearRequests();
        wiiExit(WII_EXIT_POWER);
    }
    if (req & WII_REQ_MENU) {
        cprintf("***** WII MENU *****\n");
        clearRequests();
        wiiExit(WII_EXIT_MENU);
    }
    if (req & WII_REQ_RESET) {
        cprintf("***** RESET *****\n");
        clearRequests();
        wiiExit(WII_EXIT_RESET);
    }
    if (req & WII_REQ_DATAMGR) wiiExit(WII_EXIT_DATAMGR);
}

void wiiExit(int kind, int) {
    if (Movie_IsPlay()) Movie_Stop();
    HBMenu_CleanupData();
    wiiVibAllStop();
    wiiSndFinish1();
    VISetBlack(TRUE);
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();
    if (kind == WII_EXIT_RESET) PADRecalibrate(PAD_CHAN0_BIT | PAD_CHAN1_BIT | PAD_CHAN2_BIT | PAD_CHAN3_BIT);
    wiiSndFinish2();
    appExit();
    switch (kind) {
    case WII_EXIT_POWER: OSShutdownSystem();
    case WII_EXIT_RESET: OSRestart(0);
    case WII_EXIT_MENU: OSReturnToMenu();
    case WII_EXIT_DATAMGR: OSReturnToDataManager();
    default: break;
    }
    // An unknown kind would leave the program spinning with a black screen; stop it instead.
    OSPanic("wii_reset", __LINE__, "wiiExit: unknown exit kind %d\n", kind);
}
