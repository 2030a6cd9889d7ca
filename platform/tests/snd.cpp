// Sound library stand-in: the archive layout, refusals of broken archives, the mixer's samples,
// fades, pauses, priorities, streams and the sound heap's levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ax/ax_host.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_host.h"
#include "platform/nw4r/snd/snd.h"
#include "platform/nw4r/snd/snd_host.h"

using namespace nw4r::snd;

namespace {

// Builds a small sound archive byte by byte, serves it from a temporary folder as the disc, and
// checks how it is loaded, refused, mixed and logged. Bytes appends big-endian fields,
// tinyArchive() lays out the file with them, and the fixture's open() writes it, loads its tables
// and sets up the player. Tests then start sounds through handles and move time on with render(),
// which returns samples, or AXHostRetrace(), which advances by microseconds. A wave in a group
// needs a created heap and a loaded group before it can start; the stream needs neither, but needs
// a player update before it is heard.
struct Bytes {
    std::vector<u8> v;
    // Highest byte first: the shifts run 24, 16, 8, 0, so 176 becomes 00 00 00 B0. Returning the
    // object lets fields be chained in file order.
    Bytes& w32(u32 x) {
        for (int i = 3; i >= 0; i--) v.push_back(u8(x >> (8 * i)));
        return *this;
    }
    Bytes& w16(u16 x) {
        v.push_back(u8(x >> 8));
        v.push_back(u8(x));
        return *this;
    }
    Bytes& b(std::initializer_list<u8> l) {
        v.insert(v.end(), l);
        return *this;
    }
    // The + 1 copies the terminating zero as well, so "SE_A" takes five bytes; the label offsets
    // in tinyArchive() count on it.
    Bytes& s(const char* t) {
        v.insert(v.end(), t, t + std::strlen(t) + 1);
        return *this;
    }
};

// A hand-laid archive: group "G"; "SE_A" a 4-frame mono wave in G (priority 10); "ST_B" a looping
// 2-frame stereo stream (priority 20).
std::vector<u8> tinyArchive() {
    // Three blocks follow a 36-byte preamble without gaps: header at 36 for 96 bytes, labels at
    // 132 for 28, data at 160 for 16, ending at 176. The header's 96 bytes are 12 of counts, two
    // sounds of 16, one group of 12 and two waves of 20. Sizes and offsets are written by hand, so
    // a changed field means changing them and the offsets in the refusal test.
    Bytes a;
    a.b({'K', 'S', 'A', 'R'}).w16(1).w16(0).w32(176);
    a.w32(36).w32(96).w32(132).w32(28).w32(160).w32(16);
    // header: counts
    a.w32(2).w32(1).w32(2);
    // sounds: label, type, priority, volume, flags, wave, loop start
    a.w32(1).b({3, 10, 127, 0}).w32(0).w32(0);
    a.w32(2).b({2, 20, 127, 1}).w32(1).w32(0);
    // group: label, data offset, size
    a.w32(0).w32(0).w32(8);
    // waves: group, offset, frames, channels, format, rate
    a.w32(0).w32(0).w32(4).w16(1).w16(0).w32(32000);
    // 0xFFFFFFFF puts this wave in no group, which is why the stream can start without LoadGroup.
    // Its data begins at 8, after the group's 8 bytes, and two stereo frames of 16-bit samples
    // fill the remaining 8.
    a.w32(0xFFFFFFFF).w32(8).w32(2).w16(2).w16(0).w32(32000);
    // labels
    a.w32(3).w32(16).w32(18).w32(23).s("G").s("SE_A").s("ST_B");
    // data
    a.w16(0x1000).w16(0x2000).w16(0x3000).w16(0x4000);
    // Stereo samples alternate left and right: the first frame is 0x0100 and 0x0200, the second
    // 0x0300 and 0x0400.
    a.w16(0x0100).w16(0x0200).w16(0x0300).w16(0x0400);
    EXPECT_EQ(a.v.size(), 176u);
    return a.v;
}

class SndTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/sndtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        DVDHostSetRoot(root);
        DVDHostSetLatency(0);
        DVDInit();
        AXHostReset();
        SndHostReset();
        SoundSystem::InitSoundSystem(2, 1);
    }
    void TearDown() override {
        // Shut down here, while the buffers given to Setup still exist: members are destroyed in
        // reverse order, so mem and strm go before player does.
        player.Shutdown();
        SndHostReset();
        std::system(("rm -rf " + root).c_str());
    }
    void put(const std::string& name, const std::vector<u8>& d) {
        std::ofstream(root + "/" + name, std::ios::binary).write((const char*)d.data(), d.size());
    }
    // Opens, loads header and labels and sets up the player; false where the archive is refused.
    bool open(const std::vector<u8>& d) {
        put("a.brsar", d);
        if (!arc.Open("/a.brsar")) return false;
        // Each buffer is sized by asking the archive or player first, then kept in the fixture
        // because it must outlive this call. assign() may move or overwrite a buffer from an
        // earlier open, so the loops that reopen archives shut the player down beforehand.
        hdr.assign(arc.GetHeaderSize(), 0);
        lbl.assign(arc.GetLabelStringDataSize(), 0);
        if (!arc.LoadHeader(hdr.data(), u32(hdr.size()))) return false;
        if (!arc.LoadLabelStringData(lbl.data(), u32(lbl.size()))) return false;
        mem.assign(player.GetRequiredMemSize(&arc), 0);
        strm.assign(player.GetRequiredStrmBufferSize(&arc), 0);
        return player.Setup(&arc, mem.data(), u32(mem.size()), strm.data(), u32(strm.size()));
    }
    std::vector<s16> render(u32 frames) {
        // Two samples per frame, left then right, so render(6) returns 12 values. Rendering also
        // moves the playing sounds on.
        std::vector<s16> out(frames * 2);
        AXHostRender(frames, out.data());
        return out;
    }
    std::string root;
    DvdSoundArchive arc;
    SoundArchivePlayer player;
    std::vector<u8> hdr, lbl, mem, strm;
    std::vector<u8> heapMem = std::vector<u8>(4096);
    SoundHeap heap;
};

