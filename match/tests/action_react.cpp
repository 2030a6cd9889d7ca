// Reactions: which touched opponents knock a player down or make him stumble (hero time, a slide in
// slow motion, a jumping dribbler, a charge, a keeper, an offense move), a technique's hit, the
// foul judgement and the free kick it asks for, the lie of a knock-down, the full-time poses, the
// dismay after a goal and the celebrating run to the centre spot.
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "app/work.h"
#include "match/action.h"
#include "platform/endian.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kDeg = kPi / 180.0f;

class ReactTest : public MatchInfoTest {
protected:
    _PDISP body[22]{};
    _PANM anm[22]{};

    void SetUp() override {
        MatchInfoTest::SetUp();
        for (int i = 0; i < 22; i++) {
            _PWORK* p = pl(i);
            p->hero_time = -1.0f;
            p->act = ACT_MOVE;
            anm[i] = _PANM{};
            anm[i].no = -1;
            anm[i].speed = 128;
            body[i] = _PDISP{};
            body[i].anm = &anm[i];
            p->disp = &body[i];
        }
        match_info.off_tm = 0;
        match_info.main_pl[0] = 9;
        match_info.main_pl[1] = 3;
        match_info.mi_state = MI_STATE_PASS;
    }
    void TearDown() override {
        for (int i = 0; i < 22; i++) pl(i)->disp = nullptr;
        MatchInfoTest::TearDown();
    }
    int anim(int g) const { return anm[g].no; }
    void end_anim(int g) { anm[g].flag |= 0x2; }
    // p touched q in this frame's collision pass; p is offered the contact actions as a candidate.
    void touch(_PWORK* p, const _PWORK* q) {
        p->touch[0] = s16(q - pwk);
        p->touch_num = 1;
        p->act_flag = ACT_FLAG_START;
        p->act_req = 0;
    }
    // Victim at the origin facing +y; the other stands 1.0 away in the direction `from`.
    void stand(_PWORK* p, _PWORK* q, f32 from) {
        p->pos[0] = p->pos[1] = p->pos[2] = 0.0f;
        p->dir = kPi / 2.0f;
        q->pos[0] = std::cos(from), q->pos[1] = std::sin(from), q->pos[2] = 0.0f;
    }
};

// Who is knocked down by the opponent he touched: hero time against hero time, the slide (in slow
// motion or not), the jumping dribbler.
TEST_F(ReactTest, DownContactsByHeroTimeSlideAndJump) {
    struct Row {
        const char* what;
        bool p_hero, q_hero;
        u8 slow;
        s32 p_act, q_act;
        bool same_team;
        bool down;
    };
    const Row rows[] = {
        {"a slide knocks him down", false, false, 0, ACT_MOVE, ACT_SLIDING, false, true},
        {"running into him does not", false, false, 0, ACT_MOVE, ACT_MOVE, false, false},
        {"a hero knocks anybody down", false, true, 0, ACT_MOVE, ACT_MOVE, false, true},
        {"a hero is not knocked down by a slide", true, false, 0, ACT_MOVE, ACT_SLIDING, false, false},
        {"unless it plays in slow motion", true, false, 1, ACT_MOVE, ACT_SLIDING, false, true},
        {"two heroes: the slide counts", true, true, 0, ACT_MOVE, ACT_SLIDING, false, true},
        {"a jumping dribbler clears a slide", false, false, 0, ACT_DRB_JUMP, ACT_SLIDING, false, false},
        {"not one in slow motion", false, false, 1, ACT_DRB_JUMP, ACT_SLIDING, false, true},
        {"nor a hero's touch", false, true, 0, ACT_DRB_JUMP, ACT_MOVE, false, true},
        {"a slow-motion touch that is no slide", true, false, 1, ACT_MOVE, ACT_MOVE, false, false},
        {"a team-mate's slide never", false, false, 0, ACT_MOVE, ACT_SLIDING, true, false},
    };
    for (const Row& r : rows) {
        SetUp();
        _PWORK* p = pl(5);
        _PWORK* q = pl(r.same_team ? 6 : 15);
        stand(p, q, kPi / 2.0f);  // from the front
        p->act = r.p_act;
        p->hero_time = r.p_hero ? 100.0f : -1.0f;
        q->hero_time = r.q_hero ? 100.0f : -1.0f;
        q->slow_flag = r.slow;
        q->act = r.q_act;
        touch(p, q);
        bool hh = false;
        EXPECT_EQ(act_down(p, &hh), r.down ? 1 : 0) << r.what;
        EXPECT_EQ(p->act == ACT_DOWN, r.down) << r.what;
        if (r.down) {
            EXPECT_EQ(anim(5), 47) << r.what;
            EXPECT_NEAR(act_wf(p->act_w0), -kPi / 2.0f, 1e-5f) << r.what << ": pushed away from q";
            EXPECT_EQ(match_info.pose_flag[5], 1) << r.what;
        }
        TearDown();
    }
    SetUp();
}

