#include "library/klv_file.h"
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "library/klv_disc.h"
#include "library/klv_melt.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_file.h"
#include "library/wii_thread.h"
#include "platform/dvd/dvd.h"
#include "platform/endian.h"
#include "platform/host/options.h"
#include "platform/host/output.h"

char** klv_ftyp_fname;
int klv_ftyp_max;
int bk_ftyp, bk_ofs, bk_size;
u8* bk_buff;
int bk_mcb_ofs = -1;

namespace {

constexpr int kPiece = 65536;

bool mcb_required() { return (klvwk.mode & KLV_MODE_MCB_REQUIRED) && !(klvwk.flag & KLV_FLAG_MCB_RECORD); }

// ---- recording (game --record-load-cache DIR) ----
struct McbRecording {
    u32 id = 0;
    std::vector<u8> records;  // of the block being made
    std::vector<u8> table;    // index being built
    std::vector<u8> blocks;   // block file being built
    int used = 0;             // entries used
};
McbRecording g_rec;

std::string rec_dir() { return hostOptions().recordLoadCache; }
bool recording() { return !rec_dir().empty(); }

std::string rec_path(const char* path) {
    std::string p = path ? path : "";
    size_t slash = p.rfind('/');
    return rec_dir() + "/" + (slash == std::string::npos ? p : p.substr(slash + 1));
}

void rec_capture(int ftyp, int ofs, int size, const u8* data) {
    if (!recording() || klvsys.mcb_state != KLV_MCB_MAKE || size <= 0) return;
    u8 head[12];
    put_le32(head, u32(ftyp));
    put_le32(head + 4, u32(ofs));
    put_le32(head + 8, u32(size));
    g_rec.records.insert(g_rec.records.end(), head, head + 12);
    g_rec.records.insert(g_rec.records.end(), data, data + size);
}

// A recorded file written whole, or the run ends saying which and why (a recording asked for).
void rec_write(const std::string& path, const std::vector<u8>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = errno;
    if (f != nullptr && std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) hostOutputFailed("--record-load-cache " + rec_dir() + ": " + path + " cannot be written (" + std::strerror(err) + ")");
}

void rec_save() {
    for (int k = 0; k < klv_ftyp_max; k++)
        put_le32(g_rec.table.data() + 12 * klvsys.mcb_entries - 4 - 4 * k, klvsys.mcb_stamps[k]);
    rec_write(rec_path(klvsys.mcb_idx_path), g_rec.table);
    rec_write(rec_path(klvsys.mcb_blk_path), g_rec.blocks);
}

// A fresh recording: every block id the loaders open points at one block holding only the end
// record, so the recorded cache knows each id even if this run never opens it.
void rec_start() {
    g_rec.used = 0;
    g_rec.table.assign(size_t(klvsys.mcb_tbl_size), 0);
    g_rec.blocks.assign(32, 0);
    put_le32(g_rec.blocks.data(), KLV_MCB_END);
    // Asked to record where nothing can be written: say so now, not with an empty result at exit.
    std::string probe = rec_path(klvsys.mcb_idx_path);
    FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) hostOutputFailed("--record-load-cache " + rec_dir() + ": " + probe + " cannot be written (" + std::strerror(errno) + ")");
    std::fclose(f);
    for (u32 id : klv_disc_mcb_ids) {
        if (g_rec.used >= klvsys.mcb_entries - 16) break;
        u8* e = g_rec.table.data() + 12 * g_rec.used++;
        put_le32(e, id);
        put_le32(e + 4, 0);
        put_le32(e + 8, 12);
    }
    rec_save();
}

