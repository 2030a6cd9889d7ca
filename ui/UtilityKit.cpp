// Interface kit utilities: sprite animation controller and callbacks, mode switch, pads, screen,
// layout sprites, player definitions, rectangles, floor picking and head turning.
#include "ui/UtilityKit.h"

#include <cmath>
#include <cstring>

#include "app/draw_log.h"
#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/Line.h"
#include "colli/Mat44.h"
#include "colli/Math.h"
#include "colli/Plane.h"
#include "colli/klv_colli.h"
#include "library/klvScnMdl.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "platform/endian.h"

namespace UtilityKit {

namespace {

// Gives screens a common set of helpers, most of them small functions over the global records
// klvwk and app_wk. CSpriteAnimCtrl drives one animation: setAnm starts it, update moves and
// advances it, draw shows it, and CCallBackSpriteAnim routes its special parts to plain functions.
// The sprite helpers build a primitive in layout units and finish in put_sprite, which fills the
// caller's primitive or queues a new one. The head turning callback stands apart: it keeps its
// state in a stKubifuriWork record and moves it a little nearer to the goal on each call.
constexpr int kLayoutW = 852, kNarrowW = 640, kScreenH = 480;
constexpr int kWideMargin = 106;  // left margin of a 640-wide screen centred in 852
constexpr int kPlayerIds = 412;
constexpr int kTempDefs = 20;     // records per scratch list
constexpr int kCoachList = 246, kManagerList = 256;  // game parameter words, lists ended by 0
constexpr int kListWords = 10;

// Words are stored big-endian. An index outside the table reads as 0, which in_list takes as the
// end of a list.
s32 param_word(int index) {
    if (app_wk.game_param == nullptr || index < 0 || index >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * index));
}

// Id 0 is refused because 0 marks the end. The limit of ten words matters for a full list: the
// coach list fills words 246 to 255 and the manager list starts right at 256.
bool in_list(int first, int id) {
    if (id == 0) return false;
    for (int i = 0; i < kListWords; i++) {
        const s32 w = param_word(first + i);
        if (w == 0) return false;
        if (w == id) return true;
    }
    return false;
}

// Maps a game user to the physical pad assigned to it; null means the user is out of range or has
// no pad.
const KLV_PAD* user_pad(int user) {
    if (user < 0 || user > 3) return nullptr;
    const int slot = app_wk.user_pad[user];
    if (slot < 0 || slot >= KLV_PAD_MAX) return nullptr;
    return &klvwk.pad[slot];
}

// A given primitive is overwritten whole, including fields the caller had set before.
void put_sprite(PRIM_SPR* prim, const PRIM_SPR& local) {
    if (prim != nullptr) *prim = local;
    else {
        PRIM_SPR p = local;
        klvSetSprt(&p);
    }
}

// Position and texture coordinates start at zero, so callers fill in only what differs from that.
PRIM_SPR blank(long ot, u32 colour, long tex, u32 attr) {
    PRIM_SPR p;
    std::memset(&p, 0, sizeof p);
    p.col = colour;
    p.attr = attr;
    p.tex = s16(tex);
    p.layer = s16(ot);
    return p;
}

f32 deg(f32 rad) { return rad * (180.0f / colli::MATH_PI); }

// Angle between two unit vectors, degrees.
f32 angle_deg(const colli::_Vec3D& a, const colli::_Vec3D& b) {
    // Rounding can push the dot product of unit vectors just past 1, where acos would return NaN.
    const f32 c = colli::Math_Clamp(colli::Vec3D_Dot(&a, &b), -1.0f, 1.0f);
    return deg(std::acos(c));
}

colli::_Vec3D normal_or(const colli::_Vec3D& v, const colli::_Vec3D& fallback) {
    const f32 len = colli::Vec3D_Length(&v);
    // Written as a negated test so that a NaN length takes the fallback too.
    if (!(len > 1e-6f)) return fallback;
    return {v.x / len, v.y / len, v.z / len};
}

}  // namespace

// ---- sprite animation ------------------------------------------------------------------------

int CCallBackSpriteAnim::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y,
                                          f32 alpha, PRIM_SPR* prim) {
    if (ud == nullptr || pFuncTbl == nullptr) return 0;
    const s32 id = ud->lRect[0];
    // an id the owner's table does not reach draws the part as it is
    if (id < 0 || id >= lFuncNum || pFuncTbl[id] == nullptr) return 0;
    // The pack lives only for this call, so a callback function must not keep its address.
    stSpriteAnimCbPack pack{part, ud, s32(x), s32(y), alpha, prim, id, ulUser1, ulUser2};
    return pFuncTbl[id](&pack);
}

