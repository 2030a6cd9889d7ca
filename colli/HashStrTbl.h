// Name tables inside loaded data: names hashed into buckets, relocated in place.
#pragma once
#include "platform/endian.h"
#include "platform/types.h"

namespace colli {

// Offsets are from the table's first byte until relocation, then 32-bit addresses (big-endian).
struct HashStrTblHeader {
    be<u32> count;   // bucket count N
    be<u32> buckets; // N words: run of entries, 0 = empty bucket
};
static_assert(sizeof(HashStrTblHeader) == 8);

struct HashStrTblEntry {
    be<u32> hash;
    be<u32> name; // 0 ends the run
    be<s32> value;
};
static_assert(sizeof(HashStrTblEntry) == 12);

// size: the bytes from t to the end of its block; a table reaching outside is a fatal error.
HashStrTblHeader* HashStrTbl_LocationFix(HashStrTblHeader* t, bool swap, u32 size);
// First entry, buckets in order, whose value equals value.
bool HashStrTbl_Serch(const HashStrTblHeader* t, long value, const char** name);

} // namespace colli
