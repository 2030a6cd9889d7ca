// The marker and icon services the match calls outside the GUI's own frame: the marker effects'
// clean-up, the player change's glide, a player's marker and its edge-of-screen form, the GP value
// and button guides at a player, the speech bubble with a face, the tactics-request icons, the
// replay caption, and the cut tables of the GUI's textures that menus draw from.
#include <cmath>
#include <string>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "chara/pchr.h"
#include "colli/Line.h"
#include "colli/klv_colli.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_marker.h"
#include "match/gui_plwnd.h"
#include "match/match_gui.h"
#include "ui/UtilityKit.h"

using GUI_MARKER::mpWork;
using GUI_MARKER::REQUEST;

namespace {

// Places single sprites and texts on request, mostly by projecting a player's world position to
// the screen and setting a layout entry there. The player-bound drawing calls first hand their
// arguments to GUI_MARKER::Record, even if they then return for want of a player or a table.
// Marker state is shared through mpWork: match_disp_plyicon notes which marker a player carries,
// and match_gui_change_player uses that note to find the marker to glide. Layout and cut tables
// come from GUI::g_Work.
constexpr int LYT_GP = 49;
constexpr int LYT_TACTICS[2] = {43, 44};
constexpr int LYT_BUBBLE_R = 164, LYT_BUBBLE_L = 165;
constexpr int LYT_REPLAY_BOX = 208, LYT_REPLAY_TEXT = 209, LYT_REPLAY_ICON = 210, LYT_REPLAY_PROMPT = 211;
constexpr int CUT_MARKER = 38;
constexpr int GP_X_MIN = -320, GP_X_MAX = 1278, GP_Y_MIN = -240, GP_Y_MAX = 720;
// Half the difference between the 852 and 640 pixel widths: (852 - 640) / 2 = 106.
constexpr int NARROW_SHIFT = 106;  // a 4:3 screen's x in the wide layout
constexpr s16 OT_TACTICS = 0x1015, OT_REPLAY = 0x1014, OT_REPLAY_TEXT = 0x1017, OT_BUBBLE = 0xffe;
constexpr int TEX_HELP_ICON = 10;
constexpr f32 PI = 3.14159265f;
constexpr f32 SCREEN_X_MARGIN = 20.0f, SCREEN_Y_MAX = 430.0f;

const STRUC_LAYOUT& lyt(int n) { return GUI::g_Work.layout[n]; }

// Rounds toward zero, so -17 / 16 gives -1 and not -2.
int trunc_div(int a, int b) { return a / b; }

// Screen point of a world point and whether it lies in front of the camera.
bool project(const f32* pos, f32* sx, f32* sy) {
    f32 s[3];
    klvCnvScreen(s, pos);
    *sx = s[0];
    *sy = s[1];
    // The coordinates are written even when this is false, so a caller may still use them, as the
    // button guide does.
    return s[2] <= 1.0f;
}

f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The waist point of a side guide or a bubble, moved by the player's radius across the view.
void side_anchor(_PWORK* pw, f32* out) {
    GUI_MARKER::TargetPoint(pw, out);
    const f32 dx = klvwk.cam_trg[0] - klvwk.cam_eye[0], dy = klvwk.cam_trg[1] - klvwk.cam_eye[1];
    // A quarter turn from the horizontal view direction. With the camera looking along +x the
    // angle is -90 degrees, and the point moves by the radius toward -y; its height is unchanged.
    const f32 a = klvCalRegularAng(std::atan2(dy, dx) - PI / 2.0f);
    out[0] += pw->radius * std::cos(a);
    out[1] += pw->radius * std::sin(a);
}

// The face page of a player: his definition's texture page, -1 without one.
int face_page(const _PWORK* pw) {
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(pw->ply_id, pw->team & 1);
    return d != nullptr ? int(s32(d->serial)) : -1;
}

}  // namespace

