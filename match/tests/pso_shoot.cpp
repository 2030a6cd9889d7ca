// Penalty rules on the seeded library generator: the course from the pad, the control and save
// chances (each check draws one number, compared with a reference draw of the same seed), the
// keeper's arrival time and dive speed, and the shot target's geometry on and off target.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/PsoShoot.h"
#include "platform/endian.h"

namespace {

class PsoShootTest : public testing::Test {
protected:
    std::vector<u8> params = std::vector<u8>(4 * 2000, 0);
    const u8* saved_param = nullptr;
    s32 saved_num = 0;

    void param(int n, s32 v) { put_be32(&params[4 * size_t(n)], u32(v)); }

    void SetUp() override {
        saved_param = app_wk.game_param, saved_num = app_wk.game_param_num;
        app_wk.game_param = params.data();
        app_wk.game_param_num = 2000;
        param(PSO_PRM_BONUS1, 80);
        param(PSO_PRM_BONUS0, 60);
        param(PSO_PRM_SAVEBASE, 40);
        param(PSO_PRM_DEPTH, 50);
        param(PSO_PRM_GOAL_W, 732);
        param(PSO_PRM_GOAL_H, 244);
    }
    void TearDown() override { app_wk.game_param = saved_param, app_wk.game_param_num = saved_num; }

    // The number the check will draw from this seed.
    static int draw(u32 seed) {
        klvRndInit(seed);
        return klvRndi(0, 99);
    }
};

TEST_F(PsoShootTest, CourseFromThePad) {
    const struct {
        u32 held, stick;
        int course;
    } cases[] = {
        {0x100, 0, 0}, {0, 0x100, 0}, {0x300, 0, 0}, {0x200, 0, 2}, {0, 0x200, 2}, {0, 0, 1}, {0x800, 0x400, 1},
    };
    app_wk.user_pad[1] = 2;
    for (const auto& c : cases) {
        klvwk.pad[2].held = c.held;
        klvwk.pad[2].stick_held = c.stick;
        EXPECT_EQ(PsoShoot_GetShootCourseHorizontal(1), c.course) << std::hex << c.held << " " << c.stick;
    }
    klvwk.pad[2].held = 0x100;
    EXPECT_EQ(PsoShoot_GetShootCourseHorizontal(4), 1) << "not a user";
    EXPECT_EQ(PsoShoot_GetShootCourseHorizontal(-1), 1);
    klvwk.pad[2] = KLV_PAD{};
}

// Choice 1 (kind 0) takes the choice-1 bonus (80), choice 0 (kind 1) the choice-0 bonus (60).
TEST_F(PsoShootTest, ControlChanceUsesTheOtherChoicesBonus) {
    const struct {
        int kind, skill, chance;
    } cases[] = {
        {0, 0, 80}, {1, 0, 60}, {0, 30, 95}, {1, 30, 75}, {1, -200, 0}, {0, 50, 105},
    };
    for (const auto& c : cases) {
        for (u32 seed = 1; seed <= 40; seed++) {
            const int r = draw(seed);
            klvRndInit(seed);
            EXPECT_EQ(PsoShoot_ChkShootControl(c.kind, c.skill), r < c.chance)
                << "kind " << c.kind << " skill " << c.skill << " seed " << seed;
        }
    }
}

// Save possible with the check: a draw at or above max(0, skill + 40 - keeper); always without it.
TEST_F(PsoShootTest, SaveChance) {
    const struct {
        int skill, keeper, fail;
    } cases[] = {{0, 0, 40}, {30, 10, 60}, {0, 70, 0}, {80, 0, 120}};
    for (const auto& c : cases) {
        for (u32 seed = 1; seed <= 40; seed++) {
            const int r = draw(seed);
            klvRndInit(seed);
            EXPECT_EQ(PsoShoot_ChkShootSaving(true, c.skill, c.keeper), r >= c.fail)
                << c.skill << " " << c.keeper << " seed " << seed;
        }
    }
    klvRndInit(5);
    const u32 before = klvRnd();
    klvRndInit(5);
    EXPECT_TRUE(PsoShoot_ChkShootSaving(false, 0, 0));
    EXPECT_EQ(klvRnd(), before) << "no number drawn without the check";
}

TEST_F(PsoShootTest, ArrivalTimeAndDiveSpeed) {
    const struct {
        int frame;
        f32 time;
    } arrivals[] = {{1, 1.0f / 30.0f}, {2, 1.0f / 30.0f}, {3, 2.0f / 30.0f}, {31, 1.0f}, {89, 1.0f}, {0, 1.0f}};
    for (const auto& a : arrivals) EXPECT_FLOAT_EQ(PsoShoot_ArrivalTime(a.frame), a.time) << a.frame;
    const struct {
        s32 contact;
        f32 arrival;
        s32 speed;
    } speeds[] = {
        {12, 0.2f, 128},           // (12/60)/0.2 = 1.0
        {14, 1.0f, 29},            // 0.2333 x 128
        {30, 1.0f / 30.0f, 1280},  // 15 clamped to 10
        {0, 0.5f, 1},              // 0 clamped to 0.01
    };
    for (const auto& s : speeds) EXPECT_EQ(PsoShoot_DiveSpeed(s.contact, s.arrival), s.speed) << s.contact;
}

// On target the point lies in the course's third of the mouth (posts at +-3.66, bar at 2.44),
// 0.5 behind the line; off target it is wide of the posts or over the bar.
TEST_F(PsoShootTest, TargetsInsideAndOutsideTheGoal) {
    const f32 w = 7.32f, h = 0.9f * 2.44f;
    for (u32 seed = 1; seed <= 60; seed++) {
        klvRndInit(seed);
        for (int course = 0; course < 3; course++) {
            for (int row = 0; row < 3; row++) {
                f32 t[3];
                PsoShoot_GetShootTarget(course, row, true, t);
                EXPECT_FLOAT_EQ(t[1], -47.75f);
                const f32 cx = f32(1 - course) * w / 3.0f;
                const f32 xr = course == 1 ? (row == 2 ? w / 6.0f : 0.0f) : 0.8f * w / 6.0f;
                EXPECT_LE(std::fabs(t[0] - cx), xr + 1e-4f) << course << row;
                EXPECT_LT(std::fabs(t[0]), 3.66f);
                const f32 cz = f32(row) * h / 3.0f + h / 6.0f;
                EXPECT_LE(std::fabs(t[2] - cz), 0.8f * h / 6.0f + 1e-4f);
                EXPECT_GT(t[2], 0.0f);
                EXPECT_LT(t[2], 2.44f);

                PsoShoot_GetShootTarget(course, row, false, t);
                const bool wide = std::fabs(t[0]) > 3.66f;
                const bool high = t[2] > 2.44f;
                EXPECT_TRUE(wide || high) << "course " << course << " row " << row << " at " << t[0] << "," << t[2];
                if (course == 0) EXPECT_GT(t[0], 0.0f);
                if (course == 2) EXPECT_LT(t[0], 0.0f);
                if (course == 1) EXPECT_TRUE(high);
            }
        }
    }
}

}  // namespace
