// A text card drawn from the sample disc's fonts, ruby glyphs, icons and message tables: lines of
// kana, kanji, ruby, coloured and outlined text and button icons go through the renderer to the
// frame buffer and a PNG; the glyphs of the first line are checked against the font builder's own
// rasterisation, in the font file and on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iconv.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/tests/lib_testing.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_debug.h"
#include "library/klv_file.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/gx/gx_host.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "tools/lib/font_build.h"
#include "tools/lib/png_io.h"
#include "tools/lib/tex_format.h"

namespace fs = std::filesystem;

namespace {

const char* kTtf = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// "メインメニュー", the first menu text of the disc, in Shift-JIS.
const u16 kLine[] = {0x8381, 0x8343, 0x8393, 0x8381, 0x836A, 0x8385, 0x815B};
const int kX = 40, kY = 40;  // where the first line is drawn, pixels

// Shift-JIS of a UTF-8 literal.
std::string sj(const char* utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string out(std::strlen(utf8) * 2 + 4, '\0');
    char* ip = const_cast<char*>(utf8);
    char* op = out.data();
    size_t il = std::strlen(utf8), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

int cov(const u8* cell, int x, int y) { return (cell[y * 12 + x / 2] >> ((x & 1) * 4)) & 15; }

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); i++) ma += a[i], mb += b[i];
    ma /= double(a.size()), mb /= double(b.size());
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); i++) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

