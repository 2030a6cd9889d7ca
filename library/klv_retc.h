// Drawing order table and render-state cache: 2D primitives are queued as packets into layers of
// the frame's packet buffer and drawn layer by layer at fixed points of the frame.
#pragma once
#include "platform/types.h"

constexpr int KLV_OT_LAYERS = 4128;
constexpr u32 klv_pktbf_sz = 1572864;  // packet buffer, two halves

// Packet types of the table.
enum {
    OTP_SPR0 = 1,  // sprite batch
    OTP_SPR1 = 2,  // polygon
    OTP_LINE = 3,  // line
    OTP_BOXL = 4,  // outline of a polygon
    OTP_FUNC = 5,  // caller procedure
};

// Packet header, at a 4-byte boundary of the packet buffer; the payload starts at the first
// 32-byte boundary after it.
struct OT_TAG {
    s32 type;
    u32 payload;  // address of the payload
    u32 next;     // next packet of the same layer (0 = end)
};
static_assert(sizeof(OT_TAG) == 12);

// One layer: the first packet (0 = empty) and a word that is only cleared.
struct OT_LAYER {
    u32 first;
    u32 pad;
};
static_assert(sizeof(OT_LAYER) == 8);

// Payload of a caller procedure packet.
struct OT_FUNC {
    void (*func)(void*);
    void* arg;
};

// Draw procedures of packet types 1 to 4, in type order (the sprite module's).
extern void (*otp_exec[4])(void* payload);

// Reserves a packet with `size` payload bytes in `layer`; null when the half is full.
OT_TAG* entry_ottag(int layer, u32 type, int size);
// Queues a copy of *f as a caller procedure in `layer`; nothing when it does not fit.
void klvSetOTFunc(int layer, OT_FUNC* f);
// Draws layers first .. end-1 and empties them.
void render_ot(int first, int end);
// A layer filled other than by entry_ottag (put back as it was) is walked and emptied again.
void klvMarkOTLayer(int layer);
// Layer for a view depth: the far plane low, the near plane at 4086.
int klvZtoOT(float z);

// Points the table at its packet buffer half for the frame count, empties every layer and
// forgets the render-state cache (start-up and the end of every frame).
void klvResetOT();

// Render-state cache. Each setter returns at once when the request equals the cached value.
void klvResetRenderFlag();
void wiiSetStateZcmp(s8 on);
void wiiSetStatePjMtx(s8 mode);
void wiiSetStateTex(s16 tex);
void wiiSetStateTev(s8 mode);
void wiiSetStateSemi(s8 mode);
void wiiSetStateVtxFmt(s16 fmt);
void wiiSetStateLighting(s8 mode);
void wiiSetStateFog(s8 on);
void wiiSetStateCull(s8 on);
void wiiSetStateClip(s8 on);
