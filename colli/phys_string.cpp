// Hair and ribbon strings of character models.
#include "colli/phys_string.h"

#include <cmath>
#include <cstring>

#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/Math.h"
#include "colli/MotionData.h"
#include "colli/Sphere.h"
#include "library/klvScnMdl.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"

namespace colli {

// Simulates short bone chains as point masses joined by springs and turns the result back into
// bone rotations. String_InitString claims a record of this pool for a chain, and String_Exec runs
// the records in use. An update places the nodes at their bones if needed, then makes four
// substeps in the order forces, springs, positions, collision, and last writes the bones. The
// order matters because String_CalcForce clears what the springs add to and String_CalcPos then
// uses up. The flags byte carries the life of a record: zero means free, and clearing
// STRING_PLACED makes the next update read the positions from the model again.
_StringWork StringWorkBuff[STRING_WORK_MAX];
u32 LineColor;

namespace {

using nw4r::g3d::ResMdl;
using nw4r::g3d::ResNode;

// Starts at zero like other static data, so String_Exec does nothing until String_InitWorks or
// String_EnableUpdate has set it.
s8 UpdateFlag;

// Rotations as 3x3 matrices acting on column vectors (the platform's convention).
struct Rot {
    // Row first: m[row][column]. Column j is therefore the image of axis j, which is how
    // String_Init reads a bone's X and Y directions out of it.
    f32 m[3][3];
};

_Vec3D Mul(const Rot& r, const _Vec3D& v) {
    return {r.m[0][0] * v.x + r.m[0][1] * v.y + r.m[0][2] * v.z, r.m[1][0] * v.x + r.m[1][1] * v.y + r.m[1][2] * v.z,
            r.m[2][0] * v.x + r.m[2][1] * v.y + r.m[2][2] * v.z};
}
// Multiplies by the transpose, which for a rotation is the inverse. With a parent's world rotation
// it takes a world direction into that parent's frame, undoing Mul.
_Vec3D MulT(const Rot& r, const _Vec3D& v) {
    return {r.m[0][0] * v.x + r.m[1][0] * v.y + r.m[2][0] * v.z, r.m[0][1] * v.x + r.m[1][1] * v.y + r.m[2][1] * v.z,
            r.m[0][2] * v.x + r.m[1][2] * v.y + r.m[2][2] * v.z};
}
Rot Mul(const Rot& a, const Rot& b) {
    Rot r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}
Rot Transpose(const Rot& a) {
    Rot r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r.m[i][j] = a.m[j][i];
    return r;
}
Rot Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// Rotation taking unit vector a onto unit vector b.
Rot FromTo(const _Vec3D& a, const _Vec3D& b) {
    _Vec3D axis;
    Vec3D_Cross(&axis, &a, &b);
    // For unit vectors the length of the cross product is the sine of the angle and the dot
    // product its cosine, so no angle has to be computed. Inputs of another length would give a
    // matrix that is no rotation.
    f32 s = Vec3D_Length(&axis), c = Vec3D_Dot(&a, &b);
    if (s < 1e-7f) return Identity();  // parallel (a turn of pi never happens between two steps)
    Vec3D_Scale(&axis, 1.0f / s);
    f32 t = 1.0f - c, x = axis.x, y = axis.y, z = axis.z;
    return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
             {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
             {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

// x, then y, then z (R = Rz Ry Rx), degrees.
Rot FromEuler(const _Vec3D& deg) {
    // Takes degrees while ToEuler returns radians, so a round trip needs the factor 57.29578 in
    // between. The order x, y, z must stay the same in both.
    Mtx rx, ry, rz, m;
    PSMTXRotRad(rx, 'x', deg.x * MATH_PI / 180.0f);
    PSMTXRotRad(ry, 'y', deg.y * MATH_PI / 180.0f);
    PSMTXRotRad(rz, 'z', deg.z * MATH_PI / 180.0f);
    PSMTXConcat(rz, ry, m);
    PSMTXConcat(m, rx, m);
    Rot r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r.m[i][j] = m[i][j];
    return r;
}

// Radians of R = Rz Ry Rx.
_Vec3D ToEuler(const Rot& r) {
    // Element [2][0] of Rz Ry Rx is minus the sine of y. Rounding can carry it just past 1, where
    // asin would return NaN, hence the clamp.
    f32 sy = Math_Clamp(-r.m[2][0], -1.0f, 1.0f);
    return {std::atan2(r.m[2][1], r.m[2][2]), std::asin(sy), std::atan2(r.m[1][0], r.m[0][0])};
}

// The rotation of a world matrix, its scale taken out.
Rot RotOf(const Mtx m) {
    Rot r;
    for (int j = 0; j < 3; j++) {
        // Each column is divided by its own length, so uneven scale comes out too: a column (0, 2,
        // 0) becomes (0, 1, 0). A column of length zero is replaced by the identity's, which
        // avoids a division by zero.
        f32 l = std::sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]);
        for (int i = 0; i < 3; i++) r.m[i][j] = l > 0.0f ? m[i][j] / l : (i == j ? 1.0f : 0.0f);
    }
    return r;
}

// One NaN or infinity taken into a node position would spread along the chain through the springs,
// so matrices are checked before use.
bool ValidMtx(const Mtx m) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++)
            if (!std::isfinite(m[i][j])) return false;
    return true;
}

ResMdl Model(const _StringWork* s) { return s->disp && s->disp->mdl ? s->disp->mdl->GetResMdl() : ResMdl(); }

// The contents of out may be used only when this returns true; the callers skip the bone
// otherwise.
bool BoneWorld(const _StringWork* s, u32 id, Mtx out) {
    return s->disp && s->disp->mdl && s->disp->mdl->GetScnMtxPos(out, id) && ValidMtx(out);
}

// World rotation of a bone's parent (the model's own rotation for a root bone).
Rot ParentRot(const _StringWork* s, u32 bone) {
    ResNode n = Model(s).GetResNode(int(bone));
    Mtx m;
    if (n.IsValid() && n.GetParentID() >= 0 && BoneWorld(s, u32(n.GetParentID()), m)) return RotOf(m);
    if (s->disp && s->disp->mdl) {
        s->disp->mdl->GetMtx(nw4r::g3d::ScnObj::MTX_WORLD, m);
        return RotOf(m);
    }
    return Identity();
}

// The second display if the string has one, else its own. Pause flags, scale and the head bone are
// taken from here, while the string's bones belong to disp.
_PDISP* Linked(const _StringWork* s) { return s->link ? s->link : s->disp; }

// Reads a big-endian word by word index, not byte offset. A missing block or an index outside it
// gives 0, which turns the strength that depends on it into zero.
s32 gparam(int word) {
    if (!app_wk.game_param || word < 0 || word >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * word));
}