// Ends the block being made: appends it with its end record and rewrites both files, so the
// recording is complete whenever the run ends. A block that would not fit the block buffer is left
// out (its reads stay on the disc) rather than stop the game that opens it.
void rec_finish_block() {
    if (!recording() || g_rec.id == 0) return;
    if (g_rec.table.size() != size_t(klvsys.mcb_tbl_size)) rec_start();  // recording began after start-up
    u8 end[12] = {0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    g_rec.records.insert(g_rec.records.end(), end, end + 12);
    u8* e = nullptr;
    for (int i = 0; i < g_rec.used && !e; i++)
        if (get_le32(g_rec.table.data() + 12 * i) == g_rec.id) e = g_rec.table.data() + 12 * i;
    if (!e && g_rec.used < klvsys.mcb_entries - 16) {
        e = g_rec.table.data() + 12 * g_rec.used++;
        put_le32(e, g_rec.id);
        put_le32(e + 4, 0);
        put_le32(e + 8, 12);
    }
    if (g_rec.records.size() > klvsys.mcb_buf_size) {
        cprintf("mcb record id=%x does not fit the block buffer\n", g_rec.id);
    } else if (e) {
        put_le32(e + 4, u32(g_rec.blocks.size()));
        put_le32(e + 8, u32(g_rec.records.size()));
        g_rec.blocks.insert(g_rec.blocks.end(), g_rec.records.begin(), g_rec.records.end());
        while (g_rec.blocks.size() % 32) g_rec.blocks.push_back(0);
    }
    rec_save();
    g_rec.records.clear();
    g_rec.id = 0;
}

// Bytes of the block in the buffer: the walk never reads what an earlier, larger block left behind.
u32 g_mcb_len;

// A hit in the open block: the record's position, or -1.
int mcb_find(int ftyp, int ofs, int size) {
    const u8* buf = klvsys.mcb_buf;
    u32 limit = g_mcb_len < klvsys.mcb_buf_size ? g_mcb_len : klvsys.mcb_buf_size;
    u32 pos = 0;
    while (pos + 12 <= limit) {
        u32 rf = get_le32(buf + pos);
        if (rf == KLV_MCB_END) break;
        u32 ro = get_le32(buf + pos + 4), rl = get_le32(buf + pos + 8);
        if (rl > limit - pos - 12) break;  // a damaged block ends here
        if (rf == u32(ftyp) && ro == u32(ofs) && rl == u32(size)) return int(pos);
        pos += 12 + (rl & ~3u);
    }
    return -1;
}

// The exact length of a loose disc file; 0 when it cannot be opened.
u32 sys_file_length(const char* path) {
    DVDFileInfo fi;
    if (!DVDOpen(path, &fi)) return 0;
    u32 len = fi.length;
    DVDClose(&fi);
    return len;
}

// A loose file the boot cannot do without: while it is there but does not read whole, the disc is
// at fault, and the read is tried again as the read channel does, a frame apart.
int sys_load_retry(const char* path, int offset, void* dst, int size) {
    for (;;) {
        int got = klvSysFileLoad(path, offset, dst, size);
        if (got == size || !klvSysFileExist(path)) return got;
        cprintf("File Read Error : %s(0x%X)\n", path, unsigned(offset));
        wiiFileRetryWait();
    }
}

// The buffer holds no block: reads go to the disc.
void mcb_serve_nothing() {
    klvsys.mcb_last_id = 0;
    put_le32(klvsys.mcb_buf, KLV_MCB_END);
    g_mcb_len = 12;
}

} // namespace

// ---- archives ----

void klvFileInit(char** names, int count) {
    klv_ftyp_fname = names;
    klv_ftyp_max = count;
    klvsys.mcb_state = KLV_MCB_CLOSED;
    bk_mcb_ofs = -1;
    wiiFileInit();
}

void klvFileLoadBegin(int ftyp, int offset, int size, u8* dst) {
    if (offset & 2047) sys_err_prt("file offset need *2048");
    if (size & 2047) sys_err_prt("file size need *2048");
    bk_ftyp = ftyp;
    bk_ofs = offset;
    bk_size = size;
    bk_buff = dst;
    bk_mcb_ofs = -1;
    // A broken packed stream in what is read here names the archive.
    klvUnpackNameSource(dst, u32(size), ftyp >= 0 && ftyp < klv_ftyp_max ? klv_ftyp_fname[ftyp] : nullptr, u32(offset));
    if (klvsys.mcb_state == KLV_MCB_OPEN || klvsys.mcb_state == KLV_MCB_MAKE) {
        int pos = mcb_find(ftyp, offset, size);
        if (pos >= 0) {
            bk_mcb_ofs = pos;
            std::memcpy(dst, klvsys.mcb_buf + pos + 12, size_t(size));
            klvFlushChache(dst, size);
            cprintf(" mcb");
            return;
        }
    }
    wiiFileLoadBegin(ftyp, offset, size, dst);
}

int klvFileLoadSync(int wait) {
    if (bk_mcb_ofs >= 0) return bk_size;
    int r = wiiFileLoadSync(wait);
    if (r > 0) rec_capture(bk_ftyp, bk_ofs, r, bk_buff);
    return r;
}

