// Archive indexes: the 32,768 bytes read from an archive's start, checked and looked up by label.
#include <algorithm>
#include "library/klv_file.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    // The read is always the whole index area; a short archive leaves zeros behind the data.
    fuzz::ArenaBlock index(KLV_ARC_INDEX_BYTES);
    std::memset(index.data(), 0, KLV_ARC_INDEX_BYTES);
    std::memcpy(index.data(), data, std::min<size_t>(size, KLV_ARC_INDEX_BYTES));
    if (!fuzz::run([&] { klvFileIndexCheck(3, index.data()); })) return 0;
    const u32 n = get_le32(index.data());
    // The first and last entries, one past the end, and a spread between.
    int probes[] = {0, 1, 2, int(n / 2), int(n) - 1, int(n), int(n) + 1, int(KLV_ARC_INDEX_MAX), int(KLV_ARC_INDEX_MAX) + 1};
    volatile u32 sink = 0;
    for (int i : probes)
        fuzz::run([&] {
            KLV_ARC_ENTRY e = klvFileIndexEntry(3, index.data(), i);
            sink = sink + e.offset + e.size + e.readLen;
        });
    return 0;
}
