// Character shadows. Blob spots are scene draw procedures on a character's display record: one spot
// under each of four body nodes, cast along the scene light onto the ground, or one spot on the
// floor under the character. Groups of characters may also get a render-to-texture silhouette.
#include "chara/Shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/mchg.h"
#include "app/work.h"
#include "colli/Line.h"
#include "colli/OctTree.h"
#include "colli/Plane.h"
#include "library/klvScnMdl.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d.h"

using namespace nw4r::g3d;

// Extra height for the next record made by Shadow_Init, which raises it by kSpotStep each time;
// Shadow_InitOffset starts it again from 0.
f32 ShadowOffset = 0.0f;
// A null entry is a free slot. Shadow_SetTexDrawOrtho fills the first one it finds and free_work
// empties it.
RenTexShadowWork* RenTexShadowWorkTbl[SHADOW_RTT_NUM];

namespace {

constexpr int CLASS_TRAINING = 5;
constexpr f32 kSpotStep = 0.001f;     // overlapping spots never fight in depth
constexpr f32 kShadowBase = 0.02f;    // spots lie this high above the ground
constexpr f32 kBoundScale = 1.5f;
constexpr int kRttArea = 256;         // the render target's side in the frame buffer
constexpr int kRttTexSize = 128;      // the texture's side: the area box-filtered to half
constexpr f32 kRttLift = 0.01f;
constexpr f32 kRttBoxScale = 1.2f;
constexpr f32 kRttRadius = 0.3f;      // a record without its own radius
constexpr f32 kRttBack = 10.0f;       // the light camera stands this far back from the box
constexpr f32 kRttNear = 1.0f, kRttFar = 20.0f;
// Limit on the objects of one work, characters and cloth together; it sizes the object arrays as
// well as the temporary scene root, so they must change together.
constexpr u32 kRttRootKids = 24;

// Name and scale tables are read with the same index. An empty name resolves to node -1 and a
// scale of 0 skips the entry, so the training tables give a single spot.
const char* const NodeName[SHADOW_NODE_NUM] = {"waist", "head", "leg2L", "leg2R"};
const f32 ShadowScale[SHADOW_NODE_NUM] = {0.7f, 0.6f, 0.8f, 0.8f};
const char* const NodeName_TR[SHADOW_NODE_NUM] = {"center", "", "", ""};
const f32 ShadowScale_TR[SHADOW_NODE_NUM] = {1.0f, 0.0f, 0.0f, 0.0f};

// The soft spot: an 8-bit intensity picture (the intensity is also the alpha), brightest in the
// middle, in the processor's 8 x 4 tiles.
constexpr int kSpotSize = 32;
// GX needs texture data on a 32-byte boundary.
alignas(32) u8 spot_tex[kSpotSize * kSpotSize];
bool spot_ready = false;
void make_spot() {
    if (spot_ready) return;
    for (int y = 0; y < kSpotSize; y++)
        for (int x = 0; x < kSpotSize; x++) {
            // The texel's centre mapped to -1..1: column 0 gives -0.96875 and column 31 gives
            // 0.96875, so the spot is symmetrical.
            const f32 dx = (f32(x) + 0.5f) / kSpotSize * 2.0f - 1.0f, dy = (f32(y) + 0.5f) / kSpotSize * 2.0f - 1.0f;
            f32 v = 1.0f - std::sqrt(dx * dx + dy * dy);
            // Full brightness out to half the radius, then a straight fall to 0 at the edge. At
            // distance 0.75, v is 0.25, doubled to 0.5 and stored as 127.
            v = v < 0.0f ? 0.0f : (v > 0.5f ? 1.0f : v * 2.0f);
            // A tile holds 32 bytes and a row of the picture has 4 tiles. For x = 10, y = 5 the
            // tile is 4 + 1 = 5 and the byte is 160 + 8 + 2 = 170.
            const int tile = (y / 4) * (kSpotSize / 8) + x / 8;
            spot_tex[tile * 32 + (y % 4) * 8 + x % 8] = u8(v * 255.0f);
        }
    spot_ready = true;
}

_PDISP* owner_of(const SHADOW_REC* r) { return klvPtr<_PDISP>(r->owner); }
// A record with a next one is replaced by it; just one link is followed.
_PDISP* shadowed(_PDISP* d) { return (d && d->next) ? d->next : d; }

// The tagged records among the first four draw procedures of a character's display record.
template <class F>
void each_record(_PWORK* p, F f) {
    if (p == nullptr) return;
    _PDISP* d = shadowed(p->disp);
    if (d == nullptr) return;
    for (ScnObj* o : d->attach) {
        // The list also holds other kinds of objects, so the type is checked before the cast, and
        // the tag then tells a shadow record from another procedure's user data.
        if (o == nullptr || !o->IsDerivedFrom(ScnProc::GetTypeObjStatic())) continue;
        SHADOW_REC* r = static_cast<SHADOW_REC*>(static_cast<ScnProc*>(o)->GetUserData());
        if (r != nullptr && r->tag == SHADOW_TAG) f(r);
    }
}

// The camera alone as position matrix 0: the spots are given in world space.
bool load_camera(ScnProc* proc) {
    Mtx view, world, inv, m;
    proc->GetMtx(ScnObj::MTX_VIEW, view);
    proc->GetMtx(ScnObj::MTX_WORLD, world);
    if (!PSMTXInverse(world, inv)) return false;
    // The view matrix of an object already contains its world matrix; multiplying by the inverse
    // world takes that out again. A world matrix that can't be inverted makes the callers skip the
    // spot.
    PSMTXConcat(view, inv, m);
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    return true;
}

void set_spot_state() {
    make_spot();
    GXTexObj obj;
    GXInitTexObj(&obj, spot_tex, kSpotSize, kSpotSize, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP1);
    GXSetNumIndStages(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    // Texture times vertex colour, for the colour and for the alpha alike; the record's rgba
    // therefore sets both the tint and the strength of the spot.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    // Faint pixels are dropped before they reach the depth buffer. With the default alpha of 64 a
    // texel has to be above about 128 to pass 32, which cuts off the outer rim of the spot. A much
    // lower alpha, 32 or less, makes the whole spot vanish.
    GXSetAlphaCompare(GX_GREATER, 32, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

// A square flat on the ground around c (library frame, z up), sent in the 3D library's frame.
void draw_square(const f32* c, f32 half, u32 rgba) {
    const f32 corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int k = 0; k < 4; k++) {
        // The library's (x, y, z) goes out as (y, z, x), the same turn as in to3d. Half is half
        // the side, so the square is 2 * half wide.
        GXPosition3f32(c[1] + corner[k][1] * half, c[2], c[0] + corner[k][0] * half);
        GXColor1u32(rgba);
        GXTexCoord2f32(uv[k][0], uv[k][1]);
    }
    GXEnd();
}

// Node mode: one spot under each node of the table.
void Shadow_Draw(ScnProc* proc, bool opa) {
    SHADOW_REC* r = static_cast<SHADOW_REC*>(proc->GetUserData());
    // Drawing happens in the translucent pass only, after the opaque ground that the spots blend
    // over.
    if (opa || r == nullptr || !r->enabled) return;
    _PDISP* d = owner_of(r);
    if (d == nullptr || d->mdl == nullptr) return;
    const bool tr = cur_maph == CLASS_TRAINING;
    const char* const* names = tr ? NodeName_TR : NodeName;
    const f32* scales = tr ? ShadowScale_TR : ShadowScale;
    ResMdl mdl = d->mdl->GetResMdl();
    // Names are looked up at the first draw and the ids kept in the record. The step stands before
    // the no-render exit, so the ids are resolved even when no picture is made.
    if (!r->resolved) {
        for (int k = 0; k < SHADOW_NODE_NUM; k++) {
            ResNode n = names[k][0] ? mdl.GetResNode(names[k]) : ResNode();
            r->node[k] = n.IsValid() ? s32(n.GetID()) : -1;
        }
        r->resolved = 1;
    }
    if (GXHostNoRender()) return;  // the spots only make the picture
    if (!load_camera(proc)) return;
    set_spot_state();
    int drawn = 0;
    for (int k = 0; k < SHADOW_NODE_NUM; k++) {
        // a node the model lacks casts no spot
        if (scales[k] == 0.0f || r->node[k] < 0) continue;
        Mtx m;
        if (!d->mdl->GetScnMtxPos(m, u32(r->node[k]))) continue;
        // The node's translation taken from the last column and turned from the 3D library's frame
        // into the library's, as from3d does.
        const f32 pos[3] = {m[2][3], m[0][3], m[1][3]};
        f32 spot[3];
        // Height grows with the spots really drawn, not with k: the first lies at 0.02, the third
        // at 0.022. A node whose light ray misses the ground is passed over and uses up no step.
        if (!Shadow_CalcNodeSpot(pos, klvwk.light_dir, kShadowBase + kSpotStep * f32(drawn), spot)) continue;
        draw_square(spot, d->scale2 * scales[k], r->rgba);
        drawn++;
    }
    // The spot state was set straight through GX, so the 3D library must not rely on what it
    // remembers of it.
    G3DState::Invalidate(0x7ff);
}

// Floor mode: one spot under the display record, on the stadium's floor when asked.
void Shadow_Draw2(ScnProc* proc, bool opa) {
    SHADOW_REC* r = static_cast<SHADOW_REC*>(proc->GetUserData());
    if (opa || r == nullptr || !r->enabled) return;
    _PDISP* d = owner_of(r);
    if (d == nullptr || GXHostNoRender()) return;  // the spot only makes the picture
    // With the check on, a spot needs an octree and a floor found from 0.1 above the record's
    // position. The result only decides whether to draw; the height still comes from r->offset.
    if (r->floor_check) {
        colli::_ResultFloor floor;
        // the octree is in the collision frame: (-x, z, y) of the library frame
        if (app_wk.colli_blk == nullptr ||
            !colli::CheckFloor(app_wk.colli_blk, -d->pos[0], d->pos[2] + 0.1f, d->pos[1], &floor))
            return;
    }
    if (!load_camera(proc)) return;
    set_spot_state();
    // The light plays no part here: the spot lies straight below the record, at the fixed height
    // of r->offset.
    const f32 c[3] = {d->pos[0], d->pos[1], r->offset};
    draw_square(c, d->scale2, r->rgba);
    G3DState::Invalidate(0x7ff);
}

// The 3D library's frame (y up) from the library's (z up), and back.
void to3d(const f32* l, Vec* v) { *v = Vec{l[1], l[2], l[0]}; }
// Undoes to3d: (1, 2, 3) becomes (2, 3, 1) there and comes back as (1, 2, 3) here.
void from3d(const Vec& v, f32* l) { l[0] = v.z, l[1] = v.x, l[2] = v.y; }

// The silhouette laid on the ground: black, its alpha the texture's grey (swap table 1 gives
// the alpha the red channel).
void Shadow_DrawRenderShadow(ScnProc* proc, bool opa) {
    RenTexShadowWork* w = static_cast<RenTexShadowWork*>(proc->GetUserData());
    // The drawn flag is set by Shadow_TexDrawOrthoExec once the texture has been filled, so an
    // unfilled texture is not laid on the ground.
    if (opa || w == nullptr || !w->enabled || !w->drawn) return;
    if (!load_camera(proc)) return;
    GXTexObj obj;
    // Size and format must match the copy at the end of Shadow_TexDrawOrtho, or the texture would
    // be read wrongly.
    GXInitTexObj(&obj, w->tex, kRttTexSize, kRttTexSize, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetNumIndStages(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumChans(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevDirect(GX_TEVSTAGE0);
    // RGB565 stores no alpha, so the red channel stands in for it. A work grey of 0x80 gives about
    // half strength where a character was drawn, and the cleared black around it gives 0.
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_RED);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP1);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    // Hidden by nearer objects but writing no depth, so this large, mostly transparent square
    // can't block what is drawn later.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    const f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int k = 0; k < 4; k++) {
        Vec v;
        to3d(w->quad[k], &v);
        // The corners lie at height 0; the lift of 0.01 keeps them clear of the ground and still
        // under the spots, which begin at 0.02.
        GXPosition3f32(v.x, v.y + kRttLift, v.z);
        GXTexCoord2f32(uv[k][0], uv[k][1]);
    }
    GXEnd();
    // Table 1 is shared state, so its plain channel order is put back for whoever uses it next.
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    G3DState::Invalidate(0x7ff);
}

// What a display record puts in a scene: its expanded model when it has one, else its model.
ScnObj* model_of(_PDISP* d) {
    if (d == nullptr) return nullptr;
    return d->mdlx ? static_cast<ScnObj*>(d->mdlx) : static_cast<ScnObj*>(d->mdl);
}

bool is_cloth(ScnObj* o) {
    if (o == nullptr || !o->IsDerivedFrom(ScnProc::GetTypeObjStatic())) return false;
    // The first word of the user data is read as the tag whatever the procedure is, so user data
    // attached to a display record must start with a readable u32 or be null.
    const u32* tag = static_cast<const u32*>(static_cast<ScnProc*>(o)->GetUserData());
    return tag != nullptr && *tag == SHADOW_CLOTH_TAG;
}

// The objects of a work's characters, in order: each present, shown record's model, then its cloth.
int work_objects(RenTexShadowWork* w, ScnObj** out, int max) {
    // Bit 0 of the flag hides a record together with its cloth. Objects beyond max are left out
    // without notice. Shadow_TexDrawOrthoExec and Shadow_TexDrawOrtho both build this list with
    // the same limit, so they deal with the same objects.
    int n = 0;
    for (_PDISP* d : w->disp) {
        if (d == nullptr || (d->flag & 0x1) || model_of(d) == nullptr) continue;
        if (n < max) out[n++] = model_of(d);
        for (ScnObj* o : d->attach)
            if (is_cloth(o) && n < max) out[n++] = o;
    }
    return n;
}

// A model's box in the 3D library's frame: its nodes' world positions, widened by the record's
// radius, then scaled by 1.2 about its centre.
bool model_box(_PDISP* d, Vec* lo, Vec* hi) {
    // The box is measured on mdl even where model_of picks the expanded model; a record without
    // mdl gives no box.
    if (d == nullptr || d->mdl == nullptr) return false;
    const u32 nodes = d->mdl->GetResMdl().GetResNodeNumEntries();
    bool any = false;
    for (u32 i = 0; i < nodes; i++) {
        Mtx m;
        // A node without a position matrix is skipped; if that leaves none, the function returns
        // false and lo and hi hold nothing usable.
        if (!d->mdl->GetScnMtxPos(m, i)) continue;
        const Vec p{m[0][3], m[1][3], m[2][3]};
        if (!any) *lo = *hi = p;
        lo->x = std::min(lo->x, p.x), lo->y = std::min(lo->y, p.y), lo->z = std::min(lo->z, p.z);
        hi->x = std::max(hi->x, p.x), hi->y = std::max(hi->y, p.y), hi->z = std::max(hi->z, p.z);
        any = true;
    }
    if (!any) return false;
    // Nodes are joints, not skin, so the radius makes room for the body around them. Nodes from 0
    // to 2 with radius 0.3 give centre 1 and half size 1.3, scaled to 1.56: the box runs from
    // -0.56 to 2.56.
    const f32 r = d->radius > 0.0f ? d->radius : kRttRadius;
    const Vec c{(lo->x + hi->x) * 0.5f, (lo->y + hi->y) * 0.5f, (lo->z + hi->z) * 0.5f};
    const Vec h{(hi->x - lo->x) * 0.5f + r, (hi->y - lo->y) * 0.5f + r, (hi->z - lo->z) * 0.5f + r};
    *lo = Vec{c.x - h.x * kRttBoxScale, c.y - h.y * kRttBoxScale, c.z - h.z * kRttBoxScale};
    *hi = Vec{c.x + h.x * kRttBoxScale, c.y + h.y * kRttBoxScale, c.z + h.z * kRttBoxScale};
    return true;
}

// Unhooks the procedure from the first record before destroying it, so the record keeps no dead
// pointer, and frees the work last because the procedure's user data points at it. An empty slot
// is fine, and so is a work whose procedure was not made.
void free_work(int slot) {
    RenTexShadowWork* w = RenTexShadowWorkTbl[slot];
    RenTexShadowWorkTbl[slot] = nullptr;
    if (w == nullptr) return;
    _PDISP* d = w->disp[0];
    if (d != nullptr)
        for (ScnObj*& o : d->attach)
            if (o == w->proc) o = nullptr;
    if (w->proc) w->proc->Destroy();
    MEMFree(w);
}

}  // namespace

// Follows the light from pos to the level plane z = height. From (0, 0, 1) with light (1, 0, -1)
// and height 0.02 the spot is (0.98, 0, 0.02). The light need not have length 1. When there is no
// crossing, out is left as it was.
bool Shadow_CalcNodeSpot(const f32* pos, const f32* light, f32 height, f32* out) {
    colli::_Plane ground;
    const colli::_Vec3D at{0.0f, 0.0f, height}, up{0.0f, 0.0f, 1.0f};
    colli::Plane_Init(&ground, &at, &up);
    colli::_Line line;
    const colli::_Vec3D start{pos[0], pos[1], pos[2]}, dir{light[0], light[1], light[2]};
    colli::Line_Init(&line, &start, &dir);
    colli::_Vec3D hit;
    if (!colli::Plane_CalcLineInter(&hit, &ground, &line)) return false;
    out[0] = hit.x, out[1] = hit.y, out[2] = hit.z;
    return true;
}

void Shadow_InitOffset() { ShadowOffset = 0.0f; }

// Returns 1 when the shadow is attached, else 0. The procedure goes into the list as the last
// step, so a failure leaves disp without a half-made shadow.
int Shadow_Init(_PDISP* disp, bool bounding, bool node_mode, int priority, bool floor_check) {
    (void)bounding;  // the stand-in's procedures carry no bounding volume
    if (disp == nullptr || disp->mdl == nullptr) return 0;
    const int slot = scnproc_alloc(disp);
    if (slot < 0) return 0;
    u32 size = 0;
    ScnProc* proc = ScnProc::Construct(klvGetAllocator(0), &size, node_mode ? Shadow_Draw : Shadow_Draw2, false, true, 0);
    if (proc == nullptr) return 0;
    SHADOW_REC* r = static_cast<SHADOW_REC*>(MEMAlloc(sizeof(SHADOW_REC), 4, MEMAREA_MEM1, 29));
    if (r == nullptr) {
        proc->Destroy();
        return 0;
    }
    std::memset(r, 0, sizeof *r);
    r->tag = SHADOW_TAG;
    // The record follows the display record that shadowed picks, while the procedure itself is
    // attached to disp.
    r->owner = klvAddr(shadowed(disp));
    r->node_mode = node_mode ? 1 : 0;
    r->enabled = 1;
    r->floor_check = floor_check ? 1 : 0;
    // Heights climb from one record to the next, 0.02, then 0.021, then 0.022, so spots of
    // different characters don't share a plane. Only floor mode reads this; node mode works out
    // its own heights.
    r->offset = kShadowBase + ShadowOffset;
    ShadowOffset += kSpotStep;
    for (s32& n : r->node) n = -1;
    // Black with an alpha of 64 out of 255, about a quarter.
    r->rgba = 0x00000040;
    proc->SetPriorityDrawXlu(u8(priority));
    proc->SetUserData(r);
    disp->attach[slot] = proc;
    return 1;
}

// The value replaces the whole height, the 0.02 base included, and shows only in floor mode.
void Shadow_SetOffset(_PWORK* p, float offset) {
    each_record(p, [&](SHADOW_REC* r) { r->offset = offset; });
}
void Shadow_SetRGBA(_PWORK* p, u32 rgba) {
    each_record(p, [&](SHADOW_REC* r) { r->rgba = rgba; });
}
void Shadow_Enable(_PWORK* p) {
    each_record(p, [](SHADOW_REC* r) { r->enabled = 1; });
}
void Shadow_Disable(_PWORK* p) {
    each_record(p, [](SHADOW_REC* r) { r->enabled = 0; });
}
void Shadow_SetRGBA(_PDISP* d, u32 rgba) {
    // A temporary zeroed work carrying just the display record lets this version use the same walk
    // over the records.
    _PWORK w{};
    w.disp = d;
    Shadow_SetRGBA(&w, rgba);
}

void Shadow_InitTexDrawOrtho() {
    // The table is emptied without freeing the works; Shadow_ClrAllTexDrawOrtho is what frees
    // them.
    for (RenTexShadowWork*& w : RenTexShadowWorkTbl) w = nullptr;
    klvwk.world_hook = Shadow_TexDrawOrthoExec;
}

void Shadow_CleanupTexDrawOrtho() {
    for (RenTexShadowWork*& w : RenTexShadowWorkTbl) w = nullptr;
    // The hook is cleared only if it is still this one, so another owner's hook survives.
    if (klvwk.world_hook == Shadow_TexDrawOrthoExec) klvwk.world_hook = nullptr;
}

void Shadow_SetTexDrawOrtho(u8 grey, _PDISP* a, _PDISP* b, _PDISP* c, _PDISP* d) {
    int slot = -1;
    for (int i = 0; i < SHADOW_RTT_NUM && slot < 0; i++)
        if (RenTexShadowWorkTbl[i] == nullptr) slot = i;
    // The first record is required: its list carries the drawing procedure, and the clear and
    // disable calls find the work by it. With the table full the request is dropped.
    if (slot < 0 || a == nullptr) return;
    // The texture is part of the work, and GX copies to 32-byte boundaries.
    RenTexShadowWork* w = static_cast<RenTexShadowWork*>(MEMAlloc(sizeof(RenTexShadowWork), 32, MEMAREA_MEM1, 29));
    if (w == nullptr) return;
    std::memset(w, 0, sizeof *w);
    RenTexShadowWorkTbl[slot] = w;
    w->disp[0] = a, w->disp[1] = b, w->disp[2] = c, w->disp[3] = d;
    for (_PDISP* p : w->disp) w->num += p != nullptr;
    // The grey goes into red, green and blue with the low byte left 0: 0x80 becomes 0x80808000.
    w->grey = u32(grey) << 24 | u32(grey) << 16 | u32(grey) << 8;
    w->enabled = 1;
    const int at = scnproc_alloc(a);
    u32 size = 0;
    w->proc = at >= 0 ? ScnProc::Construct(klvGetAllocator(0), &size, Shadow_DrawRenderShadow, false, true, 0) : nullptr;
    // Covers both a full list and a failed construction; the work is already in the table, so
    // free_work can take it out again.
    if (w->proc == nullptr) {
        free_work(slot);
        return;
    }
    w->proc->SetUserData(w);
    a->attach[at] = w->proc;
}

void Shadow_ClrTexDrawOrtho(_PDISP* disp) {
    // Only the first record is compared, so passing the second, third or fourth one frees nothing.
    // The loop goes on after a match, as one record may lead several works.
    for (int i = 0; i < SHADOW_RTT_NUM; i++)
        if (RenTexShadowWorkTbl[i] && RenTexShadowWorkTbl[i]->disp[0] == disp) free_work(i);
}

void Shadow_ClrAllTexDrawOrtho() {
    for (int i = 0; i < SHADOW_RTT_NUM; i++) free_work(i);
}

void Shadow_DisableTexDrawOrtho(_PDISP* disp) {
    for (RenTexShadowWork* w : RenTexShadowWorkTbl)
        if (w && w->disp[0] == disp) w->enabled = 0;
}

// Fills the 256 x 256 corner of the frame buffer with black, alpha 0 and the farthest depth, by
// drawing a square. It changes projection, viewport and scissor and does not restore them.
void Shadow_ClearDrawArea() {
    Mtx44 proj;
    C_MTXOrtho(proj, 0.0f, f32(kRttArea), 0.0f, f32(kRttArea), 0.0f, 1.0f);
    GXSetProjection(proj, GX_ORTHOGRAPHIC);
    GXSetViewport(0.0f, 0.0f, f32(kRttArea), f32(kRttArea), 0.0f, 1.0f);
    GXSetScissor(0, 0, kRttArea, kRttArea);
    GXSetScissorBoxOffset(0, 0);
    GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, GXColor{0, 0, 0, 0});
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_TRUE);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumIndStages(0);
    GXSetNumTexGens(0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);  // the area's depth goes to the far end as well
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    // The view looks along negative z with near 0 and far 1, so z = -1 is the far plane.
    const f32 a = f32(kRttArea), far = -1.0f;
    const f32 corner[4][2] = {{0, 0}, {a, 0}, {a, a}, {0, a}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& c : corner) {
        GXPosition3f32(c[0], c[1], far);
        GXColor1u32(0x00000000u);
    }
    GXEnd();
}