// Pushed from behind he falls forward (animation 48), from the front backward (47); a ball
// holder knocked down loses the ball to the tackler's team.
TEST_F(ReactTest, DownFallsAwayFromTheTacklerAndTheHolderLosesTheBall) {
    const struct {
        f32 from;  // where the tackler stands, seen from the victim facing +y
        int anim;
        u32 behind;
    } rows[] = {{-kPi / 2.0f, 48, 1}, {kPi / 2.0f, 47, 0}, {10.0f * kDeg, 47, 0}, {-170.0f * kDeg, 48, 1}, {100.0f * kDeg, 47, 0}};
    for (const auto& r : rows) {
        SetUp();
        match_info.mi_state = MI_STATE_DRIBBLE;
        _PWORK* p = pl(9);  // team 0's main player: the dribbler
        _PWORK* q = pl(14);
        stand(p, q, r.from);
        q->act = ACT_SLIDING;
        touch(p, q);
        bool hh = false;
        ASSERT_EQ(act_down(p, &hh), 1) << r.from;
        EXPECT_EQ(anim(9), r.anim) << r.from;
        EXPECT_EQ(p->act_w1, r.behind) << r.from;
        EXPECT_EQ(match_info.mi_state, MI_STATE_FREE) << r.from;
        EXPECT_EQ(match_info.off_tm, 1) << "the tackler's team has the loose ball";
        TearDown();
    }
    SetUp();
}

// Stumbling: the hero-time rules, the after-move time, a charge, a keeper who may catch or punch,
// a slide in slow motion.
TEST_F(ReactTest, StumbleContacts) {
    struct Row {
        const char* what;
        bool p_hero, q_hero;
        u8 slow;
        bool p_after, q_after;
        s32 q_act;
        u32 q_req;
        bool stumble;
    };
    const Row rows[] = {
        {"a charge", false, false, 0, false, false, ACT_CHARGE, 0, true},
        {"running into him", false, false, 0, false, false, ACT_MOVE, 0, false},
        {"a hero is not stumbled by a charge", true, false, 0, false, false, ACT_CHARGE, 0, false},
        {"a hero stumbles anybody", false, true, 0, false, false, ACT_MOVE, 0, true},
        {"slow motion stumbles a hero", true, false, 1, false, false, ACT_MOVE, 0, true},
        {"a keeper who may catch", true, false, 0, false, false, ACT_MOVE, ACT_BIT(ACT_CATCH), true},
        {"a keeper who may punch", false, false, 0, false, false, ACT_MOVE, ACT_BIT(ACT_PUNCH), true},
        {"after a move a charge does nothing", false, false, 0, true, false, ACT_CHARGE, 0, false},
        {"both after a move: the charge", false, false, 0, true, true, ACT_CHARGE, 0, true},
    };
    for (const Row& r : rows) {
        SetUp();
        _PWORK* p = pl(4);
        _PWORK* q = pl(16);
        stand(p, q, kPi / 2.0f);
        p->hero_time = r.p_hero ? 100.0f : -1.0f;
        q->hero_time = r.q_hero ? 100.0f : -1.0f;
        q->slow_flag = r.slow;
        p->act_tm2 = r.p_after ? 64.0f : 0.0f;
        q->act_tm2 = r.q_after ? 64.0f : 0.0f;
        q->act = r.q_act;
        touch(p, q);
        q->act_req = r.q_req;
        EXPECT_EQ(act_stumble(p), r.stumble ? 1 : 0) << r.what;
        EXPECT_EQ(p->act == ACT_STUMBLE, r.stumble) << r.what;
        if (r.stumble) {
            EXPECT_EQ(anim(4), 38) << r.what << ": from the front";
            EXPECT_EQ(p->act_w1, 0u) << r.what;
        }
        TearDown();
    }
    SetUp();
}

