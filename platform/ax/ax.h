// Audio interface and mixer voices stand-in: the output device and its clock. The sound library
// registers one mix routine; every retrace of the video stand-in renders that retrace's share of
// samples at 32 kHz stereo, so the same run always mixes the same samples.
#pragma once
#include "platform/types.h"

constexpr u32 AX_SAMPLE_RATE = 32000;

enum { AX_OUTPUT_STEREO = 0, AX_OUTPUT_SURROUND = 1, AX_OUTPUT_DPL2 = 2, AX_OUTPUT_MONO = 3 };

void AIInit(void* stack);
void AXInitEx(u32 mode);
BOOL AXIsInit();
void AXSetMode(u32 mode);
u32 AXGetMode();

// The audio interface's DMA chain. While a DMA callback is registered the output is the chain's
// blocks (big-endian 16-bit stereo at 32 kHz) instead of the mix: each time a block is used up
// the callback runs (at interrupt time) and names the next with AIInitDMA. Registering returns
// the previous callback; null gives the output back to the mix.
typedef void (*AIDCallback)();
AIDCallback AIRegisterDMACallback(AIDCallback callback);
void AIInitDMA(const void* buffer, u32 length);
void AIStartDMA();
void AIStopDMA();
