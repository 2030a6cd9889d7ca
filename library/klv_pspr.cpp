// 2D sprites, polygons and lines: queued as packets, drawn by the drawing order table.
#include "library/klv_pspr.h"
#include "library/klv_sprt_capture.h"

#include <cstring>
#include <initializer_list>

#include "platform/addr.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"

SPR_BATCH g_spb;

void (*otp_exec[4])(void* payload) = {OTP_SPR0_proc, OTP_SPR1_proc, OTP_LINE_proc, OTP_BOXL_proc};

namespace {

constexpr u32 SPR_ROOM = 1024;  // a single sprite needs this much left in the packet buffer
constexpr u32 MISSING_TEX_COL = 0x80404040;
constexpr s16 WIDE_SHIFT = 1696;  // 106 pixels in 1/16 pixel
// A batch fills at most one half of the packet buffer: its count and vertex count stay in 16 bits.
static_assert(klv_pktbf_sz / 2 / sizeof(ENTRY_PRM) * 4 <= 0xFFFF);

u32 pkt_room() { return klvsys.pkt_ptr < klvsys.pkt_end ? (u32)(klvsys.pkt_end - klvsys.pkt_ptr) : 0; }

u8 spr_semi(u32 attr) {
    if (attr & SPR_SEMI1) return 1;
    if (attr & SPR_SEMI2) return 2;
    if (attr & SPR_SEMI3) return 3;
    if (attr & SPR_SEMI6) return 6;
    return 0;
}

u8 pol_semi(u16 attr) {
    if (attr & POL_SEMI1) return 1;
    if (attr & POL_SEMI2) return 2;
    if (attr & POL_SEMI3) return 3;
    return 0;
}

// Texture size and blend mode of a batch; a missing texture becomes a dark grey box.
void set_prm_info(ENTRY_INFO* info, PRIM_SPR* spr) {
    info->semi = spr_semi(spr->attr);
    info->tex = spr->tex < 0 ? (s16)-1 : spr->tex;
    info->w = info->h = 0;
    if (spr->tex < 0) return;
    if (klvIsPictureId(spr->tex)) {
        if (TPL_IMAGE_HEADER* h = wiiGetTPLHeader(spr->tex, nullptr)) {
            info->w = h->width;
            info->h = h->height;
            return;
        }
    } else if (klvIsTexEnable(spr->tex)) {
        int w, h;
        klvTexSize(spr->tex, &w, &h);
        info->w = w;
        info->h = h;
        return;
    }
    info->tex = -1;
    spr->tex = -1;
    spr->col = MISSING_TEX_COL;
}

// Corners, colours and texture coordinates of one sprite. Positions are held as 16-bit numbers
// in 1/16 pixel, as the packet format has always done.
void set_entry_prm(ENTRY_PRM* prm, const PRIM_SPR* spr, const ENTRY_INFO* info) {
    // 1. Colours.
    for (int i = 0; i < 4; i++) prm->col[i] = (spr->attr & SPR_COL4) ? spr->col4[i] : spr->col;
    // 2. Positions.
    s16 in[4][2];
    bool sub = spr->attr & SPR_SUBPIXEL;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 2; j++) in[i][j] = sub ? spr->pos[i][j] : (s16)(spr->pos[i][j] * 16);
    s16 p[4][2];
    if (spr->attr & SPR_FREE_POS) {
        std::memcpy(p, in, sizeof p);
    } else {
        s16 x = in[0][0], y = in[0][1], w = in[1][0], h = in[1][1];
        s16 r = (s16)(x + w), b = (s16)(y + h);
        p[0][0] = x, p[0][1] = y;
        p[1][0] = r, p[1][1] = y;
        p[2][0] = r, p[2][1] = b;
        p[3][0] = x, p[3][1] = b;
    }
    bool shift = (spr->attr & SPR_WIDE) && !klvwk.wide;
    for (int i = 0; i < 4; i++) {
        if (shift) p[i][0] = (s16)(p[i][0] - WIDE_SHIFT);
        prm->xy[i][0] = p[i][0] * 0.0625f;
        prm->xy[i][1] = p[i][1] * 0.0625f;
    }
    // 3. Texture coordinates.
    if (info->tex < 0) {
        std::memset(prm->uv, 0, sizeof prm->uv);
        return;
    }
    s32 t[4][2];
    if (spr->attr & SPR_FREE_UV) {
        for (int i = 0; i < 4; i++) t[i][0] = spr->uv[i][0], t[i][1] = spr->uv[i][1];
    } else {
        s32 u = spr->uv[0][0], v = spr->uv[0][1], w = spr->uv[1][0], h = spr->uv[1][1];
        t[0][0] = u, t[0][1] = v;
        t[1][0] = u + w, t[1][1] = v;
        t[2][0] = u + w, t[2][1] = v + h;
        t[3][0] = u, t[3][1] = v + h;
    }
    f32 su = info->w > 0 ? 16.0f * info->w : 16.0f, sv = info->h > 0 ? 16.0f * info->h : 16.0f;
    for (int i = 0; i < 4; i++) {
        prm->uv[i][0] = t[i][0] / su;
        prm->uv[i][1] = t[i][1] / sv;
    }
}

