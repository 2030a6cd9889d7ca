// Drawing order table and render-state cache.
#include "library/klv_retc.h"
#include <cmath>
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "platform/addr.h"
#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"

namespace {
// n must be a power of two, since the mask relies on it. With n = 32, 0x1005 gives 0x1020, and an
// aligned address stays as it is.
constexpr uintptr_t align_up(uintptr_t a, uintptr_t n) { return (a + n - 1) & ~(n - 1); }

// Depth mode from the cached compare and write entries.
void set_zmode() {
    // With compare off, depth is not written either, whatever rs_zwrite says. The write entry is
    // only remembered and takes effect when compare is turned on again.
    if (klvsys.rs_zcmp > 0)
        GXSetZMode(GX_TRUE, GX_LEQUAL, klvsys.rs_zwrite > 0 ? GX_TRUE : GX_FALSE);
    else
        GXSetZMode(GX_FALSE, GX_NEVER, GX_FALSE);
}

// Depth write follows the blend mode.
void set_zwrite(s8 on) {
    if (klvsys.rs_zwrite == on) return;
    klvsys.rs_zwrite = on;
    set_zmode();
}

GXColor rgb_of(u32 c) { return GXColor{(u8)(c >> 16), (u8)(c >> 8), (u8)c, 255}; }

// The layers of the table `ot_marked` that may hold packets, a bit each: a frame fills a few dozen
// of the 4,128, and only those are walked and emptied. Another table is walked and emptied whole.
OT_LAYER* ot_marked = nullptr;
// Rounded up: 4,128 layers need 64 and a half words, so 65.
constexpr int kOtWords = (KLV_OT_LAYERS + 63) / 64;
u64 ot_used[kOtWords];

// The layer indexes the bits unchecked, so callers test its range first. Layer 70 is bit 6 of word
// 1.
void mark_layer(int layer) {
    if (klvsys.ot == ot_marked) ot_used[layer >> 6] |= u64(1) << (layer & 63);
}

// Draws the packets of layer i and empties it.
void draw_layer(int i) {
    // entry_ottag puts new packets at the head, so the last one queued is drawn first. A packet
    // queued into this same layer by a procedure lands in front of the walk: it is not drawn, and
    // the clearing below drops it.
    for (u32 a = klvsys.ot[i].first; a != 0;) {
        OT_TAG* t = klvPtr<OT_TAG>(a);
        if (t->type == OTP_FUNC) {
            OT_FUNC* f = klvPtr<OT_FUNC>(t->payload);
            if (f->func) f->func(f->arg);
            klvResetRenderFlag();  // the procedure may have changed any GPU state
        } else if (t->type >= OTP_SPR0 && t->type <= OTP_BOXL) {
            // Types 1 to 4 map to entries 0 to 3. Other types are passed over.
            if (otp_exec[t->type - 1]) otp_exec[t->type - 1](klvPtr<void>(t->payload));
        }
        a = t->next;
    }
    klvsys.ot[i].first = 0;
    klvsys.ot[i].pad = 0;
}
}  // namespace

// ---- drawing order table -------------------------------------------------------------------------
OT_TAG* entry_ottag(int layer, u32 type, int size) {
    // On failure nothing has been written and pkt_ptr has not moved. With pkt_ptr at 0x1006 and
    // size 20, the header goes to 0x1008, the payload to 0x1020, and pkt_ptr ends at 0x1034.
    if (!klvsys.ot || layer < 0 || layer >= KLV_OT_LAYERS || size < 0 || !klvsys.pkt_ptr) return nullptr;
    uintptr_t hdr = align_up((uintptr_t)klvsys.pkt_ptr, 4);
    uintptr_t payload = align_up(hdr + sizeof(OT_TAG), 32);
    if (payload + (uintptr_t)size > (uintptr_t)klvsys.pkt_end) return nullptr;
    OT_TAG* t = reinterpret_cast<OT_TAG*>(hdr);
    OT_LAYER& l = klvsys.ot[layer];
    t->type = (s32)type;
    t->next = l.first;
    t->payload = klvAddr(reinterpret_cast<void*>(payload));
    l.first = klvAddr(t);
    mark_layer(layer);
    klvsys.pkt_ptr = reinterpret_cast<u8*>(align_up(payload + (uintptr_t)size, 4));
    return t;
}

