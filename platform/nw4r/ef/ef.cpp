// The effect library stand-in: pools, projects, the particle model and its drawing.
#include "platform/nw4r/ef/ef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "platform/gx/gx_host.h"
#include "platform/nw4r/ef/ef_data.h"

namespace nw4r {
namespace math {
// Angles count 256 to a full turn, so 64 is a quarter turn. The product is rz * ry * rx, which
// turns a column vector about x first, then y, then z.
void MTX34RotXYZIdx(MTX34 m, f32 ix, f32 iy, f32 iz) {
    const f32 k = 2.0f * 3.14159265358979f / 256.0f;
    Mtx rx, ry, rz;
    PSMTXRotRad(rx, 'x', ix * k);
    PSMTXRotRad(ry, 'y', iy * k);
    PSMTXRotRad(rz, 'z', iz * k);
    PSMTXConcat(ry, rx, m);
    // m is both input and output here, so the concatenation has to cope with its result overlaying
    // an operand.
    PSMTXConcat(rz, m, m);
}
void MTX34RotXYZFIdx(MTX34 m, f32 fx, f32 fy, f32 fz) { MTX34RotXYZIdx(m, fx, fy, fz); }
}  // namespace math

namespace ef {

// The pools step by the real sizeof of these types. Keeping each within its size constant means a
// block budgeted with the constants holds the arrays, apart from the rounding between them.
static_assert(sizeof(Effect) <= EFFECT_SIZE);
static_assert(sizeof(Emitter) <= EMITTER_SIZE);
static_assert(sizeof(ParticleManager) <= PARTICLE_MANAGER_SIZE);
static_assert(sizeof(Particle) <= PARTICLE_SIZE);

namespace {

// Works for a power of two a: with a = 32, 33 becomes 64 and 64 stays 64.
u32 roundUp(u32 v, u32 a) { return (v + a - 1) & ~(a - 1); }

// Pooled objects keep their free-list link in their first pointer-sized bytes while free.
template <class T> T*& link(void* p) { return *static_cast<T**>(p); }

}  // namespace

// ---- memory manager ----------------------------------------------------------------------------
MemoryManager::MemoryManager() {}
// The block came from the caller of Initialize and stays the caller's, so nothing is returned
// here.
MemoryManager::~MemoryManager() {}

// Bump allocation inside the caller's block: with 100 bytes used, the next array starts at 128.
// The offset is what gets rounded, so the address is 32-byte aligned only if the block is. A
// refused request leaves heapUsed_ as it was.
void* MemoryManager::AllocHeap(u32 size) {
    const u32 at = roundUp(heapUsed_, 32);
    // Comparing with what remains, after at is known to lie inside the heap, avoids the wrap that
    // at + size could have.
    if (at > heapSize_ || size > heapSize_ - at) return nullptr;
    heapUsed_ = at + size;
    return heap_ + at;
}

// The pools' arrays are never given back while the manager lives.
void MemoryManager::FreeHeap(void*) {}

// Carves the four pools from one block in a fixed order and stops at the first that doesn't fit.
// After false the later pools have not been set up, so the manager must not be used until a call
// succeeds.
bool MemoryManager::Initialize(void* block, u32 size, int numEffect, int numEmitter, int numParticleManager,
                               int numParticle) {
    heap_ = static_cast<u8*>(block);
    heapSize_ = size;
    heapUsed_ = 0;
    auto make = [&](Pool& p, int count, u32 stride, auto construct) {
        p = Pool{};
        p.stride = stride;
        // A zero or negative count gives an empty pool and still succeeds; its Alloc call then
        // returns null.
        p.count = count > 0 ? count : 0;
        if (p.count == 0) return true;
        p.base = static_cast<u8*>(AllocHeap(u32(p.count) * stride));
        if (!p.base) return false;
        // Constructed in order, each on the free list, ids from 0; the list hands out the first.
        for (int i = p.count - 1; i >= 0; i--) {
            // Going from the last slot to the first leaves slot 0 at the head: with three objects
            // the list reads 0, 1, 2.
            void* o = p.base + size_t(i) * stride;
            // construct links the object to the pool's current head, so it has to run before
            // freeList moves to this object.
            construct(o, u32(i));
            p.free++;
            p.freeList = o;
        }
        return true;
    };
    // Free-list links: each object's poolNext chains to the next free one.
    bool ok = make(effects_, numEffect, sizeof(Effect), [&](void* o, u32 id) {
        Effect* e = new (o) Effect();
        e->id_ = id;
        e->life_ = NOT_INIT;
        e->poolNext = static_cast<Effect*>(effects_.freeList);
    });
    ok = ok && make(emitters_, numEmitter, sizeof(Emitter), [&](void* o, u32 id) {
        Emitter* e = new (o) Emitter();
        e->id_ = id;
        e->life_ = NOT_INIT;
        e->poolNext = static_cast<Emitter*>(emitters_.freeList);
    });
    ok = ok && make(managers_, numParticleManager, sizeof(ParticleManager), [&](void* o, u32 id) {
        ParticleManager* m = new (o) ParticleManager();
        m->id = id;
        m->life = NOT_INIT;
        m->poolNext = static_cast<ParticleManager*>(managers_.freeList);
    });
    // Particles have no separate pool link: next serves the free list here and the manager's live
    // list once allocated, so a particle can be on just one of them at a time.
    ok = ok && make(particles_, numParticle, sizeof(Particle), [&](void* o, u32 id) {
        Particle* p = new (o) Particle();
        p->id = id;
        p->status = NOT_INIT;
        p->next = static_cast<Particle*>(particles_.freeList);
    });
    // False means the block was too small for one of the pools.
    return ok;
}

// Pops the head of the free list, or returns null when the pool is used up. The life status is
// left as it was, so the object does not count as active until Init sets ALIVE.
Effect* MemoryManager::AllocEffect() {
    Effect* e = static_cast<Effect*>(effects_.freeList);
    if (!e) return nullptr;
    effects_.freeList = e->poolNext;
    effects_.free--;
    e->poolNext = nullptr;
    // The id comes from a running counter, not from the slot, so a reused slot gets a new id.
    e->id_ = effects_.nextId++;
    return e;
}
// Pushes the object at the head, so the last one freed is the first reused. The effect must
// already be off its group's list and its emitters given back, which Effect::Release does for the
// emitters. Freeing it twice would corrupt the list.
void MemoryManager::FreeEffect(Effect* e) {
    e->life_ = FINISHED;
    e->poolNext = static_cast<Effect*>(effects_.freeList);
    effects_.freeList = e;
    effects_.free++;
}
Emitter* MemoryManager::AllocEmitter() {
    Emitter* e = static_cast<Emitter*>(emitters_.freeList);
    if (!e) return nullptr;
    emitters_.freeList = e->poolNext;
    emitters_.free--;
    e->poolNext = nullptr;
    e->id_ = emitters_.nextId++;
    return e;
}
// Gives back the emitter alone; its manager and particles have to be returned first, as
// Emitter::Release does.
void MemoryManager::FreeEmitter(Emitter* e) {
    e->life_ = FINISHED;
    e->poolNext = static_cast<Emitter*>(emitters_.freeList);
    emitters_.freeList = e;
    emitters_.free++;
}
ParticleManager* MemoryManager::AllocParticleManager() {
    ParticleManager* m = static_cast<ParticleManager*>(managers_.freeList);
    if (!m) return nullptr;
    managers_.freeList = m->poolNext;
    managers_.free--;
    m->poolNext = nullptr;
    m->id = managers_.nextId++;
    return m;
}
void MemoryManager::FreeParticleManager(ParticleManager* m) {
    m->life = FINISHED;
    m->poolNext = static_cast<ParticleManager*>(managers_.freeList);
    managers_.freeList = m;
    managers_.free++;
}
Particle* MemoryManager::AllocParticle() {
    Particle* p = static_cast<Particle*>(particles_.freeList);
    if (!p) return nullptr;
    particles_.freeList = p->next;
    particles_.free--;
    p->next = nullptr;
    p->id = particles_.nextId++;
    return p;
}
// Overwrites p->next with the free-list link, so the caller must have unlinked the particle and
// read its successor beforehand.
void MemoryManager::FreeParticle(Particle* p) {
    p->status = FINISHED;
    p->next = static_cast<Particle*>(particles_.freeList);
    particles_.freeList = p;
    particles_.free++;
}

namespace {
// Scans the whole array instead of following lists, so the cost depends on the pool's capacity.
// Free slots hold NOT_INIT or FINISHED and are left out; CLOSING objects still count.
template <class T, class F> int countLive(const u8* base, int count, u32 stride, F life) {
    int n = 0;
    for (int i = 0; i < count; i++) {
        const u8 s = life(*reinterpret_cast<const T*>(base + size_t(i) * stride));
        n += s == ALIVE || s == CLOSING;
    }
    return n;
}
}  // namespace

int MemoryManager::GetNumActiveEffect() const {
    return countLive<Effect>(effects_.base, effects_.count, effects_.stride, [](const Effect& e) { return e.GetLifeStatus(); });
}
int MemoryManager::GetNumActiveEmitter() const {
    return countLive<Emitter>(emitters_.base, emitters_.count, emitters_.stride,
                              [](const Emitter& e) { return e.GetLifeStatus(); });
}
int MemoryManager::GetNumActiveParticleManager() const {
    return countLive<ParticleManager>(managers_.base, managers_.count, managers_.stride,
                                      [](const ParticleManager& m) { return m.life; });
}
int MemoryManager::GetNumActiveParticle() const {
    return countLive<Particle>(particles_.base, particles_.count, particles_.stride,
                               [](const Particle& p) { return p.status; });
}

// Finished effects are unlinked by the system; their objects come back here.
void MemoryManager::GarbageCollection() {}

// ---- resources ---------------------------------------------------------------------------------
namespace {

// Looks no further than n bytes, so a name filling its field without a zero is caught without
// reading past it.
bool terminated(const char* s, size_t n) { return std::memchr(s, 0, n) != nullptr; }

// Rejects infinities and NaN, which would otherwise spread through positions and depths.
bool finite(const be<f32>* v, int n) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i].get())) return false;
    return true;
}

