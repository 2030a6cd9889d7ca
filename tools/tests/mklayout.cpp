// The layout writer: its bytes against a hand-written archive (FORMAT.md of the layout library),
// the pictures' texels, refused descriptions, and the sample's layouts as the game reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/nw4r/lyt/lyt.h"
#include "tools/lib/lyt_build.h"
#include "tools/lib/tool_io.h"

using namespace nw4r::lyt;

namespace {

// Spreads a value into four list items, high byte first. Floats are passed as their IEEE 754 bits:
// W32(0x42800000) gives 42 80 00 00, which is 64.0.
#define W32(x) u8(u32(x) >> 24), u8(u32(x) >> 16), u8(u32(x) >> 8), u8(x)
#define W16(x) u8(u32(x) >> 8), u8(x)
#define Z4 0, 0, 0, 0
#define Z8 Z4, Z4

// Empties the result on failure, so the tests can take an empty vector to mean a refused
// description. The message is copied out only when the caller passes err.
std::vector<u8> build(const std::string& text, std::string* err = nullptr) {
    std::vector<u8> out;
    std::string e;
    if (!lytbuild::build(text, &out, &e)) out.clear();
    if (err) *err = e;
    return out;
}

TEST(MkLayout, WritesTheArchiveOfTheFormatNote) {
    const std::vector<u8> got = build("archive r\nlayout a.klyt 64 48\npane box rect - 5 0 20 10 colour=FF0000FF alpha=128 rot=90\n");
    // The file entry starts at 16 and holds a 40-byte name field, then offset and size, so the
    // data begins at 16 + 48 = 64. The pane's numbers are floats: 0x40A00000 is x = 5, 0x41A00000
    // and 0x41200000 are the size 20 by 10, and 0x42B40000 is 90, so the rotation stays in
    // degrees. The single colour given is repeated four times.
    std::vector<u8> want = {
        'K', 'L', 'Y', 'A', W16(1), W16(1), W32(224), W32(16),
        'r', '/', 'a', '.', 'k', 'l', 'y', 't', Z8, Z8, Z8, Z8, W32(64), W32(136),
        'K', 'L', 'Y', 'T', W16(1), W16(1), W32(136), W32(32), W32(0x42800000), W32(0x42400000), Z8,
        'b', 'o', 'x', 0, Z4, Z8, 2, 1, 0xFF, 128, W32(0x40A00000), W32(0), W32(0x42B40000), W32(0x3F800000), W32(0x3F800000),
        W32(0x41A00000), W32(0x41200000), W32(0xFF0000FF), W32(0xFF0000FF), W32(0xFF0000FF), W32(0xFF0000FF), Z8, Z8, Z8,
        W32(0), W32(0), W32(0x3F800000), W32(0x3F800000),
    };
    // Fills the rest with zeros up to 224, the total size that the archive header gives.
    want.resize(224, 0);
    EXPECT_EQ(got, want);
}

TEST(MkLayout, PicturesAndAnimationsAreTheResourcesTheLibraryFinds) {
    const std::vector<u8> arc = build(
        "archive r\ntexture t.kltx RGBA8 4 4 fill=11223344\nlayout a.klyt 64 48\npane p pic - 0 0 8 8 tex=t.kltx\n"
        "anim a.klan 12\nkey p alpha 0:0 12:255\nkey p show 0:0 3:1\n");
    ASSERT_FALSE(arc.empty());
    ArcResourceAccessor acc;
    // The root given here must match the archive directive; resources are then asked for without
    // the "r/" that the stored names carry.
    ASSERT_TRUE(acc.Attach(arc.data(), u32(arc.size()), "r"));
    u32 size = 0;
    const u8* t = static_cast<const u8*>(acc.GetResource(RES_TYPE_TEXTURE, "t.kltx", &size));
    ASSERT_NE(t, nullptr);
    // A 32-byte header, then 4 * 4 texels of 4 bytes each. The last two words of the header repeat
    // these numbers as the offset and size of the texels.
    ASSERT_EQ(size, 32u + 64u);
    const u8 head[] = {'K', 'L', 'T', 'X', W16(1), W16(6), W16(4), W16(4), W32(32), W32(64)};
    EXPECT_EQ(std::memcmp(t, head, sizeof head), 0);
    // RGBA8 tiles: alpha-red pairs of the 16 texels, then green-blue pairs.
    for (int i = 0; i < 16; i++) {
        // The fill 11223344 is red, green, blue, alpha, so alpha 44 comes first in the file. The
        // first half of the tile fills bytes 32 to 63 and the second half 64 to 95.
        EXPECT_EQ(t[32 + 2 * i], 0x44);
        EXPECT_EQ(t[33 + 2 * i], 0x11);
        EXPECT_EQ(t[64 + 2 * i], 0x22);
        EXPECT_EQ(t[65 + 2 * i], 0x33);
    }
    Layout lyt;
    u32 ls = 0, as = 0;
    void* l = acc.GetResource(RES_TYPE_LAYOUT, "a.klyt", &ls);
    void* a = acc.GetResource(RES_TYPE_ANIMATION, "a.klan", &as);
    // The accessor is passed along so that the picture can find t.kltx by name; HasTexture below
    // shows that it did.
    ASSERT_TRUE(lyt.Build(l, ls, &acc)) << lyt.LastError();
    EXPECT_TRUE(lyt.FindPaneByName("p")->HasTexture());
    AnimTransform* anm = lyt.CreateAnimTransform(a, as, &acc);
    ASSERT_NE(anm, nullptr);
    EXPECT_EQ(anm->GetFrameSize(), 12);
    lyt.BindAnimation(anm);
    // Frame 6 is halfway between the alpha keys 0 and 255, giving 127.5, which must round to 128
    // and not be cut to 127. It also lies past the last show key at frame 3, whose value 1 must
    // hold. The pane is read only after Animate has applied the frame.
    anm->SetFrame(6);
    lyt.Animate();
    EXPECT_EQ(lyt.FindPaneByName("p")->GetAlpha(), 128);
    EXPECT_TRUE(lyt.FindPaneByName("p")->IsVisible());
}

// Each text has one fault, on the line its message names. Two messages are expected without a
// line: a key for a pane that no layout has, and a layout without panes. The height "nan" matters
// because common number parsers such as strtod accept it.
TEST(MkLayout, RefusesBrokenDescriptionsNamingTheLine) {
    const struct {
        const char* text;
        const char* msg;
    } cases[] = {
        {"layout a.klyt 64 48\n", "line 1: the first directive is archive ROOT"},
        {"archive r\npane p rect - 0 0 1 1\n", "line 2: pane outside a layout"},
        {"archive r\nlayout a 64 48\npane p rect q 0 0 1 1\n", "line 3: parent \"q\" is not an earlier pane"},
        {"archive r\nlayout a 64 48\npane p rect - 0 0 1 1\npane p rect - 0 0 1 1\n", "line 4: pane \"p\" given twice"},
        {"archive r\nlayout a 64 48\npane p oval - 0 0 1 1\n", "line 3: pane kind \"oval\""},
        {"archive r\nlayout a 64 48\npane p rect - 0 0 -1 1\n", "line 3: negative size"},
        {"archive r\nlayout a 64 48\npane p rect - 0 0 1 1 colour=F00\n", "line 3: colour \"F00\" is not RRGGBBAA"},
        {"archive r\nlayout a 64 48\npane p rect - 0 0 1 1\nanim b 10\nkey p x 5:0 1:0\n", "line 5: key frames must ascend"},
        {"archive r\nlayout a 64 48\npane p rect - 0 0 1 1\nanim b 10\nkey q x 5:0\n", "no layout has a pane \"q\""},
        {"archive r\nlayout a 64 48\npane p rect - 0 0 1 1\nanim b 10\nkey p spin 5:0\n", "line 5: key target \"spin\""},
        {"archive r\ntexture t C8 4 4 fill=00000000\n", "line 2: texture format \"C8\""},
        {"archive r\ntexture t RGBA8 4 4000 fill=00000000\n", "line 2: height \"4000\" not in 1..512"},
        {"archive r\nlayout a 64 48\nlayout a 64 48\n", "line 3: file \"a\" given twice"},
        {"archive r\nlayout a 64 48\n", "layout \"a\" has no pane"},
        {"archive r\nlayout a 64 nan\n", "line 2: bad height \"nan\""},
        {"archive abcdefghijklmnopq\n", "line 1: root"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_TRUE(build(c.text, &err).empty()) << c.text;
        // Searches the whole message, so text before or after the expected part does not matter.
        EXPECT_NE(err.find(c.msg), std::string::npos) << c.text << " -> " << err;
    }
}

// The sample's layouts: every animation key reaches a pane, every picture its texture.
TEST(MkLayout, SampleLayoutsLoadWholeAsTheScenesAskForThem) {
    // The two cut archives use the same layout and animation names and differ in their root, so a
    // wrong root in a source makes the lookups below fail.
    const struct {
        const char* file;
        const char* root;
        const char* layout;
        const char* anim;
    } samples[] = {
        {"waza_cut.lyt", "waza", "cut.klyt", "cut.klan"},
        {"waza_cut_aw.lyt", "waza_aw", "cut.klyt", "cut.klan"},
        {"waza_frame.lyt", "frame", "frame.klyt", "frame.klan"},
    };
    for (const auto& s : samples) {
        std::vector<u8> src;
        ASSERT_TRUE(toolReadFile(std::string(GAME_SOURCE_DIR) + "/data/layouts/" + s.file, src)) << s.file;
        std::string err;
        // The writer refuses a key whose pane is in no layout, so a misspelt pane name in a sample
        // already fails here, with the message shown by the next line.
        const std::vector<u8> arc = build(std::string(src.begin(), src.end()), &err);
        ASSERT_FALSE(arc.empty()) << s.file << ": " << err;
        ArcResourceAccessor acc;
        ASSERT_TRUE(acc.Attach(arc.data(), u32(arc.size()), s.root)) << s.file;
        u32 ls = 0, as = 0;
        void* l = acc.GetResource(RES_TYPE_LAYOUT, s.layout, &ls);
        void* a = acc.GetResource(RES_TYPE_ANIMATION, s.anim, &as);
        ASSERT_TRUE(l && a) << s.file;
        Layout lyt;
        ASSERT_TRUE(lyt.Build(l, ls, &acc)) << s.file;
        // Only picture panes are checked, since the other kinds need no texture. The pane's name
        // is printed to show which reference was not found.
        for (int i = 0; i < lyt.GetPaneNum(); i++)
            if (lyt.GetPane(i)->GetKind() == PANE_PICTURE) EXPECT_TRUE(lyt.GetPane(i)->HasTexture()) << s.file << " " << lyt.GetPane(i)->GetName();
        EXPECT_NE(lyt.CreateAnimTransform(a, as, &acc), nullptr) << s.file;
    }
}

}  // namespace
