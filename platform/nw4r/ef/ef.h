// The effect library stand-in: effect and texture projects of our own format (FORMAT.md), named
// emitters with a small particle model (emission rate, life, velocity, gravity, colour and size
// over life, textured quads drawn through the graphics stand-in), a memory manager over fixed
// pools and the effect system with its groups. Effects, emitters, particle managers and particles
// all live in the pools, inside the block the caller hands over, so their addresses fit 32 bits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"
#include "platform/types.h"

namespace nw4r {
namespace math {
typedef ::Mtx MTX34;
struct VEC2 {
    f32 x, y;
};
// Rotation about x, then y, then z, by angles in the effect library's unit: 256 per turn.
void MTX34RotXYZIdx(MTX34 m, f32 ix, f32 iy, f32 iz);
// The same with fractional angles (still 256 per turn), for angles converted from degrees.
void MTX34RotXYZFIdx(MTX34 m, f32 fx, f32 fy, f32 fz);
}  // namespace math

namespace ef {

class Effect;
class Emitter;
class ParticleManager;
struct Particle;
struct EmitterData;
struct TextureData;

// Life status of every pooled object.
enum LifeStatus : u8 { NOT_INIT = 0, ALIVE = 1, CLOSING = 2, FINISHED = 3 };

// Pool object sizes the caller's block is sized from; each object of ours fits its size.
enum : u32 { EFFECT_SIZE = 160, EMITTER_SIZE = 340, PARTICLE_MANAGER_SIZE = 188, PARTICLE_SIZE = 228 };

// Emitter flags.
enum : u32 { EMITTER_FLAG_DISABLE_DRAW = 0x2 };

// ---- memory --------------------------------------------------------------------------------------
class MemoryManagerBase {
public:
    virtual ~MemoryManagerBase() {}
    virtual void GarbageCollection() = 0;
    virtual Effect* AllocEffect() = 0;
    virtual void FreeEffect(Effect* e) = 0;
    virtual int GetNumAllocEffect() const = 0;
    virtual int GetNumActiveEffect() const = 0;
    virtual int GetNumFreeEffect() const = 0;
    virtual Emitter* AllocEmitter() = 0;
    virtual void FreeEmitter(Emitter* e) = 0;
    virtual int GetNumAllocEmitter() const = 0;
    virtual int GetNumActiveEmitter() const = 0;
    virtual int GetNumFreeEmitter() const = 0;
    virtual ParticleManager* AllocParticleManager() = 0;
    virtual void FreeParticleManager(ParticleManager* p) = 0;
    virtual int GetNumAllocParticleManager() const = 0;
    virtual int GetNumActiveParticleManager() const = 0;
    virtual int GetNumFreeParticleManager() const = 0;
    virtual Particle* AllocParticle() = 0;
    virtual void FreeParticle(Particle* p) = 0;
    virtual int GetNumAllocParticle() const = 0;
    virtual int GetNumActiveParticle() const = 0;
    virtual int GetNumFreeParticle() const = 0;
    virtual void* AllocHeap(u32 size) = 0;
    virtual void FreeHeap(void* p) = 0;
};

// The ready-made manager: the whole block is one heap from which the four pools take their
// arrays, in the order effects, emitters, particle managers, particles; object ids count from 0.
class MemoryManager : public MemoryManagerBase {
public:
    MemoryManager();
    ~MemoryManager() override;
    // False when the block cannot hold the pools.
    bool Initialize(void* block, u32 size, int numEffect, int numEmitter, int numParticleManager, int numParticle);