// Does not check i: it relies on Add having proved that the table lies inside the file and on
// callers staying below numEmitter.
const EmitterData* emitterAt(const EffectProject* p, u32 i) {
    const ProjectHeader* h = reinterpret_cast<const ProjectHeader*>(p->data);
    return reinterpret_cast<const EmitterData*>(p->data + h->recordOffset.get()) + i;
}
const TextureData* textureAt(const TextureProject* p, u32 i) {
    const ProjectHeader* h = reinterpret_cast<const ProjectHeader*>(p->data);
    return reinterpret_cast<const TextureData*>(p->data + h->recordOffset.get()) + i;
}

// The texture formats accepted from a file; Effect::Draw later casts the stored value straight to
// GXTexFmt.
bool knownFormat(u32 f) {
    return f == GX_TF_I4 || f == GX_TF_I8 || f == GX_TF_IA4 || f == GX_TF_IA8 || f == GX_TF_RGB565 ||
           f == GX_TF_RGB5A3 || f == GX_TF_RGBA8;
}

// The number of slots in use in g_textureBySerial. Relocate fills the table, RemoveTexture clears
// slots in it and Effect::Draw reads it through the emitters' bindings.
u16 g_textureSerial;
TextureProject* g_textureBySerial[256];

}  // namespace

const char* ResEmitter::GetName() const { return p ? p->name : ""; }