// An opponent in his after-move time throws a player out of it into the reaction his offense move
// names (word 9 of its kind record), at once; one already in it, or a move naming none, does not.
TEST_F(ReactTest, AnOffenseMoveKnocksOutIntoItsReaction) {
    std::vector<u8> kinds(100 * 10, 0), defs2(140 * 10, 0);
    put_be32(&kinds[100 * 7 + 36], u32(ACT_DOWN));
    put_be16(&defs2[140 * 7], 3);
    app_wk.waza_tbl = kinds.data();
    app_wk.waza_num = 10;
    app_wk.waza_tbl2 = defs2.data();
    app_wk.waza_tbl2_num = 10;
    param(2122, 45);
    const struct {
        const char* what;
        s16 move;
        s32 p_act;
        int result;
    } rows[] = {{"knocked down", 7, ACT_MOVE, 1}, {"already down", 7, ACT_DOWN, 0}, {"a move naming no reaction", 8, ACT_MOVE, 0}};
    for (const auto& r : rows) {
        _PWORK* p = pl(4);
        _PWORK* q = pl(16);
        stand(p, q, kPi / 2.0f);
        p->act = r.p_act;
        p->act_tm = 0;
        p->act_tm2 = 0.0f;
        q->act_tm2 = 64.0f;
        q->act = ACT_MOVE;
        match_info.pl_waza[16][3] = r.move;
        touch(p, q);
        p->act_w4 = 0x01010101;
        EXPECT_EQ(act_stumble(p), r.result) << r.what;
        if (r.result == 0) {
            EXPECT_EQ(p->act, r.p_act) << r.what;
            continue;
        }
        EXPECT_EQ(p->act, ACT_DOWN);
        EXPECT_EQ(anim(4), 47) << "the down started in the same frame, pushed from the front";
        EXPECT_FLOAT_EQ(act_wf(p->act_tm), 45.0f);
        EXPECT_EQ(reinterpret_cast<u8*>(&p->act_w4)[0], 0) << "no long lie";
        EXPECT_EQ(p->act_flag, 0u) << "the action's frame has run";
    }
    app_wk.waza_tbl = app_wk.waza_tbl2 = nullptr;
    app_wk.waza_num = app_wk.waza_tbl2_num = 0;
}

TEST_F(ReactTest, AKeeperAllowedToCatchIsNeitherDownedNorStumbled) {
    _PWORK* p = pl(0);
    _PWORK* q = pl(15);
    stand(p, q, kPi / 2.0f);
    q->act = ACT_SLIDING;
    q->slow_flag = 1;
    touch(p, q);
    p->act_req = ACT_BIT(ACT_CATCH);
    bool hh = false;
    EXPECT_EQ(act_down(p, &hh), 0);
    EXPECT_EQ(act_stumble(p), 0);
    EXPECT_EQ(p->act, ACT_MOVE);
}

