// Helpers for drawing small scenes through the graphics stand-in and reading the EFB back.
#pragma once
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include <cmath>
#include <vector>

#include "platform/mtx/mtx.h"

namespace gxtest {

// A 640x456 screen in pixels: orthographic projection, full viewport and scissor, identity position matrix.
inline void setScreen(f32 far = 1) {
    Mtx44 p;
    C_MTXOrtho(p, 0, 456, 0, 640, 0, far);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, 640, 456, 0, 1);
    GXSetScissor(0, 0, 640, 456);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

// Position + colour vertices, one colour channel from the vertex, one TEV stage passing the colour.
inline void passVertexColour() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

// A 640x456 screen in pixels, position + colour vertices, one colour channel from the vertex,
// one TEV stage passing the colour, no blending, no depth test.
inline void setup2D() {
    GXHostReset();
    setScreen();
    passVertexColour();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_TRUE);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
}

// Position + texture coordinate vertices, texture map 0 through coordinate 0 replacing the colour.
inline void setTexturedState() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumIndStages(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
}

inline void fillEfb(u32 rgba) {
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) GXHostSetEfbColor(x, y, rgba);
}

// A quad at depth 0 with texture coordinates 0..1 over it.
inline void texQuad(f32 x, f32 y, f32 w, f32 h) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x, y, 0); GXTexCoord2f32(0, 0);
    GXPosition3f32(x + w, y, 0); GXTexCoord2f32(1, 0);
    GXPosition3f32(x + w, y + h, 0); GXTexCoord2f32(1, 1);
    GXPosition3f32(x, y + h, 0); GXTexCoord2f32(0, 1);
    GXEnd();
}

inline void quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, u32 rgba) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x0, y0, z); GXColor1u32(rgba);
    GXPosition3f32(x1, y0, z); GXColor1u32(rgba);
    GXPosition3f32(x1, y1, z); GXColor1u32(rgba);
    GXPosition3f32(x0, y1, z); GXColor1u32(rgba);
    GXEnd();
}

// Lit, vertex-coloured triangles through two TEV stages, depth tested: the graphics benchmarks' frame.
inline void setLitTriangleState() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXLightObj lt;
    GXInitLightPos(&lt, 1000, 1000, 10000);
    GXInitLightColor(&lt, GXColor{255, 240, 220, 255});
    GXInitLightAttn(&lt, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&lt, GX_LIGHT0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{40, 40, 40, 255});
    GXSetNumTexGens(0);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColor(GX_TEVREG0, GXColor{200, 220, 255, 255});
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetCullMode(GX_CULL_NONE);
}

// The graphics benchmarks' frame: 5,000 lit, Gouraud-shaded triangles with three layers of overdraw
// over 640x456 (each covers about 3 * 640 * 456 / 5000 = 175 pixels), always the same ones.
struct LitFrame {
    struct Tri {
        Vec p[3], n[3];
        u32 c[3];
    };
    std::vector<Tri> tris = std::vector<Tri>(5000);
    LitFrame() {
        u32 seed = 7;
        auto frand = [&] {
            seed = seed * 1103515245u + 12345u;
            return (f32)((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        const f32 leg = std::sqrt(2.0f * 175.0f);
        for (Tri& t : tris) {
            const f32 x = frand() * (640 - leg), y = frand() * (456 - leg), z = -1.0f - frand() * 50.0f;
            t.p[0] = {x, y, z}, t.p[1] = {x + leg, y, z}, t.p[2] = {x, y + leg, z};
            for (int k = 0; k < 3; k++) {
                Vec n = {frand() - 0.5f, frand() - 0.5f, 1.0f};
                PSVECNormalize(&n, &t.n[k]);
                t.c[k] = (u32)(frand() * 0xFFFFFF) << 8 | 0xFF;
            }
        }
    }
    // The screen, identity matrices and the lit-triangle state, then the triangles.
    void draw() const {
        setScreen(100);
        Mtx id;
        PSMTXIdentity(id);
        GXLoadNrmMtxImm(id, GX_PNMTX0);
        setLitTriangleState();
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 15000);
        for (const Tri& t : tris)
            for (int k = 0; k < 3; k++) {
                GXPosition3f32(t.p[k].x, t.p[k].y, t.p[k].z);
                GXNormal3f32(t.n[k].x, t.n[k].y, t.n[k].z);
                GXColor1u32(t.c[k]);
            }
        GXEnd();
    }
};

}  // namespace gxtest