// Header, record table and every record checked against the bytes; reasons go to error_.
EffectProject* Resource::Add(void* data, u32 size) {
    // Returns null so that a failed check can report and leave in one statement. Messages without
    // a %u simply ignore the extra argument.
    auto fail = [&](const char* why, u32 i = 0) -> EffectProject* {
        std::snprintf(error_, sizeof error_, why, unsigned(i));
        return nullptr;
    };
    // The size is tested before the header is read, since its fields can't be trusted to exist in
    // a shorter buffer.
    if (!data || size < sizeof(ProjectHeader)) return fail("effect project shorter than its header");
    const ProjectHeader* h = static_cast<const ProjectHeader*>(data);
    if (h->magic.get() != KEFP_MAGIC || h->version.get() != EF_FORMAT_VERSION)
        return fail("not an effect project (magic or version)");
    const u32 fileSize = h->fileSize, off = h->recordOffset, n = h->count;
    // The file may be shorter than the buffer, so padding after it is accepted; later bounds use
    // the file's own size.
    if (fileSize > size || fileSize < sizeof(ProjectHeader)) return fail("effect project size beyond its bytes");
    // off is known to be within fileSize before the subtraction, and the 64-bit product can't wrap
    // for a huge count.
    if (off < sizeof(ProjectHeader) || off > fileSize || u64(n) * sizeof(EmitterData) > fileSize - off)
        return fail("effect project emitter table leaves the file");
    const EmitterData* e = reinterpret_cast<const EmitterData*>(static_cast<const u8*>(data) + off);
    for (u32 i = 0; i < n; i++, e++) {
        if (!terminated(e->name, EF_NAME_LEN) || !terminated(e->texture, EF_TEXNAME_LEN))
            return fail("effect project emitter %u: name unterminated", i);
        if (e->life.get() == 0) return fail("effect project emitter %u: life 0", i);
        // The rate limit also bounds the birth loop in Emitter::Calc: a full rate of 1024 adds at
        // most 1024 births to a frame's normal work.
        if (!finite(e->velocity, 3) || !finite(e->velocityRandom, 3) || !finite(e->gravity, 3) ||
            !finite(&e->size0, 1) || !finite(&e->size1, 1) || !finite(&e->radius, 1) || !finite(&e->rate, 1) ||
            e->rate.get() < 0.0f || e->rate.get() > 1024.0f)
            return fail("effect project emitter %u: value out of range", i);
        // Effect::Init gathers the root and its children in an array of 1 + EF_MAX_CHILD, so a
        // larger numChild would overrun it.
        if (e->blend > EF_BLEND_ADD || e->numChild > EF_MAX_CHILD) return fail("effect project emitter %u: bad kind", i);
        // Child numbers index this same table. An emitter may not name itself; longer loops do no
        // harm because Effect::Init takes the root's children and does not follow theirs.
        for (u32 c = 0; c < e->numChild; c++)
            if (e->child[c] >= n || e->child[c] == i) return fail("effect project emitter %u: child out of range", i);
    }
    // Keeps a pointer to the caller's bytes, not a copy, so they must stay in place until Remove.
    EffectProject* p = new (std::nothrow) EffectProject{static_cast<const u8*>(data), size, u16(n), nullptr};
    if (!p) return fail("out of memory");
    // Appending keeps the order of adding, which decides which project wins when two hold an
    // emitter of the same name.
    EffectProject** tail = &effects_;
    while (*tail) tail = &(*tail)->next;
    *tail = p;
    error_[0] = 0;
    return p;
}