void klvSetOTFunc(int layer, OT_FUNC* f) {
    // The record is copied, so *f may go out of scope after the call. What f->arg points at must
    // last until the layer is drawn.
    OT_TAG* t = entry_ottag(layer, OTP_FUNC, sizeof(OT_FUNC));
    if (t) *klvPtr<OT_FUNC>(t->payload) = *f;
}

// Layers are drawn in rising order, so with klvZtoOT's numbering far primitives come before near
// ones.
void render_ot(int first, int end) {
    klvsys.rs_zcmp = 1;
    klvsys.rs_zwrite = 1;
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    if (first < 0) first = 0;
    if (end > KLV_OT_LAYERS) end = KLV_OT_LAYERS;
    if (klvsys.ot != nullptr && klvsys.ot == ot_marked) {
        // The marked layers in order; a procedure may queue packets into a later layer, so each
        // step reads the bits afresh.
        for (int i = first; i < end && klvsys.ot == ot_marked;) {
            // Drops the bits below i. From i = 70, bits 0 to 5 of word 1 are masked; if nothing is
            // left, the walk goes on at 128.
            const u64 bits = ot_used[i >> 6] & (~u64(0) << (i & 63));
            if (bits == 0) {
                i = (i | 63) + 1;
                continue;
            }
            i = (i & ~63) + __builtin_ctzll(bits);
            // The bit found may lie past the range. It stays set for a later call that covers it.
            if (i >= end) break;
            draw_layer(i);
            // Cleared after the drawing, so a mark the layer got meanwhile goes along with its
            // emptied list.
            ot_used[i >> 6] &= ~(u64(1) << (i & 63));
            i++;
        }
    } else {
        for (int i = first; i < end && klvsys.ot; i++) draw_layer(i);
    }
    // The procedures set GX directly, behind the 3D library's own record of the state, so that
    // record is dropped as well as the cache here.
    nw4r::g3d::G3DState::Invalidate(0x7FF);
    klvResetRenderFlag();
}

void klvMarkOTLayer(int layer) {
    if (layer >= 0 && layer < KLV_OT_LAYERS && klvsys.ot && klvsys.ot[layer].first != 0) mark_layer(layer);
}

int klvZtoOT(float z) {
    // A point at or behind the eye gets a layer of its own, above the 4094 limit for points in
    // front.
    if (z <= 0.0f) return 4095;
    f32 n = klvwk.cam_near, f = klvwk.cam_far;
    // Clamped as a float: a huge, infinite or NaN layer has no integer form (NaN goes to the far end).
    f32 l = 4086.0f * (z - f) / (n - f);
    // Negated because comparisons with NaN are false: l < 2.0f would let NaN through to the cast.
    // With near 10 and far 1010, depth 510 gives 2043, and the far plane's 0 is raised to 2.
    if (!(l >= 2.0f)) return 2;
    if (l > 4094.0f) return 4094;
    return (int)l;
}

void klvResetOT() {
    klvsys.ot = klvsys.ot_base;
    if (klvsys.pkt_base) {
        // The halves alternate with the parity of frame_count, 786,432 bytes each, so packets of
        // the frame before are not overwritten while the count advances by one between calls.
        u32 half = klv_pktbf_sz / 2;
        u8* start = (klvwk.frame_count & 1) ? klvsys.pkt_base : klvsys.pkt_base + half;
        klvsys.pkt_ptr = start;
        klvsys.pkt_end = start + half;
    }
    if (klvsys.ot && klvsys.ot == ot_marked) {
        for (int k = 0; k < kOtWords; k++)
            for (u64 bits = ot_used[k]; bits != 0; bits &= bits - 1)
                klvsys.ot[k * 64 + __builtin_ctzll(bits)] = OT_LAYER{0, 0};
    } else if (klvsys.ot) {
        for (int i = 0; i < KLV_OT_LAYERS; i++) klvsys.ot[i] = OT_LAYER{0, 0};
    }
    // Must follow the clearing, which compares against the table tracked until now. From here on
    // the bits belong to the current table.
    ot_marked = klvsys.ot;
    for (u64& w : ot_used) w = 0;
    klvResetRenderFlag();
}

