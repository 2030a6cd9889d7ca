// The ball and the characters against the sample stadium's octree, each also against a one-node
// tree of the same mesh (every triangle tested) in the same run: ball steps per second (1,000 a
// batch), 23-character collision passes per second, ball-sized sphere queries per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/OctTree.h"
#include "colli/chr_colli.h"
#include "colli/phys_rbody.h"
#include "colli/phys_scene.h"
#include "colli/phys_simple.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "tools/lib/model_build.h"
#include "tools/lib/octree_build.h"

using namespace colli;

namespace {

// The sample stadium, as mkoctree builds it (depth 4), and as a single node (depth 0).
void* Stadium(int depth) {
    static int heaps = klvInitMem();
    (void)heaps;
    std::ifstream in(GAME_SOURCE_DIR "/data/models/sample.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    const mdlb::Desc d = mdlb::parseModelDesc(ss.str());
    const std::vector<uint8_t> blk = mdlb::buildCollisionOctree(d, d.octrees.at(0), depth);
    void* p = klvMemGet(u32(blk.size()) + 32, 32, KLV_MEM2);
    std::memcpy(p, blk.data(), blk.size());
    OctTree_Init(p, u32(blk.size()));
    return p;
}

void* Tree(bool octree) {
    static void* split = Stadium(4);
    static void* single = Stadium(0);
    return octree ? split : single;
}

void WorkPool() {
    static u8* block = static_cast<u8*>(klvMemGet(1 << 20, 32, KLV_MEM2));
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(block);
    app_wk.gwork_end = app_wk.gwork_base + (1 << 20);
}

// 1,000 steps of the real ball scene: kicked about the pitch every second, bouncing off the floor,
// the walls and the goal frames.
void BM_BallSteps(benchmark::State& st) {
    app_wk.colli_blk = Tree(st.range(0) != 0);
    WorkPool();
    Physics_Init(1, 16, 16);
    _PhysScene* s = Physics_AllocScene();
    Physics_InitScene(s, 16, 0);
    Physics_SetDrag(s, 0.3f);
    Physics_SetFriction(s, 0.3f);
    s->maxSpeed = 100.0f;
    Physics_SetMapCollisionCB(s, RBodyMapCollisionCallback);
    _RigidBody* b = Physics_AllocBody();
    RBody_InitWork(b);
    const f32 r = 0.11f, mass = Physics_CalcMassSphere(r, 0.45f);
    _Mat33 I, rot;
    _Vec3D mc;
    Physics_CalcTensorSphere(&I, r, mass);
    Physics_MassCenterSphere(&mc, r);
    RBody_InitParam(b, mass, &mc, &I, 0.6f, 1.0f);
    _RigidBodyHit* h = Physics_AllocBodyHit();
    Mat44_Init(&h->local);
    Gjk_InitSphere(&h->shape, r);
    RBody_RegistBodyHit(b, h);
    Mat33_Init(&rot);
    _RBodyContactReport report{};
    RBody_SetUserWork(b, &report);
    Physics_RegistScene(s, b);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> U(-1.0f, 1.0f);
    for (auto _ : st) {
        const _Vec3D start = {0, 0.5f, 0};
        RBody_InitPosRot(b, &start, &rot);
        for (int i = 0; i < 1000; i++) {
            if (i % 60 == 0) {
                const _Vec3D kick = {20 * U(rng) * mass, (5 + 5 * U(rng)) * mass, 30 * U(rng) * mass};
                RBody_AddForce(b, &kick);
            }
            Physics_SimpleSimulation(s, 1.0f / 60.0f);
        }
        benchmark::DoNotOptimize(b->pos);
    }
    st.SetItemsProcessed(st.iterations() * 1000);
    app_wk.colli_blk = nullptr;
}
BENCHMARK(BM_BallSteps)->Arg(1)->Arg(0)->ArgName("octree")->Unit(benchmark::kMillisecond);

// One collision pass of 23 characters running in a crowd around the penalty area.
void BM_CharacterPass(benchmark::State& st) {
    app_wk.colli_blk = Tree(st.range(0) != 0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> X(-15.0f, 15.0f), Y(25.0f, 45.0f), M(-0.1f, 0.1f);
    struct Start {
        f32 x, y, mx, my;
    } start[23];
    _PWORK* list[23];
    for (int i = 0; i < 23; i++) {
        start[i] = {X(rng), Y(rng), M(rng), M(rng)};
        _PWORK* pw = &pwk[2 + i];
        std::memset((void*)pw, 0, sizeof *pw);
        pw->pchr = 1;
        pw->kind = PW_KIND_PLAYER;
        pw->radius = 0.4f;
        pw->height = 1.8f;
        pw->colli_pri = u8(i % 3);
        list[i] = pw;
    }
    for (auto _ : st) {
        for (int i = 0; i < 23; i++) {
            _PWORK* pw = list[i];
            pw->pos[0] = start[i].x, pw->pos[1] = start[i].y, pw->pos[2] = 0.0f;
            pw->mvec[0] = start[i].mx, pw->mvec[1] = start[i].my, pw->mvec[2] = 0.0f;
        }
        ChrColliCtrl(list, 23);
        benchmark::DoNotOptimize(list[0]->pos);
    }
    st.SetItemsProcessed(st.iterations());
    app_wk.colli_blk = nullptr;
}
BENCHMARK(BM_CharacterPass)->Arg(1)->Arg(0)->ArgName("octree")->Unit(benchmark::kMicrosecond);

// Ball-sized sphere queries near the floor, walls and goals.
void BM_SphereQuery(benchmark::State& st) {
    void* tree = Tree(st.range(0) != 0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> X(-30.0f, 30.0f), Z(-50.0f, 50.0f), H(0.0f, 3.0f);
    std::vector<_Vec3D> pts;
    for (int i = 0; i < 1024; i++) pts.push_back({X(rng), H(rng), Z(rng)});
    _ResultSphereWork res;
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(CheckSphere(tree, nullptr, false, RBHIT_MASK_REAL, &pts[i++ & 1023], nullptr, 0.11f, &res));
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_SphereQuery)->Arg(1)->Arg(0)->ArgName("octree");

}  // namespace

BENCHMARK_MAIN();
