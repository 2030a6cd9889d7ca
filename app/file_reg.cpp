// Resource registries: models, texture sets, animation sets, effects, stadium maps and node-move
// data are registered by record index, loaded once, shared between records naming the same file,
// and released per record or at a program change.
#include <cstring>

#include "app/appli.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/file_res_wk.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/OctTree.h"
#include "library/klv_debug.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_melt.h"
#include "library/klv_tex.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "match/gui.h"
#include "match/waza.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "training/training.h"

namespace {

constexpr u32 APPF_NOSHARE = 0x10000000;
// While this bit is set, TEXRegist_Slot neither keeps a slot's present data nor borrows from
// another set, and MDLRegist_Model skips the search for a lender, so what they load is a fresh
// copy.
bool no_share() { return (app_wk.flag & APPF_NOSHARE) != 0; }

template <class T> T* ptr(u32 a) { return klvPtr<T>(a); }
// Null becomes 0, the value the record fields use for "no data".
u32 addr(const void* p) { return p == nullptr ? 0 : klvAddr(p); }

// Callers write through the result without a test of their own, so a failed allocation has to stop
// here.
void* alloc_or_die(u32 size, int align, int area, int tag) {
    void* p = MEMAlloc(size, align, area, tag);
    if (p == nullptr) app_err_prt("MEMAlloc failed : size=0x%x area=%d tag=%d\n", size, area, tag);
    return p;
}

// Reads a file and unpacks it at the work pool's free area (aligned to 16) without claiming it.
u8* unpack_gwork(int flab, u32* size, u32 align = 16) {
    cFile f(1);
    f.Load(flab, true);
    u32 sz = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    // The data lands at the pool's free address and stays unclaimed, so the next unpack or pool
    // allocation may reuse the same bytes. A caller must claim them with a MEMAREA_GWORK
    // allocation of the same size and alignment, or finish with them or copy them out first.
    u8* at = klvPtr<u8>(gwork_align(align));
    s32 rest = gwork_rest();
    // The sign is tested before the cast, because a negative rest would turn into a huge unsigned
    // room and let any size through.
    if (rest < 0 || sz > u32(rest)) app_err_prt("gwork ovr : file=%d size=0x%x\n", flab, sz);
    klvUnpack(static_cast<u8*>(f.data), at, f.dataSize, u32(rest));
    *size = sz;
    return at;
}

// Reads a file and unpacks it into a temporary heap block (MEM1 first) the cFile owns.
u8* unpack_temp(cFile& f, int flab, u32* size) {
    // The returned block is freed by the destructor of f, so the caller must copy what it needs
    // while f is still in scope.
    f.LoadUnpack(flab, nullptr, true);
    *size = f.unpackedSize;
    return static_cast<u8*>(f.unpacked);
}

// The flush comes after the copy and covers the same range; flushing first would miss the bytes
// just written.
u8* copy_to(void* dst, const u8* src, u32 size) {
    std::memcpy(dst, src, size);
    klvFlushChache(dst, int(size));
    return static_cast<u8*>(dst);
}

// Also applied to model records, whose code sets MDLF_LOADED, so that constant and RESF_LOADED
// must stay the same bit.
bool loaded(u32 flags) { return (flags & RESF_LOADED) != 0; }

// The program classes in which armed and bare models skip their node-move and animation data.
bool outside_match_classes() { return cur_maph < 7 || cur_maph > 487; }

// ---- Animation-source table ----

struct ANM_SRC {
    u8* entry;
    s32 num;
};

// A section's entry address sits at 12 + 8 * id and its count at 16 + 8 * id, so section 1 is
// described by the words at 20 and 24. An id outside the container is fatal, as is any call before
// ANMSrcSet.
ANM_SRC anm_src_section(int id) {
    const u8* blk = app_wk.anm_src;
    if (blk == nullptr || id < 0 || u32(id) >= ANMSrcNum()) app_err_prt("INDEX OVER anim.src");
    ANM_SRC s;
    s.entry = klvPtr<u8>(get_be32(blk + 12 + 8 * id));
    u32 n = get_be32(blk + 16 + 8 * id);
    // Entries are written later (node-move values): they must lie inside the container.
    u32 base = klvAddr(blk), at = klvAddr(s.entry);
    // Dividing the bytes left by the 36-byte entry size avoids a product that could wrap. In a
    // block of 1000 bytes with the section at offset 100, 900 / 36 allows at most 25 entries.
    if (at < base || at - base > app_wk.anm_src_size || n > (app_wk.anm_src_size - (at - base)) / 36)
        app_err_prt("animation source broken : container 40077 set=%d\n", id);
    s.num = s32(n);
    return s;
}

}  // namespace

// ---- Records by index ----

PCHRDT* MDLGet(int id) {
    // An id of zero or below means "no record" and gives null, which callers must expect; record 0
    // is therefore out of reach. An id past the table is fatal instead. The texture, animation,
    // effect and map look-ups below follow the same rule.
    if (id <= 0) return nullptr;
    if (app_wk.mdl_tbl == nullptr || id >= app_wk.mdl_num) app_err_prt("model index error : %d (container 40075)\n", id);
    return &mdl_tbl()[id];
}
TEXDT* TEXGet(int id) {
    if (id <= 0) return nullptr;
    if (app_wk.texdt_tbl == nullptr || id >= app_wk.texdt_num) app_err_prt("texture set index error : %d (container 40075)\n", id);
    return &tex_tbl()[id];
}
ANMDT* ANMGet(int id) {
    if (id <= 0) return nullptr;
    if (app_wk.anmdt_tbl == nullptr || id >= app_wk.anmdt_num) app_err_prt("animation set index error : %d (container 40075)\n", id);
    return &anm_tbl()[id];
}
namespace {
EFFDT* EFFGet(int id) {
    if (id <= 0) return nullptr;
    if (app_wk.effdt_tbl == nullptr || id >= app_wk.effdt_num) app_err_prt("effect index error : %d (container 40075)\n", id);
    return &eff_tbl()[id];
}
MAPDT* MAPGet(int id) {
    if (id <= 0) return nullptr;
    if (app_wk.mapdt_tbl == nullptr || id >= app_wk.mapdt_num) app_err_prt("map index error : %d (container 40075)\n", id);
    return &map_tbl()[id];
}
}  // namespace

// When both bits are set MDLF_ANM_B wins over MDLF_ANM_A; with neither set the model uses its
// plain set.
int MDLAnmID(const PCHRDT* m) {
    u32 f = m->flags;
    if (f & MDLF_ANM_B) return m->anm_b;
    if (f & MDLF_ANM_A) return m->anm_a;
    return m->anm;
}

// The count is the container's first word. Before ANMSrcSet it reads as 0, so every section id
// fails the range checks.
u32 ANMSrcNum() { return app_wk.anm_src == nullptr ? 0 : get_be32(app_wk.anm_src); }