// Checks and links a texture project the way Add does an effect project, again keeping the
// caller's bytes. Emitters don't see its textures until Relocate has run.
TextureProject* Resource::AddTexture(void* data, u32 size) {
    auto fail = [&](const char* why, u32 i = 0) -> TextureProject* {
        std::snprintf(error_, sizeof error_, why, unsigned(i));
        return nullptr;
    };
    if (!data || size < sizeof(ProjectHeader)) return fail("texture project shorter than its header");
    const ProjectHeader* h = static_cast<const ProjectHeader*>(data);
    if (h->magic.get() != KEFT_MAGIC || h->version.get() != EF_FORMAT_VERSION)
        return fail("not a texture project (magic or version)");
    const u32 fileSize = h->fileSize, off = h->recordOffset, n = h->count;
    if (fileSize > size || fileSize < sizeof(ProjectHeader)) return fail("texture project size beyond its bytes");
    if (off < sizeof(ProjectHeader) || off > fileSize || u64(n) * sizeof(TextureData) > fileSize - off)
        return fail("texture project table leaves the file");
    const TextureData* t = reinterpret_cast<const TextureData*>(static_cast<const u8*>(data) + off);
    for (u32 i = 0; i < n; i++, t++) {
        if (!terminated(t->name, EF_TEXNAME_LEN)) return fail("texture project texture %u: name unterminated", i);
        const u32 w = t->width, hh = t->height, f = t->format, d = t->dataOffset, ds = t->dataSize;
        if (w == 0 || hh == 0 || w > 1024 || hh > 1024 || !knownFormat(f)) return fail("texture project texture %u: bad kind", i);
        // The offset must be a multiple of 32, as GX wants for texture data, and the size must
        // cover the image: a 64 by 64 RGB565 texture needs 8192 bytes. d is compared with fileSize
        // first so the subtraction can't wrap.
        if (d % 32 || d > fileSize || ds > fileSize - d || ds < GXGetTexBufferSize(u16(w), u16(hh), f, GX_FALSE, 0))
            return fail("texture project texture %u: data leaves the file", i);
    }
    TextureProject* p = new (std::nothrow) TextureProject{static_cast<const u8*>(data), size, u16(n), nullptr};
    if (!p) return fail("out of memory");
    TextureProject** tail = &textures_;
    while (*tail) tail = &(*tail)->next;
    *tail = p;
    error_[0] = 0;
    return p;
}

// A project is named by what Add returned or by its bytes. Effects still made from it end at once:
// they would read its emitters after the caller freed them.
bool Resource::Remove(EffectProject* prj) {
    // Walking a pointer to the link lets the head and later entries be unlinked the same way.
    for (EffectProject** p = &effects_; *p; p = &(*p)->next)
        if (*p == prj || (*p)->data == reinterpret_cast<const u8*>(prj)) {
            EffectProject* found = *p;
            *p = found->next;
            // Has to come before the delete, as it needs the project's data and size to recognise
            // the effects.
            EffectSystem::GetInstance()->ReleaseEffectsOf(found->data, found->size);
            delete found;
            return true;
        }
    return false;
}

bool Resource::RemoveTexture(TextureProject* prj) {
    for (TextureProject** p = &textures_; *p; p = &(*p)->next)
        if (*p == prj || (*p)->data == reinterpret_cast<const u8*>(prj)) {
            TextureProject* found = *p;
            *p = found->next;
            // Slots are emptied, not closed up, so the bindings to other projects keep their
            // numbers. Emitters bound to this one draw untextured until Relocate binds them anew.
            for (TextureProject*& s : g_textureBySerial)
                if (s == found) s = nullptr;
            delete found;
            return true;
        }
    return false;
}

// Resolves each emitter's texture name to a binding and returns how many named a texture that was
// not found. Run it again after adding texture projects, since the bindings are not updated
// otherwise.
int Resource::Relocate() {
    // Texture projects get serial numbers the emitters' bindings refer to.
    std::fill(std::begin(g_textureBySerial), std::end(g_textureBySerial), nullptr);
    g_textureSerial = 0;
    // The table has 256 slots, so projects past the 256th get no number and their textures are not
    // found.
    for (TextureProject* t = textures_; t && g_textureSerial < 256; t = t->next) g_textureBySerial[g_textureSerial++] = t;
    int missing = 0;
    for (EffectProject* p = effects_; p; p = p->next)
        for (u32 i = 0; i < p->numEmitter; i++) {
            // The binding is written into the caller's own file bytes, so that memory must be
            // writable.
            EmitterData* e = const_cast<EmitterData*>(emitterAt(p, i));
            u32 bind = EF_NO_TEXTURE;
            if (e->texture[0]) {
                // The first match in order of adding wins: the break leaves the inner loop and the
                // changed bind ends the outer one.
                for (u32 s = 0; s < g_textureSerial && bind == EF_NO_TEXTURE; s++)
                    for (u32 k = 0; k < g_textureBySerial[s]->numTexture; k++)
                        if (std::strncmp(textureAt(g_textureBySerial[s], k)->name, e->texture, EF_TEXNAME_LEN) == 0) {
                            // Project serial in the upper half, texture index in the lower:
                            // texture 5 of project 2 gives 0x20005.
                            bind = s << 16 | k;
                            break;
                        }
                if (bind == EF_NO_TEXTURE) missing++;
            }
            e->binding = bind;
        }
    return missing;
}

// Returns an invalid ResEmitter for a null or unknown name. With duplicate names the earliest
// added project wins.
ResEmitter Resource::FindEmitter(const char* name) const {
    ResEmitter r;
    if (!name) return r;
    for (EffectProject* p = effects_; p; p = p->next)
        for (u32 i = 0; i < p->numEmitter; i++)
            if (std::strncmp(emitterAt(p, i)->name, name, EF_NAME_LEN) == 0) {
                r.p = emitterAt(p, i);
                // Child numbers count from the first record of the emitter's own project, so
                // Effect::Init needs the table's start as well as the record.
                r.table = emitterAt(p, 0);
                return r;
            }
    return r;
}

// Goes through Remove and RemoveTexture instead of just dropping the lists, so running effects end
// and texture slots are cleared too.
void Resource::Reset() {
    while (effects_) Remove(effects_);
    while (textures_) RemoveTexture(textures_);
    error_[0] = 0;
}

