// The draw callback of every model: alpha ids for the outline pass, material overrides, depth
// scale and skin colours, applied just before a model draws its opaque parts.
#pragma once
#include "platform/nw4r/g3d/g3d.h"
#include "platform/types.h"

class klvScnObjCallback : public nw4r::g3d::IScnObjCallback {
public:
    ~klvScnObjCallback() override {}
    void ExecCallback_CALC_WORLD(Timing, nw4r::g3d::ScnObj*, u32, void*) override {}
    void ExecCallback_CALC_MAT(Timing, nw4r::g3d::ScnObj*, u32, void*) override {}
    void ExecCallback_CALC_VIEW(Timing, nw4r::g3d::ScnObj*, u32, void*) override {}
    void ExecCallback_DRAW_OPA(Timing timing, nw4r::g3d::ScnObj* obj, u32 param, void* info) override;
    void ExecCallback_DRAW_XLU(Timing, nw4r::g3d::ScnObj*, u32, void*) override {}
    void InitAlphaID() { next_id = 4; }
    u32 next_id = 4;
};

extern klvScnObjCallback MdlCB;
