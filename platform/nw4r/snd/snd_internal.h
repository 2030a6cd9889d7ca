// Inside of the sound library stand-in: the parsed archive and the sound records the mixer plays.
#pragma once
#include <string>
#include "platform/dvd/dvd.h"
#include "platform/nw4r/snd/snd.h"

namespace nw4r {
namespace snd {
namespace detail {

constexpr u32 ARC_FRAME_SIZE = 36;
constexpr u32 ARC_SOUND_SIZE = 16;
constexpr u32 ARC_GROUP_SIZE = 12;
constexpr u32 ARC_WAVE_SIZE = 20;
constexpr u32 NO_INDEX = 0xFFFFFFFFu;
constexpr int MAX_GROUPS = 256;

struct SoundInfo {
    u32 label;
    u8 type, priority, volume, flags;
    u32 wave;
    u32 loopStart;
};
struct WaveInfo {
    u32 group;   // NO_INDEX: streamed from the file
    u32 offset;  // in the group's data, or in the data block for streams
    u32 frames;
    u16 channels;
    u16 format;
    u32 rate;
};

struct ArchiveData {
    std::string path;
    DVDFileInfo file{};
    bool open = false;
    u32 fileSize = 0, hdrOff = 0, hdrSize = 0, lblOff = 0, lblSize = 0, dataOff = 0, dataSize = 0;
    const u8* hdr = nullptr;  // caller memory after LoadHeader
    const u8* lbl = nullptr;  // caller memory after LoadLabelStringData
    u32 soundCount = 0, groupCount = 0, waveCount = 0, labelCount = 0;
    const u8* groupData[MAX_GROUPS] = {};  // loaded group data in the sound heap
    int groupLevel[MAX_GROUPS] = {};
    SoundHeap* groupHeap[MAX_GROUPS] = {};

    SoundInfo sound(u32 id) const;
    WaveInfo wave(u32 i) const;
    u32 groupDataOffset(u32 g) const;
    u32 groupSize(u32 g) const;
    u32 groupLabel(u32 g) const;
    const char* label(u32 i) const;
};

struct Sound {
    bool used = false;
    u32 soundId = SoundArchive::INVALID_ID;
    u32 userId = SoundArchive::INVALID_ID;
    SoundArchivePlayer* owner = nullptr;
    int playerIndex = 0;
    ArchiveData* arc = nullptr;
    u8 type = 0;
    u8 priority = 64;
    f32 arcVolume = 1.0f;
    bool stream = false;
    bool prepared = false;
    bool started = false;
    bool paused = false;
    int prepareUpdates = 0;   // streams: player updates until the first data is in
    // data
    const u8* data = nullptr;  // big-endian PCM16 frames (group waves)
    u32 fileOffset = 0;        // streams: absolute offset in the archive file
    u32 frames = 0;
    u16 channels = 1;
    u32 rate = 32000;
    bool loop = false;
    u32 loopStart = 0;
    u64 pos = 0;               // 32.32 fixed-point frame position
    // controls
    f32 volume = 1.0f, volTarget = 1.0f;
    int volFrames = 0;
    f32 pan = 0.0f;
    f32 pitch = 1.0f;
    bool stopping = false;
    int stopFrames = 0, stopTotal = 0;
    f32 stopGain = 1.0f;
    f32 pauseGain = 1.0f;
    int pauseFrames = 0;
    int autoStop = 0;
    bool held = false;
    SoundHandle* handle = nullptr;
    u64 serial = 0;
};

void logEvent(char op, const Sound* s, f32 value, s32 frames);
void freeSound(Sound* s);
void stopSound(Sound* s, int fadeFrames);
int playerIndex(const SoundArchivePlayer* p);
void stopSoundsOfGroup(const ArchiveData* arc, u32 group);

}  // namespace detail
}  // namespace snd
}  // namespace nw4r
