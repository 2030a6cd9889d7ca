// Ball trail: the four trajectory logs a kicked ball records and lets fade, and the ball's
// translucent draw procedure.
#include <cmath>
#include <cstring>

#include "app/file_res.h"
#include "colli/Vec3D.h"
#include "colli/phys_rbody.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/ballctrl.h"
#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d.h"

namespace {
constexpr f32 kLogMinSpeed = 1.5f;
constexpr u8 kAgeFree = 250;
}  // namespace

void bctrl_log_set_start(BallTailType tail) {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr) return;
    int pick = -1;
    for (int i = 0; i < BCTRL_LOG_NUM && pick < 0; i++)
        if (!w->logs[i].use) pick = i;
    // all in use: the one that has faded longest (the first on a tie)
    if (pick < 0) {
        pick = 0;
        for (int i = 1; i < BCTRL_LOG_NUM; i++)
            if (w->logs[i].age < w->logs[pick].age) pick = i;
    }
    w->cur = pick;
    BCTRL_LOG& l = w->logs[pick];
    l.use = 1;
    l.num = 0;
    l.top = 0;
    l.alpha = 1.0f;
    l.tail = tail;
}

void bctrl_log_set_pos(const colli::_Vec3D* pos) {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr || w->cur < 0) return;
    if (bctrl_get_speed() < kLogMinSpeed) {
        w->cur = -1;
        return;
    }
    BCTRL_LOG& l = w->logs[w->cur];
    l.top = (l.top + 1) % BCTRL_LOG_PT_NUM;
    l.pt[l.top][0] = pos->x, l.pt[l.top][1] = pos->y, l.pt[l.top][2] = pos->z;
    if (l.num < BCTRL_LOG_PT_NUM) l.num++;
}

// A finished trail loses its oldest point every frame and fades out with it.
void bctrl_log_update() {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr) return;
    for (int i = 0; i < BCTRL_LOG_NUM; i++) {
        BCTRL_LOG& l = w->logs[i];
        if (!l.use || i == w->cur) continue;
        if (l.age > 0) l.age--;
        l.alpha -= klvwk.frames_f / 15.0f;
        if (l.alpha < 0.0f) l.alpha = 0.0f;
        l.num--;
        if (l.num <= 0) {
            l.num = 0;
            l.use = 0;
            l.age = kAgeFree;
        }
    }
}

void bctrl_log_init_tr() {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr) return;
    for (BCTRL_LOG& l : w->logs) {
        l.use = 0;
        l.age = kAgeFree;
        l.num = 0;
        l.top = 0;
    }
}

void bctrl_log_init_tr2() {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr) return;
    for (BCTRL_LOG& l : w->logs) l.num = 0, l.top = 0;
}

void bctrl_enable_ball_effect() {
    if (bctrl.log) bctrl.log->enable = 1;
}
void bctrl_disable_ball_effect() {
    if (bctrl.log) bctrl.log->enable = 0;
}

// The textures of the trail kinds, in BallTailType order.
const char* const tail_tex_file[BALL_TAIL_NUM] = {
    "ball_tail01", "ball_tail02", "ball_tail03", "ball_tail04", "ball_tail05", "ball_tail06",
    "ball_tail_mg1p", "ball_tail_mg2p", "ball_tail_mg3p", "ball_tail_mg4p", "ball_tail_mgcom",
};

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kMinStep = 0.01f;      // points closer than this add no ring
constexpr f32 kMinSide = 0.00001f;   // a side vector this short means a vertical segment
constexpr f32 kRadiusRate = 0.8f;    // the tube starts at this share of the ball's radius

using colli::_Vec3D;

