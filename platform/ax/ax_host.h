// Host side of the audio stand-in: the mix routine, the clock, the sinks (SDL2 audio, WAV file).
#pragma once
#include <string>
#include "platform/types.h"

// Mixes `frames` stereo frames (interleaved s16, left first) into out; out is zeroed before.
// Null out: nothing takes the samples (no device, no WAV file); the voices only keep time.
typedef void (*AXHostMixFn)(s16* out, u32 frames);
void AXHostSetMixer(AXHostMixFn fn);

// One retrace of `us` microseconds went by: renders its share of samples (cumulative, so no
// rounding drifts) and hands them to the sinks.
void AXHostRetrace(u32 us);
// Renders exactly `frames` stereo frames (tests and benchmarks drive the mixer directly).
void AXHostRender(u32 frames, s16* out);
// Stereo frames rendered so far.
u64 AXHostFramesRendered();

// The audio clock starts again at 0 (the first presented frame): a WAV then holds exactly the
// samples of the frames that follow.
void AXHostBeginCapture();

// Sinks: a WAV file written from now on (closed by AXHostCloseSinks or at exit), the SDL2 audio
// device of a window. A WAV that cannot be opened is said and refused (false); one whose writing
// fails ends the run (hostOutputFailed); one whose closing fails is said and makes
// AXHostCloseSinks false.
bool AXHostOpenWav(const std::string& path);
bool AXHostOpenDevice();
bool AXHostCloseSinks();

// Back to the start state (tests).
void AXHostReset();
