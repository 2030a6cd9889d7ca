// One character following a node of another every frame, with an offset, a turn and a scale.
#pragma once
#include "chara/pchr.h"

struct ChrAttachWork {
    u8 flag;  // 0x01 allocated by ChrAttach_Attach
    u8 mode;  // 1: only the user callback runs
    _PWORK* target;
    const f32* place;  // offset x, y, z; rotation x, y, z in degrees; scale
    const char* node_name[2];
    u32 node_id[2];
    s16 node_sel;
    void (*user_cb)(void*, uintptr_t);
};

int ChrAttach_Attach(_PWORK* target, _PWORK* child, void* place, const char** node_names, ChrAttachWork* work,
                     int mode, void (*user_cb)(void*, uintptr_t));
int ChrAttach_Detach(_PWORK* child);
void _ChrAttach_CallbackFunc(void* child, uintptr_t work);
