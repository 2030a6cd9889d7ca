// The graphics processor: a software stand-in. All calls are synchronous; drawing reaches the
// embedded frame buffer (RGBA8 + Z24) at once, GXCopyDisp writes YUV 4:2:2 into the caller's XFB.
#pragma once
#include "platform/gx/gx_enum.h"
#include "platform/mtx/mtx.h"

// Declares a C-style drawing interface: plain records filled by the caller, and free functions
// without a context argument, so their settings are shared between callers. A frame sets vertex
// layouts, matrices, lighting, texture and colour stages and pixel rules, then sends vertices
// between GXBegin and GXEnd. Texture, palette and light records are first filled by GXInit* calls
// and then bound to a slot by GXLoad*. The finished picture leaves the embedded frame buffer
// through GXCopyDisp or GXCopyTex, whose source, size and clear values must be set beforehand.
struct GXColor {
    u8 r, g, b, a;
};
struct GXColorS10 {
    s16 r, g, b, a;
};

// A render mode. viTVmode uses VI's numbering: format * 4 + mode (mode 0 interlaced, 1 double
// strike, 2 progressive; format 0 NTSC, 1 PAL, 5 EURGB60).
struct GXRenderModeObj {
    // The low two bits give the mode and the rest the format: EURGB60 progressive is 5 * 4 + 2 =
    // 22, so 22 >> 2 gives back 5 and 22 & 3 gives 2.
    u32 viTVmode;
    u16 fbWidth;
    u16 efbHeight;
    u16 xfbHeight;
    u16 viXOrigin;
    u16 viYOrigin;
    u16 viWidth;
    u16 viHeight;
    u32 xFBmode;  // GXXfbMode
    u8 field_rendering;
    u8 aa;
    u8 sample_pattern[12][2];
    u8 vfilter[7];
};

extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480Int;
extern GXRenderModeObj GXNtsc480Prog;
extern GXRenderModeObj GXPal528IntDf;
extern GXRenderModeObj GXEurgb60Hz480IntDf;
extern GXRenderModeObj GXEurgb60Hz480Int;
extern GXRenderModeObj GXEurgb60Hz480Prog;

struct GXFifoObj {
    void* base;
    u32 size;
};

// Texture and palette objects: plain records, filled by GXInitTexObj*/GXInitTlutObj.
struct GXTexObj {
    // A raw pointer: copying the record shares the pixels, and destroying it frees nothing.
    void* image;
    u16 width, height;
    u32 format;  // GXTexFmt or GXCITexFmt
    u8 wrapS, wrapT;
    u8 mipmap;
    u8 minFilter, magFilter;
    u8 biasClamp, edgeLod, maxAniso;
    u8 ci;  // colour-indexed
    // A palette slot number, not a pointer; it has to match the number given to GXLoadTlut.
    u32 tlut;
    f32 minLod, maxLod, lodBias;
    void* userData;
};
struct GXTlutObj {
    void* data;
    u32 format;  // GXTlutFmt
    // Counts entries, not bytes. Palette entries are 16 bits wide, so 256 of them occupy 512
    // bytes.
    u16 entries;
};
struct GXLightObj {
    GXColor color;
    // Coefficients of a0 + a1 * c + a2 * c * c, where c is the cosine of the angle to the light
    // direction; 1, 0, 0 gives no angular falloff.
    f32 a0, a1, a2;  // angle attenuation
    // Brightness is divided by k0 + k1 * d + k2 * d * d at distance d, so the three must not all
    // be zero.
    f32 k0, k1, k2;  // distance attenuation
    Vec pos;
    Vec dir;
};

// set-up
GXFifoObj* GXInit(void* base, u32 size);
void GXSetMisc(u32 token, u32 value);
void GXFlush();
void GXDrawDone();
void GXSetDrawDone();
void GXWaitDrawDone();
void GXPixModeSync();
void GXInvalidateVtxCache();
void GXInvalidateTexAll();
void GXAbortFrame();

