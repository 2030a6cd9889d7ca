// Sound-archive builder: list errors by line, WAV sources, and an archive the stand-in reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_host.h"
#include "platform/nw4r/snd/snd.h"
#include "tools/lib/sndarc_build.h"
#include "tools/lib/tool_io.h"
#include "tools/lib/waza_build.h"

namespace {

TEST(MkSndArc, ListErrorsNameTheLine) {
    struct Case {
        const char* list;
        const char* err;
    } cases[] = {
        {"group G\ngroup G\n", "L:2: group listed twice"},
        {"sound A se G 1 1 synth:tone:440:10\n", "L:1: unknown group G"},
        {"group G\nsound A strm G 1 1 synth:tone:440:10\n", "L:2: a stream has no group"},
        {"group G\nsound A se G 200 1 synth:tone:440:10\n", "L:2: priority must be 0-127"},
        {"group G\nsound A xx G 1 1 synth:tone:440:10\n", "L:2: kind must be"},
        {"group G\nsound A se G 1 1 synth:buzz:10\n", "L:2: unknown source"},
        {"group G\nsound A se G 1 1 synth:tone:440:10 loop:999\n", "L:2: loop start beyond"},
        {"group G\nsound A se G 1 1 wav:missing.wav\n", "L:2: cannot read"},
        {"group G\nsound A se G 1 1 synth:tone:440:10\nsound A se G 1 1 synth:tone:440:10\n", "L:3: sound listed twice"},
        // A note list long enough to make a sound of any length, and a list past its total.
        {"group G\nsound A se G 1 1 synth:jingle:440,440,440,440,440,440,440,440,440,440,440,440,440:5000\n",
         "L:2: jingle longer than 60 seconds"},
    };
    for (const Case& c : cases) {
        SndArchiveSrc src;
        std::string err;
        EXPECT_FALSE(sndParseList(c.list, "/nonexistent", "L", src, &err)) << c.list;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
    std::string many = "group G\n";
    for (int i = 0; i < 20; i++) many += "sound S" + std::to_string(i) + " se G 1 1 synth:tone:440:60000\n";
    SndArchiveSrc src;
    std::string err;
    EXPECT_FALSE(sndParseList(many, "/nonexistent", "L", src, &err));
    EXPECT_NE(err.find("L:19: the sounds exceed 33554432 samples in all"), std::string::npos) << err;
}

// Builds the archive of `src` into DIR/s.brsar and opens it through the sound library with its
// header and labels loaded (H and L hold them while ARC is open).
void openBuiltArchive(const SndArchiveSrc& src, const std::string& dir, nw4r::snd::DvdSoundArchive& arc,
                      std::vector<u8>& h, std::vector<u8>& l) {
    const std::vector<u8> a = sndBuildArchive(src);
    std::ofstream(dir + "/s.brsar", std::ios::binary).write((const char*)a.data(), a.size());
    DVDHostSetRoot(dir);
    DVDInit();
    ASSERT_TRUE(arc.Open("/s.brsar"));
    h.resize(arc.GetHeaderSize());
    l.resize(arc.GetLabelStringDataSize());
    ASSERT_TRUE(arc.LoadHeader(h.data(), u32(h.size())));
    ASSERT_TRUE(arc.LoadLabelStringData(l.data(), u32(l.size())));
}

TEST(MkSndArc, BuiltArchiveReadsBackWithItsKindsLoopsAndWaves) {
    char tmpl[] = "/tmp/mksndarcXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // A 3-frame stereo WAV written by hand.
    const u8 wav[] = {'R', 'I', 'F', 'F', 48, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
                      0x00, 0x7D, 0, 0, 0x00, 0xF4, 1, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 12, 0, 0, 0,
                      1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
    std::ofstream(dir + "/w.wav", std::ios::binary).write((const char*)wav, sizeof wav);
    SndArchiveSrc src;
    std::string err;
    ASSERT_TRUE(sndParseList("group GA\ngroup GB\nsound ONE se GB 5 100 wav:w.wav\n"
                             "sound BED strm - 90 127 synth:bed:1:220 loop:100\n",
                             dir, "L", src, &err))
        << err;
    ASSERT_EQ(src.sounds[0].wave.channels, 2);
    EXPECT_EQ(src.sounds[0].wave.pcm, (std::vector<s16>{1, 2, 3, 4, 5, 6}));
    nw4r::snd::DvdSoundArchive arc;
    std::vector<u8> h, l;
    ASSERT_NO_FATAL_FAILURE(openBuiltArchive(src, dir, arc, h, l));

    EXPECT_EQ(arc.ConvertLabelStringToSoundId("ONE"), 0u);
    EXPECT_EQ(arc.ConvertLabelStringToSoundId("BED"), 1u);
    EXPECT_EQ(arc.ConvertLabelStringToGroupId("GB"), 1u);
    EXPECT_EQ(arc.GetSoundType(0), nw4r::snd::SoundArchive::SOUND_TYPE_WAVE);
    EXPECT_EQ(arc.GetSoundType(1), nw4r::snd::SoundArchive::SOUND_TYPE_STRM);
    EXPECT_STREQ(arc.GetSoundLabelString(1), "BED");
    arc.Close();
    std::system(("rm -rf " + dir).c_str());
}

// The streamed sounds of the sample disc's special-move scenes, read back from the sample archive
// through the sound library: each is a stream that lasts past the frames its scene plays (the
// failure track's scene jumps from the cut frame to the target), so the scene's end is what stops
// it. Every track names its stream by its first labelled event.
TEST(MkSndArc, SampleSceneStreamsOutlastTheirScenes) {
    char tmpl[] = "/tmp/mksndarcXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string listDir = GAME_SOURCE_DIR "/data/disc/sound";
    std::vector<u8> text;
    ASSERT_TRUE(toolReadFile(listDir + "/sounds.txt", text));
    SndArchiveSrc src;
    std::string err;
    ASSERT_TRUE(sndParseList(std::string(text.begin(), text.end()), listDir, "sounds.txt", src, &err)) << err;
    nw4r::snd::DvdSoundArchive arc;
    std::vector<u8> h, l;
    ASSERT_NO_FATAL_FAILURE(openBuiltArchive(src, dir, arc, h, l));

    const struct {
        const char* file;
        std::string stream;
        int frames;  // scene frames the stream plays under, at 30 a second
        bool named;  // the track's first labelled event names it
    } cases[] = {
        {"wazatrack0.bin", wazaTrackStream(0), wazaTemplateFrames(0), true},
        {"wazatrack1.bin", wazaTrackStream(1), wazaTemplateFrames(1), true},
        {"wazatrack2.bin", wazaTrackStream(2), wazaTemplateFrames(2), true},
        {"wazatrack3.bin", wazaTrackStream(3), wazaTemplateFrames(3), true},
        {"wazaarmed.bin", wazaTrackStream(4), wazaTemplateFrames(0), true},
        {"wazafail.bin", "WZSTRM_F", 100 - (WAZA_FAIL_TARGET - WAZA_FAIL_CUT), true},
    };
    const std::vector<MasterFile> files = wazaSceneFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const MasterFile* f = nullptr;
        for (const MasterFile& m : files)
            if (m.name == c.file) f = &m;
        ASSERT_NE(f, nullptr);
        nw4r::snd::AnimSoundFileReader r;
        ASSERT_TRUE(r.Setup(f->data.data()));
        std::string label;
        for (u32 i = 0; i < r.GetEventCount() && label.empty(); i++) {
            const char* t = r.GetEventRef(i)->event->label;
            if (t != nullptr && std::isalpha(static_cast<unsigned char>(t[0]))) label = t;
        }
        r.Shutdown();
        EXPECT_EQ(label, c.named ? c.stream : "");
        const u32 id = arc.ConvertLabelStringToSoundId(c.stream.c_str());
        ASSERT_NE(id, nw4r::snd::SoundArchive::INVALID_ID);
        EXPECT_EQ(arc.GetSoundType(id), nw4r::snd::SoundArchive::SOUND_TYPE_STRM);
        const SndWave& w = src.sounds[id].wave;
        EXPECT_GT(double(w.pcm.size()) / w.channels / w.rate * 30.0, c.frames) << "lasts past its scene";
    }
    arc.Close();
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
