// The player markers: per controller a marker over its player that glides to the next one after a
// switch and pulses when it gets there, the button guides chosen by the controller type, the state
// marks, and the players' particle effects.
#include "match/gui_marker.h"

#include <cmath>
#include <cstring>

#include "app/file.h"
#include "app/master.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_mdl.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/PlayerDef.h"
#include "match/gui.h"

namespace GUI_MARKER {

// Draws the markers of up to four controllers, with their guides, state marks and the players'
// effects, from one zeroed block that Init allocates. Init turns the loaded layout and cut tables
// into offsets and ready sprites; MakePrim then builds one controller's own sprites and requests a
// reset. DrawSub finds a player's world point, moves the stored marker position toward it,
// projects that, and hangs marker, number, guide and mark on the one screen point. Glide and pulse
// advance inside the draw call, so drawing a controller twice in a frame runs them at double
// speed.
WORK* mpWork;
std::vector<REQUEST>* mpRequests;

namespace {

constexpr int WORK_AREA = MEMAREA_GWORK, WORK_TAG = 20;
constexpr int TEX_MARKER_STEM = 13;
constexpr s16 OT_ICON = 0xfff, OT_FACE = 0xffe, OT_GUIDE = 0xffd, OT_GUIDE2 = 0xffe;
constexpr s16 OT_MARKER0 = 0x1002;  // controller c draws on 0x1002 - c

constexpr int CUT_MARKER = 38, CUT_NUMBER = 43, CUT_FACE = 2;
constexpr int LYT_THIRD = 163, LYT_BUBBLE_R = 164, LYT_BUBBLE_L = 165;
constexpr int LYT_MARK_ODD = 166, LYT_MARK_EVEN = 167, LYT_BOX_X = 161, LYT_BOX_Y = 162;
constexpr int LYT_FOUR = 174;  // four pieces, 174..177
constexpr int LYT_SIDE_ROW = 271, LYT_SIDE_RISE = 272, LYT_SIDE_NEXT = 273;

constexpr u16 OPTION_GUIDES = 0x40;           // g_Savedata_Usr.option: button guides shown
constexpr u32 APPF2_PLAYER_EFF = 0x20000;     // player particle effects on
constexpr int EFF_NAME_FIRST = 2636;          // resident name-table entries of the eight kinds
constexpr int GP_PULSE = 0x2054;              // parameter byte: 1000 + pulse amplitude in thousandths
constexpr f32 TURN_END = 1.3089970f;          // 75 degrees
// Times count 32 units to a frame: 120 * 32 = 3840 = 0xf00 here, and 45 * 32 = 1440 = 0x5a0 for
// the pulse.
constexpr s16 GLIDE_MAX = 0xf00;              // 120 frames
constexpr s16 PULSE_TIME = 0x5a0;             // 45 frames
// Wrapping the phase at half a turn keeps its sine at or above zero, so a positive amplitude
// swells the marker and does not shrink it.
constexpr int PULSE_WRAP = 5760;              // 180 degrees in 1/32 degree
constexpr f32 SCREEN_Y_MAX = 430.0f, SCREEN_X_MARGIN = 20.0f;
constexpr f32 PI = 3.14159265f;

enum : int { PAD_REMOTE = 0, PAD_NUNCHUK = 1, PAD_CLASSIC = 2 };

const STRUC_LAYOUT& lyt(int n) { return GUI::g_Work.layout[n]; }
const KLV_TEXCUT* part_cut(int n) { return &GUI::g_Work.cutParts[n]; }
const KLV_TEXCUT* button_cut(int n) { return &GUI::g_Work.cutButtons[n]; }

// The result indexes the three-entry cut tables below, so it must stay within 0..2; an unknown
// extension counts as the bare remote.
int pad_kind(int controller) {
    switch (wiiConGetExtension(controller)) {
    case 2: return PAD_CLASSIC;
    case 1: return PAD_NUNCHUK;
    default: return PAD_REMOTE;
    }
}

bool guides_on() { return (u16(g_Savedata_Usr.option) & OPTION_GUIDES) != 0; }
f32 wide_factor() { return klvwk.wide ? app_wk.wide_rate : 1.0f; }

// ---- Init steps ----

void Init_Offsets(WORK& w) {
    // W is the widest of the three entries and B their lowest edge. Subtracting W / 2 and B makes
    // the marker's screen point the bottom centre of the group: with W = 40 and B = 60, an entry
    // at (0, 10) gets the offset (-20, -50).
    int W = 0, B = 0;
    for (int e = 149; e <= 151; e++) {
        if (lyt(e).w > W) W = lyt(e).w;
        if (lyt(e).y + lyt(e).h > B) B = lyt(e).y + lyt(e).h;
    }
    for (int k = 0; k < 3; k++) {
        w.offsets[k][0] = s16(lyt(149 + k).x - W / 2);
        w.offsets[k][1] = s16(lyt(149 + k).y - B);
    }
    struct PAIR {
        int first, entry;
    };
    constexpr PAIR PAIRS[] = {{3, 157}, {5, 159}, {7, 155}, {9, 171}};
    // The bottom of the box is the zero height for the guides, as it is for the marks in
    // Draw_Mark.
    const int base = lyt(LYT_BOX_Y).y + lyt(LYT_BOX_Y).dh;
    for (const PAIR& p : PAIRS) {
        const STRUC_LAYOUT &a = lyt(p.entry), &b = lyt(p.entry + 1);
        // The first piece is stored relative to the marker's point, the second relative to the
        // first piece. Draw_Guide and DrawGuideBottom add them up in that order, so the two must
        // not be swapped.
        w.offsets[p.first][0] = s16((b.dw - a.dw) / 2);
        w.offsets[p.first][1] = s16(a.y - base);
        w.offsets[p.first + 1][0] = s16(b.x - a.x);
        w.offsets[p.first + 1][1] = s16(b.y - a.y);
    }
    // Beside a bubble at the screen edge the marker sits centred above the face.
    w.screenOut[0] = s16(-(part_cut(CUT_MARKER)->w / 2));
    w.screenOut[1] = s16(-lyt(LYT_BUBBLE_L).dh);
}

void icon(PRIM_SPR& s, const KLV_TEXCUT* cut, int page, int mode, s16 layer) {
    s.tex = s16(page);
    s.layer = layer;
    make_sprtprim(cut, &s, 0, 0, s8(mode), 1.0f);
    // The width is stretched once, here; Draw_Mark later writes the position alone. A change of
    // the wide setting after Init would leave the old width.
    s.pos[1][0] = s16(f32(s.pos[1][0]) * wide_factor());
}

void Init_Icons(WORK& w) {
    icon(w.icons[0], part_cut(55), GUI_TEX_MAIN, 20, OT_ICON);
    // The order matches mark_icon: its result 1 takes cut 52, its result 5 takes cut 54.
    constexpr int BUTTON_CUTS[5] = {52, 53, 55, 56, 54};
    for (int k = 0; k < 5; k++) icon(w.icons[1 + k], button_cut(BUTTON_CUTS[k]), GUI_TEX_BUTTONS, 22, OT_ICON);
    icon(w.icons[6], part_cut(54), GUI_TEX_MAIN, 20, OT_FACE);
    w.icons[6].attr |= SPR_FREE_POS;
}

void Init_Face(WORK& w) {
    PRIM_SPR& f = w.faceSprite;
    f.col = 0x80808080u;
    f.attr = 0x60;
    f.layer = OT_FACE;
    // Without the face cuts the sprite keeps the zero texture coordinates left by the memset in
    // Init.
    if (GUI::g_Work.cutFace != nullptr) set_tcut_to_uv(&GUI::g_Work.cutFace[CUT_FACE], &f, 0);
}

// ---- DrawSub steps ----

void Draw_Reset(MARKER_USER& u) {
    // Runs before the glide step, so a glide requested between MakePrim and the first draw is
    // dropped and the marker starts directly on its player.
    if (!u.reset) return;
    u.pulseOnArrival = u.snap = u.gliding = u.reset = 0;
    u.pulseTime = 0;
}

// Shared end of a glide, whether it arrived, was cut short or ran out of time: the marker lands
// exactly on the target, and the pulse restarts from phase 0 if it was asked for.
void glide_end(MARKER_USER& u, const f32* target) {
    u.gliding = 0;
    if (u.pulseOnArrival == 1) {
        u.pulse = 0;
        u.pulseTime = PULSE_TIME;
    }
    for (int k = 0; k < 3; k++) u.pos[k] = target[k];
}

void Draw_Glide(MARKER_USER& u, const _PWORK* pw, const f32* target) {
    // Outside a glide the marker is locked to the player, which also leaves pos at the right
    // starting point for the next glide.
    if (!u.gliding) {
        for (int k = 0; k < 3; k++) u.pos[k] = target[k];
        return;
    }
    if (u.snap) {
        glide_end(u, target);
        return;
    }
    // The parameter is in thousandths of the remaining distance per step. With 200, a marker 10
    // units away moves 2 and has 8 left, so it slows as it nears the target.
    const f32 rate = f32(app_wk.gp_w180) / 1000.0f;
    const f32 d[3] = {target[0] - u.pos[0], target[1] - u.pos[1], target[2] - u.pos[2]};
    const f32 a = std::atan2(d[1], d[0]);
    // A sharp change of direction means the marker has passed the target or the player has cut
    // across it; chasing on would make it circle. The first step has no earlier angle to compare,
    // hence the glideTime test, and a new glide must therefore begin with glideTime at 0.
    if (u.glideTime > 0 && std::fabs(klvCalDiffAng(a, u.lastAngle)) >= TURN_END) {
        glide_end(u, target);
        return;
    }
    const f32 dist = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    f32 step = dist * rate;
    // A least speed for the last stretch: at a rate of 0.2, a distance of 1 would give 0.2 and is
    // raised to 0.3 per frame.
    if (step < 0.3f) step = 0.3f * klvwk.frames_f;
    u.pos[0] += step * std::cos(a);
    u.pos[1] += step * std::sin(a);
    u.pos[2] += d[2] * rate;
    u.lastAngle = a;
    // The distance was measured before this step. Arrival is judged by the player's radius because
    // he keeps moving, and the time limit ends a chase that never gets that close.
    if (dist < 1.5f * pw->radius || u.glideTime >= GLIDE_MAX) glide_end(u, target);
    else u.glideTime = s16(u.glideTime + klvwk.frame_step);
}

// Screen point of a world point, kept inside the screen.
void screen_point(const f32* pos, int* sx, int* sy) {
    f32 s[3];
    klvCnvScreen(s, pos);
    // The clamp keeps the marker's point, not its whole sprite, on the screen; a player beyond the
    // edge still has his marker at the border.
    const f32 xmax = f32(klvwk.w2d) - SCREEN_X_MARGIN;
    s[0] = s[0] < 0.0f ? 0.0f : (s[0] > xmax ? xmax : s[0]);
    s[1] = s[1] < 0.0f ? 0.0f : (s[1] > SCREEN_Y_MAX ? SCREEN_Y_MAX : s[1]);
    *sx = int(s[0]);
    *sy = int(s[1]);
}

void Draw_Marker(int controller, MARKER_USER& u, int sx, int sy) {
    PRIM_SPR& m = u.sprites[SPR_MARKER];
    const KLV_TEXCUT* cut = part_cut(CUT_MARKER + controller);
    int x = sx + mpWork->offsets[0][0], y = sy + mpWork->offsets[0][1];
    int w = cut->w, h = cut->h;
    if (u.pulseTime > 0) {
        // A missing parameter pulses by nothing rather than shrinking the marker to a point.
        const s32 p = GameParam(GP_PULSE / 4);
        // 1200 gives an amplitude of 0.2, so the marker peaks at 1.2 times its size.
        const f32 amp = p > 0 ? f32(p - 1000) / 1000.0f : 0.0f;
        const f32 scale = 1.0f + amp * std::sin(2.0f * PI * (f32(u.pulse) / 32.0f) / 360.0f);
        const int sw = int(f32(w) * scale), shh = int(f32(h) * scale);
        // Half of the growth is taken off each coordinate, so the marker swells about its centre:
        // 40 grown to 48 moves x left by 4.
        x -= (sw - w) / 2;
        y -= (shh - h) / 2;
        w = sw, h = shh;
        // At 32 units a frame the phase gains 256, or 8 degrees; the 45 frames of a pulse cover
        // 360 degrees, which is two swells.
        u.pulse = s16((u.pulse + 8 * klvwk.frame_step) % PULSE_WRAP);
        u.pulseTime = s16(u.pulseTime - klvwk.frame_step);
    }
    m.pos[0][0] = s16(x), m.pos[0][1] = s16(y), m.pos[1][0] = s16(w), m.pos[1][1] = s16(h);
    klvSetSprt(&m);
    // The number keeps its size during a pulse; its position alone changes.
    PRIM_SPR& n = u.sprites[SPR_NUMBER];
    n.pos[0][0] = s16(sx + mpWork->offsets[1][0]);
    n.pos[0][1] = s16(sy + mpWork->offsets[1][1]);
    klvSetSprt(&n);
}

// A guide cut in 1/16 pixel, drawn at once.
void guide_cut(int cut, int x16, int y16, s16 layer, PRIM_SPR* out = nullptr) {
    PRIM_SPR s{};
    s.tex = GUI_TEX_BUTTONS;
    s.layer = layer;
    make_sprtprim(button_cut(cut), &s, x16, y16, 23, 1.0f);
    // Callers that need the finished position and size, to set the next piece against it, get a
    // copy of the sprite.
    if (out != nullptr) *out = s;
}

struct GUIDE {
    int kind, first, second[3], a, b;  // second by pad: remote, nunchuk, classic; -1 none
};
// a and b index WORK::offsets. Kind 10 with the classic controller pairs cut 35 with cut 26,
// placed by offsets 5 and 6.
constexpr GUIDE GUIDES[] = {
    {9, 34, {29, 32, 26}, 3, 4},   {10, 35, {29, 32, 26}, 5, 6}, {11, 36, {-1, -1, 27}, 7, 8},
    {12, 36, {30, 31, 28}, 7, 8},  {14, 71, {68, 67, 66}, 5, 6}, {15, 72, {70, 69, 69}, 7, 8},
    {19, 36, {29, 32, 26}, 3, 4},  {20, 34, {90, 90, 90}, 3, 4}, {21, 35, {90, 90, 90}, 5, 6},
};

// The four-piece guide of kind 11, last piece first.
void Draw_FourPiece(int sx, int sy) {
    const STRUC_LAYOUT& p0 = lyt(LYT_FOUR);
    for (int e = LYT_FOUR + 3; e >= LYT_FOUR; e--) {
        const STRUC_LAYOUT& p = lyt(e);
        PRIM_SPR s{};
        s.tex = GUI_TEX_BUTTONS;
        s.layer = OT_GUIDE;
        // Pieces keep their layout distances from the first one, whose bottom edge comes 22 pixels
        // above the marker's point. These coordinates are whole pixels, unlike those of guide_cut.
        make_sprt_layout(&p, &s, 7, sx - 45 + p.x - p0.x, sy - 22 + p.y - p0.y - p0.dh, 1.0f);
    }
}

// Looks the kind up in GUIDES; a kind without a row draws nothing.
void Draw_Guide(int controller, int guide, int sx, int sy) {
    if (!guides_on()) return;
    for (const GUIDE& g : GUIDES) {
        if (g.kind != guide) continue;
        const int pad = pad_kind(controller);
        if (g.second[pad] < 0) {
            Draw_FourPiece(sx, sy);
            return;
        }
        const s16* oa = mpWork->offsets[g.a];
        const s16* ob = mpWork->offsets[g.b];
        // The wide factor stretches the offset and not the screen point, which is already in
        // screen pixels. Times 16 gives the units of guide_cut: sx 300 with an offset of 8 at
        // factor 1 becomes 4928.
        const int x = int(16.0f * (f32(sx) + f32(oa[0]) * wide_factor())), y = 16 * (sy + oa[1]);
        guide_cut(g.first, x, y, OT_GUIDE);
        guide_cut(g.second[pad], x + 16 * ob[0], y + 16 * ob[1], OT_GUIDE2);
        return;
    }
}

// Kinds pair up, odd and even sharing an icon: 3 and 4 both give 2. Zero means no mark, which
// keeps icons[0] out of reach.
int mark_icon(int kind) {
    if (kind >= 1 && kind <= 8) return (kind + 1) / 2;
    return kind == 16 ? 5 : 0;
}

void Draw_Mark(int guide, int mark, int sx, int sy) {
    // An explicit mark wins; otherwise the guide number itself may name a mark, as 1..8 and 16 do.
    // The guide option is not tested here, so marks show with the guides switched off.
    const int kind = mark != 0 ? mark : ((guide == 0 || (guide >= 9 && guide <= 12)) ? 0 : guide);
    const int k = mark_icon(kind);
    if (k == 0) return;
    const STRUC_LAYOUT &bx = lyt(LYT_BOX_X), &by = lyt(LYT_BOX_Y);
    const int cx = bx.x + bx.dw / 2, cy = by.y + by.dh;
    int dx, dy;
    // The parity that mark_icon drops chooses the place: odd kinds use one layout entry, even
    // kinds and 16 the other.
    if (kind != 16 && (kind & 1)) {
        dx = lyt(LYT_MARK_ODD).x - cx;
        dy = lyt(LYT_MARK_ODD).y - cy;
    } else {
        dx = lyt(LYT_MARK_EVEN).x - cx - 20;
        dy = lyt(LYT_MARK_EVEN).y - cy - 20;
    }
    PRIM_SPR& s = mpWork->icons[k];
    s.pos[0][0] = s16(16.0f * (f32(sx) + f32(dx) * wide_factor()));
    s.pos[0][1] = s16(16 * (sy + dy));
    klvSetSprt(&s);
}

int side_cut(int pad, const int (&cuts)[3]) { return cuts[pad]; }

}  // namespace

void TargetPoint(_PWORK* pw, f32* out) {
    static const f32 zero[3] = {0.0f, 0.0f, 0.0f};
    // A player's own record is his face; the waist is the body's.
    _PDISP* d = pw_get_pdisp(pw);
    if (d != nullptr && klvGetNodeID(d, "waist") >= 0) {
        klvNodeCalPos(d, "waist", zero, out, 0.0f);
    } else {
        out[0] = pw->pos[0];
        out[1] = pw->pos[1];
    }
    out[0] += pw->mvec[0];
    out[1] += pw->mvec[1];
    // The height is set here for both branches, so the branch without a model may leave out[2]
    // alone and the waist's own height is discarded.
    out[2] = pw->pos[2] + pw->height;
}

void Init() {
    mpWork = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 16, WORK_AREA, WORK_TAG));
    if (mpWork == nullptr) return;
    std::memset(static_cast<void*>(mpWork), 0, sizeof(WORK));
    const GUI_WORK& g = GUI::g_Work;
    // The block stays allocated and zeroed in this case, so a test of mpWork alone does not prove
    // that the sprites were built.
    if (g.layout == nullptr || g.cutParts == nullptr || g.cutButtons == nullptr) return;
    Init_Icons(*mpWork);
    Init_Face(*mpWork);
    Init_Offsets(*mpWork);
}

