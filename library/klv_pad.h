// Pad records: one uniform record per controller slot, with edges, auto-repeat, stick directions
// and a 64-frame history (klv_pad), filled from the controllers by wii_pad.
#pragma once
#include "platform/types.h"

constexpr int KLV_PAD_MAX = 8;       // slots 0-3 Wii Remotes, 4-7 GameCube ports
constexpr int KLV_PAD_WII_MAX = 4;
constexpr int KLV_PAD_HIST_MAX = 64;

// Pad word bits, the same for every controller type.
enum : u32 {
    PAD_R = 0x2,
    PAD_L = 0x4,
    PAD_A = 0x10,
    PAD_B = 0x20,
    PAD_Y = 0x40,
    PAD_X = 0x80,
    PAD_LEFT = 0x100,
    PAD_RIGHT = 0x200,
    PAD_DOWN = 0x400,
    PAD_UP = 0x800,
    PAD_MINUS = 0x1000,
    PAD_PLUS = 0x2000,
    PAD_ONE = 0x4000,
    PAD_TWO = 0x8000,
    PAD_C = 0x10000,
    PAD_Z = 0x20000,
    PAD_ZL = 0x40000,
    PAD_ZR = 0x80000,
    PAD_DIRS = PAD_LEFT | PAD_RIGHT | PAD_DOWN | PAD_UP,
};

// System byte: HOME is kept out of the pad word.
enum : u8 {
    PAD_SYS_HOME = 0x1,
    PAD_SYS_CL_HOME = 0x2,
};

// Controller kind of a record this frame.
enum : s8 {
    PAD_KIND_NONE = -1,
    PAD_KIND_WII = 0,
    PAD_KIND_NUNCHUK = 1,
    PAD_KIND_CLASSIC = 2,
    PAD_KIND_GC = 3,
};

struct KLV_PAD_HIST {
    u32 held;     // held | stick held
    u32 pressed;  // pressed | stick pressed
    u16 step;     // frame step of that frame
};

struct KLV_PAD {
    s8 kind;
    s8 pos_valid;        // pointer-validity value of the sample
    s8 acc_valid;
    s8 fs_valid;         // Nunchuk stick and acceleration read
    f32 l_ang, l_mag;    // left stick: radians (0 right, +pi/2 up), 0-128
    f32 r_ang, r_mag;    // right stick
    u32 held, pressed, repeat;
    u32 stick_held, stick_pressed, stick_repeat;
    f32 pos_x, pos_y;
    f32 acc[3];
    f32 acc_value, acc_speed;
    f32 fs_acc[3];
    f32 fs_acc_value, fs_acc_speed;
    u8 sys_held, sys_pressed;
    s8 no_dpad_stick;    // the direction pad does not drive the left stick
    s8 dpd_enabled;
    s16 vib_timer[2];    // remaining rumble in frame-step units
    u32 hist_index;
    u32 hist_count;
    KLV_PAD_HIST hist[KLV_PAD_HIST_MAX];
};

// Repeat work: previous words and per-bit timers and thresholds for buttons and stick bits.
struct KLV_PAD_WORK {
    u32 old_held[KLV_PAD_MAX];
    u32 old_stick[KLV_PAD_MAX];
    u32 btn_timer[KLV_PAD_MAX][32];
    u32 btn_thresh[KLV_PAD_MAX][32];
    u32 stick_timer[KLV_PAD_MAX][32];
    u32 stick_thresh[KLV_PAD_MAX][32];
};
static_assert(sizeof(KLV_PAD_WORK) == 4160);

extern KLV_PAD_WORK* g_pPad_wk;

void klvPadInit();
void klvPadInput();
void klvPadInput_sub(int slot);
f32 pad_dig2ana(u32 word);
u32 set_anadig(f32 magnitude, f32 angle);
