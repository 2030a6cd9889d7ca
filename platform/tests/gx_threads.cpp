// The rasteriser's worker threads: a demanding frame drawn on one thread and on several gives the
// same EFB colour, alpha and depth, the same display copy and the same texture copy, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/mem/mem.h"
#include "platform/os/os.h"
#include "platform/mtx/mtx.h"
#include "platform/tests/gx_scene.h"

namespace {

struct Rng {
    u32 s;
    u32 next() {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    }
    f32 f() { return (f32)(next() & 0xFFFF) / 65535.0f; }
    f32 in(f32 lo, f32 hi) { return lo + (hi - lo) * f(); }
};

struct Frame {
    std::vector<u32> color, z;  // the whole EFB
    std::vector<u8> xfb, texCopy;
    std::vector<u8> stripCopy, alphaCopy;  // copies each band makes of its own strips
    std::vector<u8> midXfb, clearedXfb;  // display copies with drawing after them
};

void vertex(Rng& r, f32 x, f32 y, f32 z, f32 alphaLo) {
    GXPosition3f32(x, y, z);
    GXColor4u8((u8)r.next(), (u8)r.next(), (u8)r.next(), (u8)(alphaLo + (255 - alphaLo) * r.f()));
    GXTexCoord2f32(r.in(-1, 2), r.in(-1, 2));
}

// Overlapping triangles in a perspective view: most a few units across, some covering half the
// screen (many bands), some reaching behind the near plane (clipped).
void triangles(Rng& r, int count, f32 alphaLo) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, (u16)(3 * count));
    for (int i = 0; i < count; i++) {
        const f32 cx = r.in(-14, 14), cy = r.in(-10, 10), cz = r.in(-30, -3);
        const u32 kind = r.next() % 20;
        const f32 size = kind == 0 ? 14.0f : (kind <= 2 ? 6.0f : 1.5f);
        for (int k = 0; k < 3; k++) {
            const f32 z = kind == 3 && k == 0 ? 1.0f : cz + r.in(-size, size);
            vertex(r, cx + r.in(-size, size), cy + r.in(-size, size), z, alphaLo);
        }
    }
    GXEnd();
}

