// Loading sprite-animation files: header checks, chunk rules, limits and the mends for broken
// files (chunks running past the image, short lists), over hand-written bytes.
#include "ui/tests/ssad_testing.h"

using namespace ssadtest;

namespace {

// Feeds hand-built animation files to the loader and checks its answer and the records it leaves
// in slot 0. The Ssad builder writes a 32-byte header followed by tagged chunks, and tests alter
// bytes or append odd chunks to reach one rule at a time. A bad header or slot gives -1, while
// many faults in the chunks end reading early with 0 and keep the parts read so far. Many files
// therefore put a marker chunk last: whether it was read tells where the reader stood.
class SsadLoad : public SsadTest {};

// The index is the part's position in the file, not its id.
const SSAL_PARTS& part(const CSprAnim& a, int i) { return a.pstData[0].stData.pParts[i]; }

TEST_F(SsadLoad, HeaderRules) {
    struct Case {
        const char* what;
        Ssad f;
        int want;
    };
    auto good = [](u32 end, u32 ver = 0x31500) { return Ssad(end, 1, 1000, ver).part(1, 0, -1); };
    Ssad badMagic = good(10);
    // The patches below go straight into the little-endian header: magic at byte 0, end frame at
    // 12, a flag at 16, part count at 20, frame rate at 24 and value unit at 28.
    badMagic.b[3] = 'X';
    Ssad flag2 = good(10);
    put_le32(&flag2.b[16], 2);
    Ssad parts0 = good(10);
    put_le32(&parts0.b[20], 0);
    Ssad parts1000 = good(10);
    put_le32(&parts1000.b[20], 1000);
    Ssad rate0 = good(10);
    put_le32(&rate0.b[24], 0);
    Ssad unitBig = good(10);
    put_le32(&unitBig.b[28], 65537);
    Ssad wraps = good(10);
    put_le32(&wraps.b[12], 0x08000000);  // times 32 wraps to 0
    Ssad shortHead;
    shortHead.b = good(10).b;
    // One byte less than a full header.
    shortHead.b.resize(31);
    const Case cases[] = {
        {"end frame 9999", good(9999), 0},
        {"end frame 10000", good(10000), -1},
        {"version 0x314FF", good(10, 0x314FF), -1},
        {"version 0x40000", good(10, 0x40000), -1},
        {"version 0x3FFFF", good(10, 0x3FFFF), 0},
        {"magic", badMagic, -1},
        {"flag 2", flag2, -1},
        {"no parts", parts0, -1},
        {"1000 parts", parts1000, -1},
        {"frame rate 0", rate0, -1},
        {"value unit 65537", unitBig, -1},
        {"end frame wrapping", wraps, -1},
        {"31 bytes", shortHead, -1},
    };
    // The slot loader folds each kind of header fault into -1, so these cases show acceptance or
    // refusal; the particular reason is checked further down.
    for (const Case& c : cases) {
        CSprAnim a;
        EXPECT_EQ(load(a, c.f), c.want) << c.what;
    }
    // The header check's own codes, in the order of its rules.
    const std::pair<Ssad, int> codes[] = {{good(10), 1},         {badMagic, -1}, {good(10, 0x314FF), -2},
                                          {good(10, 0x40000), -3}, {good(10000), -4}, {wraps, -4},
                                          {flag2, -5},             {parts0, -6},   {rate0, -7},
                                          {unitBig, -8}};
    for (const auto& [f, want] : codes) {
        // The reader takes a pointer it may write through, so the constant file is copied first.
        std::vector<u8> b = f.b;
        FILEDATA in{b.data(), b.data(), u32(b.size())};
        SSIO_FILEHEADER h;
        EXPECT_EQ(CSprAnim::SsaLoadHeader(&h, &in), want);
        // The cursor ends up past the 32 bytes even when the header is refused.
        EXPECT_EQ(in.pucCur, b.data() + 32);
    }
    CSprAnim a;
    ASSERT_EQ(load(a, good(9999)), 0);
    // Times are stored multiplied by 32, so the largest accepted end frame becomes 319968.
    EXPECT_EQ(a.pstData[0].stData.lEndTime, 9999 * 32);
    EXPECT_EQ(a.pstData[0].stData.lValueUnit, 1000);
    EXPECT_EQ(a.pstData[0].stData.lFrameRate, 60);
}

TEST_F(SsadLoad, BadSlotAnswersMinusOne) {
    CSprAnim none;
    std::vector<u8> b = Ssad(10, 1).part(1, 0, -1).b;
    // No slots were allocated, so even slot 0 is out of range.
    EXPECT_EQ(none.SSA_load_data(0, b.data(), int(b.size())), -1);
    CSprAnim a;
    a.SSA_alloc(2);
    EXPECT_EQ(a.SSA_load_data(2, b.data(), int(b.size())), -1);
    EXPECT_EQ(a.SSA_load_data(-1, b.data(), int(b.size())), -1);
}

TEST_F(SsadLoad, ChunkRules) {
    // POSX of size 4 with count 0 takes 12 bytes, and the next chunk reads.
    {
        CSprAnim a;
        Ssad f(10, 2);
        // Flag, rate and count always take 12 bytes, though the size says 4. Following the size
        // alone would leave the reader 8 bytes short, and the MYID behind it would be missed.
        f.part(1, 0, -1).chunk("PART", {0}).tag("POSX", 4).word(1).word(5000).word(0).chunk("MYID", {7});
        ASSERT_EQ(load(a, f), 0);
        EXPECT_EQ(part(a, 1).POSX.lKeyNum, 0);
        // With no keys the array pointer stays null, so the count must be looked at before the
        // keys.
        EXPECT_EQ(part(a, 1).POSX.pKey, nullptr);
        EXPECT_EQ(part(a, 1).POSX.stSucceed.lFlag, 1);
        EXPECT_EQ(part(a, 1).POSX.stSucceed.lRate, 5000);
        EXPECT_EQ(part(a, 1).lMyID, 7);
    }
    // A NAME of 32 letters keeps 31; absent PAID leaves parent 0; PALT skips its size and 8 more;
    // unknown tags skip their size; AREA and origins are limited.
    {
        CSprAnim a;
        Ssad f(10, 2);
        f.part(1, 0, -1).chunk("PART", {0});
        f.tag("NAME", 32);
        // Fills all 32 bytes with letters and no terminator; the last one has to give way to a
        // closing zero.
        for (int i = 0; i < 8; i++) f.word(0x41414141);
        // The size covers the first word and the 8 extra bytes are the two words of ones, which
        // must not be taken for a tag.
        f.tag("PALT", 4).word(0).word(0xFFFFFFFF).word(0xFFFFFFFF);
        // The area is left, top, right, bottom. The -5 rises to 0 and 20000 falls to 9999; the
        // bottom, 10, is then above the top and is lifted to 9999 as well.
        f.chunk("ZZZZ", {1, 2}).chunk("AREA", {-5, 20000, 3, 10}).chunk("ORGX", {-20000}).chunk("ORGY", {12000});
        f.chunk("MYID", {3});
        ASSERT_EQ(load(a, f), 0);
        EXPECT_EQ(std::strlen(part(a, 1).szName), 31u);
        EXPECT_EQ(part(a, 1).lParentID, 0);
        // The id comes last in the file, so reading it proves that each chunk before it was
        // stepped over by the right length.
        EXPECT_EQ(part(a, 1).lMyID, 3);
        EXPECT_EQ(part(a, 1).lAreaLeft, 0);
        EXPECT_EQ(part(a, 1).lAreaTop, 9999);
        EXPECT_EQ(part(a, 1).lAreaRight, 3);
        EXPECT_EQ(part(a, 1).lAreaBottom, 9999);  // raised to the top
        EXPECT_EQ(part(a, 1).lOriginX, -9999);
        EXPECT_EQ(part(a, 1).lOriginY, 9999);
    }
    // Key limits, curve kinds.
    {
        CSprAnim a;
        // A value unit of 100 makes the limits that follow the unit easy to see.
        Ssad f(10, 2, 100);
        f.part(1, 0, -1).chunk("PART", {0});
        f.keys("TRAN", {{0, -5, 7, 0, 0, 0, 0}, {1, 200, 3, 0, 0, 0, 0}});
        f.keys("PRIO", {{0, -20000, 1, 0, 0, 0, 0}, {1, 20000, 4, 0, 0, 0, 0}});
        f.keys("SCAX", {{0, 100000, 2, 0, 0, 0, 0}});
        f.keys("IMGX", {{0, 5000000, 0, 0, 0, 0, 0}});
        ASSERT_EQ(load(a, f), 0);
        const SSAL_PARTS& p = part(a, 1);
        ASSERT_EQ(p.TRAN.lKeyNum, 2);
        EXPECT_EQ(p.TRAN.pKey[0].lValue, 0);
        // Transparency runs from 0 to one unit, so 200 becomes 100 and -5 becomes 0.
        EXPECT_EQ(p.TRAN.pKey[1].lValue, 100);
        EXPECT_EQ(p.TRAN.pKey[0].lCurve, 0) << "curve 7 reads as a step";
        EXPECT_EQ(p.TRAN.pKey[1].lCurve, 3);
        // Priority is held to -128 up to 127 units, here -12800 to 12700. Curve 4 on its second
        // key is unknown and reads as a step, as 7 does.
        EXPECT_EQ(p.PRIO.pKey[0].lValue, -12800);
        EXPECT_EQ(p.PRIO.pKey[1].lValue, 12700);
        EXPECT_EQ(p.PRIO.pKey[1].lCurve, 0);
        EXPECT_EQ(p.SCAX.pKey[0].lValue, 9999);
        EXPECT_EQ(p.IMGX.pKey[0].lValue, 5000000) << "not limited";
    }
    // Flags, colours, vertices, child lists.
    {
        CSprAnim a;
        Ssad f(10, 3);
        // The root claims 2000 children but carries one id; the count is kept and no list is made.
        f.part(1, 0, -1).chunk("CHID", {2000, 1});
        f.chunk("PART", {0}).params("HIDE", {{0, 1}, {4, 0}}, 1);
        f.colours({{2, 2, 5, 9, 1, 2, 3, 4, 0xFF0000FF, 2, 3, 4}});
        // The eight offsets are an x and y pair for each corner, so the eighth lands in
        // lOffset[3][1]; the next number is the curve.
        f.vertices({{3, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 0, 0, 0}});
        f.chunk("CHID", {2, 11, 12}).chunk("TBDT", {2}).chunk("SUCD", {9});
        ASSERT_EQ(load(a, f), 0);
        EXPECT_EQ(part(a, 0).lChildNum, 2000) << "a root keeps its count";
        EXPECT_EQ(part(a, 0).lplChildID, nullptr);
        const SSAL_PARTS& p = part(a, 1);
        EXPECT_EQ(p.HIDE.lKeyNum, 2);
        EXPECT_EQ(p.HIDE.stSucceed.lFlag, 1);
        EXPECT_EQ(p.HIDE.pKey[1].lFrame, 4);
        ASSERT_EQ(p.PCOL.lKeyNum, 1);
        EXPECT_EQ(p.PCOL.pKey[0].lKind, 2);
        EXPECT_EQ(p.PCOL.pKey[0].lCurve, 0) << "curve 9";
        EXPECT_EQ(p.PCOL.pKey[0].ulColor[0], 0xFF0000FFu);
        ASSERT_EQ(p.VERT.lKeyNum, 1);
        EXPECT_EQ(p.VERT.pKey[0].lOffset[3][1], 8);
        EXPECT_EQ(p.VERT.pKey[0].lCurve, 1);
        ASSERT_EQ(p.lChildNum, 2);
        EXPECT_EQ(p.lplChildID[1], 12);
        EXPECT_EQ(p.lBlendType, 2);
        EXPECT_EQ(p.lSucd, 9);
    }
}

TEST_F(SsadLoad, UserData) {
    CSprAnim a;
    std::string long_text(300, 'x');
    // Letters that run through the alphabet would show a shifted or repeated copy, which a row of
    // the same letter would not.
    for (int i = 0; i < 300; i++) long_text[size_t(i)] = char('a' + i % 26);
    Ssad f(10, 2);
    f.part(1, 0, -1).chunk("PART", {0});
    f.user({{2, 2, {5, 6, 7, 8}, "se_ok"}, {8, 8, {0, 0, 0, 0}, long_text}});
    // The text is 300 bytes long but 256 are kept; this chunk is found only if the reader skips
    // the whole text.
    f.chunk("MYID", {4});
    ASSERT_EQ(load(a, f), 0);
    const SSAL_PARTS& p = part(a, 1);
    ASSERT_EQ(p.UDAT.lKeyNum, 2);
    EXPECT_EQ(p.UDAT.pKey[0].lFrame, 2);
    EXPECT_EQ(p.UDAT.pKey[0].lFlags, 2);
    EXPECT_EQ(p.UDAT.pKey[0].lRect[3], 8);
    EXPECT_STREQ(p.UDAT.pKey[0].szText, "se_ok");
    EXPECT_EQ(std::memcmp(p.UDAT.pKey[1].szText, long_text.data(), 256), 0) << "the first 256 bytes";
    // Entry 2 lies past the key count of 2 yet may be read.
    EXPECT_EQ(p.UDAT.pKey[2].lFrame, 0) << "the spare record is zero";
    EXPECT_EQ(p.lMyID, 4);
}

// Files that stop loading with answer 0: the parts read so far stay, later fields stay zero.
TEST_F(SsadLoad, StopsKeepWhatWasRead) {
    struct Case {
        const char* what;
        Ssad f;
    };
    // Leaves one part of the three unread and gives part 1 an id. The cases add their fault and
    // then a PAID of 9, which would show up as the parent of part 1 if reading went on.
    auto base = [] {
        Ssad f(10, 3);
        f.part(1, 0, -1).chunk("PART", {0}).chunk("MYID", {5});
        return f;
    };
    Case cases[] = {
        {"UDAT of size 4", base().tag("UDAT", 4).word(0).word(0).word(0).chunk("PAID", {9})},
        {"PART beyond the count", base().chunk("PART", {0}).chunk("PART", {0}).chunk("PAID", {9})},
        {"NAME below 32 bytes", base().chunk("NAME", {1, 2}).chunk("PAID", {9})},
        {"key count beyond the size", base().tag("POSX", 4 + 28).word(0).word(0).word(2).word(0).word(0).word(0).word(0).word(0).word(0).word(0).chunk("PAID", {9})},
        {"CHID list beyond the size", base().chunk("CHID", {3, 1}).chunk("PAID", {9})},
        {"CHID count above 999", base().chunk("CHID", {1000}).chunk("PAID", {9})},
        {"first chunk not PART", [] {
             Ssad f(10, 3);
             f.chunk("MYID", {5}).chunk("PART", {1});
             return f;
         }()},
    };
    for (Case& c : cases) {
        CSprAnim a;
        EXPECT_EQ(load(a, c.f), 0) << c.what;
        // Only the case whose name begins with a small f has no good parts before its fault, so it
        // is checked apart: part 0 must be blank although a PART follows.
        if (c.what[0] == 'f') {
            EXPECT_EQ(part(a, 0).lType, 0) << c.what;
            continue;
        }
        EXPECT_EQ(part(a, 0).lType, 1) << c.what;
        EXPECT_EQ(part(a, 1).lMyID, 5) << c.what;
        EXPECT_EQ(part(a, 1).lParentID, 0) << c.what << ": nothing after the stop";
        EXPECT_EQ(part(a, 2).lType, 0) << c.what;
    }
}

TEST_F(SsadLoad, ImageEndsMidChunk) {
    // A trailing header of odd size ending at the image's end: 0. In the middle: -1.
    {
        CSprAnim a;
        Ssad f = Ssad(10, 2).part(1, 0, -1);
        f.tag("ZZZZ", 3);
        EXPECT_EQ(load(a, f), 0);
        Ssad g = Ssad(10, 2).part(1, 0, -1);
        // The extra word puts the same odd-sized chunk in the middle of the image, which turns the
        // answer from 0 to -1.
        g.tag("ZZZZ", 3).word(0);
        CSprAnim b;
        EXPECT_EQ(load(b, g), -1);
    }
    // Sizes running past the image stop the load like a failed part; nothing past it is read.
    const char* tags[] = {"MYID", "POSX", "HIDE", "PCOL", "VERT", "UDAT", "PALT", "ZZZZ", "NAME"};
    for (const char* t : tags) {
        CSprAnim a;
        Ssad f = Ssad(10, 2).part(1, 3, -1);
        // The words after the huge size are there to be misread: the third would be a key count of
        // 4. For MYID the first is 0, so an id still at 3 shows that the chunk was not applied.
        f.tag(t, 0x7FFFFFF0).word(0).word(0).word(4);
        EXPECT_EQ(load(a, f), 0) << t;
        EXPECT_EQ(part(a, 0).lMyID, 3) << t;
    }
    // A header cut off after its tag.
    CSprAnim a;
    Ssad f = Ssad(10, 2).part(1, 3, -1);
    // Four bytes of tag with no size behind them cannot start a part, so the second record stays
    // blank.
    f.b.insert(f.b.end(), {'P', 'A', 'R', 'T'});
    EXPECT_EQ(load(a, f), 0);
    EXPECT_EQ(part(a, 1).lType, 0);
}

TEST_F(SsadLoad, FewerPartsThanDeclaredLeaveZeroRecords) {
    CSprAnim a;
    ASSERT_EQ(load(a, Ssad(10, 4).part(1, 0, -1)), 0);
    // The declared count is kept, so code that walks the parts meets blank records.
    EXPECT_EQ(a.pstData[0].stData.lPartsNum, 4);
    EXPECT_EQ(part(a, 3).lType, 0);
    // A blank record has parent 0, not the -1 that stands for no parent.
    EXPECT_EQ(part(a, 3).lParentID, 0);
    EXPECT_EQ(part(a, 3).POSX.lKeyNum, 0);
}

}  // namespace
