// Split-transfer pieces into one sender's reassembly buffer: the input is cut into 1,396-byte
// pieces; a refused piece leaves the buffer as it was, a whole message fits its piece count and is
// never a split transfer itself.
#include <cstdlib>
#include <cstring>
#include "library/tests/fuzz/fuzz_arena.h"
#include "wifi/wifi_match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static wifi::RECV_DATA_DIVISION* d = new wifi::RECV_DATA_DIVISION;
    d->Clear();
    wifi::RECV_DATA_HEADER h{};
    h.aid = 1;
    for (size_t at = 0; at + wifi::PIECE_DATA <= size; at += wifi::PIECE_DATA) {
        fuzz::ArenaBlock blk(data + at, wifi::PIECE_DATA);
        const u64 mask = d->mask;
        const int r = d->Unite(h, static_cast<const u8*>(blk.data()));
        if (r < 0 && d->mask != mask && mask != 0) std::abort();
        if (r == 1) {
            const s32 len = d->header.length;
            if (len < 0 || wifi::DivisionCount(len) != d->count) std::abort();
            // a whole message is never a split transfer itself: it would come back here without end
            if (wifi::SplitInsideSplit(d->header)) std::abort();
            d->Clear();
        }
    }
    return 0;
}
