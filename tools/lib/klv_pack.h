// The packer of the library's LZ format: the exact inverse of klvUnpack.
#pragma once
#include <cstddef>
#include <vector>
#include "platform/types.h"

// Packs data; with header the output starts with the magic, the unpacked size and a zero word.
// Sizes above 4 GiB - 1 cannot be described by the header and are refused (empty result).
std::vector<u8> klvPack(const u8* data, size_t size, bool header = true);

// The same format with literal runs only, header first: for data that packing would hardly shrink
// (already packed glyphs), so unpacking it is a plain copy. Sizes above 4 GiB - 1 give an empty result.
std::vector<u8> klvPackStored(const u8* data, size_t size);

// The most a token stream of n bytes (end token included) can unpack to: every three bytes a fill of
// 4099 bytes, the format's largest expansion.
constexpr u64 klvPackMaxOutput(u64 streamBytes) { return (streamBytes / 3 + 1) * 4099; }
