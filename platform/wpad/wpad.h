// WPAD: the Wii Remote library of the platform stand-in (connection, extensions, rumble, pointer).
#pragma once
#include "platform/types.h"

constexpr s32 WPAD_MAX_CONTROLLERS = 4;

// Results of the library's calls and callbacks; also the read status of a KPAD sample.
constexpr s32 WPAD_ERR_NONE = 0;
constexpr s32 WPAD_ERR_NO_CONTROLLER = -1;
constexpr s32 WPAD_ERR_BUSY = -2;
constexpr s32 WPAD_ERR_TRANSFER = -3;
constexpr s32 WPAD_ERR_INVALID = -4;
constexpr s32 WPAD_ERR_CORRUPTED = -7;

// Device types (WPADProbe, the extension callback and the sample's device type).
constexpr u32 WPAD_DEV_CORE = 0;
constexpr u32 WPAD_DEV_FREESTYLE = 1;  // Nunchuk
constexpr u32 WPAD_DEV_CLASSIC = 2;
constexpr u32 WPAD_DEV_NOT_FOUND = 253;
constexpr u32 WPAD_DEV_UNKNOWN = 255;

// Data formats of a sample: what it carries besides the core buttons.
enum : u8 {
    WPAD_FMT_CORE = 0,
    WPAD_FMT_CORE_ACC = 1,
    WPAD_FMT_CORE_ACC_DPD = 2,
    WPAD_FMT_FS = 3,
    WPAD_FMT_FS_ACC = 4,
    WPAD_FMT_FS_ACC_DPD = 5,
    WPAD_FMT_CLASSIC = 6,
    WPAD_FMT_CLASSIC_ACC = 7,
    WPAD_FMT_CLASSIC_ACC_DPD = 8,
    WPAD_FMT_OTHER_ACC_DPD = 9,
};

// Wii Remote (and Nunchuk) buttons, in a sample's hold/trig/release words.
enum : u32 {
    WPAD_BUTTON_A = 0x0001,
    WPAD_BUTTON_B = 0x0002,
    WPAD_BUTTON_1 = 0x0004,
    WPAD_BUTTON_2 = 0x0008,
    WPAD_BUTTON_MINUS = 0x0010,
    WPAD_BUTTON_PLUS = 0x0020,
    WPAD_BUTTON_HOME = 0x0040,
    WPAD_BUTTON_UP = 0x0100,
    WPAD_BUTTON_DOWN = 0x0200,
    WPAD_BUTTON_LEFT = 0x0400,
    WPAD_BUTTON_RIGHT = 0x0800,
    WPAD_BUTTON_C = 0x1000,  // Nunchuk
    WPAD_BUTTON_Z = 0x2000,  // Nunchuk
};

// Classic Controller buttons, in the sample's Classic hold/trig/release words.
enum : u32 {
    WPAD_CL_BUTTON_A = 0x0001,
    WPAD_CL_BUTTON_B = 0x0002,
    WPAD_CL_BUTTON_X = 0x0004,
    WPAD_CL_BUTTON_Y = 0x0008,
    WPAD_CL_TRIGGER_L = 0x0010,
    WPAD_CL_TRIGGER_R = 0x0020,
    WPAD_CL_TRIGGER_ZL = 0x0040,
    WPAD_CL_TRIGGER_ZR = 0x0080,
    WPAD_CL_BUTTON_MINUS = 0x0100,
    WPAD_CL_BUTTON_PLUS = 0x0200,
    WPAD_CL_BUTTON_HOME = 0x0400,
    WPAD_CL_BUTTON_UP = 0x1000,
    WPAD_CL_BUTTON_DOWN = 0x2000,
    WPAD_CL_BUTTON_LEFT = 0x4000,
    WPAD_CL_BUTTON_RIGHT = 0x8000,
};

constexpr u32 WPAD_MOTOR_STOP = 0;
constexpr u32 WPAD_MOTOR_RUMBLE = 1;

// Controller information; the game reads only the low-battery flag.
struct WPADInfo {
    BOOL dpd;
    BOOL speaker;
    BOOL attach;
    BOOL lowBat;
    BOOL nearempty;
    u8 battery;  // 0-4
    u8 led;
};

typedef void (*WPADCallback)(s32 chan, s32 result);
typedef void (*WPADConnectCallback)(s32 chan, s32 reason);  // reason 0 connected, -1 disconnected
typedef void (*WPADExtensionCallback)(s32 chan, s32 type);
typedef void* (*WPADAlloc)(u32 size);
typedef u8 (*WPADFree)(void* ptr);

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free);
WPADExtensionCallback WPADSetExtensionCallback(s32 chan, WPADExtensionCallback cb);
// 0 with the device type when a controller is there, -1 (type WPAD_DEV_NOT_FOUND) when not.
s32 WPADProbe(s32 chan, u32* type);
// Fills *info and calls cb(chan, result) at the next scheduling point; -1 when not connected.
s32 WPADGetInfoAsync(s32 chan, WPADInfo* info, WPADCallback cb);
void WPADControlMotor(s32 chan, u32 command);
u8 WPADIsMotorEnabled();  // the console's rumble setting
BOOL WPADIsDpdEnabled(s32 chan);

// Game data in a Wii Remote's own memory (kept in one file per channel under the save root).
// The callback receives 0 when done, -1 without a remote, -2/-3 transient failures, -5 when the
// memory holds another title's data (reads), -6 when it holds no data.
constexpr u32 WPAD_GAMEDATA_SIZE = 0xFC0;
constexpr s32 WPAD_ERR_BADVALUE = -5;
constexpr s32 WPAD_ERR_NOT_FOUND = -6;
s32 WPADSetGameTitleUtf16(const u16* title);
s32 WPADReadGameData(s32 chan, void* buf, u16 len, u16 offset, WPADCallback cb);
s32 WPADWriteGameData(s32 chan, const void* buf, u16 len, u16 offset, WPADCallback cb);