// Only resets the fields and frees nothing, so a controller that already has a player must go
// through rel. An lAnm of -1 makes shown() false, which turns update and draw into no-ops.
void CSpriteAnimCtrl::init() {
    lAnm = -1;
    lPosX = lPosY = 0;
    lOffSetPosX = lOffSetPosY = 0;
    lAddPosX = lAddPosY = 0;
    pSpp = nullptr;
    pLot = nullptr;
    ulFlags = 0;
    lOt = 100;
    fAlpha = 1.0f;
    pCallBack = nullptr;
}

void CSpriteAnimCtrl::rel() {
    // The controller owns the player given to setSppAddr. The layout cell and the callback object
    // are merely pointed to and are dropped by init without being deleted.
    delete pSpp;
    init();
}

void CSpriteAnimCtrl::basePos(long* x, long* y) const {
    *x = lPosX;
    *y = lPosY;
    // With FLAG_LOT the position is relative to the cell: lPosX 20 on a cell at x 300 gives 320.
    if ((ulFlags & FLAG_LOT) && pLot != nullptr) {
        *x += pLot->x;
        *y += pLot->y;
    }
}

void CSpriteAnimCtrl::setAnm(int anm, bool loop, bool reverse) {
    // Must come before lAnm changes, since it ends the slot that was playing until now.
    if (shown()) pSpp->EndSsa(lAnm);
    lAnm = anm;
    ulFlags = loop ? (ulFlags | FLAG_LOOP) : (ulFlags & ~FLAG_LOOP);
    ulFlags = reverse ? (ulFlags | FLAG_REVERSE) : (ulFlags & ~FLAG_REVERSE);
    // The slot number and flags are recorded even without a player, so getAnm and isAnmLoop still
    // answer.
    if (pSpp == nullptr) return;
    long x, y;
    basePos(&x, &y);
    unsigned long flags = loop ? (SSA_WIDE | SSA_LOOP) : (SSA_WIDE | SSA_KEEP);
    if (reverse) flags |= SSA_REVERSE;
    // The callback is handed over only here, so setCallBackClass must be called before setAnm. The
    // layer is passed again at every update.
    pSpp->PlaySsa(anm, lOt, x, y, flags, pCallBack);
}

void CSpriteAnimCtrl::RenewSsaPosition(long slot) {
    if (pSpp == nullptr || slot < 0) return;
    long x, y;
    basePos(&x, &y);
    // Base, offset and extra shift add up: 100, 20 and 5 put the slot at 125.
    pSpp->SSA_SetOffset(slot, x + lOffSetPosX + lAddPosX, y + lOffSetPosY + lAddPosY);
}

void CSpriteAnimCtrl::update(bool hold) {
    if (!shown()) return;
    pSpp->SSA_SetOT(lAnm, int(lOt));
    RenewSsaPosition(lAnm);
    // While held the step is 0, yet the layer and position above are still refreshed, so a paused
    // animation can be moved.
    pSpp->Exec(hold ? 0 : klvwk.frame_step, 0);
}

void CSpriteAnimCtrl::draw() {
    if (!shown()) return;
    // Set right before drawing, so an alpha changed after update counts in the same frame.
    pSpp->SSA_SetAlpha(lAnm, fAlpha);
    pSpp->Draw();
}

bool CSpriteAnimCtrl::isAnmEnd() const {
    if (!shown()) return false;
    const SSA_PLAYSLOT& p = pSpp->pstPlay[lAnm];
    // a slot that has not run yet has no time (-1), which is no end
    if (p.ulFlags & SSA_START) return false;
    // Played backwards, the animation is over when time has come down to 0.
    if (ulFlags & FLAG_REVERSE) return p.lTime <= 0;
    // The last time reached forwards is one below the end: with an lEndTime of 120 it is over at
    // 119.
    return p.lTime >= p.lEndTime - 1;
}

bool CModeSwitch::update() {
    // Without a request the mode's age goes up by one. After a switch lCount is 0, so a screen can
    // use that value for its first-frame work; -1 is reserved and cannot be a mode.
    if (lNextMode == -1) {
        lCount++;
        return false;
    }
    // Requesting the current mode again also counts as a switch: lPrevMode then equals lMode and
    // the count restarts.
    lPrevMode = lMode;
    lMode = lNextMode;
    lNextMode = -1;
    lCount = 0;
    lParam = lNextParam;
    // Cleared so that a later switch that sets no parameter gets 0 and not this one.
    lNextParam = 0;
    return true;
}