_Vec3D log_pt(const BCTRL_LOG* log, int k) {
    const f32* p = log->pt[(log->top - k + BCTRL_LOG_PT_NUM * 2) % BCTRL_LOG_PT_NUM];
    return _Vec3D{p[0], p[1], p[2]};
}
_Vec3D sub(const _Vec3D& a, const _Vec3D& b) { return _Vec3D{a.x - b.x, a.y - b.y, a.z - b.z}; }
_Vec3D add(const _Vec3D& a, const _Vec3D& b) { return _Vec3D{a.x + b.x, a.y + b.y, a.z + b.z}; }
_Vec3D mul(const _Vec3D& a, f32 s) { return _Vec3D{a.x * s, a.y * s, a.z * s}; }
f32 dot(const _Vec3D& a, const _Vec3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 len(const _Vec3D& a) { return std::sqrt(dot(a, a)); }
// cross(v, up) with up = (0, 1, 0)
_Vec3D cross_up(const _Vec3D& v) { return _Vec3D{-v.z, 0.0f, v.x}; }
_Vec3D cross(const _Vec3D& a, const _Vec3D& b) {
    return _Vec3D{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Nine vertices around centre c: side v turned about axis a by i x 45 degrees (v is at right
// angles to a), scaled to the tube's radius at u.
void build_ring(BCTRL_LOG* log, const _Vec3D& c, const _Vec3D& a, const _Vec3D& v, f32 u) {
    if (log->ring_num >= BCTRL_LOG_RING_NUM) return;
    const int r = log->ring_num++;
    const f32 rad = bctrl_get_ball_radius() * kRadiusRate * std::cos(u * kPi * 0.5f);
    const _Vec3D w = cross(a, v);
    for (int i = 0; i < 8; i++) {
        const f32 th = f32(i) * kPi * 0.25f;
        const _Vec3D d = add(mul(v, std::cos(th)), mul(w, std::sin(th)));
        const _Vec3D p = add(c, mul(d, rad));
        log->ring_pos[r][i][0] = p.x, log->ring_pos[r][i][1] = p.y, log->ring_pos[r][i][2] = p.z;
        log->ring_uv[r][i][0] = u, log->ring_uv[r][i][1] = f32(i) * 0.125f;
    }
    for (int k = 0; k < 3; k++) log->ring_pos[r][8][k] = log->ring_pos[r][0][k];
    log->ring_uv[r][8][0] = u, log->ring_uv[r][8][1] = 1.0f;
}

// Step 1: the trail kind's texture as map 0, or false when the resource lacks it.
bool load_tail_tex(s32 tail) {
    if (tail < 0 || tail >= BALL_TAIL_NUM) return false;
    nw4r::g3d::ResFile file(static_cast<nw4r::g3d::ResFileData*>(BallTail_GetResObj()));
    nw4r::g3d::ResTex tex = file.GetResTex(tail_tex_file[tail]);
    void* image = nullptr;
    u16 w = 0, h = 0;
    GXTexFmt fmt = GX_TF_RGBA8;
    GXBool mip = GX_FALSE;
    if (!tex.GetTexObjParam(&image, &w, &h, &fmt, &mip)) return false;
    GXTexObj obj;
    GXInitTexObj(&obj, image, w, h, fmt, GX_CLAMP, GX_CLAMP, mip);
    GXInitTexObjLOD(&obj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    return true;
}

// Step 2: the polyline's length from the newest point to the oldest.
f32 polyline_length(const BCTRL_LOG* log) {
    f32 l = 0.0f;
    for (int k = 1; k < log->num; k++) l += len(sub(log_pt(log, k), log_pt(log, k - 1)));
    return l;
}

// Step 3: the rings, from the newest point to the oldest.
void build_rings(BCTRL_LOG* log, f32 total) {
    log->ring_num = 0;
    if (total <= 0.0f) return;
    _Vec3D n = log_pt(log, 0), prev = n, ref{0.0f, 0.0f, 0.0f};
    f32 s = 0.0f;
    for (int k = 1; k < log->num; k++) {
        const _Vec3D o = log_pt(log, k);
        const _Vec3D after = k + 1 < log->num ? log_pt(log, k + 1) : o;
        // 1.
        const _Vec3D d = sub(o, n);
        const f32 dl = len(d);
        if (dl < kMinStep) continue;
        _Vec3D dir = mul(d, 1.0f / dl);
        _Vec3D side = cross_up(dir);
        if (len(side) < kMinSide) continue;
        side = mul(side, 1.0f / len(side));
        if (log->ring_num == 0) {
            // 2.
            build_ring(log, n, dir, side, 0.0f);
            ref = side;
        } else {
            // 3. a middle ring on a curve through N and O
            const _Vec3D e1 = sub(mul(n, 2.0f), prev);
            const _Vec3D e2 = sub(mul(o, 2.0f), after);
            _Vec3D h1, h2, t, m;
            colli::Vec3D_Interpolate(&h1, &e1, &e2, 0.5f);
            colli::Vec3D_Interpolate(&h2, &n, &o, 0.5f);
            colli::Vec3D_Interpolate(&t, &h1, &h2, 0.5f);
            colli::Vec3D_CalcHermite(&m, 0.5f, &n, &o, &t, &t);
            const _Vec3D mn = sub(m, n);
            const f32 mnl = len(mn);
            if (mnl > 0.0f) {
                const _Vec3D axis = mul(mn, 1.0f / mnl);
                _Vec3D mside = cross_up(axis);
                const f32 msl = len(mside);
                if (msl >= kMinSide) {
                    mside = mul(mside, 1.0f / msl);
                    if (dot(mside, ref) < 0.0f) mside = mul(mside, -1.0f);
                    build_ring(log, m, axis, mside, (s + mnl) / total);
                }
            }
            const _Vec3D om = sub(o, m);
            const f32 oml = len(om);
            if (oml > 0.0f) {
                dir = mul(om, 1.0f / oml);
                const _Vec3D c = cross_up(dir);
                if (len(c) >= kMinSide) side = mul(c, 1.0f / len(c));
            }
        }
        // 4.
        if (dot(side, ref) < 0.0f) side = mul(side, -1.0f);
        s += dl;
        build_ring(log, o, dir, side, s / total);
        prev = n;
        n = o;
        ref = side;
    }
}

// Step 4: the bands between neighbouring rings, in the 3D library's frame.
void draw_rings(const BCTRL_LOG* log) {
    if (log->ring_num < 2) return;
    const GXColor c{255, 255, 255, u8(255.0f * log->alpha)};
    GXSetChanAmbColor(GX_COLOR0A0, c);
    GXSetChanMatColor(GX_COLOR0A0, c);
    GXBegin(GX_QUADS, GX_VTXFMT0, u16((log->ring_num - 1) * 32));
    auto put = [&](int r, int i) {
        const f32* p = log->ring_pos[r][i];
        GXPosition3f32(p[2], p[1], -p[0]);
        GXTexCoord2f32(log->ring_uv[r][i][0], log->ring_uv[r][i][1]);
    };
    for (int r = 0; r + 1 < log->ring_num; r++)
        for (int i = 0; i < 8; i++) {
            put(r, i + 1);
            put(r, i);
            put(r + 1, i);
            put(r + 1, i + 1);
        }
    GXEnd();
}

// Step 4 of the procedure: the camera alone, so the trail's world points need no model matrix.
bool load_camera(nw4r::g3d::ScnProc* proc) {
    if (proc == nullptr) return false;
    Mtx view, world, inv, m;
    proc->GetMtx(nw4r::g3d::ScnObj::MTX_VIEW, view);
    proc->GetMtx(nw4r::g3d::ScnObj::MTX_WORLD, world);
    if (!PSMTXInverse(world, inv)) return false;
    PSMTXConcat(view, inv, m);
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    return true;
}

// Step 5.
void set_trail_state() {
    GXSetNumIndStages(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetCullMode(GX_CULL_FRONT);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

}  // namespace

// The ball's translucent draw procedure: the scene's particle effects when the library leaves them
// to it, the one-frame touch and kick flags, then the trails.
void bctrl_ball_effect_draw(nw4r::g3d::ScnProc* proc, bool opa) {
    // 1.
    if (opa) return;
    // 2.
    if (klvwk.flag & KLV_FLAG_NO_EFF_DRAW2) effDraw();
    // 3.
    bctrl.touch = 0;
    bctrl.kick = 0;
    // 4.
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr || !w->enable || !load_camera(proc)) return;
    // 5.
    set_trail_state();
    // 6.
    for (BCTRL_LOG& l : w->logs)
        if (l.use) bctrl_ball_effect_drawsub(&l);
    nw4r::g3d::G3DState::Invalidate(0x7ff);
}

// The tube is rebuilt from the points at every draw, so a fading trail shrinks from its tail.
void bctrl_ball_effect_drawsub(BCTRL_LOG* log) {
    log->ring_num = 0;
    if (log->num < 2) return;
    const bool textured = load_tail_tex(log->tail);
    build_rings(log, polyline_length(log));
    if (textured && !GXHostNoRender()) draw_rings(log);  // the rings stay built; the tube only makes the picture
}