void ANMSrcSet(u8* blk, u32 size) {
    // Both fields are stored before the checks because ANMSrcNum and anm_src_section read them
    // from app_wk.
    app_wk.anm_src = blk;
    app_wk.anm_src_size = size;
    // The name and node words reach the model and animation look-ups as C strings: each must be
    // an address inside the container with its zero before the end (a word the relocation list
    // left out still holds an offset).
    const u32 base = klvAddr(blk);
    // Zero passes as "no string". The range tests run before memchr, which then searches from the
    // string to the block's end: for a block at 0x1000 of 0x200 bytes, the word 0x11F0 has its
    // zero looked for in the last 16 bytes.
    auto is_string = [&](u32 a) { return a == 0 || (a >= base && a - base < size && std::memchr(blk + (a - base), 0, size - (a - base)) != nullptr); };
    for (u32 id = 0; id < ANMSrcNum(); id++) {
        const ANM_SRC s = anm_src_section(int(id));
        // Of each 36-byte entry the words at 0 and 8 are checked as strings. The word at 4 is a
        // number, used by ANMBuildSoundTable as a file index and by ANMApplyNodeMove to match
        // entries.
        for (s32 i = 0; i < s.num; i++)
            for (u32 w : {0u, 8u})
                if (!is_string(get_be32(s.entry + 36 * i + w)))
                    app_err_prt("animation source broken : container 40077 set=%u entry=%d\n", id, i);
    }
}

// Run this after ANMSrcSet, since it reads section 1. The ranges include both ends, which makes 1
// + 13 + 18 = 32 required entries; an entry counts as missing when its first word is 0.
void ANMSrcCheckPlayers() {
    const ANM_SRC s = anm_src_section(1);
    const int ranges[][2] = {{73, 73}, {148, 160}, {170, 187}};
    for (const auto& r : ranges)
        for (int n = r[0]; n <= r[1]; n++)
            if (n >= s.num || get_be32(s.entry + 36 * n) == 0)
                app_err_prt("animation source lacks animation %d : container 40077 set=1\n", n);
}

// Callers walk the returned list up to its 0 label without a bound. That walk ends inside the
// block because TEXListSet has checked the terminator of each list.
const be<s32>* TEXListGet(int list) {
    if (app_wk.texlist_tbl == nullptr || list < 0 || list >= app_wk.texlist_num)
        app_err_prt("texture list %d out of range : container 40105\n", list);
    return klvPtr<const be<s32>>(get_be32(app_wk.texlist_tbl + 4 * list));
}

void TEXListSet(const void* dc, u32 size) {
    // dc is the relocated container; section 0 holds the list addresses, each list a run of
    // big-endian labels ended by 0, all inside the block.
    const u8* b = static_cast<const u8*>(dc);
    const u32 base = klvAddr(b);
    // The header takes 12 bytes and one section entry 8, so 20 bytes are the least that let the
    // words at 12 and 16 be read. It also keeps size - 4 below from wrapping.
    if (size < 20 || get_be32(b) < 1) app_err_prt("texture list broken : container 40105\n");
    const u32 sec = get_be32(b + 12), n = get_be32(b + 16);
    // The count must fit the bytes after the section start at 4 bytes per address, and must also
    // fit the signed field it is stored in.
    if (sec < base || sec - base > size || n > (size - (sec - base)) / 4 || n > 0x7FFFFFFF)
        app_err_prt("texture list broken : container 40105\n");
    for (u32 i = 0; i < n; i++) {
        u32 at = get_be32(klvPtr<u8>(sec) + 4 * i);
        if (at < base || at - base > size - 4 || ((at - base) & 3) != 0)
            app_err_prt("texture list broken : container 40105 list=%u\n", i);
        // The walk stops at a 0 label or when fewer than four bytes are left. With size 64 and a
        // list at 56, two nonzero words bring k to 64, and 68 > 64 makes the list broken.
        u32 k = at - base;
        while (k + 4 <= size && get_be32(b + k) != 0) k += 4;
        if (k + 4 > size) app_err_prt("texture list broken : container 40105 list=%u\n", i);
    }
    // The table is published after all lists have passed, so TEXListGet cannot hand out an
    // unchecked one.
    app_wk.texlist_tbl = klvPtr<u8>(sec);
    app_wk.texlist_num = s32(n);
    // This is the room from the section start to the end of the block, not the size of the address
    // table alone.
    app_wk.texlist_size = size - (sec - base);
}

// ---- Texture sets ----

TEXDT* TEXIsLoaded(int label, int* slot) {
    // Borrowed slots are passed over, so a match is the slot that holds the file itself. Lend
    // marks thus land on the holder, and no borrower lends on what it borrowed.
    for (int i = 0; i < app_wk.texdt_num; i++) {
        TEXDT& t = tex_tbl()[i];
        if (!loaded(t.flags)) continue;
        for (int k = 0; k < 4; k++) {
            if (t.label[k] == label && t.data[k] != 0u && (t.flags & (TEXF_SLOT_BORROW << k)) == 0) {
                if (slot != nullptr) *slot = k;
                return &t;
            }
        }
    }
    return nullptr;
}

namespace {

// Fills slot k in one of three ways: keep what is there, borrow, or read the file. Reading is the
// one way that adds to the set's size, which the caller has reset beforehand.
void TEXRegist_Slot(TEXDT* t, int k, int tag) {
    const s32 label = t->label[k];
    // 1. No label: nothing; data already present: kept.
    if (label == 0) {
        t->data[k] = 0u;
        return;
    }
    if (t->data[k] != 0u && !no_share()) return;
    // 2. Another set holds the file: borrow it.
    int s = 0;
    TEXDT* other = no_share() ? nullptr : TEXIsLoaded(label, &s);
    if (other != nullptr && !(other == t && s == k)) {
        // Both sides are marked: the borrow bit stops this set from freeing the address, and the
        // lend bit makes TEXRelease leave the holder's block in place.
        t->data[k] = other->data[s].get();
        t->flags = t->flags | (TEXF_SLOT_BORROW << k);
        other->flags = other->flags | (TEXF_SLOT_LEND << s);
        return;
    }
    // 3. Read it.
    cFile f(0);
    u32 size = 0;
    u8* src = unpack_temp(f, label, &size);
    void* dst = nullptr;
    // The training games choose per texture: 0 MEM1 (counted against their budget), 1 MEM2.
    if (cur_maph == 5 && trGetTexMemTyp(int(size)) == 0) {
        dst = alloc_or_die(size, 32, MEMAREA_MEM1, 8);
    } else {
        if ((t->flags & RESF_GWORK) != 0) {
            // The comparison is signed, so a pool that is already overdrawn counts as having no
            // room.
            if (gwork_rest() >= s32(size)) {
                dst = alloc_or_die(size, 16, MEMAREA_GWORK, 8);
                // Marked as a pool slot so that a release of an owning set never frees it.
                t->flags = t->flags | (TEXF_SLOT_GWORK << k);
            } else {
                // Once the pool lacks room for one texture, the set stops asking for it first, and
                // its later slots go straight to the heap.
                t->flags = t->flags & ~u32(RESF_GWORK);
            }
        }
        if (dst == nullptr) {
            // MEMAlloc is called directly because a failure is not final here: the pool is the
            // second choice, and the load stops when both are full.
            dst = MEMAlloc(size, -32, MEMAREA_MEM2_1, tag);
            if (dst != nullptr) {
                // Ownership is a mark on the whole set, while the slot bits tell TEXRelease which
                // addresses are not heap blocks of this set.
                t->flags = t->flags | RESF_OWN;
            } else if (gwork_rest() >= s32(size)) {
                // The set keeps its ownership of earlier heap slots; the slot bit guards this one.
                dst = alloc_or_die(size, 16, MEMAREA_GWORK, 8);
                t->flags = t->flags | (TEXF_SLOT_GWORK << k);
            } else {
                app_err_prt("FAILED TEXMEM ALLOC flab=%d size=0x%x M1=0x%x,M2=0x%x", label, size,
                            klvGetMemFreeSize(0), klvGetMemFreeSize(1));
            }
        }
    }
    // The copy must be made before this function returns, because src belongs to f and is freed
    // with it.
    t->data[k] = addr(copy_to(dst, src, size));
    t->size = t->size + size;
}

}  // namespace