// ---- pads ------------------------------------------------------------------------------------

bool isPad(int user, int buttons, PADSTATE state) {
    const KLV_PAD* p = user_pad(user);
    if (p == nullptr) return false;
    u32 word;
    switch (state) {
    case PADSTATE_HOLD: word = p->held | p->stick_held; break;
    case PADSTATE_TRG: word = p->pressed | p->stick_pressed; break;
    case PADSTATE_REP: word = p->repeat | p->stick_repeat; break;
    default: return false;
    }
    // One of the requested bits is enough, and stick directions count like buttons. To require a
    // combination, a caller has to test each button separately.
    return (word & u32(buttons)) != 0;
}

bool getPadAnalog_L(int user, colli::_Vec2D* out) {
    const KLV_PAD* p = user_pad(user);
    // Without a pad both values are 0, so out is still written, as a centred stick, and the result
    // is false.
    const f32 m = p ? p->l_mag : 0.0f, a = p ? p->l_ang : 0.0f;
    if (out) {
        // Turns angle and strength into x and y with both signs flipped: strength 64 at angle 0
        // gives x -0.5 and y 0.
        out->x = -m * std::cos(a) / 128.0f;
        out->y = -m * std::sin(a) / 128.0f;
    }
    return m > 0.0f;
}

// ---- screen ----------------------------------------------------------------------------------

bool isWideMonitor() { return klvwk.wide != 0; }
bool is43Monitor() { return klvwk.wide == 0; }
int getScreenSizeX() { return isWideMonitor() ? kLayoutW : kNarrowW; }
int getScreenSizeY() { return kScreenH; }
// Pixels per layout unit: a scr_w of 640 on a wide screen gives 640 / 852, about 0.75.
f32 getScreenSizeRateX() { return f32(klvwk.scr_w) / f32(getScreenSizeX()); }
f32 getScreenSizeRateY() { return f32(klvwk.scr_h) / f32(kScreenH); }
int getScreenWide34OffSet() { return kWideMargin; }
// Unlike getScreenWide34OffSet this is 0 on a wide screen, so callers can apply it without asking
// for the screen type.
int getScreenWide43AutoOffSet() { return is43Monitor() ? kWideMargin : 0; }
// On a 4:3 screen x 200 becomes 94; with unit 16 the same place, 3200, becomes 3200 - 1696 = 1504.
int PartTextX(int x, int unit) { return x - unit * getScreenWide43AutoOffSet(); }
int LayoutFromScreenX(int x, int unit) { return x + unit * getScreenWide43AutoOffSet(); }

void setFrameRate(bool sixty) {
    if (sixty) klvwk.flag &= ~u32(KLV_FLAG_30FPS);
    else klvwk.flag |= KLV_FLAG_30FPS;
}

f32 getFrameRateParm() { return klvwk.frames_f; }

