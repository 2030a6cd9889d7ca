// The ball's per-frame costs in a match against the sample stadium: ball updates per second (the
// real step and the 90 predicted steps, with the interface's bookkeeping), kicked about the pitch
// every two seconds; claim-table passes per second (22 players x 89 look-ahead steps).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/OctTree.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "match/ball.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "tools/lib/model_build.h"
#include "tools/lib/octree_build.h"

namespace {

// The sample stadium's octree as mkoctree builds it.
void* Stadium() {
    std::ifstream in(GAME_SOURCE_DIR "/data/models/sample.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    const mdlb::Desc d = mdlb::parseModelDesc(ss.str());
    const std::vector<uint8_t> blk = mdlb::buildCollisionOctree(d, d.octrees.at(0), 4);
    void* p = klvMemGet(u32(blk.size()) + 32, 32, KLV_MEM2);
    std::memcpy(p, blk.data(), blk.size());
    colli::OctTree_Init(p, u32(blk.size()));
    return p;
}

// The match's ball: the controller over a fresh work pool, the ball record in slot 1.
struct Match {
    std::vector<u8> params = std::vector<u8>(4 * 2100, 0);
    _PDISP disp{};

    Match() {
        static int heaps = klvInitMem();
        (void)heaps;
        static void* stadium = Stadium();
        static u8* pool = static_cast<u8*>(klvMemGet(1 << 21, 32, KLV_MEM2));
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + (1 << 21);
        app_wk.gwork_sp = 32;
        app_wk.colli_blk = stadium;
        put_be32(&params[4 * 3], 3400);
        put_be32(&params[4 * 4], 4725);
        app_wk.game_param = params.data();
        app_wk.game_param_num = 2100;
        klvwk.frames_f = 2.0f;
        match_info = MATCH_INFO{};
        match_mgr = MATCH_MGR{};
        bctrl_work_alloc(4);
        bctrl_work_init();
        pwk[1] = _PWORK{};
        pwk[1].pchr = 3889;
        pwk[1].radius = pwk[1].height = 0.11f;
        pwk[1].pos[2] = 0.11f;
        pwk[1].ball_kicker = 100;
        disp.radius = disp.height = 0.11f;
        pwk[1].disp = &disp;
        BallInit(&pwk[1]);
    }
    ~Match() {
        pwk[1] = _PWORK{};
        app_wk.colli_blk = nullptr;
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
    }
};

void BM_BallUpdate(benchmark::State& st) {
    Match m;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> U(-1.0f, 1.0f);
    int frame = 0;
    for (auto _ : st) {
        if (frame++ % 60 == 0) {
            float from[3];
            bctrl_get_pos(from, nullptr);
            const float vel[3] = {15.0f * U(rng), 25.0f * U(rng), 6.0f + 5.0f * U(rng)};
            BallSetShoot(from, vel, 2.0f, 3, true, true, BALL_TAIL_02);
        }
        BallCtrl();
        benchmark::DoNotOptimize(bctrl.future_pos[89][0]);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_BallUpdate)->Unit(benchmark::kMicrosecond);

// The claim table of 22 players spread over the pitch for a ball in flight, one pass a frame.
void BM_ClaimTable(benchmark::State& st) {
    Match m;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> X(-30.0f, 30.0f), Y(-44.0f, 44.0f);
    for (int i = 0; i < 22; i++) {
        _PWORK* p = get_pw(u8(i));
        *p = _PWORK{};
        p->pchr = 1;
        p->team = u8(i / 11), p->team_no = u8(i % 11), p->ply_no = u8(i);
        p->user = 8;
        p->height = 1.8f;
        p->pos[0] = X(rng), p->pos[1] = Y(rng);
        match_info.player_param[i].spd_normal = 0.095f;
    }
    const float from[3] = {-20.0f, -30.0f, 0.5f}, vel[3] = {6.0f, 18.0f, 7.0f};
    BallSetShoot(from, vel, 0.0f, 3, true, false, BALL_TAIL_01);
    BallCtrl();
    BallCtrl();
    for (auto _ : st) {
        for (int i = 0; i < 22; i++) calc_ball_correct(get_pw(u8(i)));
        benchmark::DoNotOptimize(match_info.correct_frame[21]);
    }
    st.SetItemsProcessed(st.iterations());
    for (int i = 0; i < 22; i++) *get_pw(u8(i)) = _PWORK{};
}
BENCHMARK(BM_ClaimTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
