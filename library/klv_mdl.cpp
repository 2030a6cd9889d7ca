// Scene models of a display record, placed from its position, orientation and scale.
#include "library/klv_mdl.h"

#include <cmath>

#include "chara/pchr.h"
#include "library/ScnObjCallback.h"
#include "library/klvScnMdl.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"

using namespace nw4r::g3d;

namespace {
constexpr f32 HALF_PI = 1.5707963267948966f;

KlvScnMdl* make_model(_PDISP* d, void* res) {
    u32 size = 0;
    KlvScnMdl* m = KlvScnMdl::Construct(klvGetAllocator(0), &size, ResMdl(static_cast<ResMdlData*>(res)), 0x180, 1, d);
    // sys_err_prt does not return, so the lines after this can use m without another check.
    if (!m) sys_err_prt("FAILED klv_mdl:%d Lines", __LINE__);
    // Step 4: the draw callback before the opaque draw.
    m->EnableScnObjCallbackTiming(IScnObjCallback::CALLBACK_TIMING_A);
    m->EnableScnObjCallbackExecOp(ScnObj::EXECOP_DRAW_OPA);
    m->SetScnObjCallback(&MdlCB);
    return m;
}

ScnMdlExpand* make_expand(KlvScnMdl* m) {
    u32 size = 0;
    ScnMdlExpand* x = ScnMdlExpand::Construct(klvGetAllocator(0), &size, m, 1);
    if (!x) sys_err_prt("FAILED klv_mdl:%d Lines", __LINE__);
    return x;
}

// Step 1 of the placement: the orientation in the 3D library's axes.
void orientation(const _PDISP* d, Mtx r) {
    // Flag 0x2 takes the orientation from the quaternion and ignores the three angles. Unless flag
    // 0x4 is also set, a quarter turn of -90 degrees about x is multiplied in on the right, so it
    // acts on the model before the quaternion does.
    if (d->flag & 0x2) {
        Quaternion q{d->quat[0], d->quat[1], d->quat[2], d->quat[3]};
        PSMTXQuat(r, &q);
        if (!(d->flag & 0x4)) {
            Mtx x;
            PSMTXRotRad(x, 'x', -HALF_PI);
            PSMTXConcat(r, x, r);
        }
        return;
    }
    // The product is rz * rx * ry, so a point turns about y first, then x, then z; changing the
    // order changes the pose.
    Mtx rz, rx, ry;
    PSMTXRotRad(rz, 'z', d->ang_x);
    PSMTXRotRad(rx, 'x', d->ang_y);
    PSMTXRotRad(ry, 'y', d->ang);
    PSMTXConcat(rz, rx, r);
    PSMTXConcat(r, ry, r);
}
}  // namespace

void klvCreateMdl(_PDISP* d, void* resMdl, void* farResMdl, bool expand) {
    KlvScnMdl* m = make_model(d, resMdl);
    KlvScnMdl* f = farResMdl ? make_model(d, farResMdl) : nullptr;
    d->mdl = m;
    d->mdl_near = m;
    d->mdl_far = f;
    d->lod_dist = 20.0f;
    d->lod_val2 = 0.0f;
    if (expand) {
        d->mdlx = make_expand(m);
        d->mdlx_near = d->mdlx;
        d->mdlx_far = f ? make_expand(f) : nullptr;
    }
    // Only the near model gets the blend animation; the far one is left without it.
    if (d->anm && d->anm->blend) m->SetAnmObj(d->anm->blend, ANMOBJTYPE_NOT_SPECIFIED);
}

void klvUpdateMdl(_PDISP* d) {
    if (!d->mdl || (d->flag & 0x1)) return;
    Mtx t, m;
    // t stays identity under flag 0x8000, so attached objects then sit at the origin.
    PSMTXIdentity(t);
    if (d->flag & 0x8000) {
        PSMTXRotRad(m, 'y', HALF_PI);
    } else {
        Mtx r;
        orientation(d, r);
        // Record axes 0, 1, 2 become library z, x, y: pos (1, 2, 3) is placed at (2, 3, 1). The
        // scale below is reordered alike.
        PSMTXTrans(t, d->pos[1], d->pos[2], d->pos[0]);
        PSMTXConcat(t, r, m);
    }
    d->mdl->SetMtx(ScnObj::MTX_LOCAL, m);
    if (!(d->flag & 0x100)) d->mdl->SetScale(d->scale[1], d->scale[2], d->scale[0]);
    // Attached objects follow the position only, not the rotation or scale.
    for (ScnObj* o : d->attach)
        if (o) o->SetMtx(ScnObj::MTX_LOCAL, t);
}

void klvNodeCalPos(_PDISP* d, const char* node, const float* offset, float* out, float yaw) {
    // Cleared first, so a missing model or node yields the origin, while a null argument is fatal.
    if (out) out[0] = out[1] = out[2] = 0.0f;
    if (!d || !node || !offset || !out) sys_err_prt("FAILED klv_mdl:%d Lines", __LINE__);
    if (!d->mdl) return;
    ResMdl res = d->mdl->GetResMdl();
    if (!res.IsValid()) return;
    ResNode n = res.GetResNode(node);
    if (!n.IsValid()) return;
    Mtx w;
    d->mdl->GetScnMtxPos(w, n.GetID());
    Vec p{w[0][3], w[1][3], w[2][3]};
    if (offset[0] != 0.0f || offset[1] != 0.0f || offset[2] != 0.0f) {
        Mtx ry, tr, m;
        // The offset turns with yaw, or with the record's ang when yaw is 0, and not with the
        // node's own rotation. Offset (1, 0, 0) at yaw pi/2 adds 1 to out[1].
        PSMTXRotRad(ry, 'y', yaw == 0.0f ? d->ang : yaw);
        PSMTXTrans(tr, offset[1], offset[2], offset[0]);
        PSMTXConcat(ry, tr, m);
        p.x += m[0][3], p.y += m[1][3], p.z += m[2][3];
    }
    out[0] = p.z;
    out[1] = p.x;
    out[2] = p.y;
}

int klvGetNodeID(_PDISP* d, const char* node) {
    if (!d || !d->mdl) return -1;
    ResMdl res = d->mdl->GetResMdl();
    if (!res.IsValid()) return -1;
    ResNode n = res.GetResNode(node);
    return n.IsValid() ? (int)n.GetID() : -1;
}