// ---- particles ---------------------------------------------------------------------------------
namespace {

// Signed arithmetic lets a channel fall as well as rise: from 255 to 0 at age 30 of 60 gives 255 -
// 127 = 128. life must not be zero.
u8 lerp8(u32 a, u32 b, u32 age, u32 life) { return u8(s32(a) + (s32(b) - s32(a)) * s32(age) / s32(life)); }

}  // namespace

// A callback for Effect::ForeachParticleManager. param carries the address of a VEC2, which is
// copied during the call, so a local variable will do.
void ModifierTravFunc_SetScale(void* particleManager, uintptr_t param) {
    static_cast<ParticleManager*>(particleManager)->scale = *reinterpret_cast<const math::VEC2*>(param);
}

// A frame of a particle's life: it ages (and dies at its life), moves, then its velocity gains gravity.
void ParticleManager::Calc(MemoryManagerBase* mm) {
    const f32 gx = res->gravity[0], gy = res->gravity[1], gz = res->gravity[2];
    // link points at whatever pointer leads to the current particle, so a dead one is cut out
    // without tracking its predecessor.
    Particle** link = &first;
    while (Particle* p = *link) {
        // Age is raised before the test, so a particle of life 3 is drawn at ages 0, 1 and 2 and
        // is gone on the third Calc. Draw therefore sees age below life.
        if (++p->age >= p->life) {
            *link = p->next;
            count--;
            // The list was moved past p first, because FreeParticle reuses p->next.
            mm->FreeParticle(p);
            continue;
        }
        p->pos.x += p->vel.x;
        p->pos.y += p->vel.y;
        p->pos.z += p->vel.z;
        // The step above used the old velocity: with velocity 2 and gravity -1, successive frames
        // move by 2, 1 and 0.
        p->vel.x += gx;
        p->vel.y += gy;
        p->vel.z += gz;
        link = &p->next;
    }
}

// Empties the list but leaves the manager in use, so its emitter can go on adding particles.
void ParticleManager::KillAll(MemoryManagerBase* mm) {
    while (Particle* p = first) {
        first = p->next;
        mm->FreeParticle(p);
    }
    count = 0;
}

// Camera-facing quads: positions taken into view space, corners spread along its x and y.
void ParticleManager::Draw(const DrawInfo& info, const Emitter& em) const {
    if (!first) return;
    const EmitterData* r = res;
    const Vec s = em.GetScale();
    // The manager's own scale, set through ModifierTravFunc_SetScale, multiplies the emitter's.
    const f32 sx = scale.x * s.x, sy = scale.y * s.y;
    const u32 c0 = r->colour0, c1 = r->colour1;
    const f32 z0 = r->size0, z1 = r->size1;
    // The vertex count is 16 bits: 16383 quads make 65532 vertices, the most whole quads that fit.
    // The loop below has the same cap, because GX needs exactly the number announced.
    GXBegin(GX_QUADS, GX_VTXFMT0, u16(std::min<u32>(count, 16383) * 4));
    u32 drawn = 0;
    for (const Particle* p = first; p && drawn < 16383; p = p->next, drawn++) {
        Vec v;
        PSMTXMultVec(info.viewMtx, &p->pos, &v);
        const u32 age = p->age, life = p->life;
        const f32 t = f32(age) / f32(life);
        // Size is half an edge: going from 2 to 4, at age 15 of 60 it is 2.5, a quad 5 wide before
        // scaling.
        const f32 half = z0 + (z1 - z0) * t;
        const f32 hx = half * sx, hy = half * sy;
        // Colours are packed with red in the top byte and alpha in the lowest.
        const u8 cr = lerp8(c0 >> 24, c1 >> 24, age, life), cg = lerp8(c0 >> 16 & 255, c1 >> 16 & 255, age, life),
                 cb = lerp8(c0 >> 8 & 255, c1 >> 8 & 255, age, life), ca = lerp8(c0 & 255, c1 & 255, age, life);
        // Offset x and y, then texture s and t, going round from the upper left corner; t grows
        // downwards while y grows upwards.
        const f32 corner[4][4] = {{-hx, hy, 0, 0}, {hx, hy, 1, 0}, {hx, -hy, 1, 1}, {-hx, -hy, 0, 1}};
        for (const auto& k : corner) {
            // The corners share the centre's view z, which keeps the quad parallel to the screen.
            // The calls must stay in this order: position, colour, texture coordinate.
            GXPosition3f32(v.x + k[0], v.y + k[1], v.z);
            GXColor4u8(cr, cg, cb, ca);
            GXTexCoord2f32(k[2], k[3]);
        }
    }
    GXEnd();
}

// ---- emitters ------------------------------------------------------------------------------------
f32 Emitter::rnd() {
    // An xorshift step. A seed of zero would stay zero for good, which Init prevents.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // Keeps the top 24 bits, which a float holds exactly, and maps them to -1 inclusive up to 1
    // exclusive.
    return f32(seed_ >> 8) / 8388608.0f - 1.0f;
}

