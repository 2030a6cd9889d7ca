// Tutorial lecture containers: DCReloc and the lecture check over the input, then every topic's
// pages formatted with each controller layout's argument as the lecture shows them.
#include <cstring>

#include "app/file.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "menu/MenuTutorial.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace {

// The heaps are started for every input, the work pool only for the first.
void startOnce() {
    fuzz::startHeaps();
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::startWorkPool(0x100000);
}

// Text n is the big-endian address at byte 4 * n of the table, so n = 3 reads bytes 12 to 15. An
// index outside the table gives an empty string, never null, so callers can measure the result
// directly.
const char* text(const TUTORIAL_DATA& d, int n) {
    if (n < 0 || n >= d.textNum) return "";
    return klvPtr<const char>(get_be32(d.text + 4 * n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startOnce();
    fuzz::ArenaBlock blk(data, size);
    TUTORIAL_DATA d{};
    // The loops below index topics and pages without bounds checks of their own, so they run only
    // once this step has succeeded.
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40113);
            Tutorial_CheckData(blk.data(), blk.size(), &d);
        }))
        return 0;
    // Volatile keeps the compiler from dropping the string reads.
    volatile size_t sink = 0;
    for (int t = 0; t < d.topicNum; t++) {
        const TUTORIAL_TOPIC& tp = d.topic[t];
        sink += std::strlen(text(d, tp.row)) + std::strlen(text(d, tp.comment));
        for (int p = tp.first; p < tp.first + tp.count; p++) {
            for (int k = 0; k < 3; k++) {
                char out[512];
                const int arg = d.page[p].arg[k];
                // An argument of 0 or less is passed as null, not as text 0.
                Tutorial_Format(out, sizeof out, text(d, d.page[p].comment), arg > 0 ? text(d, arg) : nullptr);
                sink += std::strlen(out);
            }
        }
    }
    (void)sink;
    return 0;
}
