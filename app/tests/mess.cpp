// Text layout: the sprites disp_zenf emits for control codes, ruby, icons and line breaks; measuring;
// the glyph cache; malformed text.
#include "library/tests/lib_testing.h"
#include "app/mess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/file.h"
#include "app/work.h"
#include "library/klv_debug.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/os/os.h"
#include "tools/lib/klv_pack.h"

namespace {

std::vector<PRIM_SPR> g_spr;
void capture(const PRIM_SPR& s) { g_spr.push_back(s); }

KLV_TEXCUT make_cut(int u, int v, int w, int h) {
    KLV_TEXCUT c{};
    c.u = s16(u), c.v = s16(v), c.w = s16(w), c.h = s16(h);
    c.col = 0x80808080u;
    return c;
}

class Mess : public testing::Test {
protected:
    static void SetUpTestSuite() {
        libtest::start2D(32);
    }
    void SetUp() override {
        klvResetOT();
        klvSetSprtMend();
        zen_wk = ZEN_WORK{};
        zen_wk.ot = ZEN_LAYER_DEFAULT;
        zen_wk.code = codes;
        zen_wk.age = ages;
        zen_wk.fset = sets;
        zen_cache_clear();
        zen_font[0] = zen_font[1] = nullptr;
        for (int i = 0; i < 84; i++) rubi[i] = make_cut(i * 12, 0, 12, 12);
        zen_rubi_cut = rubi;
        zen_rubi_num = 84;
        for (int i = 0; i < 60; i++) icons[i] = make_cut(i * 32, 0, 20 + i, 24);
        tcut_help_icon = icons;
        tcut_help_icon_num = 60;
        app_wk.game_param = nullptr;
        app_wk.user_contype[0] = -1;
        zen_sprt_capture = capture;
        g_spr.clear();
    }
    void TearDown() override { zen_sprt_capture = nullptr; }
    u16 codes[200];
    u8 ages[200];
    s8 sets[200];
    KLV_TEXCUT rubi[84];
    KLV_TEXCUT icons[60];
};

struct Case {
    const char* text;
    int width;        // returned, 1/16 pixel
    size_t sprites;   // glyph and outline sprites
    u32 col;          // colour of the first sprite
    int x0, y0;       // position of the first sprite
    int w0, h0;       // its size
};

TEST_F(Mess, ControlCodesGiveTheseSprites) {
    const Case cases[] = {
        // mode 0: one sprite per glyph, full cell
        {"#q\x8a\xbf", 352, 1, 0x80808080u, 0, 0, 352, 384},
        // default mode 10: 24 outline copies in 0x101010 after the glyph
        {"\x8a\xbf", 352, 25, 0x80808080u, 0, 0, 352, 384},
        // one-byte characters: full-width glyph drawn 10/16 wide, half advance
        {"#qAB", 352, 2, 0x80808080u, 0, -240 * 0, 220, 384},
        // colours: three digits get alpha 0x80, four give it explicitly
        {"#q#c444\x82\xa0", 352, 1, 0x80404040u, 0, 0, 352, 384},
        {"#q#c8444\x82\xa0", 352, 1, 0x80404040u, 0, 0, 352, 384},
        {"#q#c2468\x82\xa0", 352, 1, 0x20406080u, 0, 0, 352, 384},
        // #m: outline 0x808080, mode 8: one copy at (+1, +1)
        {"#m\x82\xa0", 352, 2, 0x80808080u, 0, 0, 352, 384},
        // size 50 %: half cell, half advance
        {"#q#z50\x82\xa0", 176, 1, 0x80808080u, 0, 0, 176, 192},
        // fixed pitch 30 pixels
        {"#q#x30\x82\xa0\x82\xa0", 960, 2, 0x80808080u, 0, 0, 352, 384},
        // moves and raise
        {"#q#ox5#oy3#e2\x82\xa0", 352, 1, 0x80808080u, 80, 48 - 32, 352, 384},
        // the small comma moves 4 right and 2 up
        {"#q\x81\x41", 352, 1, 0x80808080u, 64, -32, 352, 384},
        // '##' draws one '#', '#=' only ends a number
        {"#q##", 176, 1, 0x80808080u, 0, 0, 220, 384},
        {"#q#=", 0, 0, 0, 0, 0, 0, 0},
        // full-width space takes room but is not drawn
        {"#q\x81\x40\x82\xa0", 704, 1, 0x80808080u, 352, 0, 352, 384},
        // line breaks: the widest line is returned
        {"#q\x82\xa0\n\x82\xa0\x82\xa0", 704, 3, 0x80808080u, 0, 0, 352, 384},
        {"#q#v\x82\xa0\n\x82\xa0", 704, 2, 0x80808080u, 0, 0, 352, 384},
        // text ends at a control byte other than a line break
        {"#q\x82\xa0\x01\x82\xa0", 352, 1, 0x80808080u, 0, 0, 352, 384},
        // a number code without digits takes the value 0
        {"#q#c\x82\xa0", 352, 1, 0x80000000u, 0, 0, 352, 384},
        {"#q#z\x82\xa0", 0, 1, 0x80808080u, 0, 0, 0, 0},
        {"#q#z-\x82\xa0", 0, 1, 0x80808080u, 0, 0, 0, 0},
        {"#Q\x8a\xbf", 352, 1, 0x80808080u, 0, 0, 352, 384},
        {"#q#x30#x\x82\xa0\x82\xa0", 704, 2, 0x80808080u, 0, 0, 352, 384},
    };
    for (const Case& c : cases) {
        g_spr.clear();
        int w = disp_zenf(c.text, 0, 0, 1000);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(w, c.width);
        ASSERT_EQ(g_spr.size(), c.sprites);
        if (c.sprites == 0) continue;
        EXPECT_EQ(g_spr[0].col, c.col);
        EXPECT_EQ(g_spr[0].pos[0][0], c.x0);
        EXPECT_EQ(g_spr[0].pos[0][1], c.y0);
        EXPECT_EQ(g_spr[0].pos[1][0], c.w0);
        EXPECT_EQ(g_spr[0].pos[1][1], c.h0);
        EXPECT_EQ(g_spr[0].layer, ZEN_LAYER_DEFAULT);
        // measuring draws nothing and gives the same width
        g_spr.clear();
        EXPECT_EQ(disp_zenf(c.text, ZEN_MEASURE_X, 0, 1000), c.width);
        EXPECT_TRUE(g_spr.empty());
    }
}

TEST_F(Mess, OutlineCopiesFollowTheMode) {
    const struct {
        const char* text;
        std::vector<std::pair<int, int>> offs;
    } cases[] = {
        {"#Q1\x82\xa0", {{1, 1}}},
        {"#Q2\x82\xa0", {{1, 1}, {-1, -1}}},
        {"#Q3\x82\xa0", {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}}},
        {"#Q4\x82\xa0", {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}, {0, -1}, {0, 1}, {2, 2}, {-2, -2}, {-2, 2}, {2, -2}, {0, -2}, {0, 2}}},
        {"#Q11\x82\xa0", {{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}}},
        {"#Q7\x82\xa0", {}},
    };
    for (const auto& c : cases) {
        g_spr.clear();
        disp_zenf(c.text, 160, 320, 1000);
        SCOPED_TRACE(c.text);
        ASSERT_EQ(g_spr.size(), c.offs.size() + 1);
        for (size_t i = 0; i < c.offs.size(); i++) {
            EXPECT_EQ(g_spr[i + 1].pos[0][0], 160 + 16 * c.offs[i].first);
            EXPECT_EQ(g_spr[i + 1].pos[0][1], 320 + 16 * c.offs[i].second);
            EXPECT_EQ(g_spr[i + 1].col, 0x80101010u);
        }
    }
    // A faint text gets a fainter outline through the shadow table.
    for (int a = 0; a < 128; a++) kage_alp_tbl[a] = u8(a / 2);
    g_spr.clear();
    disp_zenf("#Q1#c2468\x82\xa0", 0, 0, 1000);
    ASSERT_EQ(g_spr.size(), 2u);
    EXPECT_EQ(g_spr[1].col, 0x10101010u);
}