TEST_F(SndTest, HandLaidArchiveReadsLabelsGroupsAndMixesItsWaves) {
    ASSERT_TRUE(open(tinyArchive()));
    EXPECT_EQ(arc.ConvertLabelStringToSoundId("SE_A"), 0u);
    EXPECT_EQ(arc.ConvertLabelStringToSoundId("ST_B"), 1u);
    // "G" exists as a label but names a group, so the lookup for sounds must not find it.
    EXPECT_EQ(arc.ConvertLabelStringToSoundId("G"), SoundArchive::INVALID_ID);
    EXPECT_EQ(arc.ConvertLabelStringToGroupId("G"), 0u);
    EXPECT_EQ(arc.GetSoundType(1), SoundArchive::SOUND_TYPE_STRM);

    SoundHandle h;
    EXPECT_EQ(player.StartSound(&h, 0u), SoundStartable::START_ERR_NOT_DATA_LOADED);
    ASSERT_TRUE(heap.Create(heapMem.data(), u32(heapMem.size())));
    ASSERT_TRUE(player.LoadGroup("G", &heap));
    ASSERT_EQ(player.StartSound(&h, "SE_A"), SoundStartable::START_SUCCESS);
    EXPECT_TRUE(h.IsPrepared());
    std::vector<s16> o = render(6);
    // The mono wave goes equally to both sides. Six frames are asked of a four-frame wave to see
    // the silence after its end.
    EXPECT_EQ(o, (std::vector<s16>{0x1000, 0x1000, 0x2000, 0x2000, 0x3000, 0x3000, 0x4000, 0x4000, 0, 0, 0, 0}));
    EXPECT_FALSE(h.IsAttachedSound());  // ended: the handle empties

    // Pan hard left with half volume.
    ASSERT_EQ(player.StartSound(&h, 0u), SoundStartable::START_SUCCESS);
    h.SetPan(-1.0f);
    h.SetVolume(0.5f);
    o = render(2);
    // Half volume turns 0x1000 into 0x0800 and 0x2000 into 0x1000; the pan leaves nothing on the
    // right.
    EXPECT_EQ(o, (std::vector<s16>{0x0800, 0, 0x1000, 0}));
    // Two of its four frames are still to play and would mix into the stream's samples below.
    h.Stop(0);

    // The stream is prepared by the player's next update, then loops its two stereo frames.
    SoundHandle s;
    ASSERT_EQ(player.StartSound(&s, 1u), SoundStartable::START_SUCCESS);
    EXPECT_FALSE(s.IsPrepared());
    EXPECT_EQ(render(2), (std::vector<s16>{0, 0, 0, 0}));
    player.Update();
    EXPECT_TRUE(s.IsPrepared());
    EXPECT_EQ(render(2), (std::vector<s16>{0x100, 0x200, 0x300, 0x400}));
    EXPECT_EQ(player.GetFreeStrmSoundCount(), SoundArchivePlayer::STREAM_SOUNDS - 1);
}