KLV_TEXCUT* match_gui_get_tcut_to_face(int n) { return &GUI::g_Work.cutFace[n]; }
KLV_TEXCUT* match_gui_get_tcut_to_parts(int n) { return GUI::g_Work.cutParts != nullptr ? &GUI::g_Work.cutParts[n] : nullptr; }
KLV_TEXCUT* match_gui_get_tcut_to_emblem(int n) { return GUI::g_Work.cutEmblem != nullptr ? &GUI::g_Work.cutEmblem[n] : nullptr; }
KLV_TEXCUT* match_gui_get_tcut_to_result_score(int n) { return &GUI::g_Work.cutResult[n]; }
KLV_TEXCUT* match_gui_get_tcut_waza_awake(int n) { return GUI::g_Work.cutAwake != nullptr ? &GUI::g_Work.cutAwake[n] : nullptr; }

void match_destroy_marker() {
    if (mpWork == nullptr) return;
    // Handles are zeroed as they are destroyed, so a second call finds nothing to do.
    for (u32& h : mpWork->effect) {
        if (h != 0) klvEffDestroy(h);
        h = 0;
    }
}

void match_gui_change_player(_PWORK* pw, _PWORK*, bool snap, bool pulse) {
    if (mpWork == nullptr || pw == nullptr || pw->ply_no >= GUI_MARKER::EFF_NUM) return;
    // markerNo holds the marker plus one, with 0 for none, so a stored 3 means users[2]. A player
    // without a marker has nothing to glide.
    const int n = mpWork->markerNo[pw->ply_no];
    if (n == 0) return;
    GUI_MARKER::MARKER_USER& u = mpWork->users[n - 1];
    // Both timers restart, so a change during a running glide begins a new one.
    u.gliding = 1;
    u.glideTime = 0;
    u.pulseTime = 0;
    u.snap = snap ? 1 : 0;
    u.pulseOnArrival = pulse ? 1 : 0;
}

void match_disp_plyicon(_PWORK* pw, int marker, int a, int b) {
    GUI_MARKER::Record(REQUEST::ICON, pw, marker, a, b);
    if (pw == nullptr) return;
    // Only the pair -1 and 0 means no marker.
    const bool drawn = !(marker == -1 && a == 0);
    if (drawn) GUI_MARKER::DrawSub(marker, a, b, pw);
    if (mpWork != nullptr && pw->ply_no < GUI_MARKER::EFF_NUM)
        mpWork->markerNo[pw->ply_no] = u8(drawn && marker >= 0 && marker <= 3 ? marker + 1 : 0);
    // Called even when no marker is drawn, so the effect side also receives the -1.
    GUI_MARKER::DrawEff(pw, marker);
}

void match_disp_plyicon_screen_out(_PWORK* pw, int marker, long x, long y) {
    GUI_MARKER::Record(REQUEST::SCREEN_OUT, pw, marker, int(x), int(y));
    if (mpWork == nullptr || pw == nullptr || marker < 0 || marker > 3 || GUI::g_Work.cutParts == nullptr) return;
    GUI_MARKER::MARKER_USER& u = mpWork->users[marker];
    // Any glide or pulse is cancelled and the marker's world position is set straight to the
    // player's, as the edge form does not glide.
    u.reset = u.gliding = u.snap = u.pulseOnArrival = 0;
    u.pulseTime = 0;
    for (int k = 0; k < 3; k++) u.pos[k] = pw->pos[k];
    PRIM_SPR& s = u.sprites[GUI_MARKER::SPR_MARKER];
    const KLV_TEXCUT& c = GUI::g_Work.cutParts[CUT_MARKER + marker];
    s.pos[1][0] = c.w;
    s.pos[1][1] = c.h;
    // x and y come in 1/16 pixel: 1600 becomes 100, plus the shared edge offset.
    s.pos[0][0] = s16(trunc_div(int(x), 16) + mpWork->screenOut[0]);
    s.pos[0][1] = s16(trunc_div(int(y), 16) + mpWork->screenOut[1]);
    klvSetSprt(&s);
}

bool match_disp_gp_at(int x, int y, int gp, int max) {
    // The limits themselves are still accepted; outside them nothing is drawn and the caller gets
    // false.
    if (x < GP_X_MIN || x > GP_X_MAX || y < GP_Y_MIN || y > GP_Y_MAX) return false;
    GUI_PW_V2::DrawGP_Value(gp, max, x, y, 0);
    return true;
}