// Perspective over the 640 x 456 frame, identity model view and normal matrices.
void perspectiveView() {
    Mtx44 p;
    C_MTXPerspective(p, 60, 640.0f / 456.0f, 1, 100);
    GXSetProjection(p, GX_PERSPECTIVE);
    GXSetViewport(0, 0, 640, 456, 0, 1);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXLoadNrmMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

// That view with direct positions, colours and texture coordinates (the vertices of triangles()),
// one vertex-colour channel.
void perspectiveVertices() {
    perspectiveView();
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

Frame drawFrame(int threads) {
    GXHostReset();
    GXHostSetThreads(threads);
    Rng r{20120101};
    // textures: RGBA8 and a C8 with an RGB5A3 palette, random texels; the EFB copy target
    static std::vector<u8> texA(32 * 32 * 4), texB(64 * 64), pal(512);
    static std::vector<u8> texC(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, GX_FALSE, 0));
    static std::vector<u8> texD(GXGetTexBufferSize(100, 90, GX_TF_RGB565, GX_FALSE, 0));
    static std::vector<u8> texE(GXGetTexBufferSize(640, 456, GX_TF_I8, GX_FALSE, 0));
    for (u8& b : texA) b = (u8)r.next();
    for (u8& b : texB) b = (u8)r.next();
    // the copy targets start out alike, whatever a run before left in them
    for (std::vector<u8>* t : {&texC, &texD, &texE}) std::fill(t->begin(), t->end(), 0xA5);
    for (u8& b : pal) b = (u8)r.next();
    GXTexObj objA, objB, objC, objD;
    GXInitTexObj(&objA, texA.data(), 32, 32, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&objA, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXInitTexObjCI(&objB, texB.data(), 64, 64, GX_TF_C8, GX_MIRROR, GX_CLAMP, GX_FALSE, GX_TLUT0);
    GXInitTexObjLOD(&objB, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXInitTexObj(&objC, texC.data(), 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&objC, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXInitTexObj(&objD, texD.data(), 100, 90, GX_TF_RGB565, GX_REPEAT, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&objD, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, pal.data(), GX_TL_RGB5A3, 256);
    GXLoadTlut(&tlut, GX_TLUT0);

    perspectiveVertices();
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    // texture times vertex colour, then a register colour added on
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetCullMode(GX_CULL_NONE);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetCopyClear(GXColor{20, 30, 40, 0x55}, 0xC00000);

    const GXBlendFactor src[4] = {GX_BL_ONE, GX_BL_SRCALPHA, GX_BL_ONE, GX_BL_DSTALPHA};
    const GXBlendFactor dst[4] = {GX_BL_ZERO, GX_BL_INVSRCALPHA, GX_BL_ONE, GX_BL_INVDSTALPHA};
    bool copied = false, stripCopied = false;
    Frame f;
    f.midXfb.assign(GXHostXfbSize(640, 456), 0);
    f.clearedXfb.assign(GXHostXfbSize(640, 300), 0);
    const u8 vfilter[7] = {8, 8, 10, 12, 10, 8, 8};
    for (int b = 0; b < 60; b++) {
        // every batch changes what the queued ones were drawn with
        const int mode = b % 5;
        if (mode == 4) GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
        else GXSetBlendMode(mode == 0 ? GX_BM_NONE : GX_BM_BLEND, src[mode], dst[mode], GX_LO_COPY);
        GXSetZMode(b % 7 != 3, b % 3 == 0 ? GX_GREATER : GX_LEQUAL, b % 4 != 1);
        if (b % 6 == 2) GXSetAlphaCompare(GX_GREATER, 96, GX_AOP_AND, GX_ALWAYS, 0);
        else GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        GXSetFog(b % 8 == 5 ? GX_FOG_LIN : GX_FOG_NONE, 5, 40, 1, 100, GXColor{90, 100, 110, 255});
        GXSetAlphaUpdate(b % 3 != 2);
        GXSetColorUpdate(b % 11 != 10);
        GXSetDstAlpha(b % 4 == 0, (u8)(b * 4));
        GXSetTevColor(GX_TEVREG0, GXColor{(u8)r.next(), (u8)r.next(), (u8)r.next(), (u8)r.next()});
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, b % 2 ? GX_CC_CPREV : GX_CC_C0);
        if (b % 9 == 4) GXSetScissor(64 + b, 40 + b, 300, 200);
        else GXSetScissor(0, 0, 640, 456);
        GXLoadTexObj(stripCopied && b % 3 == 1 ? &objD : (copied && b % 3 == 0 ? &objC : (b % 2 ? &objA : &objB)), GX_TEXMAP0);
        triangles(r, 40, b % 5 == 1 ? 0.0f : 128.0f);
        if (b == 20) {
            GXSetLineWidth(18, GX_TO_ZERO);
            GXBegin(GX_LINES, GX_VTXFMT0, 16);
            for (int k = 0; k < 16; k++) vertex(r, r.in(-14, 14), r.in(-10, 10), r.in(-20, -3), 0);
            GXEnd();
        }
        if (b == 30) {
            // a texture copy with clear (its rows not on the bands' strips), drawn from afterwards
            GXSetTexCopySrc(100, 87, 64, 64);
            GXSetTexCopyDst(64, 64, GX_TF_RGBA8, GX_FALSE);
            GXCopyTex(texC.data(), GX_TRUE);
            GXInvalidateTexAll();
            copied = true;
        }
        if (b == 45) {
            // halved from a tile row's edge on the strips (row 48, half-size tile rows of 8 EFB rows),
            // its last tile row short, with clear, drawn from afterwards
            GXSetTexCopySrc(30, 48, 200, 180);
            GXSetTexCopyDst(100, 90, GX_TF_RGB565, GX_TRUE);
            GXCopyTex(texD.data(), GX_TRUE);
            GXInvalidateTexAll();
            stripCopied = true;
        }
        if (b == 50) {
            // the whole EFB's alpha, as the outline takes it
            GXSetTexCopySrc(0, 0, 640, 456);
            GXSetTexCopyDst(640, 456, GX_CTF_A8, GX_FALSE);
            GXCopyTex(texE.data(), GX_FALSE);
        }
        if (b == 25) {
            // filtered and stretched from row 20 without a clear: each line reads the rows either
            // side of its own, which the next batches draw over
            GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, vfilter);
            GXSetDispCopySrc(0, 20, 640, 400);
            GXSetDispCopyDst(640, 456);
            GXSetDispCopyYScale(456.0f / 400.0f);
            GXCopyDisp(f.midXfb.data(), GX_FALSE);
            GXSetDispCopyYScale(1.0f);
        }
        if (b == 35) {
            // filtered, then a band of rows cleared and drawn over
            GXSetDispCopySrc(0, 100, 640, 300);
            GXSetDispCopyDst(640, 300);
            GXCopyDisp(f.clearedXfb.data(), GX_TRUE);
            GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
        }
        if (b == 40) {
            // the texture's memory changes: its old decoded texels go while batches drawn with them wait
            for (u8& t : texA) t = (u8)r.next();
            GXInvalidateTexAll();
        }
    }
    GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, vfilter);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    f.xfb.assign(GXHostXfbSize(640, 456), 0);
    GXCopyDisp(f.xfb.data(), GX_FALSE);
    GXDrawDone();
    f.texCopy = texC;
    f.stripCopy = texD;
    f.alphaCopy = texE;
    for (u32 y = 0; y < GX_HOST_EFB_HEIGHT; y++)
        for (u32 x = 0; x < GX_HOST_EFB_WIDTH; x++) {
            f.color.push_back(GXHostGetEfbColor(x, y));
            f.z.push_back(GXHostGetEfbZ(x, y));
        }
    GXHostSetThreads(1);
    return f;
}

size_t distinct(std::vector<u32> v) {
    std::sort(v.begin(), v.end());
    return (size_t)(std::unique(v.begin(), v.end()) - v.begin());
}

// The first pixel (or byte) that differs, or -1.
template <class T>
long firstDiff(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) return (long)i;
    return -1;
}

