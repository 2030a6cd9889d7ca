// The packer of the library's LZ format: the exact inverse of klvUnpack.
#pragma once
#include <cstddef>
#include <vector>
#include "platform/types.h"

// Packs data; with header the output starts with the magic, the unpacked size and a zero word.
// Sizes above 4 GiB - 1 cannot be described by the header and are refused (empty result).
std::vector<u8> klvPack(const u8* data, size_t size, bool header = true);
