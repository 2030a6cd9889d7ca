// Sprite builders over texture cuts and layout cells, and the circular gauge.
#include "app/nc6uty_sprt.h"

#include <cstdlib>
#include <utility>

#include "app/file.h"
#include "library/klv_pspr.h"

namespace {

// Modes 2 and 3 take the texture rectangle edge to edge; other modes lose one texel on each side
// in set_uv_to_prm.
bool exact(int mode) { return mode == 2 || mode == 3; }

u32 flag_attr(s8 flags) {
    u32 a = 0;
    if (flags & 0x10) a |= SPR_SUBPIXEL;
    if (flags & 0x20) a |= SPR_WIDE | 0x10000;
    return a;
}

u32 scaled_col(u32 col, f32 alpha, u32* attr) {
    if (alpha >= 1.0f) return col;
    int a = int(f32(col >> 24) * alpha);
    if (a > 255) a = 255;
    if (a < 0) a = 0;
    *attr |= SPR_SEMI1;
    return u32(a) << 24 | (col & 0xFFFFFF);
}

}  // namespace

u32 sprt_kind_attr(int kind) {
    switch (kind) {
    case 1: return 0x22;
    case 2: return 0x21;
    case 3: return 0x24;
    default: return 0x20;
    }
}

// Writes an origin and a size, not two corners, in sixteenths of a texel. With u = 10 and w = 32,
// mode 0 insets to 11 and 30 and stores 176 and 480, while mode 2 stores 160 and 512.
void set_uv_to_prm(PRIM_SPR* prim, int u, int v, int w, int h, int mode) {
    mode &= 0xF;
    if (!exact(mode)) {
        u += 1;
        v += 1;
        w -= 2;
        h -= 2;
    }
    prim->uv[0][0] = s16(u * 16);
    prim->uv[0][1] = s16(v * 16);
    prim->uv[1][0] = s16(w * 16);
    prim->uv[1][1] = s16(h * 16);
}

void set_tcut_to_uv(const KLV_TEXCUT* cut, PRIM_SPR* prim, int mode) {
    set_uv_to_prm(prim, cut->u, cut->v, cut->w, cut->h, mode);
}