int TEXRegist(int id, int tag) {
    TEXDT* t = TEXGet(id);
    if (t == nullptr) return 0;
    // A set already marked loaded is filled again if a slot with a label has no data, as after a
    // release that kept a lent slot and freed the others.
    bool need = !loaded(t->flags);
    for (int k = 0; k < 4; k++)
        if (t->label[k] != 0 && t->data[k] == 0u) need = true;
    if (need) {
        // The size restarts at 0 and grows by the files read in this pass; slots that are kept or
        // borrowed add nothing.
        t->size = 0u;
        for (int k = 0; k < 4; k++) TEXRegist_Slot(t, k, tag);
        // The mark is set after all four slots are done. During a first registration TEXIsLoaded
        // therefore passes over this set, and its slots do not borrow from one another.
        t->flags = t->flags | RESF_LOADED;
    }
    // A set that was already complete returns its stored size again, although nothing was read.
    return int(t->size);
}

// Frees the heap slots of a set and forgets the rest. If slot 0 is plain and slot 1 is lent, slot
// 0 is freed and cleared, slot 1 keeps its address, and the set stays loaded and owning with its
// size unchanged.
void TEXRelease(TEXDT* t) {
    if (t == nullptr || !loaded(t->flags) || (t->flags & RESF_RESIDENT) != 0) return;
    bool kept = false;
    u32 f = t->flags;
    if ((f & RESF_OWN) != 0) {
        for (int k = 0; k < 4; k++) {
            if (t->data[k] == 0u) continue;
            // A borrowed address belongs to another set and a pool address to the work pool, so
            // neither may reach MEMFree.
            if ((f & ((TEXF_SLOT_BORROW | TEXF_SLOT_GWORK) << k)) != 0) {
                t->data[k] = 0u;
            } else if ((f & (TEXF_SLOT_LEND << k)) != 0) {
                // Other sets still point at this block. Keeping the loaded and owning marks lets
                // it be found by TEXIsLoaded and freed by a later release.
                kept = true;
            } else {
                MEMFree(ptr<void>(t->data[k]));
                t->data[k] = 0u;
            }
        }
    } else {
        for (int k = 0; k < 4; k++) t->data[k] = 0u;
    }
    if (!kept) {
        t->size = 0u;
        f &= ~u32(RESF_LOADED | RESF_OWN);
    }
    // The borrow and pool bits go because their addresses are gone. Lend bits stay until
    // MDLReleaseForce or Cleanup_Textures strips them.
    for (int k = 0; k < 4; k++) f &= ~((TEXF_SLOT_BORROW | TEXF_SLOT_GWORK) << k);
    t->flags = f;
}

// ---- Animation sets ----

namespace {

void ANMRegist_Files(ANMDT* a) {
    for (int k = 0; k < 4; k++) {
        if (a->label[k] == 0) {
            a->data[k] = 0u;
            continue;
        }
        cFile f(0);
        f.Load(a->label[k], true);
        u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
        // A buffer given through UnpackbfSetBuff is used for all the files and left alone;
        // otherwise a temporary one is allocated and freed for each file.
        u8* tmp = static_cast<u8*>(UNPACK_BUFF_ADDR);
        bool own_tmp = tmp == nullptr;
        // The size is checked against the buffer before unpacking, for the given buffer as well as
        // the temporary one.
        if (size > UNPACK_BUFF_SIZE) app_err_prt("unpack buffer ovr : file=%d size=0x%x\n", s32(a->label[k]), size);
        if (own_tmp) tmp = static_cast<u8*>(alloc_or_die(UNPACK_BUFF_SIZE, -32, MEMAREA_MEM1_2, 31));
        klvUnpack(static_cast<u8*>(f.data), tmp, f.dataSize, UNPACK_BUFF_SIZE);
        // The data is copied into a block of its exact size, which leaves the large unpack buffer
        // free for the next file.
        a->data[k] = addr(copy_to(alloc_or_die(size, 32, MEMAREA_MEM2, 9), tmp, size));
        a->size = a->size + size;
        if (own_tmp) MEMFree(tmp);
    }
}

void* san_alloc(u32 size) {
    static const struct { int area, align; } order[] = {
        {MEMAREA_MEM1, 32}, {MEMAREA_MEM1, -32}, {MEMAREA_MEM2, 32}, {MEMAREA_MEM2, -32}, {MEMAREA_GWORK, 32}};
    // The first place that succeeds wins. MEM1 is tried before MEM2, each with both signs of
    // alignment, and the work pool comes last; running out of all five is fatal.
    for (auto& o : order) {
        void* p = MEMAlloc(size, o.align, o.area, 9);
        if (p != nullptr) return p;
    }
    app_err_prt("FAILED MEMALLOC SoundAnime(%dBytes)", int(size));
}

}  // namespace