    void GarbageCollection() override;
    Effect* AllocEffect() override;
    void FreeEffect(Effect* e) override;
    int GetNumAllocEffect() const override { return effects_.count - effects_.free; }
    int GetNumActiveEffect() const override;
    int GetNumFreeEffect() const override { return effects_.free; }
    Emitter* AllocEmitter() override;
    void FreeEmitter(Emitter* e) override;
    int GetNumAllocEmitter() const override { return emitters_.count - emitters_.free; }
    int GetNumActiveEmitter() const override;
    int GetNumFreeEmitter() const override { return emitters_.free; }
    ParticleManager* AllocParticleManager() override;
    void FreeParticleManager(ParticleManager* p) override;
    int GetNumAllocParticleManager() const override { return managers_.count - managers_.free; }
    int GetNumActiveParticleManager() const override;
    int GetNumFreeParticleManager() const override { return managers_.free; }
    Particle* AllocParticle() override;
    void FreeParticle(Particle* p) override;
    int GetNumAllocParticle() const override { return particles_.count - particles_.free; }
    int GetNumActiveParticle() const override;
    int GetNumFreeParticle() const override { return particles_.free; }
    void* AllocHeap(u32 size) override;
    void FreeHeap(void* p) override;

private:
    struct Pool {
        u8* base = nullptr;
        u32 stride = 0;
        int count = 0;
        int free = 0;
        void* freeList = nullptr;
        u32 nextId = 0;
    };
    u8* heap_ = nullptr;
    u32 heapSize_ = 0, heapUsed_ = 0;
    Pool effects_, emitters_, managers_, particles_;
};

// ---- resources -----------------------------------------------------------------------------------
// An emitter of an added effect project, found by name.
class ResEmitter {
public:
    const EmitterData* p = nullptr;
    const EmitterData* table = nullptr;  // the project's first emitter (children are indices)
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
};

// One added project (effect or texture): the caller's bytes, checked when added.
struct EffectProject {
    const u8* data;
    u32 size;
    u16 numEmitter;
    EffectProject* next;
};
struct TextureProject {
    const u8* data;
    u32 size;
    u16 numTexture;
    TextureProject* next;
};

class Resource {
public:
    // Null when the bytes are not a valid project; LastError then says why. Remove takes what Add
    // returned or the project's bytes.
    EffectProject* Add(void* data, u32 size);
    TextureProject* AddTexture(void* data, u32 size);
    bool Remove(EffectProject* prj);
    bool RemoveTexture(TextureProject* prj);
    // Binds every emitter's texture name to a texture of the added texture projects; the result
    // is the number of names that found none (0 = success).
    int Relocate();
    ResEmitter FindEmitter(const char* name) const;
    const char* LastError() const { return error_; }
    void Reset();

private:
    EffectProject* effects_ = nullptr;
    TextureProject* textures_ = nullptr;
    char error_[96] = "";
    friend class Emitter;
};

// ---- drawing -------------------------------------------------------------------------------------
struct DrawInfo {
    math::MTX34 viewMtx;
    GXColor colorDefault;  // the colour and the secondary colour of untextured draws
    GXColor colorSecondary;
    DrawInfo();
    void SetViewMtx(const math::MTX34 m) { PSMTXCopy(m, viewMtx); }
};

// ---- effects -------------------------------------------------------------------------------------
typedef void (*ForeachFunc)(void* object, uintptr_t param);

// Sets the 2D scale of a particle manager; param points at a math::VEC2.
void ModifierTravFunc_SetScale(void* particleManager, uintptr_t param);

class Effect {
public:
    u8 GetLifeStatus() const { return life_; }
    u32 GetId() const { return id_; }
    void SetRootMtx(const math::MTX34 m);
    const math::MTX34& GetRootMtx() const { return root_; }
    Emitter* GetRootEmitter() const { return root_emitter_; }
    // Stop emitting; retire the particles at once. The effect finishes at the next Calc.
    void RetireEmitterAll();
    void RetireParticleAll();
    // Calls f for every particle manager (only live ones unless ignoreLifeStatus).
    void ForeachParticleManager(ForeachFunc f, uintptr_t param, bool ignoreLifeStatus, bool reverse);
    int GetNumParticle() const;

