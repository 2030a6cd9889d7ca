// Shared set-up of the ball tests: the character world, the physics pools, a flat pitch in the
// stadium octree, the pitch's game parameters and the ball's character record in pwk slot 1.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/work.h"
#include "chara/pchr.h"
#include "chara/tests/chara_testing.h"
#include "colli/OctTree.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "tools/lib/octree_build.h"

namespace balltest {

// A flat pitch 140 x 140 at height 0 (collision frame, y up), nothing else.
inline void* Pitch() {
    static void* block = nullptr;
    if (block == nullptr) {
        std::vector<octb::Tri> t;
        t.push_back(octb::Tri{{{-70, 0, -70}, {-70, 0, 70}, {70, 0, -70}}, 0});
        t.push_back(octb::Tri{{{70, 0, -70}, {-70, 0, 70}, {70, 0, 70}}, 0});
        octb::Options o;
        o.depth = 3;
        const std::vector<uint8_t> blk = octb::buildOctree(t, o);
        block = klvMemGet(u32(blk.size()) + 32, 32, KLV_MEM2);
        std::memcpy(block, blk.data(), blk.size());
        EXPECT_EQ(colli::OctTree_Init(block, u32(blk.size())), 1);
    }
    return block;
}

// The pitch words of the sample table: touch lines at +-34.00, goal lines at +-47.25.
inline void Params(std::vector<u8>& block) {
    block.assign(4 * 2100, 0);
    put_be32(&block[4 * 3], 3400);
    put_be32(&block[4 * 4], 4725);
    app_wk.game_param = block.data();
    app_wk.game_param_num = 2100;
}

// The ball controller over a fresh work pool, with the ball's record (radius and height 0.11)
// resting on the centre spot.
class BallWorld {
public:
    charatest::World world;
    std::vector<u8> params;
    _PWORK* ball = &pwk[1];

    BallWorld() {
        static u8* pool = static_cast<u8*>(klvMemGet(1 << 21, 32, KLV_MEM2));
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + (1 << 21);
        app_wk.gwork_sp = 32;
        klvwk.frames_f = 2.0f;
        klvwk.pause_a = klvwk.pause_b = 0;
        klvwk.disc_err = 0;
        app_wk.flag = app_wk.wifi_flag = 0;
        app_wk.app_pause = 0;
        app_wk.colli_blk = Pitch();
        Params(params);
        match_info = MATCH_INFO{};
        match_mgr = MATCH_MGR{};
        bctrl = BCTRL_WORK{};
        bctrl_work_alloc(4);
        bctrl_work_init();
        *ball = _PWORK{};
        ball->pchr = 3889;
        ball->radius = ball->height = 0.11f;
        ball->pos[2] = 0.11f;
        ball->ball_kicker = 100;
        _PDISP* d = pd_aloc();
        d->use = 1;
        d->radius = d->height = 0.11f;
        ball->disp = d;
        EXPECT_TRUE(BallInit(ball));
    }
    ~BallWorld() {
        app_wk.colli_blk = nullptr;
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        bctrl = BCTRL_WORK{};
    }

    // One match frame of the ball.
    void Frame() { BallCtrl(); }
    void Pos(float* out) { bctrl_get_pos(out, nullptr); }
};

}  // namespace balltest