// Builds the sound table of a set: entry i points into the pack at the file its source entry names.
void ANMBuildSoundTable(ANMDT* a, const u8* packed, u32 size) {
    // The result is one block: n addresses of 4 bytes, then a copy of the pack. The table entries
    // point into that copy, so the caller's packed data may be freed afterwards.
    const u32 n = u32(a->entry_num.get());
    // This leaves room for the table and the rounding. With 10 entries and a pack of 1000 bytes,
    // 1000 + 40 + 31 = 1071 is cut to 1056, and the pack starts at byte 40.
    if (size > 0xFFFFFFFFu - 31 - 4 * n) app_err_prt("FAILED MEMALLOC SoundAnime(%dBytes)", int(size));
    u32 total = (size + 4 * n + 31) & ~31u;
    u8* blk = static_cast<u8*>(san_alloc(total));
    u8* pack = blk + 4 * n;
    std::memcpy(pack, packed, size);
    if (size < 20) app_err_prt("sound animation pack broken : file=%d\n", s32(a->san_label));
    u32 count = get_le32(pack), ounit = get_le32(pack + 4), shift = get_le32(pack + 12);
    const u8* src = ptr<u8>(a->entry);
    for (u32 i = 0; i < n; i++) {
        s32 e = s32(get_be32(src + 36 * i + 4));
        u32 at = 0;
        if (e >= 1) {
            // File numbers count from 1, so the offset word of file e ends at 20 + 4 * e, which
            // must lie inside the pack. The sum is taken in 64 bits so that a large e cannot wrap
            // it.
            if (u32(e) > count || 20 + 4 * u64(e) > size) app_err_prt("sound animation pack broken : file=%d entry=%d\n", s32(a->san_label), e);
            u32 w = get_le32(pack + 20 + 4 * (e - 1));
            // The stored word is shifted down and multiplied by the unit: 0x300 with shift 8 and
            // unit 32 gives 3 * 32 = 96. A shift of 32 or more is undefined in C++ for a 32-bit
            // value, so it is taken as 0.
            u64 ofs = u64(shift >= 32 ? 0u : w >> shift) * ounit;
            if (ofs >= size) app_err_prt("sound animation pack broken : file=%d entry=%d\n", s32(a->san_label), e);
            at = klvAddr(pack + ofs);
        }
        // Entries whose file number is zero or negative get the address 0, meaning no sound data.
        put_be32(blk + 4 * i, at);
    }
    // The table's address is also that of the whole block, so ANMRelease frees table and pack
    // together.
    a->san_tbl = klvAddr(blk);
    a->size = a->size + total;
}

// Copies the node-move values of a node-move file into the set's source entries.
void ANMApplyNodeMove(ANMDT* a, const u8* nod, u32 size) {
    u8* src = ptr<u8>(a->entry);
    const u32 n = u32(a->entry_num.get());
    for (u32 i = 0; i < n; i++) {
        u8* s = src + 36 * i;
        u32 w = get_be32(s + 4);
        if (w == 0) continue;
        // Entry i of the file must lie within it and carry the same word at 4 as the source entry.
        // A mismatch ends the copy with a message, not a fatal error, and entries written before
        // it keep their new values.
        if (36 * u64(i) + 36 > size || get_be32(nod + 36 * i + 4) != w) {
            cprintf("*** Illigal NodeMove File %d ***\n", s32(a->nod_label));
            return;
        }
        const u8* d = nod + 36 * i;
        // The doubled value is read from the file, not from the entry, so applying the same file
        // again gives the same result: 15 in the file is 30 in the entry each time.
        put_be32(s + 20, 2 * get_be32(d + 20));
        std::memcpy(s + 24, d + 24, 12);
    }
}

void ANMSetEntries(int id, ANMDT* a) {
    ANM_SRC s = anm_src_section(id);
    // The entries stay in the animation source container; the set points at them and does not own
    // them.
    a->entry = addr(s.entry);
    a->entry_num = s.num;
}

int ANMRegist(int id) {
    ANMDT* a = ANMGet(id);
    if (a == nullptr) return 0;
    if (loaded(a->flags)) return int(a->size);
    // The id must name a source section as well as a record; testing it here stops a bad id before
    // any file is read.
    if (u32(id) >= ANMSrcNum()) app_err_prt("INDEX OVER anim.src");
    a->size = 0u;
    ANMRegist_Files(a);
    a->flags = a->flags | RESF_LOADED | RESF_OWN;
    // The entries must be set before the next two steps, as both the sound table and the node-move
    // copy go through a->entry and a->entry_num.
    ANMSetEntries(id, a);
    if (a->san_label == 0) {
        a->san_tbl = 0u;
        // A set without a sound file ends here, so its node-move label is not looked at.
        return int(a->size);
    }
    {
        // The inner scope frees the unpacked sound file before the node-move file is loaded, which
        // keeps the two from taking memory together.
        cFile f(0);
        u32 size = 0;
        const u8* pack = unpack_temp(f, a->san_label, &size);
        ANMBuildSoundTable(a, pack, size);
    }
    if (a->nod_label != 0) {
        u32 size = 0;
        // The file stays unclaimed in the pool. That is enough, since it is used up by the next
        // call before anything else touches the pool.
        const u8* nod = unpack_gwork(a->nod_label, &size);
        ANMApplyNodeMove(a, nod, size);
    }
    return int(a->size);
}

void ANMRelease(ANMDT* a) {
    if (a == nullptr || !loaded(a->flags) || (a->flags & RESF_RESIDENT) != 0) return;
    if ((a->flags & RESF_OWN) != 0) {
        for (int k = 0; k < 4; k++) {
            if (a->data[k] != 0u) MEMFree(ptr<void>(a->data[k]));
            a->data[k] = 0u;
        }
        // This one call also frees the copied sound pack, which shares the table's block.
        if (a->san_tbl != 0u) MEMFree(ptr<void>(a->san_tbl));
        a->san_tbl = 0u;
        a->size = 0u;
        a->flags = a->flags & ~u32(RESF_OWN);
    }
    a->flags = a->flags & ~(u32(RESF_LOADED) | u32(MDLF_ANM_A) | u32(MDLF_ANM_B));
}

void ANMRelease(int id) {
    if (id <= 0) return;
    ANMRelease(ANMGet(id));
}

// ---- Models ----

