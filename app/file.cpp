// Resource loading by file label: archive tables and indexes, load_file and cFile; data
// containers, texture cuts, layouts and the extra message table.
#include "app/file.h"

#include <cstring>
#include <utility>

#include "app/debug.h"
#include "app/draw_log.h"
#include "app/mess.h"
#include "app/work.h"
#include "library/klv_debug.h"
#include "library/klv_disc.h"
#include "library/klv_file.h"
#include "library/klv_melt.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "platform/addr.h"

const char* ftyp_fname[FTYP_NUM] = {"GRP.BIN", "SCN.BIN", "SCN_SH.BIN", "UI.BIN", "DAT.BIN"};
u32 ftyp_ftime[FTYP_NUM] = {klv_disc_arc_stamp[0], klv_disc_arc_stamp[1], klv_disc_arc_stamp[2],
                            klv_disc_arc_stamp[3], klv_disc_arc_stamp[4]};
const s32 ftyp_fofs[FTYP_NUM] = {0, 10000, 20000, 30000, 40000};
const s8 ftyp_cnv[FTYP_NUM] = {0, 1, 2, 3, 4};
u8* flab_tbl[FTYP_NUM];

void* UNPACK_BUFF_ADDR = nullptr;
u32 UNPACK_BUFF_SIZE = 0x400000;

namespace {

constexpr u32 UNPACK_DEFAULT = 0x400000;
char mcb_idx_name[] = "mcb0.bln";
char mcb_blk_name[] = "mcb1.bln";

// Allocation that cannot fail quietly: a missing buffer would be written through later.
void* alloc_or_die(u32 size, int align, int area, int tag) {
    void* p = MEMAlloc(size, align, area, tag);
    if (p == nullptr) app_err_prt("MEMAlloc failed : size=0x%x area=%d tag=%d\n", size, area, tag);
    return p;
}

void check_label(int flab) {
    if (flab <= 0) app_err_prt("file index error : idx=%d\n", flab);
}

void print_read(const FLAB_POS& p) {
    cprintf("read:[%s],idx=%04d,ofs=0x%08x,sz=%06dKB", ftyp_fname[p.ftyp], p.idx, p.offset,
            int((p.size + 1023) / 1024));
}

}  // namespace

FLAB_POS file_resolve(int flab) {
    // Labels past the last archive name no archive; they would index past the tables.
    if (flab <= 0 || flab / 10000 >= FTYP_NUM) app_err_prt("file index error : idx=%d\n", flab);
    FLAB_POS p;
    p.ftyp = ftyp_cnv[flab / 10000];
    p.idx = flab - ftyp_fofs[p.ftyp];
    if (flab_tbl[p.ftyp] == nullptr) app_err_prt("file index error : idx=%d\n", flab);
    KLV_ARC_ENTRY e = klvFileIndexEntry(p.ftyp, flab_tbl[p.ftyp], p.idx);
    p.offset = e.offset;
    p.size = e.size;
    p.readLen = e.readLen;
    return p;
}

// ---- Boot set-up ----

namespace {

void Init_Archives() { klvFileInit(const_cast<char**>(ftyp_fname), FTYP_NUM); }

void Init_LoadCache() {
    int sz = klvMcbCalTblSz(KLV_DISC_MCB_ENTRIES);
    u8* table = static_cast<u8*>(alloc_or_die(u32(sz), 32, MEMAREA_MEM2, 3));
    klvMcbInit(mcb_idx_name, mcb_blk_name, klvsys.mcb_buf, int(klvsys.mcb_buf_size), ftyp_ftime,
               KLV_DISC_MCB_ENTRIES, table);
}

void Init_Indexes() {
    for (int a = 0; a < FTYP_NUM; a++) {
        u32 at = gwork_align(64);
        if (gwork_rest() < s32(KLV_ARC_INDEX_BYTES)) app_err_prt("filetbl_ovr ftyp=%d", a);
        u8* buf = klvPtr<u8>(at);
        klvFileLoadSync(1);
        klvFileLoadBegin(a, 0, int(KLV_ARC_INDEX_BYTES), buf);
        klvFileLoadSync(1);
        klvFileIndexCheck(a, buf);  // "filetbl_ovr" past 32,768 bytes
        const u32 len = (get_le32(buf) + 5) * 4;
        klvFlushChache(buf, int(KLV_ARC_INDEX_BYTES));
        // The index stays where it was read; the rest of the read area is free again.
        flab_tbl[a] = static_cast<u8*>(alloc_or_die(len, 64, MEMAREA_GWORK, 29));
    }
}

}  // namespace

void file_init() {
    Init_Archives();
    Init_LoadCache();
    Init_Indexes();
    std::memset(g_sTexFlag, 0, sizeof g_sTexFlag);
    MDLSyncCreate();
}

// ---- Synchronous reads ----

