// The training HUD kit: numbers, gauges, the player windows and the markers over the participants'
// heads, drawn as sprites from the HUD layout and its cut tables; and the HUD's resources.
#include <cmath>
#include <cstring>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/gui_hooks.h"
#include "match/PlayerDef.h"
#include "platform/nw4r/g3d/g3d.h"
#include "training/tkSubCls.h"

namespace {

constexpr int kDigitPage = 136;
constexpr int kCutA = 9, kCutB = 27, kCutBNeg = 38;
constexpr s32 kZoom = 640;
constexpr int kIconPage = 12;
constexpr int kScnFile = 3271;

}  // namespace

void (*tkSubCls::hud_observer)(const PRIM_SPR&) = nullptr;
void (*tkSubCls::se_observer)(int) = nullptr;

void tkSubCls::trSe(int se) {
    if (se_observer != nullptr) se_observer(se);
    SNDSePlay(se, 128, 128);
}

void tkSubCls::ui_dataset() {
    hud_lo = LOLoad(30367, reinterpret_cast<u32*>(&hud_lo_num));
    TCLoad(30365, &hud_cut, nullptr);
    TCLoad(30366, &hud_cut2, nullptr);
    TEXLoad(30101, 134);
    TEXLoad(30368, 136);
    TEXLoad(30369, 137);
    TEXLoad(30381, 135);
    for (s16& t : tpage_map) t = -1;
    tpage_map[34] = kIconPage;
    tpage_map[35] = 134;
    truiTelopLoad();
    // the scene animations of the openings
    cFile f(1);
    if (f.LoadUnpack(kScnFile, nullptr, true) != 0 && f.unpacked != nullptr) {
        scn_file = static_cast<u8*>(MEMAlloc(f.unpackedSize, 32, MEMAREA_GWORK, 25));
        if (scn_file != nullptr) {
            std::memcpy(scn_file, f.unpacked, f.unpackedSize);
            std::string err;
            scn_res = nw4r::g3d::ResFile::Parse(scn_file, f.unpackedSize, "3271", &err);
        }
    }
}

void tkSubCls::ui_release() {
    if (scn_res != nullptr) nw4r::g3d::ResFile(scn_res).Release();
    scn_res = nullptr;
}

const STRUC_LAYOUT* tkSubCls::lot(int rec) const {
    return hud_lo != nullptr && rec >= 0 && rec < hud_lo_num ? &hud_lo[rec] : nullptr;
}

void tkSubCls::hud_put(PRIM_SPR& p) {
    if (hud_observer != nullptr) hud_observer(p);
    klvSetSprt(&p);
}

// A layout record as a sprite in 1/16 pixels, moved by (dx, dy); a negative size mirrors it in place.
bool tkSubCls::lot_prim(int rec, int layer, long dx, long dy, PRIM_SPR* p) const {
    const STRUC_LAYOUT* l = lot(rec);
    if (l == nullptr) return false;
    std::memset(p, 0, sizeof *p);
    const int t = l->f0;
    p->tex = s16(t >= 0 && t < int(sizeof tpage_map / sizeof tpage_map[0]) ? tpage_map[t] : -1);
    p->layer = s16(layer);
    p->col = l->col;
    p->attr = SPR_SUBPIXEL | SPR_WIDE | SPR_SEMI1;
    long x = long(l->x) * 16 + dx, y = long(l->y) * 16 + dy;
    const long w = long(l->dw) * 16, h = long(l->dh) * 16;
    if (w < 0) x -= w;
    if (h < 0) y -= h;
    p->pos[0][0] = s16(x), p->pos[0][1] = s16(y), p->pos[1][0] = s16(w), p->pos[1][1] = s16(h);
    p->uv[0][0] = s16(l->tu * 16), p->uv[0][1] = s16(l->tv * 16);
    p->uv[1][0] = s16(l->w * 16), p->uv[1][1] = s16(l->h * 16);
    return true;
}

void tkSubCls::tkLot1Draw(int rec, int layer) {
    PRIM_SPR p;
    if (lot_prim(rec, layer, 0, 0, &p)) hud_put(p);
}

