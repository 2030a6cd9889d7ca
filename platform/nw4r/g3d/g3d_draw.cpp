// Drawing of models: each material becomes a TEV set-up on the graphics processor; skinned
// vertices are computed on the CPU with the matrices of the evaluated skeleton.
#include <cmath>
#include <vector>

#include <xmmintrin.h>

#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d_data.h"

namespace nw4r {
namespace g3d {

namespace {

std::vector<Vec> s_pos, s_nrm;  // skinned vertices of the shape being drawn
bool s_flat = false;            // silhouette pass: one colour, no lighting, no texture
GXColor s_flatColor{0, 0, 0, 255};

void setFlatMaterial() {
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, s_flatColor);
    GXSetChanMatColor(GX_COLOR0A0, s_flatColor);
    GXSetNumIndStages(0);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetZCompLoc(GX_TRUE);
    GXSetDstAlpha(GX_FALSE, 0);
    GXSetCullMode(GX_CULL_NONE);
    GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, GXColor{0, 0, 0, 0});
}

// The texture a material samples (its own or the pattern animation's), null for none.
const ResTexData* matTexture(const ResMdlData& d, const MatState& st) {
    const ResTexData* t = st.texBound;
    if (!t) {
        const ResFileData* f = d.file;
        if (!f || st.tex < 0 || (size_t)st.tex >= f->texs.size()) return nullptr;
        t = f->texs[st.tex];
    }
    return t->Texels() ? t : nullptr;  // the first use decodes the picture (a broken one stops the game)
}

void setMaterial(const ResMatData& rm, const MatState& st, ScnRoot* root, const ResTexData* tex) {
    if (s_flat) {
        setFlatMaterial();
        return;
    }
    u32 mask = 0;
    GXColor amb{0, 0, 0, 255};
    if (root && rm.lit) root->LoadLightSet(0, &mask, &amb);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0, rm.lit ? GX_TRUE : GX_FALSE, GX_SRC_REG, GX_SRC_REG, mask, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, amb);
    GXColor mc = st.matColor;
    if (rm.tev != MATTEV_MAT) mc = GXColor{255, 255, 255, st.matColor.a};
    GXSetChanMatColor(GX_COLOR0A0, mc);
    GXSetNumIndStages(0);
    const bool textured = tex && rm.tev == MATTEV_MAT;
    if (textured) {
        GXTexObj to;
        GXInitTexObj(&to, const_cast<u8*>(tex->Texels()), tex->w, tex->h, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
        GXInitTexObjLOD(&to, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&to, GX_TEXMAP0);
        GXSetNumTexGens(1);
        if (st.srtOn) {  // texture coordinates scaled, turned about (0.5, 0.5) and moved
            const f32 a = st.srt.r * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
            Mtx m = {{st.srt.sx * c, -st.srt.sy * s, 0, 0}, {st.srt.sx * s, st.srt.sy * c, 0, 0}, {0, 0, 1, 0}};
            m[0][3] = 0.5f - (m[0][0] + m[0][1]) * 0.5f + st.srt.tx;
            m[1][3] = 0.5f - (m[1][0] + m[1][1]) * 0.5f + st.srt.ty;
            GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
            GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
        } else {
            GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        }
    } else {
        GXSetNumTexGens(0);
    }
    GXSetTevColor(GX_TEVREG0, st.reg[0]);
    GXSetTevColor(GX_TEVREG1, st.reg[1]);
    GXSetTevColor(GX_TEVREG2, st.reg[2]);
    GXSetTevKColor(GX_KCOLOR3, st.konst[3]);
    if (textured)
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    else
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    if (textured) {  // the texture times the lit material colour
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    } else {
        if (rm.tev == MATTEV_MAT)
            GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        else  // a colour register times the lighting
            GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, rm.tev == MATTEV_C0 ? GX_CC_C0 : GX_CC_C1, GX_CC_RASC, GX_CC_ZERO);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    }
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    u8 stages = 1;
    if (rm.falloff) {  // the fall-off colour added at half strength
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        GXSetTevDirect(GX_TEVSTAGE1);
        GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K3);
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_KONST, GX_CC_HALF, GX_CC_CPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        stages = 2;
    }
    GXSetNumTevStages(stages);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode((GXBlendMode)st.blendMode, (GXBlendFactor)st.blendSrc, (GXBlendFactor)st.blendDst, GX_LO_COPY);
    GXSetZMode(st.zCompare ? GX_TRUE : GX_FALSE, (GXCompare)st.zFunc, st.zUpdate ? GX_TRUE : GX_FALSE);
    GXSetZCompLoc(GX_TRUE);
    GXSetDstAlpha(st.dstAlphaOn ? GX_TRUE : GX_FALSE, st.dstAlpha);
    // glTF fronts run counter-clockwise on screen, the processor's clockwise: cull its fronts.
    GXSetCullMode(rm.doubleSided ? GX_CULL_NONE : GX_CULL_FRONT);
    Fog fog = root ? root->GetFog(0) : Fog();
    if (rm.fog && fog.IsValid() && fog.p->type != GX_FOG_NONE)
        GXSetFog((GXFogType)fog.p->type, fog.p->start, fog.p->end, fog.p->nearZ, fog.p->farZ, fog.p->color);
    else
        GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, GXColor{0, 0, 0, 0});
}

