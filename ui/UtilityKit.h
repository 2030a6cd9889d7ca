// Interface kit services used by the match: the head-turn record of a character, whose callback
// turns the head toward the record's target within its limits.
#pragma once
#include <cstdint>

#include "colli/Quater.h"
#include "platform/types.h"

struct _PWORK;

namespace UtilityKit {

struct stKubifuriWork {
    _PWORK* pw;         // owning character
    f32 target[3];      // point the head turns toward
    colli::_Vec4D quat;
    f32 axis[3];
    f32 weight;
    f32 limit[3];       // degrees
    f32 rate[4];
    u32 flag;           // 0x1 active, 0x4 cleared by match play
    // The character's per-frame callback (proc/proc_arg); placeholder: the head does not turn.
    static void callBack(void* pw, uintptr_t work);
};

}  // namespace UtilityKit
