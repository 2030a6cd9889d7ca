// mkdisc's table of the ids the game names itself: parsed, then the disc's own ranges checked
// against it; a table the parser takes holds sorted, disjoint ranges.
#include <cstdlib>
#include <string>
#include "tools/lib/disc_ids.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiscFixedIds t;
    std::string err;
    if (!discFixedIdsParse(std::string(reinterpret_cast<const char*>(data), size), t, &err)) return 0;
    for (const auto& r : t.ranges)
        for (size_t i = 0; i < r.size(); i++)
            if (r[i].second < r[i].first || (i > 0 && r[i].first <= r[i - 1].second)) std::abort();
    discIdsCheck(discOwnIds(), t, &err);
    return 0;
}