// A technique whose hit is live hits the players it touches: the hit kind by the technique, the
// animation by the kind; the player stays put until it has ended.
TEST_F(ReactTest, ATechniqueHitsByItsKind) {
    const struct {
        s32 q_act;
        u8 dmg;
        bool p_hero;
        int anim;  // 0: no hit
    } rows[] = {{ACT_TECH_SKILL, 1, false, 86}, {ACT_TECH_ROLL, 1, false, 87}, {ACT_TECH_JUMP, 1, false, 88},
                {ACT_TECH_SUMO, 1, false, 87},  {ACT_TECH_WARP, 1, false, 88}, {ACT_TECH_HEAT, 1, false, 87},
                {ACT_TECH_LOVE, 1, false, 86},  {ACT_TECH_ROLL, 0, false, 0},  {ACT_CHARGE, 1, false, 0},
                {ACT_TECH_ROLL, 1, true, 0}};
    for (const auto& r : rows) {
        _PWORK* p = pl(7);
        _PWORK* q = pl(18);
        stand(p, q, kPi / 2.0f);
        p->act = ACT_MOVE;
        q->act = r.q_act;
        q->dmg_flag = r.dmg;
        p->hero_time = r.p_hero ? 100.0f : -1.0f;
        anm[7].no = -1;
        touch(p, q);
        EXPECT_EQ(act_damage_tech(p), r.anim != 0 ? 1 : 0) << r.q_act << " " << int(r.dmg);
        if (r.anim == 0) {
            EXPECT_EQ(p->act, ACT_MOVE);
            continue;
        }
        EXPECT_EQ(p->act, ACT_DAMAGE_TECH);
        EXPECT_EQ(anim(7), r.anim) << r.q_act;
        p->act_flag = 0;
        p->mvec[0] = p->mvec[1] = 1.0f;
        EXPECT_EQ(act_damage_tech(p), 1);
        EXPECT_EQ(p->mvec[0], 0.0f);
        end_anim(7);
        EXPECT_EQ(act_damage_tech(p), 0) << "over with its animation";
    }
}

// From behind: (r + 16) in 100; from the side (90 to 135 degrees): (r / 2 + 8) in 100; from the
// front never; with fouls off never.
TEST_F(ReactTest, FoulChanceBySideOfTheTackle) {
    _PWORK* victim = pl(3);
    _PWORK* tackler = pl(13);
    struct Row {
        f32 from;  // where the tackler stands
        s32 r;
        bool fouls_on;
        f64 chance;
    };
    const Row rows[] = {
        // The victim faces +y: -90 degrees is straight behind him, +90 straight ahead.
        {-kPi / 2.0f, 0, true, 0.16},     {-50.0f * kDeg, 0, true, 0.16}, {-20.0f * kDeg, 0, true, 0.08},
        {-170.0f * kDeg, 0, true, 0.08},  {kPi / 2.0f, 0, true, 0.0},     {20.0f * kDeg, 0, true, 0.0},
        {-kPi / 2.0f, 20, true, 0.36},    {-10.0f * kDeg, 20, true, 0.18}, {kPi / 2.0f, 90, true, 0.0},
        {-kPi / 2.0f, 90, false, 0.0},
    };
    for (const Row& row : rows) {
        match_setting.rule_flags = row.fouls_on ? MS_RULE_FOUL : 0;
        match_info.player_param[13].param[6] = row.r;
        stand(victim, tackler, row.from);
        MatchRandomInit();
        klvRndInit(7);
        int fouls = 0;
        constexpr int kN = 10000;
        for (int i = 0; i < kN; i++) fouls += chk_foul(tackler, victim) ? 1 : 0;
        EXPECT_NEAR(f64(fouls) / kN, row.chance, 0.015) << row.from / kDeg << " r " << row.r;
        if (row.chance == 0.0) {
            EXPECT_EQ(fouls, 0) << row.from / kDeg;
        }
    }
}

