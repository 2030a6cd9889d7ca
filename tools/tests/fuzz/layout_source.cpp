// Layout sources: a refused source is a CsvError; an accepted one writes its count and one 28-byte
// record per row whose fields read back as the game reads them.
#include <cstdlib>
#include <string>

#include "platform/endian.h"
#include "tools/lib/layout_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<LayoutRec> cells;
    try {
        cells = layoutRows(csvParse(std::string(reinterpret_cast<const char*>(data), size), "layout.csv"), 1);
    } catch (const CsvError&) {
        return 0;
    }
    if (cells.empty()) std::abort();
    const std::vector<u8> b = layoutFile(cells);
    if (b.size() != 8 + 28 * cells.size() || get_le32(b.data()) != cells.size()) std::abort();
    for (size_t i = 0; i < cells.size(); i++) {
        const u8* p = &b[8 + 28 * i];
        for (int h = 0; h < 12; h++)
            if (get_le16(p + 2 * h) != cells[i].f[h]) std::abort();
        // texture rectangles and blend kinds are never negative
        for (int h : {5, 6, 7, 8, 11})
            if (s16(get_le16(p + 2 * h)) < 0) std::abort();
        if (get_le32(p + 24) != cells[i].col) std::abort();
    }
    return 0;
}