// Draws the work's characters as seen along the light and copies the result to w->tex. The objects
// must be out of their own scene when it is called. A false return comes before any drawing and
// leaves texture and quad as they were.
bool Shadow_TexDrawOrtho(RenTexShadowWork* w, const f32* light) {
    if (w == nullptr) return false;
    ScnObj* objs[kRttRootKids];
    const int n = work_objects(w, objs, int(kRttRootKids));
    // 2. the box of the shown characters
    Vec lo{0, 0, 0}, hi{0, 0, 0};
    bool any = false;
    for (_PDISP* d : w->disp) {
        Vec a, b;
        if (d == nullptr || (d->flag & 0x1) || !model_box(d, &a, &b)) continue;
        if (!any) lo = a, hi = b;
        lo.x = std::min(lo.x, a.x), lo.y = std::min(lo.y, a.y), lo.z = std::min(lo.z, a.z);
        hi.x = std::max(hi.x, b.x), hi.y = std::max(hi.y, b.y), hi.z = std::max(hi.z, b.z);
        any = true;
    }
    if (n == 0 || !any) return false;
    // 1.
    u32 size = 0;
    ScnRoot* root = ScnRoot::Construct(klvGetAllocator(0), &size, kRttRootKids, kRttRootKids, 1, 1);
    if (root == nullptr) return false;
    Shadow_ClearDrawArea();
    // Counts the objects really taken in: a failed PushBack leaves the loop before the count goes
    // up, so the removal at the end touches only those. The ones pushed so far are still drawn.
    int pushed = 0;
    for (int i = 0; i < n; i++, pushed++)
        if (!root->PushBack(objs[i])) {
            cprintf(is_cloth(objs[i]) ? "*** Shadow_TexDrawOrtho ScnRoot->PushBack failed SCNPROC ***\n"
                                      : "*** Shadow_TexDrawOrtho ScnRoot->PushBack failed ***\n");
            break;
        }
    // 3. the light camera: orthographic, 10 units back against the light from the box's centre
    Vec l;
    to3d(light, &l);
    const f32 len = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    // A light of length 0 is replaced by one pointing straight down, which avoids a division by 0.
    l = len > 0.0f ? Vec{l.x / len, l.y / len, l.z / len} : Vec{0.0f, -1.0f, 0.0f};
    const Vec c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    const Vec eye{c.x - l.x * kRttBack, c.y - l.y * kRttBack, c.z - l.z * kRttBack};
    // An up vector nearly parallel to the line of sight would give no usable view matrix, so a
    // light within the last hundredth of vertical uses z instead of y.
    const Vec up = std::fabs(l.y) > 0.99f ? Vec{0.0f, 0.0f, 1.0f} : Vec{0.0f, 1.0f, 0.0f};
    Mtx view;
    C_MTXLookAt(view, &eye, &up, &c);
    // The first two rows of the view matrix are the camera's right and up directions in world
    // space.
    const Vec ax{view[0][0], view[0][1], view[0][2]}, ay{view[1][0], view[1][1], view[1][2]};
    f32 x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // The three bits of k choose low or high on each axis: k = 5 is high x, low y, high z. Offsets
    // are measured from the centre, so 0 lies inside the window and is a fair start for the
    // limits.
    for (int k = 0; k < 8; k++) {
        const Vec p{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
        const Vec dlt{p.x - c.x, p.y - c.y, p.z - c.z};
        const f32 x = dlt.x * ax.x + dlt.y * ax.y + dlt.z * ax.z, y = dlt.x * ay.x + dlt.y * ay.y + dlt.z * ay.z;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // The small margin keeps the window from having zero width or height.
    x0 -= kSpotStep, x1 += kSpotStep, y0 -= kSpotStep, y1 += kSpotStep;
    Camera cam = root->GetCamera(0);
    cam.Init(kRttArea, kRttArea);
    cam.SetCameraMtxDirectly(view);
    // The eye is 10 from the centre, so near 1 and far 20 cover 9 units towards the light and 10
    // beyond the centre; parts outside that range are clipped.
    cam.SetOrtho(y1, y0, x0, x1, kRttNear, kRttFar);
    root->SetCurrentCamera(0);
    // 4. the window's corners carried along the light onto the ground: top left, top right,
    // bottom right, bottom left (the texture's (0,0), (1,0), (1,1), (0,1))
    const f32 wx[4] = {x0, x1, x1, x0}, wy[4] = {y1, y1, y0, y0};
    f32 ldir[3];
    from3d(l, ldir);
    for (int k = 0; k < 4; k++) {
        // The corner lies in the plane through the box's centre that faces the light. Sliding it
        // along the light doesn't move it in the picture, so the ground square matches the
        // texture.
        const Vec p{c.x + ax.x * wx[k] + ay.x * wy[k], c.y + ax.y * wx[k] + ay.y * wy[k], c.z + ax.z * wx[k] + ay.z * wy[k]};
        f32 pl[3];
        from3d(p, pl);
        // With a light level with the ground there is no crossing, and the unprojected corner is
        // kept so that the quad still has defined values.
        if (!Shadow_CalcNodeSpot(pl, ldir, 0.0f, w->quad[k])) std::memcpy(w->quad[k], pl, sizeof pl);
    }
    // 5. the characters in the work's grey, lighting off
    const GXColor grey{u8(w->grey >> 24), u8(w->grey >> 16), u8(w->grey >> 8), 255};
    GXSetChanAmbColor(GX_COLOR0A0, grey);
    GXSetChanMatColor(GX_COLOR0A0, grey);
    // The flat colour applies to the library's drawing from here until the null below, so the two
    // calls must stay paired or the normal scene would turn grey.
    G3DState::SetFlatColor(&grey);
    // The order matters: the view must be worked out and the objects gathered before they can be
    // sorted, and sorted before they are drawn.
    root->CalcView();
    root->GatherDrawScnObj();
    root->ZSort();
    root->DrawOpa();
    root->DrawXlu();
    G3DState::SetFlatColor(nullptr);
    // Waits for GX to finish, so the silhouette is complete before it is copied and before the
    // root is taken down.
    GXDrawDone();
    // 6. the area at half size into the texture, the area cleared for the frame
    GXSetTexCopySrc(0, 0, kRttArea, kRttArea);
    // The last argument turns on the box filter, which averages 2 x 2 pixels and softens the
    // outline.
    GXSetTexCopyDst(kRttTexSize, kRttTexSize, GX_TF_RGB565, GX_TRUE);
    GXCopyTex(w->tex, GX_TRUE);
    G3DState::Invalidate(0x7ff);
    // Objects leave the temporary root before it is destroyed, so they are free to return to their
    // own holders.
    for (int i = pushed - 1; i >= 0; i--) root->Remove(objs[i]);
    root->Destroy();
    return true;
}

// Each frame: nothing while the second pause word holds bit 0x400; else each work's characters
// leave the scene that holds them, are drawn into the work's texture and go back.
namespace {
// The scene or the cut-scene group that holds an object, taken out while its shadow is drawn.
struct Holder {
    // At most one of the two is set; both null means that nothing was taken out.
    ScnRoot* root = nullptr;
    ScnGroup* group = nullptr;
    // An object with no parent, or with one of another kind, counts as success and stays where it
    // is. After a failed Remove both pointers are cleared, so give_back won't add an object that
    // its holder still has.
    bool take(ScnObj* o) {
        ScnObj* p = o->GetParent();
        if (p != nullptr && p->IsDerivedFrom(ScnRoot::GetTypeObjStatic())) root = static_cast<ScnRoot*>(p);
        else if (p != nullptr && p->IsDerivedFrom(ScnGroup::GetTypeObjStatic())) group = static_cast<ScnGroup*>(p);
        else return true;
        const bool ok = root ? root->Remove(o) : group->Remove(o);
        if (!ok) root = nullptr, group = nullptr;
        return ok;
    }
    // The object returns at the end of its holder's list, so its place among its neighbours can
    // change.
    bool give_back(ScnObj* o) const {
        if (root) return root->PushBack(o);
        if (group) return group->PushBack(o);
        return true;
    }
};
}  // namespace

void Shadow_TexDrawOrthoExec() {
    // While paused, drawn is not reset either, so the last silhouette stays on the ground.
    if (klvwk.pause_b & 0x400) return;
    for (RenTexShadowWork* w : RenTexShadowWorkTbl) {
        if (w == nullptr) continue;
        w->drawn = 0;
        ScnObj* objs[kRttRootKids];
        Holder from[kRttRootKids];
        const int n = work_objects(w, objs, int(kRttRootKids));
        // The objects are taken out before drawing because the temporary root has to become their
        // parent. A failure is only reported and the work goes on.
        for (int i = 0; i < n; i++) {
            if (!from[i].take(objs[i])) {
                cprintf(is_cloth(objs[i]) ? "*** Shadow_TexDrawOrthoExec pScnGrp->Remove failed PLMODEL ***\n"
                        : objs[i]->IsDerivedFrom(ScnMdlExpand::GetTypeObjStatic())
                            ? "*** Shadow_TexDrawOrthoExec pScnGrp->Remove failed EXMODEL ***\n"
                            : "*** Shadow_TexDrawOrthoExec pScnGrp->Remove failed PLMODEL ***\n");
            }
        }
        if (Shadow_TexDrawOrtho(w, klvwk.light_dir)) w->drawn = 1;
        // Runs whether or not the drawing succeeded, since otherwise the characters would be
        // missing from the scene.
        for (int i = 0; i < n; i++) {
            if (from[i].give_back(objs[i])) continue;
            cprintf(is_cloth(objs[i]) ? "*** Shadow_TexDrawOrthoExec pScnGrp->PushBack failed SCNPROC ***\n"
                    : objs[i]->IsDerivedFrom(ScnMdlExpand::GetTypeObjStatic())
                        ? "*** Shadow_TexDrawOrthoExec pScnGrp->PushBack failed EXMODEL ***\n"
                        : "*** Shadow_TexDrawOrthoExec pScnGrp->PushBack failed PLMODEL ***\n");
        }
    }
}
