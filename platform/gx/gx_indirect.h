// Indirect texturing of the graphics stand-in.
//
// Indirect stage n reads its map through coordinate c (divided by 2^scale). A TEV stage using it
// offsets its own coordinate, in texels, by the matrix times the indirect texel's (s, t, u) =
// (alpha, blue, green) values, scaled by 2^scaleExp; wrap GX_ITW_0 replaces the stage's own
// coordinate by 0 first. 8-bit indirect values, no bias, no add of the previous stage's offset.
//
// Also here, what the depth texture and the pixel format switch do:
// - GXSetZTexture: the last TEV stage's texel (Z24X8, Z16 or Z8) replaces the pixel's depth or is
//   added to it, plus bias. A depth compare before texturing still tests the drawn depth, and
//   perspective fog reads the eye distance back from the new depth through its near and far.
// - GXSetPixelFmt between GX_PF_RGB8_Z24 and GX_PF_RGBA6_Z24 keeps the stored 24 colour bits and
//   reads them in the new layout (R8 G8 B8 <-> R6 G6 B6 A6).
#pragma once
#include "platform/gx/gx.h"

enum GXIndTexFormat { GX_ITF_8 = 0, GX_ITF_5, GX_ITF_4, GX_ITF_3, GX_MAX_ITFORMAT };
enum GXIndTexBiasSel {
    GX_ITB_NONE = 0, GX_ITB_S, GX_ITB_T, GX_ITB_ST, GX_ITB_U, GX_ITB_SU, GX_ITB_TU, GX_ITB_STU, GX_MAX_ITBIAS
};
enum GXIndTexMtxID {
    GX_ITM_OFF = 0, GX_ITM_0, GX_ITM_1, GX_ITM_2,
    GX_ITM_S0 = 5, GX_ITM_S1, GX_ITM_S2, GX_ITM_T0 = 9, GX_ITM_T1, GX_ITM_T2
};
enum GXIndTexWrap { GX_ITW_OFF = 0, GX_ITW_256, GX_ITW_128, GX_ITW_64, GX_ITW_32, GX_ITW_16, GX_ITW_0, GX_MAX_ITWRAP };
enum GXIndTexAlphaSel { GX_ITBA_OFF = 0, GX_ITBA_S, GX_ITBA_T, GX_ITBA_U, GX_MAX_ITBALPHA };
enum GXIndTexScale {
    GX_ITS_1 = 0, GX_ITS_2, GX_ITS_4, GX_ITS_8, GX_ITS_16, GX_ITS_32, GX_ITS_64, GX_ITS_128, GX_ITS_256, GX_MAX_ITSCALE
};

void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT);
void GXSetIndTexMtx(GXIndTexMtxID id, const f32 offset[2][3], s8 scaleExp);
void GXSetTevIndirect(GXTevStageID tevStage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID mtx, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev, GXBool utcLod,
                      GXIndTexAlphaSel alphaSel);
