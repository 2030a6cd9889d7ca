// The world of the dribble moves' tests: match information in play with the real ball, the holder's
// body and animation records, and the move's calls swapped for the test's (put back afterwards).
#pragma once
#include <memory>

#include "library/klv_calc.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/tests/ball_testing.h"
#include "match/tests/match_info.h"

namespace drbtest {

class DrbWorld : public mitest::MatchInfoTest {
protected:
    std::unique_ptr<balltest::BallWorld> ball;
    _PDISP body{};
    _PANM anm{};
    DRB_CALLS saved = drb_calls;

    // Everyone rested and out of hero time, one-frame steps, no coach's tactic; `holder` wears the body.
    void SetUpWorld(int holder) {
        MatchInfoTest::SetUp();
        ball = std::make_unique<balltest::BallWorld>();
        in_play();
        for (int i = 0; i < 22; i++) {
            pl(i)->hero_time = -1.0f;
            MI_getPlInfo(pl(i))->stamina = 300.0f;
        }
        klvwk.frames_f = 1.0f;
        as_p->mgr[0].tactics = as_p->mgr[1].tactics = 0;
        anm = _PANM{};
        anm.no = -1;
        anm.speed = 128;
        body = _PDISP{};
        body.anm = &anm;
        pl(holder)->disp = &body;
    }
    void TearDown() override {
        drb_calls = saved;
        for (int i = 0; i < 22; i++) pl(i)->disp = nullptr;
        ball.reset();
        MatchInfoTest::TearDown();
    }
    void ball_at(f32 x, f32 y) {
        const float pos[3] = {x, y, 0.11f}, rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bctrl_set_pos(pos, rot);
        klvVecCpy(pwk[1].pos, pos);
    }
};

}  // namespace drbtest
