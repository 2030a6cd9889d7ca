// Writer of motion packs and name tables (the loaders relocate them in place).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/types.h"

namespace mkmotion {

struct NameEntry {
    std::string name;
    s32 value;
};

// A collision channel of spheres: data holds keys x elements records (centre x, y, z, radius).
struct SphereChannel {
    s8 user = 0;
    s8 shape = 0;
    std::vector<s16> joints;
    std::vector<f32> times;
    std::vector<u8> flags;
    std::vector<std::array<f32, 4>> data;
};

struct CollisionSet {
    std::vector<NameEntry> names;
    std::vector<SphereChannel> channels;
};

// One curve channel (kind 0, one component) on slot 0 of every joint of one motion.
struct CurveChannel {
    std::vector<f32> times;
    std::vector<f32> values;
};

struct MotionPackDesc {
    s16 jointCount = 0;
    std::vector<NameEntry> jointNames;
    std::vector<s16> motionSets; // collision set of each motion record, -1 = none
    std::vector<CollisionSet> sets;
    std::vector<CurveChannel> curves; // motion table entries (empty: no motion table)
};

// Bucket count of a written name table: a quarter of the names, at least 1.
std::vector<u8> WriteNameTable(const std::vector<NameEntry>& names, bool bigEndian);
std::vector<u8> WriteMotionPack(const MotionPackDesc& desc, bool bigEndian);
// Reads the text description of the mkmotion tool; false with a message on bad input.
bool ParseMotionPackText(const std::string& text, MotionPackDesc* desc, bool* bigEndian, std::string* error);

} // namespace mkmotion
