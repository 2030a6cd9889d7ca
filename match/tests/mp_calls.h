// What match play offered its test seam (MP_stub): each call in order, taken by the recorder.
#pragma once
#include <string>
#include <vector>

#include "match/matchply.h"

namespace mptest {

struct Call {
    std::string name;
    const _PWORK* p;
    s32 arg;
};
inline std::vector<Call> g_calls;

inline bool record(const char* call, _PWORK* p, s32 arg) {
    g_calls.push_back({call, p, arg});
    return true;
}

}  // namespace mptest