TEST(TextCard, DrawnFromTheDiscMatchesTheFontBuilder) {
    ASSERT_TRUE(disctest::startFiles(32, 0x40000, 0x400000)) << "sample disc not built";
    klvResetOT();

    // What the boot loads for the text renderer: fonts, ruby, icons, message tables.
    disctest::loadMessages();
    TEXLoad(30425, zen_help_tex);
    tcut_help_icon_num = TCLoad(30426, &tcut_help_icon, nullptr);
    ASSERT_EQ(tcut_help_icon_num, 60);
    MESSTLoad();
    // The game parameter words the ruby reads: width and height scales 1000, pitch 11.
    static u8 param[0x20C] = {};
    auto put = [](int ofs, u32 v) { for (int i = 0; i < 4; i++) param[ofs + i] = u8(v >> (24 - 8 * i)); };
    put(0x1FC, 1000);
    put(0x200, 1000);
    put(0x204, 11);
    app_wk.game_param = param;
    app_wk.game_param_num = sizeof param / 4;
    app_wk.user_contype[0] = -1;
    ASSERT_EQ(zen_rubi_num, 84);

    // The first line is the first menu text, plain white without outline.
    std::string line1 = "#q";
    for (u16 c : kLine) line1 += char(c >> 8), line1 += char(c & 0xFF);
    ASSERT_EQ(std::string(MESSGet(1, 0)), line1.substr(2));

    PRIM_SPR bg{};
    bg.tex = -1;
    bg.layer = 40;
    bg.col = 0x80000000;
    bg.pos[1][0] = 640, bg.pos[1][1] = 480;
    klvSetSprt(&bg);
    const int adv = disp_zen(line1.c_str(), kX, kY, 100);
    EXPECT_EQ(adv, 7 * 22);
    disp_zen(MESSGet(2, 3), kX, kY + 48, 100);                              // colour and ruby
    disp_zen(sj("#Q10#d008#c884試合#q　#m#c488練習").c_str(), kX, kY + 96, 100);        // outlined
    disp_zen(sj("#b0#b1#b9#b10 で決定、#b5 で戻る").c_str(), kX, kY + 144, 100);        // icons
    disp_zen(MESSGet(0, 5), kX, kY + 192, 100);                             // a line break
    EXPECT_EQ(isZENRubiMode(), 0);
    disctest::endSprites();

    int W = 0, H = 0;
    std::vector<u8> rgb8 = libtest::renderRGB(W, H);
    auto dir = fs::temp_directory_path() / ("text_card_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string shot = (dir / "card.png").string();
    ASSERT_TRUE(hostWritePng(shot, rgb8.data(), W, H));
    texfmt::Image got;
    std::string err;
    ASSERT_TRUE(texfmt::readPng(shot, &got, &err)) << err;
    ASSERT_EQ(got.w, W);

    // The font file holds exactly what the builder rasterises.
    FontRaster r;
    ASSERT_TRUE(r.open(kTtf, &err)) << err;
    std::vector<std::vector<u8>> cells;
    for (u16 c : kLine) {
        std::vector<u8> want(FONT_CELL_BYTES), have(FONT_CELL_BYTES);
        ASSERT_TRUE(r.cell(sjisToUnicode(c), want.data()));
        klvFontGet(zen_font[0], zen_font_size[0], c, have.data());
        EXPECT_EQ(want, have) << std::hex << c;
        cells.push_back(want);
    }
    // On the screen each glyph is a 22 x 24 pixel picture of its 24 x 25 cell: the brightness of
    // its box follows the cell's coverage, and follows it better than any other glyph's.
    const double ky = H / 480.0;
    auto expected = [&](const std::vector<u8>& cell) {
        std::vector<double> e;
        for (int y = 0; y < int(24 * ky); y++)
            for (int x = 0; x < 22; x++) e.push_back(cov(cell.data(), x * 24 / 22, std::min(24, int(y / ky * 25 / 24))));
        return e;
    };
    auto shown_at = [&](int x0, int y0) {
        std::vector<double> v;
        for (int y = 0; y < int(24 * ky); y++)
            for (int x = 0; x < 22; x++) {
                u32 p = got.at(x0 + x, y0 + y);
                v.push_back(double(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3.0);
            }
        return v;
    };
    for (size_t g = 0; g < cells.size(); g++) {
        SCOPED_TRACE(g);
        // The copy's filters may shift the picture by a pixel or two: take the best fit nearby.
        double own = -1;
        int bx = 0, by = 0;
        for (int dy = -2; dy <= 2; dy++)
            for (int dx = -2; dx <= 2; dx++) {
                double c = correlation(expected(cells[g]), shown_at(kX + 22 * int(g) + dx, int(std::lround(kY * ky)) + dy));
                if (c > own) own = c, bx = dx, by = dy;
            }
        EXPECT_GT(own, 0.7);
        EXPECT_LE(std::abs(bx) + std::abs(by), 2);
        std::vector<double> shown = shown_at(kX + 22 * int(g) + bx, int(std::lround(kY * ky)) + by);
        for (size_t o = 0; o < cells.size(); o++)
            if (kLine[o] != kLine[g]) {
                EXPECT_GT(own, correlation(expected(cells[o]), shown)) << "other " << o;
            }
    }
    if (!getenv("TEXT_CARD_KEEP")) fs::remove_all(dir);
}

// A style prefix put before a name or a number must not read the text's first letters into its
// own last number ("#d000" + "Drimarfio" drew "rimarfio").
TEST(TextCard, StylePrefixesLeaveTheTextAfterThemWhole) {
    ASSERT_TRUE(disctest::startFiles(32, 0x40000, 0x400000)) << "sample disc not built";
    klvResetOT();
    disctest::loadMessages();
    MESSTLoad();
    static u8 param[0x20C] = {};
    app_wk.game_param = param;
    app_wk.game_param_num = sizeof param / 4;
    const std::string text = "Fab 12";
    int prefixes = 0;
    for (int id = 0; id < 100; id++) {
        const char* m = MESSGet(0, id);
        if (m == nullptr || m[0] != '#' || disp_zen(m, 0, 0, 100) != 0) continue;
        prefixes++;
        const int whole = disp_zen((std::string(m) + "#=" + text).c_str(), 0, 0, 100);
        EXPECT_GT(whole, 0) << "entry " << id;
        EXPECT_EQ(disp_zen((std::string(m) + text).c_str(), 0, 0, 100), whole) << "entry " << id << ": " << m;
    }
    EXPECT_GT(prefixes, 0);
    disctest::endSprites();
}

// The sample texts say what the default controller (the Wii Remote with its Nunchuk) does: the
// setting button is C and the status button Z, never the minus or 1 and 2 of the remote alone; the
// saving and loading indicator's entries are what it does, not mode names; the team setting's hub
// and command menu have titles of their own.
TEST(TextCard, SampleTextsNameTheNunchuksButtonsAndTheIndicatorsWork) {
    ASSERT_TRUE(disctest::startFiles(32, 0x40000, 0x400000)) << "sample disc not built";
    disctest::loadMessages();
    struct Case {
        int table, id;
        const char* has;
        const char* hasNot;
    } cases[] = {{1, 97, "Ｃボタン", "－"},       {1, 754, "Ｃボタン", "－"}, {1, 764, "Ｃボタン", "－"},
                 {1, 798, "Ｃで名前", "１で名前"}, {1, 798, "Ｚでコピー", "２で"}, {1, 801, "Ｃボタン", "－"},
                 {1, 2, "セーブ", "練習"},         {1, 3, "ロード", "大会"}};
    for (const Case& c : cases) {
        const std::string m = MESSGet(c.table, c.id);
        EXPECT_NE(m.find(sj(c.has)), std::string::npos) << c.id;
        EXPECT_EQ(m.find(sj(c.hasNot)), std::string::npos) << c.id;
    }
    // the spare page is 16 x 16 texels; a title plate is not
    for (int label : {30437, 30449}) {
        int w = 0, h = 0;
        const int page = 31;
        TEXLoad(label, page);
        klvTexSize(page, &w, &h);
        EXPECT_EQ(w, 256) << label;
        EXPECT_EQ(h, 32) << label;
        klvTexRelease(page);
    }
    disctest::endSprites();
}

}  // namespace
