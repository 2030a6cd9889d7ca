// The movie middleware stand-in: opens a "KMOV" container through the caller's medium, checks its
// header and index against the file, and decodes frame after frame (zlib, intra or difference
// planes) into its own planes, handing pictures out as I8 texture tiles and audio as packets.
#include "platform/movie/movie.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/movie/movie_data.h"

// One movie's whole state. MOCreateInstance zeroes it, so null pointers and false flags are the
// closed state, and closeParts returns the owned buffers and the cookie to it. The values from
// width to maxAudio are copied from a checked header and later bound the reads and copies.
struct MOInstance {
    MOMediumControlBlock medium;
    MODebugFuncs debug;
    void* cookie;
    // Set as the last step of MOOpen, once header, index and buffers are all good.
    bool open;
    u32 width, height, fps256, frames, frequency, channels;
    u32 fileSize, maxVideo, maxAudio;
    MovieIndexEntry* index;
    u8* planes;      // the decoded picture, Y then U then V, row by row
    u8* chunk;       // a frame's packed video, then its audio packet
    u32 next;        // frame the next MODecode reads
    u32 decoded;     // last decoded frame, MO_NO_FRAME before any
    // True from a successful MODecode until the image is skipped, or until a seek or a new open.
    // Taking the image does not clear it, so one picture can be fetched repeatedly.
    bool imageValid;
    // Unlike imageValid, also cleared by fetching: each packet is handed out once.
    bool audioValid;
    u32 audioSize;
};

namespace {

// Borrowed from the caller of MOInit and shared by all instances; it must outlive them.
MEMAllocator* s_alloc;

// A request for 0 bytes asks for 1, so a null result can be read as failure.
void* alloc(u32 size) { return s_alloc ? MEMAllocFromAllocator(s_alloc, size ? size : 1) : nullptr; }
void release(void* p) {
    if (p && s_alloc) MEMFreeToAllocator(s_alloc, p);
}

// The format must hold exactly one %s. Text beyond 159 characters is cut off, and without a Debug
// callback the message is dropped.
void say(MOInstance* in, const char* fmt, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, what);
    if (in->debug.Debug) in->debug.Debug(in, text);
}

// A full-size Y plane plus U and V at half width and half height: 640 x 480 gives 307200 + 2 *
// 76800 = 460800 bytes.
u32 planeBytes(const MOInstance* in) { return in->width * in->height * 3 / 2; }

// A short read counts as failure, so callers never work on a partly filled buffer.
bool readAt(MOInstance* in, u32 at, void* dst, u32 size) {
    if (in->medium.Seek(in->cookie, at) != 0) return false;
    return in->medium.Read(in->cookie, dst, size) == size;
}

// Everything the header and index promise must lie inside the file; the reason goes to the
// debug log.
const char* checkHeader(const MovieHeader& h, u32 mediumSize) {
    if (h.magic.get() != KMOV_MAGIC || h.version.get() != KMOV_VERSION) return "not a movie (magic or version)";
    const u32 w = h.width, hh = h.height;
    // Multiples of 16 and 8 keep the halved U and V planes at multiples of 8 and 4, the tile size:
    // 16 x 8 luma has 8 x 4 chroma, exactly one tile.
    if (w < 16 || hh < 8 || w > KMOV_MAX_SIDE || hh > KMOV_MAX_SIDE || w % 16 || hh % 8) return "picture size";
    if (h.audioChannels.get() > 2 || h.fps256.get() == 0 || h.fps256.get() > 120 * 256) return "audio or frame rate";
    if (h.frameCount.get() == 0 || h.frameCount.get() > KMOV_MAX_FRAMES) return "frame count";
    // The declared size may be smaller than the medium but not larger, because the index and frame
    // checks use it as their limit.
    if (h.fileSize.get() > mediumSize || h.fileSize.get() < sizeof(MovieHeader)) return "file size beyond the file";
    if (h.maxVideoChunk.get() == 0 || h.maxVideoChunk.get() > KMOV_MAX_VIDEO_CHUNK ||
        h.maxAudioPacket.get() > KMOV_MAX_AUDIO_PACKET)
        return "chunk sizes";
    // Summed in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and pass
    // as inside the file.
    const u64 end = u64(h.indexOffset.get()) + u64(h.frameCount.get()) * sizeof(MovieIndexEntry);
    if (h.indexOffset.get() < sizeof(MovieHeader) || end > h.fileSize.get()) return "index leaves the file";
    return nullptr;
}

