// The outline post-process: EFB pixels after each variant against a CPU reference of the edge rule,
// and the pixel state put back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_ppoutline.h"
#include "platform/gx/gx_state.h"

namespace {

constexpr int W = 640, H = 456;
constexpr u32 kGrey = 0x606060;

struct Rect {
    int x0, y0, x1, y1;
    u8 id;
    u32 rgb;
};

// The frame as the opaque pass leaves it: grey with id 0, and rectangles with their ids.
std::vector<u8> paint(const std::vector<Rect>& rects) {
    std::vector<u8> ids(W * H, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) GXHostSetEfbColor(x, y, kGrey << 8);
    for (const Rect& r : rects)
        for (int y = r.y0; y < r.y1; y++)
            for (int x = r.x0; x < r.x1; x++) {
                GXHostSetEfbColor(x, y, r.rgb << 8 | r.id);
                ids[y * W + x] = r.id;
            }
    return ids;
}

// The frame loop's state during the opaque pass.
void frameState() {
    GXSetAlphaUpdate(GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetZCompLoc(GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    Mtx44 p;
    C_MTXPerspective(p, 30.0f, 1.4f, 0.1f, 100.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
}

void start() {
    static bool up = false;
    if (!up) {
        libtest::start2D();
        up = true;
    }
    klvBeforeRender();  // the frame's viewport over the 640 x 456 EFB
    ASSERT_EQ(klvwk.scr_w, W);
    ASSERT_EQ(klvwk.scr_h, H);
    frameState();
}

int idAt(const std::vector<u8>& ids, int x, int y) {
    return ids[std::min(y, H - 1) * W + std::min(x, W - 1)];
}

// The edge rule at offset k: the id here differs from the one k pixels right or k pixels below.
bool edge(const std::vector<u8>& ids, int x, int y, int k) {
    const int c = idAt(ids, x, y);
    return c != idAt(ids, x + k, y) || c != idAt(ids, x, y + k);
}
bool second(const std::vector<u8>& ids, int x, int y, int k) {
    return idAt(ids, x, y) > 129 || idAt(ids, x + k, y) > 129 || idAt(ids, x, y + k) > 129;
}

// One channel blended as the pixel engine does: source alpha over the destination.
u32 blend(u32 s, u32 d, u32 a) {
    const u32 sf = a + (a >> 7), df = (255 - a) + ((255 - a) >> 7);
    return std::min(255u, (s * sf + d * df + 128) >> 8);
}
u32 blendRGB(u32 src, u32 dst, u32 a) {
    return blend(src >> 16 & 255, dst >> 16 & 255, a) << 16 | blend(src >> 8 & 255, dst >> 8 & 255, a) << 8 |
           blend(src & 255, dst & 255, a);
}

struct Pass {
    int k;
    u32 c1, c2;  // 0xRRGGBB
    u8 alpha;
    int cls;  // 0 every edge, 1 edges without a second-colour id, 2 edges with one
};

// The expected frame after the passes, pixel by pixel.
std::vector<u32> reference(const std::vector<u8>& ids, const std::vector<Rect>& rects, const std::vector<Pass>& ps) {
    std::vector<u32> rgb(W * H, kGrey);
    for (const Rect& r : rects)
        for (int y = r.y0; y < r.y1; y++)
            for (int x = r.x0; x < r.x1; x++) rgb[y * W + x] = r.rgb;
    for (const Pass& p : ps)
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                if (!edge(ids, x, y, p.k)) continue;
                const bool s = second(ids, x, y, p.k);
                if ((p.cls == 1 && s) || (p.cls == 2 && !s)) continue;
                rgb[y * W + x] = blendRGB(s ? p.c2 : p.c1, rgb[y * W + x], p.alpha);
            }
    return rgb;
}

// Every pixel's colour against the reference, and the ids left as they were.
void expectFrame(const std::vector<u8>& ids, const std::vector<u32>& want) {
    int bad = 0;
    for (int y = 0; y < H && bad < 8; y++)
        for (int x = 0; x < W && bad < 8; x++) {
            const u32 c = GXHostGetEfbColor(x, y);
            if ((c >> 8) != want[y * W + x] || (c & 255) != ids[y * W + x]) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << std::hex << c << ", want "
                              << (want[y * W + x] << 8 | ids[y * W + x]);
                bad++;
            }
        }
}

const std::vector<Rect> kSideBySide = {{100, 100, 200, 200, 4, 0xC02020}, {200, 100, 300, 200, 8, 0x20C020}};

TEST(Outline, OneColourBandBeforeEachIdChange) {
    start();
    const std::vector<u8> ids = paint(kSideBySide);
    PostProcessOutline(1.0f, 0x000000FFu);
    expectFrame(ids, reference(ids, kSideBySide, {{1, 0, 0, 255, 0}}));
    // Only one side of each boundary: outside on the left and top, inside on the right and bottom.
    EXPECT_EQ(GXHostGetEfbColor(99, 150) >> 8, 0u);
    EXPECT_EQ(GXHostGetEfbColor(100, 150) >> 8, 0xC02020u);
    EXPECT_EQ(GXHostGetEfbColor(199, 150) >> 8, 0u);
    EXPECT_EQ(GXHostGetEfbColor(200, 150) >> 8, 0x20C020u);
    EXPECT_EQ(GXHostGetEfbColor(299, 150) >> 8, 0u);
    EXPECT_EQ(GXHostGetEfbColor(300, 150) >> 8, kGrey);
    EXPECT_EQ(GXHostGetEfbColor(150, 99) >> 8, 0u);
    EXPECT_EQ(GXHostGetEfbColor(150, 199) >> 8, 0u);
    EXPECT_EQ(GXHostGetEfbColor(150, 200) >> 8, kGrey);
}

TEST(Outline, StateAfterThePassEqualsStateBefore) {
    start();
    paint(kSideBySide);
    const gxi::GXState& g = gxi::gxwk;
    auto snap = [&] {
        std::array<u8, 15 + sizeof g.proj> v{g.alphaComp0, g.alphaRef0, g.alphaOp,     g.alphaComp1, g.alphaRef1,
                                             g.zCompare,   g.zFunc,     g.zUpdate,     g.zBeforeTex, g.blendMode,
                                             g.blendSrc,   g.blendDst,  g.colorUpdate, g.alphaUpdate, u8(g.projType)};
        std::memcpy(v.data() + 15, g.proj, sizeof g.proj);
        return v;
    };
    const auto before = snap();
    PostProcessOutline(2, 0x000000FFu, 0xFFFFFFFFu);
    EXPECT_EQ(snap(), before);
    PostProcessOutline(1, 0x000000FFu, true);
    EXPECT_EQ(snap(), before);
    PostProcessOutline(1.5f, 0x000000FFu);
    EXPECT_EQ(snap(), before);
}

// The variants over models of plain and second-colour ids, each against the reference.
TEST(Outline, VariantsAgainstReference) {
    const std::vector<Rect> rects = {{60, 60, 160, 140, 4, 0xC02020},
                                     {160, 60, 260, 140, 0x84, 0x2020C0},  // second-colour mark
                                     {300, 200, 380, 300, 132, 0x20C020},  // the 33rd fresh id
                                     {380, 200, 460, 300, 0, 0xC0C020}};   // no id: no outline
    const u32 red = 0xFF0000, blue = 0x0000FF;
    struct Case {
        const char* name;
        void (*run)();
        std::vector<Pass> passes;
    };
    const Case cases[] = {
        {"one colour, width 2 in half alpha", [] { PostProcessOutline(2.0f, 0xFF000080u); }, {{2, red, red, 0x80, 0}}},
        {"one colour, a fractional width samples whole texels", [] { PostProcessOutline(1.75f, 0xFF0000FFu); },
         {{2, red, red, 255, 0}}},
        {"two colours, thickness 1", [] { PostProcessOutline(1, 0xFF0000FFu, 0x0000FFFFu); },
         {{1, red, blue, 255, 0}}},
        {"two colours, thickness 3: three passes of alpha 85",
         [] { PostProcessOutline(3, 0xFF0000FFu, 0x0000FF40u); },
         {{1, red, blue, 85, 0}, {2, red, blue, 85, 0}, {3, red, blue, 85, 0}}},
        {"one class each",
         [] {
             PostProcessOutline(1, 0xFF0000FFu, true);
             PostProcessOutline(2, 0x0000FFFFu, false);
         },
         {{1, red, red, 255, 1}, {1, blue, blue, 127, 2}, {2, blue, blue, 127, 2}}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<u8> ids = paint(rects);
        c.run();
        expectFrame(ids, reference(ids, rects, c.passes));
    }
    // Hand-checked pixels left of a model in black at 85 per pass over grey 0x60: one, two and
    // three passes (64, 43, 29).
    paint(rects);
    PostProcessOutline(3, 0x000000FFu, 0x000000FFu);
    EXPECT_EQ(GXHostGetEfbColor(57, 100) >> 8, 0x404040u);
    EXPECT_EQ(GXHostGetEfbColor(58, 100) >> 8, 0x2B2B2Bu);
    EXPECT_EQ(GXHostGetEfbColor(59, 100) >> 8, 0x1D1D1Du);
    EXPECT_EQ(GXHostGetEfbColor(60, 100) >> 8, 0xC02020u);
}

}  // namespace
