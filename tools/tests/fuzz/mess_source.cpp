// mkmess's message source: parsed, converted against a font that draws every character, and
// written; the container it writes must relocate in the game.
#include <string>
#include <vector>
#include "app/file.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "platform/endian.h"
#include "tools/lib/font_build.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/mess_build.h"

namespace {
// Every glyph the same inked cell.
std::vector<u8> fullFont() {
    u8 cell[FONT_CELL_BYTES] = {};
    cell[0] = 0x11;
    std::vector<u8> glyph = klvPack(cell, sizeof cell);
    std::vector<u8> f(4 + 4 * size_t(FONT_GLYPHS));
    put_le32(f.data(), FONT_GLYPHS);
    for (int i = 0; i < FONT_GLYPHS; i++) put_le32(&f[4 + 4 * size_t(i)], u32(f.size()));
    f.insert(f.end(), glyph.begin(), glyph.end());
    return f;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static const std::vector<u8> font = (KlvHostNew(), fullFont());
    std::vector<u8> out;
    {
        KlvHostNew host;  // mkmess's memory is the host's, not the console's
        MessTables utf8, sjis;
        std::string err;
        if (!messParse(std::string(reinterpret_cast<const char*>(data), size), utf8, &err)) return 0;
        if (!messConvert(utf8, font, sjis, &err)) return 0;
        out = messTableFile(sjis, &err);
    }
    if (out.empty() || out.size() > 0x100000) return 0;
    fuzz::ArenaBlock blk(out.data(), out.size());
    if (!fuzz::run([&] { DCReloc(blk.data(), blk.size()); })) std::abort();  // the tool wrote what the game refuses
    return 0;
}