int load_file(int flab, void* dst, int max) {
    klvFileLoadSync(1);
    check_label(flab);
    FLAB_POS p = file_resolve(flab);
    print_read(p);
    if (max < 0 || p.readLen > u32(max)) app_err_prt("file size ovr : [%s],idx=%d\n", ftyp_fname[p.ftyp], p.idx);
    klvFileLoadBegin(p.ftyp, int(p.offset), int(p.readLen), static_cast<u8*>(dst));
    return klvFileLoadSync(1);
}

void UnpackbfSetBuff(void* buf, u32 size) {
    UNPACK_BUFF_ADDR = buf;
    UNPACK_BUFF_SIZE = buf == nullptr ? UNPACK_DEFAULT : size;
}

u32 UnpackbfSetSize(u32 size) {
    u32 old = UNPACK_BUFF_SIZE;
    UNPACK_BUFF_SIZE = size == 0 ? UNPACK_DEFAULT : size;
    return old;
}

// ---- cFile ----

cFile::cFile(int m) : mode(m), data(nullptr), dataSize(0), unpacked(nullptr), unpackedSize(0) {}

cFile::~cFile() {
    if (data != nullptr) MEMFree(data);
    if (unpacked != nullptr) MEMFree(unpacked);
    data = unpacked = nullptr;
    dataSize = unpackedSize = 0;
}

int cFile::Load(int flab, bool wait) {
    klvFileLoadSync(1);
    check_label(flab);
    FLAB_POS p = file_resolve(flab);
    // Every reader of a loaded file expects at least its header: an empty entry is a broken file.
    if (p.readLen == 0) app_err_prt("file broken : [%s],idx=%d size=0\n", ftyp_fname[p.ftyp], p.idx);
    // A second load replaces the first; its buffer would otherwise be lost.
    if (data != nullptr) MEMFree(data);
    data = alloc_or_die(p.readLen, -32, mode == 0 ? MEMAREA_MEM1_2 : MEMAREA_MEM2_1, 31);
    dataSize = p.readLen;
    print_read(p);
    klvFileLoadBegin(p.ftyp, int(p.offset), int(p.readLen), static_cast<u8*>(data));
    if (!wait) return int(dataSize);
    return LoadSync(true);
}

int cFile::LoadSync(bool wait) {
    int r = klvFileLoadSync(wait ? 1 : 0);
    if (r > 0 && u32(r) > dataSize) app_err_prt("cFile::LoadFile SizeOvr 0x%x > 0x%x", r, dataSize);
    return r;
}

int cFile::Unpack(void* dst) {
    u8* src = static_cast<u8*>(data);
    u32 size = klvUnpackGetSize(src, dataSize);
    u32 room = KLV_MELT_NOLIMIT;
    if (dst == nullptr) {
        // Rounding up would wrap for sizes near 4 GiB into a tiny buffer.
        if (size > 0xFFFFFFFFu - 31) app_err_prt("MEMAlloc failed : size=0x%x area=%d tag=%d\n", size, MEMAREA_MEM1_2, 31);
        u32 alloc = (size + 31) & ~31u;
        if (unpacked != nullptr) MEMFree(unpacked);
        unpacked = alloc_or_die(alloc, 32, MEMAREA_MEM1_2, 31);
        unpackedSize = size;
        dst = unpacked;
        room = alloc;
    }
    klvUnpack(src, static_cast<u8*>(dst), dataSize, room);
    return int(klvUnpackSize);
}

int cFile::LoadUnpack(int flab, void* dst, bool wait) {
    Load(flab, true);
    (void)wait;  // the read is always complete before unpacking
    return Unpack(dst);
}

APP_WORK* app() { return &app_wk; }

// ---- Data containers ----

void DCReloc(u8* blk, u32 size, int n) {
    // Containers come from a disc anyone can change: every patched word must lie inside the block
    // and point inside it.
    auto bad = [&](u32 at) { return size < 4 || at > size - 4 || (at & 3) != 0; };
    auto fix = [&](u32 at) {
        if (bad(at) || get_be32(blk + at) > size) app_err_prt("data container broken : container=%d ofs=0x%x\n", n, at);
        put_be32(blk + at, klvAddr(blk) + get_be32(blk + at));
    };
    if (size < 12) app_err_prt("data container broken : container=%d size=0x%x\n", n, size);
    u32 s = get_be32(blk), r = get_be32(blk + 4);
    if (bad(r) || s > (size - 12) / 8) app_err_prt("data container broken : container=%d size=0x%x\n", n, size);
    u32 k = get_be32(blk + r);
    if (k > (size - r - 4) / 4) app_err_prt("data container broken : container=%d size=0x%x\n", n, size);
    // A relocation of the header or the section table would turn a count into an address.
    const u32 table_end = 12 + 8 * s;
    for (u32 j = 0; j < k; j++) {
        u32 at = get_be32(blk + r + 4 + 4 * j);
        if (at < table_end) app_err_prt("data container broken : container=%d ofs=0x%x\n", n, at);
        fix(at);
    }
    for (u32 i = 0; i < s; i++) fix(12 + 8 * i);
}

