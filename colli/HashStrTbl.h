// Name tables inside loaded data: the collision library's copy, searched by value.
#pragma once
#include "library/HashStrTbl.h"

namespace colli {

// The record and its relocation are the game library's; only the search direction differs.
using ::HashStrTblEntry;
using ::HashStrTblHeader;
using ::HashStrTbl_LocationFix;

// First entry, buckets in order, whose value equals value.
bool HashStrTbl_Serch(const HashStrTblHeader* t, long value, const char** name);

} // namespace colli