    // the system's
    bool Init(const ResEmitter& res, MemoryManagerBase* mm, u32 group);
    void Calc(MemoryManagerBase* mm);
    void Draw(const DrawInfo& info) const;
    void Release(MemoryManagerBase* mm);

    Effect* poolNext;  // free list / active list link
    Effect* listNext;
    f32 sortZ;

private:
    u32 id_;
    u8 life_;
    u8 group_;
    u8 retired_;
    u8 numEmitter_;
    math::MTX34 root_;
    Emitter* root_emitter_;
    Emitter* emitters_[4];
    friend class MemoryManager;
};

class Emitter {
public:
    u32 GetFlag() const { return flag_; }
    void SetFlag(u32 f) { flag_ |= f; }
    void ClearFlag(u32 f) { flag_ &= ~f; }
    Vec GetScale() const { return scale_; }
    void SetScale(const Vec& s) { scale_ = s; }
    void SetMtxDirty() { mtxDirty_ = 1; }
    bool IsMtxDirty() const { return mtxDirty_ != 0; }
    u8 GetLifeStatus() const { return life_; }
    ParticleManager* GetParticleManager() const { return manager_; }

    bool Init(const EmitterData* res, Effect* effect, MemoryManagerBase* mm);
    void Calc(MemoryManagerBase* mm, const math::MTX34& root);
    void Retire() { retired_ = 1; }
    void Release(MemoryManagerBase* mm);
    bool IsEmitting() const;
    const EmitterData* Res() const { return res_; }

    Emitter* poolNext;

private:
    f32 rnd();  // uniform in [-1, 1), from the emitter's own seed
    u32 id_;
    u8 life_;
    u8 retired_;
    u8 mtxDirty_;
    u32 flag_;
    const EmitterData* res_;
    Effect* effect_;
    ParticleManager* manager_;
    Vec scale_;
    math::MTX34 world_;
    u32 frame_;
    f32 emitAcc_;
    u32 seed_;
    friend class MemoryManager;
};

struct Particle {
    Vec pos;
    Vec vel;
    u16 age;
    u16 life;
    u8 status;
    u32 id;
    Particle* next;
};

class ParticleManager {
public:
    math::VEC2 scale;
    const EmitterData* res;
    Particle* first;
    u16 count;
    u8 life;
    u32 id;
    ParticleManager* poolNext;

    void Calc(MemoryManagerBase* mm);
    void KillAll(MemoryManagerBase* mm);
    void Draw(const DrawInfo& info, const Emitter& em) const;
};

// The system: one instance, groups of effects, the resources, the process camera.
class EffectSystem {
public:
    static EffectSystem* GetInstance();
    bool Initialize(MemoryManagerBase* mm, u32 numGroup);
    void Reset();  // back to the state before Initialize (tests)
    bool IsInitialized() const { return mm_ != nullptr; }
    MemoryManagerBase* GetMemoryManager() const { return mm_; }
    Resource* GetResource() { return &resource_; }

    // An effect of the emitter in a group; null when a pool is exhausted or the emitter invalid.
    Effect* CreateEffect(const ResEmitter& res, u32 group, u16 calcRemain);
    // Ends every effect made from emitters inside these bytes (their project is being removed).
    void ReleaseEffectsOf(const u8* data, u32 size);
    void SetProcessCamera(const math::MTX34 cam, const Vec& pos, f32 nearZ, f32 farZ);
    // One frame of every group: garbage collection, then emitters and particles.
    void Calc();
    // Orders a group far to near in the view of the draw settings.
    void ZSort(u32 group, const DrawInfo& info);
    void Draw(const DrawInfo& info, u32 group);

private:
    MemoryManagerBase* mm_ = nullptr;
    u32 numGroup_ = 0;
    Effect* groups_[8] = {};
    Resource resource_;
    math::MTX34 camMtx_;
    Vec camPos_ = {0, 0, 0};
    f32 near_ = 0, far_ = 0;
};

}  // namespace ef
}  // namespace nw4r