namespace {

// The data of another loaded, non-borrowing record with the same label.
PCHRDT* MDL_FindLender(const PCHRDT* m) {
    for (int i = 0; i < app_wk.mdl_num; i++) {
        PCHRDT& o = mdl_tbl()[i];
        // Borrowers are passed over so that the lend mark lands on the record holding the data.
        if (&o != m && o.label == m->label && loaded(o.flags) && (o.flags & MDLF_BORROW) == 0) return &o;
    }
    return nullptr;
}

// Returns the bytes read for the model itself: 0 when it was already loaded or could be borrowed.
int MDLRegist_Model(PCHRDT* m) {
    if (loaded(m->flags)) return 0;
    PCHRDT* o = no_share() ? nullptr : MDL_FindLender(m);
    if (o != nullptr) {
        m->data = o->data.get();
        m->size = o->size.get();
        m->flags = m->flags | o->flags | MDLF_BORROW | MDLF_LOADED;
        // The borrower neither owns nor lends what it borrowed.
        m->flags = m->flags & ~u32(MDLF_OWN | MDLF_LEND | MDLF_RESIDENT);
        // The mark makes MDL_ReleaseData leave the lender's block alone while others point at it.
        o->flags = o->flags | MDLF_LEND;
        return 0;
    }
    u32 size = 0;
    u8* at = unpack_gwork(m->label, &size, 32);
    u8* dst;
    if ((m->flags & MDLF_GWORK) != 0) {
        // The file is already unpacked at the pool's free address. Claiming the same size with the
        // same alignment takes it in place, so this branch has no copy, and without the MDLF_OWN
        // mark the block is not passed to MEMFree later.
        dst = static_cast<u8*>(alloc_or_die(size, 32, MEMAREA_GWORK, 7));
    } else {
        m->flags = m->flags | MDLF_OWN;
        bool tail = (m->flags & (MDLF_ARMED | MDLF_BARE)) != 0;
        dst = static_cast<u8*>(alloc_or_die(size, tail ? -32 : 32, MEMAREA_MEM2_1, 7));
        std::memmove(dst, at, size);
    }
    klvFlushChache(dst, int(size));
    m->data = klvAddr(dst);
    m->size = size;
    m->flags = m->flags | MDLF_LOADED;
    return int(size);
}

int MDLRegist_NodeMove(int id, PCHRDT* m) {
    if ((m->flags & MDLF_ARMED) != 0 && outside_match_classes()) return 0;
    for (int i = 0; i < app_wk.node_move_num; i++) {
        NODEMOVE& e = nod_tbl()[i];
        // The first record of this model without data is loaded and ends the search, so one call
        // reads at most one node-move file.
        if (e.model != id) continue;
        if (e.data != 0u) continue;
        // Declared outside the branch below because its buffer, if used, must live until klvUnpack
        // has read it.
        cFile f(0);
        FLAB_POS p = file_resolve(e.label);
        u8* buf = nullptr;
        // The packed file is read into the pool's free area when it fits, which saves a heap
        // block. The sign test sends lengths of 2 GiB and more to the other branch.
        if (s32(p.readLen) >= 0 && s32(p.readLen) < gwork_rest()) {
            buf = klvPtr<u8>(gwork_align(32));
            load_file(e.label, buf, int(p.readLen));
        } else {
            f.Load(e.label, true);
            buf = static_cast<u8*>(f.data);
        }
        u32 size = klvUnpackGetSize(buf, p.readLen);
        // Larger sizes would wrap to a tiny number when rounded up to 32; 100, for instance,
        // becomes 128.
        if (size > 0xFFFFFFFFu - 31) app_err_prt("node move broken : file=%d\n", s32(e.label));
        u32 alloc = (size + 31) & ~31u;
        u8* dst = static_cast<u8*>(alloc_or_die(alloc, 32, MEMAREA_MEM1_2, 11));
        klvUnpack(buf, dst, p.readLen, alloc);
        e.data = klvAddr(dst);
        // The size before rounding is kept. Cleanup_NodeMoves takes a nonzero value as the sign
        // that this record holds data.
        app_wk.node_move_size[i] = size;
        m->flags = m->flags | MDLF_NODMV;
        return int(size);
    }
    return 0;
}

bool MDL_SkipAnm(const PCHRDT* m) {
    if ((m->flags & (MDLF_NOANM | MDLF_ARMED | MDLF_BARE)) != 0 && outside_match_classes()) return true;
    // In this one program the animations are skipped for all models, whatever their flags.
    return cur_maph == 2 && cur_mapl == 33;
}

}  // namespace

int MDLRegist(int id) {
    PCHRDT* m = MDLGet(id);
    if (m == nullptr) return 0;
    int bytes = MDLRegist_Model(m);
    // A bare model is complete with its own data: no node-move, texture set or animation set
    // follows.
    if ((m->flags & MDLF_BARE) != 0) return bytes;
    bytes += MDLRegist_NodeMove(id, m);
    if (m->texset > 0) bytes += TEXRegist(m->texset, 8);
    // The test looks at the plain set, but the one loaded may be the A or B set chosen by the
    // flags. A model without a plain set loads none.
    if (!MDL_SkipAnm(m) && m->anm > 0) bytes += ANMRegist(MDLAnmID(m));
    return bytes;
}

int MDLIsRegist(int id) {
    PCHRDT* m = MDLGet(id);
    return m != nullptr && loaded(m->flags) ? 1 : 0;
}

PCHRDT* MDLIsLoaded(int label) {
    for (int i = 0; i < app_wk.mdl_num; i++) {
        PCHRDT& o = mdl_tbl()[i];
        if (o.label == label && loaded(o.flags) && (o.flags & MDLF_BORROW) == 0) return &o;
    }
    return nullptr;
}

namespace {

// The model part of a release: its data unless resident or lent.
void MDL_ReleaseData(PCHRDT* m) {
    u32 f = m->flags;
    // Resident and lent models keep both data and flags, so the call changes nothing for them.
    if ((f & (MDLF_RESIDENT | MDLF_LEND)) != 0) return;
    // Freed here are blocks the record allocated on the heap. Borrowed and pool addresses are just
    // forgotten below.
    if (loaded(f) && (f & MDLF_BORROW) == 0 && (f & MDLF_OWN) != 0 && m->data != 0u) MEMFree(ptr<void>(m->data));
    if ((f & MDLF_BORROW) != 0 || (f & MDLF_OWN) != 0 || loaded(f)) m->data = 0u;
    m->flags = f & ~u32(MDLF_LOADED | MDLF_OWN | MDLF_ANM_A | MDLF_ANM_B | MDLF_BORROW);
}

void MDL_ReleaseSets(PCHRDT* m) {
    u32 f = m->flags;
    if ((f & MDLF_BARE) != 0) return;
    if (m->texset > 0) TEXRelease(TEXGet(m->texset));
    if ((f & (MDLF_NOANM | MDLF_ARMED | MDLF_BARE)) == 0) ANMRelease(m->anm);
}

}  // namespace

void MDLRelease(int id) {
    PCHRDT* m = MDLGet(id);
    if (m == nullptr) return;
    // A model that keeps its data keeps its texture and animation sets too, as it can still be
    // drawn with them.
    bool keep = (m->flags & (MDLF_RESIDENT | MDLF_LEND)) != 0;
    MDL_ReleaseData(m);
    if (!keep) MDL_ReleaseSets(m);
}

void MDLReleaseForce(int id) {
    PCHRDT* m = MDLGet(id);
    if (m == nullptr) return;
    // Without the lend marks on the model and its texture slots, the release below really frees
    // the blocks. Records that borrowed them would be left with dead addresses, so use this when
    // the borrowers go as well. Resident records still stay.
    m->flags = m->flags & ~u32(MDLF_LEND);
    if (TEXDT* t = TEXGet(m->texset)) {
        u32 f = t->flags;
        for (int k = 0; k < 4; k++) f &= ~(TEXF_SLOT_LEND << k);
        t->flags = f & ~u32(TEXF_FORCE);
    }
    MDLRelease(id);
}

