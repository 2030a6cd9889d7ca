// The game's scene model: construction, fall-off curves and fades, skin colours.
#include "library/klvScnMdl.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "library/HashStrTbl.h"
#include "library/wii_debug.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace nw4r {
namespace g3d {

namespace {
// Fall-off block: byte 5 fixed-up flag, count at 8, name table at 12, curves at 16 (28 bytes each).
constexpr u32 FO_HEAD = 20, FO_CURVE_SIZE = 28, FO_KEY_SIZE = 12;

f32 key_f(const u8* k, int i) { return get_be_f32(k + 4 * i); }
}  // namespace

KlvScnMdl::KlvScnMdl(MEMAllocator* a, ResMdl mdl, Mtx* nodeWorld, MatState* mats) : ScnMdl(a, mdl, nodeWorld, mats) {}

KlvScnMdl* KlvScnMdl::Construct(MEMAllocator* a, u32* size, ResMdl mdl, u32, int nView, void* owner) {
    if (nView < 1) nView = 1;
    if (nView > 16) nView = 16;
    KlvScnMdl* m = constructModel<KlvScnMdl>(a, size, mdl, nView);
    if (m) m->owner_ = static_cast<_PDISP*>(owner);
    return m;
}

void KlvScnMdl::SetSkinColor(u32 c1, u32 c2, const char* skinMat, const char* nailMat) {
    skin1_ = c1;
    skin2_ = c2;
    skinMat_ = skinMat;
    nailMat_ = nailMat;
    skinOn_ = 1;
}

void KlvScnMdl::SetFalloffData(void* data, u32 size) {
    data_ = static_cast<u8*>(data);
    dataSize_ = size;
}

namespace {
// Blocks this library fixed up: the block's own fixed-up byte is believed only for these, since a
// file may carry any byte there.
struct FixedBlock {
    const u8* data;
    u32 size;
};
std::vector<FixedBlock>& fixed_blocks() {
    static std::vector<FixedBlock> v;
    return v;
}
bool fixed_here(const u8* b, u32 size) {
    for (const FixedBlock& f : fixed_blocks())
        if (f.data == b && f.size == size) return true;
    return false;
}
}  // namespace

void KlvScnMdl::ForgetFalloffData(const void* data) {
    auto& v = fixed_blocks();
    for (size_t i = 0; i < v.size();)
        if (v[i].data == data) v.erase(v.begin() + std::ptrdiff_t(i));
        else i++;
}

// Offsets to addresses, once; every offset, count and key is checked against the block first.
bool KlvScnMdl::fixFalloffData() {
    u8* b = data_;
    const u32 size = dataSize_;
    if (size < FO_HEAD) return false;
    if (b[5] != 0) return fixed_here(b, size);
    const u32 n = get_be32(b + 8), tbl = get_be32(b + 12), arr = get_be32(b + 16);
    // Neither the name table nor the curves may overlap the header the fix-up rewrites, nor each
    // other: the name table is confined to the bytes before or after the curves.
    if (tbl < FO_HEAD || tbl >= size || arr < FO_HEAD || arr > size || n > (size - arr) / FO_CURVE_SIZE) return false;
    const u32 arr_end = arr + n * FO_CURVE_SIZE;
    if (tbl >= arr && tbl < arr_end) return false;
    const u32 tbl_size = tbl < arr ? arr - tbl : size - tbl;
    for (u32 i = 0; i < n; i++) {
        const u8* c = b + arr + i * FO_CURVE_SIZE;
        for (int ch = 0; ch < 3; ch++) {
            const s32 cnt = (s32)get_be32(c + 4 + ch * 8);
            const u32 off = get_be32(c + 8 + ch * 8);
            if (cnt < 0) return false;
            if (cnt > 0 && (off > size || (u32)cnt > (size - off) / FO_KEY_SIZE)) return false;
            // A key frame that is not a finite number has no place on the curve's time line.
            for (s32 k = 0; k < cnt; k++)
                if (!std::isfinite(key_f(b + off + (u32)k * FO_KEY_SIZE, 0))) return false;
        }
    }
    for (u32 i = 0; i < n; i++) {
        u8* c = b + arr + i * FO_CURVE_SIZE;
        for (int ch = 0; ch < 3; ch++)
            if ((s32)get_be32(c + 4 + ch * 8) > 0) put_be32(c + 8 + ch * 8, klvAddr(b + get_be32(c + 8 + ch * 8)));
    }
    HashStrTbl_LocationFix(reinterpret_cast<HashStrTblHeader*>(b + tbl), false, tbl_size);
    put_be32(b + 12, klvAddr(b + tbl));
    put_be32(b + 16, klvAddr(b + arr));
    b[5] = 1;
    ForgetFalloffData(b);
    fixed_blocks().push_back({b, size});
    return true;
}

void KlvScnMdl::PlayFalloff(const char* name, bool loop) {
    if (!data_) {
        cprintf("*** KlvScnMdl FalloffData is NULL ***\n");
        return;
    }
    if (!fixFalloffData()) {
        cprintf("*** KlvScnMdl FalloffData is broken ***\n");
        data_ = nullptr;
        return;
    }
    long idx = -1;
    const auto* tbl = klvPtr<const HashStrTblHeader>(get_be32(data_ + 12));
    if (!HashStrTbl_Serch(tbl, name, &idx) || idx < 0 || (u32)idx >= get_be32(data_ + 8)) {
        cprintf("*** KlvScnMdl::PlayFalloff %s not found ***\n", name ? name : "");
        return;
    }
    curve_ = klvPtr<const u8>(get_be32(data_ + 16)) + (u32)idx * FO_CURVE_SIZE;
    time_ = 0.0f;
    length_ = (f32)(s32)get_be32(curve_);
    evalCurve(0.0f);
    col_[3] = 255.0f;
    state_ = loop ? (FO_CURVE | FO_LOOP) : FO_CURVE;
}

// Cubic Hermite between the keys around x, per channel; a channel without keys is a constant.
void KlvScnMdl::evalCurve(f32 x) {
    for (int ch = 0; ch < 3; ch++) {
        const s32 cnt = (s32)get_be32(curve_ + 4 + ch * 8);
        if (cnt <= 0) {
            col_[ch] = get_be_f32(curve_ + 8 + ch * 8);
            continue;
        }
        const u8* keys = klvPtr<const u8>(get_be32(curve_ + 8 + ch * 8));
        auto key = [&](s32 k) { return keys + k * FO_KEY_SIZE; };
        const f32 f0 = key_f(key(0), 0), fl = key_f(key(cnt - 1), 0);
        if (x <= f0 || cnt == 1) {
            col_[ch] = key_f(key(0), 1);
            continue;
        }
        if (x >= fl) {
            col_[ch] = key_f(key(cnt - 1), 1);
            continue;
        }
        // f0 < x < fl here, so the ratio lies in (0, 1); clamped before it becomes an index.
        f32 r = (x - f0) / (fl - f0) * (f32)cnt;
        if (!(r >= 0.0f)) r = 0.0f;
        if (r > (f32)(cnt - 2)) r = (f32)(cnt - 2);
        s32 k = (s32)r;
        if (k < 0) k = 0;
        while (k > 0 && key_f(key(k), 0) > x) k--;
        while (k < cnt - 2 && key_f(key(k + 1), 0) <= x) k++;
        const u8* a = key(k);
        const u8* b = key(k + 1);
        const f32 fa = key_f(a, 0), fb = key_f(b, 0);
        if (x == fa) {
            col_[ch] = key_f(a, 1);
            continue;
        }
        const f32 d = fb - fa, t = (x - fa) / d, t2 = t * t, t3 = t2 * t;
        col_[ch] = key_f(a, 1) * (2 * t3 - 3 * t2 + 1) + key_f(b, 1) * (3 * t2 - 2 * t3) + key_f(a, 2) * d * (t3 - 2 * t2 + t) +
                   key_f(b, 2) * d * (t3 - t2);
    }
}

void KlvScnMdl::SetFalloff(u32 c, float duration) {
    time_ = 0.0f;
    length_ = duration;
    state_ = FO_FADE;
    std::memcpy(fadeFrom_, col_, sizeof col_);
    fadeTo_[0] = (f32)((c >> 16) & 0xFF);
    fadeTo_[1] = (f32)((c >> 8) & 0xFF);
    fadeTo_[2] = (f32)(c & 0xFF);
    fadeTo_[3] = (f32)(c >> 24);
}

void KlvScnMdl::UpdateFalloff(float sec) {
    if (state_ & FO_CURVE) {
        if (!(state_ & FO_DONE)) {
            time_ += 30.0f * sec;
            if (time_ >= length_) {
                if (state_ & FO_LOOP) {
                    state_ |= FO_WRAPPED;
                    time_ -= length_;
                } else {
                    state_ = FO_DONE;
                    time_ = length_;
                }
            }
        }
        if (curve_) evalCurve(time_);
        return;
    }
    if (state_ & FO_FADE) {
        time_ += sec;
        if (time_ >= length_) {
            time_ = length_;
            state_ = FO_DONE;
        }
        const f32 r = length_ > 0.0f ? time_ / length_ : 1.0f;
        for (int i = 0; i < 4; i++) col_[i] = fadeFrom_[i] + (fadeTo_[i] - fadeFrom_[i]) * r;
    }
}

void KlvScnMdl::SetRegColor(GXColor* out) {
    for (f32& c : col_) {
        if (!(c >= 0.0f)) c = 0.0f;
        if (c > 255.0f) c = 255.0f;
    }
    *out = GXColor{(u8)col_[0], (u8)col_[1], (u8)col_[2], (u8)col_[3]};
}

}  // namespace g3d
}  // namespace nw4r
