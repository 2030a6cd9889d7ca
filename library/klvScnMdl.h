// The game's scene model: the 3D library's model with an alpha id for the outline pass, a
// fall-off colour (curves or fades) and two skin colours.
#pragma once
#include "platform/nw4r/g3d/g3d.h"
#include "platform/types.h"

struct _PDISP;

namespace nw4r {
namespace g3d {

class KlvScnMdl : public ScnMdl {
public:
    enum : u32 { FO_CURVE = 0x1, FO_FADE = 0x2, FO_LOOP = 0x4, FO_WRAPPED = 0x8, FO_DONE = 0x10 };
    // As ScnMdl::Construct, with this class; views clamped to 1-16; null allocator: size only.
    static KlvScnMdl* Construct(MEMAllocator* a, u32* size, ResMdl mdl, u32 bufferOption, int nView, void* owner);
    KlvScnMdl(MEMAllocator* a, ResMdl mdl, Mtx* nodeWorld, MatState* mats);
    ~KlvScnMdl() override {}

    _PDISP* GetPDISP() const { return owner_; }
    void SetParent(KlvScnMdl* p) { parent_ = p; }
    KlvScnMdl* GetParent() const { return parent_; }
    void SetAlphaID(u8 id) { alphaId_ = id; }
    u8 GetAlphaID() const { return alphaId_; }
    void EnableEdgeColor2() { edge_ |= 0x1; }
    void DisableEdgeColor2() { edge_ &= ~0x1u; }
    bool IsEnableEdgeColor2() const { return (edge_ & 0x1) != 0; }
    void EnableEdgeHide() { edge_ |= 0x2; }
    void DisableEdgeHide() { edge_ &= ~0x2u; }
    bool IsEnableEdgeHide() const { return (edge_ & 0x2) != 0; }
    void SetMantIdx(s8 i) { mant_ = i; }
    s8 GetMantIdx() const { return mant_; }
    void DisableFalloff() { falloffOn_ = 0; }
    bool IsEnableFalloff() const { return falloffOn_ != 0; }
    bool IsEnableSkinColor() const { return skinOn_ != 0; }
    u32 GetSkinColor1() const { return skin1_; }
    u32 GetSkinColor2() const { return skin2_; }
    const char* GetSkinMaterialName() const { return skinMat_; }
    const char* GetNailMaterialName() const { return nailMat_; }
    void SetSkinColor(u32 c1, u32 c2, const char* skinMat, const char* nailMat);

    // Fall-off curve data (big-endian, fixed up in place on the first PlayFalloff); size is the
    // block's length: data whose offsets or counts leave it, whose tables overlap the header or each
    // other, with a key frame that is no finite number, or marked fixed up by anyone but this library,
    // is refused.
    void SetFalloffData(void* data, u32 size);
    // The block at data is no longer the one this library fixed up (freed or loaded again).
    static void ForgetFalloffData(const void* data);
    void PlayFalloff(const char* name, bool loop);
    void SetFalloff(u32 argb, float duration);
    void UpdateFalloff(float seconds);
    void SetRegColor(GXColor* out);
    u32 GetFalloffState() const { return state_; }
    const f32* GetFalloffColor() const { return col_; }

private:
    bool fixFalloffData();
    void evalCurve(f32 x);
    _PDISP* owner_ = nullptr;
    KlvScnMdl* parent_ = nullptr;
    u8 alphaId_ = 0;
    u32 edge_ = 0;
    s8 mant_ = -1;
    u8 falloffOn_ = 1;
    u8 skinOn_ = 0;
    u32 state_ = 0;
    u8* data_ = nullptr;
    u32 dataSize_ = 0;
    f32 col_[4] = {0, 0, 0, 255};
    f32 fadeFrom_[4] = {0, 0, 0, 0};
    f32 fadeTo_[4] = {0, 0, 0, 0};
    f32 time_ = 0;
    f32 length_ = 0;
    const u8* curve_ = nullptr;
    u32 skin1_ = 0, skin2_ = 0;
    const char* skinMat_ = nullptr;
    const char* nailMat_ = nullptr;
};

}  // namespace g3d
}  // namespace nw4r
