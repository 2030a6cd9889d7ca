// Restart placement: kick-off, throw-in, goal kick, the push-apart, corner, free kick and penalty,
// on the small match with a position table of our own (field_pos = team number) and the sample
// line words, lanes independent of the ball's x.
#include <cmath>

#include "match/PlayerDef.h"
#include "match/action.h"
#include "match/matchply.h"
#include "match/tests/match_info.h"

namespace {

constexpr f32 kJiggle = 0.011f;  // the push-apart's five random nudges of up to 0.002 each

const s32 kLineWords[][2] = {{2033, 0},    {2034, 0},    {2035, 30},   {2036, 30},   {2037, 55},   {2038, 55},
                             {2039, 80},   {2040, 80},   {2041, 1200}, {2042, 1000}, {2043, 2500}, {2044, 3600},
                             {2045, 500},  {2046, 800},  {2047, 300},  {2048, 2200}, {2049, 3000}, {2050, 1500},
                             {2051, 200},  {2052, 200}};

struct Row {
    s32 x, y, lane, depth, xo, yo;
};

class Rinit : public mitest::MatchInfoTest {
protected:
    void SetUp() override {
        MatchInfoTest::SetUp();
        for (const auto& w : kLineWords) param(w[0], w[1]);
        // Rows 0..10: the keeper on the keeper line, the others spread over lanes and depth lines.
        row(0, {0, -4600, 0, 0, 0, 0});
        for (int n = 1; n <= 10; n++) row(n, {n * 300 - 1200, -1500 - n * 200, n % 7, 1 + n % 7, 0, 0});
        for (int i = 0; i < 22; i++) {
            _PWORK* p = get_pw(u8(i));
            p->field_pos = p->team_no;
            p->pchr = 1;
            p->act = ACT_SP_OTHER;
        }
        match_info.off_tm = 0;
        match_mgr.setplay_team = 0;
    }
    void row(int code, const Row& r) {
        const s32 w[7] = {r.x, r.y, r.lane, r.depth, 0, r.xo, r.yo};
        for (int k = 0; k < 7; k++) put_be32(&pos[28 * size_t(code) + 4 * size_t(k)], u32(w[k]));
    }
    void spot(f32 x, f32 y) {
        match_mgr.setplay_pos[0] = x, match_mgr.setplay_pos[1] = y, match_mgr.setplay_pos[2] = 0.0f;
    }
    void role(u8 team, u8 no, u32 bits) { defs[team][no].flags = bits; }
    // Players of the team standing at (x, y).
    static int at(u8 team, f32 x, f32 y, f32 tol = 1e-4f) {
        int n = 0;
        for (u8 k = 0; k < 11; k++) {
            const _PWORK* p = get_pw(team, k);
            n += std::fabs(p->pos[0] - x) <= tol && std::fabs(p->pos[1] - y) <= tol ? 1 : 0;
        }
        return n;
    }
    static f32 dist(const _PWORK* p, const f32* s) { return std::hypot(p->pos[0] - s[0], p->pos[1] - s[1]); }
    static u8 user_no(u8 user) { return get_user_pw(user)->team_no; }
    static u8 user_team(u8 user) { return get_user_pw(user)->team; }
};

}  // namespace

