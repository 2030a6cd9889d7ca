#include "library/HashStrTbl.h"

#include <cstring>

#include "library/Hash.h"
#include "library/wii_debug.h"
#include "platform/addr.h"


// A table whose offsets leave its block is refused rather than relocated into wild pointers.
#define HASHSTRTBL_FATAL() sys_err_prt("FAILED HashStrTbl:%d Lines\nname table outside its block", __LINE__)

static u32 HashStrTbl_Word(const be<u32>& w, bool swap) { return swap ? get_le32(&w) : w.get(); }

HashStrTblHeader* HashStrTbl_LocationFix(HashStrTblHeader* t, bool swap, u32 size) {
    if (!t) return t;
    u8* base = reinterpret_cast<u8*>(t);
    if (size < sizeof(HashStrTblHeader)) HASHSTRTBL_FATAL();
    // 1. Header words.
    u32 n = HashStrTbl_Word(t->count, swap);
    u32 off = HashStrTbl_Word(t->buckets, swap);
    if (off > size || n > (size - off) / 4) HASHSTRTBL_FATAL();
    // 2. Bucket array.
    t->count = n;
    t->buckets = klvAddr(base + off);
    be<u32>* bucket = reinterpret_cast<be<u32>*>(base + off);
    // 3. Each run of entries up to the one without a name.
    for (u32 i = 0; i < n; ++i) {
        u32 run = HashStrTbl_Word(bucket[i], swap);
        if (run == 0) continue;
        if (run >= size) HASHSTRTBL_FATAL();
        bucket[i] = klvAddr(base + run);
        for (u32 pos = run;; pos += sizeof(HashStrTblEntry)) {
            if (pos > size || size - pos < sizeof(HashStrTblEntry)) HASHSTRTBL_FATAL();
            // Entries are rewritten in place: one lying over the header or the bucket array would
            // rewrite words already relocated.
            if (pos < sizeof(HashStrTblHeader) || (pos < off + 4 * n && pos + sizeof(HashStrTblEntry) > off))
                HASHSTRTBL_FATAL();
            HashStrTblEntry* e = reinterpret_cast<HashStrTblEntry*>(base + pos);
            u32 name = HashStrTbl_Word(e->name, swap);
            if (name == 0) break;
            if (name >= size || !std::memchr(base + name, 0, size - name)) HASHSTRTBL_FATAL();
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
