// The movie encoder: planes, differences to the previous frame, zlib, the index and the header.
#include "tools/lib/movie_build.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/movie/movie_data.h"

namespace moviebuild {

namespace {
// Appends n bytes exactly as they lie in memory, with no change of byte order.
void put(std::vector<u8>& f, const void* p, size_t n) {
    const u8* b = static_cast<const u8*>(p);
    f.insert(f.end(), b, b + n);
}
}  // namespace

// Taking the difference of two rounded-down running totals keeps rounding from building up. At
// 32000 Hz and 30 frames a second (fps256 = 7680) the frames get 1066, 1067 and 1067 samples,
// exactly 3200 for three. fps256 must not be zero.
u32 samplesOfFrame(const Movie& m, u32 i) {
    auto upTo = [&](u64 n) { return u32(n * m.frequency * 256 / m.fps256); };
    return upTo(i + 1) - upTo(i);
}

// Full-range conversion with chroma centred on 128, so greys give u = v = 128. Pure red gives y =
// 76, u = 85 and v = 255.5, which the clamp holds at 255; rounding it to 256 would wrap to 0.
void rgbToYuv(u8 r, u8 g, u8 b, u8* y, u8* u, u8* v) {
    auto c = [](double x) { return u8(x < 0 ? 0 : x > 255 ? 255 : std::lround(x)); };
    *y = c(0.299 * r + 0.587 * g + 0.114 * b);
    *u = c(-0.168736 * r - 0.331264 * g + 0.5 * b + 128);
    *v = c(0.5 * r - 0.418688 * g - 0.081312 * b + 128);
}

// Checks and compresses every frame first, then lays out the file. On failure it returns an empty
// vector and sets err; on success err is left untouched.
std::vector<u8> encode(const Movie& m, std::string* err) {
    // One full-size luma plane and two chroma planes of a quarter its size: 640 x 480 needs 460800
    // bytes.
    const u32 planes = u32(m.width) * m.height * 3 / 2;
    auto fail = [&](const char* why) {
        *err = why;
        return std::vector<u8>();
    };
    if (m.width < 16 || m.height < 8 || m.width % 16 || m.height % 8 || m.width > KMOV_MAX_SIDE || m.height > KMOV_MAX_SIDE)
        return fail("picture size: 16 to 1024 wide in 16s, 8 to 1024 high in 8s");
    if (m.frames.empty() || m.frames.size() > KMOV_MAX_FRAMES) return fail("frame count");
    if (m.channels > 2 || m.fps256 == 0 || m.fps256 > 120 * 256) return fail("channels or frame rate");
    if (m.channels && m.audio.size() != m.frames.size()) return fail("one audio packet per frame");
    std::vector<std::vector<u8>> chunks;
    std::vector<u32> flags;
    u32 maxVideo = 0, maxAudio = 0;
    for (size_t i = 0; i < m.frames.size(); i++) {
        if (m.frames[i].size() != planes) return fail("a frame's planes are not width * height * 3 / 2 bytes");
        // Frame 0 is intra in either case, so the difference below has a previous frame to read.
        // An interval of 30 makes frames 0, 30 and 60 intra; 0 makes just the first one intra.
        const bool intra = m.intraEvery == 0 ? i == 0 : i % m.intraEvery == 0;
        std::vector<u8> raw = m.frames[i];
        // Differences wrap modulo 256 and lose nothing: 5 after 250 is stored as 11, and 250 + 11
        // wraps back to 5. The source frame can serve as reference because zlib restores it
        // exactly.
        if (!intra)
            for (u32 k = 0; k < planes; k++) raw[k] = u8(raw[k] - m.frames[i - 1][k]);
        uLongf n = compressBound(planes);
        std::vector<u8> z(n);
        // n goes in as the buffer's capacity and comes out as the packed size, to which the buffer
        // is then trimmed.
        if (compress2(z.data(), &n, raw.data(), planes, 6) != Z_OK) return fail("zlib");
        z.resize(n);
        maxVideo = std::max(maxVideo, u32(n));
        chunks.push_back(std::move(z));
        flags.push_back(intra ? u32(KMOV_INTRA) : 0u);
        if (m.channels) {
            const u32 bytes = u32(m.audio[i].size() * 2);
            // The sample count must divide by the channel count, so a packet cannot end between
            // left and right.
            if (bytes > KMOV_MAX_AUDIO_PACKET || m.audio[i].size() % m.channels) return fail("audio packet size");
            maxAudio = std::max(maxAudio, bytes);
        }
    }
    if (maxVideo > KMOV_MAX_VIDEO_CHUNK) return fail("a frame packs larger than the format allows");
    // Header, frames (video chunk then audio packet), index last.
    std::vector<u8> f(sizeof(MovieHeader), 0);
    std::vector<MovieIndexEntry> index(m.frames.size());
    for (size_t i = 0; i < m.frames.size(); i++) {
        // Offsets count from the start of the file. The audio begins at offset + videoSize, with
        // no padding between the two.
        index[i].offset = u32(f.size());
        index[i].videoSize = u32(chunks[i].size());
        index[i].flags = flags[i];
        put(f, chunks[i].data(), chunks[i].size());
        u32 abytes = 0;
        if (m.channels) {
            for (s16 s : m.audio[i]) {
                // Samples are stored high byte first whatever the host's order.
                const u8 b[2] = {u8(u16(s) >> 8), u8(s)};
                put(f, b, 2);
            }
            abytes = u32(m.audio[i].size() * 2);
        }
        // The size leaves out the padding that brings the next frame to a multiple of 4.
        index[i].audioSize = abytes;
        while (f.size() % 4) f.push_back(0);
    }
    MovieHeader h;
    std::memset(&h, 0, sizeof h);
    h.magic = KMOV_MAGIC;
    h.version = KMOV_VERSION;
    h.audioChannels = m.channels;
    h.width = m.width;
    h.height = m.height;
    h.fps256 = m.fps256;
    h.frameCount = u32(m.frames.size());
    h.audioFrequency = m.frequency;
    // Taken before the index is appended, while fileSize is taken after it; the finished header
    // then replaces the zeroed space at the front.
    h.indexOffset = u32(f.size());
    h.maxVideoChunk = maxVideo;
    h.maxAudioPacket = maxAudio;
    put(f, index.data(), index.size() * sizeof(MovieIndexEntry));
    h.fileSize = u32(f.size());
    std::memcpy(f.data(), &h, sizeof h);
    return f;
}

// Draws "logo" as a turning coloured ring and any other scene name as drifting colour waves. Width
// and height should be even, since the picture is filled in 2 x 2 blocks. The audio uses the
// frequency a new Movie starts with.
Movie generate(const std::string& scene, u16 width, u16 height, u32 frames, u32 fps256, u16 channels) {
    Movie m;
    m.width = width, m.height = height, m.fps256 = fps256, m.channels = channels;
    const u32 cw = width / 2, ch = height / 2;
    for (u32 i = 0; i < frames; i++) {
        std::vector<u8> yuv(size_t(width) * height * 3 / 2);
        u8* Y = yuv.data();
        u8* U = Y + width * height;
        u8* V = U + cw * ch;
        // Time in seconds: frame 30 at fps256 = 7680 is 1.0.
        const double t = double(i) * 256.0 / fps256;
        // The picture in 2 x 2 blocks: one chroma sample each, four luma samples.
        for (u32 by = 0; by < ch; by++)
            for (u32 bx = 0; bx < cw; bx++) {
                int us = 0, vs = 0;
                for (u32 k = 0; k < 4; k++) {
                    // Bit 0 of k picks the column and bit 1 the row of the block.
                    const u32 x = bx * 2 + (k & 1), y = by * 2 + (k >> 1);
                    const double fx = (x + 0.5) / width - 0.5, fy = (y + 0.5) / height - 0.5;
                    double r, g, b;
                    if (scene == "logo") {
                        const double d = std::sqrt(fx * fx + fy * fy), a = std::atan2(fy, fx) + t * 2.0;
                        // Brightness peaks at a quarter of the picture from the centre and falls
                        // to 1/e about 0.056 away. The phases 2.094 and 4.189 below set the
                        // colours a third of a turn apart.
                        const double ring = std::exp(-std::pow((d - 0.25) * 18.0, 2));
                        r = 255 * ring * (0.5 + 0.5 * std::cos(a));
                        g = 255 * ring * (0.5 + 0.5 * std::cos(a + 2.094));
                        b = 255 * ring * (0.5 + 0.5 * std::cos(a + 4.189));
                    } else {
                        const double s = fx * 6.0 + t * 1.5;
                        // The ranges are 28 to 228, 16 to 176 and 70 to 250, so the casts to u8
                        // cannot wrap.
                        r = 128 + 100 * std::sin(s), g = 96 + 80 * std::sin(s + fy * 4.0 + 1.0), b = 160 + 90 * std::cos(s * 0.7);
                    }
                    u8 yy, uu, vv;
                    rgbToYuv(u8(std::lround(r)), u8(std::lround(g)), u8(std::lround(b)), &yy, &uu, &vv);
                    Y[y * width + x] = yy;
                    us += uu, vs += vv;
                }
                // Adding 2 rounds the mean to nearest: a sum of 10 gives 3.
                U[by * cw + bx] = u8((us + 2) / 4);
                V[by * cw + bx] = u8((vs + 2) / 4);
            }
        m.frames.push_back(std::move(yuv));
        if (channels) {
            std::vector<s16> a;
            u64 first = 0;
            // Counting the samples of all earlier frames keeps the tones' phase continuous across
            // packets.
            for (u32 k = 0; k < i; k++) first += samplesOfFrame(m, k);
            const u32 n = samplesOfFrame(m, i);
            for (u32 s = 0; s < n; s++) {
                const double ts = double(first + s) / m.frequency;
                // Fades in over the first quarter second. The two sines reach at most 1.5, so a
                // sample stays within 12000 and fits s16.
                const double env = std::min(1.0, ts * 4.0);
                const double left = std::sin(2 * M_PI * 440.0 * ts) + 0.5 * std::sin(2 * M_PI * 660.0 * ts);
                const double right = std::sin(2 * M_PI * 554.37 * ts) + 0.5 * std::sin(2 * M_PI * 880.0 * ts);
                a.push_back(s16(std::lround(8000 * env * left)));
                if (channels == 2) a.push_back(s16(std::lround(8000 * env * right)));
            }
            m.audio.push_back(std::move(a));
        }
    }
    return m;
}

}  // namespace moviebuild