bool Free(const StringNode* n) { return !(n->flags & STRINGN_ROOT); }

// Makes the three axes orthonormal. Axis 0 keeps its direction, axis 2 is rebuilt as 0 x 1, and
// axis 1 is then corrected as 2 x 0, so the incoming axis 1 only has to be roughly right and the
// incoming axis 2 is ignored.
void Normalise3(_Vec3D axis[3]) {
    Vec3D_Normal(&axis[0]);
    Vec3D_Cross(&axis[2], &axis[0], &axis[1]);
    Vec3D_Normal(&axis[2]);
    Vec3D_Cross(&axis[1], &axis[2], &axis[0]);
    Vec3D_Normal(&axis[1]);
}

// A skipped string keeps its positions and velocities and continues from them later, since
// STRING_PLACED is left set.
bool SimulationSkipped(const _StringWork* s) {
    const _PDISP* l = Linked(s);
    if (l->anm && (l->anm->flag & 0x2000)) return true;
    // Bit 0x8 stops the strings only while bit 0x10 is clear.
    if ((app_wk.flag & 0x8) && !(app_wk.flag & 0x10)) return true;
    if ((app_wk.flag & 0x00400000) && !(s->flags & STRING_KEEP)) return true;
    if (klvwk.pause_a & 0x34) return true;
    if (klvwk.pause_b & 0x400) return true;
    if (klvwk.disc_err != 0) return true;
    return (app_wk.flag2 & 0x2) && (klvwk.pause_a & 0x2);
}

