// The fall-off (rim) colour of a character's models: both models of its disp record.
#include "chara/pchr.h"
#include "library/klvScnMdl.h"

void Falloff_Play(_PWORK* pw, const char* name, bool flag) {
    if (pw == nullptr || pw->disp == nullptr) return;
    for (nw4r::g3d::KlvScnMdl* m : {pw->disp->mdl_near, pw->disp->mdl_far})
        if (m) m->PlayFalloff(name, flag);
}

void Falloff_Set(_PWORK* pw, u32 index, float rate) {
    if (pw == nullptr || pw->disp == nullptr) return;
    for (nw4r::g3d::KlvScnMdl* m : {pw->disp->mdl_near, pw->disp->mdl_far})
        if (m) m->SetFalloff(index, rate);
}