// ---- render-state cache --------------------------------------------------------------------------
void klvResetRenderFlag() {
    // Not -1, because that is a real request for no texture and would be taken as already set.
    klvsys.rs_tex = -99;
    klvsys.rs_vtxfmt = -1;
    klvsys.rs_pjmtx = -1;
    klvsys.rs_semi = -1;
    klvsys.rs_tev = -1;
    klvsys.rs_light = -1;
    klvsys.rs_light_var = -1;
    klvsys.rs_fog = -1;
    klvsys.rs_cull = -1;
    klvsys.rs_clip = -1;
    // Depth is given a known state instead of an unknown one: set_zmode combines both entries, so
    // each must be valid when only the other changes.
    klvsys.rs_zcmp = 1;
    klvsys.rs_zwrite = 1;
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    klvsys.rs_light_mask = 0;
}

void wiiSetStateZcmp(s8 on) {
    if (klvsys.rs_zcmp == on) return;
    klvsys.rs_zcmp = on;
    set_zmode();
}

namespace {
// The klvwk camera's projection, as the scene camera sets it: perspective, or with the
// orthographic flag a box as high as the perspective view is at a tenth of the distance.
void set_camera_projection(Mtx44 p) {
    if (!(klvwk.flag & KLV_FLAG_ORTHO)) {
        C_MTXPerspective(p, (f32)klvwk.cam_fov, klvwk.aspect, klvwk.cam_near, klvwk.cam_far);
        GXSetProjection(p, GX_PERSPECTIVE);
        return;
    }
    f32 h = (f32)klvwk.cam_fov * 0.5f * 3.14159265f / 180.0f;
    // h is half the field of view in radians (60 degrees gives 0.5236); hh and hw are half the
    // height and half the width of the box.
    f32 hh = 0.1f * klvwk.cam_dist * (std::cos(h) / klvwk.cam_near) * std::sin(h);
    f32 hw = hh * klvwk.aspect;
    C_MTXOrtho(p, hh, -hh, -hw, hw, klvwk.cam_near, klvwk.cam_far);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
}
}  // namespace

void wiiSetStatePjMtx(s8 mode) {
    // Only the mode is compared. A camera changed while the mode stays the same is not loaded
    // until klvResetRenderFlag has run.
    if (klvsys.rs_pjmtx == mode) return;
    klvsys.rs_pjmtx = mode;
    u32 w = (u32)klvwk.scr_w, h = (u32)klvwk.scr_h;
    Mtx44 p;
    Mtx m;
    if (mode == 0) {
        // Pixel coordinates with the origin at the top left and y downward.
        C_MTXOrtho(p, 0.0f, 480.0f + (f32)klvsys.pal_lines, 0.0f, klvwk.wide ? 852.0f : 640.0f, 0.0f, 1.0f);
        GXSetProjection(p, GX_ORTHOGRAPHIC);
        PSMTXIdentity(m);
    } else if (mode == 1 && klvsys.scn_root) {
        // The scene camera sets viewport, projection and scissor; the camera matrix read back each frame.
        nw4r::g3d::Camera cam = static_cast<nw4r::g3d::ScnRoot*>(klvsys.scn_root)->GetCamera(0);
        cam.GXSetViewport();
        cam.GXSetProjection();
        cam.GXSetScissor();
        cam.GXSetScissorBoxOffset();
        GXLoadPosMtxImm(klvsys.cam_mtx, GX_PNMTX0);
        // Leaves before the shared tail, which would overwrite the camera's viewport and scissor.
        return;
    } else if (mode == 1) {
        // Without a scene: the klvwk camera's projection and the camera matrix read back each frame.
        set_camera_projection(p);
        PSMTXCopy(klvsys.cam_mtx, m);
    } else {
        return;
    }
    GXSetViewport(0.0f, 0.0f, (f32)w, (f32)h, 0.0f, 1.0f);
    GXSetScissor(0, 0, w, h);
    GXSetScissorBoxOffset(0, 0);
    GXLoadPosMtxImm(m, GX_PNMTX0);
}

void wiiSetStateTex(s16 tex) {
    if (klvsys.rs_tex == tex) return;
    klvsys.rs_tex = tex;
    if (tex < 0) {
        wiiSetStateTev(0);
        return;
    }
    wiiGXLoadTex(tex, GX_TEXMAP0, GX_CLAMP);
    // Loading a texture selects mode 1, so a caller that wants mode 2 sets it after this call.
    wiiSetStateTev(1);
}