// Pushes the string out of one sphere of a channel.
void String_ChkSphereCollision(_StringWork* s, int channel, const _Vec3D& centre, f32 radius) {
    const f32 K = f32(gparam(GPARAM_STRING_PUSH));
    _Sphere sph;
    Sphere_Init(&sph, &centre, radius);
    for (int l = 0; l < s->nodeCount - 1; l++) {
        StringNode *A = s->links[l].a, *B = s->links[l].b;
        if (A->kind >= 2) continue;
        // The channel number is matched with the group of the nodes, so a link is tested if either
        // of its ends belongs to the channel.
        if (A->group == channel || B->group == channel) {
            _Line line;
            Line_InitPos(&line, &A->pos, &B->pos);
            f32 t;
            if (Sphere_ChkLineSegment(&sph, &line, &t)) {
                _Vec3D p, d;
                Line_CalcPos(&p, &line, t);
                Vec3D_Sub(&d, &p, &centre);
                f32 perp = std::sqrt(Line_CalcClosestPointSquare(&line, &centre));
                if (Vec3D_Length(&d) > 1e-5f) {
                    Vec3D_Normal(&d);
                    Vec3D_Scale(&d, (radius - perp) * K);
                    if (Free(A) && A->group == channel) Vec3D_Add(&A->force, &d);
                    if (Free(B) && B->group == channel) Vec3D_Add(&B->force, &d);
                }
            }
        }
        if (Free(B) && B->group == channel) {
            _Vec3D d;
            Vec3D_Sub(&d, &B->pos, &centre);
            f32 len = Vec3D_Length(&d);
            if (len < radius && len > 1e-5f) {
                // Dividing by len also normalises d. With radius 0.10 and len 0.08 the vector gets
                // the length 0.02 * K, pointing away from the centre; the lower bound on len keeps
                // the division defined.
                Vec3D_Scale(&d, (radius - len) * K / len);
                Vec3D_Add(&B->force, &d);
            }
        }
    }
}

// A channel of kind 3 aims the link whose first bone it is named after at its sphere.
void String_ChkConstraint(_StringWork* s, const char* name, const _Vec3D& centre) {
    if (!name || !Model(s).IsValid()) return;
    for (int l = 0; l < s->nodeCount - 1; l++) {
        StringNode* A = s->links[l].a;
        if (!A->name || std::strcmp(A->name, name) != 0) continue;
        _Vec3D D;
        Vec3D_Sub(&D, &centre, &A->pos);
        if (Vec3D_Length(&D) < 1e-6f) continue;
        Vec3D_Normal(&D);
        // The axes are stored relative to the parent bone, so the world direction to the sphere is
        // brought into that frame before the two are compared.
        const _Vec3D aim = MulT(ParentRot(s, A->bone), D);
        const Rot q = FromTo(A->axis[0], aim);
        for (int k = 0; k < 3; k++) A->axis[k] = Mul(q, A->restAxis[k]);
    }
}

// The world matrix a model is placed under: the node it hangs at when an expanded model carries it
// (a face at its body's head), else its parent's world, else the identity.
void ParentWorld(nw4r::g3d::ScnObj* mdl, Mtx out) {
    PSMTXIdentity(out);
    nw4r::g3d::ScnObj* up = mdl->GetParent();
    if (up == nullptr) return;
    if (up->IsDerivedFrom(nw4r::g3d::ScnMdlExpand::GetTypeObjStatic())) {
        auto* x = static_cast<nw4r::g3d::ScnMdlExpand*>(up);
        for (u32 i = 0; i < x->Size(); i++)
            if (x->GetChild(i) == mdl) {
                x->GetScnMdl()->GetScnMtxPos(out, x->GetChildNode(i));
                return;
            }
        // The expanded model does not list this one as a child, so the identity set at the start
        // stands.
        return;
    }
    up->GetMtx(nw4r::g3d::ScnObj::MTX_WORLD, out);
}

} // namespace

void String_InitWorks() {
    for (_StringWork& s : StringWorkBuff) s.flags = 0;
    UpdateFlag = 1;
    LineColor = 0;
}