// A retrace nobody hears (no device, no WAV file) mixes no samples, yet every sound moves on as in a
// heard mix of as many frames: a one-shot ends and frees its handle, a stream stands where it would.
TEST_F(SndTest, UnheardRetracesMoveSoundsOnAsAHeardMixWould) {
    struct After {
        // The defaults are the opposite of what is expected at the end, so an entry that was never
        // filled in cannot pass.
        bool oneShot = true, stream = false;
        u64 frames = 0;
        std::vector<s16> next;
    } got[2];
    // The unheard pass must come first: the heard pass renders exactly the number of frames it
    // counted.
    for (int heard = 0; heard < 2; heard++) {
        SCOPED_TRACE(heard ? "heard" : "unheard");
        player.Shutdown();
        SndHostReset();
        AXHostReset();
        SoundSystem::InitSoundSystem(2, 1);
        ASSERT_TRUE(open(tinyArchive()));
        SoundHeap h;
        ASSERT_TRUE(h.Create(heapMem.data(), u32(heapMem.size())));
        ASSERT_TRUE(player.LoadGroup("G", &h));
        SoundHandle a, b;
        ASSERT_EQ(player.StartSound(&a, "SE_A"), SoundStartable::START_SUCCESS);
        ASSERT_EQ(player.StartSound(&b, "ST_B"), SoundStartable::START_SUCCESS);
        // Steps of a fraction of a frame: the ends fall between frames.
        a.SetPitch(0.37f);
        // At these steps the four-frame one-shot lasts about 11 output frames, far less than a
        // retrace. The stream covers about 687.57 source frames in 533, which leaves it some 1.57
        // frames into its two-frame loop.
        b.SetPitch(1.29f);
        player.Update();
        if (heard) {
            render(u32(got[0].frames));
        } else {
            AXHostRetrace(16683);
        }
        got[heard].oneShot = a.IsAttachedSound();
        got[heard].stream = b.IsAttachedSound();
        got[heard].frames = AXHostFramesRendered();
        // Five more frames reveal where the stream stands, fraction included, which the handle
        // alone would not show.
        got[heard].next = render(5);
        b.Stop(0);
        player.Update();
        h.Destroy();
    }
    EXPECT_EQ(got[0].frames, 533u);
    EXPECT_EQ(got[1].frames, got[0].frames);
    EXPECT_FALSE(got[0].oneShot);
    EXPECT_TRUE(got[0].stream);
    EXPECT_EQ(got[1].stream, got[0].stream);
    EXPECT_EQ(got[1].next, got[0].next);
    // Two silent results would also be equal, so the samples must not be ten zeros.
    EXPECT_NE(got[0].next, std::vector<s16>(10, 0));
}

