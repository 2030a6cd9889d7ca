// The 32-bit FNV-1 hash of the collision library's name tables.
#pragma once
#include "platform/types.h"

namespace colli {

u32 Hash_MakeString(const char* s);

} // namespace colli
