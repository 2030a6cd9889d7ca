// Byte layout of the movie container ("KMOV", FORMAT.md); shared with the encoder in tools/.
#pragma once
#include "platform/endian.h"

enum : u32 { KMOV_MAGIC = 0x4B4D4F56, KMOV_VERSION = 1, KMOV_INTRA = 0x1 };
// Limits the reader holds a file to.
enum : u32 {
    KMOV_MAX_SIDE = 1024,
    KMOV_MAX_FRAMES = 1u << 20,
    KMOV_MAX_VIDEO_CHUNK = 4u << 20,
    KMOV_MAX_AUDIO_PACKET = 96000,
};

struct MovieHeader {
    be<u32> magic;
    be<u16> version;
    be<u16> audioChannels;   // 0, 1 or 2
    be<u16> width;           // a multiple of 16
    be<u16> height;          // a multiple of 8
    be<u32> fps256;          // frames per second x 256
    be<u32> frameCount;
    be<u32> audioFrequency;
    be<u32> indexOffset;
    be<u32> fileSize;
    be<u32> maxVideoChunk;   // the largest video chunk of the file
    be<u32> maxAudioPacket;  // the largest audio packet
    u8 reserved[24];
};
static_assert(sizeof(MovieHeader) == 64);

struct MovieIndexEntry {
    be<u32> offset;     // the frame's video chunk, then its audio packet
    be<u32> videoSize;
    be<u32> audioSize;
    be<u32> flags;      // KMOV_INTRA
};
static_assert(sizeof(MovieIndexEntry) == 16);