// Builds one record for each string in the display's table. It returns 0 without a valid model or
// when the pool is full; in the second case the strings already built stay in use. A 1 does not
// promise that a string was made, as those with fewer than two usable bones are dropped.
int String_InitString(int key, _PDISP* display, bool inextensible, bool keepRunning) {
    if (!display || !display->mdl || !display->mdl->GetResMdl().IsValid()) return 0;
    ResMdl mdl = display->mdl->GetResMdl();
    const PD_STRING_ROW* row = display->strings;
    const bool training = cur_maph == 5 && cur_mapl == 5;
    int rowIndex = 0;
    for (int n = 0; row && n < display->string_num; n++) {
        _StringWork* s = nullptr;
        for (_StringWork& w : StringWorkBuff)
            if (w.flags == 0) {
                s = &w;
                break;
            }
        if (!s) return 0;
        // Leaves flags at zero, so the slot still counts as free until the last statement of the
        // loop sets STRING_USED.
        std::memset(s, 0, sizeof *s);
        for (int k = 0; k < STRING_NODE_MAX; k++, row++, rowIndex++) {
            if (!row->bone || std::strcmp(row->bone, "null") == 0) {
                // Steps over the end row so that the next string starts behind it. A string that
                // fills all four rows is not followed by this step: the row after its fourth is
                // already the next string's first.
                row++, rowIndex++;
                break;
            }
            ResNode bone = mdl.GetResNode(row->bone);
            // A bone the model lacks still uses up its row and one of the four places, and the
            // nodes around the gap become neighbours.
            if (!bone.IsValid()) continue;
            StringNode* node = &s->node[s->nodeCount++];
            node->kind = s8(row->kind);
            // rowIndex runs on over all strings of the display, so this reaches just the first two
            // rows of the whole table, not two of each string.
            if (training && key == 270 && rowIndex < 2) node->kind = 3;
            node->group = s8(row->group);
            node->bone = bone.GetID();
            node->name = row->bone;
            // A mass of 200 gives 0.5 and 100 gives 1; zero or a negative mass also gives 1
            // instead of dividing by it.
            node->invMass = row->mass > 0 ? 100.0f / f32(row->mass) : 1.0f;
            // Percent with the sign turned: 50 becomes -0.5. String_ChkNeckConstraint multiplies
            // the head's angle by it.
            node->neck = -f32(row->neck) / 100.0f;
            Quaternion q;
            bone.GetRotate(&q);
            Mtx m;
            PSMTXQuat(m, &q);
            Rot r;
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) r.m[i][j] = m[i][j];
            _Vec3D e = ToEuler(r);
            node->restRot = {e.x * 57.29578f, e.y * 57.29578f, e.z * 57.29578f};
            // The first bone found is the root. It follows the animation and is never moved by
            // forces.
            if (s->nodeCount == 1) node->flags = STRINGN_ROOT;
        }
        if (s->nodeCount < 2) {
            s->flags = 0;
            continue;
        }
        // The links point into the record's own node array, so a record must not be copied or
        // moved to another slot. The rest length is filled in by String_Init.
        for (int l = 0; l < s->nodeCount - 1; l++) s->links[l] = {&s->node[l], &s->node[l + 1], 0.0f};
        s->gravity = {0.0f, -9.8f, 0.0f};
        s->damping = 0.09f;
        s->stiffness = 200.0f;
        s->linkDamping = 1.0f;
        s->disp = display;
        s->link = display->next;
        s->pack = display->pack;
        s->key = s16(key);
        s->flags = STRING_USED | (inextensible ? STRING_INEXT : 0) | (keepRunning ? STRING_KEEP : 0);
    }
    return 1;
}

void String_Exec() {
    if (UpdateFlag == 0 || (klvwk.pause_b & 0x4)) return;
    const int n = klvwk.frame_count;
    // Half a sine wave over 64 frames, rising from 0 to about 255 at frame 32 and back; the other
    // part takes 96 frames, so the colour repeats after 192.
    const u32 g = u32(s32(255.0f * Math_PolySin(MATH_PI * f32(n % 64) / 64.0f)));
    const u32 b = u32(s32(255.0f * Math_PolySin(MATH_PI * f32(n % 96) / 96.0f)));
    LineColor = 0xFF000000u | (g & 0xFF) << 16 | (b & 0xFF) << 8;
    for (_StringWork& s : StringWorkBuff)
        if (s.flags & STRING_USED) String_Update(&s);
}

void String_EnableUpdate() { UpdateFlag = 1; }
void String_DisableUpdate() { UpdateFlag = 0; }

