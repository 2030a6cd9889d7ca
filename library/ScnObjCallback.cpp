// The models' draw callback, run before each model's opaque draw.
#include "library/ScnObjCallback.h"

#include <cstring>

#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/klv_work.h"
#include "platform/gx/gx.h"

using namespace nw4r::g3d;

klvScnObjCallback MdlCB;

namespace {
// Unpacks 0xAARRGGBB: 0xFF804020 gives r 0x80, g 0x40, b 0x20, a 0xFF.
GXColor col_of(u32 argb) { return GXColor{(u8)(argb >> 16), (u8)(argb >> 8), (u8)argb, (u8)(argb >> 24)}; }

// Step 2: the holder's id is the next id, plus 0x80 with the second edge colour.
void hand_out(KlvScnMdl* holder, u32 next) {
    holder->SetAlphaID((u8)(next + (holder->IsEnableEdgeColor2() ? 0x80 : 0)));
}

// Step 6d.
void skin_step(KlvScnMdl* m, ScnMdl::CopiedMatAccess& cma, const char* matName) {
    if (!m->IsEnableSkinColor()) return;
    const char* s = m->GetSkinMaterialName();
    const char* n = m->GetNailMaterialName();
    // Either name may be null and then matches nothing.
    if ((s && std::strcmp(matName, s) == 0) || (n && std::strcmp(matName, n) == 0)) {
        ResMatTevColor tc = cma.GetResMatTevColor();
        tc.GXSetTevColor(GX_TEVREG0, col_of(m->GetSkinColor1()));
        tc.GXSetTevColor(GX_TEVREG1, col_of(m->GetSkinColor2()));
    }
}
}  // namespace

void klvScnObjCallback::ExecCallback_DRAW_OPA(Timing timing, ScnObj* obj, u32, void*) {
    if (timing != CALLBACK_TIMING_A || !obj) return;
    // The cast is unchecked: this callback may be given KlvScnMdl objects only.
    KlvScnMdl* m = static_cast<KlvScnMdl*>(obj);
    // 1.
    if (klvwk.flag & KLV_FLAG_ZSCALE_RESET) GXSetZScaleOffset(1.0f, 0.0f);
    // 2.
    KlvScnMdl* holder = m->GetParent() ? m->GetParent() : m;
    // Set when this draw takes an id, so that step 7 moves the counter on once, and not for a
    // holder that already has one.
    bool handed = false;
    GXColor fo{0, 0, 0, 255};
    const u32 nmat = m->GetNumMat();
    ResMdl res = m->GetResMdl();
    _PDISP* owner = m->GetPDISP();
    if (!owner) {
        // 3.
        if (holder->GetAlphaID() == 0 && !holder->IsEnableEdgeHide()) {
            // Id 0 means none yet; models under one parent share the id that the first of them
            // took.
            hand_out(holder, next_id);
            handed = true;
        }
        holder->SetRegColor(&fo);
        for (u32 i = 0; i < nmat; i++) {
            ScnMdl::CopiedMatAccess cma(m, i);
            // Without alpha writes the constant destination alpha, which carries the id, would not
            // reach the frame buffer.
            GXSetAlphaUpdate(GX_TRUE);
            cma.GetResMatPix().GXSetDstAlpha(true, holder->GetAlphaID());
            if (m->IsEnableFalloff()) cma.GetResMatTevColor().GXSetTevKColor(GX_KCOLOR3, fo);
            skin_step(m, cma, res.GetResMat((int)i).GetName());
        }
    } else {
        // 4.
        _PDISP* use = owner;
        // Stays 0 unless there is a next entry and the owner's own scale is non-zero. Owner 0.5
        // and next 0.9 give 0.5 in step 5; owner 0 gives 0.9.
        f32 ownerScale = 0.0f;
        if (owner->next) {
            use = owner->next;
            if (owner->zscale != 0.0f) ownerScale = owner->zscale;
        }
        const u16 fl = use->flag;
        // Either of the top two bits means no id is handed out; the materials then write alpha 0
        // and skip the overrides and skin colours below.
        const bool noId = (fl & 0xC000) != 0;
        if (!noId) {
            if (holder->GetAlphaID() == 0) {
                hand_out(holder, next_id);
                handed = true;
            }
            holder->SetRegColor(&fo);
        }
        // 5.
        if ((klvwk.flag & KLV_FLAG_ZSCALE_RESET) && (fl & 0x1000))
            GXSetZScaleOffset(ownerScale > 0.0f ? ownerScale : use->zscale, 0.0f);
        // 6.
        for (u32 i = 0; i < nmat; i++) {
            ScnMdl::CopiedMatAccess cma(m, i);
            ResMatPix pix = cma.GetResMatPix();
            GXSetAlphaUpdate(GX_TRUE);
            if (noId) {
                pix.GXSetDstAlpha(true, 0);
                continue;
            }
            pix.GXSetDstAlpha(true, holder->GetAlphaID());
            // With 0x40 as well the model is mixed by source alpha, without it blending is off. In
            // both cases the falloff colour is not loaded.
            if (fl & 0x20) {
                if (fl & 0x40) {
                    pix.GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
                    // The depth test stays on; 0x80 only stops the depth writes.
                    pix.GXSetZMode(true, GX_LEQUAL, !(fl & 0x80));
                    cma.GetResMatTevColor().GXSetTevKColor(GX_KCOLOR3, GXColor{0, 0, 0, 96});
                } else {
                    pix.GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
                }
            } else if (m->IsEnableFalloff()) {
                cma.GetResMatTevColor().GXSetTevKColor(GX_KCOLOR3, fo);
            }
            skin_step(m, cma, res.GetResMat((int)i).GetName());
        }
    }
    // 7.
    if (handed) {
        next_id += 4;
        // After 252 comes 256, which goes back to 4, so the counter itself never reaches 0, the
        // mark of a holder without an id.
        if (next_id > 255) next_id = 4;
    }
}
