// Host side of the graphics stand-in: direct views of the EFB for tests and presentation helpers.
#pragma once
#include "platform/gx/gx_enum.h"
#include "platform/types.h"

enum { GX_HOST_EFB_WIDTH = 640, GX_HOST_EFB_HEIGHT = 528 };

// EFB pixel as 0xRRGGBBAA and depth (24 bits); out-of-range coordinates give 0.
u32 GXHostGetEfbColor(u32 x, u32 y);
u32 GXHostGetEfbZ(u32 x, u32 y);
void GXHostSetEfbColor(u32 x, u32 y, u32 rgba);
void GXHostSetEfbZ(u32 x, u32 y, u32 z);

// An XFB of the console's layout (YUV 4:2:2 in full-range BT.601, Y0 U Y1 V per pixel pair, rows of
// ((width + 15) & ~15) pixels, 2 bytes each) converted to packed RGB8 (width * height * 3 bytes).
void GXHostXfbToRGB(const void* xfb, u32 width, u32 height, u8* rgb);
// Size in bytes of an XFB of that many lines.
inline u32 GXHostXfbSize(u32 width, u32 height) { return ((width + 15) & ~15u) * height * 2; }

// Puts the whole processor state back to power-on values (for tests).
void GXHostReset();

// How many host threads the rasteriser draws with, 1 to 8 (GXInit takes the count from the command
// line). The pixels are the same for every count.
void GXHostSetThreads(int n);

// Programmes whose stages read only constants, their own texel and the colour before (the movie's
// YUV to RGB, the full-screen effects' blurs) draw eight pixels at a time; off, they take the
// general path. The pixels are the same either way (tests compare the two).
void GXHostSetChainPath(bool on);

// Batches with a depth texture or an indirect stage find their texels pixel by pixel, then run the
// TEV two pixels at a time; off, every pixel takes the general path. The pixels are the same either
// way (tests compare the two).
void GXHostSetSpecialRows(bool on);

// Programmes fed only by nearest texels of intensity textures (the outline's id comparisons) draw
// by their texels' bytes, sixteen pixels at a time where the bytes do not change; off, they take
// the general path. The pixels are the same either way (tests compare the two).
void GXHostSetByteRows(bool on);

// Batches without fog or projective coordinates whose pixel engine writes plainly or blends draw two
// pixels at a time (most lit and textured models); off, every pixel takes the general path and the
// general write. The pixels are the same either way (tests compare the two).
void GXHostSetPairPath(bool on);

// Sprite spans, and lit models' plain spans, four pixels a step where the processor has 256-bit
// integer lanes (on by default there); off, two at a time. The pixels are the same either way
// (tests compare the two).
void GXHostSetWideSpans(bool on);

// Nothing drawn: every command is accepted, vertices are neither transformed nor rasterised and the
// EFB and texture copies write nothing (--no-render; GXInit takes it from the command line).
void GXHostSetNoRender(bool on);
bool GXHostNoRender();
// Immediate vertices between GXBegin and GXEnd would go nowhere: nothing is drawn, no display list
// is being recorded and no capture is on. A caller may then leave them out (the begin and end stay).
bool GXHostVerticesUnused();

// A primitive of triangles given by indices into vertex arrays: the same as GXBegin(GX_TRIANGLES,
// fmt, n), then for each index k GXPosition3f32 of pos[3k..], GXNormal3f32 of nrm[3k..] when nrm is
// given, GXTexCoord2f32 of tex[2k..] when tex is given (or of zeros when texZero), and GXEnd. With
// worker threads the arrays are queued once, and each of the nv vertices is transformed once
// however many triangles take it. Every index must be below nv.
void GXHostIndexedTriangles(GXVtxFmt fmt, const u16* idx, u16 n, const f32* pos, const f32* nrm, const f32* tex,
                            bool texZero, u32 nv);

// The host libraries' 2D quads (layouts, effects): direct position, colour and one texture
// coordinate, the vertex colour times one texture, no culling. Callers set blend, depth and alpha.
void GXHostSetQuadState();

// Immediate vertices as the caller gave them (before any transform), for tests: while capture is
// on, every GXBegin and every float position and texture coordinate is kept. Starting clears.
struct GXHostBegin {
    u8 prim, fmt;
    u16 nverts;
};
void GXHostCaptureStart();
void GXHostCaptureStop();
u32 GXHostCapturedBegins();
GXHostBegin GXHostCapturedBegin(u32 i);
u32 GXHostCapturedPositions();
void GXHostCapturedPosition(u32 i, f32 out[3]);
u32 GXHostCapturedTexCoords();
void GXHostCapturedTexCoord(u32 i, f32 out[2]);
