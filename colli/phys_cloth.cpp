// Cloth of character models.
#include "colli/phys_cloth.h"

#include <cmath>
#include <cstring>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/Mat44.h"
#include "colli/Math.h"
#include "colli/MotionData.h"
#include "colli/klv_colli.h"
#include "library/klvScnMdl.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"

namespace colli {

// A slot with flags of 0 is free; the other fields of a free slot may hold old data.
ClothWork ClothWorkBuff[CLOTH_WORK_MAX];
// While 0, Paused holds every cloth still.
u8 UpdateFlag;

namespace {

using nw4r::g3d::ResMdl;
using nw4r::g3d::ResNode;
using nw4r::g3d::ScnObj;

// The wearer: the record disp is joined to (disp itself when it stands alone).
_PDISP* Owner(const ClothWork* cw) { return cw->owner ? cw->owner : cw->disp; }

// Takes the translation column of the node's scene matrix. On failure out is not written, so
// callers must test the result.
bool NodePos(_PDISP* d, u32 node, _Vec3D* out) {
    if (!d || !d->mdl) return false;
    Mtx m;
    if (!d->mdl->GetScnMtxPos(m, node)) return false;
    *out = {m[0][3], m[1][3], m[2][3]};
    return true;
}

// Any one of these states stops the simulation; the cloth keeps its last shape and velocities.
bool Paused(const ClothWork* cw) {
    const _PDISP* o = Owner(cw);
    if (o->flag & 0x1) return true;
    if (o->anm && (o->anm->flag & 0x2000)) return true;
    if ((app_wk.flag & 0x8) && !(app_wk.flag & 0x10)) return true;
    // Cloths made with keepUpdating ignore this flag, but not the others.
    if ((app_wk.flag & 0x00400000) && !(cw->flags & CLOTH_KEEP)) return true;
    if (klvwk.pause_a & (0x04 | 0x10 | 0x20)) return true;
    if (klvwk.pause_b & 0x400) return true;
    if (klvwk.disc_err != 0) return true;
    if ((app_wk.flag2 & 0x2) && (klvwk.pause_a & 0x2)) return true;
    return UpdateFlag == 0;
}

// Chains lie one after another: with five vertices a chain, vertex 3 of chain 2 is entry 13. This
// holds because Cloth_InitCloth refuses chains of unequal length.
ClothVertex* V(ClothWork* cw, int c, int j) { return &cw->vertex[c * cw->chainLength + j]; }

// The fixed arrays refuse what would not fit (the whole cloth is then refused).
bool AddSpring(ClothWork* cw, u32 kind, ClothVertex* a, ClothVertex* b) {
    if (cw->springCount >= CLOTH_SPRING_MAX) return false;
    // The rest length stays 0 until Cloth_Init measures it on the placed cloth.
    cw->spring[cw->springCount++] = {kind, a, b, 0.0f};
    return true;
}

} // namespace

void Cloth_InitWorks() {
    for (ClothWork& c : ClothWorkBuff) c.flags = 0;
    UpdateFlag = 1;
}

// Builds the net of vertices, springs and links from the record's table and hooks up the drawing
// procedure. Positions and rest lengths come later, from Cloth_Init in the first update that is
// not paused. The flags are set last, so a failure on the way leaves the slot free.
bool Cloth_InitCloth(_PDISP* disp, bool inextensible, bool keepUpdating) {
    // 1.
    if (!disp || !disp->mdl || !disp->mdl->GetResMdl().IsValid() || !disp->cloth) return false;
    ClothWork* cw = nullptr;
    for (ClothWork& c : ClothWorkBuff)
        if (c.flags == 0) {
            cw = &c;
            break;
        }
    if (!cw) return false;
    // 2.
    std::memset(cw, 0, sizeof *cw);
    ResMdl res = disp->mdl->GetResMdl();
    // The first row fixes the length that the other chains must match.
    cw->chainLength = s16(disp->cloth[0].node ? disp->cloth[0].count : 0);
    // 3. the chains
    bool ok = true;
    // A row without a node name ends the table. Bad rows are reported and the loop goes on, so one
    // run shows all of them; ok then refuses the whole cloth.
    for (const PD_CLOTH_ROW* row = disp->cloth; row->node; row++) {
        cw->chainCount++;
        ResNode n = res.GetResNode(row->node);
        u32 node = 0;
        if (!n.IsValid()) {
            cprintf("*** Cloth_Init not find node [%s]\n", row->node);
            ok = false;
        } else {
            node = n.GetID();
        }
        // Chains of another length than the first, or of fewer than two vertices, would leave the
        // cross springs and texture coordinates undefined; more than the arrays hold would overrun them.
        if (row->count != cw->chainLength || row->count < 2 || cw->vertexCount + row->count > CLOTH_VERTEX_MAX ||
            cw->linkCount + row->count - 1 > CLOTH_LINK_MAX || row->mass <= 0) {
            cprintf("*** Cloth_Init bad chain [%s] %d\n", row->node, int(row->count));
            ok = false;
            continue;
        }
        for (int j = 0; j < row->count; j++) {
            ClothVertex* v = &cw->vertex[cw->vertexCount++];
            v->node = node;
            // The mass is in hundredths: 50 means 0.5 and an inverse of 2. Masses of zero or less
            // were refused above, so the division is defined.
            v->invMass = 1.0f / (f32(row->mass) / 100.0f);
            if (j == 0) {
                // The first vertex of a chain is pinned to the model's node and follows it.
                v->flags = CLOTHV_ATTACHED;
                v->hang = 0.0f;
                continue;
            }
            // Height relative to the node, with y up and the row's length in hundredths. A length
            // of 60 over four vertices gives steps of 0.2, so the last one hangs at -0.6.
            v->hang = -f32(j) * ((f32(row->length) / 100.0f) / f32(row->count - 1));
            if (!AddSpring(cw, 0, v - 1, v)) {
                ok = false;
                break;
            }
            // Links run from the top down, and Cloth_CalcPos relies on that order.
            cw->link[cw->linkCount++] = {v - 1, v, 0.0f};
        }
    }
    // A single chain has no neighbour to form a strip with, and the texture coordinate u would
    // divide by zero.
    if (cw->chainCount < 2) {
        cprintf("*** Cloth_Init needs two chains\n");
        ok = false;
    }
    // 4. springs across the chains
    for (int c = 0; ok && c < cw->chainCount - 1; c++) {
        for (int j = 0; ok && j < cw->chainLength - 1; j++) {
            // Each cell gets its lower edge and both diagonals. The top edge needs no spring,
            // since both its ends are pinned. Five chains of four vertices take 15 springs down
            // the chains and 4 * 3 * 3 = 36 across, 51 in all.
            ok = AddSpring(cw, 0, V(cw, c, j + 1), V(cw, c + 1, j + 1)) && AddSpring(cw, 1, V(cw, c, j), V(cw, c + 1, j + 1)) &&
                 AddSpring(cw, 1, V(cw, c, j + 1), V(cw, c + 1, j));
        }
    }
    if (!ok) {
        if (cw->springCount >= CLOTH_SPRING_MAX) cprintf("*** Cloth_Init spring over\n");
        cw->flags = 0;
        return false;
    }
    // 5.
    for (int c = 0; c < cw->chainCount; c++)
        for (int j = 0; j < cw->chainLength; j++) {
            // Both coordinates run from 0 to 1, u across the chains and v down them. The checks
            // above keep the divisors at 1 or more.
            V(cw, c, j)->u = f32(c) / f32(cw->chainCount - 1);
            V(cw, c, j)->v = f32(j) / f32(cw->chainLength - 1);
        }
    // 6.
    cw->gravity = {0.0f, -9.8f, 0.0f};
    cw->damping = 0.09f;
    cw->stiffness = 200.0f;
    cw->springDamping = 1.0f;
    cw->factor = 1.0f;
    cw->disp = disp;
    // Null when the record stands alone; Owner then falls back to disp.
    cw->owner = disp->next;
    cw->pack = disp->pack;
    // 7. the scene procedure that draws it
    int slot = scnproc_alloc(disp);
    // From here on each failure must undo what has been made so far; the slot itself is still free
    // because its flags are 0.
    if (slot < 0) return false;
    nw4r::g3d::ScnProc* proc =
        nw4r::g3d::ScnProc::Construct(klvGetAllocator(0), nullptr, Cloth_Draw, true, false, 0);
    if (!proc) return false;
    ClothProcData* data = static_cast<ClothProcData*>(MEMAlloc(sizeof(ClothProcData), 4, 0, 7));
    if (!data) {
        proc->Destroy();
        return false;
    }
    // The tag and the work pointer are how Cloth_Draw and Cloth_Cleanup recognise their own
    // procedure and its cloth.
    data->tag = CLOTH_PROC_TAG;
    data->work = cw;
    proc->SetUserData(data);
    proc->SetPriorityDrawOpa(220);
    disp->attach[slot] = proc;
    // 8.
    cw->flags = CLOTH_USED | (inextensible ? CLOTH_INEXT : 0) | (keepUpdating ? CLOTH_KEEP : 0);
    return true;
}

// Releases the first cloth in use that has p as its record or its owner, at most one a call.
void Cloth_Cleanup(_PDISP* p) {
    ClothWork* cw = nullptr;
    for (ClothWork& c : ClothWorkBuff)
        if (c.flags && (c.disp == p || c.owner == p)) {
            cw = &c;
            break;
        }
    if (!cw) return;
    cw->flags = 0;
    if (!p) return;
    // A reference to the array entry, so that it can be cleared once its procedure is destroyed.
    for (ScnObj*& o : p->attach) {
        if (!o || !o->IsDerivedFrom(nw4r::g3d::ScnProc::GetTypeObjStatic())) continue;
        nw4r::g3d::ScnProc* proc = static_cast<nw4r::g3d::ScnProc*>(o);
        ClothProcData* data = static_cast<ClothProcData*>(proc->GetUserData());
        // The work pointer is compared too, so the procedure of another cloth on the same record
        // is left alone.
        if (!data || data->tag != CLOTH_PROC_TAG || data->work != cw) continue;
        MEMFree(data);
        proc->Destroy();
        o = nullptr;
        break;
    }
}

// The next update that is not paused hangs every cloth straight down from its nodes again, at
// rest. Without this a sudden jump of the model would stretch the springs across the whole
// distance.
void Cloth_Restart() {
    for (ClothWork& c : ClothWorkBuff)
        if (c.flags) c.flags &= ~CLOTH_PLACED;
}

void Cloth_EnableUpdate() { UpdateFlag = 1; }
void Cloth_DisableUpdate() { UpdateFlag = 0; }

void Cloth_Exec() {
    if (klvwk.pause_b & 0x0004) return;
    for (ClothWork& c : ClothWorkBuff)
        if (c.flags) Cloth_Update(&c);
}

void Cloth_Update(ClothWork* cw) {
    // 1.
    if (Paused(cw)) return;
    // 2.
    if (!(cw->flags & CLOTH_PLACED)) {
        // Placing takes up this update. The springs cannot work before their rest lengths are
        // known.
        Cloth_Init(cw);
        return;
    }
    // 3.
    const f32 h = klvwk.frames_f / 60.0f * 0.25f;
    // Four steps of a quarter of the frame time each, 1/240 s when frames_f is 1. The order is
    // fixed: Cloth_CalcForce resets dv, Cloth_CalcSpring adds to it, Cloth_CalcPos spends it, and
    // Cloth_ChkCollision changes velocities for the next step.
    for (int i = 0; i < 4; i++) {
        Cloth_CalcForce(cw, h);
        Cloth_CalcSpring(cw, h);
        Cloth_CalcPos(cw, h);
        Cloth_ChkCollision(cw, i);
    }
    // The steps do not read the normals, so once after the last step is enough.
    Cloth_CalcNormal(cw);
}

void Cloth_Init(ClothWork* cw) {
    // CLOTH_PLACED stays clear, so the next update tries again.
    if (!cw->disp->mdl) return;
    for (int i = 0; i < cw->vertexCount; i++) {
        ClothVertex* v = &cw->vertex[i];
        _Vec3D t;
        if (!NodePos(cw->disp, v->node, &t)) continue;
        v->pos = {t.x, t.y + v->hang, t.z};
        Vec3D_SetZero(&v->vel);
        Vec3D_SetZero(&v->dv);
    }
    // Rest lengths are taken once all vertices are in place: the shape that hangs straight down is
    // the one without tension.
    for (int i = 0; i < cw->springCount; i++)
        cw->spring[i].restLength = Vec3D_Distance(&cw->spring[i].a->pos, &cw->spring[i].b->pos);
    for (int i = 0; i < cw->linkCount; i++)
        cw->link[i].restLength = Vec3D_Distance(&cw->link[i].a->pos, &cw->link[i].b->pos);
    cw->flags |= CLOTH_PLACED;
}

// Starts dv with gravity for the step less the damping. The damping is not scaled by h: at 0.09 a
// step, four steps leave 0.91^4, about 0.69, of a velocity.
void Cloth_CalcForce(ClothWork* cw, f32 h) {
    _Vec3D g;
    Vec3D_Scale(&g, &cw->gravity, h);
    for (int i = 0; i < cw->vertexCount; i++) {
        ClothVertex* v = &cw->vertex[i];
        Vec3D_SetZero(&v->dv);
        if (v->flags & CLOTHV_ATTACHED) {
            _Vec3D t;
            if (!NodePos(cw->disp, v->node, &t)) continue;
            // The velocity of a pinned vertex is the distance it jumped in this step, not a speed
            // per second. The node stands still between the four steps, so it is nonzero in the
            // first one only. The springs read it in their damping term.
            Vec3D_Sub(&v->vel, &t, &v->pos);
            v->pos = t;
        } else {
            _Vec3D damp;
            Vec3D_Scale(&damp, &v->vel, cw->damping);
            Vec3D_Sub(&v->dv, &g, &damp);
        }
    }
}

// Adds to dv the pull of each spring towards its rest length, plus a damping along the spring.
// Both kinds of spring are treated alike.
void Cloth_CalcSpring(ClothWork* cw, f32 h) {
    for (int i = 0; i < cw->springCount; i++) {
        ClothSpring* s = &cw->spring[i];
        bool fa = s->a->flags & CLOTHV_ATTACHED, fb = s->b->flags & CLOTHV_ATTACHED;
        // Two pinned ends cannot be moved.
        if (fa && fb) continue;
        _Vec3D d, w, F = {0, 0, 0};
        Vec3D_Sub(&d, &s->a->pos, &s->b->pos);
        Vec3D_Sub(&w, &s->a->vel, &s->b->vel);
        f32 L = Vec3D_Length(&d);
        // A spring of no length has no direction, so its force stays zero instead of dividing by
        // L.
        if (L > 0.00001f) {
            // A spring 0.22 long with a rest length of 0.2 gives 200 * 0.02 = 4, times h = 1/240
            // about 0.017. As d points from b to a, the minus sign below draws a towards b.
            f32 f = cw->stiffness * (L - s->restLength);
            f = (f + cw->springDamping * (Vec3D_Dot(&w, &d) / L)) * h;
            Vec3D_Scale(&F, &d, -f / L);
        }
        // A pinned end drops its share; the free end still gets the full force.
        if (!fa) Vec3D_Add(&s->a->dv, &F);
        if (!fb) Vec3D_Sub(&s->b->dv, &F);
    }
}

void Cloth_CalcPos(ClothWork* cw, f32 h) {
    for (int i = 0; i < cw->vertexCount; i++) {
        ClothVertex* v = &cw->vertex[i];
        if (v->flags & CLOTHV_ATTACHED) continue;
        // The velocity is updated first and the new value moves the vertex, which keeps stiff
        // springs steadier than using the old one. The mass enters only in the position step.
        Vec3D_Add(&v->vel, &v->dv);
        _Vec3D d;
        Vec3D_Scale(&d, &v->vel, h * v->invMass);
        Vec3D_Add(&v->pos, &d);
    }
    if (!(cw->flags & CLOTH_INEXT)) return;
    // Sets each lower vertex at exactly the rest length from the one above. The upper one is
    // already final because links run top down, so one pass is enough. Only positions change;
    // velocities keep their values.
    for (int i = 0; i < cw->linkCount; i++) {
        ClothLink* l = &cw->link[i];
        _Vec3D d;
        Vec3D_Sub(&d, &l->b->pos, &l->a->pos);
        f32 len = Vec3D_Length(&d);
        if (len > 0.00001f) {
            Vec3D_Scale(&d, l->restLength / len);
            Vec3D_Add(&l->b->pos, &l->a->pos, &d);
        }
    }
}

// Pushes vertices out of spheres that follow the wearer's joints. The argument i is the step
// number and serves only to draw the debug circles once per update.
void Cloth_ChkCollision(ClothWork* cw, int i) {
    const CMPKHeader* pack = cw->pack;
    if (!pack || GetCollisionCount(pack) == 0) return;
    _PDISP* owner = Owner(cw);
    if (!owner->mdl) return;
    ResMdl res = owner->mdl->GetResMdl();
    if (!res.IsValid()) return;
    const long channels = GetCollisionChannelCount(pack, 0);
    for (long c = 0; c < channels; c++) {
        const CollisionChannel* ch = GetCollisionChannel(pack, 0, c);
        // the cloth's channels: user 1 or 2, spheres
        if (!ch || (ch->user != 1 && ch->user != 2) || ch->shape != 0) continue;
        // One joint index per sphere, stored big-endian.
        const be<s16>* joints = klvPtr<const be<s16>>(ch->joints);
        for (long e = 0; e < ch->elemCount; e++) {
            CollisionDataSphere s;
            // The sphere is read at time 0 in each step, so its movement comes from the joint's
            // matrix alone.
            if (!GetCollisionSphere(ch, e, 0.0f, &s)) continue;
            const char* name = GetJointName(pack, joints[e]);
            if (!name) continue;
            ResNode node = res.GetResNode(name);
            if (!node.IsValid()) continue;
            Mtx m;
            if (!owner->mdl->GetScnMtxPos(m, node.GetID())) continue;
            _Mat34 m34;
            // A plain copy, which relies on both types being twelve floats in the same order.
            std::memcpy(&m34, m, sizeof m34);
            _Mat44 m44;
            Mat34_ConvertMat44(&m44, &m34);
            _Vec3D centre;
            Mat44_MulVec(&centre, &m44, &s.center);
            // Only the z scale is used, so the radius is right for evenly scaled models.
            const f32 r = s.radius * owner->scale[2];
            const f32 r2 = r * r;
            for (int k = 0; k < cw->vertexCount; k++) {
                ClothVertex* v = &cw->vertex[k];
                if (v->flags & CLOTHV_ATTACHED) continue;
                _Vec3D d;
                Vec3D_Sub(&d, &v->pos, &centre);
                // The position is not corrected. The velocity gains four times the offset from the
                // centre, 0.4 for an offset of 0.1, and the vertex drifts out over the following
                // steps. At the exact centre the gain is zero.
                if (Vec3D_SquareLength(&d) < r2) {
                    Vec3D_Scale(&d, 4.0f);
                    Vec3D_Add(&v->vel, &d);
                }
            }
            if (i == 0 && (app_wk.flag2 & 0x10000000)) Cloth_DrawBBCircle(&centre, r);
        }
    }
}

// A normal is the sum of the unit normals of the cells around the vertex, so large and small cells
// weigh the same. An inner vertex has four cells, an edge vertex two and a corner one.
void Cloth_CalcNormal(ClothWork* cw) {
    for (int c = 0; c < cw->chainCount; c++) {
        for (int j = 0; j < cw->chainLength; j++) {
            const _Vec3D& p = V(cw, c, j)->pos;
            _Vec3D e[4];  // up, left, down, right
            bool has[4] = {j > 0, c > 0, j < cw->chainLength - 1, c < cw->chainCount - 1};
            if (has[0]) Vec3D_Sub(&e[0], &V(cw, c, j - 1)->pos, &p);
            if (has[1]) Vec3D_Sub(&e[1], &V(cw, c - 1, j)->pos, &p);
            if (has[2]) Vec3D_Sub(&e[2], &V(cw, c, j + 1)->pos, &p);
            if (has[3]) Vec3D_Sub(&e[3], &V(cw, c + 1, j)->pos, &p);
            _Vec3D n = {0, 0, 0};
            for (int k = 0; k < 4; k++) {
                int a = k, b = (k + 1) % 4;  // up x left, left x down, down x right, right x up
                if (!has[a] || !has[b]) continue;
                _Vec3D x;
                Vec3D_Cross(&x, &e[a], &e[b]);
                // Collapsed cells give a zero vector, which must not be normalised; it then adds
                // nothing to the sum.
                if (Vec3D_Length(&x) > 0.0f) Vec3D_Normal(&x);
                Vec3D_Add(&n, &x);
            }
            if (Vec3D_Length(&n) > 0.0f) Vec3D_Normal(&n);
            V(cw, c, j)->normal = n;
        }
    }
}

void Cloth_Draw(nw4r::g3d::ScnProc* proc, bool opaque) {
    // The cloth is drawn once, in the opaque pass.
    if (!opaque || !proc) return;
    ClothProcData* data = static_cast<ClothProcData*>(proc->GetUserData());
    if (!data || data->tag != CLOTH_PROC_TAG) return;
    ClothWork* cw = data->work;
    // Before placing, the vertices have no usable positions.
    if (!(cw->flags & CLOTH_PLACED)) return;
    _PDISP* owner = Owner(cw);
    if ((owner->flag & 0x1) || !owner->mdl || !owner->mdl->GetResMdl().IsValid()) return;
    // The parent model, if there is one, supplies the cape textures, the register colour and the
    // alpha value.
    nw4r::g3d::KlvScnMdl* parent = owner->mdl->GetParent() ? owner->mdl->GetParent() : owner->mdl;
    // 1. world positions through the camera: the view matrix without the procedure's own world
    Mtx view, world, inv, pm;
    proc->GetMtx(ScnObj::MTX_VIEW, view);
    proc->GetMtx(ScnObj::MTX_WORLD, world);
    // A world matrix that cannot be inverted is replaced by the identity, so the view matrix is
    // used as it stands.
    if (!PSMTXInverse(world, inv)) PSMTXIdentity(inv);
    PSMTXConcat(view, inv, pm);
    GXLoadPosMtxImm(pm, GX_PNMTX0);
    GXLoadNrmMtxImm(pm, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    // 2. material
    if (!(cw->flags & CLOTH_SHADOW)) {
        // With CLOTH_SHADOW set this block is skipped, and the sheet is drawn with the material
        // state already in force.
        const int mant = parent->GetMantIdx();
        const int tex0 = pchr_get_cape_tex(0, mant), tex1 = pchr_get_cape_tex(1, mant);
        // No colour channel is used, so lighting and vertex colours play no part; colour comes
        // from textures and the constant.
        GXSetNumChans(0);
        if (tex0 >= 0 && tex1 >= 0) {
            wiiGXLoadTex(s16(tex0), GX_TEXMAP0, GX_CLAMP);
            wiiGXLoadTex(s16(tex1), GX_TEXMAP1, GX_CLAMP);
            // the reflection: normals in view space mapped into the texture
            Mtx rot, sc, tm;
            PSMTXCopy(pm, rot);
            // Normals are directions, so the translation must go.
            rot[0][3] = rot[1][3] = rot[2][3] = 0.0f;
            PSMTXScale(sc, 0.5f, 0.5f, 0.0f);
            // Maps -1 to 1 onto 0 to 1: a normal facing the viewer, with x and y at 0, reads the
            // middle of the texture. The third row yields 1, so the division by it changes
            // nothing.
            sc[0][3] = 0.5f, sc[1][3] = 0.5f, sc[2][3] = 1.0f;
            PSMTXConcat(sc, rot, tm);
            GXLoadTexMtxImm(tm, GX_TEXMTX0, GX_MTX3x4);
            GXSetNumTexGens(2);
            GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
            GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX0);
            GXSetNumTevStages(2);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
            // The first stage passes the cape texture through unchanged.
            GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
            GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
            GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXColor reg;
            parent->SetRegColor(&reg);
            GXSetTevKColor(GX_KCOLOR3, reg);
            GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K3);
            GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
            // Adds the reflection on top: previous colour + texture * constant colour, clamped.
            // The alpha of the first stage is kept.
            GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
            GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
            GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        } else {
            // No cape textures registered: the sheet in the model's register colour.
            GXColor reg;
            parent->SetRegColor(&reg);
            GXSetNumTexGens(0);
            GXSetNumTevStages(1);
            GXSetTevKColor(GX_KCOLOR3, reg);
            GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K3);
            GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K3_A);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
            GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
            GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
            GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        }
        // Writes a constant into the frame buffer's alpha in place of the computed one.
        GXSetDstAlpha(GX_TRUE, parent->GetAlphaID());
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    }
    // The sheet has no thickness, so both of its sides must be drawn.
    GXSetCullMode(GX_CULL_NONE);
    // 3.
    GXClearVtxDesc();
    // All three attributes are sent directly, so the loop below must supply position, normal and
    // texture coordinate in this order for each vertex.
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    // 4. the wearer's depth scale
    bool zscale = (klvwk.flag & 0x20000000) && (owner->flag & 0x1000);
    if (zscale) {
        f32 s = owner->zscale;
        // A positive scale on the next record takes precedence.
        if (owner->next && owner->next->zscale > 0.0f) s = owner->next->zscale;
        GXSetZScaleOffset(s, 0.0f);
    }
    // 5. one strip between each pair of neighbouring chains
    for (int c = 0; c < cw->chainCount - 1; c++) {
        // The count must match the vertices sent: chains of five give 10 vertices and 8 triangles.
        // The inner loop alternates between the two chains, as a strip needs.
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(2 * cw->chainLength));
        for (int j = 0; j < cw->chainLength; j++) {
            for (int k = 0; k < 2; k++) {
                const ClothVertex* v = V(cw, c + k, j);
                GXPosition3f32(v->pos.x, v->pos.y, v->pos.z);
                GXNormal3f32(v->normal.x, v->normal.y, v->normal.z);
                GXTexCoord2f32(v->u, v->v);
            }
        }
        GXEnd();
    }
    // Put back so that later models are not drawn with this depth scale.
    if (zscale) GXSetZScaleOffset(1.0f, 0.0f);
}