void tkSubCls::lot_draw(int rec, int layer, long dx, long dy) {
    PRIM_SPR p;
    if (lot_prim(rec, layer, dx, dy, &p)) hud_put(p);
}

// Digit d at record rec in style A or B (page 136), moved by (dx, dy).
void tkSubCls::digit_draw(int rec, int d, bool styleB, int layer, long dx, long dy, u32 col) {
    PRIM_SPR p;
    if (!lot_prim(rec, layer, dx, dy, &p)) return;
    const int cut = d < 0 ? (styleB ? kCutBNeg : kCutA) : (styleB ? kCutB : kCutA) + d % 10;
    if (hud_cut != nullptr) cSSA::set_tcut_to_uv4(&hud_cut[cut], &p, 0, kDigitPage);
    p.tex = kDigitPage;
    if (col != 0) p.col = col;
    hud_put(p);
}

long tkSubCls::lot_mid(int L) const {
    const STRUC_LAYOUT* l = lot(L);
    return l == nullptr ? 0 : long(l->x) * 16 + long(l->dw) * 8;
}
long tkSubCls::lot_y(int L) const {
    const STRUC_LAYOUT* l = lot(L);
    return l == nullptr ? 0 : long(l->y) * 16;
}
long tkSubCls::lot_x(int rec) const {
    const STRUC_LAYOUT* l = lot(rec);
    return l == nullptr ? 0 : long(l->x) * 16;
}
long tkSubCls::lot_right(int rec) const {
    const STRUC_LAYOUT* l = lot(rec);
    return l == nullptr ? 0 : long(l->x) * 16 + long(std::abs(l->dw)) * 16;
}

// Digits of n in records (highest place first), the leading ones only when n reaches their place;
// the block from the leftmost drawn digit to the last record's right edge centred on L.
void tkSubCls::centred_digits(int n, const int* recs, int count, int sep, int L, int layer) {
    int shown = 1, p = 10;
    for (int i = 1; i < count && n >= p; i++, p *= 10) shown = i + 1;
    const int first = count - shown;
    const long left = lot_x(recs[first]), right = lot_right(recs[count - 1]);
    const long dx = lot_mid(L) - (left + right) / 2, dy = lot_y(L);
    int v = n < 0 ? 0 : n;
    for (int i = count - 1; i >= first; i--, v /= 10) digit_draw(recs[i], v % 10, false, layer, dx, dy, 0);
    if (sep >= 0) lot_draw(sep, layer, dx, dy);
}

void tkSubCls::tkAnnTime2(int t, int L, int layer) {
    static const int recs[4] = {69, 70, 71, 72};
    centred_digits(t, recs, 4, 73, L, layer);
}

void tkSubCls::tkAnnNumb(int n, int L, int layer) {
    if (n <= 9) {
        if (n != count_last) {
            count_zoom = kZoom;
            if (n != 0) trSe(82);
            count_last = n;
        } else {
            count_zoom -= s32(klvwk.frame_step);
            if (count_zoom < 0) count_zoom = 0;
        }
        const STRUC_LAYOUT* l = lot(61);
        const long dx = lot_mid(L) - (l == nullptr ? 0 : long(l->x) * 16 + long(l->dw) * 8);
        tkNumADrawRed(61, n, count_zoom, layer, int(dx), int(lot_y(L)));
        return;
    }
    count_last = n;
    static const int recs[3] = {59, 60, 61};
    centred_digits(n, recs, 3, -1, L, layer);
}

void tkSubCls::tkAnnLen(int n, int L, int layer) {
    static const int recs[3] = {59, 60, 61};
    centred_digits(n < 0 ? 0 : n, recs, 3, -1, L, layer);
}

void tkSubCls::tkNumADrawRed(int rec, int d, int t, int layer, int dx, int dy) {
    PRIM_SPR p;
    if (!lot_prim(rec, layer, dx, dy, &p)) return;
    const int v = d < 0 ? 0 : d % 10;
    if (hud_cut != nullptr) cSSA::set_tcut_to_uv4(&hud_cut[kCutA + v], &p, 0, kDigitPage);
    p.tex = kDigitPage;
    const STRUC_LAYOUT* red = lot(57);
    if (red != nullptr) p.col = red->col;
    const int g = t * 192 / 1920;
    p.pos[0][0] = s16(p.pos[0][0] - g), p.pos[0][1] = s16(p.pos[0][1] - g);
    p.pos[1][0] = s16(p.pos[1][0] + 2 * g), p.pos[1][1] = s16(p.pos[1][1] + 2 * g);
    hud_put(p);
}