// ---- Effects ----

void EFFRegist(int id) {
    EFFDT* e = EFFGet(id);
    if (e == nullptr || loaded(e->flags)) return;
    u32 esz = 0, tsz = 0;
    u8* eff = unpack_gwork(e->label, &esz, 32);
    // The effect data must be claimed before the texture is unpacked, or the texture would land on
    // the same free address and overwrite it.
    eff = static_cast<u8*>(alloc_or_die(esz, 32, MEMAREA_GWORK, 18));
    u8* tex = unpack_gwork(e->tex_label, &tsz, 32);
    tex = static_cast<u8*>(alloc_or_die(tsz, 32, MEMAREA_GWORK, 18));
    klvEffAddPrj(eff, esz, tex, tsz);
    e->eff_data = klvAddr(eff);
    e->tex_data = klvAddr(tex);
    // The effect system publishes no handles yet.
    e->eff_work = 0u;
    e->tex_work = 0u;
    e->size = esz + tsz;
    e->flags = e->flags | RESF_LOADED;
}

// ---- Stadium maps ----

namespace {

// The collision block is the stadium's octree, prepared in place.
bool map_colli_init(void* blk, u32 size) { return colli::OctTree_Init(blk, size) != 0; }

// There is one collision block at a time, held in app_wk. MAPRegist replaces it on each call, even
// for a map that is already loaded.
void colli_free() {
    if (app_wk.colli_blk != nullptr) MEMFree(app_wk.colli_blk);
    app_wk.colli_blk = nullptr;
    app_wk.colli_size = 0;
}

}  // namespace

int MAPRegist(int id, bool heap) {
    MAPDT* m = MAPGet(id);
    if (m == nullptr) return 0;
    int bytes = 0;
    if (!loaded(m->flags)) {
        u32 size = 0;
        u8* at = unpack_gwork(m->label, &size, 32);
        u8* dst;
        if (heap) {
            dst = static_cast<u8*>(alloc_or_die(size, 32, MEMAREA_MEM1_2, 12));
            std::memmove(dst, at, size);
            m->flags = m->flags | RESF_OWN;
        } else {
            // Claims the bytes just unpacked at the pool's free address, so no copy is needed and
            // the record gets no ownership mark.
            dst = static_cast<u8*>(alloc_or_die(size, 32, MEMAREA_GWORK, 12));
        }
        m->data = klvAddr(dst);
        m->size = size;
        m->flags = m->flags | RESF_LOADED;
        bytes += int(size);
    }
    // Registered even when the map was already loaded, since its texture set can have been
    // released on its own.
    bytes += TEXRegist(m->texset, 13);
    colli_free();
    if (m->colli_label != 0) {
        u32 size = 0;
        u8* at = unpack_gwork(m->colli_label, &size, 32);
        u8* blk = static_cast<u8*>(alloc_or_die(size, 32, MEMAREA_MEM1, 14));
        std::memcpy(blk, at, size);
        app_wk.colli_blk = blk;
        app_wk.colli_size = size;
        bytes += int(size);
        // A stadium without its collision would play another match: a block the reader cannot use
        // stops the game as a damaged one does.
        if (!map_colli_init(blk, size)) app_err_prt("octree block broken : not an octree : file=%d size=0x%x\n", s32(m->colli_label), size);
    }
    return bytes;
}

void MAPRelease(int id) {
    MAPDT* m = MAPGet(id);
    if (m == nullptr) return;
    if ((m->flags & RESF_OWN) != 0 && m->data != 0u) MEMFree(ptr<void>(m->data));
    m->data = 0u;
    m->flags = m->flags & ~u32(RESF_LOADED | RESF_OWN);
    TEXRelease(TEXGet(m->texset));
    colli_free();
}

namespace {
nw4r::g3d::ResMdlData* s_stadium_mdl = nullptr;  // placeholder record of the stadium model
}
nw4r::g3d::ResMdlData* MAPGetStadiumResMdl() { return s_stadium_mdl; }  // placeholder
void MAPStubSetStadiumResMdl(nw4r::g3d::ResMdlData* mdl) { s_stadium_mdl = mdl; }

// ---- Characters ----

namespace {

// Loads a texture list into consecutive pages from `page` on, skipping pages that hold the label.
void CHR_LoadPages(int list, int page) {
    const be<s32>* l = TEXListGet(list);
    // A list's length is not known beforehand, so the page range is checked at each step.
    // g_sTexFlag holds the label in a page, and a page that already has the right one is left as
    // it is.
    for (int i = 0; l[i] != 0; i++, page++) {
        if (page < 0 || page >= TPAGE_NUM) app_err_prt("texture page error : list=%d page=%d\n", list, page);
        if (g_sTexFlag[page] != l[i]) TEXLoadPage(l[i], page);
    }
}

}  // namespace

int CHRRegistExtra(int player) {
    int models[64];
    int pages[64];
    ListupMDLRegist(player, models, pages);
    int bytes = 0;
    for (int i = 0; i < 64 && models[i] > 0; i++) bytes += MDLRegist(models[i]);
    // Pages come in pairs of list number and first page: {5, 80, 0} loads list 5 from page 80
    // upwards. Page loads are not part of the returned byte count.
    for (int i = 0; i + 1 < 64 && pages[i] > 0; i += 2) CHR_LoadPages(pages[i], pages[i + 1]);
    return bytes;
}

int CHRRegist(int model, int player) {
    int bytes = MDLRegist(model);
    if (player > 0) bytes += CHRRegistExtra(player);
    return bytes;
}

// ---- Player models ----

namespace {

// The id is compared as well as the pointer, so the same player listed on the other side does not
// count as another user.
bool searched(const PLAYER_DEF* q, const PLAYER_DEF* p) {
    return q != p && q->ply_id != 0 && q->ply_id != p->ply_id;
}

// Calls fn for every player of the searched sides other than p.
template <class F> void for_searched(const PLAYER_DEF* p, int side, bool shared, F fn) {
    for (int s = 0; s < 2; s++) {
        // With a shared list the given side alone is searched, otherwise both. A list ends at its
        // first id of 0 or after 16 entries.
        if (shared && s != side) continue;
        PLAYER_DEF* list = side_list(s);
        if (list == nullptr) continue;
        for (int i = 0; i < 16; i++) {
            if (list[i].ply_id == 0) break;
            if (searched(&list[i], p)) fn(list[i]);
        }
    }
}

s32 model_texset(int id) {
    PCHRDT* m = MDLGet(id);
    // No model gives 0, which the callers' test for a set above 0 then leaves out.
    return m != nullptr ? m->texset.get() : 0;
}

void nodemove_free(int model) {
    for (int i = 0; i < app_wk.node_move_num; i++) {
        NODEMOVE& e = nod_tbl()[i];
        if (e.model != model || e.data == 0u) continue;
        MEMFree(ptr<void>(e.data));
        // Clearing the address lets MDLRegist_NodeMove load this record again, and the zero size
        // makes Cleanup_NodeMoves pass over it.
        e.data = 0u;
        app_wk.node_move_size[i] = 0;
    }
}

}  // namespace