int klvSysFileLoad(const char* path, int offset, void* dst, int size) {
    if (offset < 0) return 0;
    DVDFileInfo fi;
    if (!DVDOpen(path, &fi)) return 0;
    if (size == 0) size = fi.length > u32(INT32_MAX) ? INT32_MAX : int(fi.length);
    int done = 0;
    while (done < size) {
        int n = size - done < kPiece ? size - done : kPiece;
        // Positions past 2 GiB do not fit the read's signed offset: stop there.
        if (done > INT32_MAX - offset) break;
        if (!DVDReadAsyncPrio(&fi, static_cast<u8*>(dst) + done, n, offset + done, nullptr, 2)) break;
        s32 st;
        while ((st = DVDGetCommandBlockStatus(&fi.cb)) == DVD_STATE_BUSY) {}
        if (st != DVD_STATE_END) break;
        done += n;
    }
    DVDClose(&fi);
    return done;
}

int klvSysFileExist(const char* path) { return DVDConvertPathToEntrynum(path) >= 0 ? 1 : 0; }

int klvSysFileSize(const char* path) {
    DVDFileInfo fi;
    if (!DVDOpen(path, &fi)) return 0;
    u32 len = fi.length;
    DVDClose(&fi);
    // A length that does not round up within an int has no size the caller could allocate.
    if (len > u32(INT32_MAX) - 31) return 0;
    return int((len + 31) & ~31u);
}

void klvSysFileSave(const char* path, void* data, int size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        cprintf("*** Can not create %s file. ***\n", path);
        return;
    }
    klvFlushChache(data, size);
    if (size > 0 && std::fwrite(data, 1, size_t(size), f) != size_t(size)) cprintf("*** Failed file write %s file. ***\n", path);
    std::fclose(f);
}

// Memory is coherent on the host: nothing to write back.
void klvFlushChache(void* p, int size) {
    (void)p;
    (void)size;
}

// ---- archive index ----

void klvFileIndexCheck(int ftyp, const u8* index) {
    u32 n = get_le32(index);
    if (n > KLV_ARC_INDEX_MAX) sys_err_prt("filetbl_ovr ftyp=%d", ftyp);
}

KLV_ARC_ENTRY klvFileIndexEntry(int ftyp, const u8* index, int i) {
    u32 n = get_le32(index);
    if (i < 1 || u32(i) > n || u32(i) > KLV_ARC_INDEX_MAX) sys_err_prt("file index error : ftyp=%d idx=%d count=%u\n", ftyp, i, n);
    u32 ounit = get_le32(index + 4), sunit = get_le32(index + 8), shift = get_le32(index + 12), mask = get_le32(index + 16);
    u32 e = get_le32(index + 20 + 4 * (i - 1));
    KLV_ARC_ENTRY r;
    r.offset = (shift >= 32 ? 0u : e >> shift) * ounit;
    r.size = (e & mask) * sunit;
    r.readLen = ounit ? ounit * ((r.size + ounit - 1) / ounit) : r.size;
    return r;
}

// ---- load cache ----

int klvMcbCalTblSz(int entries) { return (entries * 12 + 2047) & ~2047; }

void klvMcbOvrCntClr() {}

void klvMcbInit(char* indexPath, char* blockPath, u8* blockBuf, int blockBufSize, u32* stamps, int entries, u8* table) {
    if (recording()) klvwk.flag |= KLV_FLAG_MCB_RECORD;
    klvsys.mcb_idx_path = indexPath;
    klvsys.mcb_blk_path = blockPath;
    klvsys.mcb_buf = blockBuf;
    klvsys.mcb_buf_size = u32(blockBufSize);
    klvsys.mcb_stamps = stamps;
    klvsys.mcb_entries = entries;
    klvsys.mcb_tbl = table;
    klvsys.mcb_state = KLV_MCB_CLOSED;
    klvsys.mcb_last_id = 0;
    g_mcb_len = 0;
    klvsys.mcb_tbl_size = klvMcbCalTblSz(entries);
    int T = klvsys.mcb_tbl_size;
    // The recorder starts from an empty index so that every block is made afresh.
    if (!recording() && klvSysFileExist(indexPath)) {
        std::memset(table, 0, size_t(T));
        sys_load_retry(indexPath, 0, table, T);
        bool ok = true;
        if (!(klvwk.flag & KLV_FLAG_MCB_NOSTAMP)) {
            for (int k = 0; k < klv_ftyp_max; k++) {
                if (get_le32(table + 12 * entries - 4 - 4 * k) != stamps[k]) {
                    cprintf("mcb invalid\n");
                    ok = false;
                    break;
                }
            }
        }
        if (ok) {
            cprintf("mcb initialize\n");
            return;
        }
    } else {
        cprintf("mcb none\n");
    }
    if (mcb_required()) sys_err_prt("No MCB (init)");
    std::memset(table, 0, size_t(T));
    if (klvwk.flag & KLV_FLAG_MCB_RECORD) {
        for (int k = 0; k < klv_ftyp_max; k++) put_le32(table + 12 * entries - 4 - 4 * k, stamps[k]);
        if (recording()) {
            rec_start();
        } else {
            klvSysFileSave(indexPath, table, T);
            klvSysFileSave(blockPath, table, 0);
        }
        cprintf("mcb create\n");
    }
}

