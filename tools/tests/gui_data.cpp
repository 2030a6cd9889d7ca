// The match GUI's files on the sample disc, read back from the built archives: every file the GUI
// loads is there, the cut tables and layouts hold the rows the GUI reads, their pictures lie on
// their pages, the HUD sits inside the 4:3 picture, the tension gauges' animations carry the side in
// their callback word, and the record bytes follow the game's file layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "library/klv_file.h"
#include "library/klv_melt.h"
#include "platform/endian.h"
#include "tools/lib/csv_source.h"
#include "tools/lib/layout_source.h"
#include "tools/lib/ssa_build.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

struct Disc {
    std::map<std::string, std::vector<u8>> arc;
    bool ok = false;
};

const Disc& disc() {
    static Disc d = [] {
        Disc r;
        r.ok = true;
        for (const char* a : {"UI.BIN", "GRP.BIN", "DAT.BIN"})
            r.ok = toolReadFile(std::string(GAME_BINARY_DIR) + "/disc/" + a, r.arc[a]) && r.ok;
        return r;
    }();
    return d;
}

// A file of the disc by its label, unpacked; empty when the label holds nothing.
std::vector<u8> file(int label) {
    const char* a = label >= 40000 ? "DAT.BIN" : label >= 30000 ? "UI.BIN" : "GRP.BIN";
    const std::vector<u8>& arc = disc().arc.at(a);
    const int i = label >= 40000 ? label - 40000 : label >= 30000 ? label - 30000 : label;
    if (arc.size() < 4 || u32(i) > get_le32(arc.data())) return {};
    const KLV_ARC_ENTRY e = klvFileIndexEntry(0, arc.data(), i);
    if (e.size == 0 || e.offset + e.size > arc.size()) return {};
    std::vector<u8> packed(arc.begin() + e.offset, arc.begin() + e.offset + e.size);
    std::vector<u8> out(klvUnpackGetSize(packed.data(), u32(packed.size())));
    klvUnpack(packed.data(), out.data(), u32(packed.size()), u32(out.size()));
    return out;
}

struct Cut {
    int u, v, w, h;
};
std::vector<Cut> cuts(int label) {
    const std::vector<u8> b = file(label);
    std::vector<Cut> out;
    for (size_t p = 0; p + 16 <= b.size(); p += 16)
        out.push_back({get_le16(&b[p]), get_le16(&b[p + 2]), s16(get_le16(&b[p + 4])), s16(get_le16(&b[p + 6]))});
    return out;
}

struct Row {
    int x, y, w, h, u, v, dw, dh;
};
std::vector<Row> layout(int label) {
    const std::vector<u8> b = file(label);
    std::vector<Row> out;
    if (b.size() < 8) return out;
    // the game counts (size - 4) / 28 records after the 8-byte header
    const size_t n = (b.size() - 4) / 28;
    for (size_t i = 0; i < n && 8 + 28 * i + 28 <= b.size(); i++) {
        const u8* p = &b[8 + 28 * i];
        auto f = [&](int off) { return int(s16(get_le16(p + off))); };
        out.push_back({f(6), f(8), f(10), f(12), f(14), f(16), f(18), f(20)});
    }
    return out;
}

struct Size {
    int w = 0, h = 0;
};
// Width and height of a KVTX texture.
Size page(int label) {
    const std::vector<u8> b = file(label);
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "KVTX") return {};
    return {get_le16(&b[6]), get_le16(&b[8])};
}

class GuiData : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(disc().ok) << "sample disc not built"; }
};

// Everything the GUI frame loads at start-up, per match and for its own player is on the disc.
TEST_F(GuiData, EveryFileTheFrameLoadsIsThere) {
    const int textures[] = {30100, 30107, 30490, 30419, 30114, 30509, 30424, 30116, 30129, 30101,
                            30092, 30094, 30122, 30123, 30124, 4972,  30127, 30126, 30128};
    for (int t : textures) {
        const Size s = page(t);
        EXPECT_GT(s.w * s.h, 0) << "texture " << t;
    }
    const int others[] = {30102, 30103, 32521, 31351, 30096, 30097, 30180, 30125, 30121, 30099, 30105, 30090,
                          34002, 33630, 33631, 33632, 33633, 33634, 33635, 33636, 33637, 33656, 33657, 33676,
                          33625, 33626, 33627, 33628, 33629, 33638};
    for (int f : others) EXPECT_FALSE(file(f).empty()) << "file " << f;
}

// The tables hold at least the rows the GUI and the screens that borrow its cuts read.
TEST_F(GuiData, TablesHoldTheRowsTheGameReads) {
    const struct {
        int label;
        size_t rows;
    } want[] = {{30102, 140}, {30103, 91}, {30121, 85}, {30125, 12}, {30097, 10},
                {31351, 7},   {32521, 3},  {30180, 32}, {30096, 1},  {30099, 1}};
    for (const auto& w : want) EXPECT_GE(cuts(w.label).size(), w.rows) << "cut table " << w.label;
    EXPECT_EQ(layout(30105).size(), 312u);
    EXPECT_GE(layout(30090).size(), 11u);
}

