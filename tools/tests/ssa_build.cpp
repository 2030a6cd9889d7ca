// The sprite-animation writer: its bytes, the rules it refuses by file and part, its source and
// dump, and that what it writes reads back the same and loads in the game's player.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/work.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "tools/lib/ssa_build.h"
#include "ui/SprAnim.h"

namespace {

// Builds the smallest animation the writer accepts, a root and one drawn part with a single POSX
// key, for the tests to edit and break. Values are stored as integers in valueUnit steps, so x =
// 1.5 becomes 15 with a unit of 10.
SsaAnim two(double x) {
    SsaAnim a;
    a.endFrame = 30;
    a.valueUnit = 10;
    SsaPart root;
    root.name = "root";
    root.type = 1;
    // A part's id is its index minus one, so the root at index 0 has -1 and the part at index 1
    // has 0. Parents are named by id, not by index.
    root.id = -1;
    SsaPart p;
    p.name = "p";
    p.id = 0;
    p.picture = 2;
    p.hasArea = true;
    p.area[2] = 8, p.area[3] = 4;
    // The origin is half of the 8 by 4 rectangle, which puts it in the middle.
    p.origin[0] = 4, p.origin[1] = 2;
    SsaKey k;
    k.value = s32(x * 10);
    p.data[SSAK_POSX].keys.push_back(k);
    a.parts = {root, p};
    return a;
}

TEST(SsaWriter, Bytes) {
    std::string err;
    const std::vector<u8> got = ssaWrite(two(1.5), "t", &err);
    ASSERT_FALSE(got.empty()) << err;
    // Header: magic, version 0x31500, extra, end frame, flag, parts, frame rate, value unit.
    const std::vector<u8> header = {'S', 'S', 'A', 'D', 0x00, 0x15, 0x03, 0x00, 0, 0, 0, 0, 30, 0, 0, 0,
                                    0,   0,   0,   0,   2,    0,    0,    0,    60, 0, 0, 0, 10, 0, 0, 0};
    EXPECT_EQ(std::vector<u8>(got.begin(), got.begin() + 32), header);
    // The root's PART chunk follows: tag, size 4, type 1.
    const std::vector<u8> part = {'P', 'A', 'R', 'T', 4, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<u8>(got.begin() + 32, got.begin() + 44), part);
    // The part's POSX: size 4 + 28, inheritance {0, 10000}, one key {frame 0, 15, linear}.
    const std::vector<u8> posx = {'P', 'O', 'S', 'X', 32, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0, 1, 0, 0, 0,
                                  0,   0,   0,   0,   15, 0, 0, 0, 1, 0, 0, 0};
    // Only the four tag bytes are searched for, so a wrong size or key shows up as a byte
    // difference below and not as a chunk that is not found.
    auto at = std::search(got.begin(), got.end(), posx.begin(), posx.begin() + 4);
    ASSERT_NE(at, got.end());
    EXPECT_EQ(std::vector<u8>(at, at + long(posx.size())), posx);
    // A key is 28 bytes: frame, value and curve, then four parameters. The expected bytes stop
    // after the curve, so 16 bytes of parameters remain. The chunk's size of 32 counts the key
    // number and the key (4 + 28) but not the 8 bytes of inheritance in front of them.
    EXPECT_EQ(got.end() - at, long(posx.size()) + 16) << "the key ends the file";
    // The second part: id 0, parent -1, always written.
    const std::vector<u8> ids = {'M', 'Y', 'I', 'D', 4, 0, 0, 0, 0, 0, 0, 0, 'P', 'A', 'I', 'D', 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // Both chunks are searched for as one run of bytes, which also fixes their order: PAID comes
    // directly after MYID.
    EXPECT_NE(std::search(got.begin(), got.end(), ids.begin(), ids.end()), got.end());
}

// Each case starts from a valid animation and breaks one rule. The expected text is searched for
// within the error, so wording that follows it may change without failing the test.
TEST(SsaWriter, RefusesByFileAndPart) {
    struct Case {
        const char* what;
        void (*edit)(SsaAnim&);
        const char* message;
    };
    const Case cases[] = {
        {"root not first", [](SsaAnim& a) { a.parts[0].type = 0; }, "part 0 (root): part 0 must be the root"},
        {"id not index - 1", [](SsaAnim& a) { a.parts[1].id = 1; }, "part 1 (p): id 1"},
        {"parent not earlier", [](SsaAnim& a) { a.parts[1].parent = 0; }, "part 1 (p): parent 0 is not an earlier part"},
        {"no image", [](SsaAnim& a) { a.parts[1].hasArea = false; }, "part 1 (p): a drawn part needs an image"},
        {"no margin", [](SsaAnim& a) { a.parts[1].area[0] = -1; }, "part 1 (p): image rectangle outside"},
        {"keys not ascending",
         [](SsaAnim& a) {
             SsaKey k;
             // Both keys are at frame 0. Equal frames are refused too, so the order must be
             // strictly rising.
             a.parts[1].data[SSAK_POSY].keys = {k, k};
         },
         "part 1 (p): posy: keys not ascending"},
        {"Bezier last",
         [](SsaAnim& a) { a.parts[1].data[SSAK_ANGL].keys = {SsaKey{0, 0, 3, {0, 0, 0, 0}}}; },
         "part 1 (p): angl: a Bezier key cannot be the last"},
        {"TRAN above 1", [](SsaAnim& a) { a.parts[1].data[SSAK_TRAN].keys = {SsaKey{0, 11, 1, {}}}; }, "part 1 (p): tran: value 1.1"},
        {"key past the end", [](SsaAnim& a) { a.parts[1].flag[SSAF_HIDE].keys = {SsaFlagKey{31, 1}}; }, "part 1 (p): hide: key at frame 31"},
        {"text too long",
         [](SsaAnim& a) {
             SsaUserKey u;
             u.flags = 8;
             // 256 characters is one more than the limit.
             u.text.assign(256, 'a');
             a.parts[1].user.keys = {u};
         },
         "part 1 (p): user: text at frame 0 longer than 255 bytes"},
        {"picture", [](SsaAnim& a) { a.parts[1].picture = 64; }, "part 1 (p): picture 64"},
        {"pools",
         [](SsaAnim& a) {
             SsaPart p = a.parts[1];
             // Adds 136 parts to the two already there, all children of the part with id 0. The
             // 7176 in the message is 52 data keys for each of the 138 parts.
             for (int i = 2; i < 138; i++) {
                 p.id = i - 1;
                 p.parent = 0;
                 p.name = "c" + std::to_string(i);
                 a.parts.push_back(p);
             }
         },
         "138 parts with parents need 7176 data keys"},
    };
    for (const Case& c : cases) {
        // A fresh animation for each case keeps one edit from hiding behind another.
        SsaAnim a = two(1);
        c.edit(a);
        std::string err;
        // An empty result is how the writer reports a refusal; the reason is in err.
        EXPECT_TRUE(ssaWrite(a, "x.txt", &err).empty()) << c.what;
        EXPECT_NE(err.find(std::string("x.txt: ") + c.message), std::string::npos) << c.what << ": " << err;
    }
    // 137 parts with parents fit.
    SsaAnim a = two(1);
    SsaPart p = a.parts[1];
    // Here 135 parts are added, so the total is 137 and the need is 137 * 52 = 7124 data keys.
    // This is one part below the refused case, so the two together pin the limit.
    for (int i = 2; i <= 136; i++) {
        p.id = i - 1;
        p.parent = 0;
        p.name = "c" + std::to_string(i);
        a.parts.push_back(p);
    }
    std::string err;
    EXPECT_FALSE(ssaWrite(a, "x.txt", &err).empty()) << err;
    // A sound key warns unless a key without flags follows on the next frame.
    SsaAnim s = two(1);
    // The second key, off, keeps its default flags and sits on frame 1, right after the sound on
    // frame 0.
    SsaUserKey snd, off;
    snd.flags = 8;
    snd.text = "se_ok";
    off.frame = 1;
    s.parts[1].user.keys = {snd};
    std::vector<std::string> warn;
    // A warning does not stop the writing: the bytes still come back and the message goes to the
    // separate list.
    EXPECT_FALSE(ssaWrite(s, "x.txt", &err, &warn).empty());
    EXPECT_EQ(warn.size(), 1u);
    s.parts[1].user.keys = {snd, off};
    // Emptied so that the check below sees only what the second call reports.
    warn.clear();
    ssaWrite(s, "x.txt", &err, &warn);
    EXPECT_TRUE(warn.empty());
}

// A key, inherit, flag, colour, vertex or user line belongs to the root or part line above it.
// Numbers are in whole units here and are stored times 100, the unit of the first statement. The
// player test loads this same text, so a change here must be carried into the expected values of
// both tests.
const char* kSource = R"(# every statement once
anim end 40 rate 30 unit 100
root top
  key posx 0 10 step
  user 0 callback 7 1 2 3
part panel picture 1 image 1 1 30 14 origin 15 7 blend 2
  key posx 0 -3.5 hermite 2 -1
  key posx 20 4 bezier 1 2 -3 4
  key posx 30 0 linear
  key scax 0 -1 step
  inherit posy 5000
  flag hide 0 1
  flag hide 2 0
  colour 0 one 0xFF2040C0 op 3 linear
  colour 10 corners 0xFF000000 0x80FFFFFF 0x11223344 0x55667788 step
  vertex 0 1 2 3 4 5 6 7 8 linear
  vertex 5 0 0 0 0 0 0 0 0 step
  user 3 sound se_ok point 4 5
  user 4 none
part child parent panel type 2
  inherit posx
  inherit flph
  key tran 0 0.25
)";

// Checks a few parsed fields by hand, then compares whole files. Comparing bytes after each round
// trip covers every field the writer stores without listing them.
TEST(SsaWriter, SourceDumpAndReadBackAreTheSame) {
    SsaAnim a;
    std::string err;
    ASSERT_TRUE(ssaParseSource(kSource, "s.txt", &a, &err)) << err;
    ASSERT_EQ(a.parts.size(), 3u);
    EXPECT_EQ(a.parts[1].area[0], 0);
    // The stored rectangle is one texel larger on each side than the source's image: X 1 becomes
    // 0, and the width of 30 becomes 32.
    EXPECT_EQ(a.parts[1].area[2], 32);
    EXPECT_EQ(a.parts[1].data[SSAK_POSX].keys[0].value, -350);
    // The second number after hermite, -1, lands in param[3] and is scaled like a value, to -100.
    EXPECT_EQ(a.parts[1].data[SSAK_POSX].keys[0].param[3], -100);
    // The source names the parent by its part name; the parser turns panel into its id 0, although
    // its index is 1.
    EXPECT_EQ(a.parts[2].parent, 0);
    EXPECT_EQ(a.parts[2].id, 1);
    // The four numbers after callback fill rect in order, so 3 is the last. A callback sets flag
    // 2, where a sound sets 8.
    EXPECT_EQ(a.parts[0].user.keys[0].rect[3], 3);
    EXPECT_EQ(a.parts[0].user.keys[0].flags, 2);
    const std::vector<u8> bytes = ssaWrite(a, "s.txt", &err);
    ASSERT_FALSE(bytes.empty()) << err;
    // writer -> reader -> writer
    SsaAnim back;
    ASSERT_TRUE(ssaRead(bytes, &back, &err)) << err;
    EXPECT_EQ(ssaWrite(back, "s.txt", &err), bytes);
    // dump -> source -> writer
    SsaAnim again;
    // On failure the dumped text is printed as well, since the line number in err refers to it.
    ASSERT_TRUE(ssaParseSource(ssaSourceText(back), "dump", &again, &err)) << err << "\n" << ssaSourceText(back);
    EXPECT_EQ(ssaWrite(again, "dump", &err), bytes);
}

// Faults in a statement are reported with their line number. Rules that need the whole part, such
// as a missing image or the order of keys, are reported by part, with the file name but no line.
TEST(SsaWriter, SourceErrorsNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"root r\n", "s.txt:1: the first line must be anim"},
        {"anim end 10\npart p image 1 1 2 2\n", "s.txt:2: the first part must be the root"},
        {"anim end 10\nroot r\npart p parent q image 1 1 2 2\n", "s.txt:3: parent q is not an earlier part"},
        {"anim end 10\nroot r\npart p image 0 0 2 2\n", "s.txt:3: image needs X Y W H"},
        {"anim end 10\nroot r\nkey posz 0 1\n", "s.txt:3: key needs a channel"},
        {"anim end 10\nroot r\nkey posx 0 1 cubic\n", "s.txt:3: key: bad curve"},
        {"anim end 10\nroot r\npart p\n", "s.txt: part 1 (p): a drawn part needs an image"},
        {"anim end 10\nroot r\nkey posx 5 1\nkey posx 5 2\n", "s.txt: part 0 (r): posx: keys not ascending"},
        {"anim end 10\nroot r\ncolour 0 corners 1 2 3\n", "s.txt:3: colour: a colour is a hexadecimal word"},
    };
    for (const auto& [src, want] : cases) {
        SsaAnim a;
        std::string err;
        EXPECT_FALSE(ssaParseSource(src, "s.txt", &a, &err)) << src;
        EXPECT_NE(err.find(want), std::string::npos) << src << " -> " << err;
    }
}

