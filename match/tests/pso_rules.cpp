// Shoot-out rules without a scene: when the shoot-out is decided, who kicks and who keeps, the score
// board's columns and digits, and the cameras' easing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/work.h"
#include "colli/Vec3D.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/PltyShootout.h"
#include "match/PsoCamera.h"
#include "match/PsoResult.h"

namespace {

class PsoRulesTest : public testing::Test {
protected:
    PKMAPBUFF work{};
    void SetUp() override {
        std::memset(&work, 0, sizeof work);
        pMapTemp = &work;
        InitResult();
    }
    void TearDown() override { pMapTemp = nullptr; }
};

// Decided (0) or not (1) after `kicks` kicks at g0-g1; side 0 kicks first in each pair.
TEST_F(PsoRulesTest, DecidedWhenTheTrailingSideCannotCatchUp) {
    const struct {
        int kicks, g0, g1, go_on;
    } cases[] = {
        {9, 5, 3, 0}, {9, 4, 2, 0}, {9, 4, 3, 1}, {9, 4, 4, 1}, {9, 3, 4, 0}, {9, 2, 3, 0},
        {6, 3, 0, 0}, {6, 2, 0, 1}, {6, 0, 3, 0}, {5, 3, 0, 1}, {5, 0, 3, 0}, {5, 0, 2, 1},
        {5, 2, 0, 1}, {3, 2, 0, 1}, {1, 1, 0, 1}, {2, 1, 0, 1}, {8, 4, 3, 1}, {8, 4, 2, 0},
        {10, 5, 5, 1}, {10, 5, 4, 0}, {10, 3, 4, 0},
        // sudden death: decided only after an even number of kicks
        {11, 6, 5, 1}, {11, 5, 5, 1}, {12, 6, 5, 0}, {12, 6, 6, 1}, {13, 5, 6, 1}, {14, 6, 7, 0},
        {101, 51, 50, 1}, {102, 51, 50, 0},
    };
    for (const auto& c : cases) {
        work.kicks = c.kicks, work.goals[0] = c.g0, work.goals[1] = c.g1, work.sudden_death = 0;
        EXPECT_EQ(ChkPKResult(), c.go_on) << c.kicks << " kicks at " << c.g0 << "-" << c.g1;
        EXPECT_EQ(work.sudden_death, c.kicks > 10 ? 1 : 0) << c.kicks;
    }
}

// Sides alternate from side 0; each side's order runs 10, 9, ..., 0 (no kicker menu: the default
// order), its twelfth kick is its first kicker's again; the keeper is the other side's goalkeeper
// wherever he stands in its order.
TEST_F(PsoRulesTest, KickersAlternateAndKeeperIsTheGoalkeeper) {
    std::vector<PLAYER_DEF> lists[2];
    for (int s = 0; s < 2; s++) {
        lists[s].assign(SIDE_LIST_LEN, PLAYER_DEF{});
        for (int k = 0; k < SIDE_LIST_LEN; k++) lists[s][k].position = 5;
        app_wk.plydef_list[s] = reinterpret_cast<u8*>(lists[s].data());
    }
    lists[0][0].position = POSITION_KEEPER;  // side 0's keeper kicks last (order position 10)
    lists[1][4].position = POSITION_KEEPER;  // side 1's kicks seventh (order position 6)
    work.order_index = -1;
    work.kick_side = 1;
    for (int kick = 0; kick < 26; kick++) {
        int member = -1, keeper = -1;
        PsoNextKick(&work, &member, &keeper);
        const int side = kick % 2, n = (kick / 2) % 11;
        ASSERT_EQ(work.kick_side, side) << kick;
        EXPECT_EQ(work.order_index, n) << kick;
        EXPECT_EQ(member, 10 - n) << kick;
        EXPECT_EQ(keeper, side == 0 ? 6 : 10) << kick;
    }
    lists[0][0].position = 5;
    work.kick_side = 0;
    int member, keeper;
    PsoNextKick(&work, &member, &keeper);
    EXPECT_EQ(keeper, -1) << "an order without a goalkeeper";
    app_wk.plydef_list[0] = app_wk.plydef_list[1] = nullptr;
}

// Past the fifth pair the slot goes back from 10 to 8, the marks move one column left and the
// board scrolls; the board shows the new marks only once the scroll has ended.
TEST_F(PsoRulesTest, BoardScrollsOneColumnInSuddenDeath) {
    CPsoResult board;
    work.board = &board;
    for (int c = 0; c < 5; c++) work.marks[c][0] = s8(c & 1), work.marks[c][1] = 1;
    board.SetResult(work.marks);
    board.mState = CPsoResult::SHOWN;
    board.Exec();
    work.board_slot = 8;
    NextBoardSlot(&work);
    EXPECT_EQ(work.board_slot, 9);
    EXPECT_EQ(board.mState, CPsoResult::SHOWN);
    NextBoardSlot(&work);
    EXPECT_EQ(work.board_slot, 8);
    EXPECT_EQ(board.mState, CPsoResult::SCROLLING);
    const s8 after[5][2] = {{1, 1}, {0, 1}, {1, 1}, {0, 1}, {-1, -1}};
    EXPECT_EQ(std::memcmp(work.marks, after, sizeof after), 0);
    EXPECT_EQ(std::memcmp(board.mPending, after, sizeof after), 0);
    EXPECT_EQ(board.mShown[0][0], 0) << "the old columns until the scroll ends";
    EXPECT_EQ(board.mShown[4][1], 1);
    board.Exec();  // no animation loaded: the scroll ends at once
    EXPECT_EQ(board.mState, CPsoResult::SHOWN);
    EXPECT_EQ(std::memcmp(board.mShown, after, sizeof after), 0);
    work.board = nullptr;
}

TEST_F(PsoRulesTest, BoardMarksAndDigits) {
    CPsoResult board;
    const s8 marks[5][2] = {{1, 0}, {0, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    board.SetResult(marks);
    board.Exec();
    EXPECT_EQ(board.PartCut(1, 0), PSO_CUT_GOAL);
    EXPECT_EQ(board.PartCut(1, 1), PSO_CUT_MISS);
    EXPECT_EQ(board.PartCut(2, 0), PSO_CUT_MISS);
    EXPECT_EQ(board.PartCut(2, 1), PSO_PART_HIDDEN);
    EXPECT_EQ(board.PartCut(1, 2), PSO_PART_HIDDEN) << "a side word other than 0 or 1";
    EXPECT_EQ(board.PartCut(6, 0), PSO_PART_HIDDEN);
    EXPECT_EQ(board.PartCut(7, 0), PSO_PART_NORMAL);
    const struct {
        int goals, key, cut;
    } digits[] = {
        {0, 300, PSO_CUT_DIGIT0},     {9, 300, PSO_CUT_DIGIT0 + 9}, {10, 300, PSO_PART_HIDDEN},
        {9, 400, PSO_PART_HIDDEN},    {10, 400, PSO_CUT_DIGIT0},    {10, 401, PSO_CUT_DIGIT0 + 1},
        {47, 400, PSO_CUT_DIGIT0 + 7}, {47, 401, PSO_CUT_DIGIT0 + 4}, {99, 401, PSO_CUT_DIGIT0 + 9},
        {100, 400, PSO_PART_HIDDEN},  {100, 401, PSO_PART_HIDDEN},  {99, 500, PSO_PART_HIDDEN},
        {123, 500, PSO_CUT_DIGIT0 + 3}, {123, 501, PSO_CUT_DIGIT0 + 2}, {123, 502, PSO_CUT_DIGIT0 + 1},
        {1000, 500, PSO_CUT_MANY},
    };
    for (const auto& d : digits) {
        const int g[2] = {d.goals, 0};
        board.SetGoalNum(g);
        EXPECT_EQ(board.PartCut(d.key, 0), d.cut) << d.goals << " key " << d.key;
    }
}

// The polynomial is the one the cameras ease with, not sin: 0.8 gives 0.71748 (sin 0.71736).
TEST(PsoCamera, EasingPolynomial) {
    const f32 theta = 0.8f;
    const f32 t = theta / 1.5707964f;
    EXPECT_NEAR(PsoCamera_Ease(t), 0.71748f, 2e-5f);
    EXPECT_GT(std::fabs(PsoCamera_Ease(t) - std::sin(theta)), 1e-4f);
    EXPECT_FLOAT_EQ(PsoCamera_Ease(0.0f), 0.0f);
    EXPECT_NEAR(PsoCamera_Ease(1.0f), 1.0f, 1e-3f);
}

// A view camera whose eye does not move stays put; a moving one side-steps off the straight line.
TEST(PsoCamera, ViewCameraStillAndGliding) {
    klvwk.frames_f = 2.0f;
    PsoViewCamera c{};
    const colli::_Vec3D t0{0.0f, -47.25f, 1.0f}, e{2.0f, -25.0f, 2.0f};
    PsoCamera_InitTime(&c, 1.0f, 1.0f);
    PsoCamera_InitViewCamera(&c, &t0, &t0, &e, &e);
    int done = 0;
    for (int f = 0; f < 40 && !done; f++) {
        done = PsoCamera_Update(&c);
        EXPECT_FLOAT_EQ(c.eye[0], 2.0f);
        EXPECT_FLOAT_EQ(c.eye[1], -25.0f);
        EXPECT_FLOAT_EQ(c.eye[2], 2.0f);
        EXPECT_FLOAT_EQ(klvwk.cam_eye[1], -25.0f);
    }
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(c.elapsed, 1.0f);

    const colli::_Vec3D e1{2.0f, -35.0f, 2.0f};
    PsoCamera_InitTime(&c, 1.0f, 1.0f);
    PsoCamera_InitViewCamera(&c, &t0, &t0, &e, &e1);
    PsoCamera_Calculate(&c, 0.5f);
    EXPECT_GT(std::fabs(c.eye[0] - 2.0f), 0.5f) << "the glide bows to the side";
    PsoCamera_Calculate(&c, 1.0f);
    EXPECT_NEAR(c.eye[1], -35.0f, 2e-3f);
    EXPECT_NEAR(c.eye[0], 2.0f, 2e-3f);
}

}  // namespace