// Cuts lie on the page they are drawn from, with a picture in them.
TEST_F(GuiData, CutsLieOnTheirPages) {
    const struct {
        int cuts, texture;
    } pairs[] = {{30102, 30100}, {30103, 30101}, {30121, 30107}, {30097, 30092}, {30125, 30122}};
    for (const auto& p : pairs) {
        const Size s = page(p.texture);
        int i = 0;
        for (const Cut& c : cuts(p.cuts)) {
            EXPECT_TRUE(c.w > 0 && c.h > 0 && c.u + c.w <= s.w && c.v + c.h <= s.h)
                << "cut " << i << " of " << p.cuts << " off page " << p.texture;
            i++;
        }
    }
}

// The HUD that this screen shows over the match: the pieces on texture page 12 lie on it, and the
// ones placed on the screen keep inside the part of the wide picture that a 4:3 display shows.
TEST_F(GuiData, HudRowsLieOnThePageAndInsideThePicture) {
    const std::vector<Row> l = layout(30105);
    ASSERT_EQ(l.size(), 312u);
    const Size p12 = page(30100);
    const int onPage12[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 43, 44, 45, 208, 240};
    for (int r : onPage12) {
        const Row& e = l[size_t(r)];
        EXPECT_TRUE(e.w > 2 && e.h > 2 && e.u + e.w <= p12.w && e.v + e.h <= p12.h) << "row " << r;
    }
    const int onScreen[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 43, 44, 45, 169, 170, 173};
    for (int r : onScreen) {
        const Row& e = l[size_t(r)];
        EXPECT_TRUE(e.x >= 106 && e.x + e.dw <= 746 && e.y >= 0 && e.y + e.dh <= 480) << "row " << r;
    }
    for (int r = 79; r <= 82; r++) {
        // the window frame (row 52) is placed relative to its origin
        const int x = l[size_t(r)].x + l[52].x;
        EXPECT_TRUE(x >= 106 && x + l[52].dw <= 746) << "window origin " << r;
    }
}

// The score and clock digits and the period labels are shown at the size of their cuts, so the
// picture is not stretched; the radar board is the size of cut 108, whose halves span 49 by 34.5
// pitch units, at one scale across and down (the pitch keeps its shape).
TEST_F(GuiData, DigitsAndRadarKeepTheirCutsSizes) {
    const std::vector<Row> l = layout(30105);
    const std::vector<Cut> c = cuts(30102);
    ASSERT_EQ(l.size(), 312u);
    ASSERT_GE(c.size(), 140u);
    for (int r = 3; r <= 8; r++) EXPECT_TRUE(l[size_t(r)].dw == c[0].w - 2 && l[size_t(r)].dh == c[0].h - 2) << "row " << r;
    for (int r = 11; r <= 14; r++) EXPECT_TRUE(l[size_t(r)].dw == c[10].w - 2 && l[size_t(r)].dh == c[10].h - 2) << "row " << r;
    for (int d = 0; d < 10; d++) {
        EXPECT_TRUE(c[size_t(d)].w == c[0].w && c[size_t(d)].h == c[0].h) << "score digit " << d;
        EXPECT_TRUE(c[size_t(10 + d)].w == c[10].w && c[size_t(10 + d)].h == c[10].h) << "clock digit " << d;
    }
    EXPECT_EQ(l[9].dw, c[33].w - 2);
    const Row& board = l[45];
    EXPECT_EQ(board.dw, c[108].w);
    EXPECT_EQ(board.dh, c[108].h);
    const double sx = c[108].w / 2.0 / 49.0, sy = c[108].h / 2.0 / 34.5;
    EXPECT_NEAR(sx / sy, 1.0, 0.02);
    // the dots are small against the board and fit inside it
    for (int i : {109, 111, 113, 135, 136}) EXPECT_TRUE(c[size_t(i)].w <= 16 && c[size_t(i)].h <= 16) << "dot " << i;
}

// The training plates' full-gauge flash takes its three frames from cuts 62-64 of the main page:
// each is a picture of its own (a frame of the gauge-full mark, as cuts 100-102), not the page's
// small neutral square.
TEST_F(GuiData, TheTrainingFullGaugeFlashIsAPicture) {
    const std::vector<Cut> c = cuts(30102);
    ASSERT_GE(c.size(), 103u);
    for (int f = 0; f < 3; f++) {
        const Cut& flash = c[size_t(62 + f)];
        EXPECT_GE(flash.w, 20) << "frame " << f << " of the flash";
        EXPECT_GE(flash.h, 20) << "frame " << f << " of the flash";
        EXPECT_TRUE(flash.u == c[size_t(100 + f)].u && flash.v == c[size_t(100 + f)].v) << "frame " << f << ": the gauge-full mark's";
    }
}

