// mkcaravan's prize source: a refused one names its line; an accepted one holds whole records, each
// group one run with every rank, ranks 1-3 and items of the item table.
#include <cstdlib>
#include <string>

#include "platform/endian.h"
#include "tools/lib/caravan_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<DcSection> secs;
    std::string err;
    if (!caravanParseItems(std::string(reinterpret_cast<const char*>(data), size), secs, &err)) {
        if (err.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    if (secs.size() != 1 || secs[0].count == 0 || secs[0].data.size() != 12u * secs[0].count) std::abort();
    unsigned ranks = 0;
    for (u32 i = 0; i < secs[0].count; i++) {
        const s32 g = s32(get_be32(&secs[0].data[12 * i]));
        const s32 item = s32(get_be32(&secs[0].data[12 * i + 4]));
        const s32 rank = s32(get_be32(&secs[0].data[12 * i + 8]));
        if (item < 0 || item > 27 || rank < 1 || rank > 3) std::abort();
        if (i > 0 && g != s32(get_be32(&secs[0].data[12 * (i - 1)]))) {
            if (ranks != 0xEu) std::abort();
            ranks = 0;
        }
        ranks |= 1u << rank;
    }
    if (ranks != 0xEu) std::abort();
    if (dcBuild(secs, &err).empty()) std::abort();
    return 0;
}
