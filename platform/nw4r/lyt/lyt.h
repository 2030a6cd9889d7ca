// The 2D layout library stand-in: layout archives of our own format (FORMAT.md), reached through an
// archive accessor with a root directory; a layout is a list of panes (null panes that only carry a
// transform, rectangles with four corner colours, pictures with a texture of the archive), each
// placed under an earlier pane; a layout animation moves, turns, scales, fades and shows or hides
// panes by name over its frames. Drawing goes through the graphics stand-in in the layout's own
// space (origin at the centre, y up); the caller sets the projection.
#pragma once
#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/lyt/lyt_data.h"
#include "platform/nw4r/ut/ut_rect.h"
#include "platform/types.h"

namespace nw4r {
namespace lyt {

// Resource types: the first word of the resource must be the type.
enum : u32 { RES_TYPE_LAYOUT = KLYT_MAGIC, RES_TYPE_ANIMATION = KLAN_MAGIC, RES_TYPE_TEXTURE = KLTX_MAGIC };

class ArcResourceAccessor {
public:
    // False, with nothing attached, when the bytes are not a valid archive; LastError says why.
    // The archive stays the caller's and must outlive the accessor's use.
    bool Attach(const void* archive, u32 size, const char* rootDirectory);
    void Detach();
    bool IsAttached() const { return arc_ != nullptr; }
    // The resource "<root>/<name>" whose first word is `type` (its size in *size); null when
    // missing or of another type.
    void* GetResource(u32 type, const char* name, u32* size = nullptr) const;
    const char* LastError() const { return error_; }

private:
    const u8* arc_ = nullptr;
    u32 size_ = 0;
    char root_[LYT_PATH_LEN] = "";
    char error_[96] = "";
};

struct DrawInfo {
    Mtx viewMtx;
    DrawInfo() { PSMTXIdentity(viewMtx); }
    void SetViewMtx(const Mtx m) { PSMTXCopy(m, viewMtx); }
    const Mtx& GetViewMtx() const { return viewMtx; }
};

class Layout;

class Pane {
public:
    const char* GetName() const { return name_; }
    u8 GetKind() const { return kind_; }
    bool IsVisible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    u8 GetAlpha() const { return alpha_; }
    void SetAlpha(u8 a) { alpha_ = a; }
    f32 GetTranslateX() const { return trans_[0]; }
    f32 GetTranslateY() const { return trans_[1]; }
    void SetTranslate(f32 x, f32 y) { trans_[0] = x, trans_[1] = y; }
    f32 GetRotate() const { return rotate_; }
    void SetRotate(f32 deg) { rotate_ = deg; }
    f32 GetScaleX() const { return scale_[0]; }
    f32 GetScaleY() const { return scale_[1]; }
    void SetScale(f32 x, f32 y) { scale_[0] = x, scale_[1] = y; }
    f32 GetWidth() const { return size_[0]; }
    f32 GetHeight() const { return size_[1]; }
    u32 GetVtxColor(int corner) const { return colour_[corner & 3]; }
    bool HasTexture() const { return hasTex_; }
    Pane* GetParent() const { return parent_; }
    // Set by Layout::CalculateMtx: the pane's matrix in layout space, its alpha with its parents'
    // (0..255) and whether it and every parent are shown.
    const Mtx& GetGlobalMtx() const { return global_; }
    u8 GetGlobalAlpha() const { return globalAlpha_; }
    bool IsGlobalVisible() const { return globalVisible_; }

private:
    friend class Layout;
    friend class AnimTransform;
    char name_[LYT_PANE_NAME_LEN] = "";
    u8 kind_ = PANE_NULL;
    bool visible_ = true, globalVisible_ = true, hasTex_ = false;
    u8 alpha_ = 255, globalAlpha_ = 255;
    f32 trans_[2] = {}, rotate_ = 0.0f, scale_[2] = {1.0f, 1.0f}, size_[2] = {};
    u32 colour_[4] = {};
    f32 texCoord_[4] = {};
    GXTexObj tex_{};
    Pane* parent_ = nullptr;
    Mtx global_;
};

// One layout animation: tracks bound to the panes of the layout that created it, found by name
// (a track naming a pane the layout lacks is left out).
class AnimTransform {
public:
    void SetFrame(f32 frame) { frame_ = frame; }
    f32 GetFrame() const { return frame_; }
    u16 GetFrameSize() const { return frames_; }

private:
    friend class Layout;
    struct Track {
        Pane* pane;
        u8 target;
        u16 keys;
        const AnimKey* key;
    };
    f32 frame_ = 0.0f;
    u16 frames_ = 0;
    u16 trackNum_ = 0;
    Track* track_ = nullptr;
    AnimTransform* next_ = nullptr;  // the layout's list of what it created
    void Apply() const;
};

class Layout {
public:
    static constexpr int MAX_BOUND = 4;
    Layout() = default;
    ~Layout();
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    // Builds the panes from a KLYT resource of `size` bytes; pictures take their textures from the
    // accessor (a missing one leaves the picture untextured). False, with nothing built, when the
    // bytes are not a valid layout; LastError says why.
    bool Build(const void* buf, u32 size, const ArcResourceAccessor* acc);
    // A new animation of this layout from a KLAN resource; null when the bytes are not valid.
    AnimTransform* CreateAnimTransform(const void* buf, u32 size, const ArcResourceAccessor* acc);
    // Up to MAX_BOUND animations are applied by Animate, in binding order; false when full.
    bool BindAnimation(AnimTransform* anim);
    void UnbindAnimation(AnimTransform* anim);
    // The bound animations at their frames set the panes' transforms, alpha and visibility.
    void Animate(u32 option = 0);
    void CalculateMtx(const DrawInfo& info);
    // Draws the shown rectangles and pictures in pane order with the view matrix of `info`.
    void Draw(const DrawInfo& info) const;
    // The layout's rectangle, centred on its origin.
    ut::Rect GetLayoutRect() const;
    int GetPaneNum() const { return paneNum_; }
    Pane* GetPane(int i) const { return i >= 0 && i < paneNum_ ? &pane_[i] : nullptr; }
    Pane* FindPaneByName(const char* name) const;
    const char* LastError() const { return error_; }

private:
    Pane* pane_ = nullptr;
    int paneNum_ = 0;
    f32 width_ = 0.0f, height_ = 0.0f;
    AnimTransform* created_ = nullptr;
    AnimTransform* bound_[MAX_BOUND] = {};
    char error_[96] = "";
    void Clear();
};

}  // namespace lyt
}  // namespace nw4r