void match_disp_gp(_PWORK* pw, int gp, int max) {
    GUI_MARKER::Record(REQUEST::GP, pw, gp, max);
    if (pw == nullptr || GUI::g_Work.layout == nullptr) return;
    f32 fx, fy;
    if (!project(pw->pos, &fx, &fy)) return;
    int sx = int(fx), sy = int(fy - 22.0f);
    // Moves a 4:3 position into the wide layout: the centre 320 becomes 426, the middle of 852.
    if (!klvwk.wide) sx += NARROW_SHIFT;
    const STRUC_LAYOUT& e = lyt(LYT_GP);
    // Centres the value on the player and puts its lower edge 22 pixels above his projected
    // position.
    match_disp_gp_at(sx - e.dw / 2, sy - e.dh, gp, max);
}

void match_disp_btn_guide_bottom(_PWORK* pw, int guide, int arg) {
    GUI_MARKER::Record(REQUEST::GUIDE, pw, guide, arg);
    if (pw == nullptr) return;
    // Guides 17 and 18 stand beside the player; the others go below him.
    const bool side = guide == 17 || guide == 18;
    f32 at[3];
    if (side) {
        side_anchor(pw, at);
    } else {
        // Prefers the position the player is displayed at and falls back to the match position
        // when there is no display data. The movement is added in the ground plane, and the point
        // is lowered by half a unit.
        const _PDISP* d = pw_get_pdisp(pw);
        const f32* p = d != nullptr ? d->pos : pw->pos;
        at[0] = p[0] + pw->mvec[0];
        at[1] = p[1] + pw->mvec[1];
        at[2] = p[2] - 0.5f;
    }
    f32 sx, sy;
    project(at, &sx, &sy);
    // The projection's result is ignored and the point is clamped instead, so the guide stays on
    // screen. With w2d at 640, x ends at 620.
    const int x = int(clampf(sx, 0.0f, f32(klvwk.w2d) - SCREEN_X_MARGIN)), y = int(clampf(sy, 0.0f, SCREEN_Y_MAX));
    if (side) GUI_MARKER::DrawGuideSide(x, y, guide, arg);
    else GUI_MARKER::DrawGuideBottom(x, y, guide, arg);
}

// Finds where the direction to pos leaves the screen, also for a point behind the camera, whose
// own projection would mislead. It projects the camera target and a point near it toward pos, and
// extends the line between them to a screen edge.
void getIconScreenPos(const colli::_Vec3D& pos, long* x, long* y) {
    using namespace colli;
    const _Vec3D T{klvwk.cam_trg[0], klvwk.cam_trg[1], klvwk.cam_trg[2]};
    const _Vec3D E{klvwk.cam_eye[0], klvwk.cam_eye[1], klvwk.cam_eye[2]};
    s32 x0 = 0, y0 = 0;
    // The target's screen point is stored first and remains the answer when a direction has no
    // length or no edge is hit.
    WorldPosToScreenPos(&T, &x0, &y0);
    *x = x0;
    *y = y0;
    // 2.
    const f32 d[3] = {pos.x - T.x, pos.y - T.y, pos.z - T.z};
    const f32 dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(dd > 0.0f)) return;
    // 3. A point a short way from the target toward pos.
    f32 L = 3.0f;
    const f32 e[3] = {E.x - T.x, E.y - T.y, E.z - T.z};
    const f32 ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    // The step is the eye's distance from the target, held to 1..3: a distance of 2 gives 2, and
    // 10 gives 3. Staying this close to the target keeps P from passing behind the eye at ordinary
    // distances.
    if (ee > 0.0f) L = clampf(std::sqrt(ee), 1.0f, 3.0f);
    // Scales d to length L: with pos 12 units away and L = 3, k is 0.25.
    const f32 k = L / std::sqrt(dd);
    const _Vec3D P{T.x + d[0] * k, T.y + d[1] * k, T.z + d[2] * k};
    s32 px = 0, py = 0;
    WorldPosToScreenPos(&P, &px, &py);
    // 4. The ray from the target's point through P's, 1000 pixels past it.
    const f32 rx = f32(px - x0), ry = f32(py - y0);
    const f32 rl = std::sqrt(rx * rx + ry * ry);
    if (!(rl > 0.0f)) return;
    // The extra 1000 pixels exceed the diagonal of an 852 by 480 screen, about 978, so a ray
    // starting inside reaches an edge.
    const _Vec2D r0{f32(x0), f32(y0)}, r1{f32(px) + rx / rl * 1000.0f, f32(py) + ry / rl * 1000.0f};
    _Line2D ray;
    Line_InitPos(&ray, &r0, &r1);
    // 5. The first screen edge it crosses.
    const f32 W = f32(UtilityKit::getScreenSizeX()), H = f32(UtilityKit::getScreenSizeY());
    // Corners go round from the top left, and the modulo below joins the last one to the first,
    // giving top, right, bottom and left edges.
    const _Vec2D c[4] = {{0.0f, 0.0f}, {W, 0.0f}, {W, H}, {0.0f, H}};
    for (int k2 = 0; k2 < 4; k2++) {
        _Line2D edge;
        Line_InitPos(&edge, &c[k2], &c[(k2 + 1) % 4]);
        _Vec2D hit;
        f32 t;
        if (Line_CalcInterPosLineSegment(&ray, &edge, &hit, &t)) {
            *x = long(hit.x);
            *y = long(hit.y);
            return;
        }
    }
}