namespace {
// A game parameter block of 220 words, big-endian, all 0 but the ones put.
struct ParamBlock {
    std::vector<u8> b = std::vector<u8>(220 * 4, 0);
    void put(int byteOfs, u32 v) {
        for (int i = 0; i < 4; i++) b[byteOfs + i] = u8(v >> (24 - 8 * i));
    }
    void use() {
        app_wk.game_param = b.data();
        app_wk.game_param_num = 220;
    }
    ~ParamBlock() {
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
    }
};
}  // namespace

TEST_F(Mess, RubyIsCentredOverItsBase) {
    // base of two kanji (704), ruby of three hiragana with a pitch of 11 pixels; ruby scales 1000
    ParamBlock pb;
    pb.put(0x1FC, 1000);
    pb.put(0x200, 1000);
    pb.put(0x204, 11);
    pb.use();
    const char* t = "#q#R\x8a\xbf\x8e\x9a(\x82\xa9\x82\xf1\x82\xb6)\x82\xa0";
    int w = disp_zenf(t, 0, 1000, 1000);
    EXPECT_EQ(w, 352 * 3);
    ASSERT_EQ(g_spr.size(), 6u);
    const PRIM_SPR& r0 = g_spr[2];
    EXPECT_EQ(r0.tex, ZEN_RUBI_TEX);
    EXPECT_EQ(r0.pos[0][0], 0 - (3 * 176 - 704) / 2);
    EXPECT_EQ(r0.pos[0][1], 1000 - 12 * 16);
    EXPECT_EQ(r0.uv[0][0], (0x82a9 - 0x829f) * 12 * 16);
    EXPECT_EQ(g_spr[3].pos[0][0], r0.pos[0][0] + 176);
    EXPECT_EQ(g_spr[5].pos[0][0], 704);  // text goes on after the base
    EXPECT_EQ(isZENRubiMode(), 1);
    g_spr.clear();
    EXPECT_EQ(disp_zenf(t, ZEN_MEASURE_X, 0, 1000), w);
    EXPECT_TRUE(g_spr.empty());
}