// The picture's colour and depth, each pixel's one after the other, back on one thread.
std::vector<u32> efbAndBack() {
    std::vector<u32> efb;
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) {
            efb.push_back(GXHostGetEfbColor(x, y));
            efb.push_back(GXHostGetEfbZ(x, y));
        }
    GXHostSetThreads(1);
    return efb;
}

// A picture (efbAndBack) that covers much of the frame, and the same drawn on each thread count.
template <class Draw>
void expectSameOnThreads(const std::vector<u32>& one, std::initializer_list<int> counts, Draw draw) {
    std::vector<u32> colors;
    for (size_t i = 0; i < one.size(); i += 2) colors.push_back(one[i]);
    EXPECT_GT(distinct(colors), 5000u);
    for (int threads : counts) {
        SCOPED_TRACE(threads);
        const long d = firstDiff(one, draw(threads));
        EXPECT_EQ(d, -1) << "differs at x " << d / 2 % 640 << ", y " << d / 2 / 640;
    }
}

TEST(GxThreads, DemandingFrameIsTheSameOnEveryThreadCount) {
    const Frame one = drawFrame(1);
    // the frame draws what it should exercise: most pixels, many colours, alpha ids and depths
    std::vector<u32> colors, alphas, depths;
    for (size_t i = 0; i < 640 * 456; i++) {
        colors.push_back(one.color[i] >> 8);
        alphas.push_back(one.color[i] & 0xFF);
        depths.push_back(one.z[i]);
    }
    EXPECT_GT(distinct(colors), 20000u);
    EXPECT_GT(distinct(alphas), 100u);
    EXPECT_GT(distinct(depths), 20000u);
    // the display copies along the way hold pictures of their own
    for (const std::vector<u8>* x : {&one.midXfb, &one.clearedXfb}) {
        EXPECT_GT(distinct(std::vector<u32>(x->begin(), x->end())), 200u);
        EXPECT_NE(std::vector<u8>(one.xfb.begin(), one.xfb.begin() + x->size()), *x);
    }
    for (int threads : {4, 3}) {
        SCOPED_TRACE(threads);
        const Frame many = drawFrame(threads);
        const long c = firstDiff(one.color, many.color), z = firstDiff(one.z, many.z);
        EXPECT_EQ(c, -1) << "colour or alpha differs at x " << c % 640 << ", y " << c / 640;
        EXPECT_EQ(z, -1) << "depth differs at x " << z % 640 << ", y " << z / 640;
        EXPECT_EQ(firstDiff(one.xfb, many.xfb), -1) << "display copy";
        EXPECT_EQ(firstDiff(one.midXfb, many.midXfb), -1) << "display copy drawn over";
        EXPECT_EQ(firstDiff(one.clearedXfb, many.clearedXfb), -1) << "display copy cleared";
        EXPECT_EQ(firstDiff(one.texCopy, many.texCopy), -1) << "texture copy";
        EXPECT_EQ(firstDiff(one.stripCopy, many.stripCopy), -1) << "texture copy on the strips";
        EXPECT_EQ(firstDiff(one.alphaCopy, many.alphaCopy), -1) << "alpha copy";
    }
}

// Textures large enough to be decoded by every thread, a share of the tile rows each, among them
// one whose last tiles stand past its edges: the picture is the one drawn on a single thread.
TEST(GxThreads, LargeTexturesDecodeTheSameOnEveryThreadCount) {
    struct Tex { u16 w, h; GXTexFmt fmt; };
    const Tex texs[] = {{640, 456, GX_TF_RGB565}, {320, 228, GX_TF_RGBA8}, {330, 210, GX_TF_RGB5A3}};
    std::vector<u32> want;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        gxtest::setup2D();
        GXHostSetThreads(threads);
        gxtest::setTexturedState();
        gxtest::fillEfb(0);
        Rng r{77};
        std::vector<u32> got;
        for (const Tex& t : texs) {
            static std::vector<u8> data;
            data.assign(GXGetTexBufferSize(t.w, t.h, t.fmt, GX_FALSE, 0), 0);
            for (u8& b : data) b = (u8)r.next();
            GXTexObj obj;
            GXInitTexObj(&obj, data.data(), t.w, t.h, t.fmt, GX_CLAMP, GX_CLAMP, GX_FALSE);
            GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
            GXLoadTexObj(&obj, GX_TEXMAP0);
            GXInvalidateTexAll();
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            GXPosition3f32(0, 0, 0); GXTexCoord2f32(0, 0);
            GXPosition3f32(t.w, 0, 0); GXTexCoord2f32(1, 0);
            GXPosition3f32(t.w, t.h, 0); GXTexCoord2f32(1, 1);
            GXPosition3f32(0, t.h, 0); GXTexCoord2f32(0, 1);
            GXEnd();
            GXDrawDone();
            for (u32 y = 0; y < t.h; y++)
                for (u32 x = 0; x < t.w; x++) got.push_back(GXHostGetEfbColor(x, y));
        }
        if (threads == 1) want = got;
        else EXPECT_EQ(firstDiff(want, got), -1);
    }
    GXHostSetThreads(1);
}