void MakePrim(int controller) {
    if (mpWork == nullptr || controller < 0 || controller > 3) return;
    MARKER_USER& u = mpWork->users[controller];
    const s16 layer = s16(OT_MARKER0 - controller);
    const GUI_WORK& g = GUI::g_Work;
    if (g.layout != nullptr && g.cutParts != nullptr) {
        const int cuts[2] = {CUT_MARKER + controller, CUT_NUMBER + controller};
        for (int k = 0; k < 2; k++) {
            PRIM_SPR& s = u.sprites[k];
            s = PRIM_SPR{};
            s.tex = GUI_TEX_MAIN;
            s.layer = layer;
            make_sprtprim(part_cut(cuts[k]), &s, 0, 0, 2, 1.0f);
        }
        PRIM_SPR& t = u.sprites[SPR_THIRD];
        t = PRIM_SPR{};
        t.tex = TEX_MARKER_STEM;
        t.layer = layer;
        // Starts far off the screen until something gives it a real position.
        make_sprt_layout(&lyt(LYT_THIRD), &t, 6, -2000, -2000, 1.0f);
    }
    u.reset = 1;
    u.gliding = 0;
    // Players last marked by this controller lose the note, so no stale marker number survives the
    // rebuild.
    for (u8& n : mpWork->markerNo)
        if (n == controller + 1) n = 0;
}

