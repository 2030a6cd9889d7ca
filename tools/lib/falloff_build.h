// Writer of fall-off colour curve blocks (big-endian): header, name table, curves, keys.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace falloff {

struct Key {
    f32 frame, value, slope;
};
struct Channel {
    f32 constant = 0;       // used when keys is empty
    std::vector<Key> keys;
};
struct Curve {
    std::string name;
    s32 length = 0;         // frames
    Channel rgb[3];
};

std::vector<u8> WriteFalloff(const std::vector<Curve>& curves);

}  // namespace falloff