void* DCLoad(int n, s8 mode, u32* blkSize) {
    cFile f(1);
    f.Load(n + 1, true);
    u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    u8* blk = nullptr;
    if (mode == -1) {
        u8* at = klvPtr<u8>(gwork_align(16));
        s32 rest = gwork_rest();
        if (rest < 0 || size > u32(rest)) app_err_prt("DCLoad gwork ovr : file=%d size=0x%x\n", n + 1, size);
        f.Unpack(at);
        blk = static_cast<u8*>(alloc_or_die(size, 4, MEMAREA_GWORK, 30));
    } else if (mode == 0 || mode == 1) {
        // Unpacked straight into its block: a pass through the work area would only copy it again.
        blk = static_cast<u8*>(alloc_or_die(size, 16, mode == 0 ? MEMAREA_MEM1 : MEMAREA_MEM2, 30));
        klvUnpack(static_cast<u8*>(f.data), blk, f.dataSize, size);
        if (mode == 1) klvFlushChache(blk, int(size));
    } else {
        app_err_prt("DCLoad mode error : %d\n", mode);
    }
    DCReloc(blk, size, n);
    if (blkSize != nullptr) *blkSize = size;
    return blk;
}

u32 DCCountChecked(const void* blk, u32 size, int n, int k) {
    const u8* b = static_cast<const u8*>(blk);
    // The relocation checked the header's own words; a block may still end before section k's entry.
    if (size < 12 || k < 0 || u32(k) >= get_be32(b) || 20 + 8 * u64(k) > size)
        app_err_prt("data container broken : container=%d no section %d\n", n, k);
    return get_be32(b + 16 + 8 * k);
}

u8* DCSectionChecked(const void* blk, u32 size, int n, int k, u32 elem, u32 count) {
    const u8* b = static_cast<const u8*>(blk);
    const u32 own = DCCountChecked(blk, size, n, k);
    const u32 at = get_be32(b + 12 + 8 * k) - klvAddr(blk);
    if (count == DC_SECTION_COUNT) count = own;
    if (at > size || (elem != 0 && count > (size - at) / elem))
        app_err_prt("data container broken : container=%d section %d\n", n, k);
    return klvPtr<u8>(klvAddr(blk) + at);
}

// ---- Texture cuts and layouts ----

namespace {

void swap16(u8* p) { std::swap(p[0], p[1]); }
void swap32(u8* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

}  // namespace

int TCLoad(int flab, KLV_TEXCUT** table, u8** bump) {
    cFile f(1);
    f.Load(flab, true);
    u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    u8* dst;
    u32 room = KLV_MELT_NOLIMIT;
    if (bump != nullptr) {
        dst = klvPtr<u8>((klvAddr(*bump) + 15) & ~15u);
    } else {
        dst = klvPtr<u8>(gwork_align(16));
        s32 rest = gwork_rest();
        room = rest < 0 ? 0 : u32(rest);
        if (size > room) app_err_prt("TCLoad gwork ovr : file=%d size=0x%x\n", flab, size);
    }
    klvUnpack(static_cast<u8*>(f.data), dst, f.dataSize, room);
    if (bump != nullptr) {
        *bump = dst + (size & ~15u);
    } else {
        gwork_add(size & ~15u, 16);
    }
    int n = int(size / 16);
    for (int i = 0; i < n; i++) {
        u8* c = dst + 16 * i;
        for (int h = 0; h < 5; h++) swap16(c + 2 * h);
        swap32(c + 12);
    }
    *table = reinterpret_cast<KLV_TEXCUT*>(dst);
    return n;
}

STRUC_LAYOUT* LOLoad(int flab, u32* rows) {
    cFile f(1);
    f.Load(flab, true);
    u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    u8* at = klvPtr<u8>(gwork_align(16));
    s32 rest = gwork_rest();
    if (rest < 0 || size > u32(rest)) app_err_prt("LOLoad gwork ovr : file=%d size=0x%x\n", flab, size);
    f.Unpack(at);
    u8* blk = static_cast<u8*>(alloc_or_die(size, 16, MEMAREA_GWORK, 26));
    // The count reaches into a record that may end early; its fields past the file's end are
    // left alone rather than swapped in the pool beyond it.
    u32 n = size < 4 ? 0 : (size - 4) / 28;
    for (u32 i = 0; i < n; i++) {
        u32 at = 8 + 28 * i;
        for (u32 h = 0; h < 12; h++)
            if (at + 2 * h + 2 <= size) swap16(blk + at + 2 * h);
        if (at + 28 <= size) swap32(blk + at + 24);
    }
    if (rows != nullptr) *rows = size < 8 ? 0 : (size - 8) / 28;
    drawLogLayout(reinterpret_cast<STRUC_LAYOUT*>(blk + 8), size < 8 ? 0 : (size - 8) / 28, flab);
    return reinterpret_cast<STRUC_LAYOUT*>(blk + 8);
}

void MESSTLoad() {
    u32 size = 0;
    u8* blk = static_cast<u8*>(DCLoad(40003, s8(255), &size));
    MESSTableSet(2, blk, size, 0, 40004);
    app_wk.mess = &mess_tbl;
}