void set_tcut_to_uv2(const KLV_TEXCUT* cut, PRIM_SPR* prim, int mode) {
    // attr must be set before this call, since SPR_FREE_UV decides whether uv holds origin and
    // size or four separate corners.
    if (!(prim->attr & SPR_FREE_UV)) {
        set_tcut_to_uv(cut, prim, mode);
        return;
    }
    // The four-corner form ignores mode and insets by one texel. For u = 10 and w = 32 the edges
    // are 176 and 656, the same 480 span as mode 0.
    int u0 = (cut->u + 1) * 16, v0 = (cut->v + 1) * 16;
    int u1 = (cut->u + cut->w - 1) * 16, v1 = (cut->v + cut->h - 1) * 16;
    const int c[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    for (int i = 0; i < 4; i++) {
        prim->uv[i][0] = s16(c[i][0]);
        prim->uv[i][1] = s16(c[i][1]);
    }
}

void set_lot_to_uv(const STRUC_LAYOUT* l, PRIM_SPR* prim, int mode) {
    set_uv_to_prm(prim, l->tu, l->tv, l->w, l->h, mode);
}

void set_lot_to_xyuw(PRIM_SPR* prim, const STRUC_LAYOUT* l) {
    prim->pos[0][0] = l->x;
    prim->pos[0][1] = l->y;
    prim->pos[1][0] = l->dw;
    prim->pos[1][1] = l->dh;
}

// The drawn size is the full cut while the texture rectangle is inset, so a 32-wide cut stretches
// 30 texels over 32 units. set_spr_cut2 keeps them one to one.
void set_spr_cut(PRIM_SPR* prim, const KLV_TEXCUT* cut) {
    prim->pos[1][0] = cut->w;
    prim->pos[1][1] = cut->h;
    set_uv_to_prm(prim, cut->u, cut->v, cut->w, cut->h, 0);
}

void set_spr_cut2(PRIM_SPR* prim, const KLV_TEXCUT* cut) {
    prim->pos[1][0] = cut->w;
    prim->pos[1][1] = cut->h;
    set_uv_to_prm(prim, cut->u, cut->v, cut->w, cut->h, 2);
}

void make_sprtprim(const KLV_TEXCUT* cut, PRIM_SPR* prim, int x, int y, s8 flags, f32 alpha) {
    int mode = flags & 0xF;
    prim->attr = sprt_kind_attr(cut->kind) | flag_attr(flags);
    // attr has to be assigned first, because scaled_col ORs the blend bit into it.
    prim->col = scaled_col(cut->col, alpha, &prim->attr);
    int w = cut->w, h = cut->h;
    // Shrinks the drawn size by the same two texels the uv inset removes, which keeps the scale at
    // one to one.
    if (mode == 0 || mode == 1) {
        w -= 2;
        h -= 2;
    }
    // Only the size is scaled here; x and y are stored as passed, so with flag 0x10 the caller
    // gives them in sixteenths already.
    if (flags & 0x10) {
        w *= 16;
        h *= 16;
    }
    prim->pos[0][0] = s16(x);
    prim->pos[0][1] = s16(y);
    prim->pos[1][0] = s16(w);
    prim->pos[1][1] = s16(h);
    set_tcut_to_uv(cut, prim, mode);
    // Bit 0x1 is also the low bit of the mode, so modes 1 and 3 submit the sprite at once while 0
    // and 2 only fill it in.
    if (flags & 0x1) klvSetSprt(prim);
}

void make_sprt_layout2(const STRUC_LAYOUT* l, PRIM_SPR* prim, s8 flags) {
    prim->attr = sprt_kind_attr(l->kind) | flag_attr(flags & 0x20);
    prim->col = l->col;
    set_lot_to_uv(l, prim, flags & 0xF);
}

void make_sprt_layout(const STRUC_LAYOUT* l, PRIM_SPR* prim, s8 flags, int x, int y, f32 alpha) {
    // -2000 stands for the cell's own coordinate, and each axis is chosen separately.
    if (x == -2000) x = l->x;
    if (y == -2000) y = l->y;
    make_sprt_layout2(l, prim, flags);
    if (alpha < 1.0f) {
        u32 keep = prim->attr;
        prim->col = scaled_col(prim->col, alpha, &prim->attr);
        // A cell whose kind already selected a blend keeps it; otherwise the fade would add
        // SPR_SEMI1 on top.
        if (keep & (SPR_SEMI1 | SPR_SEMI2 | SPR_SEMI3)) prim->attr = keep;
    }
    int w = l->dw, h = l->dh;
    if (w >= 0 && h >= 0) {
        prim->pos[0][0] = s16(x);
        prim->pos[0][1] = s16(y);
        prim->pos[1][0] = s16(w);
        prim->pos[1][1] = s16(h);
    } else {
        // A negative size means a mirrored cell, which origin and size can't express, so four
        // corners are written. With x = 100 and w = -32 the left corners land at 132 and the right
        // ones at 100, while uv stays unmirrored.
        prim->attr |= SPR_FREE_POS;
        int aw = std::abs(w), ah = std::abs(h);
        int xl = x, xr = x + aw;
        if (w < 0) std::swap(xl, xr);
        int yt = y, yb = y + ah;
        if (h < 0) {
            yt = y + ah;
            yb = y + 1;
        }
        const int c[4][2] = {{xl, yt}, {xr, yt}, {xr, yb}, {xl, yb}};
        for (int i = 0; i < 4; i++) {
            prim->pos[i][0] = s16(c[i][0]);
            prim->pos[i][1] = s16(c[i][1]);
        }
    }
    if (flags & 0x1) klvSetSprt(prim);
}

// Grows or shrinks about the centre of the box. With x = 100, w = 40 and 150 percent, the width
// becomes 60 and x becomes 90. The product is taken in 64 bits so that it can't overflow before
// the division.
void set_prim_scale(PRIM_SPR* prim, int x, int y, int w, int h, int percent) {
    int nw = int(s64(w) * percent / 100), nh = int(s64(h) * percent / 100);
    prim->pos[0][0] = s16(x - (nw - w) / 2);
    prim->pos[0][1] = s16(y - (nh - h) / 2);
    prim->pos[1][0] = s16(nw);
    prim->pos[1][1] = s16(nh);
}

// Splits the gauge into eight pieces, each half a side of the box, starting at the top middle.
// With max = 80 and value = 55, step is 10, so five whole pieces and half of the sixth are drawn.
// The division drops remainders: max = 100 gives step 12 and looks full from 96.
void dsp_Circlegage(int value, int max, int anticlockwise, const PRIM_SPR* tpl, int no_draw) {
    int step = max / 8;
    if (step <= 0) return;  // no gauge can be divided
    int full = value / step;
    int part = value - full * step;
    if (part > step) part = step;
    // Clamping also keeps seg within the nine outline points, as it reads point k + 1.
    if (full >= 8) {
        full = 8;
        part = 0;
    }
    if (full < 0) return;
    // Box and texture are cut into matching 3 by 3 grids with the centre at index 1, so the
    // template must hold its position and uv as origin and size.
    int gx[3], gy[3], tu[3], tv[3];
    for (int i = 0; i < 3; i++) {
        gx[i] = tpl->pos[0][0] + tpl->pos[1][0] * i / 2;
        gy[i] = tpl->pos[0][1] + tpl->pos[1][1] * i / 2;
        tu[i] = tpl->uv[0][0] + tpl->uv[1][0] * i / 2;
        tv[i] = tpl->uv[0][1] + tpl->uv[1][1] * i / 2;
    }
    static const u8 cw[9][2] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}, {1, 0}};
    static const u8 acw[9][2] = {{1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}};
    const u8(*pt)[2] = anticlockwise ? acw : cw;
    auto seg = [&](int k, int num, int den) {
        PRIM_SPR s = *tpl;
        s.attr = tpl->attr | SPR_FREE_POS | SPR_FREE_UV;
        int x0 = gx[pt[k][0]], y0 = gy[pt[k][1]], x1 = gx[pt[k + 1][0]], y1 = gy[pt[k + 1][1]];
        int u0 = tu[pt[k][0]], v0 = tv[pt[k][1]], u1 = tu[pt[k + 1][0]], v1 = tv[pt[k + 1][1]];
        int x2 = x0 + (x1 - x0) * num / den, y2 = y0 + (y1 - y0) * num / den;
        int u2 = u0 + (u1 - u0) * num / den, v2 = v0 + (v1 - v0) * num / den;
        // Two of the four corners coincide, which turns the quad into a triangle from the centre
        // to the outline. A partial piece doubles the centre, a whole one the far point.
        const int c[4][2] = {{gx[1], gy[1]}, {num < den ? gx[1] : x2, num < den ? gy[1] : y2}, {x2, y2}, {x0, y0}};
        const int t[4][2] = {{tu[1], tv[1]}, {tu[1], tv[1]}, {u2, v2}, {u0, v0}};
        for (int i = 0; i < 4; i++) {
            s.pos[i][0] = s16(c[i][0]);
            s.pos[i][1] = s16(c[i][1]);
            s.uv[i][0] = s16(t[i][0]);
            s.uv[i][1] = s16(t[i][1]);
        }
        if (!no_draw) klvSetSprt(&s);
    };
    for (int k = 0; k < full; k++) seg(k, 1, 1);
    if (part > 0) seg(full, part, step);
}