// A foul found in the knock-down asks for a free kick to the fallen player's team at his feet;
// a hero's knock-down is never judged.
TEST_F(ReactTest, AFoulledKnockDownAsksForAFreeKick) {
    match_setting.rule_flags = MS_RULE_FOUL;
    const struct {
        f32 from;
        bool q_hero;
        bool foul;
    } rows[] = {{-kPi / 2.0f, false, true}, {kPi / 2.0f, false, false}, {-kPi / 2.0f, true, false}};
    for (const auto& r : rows) {
        SetUp();
        match_setting.rule_flags = MS_RULE_FOUL;
        _PWORK* p = pl(17);
        _PWORK* q = pl(2);
        stand(p, q, r.from);
        p->pos[0] = 3.0f, q->pos[0] += 3.0f;
        match_info.player_param[2].param[6] = 100;  // every judged tackle from behind is a foul
        q->act = ACT_SLIDING;
        q->hero_time = r.q_hero ? 100.0f : -1.0f;
        touch(p, q);
        bool hh = false;
        ASSERT_EQ(act_down(p, &hh), 1);
        EXPECT_EQ(match_mgr.next_state == MM_STATE_FREEKICK, r.foul) << r.from << " " << r.q_hero;
        if (r.foul) {
            EXPECT_EQ(match_mgr.setplay_team, 1);
        }
        TearDown();
    }
    SetUp();
}

// A forced knock-down goes through its five phases; the lie (phase 3) lasts 16 frames, or game
// word 2098 frames with the long-lie byte set.
TEST_F(ReactTest, LongLieLastsTheGameWordInsteadOf16Frames) {
    klvwk.frames_f = 1.0f;
    param(2098, 75);
    const struct {
        u8 long_lie;
        int lie;
    } rows[] = {{0, 16}, {1, 75}};
    for (const auto& r : rows) {
        _PWORK* p = pl(6);
        p->pos[2] = 0.0f;
        p->dir = 0.0f;
        p->act_w0 = act_fw(0.0f);  // pushed towards +x, from behind
        ChangeAction(p, ACT_DOWN);
        reinterpret_cast<u8*>(&p->act_w4)[0] = r.long_lie;
        bool hh = false;
        ASSERT_EQ(act_down(p, &hh), 1);
        EXPECT_EQ(anim(6), 48);
        p->act_flag = 0;
        int lie = 0, frames = 0;
        int lifted = 0;
        for (; frames < 400; frames++) {
            end_anim(6);  // every animation is over at once
            const u32 phase = p->act_w2;
            hh = false;
            const int busy = act_down(p, &hh);
            if (hh) lifted++;
            if (phase <= 2) {
                EXPECT_NEAR(p->mvec[0], match_info.player_param[6].spd_down, 1e-6f) << "slides along the push";
            }
            if (phase == 3) lie++;
            if (!busy) break;
        }
        EXPECT_EQ(lie, r.lie) << int(r.long_lie);
        EXPECT_EQ(anim(6), 41) << "getting up after falling forward";
        EXPECT_GT(lifted, 0) << "thrown up in the first phases";
        EXPECT_LT(frames, 400);
    }
}

// Full time: the pose by result and motion kind, 22 further on for body type 3, one of its
// choices drawn.
TEST_F(ReactTest, TimeUpPosesByResultMotionAndBody) {
    struct Row {
        u8 own, opp;
        s32 motion, body;
        int base, choices;
    };
    const Row rows[] = {
        {2, 1, 0, 0, 145, 3}, {2, 1, 1, 0, 137, 3}, {2, 1, 2, 0, 130, 2}, {0, 1, 0, 0, 142, 3},
        {0, 1, 1, 0, 134, 3}, {0, 1, 5, 0, 128, 2}, {1, 1, 0, 0, 140, 2}, {1, 1, 1, 0, 132, 2},
        {3, 3, 2, 0, 126, 2}, {2, 1, 0, 3, 167, 3}, {1, 1, 2, 3, 148, 2}, {0, 2, 1, 1, 134, 3},
    };
    for (const Row& r : rows) {
        PLAYER_DEF& d = defs[1][4];  // the definition of team 1's player 4
        d.motion_kind = r.motion;
        d.body_type = r.body;
        match_mgr.goal[1] = r.own;
        match_mgr.goal[0] = r.opp;
        std::set<int> seen;
        for (u32 seed = 1; seed <= 40; seed++) {
            klvRndInit(seed);
            _PWORK* p = pl(15);
            p->act = ACT_MOVE;
            p->act_flag = ACT_FLAG_START;
            EXPECT_EQ(act_timeup(p), 1);
            EXPECT_EQ(p->act, ACT_TIMEUP);
            seen.insert(anim(15));
            // Later frames keep the pose.
            p->act_flag = 0;
            const int first = anim(15);
            EXPECT_EQ(act_timeup(p), 1);
            EXPECT_EQ(anim(15), first);
        }
        std::set<int> want;
        for (int k = 0; k < r.choices; k++) want.insert(r.base + k);
        EXPECT_EQ(seen, want) << int(r.own) << ":" << int(r.opp) << " motion " << r.motion << " body " << r.body;
    }
}