// A two-digit counter: units, tens from 10, the participant's icon and the label (style B).
void tkSubCls::score_counter(int k, int n, int L, int layer, int units, int tens, int icon, int label) {
    const long dx = lot_x(L), dy = lot_y(L);
    lot_draw(label, layer, dx, dy);
    digit_draw(units, n < 0 ? -1 : n % 10, true, layer, dx, dy, 0);
    if (n >= 10) digit_draw(tens, n / 10 % 10, true, layer, dx, dy, 0);
    icon_draw(k, icon, layer, dx, dy);
}
// Digits of n in records (units first): the first `shown` always, the higher places only when n
// reaches them; style B, moved by L's place.
void tkSubCls::score_digits(int n, const int* recs, int count, int shown, long dx, long dy, int layer) {
    int v = n < 0 ? 0 : n, p = 1;
    for (int i = 0; i < count; i++, p *= 10) {
        if (i >= shown && n < p) break;
        digit_draw(recs[i], n < 0 && i == 0 ? -1 : v % 10, true, layer, dx, dy, 0);
        v /= 10;
    }
}

// The plates below queue their digits first: on one layer what is queued first is drawn last,
// so the digits stand over their plate (as tkScorePnt's do).
void tkSubCls::tkScoreLen(int n, int L, int layer) {
    static const int recs[3] = {3, 2, 1};
    const long dx = lot_x(L), dy = lot_y(L);
    score_digits(n, recs, 3, 2, dx, dy, layer);
    lot_draw(5, layer, dx, dy);
    lot_draw(4, layer, dx, dy);
}

void tkSubCls::tkScoreTime(int k, int t, int L, int layer) {
    const long dx = lot_x(L), dy = lot_y(L);
    if (t < 0) {
        for (int r : {27, 28, 29}) lot_draw(r, layer, dx, dy);
    } else {
        static const int recs[4] = {23, 22, 21, 20};
        score_digits(t, recs, 4, 2, dx, dy, layer);
    }
    icon_draw(k, 26, layer, dx, dy);
    if (t >= 0) lot_draw(24, layer, dx, dy);
    lot_draw(25, layer, dx, dy);
}

void tkSubCls::tkScorePnt(int k, int n, int L, int layer) {
    const long dx = lot_x(L), dy = lot_y(L);
    static const int recs[4] = {16, 15, 14, 13};
    score_digits(n, recs, 4, 1, dx, dy, layer);
    icon_draw(k, 18, layer, dx, dy);
    lot_draw(17, layer, dx, dy);
}

void tkSubCls::tkScorePow(int k, int n, int L, int layer) {
    const long dx = lot_x(L), dy = lot_y(L);
    static const int recs[3] = {9, 8, 7};
    score_digits(n, recs, 3, 1, dx, dy, layer);
    icon_draw(k, 11, layer, dx, dy);
    lot_draw(10, layer, dx, dy);
}

void tkSubCls::tkScoreHon(int k, int n, int L, int layer) { score_counter(k, n, L, layer, 32, 31, 34, 33); }
void tkSubCls::tkScoreHai(int k, int n, int L, int layer) { score_counter(k, n, L, layer, 37, 36, 39, 38); }
void tkSubCls::tkScoreKai(int k, int n, int L, int layer) { score_counter(k, n, L, layer, 42, 41, 44, 43); }

// Participant k's icon at record rec: its controller slot's cut, or the computer's.
void tkSubCls::icon_draw(int k, int rec, int layer, long dx, long dy) {
    PRIM_SPR p;
    if (!lot_prim(rec, layer, dx, dy, &p)) return;
    KLV_TEXCUT* cuts = get_onm_tcut(0);
    const int cut = k >= 0 && k < 4 && !com_flag[k] ? 48 + (pad_no[k] & 3) : 52;
    if (cuts != nullptr) cSSA::set_tcut_to_uv4(&cuts[cut], &p, 0, kIconPage);
    p.tex = kIconPage;
    hud_put(p);
}