void wiiSetStateTev(s8 mode) {
    if (klvsys.rs_tev == mode) return;
    klvsys.rs_tev = mode;
    if (mode == 0) {
        // Vertex colour; alpha doubled so that 0x80 is opaque.
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
        GXSetTevDirect(GX_TEVSTAGE0);
        return;
    }
    // Texture x vertex colour x 2, alpha likewise.
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // A stage computes d + (1 - c) * a + c * b. With a and d zero that is texture times vertex
    // colour, and the doubling makes 0x80 leave the texture about unchanged.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    GXSetTevDirect(GX_TEVSTAGE0);
    if (mode != 2) {
        GXSetNumTevStages(1);
        return;
    }
    // Stage 1 adds the second colour channel and keeps the alpha.
    GXSetNumTevStages(2);
    // The second channel is produced by lighting mode 2, so the two modes belong together.
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_CPREV, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevDirect(GX_TEVSTAGE1);
}

void wiiSetStateSemi(s8 mode) {
    if (klvsys.rs_semi == mode) return;
    klvsys.rs_semi = mode;
    switch (mode) {
    // Blends like the default case; only the depth write differs.
    case 1:
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
        set_zwrite(0);
        break;
    case 2:
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_COPY);
        set_zwrite(0);
        break;
    // Subtracts the source from the frame buffer. GX ignores the factors in this mode, so source
    // alpha does not weigh it.
    case 3:
        GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
        set_zwrite(0);
        break;
    case 5:
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        set_zwrite(1);
        break;
    // Source times destination: white leaves the picture unchanged, black blackens it.
    case 6:
        GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, GX_LO_COPY);
        set_zwrite(0);
        break;
    default:  // 0, 4 and others
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
        set_zwrite(1);
        break;
    }
}

void wiiSetStateVtxFmt(s16 fmt) {
    // The vertex layout depends only on whether there is a texture, so changing from one texture
    // to another sends nothing.
    s8 tex = fmt >= 0 ? 1 : 0;
    if (klvsys.rs_vtxfmt == tex) return;
    klvsys.rs_vtxfmt = tex;
    // Removes a texture coordinate left from the textured layout. The descriptors must match
    // exactly what is sent per vertex, or the GPU misreads the stream.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    if (tex) {
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    }
}

void wiiSetStateLighting(s8 mode) {
    // The light mask is not compared, so a new mask takes effect only with another mode, a changed
    // light_var or a reset.
    if (klvsys.rs_light == mode && klvsys.rs_light_var == klvsys.light_var) return;
    klvsys.rs_light = mode;
    klvsys.rs_light_var = klvsys.light_var;
    // Light 1 is kept for the specular channel of mode 2 and taken out of the diffuse mask: 0x7
    // becomes 0x5.
    u32 mask = klvsys.rs_light_mask & ~0x2u;
    switch (mode) {
    case 1:
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, mask, GX_DF_CLAMP, GX_AF_SPOT);
        break;
    case 2:
        GXSetNumChans(2);
        GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, mask, GX_DF_CLAMP, GX_AF_SPOT);
        GXSetChanCtrl(GX_COLOR1, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT1, GX_DF_NONE, GX_AF_SPEC);
        break;
    case 3:
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
        break;
    default:
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
        break;
    }
}

void wiiSetStateFog(s8 on) {
    if (klvsys.rs_fog == on) return;
    klvsys.rs_fog = on;
    if (!on) {
        GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.0f, 1.0f, GXColor{0, 0, 0, 0});
        return;
    }
    f32 s = klvwk.fog_start, e = klvwk.fog_end;
    // Fog begins a third of its length before fog_start, but no nearer than 2: 400 to 1000 starts
    // at 200, while 100 to 400 would start at 0 and is raised to 2.
    f32 start = s - (e - s) / 3.0f;
    if (start < 2.0f) start = 2.0f;
    GXSetFog(GX_FOG_PERSP_EXP2, start, e, klvwk.cam_near, klvwk.cam_far, rgb_of(klvwk.fog_col));
}

void wiiSetStateCull(s8 on) {
    if (klvsys.rs_cull == on) return;
    klvsys.rs_cull = on;
    GXSetCullMode(on ? GX_CULL_FRONT : GX_CULL_NONE);
}

void wiiSetStateClip(s8 on) {
    if (klvsys.rs_clip == on) return;
    klvsys.rs_clip = on;
    GXSetClipMode(on ? GX_CLIP_ENABLE : GX_CLIP_DISABLE);
}
