// Particle effects: the effect system over fixed pools, projects, effects by emitter name held as
// 32-bit handles in a ring of recent handles, and the per-frame update and drawing.
#include "library/klv_eff.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"

using nw4r::ef::Effect;
using nw4r::ef::EffectSystem;
using nw4r::ef::Emitter;

u32* g_pHandleList;
s32 g_nHandleID;
nw4r::ef::DrawInfo g_drawInfo;
void* g_pKlvEffEffWork;
void* g_pKlvEffTexWork;

namespace {

constexpr int kHandleNum = 1024;
constexpr u32 kHandleBytes = kHandleNum * sizeof(u32);
// The effect library's angle unit: 256 per turn.
constexpr f32 kAngleUnit = 40.7436637f;

nw4r::ef::MemoryManager* s_memMgr;
void* s_ownBlock;  // the block klvEffInit took from the heap itself

[[noreturn]] void effFatal(int line, const char* detail = nullptr) {
    if (detail) sys_err_prt("FAILED klv_eff:%d Lines\n%s", line, detail);
    sys_err_prt("FAILED klv_eff:%d Lines", line);
}

u32 poolBytes(int count, u32 size) { return ((u32(count > 0 ? count : 0) * size + 31) & ~31u) + 32; }

u32 blockSize(int numEffect, int numEmitter, int numParticleManager, int numParticle) {
    return poolBytes(numEffect, nw4r::ef::EFFECT_SIZE) + poolBytes(numEmitter, nw4r::ef::EMITTER_SIZE) +
           poolBytes(numParticleManager, nw4r::ef::PARTICLE_MANAGER_SIZE) +
           poolBytes(numParticle, nw4r::ef::PARTICLE_SIZE) + 608;
}

Effect* effectOf(u32 handle) { return handle ? klvPtr<Effect>(handle) : nullptr; }

bool alive(u32 handle) {
    const Effect* e = effectOf(handle);
    if (!e) return false;
    const u8 s = e->GetLifeStatus();
    return s != nw4r::ef::NOT_INIT && s != nw4r::ef::FINISHED;
}

void retire(Effect* e) {
    e->RetireEmitterAll();
    e->RetireParticleAll();
}

// A turn of yaw radians about the vertical axis and the position (library frame, as (y, z, x)).
void rootMatrix(Mtx m, float yaw, const float* pos) {
    nw4r::math::MTX34RotXYZIdx(m, 0.0f, yaw * kAngleUnit, 0.0f);
    m[0][3] = pos[1];
    m[1][3] = pos[2];
    m[2][3] = pos[0];
}

// Step 4 of creating: the first empty or dead entry from the next position; when every entry is
// live, the oldest (at the next position) is retired and overwritten.
void record(u32 handle) {
    int at = g_nHandleID;
    int used = -1;
    for (int n = 0; n < kHandleNum; n++) {
        const int i = (at + n) % kHandleNum;
        if (g_pHandleList[i] == 0 || !alive(g_pHandleList[i])) {
            used = i;
            break;
        }
    }
    if (used < 0) {
        used = at;
        retire(effectOf(g_pHandleList[used]));
    }
    g_pHandleList[used] = handle;
    g_nHandleID = (used + 1) % kHandleNum;
}

}  // namespace

