// Packed data: the library's byte-oriented LZ format (header, literals, fills, copies).
#pragma once
#include "platform/types.h"

// Magic at the start of a packed file; the unpacked size follows (little-endian), then 4 unused
// bytes, then the token stream.
constexpr u8 KLV_MELT_MAGIC[4] = {0xFC, 0xAA, 0x55, 0xA7};
constexpr u32 KLV_MELT_HEADER_SIZE = 12;
constexpr u32 KLV_MELT_NOLIMIT = 0xFFFFFFFFu;

// Results of the last unpack: input just after the end token, output end, bytes written.
extern u8* klvUnpackSrc;
extern u8* klvUnpackDst;
extern u32 klvUnpackSize;

// The file that the `size` bytes at buf were read from: a fatal unpack of data inside them names it
// (the last few reads are kept).
void klvUnpackNameSource(const void* buf, u32 size, const char* file, u32 offset);

// True when the size bytes readable at src start with the magic.
bool klvUnpackHasHeader(const u8* src, u32 size);

// Unpacked size from the header; a buffer without a whole header (size bytes readable) is fatal.
u32 klvUnpackGetSize(const u8* src, u32 size);

// Unpacks src into dst until the end token. A header, when present, is skipped and its size bounds
// the output. srcSize (bytes readable at src) and dstSize (room at dst) bound the stream further;
// pass them whenever known. Running past either bound, a copy reaching before the start of the
// output, or a stream that ends before the header's size is written, is fatal: the disc is a
// directory anyone can change.
void klvUnpack(u8* src, u8* dst, u32 srcSize = KLV_MELT_NOLIMIT, u32 dstSize = KLV_MELT_NOLIMIT);