// Finds the first record in buffer order whose own or linked display is the character's, and null
// if there is no character, display or record.
static _StringWork* OfCharacter(_PWORK* character) {
    _PDISP* d = character ? pw_get_pdisp(character) : nullptr;
    if (!d) return nullptr;
    for (_StringWork& s : StringWorkBuff)
        if (s.flags && (s.disp == d || s.link == d)) return &s;
    return nullptr;
}

void String_EnableUpdate(_PWORK* character) {
    if (_StringWork* s = OfCharacter(character)) s->flags &= ~STRING_OFF;
}

void String_DisableUpdate(_PWORK* character) {
    if (_StringWork* s = OfCharacter(character)) s->flags |= STRING_OFF;
}

void String_InitResNode(int key) {
    for (_StringWork& s : StringWorkBuff)
        if (s.flags && s.key == key) String_InitResNode(&s);
}

// Puts the bones back to their resource rotation and drops the speeds. STRING_REST stays set, so
// the rest axes are kept, while the next update reads positions and link lengths anew.
void String_InitResNode(_StringWork* s) {
    ResMdl mdl = Model(s);
    for (int i = 0; i < s->nodeCount; i++) {
        StringNode* n = &s->node[i];
        Vec3D_SetZero(&n->vel);
        ResNode bone = mdl.GetResNode(int(n->bone));
        if (bone.IsValid()) bone.SetRotate({n->restRot.x, n->restRot.y, n->restRot.z});
    }
    s->flags &= ~STRING_PLACED;
}

// Matches the linked display as well, so that no record in use goes on pointing at the display
// given up here. Zero flags return the slot to the pool.
void String_Cleanup(_PDISP* display) {
    for (_StringWork& s : StringWorkBuff)
        if (s.flags && (s.disp == display || s.link == display)) s.flags = 0;
}

void String_SetGravity(_PDISP* display, const _Vec3D* gravity) {
    for (_StringWork& s : StringWorkBuff)
        if (s.flags && (s.disp == display || s.link == display)) s.gravity = *gravity;
}

// The bones are written once after the substeps, so all four see the same animated pose. Each
// early return leaves the bones and the node state untouched.
void String_Update(_StringWork* s) {
    // 1.
    if (s->nodeCount < 2 || (s->flags & STRING_OFF) || (Linked(s)->flag & 0x1)) return;
    // 2.
    if (SimulationSkipped(s)) return;
    // 3.
    if (!(s->flags & STRING_PLACED)) String_Init(s);
    // A quarter of the frame's time in seconds: with frames_f at 1, dt is 1/240. Shorter steps let
    // the stiff link springs run more steadily.
    const f32 dt = klvwk.frames_f / 60.0f * 0.25f;
    for (int i = 0; i < 4; i++) {
        String_CalcForce(s, dt);
        String_CalcSpring(s, dt);
        String_CalcPos(s, dt);
        String_ChkCollision(s);
    }
    String_UpdateNode(s);
}

// Runs before the first substep and again whenever STRING_PLACED was cleared. A bone without a
// valid matrix is reported and its node keeps its old position.
void String_Init(_StringWork* s) {
    for (int i = 0; i < s->nodeCount; i++) {
        StringNode* n = &s->node[i];
        Mtx m;
        if (!BoneWorld(s, n->bone, m)) {
            cprintf("*** GetScnMtxPos error ***\n");
            cprintf("%s\n", n->name ? n->name : "");
            continue;
        }
        n->pos = {m[0][3], m[1][3], m[2][3]};
        Vec3D_SetZero(&n->vel);
        Vec3D_SetZero(&n->force);
    }
    // The rest axes are taken once in a record's life, from the pose at the first placing. Later
    // placings find the bones already turned by the simulation or the animation and must not
    // redefine rest.
    if (!(s->flags & STRING_REST)) {
        for (int i = 0; i < s->nodeCount - 1; i++) {
            StringNode *n = &s->node[i], *next = &s->node[i + 1];
            Mtx m;
            if (!BoneWorld(s, n->bone, m)) continue;
            const Rot w = RotOf(m), p = ParentRot(s, n->bone);
            _Vec3D x;
            // Kind 0 takes the bone's own X axis; the others take the direction to the next node,
            // falling back to the bone's X when the two nodes coincide.
            if (n->kind == 0) {
                x = {w.m[0][0], w.m[1][0], w.m[2][0]};
            } else {
                Vec3D_Sub(&x, &next->pos, &n->pos);
                if (Vec3D_Length(&x) < 1e-6f) x = {w.m[0][0], w.m[1][0], w.m[2][0]};
            }
            n->restAxis[0] = MulT(p, x);
            const _Vec3D y = {w.m[0][1], w.m[1][1], w.m[2][1]};
            n->restAxis[1] = MulT(p, y);
            Normalise3(n->restAxis);
            for (int k = 0; k < 3; k++) n->axis[k] = n->restAxis[k];
        }
    }
    // Measured at each placing, unlike the axes, so the lengths fit the model's present scale.
    for (int l = 0; l < s->nodeCount - 1; l++) s->links[l].rest = Vec3D_Distance(&s->links[l].a->pos, &s->links[l].b->pos);
    s->flags |= STRING_PLACED | STRING_REST;
}

