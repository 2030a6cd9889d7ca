// The layout library stand-in: archives, layouts and animations read from hand-written bytes (the
// tables of FORMAT.md), refusals of damaged bytes, and a drawn layout read back from the EFB.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/nw4r/lyt/lyt.h"
#include "platform/tests/gx_scene.h"

using namespace nw4r::lyt;

namespace {

#define W32(x) u8(u32(x) >> 24), u8(u32(x) >> 16), u8(u32(x) >> 8), u8(x)
#define W16(x) u8(u32(x) >> 8), u8(x)
#define Z4 0, 0, 0, 0
#define Z8 Z4, Z4
#define F0 0x00000000
#define F1 0x3F800000    // 1.0
#define F5 0x40A00000    // 5.0
#define F10 0x41200000   // 10.0
#define F20 0x41A00000   // 20.0
#define F90 0x42B40000   // 90.0
#define F255 0x437F0000  // 255.0
#define F64 0x42800000   // 64.0
#define F48 0x42400000   // 48.0

// Archive "r": layout r/a.klyt (at 128), animation r/a.klan (at 384).
// Panes: "root" null at (10, 0); "box" rectangle under it at (5, 0), 20 x 10, red, alpha 255.
// Animation of 10 frames: box alpha 0 at frame 0 to 255 at frame 10; box shown 1, hidden from
// frame 4; a track on "ghost", a pane the layout lacks.
std::vector<u8> archive() {
    std::vector<u8> a = {
        // header: magic, version 1, 2 entries, size 448, entries at 16
        'K', 'L', 'Y', 'A', W16(1), W16(2), W32(544), W32(16),
        // entry 0
        'r', '/', 'a', '.', 'k', 'l', 'y', 't', Z8, Z8, Z8, Z8, W32(128), W32(240),
        // entry 1
        'r', '/', 'a', '.', 'k', 'l', 'a', 'n', Z8, Z8, Z8, Z8, W32(384), W32(160),
    };
    a.resize(128, 0);
    const std::vector<u8> layout = {
        // layout header: 2 panes, size 240, panes at 32, 64 x 48
        'K', 'L', 'Y', 'T', W16(1), W16(2), W32(240), W32(32), W32(F64), W32(F48), Z8,
        // pane "root": null, shown, no parent, alpha 255, (10, 0), rot 0, scale 1, size 0
        'r', 'o', 'o', 't', Z4, Z8, 0, 1, 0xFF, 255, W32(F10), W32(F0), W32(F0), W32(F1), W32(F1), W32(F0), W32(F0),
        W32(0xFFFFFFFF), W32(0xFFFFFFFF), W32(0xFFFFFFFF), W32(0xFFFFFFFF), Z8, Z8, Z8, W32(F0), W32(F0), W32(F1), W32(F1),
        // pane "box": rectangle, shown, parent 0, alpha 255, (5, 0), 20 x 10, red corners
        'b', 'o', 'x', 0, Z4, Z8, 2, 1, 0, 255, W32(F5), W32(F0), W32(F0), W32(F1), W32(F1), W32(F20), W32(F10),
        W32(0xFF0000FF), W32(0xFF0000FF), W32(0xFF0000FF), W32(0xFF0000FF), Z8, Z8, Z8, W32(F0), W32(F0), W32(F1), W32(F1),
    };
    a.insert(a.end(), layout.begin(), layout.end());
    a.resize(384, 0);
    const std::vector<u8> anim = {
        // animation header: 3 tracks, size 160, tracks at 32, 10 frames
        'K', 'L', 'A', 'N', W16(1), W16(3), W32(160), W32(32), W16(10), Z4, Z8, 0, 0,
        // track: box alpha, 2 keys at 128
        'b', 'o', 'x', 0, Z4, Z8, 5, 0, W16(2), W32(128), Z8,
        // track: box shown, 2 keys at 144
        'b', 'o', 'x', 0, Z4, Z8, 6, 0, W16(2), W32(144), Z8,
        // track: ghost x, 1 key at 128 (never applied)
        'g', 'h', 'o', 's', 't', 0, 0, 0, Z8, 0, 0, W16(1), W32(128), Z8,
    };
    a.insert(a.end(), anim.begin(), anim.end());
    const u8 keys[] = {W32(F0), W32(F0), W32(F10), W32(F255), W32(F0), W32(F1), W32(0x40800000), W32(F0)};
    a.insert(a.end(), keys, keys + sizeof keys);
    a.resize(544, 0);
    return a;
}

struct Built {
    std::vector<u8> bytes;
    ArcResourceAccessor acc;
    Layout lyt;
    AnimTransform* anm = nullptr;
    bool ok = false;
    explicit Built(std::vector<u8> b) : bytes(std::move(b)) {
        u32 ls = 0, as = 0;
        if (!acc.Attach(bytes.data(), u32(bytes.size()), "r")) return;
        void* l = acc.GetResource(RES_TYPE_LAYOUT, "a.klyt", &ls);
        void* a = acc.GetResource(RES_TYPE_ANIMATION, "a.klan", &as);
        if (!l || !a || !lyt.Build(l, ls, &acc)) return;
        anm = lyt.CreateAnimTransform(a, as, &acc);
        ok = anm != nullptr && lyt.BindAnimation(anm);
    }
};

TEST(Lyt, ReadsTheArchiveLayoutAndAnimationOfTheFormatNote) {
    Built b(archive());
    ASSERT_TRUE(b.ok) << b.acc.LastError() << " / " << b.lyt.LastError();
    // Resources by root, name and type.
    u32 size = 1;
    EXPECT_EQ(b.acc.GetResource(RES_TYPE_ANIMATION, "a.klyt", &size), nullptr) << "a layout asked for as an animation";
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(b.acc.GetResource(RES_TYPE_LAYOUT, "b.klyt"), nullptr);
    ArcResourceAccessor other;
    ASSERT_TRUE(other.Attach(b.bytes.data(), u32(b.bytes.size()), "s"));
    EXPECT_EQ(other.GetResource(RES_TYPE_LAYOUT, "a.klyt"), nullptr) << "another root";

    const nw4r::ut::Rect r = b.lyt.GetLayoutRect();
    EXPECT_EQ(r.left, -32.0f);
    EXPECT_EQ(r.top, 24.0f);
    EXPECT_EQ(r.right, 32.0f);
    EXPECT_EQ(r.bottom, -24.0f);
    ASSERT_EQ(b.lyt.GetPaneNum(), 2);
    Pane* root = b.lyt.FindPaneByName("root");
    Pane* box = b.lyt.FindPaneByName("box");
    ASSERT_TRUE(root && box);
    EXPECT_EQ(box->GetParent(), root);
    EXPECT_EQ(box->GetKind(), PANE_RECT);
    EXPECT_EQ(box->GetWidth(), 20.0f);
    EXPECT_EQ(box->GetHeight(), 10.0f);
    EXPECT_EQ(box->GetVtxColor(2), 0xFF0000FFu);
    EXPECT_EQ(b.anm->GetFrameSize(), 10);

    // Keys: linear alpha, stepped visibility, held before the first and after the last key.
    const struct {
        f32 frame;
        u8 alpha;
        bool shown;
    } cases[] = {{-3, 0, true}, {0, 0, true}, {5, 128, false}, {3.9f, 99, true}, {4, 102, false}, {10, 255, false}, {30, 255, false}};
    for (const auto& c : cases) {
        b.anm->SetFrame(c.frame);
        b.lyt.Animate();
        EXPECT_EQ(box->GetAlpha(), c.alpha) << "frame " << c.frame;
        EXPECT_EQ(box->IsVisible(), c.shown) << "frame " << c.frame;
    }
}

TEST(Lyt, ChildrenTakeTheirParentsTransformAlphaAndVisibility) {
    Built b(archive());
    ASSERT_TRUE(b.ok);
    Pane* root = b.lyt.FindPaneByName("root");
    Pane* box = b.lyt.FindPaneByName("box");
    DrawInfo info;
    root->SetRotate(90.0f);
    root->SetAlpha(128);
    b.lyt.CalculateMtx(info);
    // The child at (5, 0) under a parent at (10, 0) turned a quarter: (10, 5).
    EXPECT_NEAR(box->GetGlobalMtx()[0][3], 10.0f, 1e-4f);
    EXPECT_NEAR(box->GetGlobalMtx()[1][3], 5.0f, 1e-4f);
    EXPECT_EQ(box->GetGlobalAlpha(), 128);
    root->SetVisible(false);
    b.lyt.CalculateMtx(info);
    EXPECT_FALSE(box->IsGlobalVisible());
}

TEST(Lyt, RefusesBytesThatLeaveTheirBlockOrBreakTheFormat) {
    // Each case damages one field of the good archive; the step that reads it refuses.
    const struct {
        const char* what;
        size_t at;
        std::vector<u8> bytes;
        int step;  // 0 attach, 1 build, 2 animation
    } cases[] = {
        {"archive larger than the block", 8, {W32(545)}, 0},
        {"entry table past the end", 12, {W32(460)}, 0},
        {"entry past the end", 16 + 40, {W32(400)}, 0},
        {"entry size past the end", 16 + 44, {W32(420)}, 0},
        {"path not terminated", 16, std::vector<u8>(40, 'x'), 0},
        {"layout larger than its entry", 128 + 8, {W32(241)}, 1},
        {"pane table past the end", 128 + 12, {W32(200)}, 1},
        {"unknown pane kind", 128 + 32 + 104 + 16, {3}, 1},
        {"parent not before the pane", 128 + 32 + 104 + 18, {1}, 1},
        {"negative size", 128 + 32 + 104 + 40, {W32(0xBF800000)}, 1},
        {"translation not finite", 128 + 32 + 20, {W32(0x7FC00000)}, 1},
        {"pane name not terminated", 128 + 32, std::vector<u8>(16, 'y'), 1},
        {"keys past the end", 384 + 32 + 20, {W32(148)}, 2},
        {"unknown target", 384 + 32 + 16, {7}, 2},
        {"no keys", 384 + 32 + 18, {W16(0)}, 2},
        {"keys out of order", 384 + 128, {W32(0x41300000)}, 2},  // 11 before 10
        {"track table past the end", 384 + 12, {W32(100)}, 2},
    };
    for (const auto& c : cases) {
        std::vector<u8> a = archive();
        std::memcpy(a.data() + c.at, c.bytes.data(), c.bytes.size());
        ArcResourceAccessor acc;
        const bool attached = acc.Attach(a.data(), u32(a.size()), "r");
        EXPECT_EQ(attached, c.step > 0) << c.what;
        if (!attached) {
            EXPECT_FALSE(acc.IsAttached()) << c.what;
            EXPECT_STRNE(acc.LastError(), "") << c.what;
            continue;
        }
        u32 ls = 0, as = 0;
        void* l = acc.GetResource(RES_TYPE_LAYOUT, "a.klyt", &ls);
        void* an = acc.GetResource(RES_TYPE_ANIMATION, "a.klan", &as);
        Layout lyt;
        const bool built = lyt.Build(l, ls, &acc);
        EXPECT_EQ(built, c.step > 1) << c.what;
        if (!built) {
            EXPECT_EQ(lyt.GetPaneNum(), 0) << c.what;
            continue;
        }
        EXPECT_EQ(lyt.CreateAnimTransform(an, as, &acc), nullptr) << c.what;
    }
}

TEST(Lyt, DrawsShownPanesWithTheirColourAndAlphaInLayoutSpace) {
    Built b(archive());
    ASSERT_TRUE(b.ok);
    gxtest::setup2D();
    gxtest::fillEfb(0x000000FF);
    // The layout's 64 x 48 rectangle over the 640 x 456 screen: 10 x 9.5 pixels a unit.
    Mtx44 p;
    const nw4r::ut::Rect r = b.lyt.GetLayoutRect();
    C_MTXOrtho(p, r.top, r.bottom, r.left, r.right, -1000, 1000);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    b.anm->SetFrame(10);  // full alpha, hidden
    b.lyt.Animate();
    b.lyt.FindPaneByName("box")->SetVisible(true);
    DrawInfo info;
    b.lyt.CalculateMtx(info);
    b.lyt.Draw(info);
    // The box spans x 5..25 and y -5..5 of the layout: screen x 370..570, y 180.5..275.5.
    EXPECT_EQ(GXHostGetEfbColor(470, 228), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(360, 228), 0x000000FFu);
    EXPECT_EQ(GXHostGetEfbColor(470, 170), 0x000000FFu);
    // Half alpha from the parent blends half the red over the black.
    gxtest::fillEfb(0x000000FF);
    b.lyt.FindPaneByName("root")->SetAlpha(128);
    b.lyt.CalculateMtx(info);
    b.lyt.Draw(info);
    EXPECT_NEAR(int(GXHostGetEfbColor(470, 228) >> 24), 128, 2);
    // Hidden: nothing drawn.
    gxtest::fillEfb(0x000000FF);
    b.lyt.FindPaneByName("box")->SetVisible(false);
    b.lyt.CalculateMtx(info);
    b.lyt.Draw(info);
    EXPECT_EQ(GXHostGetEfbColor(470, 228), 0x000000FFu);
}

}  // namespace