// A large texture copied from the EFB and drawn from at once: with threads the copy and the texture's
// decode are queued behind the drawing (nobody waits), so the copy must still see everything drawn
// before it, its decode the copy, and the drawing after it the new texels. Each round copies a new
// picture into the same memory (the third the same one again), in place of the last; a small copy
// read back on the processor waits for its copy. Every thread count gives one thread's EFB and bytes.
TEST(GxThreads, LargeTextureCopiesDrawnFromAtOnceAreTheSameOnEveryThreadCount) {
    const u16 w = 320, h = 228;  // 72,960 texels: decoded by the threads
    static std::vector<u8> src, copy, small;
    // a colour copy, and an eight-bit one of the alpha (the outline's), whose decode the threads store
    // past the caches; its picture's alpha varies
    struct Format {
        u32 copy;
        GXTexFmt tex, src;
    };
    for (const Format f : {Format{GX_TF_RGBA8, GX_TF_RGBA8, GX_TF_RGB565}, Format{GX_CTF_A8, GX_TF_I8, GX_TF_RGB5A3}}) {
        SCOPED_TRACE(f.copy);
        std::vector<u32> want;
        std::vector<u8> wantCopy, wantSmall;
        for (int threads : {1, 4, 8}) {
            SCOPED_TRACE(threads);
            gxtest::setup2D();
            GXHostSetThreads(threads);
            gxtest::setTexturedState();
            gxtest::fillEfb(0);
            Rng r{31337};
            copy.assign(GXGetTexBufferSize(w, h, f.tex, GX_FALSE, 0), 0);
            small.assign(GXGetTexBufferSize(16, 16, GX_TF_RGBA8, GX_FALSE, 0), 0);
            auto draw = [](GXTexObj& obj, f32 x, f32 y) {
                GXLoadTexObj(&obj, GX_TEXMAP0);
                gxtest::texQuad(x, y, w, h);
            };
            GXTexObj objCopy;
            GXInitTexObj(&objCopy, copy.data(), w, h, f.tex, GX_CLAMP, GX_CLAMP, GX_FALSE);
            GXInitTexObjLOD(&objCopy, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
            std::vector<u32> got;
            for (int round = 0; round < 4; round++) {
                if (round != 2) {
                    src.assign(GXGetTexBufferSize(w, h, f.src, GX_FALSE, 0), 0);
                    for (u8& b : src) b = (u8)r.next();
                }
                GXTexObj objSrc;
                GXInitTexObj(&objSrc, src.data(), w, h, f.src, GX_CLAMP, GX_CLAMP, GX_FALSE);
                GXInitTexObjLOD(&objSrc, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
                GXInvalidateTexAll();
                draw(objSrc, 0, 0);
                GXSetTexCopySrc(0, 0, w, h);
                GXSetTexCopyDst(w, h, f.copy, GX_FALSE);
                GXCopyTex(copy.data(), GX_FALSE);
                GXInvalidateTexAll();
                draw(objCopy, (f32)(round % 2) * w, (f32)h);
                // the copy drawn from again in the same frame, over the place it was copied from
                draw(objCopy, 160, 0);
                GXSetTexCopySrc(150, 10, 16, 16);
                GXSetTexCopyDst(16, 16, GX_TF_RGBA8, GX_FALSE);
                GXCopyTex(small.data(), GX_FALSE);
                GXDrawDone();
                got.insert(got.end(), small.begin(), small.end());
            }
            for (u32 y = 0; y < 456; y++)
                for (u32 x = 0; x < 640; x++) got.push_back(GXHostGetEfbColor(x, y));
            if (threads == 1) {
                want = got;
                wantCopy = copy;
                EXPECT_GT(distinct(want), 10000u);
            } else {
                const long d = firstDiff(want, got);
                EXPECT_EQ(d, -1);
                EXPECT_EQ(firstDiff(wantCopy, copy), -1) << "texture copy";
            }
        }
    }
    GXHostSetThreads(1);
}

// A large copy drawn from at once is decoded behind the copy, and its texture remembers where in the
// queue that decode is. After the threads are replaced, drawing the copy again must not wait for that
// place in the new queue (which starts again): it was finished before the old threads stopped. Run in
// a child with an alarm, as the fault is a wait that never ends.
TEST(GxThreadsDeathTest, ACopyDecodedBehindTheQueueIsDrawnAgainOnNewThreads) {
    auto run = [] {
        alarm(60);
        const u16 w = 320, h = 228;
        std::vector<u8> src(GXGetTexBufferSize(w, h, GX_TF_RGB565, GX_FALSE, 0));
        std::vector<u8> copy(GXGetTexBufferSize(w, h, GX_TF_RGBA8, GX_FALSE, 0), 0);
        Rng r{77};
        for (u8& b : src) b = (u8)r.next();
        GXTexObj objSrc, objCopy;
        GXInitTexObj(&objSrc, src.data(), w, h, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObj(&objCopy, copy.data(), w, h, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        gxtest::setup2D();
        gxtest::setTexturedState();
        for (int threads : {4, 8, 2}) {
            GXHostSetThreads(threads);
            // the last round's copy, changed by nothing since
            GXInvalidateTexAll();
            GXLoadTexObj(&objCopy, GX_TEXMAP0);
            gxtest::texQuad(w, h, w, h);
            // the copy queued and drawn from at once: its decode goes behind it in the queue
            for (int i = 0; i < 8; i++) {
                GXLoadTexObj(&objSrc, GX_TEXMAP0);
                gxtest::texQuad((f32)(i * 8), 0, w, h);
            }
            GXSetTexCopySrc(0, 0, w, h);
            GXSetTexCopyDst(w, h, GX_TF_RGBA8, GX_FALSE);
            GXCopyTex(copy.data(), GX_FALSE);
            GXInvalidateTexAll();
            GXLoadTexObj(&objCopy, GX_TEXMAP0);
            gxtest::texQuad(0, h, w, h);
            GXDrawDone();
        }
        GXHostSetThreads(1);
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// Primitives the worker threads are handed whole, broken off midway: a matrix, a light or the cull
// mode changed inside one, a flush or an EFB read inside one, vertices after GXEnd that continue a
// strip, a fan or a line strip (once after the threads were replaced), lit and with a
// post-transform matrix. Every count of threads draws what one thread draws.
std::vector<u32> brokenPrimitives(int threads) {
    GXHostReset();
    GXHostSetThreads(threads);
    Rng r{4242};
    perspectiveView();
    Mtx id, moved;
    PSMTXIdentity(id);
    PSMTXTrans(moved, 1.5f, -0.5f, -2.0f);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    // lit by a light, the material from the vertex colour; the raster colour plus the texture
    // coordinate, through a post-transform matrix, as a colour
    GXLightObj light;
    GXInitLightPos(&light, 5, 8, 2);
    GXInitLightColor(&light, GXColor{255, 220, 180, 255});
    GXInitLightAttn(&light, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&light, GX_LIGHT3);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT3, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{40, 40, 60, 255});
    Mtx post;
    PSMTXScale(post, 0.5f, 2.0f, 1.0f);
    GXLoadTexMtxImm(post, GX_PTTEXMTX2, GX_MTX3x4);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTTEXMTX2);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXSetCullMode(GX_CULL_NONE);
    GXSetCopyClear(GXColor{10, 20, 30, 0}, 0xFFFFFF);
    GXSetDispCopySrc(0, 0, 640, 456);
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    GXCopyDisp(xfb.data(), GX_TRUE);
    auto vtx = [&r] {
        GXPosition3f32(r.in(-12, 12), r.in(-9, 9), r.in(-30, -4));
        GXNormal3f32(r.in(-1, 1), r.in(-1, 1), 1);
        GXColor4u8((u8)r.next(), (u8)r.next(), (u8)r.next(), (u8)(64 + r.next() % 192));
        GXTexCoord2f32(r.in(0, 1), r.in(0, 1));
    };
    auto prim = [&](GXPrimitive type, int n) {
        GXBegin(type, GX_VTXFMT0, (u16)n);
        for (int k = 0; k < n; k++) vtx();
    };
    for (int round = 0; round < 3; round++) {
        // a matrix and a light change inside a strip
        prim(GX_TRIANGLESTRIP, 6);
        GXLoadPosMtxImm(moved, GX_PNMTX0);
        for (int k = 0; k < 6; k++) vtx();
        GXInitLightColor(&light, GXColor{(u8)r.next(), 200, 100, 255});
        GXLoadLightObjImm(&light, GX_LIGHT3);
        for (int k = 0; k < 4; k++) vtx();
        GXEnd();
        GXLoadPosMtxImm(id, GX_PNMTX0);
        // a fan continued after its end
        prim(GX_TRIANGLEFAN, 7);
        GXEnd();
        for (int k = 0; k < 4; k++) vtx();
        // a strip ended, the cull mode changed, then continued
        prim(GX_TRIANGLESTRIP, 5);
        GXEnd();
        GXSetCullMode(GX_CULL_BACK);
        for (int k = 0; k < 4; k++) vtx();
        GXSetCullMode(GX_CULL_NONE);
        // a line strip continued after its end
        GXSetLineWidth(24, GX_TO_ZERO);
        prim(GX_LINESTRIP, 4);
        GXEnd();
        for (int k = 0; k < 3; k++) vtx();
        // a flush and an EFB read inside triangles and quads
        prim(GX_TRIANGLES, 6);
        GXFlush();
        for (int k = 0; k < 6; k++) vtx();
        GXEnd();
        prim(GX_QUADS, 4);
        (void)GXHostGetEfbColor(320, 228);
        for (int k = 0; k < 8; k++) vtx();
        GXEnd();
        GXSetPointSize(30, GX_TO_ZERO);
        prim(GX_POINTS, 5);
        GXEnd();
        // a strip continued after its end and a change of threads
        prim(GX_TRIANGLESTRIP, 7);
        GXEnd();
        if (threads > 1) GXHostSetThreads(round % 2 ? threads : 2);
        for (int k = 0; k < 3; k++) vtx();
    }
    return efbAndBack();
}

TEST(GxThreads, PrimitivesBrokenOffMidwayAreTheSameOnEveryThreadCount) {
    expectSameOnThreads(brokenPrimitives(1), {2, 4, 8}, brokenPrimitives);
}

// Meshes given as arrays and indices (GXHostIndexedTriangles), or the same vertices given one call
// at a time: a lit grid bent through the near plane and culled by its winding, a textured one, one
// with a texture but no coordinates (zeros), a mesh larger than a queued chunk, vertices sent after a
// mesh's end without a new GXBegin, a vertex description the arrays do not fill (given call by call
// there), a mesh recorded into a display list and an index past the arrays.
struct Mesh {
    std::vector<f32> pos, nrm, uv;
    std::vector<u16> idx;
};

Mesh grid(Rng& r, int w, int h, f32 z0, f32 bend) {
    Mesh m;
    for (int y = 0; y <= h; y++)
        for (int x = 0; x <= w; x++) {
            const f32 u = (f32)x / w, v = (f32)y / h;
            m.pos.insert(m.pos.end(), {-13 + 26 * u + r.in(-0.2f, 0.2f), -9 + 18 * v, z0 + bend * (u - 0.5f) * (u - 0.5f) * 4});
            m.nrm.insert(m.nrm.end(), {r.in(-1, 1), r.in(-1, 1), 1});
            m.uv.insert(m.uv.end(), {u * 3, v * 2});
        }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const u16 a = (u16)(y * (w + 1) + x), b = (u16)(a + 1), c = (u16)(a + w + 1), d = (u16)(c + 1);
            // every fifth quad wound the other way, so that back-face culling drops some
            if ((x + y) % 5 == 0) m.idx.insert(m.idx.end(), {a, b, c, b, d, c});
            else m.idx.insert(m.idx.end(), {a, c, b, b, c, d});
        }
    return m;
}

void meshCalls(const Mesh& m, const u16* idx, u32 n, bool nrm, int tex) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, (u16)n);
    for (u32 i = 0; i < n; i++) {
        const u32 k = idx[i];
        GXPosition3f32(m.pos[3 * k], m.pos[3 * k + 1], m.pos[3 * k + 2]);
        if (nrm) GXNormal3f32(m.nrm[3 * k], m.nrm[3 * k + 1], m.nrm[3 * k + 2]);
        if (tex == 1) GXTexCoord2f32(m.uv[2 * k], m.uv[2 * k + 1]);
        if (tex == 2) GXTexCoord2f32(0, 0);
    }
    GXEnd();
}

void meshGiven(const Mesh& m, bool indexed, bool nrm, int tex, u32 from = 0, u32 n = ~0u) {
    n = std::min<u32>(n, (u32)m.idx.size() - from);
    if (indexed)
        GXHostIndexedTriangles(GX_VTXFMT0, m.idx.data() + from, (u16)n, m.pos.data(), nrm ? m.nrm.data() : nullptr,
                               tex == 1 ? m.uv.data() : nullptr, tex == 2, (u32)m.pos.size() / 3);
    else
        meshCalls(m, m.idx.data() + from, n, nrm, tex);
}

void meshFormat(bool nrm, bool tex, bool clr) {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    if (nrm) GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    if (clr) GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    if (tex) GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

std::vector<u32> indexedMeshes(int threads, bool indexed) {
    GXHostReset();
    GXHostSetThreads(threads);
    Rng r{99};
    const Mesh near = grid(r, 24, 16, -6, 9), flat = grid(r, 60, 40, -20, -6), small = grid(r, 8, 6, -9, 2);
    perspectiveView();
    Mtx id, moved;
    PSMTXIdentity(id);
    PSMTXTrans(moved, 2.0f, 1.0f, -1.0f);
    GXLightObj light;
    GXInitLightPos(&light, -6, 9, 4);
    GXInitLightColor(&light, GXColor{255, 230, 190, 255});
    GXInitLightAttn(&light, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{50, 40, 60, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{200, 180, 160, 200});
    static std::vector<u8> texels(32 * 32 * 4);
    for (u8& b : texels) b = (u8)r.next();
    GXTexObj obj;
    GXInitTexObj(&obj, texels.data(), 32, 32, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetCopyClear(GXColor{10, 20, 30, 0}, 0xFFFFFF);
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    GXSetDispCopySrc(0, 0, 640, 456);
    GXCopyDisp(xfb.data(), GX_TRUE);
    auto lit = [] {
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    };
    auto textured = [] {
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    };
    // lit, culled by winding, through the near plane
    lit();
    meshFormat(true, false, false);
    GXSetCullMode(GX_CULL_BACK);
    meshGiven(near, indexed, true, 0);
    GXSetCullMode(GX_CULL_NONE);
    // textured, larger than a chunk's vertices, in two pieces under two matrices
    textured();
    meshFormat(true, true, false);
    meshGiven(flat, indexed, true, 1, 0, 6000);
    GXLoadPosMtxImm(moved, GX_PNMTX0);
    meshGiven(flat, indexed, true, 1, 6000);
    // a texture without coordinates, then vertices after its end continuing it
    meshGiven(small, indexed, true, 2);
    for (int k = 0; k < 6; k++) {
        GXPosition3f32(r.in(-8, 8), r.in(-6, 6), r.in(-15, -5));
        GXNormal3f32(0, 0, 1);
        GXTexCoord2f32(0, 0);
    }
    // no normal, and a description with a colour the arrays do not give
    meshFormat(false, true, false);
    meshGiven(small, indexed, false, 1);
    meshFormat(true, true, true);
    meshGiven(small, indexed, true, 1);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    // recorded into a display list, then called
    meshFormat(true, true, false);
    alignas(32) static u8 list[256 * 1024];
    GXBeginDisplayList(list, sizeof list);
    meshGiven(small, indexed, true, 1, 0, 60);
    const u32 used = GXEndDisplayList();
    GXLoadPosMtxImm(moved, GX_PNMTX0);
    GXCallDisplayList(list, used);
    // an index past the arrays: nothing drawn
    if (indexed) {
        Mesh bad = small;
        bad.idx[4] = (u16)(bad.pos.size() / 3);
        meshGiven(bad, true, true, 1);
    }
    return efbAndBack();
}

TEST(GxThreads, IndexedTrianglesDrawAsTheirCallsOnEveryThreadCount) {
    expectSameOnThreads(indexedMeshes(1, false), {1, 2, 4, 8}, [](int threads) { return indexedMeshes(threads, true); });
}

}  // namespace

namespace {

// A frame with a display copy and its clear into an XFB in the game's memory, then GXDrawDone and the
// next frame's state and drawing (the command side goes on while the copy may still be queued): the
// XFB read back, and the EFB after the next frame's drawing.
struct Queued {
    std::vector<u8> rgb;
    std::vector<u32> color;
};

// Perspective, the vertices of triangles() coloured as given, alpha blended.
void blendedScene() {
    perspectiveVertices();
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetCullMode(GX_CULL_NONE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
}

Queued queuedCopy(int threads, void* xfb) {
    GXHostReset();
    GXHostSetThreads(threads);
    blendedScene();
    Rng r{7};
    triangles(r, 300, 64.0f);
    GXSetCopyClear(GXColor{10, 20, 30, 0}, 0xFFFFFF);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    GXCopyDisp(xfb, GX_TRUE);
    GXDrawDone();
    // what the queued copy and clear read is theirs: changed at once
    GXSetCopyClear(GXColor{200, 0, 0, 255}, 0);
    GXSetDispCopySrc(8, 8, 64, 64);
    triangles(r, 40, 0.0f);
    Queued q;
    q.rgb.resize(640 * 456 * 3);
    GXHostXfbToRGB(xfb, 640, 456, q.rgb.data());
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) q.color.push_back(GXHostGetEfbColor(x, y));
    GXHostSetThreads(1);
    return q;
}

}  // namespace

TEST(GxThreads, DisplayCopyIntoTheGamesMemoryGoesOnPastDrawDone) {
    OSInit();
    const u32 size = 1u << 20;
    void* area = OSAllocFromMEM2ArenaLo(size, 32);
    ASSERT_NE(area, nullptr);
    MEMHeapHandle heap = MEMCreateExpHeap(area, size);
    ASSERT_NE(heap, nullptr);
    const u32 freeBefore = MEMGetTotalFreeSizeForExpHeap(heap);
    void* xfb = MEMAllocFromExpHeapEx(heap, GXHostXfbSize(640, 456), 32);
    ASSERT_NE(xfb, nullptr);
    const Queued one = queuedCopy(1, xfb);
    for (int threads : {4, 8}) {
        SCOPED_TRACE(threads);
        std::memset(xfb, 0, GXHostXfbSize(640, 456));
        const Queued many = queuedCopy(threads, xfb);
        EXPECT_EQ(firstDiff(one.rgb, many.rgb), -1) << "the XFB read back";
        EXPECT_EQ(firstDiff(one.color, many.color), -1) << "the EFB after the next frame";
    }
    // freed while a copy into it is queued: the heap waits for it before it writes its records there
    GXHostSetThreads(4);
    blendedScene();
    Rng r{9};
    triangles(r, 300, 64.0f);
    GXCopyDisp(xfb, GX_TRUE);
    GXDrawDone();
    MEMFreeToExpHeap(heap, xfb);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), freeBefore);
    void* again = MEMAllocFromExpHeapEx(heap, GXHostXfbSize(640, 456), 32);
    EXPECT_EQ(again, xfb);
    MEMFreeToExpHeap(heap, again);
    MEMDestroyExpHeap(heap);
    GXHostSetThreads(1);
}

// A program drawing every frame ends with its last frames still queued, and the workers are stopped
// at its exit, after the command side's thread_locals (the rows a display copy or a primitive's
// vertices are made in) are destroyed: nothing may be drawn into them then. Frames on one thread
// first, so that the command side has made them; then frames left queued as the child exits as a
// program does, a few times over (the command side draws a share of the queue only when it comes to
// a band first).
TEST(GxThreadsDeathTest, ExitWithFramesQueuedEndsCleanly) {
    static const u8 kDeflicker[7] = {8, 8, 10, 12, 10, 8, 8};
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE(round);
        auto run = [] {
            alarm(60);
            // in the game's memory, as a game's XFB: the copy into it is queued
            OSInit();
            void* const xfb = OSAllocFromMEM2ArenaLo(GXHostXfbSize(640, 456), 32);
            for (int threads : {1, 4}) {
                GXHostReset();
                GXHostSetThreads(threads);
                Rng r{11};
                for (int frame = 0; frame < 6; frame++) {
                    blendedScene();
                    // enough that the workers are still drawing it at the exit
                    triangles(r, 3000, 64.0f);
                    GXSetDispCopySrc(0, 0, 640, 456);
                    GXSetDispCopyDst(640, 456);
                    GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, kDeflicker);  // its rows are made apart
                    GXCopyDisp(xfb, GX_TRUE);
                    if (threads == 1) GXDrawDone();
                }
            }
            std::exit(0);
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    }
}

