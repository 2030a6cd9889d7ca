// The sound library stand-in: a sound archive of our own (FORMAT.md), a sound heap with levels,
// archive players with priorities and stream instances, handles, the sound system's master
// volume and reset, mixed in software by the audio stand-in (platform/ax).
#pragma once
#include "platform/os/os.h"
#include "platform/types.h"

namespace nw4r {
namespace snd {

class SoundHeap;
class SoundArchivePlayer;
class SoundHandle;

namespace detail {
struct Sound;
struct ArchiveData;
}  // namespace detail

class SoundArchive {
public:
    static constexpr u32 INVALID_ID = 0xFFFFFFFFu;
    enum SoundType { SOUND_TYPE_INVALID = 0, SOUND_TYPE_SEQ = 1, SOUND_TYPE_STRM = 2, SOUND_TYPE_WAVE = 3 };

    u32 ConvertLabelStringToSoundId(const char* label) const;
    u32 ConvertLabelStringToGroupId(const char* label) const;
    const char* GetSoundLabelString(u32 id) const;  // null without label data or for a bad id
    u32 GetSoundCount() const;
    SoundType GetSoundType(u32 id) const;
    bool IsAvailable() const;

    detail::ArchiveData* data_ = nullptr;
};

// The archive read through the disc stand-in. Open reads and checks the file's frame; the header
// (sounds, groups, waves) and the label strings are loaded into caller memory.
class DvdSoundArchive : public SoundArchive {
public:
    DvdSoundArchive();
    ~DvdSoundArchive();
    bool Open(const char* path);
    void Close();
    u32 GetHeaderSize() const;
    bool LoadHeader(void* buffer, u32 size);
    u32 GetLabelStringDataSize() const;
    bool LoadLabelStringData(void* buffer, u32 size);
};

// One bump-allocated block with levels; groups loaded into it are forgotten (and their sounds
// stopped) when the heap goes back below the level they were loaded at.
class SoundHeap {
public:
    SoundHeap();
    ~SoundHeap();
    bool Create(void* mem, u32 size);
    void Destroy();
    bool IsValid() const { return base_ != nullptr; }
    int SaveState();
    void LoadState(int level);
    int GetCurrentLevel() const;
    u32 GetFreeSize() const;
    OSMutex* GetMutex() { return &mutex_; }

    void* Alloc(u32 size, int group);  // internal: memory of a group at the current level

    u8* base_ = nullptr;
    u32 size_ = 0;
    u32 used_ = 0;
    int level_ = 0;
    u32 levelUsed_[32] = {};
    mutable OSMutex mutex_;
};

class SoundStartable {
public:
    enum StartResult {
        START_SUCCESS = 0,
        START_ERR_LOW_PRIORITY = 1,
        START_ERR_INVALID_LABEL_STRING = 2,
        START_ERR_INVALID_SOUNDID = 3,
        START_ERR_NOT_DATA_LOADED = 4,
        START_ERR_NOT_ENOUGH_PLAYER_HEAP = 5,
        START_ERR_CANNOT_OPEN_FILE = 6,
        START_ERR_NOT_AVAILABLE = 7,
        START_ERR_UNKNOWN = 255,
    };
    virtual ~SoundStartable() = default;
    StartResult StartSound(SoundHandle* handle, u32 id);
    StartResult StartSound(SoundHandle* handle, const char* label);
    StartResult PrepareSound(SoundHandle* handle, u32 id);
    StartResult PrepareSound(SoundHandle* handle, const char* label);
    // Starts the sound unless the handle already holds it (sounds kept alive frame by frame).
    StartResult HoldSound(SoundHandle* handle, u32 id);
    StartResult HoldSound(SoundHandle* handle, const char* label);

protected:
    virtual StartResult detail_SetupSound(SoundHandle* handle, u32 id, bool start) = 0;
    virtual u32 detail_ConvertLabelStringToSoundId(const char* label) = 0;
};

class SoundArchivePlayer : public SoundStartable {
public:
    static constexpr int STREAM_SOUNDS = 8;  // stream instances of one player
    static constexpr int SOUNDS = 64;        // wave and sequence sounds of one player

