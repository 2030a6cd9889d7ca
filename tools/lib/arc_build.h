// Builds one disc archive: the index (count, offset unit, size unit, shift, size mask, one packed
// word per file) in the first 32,768 bytes, then the files at multiples of the offset unit.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

struct ArcLayout {
    u32 offsetUnit = 0, sizeUnit = 0, shift = 0, mask = 0;
};

// False with the reason in *err when the files cannot be described (too many, too large).
bool arcBuild(const std::vector<std::vector<u8>>& files, std::vector<u8>& out, std::string* err, ArcLayout* layout = nullptr);
