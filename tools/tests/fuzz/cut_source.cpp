// Cut-table sources: a refused source is a CsvError; an accepted one writes one 16-byte record per
// cut whose fields read back as the game reads them.
#include <cstdlib>
#include <string>

#include "platform/endian.h"
#include "tools/lib/layout_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TexCutRec> cuts;
    try {
        cuts = texCutRows(csvParse(std::string(reinterpret_cast<const char*>(data), size), "cuts.csv"), 2);
    } catch (const CsvError&) {
        return 0;
    }
    if (cuts.size() < 2) std::abort();
    const std::vector<u8> b = texCutFile(cuts);
    if (b.size() != 16 * cuts.size()) std::abort();
    for (size_t i = 0; i < cuts.size(); i++) {
        const u8* p = &b[16 * i];
        if (s16(get_le16(p)) < 0 || s16(get_le16(p + 2)) < 0 || s16(get_le16(p + 8)) < 0) std::abort();
        if (get_le16(p + 4) != cuts[i].w || get_le32(p + 12) != cuts[i].col) std::abort();
    }
    return 0;
}
