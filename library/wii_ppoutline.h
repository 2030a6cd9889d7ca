// Outline post-process.
#pragma once
#include "platform/types.h"

// Colours pixels whose alpha id differs from a neighbour's, in three variants.
void PostProcessOutline(float width, u32 colour);
void PostProcessOutline(int thickness, u32 colour1, u32 colour2);
void PostProcessOutline(int thickness, u32 colour, bool first);