ENTRY_INFO* info_of(OT_TAG* tag) { return klvPtr<ENTRY_INFO>(tag->payload); }

} // namespace

void (*klv_sprt_capture)(int layer, const ENTRY_INFO& info, const ENTRY_PRM& prm) = nullptr;

void klvSetSprt(PRIM_SPR* spr) {
    // 1. Room.
    if (pkt_room() < SPR_ROOM) return;
    // 2. A single sprite ends the open batch.
    g_spb.count = 0;
    // 3. Packet.
    OT_TAG* tag = entry_ottag(spr->layer, OTP_SPR0, sizeof(ENTRY_INFO));
    if (!tag) return;
    // 4. Its ENTRY_PRM at the buffer's current position.
    ENTRY_INFO* info = info_of(tag);
    ENTRY_PRM* prm = (ENTRY_PRM*)klvsys.pkt_ptr;
    klvsys.pkt_ptr += sizeof(ENTRY_PRM);
    info->count = 1;
    info->prm = klvAddr(prm);
    // 5. Fill.
    set_prm_info(info, spr);
    set_entry_prm(prm, spr, info);
    if (klv_sprt_capture) klv_sprt_capture(spr->layer, *info, *prm);
}

void klvSetSprtM(PRIM_SPR* spr) {
    // 3. A sprite that does not match the open batch closes it. So does a packet queued through
    // another route since the last sprite: the batch's ENTRY_PRMs must stay contiguous.
    if (g_spb.count > 0 &&
        (spr->layer != g_spb.layer || spr->tex != g_spb.tex || (spr->attr & 0xF) != g_spb.semi ||
         klvAddr(klvsys.pkt_ptr) != g_spb.next))
        g_spb.count = 0;
    // 1. Open a batch.
    if (g_spb.count == 0) {
        OT_TAG* tag = entry_ottag(spr->layer, OTP_SPR0, sizeof(ENTRY_INFO));
        if (!tag) return;
        ENTRY_INFO* info = info_of(tag);
        info->count = 0;
        info->prm = klvAddr(klvsys.pkt_ptr);
        set_prm_info(info, spr);
        g_spb.layer = spr->layer;
        g_spb.pkt = tag;
        g_spb.next = info->prm;
        g_spb.tex = spr->tex;  // after a missing texture was turned into -1
        g_spb.semi = (u16)(spr->attr & 0xF);
    }
    // 2. Add to it. The batch's ENTRY_PRMs stay contiguous and inside the buffer: a sprite that
    // does not fit is dropped.
    if (klvAddr(klvsys.pkt_ptr) != g_spb.next || pkt_room() < sizeof(ENTRY_PRM)) return;
    ENTRY_INFO* info = info_of(g_spb.pkt);
    set_entry_prm(klvPtr<ENTRY_PRM>(g_spb.next), spr, info);
    if (klv_sprt_capture) klv_sprt_capture(spr->layer, *info, *klvPtr<ENTRY_PRM>(g_spb.next));
    info->count++;
    g_spb.count++;
    g_spb.next += sizeof(ENTRY_PRM);
    klvsys.pkt_ptr += sizeof(ENTRY_PRM);
}

void klvSetSprtMend() { g_spb.count = 0; }

namespace {
void queue_pol(PRIM_POL* pol, u32 type) {
    g_spb.count = 0;
    int layer = (pol->attr & POL_LAYER) ? pol->layer : klvZtoOT(pol->z);
    OT_TAG* tag = entry_ottag(layer, type, sizeof(PRIM_POL));
    if (!tag) return;
    std::memcpy(klvPtr(tag->payload), pol, sizeof(PRIM_POL));
}
} // namespace

void klvSetPoly(PRIM_POL* pol) { queue_pol(pol, OTP_SPR1); }
void klvSetLine(PRIM_POL* pol) { queue_pol(pol, OTP_LINE); }

// ---- Drawing -------------------------------------------------------------------------------------

