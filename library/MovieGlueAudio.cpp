// The movie's audio path: the audio interface's DMA callback is ours while a stereo movie plays;
// each finished block asks the player for the next. Frequency and channels are not applied: the
// packets go out as they come.
#include "library/MovieGlueAudio.h"

#include <cstring>

#include "platform/ax/ax.h"

namespace {
AIDCallback s_saved;
MovieGlueAudioCallback s_callback;
bool s_installed;
alignas(32) u8 s_startSilence[32];

void dmaCallback() {
    if (s_callback) s_callback();
}
}  // namespace

s32 MovieGlue_AudioSetup(u32, u32, MovieGlueAudioCallback callback, MEMAllocator*) {
    s_callback = callback;
    s_saved = AIRegisterDMACallback(dmaCallback);
    s_installed = true;
    std::memset(s_startSilence, 0, sizeof s_startSilence);
    AIInitDMA(s_startSilence, sizeof s_startSilence);
    return 0;
}

s32 MovieGlue_AudioClose(MEMAllocator*) {
    if (s_installed) AIRegisterDMACallback(s_saved);
    s_installed = false;
    s_callback = nullptr;
    return 0;
}

void MovieGlue_Write(const void* buffer, u32 size) { AIInitDMA(buffer, size); }