// The ruby's size is the #Rz/#Ru scale times the block's words at 0x1FC (width) and 0x200 (height).
TEST_F(Mess, RubySizeFollowsTheParameterWords) {
    const struct {
        u32 wWord, hWord;
        const char* codes;
        int w, h;  // first ruby sprite, 1/16 pixel, of a 12 x 12 cut
    } cases[] = {
        {1000, 1000, "", 192, 192},
        {500, 1000, "", 96, 192},
        {1000, 500, "#Rz50", 96, 48},
        {0, 0, "", 0, 0},  // words of 0: no ruby to see
        {0, 1000, "#Ru200", 0, 192},
    };
    for (const auto& c : cases) {
        ParamBlock pb;
        pb.put(0x1FC, c.wWord);
        pb.put(0x200, c.hWord);
        pb.put(0x204, 11);
        pb.use();
        std::string t = std::string("#q") + c.codes + "#R\x8a\xbf(\x82\xa9)";
        SCOPED_TRACE(t);
        g_spr.clear();
        disp_zenf(t.c_str(), 0, 1000, 1000);
        ASSERT_EQ(g_spr.size(), 2u);
        EXPECT_EQ(g_spr[1].pos[1][0], c.w);
        EXPECT_EQ(g_spr[1].pos[1][1], c.h);
    }
}

// Numbers just below the reader's cap are computed wide and held in range: the scales at 100
// times, sizes and moves at 2^20 pixels, places at 2^28 (1/16 pixel); nothing overflows (the
// sanitizer build stops on any int overflow) and the widths are the held values'.
TEST_F(Mess, HugeControlNumbersAreHeldInRange) {
    ParamBlock pb;
    pb.put(0x1FC, 1000);
    pb.put(0x200, 1000);
    pb.put(0x204, 11);
    pb.use();
    const struct {
        const char* text;
        int width;
    } cases[] = {
        {"#q#z99999999\x82\xa0", 35200},
        {"#q#u99999999\x82\xa0", 35200},
        {"#q#U99999999\x82\xa0", 35200},
        {"#q#z99999999#y99999999\n\x82\xa0\n\x82\xa0", 35200},
        {"#q#z99999999#Y99999999\n\x82\xa0", 35200},
        {"#q#x99999999\x82\xa0", 1 << 24},
        {"#q#x99999999\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0"
         "\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0",
         1 << 28},
        {"#q#ox99999999#oy-99999999\x82\xa0", 352},
        {"#q#e99999999\x82\xa0", 352},
        {"#q#Rz99999999#Rx99999999#Re99999999#Rm-99999999#R\x8a\xbf(\x82\xa9)", 352},
        {"#q#Ru99999999#R\x8a\xbf(\x82\xa9\x82\xa9\x82\xa9)", 352},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(disp_zenf(c.text, 0, 0, 1000), c.width);
        EXPECT_EQ(disp_zenf(c.text, ZEN_MEASURE_X, 0, 1000), c.width);
    }
    // An icon at the largest scale: its sprite's size wraps as any oversized sprite does, but its
    // sums do not overflow.
    disp_zenf("#q#S99999999#b85", 0, 0, 1000);
    EXPECT_EQ(disp_zenf("#q#S99999999#b85", ZEN_MEASURE_X, 0, 1000), 25 * 16 * 100);
}