// What the writer makes loads in the game's player as written.
TEST(SsaWriter, LoadsInThePlayer) {
    OSInit();
    // Being static, the heaps are set up once even if the test is repeated in one process; the
    // pool below is kept the same way.
    static bool heaps = klvInitMem() != 0;
    ASSERT_TRUE(heaps);
    static u8* pool = static_cast<u8*>(klvMemGet(0x100000, 64, 1));
    // Gives the game's work area the whole 0x100000-byte pool, with its top and reset marks at the
    // start.
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + 0x100000;
    SsaAnim a;
    std::string err;
    ASSERT_TRUE(ssaParseSource(kSource, "s.txt", &a, &err)) << err;
    std::vector<u8> bytes = ssaWrite(a, "s.txt", &err);
    CSprAnim p;
    p.SSA_alloc(1);
    ASSERT_EQ(p.SSA_load_data(0, bytes.data(), int(bytes.size())), 0);
    const SSAL_DATA& d = p.pstData[0].stData;
    ASSERT_EQ(d.lPartsNum, 3);
    // The player keeps time in 1/32 of a frame, so the end frame 40 becomes 1280.
    EXPECT_EQ(d.lEndTime, 40 * 32);
    EXPECT_EQ(d.lValueUnit, 100);
    const SSAL_PARTS& panel = d.pParts[1];
    EXPECT_STREQ(panel.szName, "panel");
    EXPECT_EQ(panel.lMyID, 0);
    EXPECT_EQ(panel.lParentID, -1);
    EXPECT_EQ(panel.lBlendType, 2);
    EXPECT_EQ(panel.POSX.lKeyNum, 3);
    EXPECT_EQ(panel.POSX.pKey[1].lCurve, 3);
    EXPECT_EQ(panel.POSY.stSucceed.lRate, 5000);
    EXPECT_EQ(panel.PCOL.pKey[1].ulColor[3], 0x55667788u);
    // The eight vertex numbers are read as four pairs, so the last one, 8, is the second number of
    // pair 3.
    EXPECT_EQ(panel.VERT.pKey[0].lOffset[3][1], 8);
    ASSERT_EQ(panel.UDAT.lKeyNum, 2);
    EXPECT_STREQ(panel.UDAT.pKey[0].szText, "se_ok");
    EXPECT_EQ(panel.UDAT.pKey[0].lPoint[1], 5);
    EXPECT_EQ(d.pParts[2].lParentID, 0);
    EXPECT_EQ(d.pParts[2].lType, 2);
    EXPECT_EQ(d.pParts[2].FLPH.stSucceed.lFlag, 1);
    // An inherit line without keys still reaches the player: the flag is set while the key count
    // stays 0.
    EXPECT_EQ(d.pParts[2].FLPH.lKeyNum, 0);
}

}  // namespace