bool getScreenPosTo3DMdlPosField(colli::_Vec3D* out, f32 sx, f32 sy) {
    // The floor is the plane y = 0 in the collision frame, built on the first call and reused
    // afterwards.
    static const colli::_Plane floor = [] {
        colli::_Plane p;
        const colli::_Vec3D origin{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        colli::Plane_Init(&p, &origin, &up);
        return p;
    }();
    colli::_Vec3D ray, eye{klvwk.cam_eye[0], klvwk.cam_eye[1], klvwk.cam_eye[2]};
    if (!colli::ScreenPosToWorldVec(&ray, s32(sx), s32(sy))) return false;
    // Stretches the view ray so that the line from the eye reaches further toward the floor.
    ray = {ray.x * 100.0f, ray.y * 100.0f, ray.z * 100.0f};
    colli::_Vec3D start, delta;
    // Eye and ray start in the library's frame; both must be converted before they can be met with
    // the floor plane.
    colli::CoordinateKlvToCollision(&start, &eye);
    colli::CoordinateKlvToCollision(&delta, &ray);
    colli::_Line line;
    colli::Line_Init(&line, &start, &delta);
    colli::_Vec3D hit;
    if (!colli::Plane_CalcLineInter(&hit, &floor, &line)) return false;
    if (out) *out = hit;
    return true;
}

// ---- sprites ---------------------------------------------------------------------------------

void drawSpriteByLot(PRIM_SPR* prim, const STRUC_LAYOUT* lot, long tex, long ot, f32 dx, f32 dy, bool inset,
                     unsigned short attr) {
    if (lot == nullptr) return;
    // Named so that it lives until return and spans the put_sprite call below; a temporary would
    // be gone at once.
    const DrawLogPart logged(lot);
    PRIM_SPR p = blank(ot, lot->col, tex, u32(attr) | 0x2020u);
    const int w = lot->dw, h = lot->dh;
    int x = int(f32(lot->x) + dx), y = int(f32(lot->y) + dy);
    // a mirrored cell keeps its place on the screen
    if (w < 0) x -= w;
    // With y 100 and dh -40, y becomes 140 and the negative height reaches back up to 100.
    if (h < 0) y -= h;
    p.pos[0][0] = s16(x);
    p.pos[0][1] = s16(y);
    p.pos[1][0] = s16(w);
    p.pos[1][1] = s16(h);
    if (inset) set_uv_to_prm(&p, lot->tu, lot->tv, lot->w, lot->h, 6);
    else {
        // Texture values are in 1/16 texel, and the second pair is a size, not a corner: tu 10 and
        // w 32 give 160 and 512.
        p.uv[0][0] = s16(lot->tu * 16);
        p.uv[0][1] = s16(lot->tv * 16);
        p.uv[1][0] = s16(lot->w * 16);
        p.uv[1][1] = s16(lot->h * 16);
    }
    put_sprite(prim, p);
}

void setSprite_CenterScale(PRIM_SPR* prim, f32 scale) {
    if (prim == nullptr) return;
    int x = prim->pos[0][0], y = prim->pos[0][1], w = prim->pos[1][0], h = prim->pos[1][1];
    // a sprite already in 1/16 pixel is not converted twice
    if (!(prim->attr & SPR_SUBPIXEL)) x *= 16, y *= 16, w *= 16, h *= 16;
    // Set after the conversion, so that a second scaling of the same primitive does not multiply
    // by 16 again.
    prim->attr |= SPR_SUBPIXEL;
    const int nw = int(f32(w) * scale), nh = int(f32(h) * scale);
    // Half the growth goes to each side: x 50 and width 100 at scale 1.5 become 800 and 1600 in
    // sixteenths, then 400 and 2400, which is 25 to 175 pixels around the same centre, 100.
    x -= (nw - w) / 2;
    y -= (nh - h) / 2;
    prim->pos[0][0] = s16(x);
    prim->pos[0][1] = s16(y);
    prim->pos[1][0] = s16(nw);
    prim->pos[1][1] = s16(nh);
}

void drawSprite_ScreenFit(PRIM_SPR* prim, long ot, unsigned long colour, long tex) {
    PRIM_SPR p = blank(ot, u32(colour), tex, 0x20);
    p.pos[1][0] = klvwk.w2d;
    p.pos[1][1] = kScreenH;
    // Reads as many texels as the screen has pixels, while the sprite itself covers the screen in
    // layout units.
    p.uv[1][0] = s16(klvwk.scr_w * 16);
    p.uv[1][1] = s16(klvwk.scr_h * 16);
    put_sprite(prim, p);
}

void drawSprite_ScreenExpand(PRIM_SPR* prim, long ot, unsigned long colour, long tex, bool cover43) {
    PRIM_SPR p = blank(ot, u32(colour), tex, 0x20);
    int tw = 0, th = 0;
    klvTexSize(int(tex), &tw, &th);
    p.uv[1][0] = s16(tw * 16);
    p.uv[1][1] = s16(th * 16);
    int x = 0, w = klvwk.w2d;
    // Widens the picture by 106 on both sides: with a w2d of 640 it runs from -106 and is 852
    // wide, the full layout.
    if (cover43 && is43Monitor()) x = -kWideMargin, w += 2 * kWideMargin;
    p.pos[0][0] = s16(x);
    p.pos[1][0] = s16(w);
    p.pos[1][1] = kScreenH;
    put_sprite(prim, p);
}

// ---- data ------------------------------------------------------------------------------------

PLAYER_DEF* getPlayerDefAddrBase(int id) {
    // The id must fit both the fixed limit and the number of records loaded. The pointer leads
    // into the shared table, so writes through it are seen by everyone.
    if (app_wk.plydef_tbl == nullptr || id < 0 || id >= kPlayerIds || id >= app_wk.plydef_num) return nullptr;
    return reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_tbl) + id;
}

