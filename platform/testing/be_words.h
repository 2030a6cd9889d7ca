// Big-endian words written out by hand, as the disc's tables hold them.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/types.h"

namespace gametest {

inline std::vector<u8> beWords(std::initializer_list<u32> w) {
    std::vector<u8> out;
    for (u32 v : w)
        for (int s = 24; s >= 0; s -= 8) out.push_back(u8(v >> s));
    return out;
}

}  // namespace gametest