// Draws a circle of 32 lines that faces along the camera's view. The centre comes in the 3D
// library's frame and is converted, since the camera vectors are in the library's own.
void Cloth_DrawBBCircle(_Vec3D* centre, float r) {
    _Vec3D c, view, axis, z = {0, 0, 1}, x = {1, 0, 0};
    CoordinateNw4rToKlv(&c, centre);
    view = {klvwk.cam_trg[0] - klvwk.cam_eye[0], klvwk.cam_trg[1] - klvwk.cam_eye[1], klvwk.cam_trg[2] - klvwk.cam_eye[2]};
    if (Vec3D_Length(&view) < 1e-6f) return;
    Vec3D_Normal(&view);
    // The cross product vanishes when the view is parallel to the helper axis, so a nearly
    // vertical view uses x in place of z.
    Vec3D_Cross(&axis, &view, std::fabs(Vec3D_Dot(&view, &z)) > 0.99f ? &x : &z);
    Vec3D_Normal(&axis);
    Vec3D_Scale(&axis, r);
    f32 pts[33][3];
    for (int i = 0; i <= 32; i++) {
        _Mat44 m;
        // Steps of 11.25 degrees. The remainder makes point 32 equal to point 0, so the circle
        // closes exactly.
        Mat44_MakeAxisAngle(&m, &view, 2.0f * MATH_PI * f32(i % 32) / 32.0f);
        _Vec3D p;
        Mat44_RotVec(&p, &m, &axis);
        pts[i][0] = c.x + p.x, pts[i][1] = c.y + p.y, pts[i][2] = c.z + p.z;
    }
    for (int i = 0; i < 32; i++) {
        PRIM_POL line;
        std::memset(&line, 0, sizeof line);
        line.tex = -1;
        for (int k = 0; k < 3; k++) line.vtx[0][k] = pts[i][k], line.vtx[1][k] = pts[i + 1][k];
        line.col[0] = line.col[1] = 0xFFFFFFFF;
        klvSetLine(&line);
    }
}

} // namespace colli