void PLYMDL_Release(const PLAYER_DEF* p, int side, bool shared) {
    if (p == nullptr) return;
    // With a shared list, another player with the same face keeps every body model.
    bool same_face = false;
    if (shared) {
        int face = get_regist_facemdl(p);
        for_searched(p, side, shared, [&](const PLAYER_DEF& q) { same_face |= get_regist_facemdl(&q) == face; });
    }
    // Body models.
    bool set_in_use = false;
    for (int b = 0; b < 3 && !same_face; b++) {
        int id = p->face_mdl[b];
        PCHRDT* m = MDLGet(id);
        if (m == nullptr) continue;
        bool keep = (m->flags & (MDLF_RESIDENT | MDLF_LEND)) != 0;
        MDL_ReleaseData(m);
        // A body model that stays, because it is resident or lent, keeps its texture and animation
        // sets as well.
        if (keep) continue;
        // The answer sticks: once a remaining player is found using one body model's texture set,
        // the sets of the later body models are not released either.
        if (!set_in_use) {
            s32 set = m->texset;
            for_searched(p, side, shared, [&](const PLAYER_DEF& q) {
                for (int c = 0; c < 3; c++)
                    if (set > 0 && model_texset(q.face_mdl[c]) == set) set_in_use = true;
            });
            if (!set_in_use && set > 0) TEXRelease(TEXGet(set));
        }
        if ((m->flags & MDLF_NOANM) == 0) ANMRelease(m->anm);
    }
    // Option model.
    int opt = p->body_mdl;
    // For side 2 the option model, its sets and the node-move data are all left in place.
    if (side != 2) {
        bool model_used = false, set_used = false, nod_kept = false;
        s32 set = model_texset(opt);
        PCHRDT* m = MDLGet(opt);
        // One pass over the remaining players gathers three separate answers: who uses the same
        // option model, who uses its texture set, and who shares the first face model while both
        // option models carry node-move data. Each answer guards its own release below.
        for_searched(p, side, shared, [&](const PLAYER_DEF& q) {
            if (q.body_mdl == opt) model_used = true;
            if (set > 0 && model_texset(q.body_mdl) == set) set_used = true;
            PCHRDT* qo = MDLGet(q.body_mdl);
            if (q.face_mdl[0] == p->face_mdl[0] && qo != nullptr && m != nullptr && (qo->flags & MDLF_NODMV) != 0 &&
                (m->flags & MDLF_NODMV) != 0)
                nod_kept = true;
        });
        if (!model_used && m != nullptr) MDL_ReleaseData(m);
        if (!set_used && set > 0) TEXRelease(TEXGet(set));
        if (m != nullptr && IsRoom() && ChkPlyIDToSupporter(p->ply_id)) {
            if (shared) {
                ANMRelease(m->anm_b);
                ANMRelease(m->anm_a);
            } else {
                ANMRelease(MDLAnmID(m));
            }
        }
        // Node-move data goes when neither an option model nor a body model's texture set ties it
        // to a remaining player.
        if (!nod_kept && !set_in_use) {
            nodemove_free(p->face_mdl[0]);
            nodemove_free(p->face_mdl[1]);
        }
    }
    // Option models and pages no remaining player uses.
    if (shared) {
        int rest[40];
        int n = 0;
        for_searched(p, side, shared, [&](const PLAYER_DEF& q) {
            // The bound of 39 leaves a place for the 0 that ends the list.
            if (n < 39) rest[n++] = q.ply_id;
        });
        rest[n] = 0;
        int used_mdl[64], used_tex[64], mdls[64], pages[64];
        // The models and pages still used by the remaining players are listed first; the two calls
        // after it then pick out what is no longer needed.
        ListupMDLOptUse(rest, used_mdl, used_tex);
        ListupMDLOptNotUseMdl(p->ply_id, used_mdl, mdls);
        ListupMDLOptNotUseTex(used_tex, pages);
        for (int i = 0; i < 64 && mdls[i] > 0; i++)
            if (PCHRDT* m = MDLGet(mdls[i])) MDL_ReleaseData(m);
        for (int i = 0; i < 64 && pages[i] > 0; i++) {
            if (pages[i] < 0 || pages[i] >= TPAGE_NUM) continue;
            klvTexRelease(pages[i]);
            // The page's label is cleared along with the texture, otherwise CHR_LoadPages would
            // take the page as loaded and skip it.
            g_sTexFlag[pages[i]] = 0;
        }
    }
}

void PLYMDL_Release(int player, int side, bool shared) {
    PLYMDL_Release(GetPLYIDToPlayerEntry(player, side), side, shared);
}

// Unlike PLYMDL_Release, this does not ask whether other players use the same models, so it fits
// when a whole side goes.
void PLYMDL_ReleaseForce(const PLAYER_DEF* p) {
    if (p == nullptr) return;
    s32 ids[4] = {p->face_mdl[0], p->face_mdl[1], p->face_mdl[2], p->body_mdl};
    for (int i = 0; i < 4; i++) {
        PCHRDT* m = MDLGet(ids[i]);
        if (m == nullptr) continue;
        MDLReleaseForce(ids[i]);
        // Node-move data is freed for the first two face models, the same two that PLYMDL_Release
        // handles.
        if (i < 2) nodemove_free(ids[i]);
    }
    int models[64], pages[64];
    ListupMDLRegist(p->ply_id, models, pages);
    for (int i = 0; i < 64 && models[i] > 0; i++) MDLReleaseForce(models[i]);
    for (int i = 0; i + 1 < 64 && pages[i] > 0; i += 2) {
        const be<s32>* l = TEXListGet(pages[i]);
        for (int k = 0; l[k] != 0; k++) {
            // Entry k of the list sits k pages after the first, the same placement CHR_LoadPages
            // uses. A page out of range is reported and skipped, and the rest are still freed.
            int page = pages[i + 1] + k;
            if (page < 1 || page >= TPAGE_NUM) {
                cprintf("!!!! TEXFree Tpage=0 !!!!\n");
                continue;
            }
            TEXFree(page);
        }
    }
}

void PLYMDL_ReleaseForce_Side(int side) {
    PLAYER_DEF* list = side_list(side);
    if (list == nullptr) return;
    for (int i = 0; i < 16; i++) PLYMDL_ReleaseForce(&list[i]);
}

