// Shared helpers of the texture and sprite tests: library start-up pieces and GX drawing.
#pragma once
#include <cstdint>
#include <vector>

#include "library/klv_tex.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/mtx/mtx.h"
#include "platform/tests/gx_scene.h"

namespace textest {

// A texture colour as the GPU expands RGB5A3 to 8 bits per channel, as 0xRRGGBBAA.
inline uint32_t expandRgb5a3(uint16_t v) {
    auto e5 = [](uint32_t x) { return (x << 3) | (x >> 2); };
    if (v & 0x8000) return e5((v >> 10) & 31) << 24 | e5((v >> 5) & 31) << 16 | e5(v & 31) << 8 | 0xFF;
    uint32_t a = (v >> 12) & 7;
    return ((v >> 8) & 15) * 0x11u << 24 | ((v >> 4) & 15) * 0x11u << 16 | (v & 15) * 0x11u << 8 |
           ((a << 5) | (a << 2) | (a >> 1));
}
inline uint32_t rgb(uint32_t rgba) { return rgba >> 8; }

// Draws the texture bound to map 0 as a w x h rectangle at (x, y) of a 640 x 456 EFB, texture colours
// replacing everything, no blending.
inline void drawTexRect(float x, float y, float w, float h, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    gxtest::setScreen();
    gxtest::setTexturedState();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetCullMode(GX_CULL_NONE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x, y, 0);
    GXTexCoord2f32(u0, v0);
    GXPosition3f32(x + w, y, 0);
    GXTexCoord2f32(u1, v0);
    GXPosition3f32(x + w, y + h, 0);
    GXTexCoord2f32(u1, v1);
    GXPosition3f32(x, y + h, 0);
    GXTexCoord2f32(u0, v1);
    GXEnd();
}

inline void clearEfb(uint32_t rgba = 0) { gxtest::fillEfb(rgba); }

}  // namespace textest
