/*
 * Finds the name stored for a value by scanning the buckets in order, each up to an entry whose
 * name is zero; when nothing matches, name is left unwritten.
 */
#include "colli/HashStrTbl.h"

#include "platform/addr.h"

namespace colli {

bool HashStrTbl_Serch(const HashStrTblHeader* t, long value, const char** name) {
    if (!t || !name) return false;
    u32 n = t->count;
    const be<u32>* bucket = klvPtr<const be<u32>>(t->buckets);
    for (u32 i = 0; i < n; ++i) {
        if (bucket[i] == 0u) continue;
        for (const HashStrTblEntry* e = klvPtr<const HashStrTblEntry>(bucket[i]); e->name != 0u; ++e) {
            if (e->value == value) {
                *name = klvPtr<const char>(e->name);
                return true;
            }
        }
    }
    return false;
}

} // namespace colli