TEST_F(SndTest, ArchivesWhoseBlocksLeaveTheFileAreRefused) {
    // One 32-bit field is replaced per case, at an offset from the start of the file. The sums
    // follow the layout: 36 + 12 + 32 + 12 is the first wave at 92, and + 8 its frame count. Five
    // mono frames need 10 bytes where the group has 8; a stream offset of 12 plus 8 bytes passes
    // the 16 bytes of data; label 3 is one past the last of three.
    struct Case {
        const char* what;
        size_t at;
        u32 value;
    } cases[] = {
        {"file size", 8, 177},          {"header beyond the file", 12, 170}, {"label size", 24, 1000},
        {"data size", 32, 17},          {"sound count", 36, 50},            {"group size", 36 + 12 + 32 + 8, 17},
        {"wave frames", 36 + 12 + 32 + 12 + 8, 5}, {"stream offset", 36 + 12 + 32 + 12 + 20 + 4, 12},
        {"wave index", 36 + 12 + 8, 7}, {"label offset", 132 + 8, 28},      {"sound label", 36 + 12, 3},
    };
    for (const Case& c : cases) {
        std::vector<u8> d = tinyArchive();
        for (int i = 0; i < 4; i++) d[c.at + i] = u8(c.value >> (24 - 8 * i));
        player.Shutdown();
        EXPECT_FALSE(open(d)) << c.what;
    }
    std::vector<u8> d = tinyArchive();
    d[0] = 'X';
    EXPECT_FALSE(open(d));
    d = tinyArchive();
    // Twenty bytes end inside the 36-byte preamble, before the label and data fields can be read.
    d.resize(20);
    EXPECT_FALSE(open(d));
}

// Random damage (byte flips and truncations of a real archive) is refused or read without faults.
TEST_F(SndTest, DamagedArchivesNeverReadOutsideTheirFile) {
    std::vector<u8> good = tinyArchive();
    u32 seed = 7;
    // The fixed seed gives the same damage in every run, so a failing round can be repeated. The
    // low 8 bits are dropped because they repeat quickly in this kind of generator.
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 300; round++) {
        std::vector<u8> d = good;
        int flips = 1 + int(rnd() % 4);
        for (int i = 0; i < flips; i++) d[rnd() % d.size()] = u8(rnd());
        // Every fifth round is also cut to between 0 and 175 bytes, so an empty file can occur.
        if (round % 5 == 0) d.resize(rnd() % d.size());
        player.Shutdown();
        // Neither acceptance nor the samples are checked, since a flip may land in sample data or
        // change nothing. A round passes by getting through without a fault.
        if (open(d)) {
            // Whatever was accepted plays within its data.
            ASSERT_TRUE(heap.Create(heapMem.data(), u32(heapMem.size())));
            for (u32 g = 0; g < 2; g++) player.LoadGroup(g, &heap);
            SoundHandle h[2];
            player.StartSound(&h[0], 0u);
            player.StartSound(&h[1], 1u);
            player.Update();
            render(64);
            // Returns the heap to its base level, so the group just loaded is dropped before the
            // next round creates a heap in the same memory.
            heap.LoadState(0);
        }
        arc.Close();
    }
}

TEST_F(SndTest, StopFadesPausesAndTheMasterVolume) {
    ASSERT_TRUE(open(tinyArchive()));
    SoundHandle h;
    ASSERT_EQ(player.StartSound(&h, 1u), SoundStartable::START_SUCCESS);
    player.Update();
    h.Stop(4);
    EXPECT_EQ(h.GetRemainingFadeFrames(), 4);
    // The fade counts retraces: 4 at the stop, 1 after three of them, and the fourth ends the
    // sound and empties the handle.
    for (int i = 0; i < 3; i++) AXHostRetrace(16683);
    EXPECT_TRUE(h.IsAttachedSound());
    EXPECT_EQ(h.GetRemainingFadeFrames(), 1);
    AXHostRetrace(16683);
    EXPECT_FALSE(h.IsAttachedSound());
    const std::vector<SndLogEntry>& log = SndHostLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].op, SNDLOG_START);
    EXPECT_EQ(log[1].op, SNDLOG_STOP);
    EXPECT_EQ(log[1].frames, 4);
    EXPECT_EQ(log.back().op, SNDLOG_END);
    // Log ticks advance once per retrace, so the end stands 4 ticks after the stop.
    EXPECT_EQ(log.back().tick - log[1].tick, 4u);

    // A paused sound keeps its place and is silent; the master volume scales everything.
    ASSERT_EQ(player.StartSound(&h, 1u), SoundStartable::START_SUCCESS);
    player.Update();
    h.Pause(true, 0);
    EXPECT_TRUE(h.IsPause());
    EXPECT_EQ(render(2), (std::vector<s16>{0, 0, 0, 0}));
    h.Pause(false, 0);
    SoundSystem::SetMasterVolume(0.5f, 0);
    // The samples start at the stream's first frame, which shows that the paused render did not
    // move it; 0x100 at half volume is 0x80.
    EXPECT_EQ(render(2), (std::vector<s16>{0x80, 0x100, 0x180, 0x200}));
    SoundSystem::SetMasterVolume(0.0f, 2);
    AXHostRetrace(16683);
    // From 0.5 to 0 in two retraces is 0.25 each.
    EXPECT_FLOAT_EQ(SoundSystem::GetMasterVolume(), 0.25f);
    AXHostRetrace(16683);
    EXPECT_FLOAT_EQ(SoundSystem::GetMasterVolume(), 0.0f);
}

