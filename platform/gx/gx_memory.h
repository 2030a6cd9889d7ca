// The graphics stand-in and the game's memory: a display copy into the game's memory is queued and
// goes on past GXDrawDone, so whatever reads, frees or re-makes those bytes waits for it first.
#pragma once
#include <cstddef>

// Waits for the queued copies that write into [p, p + size) (GXHostXfbToRGB does so itself). The
// heaps call it before they free, make or destroy a heap over memory.
void GXHostTouchMemory(const void* p, size_t size);
