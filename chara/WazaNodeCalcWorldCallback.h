// A uniform node scale for the models of special-move scenes and the goal cut-scene.
#pragma once
#include "platform/nw4r/g3d/g3d.h"

class WazaNodeCalcWorldCallback : public nw4r::g3d::ICalcWorldCallback {
public:
    WazaNodeCalcWorldCallback() : scale(1.0f) {}
    ~WazaNodeCalcWorldCallback() override {}
    void ExecCallbackA(nw4r::g3d::ChrAnmResult* r, nw4r::g3d::ResMdl, nw4r::g3d::FuncObjCalcWorld*) override {
        r->SetScale(Vec{scale, scale, scale});
    }
    void SetScale(float s) { scale = s; }
    f32 scale;
};
