// The graphics processor's whole state in one record, shared by the command side (gx.cpp),
// the rasteriser (gx_raster.cpp), texturing (gx_texture.cpp) and copies (gx_copy.cpp).
#pragma once
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_indirect.h"

namespace gxi {

enum { EFB_W = 640, EFB_H = 528 };

struct AttrFmt {
    u8 cnt, type, frac;
};

struct TexGen {
    u8 func, src, normalize;
    u32 mtx, postMtx;
};

struct Chan {
    u8 enable, ambSrc, matSrc, diffFn, attnFn;
    u32 lightMask;
};

struct TevStage {
    u8 coord;
    u16 map;  // GX_TEXMAP_NULL when untextured
    u8 chan;  // GXChannelID
    u8 cin[4], ain[4];
    u8 cop, cbias, cscale, cclamp, cout;
    u8 aop, abias, ascale, aclamp, aout;
    u8 kcsel, kasel, rasSwap, texSwap;
    u8 indStage, indFmt, indBias, indMtx, indWrapS, indWrapT, indAddPrev;  // indMtx 0: direct
};

struct IndStage {
    u8 coord, map;
    u8 scaleS, scaleT;  // GXIndTexScale: the coordinate is divided by 2^scale
};

struct Decoded;

struct TexMap {
    GXTexObj obj;
    const Decoded* tex;  // resolved at draw time through the texture cache
    u8 loaded;
};

struct Tlut {
    u32 format = 0;
    u16 entries = 0;
    u32 stamp = 0;
    std::vector<u16> data;  // the palette as loaded (big-endian values already read)
};

// A vertex after transform: screen position, depth, 1/w, colours and texture coordinates.
struct OutVtx {
    f32 cx, cy, cz, cw;  // clip space
    f32 sx, sy, sz;      // screen x, y and depth 0..16777215
    f32 ez;              // eye-space distance along the view axis (fog)
    f32 col[2][4];       // channel colours 0..255
    f32 tex[8][3];       // s, t, q
};

// The host's memory, never the game's heaps (the game's operator new takes from them): what the
// graphics processor keeps while the game runs must not change what the game can allocate.
template <class T>
struct HostAlloc {
    using value_type = T;
    HostAlloc() = default;
    template <class U>
    HostAlloc(const HostAlloc<U>&) {}
    T* allocate(size_t n) {
        if (void* p = std::malloc(n * sizeof(T))) return (T*)p;
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <class U>
    bool operator==(const HostAlloc<U>&) const { return true; }
};
template <class T>
using HostVec = std::vector<T, HostAlloc<T>>;

// A decoded texture: RGBA8 texels, row-major, 0xAABBGGRR in memory order r,g,b,a. Its texels live in the host's memory like the rest of the
// texture cache: decoding a picture the game draws for the first time takes nothing from its heaps.
struct Decoded {
    const void* image = nullptr;
    u32 format = 0;
    u16 width = 0, height = 0;
    u32 tlut = 0, tlutStamp = 0;
    HostVec<u32> texels;
};

// A vertex as given, before transform. The fields most primitives need come first: a primitive
// handed to the worker threads keeps only the leading bytes its transform reads.
struct InVtx {
    u32 pnIdx;
    u8 haveNrm;
    u8 clrCount;
    u8 pad[2];
    f32 pos[3];
    f32 nrm[3];
    u32 texIdx[8];
    f32 tex[8][2];
    f32 clr[2][4];
};

// The state a vertex is transformed, lit, assembled into primitives and clipped with (the names as
// in GXState, so the same code reads either).
struct XfState {
    f32 posMtx[10][3][4];
    f32 nrmMtx[10][3][3];
    f32 texMtx[10][3][4];
    f32 ptMtx[20][3][4];
    f32 proj[4][4];
    u32 projType;
    f32 vpLeft, vpTop, vpWd, vpHt, vpNear, vpFar;
    f32 zScale, zOffset;
    s32 scOffX, scOffY;
    u8 cull, clip;
    u8 lineWidth, pointSize;
    u8 prim;
    u8 numTexGens;
    TexGen texGen[8];
    u8 numChans;
    Chan chan[4];
    GXColor amb[2], mat[2];
    GXLightObj light[8];
};

struct GXState {
    // vertex description
    u8 desc[GX_VA_MAX_ATTR];
    AttrFmt fmt[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    const u8* arrayBase[GX_VA_MAX_ATTR];
    u8 arrayStride[GX_VA_MAX_ATTR];

    // transform
    f32 posMtx[10][3][4];
    f32 nrmMtx[10][3][3];
    f32 texMtx[10][3][4];
    u8 texMtxRows[10];
    f32 ptMtx[20][3][4];
    u32 curPosMtx;
    u32 curTexMtx[8];
    f32 proj[4][4];
    u32 projType;
    f32 vpLeft, vpTop, vpWd, vpHt, vpNear, vpFar;
    f32 zScale, zOffset;
    s32 scLeft, scTop, scRight, scBottom;  // inclusive-exclusive rectangle
    s32 scOffX, scOffY;
    u8 cull, clip;
    u8 lineWidth, pointSize;

    // texture coordinates and lighting
    u8 numTexGens;
    TexGen texGen[8];
    u8 numChans;
    Chan chan[4];  // colour 0, colour 1, alpha 0, alpha 1
    GXColor amb[2], mat[2];
    GXLightObj light[8];

    // texturing
    TexMap map[8];
    Tlut tlut[16];

    // TEV
    u8 numStages;
    TevStage stage[16];
    s16 reg[4][4];  // prev, 0, 1, 2
    GXColor kcolor[4];
    u8 swap[4][4];
    u8 alphaComp0, alphaRef0, alphaOp, alphaComp1, alphaRef1;

    // indirect texturing and the depth texture
    u8 numIndStages;
    IndStage ind[4];
    f32 indMtx[3][2][3];
    s8 indExp[3];
    u8 zTexOp, zTexFmt;
    u32 zTexBias;

    // fog
    u8 fogType;
    f32 fogStart, fogEnd, fogNear, fogFar;
    GXColor fogColor;

    // pixel engine
    u8 blendMode, blendSrc, blendDst, logicOp;
    u8 colorUpdate, alphaUpdate;
    u8 zCompare, zFunc, zUpdate, zBeforeTex;
    u8 dither;
    u8 dstAlphaOn, dstAlpha;
    u8 pixelFmt;

    // copies
    GXColor clearColor;
    u32 clearZ;
    u16 dispLeft, dispTop, dispWd, dispHt;
    u16 dispDstWd, dispDstHt;
    f32 yScale;
    u8 copyAA, copyVF;
    u8 vfilter[7];
    u16 texLeft, texTop, texWd, texHt;
    u16 texDstWd, texDstHt;
    u32 texDstFmt;
    u8 texMip;

    // primitive being submitted
    u8 prim;
    u8 vtxFmt;
    u16 vtxLeft;
    u8 attrOrder[GX_VA_MAX_ATTR];
    u8 attrCount, attrCursor;
    u8 inBegin;

    // EFB: colour as r | g << 8 | b << 16 | a << 24, depth 24-bit
    u32 efbColor[EFB_W * EFB_H];
    u32 efbZ[EFB_W * EFB_H];
};

extern GXState gxwk;

// one drawn triangle / its three transformed vertices
void rasterTriangle(const OutVtx& a, const OutVtx& b, const OutVtx& c);
void rasterBegin();  // resolve the draw state once per primitive batch
void rasterForgetBatch();  // decoded textures may go: the next batch is made afresh

// With worker threads a primitive's vertices are queued as given, each cut to the leading `keep`
// bytes its transform reads (a multiple of 16), and the thread that draws them transforms,
// assembles and clips them (the same operations as on the command side).
XfState& rasterPrimOpen(u32 keep);  // at its first vertex: its place in the queue; the caller fills in its state
void rasterPrimVertex(const InVtx& v);
void rasterPrimClose();  // at its end
// The open primitive, of triangles, given whole as nv vertices and the n indices that take them in
// turn (see GXHostIndexedTriangles): room for the vertices, each of the kept bytes, from *at, and
// for the indices from *idx. Each vertex is transformed once, however often it is taken.
void rasterPrimIndexed(u32 nv, u32 n, u8*& at, u16*& idx);
// The open primitive taken back out of the queue: its state and its vertices (the bytes past the
// kept ones zero).
void rasterPrimTakeBack(XfState& xf, HostVec<InVtx>& in);
// The last closed primitive's state, vertex count and first and last two vertices.
void rasterPrimTail(XfState& xf, u32& n, InVtx tail[3]);
// Transforms, assembles and clips n vertices of one primitive from its start (each `stride` bytes
// of an InVtx's leading bytes), handing each triangle to emit.
void xfAssemble(const XfState& xf, const u8* in, u32 stride, u32 n, void (*emit)(void* ctx, const OutVtx&, const OutVtx&, const OutVtx&), void* ctx);
// The same for a primitive of triangles given as nv vertices and n indices into them.
void xfAssembleIndexed(const XfState& xf, const u8* in, u32 stride, u32 nv, const u16* idx, u32 n,
                       void (*emit)(void* ctx, const OutVtx&, const OutVtx&, const OutVtx&), void* ctx);
// A primitive whose vertices are queued but not closed is drawn from them on the command side now
// (before the queue is handed over or the transform state changes), and the rest of it as it comes.
void xfFinishPending();

// Worker threads of the rasteriser (1: none, everything is drawn at once on the calling thread).
void rasterSetThreads(int n);
void rasterSetChainPath(bool on);
void rasterSetSpecialRows(bool on);
void rasterSetByteRows(bool on);
void rasterSetPairPath(bool on);
void rasterSetWideSpans(bool on);
int rasterThreads();
void rasterFlush();  // hand what is queued to the workers without waiting
void rasterSync();   // wait until everything queued is in the EFB; before the EFB is read or changed
void efbClear(u32 color, u32 z);  // the whole EFB, written as a copy's clear writes it
// Runs job(arg, w, n) for w = 0 .. n - 1, shared among the threads once what is queued before it is
// drawn; returns when all are done, or at once with !wait (it runs in its turn). The job reads a copy
// of the size bytes at arg (at most kRowJobArg) made now, so the command side may change its state
// meanwhile; whatever else it reads or writes by pointer must stay put until it is done.
enum { kRowJobArg = 96 };
using RowJob = void (*)(const void* arg, int w, int n);
void rasterRows(RowJob job, const void* arg, u32 size, bool wait = true);
// A job on rows whose pixels depend on nothing but the same rows (a clear): each thread runs it on
// the rows it draws (strips of 1 << shift rows dealt out in turn to n, this one being w) when it
// comes to it in the queue, without waiting for the others, and on the rows its caches hold.
using BandRowJob = void (*)(const void* arg, s32 shift, s32 n, s32 w);
// With nearRows the job may also read the rows next to a band's strips (one above and one below):
// a band starts it once the bands of the strips either side have drawn what is queued before it.
// What is queued behind such a job and writes those rows must be queued with nearRows too.
constexpr s32 kRasterStripShift = 4;  // the shift every band job is given
void rasterBandRows(BandRowJob job, const void* arg, u32 size, bool wait = true, bool nearRows = false);
// The job queued last writes these bytes of the game's memory (a display copy into an XFB) or reads
// them (a decode behind a texture copy): the host's reads of them and the heaps' frees and re-makes of
// them wait for it (rasterTouch).
void rasterWrites(const void* p, size_t n);
// Waits for the queued jobs that write into [p, p + n), if there are any.
void rasterTouch(const void* p, size_t n);
// A texture copy queued into [p, p + n) (as rasterWrites): the command side goes on, and reads the
// bytes only once it is finished (rasterCopyPending, rasterWait; GXDrawDone waits for every one).
void rasterCopied(const void* p, size_t n);
// The mark to wait for when a job still queued (a copy) writes into [p, p + n); 0 when none does.
u32 rasterCopyPending(const void* p, size_t n);
void rasterWaitCopies();  // until every texture copy queued is finished
// Marks of what is queued so far (0 with one thread, drawing at once): finished, and waited for.
u32 rasterMark();
bool rasterDone(u32 mark);
void rasterWait(u32 mark);

// texturing
void textureBind(u32 mapId);
const Decoded* textureResolve(u32 mapId);
void textureInvalidateAll();
u32 texelFetch(const Decoded* t, s32 u, s32 v);
void textureEncode(void* dest, u32 format, u16 width, u16 height, const u32* rgba, const u32* z);
// The tile rows first .. last - 1 alone; rgba and z hold the picture from row first * tileRows on,
// rows of `stride` texels (0: the width).
void textureEncodeRows(void* dest, u32 format, u16 width, u16 height, const u32* rgba, const u32* z, u32 first, u32 last,
                       u32 stride = 0);
u32 textureTileRows(u32 format);  // texel rows per tile
void textureDecode(const void* src, u32 format, u16 width, u16 height, const Tlut* tlut, u32* out);
// stream: the texels stored past the caches (fenced by the caller), for a picture other threads read
void textureDecodeRows(const void* src, u32 format, u16 width, u16 height, const Tlut* tlut, u32* out, u32 first, u32 last,
                       bool stream = false);

inline u32 packRGBA(u32 r, u32 g, u32 b, u32 a) { return r | (g << 8) | (b << 16) | (a << 24); }

}  // namespace gxi
