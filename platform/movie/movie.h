// The movie middleware stand-in: movies in a container of our own (FORMAT.md: YUV 4:2:0 pictures
// packed with zlib, intra and difference frames, PCM16 audio packets, a frame-rate field and an
// index), read through the caller's medium callbacks and decoded on the caller's thread.
#pragma once
#include "platform/mem/mem.h"
#include "platform/types.h"

typedef s32 MOResult;
enum : s32 {
    MO_RESULT_OK = 0,
    MO_RESULT_FATAL = -1,
    MO_RESULT_NOT_OPENED = -2,
    MO_RESULT_ALREADY_OPENED = -3,
    MO_RESULT_OPEN_FAILED = -4,
    MO_RESULT_OUT_OF_MEMORY = -5,
    MO_RESULT_NULL = -6,
    MO_RESULT_NOT_INITIALIZED = -7,
    MO_RESULT_ALREADY_INITIALIZED = -8,
    MO_RESULT_UNINIT_FAILED = -9,
    MO_RESULT_NOT_CLOSED = -10,
    MO_RESULT_NO_AUDIO_TRACK = -11,
    MO_RESULT_NO_VALID_AUDIO_PACKET = -12,
    MO_RESULT_NO_VALID_IMAGE = -13,
};
// MODecode's answers besides errors.
enum : s32 { MO_DECODE_FRAME = 2, MO_DECODE_END = 7 };
// No frame decoded yet.
constexpr u32 MO_NO_FRAME = 0xFFFFFFFFu;

struct MOInstance;

// How the middleware reads a movie: the caller's streaming reader. Open gets the caller's user
// word and the path and returns a cookie (null: failed); Read returns the bytes read (fewer only at
// the end of the file).
struct MOMediumControlBlock {
    void* (*Open)(void* user, const void* path);
    s32 (*GetStatus)(void* cookie);
    void (*Close)(void* cookie);
    u32 (*GetSize)(void* cookie);
    u32 (*Tell)(void* cookie);
    s32 (*Seek)(void* cookie, u32 position);
    u32 (*Read)(void* cookie, void* dst, u32 size);
};

struct MODebugFuncs {
    void (*Debug)(MOInstance* instance, const char* text);
    void (*Error)(MOInstance* instance, const char* text);
};

MOResult MOInit(MEMAllocator* allocator);
MOResult MOUninit();
MOResult MOCreateInstance(MOInstance** instance, const MOMediumControlBlock* medium, const MODebugFuncs* debug);
MOResult MODestroyInstance(MOInstance* instance);
MOResult MOOpen(MOInstance* instance, const char* path);
MOResult MOClose(MOInstance* instance);

u32 MOGetAudioFrequency(MOInstance* instance);
u32 MOGetAudioChannels(MOInstance* instance);
u32 MOGetVideoWidth(MOInstance* instance);
u32 MOGetVideoHeight(MOInstance* instance);
u32 MOGetTotalFrames(MOInstance* instance);
u32 MOGetVideoFps256(MOInstance* instance);
// 1: pictures as graphics I8 textures (8 x 4 tiles), the only format of this stand-in.
MOResult MOSetVideoFormat(MOInstance* instance, u32 format);
MOResult MOSetQualityEnhancement(MOInstance* instance, u32 on);
MOResult MOSetAudioChannelOrdering(MOInstance* instance, u32 order);
u32 MOGetDecodedFrameNumber(MOInstance* instance);  // MO_NO_FRAME before the first

// The next frame: MO_DECODE_FRAME, MO_DECODE_END, or an error.
MOResult MODecode(MOInstance* instance);
// The decoded picture is dropped (MOGetYUVImage then has none).
MOResult MOSkipImage(MOInstance* instance);
// The decoded picture into three planes (Y, U, V) with their row lengths in bytes.
MOResult MOGetYUVImage(MOInstance* instance, void* const buffers[3], const u32 strides[3]);
u32 MOGetNextAudioPacketSize(MOInstance* instance);
// The decoded frame's audio packet: big-endian 16-bit samples, channels interleaved.
MOResult MOGetAudioPacket(MOInstance* instance, void* dst, u32 size);
MOResult MOSkipAudioPacket(MOInstance* instance);
u32 MOGetPreviousIntraFrameNumber(MOInstance* instance, u32 frame);
// The next MODecode decodes this intra frame.
MOResult MOGoToIFrame(MOInstance* instance, u32 frame);