// Both position tables, with the default row for kinds outside 0..9.
TEST_F(Rinit, PositionTables) {
    const struct {
        void (*fn)(int, int, float*);
        int table, kind;
        f32 x, y;
    } cases[] = {
        {setplay_data_ck, 0, 0, -22.32f, 27.28f}, {setplay_data_ck, 0, 9, -6.2f, 7.44f},
        {setplay_data_ck, 0, 10, 0.0f, 37.2f},    {setplay_data_ck, 1, 0, 2.0f, 44.0f},
        {setplay_data_ck, 1, 6, 13.64f, 28.52f},  {setplay_data_ck, 1, -1, 7.44f, 39.68f},
        {setplay_data_pk, 0, 3, 17.36f, 24.8f},   {setplay_data_pk, 0, 10, 0.0f, 37.2f},
        {setplay_data_pk, 1, 4, 19.84f, 31.0f},   {setplay_data_pk, 1, 9, 0.0f, 4.96f},
        {setplay_data_pk, 1, 11, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float out[2] = {-1.0f, -1.0f};
        c.fn(c.table, c.kind, out);
        EXPECT_FLOAT_EQ(out[0], c.x) << c.table << "/" << c.kind;
        EXPECT_FLOAT_EQ(out[1], c.y) << c.table << "/" << c.kind;
    }
}

// Kick-off: both teams on their mirrored kick-off places, the kicker on the spot (a tie to the
// higher number), the partner 1.92 to the side and 0.1 back, the attackers facing the centre;
// the defending user gets the player nearest the partner, not the one nearest the spot.
TEST_F(Rinit, KickOff) {
    const struct {
        u8 att;
        f32 partner_x, partner_y, partner_dir;
    } cases[] = {
        {0, 1.92f, -0.1f, 1.5707963f + 0.17453f},
        {1, -1.92f, 0.1f, -1.5707963f + 0.17453f},
    };
    for (const auto& c : cases) {
        SetUp();
        row(8, {350, -30, 0, 1, 0, 0});
        row(9, {-200, -30, 0, 1, 0, 0});
        row(10, {-200, 30, 0, 1, 0, 0});
        const u8 def = u8(1 - c.att);
        match_info.off_tm = c.att;
        spot(0.0f, 0.0f);
        give(0, u8(11 * c.att + 3));
        give(1, u8(11 * c.att + 5));
        give(2, u8(11 * def + 2));
        rinit_kickoff();
        for (int i = 0; i < 22; i++) {
            const _PWORK* p = get_pw(u8(i));
            const f32 rx = f32(s32(get_be32(&pos[28 * size_t(p->field_pos)]))) / 100.0f;
            const f32 ry = f32(s32(get_be32(&pos[28 * size_t(p->field_pos) + 4]))) / 100.0f;
            // slot 0 is team 0's: team 0 on the mirrored places facing +y, team 1 as in the table
            const f32 m = p->team == 0 ? -1.0f : 1.0f;
            if (p->team == c.att && (p->team_no == 10 || p->team_no == 9)) continue;
            EXPECT_FLOAT_EQ(p->pos[0], m * rx) << i;
            EXPECT_FLOAT_EQ(p->pos[1], m * ry) << i;
            if (p->team == def) EXPECT_FLOAT_EQ(p->dir, p->team == 0 ? 1.5707963f : -1.5707963f) << i;
            else EXPECT_NEAR(p->dir, std::atan2(-p->pos[1], -p->pos[0]), 1e-5f) << i;
        }
        const _PWORK* kicker = get_pw(c.att, 10);
        const _PWORK* partner = get_pw(c.att, 9);
        EXPECT_EQ(kicker->act, ACT_SP_KKICKER);
        EXPECT_FLOAT_EQ(kicker->pos[0], 0.0f);
        EXPECT_FLOAT_EQ(kicker->pos[1], 0.0f);
        EXPECT_FLOAT_EQ(kicker->dir, c.att == 0 ? 1.5707963f : -1.5707963f);
        EXPECT_FLOAT_EQ(partner->pos[0], c.partner_x);
        EXPECT_FLOAT_EQ(partner->pos[1], c.partner_y);
        EXPECT_FLOAT_EQ(partner->dir, c.partner_dir);
        EXPECT_EQ(partner->act, ACT_SP_OTHER);
        EXPECT_EQ(match_info.main_pl[c.att], 10);
        EXPECT_EQ(match_info.main_pl[def], 10);  // a tie at the spot: the higher number
        EXPECT_EQ(user_team(0), c.att);
        EXPECT_EQ(user_no(0), 10);
        EXPECT_EQ(user_no(1), 9);
        EXPECT_EQ(user_team(2), def);
        EXPECT_EQ(user_no(2), 8);
    }
}

// Throw-in from beyond the touch line at negative x: the defence's back lines drop to the throw's
// y but stay 2.0 in front of the keeper line, a defender 5.9 away moves 6.0 toward +x (one 6.1
// away stays), and the receivers stand 5.0 away toward each goal, clamped to the touch line.
TEST_F(Rinit, ThrowIn) {
    const struct {
        f32 y, back_y;
        bool pushes;
    } cases[] = {{40.0f, 40.0f, true}, {45.0f, 43.25f, false}};
    for (const auto& c : cases) {
        SetUp();
        row(1, {0, 0, 1, 1, 0, 0});
        row(2, {0, 0, 2, 2, 0, 0});
        row(3, {0, 0, 0, 5, -2900, -1300});  // team 1: (-29.0, 40.0)
        row(4, {0, 0, 0, 5, -2880, -1300});  // team 1: (-28.8, 40.0)
        const f32 s[3] = {-34.9f, c.y, 0.0f};
        spot(s[0], s[1]);
        give(0, 5);
        give(1, 11 + 6);
        rinit_throwin();
        // 1., 2. the back lines
        for (u8 n = 1; n <= 2; n++) {
            f32 b[3];
            calc_base_pos(b, get_pw(1, n));
            EXPECT_NEAR(get_pw(1, n)->pos[0], b[0], kJiggle) << c.y;
            EXPECT_NEAR(get_pw(1, n)->pos[1], c.back_y, kJiggle) << c.y;
        }
        if (c.pushes) {
            EXPECT_NEAR(get_pw(1, 3)->pos[0], -29.0f + 6.0f, kJiggle);
            EXPECT_NEAR(get_pw(1, 4)->pos[0], -28.8f, kJiggle);
        }
        // 3. the thrower: the nearest field player
        const _PWORK* thrower = get_pw(0, match_info.main_pl[0]);
        EXPECT_EQ(thrower->act, ACT_SP_THROWER);
        EXPECT_NE(thrower->field_pos, 0);
        // 5. receivers
        for (int k = 0; k < 2; k++) {
            const f32 gy = 46.25f * (k == 0 ? 1.0f : -1.0f);
            const f32 a = std::atan2(gy - s[1], -s[0]);
            const f32 x = std::max(-33.0f, s[0] + 5.0f * std::cos(a)), y = s[1] + 5.0f * std::sin(a);
            EXPECT_EQ(at(0, x, y, kJiggle), 1) << c.y << " receiver " << k;
            if (k == 1) {
                EXPECT_FLOAT_EQ(x, -33.0f);  // clamped onto the touch line
            }
        }
        // 7. the first user gets the thrower, the defending user its nearest field player
        EXPECT_EQ(get_user_pw(0), thrower);
        EXPECT_EQ(user_team(1), 1);
        EXPECT_EQ(user_no(1), match_info.main_pl[1]);
    }
}

// Goal kick: the lines are those of a ball 12.8 into the kicking team's half, wherever the spot;
// the keeper takes it; the push-apart draws exactly 220 match numbers.
TEST_F(Rinit, GoalKickAndPushApart) {
    for (u8 att = 0; att < 2; att++) {
        SetUp();
        match_info.off_tm = att;
        spot(5.0f, att == 0 ? -41.0f : 41.0f);
        rinit_goalkick();
        const MATCH_INFO got = match_info;
        float ref[3] = {0.0f, att == 0 ? -12.8f : 12.8f, 0.0f};
        MI_calcLine(att, ref);
        MI_calcLine(u8(1 - att), ref);
        for (int t = 0; t < 2; t++) {
            for (int k = 0; k < 7; k++) EXPECT_FLOAT_EQ(got.line[t][k], match_info.line[t][k]);
            for (int k = 0; k < 8; k++) EXPECT_FLOAT_EQ(got.line_off[t][k], match_info.line_off[t][k]);
        }
        EXPECT_EQ(get_pw(att, 0)->act, ACT_SP_GKICKER);
        EXPECT_EQ(got.main_pl[att], 0);
        _PWORK* p = get_pw(u8(1 - att), 4);
        f32 b[3];
        calc_base_pos(b, p);
        EXPECT_NEAR(p->pos[0], b[0], kJiggle);
        EXPECT_NEAR(p->pos[1], b[1], kJiggle);
    }
    // The placement and its push-apart leave the match numbers exactly 220 draws further on.
    klvRndInit(7);
    rinit_goalkick();
    const u32 placed = klvRnd();
    klvRndInit(7);
    for (int k = 0; k < 220; k++) _MatchRandomf(0.0f, 0.002f);
    EXPECT_EQ(placed, klvRnd());
    klvRndInit(7);
    rinit_collision();
    EXPECT_EQ(placed, klvRnd());
}

// Corner takers by role: CK2 on the left (x <= 0) for team 0, CK1 for team 1; the first holder
// by number; nobody with the role gives number 10.
TEST_F(Rinit, CornerTaker) {
    const struct {
        u8 att;
        f32 x;
        u8 holders[2];
        u32 bit;
        u8 want;
    } cases[] = {
        {0, -34.0f, {7, 4}, PLYDEF_KICKER_CK2, 4}, {0, 0.0f, {6, 6}, PLYDEF_KICKER_CK2, 6},
        {0, 34.0f, {3, 3}, PLYDEF_KICKER_CK1, 3},  {1, -34.0f, {2, 2}, PLYDEF_KICKER_CK1, 2},
        {1, 34.0f, {5, 5}, PLYDEF_KICKER_CK2, 5},  {0, 34.0f, {3, 3}, PLYDEF_KICKER_CK2, 10},
        {1, -34.0f, {2, 2}, PLYDEF_KICKER_PK, 10},
    };
    for (const auto& c : cases) {
        SetUp();
        for (u8 h : c.holders) role(c.att, h, c.bit);
        match_info.off_tm = match_mgr.setplay_team = c.att;
        spot(c.x, c.att == 0 ? 47.25f : -47.25f);
        rinit_cornerkick();
        EXPECT_EQ(match_info.main_pl[c.att], c.want) << c.x;
        EXPECT_EQ(get_pw(c.att, c.want)->act, ACT_SP_CKICKER) << c.x;
    }
}

// Corner slots: taken by the keeper, ten slots of table 0 and no keeper sent back; at negative x
// and y every slot mirrored, the other keeper in x only.
TEST_F(Rinit, CornerSlots) {
    // the keeper's corner on the positive corner
    role(0, 0, PLYDEF_KICKER_CK1);
    spot(34.0f, 47.25f);
    rinit_cornerkick();
    ASSERT_EQ(match_info.main_pl[0], 0);
    f32 b[3];
    calc_base_pos(b, get_pw(0, 0));
    EXPECT_FLOAT_EQ(get_pw(0, 0)->pos[0], b[0]);
    EXPECT_FLOAT_EQ(get_pw(0, 0)->pos[1], b[1]);
    for (int k = 0; k <= 9; k++) {
        float r[2];
        setplay_data_ck(0, k, r);
        EXPECT_EQ(at(0, r[0], r[1]), 1) << "slot " << k;
    }
    EXPECT_EQ(at(0, 0.0f, -37.2f), 0);

    // team 1's corner (number 10's, nobody has the role) at negative x and y: every slot mirrored,
    // the other keeper in x only
    SetUp();
    match_info.off_tm = match_mgr.setplay_team = 1;
    spot(-34.0f, -47.25f);
    const u8 def_user = 3;
    give(def_user, 1);
    rinit_cornerkick();
    EXPECT_EQ(match_info.main_pl[1], 10);
    EXPECT_FLOAT_EQ(get_pw(1, 0)->pos[0], 0.0f);
    EXPECT_FLOAT_EQ(get_pw(1, 0)->pos[1], 37.2f);
    for (int k = 1; k <= 9; k++) {
        float r[2];
        setplay_data_ck(0, k, r);
        EXPECT_EQ(at(1, -r[0], -r[1]), 1) << "team 1 slot " << k;
    }
    EXPECT_FLOAT_EQ(get_pw(0, 0)->pos[0], -2.0f);
    EXPECT_FLOAT_EQ(get_pw(0, 0)->pos[1], -44.0f);
    for (int k = 1; k <= 10; k++) {
        float r[2];
        setplay_data_ck(1, k, r);
        EXPECT_EQ(at(0, -r[0], -r[1]), 1) << "team 0 slot " << k;
    }
    for (int i = 0; i < 22; i++) {
        const _PWORK* p = get_pw(u8(i));
        if (p->team == 1 && p->team_no == 10) continue;
        EXPECT_NEAR(p->dir, std::atan2(-47.25f - p->pos[1], -34.0f - p->pos[0]), 1e-5f) << i;
    }
    EXPECT_EQ(user_team(def_user), 0);
    EXPECT_EQ(user_no(def_user), match_info.main_pl[0]);
    EXPECT_NE(get_user_pw(def_user)->field_pos, 0);
}

// Free-kick takers: the keeper's zone of the own half, the nearest player just outside it, the
// near-goal role up to exactly 25.0 from the attacked goal.
TEST_F(Rinit, FreeKickTaker) {
    const struct {
        f32 x, y;
        int want;  // team number; -1 the nearest player of the team
    } cases[] = {
        {0.0f, -35.0f, 0},   // in the zone although a field player is nearer
        {19.2f, -35.0f, 0},  // outside, the keeper being the nearest
        {-19.2f, -35.0f, -1},
        {0.0f, 21.25f, 3},   // exactly 25.0: near
        {0.0f, 21.0f, 6},    // far
    };
    for (const auto& c : cases) {
        SetUp();
        row(0, {0, -4600, 0, 0, -1800, 900});  // the keeper at (18, -35.25)
        row(1, {0, 0, 0, 1, 0, 0});            // (0, -32.25) for these spots
        role(0, 3, PLYDEF_KICKER_FK_NEAR);
        role(0, 6, PLYDEF_KICKER_FK_FAR);
        spot(c.x, c.y);
        rinit_freekick();
        int want = c.want;
        if (want < 0) {
            const f32 s[3] = {c.x, c.y, 0.0f};
            f32 bd = 1e9f;
            for (u8 n = 0; n < 11; n++) {
                f32 b[3];
                calc_base_pos(b, get_pw(0, n));
                const f32 d = klvCalLen2dSQ(b, s);
                if (d <= bd) bd = d, want = n;
            }
            EXPECT_NE(want, 0);
        }
        EXPECT_EQ(match_info.main_pl[0], want) << c.x << "," << c.y;
        EXPECT_EQ(get_pw(0, u8(want))->act, ACT_SP_FKICKER) << c.x << "," << c.y;
    }
}

// Free-kick distance: a player 7.9 away ends 15.9 away, one exactly 8.0 away stays; the short
// option toward the goal and the wall toward the defended goal; the first user gets the kicker.
TEST_F(Rinit, FreeKickDistance) {
    row(5, {0, 0, 0, 5, 0, 0});      // team 1: (0, 27), the wall's nearest
    row(7, {0, 0, 0, 6, 800, -200});   // team 1: (8, 20)
    row(8, {0, 0, 0, 6, -790, -200});  // team 1: (-7.9, 20)
    const f32 s[3] = {0.0f, 20.0f, 0.0f};
    spot(s[0], s[1]);
    give(0, 2);
    rinit_freekick();
    EXPECT_NEAR(dist(get_pw(1, 7), s), 8.0f, kJiggle);
    EXPECT_NEAR(get_pw(1, 7)->pos[0], 8.0f, kJiggle);
    EXPECT_NEAR(dist(get_pw(1, 8), s), 15.9f, kJiggle);
    EXPECT_NEAR(get_pw(1, 8)->pos[0], -15.9f, kJiggle);
    EXPECT_EQ(at(1, 0.0f, 28.0f, kJiggle), 1);  // the wall
    EXPECT_EQ(at(0, 0.0f, 25.0f, kJiggle), 1);  // the short option
    EXPECT_EQ(match_info.main_pl[0], 10);       // nobody with the far role
    EXPECT_EQ(user_no(0), 10);
    for (int i = 0; i < 22; i++) {
        const _PWORK* p = get_pw(u8(i));
        if (p->team == 1 && p->field_pos != 0) {
            EXPECT_GE(dist(p, s), 8.0f - kJiggle) << i;
        }
    }
}

// Penalty: the kicker by role and the defending keeper in their actions; both tables with y toward
// the attacked goal; the first defending user gets the keeper, later ones distinct field players.
TEST_F(Rinit, Penalty) {
    for (u8 att = 0; att < 2; att++) {
        SetUp();
        const u8 def = u8(1 - att);
        const f32 sg = att == 0 ? 1.0f : -1.0f;
        match_info.off_tm = match_mgr.setplay_team = att;
        role(att, 9, PLYDEF_KICKER_PK);
        spot(0.0f, 35.25f * sg);
        give(0, u8(11 * att + 4));
        give(1, u8(11 * def + 3));
        give(2, u8(11 * def + 5));
        give(5, u8(11 * def + 7));
        rinit_penaltykick();
        EXPECT_EQ(get_pw(att, 9)->act, ACT_SP_PKICKER);
        EXPECT_EQ(get_pw(def, 0)->act, ACT_SP_PKEEPER);
        EXPECT_EQ(match_info.main_pl[att], 9);
        EXPECT_EQ(match_info.main_pl[def], 0);
        EXPECT_FLOAT_EQ(get_pw(att, 0)->pos[1], -37.2f * sg);
        for (int k = 1; k <= 9; k++) {
            float r[2];
            setplay_data_pk(0, k, r);
            EXPECT_EQ(at(att, r[0], r[1] * sg), 1) << "kicking slot " << k;
        }
        for (int k = 0; k <= 9; k++) {
            float r[2];
            setplay_data_pk(1, k, r);
            EXPECT_EQ(at(def, r[0], r[1] * sg), 1) << "other slot " << k;
        }
        EXPECT_EQ(get_user_pw(0), get_pw(att, 9));
        EXPECT_EQ(get_user_pw(1), get_pw(def, 0));
        for (u8 u : {2, 5}) {
            EXPECT_EQ(user_team(u), def);
            EXPECT_NE(get_user_pw(u)->field_pos, 0);
        }
        EXPECT_NE(get_user_pw(2), get_user_pw(5));
    }
}
