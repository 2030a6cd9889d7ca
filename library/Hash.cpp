/*
 * Hashes a zero-terminated name, multiplying before each xor, its bytes taken unsigned.
 */
#include "library/Hash.h"

u32 Hash_MakeString(const char* s) {
    u32 h = 0x811C9DC5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) h = (h * 16777619u) ^ *p;
    return h;
}