// The manager is taken before anything is changed, so on false the emitter holds nothing and the
// caller just returns it to its pool.
bool Emitter::Init(const EmitterData* res, Effect* effect, MemoryManagerBase* mm) {
    ParticleManager* m = mm->AllocParticleManager();
    if (!m) return false;
    m->scale = {1.0f, 1.0f};
    m->res = res;
    m->first = nullptr;
    m->count = 0;
    m->life = ALIVE;
    res_ = res;
    effect_ = effect;
    manager_ = m;
    life_ = ALIVE;
    retired_ = 0;
    // Makes the first Calc build world_ from the effect's root matrix.
    mtxDirty_ = 1;
    flag_ = 0;
    scale_ = {1.0f, 1.0f, 1.0f};
    PSMTXIdentity(world_);
    frame_ = 0;
    emitAcc_ = 0.0f;
    // A zero seed is replaced because rnd could not leave it. The seed comes from the record, so
    // emitters made from the same record start the same random sequence.
    seed_ = res->seed.get() ? res->seed.get() : 0x9E3779B9u;
    return true;
}

// emitFrames 0 means no time limit; 3 allows births on frames 0, 1 and 2.
bool Emitter::IsEmitting() const {
    const u32 frames = res_->emitFrames;
    return !retired_ && (frames == 0 || frame_ < frames);
}

// One frame: the particles age and move, then this frame's new ones are born.
void Emitter::Calc(MemoryManagerBase* mm, const math::MTX34& root) {
    manager_->Calc(mm);
    // Scale is applied before the root matrix. Particles are stored with world_ already applied,
    // so a change of matrix affects new births and leaves those in flight alone.
    if (mtxDirty_) {
        Mtx sc;
        PSMTXScale(sc, scale_.x, scale_.y, scale_.z);
        PSMTXConcat(root, sc, world_);
        mtxDirty_ = 0;
    }
    // With births over, the emitter stays CLOSING while particles remain and becomes FINISHED once
    // the list is empty.
    if (!IsEmitting()) {
        life_ = manager_->first ? CLOSING : FINISHED;
        return;
    }
    // The fraction carries over between frames: a rate of 0.25 gives one particle every fourth
    // frame.
    emitAcc_ += res_->rate.get();
    const EmitterData* r = res_;
    while (emitAcc_ >= 1.0f) {
        emitAcc_ -= 1.0f;
        Particle* p = mm->AllocParticle();
        // An empty pool ends this frame's births. The failed one has been subtracted already; what
        // is left in emitAcc_ carries into the next frame.
        if (!p) break;
        // Births fill a box reaching radius to either side on each axis, not a ball. Changing the
        // order of the rnd calls would change the whole sequence.
        Vec at = {rnd() * r->radius.get(), rnd() * r->radius.get(), rnd() * r->radius.get()};
        Vec v = {r->velocity[0].get() + rnd() * r->velocityRandom[0].get(),
                 r->velocity[1].get() + rnd() * r->velocityRandom[1].get(),
                 r->velocity[2].get() + rnd() * r->velocityRandom[2].get()};
        PSMTXMultVec(world_, &at, &p->pos);
        // Velocity is a direction, so it takes the matrix's rotation and scale without its
        // translation.
        PSMTXMultVecSR(world_, &v, &p->vel);
        const u32 lr = r->lifeRandom;
        // Maps the random value to 0 up to lr: with life 60 and lr 10, particles live 50 to 60
        // frames. The min below catches rounding that reaches lr + 1, and the max keeps life at 1
        // or more, so Draw can divide by it.
        const u32 less = lr ? u32((rnd() + 1.0f) * 0.5f * f32(lr + 1)) : 0;
        p->life = u16(std::max<s32>(1, s32(r->life.get()) - s32(std::min(less, lr))));
        p->age = 0;
        p->status = ALIVE;
        // New particles go to the front, so the newest is drawn first.
        p->next = manager_->first;
        manager_->first = p;
        manager_->count++;
    }
    frame_++;
    life_ = ALIVE;
}

// Particles go back before the manager that lists them, and the emitter goes last. After this the
// object belongs to the pool.
void Emitter::Release(MemoryManagerBase* mm) {
    if (manager_) {
        manager_->KillAll(mm);
        mm->FreeParticleManager(manager_);
        manager_ = nullptr;
    }
    mm->FreeEmitter(this);
}

// ---- effects -------------------------------------------------------------------------------------
bool Effect::Init(const ResEmitter& res, MemoryManagerBase* mm, u32 group) {
    life_ = ALIVE;
    group_ = u8(group);
    retired_ = 0;
    numEmitter_ = 0;
    PSMTXIdentity(root_);
    root_emitter_ = nullptr;
    listNext = nullptr;
    sortZ = 0.0f;
    // Entry 0 is the named emitter, which becomes the root; its children follow in record order.
    const EmitterData* list[1 + EF_MAX_CHILD] = {res.p};
    u32 n = 1;
    for (u32 k = 0; k < res.p->numChild; k++) list[n++] = res.table + res.p->child[k];
    for (u32 i = 0; i < n; i++) {
        Emitter* e = mm->AllocEmitter();
        if (!e) break;
        if (!e->Init(list[i], this, mm)) {
            // This emitter is not yet in emitters_, so the Release below would miss it.
            mm->FreeEmitter(e);
            break;
        }
        emitters_[numEmitter_++] = e;
    }
    // All or nothing: Release gives back the emitters made so far and the effect itself, so after
    // false the caller must not free it again.
    if (numEmitter_ < n) {
        Release(mm);
        return false;
    }
    root_emitter_ = emitters_[0];
    return true;
}

