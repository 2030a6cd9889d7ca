// The layout library stand-in: archive accessor, layouts, layout animations and their drawing.
#include "platform/nw4r/lyt/lyt.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/gx/gx_host.h"

namespace nw4r {
namespace lyt {

namespace {

// Reads big-endian layout data in place, checks it, and turns it into panes that can be animated
// and drawn. An archive accessor finds resources by path, and Build makes the pane array from one
// and points pictures at texture bytes inside the archive. CreateAnimTransform ties tracks to
// those panes by name. For a frame, Animate writes the panes' local values, CalculateMtx derives
// the global matrix, alpha and visibility from them, and Draw reads only those global results, so
// the three run in that order. Loaders report a failure by leaving a message in their object's
// error buffer.
void fail(char* error, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(error, 96, fmt, ap);
    va_end(ap);
}

// The search stops after n bytes, so a field without a zero is found out here, before strcmp,
// strlen or a %s could run past its end.
bool terminated(const char* s, size_t n) { return std::memchr(s, 0, n) != nullptr; }

// A range of `n` records of `each` bytes at `at` lies inside `size` bytes.
bool inside(u32 at, u32 n, u32 each, u32 size) { return at <= size && u64(n) * each <= u64(size - at); }

bool finite(f32 v) { return std::isfinite(v); }

// The graphics texture formats a picture may use.
bool known_format(u32 f) {
    // The palette formats are absent, as nothing here loads a palette. A picture whose texture has
    // a format outside this list makes the whole Build fail.
    return f == GX_TF_I4 || f == GX_TF_I8 || f == GX_TF_IA4 || f == GX_TF_IA8 || f == GX_TF_RGB565 || f == GX_TF_RGB5A3 ||
           f == GX_TF_RGBA8;
}

GXColor colour_of(u32 rgba, u8 alpha) {
    // Scales the colour's own alpha by the pane's, rounding down. For 0xFF8040C0 and alpha 128
    // this is 192 * 128 / 255 = 96, while red, green and blue pass through unchanged.
    const u32 a = (rgba & 0xFF) * alpha / 255;
    return GXColor{u8(rgba >> 24), u8(rgba >> 16), u8(rgba >> 8), u8(a)};
}

}  // namespace

// ---- Archive accessor -------------------------------------------------------------------------

bool ArcResourceAccessor::Attach(const void* archive, u32 size, const char* rootDirectory) {
    // Detaching first and setting arc_ only after the last check means a failed call leaves
    // nothing attached, even if an archive was attached before.
    Detach();
    const u8* p = static_cast<const u8*>(archive);
    // fail returns nothing, so the comma operator is what makes the statement both record the
    // message and return false. The loaders below use the same form.
    if (p == nullptr || size < sizeof(ArchiveHeader)) return fail(error_, "archive smaller than its header"), false;
    const auto* h = reinterpret_cast<const ArchiveHeader*>(p);
    if (h->magic.get() != KLYA_MAGIC) return fail(error_, "not a layout archive"), false;
    if (h->version.get() != LYT_FORMAT_VERSION) return fail(error_, "archive version %u", unsigned(h->version.get())), false;
    const u32 fileSize = h->fileSize.get();
    // From here on the bounds are those of fileSize, not of the block, so a block may be longer
    // than the archive it holds.
    if (fileSize < sizeof(ArchiveHeader) || fileSize > size) return fail(error_, "archive size 0x%x leaves the block", fileSize), false;
    const u32 n = h->count.get(), at = h->entryOffset.get();
    // A count of zero passes: an empty archive attaches, and lookups in it find nothing.
    if (at < sizeof(ArchiveHeader) || !inside(at, n, sizeof(ArchiveEntry), fileSize))
        return fail(error_, "archive entries leave the file"), false;
    const auto* e = reinterpret_cast<const ArchiveEntry*>(p + at);
    for (u32 i = 0; i < n; i++) {
        if (!terminated(e[i].path, LYT_PATH_LEN)) return fail(error_, "entry %u: path not terminated", i), false;
        if (!inside(e[i].offset.get(), e[i].size.get(), 1, fileSize)) return fail(error_, "entry %s leaves the file", e[i].path), false;
    }
    const char* root = rootDirectory != nullptr ? rootDirectory : "";
    // The extra 1 leaves room for the slash that GetResource puts after the root, and the limit
    // also guarantees that the strcpy below fits root_.
    if (std::strlen(root) + 1 >= LYT_PATH_LEN) return fail(error_, "root directory too long"), false;
    std::strcpy(root_, root);
    arc_ = p;
    size_ = fileSize;
    error_[0] = 0;
    return true;
}

// Leaves error_ alone, so the last message can still be read afterwards.
void ArcResourceAccessor::Detach() {
    arc_ = nullptr;
    size_ = 0;
    root_[0] = 0;
}

void* ArcResourceAccessor::GetResource(u32 type, const char* name, u32* size) const {
    if (size != nullptr) *size = 0;
    if (arc_ == nullptr || name == nullptr) return nullptr;
    char path[2 * LYT_PATH_LEN];
    // A name too long for the buffer is cut, but the result is then longer than a stored path can
    // be, since those end within LYT_PATH_LEN. It simply matches nothing.
    std::snprintf(path, sizeof path, "%s/%s", root_, name);
    const auto* h = reinterpret_cast<const ArchiveHeader*>(arc_);
    const auto* e = reinterpret_cast<const ArchiveEntry*>(arc_ + h->entryOffset.get());
    for (u32 i = 0, n = h->count.get(); i < n; i++) {
        if (std::strcmp(e[i].path, path) != 0) continue;
        const u32 at = e[i].offset.get(), len = e[i].size.get();
        // The length test must come before the read of the four-byte type word. The first entry
        // with the path decides: a wrong type ends the search with null and *size still 0.
        if (len < 4 || get_be32(arc_ + at) != type) return nullptr;
        if (size != nullptr) *size = len;
        // The pointer leads into the attached archive itself, with no copy, so it is good only as
        // long as the caller keeps those bytes.
        return const_cast<u8*>(arc_ + at);
    }
    return nullptr;
}

// ---- Animation --------------------------------------------------------------------------------

namespace {

// Needs n >= 1 and keys in frame order, both checked by CreateAnimTransform. Frames outside the
// keys hold the first or last value. With keys (0, 10) and (10, 30), frame 4 gives 10 + 20 * 4 /
// 10 = 18, or 10 when stepping.
f32 key_value(const AnimKey* k, u16 n, f32 frame, bool step) {
    if (frame <= k[0].frame.get()) return k[0].value.get();
    for (u16 i = 1; i < n; i++) {
        const f32 f1 = k[i].frame.get();
        // Moving on at equality makes a key's value take effect exactly on its frame. Of two later
        // keys sharing a frame, the second wins there, which allows a sudden jump.
        if (frame >= f1) continue;
        const f32 f0 = k[i - 1].frame.get(), v0 = k[i - 1].value.get(), v1 = k[i].value.get();
        if (step || f1 <= f0) return v0;
        return v0 + (v1 - v0) * (frame - f0) / (f1 - f0);
    }
    return k[n - 1].value.get();
}

// Clamps before the cast, since converting an out-of-range float to u8 is undefined, and rounds to
// nearest: 127.5 becomes 128.
u8 to_alpha(f32 v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : u8(v + 0.5f); }

}  // namespace

void AnimTransform::Apply() const {
    for (u16 i = 0; i < trackNum_; i++) {
        const Track& t = track_[i];
        // Visibility is stepped because a blend from 0 to 1 would be nonzero, and so count as
        // shown, right after the first key.
        const f32 v = key_value(t.key, t.keys, frame_, t.target == ANIM_VISIBLE);
        switch (t.target) {
        case ANIM_TRANS_X: t.pane->trans_[0] = v; break;
        case ANIM_TRANS_Y: t.pane->trans_[1] = v; break;
        case ANIM_ROTATE: t.pane->rotate_ = v; break;
        case ANIM_SCALE_X: t.pane->scale_[0] = v; break;
        case ANIM_SCALE_Y: t.pane->scale_[1] = v; break;
        case ANIM_ALPHA: t.pane->alpha_ = to_alpha(v); break;
        case ANIM_VISIBLE: t.pane->visible_ = v != 0.0f; break;
        default: break;
        }
    }
}

// ---- Layout -----------------------------------------------------------------------------------

Layout::~Layout() { Clear(); }

// Frees through created_, the owning list; bound_ only borrows from it and is just reset.
// Animation pointers handed out earlier, and pane pointers, are dead after this.
void Layout::Clear() {
    while (created_ != nullptr) {
        AnimTransform* next = created_->next_;
        delete[] created_->track_;
        delete created_;
        created_ = next;
    }
    for (AnimTransform*& b : bound_) b = nullptr;
    delete[] pane_;
    pane_ = nullptr;
    paneNum_ = 0;
    width_ = height_ = 0.0f;
}

// Works in two passes: the records are all checked before anything is allocated, then copied into
// panes. Calling it again discards the former panes and the animations created for them, even if
// the new data is refused.
bool Layout::Build(const void* buf, u32 size, const ArcResourceAccessor* acc) {
    Clear();
    const u8* p = static_cast<const u8*>(buf);
    if (p == nullptr || size < sizeof(LayoutHeader)) return fail(error_, "layout smaller than its header"), false;
    const auto* h = reinterpret_cast<const LayoutHeader*>(p);
    if (h->magic.get() != KLYT_MAGIC) return fail(error_, "not a layout"), false;
    if (h->version.get() != LYT_FORMAT_VERSION) return fail(error_, "layout version %u", unsigned(h->version.get())), false;
    const u32 fileSize = h->fileSize.get();
    if (fileSize < sizeof(LayoutHeader) || fileSize > size) return fail(error_, "layout size 0x%x leaves the block", fileSize), false;
    const u32 n = h->count.get(), at = h->paneOffset.get();
    // Unlike an archive, a layout must have at least one record.
    if (n == 0 || at < sizeof(LayoutHeader) || !inside(at, n, sizeof(PaneData), fileSize))
        return fail(error_, "panes leave the file"), false;
    const f32 w = h->width.get(), hh = h->height.get();
    if (!finite(w) || !finite(hh) || w <= 0.0f || hh <= 0.0f) return fail(error_, "layout size"), false;
    const auto* d = reinterpret_cast<const PaneData*>(p + at);
    for (u32 i = 0; i < n; i++) {
        const PaneData& s = d[i];
        if (!terminated(s.name, LYT_PANE_NAME_LEN) || !terminated(s.texture, LYT_TEX_NAME_LEN))
            return fail(error_, "pane %u: name not terminated", i), false;
        if (s.kind >= PANE_KIND_NUM) return fail(error_, "pane %s: kind %u", s.name, unsigned(s.kind)), false;
        // A parent must have a lower index, so pane 3 may name only 0, 1 or 2. This rules out
        // cycles and lets CalculateMtx finish in one forward pass.
        if (s.parent != LYT_NO_PARENT && s.parent >= i) return fail(error_, "pane %s: parent %u not before it", s.name, unsigned(s.parent)), false;
        const f32 v[] = {s.trans[0].get(), s.trans[1].get(), s.rotate.get(), s.scale[0].get(), s.scale[1].get(),
                         s.size[0].get(), s.size[1].get(), s.texCoord[0].get(), s.texCoord[1].get(), s.texCoord[2].get(),
                         s.texCoord[3].get()};
        for (f32 x : v)
            if (!finite(x)) return fail(error_, "pane %s: a number is not finite", s.name), false;
        if (s.size[0].get() < 0.0f || s.size[1].get() < 0.0f) return fail(error_, "pane %s: negative size", s.name), false;
    }
    // The array keeps its size until Clear, so the parent pointers set below and the pane pointers
    // held by animation tracks stay valid.
    pane_ = new Pane[n];
    paneNum_ = int(n);
    width_ = w;
    height_ = hh;
    for (u32 i = 0; i < n; i++) {
        const PaneData& s = d[i];
        Pane& q = pane_[i];
        std::memcpy(q.name_, s.name, LYT_PANE_NAME_LEN);
        q.kind_ = s.kind;
        q.visible_ = (s.flags & PANE_FLAG_VISIBLE) != 0;
        q.alpha_ = s.alpha;
        q.parent_ = s.parent == LYT_NO_PARENT ? nullptr : &pane_[s.parent];
        for (int k = 0; k < 2; k++) {
            q.trans_[k] = s.trans[k].get();
            q.scale_[k] = s.scale[k].get();
            q.size_[k] = s.size[k].get();
        }
        q.rotate_ = s.rotate.get();
        for (int k = 0; k < 4; k++) {
            q.colour_[k] = s.colour[k].get();
            q.texCoord_[k] = s.texCoord[k].get();
        }
        PSMTXIdentity(q.global_);
        // A picture without a texture name, an accessor or a matching resource stays untextured
        // and is drawn in its corner colours. A texture that is found but malformed fails the
        // Build instead.
        if (s.kind != PANE_PICTURE || s.texture[0] == 0 || acc == nullptr) continue;
        u32 len = 0;
        const u8* t = static_cast<const u8*>(acc->GetResource(RES_TYPE_TEXTURE, s.texture, &len));
        if (t == nullptr || len < sizeof(TextureHeader)) continue;
        const auto* th = reinterpret_cast<const TextureHeader*>(t);
        const u32 fmt = th->format.get(), tw = th->width.get(), tht = th->height.get();
        const u32 off = th->dataOffset.get(), dsz = th->dataSize.get();
        // The side limits are tested before the casts to u16 in the size call. The data must lie
        // inside the resource, start at a multiple of 32 from its beginning, and be at least as
        // long as the format and sides require.
        if (th->version.get() != LYT_FORMAT_VERSION || !known_format(fmt) || tw == 0 || tht == 0 || tw > LYT_MAX_SIDE ||
            tht > LYT_MAX_SIDE || off % 32 != 0 || !inside(off, dsz, 1, len) ||
            dsz < GXGetTexBufferSize(u16(tw), u16(tht), fmt, GX_FALSE, 0)) {
            // By now panes exist, so they must be freed to keep the promise that a failure leaves
            // nothing built. The message still works because its names come from the input bytes,
            // not from the panes.
            Clear();
            return fail(error_, "texture %s of pane %s is not valid", s.texture, s.name), false;
        }
        // The texture object is given a pointer into the archive, so the archive must outlive the
        // drawing of this layout.
        GXInitTexObj(&q.tex_, const_cast<u8*>(t + off), u16(tw), u16(tht), GXTexFmt(fmt), GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&q.tex_, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        q.hasTex_ = true;
    }
    error_[0] = 0;
    return true;
}

// Tracks are all checked, including those whose pane is not in this layout, and the matching ones
// are counted to size the array. The layout owns the result, which does nothing until it is passed
// to BindAnimation.
AnimTransform* Layout::CreateAnimTransform(const void* buf, u32 size, const ArcResourceAccessor*) {
    const u8* p = static_cast<const u8*>(buf);
    if (p == nullptr || size < sizeof(AnimHeader)) return fail(error_, "animation smaller than its header"), nullptr;
    const auto* h = reinterpret_cast<const AnimHeader*>(p);
    if (h->magic.get() != KLAN_MAGIC) return fail(error_, "not a layout animation"), nullptr;
    if (h->version.get() != LYT_FORMAT_VERSION) return fail(error_, "animation version %u", unsigned(h->version.get())), nullptr;
    const u32 fileSize = h->fileSize.get();
    if (fileSize < sizeof(AnimHeader) || fileSize > size) return fail(error_, "animation size 0x%x leaves the block", fileSize), nullptr;
    const u32 n = h->count.get(), at = h->trackOffset.get();
    if (at < sizeof(AnimHeader) || !inside(at, n, sizeof(AnimTrack), fileSize)) return fail(error_, "tracks leave the file"), nullptr;
    const auto* t = reinterpret_cast<const AnimTrack*>(p + at);
    u32 bound = 0;
    for (u32 i = 0; i < n; i++) {
        if (!terminated(t[i].pane, LYT_PANE_NAME_LEN)) return fail(error_, "track %u: pane name not terminated", i), nullptr;
        if (t[i].target >= ANIM_TARGET_NUM) return fail(error_, "track %u: target %u", i, unsigned(t[i].target)), nullptr;
        const u32 keys = t[i].keyCount.get(), ko = t[i].keyOffset.get();
        // Keys are later read in place as AnimKey records, hence the multiple of 4. At least one
        // is required because key_value reads the first without looking at the count.
        if (keys == 0 || ko % 4 != 0 || !inside(ko, keys, sizeof(AnimKey), fileSize)) return fail(error_, "track %u: keys leave the file", i), nullptr;
        const auto* k = reinterpret_cast<const AnimKey*>(p + ko);
        for (u32 j = 0; j < keys; j++) {
            if (!finite(k[j].frame.get()) || !finite(k[j].value.get())) return fail(error_, "track %u: a key is not finite", i), nullptr;
            // Equal neighbouring frames are allowed; only a step backwards is refused.
            if (j > 0 && k[j].frame.get() < k[j - 1].frame.get()) return fail(error_, "track %u: keys out of order", i), nullptr;
        }
        if (FindPaneByName(t[i].pane) != nullptr) bound++;
    }
    auto* a = new AnimTransform;
    a->frames_ = h->frames.get();
    a->track_ = bound ? new AnimTransform::Track[bound] : nullptr;
    for (u32 i = 0; i < n; i++) {
        Pane* pane = FindPaneByName(t[i].pane);
        if (pane == nullptr) continue;
        // The track points at the keys inside buf, so the animation resource must stay in memory
        // as long as the animation is applied.
        a->track_[a->trackNum_++] = {pane, t[i].target, t[i].keyCount.get(), reinterpret_cast<const AnimKey*>(p + t[i].keyOffset.get())};
    }
    a->next_ = created_;
    created_ = a;
    return a;
}

bool Layout::BindAnimation(AnimTransform* anim) {
    if (anim == nullptr) return false;
    // The whole array is searched before a free slot is taken, since a gap left by UnbindAnimation
    // may come before the slot that already holds this animation.
    for (AnimTransform* b : bound_)
        if (b == anim) return true;
    for (AnimTransform*& b : bound_)
        if (b == nullptr) return b = anim, true;
    return false;
}

// The animation still belongs to the layout and can be bound again. The panes keep the values it
// last gave them.
void Layout::UnbindAnimation(AnimTransform* anim) {
    for (AnimTransform*& b : bound_)
        if (b == anim) b = nullptr;
}

void Layout::Animate(u32) {
    // Slots are applied from first to last, so when two animations drive the same value of a pane,
    // the one in the higher slot wins.
    for (AnimTransform* b : bound_)
        if (b != nullptr) b->Apply();
}

// Must run again after Animate or a pane setter, or Draw shows the earlier state. Parents come
// before children in the array, so a parent's global values are already up to date when they are
// read.
void Layout::CalculateMtx(const DrawInfo&) {
    for (int i = 0; i < paneNum_; i++) {
        Pane& q = pane_[i];
        Mtx t, r, s;
        PSMTXTrans(t, q.trans_[0], q.trans_[1], 0.0f);
        PSMTXRotRad(r, 'z', q.rotate_ * 3.14159265f / 180.0f);
        PSMTXScale(s, q.scale_[0], q.scale_[1], 1.0f);
        // The product is translate * rotate * scale, so a point is scaled first, then turned about
        // the pane's origin, then moved.
        PSMTXConcat(t, r, t);
        PSMTXConcat(t, s, t);
        if (q.parent_ != nullptr) {
            PSMTXConcat(q.parent_->global_, t, q.global_);
            // The product is widened to u32 and divided by 255 to stay in 0..255: a pane at 128
            // under a parent at 128 gets 16384 / 255 = 64.
            q.globalAlpha_ = u8(u32(q.alpha_) * q.parent_->globalAlpha_ / 255);
            q.globalVisible_ = q.visible_ && q.parent_->globalVisible_;
        } else {
            PSMTXCopy(t, q.global_);
            q.globalAlpha_ = q.alpha_;
            q.globalVisible_ = q.visible_;
        }
    }
}

void Layout::Draw(const DrawInfo& info) const {
    if (paneNum_ == 0) return;
    GXHostSetQuadState();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    // Lets pixels of any alpha through, leaving transparency wholly to the blend set above.
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    for (int i = 0; i < paneNum_; i++) {
        const Pane& q = pane_[i];
        if (q.kind_ == PANE_NULL || !q.globalVisible_ || q.globalAlpha_ == 0) continue;
        // Build accepts a size of zero, and such a pane can still place its children; it just has
        // nothing to draw itself.
        if (q.size_[0] <= 0.0f || q.size_[1] <= 0.0f) continue;
        Mtx m;
        // The view matrix goes on the left, so corners pass from pane to layout space first and
        // then through the view.
        PSMTXConcat(info.viewMtx, q.global_, m);
        GXLoadPosMtxImm(m, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        // A textured pane multiplies the texture by the corner colours; otherwise the colours pass
        // straight through. The stage is set for each pane because the one before may have used
        // the other mode.
        if (q.hasTex_) {
            GXLoadTexObj(&q.tex_, GX_TEXMAP0);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        } else {
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        }
        // The quad is centred on the pane's origin with y up, so y0 is the top edge: a 100 by 40
        // pane spans x -50..50 and y 20..-20.
        const f32 x0 = -q.size_[0] / 2, x1 = q.size_[0] / 2, y0 = q.size_[1] / 2, y1 = -q.size_[1] / 2;
        const f32 s0 = q.texCoord_[0], t0 = q.texCoord_[1], s1 = q.texCoord_[2], t1 = q.texCoord_[3];
        // Corners run top left, top right, bottom right, bottom left, and colour_ is indexed in
        // this same order. The four texture numbers are left, top, right, bottom.
        const f32 corner[4][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (int k = 0; k < 4; k++) {
            const GXColor c = colour_of(q.colour_[k], q.globalAlpha_);
            GXPosition3f32(corner[k][0], corner[k][1], 0.0f);
            GXColor4u8(c.r, c.g, c.b, c.a);
            GXTexCoord2f32(corner[k][2], corner[k][3]);
        }
        GXEnd();
    }
}

// With y up, top is the larger number: a 640 by 480 layout gives left -320, right 320, top 240,
// bottom -240. Without a built layout the edges are all zero.
ut::Rect Layout::GetLayoutRect() const {
    ut::Rect r;
    r.left = -width_ / 2;
    r.right = width_ / 2;
    r.top = height_ / 2;
    r.bottom = -height_ / 2;
    return r;
}

// Returns the first match in pane order, so with duplicate names an animation track reaches only
// the earliest pane. Stored names end within the compared length, so a longer name cannot match on
// its beginning alone.
Pane* Layout::FindPaneByName(const char* name) const {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < paneNum_; i++)
        if (std::strncmp(pane_[i].name_, name, LYT_PANE_NAME_LEN) == 0) return &pane_[i];
    return nullptr;
}

}  // namespace lyt
}  // namespace nw4r