// The bar of record bar cut to a / b of its width and texture width.
void tkSubCls::gauge_bar(int bar, int a, int b, long dx, long dy, int layer) {
    PRIM_SPR p;
    if (b <= 0 || !lot_prim(bar, layer, dx, dy, &p)) return;
    const int v = a < 0 ? 0 : a > b ? b : a;
    p.pos[1][0] = s16(long(p.pos[1][0]) * v / b);
    p.uv[1][0] = s16(long(p.uv[1][0]) * v / b);
    hud_put(p);
}

void tkSubCls::tkStaminaGage(int full, int a, int b, int L, int layer) {
    const long dx = lot_x(L), dy = lot_y(L);
    gauge_bar(full ? 123 : 122, a, b, dx, dy, layer);
    lot_draw(121, layer, dx, dy);
}

int tkSubCls::tyre_value(int a, int b) {
    if (a >= 1 && a <= 7) a = 8;
    if (a < b && a > b - 8) a = b - 8;
    return a;
}

void tkSubCls::tkTyreGage(int a, int b, int L, int layer) {
    const long dx = lot_x(L), dy = lot_y(L);
    gauge_bar(103, tyre_value(a, b), b, dx, dy, layer);
    lot_draw(102, layer, dx, dy);
}

void tkSubCls::tkTyreBtn(int k, int L, int layer) {
    PRIM_SPR p;
    if (!lot_prim(108, layer, lot_x(L), lot_y(L), &p)) return;
    const int style = k >= 0 && k < 4 ? app_wk.user_contype[pad_no[k] & 3] : 0;
    int cut = style == 1 ? 17 : style == 2 ? 13 : 23;
    if (frame & 0x8) cut++;
    KLV_TEXCUT* cuts = get_onm_tcut(1);
    if (cuts != nullptr) cSSA::set_tcut_to_uv4(&cuts[cut], &p, 0, 0);
    hud_put(p);
}

void tkSubCls::draw_plwind(int k, int x, int y, int gauge, int mark) {
    if (k < 0 || k >= ply_num) return;
    icon_draw(k, 87, 4108, x, y);
    if (game != 2 && game != 5 && game != 8) {
        if (gauge >= 100) {
            PRIM_SPR p;
            KLV_TEXCUT* cuts = get_onm_tcut(0);
            if (lot_prim(90, 4108, x, y, &p) && cuts != nullptr) {
                cSSA::set_tcut_to_uv4(&cuts[62 + (frame / 2) % 3], &p, 1, kIconPage);
                hud_put(p);
            }
        }
        PRIM_SPR c;
        if (lot_prim(89, 4108, x, y, &c)) dsp_Circlegage(gauge * 60 / 100 + 29, 100, 0, &c, 0);
        lot_draw(88, 4108, x, y);
    }
    PRIM_SPR f;
    const PLAYER_DEF* def = tkGetPlyDef(k);
    KLV_TEXCUT* face = truiGetFaseTcut();
    if (lot_prim(86, 4107, x, y, &f)) {
        if (face != nullptr && def != nullptr) cSSA::set_tcut_to_uv4(face, &f, 0, s16(def->serial));
        hud_put(f);
    }
    if (mark > 0) lot_draw(85, 4107, x, y);
    PRIM_SPR c;
    if (lot_prim(83, 4107, x, y, &c)) {
        const u32 a = c.col & 0xFF000000u;
        const s32 colour = GameParam(com_flag[k] ? 200 : 196 + (pad_no[k] & 3));
        c.col = (u32(colour) & 0x00FFFFFFu) | a;
        hud_put(c);
    }
    lot_draw(84, 4107, x, y);
}

