// A rectangle of the 2D libraries: left, top, right, bottom (y grows upward in layout space).
#pragma once
#include "platform/types.h"

namespace nw4r {
namespace ut {
struct Rect {
    f32 left, top, right, bottom;
    f32 GetWidth() const { return right - left; }
    f32 GetHeight() const { return top - bottom; }
};
}  // namespace ut
}  // namespace nw4r
