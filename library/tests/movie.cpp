// Movie playback: the container read by hand-laid bytes, decoded frames against the encoder's
// input, broken files, the streaming reader's window and end, and the player in virtual time:
// a silent movie to its end, a stereo movie's sound in the output, the HOME menu's pause.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/dvdControl.h"
#include "library/klv_work.h"
#include "library/movie.h"
#include "library/tests/game_run.h"
#include "library/tests/lib_testing.h"
#include "platform/ax/ax_host.h"
#include "platform/dvd/dvd_host.h"
#include "platform/host/present.h"
#include "platform/movie/movie.h"
#include "platform/movie/movie_data.h"
#include "platform/vi/vi.h"
#include "tools/lib/movie_build.h"

namespace fs = std::filesystem;

namespace {

// The static initialiser runs once, so every test in this program shares one folder and a later
// call can't wipe files already written. The movie subfolder is made here because writeMovie puts
// its files there and an ofstream doesn't create folders.
fs::path dir() {
    static fs::path d = [] {
        fs::path p = gametest::freshDir("movie_test");
        fs::create_directories(p / "movie");
        return p;
    }();
    return d;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and a
// following open sees the whole file. A failed write isn't reported here; it shows up later as a
// failed open.
void writeFile(const std::string& name, const std::vector<u8>& bytes) {
    std::ofstream(dir() / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Runs its set-up once per program, however many tests call it. The disc root is set to dir(), so
// a file written as "movie/silent.mo" can be played under that same name.
void start() {
    static bool up = false;
    if (!up) {
        libtest::start2D();
        VIInit();
        DVDHostSetRoot(dir().string());
        up = true;
    }
}

// ---- the middleware over bytes in memory --------------------------------------------------------
struct MemFile {
    std::vector<u8> bytes;
    // Byte offset of the next read. It may lie past the end of bytes, since the seek callback
    // stores what it is given.
    u32 pos = 0;
};
// The callbacks below work on this one object whatever handle they get, so only one in-memory
// movie can be open at a time.
MemFile g_mem;
std::string g_log;

// The open callback ignores the file name and fails only for an empty buffer. Otherwise the
// address of g_mem serves as the handle, so nothing has to be freed on close.
const MOMediumControlBlock kMemMedium = {
    [](void*, const void*) -> void* { return g_mem.bytes.empty() ? nullptr : &g_mem; },
    [](void*) -> s32 { return 3; },
    [](void*) {},
    [](void*) -> u32 { return u32(g_mem.bytes.size()); },
    [](void*) -> u32 { return g_mem.pos; },
    [](void*, u32 p) -> s32 {
        g_mem.pos = p;
        return 0;
    },
    [](void*, void* dst, u32 n) -> u32 {
        // The comparison comes before the subtraction because both are unsigned: position 100 in a
        // 40-byte file would otherwise wrap to nearly 4 GiB left. With it, such a read returns 0
        // bytes.
        const u32 left = g_mem.pos < g_mem.bytes.size() ? u32(g_mem.bytes.size()) - g_mem.pos : 0;
        n = n < left ? n : left;
        std::memcpy(dst, g_mem.bytes.data() + g_mem.pos, n);
        g_mem.pos += n;
        return n;
    },
};
const MODebugFuncs kLog = {[](MOInstance*, const char* t) { g_log += std::string(t) + "\n"; }, nullptr};

// Restarts the middleware for each movie, then fills g_mem before MOOpen, because opening already
// reads through the callbacks. The open result goes to the caller unchecked, since some tests
// expect a refusal. The instance exists either way and must be handed to closeMem.
MOInstance* openMem(const std::vector<u8>& bytes, MOResult* res) {
    start();
    MOUninit();
    MOInit(klvGetAllocator(0));
    g_mem = MemFile{bytes, 0};
    g_log.clear();
    MOInstance* in = nullptr;
    EXPECT_EQ(MOCreateInstance(&in, &kMemMedium, &kLog), MO_RESULT_OK);
    *res = MOOpen(in, "mem");
    return in;
}

void closeMem(MOInstance* in) {
    MOClose(in);
    MODestroyInstance(in);
}

// One plane as 8 x 4 I8 tiles, the way the graphics processor reads it.
std::vector<u8> tiled(const u8* p, u32 w, u32 h) {
    std::vector<u8> out;
    // Walks tile rows, then tiles, then the four lines of a tile. For a 16 x 8 plane the output is
    // four 32-byte tiles: the second starts with source byte 8, the third with byte 64. The width
    // must be a multiple of 8 and the height of 4, or the copy reads outside the plane.
    for (u32 ty = 0; ty < h; ty += 4)
        for (u32 tx = 0; tx < w; tx += 8)
            for (u32 r = 0; r < 4; r++) out.insert(out.end(), p + (ty + r) * w + tx, p + (ty + r) * w + tx + 8);
    return out;
}

// Stores the highest byte first: 7680 becomes 00 00 1E 00. The four bytes must already exist in
// the vector, as nothing is grown here.
void put32(std::vector<u8>& f, size_t at, u32 v) {
    for (int i = 0; i < 4; i++) f[at + i] = u8(v >> (24 - 8 * i));
}

// A 16 x 8 one-frame stereo movie laid out by the format's tables, byte by byte.
TEST(MovieFile, HandLaidContainer) {
    // 192 bytes: 128 of Y, then 32 of U and 32 of V at half size both ways. That gives the plane
    // offsets 128 and 160 used in the checks.
    std::vector<u8> planes(16 * 8 * 3 / 2);
    // Multiplying by an odd number modulo 256 gives 192 different values, so a swapped tile or
    // plane can't compare equal by chance.
    for (size_t i = 0; i < planes.size(); i++) planes[i] = u8(i * 7);
    // compressBound gives the worst case. compress then lowers zn to the real length, and the
    // resize trims the buffer so that the stored size matches the data exactly.
    uLongf zn = compressBound(uLong(planes.size()));
    std::vector<u8> z(zn);
    compress(z.data(), &zn, planes.data(), uLong(planes.size()));
    z.resize(zn);
    const u8 audio[8] = {0x12, 0x34, 0xFF, 0xFE, 0x00, 0x01, 0x80, 0x00};  // two stereo frames
    std::vector<u8> f(64, 0);
    // The layout is a 64-byte header, the packed picture, its audio, then one 16-byte index entry.
    // The offsets are computed because the packed length isn't known beforehand.
    const u32 frameAt = 64, indexAt = u32(64 + z.size() + sizeof audio);
    f.insert(f.end(), z.begin(), z.end());
    f.insert(f.end(), audio, audio + 8);
    f.resize(indexAt + 16, 0);
    // After the magic come 16-bit big-endian values; the last three are 2 channels, width 16 and
    // height 8.
    const u8 head[12] = {'K', 'M', 'O', 'V', 0, 1, 0, 2, 0, 16, 0, 8};
    std::memcpy(f.data(), head, sizeof head);
    put32(f, 12, 30 * 256);  // fps256
    put32(f, 16, 1);         // frames
    put32(f, 20, 32000);
    put32(f, 24, indexAt);
    put32(f, 28, u32(f.size()));
    put32(f, 32, u32(z.size()));
    put32(f, 36, 8);
    // An index entry is four words: the frame's offset, its video size, its audio size, and a flag
    // that is 1 for an intra frame.
    put32(f, indexAt, frameAt);
    put32(f, indexAt + 4, u32(z.size()));
    put32(f, indexAt + 8, 8);
    put32(f, indexAt + 12, 1);
    MOResult r;
    MOInstance* in = openMem(f, &r);
    ASSERT_EQ(r, MO_RESULT_OK) << g_log;
    EXPECT_EQ(MOGetVideoWidth(in), 16u);
    EXPECT_EQ(MOGetVideoHeight(in), 8u);
    EXPECT_EQ(MOGetAudioChannels(in), 2u);
    EXPECT_EQ(MOGetVideoFps256(in), 7680u);
    EXPECT_EQ(MOGetDecodedFrameNumber(in), MO_NO_FRAME);
    ASSERT_EQ(MODecode(in), MO_DECODE_FRAME);
    std::vector<u8> y(16 * 8), u(8 * 4), v(8 * 4);
    void* const bufs[3] = {y.data(), u.data(), v.data()};
    const u32 strides[3] = {16, 8, 8};
    ASSERT_EQ(MOGetYUVImage(in, bufs, strides), MO_RESULT_OK);
    EXPECT_EQ(y, tiled(planes.data(), 16, 8));
    EXPECT_EQ(u, tiled(planes.data() + 128, 8, 4));
    EXPECT_EQ(v, tiled(planes.data() + 160, 8, 4));
    ASSERT_EQ(MOGetNextAudioPacketSize(in), 8u);
    u8 got[8];
    ASSERT_EQ(MOGetAudioPacket(in, got, 8), MO_RESULT_OK);
    EXPECT_EQ(0, std::memcmp(got, audio, 8));
    EXPECT_EQ(MODecode(in), MO_DECODE_END);
    closeMem(in);
}

// With the default spacing, intra frames are 0, 5, 10 and so on. The jump test relies on this:
// frame 5 is a valid target and frame 6 isn't.
moviebuild::Movie sample(u32 frames, u16 channels, u32 intraEvery = 5) {
    moviebuild::Movie m = moviebuild::generate("title", 64, 48, frames, 30 * 256, channels);
    m.intraEvery = intraEvery;
    return m;
}

// Every frame decodes to the encoder's input exactly; a jump back to an intra frame decodes the
// same pictures again.
TEST(MovieFile, FramesEqualTheEncodersInputAndIntraJumps) {
    const moviebuild::Movie m = sample(12, 2);
    std::string err;
    MOResult r;
    MOInstance* in = openMem(moviebuild::encode(m, &err), &r);
    ASSERT_EQ(r, MO_RESULT_OK) << g_log;
    std::vector<u8> y(64 * 48), u(32 * 24), v(32 * 24);
    void* const bufs[3] = {y.data(), u.data(), v.data()};
    const u32 strides[3] = {64, 32, 32};
    // Decodes the next frame in sequence, so callers must pass the number the decoder has reached.
    // An ASSERT here leaves only the lambda, and the calling loop goes on.
    auto expectFrame = [&](u32 i) {
        ASSERT_EQ(MODecode(in), MO_DECODE_FRAME);
        EXPECT_EQ(MOGetDecodedFrameNumber(in), i);
        ASSERT_EQ(MOGetYUVImage(in, bufs, strides), MO_RESULT_OK);
        const u8* p = m.frames[i].data();
        EXPECT_EQ(y, tiled(p, 64, 48)) << "frame " << i;
        EXPECT_EQ(u, tiled(p + 64 * 48, 32, 24)) << "frame " << i;
        EXPECT_EQ(v, tiled(p + 64 * 48 + 32 * 24, 32, 24)) << "frame " << i;
        std::vector<u8> a(MOGetNextAudioPacketSize(in));
        // The encoder's audio counts 16-bit samples while the packet size counts bytes, hence the
        // factor of two. The packet holds the high byte first, which is why the first sample is
        // put together by hand below.
        EXPECT_EQ(a.size(), m.audio[i].size() * 2);
        MOGetAudioPacket(in, a.data(), u32(a.size()));
        EXPECT_EQ(s16(a[0] << 8 | a[1]), m.audio[i][0]);
    };
    for (u32 i = 0; i < 12; i++) expectFrame(i);
    EXPECT_EQ(MODecode(in), MO_DECODE_END);
    EXPECT_EQ(MOGetPreviousIntraFrameNumber(in, 8), 5u);
    // The jump is made after the decoder has reported the end, so it also shows that a finished
    // movie can be resumed. The next decode yields frame 5 itself.
    EXPECT_EQ(MOGoToIFrame(in, 5), MO_RESULT_OK);
    for (u32 i = 5; i < 8; i++) expectFrame(i);
    EXPECT_NE(MOGoToIFrame(in, 6), MO_RESULT_OK);  // not an intra frame
    // A skipped picture is not handed out.
    ASSERT_EQ(MODecode(in), MO_DECODE_FRAME);
    MOSkipImage(in);
    EXPECT_EQ(MOGetYUVImage(in, bufs, strides), MO_RESULT_NO_VALID_IMAGE);
    closeMem(in);
}

// Headers, indexes and frames that leave the file are refused at the open, saying why.
TEST(MovieFile, BrokenFilesAreRefused) {
    std::string err;
    const std::vector<u8> good = moviebuild::encode(sample(4, 2), &err);
    // Reads the index offset from the encoded header, so the cases below hit the right entry
    // whatever size the packed frames have.
    const u32 index = u32(good[24]) << 24 | u32(good[25]) << 16 | u32(good[26]) << 8 | good[27];
    struct Case {
        const char* name;
        void (*spoil)(std::vector<u8>& f, u32 index);
        const char* why;
    };
    // Each case alters one field and leaves the rest valid. Adding 1 to byte 29 raises the
    // big-endian file size by 65536; a count of 200 needs 200 * 16 = 3200 index bytes; i + 16 is
    // the second entry's offset. The third column is text that must appear in the log, so a
    // refusal for another reason fails the test.
    const Case cases[] = {
        {"magic", [](std::vector<u8>& f, u32) { f[0] = 'X'; }, "magic"},
        {"file size past the end", [](std::vector<u8>& f, u32) { f[29] += 1; }, "file size beyond the file"},
        {"frame count past the index", [](std::vector<u8>& f, u32) { f[19] = 200; }, "index leaves the file"},
        {"index offset past the end", [](std::vector<u8>& f, u32) { f[24] = 0x7F; }, "index leaves the file"},
        {"frame offset past the end", [](std::vector<u8>& f, u32 i) { f[i + 16] = 0x7F; }, "frame leaves the file"},
        {"video size past the end", [](std::vector<u8>& f, u32 i) { f[i + 4] = 0x10; }, "frame"},
        {"odd audio packet", [](std::vector<u8>& f, u32 i) { f[i + 11] -= 1; }, "audio packet size"},
        {"first frame not intra", [](std::vector<u8>& f, u32 i) { f[i + 15] = 0; }, "intra"},
        {"odd width", [](std::vector<u8>& f, u32) { f[9] = 65; }, "picture size"},
        {"cut short", [](std::vector<u8>& f, u32) { f.resize(40); }, "shorter than its header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> f = good;
        c.spoil(f, index);
        MOResult r;
        MOInstance* in = openMem(f, &r);
        EXPECT_EQ(r, MO_RESULT_OPEN_FAILED);
        EXPECT_NE(g_log.find(c.why), std::string::npos) << g_log;
        EXPECT_EQ(MODecode(in), MO_RESULT_NOT_OPENED);
        closeMem(in);
    }
    // A frame whose packed bytes are damaged ends the movie there.
    std::vector<u8> f = good;
    // Flips a byte inside the first frame's packed data. The header and index stay valid, so the
    // open succeeds and the damage is found only when decoding.
    f[64 + 10] ^= 0xFF;
    MOResult r;
    MOInstance* in = openMem(f, &r);
    ASSERT_EQ(r, MO_RESULT_OK);
    EXPECT_EQ(MODecode(in), MO_DECODE_END);
    EXPECT_NE(g_log.find("the movie ends"), std::string::npos);
    closeMem(in);
}

// ---- the streaming reader -------------------------------------------------------------------------
TEST(MovieReader, WindowSeekEndAndClose) {
    start();
    DvdSetMEMAllocator(klvGetAllocator2(0));
    // The odd 77 bytes make the last part of the file a short one.
    std::vector<u8> bytes(300 * 1024 + 77);
    // i * 31 alone repeats every 256 bytes. Adding i >> 9 changes the pattern every 512 bytes, so
    // data from a wrong block of the file doesn't pass for the right one.
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = u8(i * 31 + (i >> 9));
    writeFile("stream.bin", bytes);
    void* c = dvdControlOpen(nullptr, "stream.bin");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(dvdControlGetSize(c), bytes.size());
    OSSleepMilliseconds(200);  // the rest of the file arrives
    std::vector<u8> got(100000);
    ASSERT_EQ(dvdControlRead(c, got.data(), 100000), 100000u);
    EXPECT_EQ(0, std::memcmp(got.data(), bytes.data(), 100000));
    {
        SCOPED_TRACE("a seek inside the buffered window reads nothing from the disc");
        // Taken after the wait above, when read-ahead has settled; otherwise the count could still
        // rise without the seek causing it.
        const u64 reads = DVDHostReadCount();
        EXPECT_EQ(dvdControlSeek(c, 250000), 0);
        EXPECT_EQ(dvdControlTell(c), 250000u);
        // Gives a read started by the seek time to show in the count.
        OSSleepMilliseconds(50);
        EXPECT_EQ(DVDHostReadCount(), reads);
        ASSERT_EQ(dvdControlRead(c, got.data(), 1000), 1000u);
        EXPECT_EQ(0, std::memcmp(got.data(), bytes.data() + 250000, 1000));
    }
    {
        SCOPED_TRACE("a seek behind the window reads from the disc again");
        const u64 reads = DVDHostReadCount();
        EXPECT_EQ(dvdControlSeek(c, 1000), 0);
        EXPECT_GT(DVDHostReadCount(), reads);
        ASSERT_EQ(dvdControlRead(c, got.data(), 5000), 5000u);
        EXPECT_EQ(0, std::memcmp(got.data(), bytes.data() + 1000, 5000));
    }
    {
        SCOPED_TRACE("reading past the end returns what there was");
        EXPECT_EQ(dvdControlSeek(c, u32(bytes.size()) - 10), 0);
        EXPECT_EQ(dvdControlRead(c, got.data(), 100), 10u);
        EXPECT_EQ(0, std::memcmp(got.data(), bytes.data() + bytes.size() - 10, 10));
    }
    dvdControlClose(c);
    // Closed with a read in flight: the read finishes first (nothing writes into freed buffers).
    c = dvdControlOpen(nullptr, "stream.bin");
    ASSERT_NE(c, nullptr);
    dvdControlRead(c, got.data(), 50000);
    dvdControlClose(c);
    // Keeps the program running for a while, so a read completing after the close would happen
    // during this test.
    OSSleepMilliseconds(50);
    EXPECT_EQ(dvdControlOpen(nullptr, "missing.bin"), nullptr);
}

// ---- the player ----------------------------------------------------------------------------------
// One frame of the game as far as movies go: the per-frame call, the picture, the retrace.
void frame() {
    Movie_Exec();
    if (klvwk.post_eff_hook) klvwk.post_eff_hook();
    VIWaitForRetrace();
}

// An ASSERT in a helper returns only from the helper, so the calling test carries on and fails
// again at playback.
void writeMovie(const std::string& name, const moviebuild::Movie& m) {
    std::string err;
    const std::vector<u8> f = moviebuild::encode(m, &err);
    ASSERT_FALSE(f.empty()) << err;
    writeFile("movie/" + name, f);
}

TEST(MoviePlayer, SilentMovieToItsEnd) {
    start();
    writeMovie("silent.mo", moviebuild::generate("logo", 64, 48, 30, 30 * 256, 0));
    ASSERT_EQ(Movie_Init(), 1);
    Movie_Play("movie/silent.mo");
    EXPECT_TRUE(Movie_IsPlay());
    u32 last = 0;
    bool reached = false;
    int f = 0, endFrame = -1;
    // The limit of 200 ends the loop if the player doesn't stop by itself; the range check on f
    // then fails.
    for (; f < 200 && Movie_IsPlay(); f++) {
        frame();
        u32 n;
        if (Movie_GetFrame(&n)) {
            // Numbers may repeat, as a picture stays up for two retraces, but they must not go
            // back.
            EXPECT_GE(n, last);
            last = n;
            reached = reached || n == 29;
        }
        if (last >= 29 && endFrame < 0) endFrame = f;
    }
    EXPECT_TRUE(reached);
    EXPECT_FALSE(Movie_IsPlay());
    // Opened in the first frame, set up in the second, 30 frames over 60 retraces, and stopped the
    // frame after the last picture's time.
    EXPECT_GE(f, 61);
    EXPECT_LE(f, 65);
    EXPECT_LE(f - endFrame, 6);
    EXPECT_EQ(klvwk.post_eff_hook, nullptr);
    // A missing file must return the player to idle within a few frames and still leave it fit for
    // a normal clean-up.
    Movie_Play("movie/missing.mo");
    frame();
    frame();
    frame();
    EXPECT_FALSE(Movie_IsPlay());
    EXPECT_EQ(Movie_Cleanup(), 1);
}

// The stereo movie's packets replace the output while it plays; the HOME menu pauses picture and
// sound, and it goes on from the frame it stopped at.
TEST(MoviePlayer, StereoSoundReachesTheOutputAndHomePauses) {
    start();
    const moviebuild::Movie m = moviebuild::generate("title", 64, 48, 40, 30 * 256, 2);
    writeMovie("stereo.mo", m);
    const fs::path wav = dir() / "out.wav";
    // Capture starts before the movie does, so the first packets are in the file too.
    AXHostBeginCapture();
    ASSERT_TRUE(AXHostOpenWav(wav.string()));
    ASSERT_EQ(Movie_Init(), 1);
    Movie_Play("movie/stereo.mo");
    for (int f = 0; f < 30; f++) frame();
    ASSERT_TRUE(Movie_IsPlay());
    u32 before;
    ASSERT_TRUE(Movie_GetFrame(&before));
    klvwk.pause_a |= 0x4;
    // The pause may take effect a little late, so the picture may move on by up to two here. After
    // these 20 frames it must stand still exactly, which the next ten check.
    for (int f = 0; f < 20; f++) frame();
    u32 paused;
    Movie_GetFrame(&paused);
    EXPECT_LE(paused, before + 2);
    for (int f = 0; f < 10; f++) frame();
    u32 still;
    Movie_GetFrame(&still);
    EXPECT_EQ(still, paused);
    klvwk.pause_a &= ~0x4;
    for (int f = 0; f < 6; f++) frame();
    u32 after;
    Movie_GetFrame(&after);
    EXPECT_GT(after, paused);
    // Six retraces are about three pictures. The 30 paused ones would have been 15 more, so this
    // bound shows that paused time isn't skipped over on resuming.
    EXPECT_LE(after, paused + 5);
    for (int f = 0; f < 200 && Movie_IsPlay(); f++) frame();
    EXPECT_FALSE(Movie_IsPlay());
    // The sinks are closed before the file is read back, so that the WAV is complete.
    AXHostCloseSinks();
    Movie_Cleanup();
    // The packets appear in the output in order: frame 1's first samples follow frame 0's.
    std::ifstream in(wav, std::ios::binary);
    std::vector<u8> w((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(w.size(), 44u);
    std::vector<s16> out((w.size() - 44) / 2);
    std::memcpy(out.data(), w.data() + 44, out.size() * 2);
    // Returns the index in out where the first 64 samples of a packet match, or size_t(-1). It
    // steps by two to stay on the left channel of the interleaved stereo.
    auto find = [&](const std::vector<s16>& pkt, size_t from) {
        for (size_t i = from; i + 64 <= out.size(); i += 2)
            if (std::equal(pkt.begin(), pkt.begin() + 64, out.begin() + i)) return i;
        return size_t(-1);
    };
    const size_t at0 = find(m.audio[10], 0);
    ASSERT_NE(at0, size_t(-1));
    // Both positions and packet sizes count samples of both channels, so packet 11 must start
    // exactly where packet 10 ends, with no gap or overlap.
    EXPECT_EQ(find(m.audio[11], at0), at0 + m.audio[10].size());
    // Silence while paused: a stretch of zeros longer than a frame's packet after it started.
    size_t run = 0, longest = 0;
    for (size_t i = at0; i < out.size(); i++) {
        run = out[i] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // 32000 / 30 is 1066 in whole numbers, times two channels and five pictures: 10660 samples.
    // The pause of 30 retraces is about half a second, or 32000 samples, well above that.
    EXPECT_GT(longest, size_t(32000 / 30 * 2 * 5));
}

// A still picture drawn over the screen: colours as the full-range conversion of its planes gives
// them, and a screenshot to look at.
TEST(MoviePlayer, PictureDrawnOverTheScreen) {
    start();
    moviebuild::Movie m = moviebuild::generate("title", 320, 240, 1, 30 * 256, 0);
    // Eight equal pictures keep the movie playing long enough to be drawn, and the expected
    // colours hold whichever of them is showing.
    for (int i = 0; i < 7; i++) m.frames.push_back(m.frames[0]);
    writeMovie("pic.mo", m);
    ASSERT_EQ(Movie_Init(), 1);
    Movie_SetDrawArea(0, 0, 640, 456);
    Movie_Play("movie/pic.mo");
    u32 n = 0;
    for (int f = 0; f < 12 && !(Movie_GetFrame(&n) && n >= 3); f++) frame();
    ASSERT_TRUE(Movie_IsPlay());
    klvBeforeRender();
    // Clears the frame buffer first, so the colours checked can only come from Movie_Draw.
    for (int y = 0; y < 456; y++)
        for (int x = 0; x < 640; x++) GXHostSetEfbColor(x, y, 0);
    Movie_Draw();
    const u8* p = m.frames[0].data();
    auto expectNear = [&](int sx, int sy) {
        // The picture's texel under the screen pixel (2 screen pixels a texel across, 1.9 down).
        const int px = sx * 320 / 640, py = sy * 240 / 456;
        const double Y = p[py * 320 + px], U = p[320 * 240 + (py / 2) * 160 + px / 2] - 128.0,
                     V = p[320 * 240 + 160 * 120 + (py / 2) * 160 + px / 2] - 128.0;
        const double want[3] = {Y + 1.402 * V, Y - 0.344136 * U - 0.714136 * V, Y + 1.772 * U};
        const u32 c = GXHostGetEfbColor(sx, sy);
        // The red channel is in the top byte, followed by green and blue; the lowest byte isn't
        // compared.
        const int got[3] = {int(c >> 24), int(c >> 16 & 255), int(c >> 8 & 255)};
        for (int k = 0; k < 3; k++) {
            // Strong colours leave the byte range, for example Y 250 with V 40 gives a red of
            // about 306, so the expected value is clamped as the output is.
            const double w = want[k] < 0 ? 0 : want[k] > 255 ? 255 : want[k];
            EXPECT_NEAR(got[k], w, 8.0) << "pixel (" << sx << ", " << sy << ") channel " << k;
        }
    };
    for (int sy : {40, 228, 400})
        for (int sx : {50, 320, 600}) expectNear(sx, sy);
    int w, h;
    std::vector<u8> rgb = libtest::renderRGB(w, h);
    const fs::path shot = dir() / "movie_frame.png";
    hostWritePng(shot.string(), rgb.data(), u32(w), u32(h));
    std::printf("movie picture: %s\n", shot.c_str());
    Movie_Stop();
    EXPECT_FALSE(Movie_IsPlay());
    Movie_Cleanup();
}

}  // namespace