int klvMcbGetSize(u32 id) {
    if (id == 0) sys_err_prt("mcb_id 0 is bad.");
    for (int i = 0; i < klvsys.mcb_entries - 16; i++) {
        const u8* e = klvsys.mcb_tbl + 12 * i;
        u32 eid = get_le32(e);
        if (eid == 0) break;
        if (eid == id) return int(get_le32(e + 8));
    }
    return -1;
}

void klvMcbOpen(u32 id) {
    wiiLockMutexMcb();
    if (bk_mcb_ofs < 0) klvFileLoadSync(1);  // the buffer must not be a pending read's target
    if (klvsys.mcb_state != KLV_MCB_CLOSED) sys_err_prt("mcb has already been opened.");
    if (id == 0) sys_err_prt("mcb_id 0 is bad.");
    if (id == klvsys.mcb_last_id) {
        klvsys.mcb_state = KLV_MCB_OPEN;
        cprintf("mcb open id=%x exist\n", id);
    } else {
        klvsys.mcb_last_id = id;
        int found = -1;
        for (int i = 0; i < klvsys.mcb_entries - 16; i++) {
            u32 eid = get_le32(klvsys.mcb_tbl + 12 * i);
            if (eid == 0) break;
            if (eid == id) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            const u8* e = klvsys.mcb_tbl + 12 * found;
            u32 ofs = get_le32(e + 4), sz = get_le32(e + 8);
            if (sz > klvsys.mcb_buf_size) sys_err_prt("mcb sz over.");
            // Size 0 would read the whole block file; an entry must also lie inside the file (whose
            // reads end at 2 GiB). A broken entry serves nothing rather than stale or foreign bytes.
            u32 flen = sys_file_length(klvsys.mcb_blk_path);
            if (flen > u32(INT32_MAX)) flen = u32(INT32_MAX);
            if (sz == 0 || ofs > flen || sz > flen - ofs) {
                cprintf("mcb broken id=%x ofs=0x%x sz=0x%x\n", id, ofs, sz);
                mcb_serve_nothing();
            } else if (u32(sys_load_retry(klvsys.mcb_blk_path, int(ofs), klvsys.mcb_buf, int(sz))) != sz) {
                mcb_serve_nothing();  // the block file went away
            } else {
                g_mcb_len = sz;
            }
            cprintf("mcb open id=%x sz=0x%x\n", id, sz);
            klvsys.mcb_state = KLV_MCB_OPEN;
        } else {
            if (mcb_required()) sys_err_prt("No MCB (ID=0x%x)", id);
            mcb_serve_nothing();  // the buffer holds no block of this id
            if (klvwk.flag & KLV_FLAG_MCB_RECORD) {
                klvsys.mcb_state = KLV_MCB_MAKE;
                g_rec.id = id;
                g_rec.records.clear();
                cprintf("mcb open id=%x make\n", id);
            } else {
                klvsys.mcb_state = KLV_MCB_NONE;
                cprintf("mcb open id=%x none\n", id);
            }
        }
    }
    wiiUnlockMutexMcb();
}

void klvMcbClose() {
    if (klvsys.mcb_state == KLV_MCB_CLOSED) return;
    wiiLockMutexMcb();
    if (klvsys.mcb_state == KLV_MCB_MAKE) {
        if (bk_mcb_ofs < 0) klvFileLoadSync(1);  // the last read belongs to the block
        rec_finish_block();
    } else {
        cprintf("mcb close id=%x\n", klvsys.mcb_last_id);
    }
    klvsys.mcb_state = KLV_MCB_CLOSED;
    wiiUnlockMutexMcb();
}