void ClearEffects() {
    if (mpWork == nullptr) return;
    for (int i = 0; i < EFF_NUM; i++) mpWork->effect[i] = 0;
}

void DrawSub(int controller, int guide, int mark, _PWORK* pw) {
    if (mpWork == nullptr || pw == nullptr || GUI::g_Work.layout == nullptr) return;
    f32 target[3];
    TargetPoint(pw, target);
    int sx, sy;
    // A player without a controller gets a state mark at his own point, with no marker, guide or
    // glide.
    if (controller < 0 || controller > 3) {
        screen_point(target, &sx, &sy);
        Draw_Mark(guide, mark, sx, sy);
        return;
    }
    MARKER_USER& u = mpWork->users[controller];
    Draw_Reset(u);
    Draw_Glide(u, pw, target);
    // Projected from the gliding position, so the guide and mark travel with the marker and not
    // with the player.
    screen_point(u.pos, &sx, &sy);
    Draw_Marker(controller, u, sx, sy);
    Draw_Guide(controller, guide, sx, sy);
    Draw_Mark(guide, mark, sx, sy);
}

void DrawGuideBottom(int x, int y, int kind, int controller) {
    if (mpWork == nullptr || !guides_on() || (kind != 12 && kind != 13)) return;
    const int pad = pad_kind(controller);
    static const int SECOND[2][3] = {{42, 40, 39}, {63, 62, 61}};
    const int first = kind == 12 ? 43 : 64;
    // Only the horizontal offset is used; the caller's y is the row itself.
    const int x16 = 16 * (x + mpWork->offsets[9][0]), y16 = 16 * y;
    guide_cut(first, x16, y16, OT_GUIDE);
    guide_cut(SECOND[kind - 12][pad], x16 + 16 * mpWork->offsets[10][0], y16 + 16 * mpWork->offsets[10][1], OT_GUIDE2);
}