// The emitters pick the new matrix up at their next Calc.
void Effect::SetRootMtx(const math::MTX34 m) {
    PSMTXCopy(m, root_);
    for (u32 i = 0; i < numEmitter_; i++) emitters_[i]->SetMtxDirty();
}

void Effect::RetireEmitterAll() {
    retired_ = 1;
    for (u32 i = 0; i < numEmitter_; i++) emitters_[i]->Retire();
    // Only an ALIVE effect moves to CLOSING, so a finished one is not brought back. Calc ends it
    // once its emitters are done.
    if (life_ == ALIVE) life_ = CLOSING;
}

// Clears the particles without retiring the emitters, so births may continue on the next Calc. The
// particles go to the system's current memory manager, which must be the one they came from.
void Effect::RetireParticleAll() {
    MemoryManagerBase* mm = EffectSystem::GetInstance()->GetMemoryManager();
    for (u32 i = 0; i < numEmitter_; i++) emitters_[i]->GetParticleManager()->KillAll(mm);
}

// Calls f at once on each chosen manager; with three emitters, reverse visits 2, 1, 0. Managers
// that are not ALIVE are passed over unless ignoreLifeStatus is set.
void Effect::ForeachParticleManager(ForeachFunc f, uintptr_t param, bool ignoreLifeStatus, bool reverse) {
    for (u32 k = 0; k < numEmitter_; k++) {
        Emitter* e = emitters_[reverse ? numEmitter_ - 1 - k : k];
        ParticleManager* m = e->GetParticleManager();
        if (m && (ignoreLifeStatus || m->life == ALIVE)) f(m, param);
    }
}

int Effect::GetNumParticle() const {
    int n = 0;
    for (u32 i = 0; i < numEmitter_; i++) n += emitters_[i]->GetParticleManager()->count;
    return n;
}

void Effect::Calc(MemoryManagerBase* mm) {
    bool any = false;
    for (u32 i = 0; i < numEmitter_; i++) {
        emitters_[i]->Calc(mm, root_);
        // Calc is a separate statement so that it runs for each emitter even after any has become
        // true.
        any = any || emitters_[i]->GetLifeStatus() != FINISHED;
    }
    if (!any) life_ = FINISHED;
}

void Effect::Draw(const DrawInfo& info) const {
    for (u32 i = 0; i < numEmitter_; i++) {
        const Emitter* e = emitters_[i];
        if (e->GetFlag() & EMITTER_FLAG_DISABLE_DRAW) continue;
        const ParticleManager* m = e->GetParticleManager();
        if (!m->first) continue;
        const EmitterData* r = e->Res();
        const u32 bind = r->binding;
        // The upper half of the binding picks the project slot, and the mask keeps it inside the
        // table. The slot is null after its project was removed, which leads to the untextured
        // branch.
        const TextureProject* tp = bind != EF_NO_TEXTURE && r->texture[0] ? g_textureBySerial[(bind >> 16) & 255] : nullptr;
        if (tp && (bind & 0xFFFF) < tp->numTexture) {
            const TextureData* t = textureAt(tp, bind & 0xFFFF);
            GXTexObj obj;
            GXInitTexObj(&obj, const_cast<u8*>(tp->data + t->dataOffset.get()), t->width, t->height,
                         GXTexFmt(t->format.get()), GX_CLAMP, GX_CLAMP, GX_FALSE);
            GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
            GXLoadTexObj(&obj, GX_TEXMAP0);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        } else {
            // Without a texture the quad shows the plain vertex colour.
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        }
        // Additive blending adds the source to what is on screen, weighted by its alpha; the other
        // kind mixes the two by that alpha.
        if (r->blend == EF_BLEND_ADD)
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
        else
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        m->Draw(info, *e);
    }
}

// Does not touch the group's list, so the caller must unlink the effect first; FreeEffect then
// puts it back in the pool.
void Effect::Release(MemoryManagerBase* mm) {
    for (u32 i = 0; i < numEmitter_; i++) emitters_[i]->Release(mm);
    numEmitter_ = 0;
    root_emitter_ = nullptr;
    mm->FreeEffect(this);
}

// ---- the system ----------------------------------------------------------------------------------
DrawInfo::DrawInfo() : colorDefault{255, 255, 255, 255}, colorSecondary{0, 0, 0, 255} { PSMTXIdentity(viewMtx); }

EffectSystem* EffectSystem::GetInstance() {
    static EffectSystem s;
    return &s;
}

bool EffectSystem::Initialize(MemoryManagerBase* mm, u32 numGroup) {
    // Rejects bad arguments before changing anything. The memory manager is kept by pointer and
    // must outlive its use here.
    if (!mm || numGroup == 0 || numGroup > 8) return false;
    mm_ = mm;
    numGroup_ = numGroup;
    std::fill(std::begin(groups_), std::end(groups_), nullptr);
    PSMTXIdentity(camMtx_);
    return true;
}

void EffectSystem::Reset() {
    // Must come before mm_ is cleared: removing the projects releases their effects through it.
    resource_.Reset();
    mm_ = nullptr;
    numGroup_ = 0;
    std::fill(std::begin(groups_), std::end(groups_), nullptr);
}