// An onomatopoeia cut of table 0 as a sprite at (x, y), 1/16 pixels. The markers and balloons stand
// at projected places, already in screen pixels: the sprite layer must not move them on 4:3.
void tkSubCls::onm_cut_draw(int cut, long x, long y, int layer) {
    KLV_TEXCUT* cuts = get_onm_tcut(0);
    if (cuts == nullptr) return;
    const KLV_TEXCUT& c = cuts[cut];
    PRIM_SPR p{};
    p.tex = kIconPage;
    p.layer = s16(layer);
    p.col = 0x80808080u;
    p.attr = SPR_SUBPIXEL | SPR_SEMI1;
    p.pos[0][0] = s16(x), p.pos[0][1] = s16(y);
    p.pos[1][0] = s16(c.w.get() * 16), p.pos[1][1] = s16(c.h.get() * 16);
    cSSA::set_tcut_to_uv4(&c, &p, 0, kIconPage);
    hud_put(p);
}

int tkSubCls::face_page(int k) {
    const PLAYER_DEF* def = tkGetPlyDef(k);
    return def != nullptr ? int(def->serial) : -1;
}

// The participant's face, w x h (1/16 pixels) centred at (cx, cy).
void tkSubCls::fuki_face_put(long cx, long cy, long w, long h, int page, int layer) {
    PRIM_SPR f{};
    f.tex = s16(page);
    f.layer = s16(layer);
    f.col = 0x80808080u;
    f.attr = SPR_SUBPIXEL | SPR_SEMI1;
    f.pos[0][0] = s16(cx - w / 2), f.pos[0][1] = s16(cy - h / 2);
    f.pos[1][0] = s16(w), f.pos[1][1] = s16(h);
    KLV_TEXCUT* face = truiGetFaseTcut();
    if (face != nullptr) cSSA::set_tcut_to_uv4(face, &f, 0, s16(page));
    hud_put(f);
}

// The face size of the onomatopoeia layout at scale / 10000 of 1376. The product of a size in
// pixels and the scale is already in 1/16 pixels (scale 75 gives a face of 0.645 its size).
static void fuki_face_size(int scale, long* w, long* h) {
    const STRUC_LAYOUT* l = get_onm_lot(0) != nullptr ? &get_onm_lot(0)[164] : nullptr;
    *w = l != nullptr ? long(l->dw) * scale * 1376 / 10000 : 0;
    *h = l != nullptr ? long(l->dh) * scale * 1376 / 10000 : 0;
}

void tkSubCls::disp_fuki_face(_PWORK*, int x, int y, int scale, short page) {
    long fw, fh;
    fuki_face_size(scale, &fw, &fh);
    fuki_face_put(x + 224, y + 608, fw, fh, page, 4104);
    KLV_TEXCUT* cuts = get_onm_tcut(0);
    if (cuts == nullptr) return;
    const KLV_TEXCUT& c = cuts[54];
    const long bw = long(c.w.get()) * scale * 1600 / 10000, bh = long(c.h.get()) * scale * 1600 / 10000;
    PRIM_SPR b{};
    b.tex = kIconPage;
    b.layer = 4104;
    b.col = 0x80808080u;
    b.attr = SPR_SUBPIXEL | SPR_SEMI1;
    b.pos[0][0] = s16(x + 160 - bw / 2), b.pos[0][1] = s16(y + 640 - bh / 2);
    b.pos[1][0] = s16(bw), b.pos[1][1] = s16(bh);
    cSSA::set_tcut_to_uv4(&c, &b, 0, kIconPage);
    hud_put(b);
}

// The bottom-edge form: the balloon turned on its side (its width from the cut's height and its
// height from the cut's width), its texture moved in at the top left against the neighbouring cut.
void tkSubCls::disp_fuki_face7(_PWORK*, int x, int y, int scale, short page) {
    long fw, fh;
    fuki_face_size(scale, &fw, &fh);
    fuki_face_put(x, y - 32, fw, fh, page, 4109);
    KLV_TEXCUT* cuts = get_onm_tcut(0);
    if (cuts == nullptr) return;
    const KLV_TEXCUT& c = cuts[54];
    const long bw = long(c.h.get()) * scale * 1792 / 10000, bh = long(c.w.get()) * scale * 1792 / 10000;
    PRIM_SPR b{};
    b.tex = kIconPage;
    b.layer = 4109;
    b.col = 0x80808080u;
    b.attr = SPR_SUBPIXEL | SPR_SEMI1;
    b.pos[0][0] = s16(x - bw / 2), b.pos[0][1] = s16(y + 32 - bh / 2);
    b.pos[1][0] = s16(bw), b.pos[1][1] = s16(bh);
    cSSA::set_tcut_to_uv4(&c, &b, 0, kIconPage);
    b.uv[0][0] = s16(b.uv[0][0] + 8), b.uv[0][1] = s16(b.uv[0][1] + 8);
    b.uv[1][0] = s16(b.uv[1][0] - 8), b.uv[1][1] = s16(b.uv[1][1] - 8);
    hud_put(b);
}

