// Movies in the "KMOV" container (platform/movie/FORMAT.md): pictures as YUV 4:2:0 planes, intra
// frames at a fixed spacing and differences between them, zlib-packed; PCM16 audio per frame.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace moviebuild {

struct Movie {
    u16 width = 0, height = 0;     // multiples of 16 and 8
    u32 fps256 = 30 * 256;
    u16 channels = 0;              // 0, 1 or 2
    u32 frequency = 32000;
    u32 intraEvery = 15;           // every n-th frame is an intra frame (frame 0 always)
    std::vector<std::vector<u8>> frames;  // width * height * 3 / 2 bytes each: Y, U, V
    std::vector<std::vector<s16>> audio;  // per frame, channels interleaved (empty when silent)
};

// The container's bytes; empty with err set on a movie the format cannot hold.
std::vector<u8> encode(const Movie& m, std::string* err);

// Samples of frame i at the movie's frame rate and frequency (the frames share out the second).
u32 samplesOfFrame(const Movie& m, u32 i);

// Full-range BT.601, as the graphics stand-in's frame buffers use.
void rgbToYuv(u8 r, u8 g, u8 b, u8* y, u8* u, u8* v);

// The sample disc's generated movies: "logo" (a rotating ring of colour on black) and "title"
// (bands of colour sweeping across), with a stereo tone chord when channels is 2.
Movie generate(const std::string& scene, u16 width, u16 height, u32 frames, u32 fps256, u16 channels);

}  // namespace moviebuild