PLAYER_DEF* getPlayerDefAddrTemp(int i, int list) {
    if (app_wk.plyscratch == nullptr || i < 0 || i >= kTempDefs) return nullptr;
    // The two lists lie one behind the other: entry 3 of list 1 is record 23, and a list value
    // other than 1 selects the first.
    return reinterpret_cast<PLAYER_DEF*>(app_wk.plyscratch) + (list == 1 ? kTempDefs : 0) + i;
}

void getPlayerDefAddrTempAllClr(int list) {
    if (app_wk.plyscratch == nullptr) return;
    std::memset(getPlayerDefAddrTemp(0, list), 0, kTempDefs * sizeof(PLAYER_DEF));
}

bool isManager(int id) { return in_list(kManagerList, id); }
bool isKantoku(int id) { return in_list(kCoachList, id); }

bool isInnerRect(int x, int y, int rx, int ry, int w, int h) {
    // Both edges count as inside, so rx 10 with w 20 accepts 10 to 30.
    return rx <= x && x <= rx + w && ry <= y && y <= ry + h;
}

bool isRectTest(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    // Rectangles that merely touch along an edge or corner also overlap here.
    return ax <= bx + bw && bx <= ax + aw && ay <= by + bh && by <= ay + ah;
}

// ---- head turning ----------------------------------------------------------------------------

