// Load cache: an index ("mcb0.bln") and a block file ("mcb1.bln") from the input; the harness opens
// the blocks the index names and looks up the records of each opened block, as the loaders do.
#include <algorithm>
#include <vector>
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/tests/fuzz/fuzz_disc.h"
#include "library/wii_file.h"
#include "platform/endian.h"

namespace {
constexpr int kEntries = 64;                  // a small index: 2,048 bytes
constexpr u32 kBufSize = 0x2000;              // the block buffer
u32 g_stamps[KLV_DISC_ARC_COUNT];             // all zero: an index of zeros has valid stamps
char g_idx[] = "/mcb0.bln", g_blk[] = "/mcb1.bln";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::startDisc();
    fuzz::Reader in(data, size);
    const u8 flags = in.u8();
    const size_t asked = in.u16();
    const size_t idxLen = std::min<size_t>(asked, in.left());
    std::vector<u8> idx(in.rest(), in.rest() + idxLen);
    std::vector<u8> blk(in.rest() + idxLen, in.rest() + in.left());
    blk.resize(blk.size() + (flags >> 4) * 0x1000u);  // block files larger than the buffer, cheaply
    fuzz::discWrite("mcb0.bln", idx);
    fuzz::discWrite("mcb1.bln", blk);

    static bool opened = false;
    if (!opened) {
        klvwk.mode = 0;
        klvwk.flag = 0;
        klvFileInit(const_cast<char**>(klv_disc_arc_name), KLV_DISC_ARC_COUNT);
        opened = true;
    }
    klvwk.flag = (flags & 1) ? KLV_FLAG_MCB_NOSTAMP : 0;
    fuzz::ArenaBlock table(size_t(klvMcbCalTblSz(kEntries)));
    fuzz::ArenaBlock buf(kBufSize);
    fuzz::run([&] { klvFileLoadSync(1); });
    if (!fuzz::run([&] {
            klvMcbInit(g_idx, g_blk, buf.data(), int(kBufSize), g_stamps, kEntries, table.data());
        }))
        return 0;
    // The first ids of the index (and one it lacks), each opened, its records read, and closed.
    std::vector<u32> ids;
    for (int i = 0; i < 4 && 12 * i + 12 <= int(idx.size()); i++) ids.push_back(get_le32(&idx[12 * i]));
    ids.push_back(0x3F0000u);
    for (u32 id : ids) {
        fuzz::run([&] { klvMcbGetSize(id); });
        if (!fuzz::run([&] { klvMcbOpen(id); })) {
            klvsys.mcb_state = KLV_MCB_CLOSED;
            continue;
        }
        // Requests for the records the buffer holds: hits come from the buffer, the rest from the disc.
        u32 pos = 0;
        for (int r = 0; r < 4 && pos + 12 <= kBufSize; r++) {
            u32 ft = get_le32(buf.data() + pos), ofs = get_le32(buf.data() + pos + 4), len = get_le32(buf.data() + pos + 8);
            if (ft == KLV_MCB_END) break;
            if (ft < KLV_DISC_ARC_COUNT && ofs % 2048 == 0 && ofs < 0x10000 && len % 2048 == 0 && len <= kBufSize) {
                fuzz::ArenaBlock dst(std::max<u32>(len, 32));
                fuzz::run([&] {
                    klvFileLoadBegin(int(ft), int(ofs), int(len), dst.data());
                    klvFileLoadSync(1);
                });
            }
            if (len > kBufSize) break;
            pos += 12 + (len & ~3u);
        }
        fuzz::run([&] { klvMcbClose(); });
        klvsys.mcb_state = KLV_MCB_CLOSED;
    }
    return 0;
}
