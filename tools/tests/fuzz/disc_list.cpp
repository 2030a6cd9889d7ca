// The disc tool's archive lists: read whole, every item's name then used as the tool uses it.
#include <cstdlib>
#include <string>
#include <vector>
#include "tools/lib/disc_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<DiscListItem> items;
    std::string err;
    if (!discListRead(std::string(reinterpret_cast<const char*>(data), size), "X.list", items, &err)) {
        if (err.empty()) std::abort();
        return 0;
    }
    volatile size_t sink = 0;
    for (const DiscListItem& i : items) sink = sink + i.name.size();
    return 0;
}