u32 klvEffInit(void* buffer, int numEffect, int numEmitter, int numParticleManager, int numParticle) {
    const u32 size = blockSize(numEffect, numEmitter, numParticleManager, numParticle);
    // 1. The block: the caller's (32-byte aligned) or one of our own from MEM1.
    void* block = buffer;
    if (!buffer) {
        block = klvMemGet(size, 32, 0);
        if (!block) effFatal(__LINE__);
        klvwk.flag |= KLV_FLAG_EFF_OWN;
        s_ownBlock = block;
    } else {
        if (reinterpret_cast<uintptr_t>(buffer) % 32) sys_err_prt("klvEffInit FAILED MEMORY ALIGNMENT 32byte");
        klvwk.flag &= ~KLV_FLAG_EFF_OWN;
        s_ownBlock = nullptr;
    }
    // 2. The memory manager over the block, pools in the order effects, emitters, managers, particles.
    s_memMgr = new (std::nothrow) nw4r::ef::MemoryManager();
    if (!s_memMgr || !s_memMgr->Initialize(block, size, numEffect, numEmitter, numParticleManager, numParticle))
        effFatal(__LINE__);
    // 3. The effect system with one group.
    EffectSystem::GetInstance()->Initialize(s_memMgr, 1);
    // 4. The handle ring.
    if (!buffer) {
        g_pHandleList = static_cast<u32*>(klvMemGet(kHandleBytes, 32, 0));
        if (!g_pHandleList) effFatal(__LINE__);
    } else {
        g_pHandleList = reinterpret_cast<u32*>(static_cast<u8*>(buffer) + ((size + 31) & ~31u));
    }
    std::memset(g_pHandleList, 0, kHandleBytes);
    g_nHandleID = 0;
    g_drawInfo = nw4r::ef::DrawInfo();
    // 5. The bytes used.
    if (buffer) return u32(reinterpret_cast<u8*>(g_pHandleList + kHandleNum) - static_cast<u8*>(buffer));
    return size + kHandleBytes;
}

void klvEffAddPrj(void* effectProject, u32 size, void* textureProject, u32 textureSize) {
    if (!effectProject || !textureProject) effFatal(__LINE__);
    nw4r::ef::Resource* r = EffectSystem::GetInstance()->GetResource();
    // A project our reader refuses stops here, with the reason (offsets or counts outside the file).
    void* eff = r->Add(effectProject, size);
    if (!eff) effFatal(__LINE__, r->LastError());
    void* tex = r->AddTexture(textureProject, textureSize);
    if (!tex) effFatal(__LINE__, r->LastError());
    g_pKlvEffEffWork = eff;
    g_pKlvEffTexWork = tex;
}

void klvEffRemovePrj(void* effectProject, void* textureProject) {
    nw4r::ef::Resource* r = EffectSystem::GetInstance()->GetResource();
    if (effectProject && !r->Remove(static_cast<nw4r::ef::EffectProject*>(effectProject)))
        cprintf("!!! Failed RemoveEffectProject(Eff) !!!\n");
    if (textureProject && !r->RemoveTexture(static_cast<nw4r::ef::TextureProject*>(textureProject)))
        cprintf("!!! Failed RemoveEffectProject(Tex) !!!\n");
    klvEffRelocate();
}

void klvEffRelocate() {
    const int res = EffectSystem::GetInstance()->GetResource()->Relocate();
    if (res != 0) cprintf("* Failed RelocateCommand = %d *\n", res);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
}

void klvEffPause(bool on) {
    if (on) {
        klvwk.flag |= KLV_FLAG_NO_EFF_CALC;
    } else {
        klvwk.flag &= ~KLV_FLAG_NO_EFF_CALC;
    }
}

void klvEffDisp(bool show) {
    if (show) {
        klvwk.flag &= ~KLV_FLAG_NO_EFF_DRAW1;
    } else {
        klvwk.flag |= KLV_FLAG_NO_EFF_DRAW1;
    }
}

void klvEffDisp2(bool show) {
    if (show) {
        klvwk.flag &= ~KLV_FLAG_NO_EFF_DRAW2;
    } else {
        klvwk.flag |= KLV_FLAG_NO_EFF_DRAW2;
    }
}

u32 klvEffCreate(const char* emitterName, float yaw, const float* pos) {
    EffectSystem* sys = EffectSystem::GetInstance();
    if (!sys->IsInitialized() || !g_pHandleList) return 0;
    // 1-2. The emitter by name, an effect from it.
    const nw4r::ef::ResEmitter res = sys->GetResource()->FindEmitter(emitterName);
    if (!res.IsValid()) return 0;
    Effect* e = sys->CreateEffect(res, 0, 0);
    if (!e) return 0;
    // 3. The root matrix.
    if (pos) {
        Mtx m;
        rootMatrix(m, yaw, pos);
        e->SetRootMtx(m);
    }
    // 4-5. Recorded in the ring.
    const u32 handle = klvAddr(e);
    record(handle);
    return handle;
}

