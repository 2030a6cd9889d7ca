// One match frame of the goal nets and the cloth: both nets stepped (the ball away from them, or
// resting against the back of net 0 so that its contact runs every sub-step) and 21 capes (every
// cloth record; a 22nd is refused) of 4 x 8 vertices on turning bodies with two collision spheres.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/MotionData.h"
#include "colli/phys_cloth.h"
#include "colli/tests/net_testing.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/wii_memory.h"
#include "platform/os/os.h"
#include "tools/lib/model_build.h"
#include "tools/lib/motion_pack.h"

using namespace colli;

namespace {

const char* kBody =
    "file body.glb\n"
    "model body\n"
    "node trn - 0 0 0\n"
    "node chest trn 0 1.4 0\n"
    "node cape_0 chest -0.24 0.05 -0.2\n"
    "node cape_1 chest -0.08 0.05 -0.22\n"
    "node cape_2 chest 0.08 0.05 -0.22\n"
    "node cape_3 chest 0.24 0.05 -0.2\n"
    "mat m color 1 1 1 1\n"
    "box chest m 0.4 0.6 0.25\n";

const PD_CLOTH_ROW kCape[] = {{"cape_0", 100, 8, 50}, {"cape_1", 100, 8, 50}, {"cape_2", 100, 8, 50},
                              {"cape_3", 100, 8, 50}, {nullptr, 0, 0, 0}};

CMPKHeader* Pack() {
    mkmotion::MotionPackDesc d;
    d.jointCount = 2;
    d.jointNames = {{"trn", 0}, {"chest", 1}};
    d.motionSets = {0};
    mkmotion::CollisionSet set;
    set.names = {{"body", 0}};
    mkmotion::SphereChannel c;
    c.user = 1;
    c.joints = {1, 0};
    c.times = {0};
    c.flags = {0};
    c.data = {{0, -0.2f, 0, 0.27f}, {0, 0.85f, 0, 0.24f}};
    set.channels.push_back(c);
    d.sets = {set};
    std::vector<u8> bytes = mkmotion::WriteMotionPack(d, true);
    auto* p = static_cast<CMPKHeader*>(klvMemGet(u32(bytes.size()) + 32, 32, KLV_MEM2));
    std::memcpy(p, bytes.data(), bytes.size());
    LocationFix(p, u32(bytes.size()));
    return p;
}

struct World {
    nettest::Ball ball;
    std::vector<unsigned char> glb;
    nw4r::g3d::ResFile file;
    _PDISP body[CLOTH_WORK_MAX];
};

World* Setup() {
    static World* w = [] {
        OSInit();
        klvInitMem();
        klvCreateScene(64, 64, 8, 8);
        World* w = new World;
        std::vector<mdlb::File> files = mdlb::parseModelText(kBody);
        w->glb = mdlb::writeGlb(files.at(0));
        std::string err;
        w->file = nw4r::g3d::ResFile(nw4r::g3d::ResFile::Parse(w->glb.data(), u32(w->glb.size()), "body.glb", &err));
        CMPKHeader* pack = Pack();
        Cloth_InitWorks();
        for (int i = 0; i < CLOTH_WORK_MAX; i++) {
            _PDISP& d = w->body[i];
            std::memset((void*)&d, 0, sizeof d);
            d.use = 1;
            d.scale[0] = d.scale[1] = d.scale[2] = 1.0f;
            d.pos[0] = f32(i % 7) * 3.0f, d.pos[1] = f32(i / 7) * 3.0f;
            d.cloth = kCape;
            d.pack = pack;
            klvCreateMdl(&d, w->file.GetResMdl(0).p, nullptr, false);
            klvScenePushBack(d.mdl);
            Cloth_InitCloth(&d, true, false);
        }
        nettest::Params();
        nettest::WorkPool();
        nettest::MakeBall(&w->ball);
        return w;
    }();
    return w;
}

void Turn(World* w, int frame) {
    for (_PDISP& d : w->body) {
        d.ang = 0.12f * f32(frame % 60);
        klvUpdateMdl(&d);
    }
    klvGetScnRoot()->CalcWorld();
}

// arg 0: the ball away from the nets; 1: resting against the back of net 0
void BM_NetsAndCloth(benchmark::State& state) {
    World* w = Setup();
    nettest::MatchNets();
    if (state.range(0)) {
        nettest::Shoot(&w->ball, {-49.56f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        colli::Physics_DisableGravity(w->ball.scene);
    } else {
        nettest::Shoot(&w->ball, {0.0f, 0.11f, 0.0f}, {0.0f, 0.0f, 0.0f});
    }
    Cloth_Restart();
    const _Vec3D start = w->ball.body->pos;
    int frame = 0;
    for (int i = 0; i < 10; i++) {
        Turn(w, frame++);
        Cloth_Exec();
    }
    for (auto _ : state) {
        state.PauseTiming();
        Turn(w, frame++);
        // the nets keep moving (a quiet net freezes after five seconds)
        for (NetWork& n : NetWorkBuff) n.restTimer = 5.0f;
        // the ball pressed into the back of net 0 again (the net pushes it out every frame)
        w->ball.body->pos = w->ball.body->prevPos = start;
        state.ResumeTiming();
        GoalNet_Exec(0);
        Cloth_Exec();
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["touch"] = double(GoalNet_ChkTouch(0));
}
BENCHMARK(BM_NetsAndCloth)->Arg(0)->Arg(1)->ArgName("ball_in_net")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