// The gauges' animations: the bar of each side, and its rising, falling and coach indicators, carry
// the side as the callback word of their parts' user data; side 1's bar is mirrored so that it keeps
// its left edge; the full-gauge animations have no callback.
TEST_F(GuiData, GaugeAnimationsCarryTheSideInTheirCallbackWord) {
    auto callbacks = [](int label) {
        SsaAnim a;
        std::string err;
        std::vector<int> ids;
        EXPECT_TRUE(ssaRead(file(label), &a, &err)) << label << ": " << err;
        for (const SsaPart& p : a.parts)
            for (const SsaUserKey& k : p.user.keys)
                if (k.flags & 2) ids.push_back(k.rect[0]);
        return ids;
    };
    for (int side = 0; side < 2; side++) {
        for (int base : {33630, 33632, 33634, 33656}) {
            const std::vector<int> ids = callbacks(base + side);
            EXPECT_FALSE(ids.empty()) << base + side;
            for (int id : ids) EXPECT_EQ(id, side) << base + side;
        }
        EXPECT_TRUE(callbacks(33636 + side).empty());
    }
    SsaAnim bar;
    std::string err;
    ASSERT_TRUE(ssaRead(file(33631), &bar, &err)) << err;
    bool mirrored = false;
    for (const SsaPart& p : bar.parts)
        if (!p.user.keys.empty())
            for (const SsaFlagKey& k : p.flag[SSAF_FLPH].keys) mirrored = mirrored || k.value != 0;
    EXPECT_TRUE(mirrored);
}

// Record bytes as the game's file tables lay them out: a cut is u, v, w, h, kind, two unread bytes
// and the colour; a layout is a count, four unread bytes, then 28-byte rows with x at 6 and the
// colour at 24. The emblem rows do not move with the art: emblem cut 2 and layout row 0.
TEST_F(GuiData, RecordBytesFollowTheFileLayout) {
    const std::vector<u8> emblemCuts = file(32521);
    ASSERT_GE(emblemCuts.size(), 48u);
    const std::vector<u8> cut2 = {0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x20, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80};
    EXPECT_EQ(std::vector<u8>(emblemCuts.begin() + 32, emblemCuts.begin() + 48), cut2);
    const std::vector<u8> lo = file(30105);
    ASSERT_EQ(lo.size(), 8u + 28u * 312u);
    const std::vector<u8> head = {0x38, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // 312 rows
    EXPECT_EQ(std::vector<u8>(lo.begin(), lo.begin() + 8), head);
    const std::vector<u8> row0 = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // unread
        0x82, 0x00, 0x12, 0x00,              // x 130, y 18
        0x20, 0x00, 0x20, 0x00,              // the emblem page's 32 x 32
        0x00, 0x00, 0x00, 0x00,              // from 0, 0
        0x1E, 0x00, 0x1E, 0x00,              // shown 30 x 30
        0x00, 0x00,                          // kind 0
        0x80, 0x80, 0x80, 0x80,              // colour 0x80808080
    };
    EXPECT_EQ(std::vector<u8>(lo.begin() + 8, lo.begin() + 36), row0);
}

// The sources: every cut table and layout of the GUI reads through the disc tool's readers, and the
// game parameters the camera and the radar read are present.
TEST(GuiSources, ReadThroughTheReaders) {
    const std::string dir = std::string(GAME_SOURCE_DIR) + "/data/disc/gui/";
    for (const char* c : {"30096", "30097", "30099", "30102", "30103", "30121", "30125", "30180", "31351", "32521"})
        EXPECT_NO_THROW(texCutRows(csvRead(dir + c + ".cut.csv"), 1)) << c;
    EXPECT_EQ(layoutRows(csvRead(dir + "30105.lo.csv"), 312).size(), 312u);
    EXPECT_NO_THROW(layoutRows(csvRead(dir + "30090.lo.csv"), 11));
    const CsvTable gp = csvRead(std::string(GAME_SOURCE_DIR) + "/data/master/game_param.csv");
    std::map<long long, long long> w;
    for (const CsvRow& r : gp.rows) w[r.num("word", 0, 65535)] = r.num("value", -0x80000000ll, 0xFFFFFFFFll);
    // broadcast view: from beyond the touch line at +x, looking down, a 45-degree field of view
    EXPECT_EQ(w[42], 180);
    EXPECT_TRUE(w[43] < 0 && w[43] > -60);
    EXPECT_EQ(w[44], 45);
    // the radar's colours tell the two sides and the four controllers apart
    std::vector<long long> colours = {w[2129], w[2159], w[201], w[202], w[203], w[204]};
    for (long long c : colours) EXPECT_NE(c & 0xFFFFFF, 0) << "a black dot";
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end());
}

}  // namespace

// The button guide's layout names both places of the ready-to-battle prompt, each on its half of
// the part of the picture a 4:3 display shows.
TEST_F(GuiData, ButtonGuideLayoutNamesBothPlaces) {
    SsaAnim a;
    std::string err;
    ASSERT_TRUE(ssaRead(file(33626), &a, &err)) << err;
    bool left = false, right = false;
    for (const SsaPart& p : a.parts) {
        if (p.data[SSAK_POSX].keys.empty()) continue;
        const double x = double(p.data[SSAK_POSX].keys[0].value) / a.valueUnit;
        if (p.name == "Button_pos_L") left = x >= 130 && x < 426;
        if (p.name == "Button_pos_R") right = x >= 426 && x <= 721;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
}