void match_disp_fuki_face(_PWORK* pw, _PWORK* face, int dir, long* x, long* y, int scale) {
    GUI_MARKER::Record(REQUEST::FUKI, pw, dir, scale);
    if (mpWork == nullptr || pw == nullptr || face == nullptr || GUI::g_Work.layout == nullptr) return;
    // 1.
    const int page = face_page(face);
    // Both players need a definition, although only the page of face is drawn.
    if (face_page(pw) < 0 || page < 0) return;
    // 2.
    const STRUC_LAYOUT& b = lyt(dir < 0 ? LYT_BUBBLE_L : LYT_BUBBLE_R);
    // Sizes are in 1/16 pixel. The mask cuts the half width to a whole pixel before scaling: dw 50
    // gives 25 * 8 = 200, then 192.
    const int hw = (((b.dw / 2) * 8) & ~15) * scale / 100;
    const int h = b.dh * 16 * scale / 100;
    // 3. The waist point on screen, or where its direction leaves the screen.
    f32 at[3];
    side_anchor(pw, at);
    f32 S[2];
    const bool front = project(at, &S[0], &S[1]);
    const f32 mx = klvwk.scr_x, my = klvwk.scr_y, w2d = klvwk.w2d;
    const auto outside = [&](const f32* p) {
        return p[0] < mx || p[0] > w2d - mx || p[1] < my + 16.0f || p[1] > 464.0f - my;
    };
    // A point behind the camera can still project inside the screen, so the front test is needed
    // beside the bounds.
    if (!front || outside(S)) {
        long ix = 0, iy = 0;
        getIconScreenPos(colli::_Vec3D{at[0], at[1], at[2]}, &ix, &iy);
        S[0] = f32(ix);
        S[1] = f32(iy);
    }
    // Keeps the wanted point, because S may be clamped below and the tail's angle is taken from
    // the one to the other.
    const f32 C[2] = {S[0], S[1]};
    // 4. Kept inside, with its tail toward the player when it had to be moved.
    f32 a = dir < 0 ? PI / 4.0f : (dir > 0 ? -PI / 4.0f : 0.0f);
    const f32 cx = clampf(S[0], mx, w2d - mx), cy = clampf(S[1], my + 16.0f, 464.0f - my);
    if (cx != S[0] || cy != S[1]) {
        S[0] = cx;
        S[1] = cy;
        a = klvCalRegularAng(klvCalAng2d(S, C) - PI / 2.0f);
    }
    // 5.
    PRIM_SPR bubble{};
    bubble.tex = GUI_TEX_MAIN;
    bubble.layer = OT_BUBBLE;
    make_sprt_layout(&b, &bubble, 0, 0, 0, 1.0f);
    bubble.attr |= SPR_FREE_POS | SPR_SUBPIXEL;
    // The origin is the middle of the lower edge, so the rotation turns the bubble about the point
    // it is attached to.
    const f32 base[4][2] = {{f32(hw), f32(-h)}, {f32(hw), 0.0f}, {f32(-hw), 0.0f}, {f32(-hw), f32(-h)}};
    const f32 lift = f32(scale * 96 / 100);
    int sum[2] = {0, 0};
    for (int k = 0; k < 4; k++) {
        f32 r[2];
        klvCalRot2d(r, base[k], a);
        bubble.pos[k][0] = s16(16.0f * S[0] + r[0]);
        bubble.pos[k][1] = s16(16.0f * S[1] + r[1]);
        // The same corners raised by lift, 96 sixteenths or 6 pixels at scale 100, are rotated
        // too. Their average is the face's centre, so the face follows the tilt of the bubble
        // while staying upright itself.
        const f32 up[2] = {base[k][0], base[k][1] - lift};
        klvCalRot2d(r, up, a);
        sum[0] += int(16.0f * S[0] + r[0]);
        sum[1] += int(16.0f * S[1] + r[1]);
    }
    // 6.
    PRIM_SPR& f = mpWork->faceSprite;
    f.tex = s16(page);
    // At scale 100 the face takes the full entry width and 80 percent of its height: dw 50 gives
    // 800 and dh 40 gives 512, again in 1/16 pixel.
    const int fw = scale * 1600 * b.dw / 10000, fh = scale * 1280 * b.dh / 10000;
    const int fx = sum[0] / 4, fy = sum[1] / 4;
    f.pos[0][0] = s16(fx - fw / 2);
    f.pos[0][1] = s16(fy - fh / 2);
    f.pos[1][0] = s16(fw);
    f.pos[1][1] = s16(fh);
    // 7. The face over its bubble.
    klvSetSprt(&f);
    klvSetSprt(&bubble);
    // The face's centre goes back in 1/16 pixel. After an early return the caller's values are
    // left as they were.
    if (x != nullptr) *x = fx;
    if (y != nullptr) *y = fy;
}