TEST_F(Mess, ButtonIconsByControllerType) {
    int w = disp_zenf("#q#b85", 0, 0, 1000);  // picture 5 = cut 5
    ASSERT_EQ(g_spr.size(), 1u);
    EXPECT_EQ(w, 25 * 16);
    EXPECT_EQ(g_spr[0].tex, 10);
    EXPECT_EQ(g_spr[0].uv[0][0], (5 * 32 + 1) * 16);
    g_spr.clear();
    EXPECT_EQ(disp_zenf("#q#b80", 0, 0, 1000), (20 + 21) * 16);  // Wii Remote alone: picture 18 = cut 21
    g_spr.clear();
    EXPECT_EQ(disp_zenf("#q#b89#b46#b-1", 0, 0, 1000), 0);  // not icons
    EXPECT_TRUE(g_spr.empty());
    // A cut table shorter than the pictures need: pictures past its count are not drawn.
    tcut_help_icon_num = 40;
    g_spr.clear();
    EXPECT_EQ(disp_zenf("#q#b45#b38", 0, 0, 1000), 0);  // cuts 59 and 43
    EXPECT_TRUE(g_spr.empty());
    EXPECT_EQ(disp_zenf("#q#b5", 0, 0, 1000), 25 * 16);
    tcut_help_icon_num = 0;
    EXPECT_EQ(disp_zenf("#q#b5", 0, 0, 1000), 0);
    tcut_help_icon_num = 60;
    g_spr.clear();
    // At another icon scale measuring is 192 x scale / 1000 less per picture.
    int drawn = disp_zenf("#q#S50#b85", 0, 0, 1000);
    int measured = disp_zenf("#q#S50#b85", ZEN_MEASURE_X, 0, 1000);
    EXPECT_EQ(drawn - measured, 96);
}

TEST_F(Mess, CacheEvictsTheLeastRecentlyUsedAfter200Characters) {
    int tex, u, v;
    for (int i = 0; i < 200; i++) search_font(0x889F + i, &tex, &u, &v);
    EXPECT_EQ(codes[0], 0x889F);
    EXPECT_EQ(codes[199], 0x889F + 199);
    search_font(0x889F + 5, &tex, &u, &v);  // a hit refreshes cell 5
    EXPECT_EQ(ages[5], 255);
    search_font(0x9000, &tex, &u, &v);      // the 201st character takes the oldest cell
    EXPECT_EQ(codes[0], 0x9000);
    EXPECT_EQ(tex, ZEN_TEX_SLOT);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
    search_font(0x9001, &tex, &u, &v);
    EXPECT_EQ(codes[1], 0x9001);
    search_font(0x889F + 150, &tex, &u, &v);
    EXPECT_EQ(tex, ZEN_TEX_SLOT + 1);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 5 * 25);
}

TEST_F(Mess, MalformedTextStopsInsideTheString) {
    const char* bad[] = {"#", "#c", "#z", "#o", "#R", "#Rz", "\x82", "#q\x82\xa0#", "#b", "#I-1\x82\xa0"};
    for (const char* t : bad) {
        SCOPED_TRACE(t);
        // Each lies at the very end of its own allocation, so ASan catches a read past it.
        std::vector<char> copy(t, t + strlen(t) + 1);
        disp_zenf(copy.data(), 0, 0, 1000);
        EXPECT_EQ(zen_wk.font, 0);
    }
    disp_zenf("#I1\x82\xa0", 0, 0, 1000);
    EXPECT_EQ(zen_wk.font, 1);
    disp_zenf("\x82\xa0", 0, 0, 1000);
    EXPECT_EQ(zen_wk.font, 0);  // every call starts with set 0
}