void String_CalcForce(_StringWork* s, f32 dt) {
    _Vec3D g;
    // Already multiplied by dt, because force holds a change of velocity that String_CalcPos adds
    // as it stands. At dt 1/240 the default gravity gives about -0.041 for a substep.
    Vec3D_Scale(&g, &s->gravity, dt);
    for (int i = 0; i < s->nodeCount; i++) {
        StringNode* n = &s->node[i];
        Vec3D_SetZero(&n->force);
        if (!Free(n)) {
            Mtx m;
            if (!BoneWorld(s, n->bone, m)) continue;
            _Vec3D p = {m[0][3], m[1][3], m[2][3]};
            // The root's vel is the plain displacement since the last substep. The bone does not
            // move between substeps, so it is normally zero from the second one on.
            Vec3D_Sub(&n->vel, &p, &n->pos);
            n->pos = p;
            continue;
        }
        // Only kind 0 hangs under gravity; the other kinds are shaped by the bending spring.
        if (n->kind == 0) Vec3D_Add(&n->force, &g);
        _Vec3D damp;
        // Not scaled by dt: at 0.09 each substep takes off 9 percent of the speed, and four of
        // them leave about 0.69 of it.
        Vec3D_Scale(&damp, &n->vel, s->damping);
        Vec3D_Sub(&n->force, &damp);
    }
}

void String_CalcSpring(_StringWork* s, f32 dt) {
    const f32 P = f32(gparam(GPARAM_STRING_BEND));
    for (int l = 0; l < s->nodeCount - 1; l++) {
        StringLink* k = &s->links[l];
        StringNode *A = k->a, *B = k->b;
        _Vec3D D, V, F = {0, 0, 0};
        Vec3D_Sub(&D, &A->pos, &B->pos);
        Vec3D_Sub(&V, &A->vel, &B->vel);
        f32 len = Vec3D_Length(&D);
        if (Vec3D_IsValid(&D) && Vec3D_IsValid(&V) && len > 1e-5f) {
            // Positive f means a stretched link. With rest 0.10, length 0.12, stiffness 200, dt
            // 1/240 and no relative speed, f is 200 * 0.02 / 240, about 0.017. The damping term
            // adds the rate at which the link lengthens.
            f32 f = (s->stiffness * (len - k->rest) + s->linkDamping * (Vec3D_Dot(&V, &D) / len)) * dt;
            // D points from B to A, so for a stretched link F points from A to B. Adding it to A
            // and subtracting it from B draws the two together.
            Vec3D_Scale(&F, &D, -f / len);
        }
        if (Free(A)) Vec3D_Add(&A->force, &F);
        if (Free(B)) Vec3D_Sub(&B->force, &F);
        // the bending spring pulls B back towards the rest direction
        if (A->kind >= 1 && Free(B) && Model(s).IsValid()) {
            // Must come before A's axis is read below, as it may renew it. It writes the axes of
            // the first link's a, whichever link is being handled.
            if (A->kind == 3) String_ChkNeckConstraint(s);
            _Vec3D R = Mul(ParentRot(s, A->bone), A->axis[0]), C;
            Vec3D_Sub(&C, &B->pos, &A->pos);
            if (Vec3D_Length(&C) > 1e-5f) {
                Vec3D_Normal(&C);
                Vec3D_Normal(&R);
                f32 c = Vec3D_Dot(&C, &R);
                // c is the cosine between the link and its rest direction, so the factors are (1 -
                // c) / dt for kind 3 and (2 - c) * P otherwise. At a right angle that is 1 / dt
                // and 2 * P. In line, d below is zero and nothing is added.
                f32 kk = A->kind == 3 ? (2.0f - (1.0f + c)) / dt : (3.0f - (1.0f + c)) * P;
                _Vec3D d;
                Vec3D_Sub(&d, &R, &C);
                Vec3D_Scale(&d, k->rest * kk);
                Vec3D_Add(&B->force, &d);
            }
        }
    }
}

