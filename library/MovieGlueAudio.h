// The movie's audio path: its own DMA callback on the audio interface while a stereo movie plays.
#pragma once
#include "platform/mem/mem.h"
#include "platform/types.h"

typedef void (*MovieGlueAudioCallback)();

s32 MovieGlue_AudioSetup(u32 frequency, u32 channels, MovieGlueAudioCallback callback, MEMAllocator* allocator);
s32 MovieGlue_AudioClose(MEMAllocator* allocator);
void MovieGlue_Write(const void* buffer, u32 size);