// Kind 17 draws two rows of two pieces, kind 18 one piece with a glow; other kinds draw nothing.
void DrawGuideSide(int x, int y, int kind, int controller) {
    if (mpWork == nullptr || !guides_on() || GUI::g_Work.layout == nullptr) return;
    const int pad = pad_kind(controller);
    const int r = 16 * (lyt(LYT_SIDE_ROW).y - lyt(LYT_SIDE_RISE).y);
    if (kind == 17) {
        static const int A[3] = {75, 78, 83}, C[3] = {42, 40, 39};
        PRIM_SPR a, c;
        guide_cut(side_cut(pad, A), 16 * x, 16 * y, OT_GUIDE, &a);
        // The second piece begins at the right edge of the first, whose width depends on the
        // controller, so its place cannot be fixed beforehand.
        guide_cut(79, a.pos[0][0] + a.pos[1][0], a.pos[0][1] + r, OT_GUIDE);
        const int row = 16 * y + 16 * (lyt(LYT_SIDE_NEXT).y - lyt(LYT_SIDE_ROW).y);
        guide_cut(side_cut(pad, C), 16 * x, row, OT_GUIDE, &c);
        guide_cut(80, c.pos[0][0] + c.pos[1][0], c.pos[0][1] + r, OT_GUIDE);
    } else if (kind == 18) {
        static const int ONE[3] = {77, 63, 61};
        PRIM_SPR s;
        guide_cut(side_cut(pad, ONE), 16 * x, 16 * y, OT_GUIDE, &s);
        // A glow over it that pulses every 45 frames.
        const int t = (4 * klvwk.frame_count) % 180;
        // The half sine takes the alpha from 0 to about 48 and back: frame 10 gives t = 40 and an
        // alpha of 30.
        const int alpha = int(48.0f * std::sin(2.0f * PI * f32(t) / 360.0f));
        s.attr = 0x62;
        s.layer = OT_GUIDE2;
        s.col = u32(alpha) << 24 | 0x808080u;
        klvSetSprt(&s);
    }
}