TEST_F(SndTest, AFullPlayerGivesWayOnlyToEqualOrHigherPriority) {
    ASSERT_TRUE(open(tinyArchive()));
    // One handle more than there are stream slots, so that the last start finds the player full.
    std::vector<SoundHandle> hs(SoundArchivePlayer::STREAM_SOUNDS + 1);
    for (int i = 0; i < SoundArchivePlayer::STREAM_SOUNDS; i++) ASSERT_EQ(player.StartSound(&hs[i], 1u), SoundStartable::START_SUCCESS);
    EXPECT_EQ(player.GetFreeStrmSoundCount(), 0);
    // Same priority: the oldest goes.
    ASSERT_EQ(player.StartSound(&hs.back(), 1u), SoundStartable::START_SUCCESS);
    // Both sides have ST_B's priority of 20; the first started gives way and its handle empties,
    // while the second plays on.
    EXPECT_FALSE(hs[0].IsAttachedSound());
    EXPECT_TRUE(hs[1].IsAttachedSound());
    EXPECT_EQ(player.StartSound(&hs[0], 5u), SoundStartable::START_ERR_INVALID_SOUNDID);
    EXPECT_EQ(player.StartSound(&hs[0], "NOPE"), SoundStartable::START_ERR_INVALID_LABEL_STRING);
}

TEST_F(SndTest, HeapLevelsDropLaterGroupsAndStopTheirSounds) {
    ASSERT_TRUE(open(tinyArchive()));
    ASSERT_TRUE(heap.Create(heapMem.data(), u32(heapMem.size())));
    // Saving returns the new level, 1. The group is loaded after it, so going back to level 1
    // drops the group and stops the sound that plays from its data.
    EXPECT_EQ(heap.SaveState(), 1);
    ASSERT_TRUE(player.LoadGroup(0u, &heap));
    SoundHandle h;
    ASSERT_EQ(player.StartSound(&h, 0u), SoundStartable::START_SUCCESS);
    heap.LoadState(1);
    EXPECT_FALSE(h.IsAttachedSound());
    EXPECT_FALSE(player.IsLoadedGroup(0));
    // Level 1 itself survives the return to it.
    EXPECT_EQ(heap.GetCurrentLevel(), 1);
    EXPECT_EQ(player.StartSound(&h, 0u), SoundStartable::START_ERR_NOT_DATA_LOADED);
}

TEST_F(SndTest, RetracesRenderTheirShareOfSamplesWithoutDrift) {
    // 16,683 µs at 32 kHz is 533.856 frames: the running total is exact.
    for (int i = 0; i < 300; i++) AXHostRetrace(16683);
    // 300 retraces make 5,004,900 µs, or 160,156 whole frames. Rounding each retrace down to 533
    // would give 159,900, which is 256 short, so the fraction has to be carried from one to the
    // next.
    EXPECT_EQ(AXHostFramesRendered(), u64(300) * 16683 * 32000 / 1000000);
}

}  // namespace