namespace {

// Batches by the hundred, each a triangle in a colour of its own: more than the threads keep made at
// once, so the places they are made in are used again. Among them a run of batches begun and ended
// without a vertex (made, never queued) after one that is queued and not yet handed on, so that a
// batch is made again where the queued one still waits to be drawn.
std::vector<u32> manyBatches(int threads) {
    GXHostReset();
    GXHostSetThreads(threads);
    blendedScene();
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetNumTevStages(1);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    GXSetDispCopySrc(0, 0, 640, 456);
    GXCopyDisp(xfb.data(), GX_TRUE);
    Rng r{31337};
    auto batch = [&r](int i, bool drawn) {
        GXSetTevColor(GX_TEVREG0, GXColor{(u8)(i * 7), (u8)(i * 13), (u8)(255 - i), 255});
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, drawn ? 3 : 0);
        const f32 x = r.in(-12, 12), y = r.in(-8, 8), z = r.in(-25, -5);
        for (int k = 0; drawn && k < 3; k++) vertex(r, x + r.in(-3, 3), y + r.in(-3, 3), z, 64);
        GXEnd();
    };
    for (int i = 0; i < 700; i++) batch(i, true);
    batch(1000, true);
    for (int i = 0; i < 300; i++) batch(2000 + i, false);
    for (int i = 0; i < 20; i++) batch(3000 + i, true);
    std::vector<u32> efb;
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) efb.push_back(GXHostGetEfbColor(x, y));
    GXHostSetThreads(1);
    return efb;
}

TEST(GxThreads, BatchesByTheHundredAreTheSameOnEveryThreadCount) {
    const std::vector<u32> one = manyBatches(1);
    EXPECT_GT(distinct(one), 500u);
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(threads);
        const long d = firstDiff(one, manyBatches(threads));
        EXPECT_EQ(d, -1) << "differs at x " << d % 640 << ", y " << d / 640;
    }
}

}  // namespace