void match_disp_tactics_request(int side0, int side1) {
    if (GUI::g_Work.layout == nullptr) return;
    const bool on[2] = {side0 != 0, side1 != 0};
    for (int s = 0; s < 2; s++) {
        if (!on[s]) continue;
        const STRUC_LAYOUT& e = lyt(LYT_TACTICS[s]);
        PRIM_SPR p{};
        p.col = e.col;
        p.attr = 0x2020;
        p.tex = GUI_TEX_MAIN;
        p.layer = OT_TACTICS;
        set_uv_to_prm(&p, e.tu, e.tv, e.w, e.h, 0x26);
        set_lot_to_xyuw(&p, &e);
        klvSetSprt(&p);
    }
}

void match_disp_replay(int user) {
    if (GUI::g_Work.layout == nullptr) return;
    // 1.
    PRIM_SPR box{};
    box.tex = GUI_TEX_MAIN;
    box.layer = OT_REPLAY;
    make_sprt_layout(&lyt(LYT_REPLAY_BOX), &box, 39, -2000, -2000, 1.0f);
    // 2.
    const std::string caption = std::string(MESSGet(0, 24)) + MESSGet(1, 5);
    disp_zen_ot(caption.c_str(), GUI::PartTextX(lyt(LYT_REPLAY_TEXT).x), lyt(LYT_REPLAY_TEXT).y, 100, OT_REPLAY_TEXT);
    // 3.
    const int ext = wiiConGetExtension(user);
    // The extension picks the icon: 1 takes cut 0, 2 takes cut 9, and any other value takes cut 3.
    const int cut = ext == 1 ? 0 : (ext == 2 ? 9 : 3);
    if (tcut_help_icon != nullptr && cut < tcut_help_icon_num) {
        PRIM_SPR icon{};
        icon.tex = TEX_HELP_ICON;
        icon.layer = OT_REPLAY;
        make_sprtprim(&tcut_help_icon[cut], &icon, lyt(LYT_REPLAY_ICON).x, lyt(LYT_REPLAY_ICON).y, 39, 1.0f);
    }
    // 4.
    const std::string prompt = std::string(MESSGet(0, 4)) + MESSGet(0, 26) + MESSGet(1, 6);
    // The button-help user is shared text state, so it is set for this prompt only and put back;
    // otherwise later texts would follow this controller.
    const s32 keep = zen_wk.btn_user;
    ZENSetBtnHelpUser(user);
    disp_zen_ot(prompt.c_str(), GUI::PartTextX(lyt(LYT_REPLAY_PROMPT).x), lyt(LYT_REPLAY_PROMPT).y, 75, OT_REPLAY_TEXT);
    zen_wk.btn_user = keep;
}
