// Font files: glyphs fetched by code (klvFontGet) from a font of the input's bytes, each into a
// 300-byte cell of the heap, as the text renderers fetch them.
#include "library/klv_melt.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::Reader in(data, size);
    const int asked = in.u16() | 0x8000;  // a two-byte Shift-JIS code of the input's choice
    fuzz::ArenaBlock font(in.rest(), in.left());
    fuzz::ArenaBlock cell(12 * 25);
    // Kana, digits, letters, kanji, the extra kanji, one-byte codes and codes that are no character.
    for (int code : {asked, 0x8140, 0x8197, 0x824F, 0x8260, 0x829F, 0x8340, 0x889F, 0x9872, 0xE54B, 0x41, 0xB1, 0x7F, 0xFFFF, -1})
        fuzz::run([&] { klvFontGet(font.data(), font.size(), code, cell.data()); });
    return 0;
}