void vtxFormat(bool tex) {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    if (tex) GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    if (tex) GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void submit(const Shape& sh, const Vec* pos, const Vec* nrm, bool tex) {
    const bool uv = tex && !sh.uv.empty();
    const u32 n = (u32)sh.idx.size();
    for (u32 base = 0; base < n;) {
        const u32 cnt = std::min<u32>(n - base, 65535 / 3 * 3);
        // position, normal and texture coordinate of each index (zeros for a texture without them)
        static_assert(sizeof(Vec) == 3 * sizeof(f32));
        GXHostIndexedTriangles(GX_VTXFMT0, sh.idx.data() + base, (u16)cnt, reinterpret_cast<const f32*>(pos), reinterpret_cast<const f32*>(nrm),
                               uv ? sh.uv.data() : nullptr, tex && !uv, (u32)sh.pos.size());
        base += cnt;
    }
}

}  // namespace

void G3DState::SetFlatColor(const GXColor* color) {
    s_flat = color != nullptr;
    if (color) s_flatColor = *color;
}

void ScnMdlSimple::Draw(bool opa) {
    if (GXHostNoRender()) return;  // nothing is drawn: no vertex is skinned or submitted
    placeAll();  // nodes put off while nothing was drawn
    ScnRoot* root = GetDrawingScnRoot();
    const ResMdlData& d = *mdl_.p;
    Mtx cam;
    if (root) root->GetCurrentCamera().GetCameraMtx(cam);
    else PSMTXIdentity(cam);
    // each joint's skinning matrix by columns (the three rows in the low lanes), so a vertex's blend
    // and transform are a few vector operations with the same sums in the same order as by rows
    __m128 skin[256][4];
    bool skinReady = false;
    int fmt = -1;  // vertex format set: 0 without, 1 with texture coordinates
    for (const Shape& sh : d.shapes) {
        const ResMatData& rm = d.mats[sh.mat];
        if (rm.xlu == opa) continue;
        if (!IsNodeVisible(sh.node)) continue;
        const ResTexData* tex = rm.tev == MATTEV_MAT && !s_flat ? matTexture(d, mats_[sh.mat]) : nullptr;
        if (fmt != (tex ? 1 : 0)) fmt = tex ? 1 : 0, vtxFormat(tex != nullptr);
        setMaterial(rm, mats_[sh.mat], root, tex);
        if (!sh.skinned) {
            Mtx mv, nm;
            PSMTXConcat(cam, nodeWorld_[sh.node], mv);
            PSMTXInvXpose(mv, nm);
            GXLoadPosMtxImm(mv, GX_PNMTX0);
            GXLoadNrmMtxImm(nm, GX_PNMTX0);
            GXSetCurrentMtx(GX_PNMTX0);
            submit(sh, sh.pos.data(), sh.nrm.data(), tex != nullptr);
            continue;
        }
        if (!skinReady) {
            for (const ResNodeData& n : d.nodes) {
                Mtx m;
                if (n.hasInvBind) PSMTXConcat(nodeWorld_[n.id], n.invBind, m);
                else PSMTXCopy(nodeWorld_[n.id], m);
                for (int c = 0; c < 4; c++) skin[n.id][c] = _mm_setr_ps(m[0][c], m[1][c], m[2][c], 0.0f);
            }
            skinReady = true;
        }
        const size_t nv = sh.pos.size();
        s_pos.resize(nv);
        s_nrm.resize(nv);
        for (size_t v = 0; v < nv; v++) {
            // the weighted sum of the joints' matrices, then the position (with the translation) and
            // the normal (without), as by rows: ((m0 * x + m1 * y) + m2 * z) + m3
            __m128 c0 = _mm_setzero_ps(), c1 = c0, c2 = c0, c3 = c0;
            for (int k = 0; k < 4; k++) {
                const f32 w = sh.weights[v * 4 + k];
                if (w == 0.0f) continue;
                const __m128* s = skin[sh.joints[v * 4 + k]];
                const __m128 wv = _mm_set1_ps(w);
                c0 = _mm_add_ps(c0, _mm_mul_ps(s[0], wv));
                c1 = _mm_add_ps(c1, _mm_mul_ps(s[1], wv));
                c2 = _mm_add_ps(c2, _mm_mul_ps(s[2], wv));
                c3 = _mm_add_ps(c3, _mm_mul_ps(s[3], wv));
            }
            const Vec& p = sh.pos[v];
            const Vec& q = sh.nrm[v];
            alignas(16) f32 P[4], N[4];
            _mm_store_ps(P, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y))),
                                                  _mm_mul_ps(c2, _mm_set1_ps(p.z))),
                                       c3));
            _mm_store_ps(N, _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(q.x)), _mm_mul_ps(c1, _mm_set1_ps(q.y))),
                                       _mm_mul_ps(c2, _mm_set1_ps(q.z))));
            s_pos[v] = {P[0], P[1], P[2]};
            s_nrm[v] = {N[0], N[1], N[2]};
            const f32 l2 = PSVECSquareMag(&s_nrm[v]);
            if (l2 > 0.0f) PSVECScale(&s_nrm[v], &s_nrm[v], 1.0f / std::sqrt(l2));
        }
        Mtx nm;
        PSMTXInvXpose(cam, nm);
        GXLoadPosMtxImm(cam, GX_PNMTX0);
        GXLoadNrmMtxImm(nm, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        submit(sh, s_pos.data(), s_nrm.data(), tex != nullptr);
    }
}

}  // namespace g3d
}  // namespace nw4r
