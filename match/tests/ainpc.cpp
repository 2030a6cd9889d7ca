// Computer players: the kick choice, the dribble direction, the charge, the slide and the level, on
// the small match of the match-information suites (team 0 attacks +y, the goal lines at +-47.25,
// the touch lines at +-34). Random outcomes are fixed by seeds found from the generator itself.
#include "match/ainpc.h"

#include <cmath>
#include <functional>

#include "match/ballctrl.h"
#include "match/matchply.h"
#include "match/tests/kick_testing.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

constexpr f32 kPi = 3.14159265f;

// The first seed whose draws satisfy every one of `draws`, each read from the seed afresh (they
// read the library generator as the match would).
u32 seed_where(std::initializer_list<std::function<bool()>> draws) {
    for (u32 s = 1; s < 100000; s++) {
        bool all = true;
        for (const auto& d : draws) {
            klvRndInit(s);
            all = all && d();
        }
        if (all) return s;
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

class Npc : public MatchInfoTest {
protected:
    void SetUp() override {
        MatchInfoTest::SetUp();
        match_setting.game_mode = 1;
        match_info.off_time = 100.0f;  // no bonus of a fresh attack
    }

    _PWORK* pl(int i) { return get_pw(u8(i)); }
    void at(int i, f32 x, f32 y) {
        pl(i)->pos[0] = x;
        pl(i)->pos[1] = y;
    }
    // Both teams far away from the point of interest.
    void park_all() {
        for (int i = 0; i < 22; i++) at(i, f32(i % 11) - 5.0f, i < 11 ? -30.0f : -40.0f);
    }
    struct Kick {
        MI_STATE kind;
        f32 dir;
    };
    Kick kick(int i) {
        f32 dir = 123.0f;
        MI_STATE kind = MI_STATE_NONE;
        EXPECT_EQ(calc_npc_kick(pl(i), &dir, &kind), 0u);
        return {kind, dir};
    }
    bool is_pass(MI_STATE k) { return k == MI_STATE_PASS || k == MI_STATE_LONGPASS; }
    // Passes of player i over seeds 1..n.
    int passes(int i, int n) {
        int count = 0;
        for (int s = 1; s <= n; s++) {
            klvRndInit(u32(s));
            count += is_pass(kick(i).kind) ? 1 : 0;
        }
        return count;
    }
};

}  // namespace

TEST_F(Npc, ShotChancesByDistanceToTheGoal) {
    park_all();
    // The first chance, one in three, is for players within 10 (squared 100, inclusive). A seed
    // whose first draw takes it but whose draws for the farther chances all fail:
    const u32 s = seed_where({[] { return klvRndi(0, 2) == 0; },
                              [] { return klvRndi(0, 20) != 0 && klvRndi(0, 40) != 0 && klvRndi(0, 80) != 0; }});
    at(5, 0.0f, 37.25f);  // exactly 10 from (0, 47.25)
    klvRndInit(s);
    const Kick k = kick(5);
    EXPECT_EQ(k.kind, MI_STATE_SHOOT);
    EXPECT_FLOAT_EQ(k.dir, kPi / 2.0f);
    at(5, 0.0f, 37.24f);  // just beyond: the next chances are drawn instead
    klvRndInit(s);
    EXPECT_NE(kick(5).kind, MI_STATE_SHOOT);
    // The 20 chance: one in 81 for a player between 16 and 20 away, never farther.
    at(5, 3.0f, 29.0f);
    const u32 far = seed_where({[] { return klvRndi(0, 80) == 0; }});
    klvRndInit(far);
    EXPECT_EQ(kick(5).kind, MI_STATE_SHOOT);
    at(5, 3.0f, 27.0f);
    for (u32 seed = 1; seed <= 300; seed++) {
        klvRndInit(seed);
        ASSERT_NE(kick(5).kind, MI_STATE_SHOOT) << "seed " << seed;
    }
}

TEST_F(Npc, NoKickDecisionWhileBlocked) {
    park_all();
    at(5, 0.0f, 40.0f);
    const u32 s = seed_where({[] { return klvRndi(0, 2) == 0; }});
    klvRndInit(s);
    ASSERT_EQ(kick(5).kind, MI_STATE_SHOOT);
    const struct {
        const char* what;
        std::function<void(_PWORK*)> set;
    } cases[] = {
        {"held by the computer's own bit", [](_PWORK* p) { p->flag |= 0x4000; }},
        {"charging a shot", [](_PWORK* p) { p->shoot_power = 1.0f; }},
        {"stoppage", [](_PWORK*) { match_mgr.state = MM_STATE_STOPPAGE; }},
        {"full time", [](_PWORK*) { match_mgr.state = MM_STATE_FULLTIME; }},
        {"interval", [](_PWORK*) { match_mgr.state = MM_STATE_INTERVAL; }},
        {"forced end", [](_PWORK*) { match_mgr.state = MM_STATE_FORCEDEND; }},
        {"a user on the team", [this](_PWORK*) { give(0, 3); }},
    };
    for (const auto& c : cases) {
        _PWORK* p = pl(5);
        const _PWORK keep = *p;
        c.set(p);
        klvRndInit(s);
        EXPECT_EQ(kick(5).kind, MI_STATE_NONE) << c.what;
        *p = keep;
        match_mgr.state = MM_STATE_INPLAY;
        pl(3)->user = 8;
        MI_setUserBit();
    }
    // A goal kick's state does not stop the decision.
    match_mgr.state = MM_STATE_GOALKICK;
    klvRndInit(s);
    EXPECT_EQ(kick(5).kind, MI_STATE_SHOOT);
}

TEST_F(Npc, PassVetoStopsOpenPlayPassesOnly) {
    park_all();
    // Player 5 in midfield, out of shooting range, pressed; team-mates ahead and just behind.
    at(5, 0.0f, 0.0f);
    klvVecCpy(pwk[1].pos, pl(5)->pos);
    at(16, 1.0f, 1.0f);
    for (int i = 1; i < 11; i++)
        if (i != 5) at(i, f32(i) - 5.0f, i < 5 ? 10.0f : -5.0f);
    match_info.off_time = 0.0f;
    const struct {
        s32 veto;
        bool some;
    } rows[] = {{0, true}, {1, true}, {5, false}};
    int last = 1000;
    for (const auto& r : rows) {
        param(2446, r.veto);  // level 0
        const int n = passes(5, 100);
        EXPECT_EQ(n > 0, r.some) << "veto " << r.veto;
        EXPECT_LT(n, last) << "veto " << r.veto << " passes less";
        last = n;
    }
    // Veto 5: the keeper still kicks out to the field player nearest the goal, from his hands now
    // and then, and shots go on.
    param(2446, 5);
    at(0, 0.0f, -45.0f);
    for (u32 s = 1; s <= 20; s++) {
        klvRndInit(s);
        const Kick k = kick(0);
        ASSERT_EQ(k.kind, MI_STATE_LONGPASS);
        EXPECT_FLOAT_EQ(k.dir, klvCalAng2d(pl(0)->pos, pl(4)->pos)) << "player 4 is the nearest to the goal";
    }
    match_info.mi_state = MI_STATE_KEEPER;
    const u32 out = seed_where({[] { return klvRndi(0, 30) <= 2; }});
    const u32 keep = seed_where({[] { return klvRndi(0, 30) > 2; }});
    klvRndInit(out);
    EXPECT_EQ(kick(0).kind, MI_STATE_LONGPASS);
    klvRndInit(keep);
    EXPECT_EQ(kick(0).kind, MI_STATE_NONE);
    match_info.mi_state = MI_STATE_NONE;
    at(5, 0.0f, 40.0f);
    klvRndInit(seed_where({[] { return klvRndi(0, 2) == 0; }}));
    EXPECT_EQ(kick(5).kind, MI_STATE_SHOOT);
}

TEST_F(Npc, PassesBackOnlyUnderPressureAndNotFarBack) {
    park_all();
    at(5, 0.0f, 20.0f);  // nearest to the goal of his team: every team-mate is behind him
    klvVecCpy(pwk[1].pos, pl(5)->pos);
    match_info.off_time = 0.0f;
    const struct {
        const char* what;
        bool pressed;
        f32 mates_y;
        bool some;
    } rows[] = {
        {"free", false, 12.0f, false},
        {"pressed, team-mates 8 behind", true, 12.0f, true},
        {"pressed, team-mates over 10 behind", true, 9.9f, false},
    };
    for (const auto& r : rows) {
        for (int i = 1; i < 11; i++)
            if (i != 5) at(i, f32(i) - 5.0f, r.mates_y);
        // The pressing opponent: 5 away is within the radius of 6; their keeper never presses.
        at(16, r.pressed ? 3.0f : 30.0f, r.pressed ? 24.0f : -40.0f);
        at(11, 1.0f, 21.0f);
        EXPECT_EQ(passes(5, 100) > 0, r.some) << r.what;
    }
}

TEST_F(Npc, PassKindByDistanceAndCross) {
    const struct {
        f32 to_y;
        u16 area;
        MI_STATE given, kind;
    } rows[] = {
        {21.99f, 0, MI_STATE_NONE, MI_STATE_PASS},
        {22.0f, 0, MI_STATE_NONE, MI_STATE_LONGPASS},
        {22.0f, 0, MI_STATE_SHOOT, MI_STATE_SHOOT},          // a kind already chosen stays
        {8.0f, PW_AREA_ATTR26, MI_STATE_NONE, MI_STATE_PASS},  // the cross goes to the front of the goal only
    };
    for (const auto& r : rows) {
        at(5, 0.0f, 0.0f);
        at(6, 0.0f, r.to_y);
        pl(5)->area = r.area;
        f32 dir = 0.0f;
        MI_STATE kind = r.given;
        select_pass(pl(5), pl(6), &dir, &kind);
        EXPECT_EQ(kind, r.kind) << r.to_y;
        EXPECT_FLOAT_EQ(dir, kPi / 2.0f);
    }
    // From the wing area (the kicker's or the ball's), a team-mate within 8 of the point 8 in front
    // of the goal gets a long ball even from close by.
    for (int who = 0; who < 2; who++) {
        pl(5)->area = who == 0 ? PW_AREA_ATTR26 : 0;
        pwk[1].area = who == 1 ? PW_AREA_ATTR26 : 0;
        at(5, 20.0f, 35.0f);
        at(6, 5.0f, 36.0f);  // (5, 36): 5.6 from (0, 39.25), 15 from the kicker
        f32 dir = 0.0f;
        MI_STATE kind = MI_STATE_NONE;
        select_pass(pl(5), pl(6), &dir, &kind);
        EXPECT_EQ(kind, MI_STATE_LONGPASS) << who;
    }
    pwk[1].area = 0;
}

TEST_F(Npc, AUsersTeamMateChargesTheHolderHeTouches) {
    give(0, 3);
    _PWORK* p = pl(5);
    match_info.main_pl[1] = 4;
    match_info.main_pl[0] = 2;
    const s16 holder = 2 + 15, mate_holder = 2 + 2, other = 2 + 16;
    const struct {
        const char* what;
        s16 touch;
        u32 flag;
        u8 def_sp;
        bool charge;
    } rows[] = {
        {"the opponents' holder", holder, 0, 4, true},
        {"an opponent without the ball", other, 0, 4, false},
        {"his own team's holder", mate_holder, 0, 4, false},
        {"the ball", 1, 0, 4, false},
        {"frozen", holder, PW_FREEZE, 4, false},
        {"in a defence special time", holder, 0, 1, false},
    };
    param(2532, 1000000);  // a computer team would almost never charge
    for (const auto& r : rows) {
        p->touch_num = 1;
        p->touch[0] = r.touch;
        p->flag = r.flag;
        p->def_sp_time = r.def_sp;
        EXPECT_EQ(calc_npc_charge(p), r.charge) << r.what;
        EXPECT_EQ(calc_ai_charge(p), r.charge) << r.what;
    }
    p->flag = 0;
    p->def_sp_time = 4;
    p->touch_num = 0;
    EXPECT_FALSE(calc_npc_charge(p)) << "no touch";
    // A computer team by its level's chance: entry 0 charges at once; 0x4000 holds him.
    _PWORK* c = pl(16);
    c->touch_num = 2;
    c->touch[0] = 2 + 7;
    c->touch[1] = 2 + 2;
    param(2532, 0);
    EXPECT_TRUE(calc_npc_charge(c));
    c->flag = 0x4000;
    EXPECT_FALSE(calc_npc_charge(c));
    c->flag = 0;
    param(2532, 3);
    const u32 no = seed_where({[] { return klvRndi(0, 3) != 0; }});
    klvRndInit(no);
    EXPECT_FALSE(calc_npc_charge(c));
    // The team-mate of a user decides no kick of his own even in front of the goal.
    at(5, 0.0f, 40.0f);
    for (u32 s = 1; s <= 30; s++) {
        klvRndInit(s);
        ASSERT_EQ(kick(5).kind, MI_STATE_NONE);
    }
}

TEST_F(Npc, SlideEntryByHalfAndDistance) {
    // Team 1 (attacking -y) slides at team 0's holder, player 2.
    match_info.main_pl[0] = 2;
    _PWORK* p = pl(16);
    const struct {
        const char* what;
        f32 holder_y, gap;
        int entry;  // of the level's four; -1 never
    } rows[] = {
        {"own half, 1.92", 10.0f, 1.9f, 0},
        {"own half, 3.2", 10.0f, 3.1f, 1},
        {"opponents' half, 1.92", -10.0f, 1.9f, 2},
        {"opponents' half, 3.2", -10.0f, 3.1f, 3},
        {"farther", -10.0f, 3.3f, -1},
    };
    for (const int level : {0, -2}) {
        match_setting.cpu_level = s8(level);
        const int row = 2535 + 4 * (level + 3);
        for (const auto& r : rows) {
            at(2, 0.0f, r.holder_y);
            at(16, r.gap, r.holder_y);
            int slides[2] = {0, 0};
            for (int on = 0; on < 2; on++) {
                // Only the entry under test is 1 (one chance in two), or only the others are.
                for (int k = 0; k < 4; k++) param(row + k, (k == r.entry) == (on == 1) ? 1 : 0);
                for (u32 s = 1; s <= 20; s++) {
                    klvRndInit(s);
                    const int v = calc_npc_sliding(p);
                    EXPECT_TRUE(v == 0 || v == 1);
                    slides[on] += v;
                }
            }
            EXPECT_EQ(slides[0], 0) << r.what << " level " << level;
            EXPECT_EQ(slides[1] > 0, r.entry >= 0) << r.what << " level " << level;
        }
    }
    // Never during a stoppage, frozen, or in a defence special time.
    at(2, 0.0f, 10.0f);
    at(16, 1.0f, 10.0f);
    for (int k = 0; k < 4; k++) param(2547 + k, 1);
    match_setting.cpu_level = 0;
    const u32 yes = seed_where({[] { return klvRndi(0, 1) == 0; }});
    klvRndInit(yes);
    ASSERT_EQ(calc_ai_sliding(p), 1);
    const std::function<void()> blocks[] = {
        [] { match_mgr.state = MM_STATE_STOPPAGE; },
        [p] { p->flag = PW_FREEZE; },
        [p] { p->def_sp_time = 0; },
        [p] { p->flag = 0x4000; },
    };
    for (const auto& b : blocks) {
        b();
        klvRndInit(yes);
        EXPECT_EQ(calc_npc_sliding(p), 0);
        match_mgr.state = MM_STATE_INPLAY;
        p->flag = 0;
        p->def_sp_time = 4;
    }
}

TEST_F(Npc, AUsersTeamSlidesOnTheCallOrRarely) {
    give(0, 12);  // user 0 plays for team 1
    match_info.main_pl[0] = 2;
    _PWORK* p = pl(16);
    at(2, 0.0f, 10.0f);
    at(16, 4.0f, 10.0f);  // 4.0: within 16 squared, beyond 3.2
    EXPECT_EQ(calc_npc_sliding(p), 0);
    match_info.button[0][17] = 1;
    EXPECT_EQ(calc_npc_sliding(p), 2) << "the user called";
    at(16, 4.01f, 10.0f);
    EXPECT_EQ(calc_npc_sliding(p), 0) << "too far for the call";
    match_info.button[0][17] = 0;
    // Without a call: one chance in 101 within 3.2, then one in 81 within 1.92.
    at(16, 1.9f, 10.0f);
    const u32 second = seed_where({[] { return klvRndi(0, 100) != 0 && klvRndi(0, 80) == 0; }});
    klvRndInit(second);
    EXPECT_EQ(calc_npc_sliding(p), 1);
    at(16, 3.0f, 10.0f);
    klvRndInit(second);
    EXPECT_EQ(calc_npc_sliding(p), 0) << "the second chance is for 1.92 only";
}

TEST_F(Npc, ComputerLevel) {
    const struct {
        s16 mode;
        s8 set;
        u8 against;  // goals of the opponent, none of the team
        int level;
    } rows[] = {
        {5, 0, 0, 0},   {5, 0, 2, 0},   {5, 0, 3, 1},   {5, 0, 6, 2},   {1, 0, 6, 0},  {2, 1, 9, 1},
        {5, -2, 3, -2}, {5, -2, 4, -1}, {5, -2, 6, -1}, {5, -2, 8, 0},  {5, -1, 3, -1}, {5, -1, 4, 0},
        {7, -1, 6, 0},  {7, -1, 8, 1},  {7, 1, 3, 2},   {7, 1, 8, 2},  {7, 2, 3, 2},  {5, -3, 0, -2},
        {1, -3, 0, -3},
    };
    for (const auto& r : rows) {
        match_setting.game_mode = r.mode;
        match_setting.cpu_level = r.set;
        match_mgr.goal[0] = 0;
        match_mgr.goal[1] = r.against;
        EXPECT_EQ(ComAiGetLevel(0), r.level) << "mode " << r.mode << " set " << int(r.set) << " 0-" << int(r.against);
    }
    // Leading does not lower it.
    match_setting.game_mode = 5;
    match_setting.cpu_level = 0;
    EXPECT_EQ(ComAiGetLevel(1), 0);
    // The weak computer of the club room, rally and caravan; a team with users plays at 0.
    match_setting.rule_flags = MS_RULE_CPU_WEAK;
    for (const s16 mode : {4, 5, 7}) {
        match_setting.game_mode = mode;
        EXPECT_EQ(ComAiGetLevel(1), -3) << mode;
    }
    match_setting.game_mode = 1;
    EXPECT_EQ(ComAiGetLevel(1), 0);
    match_setting.game_mode = 5;
    give(2, 13);
    EXPECT_EQ(ComAiGetLevel(1), 0);
}

TEST_F(Npc, DribbleSkipsADirectionEndingOnTheTouchLine) {
    park_all();
    // Player 5 in front of the opponents' goal dribbles up the pitch; opponents close on every side
    // but his right, where the touch line is 3.0 away.
    at(5, 7.0f, 40.0f);
    at(12, 6.9f, 42.0f);
    at(13, 6.5f, 43.5f);
    at(14, 6.9f, 38.0f);
    const auto run = [this](const char* what, bool right) {
        for (u32 s = 1; s <= 10; s++) {
            klvRndInit(s);
            const f32 d = calc_ai_dribble(pl(5));
            EXPECT_EQ(std::fabs(d) < 1e-5f, right) << what << " seed " << s << " dir " << d;
        }
    };
    param(3, 1001);
    run("touch line at 10.01: the free way to the right is taken", true);
    param(3, 1000);
    run("3.0 ahead exactly on the touch line: skipped", false);
    // In an offence special time the base direction stands.
    param(3, 3400);
    pl(5)->off_sp_time = 0;
    EXPECT_FLOAT_EQ(calc_npc_dribble(pl(5)), kPi / 2.0f);
    pl(5)->off_sp_time = 4;
    // On a pitch 4 by 4 every way ends off it: the base direction, whatever stands ahead.
    param(3, 200);
    param(4, 200);
    at(5, 0.0f, 0.0f);
    at(12, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(calc_npc_dribble(pl(5)), kPi / 2.0f);
}

// ---- The decisions carried out on the real ball through the dispatcher ----

namespace {

class NpcPlay : public kicktest::KickTest {
protected:
    _PWORK* kicker = nullptr;
    _PWORK* mate = nullptr;

    // Team 0 (attacking +y) has the ball at its player 5; everybody else stands far off, his own
    // team-mates more than 10 behind him.
    void Place(f32 x, f32 y) {
        for (int i = 0; i < 22; i++) {
            _PWORK* p = get_pw(u8(i));
            p->pos[0] = i < 11 ? -30.0f : 30.0f;
            p->pos[1] = -40.0f + f32(i % 11);
            match_info.player_param[i].spd_normal = MOV_SPD_NORMAL;
            match_info.player_param[i].spd_dribble = MOV_SPD_DRIBBLE;
        }
        kicker = get_pw(5);
        mate = get_pw(6);
        kicker->pos[0] = x, kicker->pos[1] = y;
        kicker->dir = kPi / 2.0f;
        match_info.off_tm = 0;
        match_info.main_pl[0] = 5;
        match_info.mi_state = MI_STATE_DRIBBLE;
        match_info.off_time = 0.0f;
        const float at[3] = {x, y + 0.5f, 0.11f}, still[3] = {0, 0, 0};
        BallSetShoot(at, still, 0.0f, 5, false, false, BallTailType(0));
        pwk[1].ball_wait = 0;
    }
    void Frame() {
        for (_PWORK* p : {kicker, mate}) calc_ball_correct(p);
        for (_PWORK* p : {kicker, mate}) {
            TakeAction(p);
            for (int k = 0; k < 3; k++) {
                p->pos[k] += p->mvec[k];
                p->mvec[k] = 0.0f;
            }
        }
        world->Frame();
    }
    // Frames until the ball state leaves the dribble, at most n; -1 when it never does.
    int PlayUntilKicked(int n) {
        for (int f = 1; f <= n; f++) {
            Frame();
            if (match_info.mi_state != MI_STATE_DRIBBLE) return f;
        }
        return -1;
    }
};

}  // namespace

TEST_F(NpcPlay, TheComputerPassesToTheTeamMateAhead) {
    // A free holder with one team-mate 8 away nearer the goal passes to him before long.
    Place(0.0f, -10.0f);
    mate->pos[0] = 0.0f, mate->pos[1] = -2.0f;
    mate->dir = -kPi / 2.0f;
    ASSERT_GT(PlayUntilKicked(150), 0) << "no pass";
    EXPECT_EQ(match_info.mi_state, MI_STATE_PASS);
    EXPECT_EQ(kicker->act, ACT_SPASS);
    EXPECT_EQ(match_info.main_pl[0], 6) << "the team-mate receives";
    for (int f = 0; f < 3; f++) world->Frame();
    float mv[3];
    ASSERT_TRUE(bctrl_get_move_vec(mv));
    EXPECT_GT(mv[1], 5.0f * std::fabs(mv[0])) << "the ball runs up the pitch to him";
}

TEST_F(NpcPlay, TheComputerShootsNearTheGoal) {
    // 9 from the goal he shoots at it.
    Place(0.0f, 38.0f);
    mate->pos[0] = 30.0f;
    ASSERT_GT(PlayUntilKicked(150), 0) << "no shot";
    EXPECT_EQ(match_info.mi_state, MI_STATE_SHOOT);
    EXPECT_EQ(kicker->act, ACT_SHOOT);
    for (int f = 0; f < 3; f++) world->Frame();
    float mv[3];
    ASSERT_TRUE(bctrl_get_move_vec(mv));
    ASSERT_GT(mv[1], 0.0f);
    const f32 x = pwk[1].pos[0] + mv[0] * (47.25f - pwk[1].pos[1]) / mv[1];
    EXPECT_LT(std::fabs(x), 3.66f + 0.2f) << "into the goal mouth";
}
