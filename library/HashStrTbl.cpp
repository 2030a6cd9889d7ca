#include "library/HashStrTbl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/Hash.h"
#include "library/wii_debug.h"
#include "platform/addr.h"


// A table whose offsets leave its block is refused rather than relocated into wild pointers.
#define HASHSTRTBL_FATAL() sys_err_prt("FAILED HashStrTbl:%d Lines\nname table outside its block", __LINE__)

static u32 HashStrTbl_Word(const be<u32>& w, bool swap) { return swap ? get_le32(&w) : w.get(); }

namespace {

// Bytes [lo, hi) of the table: a run of entries with its closing entry, or a name with its zero.
struct HashStrTblSpan {
    u32 lo, hi;
};

bool HashStrTbl_Overlap(const HashStrTblSpan& a, const HashStrTblSpan& b) { return a.lo < b.hi && b.lo < a.hi; }

} // namespace

HashStrTblHeader* HashStrTbl_LocationFix(HashStrTblHeader* t, bool swap, u32 size) {
    if (!t) return t;
    u8* base = reinterpret_cast<u8*>(t);
    if (size < sizeof(HashStrTblHeader)) HASHSTRTBL_FATAL();
    // 1. Header words.
    u32 n = HashStrTbl_Word(t->count, swap);
    u32 off = HashStrTbl_Word(t->buckets, swap);
    if (off > size || n > (size - off) / 4) HASHSTRTBL_FATAL();
    be<u32>* bucket = reinterpret_cast<be<u32>*>(base + off);
    // 2. Every run and name checked before anything is written: the table is rewritten in place, so
    // a run over the header, the buckets, another run or a name would rewrite relocated words.
    std::vector<HashStrTblSpan> runs, names;
    runs.push_back({0, u32(sizeof(HashStrTblHeader))});
    if (n) runs.push_back({off, off + 4 * n});
    for (u32 i = 0; i < n; ++i) {
        u32 run = HashStrTbl_Word(bucket[i], swap);
        if (run == 0) continue;
        if (run >= size) HASHSTRTBL_FATAL();
        for (u32 pos = run;; pos += sizeof(HashStrTblEntry)) {
            if (pos > size || size - pos < sizeof(HashStrTblEntry)) HASHSTRTBL_FATAL();
            const HashStrTblEntry* e = reinterpret_cast<const HashStrTblEntry*>(base + pos);
            u32 name = HashStrTbl_Word(e->name, swap);
            if (name == 0) {
                runs.push_back({run, pos + u32(sizeof(HashStrTblEntry))});
                break;
            }
            const void* zero = name < size ? std::memchr(base + name, 0, size - name) : nullptr;
            if (!zero) HASHSTRTBL_FATAL();
            names.push_back({name, u32(static_cast<const u8*>(zero) - base) + 1});
        }
    }
    std::sort(runs.begin(), runs.end(), [](const HashStrTblSpan& a, const HashStrTblSpan& b) { return a.lo < b.lo; });
    for (size_t k = 1; k < runs.size(); ++k)
        if (runs[k].lo < runs[k - 1].hi) HASHSTRTBL_FATAL();
    for (const HashStrTblSpan& nm : names) {
        auto next = std::upper_bound(runs.begin(), runs.end(), nm.lo, [](u32 v, const HashStrTblSpan& r) { return v < r.lo; });
        if ((next != runs.end() && HashStrTbl_Overlap(nm, *next)) || (next != runs.begin() && HashStrTbl_Overlap(nm, next[-1])))
            HASHSTRTBL_FATAL();
    }
    // 3. The bucket array and each run of entries, up to the one without a name.
    t->count = n;
    t->buckets = klvAddr(bucket);
    for (u32 i = 0; i < n; ++i) {
        u32 run = HashStrTbl_Word(bucket[i], swap);
        if (run == 0) continue;
        bucket[i] = klvAddr(base + run);
        for (HashStrTblEntry* e = reinterpret_cast<HashStrTblEntry*>(base + run);; ++e) {
            u32 name = HashStrTbl_Word(e->name, swap);
            if (name == 0) break;
            if (swap) {
                e->hash = get_le32(&e->hash);
                e->value = static_cast<s32>(get_le32(&e->value));
            }
            e->name = klvAddr(base + name);
        }
    }
    return t;
}

bool HashStrTbl_Serch(const HashStrTblHeader* t, const char* name, long* value) {
    if (!t || !name) return false;
    u32 n = t->count;
    if (n == 0) return false;
    u32 h = Hash_MakeString(name);
    const be<u32>* bucket = klvPtr<const be<u32>>(t->buckets);
    u32 run = bucket[h % n];
    if (run == 0) return false;
    for (const HashStrTblEntry* e = klvPtr<const HashStrTblEntry>(run); e->name != 0u; ++e) {
        if (e->hash == h && std::strcmp(klvPtr<const char>(e->name), name) == 0) {
            if (value) *value = e->value;
            return true;
        }
    }
    return false;
}