// vertices
void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
// For integer types, frac is the number of fraction bits: with frac 8, a stored 384 is read as 384
// / 256 = 1.5.
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, u8 frac);
// Element i lies at base + i * stride, with stride in bytes: index 3 with stride 12 starts at byte
// 36.
void GXSetArray(GXAttr attr, const void* base, u8 stride);
// nverts must match the vertices that follow, with their attributes sent in descriptor order:
// position, normal, colour, then texture coordinates. Four vertices with position and colour need
// eight calls before GXEnd.
void GXBegin(GXPrimitive type, GXVtxFmt fmt, u16 nverts);
void GXEnd();
void GXPosition3f32(f32 x, f32 y, f32 z);
void GXPosition2f32(f32 x, f32 y);
void GXPosition3s16(s16 x, s16 y, s16 z);
void GXPosition2s16(s16 x, s16 y);
void GXPosition3u16(u16 x, u16 y, u16 z);
void GXPosition3s8(s8 x, s8 y, s8 z);
void GXPosition1x8(u8 index);
void GXPosition1x16(u16 index);
void GXNormal3f32(f32 x, f32 y, f32 z);
void GXNormal3s16(s16 x, s16 y, s16 z);
void GXNormal1x8(u8 index);
void GXNormal1x16(u16 index);
void GXColor4u8(u8 r, u8 g, u8 b, u8 a);
void GXColor3u8(u8 r, u8 g, u8 b);
void GXColor1u32(u32 rgba);
void GXColor1x8(u8 index);
void GXColor1x16(u16 index);
void GXTexCoord2f32(f32 s, f32 t);
void GXTexCoord2s16(s16 s, s16 t);
void GXTexCoord2u16(u16 s, u16 t);
void GXTexCoord2s8(s8 s, s8 t);
void GXTexCoord1x8(u8 index);
void GXTexCoord1x16(u16 index);
void GXMatrixIndex1x8(u8 index);

// display lists: the vertex calls (GXBegin to GXEnd) are recorded into the caller's buffer and
// replayed by GXCallDisplayList; state calls made while recording take effect at once
void GXBeginDisplayList(void* list, u32 size);
// Pass the result to GXCallDisplayList as nbytes, after checking for 0, which means the list did
// not fit.
u32 GXEndDisplayList();  // bytes used, 0 on overflow
void GXCallDisplayList(const void* list, u32 nbytes);

// transform
void GXSetProjection(const Mtx44 m, GXProjectionType type);
void GXSetProjectionv(const f32* p);
void GXGetProjectionv(f32* p);
void GXLoadPosMtxImm(const Mtx m, u32 id);
// Normals need the inverse transpose of the model-view matrix when it scales unevenly; otherwise
// they stop being perpendicular to the surface.
void GXLoadNrmMtxImm(const Mtx m, u32 id);
void GXLoadTexMtxImm(const Mtx m, u32 id, GXTexMtxType type);
void GXSetCurrentMtx(u32 id);
void GXSetViewport(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz);
void GXSetViewportJitter(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz, u32 field);
void GXGetViewportv(f32* vp);
void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht);
void GXGetScissor(u32* left, u32* top, u32* wd, u32* ht);
void GXSetScissorBoxOffset(s32 xoff, s32 yoff);
void GXSetCullMode(GXCullMode mode);  // front faces run clockwise on screen
void GXSetClipMode(GXClipMode mode);
void GXSetCoPlanar(GXBool enable);
// A width of 6 is one pixel, and the largest u8 value, 255, is 42.5 pixels.
void GXSetLineWidth(u8 width, GXTexOffset texOffsets);  // width in 1/6 pixel
void GXSetPointSize(u8 size, GXTexOffset texOffsets);   // size in 1/6 pixel
void GXEnableTexOffsets(GXTexCoordID coord, GXBool lineEnable, GXBool pointEnable);
void GXSetZScaleOffset(f32 scale, f32 offset);  // depth after the viewport = z * scale + offset

// texture coordinates
void GXSetNumTexGens(u8 n);
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx, GXBool normalize, u32 postMtx);
// Passes no normalisation and an identity second matrix, so the coordinates stay as mtx produced
// them.
inline void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx) {
    GXSetTexCoordGen2(dst, func, src, mtx, GX_FALSE, GX_PTIDENTITY);
}
void GXSetTexCoordScaleManually(GXTexCoordID coord, GXBool enable, u16 ss, u16 ts);

// lighting
void GXSetNumChans(u8 n);
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, u32 lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn);
void GXSetChanAmbColor(GXChannelID chan, GXColor color);
void GXSetChanMatColor(GXChannelID chan, GXColor color);
void GXInitLightColor(GXLightObj* lt, GXColor color);
// Lights work in view space, so transform a world position by the camera matrix first, and again
// whenever the camera moves.
void GXInitLightPos(GXLightObj* lt, f32 x, f32 y, f32 z);
void GXInitLightDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz);
void GXInitLightAttn(GXLightObj* lt, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2);
void GXInitLightAttnA(GXLightObj* lt, f32 a0, f32 a1, f32 a2);
void GXInitLightAttnK(GXLightObj* lt, f32 k0, f32 k1, f32 k2);
void GXInitLightSpot(GXLightObj* lt, f32 cutoffDeg, GXSpotFn fn);
// Derives k0 to k2 so that brightness is refBright at refDist. A linear falloff of 0.5 at 100
// gives k0 = 1, k1 = 0.01, since 1 / (1 + 0.01 * 100) = 0.5.
void GXInitLightDistAttn(GXLightObj* lt, f32 refDist, f32 refBright, GXDistAttnFn fn);
void GXInitSpecularDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz);
void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light);