TEST_F(Mess, OneShotSettingsEndWithTheDrawingCall) {
    ZENSetOT(77);
    ZENSetCArgb(0x40102030);
    disp_zenf("#q\x82\xa0", ZEN_MEASURE_X, 0, 1000);  // measuring keeps them
    EXPECT_EQ(zen_wk.ot, 77);
    disp_zenf("#q\x82\xa0", 0, 0, 1000);
    ASSERT_EQ(g_spr.size(), 1u);
    EXPECT_EQ(g_spr[0].layer, 77);
    EXPECT_EQ(g_spr[0].col, 0x40102030u);
    EXPECT_EQ(zen_wk.ot, ZEN_LAYER_DEFAULT);
    EXPECT_EQ(zen_wk.fix_on, 0);
    ZENSetCAlpha(64);
    g_spr.clear();
    disp_zenf("#q\x82\xa0", 0, 0, 1000);
    EXPECT_EQ(g_spr[0].col, 0x40808080u);
    ZENResCAlpha();
}

TEST_F(Mess, ColourNumbersStayInsideTheParameterBlock) {
    // A block of 220 words: word 217 + n is a text colour, 218 + n its outline colour.
    std::vector<u8> block(220 * 4, 0);
    auto put = [&](int w, u32 v) {
        for (int b = 0; b < 4; b++) block[4 * w + b] = u8(v >> (24 - 8 * b));
    };
    put(218, 0x80112233u);
    put(219, 0x00445566u);
    put(209, 0x80102030u);
    put(210, 0x80F0F0F0u);  // the "no outline" colour with an alpha is an outline
    put(211, 0x80102030u);
    put(212, 0x00F0F0F0u);  // exactly 0xF0F0F0: none
    app_wk.game_param = block.data();
    app_wk.game_param_num = 220;
    const struct {
        const char* text;
        u32 col, ecol;
    } cases[] = {
        {"#q#P1\x82\xa0", 0x80112233u, 0},
        {"#M1\x82\xa0", 0x80112233u, 0x80445566u},  // mode 8: the outline takes the text's alpha
        {"#q#P3\x82\xa0", 0, 0},                      // word 220 lies past the block
        {"#q#P-300\x82\xa0", 0, 0},                   // and before it
        {"#q#P99999999\x82\xa0", 0, 0},
        {"#M-8\x82\xa0", 0x80102030u, 0x80F0F0F0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        g_spr.clear();
        disp_zenf(c.text, 0, 0, 1000);
        ASSERT_GE(g_spr.size(), 1u);
        EXPECT_EQ(g_spr[0].col, c.col);
        if (c.ecol) {
            ASSERT_EQ(g_spr.size(), 2u);
            EXPECT_EQ(g_spr[1].col, c.ecol);
        }
    }
    g_spr.clear();
    disp_zenf("#M-6\x82\xa0", 0, 0, 1000);
    EXPECT_EQ(g_spr.size(), 1u);  // no outline copy
    app_wk.game_param = nullptr;
    app_wk.game_param_num = 0;
}

TEST_F(Mess, LayoutBoxIsTheRectangleNotTheMirroredSize) {
    STRUC_LAYOUT l{};
    l.x = 100;
    l.y = 50;
    l.w = 88;    // the box: 100 .. 188
    l.dw = -88;  // drawn mirrored; the text is not
    // one full-width character of 22 pixels: centred at 100 + (88 - 22) / 2 = 133
    DispText("#q\x82\xa0", 9, &l, 0, 0, 0, 100);
    ASSERT_EQ(g_spr.size(), 1u);
    EXPECT_EQ(g_spr[0].pos[0][0], 133 * 16);
    EXPECT_EQ(g_spr[0].pos[0][1], 50 * 16);
    EXPECT_EQ(g_spr[0].layer, 9);
    g_spr.clear();
    DispText("#q\x82\xa0", 9, &l, 2, 3, 0x4, 100);  // right-aligned, moved by (2, 3)
    ASSERT_EQ(g_spr.size(), 1u);
    EXPECT_EQ(g_spr[0].pos[0][0], (102 + 88 - 22) * 16);
    EXPECT_EQ(g_spr[0].pos[0][1], 53 * 16);
}

// A sprite laid out for the 852-pixel screen is drawn 106 pixels left on a 4:3 screen; the text
// centred on it goes along. Layout boxes carry no such mark and stay where they are.
TEST_F(Mess, TextOnAWideLaidSpriteFollowsItOnA43Screen) {
    PRIM_SPR sp{};
    sp.pos[0][0] = 300 * 16, sp.pos[0][1] = 40 * 16;
    sp.pos[2][0] = 388 * 16, sp.pos[2][1] = 60 * 16;  // box 300 .. 388: a 22-pixel glyph at 333
    const s8 keep = klvwk.wide;
    struct Row { bool wideScreen; u32 attr; int x; } rows[] = {
        {true, SPR_WIDE, 333}, {false, SPR_WIDE, 333 - 106}, {false, 0, 333}, {true, 0, 333}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "wide screen " << r.wideScreen << ", attr " << r.attr);
        klvwk.wide = r.wideScreen ? 1 : 0;
        sp.attr = r.attr;
        g_spr.clear();
        DispMenuText("#q\x82\xa0", 9, &sp, true, 100);
        ASSERT_EQ(g_spr.size(), 1u);
        EXPECT_EQ(g_spr[0].pos[0][0], r.x * 16);
        EXPECT_EQ(g_spr[0].pos[0][1], 40 * 16);
    }
    klvwk.wide = 0;
    STRUC_LAYOUT l{};
    l.x = 300, l.y = 40, l.w = 88;
    g_spr.clear();
    DispText("#q\x82\xa0", 9, &l, 0, 0, 0, 100);
    ASSERT_EQ(g_spr.size(), 1u);
    EXPECT_EQ(g_spr[0].pos[0][0], 333 * 16);
    klvwk.wide = keep;
}

