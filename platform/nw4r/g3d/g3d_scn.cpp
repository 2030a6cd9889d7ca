// Scene objects, the scene root with lights, cameras and fog, and animation objects.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d_data.h"
#include "platform/os/os.h"

namespace nw4r {
namespace g3d {

namespace {
// Holds a meaningful mode only once s_rmodeSet is true. SetRenderModeObj writes the two together,
// and GetRenderModeObj fills in the default before the first read, so read the mode through that
// getter.
GXRenderModeObj s_rmode;
bool s_rmodeSet = false;
// Set only while DrawOpa or DrawXlu walks its list and null at other times, so draw code run from
// there can reach its root through GetDrawingScnRoot.
ScnRoot* s_drawing = nullptr;

// Rounds up to a multiple of 32: 0 stays 0, 32 stays 32 and 33 becomes 64.
constexpr u32 align32(u32 n) { return (n + 31u) & ~31u; }

// The rounded size is reported before the allocator is looked at, so a Construct called with a
// null allocator still tells how much it needs and then returns null. The whole block is zeroed,
// padding included, so pointer and weight arrays laid behind an object start as null and zero.
void* blockAlloc(MEMAllocator* a, u32* size, u32 bytes) {
    if (size) *size = align32(bytes);
    if (!a) return nullptr;
    void* p = MEMAllocFromAllocator(a, align32(bytes));
    if (p) std::memset(p, 0, align32(bytes));
    return p;
}

const Mtx kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
}  // namespace

// A mode set before the call is kept; the default goes in only when none was chosen.
void G3dInit(bool) {
    if (!s_rmodeSet) G3DState::SetRenderModeObj(GXNtsc480IntDf);
}
void G3dReset() {}

void G3DState::Invalidate(u32) {}  // every draw sends its whole state
void G3DState::SetRenderModeObj(const GXRenderModeObj& rm) {
    s_rmode = rm;
    s_rmodeSet = true;
}
const GXRenderModeObj& G3DState::GetRenderModeObj() {
    if (!s_rmodeSet) G3DState::SetRenderModeObj(GXNtsc480IntDf);
    return s_rmode;
}

ScnRoot* GetDrawingScnRoot() { return s_drawing; }

// ---- type objects --------------------------------------------------------------------------------
#define G3D_TYPE(cls)                      \
    TypeObj cls::GetTypeObjStatic() {      \
        static const char name[] = #cls;   \
        return TypeObj{name};              \
    }
G3D_TYPE(G3dObj)
G3D_TYPE(ScnObj)
G3D_TYPE(ScnLeaf)
G3D_TYPE(ScnProc)
G3D_TYPE(AnmObj)
G3D_TYPE(AnmObjChrRes)
G3D_TYPE(AnmObjChrBlend)
G3D_TYPE(AnmObjVisRes)
G3D_TYPE(AnmObjMatClrRes)
G3D_TYPE(AnmObjTexPatRes)
G3D_TYPE(AnmObjTexSrtRes)
G3D_TYPE(AnmScn)
G3D_TYPE(AnmScnRes)
G3D_TYPE(ScnMdlSimple)
G3D_TYPE(ScnMdl)
G3D_TYPE(ScnMdlExpand)
G3D_TYPE(ScnGroup)
G3D_TYPE(ScnRoot)
#undef G3D_TYPE

void G3dObj::Destroy() {
    // The allocator is read out first because heap_ is gone once the destructor has run. The
    // memory is given back through `this`, which works because each Construct places its object at
    // the very start of its block. With a null allocator the object is destroyed and its memory
    // left alone.
    MEMAllocator* a = heap_;
    this->~G3dObj();
    if (a) MEMFreeToAllocator(a, this);
}

// ---- ScnObj --------------------------------------------------------------------------------------
ScnObj::ScnObj(MEMAllocator* a) : G3dObj(a) {
    PSMTXIdentity(localMtx_);
    PSMTXIdentity(worldMtx_);
    PSMTXIdentity(viewMtx_);
    scale_ = Vec{1, 1, 1};
}
// An object destroyed while a scene or a model still holds it leaves them first, so the next walk
// of the scene never reaches freed memory.
ScnObj::~ScnObj() {
    // The holder is copied to a local because Remove clears inRoot_ on this object while the loop
    // still needs it. Looping until Remove returns false takes out every entry that names this
    // object, not just the first; the two holders below follow the same pattern.
    if (ScnRoot* r = inRoot_)
        while (r->Remove(this)) {}
    if (ScnMdlExpand* x = inExpand_)
        while (x->RemoveChild(this)) {}
    if (ScnGroup* g = inGroup_)
        while (g->Remove(this)) {}
}

// A plain object is its own whole subtree, so the before-or-after flag makes no difference here.
// Containers override this to pass the walk on.
void ScnObj::ForEach(void (*fn)(ScnObj*, void*), void* info, bool) { fn(this, info); }
bool ScnObj::SetScnObjOption(u32 opt, u32 value) {
    // Option n lives in bit n of options_, so 3 uses mask 8. Number 0 is refused and 31 is the
    // last that fits the 32-bit word.
    if (opt == 0 || opt > 31) return false;
    options_ = value ? (options_ | (1u << opt)) : (options_ & ~(1u << opt));
    return true;
}
bool ScnObj::GetScnObjOption(u32 opt, u32* value) const {
    // On false the caller's value is not written, so callers set a default first, as
    // GatherDrawScnObj does.
    if (opt == 0 || opt > 31 || !value) return false;
    *value = (options_ >> opt) & 1u;
    return true;
}
void ScnObj::CalcWorldMtx(const Mtx parent, u32*) {
    PSMTXConcat(parent, localMtx_, worldMtx_);
    // Scaling the first three columns applies the scale along the object's own axes, before its
    // rotation, and leaves the translation in column 3 as it was. The scale thus becomes part of
    // worldMtx_, and a group's children, placed from that matrix, inherit it.
    for (int r = 0; r < 3; r++) worldMtx_[r][0] *= scale_.x, worldMtx_[r][1] *= scale_.y, worldMtx_[r][2] *= scale_.z;
}
void ScnObj::CalcViewMtx(const Mtx camera) { PSMTXConcat(camera, worldMtx_, viewMtx_); }
// The calculation passes only read the local matrix, so a value set there lasts. A world or view
// matrix set here holds until the next CalcWorldMtx or CalcViewMtx overwrites it. Any type other
// than local or world lands in the view matrix.
void ScnObj::SetMtx(MtxType t, const Mtx m) {
    if (t == MTX_LOCAL) PSMTXCopy(m, localMtx_);
    else if (t == MTX_WORLD) PSMTXCopy(m, worldMtx_);
    else PSMTXCopy(m, viewMtx_);
}
void ScnObj::GetMtx(MtxType t, Mtx m) const { PSMTXCopy(t == MTX_LOCAL ? localMtx_ : t == MTX_WORLD ? worldMtx_ : viewMtx_, m); }
// Points into the object itself, so what it reads changes with the next calculation pass and it
// must not outlive the object.
const f32 (*ScnObj::GetMtxPtr(MtxType t) const)[4] { return t == MTX_LOCAL ? localMtx_ : t == MTX_WORLD ? worldMtx_ : viewMtx_; }
void ScnObj::callDrawOpaCallback() {
    // Three things must agree: a callback is set, its timing mask includes A, and its operation
    // mask includes the opaque draw.
    if (callback_ && (cbTiming_ & IScnObjCallback::CALLBACK_TIMING_A) && (cbExecOp_ & EXECOP_DRAW_OPA))
        callback_->ExecCallback_DRAW_OPA(IScnObjCallback::CALLBACK_TIMING_A, this, 0, nullptr);
}

// Timing C: after every world matrix of the scene is placed.
void ScnObj::callCalcWorldCallback() {
    if (callback_ && (cbTiming_ & IScnObjCallback::CALLBACK_TIMING_C) && (cbExecOp_ & EXECOP_CALC_WORLD))
        callback_->ExecCallback_CALC_WORLD(IScnObjCallback::CALLBACK_TIMING_C, this, 0, nullptr);
}

// ---- ScnProc -------------------------------------------------------------------------------------
ScnProc* ScnProc::Construct(MEMAllocator* a, u32* size, DrawProc proc, bool opa, bool xlu, u32 userDataSize) {
    u32 sz;
    // The user data shares the object's block, starting at the next multiple of 32 behind it. It
    // therefore begins zeroed and goes away together with the object.
    void* blk = blockAlloc(a, &sz, align32(sizeof(ScnProc)) + userDataSize);
    if (size) *size = sz;
    if (!blk) return nullptr;
    ScnProc* p = new (blk) ScnProc(a);
    p->SetDrawProc(proc, opa, xlu);
    if (userDataSize) p->user_ = static_cast<u8*>(blk) + align32(sizeof(ScnProc));
    return p;
}
void ScnProc::G3dProc(u32 task, u32, void*) {
    // The flag passed on tells the procedure which pass is running, true for opaque and false for
    // translucent. One registered for both is called once in each; every other task is ignored.
    if (task == G3DPROC_DRAW_OPA && opa_ && proc_) proc_(this, true);
    if (task == G3DPROC_DRAW_XLU && xlu_ && proc_) proc_(this, false);
}

// ---- animation objects ---------------------------------------------------------------------------
AnmObjChrRes::AnmObjChrRes(MEMAllocator* a, ResAnmChr anm, s16* map, u32 mapSize)
    : AnmObj(a), anm_(anm), policy_(GetAnmPlayPolicy(anm.GetAnmPolicy())), map_(map), mapSize_(u16(mapSize)), numFrame_(anm.GetNumFrame()) {
    // The block arrives zeroed, and 0 is a valid animation index. Without this fill an unbound
    // object would animate every node with the first entry.
    for (u32 i = 0; i < mapSize_; i++) map_[i] = -1;
}
AnmObjChrRes* AnmObjChrRes::Construct(MEMAllocator* a, u32* size, ResAnmChr anm, ResMdl mdl, bool) {
    // An invalid animation returns before the size is written, unlike a null allocator or a failed
    // allocation, which still report it.
    if (!anm.IsValid()) return nullptr;
    const u32 n = 256;
    u32 sz;
    // The node map lies behind the object in the same block: 256 entries of two bytes make 512
    // bytes, on top of the 64 pinned by the assertion below, so 576 in all.
    void* blk = blockAlloc(a, &sz, align32(sizeof(AnmObjChrRes)) + n * sizeof(s16));
    if (size) *size = sz;
    if (!blk) return nullptr;
    auto* o = new (blk) AnmObjChrRes(a, anm, reinterpret_cast<s16*>(static_cast<u8*>(blk) + align32(sizeof(AnmObjChrRes))), n);
    if (mdl.IsValid()) o->Bind(mdl);
    return o;
}
void AnmObjChrRes::SetFrame(f32 f) { frame_ = f; }
static_assert(align32(sizeof(AnmObjChrRes)) == 64);
namespace {
// The resources' two policies worked in place, without the call: a set moves ~150 children a frame.
inline f32 nextFrame(PlayPolicyFunc p, f32 end, f32 f) {
    // Clamps to the ends: with an end of 60, a frame of 61 gives 60 and one of -1 gives 0.
    if (p == PlayPolicy_Onetime) return f < 0.0f ? 0.0f : f > end ? end : f;
    // Only a frame already inside the range is passed straight through. Wrapping, a negative frame
    // or an animation of zero length is left to the policy function, so that arithmetic stays in
    // one place.
    if (p == PlayPolicy_Loop && end > 0.0f && f >= 0.0f && f < end) return f;
    return p(0.0f, end, f);
}
}  // namespace
void AnmObjChrRes::UpdateFrame() { frame_ = nextFrame(policy_, numFrame_, frame_ + rate_); }
// Counts rates set on single animations. A blend set remembers the count it last saw in ratesAt_,
// and a difference tells it that some child's rate may no longer be its own.
u32 AnmObjChrRes::aloneRates_ = 1;
// Raised when an animation is attached while it is already in a set, and not lowered again by
// Detach. From then on each AnmObjChrBlend::SetUpdateRate writes its children in full.
bool AnmObjChrRes::inTwoSets_ = false;
void AnmObjChrRes::SetUpdateRate(f32 r) {
    rate_ = r;
    // The count skips 0 when it wraps, so a remembered value of 0 can never match it.
    if (++aloneRates_ == 0) aloneRates_ = 1;
}
bool AnmObjChrRes::Bind(ResMdl mdl) {
    // A full bind starts over: earlier partial bindings are dropped, and entries past the model's
    // last node stay at -1.
    for (u32 i = 0; i < mapSize_; i++) map_[i] = -1;
    bound_ = nullptr;
    if (!mdl.IsValid()) return false;
    bound_ = mdl.p;
    // Entries are stored under the node's index, which is the id GetResult is later asked for.
    // Nodes from number 256 on have no entry and so are not animated.
    for (u32 i = 0; i < mdl.GetResNodeNumEntries() && i < mapSize_; i++)
        map_[i] = (s16)anm_.GetNodeAnmIndex(mdl.GetResNode((int)i).GetName());
    return true;
}
// Nodes are numbered parents first, so one pass marks a node's whole subtree.
void AnmObjChrRes::bindNodes(ResMdl mdl, u32 nodeId, BindOption opt, bool on) {
    const u32 n = mdl.GetResNodeNumEntries() < mapSize_ ? mdl.GetResNodeNumEntries() : mapSize_;
    if (nodeId >= n) return;
    // Sized to match the 256-entry map that Construct lays out; n is capped by mapSize_, so the
    // two have to change together.
    bool in[256] = {};
    for (u32 i = nodeId; i < n; i++) {
        if (i == nodeId) {
            in[i] = true;
        } else {
            // Any option other than BIND_PARTIAL touches just the named node, so the loop ends at
            // the one after it.
            if (opt != BIND_PARTIAL) break;
            const int par = mdl.GetResNode((int)i).GetParentID();
            // The first test also keeps a parent of -1 from being used as an index. Starting at
            // node 5, node 6 with parent 5 is in, node 7 with parent 2 is out, and node 8 with
            // parent 7 is out because its parent was.
            in[i] = par >= (int)nodeId && in[par];
        }
        if (in[i]) map_[i] = on ? (s16)anm_.GetNodeAnmIndex(mdl.GetResNode((int)i).GetName()) : (s16)-1;
    }
}
bool AnmObjChrRes::Bind(ResMdl mdl, u32 nodeId, BindOption opt) {
    if (!mdl.IsValid()) return false;
    // Another model's entries mean nothing here, so a change of model clears the map. With the
    // same model the map is kept, and several partial binds add up.
    if (bound_ != mdl.p) {
        for (u32 i = 0; i < mapSize_; i++) map_[i] = -1;
        bound_ = mdl.p;
    }
    bindNodes(mdl, nodeId, opt, true);
    return true;
}
void AnmObjChrRes::Release(ResMdl mdl, u32 nodeId, BindOption opt) {
    if (!mdl.IsValid() || bound_ != mdl.p) return;
    // bound_ stays set after a release, so a later partial Bind to the same model adds to the
    // entries that are left.
    bindNodes(mdl, nodeId, opt, false);
}
bool AnmObjChrRes::GetResult(ChrAnmResult* r, u32 nodeId) {
    // On false the result is not touched. Callers fill it with the rest pose first, and a node
    // without animation then simply keeps that pose.
    if (nodeId >= mapSize_ || map_[nodeId] < 0) return false;
    anm_.GetAnmResult(r, map_[nodeId], frame_);
    return true;
}

AnmObjChrBlend::AnmObjChrBlend(MEMAllocator* a, int n, AnmObjChrRes** kids, f32* weights)
    : AnmObj(a), num_(n), kids_(kids), weights_(weights) {}
AnmObjChrBlend* AnmObjChrBlend::Construct(MEMAllocator* a, u32* size, ResMdl, int numChild) {
    if (numChild <= 0) return nullptr;
    // One block holds the object, then the child pointers, then the weights, each part starting on
    // a multiple of 32. For 3 children and 8-byte pointers the pointers start at 64 and the
    // weights at 96, and the total of 108 is rounded to 128.
    const u32 head = align32(sizeof(AnmObjChrBlend));
    const u32 kidsBytes = align32((u32)numChild * sizeof(AnmObjChrRes*));
    u32 sz;
    void* blk = blockAlloc(a, &sz, head + kidsBytes + (u32)numChild * sizeof(f32));
    if (size) *size = sz;
    if (!blk) return nullptr;
    u8* b = static_cast<u8*>(blk);
    return new (blk) AnmObjChrBlend(a, numChild, reinterpret_cast<AnmObjChrRes**>(b + head),
                                    reinterpret_cast<f32*>(b + head + kidsBytes));
}
void AnmObjChrBlend::check(int idx) const {
    if (idx < 0 || idx >= num_) OSPanic("g3d", 0, "AnmObjChrBlend: index %d outside 0..%d\n", idx, num_ - 1);
}
// The list fits the block's header as it was: the heap's layout does not move.
static_assert(align32(sizeof(AnmObjChrBlend)) == 64);
// Call after a child or weight has changed, with what counts(idx) said before the change. While
// counting_ is at most kListed, listed_ holds the indices of all counting children in rising
// order. Above that the list is out of date, and readers must test counting_ before they use it.
void AnmObjChrBlend::recount(int idx, bool counted) {
    const bool now = counts(idx);
    if (now == counted) return;
    if (now) {
        // Past kListed the list is no longer kept up; GetResult then walks all the children
        // instead.
        if (++counting_ > kListed) return;
        // Insertion from the back keeps the order rising. Adding 2 to the list 1, 4 moves 4 up one
        // place and puts 2 between them.
        int at = counting_ - 1;
        for (; at > 0 && listed_[at - 1] > idx; at--) listed_[at] = listed_[at - 1];
        listed_[at] = (s16)idx;
        return;
    }
    // The test sees the count before it is lowered. Going from kListed + 1 down to kListed makes
    // the list usable again, so it is rebuilt from all children; from higher counts it stays
    // unused.
    if (counting_-- > kListed) {
        if (counting_ == kListed) {
            int k = 0;
            for (int i = 0; i < num_; i++)
                if (counts(i)) listed_[k++] = (s16)i;
        }
        return;
    }
    // The search needs no bound because a complete list must contain an index that counted until
    // now. counting_ is already lowered, so the shift below reads one entry past the new end,
    // which is the old last one.
    int at = 0;
    while (listed_[at] != idx) at++;
    for (; at < counting_; at++) listed_[at] = listed_[at + 1];
}
bool AnmObjChrBlend::Attach(int idx, AnmObjChrRes* c) {
    check(idx);
    // Taken before the slot changes, because recount needs both the old and the new answer to see
    // whether the list is affected. Detach and SetWeight do the same.
    const bool counted = counts(idx);
    kids_[idx] = c;
    recount(idx, counted);
    if (c) {
        // The rate is written directly instead of through the child's SetUpdateRate. That would
        // raise aloneRates_ and make each set rewrite all its rates the next time.
        c->rate_ = rate_;
        if (c->sets_ > 0) AnmObjChrRes::inTwoSets_ = true;  // or twice in this one: no matter, it stays
        if (c->sets_ < 255) c->sets_++;
    }
    return true;
}
AnmObjChrRes* AnmObjChrBlend::Detach(int idx) {
    check(idx);
    AnmObjChrRes* c = kids_[idx];
    const bool counted = counts(idx);
    kids_[idx] = nullptr;
    recount(idx, counted);
    // The counter stops at 255 in Attach, where the true number is no longer known, so a full
    // counter is not lowered here either. The detached child keeps its frame, rate and binding.
    if (c && c->sets_ > 0 && c->sets_ < 255) c->sets_--;
    return c;
}
AnmObjChrRes* AnmObjChrBlend::GetChild(int idx) const {
    check(idx);
    return kids_[idx];
}
void AnmObjChrBlend::SetWeight(int idx, f32 w) {
    check(idx);
    const bool counted = counts(idx);
    // The weight is stored as given, with no clamping or scaling to a sum of 1; blendResults
    // divides by the sum, so only the ratios matter. Children at zero or below are left out.
    weights_[idx] = w;
    recount(idx, counted);
}
f32 AnmObjChrBlend::GetWeight(int idx) const {
    check(idx);
    return weights_[idx];
}
void AnmObjChrBlend::SetFrame(f32 f) {
    // Children of zero weight are moved too, so they are at the right frame when their weight
    // rises.
    for (int i = 0; i < num_; i++)
        if (kids_[i]) kids_[i]->SetFrame(f);
}
f32 AnmObjChrBlend::GetFrame() const {
    // The set has no frame of its own: the first attached child speaks for all, and an empty set
    // reports 0.
    for (int i = 0; i < num_; i++)
        if (kids_[i]) return kids_[i]->GetFrame();
    return 0.0f;
}
// The children lie apart in the heap: each is asked for ahead of its turn, so that their loads
// overlap. The list and its length are read once: a child's step does not change them, and the
// sanitizer build checks a read through `this` anew after every call. A child's step is its
// UpdateFrame worked in place, which that build checks once instead of at the call and inside it.
void AnmObjChrBlend::UpdateFrame() {
    constexpr int kAhead = 8;
    AnmObjChrRes* const* const kids = kids_;
    const int n = num_;
    for (int i = 0; i < n; i++) {
        // The last argument asks for the memory with a write in mind, since frame_ is stored back
        // when the child's turn comes.
        if (i + kAhead < n && kids[i + kAhead]) __builtin_prefetch(&kids[i + kAhead]->frame_, 1);
        if (AnmObjChrRes* const c = kids[i]) c->frame_ = nextFrame(c->policy_, c->numFrame_, c->frame_ + c->rate_);
    }
}
void AnmObjChrBlend::SetUpdateRate(f32 r) {
    // The walk can be skipped only if every child is sure to hold this rate already: no single
    // rate was set since the last walk, no child is shared between sets, and the new rate equals
    // the old one bit for bit. Attach keeps this true by giving a new child the set's rate.
    if (ratesAt_ == AnmObjChrRes::aloneRates_ && !AnmObjChrRes::inTwoSets_ && std::memcmp(&r, &rate_, sizeof r) == 0)
        return;
    rate_ = r;
    for (int i = 0; i < num_; i++)
        if (kids_[i]) kids_[i]->rate_ = r;
    // Recorded after the writes, so the next call with the same rate can stop early.
    ratesAt_ = AnmObjChrRes::aloneRates_;
}
// Children already bound to the model keep their (possibly partial) binding.
bool AnmObjChrBlend::Bind(ResMdl mdl) {
    for (int i = 0; i < num_; i++)
        if (kids_[i] && !kids_[i]->IsBound(mdl)) kids_[i]->Bind(mdl);
    return true;
}
namespace {
// Weighted mean of `n` results, rotations by normalised sum; `get(k, &c, &w)` gives the k-th
// (false: it does not animate the node). The placing of nodes put off while nothing is drawn sums
// through here as well, so both give the same bits.
template <class Get>
bool blendResults(ChrAnmResult* r, int n, Get get) {
    // The caller's pose is copied because r is also the output. Each child's result starts from
    // it, so whatever an animation leaves unset counts as the rest value rather than as zero.
    const ChrAnmResult rest = *r;
    f32 wsum = 0.0f;
    Vec t{0, 0, 0}, s{0, 0, 0};
    Quaternion q{0, 0, 0, 0};
    for (int k = 0; k < n; k++) {
        ChrAnmResult c = rest;
        f32 w;
        if (!get(k, &c, &w)) continue;
        // A quaternion and its negative are the same turn, but adding the two would cancel them.
        // Each is flipped to the side of the sum so far; the first has nothing to be compared
        // with, hence the test on wsum.
        if (wsum > 0.0f && PSQUATDotProduct(&q, &c.q) < 0.0f) c.q = Quaternion{-c.q.x, -c.q.y, -c.q.z, -c.q.w};
        t.x += c.t.x * w, t.y += c.t.y * w, t.z += c.t.z * w;
        s.x += c.s.x * w, s.y += c.s.y * w, s.z += c.s.z * w;
        q.x += c.q.x * w, q.y += c.q.y * w, q.z += c.q.z * w, q.w += c.q.w * w;
        wsum += w;
    }
    // Nothing contributed, so the pose passed in stays as it was and there is no division by zero.
    if (wsum <= 0.0f) return false;
    // Dividing by the sum makes it a mean whatever the weights add up to: a translation of 2 with
    // weight 1 and one of 5 with weight 3 give 17 / 4 = 4.25.
    r->t = Vec{t.x / wsum, t.y / wsum, t.z / wsum};
    r->s = Vec{s.x / wsum, s.y / wsum, s.z / wsum};
    // Turns that cancelled out completely leave no length to normalise; the rotation then stays at
    // the rest value.
    if (PSQUATDotProduct(&q, &q) > 0.0f) PSQUATNormalize(&q, &r->q);
    return true;
}
}  // namespace

// Weighted mean of the children that animate the node.
bool AnmObjChrBlend::GetResult(ChrAnmResult* r, u32 nodeId) {
    // Both ways visit the counting children in rising index order, so floating-point sums come out
    // the same whether or not the list is in use.
    const bool listed = counting_ <= kListed;
    return blendResults(r, listed ? counting_ : num_, [&](int k, ChrAnmResult* c, f32* w) {
        const int i = listed ? listed_[k] : k;
        *w = weights_[i];
        // Needed for the full walk, which also meets empty slots and children without weight.
        if (!kids_[i] || *w <= 0.0f) return false;
        return kids_[i]->GetResult(c, nodeId);
    });
}
bool AnmObjChrBlend::GetCounting(int max, int* n, AnmObjChrRes** kids, f32* weights) const {
    // Refuses when the list is out of date or the caller's arrays are too small. Both arrays must
    // have room for max entries; on refusal nothing is written.
    if (counting_ > kListed || counting_ > max) return false;
    *n = counting_;
    for (int k = 0; k < counting_; k++) kids[k] = kids_[listed_[k]], weights[k] = weights_[listed_[k]];
    return true;
}

// Visibility, colour and texture-pattern objects: a 256-entry map from model node or material ids.
namespace {
constexpr u32 kMapSize = 256;
template <class T, class R>
auto constructMapped(MEMAllocator* a, u32* size, R anm, ResMdl mdl) -> decltype(T::make(nullptr, a, anm, nullptr)) {
    if (!anm.IsValid()) return nullptr;
    u32 sz;
    // The map sits behind the object in the same block, as for joint animations. T is the small
    // Make struct local to each Construct, and its static make places the object and hands it back
    // as the animation class itself.
    void* blk = blockAlloc(a, &sz, align32(sizeof(T)) + kMapSize * sizeof(s16));
    if (size) *size = sz;
    if (!blk) return nullptr;
    auto* o = T::make(blk, a, anm, reinterpret_cast<s16*>(static_cast<u8*>(blk) + align32(sizeof(T))));
    if (mdl.IsValid()) o->Bind(mdl);
    return o;
}
// -1 marks an id without animation. The zero left by blockAlloc would mean the first entry.
void clearMap(s16* map) {
    for (u32 i = 0; i < kMapSize; i++) map[i] = -1;
}
}  // namespace

AnmObjVisRes::AnmObjVisRes(MEMAllocator* a, ResAnmVis anm, s16* map)
    : AnmObjResFrame(a, anm.GetNumFrame(), anm.GetAnmPolicy()), anm_(anm), map_(map) {
    clearMap(map_);
}
AnmObjVisRes* AnmObjVisRes::Construct(MEMAllocator* a, u32* size, ResAnmVis anm, ResMdl mdl) {
    struct Make : AnmObjVisRes {
        static AnmObjVisRes* make(void* b, MEMAllocator* a, ResAnmVis r, s16* m) { return new (b) Make(a, r, m); }
        Make(MEMAllocator* a, ResAnmVis r, s16* m) : AnmObjVisRes(a, r, m) {}
    };
    return constructMapped<Make>(a, size, anm, mdl);
}
bool AnmObjVisRes::Bind(ResMdl mdl) {
    // The old map is dropped even when the model turns out invalid, so a failed bind leaves an
    // object that animates nothing. The colour, texture-pattern and texture-SRT objects behave
    // alike, with material ids in place of node ids.
    clearMap(map_);
    if (!mdl.IsValid()) return false;
    for (u32 i = 0; i < mdl.GetResNodeNumEntries() && i < kMapSize; i++)
        map_[i] = (s16)anm_.GetNodeAnmIndex(mdl.GetResNode((int)i).GetName());
    return true;
}
bool AnmObjVisRes::GetVisResult(u32 id, bool* vis) const {
    // On false the flag is not written, and IsNodeVisible then falls back to the model's own
    // setting.
    if (id >= kMapSize || map_[id] < 0) return false;
    *vis = anm_.GetAnmResult(map_[id], frame_);
    return true;
}

AnmObjMatClrRes::AnmObjMatClrRes(MEMAllocator* a, ResAnmClr anm, s16* map)
    : AnmObjResFrame(a, anm.GetNumFrame(), anm.GetAnmPolicy()), anm_(anm), map_(map) {
    clearMap(map_);
}
AnmObjMatClrRes* AnmObjMatClrRes::Construct(MEMAllocator* a, u32* size, ResAnmClr anm, ResMdl mdl) {
    struct Make : AnmObjMatClrRes {
        static AnmObjMatClrRes* make(void* b, MEMAllocator* a, ResAnmClr r, s16* m) { return new (b) Make(a, r, m); }
        Make(MEMAllocator* a, ResAnmClr r, s16* m) : AnmObjMatClrRes(a, r, m) {}
    };
    return constructMapped<Make>(a, size, anm, mdl);
}
bool AnmObjMatClrRes::Bind(ResMdl mdl) {
    clearMap(map_);
    if (!mdl.IsValid()) return false;
    for (u32 i = 0; i < mdl.GetResMatNumEntries() && i < kMapSize; i++)
        map_[i] = (s16)anm_.GetMatAnmIndex(mdl.GetResMat((int)i).GetName());
    return true;
}
bool AnmObjMatClrRes::ApplyMat(u32 id, MatState* st) const {
    if (id >= kMapSize || map_[id] < 0) return false;
    GXColor c[MATCLR_TARGET_NUM];
    // Only the colours whose bit is in the mask may be read, since the array is not initialised.
    // Channels without a bit keep what the material state already holds.
    const u32 mask = anm_.GetAnmResult(c, map_[id], frame_);
    if (mask & (1u << MATCLR_MAT)) st->matColor = c[MATCLR_MAT];
    for (int i = 0; i < 3; i++)
        if (mask & (1u << (MATCLR_C0 + i))) st->reg[i] = c[MATCLR_C0 + i];
    for (int i = 0; i < 4; i++)
        if (mask & (1u << (MATCLR_K0 + i))) st->konst[i] = c[MATCLR_K0 + i];
    return mask != 0;
}

AnmObjTexPatRes::AnmObjTexPatRes(MEMAllocator* a, ResAnmTexPat anm, s16* map)
    : AnmObjResFrame(a, anm.GetNumFrame(), anm.GetAnmPolicy()), anm_(anm), map_(map) {
    clearMap(map_);
}
AnmObjTexPatRes* AnmObjTexPatRes::Construct(MEMAllocator* a, u32* size, ResAnmTexPat anm, ResMdl mdl) {
    struct Make : AnmObjTexPatRes {
        static AnmObjTexPatRes* make(void* b, MEMAllocator* a, ResAnmTexPat r, s16* m) { return new (b) Make(a, r, m); }
        Make(MEMAllocator* a, ResAnmTexPat r, s16* m) : AnmObjTexPatRes(a, r, m) {}
    };
    return constructMapped<Make>(a, size, anm, mdl);
}
bool AnmObjTexPatRes::Bind(ResMdl mdl) {
    clearMap(map_);
    // The result is a texture number that the model looks up in its own file's texture list, so a
    // pattern from another file would pick unrelated textures.
    if (!mdl.IsValid() || mdl.p->file != anm_.p->file) return false;
    for (u32 i = 0; i < mdl.GetResMatNumEntries() && i < kMapSize; i++)
        map_[i] = (s16)anm_.GetMatAnmIndex(mdl.GetResMat((int)i).GetName());
    return true;
}
int AnmObjTexPatRes::GetTexResult(u32 id) const {
    // -1 says that the pattern does not cover this material; calcMaterial then leaves its texture
    // number alone.
    if (id >= kMapSize || map_[id] < 0) return -1;
    return anm_.GetAnmResult(map_[id], frame_);
}

AnmObjTexSrtRes::AnmObjTexSrtRes(MEMAllocator* a, ResAnmTexSrt anm, s16* map)
    : AnmObjResFrame(a, anm.GetNumFrame(), anm.GetAnmPolicy()), anm_(anm), map_(map) {
    clearMap(map_);
}
AnmObjTexSrtRes* AnmObjTexSrtRes::Construct(MEMAllocator* a, u32* size, ResAnmTexSrt anm, ResMdl mdl) {
    struct Make : AnmObjTexSrtRes {
        static AnmObjTexSrtRes* make(void* b, MEMAllocator* a, ResAnmTexSrt r, s16* m) { return new (b) Make(a, r, m); }
        Make(MEMAllocator* a, ResAnmTexSrt r, s16* m) : AnmObjTexSrtRes(a, r, m) {}
    };
    return constructMapped<Make>(a, size, anm, mdl);
}
bool AnmObjTexSrtRes::Bind(ResMdl mdl) {
    clearMap(map_);
    if (!mdl.IsValid()) return false;
    for (u32 i = 0; i < mdl.GetResMatNumEntries() && i < kMapSize; i++)
        map_[i] = (s16)anm_.GetMatAnmIndex(mdl.GetResMat((int)i).GetName());
    return true;
}
bool AnmObjTexSrtRes::GetSrtResult(u32 id, TexSrt* out) const {
    if (id >= kMapSize || map_[id] < 0) return false;
    return anm_.GetAnmResult(out, map_[id], frame_);
}

// ---- scene animations ----------------------------------------------------------------------------
AnmScnRes::AnmScnRes(MEMAllocator* a, ResAnmScn anm) : AnmScn(a), anm_(anm), policy_(GetAnmPlayPolicy(anm.GetAnmPolicy())) {}
AnmScnRes* AnmScnRes::Construct(MEMAllocator* a, u32* size, ResAnmScn anm) {
    if (!anm.IsValid()) return nullptr;
    u32 sz;
    // No map is needed behind this object: cameras, lights and fogs are asked for by their number
    // directly.
    void* blk = blockAlloc(a, &sz, sizeof(AnmScnRes));
    if (size) *size = sz;
    if (!blk) return nullptr;
    struct Make : AnmScnRes {
        Make(MEMAllocator* a, ResAnmScn r) : AnmScnRes(a, r) {}
    };
    return new (blk) Make(a, anm);
}
bool AnmScnRes::Bind(ResAnmScn anm) { return anm.IsValid(); }
void AnmScnRes::UpdateFrame() { frame_ = policy_(0.0f, anm_.GetNumFrame(), frame_ + rate_); }
bool AnmScnRes::GetCameraResult(CameraAnmResult* r, u32 ref) const { return anm_.GetCameraResult(r, ref, frame_); }
bool AnmScnRes::GetLightResult(LightAnmResult* r, u32 ref) const { return anm_.GetLightResult(r, ref, frame_); }
bool AnmScnRes::GetAmbLightResult(AmbLightAnmResult* r, u32 ref) const { return anm_.GetAmbLightResult(r, ref, frame_); }
bool AnmScnRes::GetFogResult(FogAnmResult* r, u32 ref) const { return anm_.GetFogResult(r, ref, frame_); }

// The animated objects of the root take the results; what has no keys keeps its value.
void AnmScn::Apply(ScnRoot* root) {
    for (u32 i = 0; i < G3D_NUM_CAMERA; i++) {
        Camera cam = root->GetCamera((int)i);
        CameraAnmResult r;
        // The result is filled with the camera's present values first, so what the animation does
        // not write is set back unchanged. The position comes from the camera matrix, so a matrix
        // set directly is respected as well.
        cam.GetPosition(&r.pos);
        r.aim = cam.p->target;
        r.twist = cam.p->twist;
        r.rot = cam.p->rot;
        r.fovy = cam.p->fovy, r.nearZ = cam.p->nearZ, r.farZ = cam.p->farZ;
        if (!GetCameraResult(&r, i)) continue;
        const bool aim = r.flags & CameraAnmResult::FLAG_AIM;
        // A camera looking at itself, or straight up or down in aim mode, has no direction: it
        // keeps its matrix. A projection without depth or field keeps the camera's projection.
        Vec look;
        PSVECSubtract(&r.aim, &r.pos, &look);
        // The limit scales with the squared length of the view line, so the size of the scene does
        // not matter. A look of (0, 5, 0) gives 0 > 2.5e-11, which fails, while (0, -10, 0.1)
        // gives 0.01 > 1e-10 and passes. A zero look fails too.
        const bool posed = !aim || look.x * look.x + look.z * look.z > 1e-12f * PSVECSquareMag(&look);
        if (posed) {
            cam.SetPosition(r.pos);
            // Position, target, up and twist are only stored by these calls. UpdateCameraMtx must
            // come after them, as it builds the matrix from the stored values.
            if (aim) cam.SetPosture(PostureInfo{0, Vec{0, 1, 0}, r.aim, r.twist});
            else cam.SetRotate(r.rot);
            cam.UpdateCameraMtx(aim);
        }
        if (r.fovy > 0.0f && r.fovy < 180.0f && r.nearZ > 0.0f && r.farZ > r.nearZ)
            cam.SetPerspective(r.fovy, cam.p->aspect, r.nearZ, r.farZ);
    }
    LightSetting& ls = root->GetLightSetting();
    for (u32 i = 0; i < ls.numObj; i++) {
        LightObj& L = ls.objs[i];
        // The flags start at 0 and the other fields at the light's present values. A light that
        // gets a result without the enable flag is switched off; one that gets no result keeps its
        // state.
        LightAnmResult r{0, L.color, L.pos, L.dir};
        if (GetLightResult(&r, i)) {
            L.color = r.color, L.pos = r.pos, L.dir = r.dir;
            if (r.flags & LightAnmResult::FLAG_ENABLE) L.Enable();
            else L.Disable();
        }
        // Ambient lights share the index and count of the light objects, since the root allocates
        // as many of one as of the other.
        AmbLightObj& A = ls.ambs[i];
        AmbLightAnmResult ar{GXColor{A.r, A.g, A.b, A.a}};
        if (GetAmbLightResult(&ar, i)) A = AmbLightObj{ar.color.r, ar.color.g, ar.color.b, ar.color.a};
    }
    for (u32 i = 0; i < G3D_NUM_FOG; i++) {
        Fog fog = root->GetFog((int)i);
        FogAnmResult r{fog.p->type, fog.p->start, fog.p->end, fog.p->color};
        if (!GetFogResult(&r, i)) continue;
        fog.SetGXFogType((GXFogType)r.type);
        fog.SetZ(r.start, r.end);
        fog.SetFogColor(r.color);
        // The fog takes its depth range from the current camera, so the fogs have to come after
        // the camera loop, which may just have changed near and far.
        Camera cam = root->GetCurrentCamera();
        fog.SetNearFar(cam.p->nearZ, cam.p->farZ);
    }
}

// ---- models --------------------------------------------------------------------------------------
void* scnMdlAlloc(MEMAllocator* a, u32* size, ResMdl mdl, u32 objSize, int nView, Mtx** nodeWorld, MatState** mats) {
    (void)nView;  // one view is drawn; the count is clamped to 1-16 as asked
    if (!mdl.IsValid()) return nullptr;
    // The block holds the object, then one world matrix per node, then one state per material.
    // objSize is the size of the class being built, which moves the arrays behind a larger derived
    // class. The two output pointers are set only on success.
    const u32 head = align32(objSize);
    const u32 nn = mdl.GetResNodeNumEntries(), nm = mdl.GetResMatNumEntries();
    const u32 mtxBytes = align32(nn * sizeof(Mtx));
    u32 sz;
    void* blk = blockAlloc(a, &sz, head + mtxBytes + nm * sizeof(MatState));
    if (size) *size = sz;
    if (!blk) return nullptr;
    u8* b = static_cast<u8*>(blk);
    *nodeWorld = reinterpret_cast<Mtx*>(b + head);
    *mats = reinterpret_cast<MatState*>(b + head + mtxBytes);
    // Each model gets its own copy of the material states, so animations and callbacks change this
    // model and not the shared resource. It starts with the file's texture, no texture matrix and
    // no replacement texture.
    for (u32 i = 0; i < nm; i++) (*mats)[i] = mdl.p->mats[i].init, (*mats)[i].tex = mdl.p->mats[i].tex, (*mats)[i].srtOn = false, (*mats)[i].texBound = nullptr;
    // Gives the nodes a defined place until the first world calculation.
    for (u32 i = 0; i < nn; i++) PSMTXIdentity((*nodeWorld)[i]);
    return blk;
}

ScnMdlSimple::ScnMdlSimple(MEMAllocator* a, ResMdl mdl, Mtx* nodeWorld, MatState* mats)
    : ScnLeaf(a), mdl_(mdl), nodeWorld_(nodeWorld), mats_(mats) {}

ScnMdlSimple* ScnMdlSimple::Construct(MEMAllocator* a, u32* size, ResMdl mdl, int nView) {
    Mtx* nw = nullptr;
    MatState* ms = nullptr;
    void* blk = scnMdlAlloc(a, size, mdl, sizeof(ScnMdlSimple), nView, &nw, &ms);
    return blk ? new (blk) ScnMdlSimple(a, mdl, nw, ms) : nullptr;
}
ScnMdl* ScnMdl::Construct(MEMAllocator* a, u32* size, ResMdl mdl, u32, int nView) {
    return constructModel<ScnMdl>(a, size, mdl, nView);
}
// Gives access to the model's own copy of a material. A null model or an id out of range leaves
// st_ null. The null test has to come first, as GetNumMat is called on the model.
ScnMdl::CopiedMatAccess::CopiedMatAccess(ScnMdl* mdl, u32 id)
    : st_(mdl && id < mdl->GetNumMat() ? &mdl->mats_[id] : nullptr) {}

u32 ScnMdlSimple::GetNumMat() const { return mdl_.GetResMatNumEntries(); }

void ScnMdlSimple::G3dProc(u32 task, u32, void*) {
    switch (task) {
    case G3DPROC_UPDATEFRAME:
        // Frames only move on here; their results reach the materials and nodes with the later
        // material and world tasks.
        if (anmChr_) anmChr_->UpdateFrame();
        if (anmVis_) anmVis_->UpdateFrame();
        if (anmClr_) anmClr_->UpdateFrame();
        if (anmTexPat_) anmTexPat_->UpdateFrame();
        if (anmTexSrt_) anmTexSrt_->UpdateFrame();
        break;
    case G3DPROC_CALC_MAT:
        calcMaterial();
        break;
    case G3DPROC_CALC_WORLD:  // the nodes again from the world matrix as it stands
        calcNodeWorld();
        break;
    case G3DPROC_DRAW_OPA:
        if (optionSet(OPTID_DISABLE_DRAW_OPA)) break;
        // The callback runs before the draw, so its changes to the material copies show in this
        // same pass.
        callDrawOpaCallback();
        Draw(true);
        break;
    case G3DPROC_DRAW_XLU:
        if (optionSet(OPTID_DISABLE_DRAW_XLU)) break;
        if (callback_ && (cbExecOp_ & EXECOP_DRAW_XLU))
            callback_->ExecCallback_DRAW_XLU(IScnObjCallback::CALLBACK_TIMING_A, this, 0, nullptr);
        Draw(false);
        break;
    default: break;
    }
}

void ScnMdlSimple::CalcWorldMtx(const Mtx parent, u32* param) {
    ScnObj::CalcWorldMtx(parent, param);
    // The nodes hang from the object's world matrix, so they are placed again each time it changes
    // through this call.
    calcNodeWorld();
}

// What a model's nodes are placed from: its world matrix, and the animations that count with
// their weights, frames and node maps (a copy: the objects may be bound again, or go, before the
// logic asks). Nodes are numbered parents first.
struct ScnMdlSimple::LazyWorld {
    // A set with more counting children than this is not held: GetCounting refuses it and the
    // nodes are placed at once.
    static constexpr int kKids = 8;
    Mtx world;
    bool blend;
    int kids;
    ResAnmChr anm[kKids];
    f32 frame[kKids], weight[kKids];
    s16 map[kKids][256];
    u32 todo[8];  // a bit per node not placed yet
};
static_assert(align32(sizeof(ScnMdlSimple)) == 320, "the model's block keeps its size");

// The copy comes from malloc and not from the object's allocator, so it has to be released with
// free. A model that never put its nodes off holds null, which free accepts.
ScnMdlSimple::~ScnMdlSimple() { std::free(lazy_); }

namespace {
void placeFrom(const ChrAnmResult& r, const Mtx parent, Mtx out) {
    Mtx local;
    r.GetRotTransMtx(local);
    // Column scaling acts along the node's own axes and leaves its translation alone. The scaled
    // matrix is also the parent of the nodes below, which inherit the scale.
    for (int i = 0; i < 3; i++) local[i][0] *= r.s.x, local[i][1] *= r.s.y, local[i][2] *= r.s.z;
    PSMTXConcat(parent, local, out);
}
}  // namespace

// The inputs copied, every node left to place; false when they cannot be held (a callback, an
// unknown animation object, more children than fit), and the nodes are placed at once.
bool ScnMdlSimple::snapLazy() {
    const ResMdlData& d = *mdl_.p;
    // A callback has to see every node's result now, not at some later query, and the maps and the
    // bit set have room for 256 nodes.
    if (cwcb_ || d.nodes.size() > 256) return false;
    AnmObjChrRes* kids[LazyWorld::kKids];
    f32 w[LazyWorld::kKids];
    int n = 0;
    bool blend = false;
    if (anmChr_) {
        if (anmChr_->IsDerivedFrom(AnmObjChrBlend::GetTypeObjStatic())) {
            // A set in which no child counts gives n = 0 and is still held; blendResults then
            // finds nothing and the nodes take their rest pose.
            if (!static_cast<AnmObjChrBlend*>(anmChr_)->GetCounting(LazyWorld::kKids, &n, kids, w)) return false;
            blend = true;
        } else if (anmChr_->IsDerivedFrom(AnmObjChrRes::GetTypeObjStatic())) {
            // A lone animation is marked as not blended, so placeNode uses its result directly.
            // Sending it through the weighted mean could round differently from the immediate way.
            kids[0] = static_cast<AnmObjChrRes*>(anmChr_), w[0] = 1.0f, n = 1;
        } else {
            return false;
        }
    }
    // Allocated on first need and then reused by later calculations until the model is destroyed.
    if (!lazy_) {
        lazy_ = static_cast<LazyWorld*>(std::malloc(sizeof(LazyWorld)));
        if (!lazy_) return false;
    }
    LazyWorld& z = *lazy_;
    PSMTXCopy(worldMtx_, z.world);
    z.blend = blend, z.kids = n;
    const u32 nn = (u32)d.nodes.size();
    for (int k = 0; k < n; k++) {
        z.anm[k] = kids[k]->GetResAnm(), z.frame[k] = kids[k]->GetFrame(), z.weight[k] = w[k];
        for (u32 i = 0; i < nn; i++) z.map[k][i] = (s16)kids[k]->NodeAnmIndex(i);
    }
    std::memset(z.todo, 0, sizeof z.todo);
    // Word i / 32, bit i % 32: node 37 is bit 5 of word 1.
    for (u32 i = 0; i < nn; i++) z.todo[i >> 5] |= 1u << (i & 31);
    return true;
}

// Works on const objects because only memory behind the pointers changes: the node matrices and
// the bits. It needs lazy_ to be set, which the callers check.
void ScnMdlSimple::placeNode(u32 id) const {
    LazyWorld& z = *lazy_;
    if (!(z.todo[id >> 5] & (1u << (id & 31)))) return;
    const ResNodeData& n = mdl_.p->nodes[id];
    // The parent's matrix must be final before this node builds on it. The recursion climbs until
    // it meets a node already placed or the root, so one query places just the chain above the
    // node asked for.
    if (n.parent >= 0) placeNode((u32)n.parent);
    ChrAnmResult r;
    restResult(n, &r);
    // Stands in for AnmObjChrRes::GetResult, but reads the copied map and frame, so what has since
    // happened to the animation object has no effect.
    const auto one = [&](int k, ChrAnmResult* c, f32* w) {
        *w = z.weight[k];
        const int a = z.map[k][id];
        if (a < 0) return false;
        z.anm[k].GetAnmResult(c, a, z.frame[k]);
        return true;
    };
    if (z.blend) {
        blendResults(&r, z.kids, one);
    } else if (z.kids == 1) {
        f32 w;
        // The return value can be ignored: without an entry for this node, r keeps the rest pose
        // set above.
        one(0, &r, &w);
    }
    // A root node starts from the copied world matrix, since worldMtx_ may have been changed after
    // the copy was made.
    placeFrom(r, n.parent >= 0 ? nodeWorld_[n.parent] : z.world, nodeWorld_[id]);
    z.todo[id >> 5] &= ~(1u << (id & 31));
}

void ScnMdlSimple::placeAll() const {
    if (!lazy_) return;
    // The word is read again on every turn because placing a node also clears the bits of its
    // parents. Each call clears at least the bit it was asked for, so the loop ends, and the bit
    // count never sees a zero word.
    for (u32 w = 0; w < 8; w++)
        while (lazy_->todo[w]) placeNode(w * 32 + (u32)__builtin_ctz(lazy_->todo[w]));
}

void ScnMdlSimple::calcNodeWorld() {
    // Drops nodes still waiting from the last calculation. If the loop below places them now, a
    // bit left behind would let a later query overwrite the new matrix with the old pose.
    if (lazy_) std::memset(lazy_->todo, 0, sizeof lazy_->todo);
    // With nothing drawn, most node matrices may never be asked for, so they are put off. When the
    // inputs cannot be held, the loop below does the work as usual.
    if (GXHostNoRender() && snapLazy()) return;
    const ResMdlData& d = *mdl_.p;
    for (const ResNodeData& n : d.nodes) {
        ChrAnmResult r;
        // The rest pose comes first, the animation overrides it where it has an entry, and the
        // callback sees and may change the outcome before the matrix is built.
        restResult(n, &r);
        if (anmChr_) anmChr_->GetResult(&r, n.id);
        if (cwcb_) {
            FuncObjCalcWorld fo{n.id};
            cwcb_->ExecCallbackA(&r, mdl_, &fo);
        }
        // The parent's matrix is ready because nodes are numbered parents first.
        placeFrom(r, n.parent >= 0 ? nodeWorld_[n.parent] : worldMtx_, nodeWorld_[n.id]);
    }
}

// An object goes into the slot of its own type; a named type must match it (not specified: any).
bool ScnMdlSimple::SetAnmObj(AnmObj* obj, AnmObjType type) {
    if (!obj) return false;
    const AnmObjType own = obj->GetAnmObjType();
    if (type != ANMOBJTYPE_NOT_SPECIFIED && type != own) return false;
    // The object is bound before it takes the slot, so a failed bind leaves the slot's present
    // object in place. One that is replaced is only forgotten, not destroyed.
    if (!obj->Bind(mdl_)) return false;
    switch (own) {
    case ANMOBJTYPE_CHR: anmChr_ = obj; break;
    case ANMOBJTYPE_VIS: anmVis_ = static_cast<AnmObjVisRes*>(obj); break;
    case ANMOBJTYPE_MATCLR: anmClr_ = static_cast<AnmObjMatClrRes*>(obj); break;
    case ANMOBJTYPE_TEXPAT: anmTexPat_ = static_cast<AnmObjTexPatRes*>(obj); break;
    case ANMOBJTYPE_TEXSRT: anmTexSrt_ = static_cast<AnmObjTexSrtRes*>(obj); break;
    default: return false;
    }
    return true;
}
bool ScnMdlSimple::RemoveAnmObj(AnmObj* obj) {
    // Compares with the slot's content, so passing an object of the same type that is not in use
    // does not throw out the one that is.
    if (!obj || GetAnmObj(obj->GetAnmObjType()) != obj) return false;
    return RemoveAnmObj(obj->GetAnmObjType()) != nullptr;
}
AnmObj* ScnMdlSimple::RemoveAnmObj(AnmObjType type) {
    // The object is handed back to the caller, not destroyed. An unspecified type means the joint
    // animation, as in GetAnmObj.
    AnmObj* o = GetAnmObj(type);
    switch (type) {
    case ANMOBJTYPE_CHR:
    case ANMOBJTYPE_NOT_SPECIFIED: anmChr_ = nullptr; break;
    case ANMOBJTYPE_VIS: anmVis_ = nullptr; break;
    case ANMOBJTYPE_MATCLR:
        anmClr_ = nullptr;
        // calcMaterial writes animated colours into the model's copies, where the last ones would
        // otherwise stay for good. The texture and texture-matrix cases undo theirs for the same
        // reason. Visibility needs no such step, as it is asked for anew each time.
        for (u32 i = 0; i < GetNumMat(); i++) {  // back to the material's own colours
            const MatState& init = mdl_.p->mats[i].init;
            mats_[i].matColor = init.matColor;
            for (int k = 0; k < 3; k++) mats_[i].reg[k] = init.reg[k];
            for (int k = 0; k < 4; k++) mats_[i].konst[k] = init.konst[k];
        }
        break;
    case ANMOBJTYPE_TEXPAT:
        anmTexPat_ = nullptr;
        for (u32 i = 0; i < GetNumMat(); i++) mats_[i].tex = mdl_.p->mats[i].tex;
        break;
    case ANMOBJTYPE_TEXSRT:
        anmTexSrt_ = nullptr;
        for (u32 i = 0; i < GetNumMat(); i++) mats_[i].srtOn = false;
        break;
    default: break;
    }
    return o;
}
AnmObj* ScnMdlSimple::GetAnmObj(AnmObjType type) {
    return const_cast<AnmObj*>(static_cast<const ScnMdlSimple*>(this)->GetAnmObj(type));
}
const AnmObj* ScnMdlSimple::GetAnmObj(AnmObjType type) const {
    switch (type) {
    case ANMOBJTYPE_CHR:
    case ANMOBJTYPE_NOT_SPECIFIED: return anmChr_;
    case ANMOBJTYPE_VIS: return anmVis_;
    case ANMOBJTYPE_MATCLR: return anmClr_;
    case ANMOBJTYPE_TEXPAT: return anmTexPat_;
    case ANMOBJTYPE_TEXSRT: return anmTexSrt_;
    default: return nullptr;
    }
}
bool ScnMdlSimple::IsNodeVisible(u32 id) const {
    bool v;
    // An animation that covers the node decides alone; otherwise the resource's flag counts. A
    // node that is not valid is reported invisible.
    if (anmVis_ && anmVis_->GetVisResult(id, &v)) return v;
    const ResNode n = mdl_.GetResNode((int)id);
    return n.IsValid() && n.IsVisible();
}
// Colour and pattern results into the model's own copies, before the draw callbacks edit them.
void ScnMdlSimple::calcMaterial() {
    for (u32 i = 0; i < GetNumMat(); i++) {
        if (anmClr_) anmClr_->ApplyMat(i, &mats_[i]);
        if (anmTexPat_) {
            const int t = anmTexPat_->GetTexResult(i);
            if (t >= 0) mats_[i].tex = (s16)t;
        }
        // Written on every pass, so a material the animation does not cover has its texture matrix
        // switched off.
        if (anmTexSrt_) mats_[i].srtOn = anmTexSrt_->GetSrtResult(i, &mats_[i].srt);
    }
}
namespace {
const char* fileTexName(const ResMdlData* d, s16 tex) {
    // A negative number, one past the file's list or a model without a file gives null, so callers
    // test the result before comparing names. The string belongs to the file's texture entry.
    if (!d || !d->file || tex < 0 || (size_t)tex >= d->file->texs.size()) return nullptr;
    return d->file->texs[tex]->name.c_str();
}
}  // namespace
bool ScnMdlSimple::ForceBindTex(const char* name, ResTex tex) {
    if (!name || !tex.IsValid()) return false;
    bool any = false;
    for (u32 i = 0; i < GetNumMat(); i++) {
        const char* n = fileTexName(mdl_.p, mats_[i].tex);
        // The name is matched against the material's present texture number, which a pattern
        // animation may have changed. Every material that matches is bound, and the texture itself
        // is not copied.
        if (n && std::strcmp(n, name) == 0) mats_[i].texBound = tex.p, any = true;
    }
    return any;
}
void ScnMdlSimple::ReleaseTex(const char* name) {
    if (!name) return;
    for (u32 i = 0; i < GetNumMat(); i++) {
        const char* n = fileTexName(mdl_.p, mats_[i].tex);
        // Compares with the file texture's name, not with the name of the replacement, so the name
        // given to ForceBindTex is the one to use here.
        if (n && std::strcmp(n, name) == 0) mats_[i].texBound = nullptr;
    }
}
const char* ScnMdlSimple::GetMatTexName(u32 id) const {
    if (id >= GetNumMat()) return "";
    // A replacement texture takes precedence over the file's. The result is never null: an id out
    // of range or a missing texture gives an empty string.
    if (mats_[id].texBound) return mats_[id].texBound->name.c_str();
    const char* n = fileTexName(mdl_.p, mats_[id].tex);
    return n ? n : "";
}
bool ScnMdlSimple::GetScnMtxPos(Mtx out, u32 id) const {
    if (id >= mdl_.GetResNodeNumEntries()) return false;
    // If the node was put off, it and the parents still waiting are placed now. When nothing is
    // pending this returns at once and the stored matrix is current.
    if (lazy_) placeNode(id);
    PSMTXCopy(nodeWorld_[id], out);
    return true;
}

// ---- expanded models -----------------------------------------------------------------------------
ScnMdlExpand::ScnMdlExpand(MEMAllocator* a, ScnMdlSimple* m, u32 max, ScnObj** kids, u32* nodes)
    : ScnObj(a), mdl_(m), max_(max), kids_(kids), nodes_(nodes) {}
ScnMdlExpand* ScnMdlExpand::Construct(MEMAllocator* a, u32* size, ScnMdlSimple* mdl, u32 maxChildren) {
    if (!mdl) return nullptr;
    // The child pointers and the node ids are two parallel arrays behind the object; entry i of
    // each belongs to the same child.
    const u32 head = align32(sizeof(ScnMdlExpand));
    const u32 kb = align32(maxChildren * sizeof(ScnObj*));
    u32 sz;
    void* blk = blockAlloc(a, &sz, head + kb + maxChildren * sizeof(u32));
    if (size) *size = sz;
    if (!blk) return nullptr;
    u8* b = static_cast<u8*>(blk);
    return new (blk) ScnMdlExpand(a, mdl, maxChildren, reinterpret_cast<ScnObj**>(b + head), reinterpret_cast<u32*>(b + head + kb));
}
bool ScnMdlExpand::PushBack(const char* nodeName, ScnObj* obj) {
    // A full container refuses quietly, while a node name the model does not have is treated as a
    // data error and panics with the file and model named.
    if (!obj || num_ >= max_) return false;
    ResNode n = mdl_->GetResMdl().GetResNode(nodeName);
    if (!n.IsValid())
        OSPanic("g3d", 0, "resource file %s, model %s has no node \"%s\"\n", mdl_->GetResMdl().GetFileName(),
                mdl_->GetResMdl().GetName(), nodeName ? nodeName : "");
    kids_[num_] = obj;
    nodes_[num_] = n.GetID();
    num_++;
    // Having a parent is what makes ScnRoot::Insert and ScnGroup::Insert refuse the object;
    // inExpand_ is what its destructor uses to leave this container.
    obj->SetParent(this);
    obj->inExpand_ = this;
    return true;
}
// The children outlive their container: they only forget it.
ScnMdlExpand::~ScnMdlExpand() {
    // Without this a child destroyed later would call RemoveChild on a container that no longer
    // exists.
    for (u32 i = 0; i < num_; i++) kids_[i]->inExpand_ = nullptr;
}
bool ScnMdlExpand::RemoveChild(ScnObj* o) {
    for (u32 i = 0; i < num_; i++)
        if (kids_[i] == o) return Remove(i) != nullptr;
    return false;
}
ScnObj* ScnMdlExpand::Remove(u32 idx) {
    if (idx >= num_) return nullptr;
    ScnObj* o = kids_[idx];
    // Both arrays shift together, or the later children would end up hanging from the wrong nodes.
    // Their order is kept.
    for (u32 i = idx + 1; i < num_; i++) kids_[i - 1] = kids_[i], nodes_[i - 1] = nodes_[i];
    num_--;
    o->SetParent(nullptr);
    o->inExpand_ = nullptr;
    return o;
}
void ScnMdlExpand::ForEach(void (*fn)(ScnObj*, void*), void* info, bool post) {
    // The container does not hand itself to the function, just its model and children. That is how
    // the model reaches the draw lists and why the container's own G3dProc has nothing to do.
    mdl_->ForEach(fn, info, post);
    for (u32 i = 0; i < num_; i++) kids_[i]->ForEach(fn, info, post);
}
void ScnMdlExpand::G3dProc(u32, u32, void*) {}

// ---- groups --------------------------------------------------------------------------------------
ScnGroup* ScnGroup::Construct(MEMAllocator* a, u32* size, u32 maxChildren) {
    const u32 head = align32(sizeof(ScnGroup));
    u32 sz;
    void* blk = blockAlloc(a, &sz, head + maxChildren * sizeof(ScnObj*));
    if (size) *size = sz;
    if (!blk) return nullptr;
    return new (blk) ScnGroup(a, maxChildren, reinterpret_cast<ScnObj**>(static_cast<u8*>(blk) + head));
}
bool ScnGroup::Insert(u32 idx, ScnObj* o) {
    // An object that already has a parent is refused, so it sits in one place of the tree. An
    // index equal to num_ appends.
    if (!o || o == this || o->GetParent() || num_ >= max_ || idx > num_) return false;
    // Shifts from the end downwards so that no pointer is overwritten before it has been moved.
    for (u32 i = num_; i > idx; i--) kids_[i] = kids_[i - 1];
    kids_[idx] = o;
    num_++;
    o->SetParent(this);
    o->inGroup_ = this;
    return true;
}
ScnObj* ScnGroup::Remove(u32 idx) {
    if (idx >= num_) return nullptr;
    ScnObj* o = kids_[idx];
    for (u32 i = idx + 1; i < num_; i++) kids_[i - 1] = kids_[i];
    num_--;
    o->SetParent(nullptr);
    o->inGroup_ = nullptr;
    return o;
}
bool ScnGroup::Remove(ScnObj* o) {
    for (u32 i = 0; i < num_; i++)
        if (kids_[i] == o) return Remove(i) != nullptr;
    return false;
}
// The children outlive their group: they only forget it.
ScnGroup::~ScnGroup() {
    for (u32 i = 0; i < num_; i++) {
        // Clearing the parent lets the children be inserted elsewhere, and clearing inGroup_ keeps
        // their destructors from calling into the dead group.
        kids_[i]->SetParent(nullptr);
        kids_[i]->inGroup_ = nullptr;
    }
}
void ScnGroup::ForEach(void (*fn)(ScnObj*, void*), void* info, bool post) {
    // The group comes before its children or after them, depending on the flag; either way the
    // function sees it exactly once.
    if (!post) fn(this, info);
    for (u32 i = 0; i < num_; i++) kids_[i]->ForEach(fn, info, post);
    if (post) fn(this, info);
}
void ScnGroup::G3dProc(u32, u32, void*) {}

// ---- lights, cameras, fog ------------------------------------------------------------------------
void LightObj::Clear() {
    std::memset(this, 0, sizeof *this);
    // With the leading coefficients at 1 and the rest at 0, both the angle and the distance terms
    // of the GX attenuation are 1, so the light does not fade. A zero distance term would mean
    // dividing by zero.
    aa[0] = 1.0f;
    ka[0] = 1.0f;
    dir = Vec{0, -1, 0};
}
bool LightSet::SelectLightObj(u32 slot, int i) {
    if (slot >= 8) return false;
    // Every negative index is stored as -1, the mark for an empty slot. A root allows at most 32
    // light objects, so valid indices fit the signed byte.
    idx[slot] = (s8)(i < 0 ? -1 : i);
    return true;
}
bool LightSet::SelectAmbLightObj(int i) {
    amb = (s8)(i < 0 ? -1 : i);
    return true;
}
LightSet LightSetting::GetLightSet(int i) const {
    if (i >= 0 && (u32)i < numSet) return sets[i];
    LightSet s;
    // Filling with -1 bytes makes every index -1, so an unknown set selects no lights and no
    // ambient colour.
    std::memset(&s, -1, sizeof s);
    return s;
}

void Camera::Init(u16 w, u16 h) {
    std::memset(p, 0, sizeof *p);
    PSMTXIdentity(p->cameraMtx);
    // A height of 0 is replaced by 1 to keep the aspect finite. 640 by 480 gives about 1.333.
    SetPerspective(30.0f, (f32)w / (f32)(h ? h : 1), 1.0f, 1000.0f);
    p->up = Vec{0, 1, 0};
    SetViewport(0, 0, w, h);
    SetScissor(0, 0, w, h);
}
void Camera::SetPerspective(f32 fovy, f32 aspect, f32 n, f32 f) {
    // The parameters are kept beside the matrix because scene animations, fog and
    // GetProjectionParam read them back. SetProjectionMtxDirectly leaves them as they were, so
    // after it they describe the earlier projection.
    p->fovy = fovy, p->aspect = aspect, p->nearZ = n, p->farZ = f;
    p->projType = GX_PERSPECTIVE;
    C_MTXPerspective(p->projMtx, fovy, aspect, n, f);
}
void Camera::SetOrtho(f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
    p->top = t, p->bottom = b, p->left = l, p->right = r, p->nearZ = n, p->farZ = f;
    p->projType = GX_ORTHOGRAPHIC;
    C_MTXOrtho(p->projMtx, t, b, l, r, n, f);
}
void Camera::SetProjectionMtxDirectly(const Mtx44 m, GXProjectionType t) {
    PSMTX44Copy(m, p->projMtx);
    p->projType = t;
}
// The stored position is not updated, which is why GetPosition works from the matrix.
void Camera::SetCameraMtxDirectly(const Mtx m) { PSMTXCopy(m, p->cameraMtx); }
void Camera::SetPosture(const PostureInfo& info) {
    // Takes effect with the next UpdateCameraMtx(true); until then the matrix is unchanged.
    p->target = info.cameraTarget;
    p->up = info.cameraUp;
    p->twist = info.cameraTwist;
}
void Camera::UpdateCameraMtx(bool aim) {
    Mtx m, r;
    if (aim) {
        // The twist is applied after the look-at matrix, so it rolls the picture around the
        // viewing axis and does not move the camera.
        C_MTXLookAt(m, &p->pos, &p->up, &p->target);
        PSMTXRotRad(r, 'z', MTXDegToRad(p->twist));
        PSMTXConcat(r, m, p->cameraMtx);
        return;
    }
    Mtx rx, ry, rz;
    PSMTXRotRad(rx, 'x', MTXDegToRad(p->rot.x));
    PSMTXRotRad(ry, 'y', MTXDegToRad(p->rot.y));
    PSMTXRotRad(rz, 'z', MTXDegToRad(p->rot.z));
    // The product is Z * Y * X, so a point is turned around x first, then y, then z.
    PSMTXConcat(rz, ry, m);
    PSMTXConcat(m, rx, m);
    PSMTXTranspose(m, r);  // the inverse turn
    Vec t;
    PSMTXMultVec(r, &p->pos, &t);
    // A view matrix undoes the camera's turn and its position, so the turned-back position enters
    // negated. With no rotation and the camera at (0, 0, 10), the world's origin lands at z = -10,
    // in front of a camera that looks along -z.
    r[0][3] = -t.x, r[1][3] = -t.y, r[2][3] = -t.z;
    PSMTXCopy(r, p->cameraMtx);
}
void Camera::GetCameraMtx(Mtx m) const { PSMTXCopy(p->cameraMtx, m); }
void Camera::GetProjectionMtx(Mtx44 m) const { PSMTX44Copy(p->projMtx, m); }
void Camera::GetPosition(Vec* pos) const {
    Mtx inv;
    // The translation of the inverse is the camera's place in the world, whichever setter made the
    // matrix. If it cannot be inverted, the stored position serves instead.
    if (PSMTXInverse(p->cameraMtx, inv)) *pos = Vec{inv[0][3], inv[1][3], inv[2][3]};
    else *pos = p->pos;
}
void Camera::GetProjectionParam(f32* fovy, f32* aspect, f32* n, f32* f) const {
    if (fovy) *fovy = p->fovy;
    if (aspect) *aspect = p->aspect;
    if (n) *n = p->nearZ;
    if (f) *f = p->farZ;
}
void Camera::SetViewport(f32 x, f32 y, f32 w, f32 h) {
    p->vpX = x, p->vpY = y, p->vpW = w, p->vpH = h, p->vpNear = 0.0f, p->vpFar = 1.0f;
}
void Camera::SetScissor(u32 x, u32 y, u32 w, u32 h) { p->scX = x, p->scY = y, p->scW = w, p->scH = h; }
void Camera::SetScissorBoxOffset(s32 x, s32 y) { p->scOffX = x, p->scOffY = y; }
void Camera::GXSetViewport() const { ::GXSetViewport(p->vpX, p->vpY, p->vpW, p->vpH, p->vpNear, p->vpFar); }
void Camera::GXSetProjection() const { ::GXSetProjection(p->projMtx, (GXProjectionType)p->projType); }
void Camera::GXSetScissor() const { ::GXSetScissor(p->scX, p->scY, p->scW, p->scH); }
void Camera::GXSetScissorBoxOffset() const { ::GXSetScissorBoxOffset(p->scOffX, p->scOffY); }
void Camera::Project(Vec* s, const Vec& w) const {
    Vec v;
    PSMTXMultVec(p->cameraMtx, &w, &v);
    const Mtx44& m = p->projMtx;
    f32 c[4];
    for (int r = 0; r < 4; r++) c[r] = m[r][0] * v.x + m[r][1] * v.y + m[r][2] * v.z + m[r][3];
    // A point in the camera's own plane has no projection; dividing by 1 keeps the result finite.
    if (c[3] == 0.0f) c[3] = 1.0f;
    const f32 nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
    s->x = p->vpX + (nx + 1.0f) * 0.5f * p->vpW;
    // Screen y grows downwards, so the sign is turned. In a 640 by 480 viewport at the origin, nx
    // = 0 gives x = 320 and ny = 0.5 gives y = 120.
    s->y = p->vpY + (1.0f - ny) * 0.5f * p->vpH;
    // Clip depth runs from -1 at the near plane to 0 at the far plane in GX, so adding 1 is enough
    // to reach 0 to 1, with no halving as for x and y.
    s->z = p->vpNear + (nz + 1.0f) * (p->vpFar - p->vpNear);
}
void Fog::Init() {
    std::memset(p, 0, sizeof *p);
    p->type = GX_FOG_NONE;
}

// ---- scene root ----------------------------------------------------------------------------------
ScnRoot::ScnRoot(MEMAllocator* a, u32 maxChildren, u32 maxScnObj, ScnObj** kids, ScnObj** opa, ScnObj** xlu,
                 CameraData* cams, Fog::Data* fogs)
    : ScnObj(a), max_(maxChildren), maxDraw_(maxScnObj), kids_(kids), opa_(opa), xlu_(xlu), cams_(cams), fogs_(fogs) {}

ScnRoot* ScnRoot::Construct(MEMAllocator* a, u32* size, u32 maxChildren, u32 maxScnObj, u32 numLightObj, u32 numLightSet) {
    // Too many lights or sets return null before the size is written.
    if (numLightObj > 32 || numLightSet > 128) return nullptr;
    // All the root's arrays share its block. Each offset is taken before the rounded size of its
    // part is added, so every array starts on a multiple of 32. Changing the order here means
    // changing the matching casts below.
    u32 off[8];
    u32 n = align32(sizeof(ScnRoot));
    off[0] = n, n += align32(maxChildren * sizeof(ScnObj*));
    off[1] = n, n += align32(maxScnObj * sizeof(ScnObj*));
    off[2] = n, n += align32(maxScnObj * sizeof(ScnObj*));
    off[3] = n, n += align32(G3D_NUM_CAMERA * sizeof(CameraData));
    off[4] = n, n += align32(G3D_NUM_FOG * sizeof(Fog::Data));
    off[5] = n, n += align32(numLightObj * sizeof(LightObj));
    off[6] = n, n += align32(numLightObj * sizeof(AmbLightObj));
    off[7] = n, n += align32(numLightSet * sizeof(LightSet));
    u32 sz;
    void* blk = blockAlloc(a, &sz, n);
    if (size) *size = sz;
    if (!blk) return nullptr;
    u8* b = static_cast<u8*>(blk);
    auto* r = new (blk) ScnRoot(a, maxChildren, maxScnObj, reinterpret_cast<ScnObj**>(b + off[0]),
                                reinterpret_cast<ScnObj**>(b + off[1]), reinterpret_cast<ScnObj**>(b + off[2]),
                                reinterpret_cast<CameraData*>(b + off[3]), reinterpret_cast<Fog::Data*>(b + off[4]));
    // Cameras start with the size of the current render mode, so a mode meant for this scene has
    // to be set before the root is built.
    const GXRenderModeObj& rm = G3DState::GetRenderModeObj();
    for (int i = 0; i < G3D_NUM_CAMERA; i++) Camera(&r->cams_[i]).Init(rm.fbWidth, rm.efbHeight);
    for (int i = 0; i < G3D_NUM_FOG; i++) Fog(&r->fogs_[i]).Init();
    LightSetting& ls = r->light_;
    ls.numObj = numLightObj, ls.numSet = numLightSet;
    ls.objs = reinterpret_cast<LightObj*>(b + off[5]);
    ls.ambs = reinterpret_cast<AmbLightObj*>(b + off[6]);
    ls.sets = reinterpret_cast<LightSet*>(b + off[7]);
    for (u32 i = 0; i < numLightObj; i++) ls.objs[i].Clear();
    // Every slot starts as -1, so a set selects nothing until SelectLightObj or SelectAmbLightObj
    // is called.
    for (u32 i = 0; i < numLightSet; i++) std::memset(&ls.sets[i], -1, sizeof(LightSet));
    return r;
}

// An object already held by the scene or by an expanded model is refused: a face or a cape hung at a
// body's node is drawn there, never a second time at its own origin.
bool ScnRoot::Insert(u32 idx, ScnObj* o) {
    if (!o || o->GetParent() || num_ >= max_ || idx > num_) return false;
    for (u32 i = num_; i > idx; i--) kids_[i] = kids_[i - 1];
    kids_[idx] = o;
    num_++;
    o->SetParent(this);
    o->inRoot_ = this;
    return true;
}
bool ScnRoot::PushBack(ScnObj* o) { return Insert(num_, o); }
ScnRoot::~ScnRoot() {
    // Objects destroyed after the root must not call back into it from their destructors.
    for (u32 i = 0; i < num_; i++) kids_[i]->inRoot_ = nullptr;
}
ScnObj* ScnRoot::Remove(u32 idx) {
    if (idx >= num_) return nullptr;
    ScnObj* o = kids_[idx];
    for (u32 i = idx + 1; i < num_; i++) kids_[i - 1] = kids_[i];
    num_--;
    o->SetParent(nullptr);
    o->inRoot_ = nullptr;
    return o;
}
bool ScnRoot::Remove(ScnObj* o) {
    for (u32 i = 0; i < num_; i++)
        if (kids_[i] == o) return Remove(i) != nullptr;
    return false;
}
void ScnRoot::ForEach(void (*fn)(ScnObj*, void*), void* info, bool post) {
    // The root does not pass itself to the function, so the passes below act on its children and
    // what they hold.
    for (u32 i = 0; i < num_; i++) kids_[i]->ForEach(fn, info, post);
}
// A number out of range gives a Camera around a null pointer, so it must be tested before use;
// GetFog does the same.
Camera ScnRoot::GetCamera(int i) { return Camera(i >= 0 && i < G3D_NUM_CAMERA ? &cams_[i] : nullptr); }
void ScnRoot::SetCurrentCamera(int i) {
    // A bad number is ignored and the current camera stays as it was.
    if (i >= 0 && i < G3D_NUM_CAMERA) curCam_ = i;
}
Fog ScnRoot::GetFog(int i) { return Fog(i >= 0 && i < G3D_NUM_FOG ? &fogs_[i] : nullptr); }
AnmScn* ScnRoot::RemoveAnmScn() {
    AnmScn* a = anmScn_;
    anmScn_ = nullptr;
    return a;
}

void ScnRoot::UpdateFrame() {
    // Objects move first, then the scene animation steps and writes its new frame into cameras,
    // lights and fogs, ready for the passes that follow.
    ForEach([](ScnObj* o, void*) { o->G3dProc(G3DPROC_UPDATEFRAME, 0, nullptr); }, nullptr, false);
    if (anmScn_) {
        anmScn_->UpdateFrame();
        anmScn_->Apply(this);
    }
}

namespace {
// Expanded models place their model, then their children under the model's nodes.
void calcWorld(ScnObj* o, const Mtx parent) {
    if (o->IsDerivedFrom(ScnMdlExpand::GetTypeObjStatic())) {
        auto* x = static_cast<ScnMdlExpand*>(o);
        ScnMdlSimple* m = x->GetScnMdl();
        m->CalcWorldMtx(parent, nullptr);
        for (u32 i = 0; i < x->Size(); i++) {
            Mtx nw;
            ScnObj* c = x->GetChild(i);
            // Must follow the model's CalcWorldMtx. If the model has put its nodes off, this
            // places just the ones that carry children.
            m->GetScnMtxPos(nw, x->GetChildNode(i));
            calcWorld(c, nw);
        }
        return;
    }
    if (o->IsDerivedFrom(ScnGroup::GetTypeObjStatic())) {
        auto* g = static_cast<ScnGroup*>(o);
        g->CalcWorldMtx(parent, nullptr);
        // The group's own world matrix was calculated above and, scale included, is the parent of
        // each child; the recursion handles groups and expanded models inside it.
        for (u32 i = 0; i < g->Size(); i++) calcWorld((*g)[i], g->GetMtxPtr(ScnObj::MTX_WORLD));
        return;
    }
    o->CalcWorldMtx(parent, nullptr);
}
}  // namespace

void ScnRoot::CalcMaterial() {
    ForEach([](ScnObj* o, void*) { o->G3dProc(G3DPROC_CALC_MAT, 0, nullptr); }, nullptr, false);
}

void ScnRoot::CalcWorld() {
    // The children start from the identity, so a matrix set on the root itself has no influence.
    // The callbacks wait for a second walk, in which each can rely on every other object's matrix.
    for (u32 i = 0; i < num_; i++) calcWorld(kids_[i], kIdentity);
    ForEach([](ScnObj* o, void*) { o->callCalcWorldCallback(); }, nullptr, false);
}

void ScnRoot::CalcView() {
    Mtx cam;
    // Run this again after the camera or any world matrix changes, because each object stores the
    // product of the two.
    GetCurrentCamera().GetCameraMtx(cam);
    ForEach([](ScnObj* o, void* c) { o->CalcViewMtx(*static_cast<Mtx*>(c)); }, &cam, false);
}

void ScnRoot::GatherDrawScnObj() {
    // Starts both lists afresh. They hold plain pointers that Remove does not touch, so gather
    // again after an object leaves the scene and before the next sort or draw.
    numOpa_ = numXlu_ = 0;
    ForEach(
        [](ScnObj* o, void* self) {
            auto* r = static_cast<ScnRoot*>(self);
            if (!o->IsDerivedFrom(ScnLeaf::GetTypeObjStatic())) return;
            u32 off = 0;
            if (o->GetScnObjOption(OPTID_DISABLE_GATHER_SCNOBJ, &off) && off) return;
            // Each leaf enters both lists, and its own G3dProc decides in each pass whether there
            // is anything to draw. Leaves beyond maxDraw_ are left out without notice.
            if (r->numOpa_ < r->maxDraw_) r->opa_[r->numOpa_++] = o;
            if (r->numXlu_ < r->maxDraw_) r->xlu_[r->numXlu_++] = o;
        },
        this, false);
}

namespace {
// A drawn object with its sort keys, read once per sort: an insertion sort compares an object many
// times over, and the sanitizer build checks the object's type on each read through its pointer.
struct SortEntry {
    ScnObj* o;
    u8 prio;
    f32 depth;
};
// Kept between sorts so its memory is reused, and one per thread so that sorts on different
// threads do not share it.
thread_local std::vector<SortEntry> t_sortEntries;
}  // namespace

// Opaque: by priority, in entry order within one priority. Translucent: by priority, then far to near.
void ScnRoot::ZSort() {
    std::vector<SortEntry>& e = t_sortEntries;
    ScnObj** const opa = opa_;
    const u32 numOpa = numOpa_;
    e.clear();
    for (u32 i = 0; i < numOpa; i++) e.push_back({opa[i], opa[i]->GetPriorityDrawOpa(), 0.0f});
    for (u32 i = 1; i < numOpa; i++) {
        const SortEntry o = e[i];
        u32 j = i;
        while (j > 0 && e[j - 1].prio > o.prio) e[j] = e[j - 1], j--;
        e[j] = o;
    }
    for (u32 i = 0; i < numOpa; i++) opa[i] = e[i].o;

    ScnObj** const xlu = xlu_;
    const u32 numXlu = numXlu_;
    e.clear();
    for (u32 i = 0; i < numXlu; i++) e.push_back({xlu[i], xlu[i]->GetPriorityDrawXlu(), xlu[i]->GetValueForSortXlu()});
    auto before = [](const SortEntry& a, const SortEntry& b) {
        if (a.prio != b.prio) return a.prio < b.prio;
        // Depths of 5 and 9 at the same priority put the 9 first. Equal entries are not before one
        // another, so they keep their order as well.
        return a.depth > b.depth;
    };
    for (u32 i = 1; i < numXlu; i++) {
        const SortEntry o = e[i];
        u32 j = i;
        while (j > 0 && before(o, e[j - 1])) e[j] = e[j - 1], j--;
        e[j] = o;
    }
    for (u32 i = 0; i < numXlu; i++) xlu[i] = e[i].o;
}

void ScnRoot::LoadLightSet(int idx, u32* diffMask, GXColor* amb) {
    *diffMask = 0;
    *amb = GXColor{0, 0, 0, 255};
    LightSet* s = light_.GetLightSetPtr(idx);
    // An unknown set leaves the results written above: no lights and opaque black as ambient
    // colour.
    if (!s) return;
    Mtx cam;
    GetCurrentCamera().GetCameraMtx(cam);
    for (u32 slot = 0; slot < 8; slot++) {
        int li = s->idx[slot];
        // Empty slots and numbers past the root's lights are skipped, and their bit stays clear in
        // the mask.
        if (li < 0 || (u32)li >= light_.numObj) continue;
        const LightObj& L = light_.objs[li];
        if (!L.IsColorEnable()) continue;
        GXLightObj g;
        GXInitLightColor(&g, L.color);
        // For a direction of (0, -1, 0) the position worked out below becomes (0, 100000, 0), high
        // above and shining down. The square root removes the direction's length from the
        // distance.
        Vec p, d, at = L.pos;
        // A light at the origin with a direction (a scene animation's distant light) shines from
        // far back along its direction.
        if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f && PSVECSquareMag(&L.dir) > 0.0f)
            PSVECScale(&L.dir, &at, -100000.0f / std::sqrt(PSVECSquareMag(&L.dir)));
        // GX lights in view space, so the position goes through the whole camera matrix. The
        // direction takes its rotation part only, since a translation has no meaning for it.
        PSMTXMultVec(cam, &at, &p);
        PSMTXMultVecSR(cam, &L.dir, &d);
        GXInitLightPos(&g, p.x, p.y, p.z);
        GXInitLightDir(&g, d.x, d.y, d.z);
        GXInitLightAttn(&g, L.aa[0], L.aa[1], L.aa[2], L.ka[0], L.ka[1], L.ka[2]);
        // The light's hardware id is the single bit of its slot, so slot 3 is id 8, and the same
        // bit goes into the mask for the caller.
        GXLoadLightObjImm(&g, (GXLightID)(1u << slot));
        *diffMask |= 1u << slot;
    }
    if (s->amb >= 0 && (u32)s->amb < light_.numObj) {
        const AmbLightObj& a = light_.ambs[s->amb];
        *amb = GXColor{a.r, a.g, a.b, a.a};
    }
}

void ScnRoot::DrawOpa() {
    // Set before any object draws and cleared after the last, so GetDrawingScnRoot answers
    // throughout the pass.
    s_drawing = this;
    Camera c = GetCurrentCamera();
    // The camera's state is loaded at the start of each pass, so DrawXlu does not depend on
    // DrawOpa having run or on what was drawn in between.
    c.GXSetProjection();
    c.GXSetViewport();
    c.GXSetScissor();
    c.GXSetScissorBoxOffset();
    for (u32 i = 0; i < numOpa_; i++) opa_[i]->G3dProc(G3DPROC_DRAW_OPA, 0, nullptr);
    s_drawing = nullptr;
}
void ScnRoot::DrawXlu() {
    s_drawing = this;
    Camera c = GetCurrentCamera();
    c.GXSetProjection();
    c.GXSetViewport();
    c.GXSetScissor();
    c.GXSetScissorBoxOffset();
    // Goes in the order ZSort left, since translucent surfaces blend over what is already there
    // and need the far ones first.
    for (u32 i = 0; i < numXlu_; i++) xlu_[i]->G3dProc(G3DPROC_DRAW_XLU, 0, nullptr);
    s_drawing = nullptr;
}

}  // namespace g3d
}  // namespace nw4r