// Runs after checkHeader, which guarantees at least one frame, so index[0] exists. MODecode relies
// on these limits when it reads a frame into chunk without checking sizes again.
const char* checkIndex(const MOInstance* in) {
    for (u32 i = 0; i < in->frames; i++) {
        const MovieIndexEntry& e = in->index[i];
        const u64 end = u64(e.offset.get()) + e.videoSize.get() + e.audioSize.get();
        if (e.offset.get() < sizeof(MovieHeader) || end > in->fileSize) return "frame leaves the file";
        if (e.videoSize.get() == 0 || e.videoSize.get() > in->maxVideo || e.audioSize.get() > in->maxAudio)
            return "frame sizes";
        // Two bytes per channel, so a stereo packet must be a multiple of 4 bytes; a movie without
        // channels may carry no audio at all.
        const u32 unit = in->channels * 2;
        if (in->channels == 0 ? e.audioSize.get() != 0 : e.audioSize.get() % unit != 0) return "audio packet size";
    }
    // A difference frame needs a picture to add to, and before frame 0 there is none.
    if (!(in->index[0].flags.get() & KMOV_INTRA)) return "first frame is not an intra frame";
    return nullptr;
}

// Works on a half-opened instance too, as each part is either valid or null; MOOpen uses it on its
// failure paths.
void closeParts(MOInstance* in) {
    if (in->cookie) in->medium.Close(in->cookie);
    in->cookie = nullptr;
    release(in->index);
    release(in->planes);
    release(in->chunk);
    in->index = nullptr;
    in->planes = in->chunk = nullptr;
    in->open = false;
}

// One plane of pw x ph bytes into 8 x 4 I8 tiles.
void tile(const u8* src, u32 pw, u32 ph, u8* dst) {
    // Each tile is 8 x 4 pixels, 32 bytes in a row. In a 16 x 8 plane, the second tile starts at
    // source column 8 and goes to byte 32, the third at source row 4 and goes to byte 64.
    for (u32 ty = 0; ty < ph; ty += 4)
        for (u32 tx = 0; tx < pw; tx += 8) {
            for (u32 r = 0; r < 4; r++) std::memcpy(dst + r * 8, src + (ty + r) * pw + tx, 8);
            dst += 32;
        }
}

}  // namespace

MOResult MOInit(MEMAllocator* allocator) {
    if (!allocator) return MO_RESULT_NULL;
    if (s_alloc) return MO_RESULT_ALREADY_INITIALIZED;
    s_alloc = allocator;
    return MO_RESULT_OK;
}

// Close and destroy instances first: release() needs the allocator and does nothing without it.
MOResult MOUninit() {
    if (!s_alloc) return MO_RESULT_NOT_INITIALIZED;
    s_alloc = nullptr;
    return MO_RESULT_OK;
}

MOResult MOCreateInstance(MOInstance** instance, const MOMediumControlBlock* medium, const MODebugFuncs* debug) {
    if (!instance || !medium) return MO_RESULT_NULL;
    if (!s_alloc) return MO_RESULT_NOT_INITIALIZED;
    MOInstance* in = static_cast<MOInstance*>(alloc(sizeof(MOInstance)));
    if (!in) return MO_RESULT_OUT_OF_MEMORY;
    std::memset(in, 0, sizeof *in);
    // The callback tables are copied, so the caller's structures need not outlive this call.
    in->medium = *medium;
    if (debug) in->debug = *debug;
    in->decoded = MO_NO_FRAME;
    *instance = in;
    return MO_RESULT_OK;
}

// An open instance is refused because its buffers and cookie would be lost with it.
MOResult MODestroyInstance(MOInstance* in) {
    if (!in) return MO_RESULT_NULL;
    if (in->open) return MO_RESULT_NOT_CLOSED;
    release(in);
    return MO_RESULT_OK;
}

