// Named nodes of the mini-games' models: looked up through the framework, so a missing one stops
// with its name.
#include "training/tr_node.h"

#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "training/tkSubCls.h"

namespace {
_PDISP* node_disp(_PWORK* pw) {
    _PDISP* d = pw->disp;
    if (d != nullptr && d->next != nullptr && d->next->mdl != nullptr && (pw->kind & PW_KIND_HEAD)) d = d->next;
    return d;
}
}  // namespace

void trNodeWorld(_PWORK* pw, const char* name, const f32* local, f32* out) {
    const int id = tkSubCls::tkGetNode(pw, name);
    Mtx m;
    if (!node_disp(pw)->mdl->GetScnMtxPos(m, u32(id))) {
        out[0] = pw->pos[0], out[1] = pw->pos[1], out[2] = pw->pos[2];
        return;
    }
    f32 v[3] = {m[0][3], m[1][3], m[2][3]};
    if (local != nullptr)
        for (int r = 0; r < 3; r++) v[r] += m[r][0] * local[0] + m[r][1] * local[1] + m[r][2] * local[2];
    // the library frame from the 3D library's (z, x, y)
    out[0] = v[2], out[1] = v[0], out[2] = v[1];
}

nw4r::g3d::ResNode trResNode(_PWORK* pw, const char* name) {
    const int id = tkSubCls::tkGetNode(pw, name);
    return node_disp(pw)->mdl->GetResMdl().GetResNode(id);
}
