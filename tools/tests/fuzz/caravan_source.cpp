// mkcaravan's source: a refused map names its line; an accepted one builds a container whose grid
// names only events inside its table and whose roads stay inside the grid.
#include <cstdlib>
#include <string>

#include "platform/endian.h"
#include "tools/lib/caravan_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<DcSection> secs;
    std::string err;
    if (!caravanParseMap(std::string(reinterpret_cast<const char*>(data), size), secs, &err)) {
        if (err.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    if (secs.size() != 5 || secs[2].count != 100 || secs[2].data.size() != 800) std::abort();
    static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    for (int i = 0; i < 100; i++) {
        const s32 v = s32(get_be32(&secs[2].data[8 * i]));
        const u32 road = get_be32(&secs[2].data[8 * i + 4]);
        if (v > 0 && v < 1000 && u32(v) >= secs[0].count) std::abort();
        for (int d = 0; d < 8; d++) {
            const int x = i % 10 + dx[d], y = i / 10 + dy[d];
            if ((road >> d & 1) && (x < 0 || x > 9 || y < 0 || y > 9)) std::abort();
        }
    }
    if (dcBuild(secs, &err).empty()) std::abort();
    return 0;
}