// ---- Match loading ----

int MDLRegistMatch() {
    int bytes = 0;
    for (int s = 0; s < 2; s++) RESLoad_Team(match_setting.team[s].team_id, match_setting.team[s].base_team_id, s);
    static const int sets[2][4] = {{1, 3, 4, 5}, {6, 7, 8, 9}};
    for (int b = 0; b < 2; b++) {
        klvMcbOpen(0x1C000 + b);
        // Set numbers past the table are skipped here, because ANMGet would stop the game on them.
        for (int id : sets[b])
            if (id < app_wk.anmdt_num) bytes += ANMRegist(id);
        klvMcbClose();
    }
    for (int s = 0; s < 2; s++) {
        PLAYER_DEF* list = side_list(s);
        if (list == nullptr) continue;
        for (int i = 0; i < 11; i++) {
            int id = list[i].ply_id;
            // The limit keeps the player keys within 0x18000 to 0x18FFF, apart from the animation
            // keys at 0x1C000. Player 25 gets 0x18019.
            if (id < 0 || id > 0xFFF) app_err_prt("player id error : %d\n", id);
            klvMcbOpen(0x18000 + u32(id));
            bytes += MDLRegist(list[i].face_mdl[0]);
            if (id > 0) bytes += CHRRegistExtra(id);
            klvMcbClose();
        }
        u32 team = u32(match_setting.team[s].team_id);
        // The uniform choice is part of the key: team 3 opens 0x20003 or 0x20103, so the two
        // choices do not share one.
        klvMcbOpen((match_setting.team[s].uniform ? 0x20100 : 0x20000) + team);
        for (int i = 0; i < 11; i++) bytes += MDLRegist(list[i].body_mdl);
        klvMcbClose();
    }
    return bytes;
}

// ---- Program change ----

namespace {

void Cleanup_Maps() {
    for (int i = 0; i < app_wk.mapdt_num; i++) {
        MAPDT& m = map_tbl()[i];
        if (!loaded(m.flags)) continue;
        if ((m.flags & RESF_OWN) != 0 && m.data != 0u) MEMFree(ptr<void>(m.data));
        m.data = 0u;
        m.flags = m.flags & ~u32(RESF_LOADED | RESF_OWN);
        TEXRelease(TEXGet(m.texset));
    }
    colli_free();
}

void Cleanup_Models() {
    for (int i = 0; i < app_wk.mdl_num; i++) {
        PCHRDT& m = mdl_tbl()[i];
        // Lend marks go first so that lent models are freed as well. f is read after this, so
        // writing it back below does not restore the mark.
        m.flags = m.flags & ~u32(MDLF_LEND);
        u32 f = m.flags;
        if ((f & MDLF_RESIDENT) == 0) {
            // Borrowers are left out, so a shared block is freed once, through the record that
            // owns it.
            if (loaded(f) && (f & MDLF_BORROW) == 0 && (f & MDLF_OWN) != 0 && m.data != 0u) MEMFree(ptr<void>(m.data));
            if (loaded(f)) m.data = 0u;
            f &= ~u32(MDLF_LOADED | MDLF_OWN | MDLF_ANM_A | MDLF_ANM_B);
        }
        m.flags = f & ~u32(MDLF_BORROW);
        if ((f & MDLF_BARE) == 0) {
            TEXRelease(TEXGet(m.texset));
            if ((f & (MDLF_NOANM | MDLF_ARMED | MDLF_BARE)) == 0) ANMRelease(m.anm);
        }
    }
}

void Cleanup_NodeMoves() {
    for (int i = 0; i < app_wk.node_move_num; i++) {
        if (app_wk.node_move_size[i] == 0) continue;
        NODEMOVE& e = nod_tbl()[i];
        if (e.data != 0u) MEMFree(ptr<void>(e.data));
        e.data = 0u;
        app_wk.node_move_size[i] = 0;
    }
}

void Cleanup_Textures() {
    for (int i = 0; i < app_wk.texdt_num; i++) {
        TEXDT& t = tex_tbl()[i];
        u32 f = t.flags;
        // With the lend bits gone, TEXRelease treats those slots as ordinary ones and frees them.
        // It rewrites the flags, which is why f is read again after the call.
        for (int k = 0; k < 4; k++) f &= ~(TEXF_SLOT_LEND << k);
        t.flags = f & ~u32(TEXF_FORCE);
        TEXRelease(&t);
        f = t.flags;
        for (int k = 0; k < 4; k++) f &= ~((TEXF_SLOT_BORROW | TEXF_SLOT_GWORK) << k);
        t.flags = f;
        if ((f & RESF_RESIDENT) == 0)
            for (int k = 0; k < 4; k++) t.data[k] = 0u;
    }
}

void Cleanup_AnmEff() {
    for (int i = 0; i < app_wk.anmdt_num; i++) ANMRelease(&anm_tbl()[i]);
    for (int i = 0; i < app_wk.effdt_num; i++) {
        EFFDT& e = eff_tbl()[i];
        if (!loaded(e.flags) || (e.flags & RESF_RESIDENT) != 0) continue;
        // The effect is taken out of the effect system by the same two addresses EFFRegist passed
        // in. Its blocks came from the work pool, so there is no MEMFree.
        klvEffRemovePrj(ptr<void>(e.eff_data), ptr<void>(e.tex_data));
        e.flags = e.flags & ~u32(RESF_LOADED);
    }
    klvEffDestroyAll();
}

void Cleanup_Pages() {
    // The two loops together clear the pages from 32 up; pages 0 to 31 keep their textures and
    // labels.
    for (int p = 80; p < TPAGE_NUM; p++) {
        klvTexRelease(p);
        g_sTexFlag[p] = 0;
    }
    for (int p = 32; p < 80; p++) {
        klvTexRelease(p);
        g_sTexFlag[p] = 0;
    }
}

void Cleanup_Rest() {
    for (SSA_CACHE& c : app_wk.ssa) {
        // Entries with the lowest flag bit set survive the program change.
        if ((c.flags & 0x1) != 0) continue;
        c.flags = 0;
        c.label = 0;
    }
    RESObjRelease();
    app_wk.flag &= ~u32(0x20 | 0x40);
    match_gui_term(false);
    app_wk.roombody_flag = 0;
    WAZMemCleanup();
}

}  // namespace

// Maps and models come before textures: they release their texture sets while lend bits still
// stand, so lent slots survive until Cleanup_Textures strips the bits and frees what is left.
// Resident records keep their data, apart from maps, whose release does not test for that mark.
void cleanup_data() {
    Cleanup_Maps();
    Cleanup_Models();
    Cleanup_NodeMoves();
    Cleanup_Textures();
    Cleanup_AnmEff();
    Cleanup_Pages();
    Cleanup_Rest();
}

void* BallTail_GetResObj() { return app_wk.balltail_obj; }
