// The movie's audio frames between the decoding thread and the audio interrupt: a ring of eight
// descriptors over one sample buffer, one producer and one consumer, no lock.
#pragma once
#include "platform/mem/mem.h"
#include "platform/types.h"

enum : u32 { MOVIE_AUDIO_FRAMES = 8, MOVIE_AUDIO_BUFFER = 96000, MOVIE_AUDIO_SILENCE = 1152 };
enum : s32 { MOVIE_GLUE_OK = 0, MOVIE_GLUE_OUT_OF_MEMORY = -5, MOVIE_GLUE_BAD = -6 };

struct MovieGlueAudioFrame {
    u32 size;  // bytes
    u8* samples;
};

struct MovieGlueAudioRepository {
    MovieGlueAudioFrame frames[MOVIE_AUDIO_FRAMES];
    MovieGlueAudioFrame silence;
    volatile u32 popCount;
    volatile u32 pushCount;
    u8* buffer;  // MOVIE_AUDIO_BUFFER bytes, 32-byte aligned inside bufferBlock
    u32 writeOffset;
    u8* silenceBuffer;
    void* bufferBlock;
    void* silenceBlock;
};

s32 MovieGlue_InitAudioRepository(MovieGlueAudioRepository* repo, MEMAllocator* allocator);
s32 MovieGlue_CleanupAudioRepository(MovieGlueAudioRepository* repo, MEMAllocator* allocator);
s32 MovieGlue_ReserveAudioFrame(MovieGlueAudioRepository* repo, u32 size, MovieGlueAudioFrame** frame);
s32 MovieGlue_PushAudioFrame(MovieGlueAudioRepository* repo, MovieGlueAudioFrame* frame);
s32 MovieGlue_PopAudioFrame(MovieGlueAudioRepository* repo, MovieGlueAudioFrame** frame);
s32 MovieGlue_GetPushedAudioFrames(MovieGlueAudioRepository* repo, u32* count);
s32 MovieGlue_GetSilenceFrame(MovieGlueAudioRepository* repo, MovieGlueAudioFrame** frame);