namespace {
void send_colour(u32 c) { GXColor4u8((u8)(c >> 16), (u8)(c >> 8), (u8)c, (u8)(c >> 24)); }

// The state shared by polygons, lines and outlines.
void sc_set_primpol(const PRIM_POL* pol, s16 tex) {
    bool noz = (pol->attr & POL_LAYER) && pol->layer >= klvsys.zcmp_layer;
    wiiSetStateZcmp(noz ? 0 : 1);
    wiiSetStatePjMtx(1);
    GXSetCurrentMtx(GX_PNMTX0);
    wiiSetStateTex(tex);
    wiiSetStateCull((pol->attr & POL_CULL) ? 1 : 0);
    wiiSetStateClip(1);
    wiiSetStateLighting(0);
    wiiSetStateSemi(pol_semi(pol->attr));
    wiiSetStateVtxFmt(tex);
}

// A library-frame point in the 3D library's frame.
void send_vertex(const PRIM_POL* pol, int i) {
    GXPosition3f32(pol->vtx[i][1], pol->vtx[i][2], pol->vtx[i][0]);
    send_colour(pol->col[i]);
}
} // namespace

void OTP_SPR0_proc(void* payload) {
    const ENTRY_INFO* info = (const ENTRY_INFO*)payload;
    // 1. State.
    wiiSetStatePjMtx(0);
    wiiSetStateTex(info->tex);
    wiiSetStateLighting(3);
    wiiSetStateFog(0);
    wiiSetStateSemi((s8)info->semi);
    wiiSetStateZcmp(0);
    wiiSetStateVtxFmt(info->tex);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetCullMode(GX_CULL_NONE);
    GXSetClipMode(GX_CLIP_ENABLE);
    if (info->count <= 0) return;
    // 2. One quad list, last added first (its vertices only where they are drawn).
    bool textured = info->tex >= 0;
    const ENTRY_PRM* prm = klvPtr<const ENTRY_PRM>(info->prm);
    GXBegin(GX_QUADS, GX_VTXFMT0, (u16)(4 * info->count));
    if (GXHostVerticesUnused()) {
        GXEnd();
        return;
    }
    for (int n = info->count - 1; n >= 0; n--) {
        const ENTRY_PRM& e = prm[n];
        for (int c = 0; c < 4; c++) {
            GXPosition3f32(e.xy[c][0], e.xy[c][1], 0.0f);
            send_colour(e.col[c]);
            if (textured) GXTexCoord2f32(e.uv[c][0], e.uv[c][1]);
        }
    }
    GXEnd();
}

void OTP_SPR1_proc(void* payload) {
    const PRIM_POL* pol = (const PRIM_POL*)payload;
    // 1. Texture size.
    int w = 256, h = 256;
    if (pol->tex >= 0) klvTexSize(pol->tex, &w, &h);
    // 2. State.
    sc_set_primpol(pol, pol->tex);
    // 3. One quad.
    f32 su = 16.0f * w, sv = 16.0f * h;
    f32 uv[4][2];
    if (pol->attr & POL_FREE_UV) {
        for (int i = 0; i < 4; i++) uv[i][0] = pol->uv[i][0] / su, uv[i][1] = pol->uv[i][1] / sv;
    } else {
        s32 u = pol->uv[0][0], v = pol->uv[0][1], tw = pol->uv[1][0], th = pol->uv[1][1];
        uv[0][0] = (u + tw) / su, uv[0][1] = v / sv;
        uv[1][0] = (u + tw) / su, uv[1][1] = (v + th) / sv;
        uv[2][0] = u / su, uv[2][1] = (v + th) / sv;
        uv[3][0] = u / su, uv[3][1] = v / sv;
    }
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; i++) {
        send_vertex(pol, i);
        if (pol->tex >= 0) GXTexCoord2f32(uv[i][0], uv[i][1]);
    }
    GXEnd();
}

void OTP_LINE_proc(void* payload) {
    const PRIM_POL* pol = (const PRIM_POL*)payload;
    // Lines carry no texture coordinates, whatever the record's texture says.
    sc_set_primpol(pol, -1);
    GXBegin(GX_LINES, GX_VTXFMT0, 2);
    send_vertex(pol, 0);
    send_vertex(pol, 1);
    GXEnd();
}

void OTP_BOXL_proc(void* payload) {
    const PRIM_POL* pol = (const PRIM_POL*)payload;
    sc_set_primpol(pol, -1);
    GXBegin(GX_LINESTRIP, GX_VTXFMT0, 5);
    for (int i : {0, 1, 2, 3, 0}) send_vertex(pol, i);
    GXEnd();
}