// The header is checked before anything is allocated, so its sizes are bounded by then. Each
// failure after the medium opens goes through closeParts, leaving the instance ready for another
// try.
MOResult MOOpen(MOInstance* in, const char* path) {
    if (!in || !path) return MO_RESULT_NULL;
    if (in->open) return MO_RESULT_ALREADY_OPENED;
    in->cookie = in->medium.Open(nullptr, path);
    if (!in->cookie) return MO_RESULT_OPEN_FAILED;
    MovieHeader h;
    const char* bad = nullptr;
    if (!readAt(in, 0, &h, sizeof h)) bad = "shorter than its header";
    if (!bad) bad = checkHeader(h, in->medium.GetSize(in->cookie));
    if (bad) {
        say(in, "movie %s refused", path);
        say(in, "  %s", bad);
        closeParts(in);
        return MO_RESULT_OPEN_FAILED;
    }
    in->width = h.width, in->height = h.height, in->fps256 = h.fps256, in->frames = h.frameCount;
    in->frequency = h.audioFrequency, in->channels = h.audioChannels, in->fileSize = h.fileSize;
    in->maxVideo = h.maxVideoChunk, in->maxAudio = h.maxAudioPacket;
    in->index = static_cast<MovieIndexEntry*>(alloc(in->frames * u32(sizeof(MovieIndexEntry))));
    in->planes = static_cast<u8*>(alloc(planeBytes(in)));
    // Sized for the largest video and audio together, since MODecode reads both with one call.
    in->chunk = static_cast<u8*>(alloc(in->maxVideo + in->maxAudio));
    if (!in->index || !in->planes || !in->chunk) {
        closeParts(in);
        return MO_RESULT_OUT_OF_MEMORY;
    }
    if (!readAt(in, h.indexOffset, in->index, in->frames * u32(sizeof(MovieIndexEntry)))) bad = "index unreadable";
    if (!bad) bad = checkIndex(in);
    if (bad) {
        say(in, "movie %s refused", path);
        say(in, "  %s", bad);
        closeParts(in);
        return MO_RESULT_OPEN_FAILED;
    }
    in->open = true;
    in->next = 0;
    in->decoded = MO_NO_FRAME;
    in->imageValid = in->audioValid = false;
    return MO_RESULT_OK;
}

MOResult MOClose(MOInstance* in) {
    if (!in) return MO_RESULT_NULL;
    if (!in->open && !in->cookie) return MO_RESULT_NOT_OPENED;
    closeParts(in);
    return MO_RESULT_OK;
}

// These getters test open because the header values stay in the instance after closing.
u32 MOGetAudioFrequency(MOInstance* in) { return in && in->open ? in->frequency : 0; }
u32 MOGetAudioChannels(MOInstance* in) { return in && in->open ? in->channels : 0; }
u32 MOGetVideoWidth(MOInstance* in) { return in && in->open ? in->width : 0; }
u32 MOGetVideoHeight(MOInstance* in) { return in && in->open ? in->height : 0; }
u32 MOGetTotalFrames(MOInstance* in) { return in && in->open ? in->frames : 0; }
u32 MOGetVideoFps256(MOInstance* in) { return in && in->open ? in->fps256 : 0; }
MOResult MOSetVideoFormat(MOInstance* in, u32 format) { return !in ? MO_RESULT_NULL : format == 1 ? MO_RESULT_OK : MO_RESULT_FATAL; }
MOResult MOSetQualityEnhancement(MOInstance* in, u32) { return in ? MO_RESULT_OK : MO_RESULT_NULL; }
MOResult MOSetAudioChannelOrdering(MOInstance* in, u32) { return in ? MO_RESULT_OK : MO_RESULT_NULL; }
u32 MOGetDecodedFrameNumber(MOInstance* in) { return in ? in->decoded : MO_NO_FRAME; }

