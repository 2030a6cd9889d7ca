// Run-length compression of small blocks. A stream is a 4-byte header (0x30, then the decoded size
// in 24 bits, little-endian) and runs: a flag byte with bit 7 set repeats the next byte
// (flag & 0x7F) + 3 times; with bit 7 clear, (flag & 0x7F) + 1 literal bytes follow.
#pragma once
#include "platform/types.h"

constexpr u32 CX_RL_HEADER = 4;

// Compresses `size` bytes into `dst` (room for `size` bytes). Returns the stream's length, or 0
// when the stream would not be shorter than the input.
u32 CXCompressRL(const u8* src, u32 size, u8* dst);

// The decoded size a stream's header announces, or 0 for a header that is not ours.
u32 CXGetUncompressedSize(const void* src, u32 srcLen);

// Decodes `srcLen` bytes into `dst` (room for `dstLen`). Reads only inside the input and writes
// only inside the room. Returns the decoded size; negative when the header is not ours, the
// decoded size exceeds the room, or the runs do not fill exactly the announced size.
enum { CX_ERR_UNSUPPORTED = -1, CX_ERR_DEST_TOO_SMALL = -2, CX_ERR_SRC_SHORTAGE = -3, CX_ERR_SRC_REMAINDER = -4 };
s32 CXSecureUncompressRL(const void* src, u32 srcLen, void* dst, u32 dstLen);