// Dismay after a goal: the set by team number (the second set for the listed players at number
// 0, 4 or 8), then its loop once the first animation has ended.
TEST_F(ReactTest, GoalDismayBySetThenItsLoop) {
    const struct {
        int g;
        s16 ply_id;
        int first, loop;
    } rows[] = {{0, 100, 113, 82}, {4, 129, 112, 81}, {1, 129, 112, 81}, {2, 4, 114, 110}, {3, 100, 115, 111}, {8, 336, 112, 81}, {8, 337, 113, 82}};
    for (const auto& r : rows) {
        _PWORK* p = pl(r.g);
        p->ply_id = r.ply_id;
        p->act_flag = ACT_FLAG_START;
        EXPECT_EQ(act_goal_sad(p), 1);
        EXPECT_EQ(anim(r.g), r.first) << r.g << " " << r.ply_id;
        EXPECT_EQ(p->act, ACT_GOAL_SAD);
        p->act_flag = 0;
        act_goal_sad(p);
        EXPECT_EQ(anim(r.g), r.first) << "until it has ended";
        end_anim(r.g);
        act_goal_sad(p);
        EXPECT_EQ(anim(r.g), r.loop) << r.g << " " << r.ply_id;
    }
}

// Celebrating players turn at most 25 degrees a frame and run to the centre spot at their
// normal speed.
TEST_F(ReactTest, CelebratingPlayersRunToTheCentreSpot) {
    klvwk.frames_f = 1.0f;
    _PWORK* p = pl(8);
    p->pos[0] = 12.0f, p->pos[1] = -9.0f, p->pos[2] = 0.0f;
    p->dir = 0.0f;  // facing away from the spot
    p->act_flag = ACT_FLAG_START;
    const f32 v = match_info.player_param[8].spd_normal;
    ASSERT_GT(v, 0.0f);
    f32 last = std::hypot(p->pos[0], p->pos[1]);
    int frames = 0;
    for (; frames < 1000 && last > v; frames++) {
        const f32 before = p->dir;
        EXPECT_EQ(act_goal_glad(p), 1);
        p->act_flag = 0;
        EXPECT_LE(std::fabs(klvCalDiffAng(before, p->dir)), 25.0f * kDeg + 1e-5f);
        EXPECT_NEAR(std::hypot(p->mvec[0], p->mvec[1]), v, 1e-5f);
        p->pos[0] += p->mvec[0], p->pos[1] += p->mvec[1];
        const f32 now = std::hypot(p->pos[0], p->pos[1]);
        EXPECT_LT(now, last) << frames;
        last = now;
    }
    EXPECT_EQ(p->act, ACT_GOAL_GLAD);
    EXPECT_TRUE(anim(8) == 80 || anim(8) == 36);
    const float spot[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_NEAR(p->dir, klvCalAng2d(p->pos, spot), 1e-4f) << "facing the spot";
    EXPECT_LT(frames, 1000);
}

}  // namespace