// Reads the frame at next, unpacks it into planes and makes its picture and audio available.
// Frames must be decoded in order from an intra frame, as difference frames build on the planes
// left by the one before.
MOResult MODecode(MOInstance* in) {
    if (!in) return MO_RESULT_NULL;
    if (!in->open) return MO_RESULT_NOT_OPENED;
    if (in->next >= in->frames) return MO_DECODE_END;
    const MovieIndexEntry& e = in->index[in->next];
    const u32 vs = e.videoSize, as = e.audioSize;
    // A frame that cannot be read or unpacked ends the movie.
    if (!readAt(in, e.offset, in->chunk, vs + as)) {
        say(in, "movie frame %s unreadable: the movie ends", "");
        // Moving next to the end makes later calls return MO_DECODE_END too, until MOGoToIFrame
        // sets a new position.
        in->next = in->frames;
        return MO_DECODE_END;
    }
    const bool intra = (e.flags.get() & KMOV_INTRA) != 0;
    const u32 n = planeBytes(in);
    u8* out = in->planes;
    std::vector<u8> delta;
    // Differences unpack into a separate buffer, because planes still holds the previous picture
    // they are added to.
    if (!intra) {
        delta.resize(n);
        out = delta.data();
    }
    // Goes in as the room available and comes back as the bytes written; a stream that unpacks to
    // less than a full picture is rejected as well.
    uLongf got = n;
    if (uncompress(out, &got, in->chunk, vs) != Z_OK || got != n) {
        say(in, "movie frame %s broken: the movie ends", "");
        in->next = in->frames;
        return MO_DECODE_END;
    }
    if (!intra)
        for (u32 i = 0; i < n; i++) in->planes[i] = u8(in->planes[i] + delta[i]);
    in->audioSize = as;
    in->audioValid = in->channels > 0;
    in->imageValid = true;
    in->decoded = in->next++;
    return MO_DECODE_FRAME;
}

// Only withholds the picture; planes stays intact for the next difference frame.
MOResult MOSkipImage(MOInstance* in) {
    if (!in) return MO_RESULT_NULL;
    in->imageValid = false;
    return MO_RESULT_OK;
}

MOResult MOGetYUVImage(MOInstance* in, void* const buffers[3], const u32 strides[3]) {
    if (!in || !buffers || !strides || !buffers[0] || !buffers[1] || !buffers[2]) return MO_RESULT_NULL;
    if (!in->open) return MO_RESULT_NOT_OPENED;
    if (!in->imageValid) return MO_RESULT_NO_VALID_IMAGE;
    const u32 w = in->width, h = in->height;
    if (strides[0] < w || strides[1] < w / 2 || strides[2] < w / 2) return MO_RESULT_FATAL;
    tile(in->planes, w, h, static_cast<u8*>(buffers[0]));
    // U follows Y and V follows U: at 640 x 480 they start at bytes 307200 and 384000.
    tile(in->planes + w * h, w / 2, h / 2, static_cast<u8*>(buffers[1]));
    tile(in->planes + w * h + (w / 2) * (h / 2), w / 2, h / 2, static_cast<u8*>(buffers[2]));
    return MO_RESULT_OK;
}

u32 MOGetNextAudioPacketSize(MOInstance* in) { return in && in->audioValid ? in->audioSize : 0; }

MOResult MOGetAudioPacket(MOInstance* in, void* dst, u32 size) {
    if (!in || !dst) return MO_RESULT_NULL;
    if (in->channels == 0) return MO_RESULT_NO_AUDIO_TRACK;
    if (!in->audioValid || size < in->audioSize) return MO_RESULT_NO_VALID_AUDIO_PACKET;
    // The audio lies directly behind the packed video in chunk, so the decoded frame's video size
    // is its offset.
    std::memcpy(dst, in->chunk + in->index[in->decoded].videoSize.get(), in->audioSize);
    in->audioValid = false;
    return MO_RESULT_OK;
}

MOResult MOSkipAudioPacket(MOInstance* in) {
    if (!in) return MO_RESULT_NULL;
    in->audioValid = false;
    return MO_RESULT_OK;
}

// Returns the frame itself when it is intra. With intra frames at 0 and 30, frame 45 gives 30; a
// number past the end is first clamped to the last frame.
u32 MOGetPreviousIntraFrameNumber(MOInstance* in, u32 frame) {
    if (!in || !in->open) return 0;
    if (frame >= in->frames) frame = in->frames - 1;
    while (frame > 0 && !(in->index[frame].flags.get() & KMOV_INTRA)) frame--;
    return frame;
}

// Accepts intra frames only, as a difference would be added to an unrelated picture. Nothing is
// decoded here: picture and audio stay unavailable until the next MODecode.
MOResult MOGoToIFrame(MOInstance* in, u32 frame) {
    if (!in) return MO_RESULT_NULL;
    if (!in->open) return MO_RESULT_NOT_OPENED;
    if (frame >= in->frames || !(in->index[frame].flags.get() & KMOV_INTRA)) return MO_RESULT_FATAL;
    in->next = frame;
    in->imageValid = in->audioValid = false;
    return MO_RESULT_OK;
}