// A triangle wave from -50 to 50 over 20 counts.
static long marker_bob(s32 count) {
    const int p = int(((count % 20) + 20) % 20);
    return p < 10 ? p * 10 - 50 : 150 - p * 10;
}

void tkSubCls::trMarkerDraw(_PWORK* pw, int k) {
    if (pw == nullptr || k < 0 || k >= ply_num) return;
    // 1.
    f32 w[3] = {pw->pos[0], pw->pos[1], pw->pos[2] + 1.6f};
    _PDISP* d = pw->disp;
    if (d != nullptr && d->next != nullptr && d->next->mdl != nullptr && (pw->kind & PW_KIND_HEAD)) d = d->next;
    if (d != nullptr && d->mdl != nullptr) {
        nw4r::g3d::ResNode head = d->mdl->GetResMdl().GetResNode("head");
        Mtx m;
        // the library frame from the 3D library's (z, x, y)
        if (head.IsValid() && d->mdl->GetScnMtxPos(m, head.GetID())) w[0] = m[2][3], w[1] = m[0][3], w[2] = m[1][3];
    }
    w[0] += pw->mvec[0], w[1] += pw->mvec[1];
    f32 raise = 0.2f;
    if (game == 7) {
        static const f32 by_body[6] = {0.2f, 0.4f, 0.2f, 0.4f, 0.2f, 0.2f};
        const PLAYER_DEF* def = tkGetPlyDef(k);
        const int body = def != nullptr ? int(def->body_type) : 0;
        raise = body >= 0 && body < 6 ? by_body[body] : 0.2f;
    }
    w[2] += raise;
    f32 s[3];
    klvCnvScreen(s, w);
    // 2.
    KLV_TEXCUT* cuts = get_onm_tcut(0);
    if (cuts == nullptr) return;
    const int mark = com_flag[k] ? 42 : 38 + (pad_no[k] & 3), tail = com_flag[k] ? 47 : 43 + (pad_no[k] & 3);
    const long mw = long(cuts[mark].w.get()) * 16;
    const long sw = long(klvwk.w2d) * 16;
    // 3. high above the view: a marker at the bottom edge under the character's x
    if (game == 6 && w[1] - klvwk.cam_trg[1] > 5.0f) {
        long x = sw / 2 - long(pw->pos[0] * 120.0f * 16.0f);
        if (x > sw - 384) x = sw - 384;
        if (x < 384) x = 384;
        onm_cut_draw(mark, x - 256, 6592, 4109);
        disp_fuki_face7(pw, int(x), 7040, 75, s16(face_page(k)));
        return;
    }
    // 4.
    long x = long(s[0] * 16.0f) - mw / 2;
    if (x > sw - mw) x = sw - mw;
    if (x < 0) x = 0;
    long y = long(s[1] * 16.0f) - 448;
    if (y < 0) y = 0;
    if (y > 7104) y = 7104;
    // 5. off the left edge (or just back from it): the face balloon in the participant's row
    if (game == 3) {
        if (x == 0 || (x <= 150 && balloon[k])) {
            static const long row[4] = {4800, 4000, 3200, 2400};
            static const s32 shift[4] = {5, 15, 10, 0};
            if (x < 512) x = 512;
            y = row[k & 3] + marker_bob(anm_cnt[0] + shift[k & 3]);
            disp_fuki_face(pw, int(x), int(y), 75, s16(face_page(k)));
            onm_cut_draw(mark, x + 512, y + 256, 4104);
            balloon_num++;
            balloon[k] = 1;
            return;
        }
        balloon[k] = 0;
    }
    // 6.
    onm_cut_draw(mark, x, y, 4104);
    onm_cut_draw(tail, x, y + 256, 4104);
}
