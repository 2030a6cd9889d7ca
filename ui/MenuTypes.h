// The menus' geometry records.
#pragma once
#include "platform/types.h"

struct cPoint {
    s32 x, y;
};
struct cSize {
    s32 w, h;
};
// Edges inclusive.
struct cRect {
    s32 left, top, right, bottom;
};
