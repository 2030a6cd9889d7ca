// Fonts: load_zfont with the input as font 30001 (the second font, the ruby texture and its cuts
// made by the tools), then glyphs fetched into the glyph cache as the text renderer fetches them.
#include <algorithm>
#include "app/mess.h"
#include "app/tests/fuzz/fuzz_files.h"
#include "platform/endian.h"
#include "tools/lib/container.h"
#include "tools/lib/tex_format.h"

namespace {
// A font of one glyph: count, offset, the packed 24 x 25 cell.
std::vector<u8> oneGlyphFont() {
    u8 cell[12 * 25] = {0x11};
    std::vector<u8> glyph = klvPack(cell, sizeof cell);
    std::vector<u8> f(8 + glyph.size());
    put_le32(f.data(), 1);
    put_le32(f.data() + 4, 8);
    std::copy(glyph.begin(), glyph.end(), f.begin() + 8);
    return f;
}
std::vector<u8> rubiTexture() {
    texfmt::Image img;
    img.w = img.h = 8;
    img.argb.assign(64, 0xFFFFFFFFu);
    std::string err;
    return texfmt::makeKvtx(img, texfmt::Kvtx::F4, &err);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startFiles();
    static const std::vector<u8> font1 = klvPack(oneGlyphFont().data(), oneGlyphFont().size());
    static const std::vector<u8> rubiTex = klvPack(rubiTexture().data(), rubiTexture().size());
    static const std::vector<u8> rubiCut = [] {
        std::vector<u8> c = texCutFile({{0, 0, 8, 8, 1, 0xFFFFFFFFu}});
        return klvPack(c.data(), c.size());
    }();
    fuzz::Reader in(data, size);
    const u8 mode = in.u8();
    std::vector<u8> none = klvPack(reinterpret_cast<const u8*>("x"), 1);
    fuzz::loadDisc({fuzz::asFile(mode, in.rest(), in.left()), font1, none, none, none, none, none, none, rubiTex, rubiCut}, {});
    if (!fuzz::run([] { load_zfont(); })) return 0;
    // Kana, digits, letters, kanji, the extra kanji and codes that are no character, from each font
    // into the glyph cache as the text renderer asks for them.
    int tex, u, v;
    for (int f = 0; f < 2; f++) {
        zen_wk.font = s8(f);
        for (int code : {0x8140, 0x8197, 0x824F, 0x8260, 0x829F, 0x8340, 0x889F, 0x9872, 0xE54B, 0x0041, 0x7F, 0xFFFF, -1})
            fuzz::run([&] { search_font(code, &tex, &u, &v); });
    }
    return 0;
}