void String_CalcPos(_StringWork* s, f32 dt) {
    for (int i = 0; i < s->nodeCount; i++) {
        StringNode* n = &s->node[i];
        if (!Free(n)) continue;
        // Velocity first, then position from the new velocity; this order is steadier for springs
        // than the reverse. The inverse mass scales the step, not the stored velocity.
        Vec3D_Add(&n->vel, &n->force);
        _Vec3D d;
        Vec3D_Scale(&d, &n->vel, dt * n->invMass);
        Vec3D_Add(&n->pos, &d);
    }
    if (!(s->flags & STRING_INEXT)) return;
    // Goes from the root outwards: each b is set at the rest length from an a that is already
    // final, so one pass fixes the whole chain. With rest 0.10 and length 0.125 the offset is
    // scaled by 0.8. Velocities are not changed.
    for (int l = 0; l < s->nodeCount - 1; l++) {
        StringLink* k = &s->links[l];
        _Vec3D d;
        Vec3D_Sub(&d, &k->b->pos, &k->a->pos);
        f32 len = Vec3D_Length(&d);
        if (len > 1e-5f) {
            Vec3D_Scale(&d, k->rest / len);
            Vec3D_Add(&k->b->pos, &k->a->pos, &d);
        }
    }
}

void String_ChkCollision(_StringWork* s) {
    const CMPKHeader* pack = s->pack;
    ResMdl mdl = Model(s);
    if (!pack || GetCollisionCount(pack) == 0 || !mdl.IsValid()) return;
    // the radius follows the character's node scale, else the linked display's scale
    f32 scale = Linked(s)->scale[2];
    if (_PWORK* pw = GetKindToPW(s->key)) {
        if (const f32* ns = get_node_scale(pw_get_node_scale_idx(pw))) scale = ns[2];
    }
    const long channels = GetCollisionChannelCount(pack, 0);
    const MotionRecord* rec = klvPtr<const MotionRecord>(pack->motionList);
    for (long c = 0; c < channels; c++) {
        const CollisionChannel* ch = GetCollisionChannel(pack, 0, c);
        // Only sphere channels are used, and those with user 1 or 2 are left out. User 3 is an
        // aim, not an obstacle.
        if (!ch || ch->user == 1 || ch->user == 2 || ch->shape != 0) continue;
        const be<s16>* joints = klvPtr<const be<s16>>(ch->joints);
        for (long e = 0; e < ch->elemCount; e++) {
            CollisionDataSphere sph;
            if (!GetCollisionSphere(ch, e, 0.0f, &sph)) continue;
            const char* joint = GetJointName(pack, joints[e]);
            ResNode node = joint ? mdl.GetResNode(joint) : ResNode();
            Mtx m;
            if (!node.IsValid() || !BoneWorld(s, node.GetID(), m)) continue;
            _Vec3D centre;
            PSMTXMultVec(m, reinterpret_cast<const Vec*>(&sph.center), reinterpret_cast<Vec*>(&centre));
            // The bone matrix moves the centre only, so the radius needs the scale separately.
            const f32 r = sph.radius * scale;
            if (ch->user == 3)
                String_ChkConstraint(s, GetCollisionName(pack, rec->collisionSet, c), centre);
            else
                String_ChkSphereCollision(s, int(c), centre, r);
        }
    }
}