// textures
void GXInitTexObj(GXTexObj* obj, void* image, u16 width, u16 height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjCI(GXTexObj* obj, void* image, u16 width, u16 height, GXCITexFmt format, GXTexWrapMode wrapS,
                    GXTexWrapMode wrapT, GXBool mipmap, u32 tlut);
// Call after GXInitTexObj, which sets default filtering for the record.
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, f32 minLod, f32 maxLod, f32 lodBias,
                     GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode s, GXTexWrapMode t);
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt);
void GXInitTexObjMaxAniso(GXTexObj* obj, GXAnisotropy maxAniso);
void GXInitTexObjTlut(GXTexObj* obj, u32 tlut);
void GXInitTexObjData(GXTexObj* obj, void* image);
void GXInitTexObjUserData(GXTexObj* obj, void* userData);
void* GXGetTexObjUserData(const GXTexObj* obj);
void* GXGetTexObjData(const GXTexObj* obj);
u16 GXGetTexObjWidth(const GXTexObj* obj);
u16 GXGetTexObjHeight(const GXTexObj* obj);
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj);
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID id);
// Sizes round up to whole tiles. A 5x5 RGBA8 image needs 2x2 tiles of 4x4 texels at 64 bytes, 256
// bytes in all.
u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool mipmap, u8 maxLod);
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, u16 entries);
void GXLoadTlut(const GXTlutObj* obj, u32 tlut);

// texture environment
void GXSetNumTevStages(u8 n);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, u32 map, GXChannelID color);
// The stage blends a towards b by c and adds d. Zero for a and d, texture for b and raster colour
// for c multiplies texture by raster colour.
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID id, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);
void GXSetTevDirect(GXTevStageID stage);
void GXSetNumIndStages(u8 n);
// A pixel survives if both tests, joined by op, give true: greater than 15 AND less than 240 keeps
// alpha 16 to 239.
void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1);
void GXSetZTexture(GXZTexOp op, GXTexFmt fmt, u32 bias);

// fog
void GXSetFog(GXFogType type, f32 startz, f32 endz, f32 nearz, f32 farz, GXColor color);
void GXSetFogRangeAdj(GXBool enable, u16 center, const void* table);

// pixel engine
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op);
void GXSetColorUpdate(GXBool enable);
void GXSetAlphaUpdate(GXBool enable);
void GXSetZMode(GXBool compare, GXCompare func, GXBool update);
// Testing depth before texturing lets pixels later rejected by the alpha compare write depth, so
// cut-out textures need GX_FALSE.
void GXSetZCompLoc(GXBool beforeTex);
void GXSetDither(GXBool enable);
void GXSetDstAlpha(GXBool enable, u8 alpha);
void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt);
void GXSetFieldMask(GXBool oddMask, GXBool evenMask);
void GXSetFieldMode(GXBool fieldMode, GXBool halfAspect);

// copies
void GXSetCopyClear(GXColor color, u32 z);
void GXSetCopyFilter(GXBool aa, const u8 samplePattern[12][2], GXBool vf, const u8 vfilter[7]);
void GXSetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht);
void GXSetDispCopyDst(u16 wd, u16 ht);
void GXSetDispCopyFrame2Field(GXCopyMode mode);
void GXSetDispCopyGamma(GXGamma gamma);
f32 GXGetYScaleFactor(u16 efbHeight, u16 xfbHeight);
u32 GXSetDispCopyYScale(f32 vscale);  // lines written to the XFB
u16 GXGetNumXfbLines(u16 efbHeight, f32 yscale);
// dest must hold two bytes per pixel: 640 by 480 lines takes 614400 bytes. Count the lines after
// vertical scaling, not the source height.
void GXCopyDisp(void* dest, GXBool clear);
void GXSetTexCopySrc(u16 left, u16 top, u16 wd, u16 ht);
// With mipmap set, the source rectangle is twice the stored size: a 128x128 area becomes a 64x64
// texture.
void GXSetTexCopyDst(u16 wd, u16 ht, u32 format, GXBool mipmap);  // mipmap: 2x2 box filter, half size
void GXCopyTex(void* dest, GXBool clear);
void GXClearBoundingBox();
