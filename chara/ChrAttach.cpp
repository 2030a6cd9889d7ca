// Character attachment: the child's display record follows a node of the target's.
#include "chara/ChrAttach.h"

#include <cmath>

#include "app/work.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"

using namespace nw4r::g3d;

namespace {
// Attaching resolves two node names on the target's model and hangs a work record and a callback
// on the child. When run, the callback reads the matrix of one usable node, splits it into
// position, rotation and scale, combines these with the placement values, and writes the child's
// display record before recomputing its world matrices. Detaching undoes the hook and releases the
// record if attaching allocated it.
constexpr f32 DEG = 3.14159265358979f / 180.0f;

// Zero doubles as "not found", so a node whose real ID is 0 also counts as absent to the callers.
u32 node_id(_PDISP* d, const char* name) {
    if (name == nullptr || d == nullptr || d->mdl == nullptr) return 0;
    ResNode n = d->mdl->GetResMdl().GetResNode(name);
    return n.IsValid() ? n.GetID() : 0;
}

// The rotation of an orthonormal matrix as a quaternion.
void mtx_to_quat(const Mtx m, Quaternion* q) {
    // The branch taken is the one whose component is large enough to divide by. A half turn about
    // x has diagonal (1, -1, -1) and trace -1, so the second branch gives s = 4, x = 1 and w = 0.
    const f32 tr = m[0][0] + m[1][1] + m[2][2];
    if (tr > 0.0f) {
        const f32 s = std::sqrt(tr + 1.0f) * 2.0f;
        *q = Quaternion{(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const f32 s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        *q = Quaternion{0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        const f32 s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        *q = Quaternion{(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        const f32 s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        *q = Quaternion{(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
    }
}

// Starts from an identity parent; an expanded model's inner ScnMdl is calculated separately as
// well.
void calc_world_now(ScnObj* o) {
    if (o == nullptr) return;
    Mtx id;
    PSMTXIdentity(id);
    u32 param = 0;
    o->CalcWorldMtx(id, &param);
    if (o->IsDerivedFrom(ScnMdlExpand::GetTypeObjStatic())) {
        auto* x = static_cast<ScnMdlExpand*>(o);
        x->GetScnMdl()->CalcWorldMtx(id, &param);
    }
}
}  // namespace

int ChrAttach_Attach(_PWORK* target, _PWORK* child, void* place, const char** names, ChrAttachWork* work, int mode,
                     void (*user_cb)(void*, uintptr_t)) {
    // A child that already has a callback is refused, so it must be detached before it can be
    // attached again.
    if (target == nullptr || child == nullptr || names == nullptr || child->proc != nullptr) return 0;
    _PDISP* d = pw_get_pdisp(target);
    const u32 id0 = node_id(d, names[0]), id1 = node_id(d, names[1]);
    if (id0 == 0 && id1 == 0) return 0;
    u8 own = 0;
    if (work == nullptr) {
        work = static_cast<ChrAttachWork*>(MEMAlloc(sizeof(ChrAttachWork), 4, MEMAREA_MEM1_2, 10));
        if (work == nullptr) return 0;
        // Bit 0x01 records that the work was allocated here; a caller's own work is never freed by
        // detaching.
        own = 0x01;
    }
    work->flag = own;
    work->mode = (u8)mode;
    work->target = target;
    // Only the pointer is kept, so the seven floats must outlive the attachment, and changes to
    // them show at the next callback.
    work->place = static_cast<const f32*>(place);
    work->node_name[0] = names[0], work->node_name[1] = names[1];
    work->node_id[0] = id0, work->node_id[1] = id1;
    // Start with the first name unless it did not resolve.
    work->node_sel = id0 != 0 ? 0 : 1;
    work->user_cb = user_cb;
    child->proc = _ChrAttach_CallbackFunc;
    child->proc_arg = reinterpret_cast<uintptr_t>(work);
    return 1;
}

int ChrAttach_Detach(_PWORK* child) {
    if (child == nullptr || child->proc != _ChrAttach_CallbackFunc || child->proc_arg == 0) return 0;
    auto* w = reinterpret_cast<ChrAttachWork*>(child->proc_arg);
    if (w->flag & 0x01) MEMFree(w);
    child->proc = nullptr;
    child->proc_arg = 0;
    return 1;
}

void _ChrAttach_CallbackFunc(void* c, uintptr_t arg) {
    _PWORK* child = static_cast<_PWORK*>(c);
    auto* w = reinterpret_cast<ChrAttachWork*>(arg);
    // 1.
    if (w->mode == 1) {
        if (w->user_cb) w->user_cb(child, arg);
        return;
    }
    // 2.
    _PDISP* t = pw_get_pdisp(w->target);
    if (t == nullptr || (t->flag & 0x1) || t->mdl == nullptr) return;
    // 3. the node in use first, then the other; a node scaled to nothing is passed over
    Mtx m;
    f32 len[3] = {0, 0, 0};
    bool found = false;
    for (int k = 0; k < 2 && !found; k++) {
        // With node_sel 1 the order tried is 1, then 0; a successful fallback is remembered for
        // the next call.
        const int sel = k == 0 ? w->node_sel : 1 - w->node_sel;
        if (w->node_id[sel] == 0 || !t->mdl->GetScnMtxPos(m, w->node_id[sel])) continue;
        bool ok = true;
        for (int a = 0; a < 3; a++) {
            // Each column's length is the node's scale on that axis. Rejecting tiny lengths also
            // protects the division below.
            len[a] = std::sqrt(m[0][a] * m[0][a] + m[1][a] * m[1][a] + m[2][a] * m[2][a]);
            if (len[a] < 0.00001f) ok = false;
        }
        if (!ok) continue;
        w->node_sel = (s16)sel;
        found = true;
    }
    // With no usable node the child keeps its previous placement.
    if (!found) return;
    for (int a = 0; a < 3; a++)
        for (int r = 0; r < 3; r++) m[r][a] /= len[a];
    _PDISP* d = pw_get_pdisp(child);
    if (d == nullptr) return;
    // 4. the offset along the node's axes, into the library frame
    const f32* p = w->place;
    // The x scale alone sizes the whole offset: an offset of 10 at scale 2 moves 10 * 0.064 * 2 =
    // 1.28.
    const f32 k = 0.064f * len[0];
    Vec o{m[0][3], m[1][3], m[2][3]};
    for (int r = 0; r < 3; r++) {
        const f32 v = (m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2]) * k;
        if (r == 0) o.x += v;
        else if (r == 1) o.y += v;
        else o.z += v;
    }
    // The record stores the axes rotated: z, x, y.
    d->pos[0] = o.z, d->pos[1] = o.x, d->pos[2] = o.y;
    // 5. the node's axes turned by the placement angles (x, then y, then z)
    Mtx rx, ry, rz, r;
    PSMTXRotRad(rx, 'x', p[3] * DEG);
    PSMTXRotRad(ry, 'y', p[4] * DEG);
    PSMTXRotRad(rz, 'z', p[5] * DEG);
    PSMTXConcat(ry, rx, r);
    PSMTXConcat(rz, r, r);
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
    // The node's matrix goes on the left, so the placement angles act in the node's own axes.
    PSMTXConcat(m, r, r);
    Quaternion q;
    mtx_to_quat(r, &q);
    d->quat[0] = q.x, d->quat[1] = q.y, d->quat[2] = q.z, d->quat[3] = q.w;
    d->flag |= 0x0206;
    // 6.
    for (int a = 0; a < 3; a++) d->scale[a] = p[6] * len[a];
    // 7.
    klvUpdateMdl(d);
    // The expanded model is preferred when there is one; a null object is skipped.
    calc_world_now(d->mdlx ? static_cast<ScnObj*>(d->mdlx) : static_cast<ScnObj*>(d->mdl));
    for (ScnObj* o2 : d->attach) calc_world_now(o2);
}