// A font file of the given packed glyphs: count, offsets, glyphs (little-endian).
std::vector<u8> font_file(const std::vector<std::vector<u8>>& glyphs) {
    std::vector<u8> f(4 + 4 * glyphs.size());
    auto put = [&](size_t at, u32 v) {
        for (int b = 0; b < 4; b++) f[at + b] = u8(v >> (8 * b));
    };
    put(0, u32(glyphs.size()));
    for (size_t i = 0; i < glyphs.size(); i++) {
        put(4 + 4 * i, u32(f.size()));
        f.insert(f.end(), glyphs[i].begin(), glyphs[i].end());
    }
    return f;
}

TEST_F(Mess, BrokenFontFilesAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<u8> cell(12 * 25);
    for (size_t i = 0; i < cell.size(); i++) cell[i] = u8(i * 13);
    std::vector<u8> g = klvPack(cell.data(), cell.size());
    std::vector<u8> good = font_file({g, g});
    zen_font_check(good.data(), u32(good.size()), 30001);
    // klvFontGet on a checked file: a glyph inside, and the fallback beyond the count.
    klvFontCodeSet(0x4D8, 0x33C, 0x23C);
    u8 out[12 * 25] = {};
    klvFontGet(good.data(), u32(good.size()), 0x8140, out);  // JIS 0x2121: glyph 0
    EXPECT_EQ(std::memcmp(out, cell.data(), sizeof out), 0);

    std::vector<u8> past = good;
    for (int b = 0; b < 4; b++) past[8 + b] = u8(past.size() >> (8 * b));  // glyph 1 at the file's end
    EXPECT_DEATH(zen_font_check(past.data(), u32(past.size()), 30002), "font file broken : file=30002 glyph=1");
    std::vector<u8> count = good;
    count[1] = 0x10;  // 4098 glyphs in a file of a few hundred bytes
    EXPECT_DEATH(zen_font_check(count.data(), u32(count.size()), 30001), "font file broken : file=30001");
    // Each glyph's stream is checked where the cache unpacks it: a glyph smaller than a cell (it
    // would be drawn with a part missing) or cut by the file's end is refused there.
    u8* buf = (u8*)klvMemGet(0x20300, 64, 1);
    klvTexOpen(nullptr, ZEN_TEX_SLOT, buf, 0x20300);
    int tex, u, v;
    std::vector<u8> small = font_file({g, klvPack(cell.data(), 200)});
    zen_font_check(small.data(), u32(small.size()), 30001);  // its table is sound
    zen_font[0] = small.data();
    zen_font_size[0] = u32(small.size());
    search_font(0x8140, &tex, &u, &v);  // glyph 0 is whole
    EXPECT_DEATH(search_font(0x8141, &tex, &u, &v), "font file broken : file=30001 code=0x8141");
    std::vector<u8> cut(good.begin(), good.end() - 3);
    zen_font[0] = cut.data();
    zen_font_size[0] = u32(cut.size());
    EXPECT_DEATH(search_font(0x8141, &tex, &u, &v), "klv_melt");
    zen_font[0] = nullptr;
    klvTexRelease(ZEN_TEX_SLOT);
    klvMemFree(buf);
}

}  // namespace