void String_ChkNeckConstraint(_StringWork* s) {
    // The head's animated turn about x, as its world matrix shows it against its parent's.
    ResMdl mdl(Linked(s)->mdl ? Linked(s)->mdl->GetResMdl() : ResMdl());
    ResNode head = mdl.GetResNode("head");
    if (!head.IsValid() || !Linked(s)->mdl) return;
    Mtx hm, pm;
    if (!Linked(s)->mdl->GetScnMtxPos(hm, head.GetID()) || !ValidMtx(hm)) return;
    Rot parent = Identity();
    if (head.GetParentID() >= 0 && Linked(s)->mdl->GetScnMtxPos(pm, u32(head.GetParentID())) && ValidMtx(pm))
        parent = RotOf(pm);
    const f32 xdeg = ToEuler(Mul(Transpose(parent), RotOf(hm))).x * 57.29578f;
    // With neck at -0.5 and the head turned by 20 degrees, the rest axes are turned by -10
    // degrees. It starts from the rest axes each time, so the turn does not add up over the
    // substeps.
    StringNode* A = s->links[0].a;
    Mtx rx;
    PSMTXRotRad(rx, 'x', xdeg * A->neck * MATH_PI / 180.0f);
    Rot r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r.m[i][j] = rx[i][j];
    for (int k = 0; k < 3; k++) A->axis[k] = Mul(r, A->restAxis[k]);
}

void String_UpdateNode(_StringWork* s) {
    ResMdl mdl = Model(s);
    if (!mdl.IsValid()) return;
    bool wrote = false;
    // Carried along the chain by hand, since the model's world matrices still show the old pose
    // until the recalculation at the end.
    Rot parent = ParentRot(s, s->node[0].bone);
    for (int l = 0; l < s->nodeCount - 1; l++) {
        StringNode *A = s->links[l].a, *B = s->links[l].b;
        ResNode bone = mdl.GetResNode(int(A->bone)), child = mdl.GetResNode(int(B->bone));
        Mtx m;
        if (!bone.IsValid() || !child.IsValid() || !BoneWorld(s, A->bone, m)) {
            // Without a usable matrix the node positions are not relied on; the next update places
            // the string afresh.
            s->flags &= ~STRING_PLACED;
            continue;
        }
        // B's place with A's bone at its rest rotation, against where the simulation put it
        const Rot rest = FromEuler(A->restRot);
        Vec t;
        child.GetTranslate(&t);
        const _Vec3D tb = {t.x, t.y, t.z};
        _Vec3D from = Mul(parent, Mul(rest, tb)), to;
        Vec3D_Sub(&to, &B->pos, &A->pos);
        const f32 minLen = A->kind == 0 ? 1e-5f : 1e-7f;
        // Too short to give a direction. The bone is not written, and the rest rotation is carried
        // on to its children.
        if (Vec3D_Length(&from) <= minLen || Vec3D_Length(&to) <= minLen) {
            parent = Mul(parent, rest);
            continue;
        }
        Vec3D_Normal(&from);
        Vec3D_Normal(&to);
        // The smallest turn that brings the rest direction onto the simulated one, applied on top
        // of the rest pose; multiplying by the transposed parent below makes it local to the
        // parent bone.
        const Rot world = Mul(FromTo(from, to), Mul(parent, rest));
        const Rot local = Mul(Transpose(parent), world);
        _Vec3D e = ToEuler(local);
        // Limits the twist about x. Kind 1 drops an angle under 90 degrees either way, so 30
        // becomes 0 while 120 stays; kind 2 drops it entirely, and the other kinds keep it.
        if (A->kind == 1) {
            if (e.x >= MATH_PI) {
                e.x = 0.0f;
                e.z -= MATH_PI;
            } else if (std::fabs(e.x) < MATH_HALF_PI) {
                e.x = 0.0f;
            }
        } else if (A->kind == 2) {
            e.x = 0.0f;
        }
        bone.SetRotate({e.x * 57.29578f, e.y * 57.29578f, e.z * 57.29578f});
        wrote = true;
        const _Vec3D deg = {e.x * 57.29578f, e.y * 57.29578f, e.z * 57.29578f};
        // Uses the angles after the twist was limited, so the next bone is solved against the
        // rotation really written here.
        parent = Mul(parent, FromEuler(deg));
    }
    // the new rotations take effect in this frame's world matrices
    if (wrote && s->disp->mdl) {
        u32 param = 0;
        Mtx pw;
        ParentWorld(s->disp->mdl, pw);
        s->disp->mdl->CalcWorldMtx(pw, &param);
    }
}

} // namespace colli
