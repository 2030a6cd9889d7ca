// Outline post-process.
#include "library/wii_ppoutline.h"

// Placeholders until the post-process exists: no outline is drawn.
void PostProcessOutline(float, u32) {}
void PostProcessOutline(int, u32, u32) {}
void PostProcessOutline(int, u32, bool) {}
