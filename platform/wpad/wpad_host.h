// Host side of the WPAD stand-in: what the input source feeds in and what tests read out.
#pragma once
#include <string>
#include "platform/types.h"
#include "platform/wpad/wpad.h"

// The physical state of one channel's controller.
struct WPADHostState {
    bool connected = false;
    u32 ext = WPAD_DEV_FREESTYLE;  // WPAD_DEV_CORE, _FREESTYLE or _CLASSIC
    u32 buttons = 0;               // WPAD_BUTTON_*
    u32 cl_buttons = 0;            // WPAD_CL_* (Classic Controller)
    f32 stick[2] = {0, 0};         // Nunchuk stick or Classic left stick, -1..1, y up
    f32 cstick[2] = {0, 0};        // Classic right stick
    bool pointer = false;          // pointing at the screen
    f32 px = 320, py = 240;        // pointer in screen pixels
    f32 acc[3] = {0, -1, 0};       // the remote's acceleration in g (at rest: gravity only)
    bool lowbat = false;
};

// Sets a channel's state; a change of connection or extension is reported through the
// callbacks at the next scheduling point (connect first, then the extension).
void WPADHostSetState(s32 chan, const WPADHostState& state);
const WPADHostState& WPADHostGetState(s32 chan);

// Rumble: the motor state last commanded and the number of WPADControlMotor calls.
u32 WPADHostMotor(s32 chan);
u32 WPADHostMotorCommands(s32 chan);
// The console's rumble setting (WPADIsMotorEnabled).
void WPADHostSetMotorEnabled(bool on);

// Forget every channel and callback (tests).
void WPADHostReset();

// The host file that holds a channel's remote memory.
std::string WPADHostGameDataPath(s32 chan);