Effect* EffectSystem::CreateEffect(const ResEmitter& res, u32 group, u16) {
    if (!mm_ || !res.IsValid() || group >= numGroup_) return nullptr;
    Effect* e = mm_->AllocEffect();
    if (!e) return nullptr;
    // A failed Init has already returned the effect to the pool, so there is nothing to free.
    if (!e->Init(res, mm_, group)) return nullptr;
    // Appended, so a group keeps creation order until it is sorted.
    Effect** tail = &groups_[group];
    while (*tail) tail = &(*tail)->listNext;
    *tail = e;
    return e;
}

void EffectSystem::ReleaseEffectsOf(const u8* data, u32 size) {
    if (!mm_) return;
    for (u32 g = 0; g < numGroup_; g++)
        for (Effect** link = &groups_[g]; *link;) {
            Effect* e = *link;
            const u8* r = e->GetRootEmitter() ? reinterpret_cast<const u8*>(e->GetRootEmitter()->Res()) : nullptr;
            // Recognises an effect by whether its root record lies inside the project's bytes. The
            // children come from the same table, so testing the root is enough.
            if (r && r >= data && r < data + size) {
                *link = e->listNext;
                // The list already skips e, since Release makes its fields the pool's. link stays
                // put because it now leads to the next effect.
                e->Release(mm_);
                continue;
            }
            link = &e->listNext;
        }
}

void EffectSystem::SetProcessCamera(const math::MTX34 cam, const Vec& pos, f32 nearZ, f32 farZ) {
    PSMTXCopy(cam, camMtx_);
    camPos_ = pos;
    near_ = nearZ;
    far_ = farZ;
}

void EffectSystem::Calc() {
    if (!mm_) return;
    for (u32 g = 0; g < numGroup_; g++) {
        // Garbage collection first: effects that finished last frame go back to the pools.
        for (Effect** link = &groups_[g]; *link;) {
            Effect* e = *link;
            // An effect that finishes in a Calc stays listed as FINISHED, undrawn, until the next
            // Calc releases it. Pointers to it must be dropped by then.
            if (e->GetLifeStatus() == FINISHED) {
                *link = e->listNext;
                e->Release(mm_);
                continue;
            }
            link = &e->listNext;
        }
        for (Effect* e = groups_[g]; e; e = e->listNext) e->Calc(mm_);
    }
    mm_->GarbageCollection();
}

void EffectSystem::ZSort(u32 group, const DrawInfo& info) {
    if (group >= numGroup_) return;
    for (Effect* e = groups_[group]; e; e = e->listNext) {
        const math::MTX34& r = e->GetRootMtx();
        // Depth is taken at the effect's root origin, the translation column, so the spread of its
        // particles plays no part.
        const Vec p = {r[0][3], r[1][3], r[2][3]};
        Vec v;
        PSMTXMultVec(info.viewMtx, &p, &v);
        e->sortZ = v.z;
    }
    // Most negative view z (farthest) first, equal depths in list order. The list mostly stands
    // sorted from the last frame: it is then left as it is. Otherwise a stable merge sort gives the
    // insertion sort's order, unless a depth is not a number (no order): the insertion sort then.
    bool inOrder = true, numbers = true;
    for (Effect* e = groups_[group]; e; e = e->listNext) {
        // A NaN is the one value that differs from itself.
        if (e->sortZ != e->sortZ) numbers = false;
        if (e->listNext && !(e->sortZ <= e->listNext->sortZ)) inOrder = false;
    }
    // An empty group also leaves here, so the list handled below has at least one entry.
    if (inOrder && numbers) return;
    if (numbers) {
        // Static so that its storage is reused from frame to frame; calls must therefore not
        // overlap.
        static std::vector<Effect*> list;
        list.clear();
        for (Effect* e = groups_[group]; e; e = e->listNext) list.push_back(e);
        // Depths -50, -10, -30 come out as -50, -30, -10.
        std::stable_sort(list.begin(), list.end(), [](const Effect* a, const Effect* b) { return a->sortZ < b->sortZ; });
        for (size_t i = 0; i + 1 < list.size(); i++) list[i]->listNext = list[i + 1];
        list.back()->listNext = nullptr;
        groups_[group] = list.front();
        return;
    }
    Effect* sorted = nullptr;
    for (Effect* e = groups_[group]; e;) {
        // The successor is read first because inserting e rewrites its listNext.
        Effect* next = e->listNext;
        Effect** at = &sorted;
        while (*at && (*at)->sortZ <= e->sortZ) at = &(*at)->listNext;
        e->listNext = *at;
        *at = e;
        e = next;
    }
    groups_[group] = sorted;
}

// Quads in view space: identity position matrix, colour from the vertices, the texture modulated.
void EffectSystem::Draw(const DrawInfo& info, u32 group) {
    if (!mm_ || group >= numGroup_ || !groups_[group]) return;
    Mtx id;
    // ParticleManager::Draw already sends view-space positions, so the position matrix must not
    // move them again.
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXHostSetQuadState();
    // Quads are tested against the scene's depth but write none, so translucent particles don't
    // cut holes in one another.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetZCompLoc(GX_TRUE);
    // Drops pixels whose alpha is 0.
    GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
    GXSetColorUpdate(GX_TRUE);
    for (const Effect* e = groups_[group]; e; e = e->listNext)
        if (e->GetLifeStatus() == ALIVE || e->GetLifeStatus() == CLOSING) e->Draw(info);
    // Lets pixels of any alpha pass again. The other states set above stay as they are, so later
    // drawing must set its own.
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
}

}  // namespace ef
}  // namespace nw4r