    SoundArchivePlayer();
    ~SoundArchivePlayer() override;
    u32 GetRequiredMemSize(const SoundArchive* archive) const;
    u32 GetRequiredStrmBufferSize(const SoundArchive* archive) const;
    bool Setup(const SoundArchive* archive, void* buffer, u32 size, void* strmBuffer, u32 strmSize);
    void Shutdown();
    bool IsAvailable() const { return archive_ != nullptr; }
    void Update();
    bool LoadGroup(const char* label, SoundHeap* heap);
    bool LoadGroup(u32 groupId, SoundHeap* heap);
    bool IsLoadedGroup(u32 groupId) const;
    int GetFreeStrmSoundCount() const;
    int GetPlayingSoundCount() const;
    void StopAllSound(int fadeFrames);
    const SoundArchive* GetSoundArchive() const { return archive_; }

protected:
    StartResult detail_SetupSound(SoundHandle* handle, u32 id, bool start) override;
    u32 detail_ConvertLabelStringToSoundId(const char* label) override;

private:
    const SoundArchive* archive_ = nullptr;
    u32 strmBufferSize_ = 0;
};

class SoundHandle {
public:
    SoundHandle() = default;
    ~SoundHandle() { DetachSound(); }
    SoundHandle(const SoundHandle&) = delete;
    SoundHandle& operator=(const SoundHandle&) = delete;

    bool IsAttachedSound() const { return sound_ != nullptr; }
    void DetachSound();
    void Stop(int fadeFrames);
    void Pause(bool pause, int fadeFrames);
    bool IsPause() const;
    bool IsPrepared() const;
    void StartPrepared();
    void SetVolume(f32 volume, int frames = 0);
    void SetPan(f32 pan);
    void SetPitch(f32 pitch);
    void SetId(u32 id);
    u32 GetId() const;
    u32 GetSoundId() const;
    int GetRemainingFadeFrames() const;
    int GetPlayerPriority() const;
    void SetAutoStopCounter(int frames);

    detail::Sound* sound_ = nullptr;
};

class SoundSystem {
public:
    static void InitSoundSystem(s32 soundThreadPriority, s32 dvdThreadPriority);
    static bool IsInitializedSoundSystem();
    static void ShutdownSoundSystem();
    static void SetMasterVolume(f32 volume, int fadeFrames);
    static f32 GetMasterVolume();
    // Stops every sound and the mixer; WaitForResetReady answers once the output is silent.
    static void PrepareReset();
    static void WaitForResetReady();
};

// The sound library's reader of animation-sound data (FORMAT.md).
class AnimSoundFileReader {
public:
    enum FrameFlag { FRAME_FLAG_TRIGGER = 0x1, FRAME_FLAG_NO_END = 0x2, FRAME_FLAG_NO_START = 0x4 };
    struct Event {
        u32 soundId;          // INVALID_ID: play by label
        const char* label;
        u8 volume;            // 128 = unchanged
        f32 pitch;            // 1.0 = unchanged
        u32 userParam;
    };
    struct EventRef {
        s32 startFrame, endFrame;
        u8 frameFlag;
        s8 loopOffset;
        u8 loopInterval;
        const Event* event;
    };

    bool Setup(const void* data);  // false for data that is not ours or whose contents leave it
    void Shutdown();
    bool IsAvailable() const { return frames_ != 0; }
    u32 GetFrameSize() const { return frames_; }
    u32 GetEventCount() const { return count_; }
    const EventRef* GetEventRef(u32 i) const;

private:
    u32 frames_ = 0;
    u32 count_ = 0;
    EventRef* refs_ = nullptr;
    Event* events_ = nullptr;
};

}  // namespace snd
}  // namespace nw4r