void stKubifuriWork::callBack(void* chara, uintptr_t work) {
    auto* k = reinterpret_cast<stKubifuriWork*>(work);
    auto* pw = static_cast<_PWORK*>(chara);
    // These early returns leave the record untouched, so a later call carries on from the turn it
    // had.
    if (k == nullptr || Replay_IsReplay() || (k->flag & FLAG_OFF) || pw == nullptr) return;
    if (pw->flag & PW_FREEZE) return;
    _PDISP* d = pw->disp;
    if (d == nullptr || (d->flag & 0x1) || d->mdl == nullptr) return;
    nw4r::g3d::KlvScnMdl* mdl = d->mdl;
    nw4r::g3d::ResNode node = mdl->GetResMdl().GetResNode(0);
    if (!node.IsValid()) return;

    // Straight ahead in the model's own frame, and also the rest direction the head returns to.
    const colli::_Vec3D f{0.0f, 0.0f, 1.0f};
    colli::_Vec4D G;
    colli::Quater_Init(&G);
    colli::_Vec3D g = f;
    f32 b = 1.0f, v = 0.0f;
    bool tracking = false;
    if (!(k->flag & FLAG_NO_LOOK)) {
        // the target in the model's own frame
        colli::_Mat34 w34;
        mdl->GetMtx(nw4r::g3d::ScnObj::MTX_WORLD, w34.m);
        colli::_Mat44 w;
        colli::Mat34_ConvertMat44(&w, &w34);
        colli::Mat44_NormalRotVec(&w);
        const colli::_Vec3D klv{k->target[0], k->target[1], k->target[2]};
        colli::_Vec3D t;
        colli::CoordinateKlvToNw4r(&t, &klv);
        colli::_Vec3D dv{t.x - w.m[3][0], t.y - w.m[3][1], t.z - w.m[3][2]};
        // A target right at the model's origin has no direction and cannot be normalised, so it
        // counts as straight ahead.
        if (colli::Vec3D_Dot(&dv, &dv) < 1e-11f) dv = f;
        else {
            colli::Vec3D_Normal(&dv);
            colli::Mat44_InvRotVec(&dv, &w);
        }
        f32 c = colli::Vec3D_Dot(&dv, &f);
        // Two limits keep the head from flickering at the edge: with 60 to start and 80 to keep, a
        // target at 70 degrees is not picked up but is still followed once turned.
        const f32 allowed = (k->flag & FLAG_TURNED) ? k->limit[LIMIT_KEEP] : k->limit[LIMIT_START];
        // Cosine falls as the angle grows, so a larger c means a target nearer to straight ahead.
        if (c >= std::cos(allowed * (colli::MATH_PI / 180.0f))) {
            tracking = true;
            k->flag |= FLAG_TURNED;
            if (c <= -0.8f) {
                dv = dv.x >= 0.0f ? colli::_Vec3D{0.0f, 1.0f, 0.0f} : colli::_Vec3D{0.0f, -1.0f, 0.0f};
                c = colli::Vec3D_Dot(&dv, &f);
            }
            const f32 angle = deg(std::acos(colli::Math_Clamp(c, -1.0f, 1.0f)));
            // The share of the way that stays within the largest turn: a target at 90 degrees with
            // a limit of 45 gives 0.5. A target inside the limit gives 1, and angle 0 skips the
            // division.
            const f32 kk = colli::Math_Clamp(angle > 0.0f ? k->limit[LIMIT_MAX] / angle : 1.0f, 0.0f, 1.0f);
            g = normal_or({f.x + (dv.x - f.x) * kk, f.y + (dv.y - f.y) * kk, f.z + (dv.z - f.z) * kk}, f);
            colli::Quater_MakeVecNorm(&G, &f, &g);
            b = k->rate[RATE_BLEND_TRACK];
            v = k->rate[RATE_SPEED_TRACK];
        }
    }
    if (!tracking) {
        colli::Quater_Init(&G);
        g = f;
        // Dropping the flag puts the narrower or wider start limit back in force for the next
        // target.
        k->flag &= ~u32(FLAG_TURNED);
        b = k->rate[RATE_BLEND_RETURN];
        v = k->rate[RATE_SPEED_RETURN];
    }
    // Rates are given per frame, so they are scaled by the frame count: at 2, a blend of 0.1
    // becomes 0.2 and 3 degrees become 6.
    const f32 fr = getFrameRateParm();
    b = colli::Math_Clamp(b * fr, BLEND_DEG_RATE_MIN, BLEND_DEG_RATE_MAX);
    v = colli::Math_Clamp(v * fr, UPDATE_DEG_MIN, UPDATE_DEG_MAX);

    f32 t;
    if (k->weight >= 0.0f) {
        // A given weight replaces the computed step once and is then switched off; 1 jumps
        // straight to the goal.
        t = k->weight;
        k->weight = -1.0f;
    } else {
        const colli::_Vec3D dir = normal_or({k->axis[0], k->axis[1], k->axis[2]}, f);
        const f32 wdeg = angle_deg(g, dir);
        // The share of the remaining angle that the speed allows: 6 degrees out of 60 is 0.1. With
        // nothing left the huge value is clamped to 1 below.
        f32 r = wdeg > 0.0f ? v / wdeg : 1e7f;
        // far from the goal the speed rules; near it the blend, in steps, so the turn settles
        if (b > 0.0f && r > b && r < 2.0f / b) {
            // With b 0.2 and v 6, 20 degrees left gives r 0.3 and a step of 0.2; 2 degrees gives r
            // 3 and 0.4; 1 degree gives r 6 and 0.8. At half a degree r is 12, outside this range,
            // so the clamp makes it 1 and the turn completes.
            if (r >= 1.0f / b) r = 4.0f * b;
            else if (r >= 1.0f / (2.0f * b)) r = 2.0f * b;
            else r = b;
        }
        t = colli::Math_Clamp(r, 0.0f, 1.0f);
    }
    const colli::_Vec3D nd = normal_or({k->axis[0] + (g.x - k->axis[0]) * t, k->axis[1] + (g.y - k->axis[1]) * t,
                                        k->axis[2] + (g.z - k->axis[2]) * t},
                                       g);
    // The look direction moves by the same share as the quaternion, because the next call measures
    // the remaining angle from it.
    k->axis[0] = nd.x, k->axis[1] = nd.y, k->axis[2] = nd.z;
    colli::_Vec4D q;
    // Written to a separate q because k->quat is also an input.
    colli::Quater_Slerp(&q, &k->quat, &G, t);
    k->quat = q;

    colli::_Mat44 qm;
    colli::Mat44_Init(&qm);
    colli::Quater_MakeMat44(&qm, &k->quat);
    colli::_Vec3D e{0.0f, 0.0f, 0.0f};
    colli::Mat44_GetEulerAngle(&e, &qm, colli::MATMUL_ZXY);
    // Only the turn about the vertical axis is applied, in degrees; tilt and roll are set to zero.
    node.SetRotate(Vec{0.0f, deg(e.y), 0.0f});
    // Has to follow SetRotate so that the world matrices are recalculated with the new turn.
    mdl->G3dProc(nw4r::g3d::G3dObj::G3DPROC_CALC_WORLD, 0, nullptr);
}

}  // namespace UtilityKit