// Called repeatedly to keep one effect on a player; a kind outside 0..7, such as -1, ends it.
void DrawEff(_PWORK* pw, int kind) {
    if (mpWork == nullptr || pw == nullptr || pw->ply_no >= EFF_NUM) return;
    const int i = pw->ply_no;
    u32& h = mpWork->effect[i];
    if (!(app_wk.flag2 & APPF2_PLAYER_EFF) || kind < 0 || kind > 7) {
        if (h != 0) klvEffDestroy(h);
        h = 0;
        return;
    }
    const f32 pos[3] = {pw->pos[0] + pw->mvec[0], pw->pos[1] + pw->mvec[1], 0.04f};
    const f32 yaw = pw->team == 0 ? PI / 2.0f : -PI / 2.0f;
    // A running effect cannot change its kind, so it is destroyed and the block below makes the
    // new one in the same call.
    if (h != 0 && mpWork->effectKind[i] != kind) {
        klvEffDestroy(h);
        h = 0;
    }
    // If creation yields 0, the next call tries again.
    if (h == 0) {
        h = klvEffCreate(NameTblGet(EFF_NAME_FIRST + kind), yaw, pos);
        mpWork->effectKind[i] = kind;
    }
    if (h != 0) klvEffSetPos(h, yaw, pos);
}

void Record(REQUEST::Kind kind, const _PWORK* pw, int a, int b, int c) {
    if (mpRequests == nullptr) return;
    mpRequests->push_back({kind, pw != nullptr ? int(pw->ply_no) : -1, a, b, c});
}

}  // namespace GUI_MARKER