void klvEffDestroy(u32 handle) {
    if (Effect* e = effectOf(handle)) retire(e);
}

void klvEffDestroyAll() {
    if (!g_pHandleList) return;
    for (int n = 0; n < kHandleNum; n++) {
        const u32 h = g_pHandleList[(g_nHandleID + n) % kHandleNum];
        if (alive(h)) retire(effectOf(h));
    }
}

void klvEffSetPos(u32 handle, float yaw, const float* pos) {
    Effect* e = effectOf(handle);
    if (!e || !pos) return;
    Mtx m;
    rootMatrix(m, yaw, pos);
    e->SetRootMtx(m);
}

void klvEffSetPos(u32 handle, nw4r::math::MTX34* m) {
    Effect* e = effectOf(handle);
    if (e && m) e->SetRootMtx(*m);
}

void klvEffSetScale(u32 handle, float sx, float sy, bool flag) {
    Effect* e = effectOf(handle);
    if (!e) return;
    nw4r::math::VEC2 s = {sx, sy};
    e->ForeachParticleManager(nw4r::ef::ModifierTravFunc_SetScale, reinterpret_cast<uintptr_t>(&s), flag, false);
}

namespace {
Emitter* rootEmitter(u32 handle) {
    Effect* e = effectOf(handle);
    return e ? e->GetRootEmitter() : nullptr;
}
}  // namespace

void klvEffEmitSetFlagDisableDraw(u32 handle, bool disable) {
    Emitter* em = rootEmitter(handle);
    if (!em) return;
    if (disable) {
        em->SetFlag(nw4r::ef::EMITTER_FLAG_DISABLE_DRAW);
    } else {
        em->ClearFlag(nw4r::ef::EMITTER_FLAG_DISABLE_DRAW);
    }
}

// Scales are given in the library's frame and kept in the effect library's, (y, z, x).
void klvEffEmitSetScale(u32 handle, float x, float y, float z) {
    Emitter* em = rootEmitter(handle);
    if (!em) return;
    em->SetScale(Vec{y, z, x});
    em->SetMtxDirty();
}

void klvEffEmitGetScale(u32 handle, float* x, float* y, float* z) {
    Emitter* em = rootEmitter(handle);
    if (!em) return;
    const Vec s = em->GetScale();
    if (x) *x = s.z;
    if (y) *y = s.x;
    if (z) *z = s.y;
}

void klvEffEmitMulScale(u32 handle, float x, float y, float z) {
    Emitter* em = rootEmitter(handle);
    if (!em) return;
    const Vec s = em->GetScale();
    em->SetScale(Vec{s.x * y, s.y * z, s.z * x});
    em->SetMtxDirty();
}

bool klvEffIsEnable(u32 handle) { return alive(handle); }

// The frame loop's update: the scene camera for the particles, then one frame of the system.
void klvEffCalc(const f32 camMtx[3][4], const f32* camPos, f32 nearZ, f32 farZ) {
    EffectSystem* sys = EffectSystem::GetInstance();
    if (!sys->IsInitialized()) return;
    const Vec p = {camPos[0], camPos[1], camPos[2]};
    sys->SetProcessCamera(camMtx, p, nearZ, farZ);
    sys->Calc();
}

bool klvEffIsInit() { return EffectSystem::GetInstance()->IsInitialized(); }

void effDraw() {
    EffectSystem* sys = EffectSystem::GetInstance();
    if (!sys->IsInitialized()) return;
    g_drawInfo.SetViewMtx(klvsys.cam_mtx);
    sys->ZSort(0, g_drawInfo);
    if (!GXHostNoRender()) sys->Draw(g_drawInfo, 0);  // the quads only make the picture
}

void klvEffReset() {
    EffectSystem::GetInstance()->Reset();
    delete s_memMgr;
    s_memMgr = nullptr;
    if (s_ownBlock) klvMemFree(s_ownBlock);
    if (s_ownBlock && g_pHandleList) klvMemFree(g_pHandleList);
    s_ownBlock = nullptr;
    g_pHandleList = nullptr;
    g_nHandleID = 0;
    g_pKlvEffEffWork = g_pKlvEffTexWork = nullptr;
}
