// 2D sprites, polygons and lines: requests are copied into the frame's packet buffer and queued
// into the drawing order table; the draw procedures stream them when the table is drawn.
#pragma once
#include "platform/types.h"

struct OT_TAG;

// Sprite attribute bits.
enum : u32 {
    SPR_SEMI1 = 0x1,      // alpha blend without depth write
    SPR_SEMI2 = 0x2,      // additive
    SPR_SEMI3 = 0x4,      // subtractive
    SPR_SEMI6 = 0x8,      // multiplicative
    SPR_SUBPIXEL = 0x40,  // positions already in 1/16 pixel
    SPR_FREE_POS = 0x80,  // four free corners
    SPR_FREE_UV = 0x100,  // four free texture corners
    SPR_COL4 = 0x200,     // four corner colours
    SPR_WIDE = 0x2000,    // laid out for the 852-pixel screen
};

// One sprite as the caller fills it.
struct PRIM_SPR {
    u32 col;           // 0xAARRGGBB
    u32 attr;
    s16 tex;           // slot + 2048 x palette bank, 9000-9003, or negative = untextured
    s16 layer;
    s16 pos[4][2];     // rectangle: x, y, w, h; four-corner form: corners 0-3
    s16 uv[4][2];      // 1/16 texel; rectangle: u, v, w, h; four-corner form: corners 0-3
    u32 col4[4];       // with SPR_COL4
};
static_assert(sizeof(PRIM_SPR) == 60);

// Payload of a sprite packet: one batch.
struct ENTRY_INFO {
    s32 w, h;   // texture size in texels
    s16 tex;    // -1 none
    s16 count;  // sprites
    u8 semi;    // blend mode 0, 1, 2, 3 or 6
    u32 prm;    // address of the first ENTRY_PRM
};
static_assert(sizeof(ENTRY_INFO) == 20);

// One prepared sprite.
struct ENTRY_PRM {
    f32 uv[4][2];  // normalised
    f32 xy[4][2];  // screen pixels
    u32 col[4];    // 0xAARRGGBB
};
static_assert(sizeof(ENTRY_PRM) == 80);

// Polygon and line attribute bits.
enum : u16 {
    POL_SEMI1 = 0x1,
    POL_SEMI2 = 0x2,
    POL_SEMI3 = 0x4,
    POL_LAYER = 0x20,    // the next field is a layer, not a depth
    POL_FREE_UV = 0x100,
    POL_CULL = 0x800,    // cull front faces
};

// One polygon or line as the caller fills it.
struct PRIM_POL {
    u16 attr;
    s16 tex;        // slot or negative; lines are untextured
    union {
        s32 layer;  // with POL_LAYER
        f32 z;      // view depth
    };
    u32 col[4];     // 0xAARRGGBB per vertex
    f32 vtx[4][3];  // library frame: x, y on the ground, z up
    s16 uv[4][2];   // 1/16 texel; without POL_FREE_UV: u, v, w, h
};
static_assert(sizeof(PRIM_POL) == 88);

// The open sprite batch.
struct SPR_BATCH {
    s32 count;    // 0 = none open
    s32 layer;
    OT_TAG* pkt;
    u32 next;     // where the next ENTRY_PRM goes
    s16 tex;
    u16 semi;     // attribute & 0xF
};
extern SPR_BATCH g_spb;

void klvSetSprt(PRIM_SPR* spr);
void klvSetSprtM(PRIM_SPR* spr);
void klvSetSprtMend();
void klvSetPoly(PRIM_POL* pol);
void klvSetLine(PRIM_POL* pol);

void OTP_SPR0_proc(void* payload);
void OTP_SPR1_proc(void* payload);
void OTP_LINE_proc(void* payload);
void OTP_BOXL_proc(void* payload);
