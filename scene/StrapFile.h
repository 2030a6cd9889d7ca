// The strap picture file "/strap.bin": a little-endian header (unit size at 4, shift count at 12,
// entry i's position word at 16 + 4 i) and packed textures, entry i at (position >> shift) x unit.
#pragma once
#include "platform/types.h"

struct STRAP_ENTRY {
    u32 offset;  // from the start of the file
    u32 size;    // bytes readable from there: up to the next entry above it, else the file's end
};

// False, with why, when the header lacks entry i's word or the entry starts outside the file.
bool StrapFile_Entry(const u8* file, u32 size, int i, STRAP_ENTRY* out, const char** why);
