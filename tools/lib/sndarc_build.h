// The sound-archive builder: a readable list of groups and sounds (kind, group, priority, volume,
// WAV file or synthesised source) into the archive format of platform/nw4r/snd/FORMAT.md; and the
// animation-sound data writer.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

struct SndWave {
    std::vector<s16> pcm;  // interleaved
    u16 channels = 1;
    u32 rate = 32000;
};

struct SndEntry {
    std::string label;
    u8 type = 3;            // 1 sequence (music in a group), 2 stream, 3 wave
    std::string group;      // empty for streams
    u8 priority = 64;
    u8 volume = 127;        // 127 = full
    bool loop = false;
    u32 loopStart = 0;
    SndWave wave;
};

struct SndArchiveSrc {
    std::vector<std::string> groups;
    std::vector<SndEntry> sounds;
};

// List lines ('#' starts a comment):
//   group LABEL
//   sound LABEL KIND GROUP PRIORITY VOLUME SOURCE [loop[:FRAME]]
// KIND is se, seq or strm; GROUP is a group label, or '-' for streams; PRIORITY 0-127; VOLUME
// 0-127. SOURCE is wav:PATH (16-bit PCM, mono or stereo, relative to the list) or a synthesised
// sound: tone:HZ:MS, sweep:HZ0:HZ1:MS, noise:MS, jingle:HZ,HZ,...:MS_PER_NOTE, bed:SECONDS:HZ
// (stereo music bed), voice:SYLLABLES:SEED (spoken-like babble). A jingle lasts 60 seconds at most,
// and the sounds of a list 2^25 samples in all.
// False with "LIST:N: ..." in *err.
bool sndParseList(const std::string& text, const std::string& baseDir, const std::string& name, SndArchiveSrc& out,
                  std::string* err);
bool sndSynth(const std::string& spec, SndWave& out, std::string* err);
bool sndReadWav(const std::vector<u8>& file, SndWave& out, std::string* err);
std::vector<u8> sndBuildArchive(const SndArchiveSrc& src);

struct AnmSndEvent {
    u32 soundId = 0xFFFFFFFFu;
    std::string label;      // empty: none
    u8 volume = 128;
    f32 pitch = 1.0f;
    u32 userParam = 0;
};
struct AnmSndRef {
    s32 start = 0, end = 0;
    u8 flags = 0;           // 0x1 trigger, 0x2 no end, 0x4 no start
    s8 loopOffset = 0;
    u8 loopInterval = 0;
    u32 event = 0;
};
std::vector<u8> sndBuildAnimSound(u32 frames, const std::vector<AnmSndRef>& refs, const std::vector<AnmSndEvent>& events);
