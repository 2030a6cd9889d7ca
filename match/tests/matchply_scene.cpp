// Match play around a special-move scene: the status effects leave before it; after it the forms
// are rebuilt, the performer, his team-mates and the defenders the move reached get their actions,
// and the status effects come back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "match/PlayerDef.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/matchply.h"
#include "match/tests/match_info.h"
#include "match/tests/mp_calls.h"

using mitest::MatchInfoTest;

namespace {

constexpr int kMove = 50;       // the move of the scene
constexpr int kChain = 51;      // a chain shoot
constexpr int kMoves = 400;

// What the after-scene hand-over started, in order: rebuilds and actions the dispatcher ran.
struct Event {
    std::string what;
    const _PWORK* p;
    const PLAYER_DEF* def;
    int side, home;
};
std::vector<Event> g_events;
void (*const g_real_rebuild)(_PWORK*, const PLAYER_DEF*, int, s8) = MP_rebuildPlayer;

void rec_rebuild(_PWORK* p, const PLAYER_DEF* def, int side, s8 home) {
    g_events.push_back({"rebuild", p, def, side, home});
    // A new character: nothing of the match survives by itself.
    const f32 far[3] = {99.0f, 99.0f, 0.0f};
    std::memset(p->user_area, 0, sizeof p->user_area);
    std::memcpy(p->pos, far, sizeof far);
    p->ply_id = s16(def->ply_id);
    p->mparam = nullptr;
    p->team_id = 0, p->member = 0, p->field_pos = p->field_pos_def = 0;
    p->kind = home ? PW_KIND_SIDE0 : 0;
    p->side = u8(side);
}

int rec_shoot(_PWORK* p, bool*) {
    g_events.push_back({"shoot", p, nullptr, 0, 0});
    return 1;
}

class SceneTest : public MatchInfoTest {
protected:
    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs2 = std::vector<u8>(140 * kMoves, 0);
    PLAYER_DEF fused{};

    void SetUp() override {
        MatchInfoTest::SetUp();
        app_wk.waza_tbl = kinds.data(), app_wk.waza_num = kMoves;
        app_wk.waza_tbl2 = defs2.data(), app_wk.waza_tbl2_num = kMoves;
        // The scene's move: defenders hit fly (49), the performer's shot kind 2, sound 275; first
        // halfword 2, damage 200 frames, effect-range row 1 (5 m; 8 m with the assist base).
        kind_word(kMove, 0, 1);
        kind_word(kMove, 8, ACT_AS_DAMAGE_FLY);
        kind_word(kMove, 10, 2);
        kind_word(kMove, 15, 275);
        def_half(kMove, 0, 2);
        def_half(kMove, 5, 1);
        def_half(kMove, 9, 200);
        def_half(kMove, 7, 1);
        def_half(kChain, 5, 3);
        param(2112, 500);
        param(2117, 800);
        param(2105, 1500);
        param(2121, 5);
        param(2062, 100);
        for (int i = 0; i < 22; i++) {
            pl(i)->hero_time = -1.0f;
            pl(i)->kind = i < 11 ? PW_KIND_SIDE0 : 0;
            pl(i)->act = ACT_MOVE;
        }
        match_info.dir_sign[0][2] = 1.0f, match_info.dir_sign[0][3] = -1.0f;
        match_info.dir_sign[1][2] = -1.0f, match_info.dir_sign[1][3] = 1.0f;
        match_info.off_tm = 0;
        match_info.main_pl[0] = 9;
        match_info.main_pl[1] = 3;
        match_mgr.waza = QX_WAZA_DATA{};
        match_mgr.waza.waza_id = kMove;
        match_mgr.waza.user = pl(9);
        as_p->mgr[0].shake_count = as_p->mgr[1].shake_count = 0;
        g_events.clear();
        mptest::g_calls.clear();
        MP_stub = mptest::record;
        MP_rebuildPlayer = rec_rebuild;
        act_table.can = [](_PWORK* p) { p->act_req = 0; };
        act_table.act[ACT_AS_SHOOT] = rec_shoot;
    }
    void TearDown() override {
        MP_stub = nullptr;
        MP_rebuildPlayer = g_real_rebuild;
        ActionTableReset();
        as_p->mgr[0].shake_count = as_p->mgr[1].shake_count = 0;
        app_wk.waza_tbl = nullptr, app_wk.waza_num = 0;
        app_wk.waza_tbl2 = nullptr, app_wk.waza_tbl2_num = 0;
        MatchInfoTest::TearDown();
    }
    void kind_word(int move, int k, s32 v) { put_be32(&kinds[100 * size_t(move) + 4 * size_t(k)], u32(v)); }
    void def_half(int move, int k, s16 v) { put_be16(&defs2[140 * size_t(move) + 2 * size_t(k)], u16(v)); }
    PLAYER_DEF* entry(int g) { return &defs[g / 11][size_t(g % 11)]; }
    // Everybody far from the play except the ones a test places.
    void clear_pitch() {
        for (int i = 0; i < 22; i++) at(i, -30.0f + 2.0f * f32(i % 11), i < 11 ? -40.0f : 40.0f);
    }
    bool offered(const char* name, const _PWORK* p = nullptr) const {
        for (const mptest::Call& c : mptest::g_calls)
            if (c.name == name && (p == nullptr || c.p == p)) return true;
        return false;
    }
};

f32 wf(u32 w) { return act_wf(w); }
u8 first_byte(const u32& w) { return reinterpret_cast<const u8*>(&w)[0]; }

// ---- Scene 0: the shot ----

// The performer strikes at once with the launch byte set; a listed team-mate strikes from the
// performer's spot; a chain shooter level with or ahead of him steps into line; everyone else stands.
TEST_F(SceneTest, ShotSceneStartsTheShootersAndTheChain) {
    clear_pitch();
    at(9, 2.0f, 30.0f);
    at(8, -3.0f, 28.0f);
    at(7, 5.0f, 33.0f);   // chain move, ahead of the shooter
    at(6, -5.0f, 25.0f);  // chain move, behind him
    match_info.shoot_pw_num = 1;
    match_info.shoot_pw[0] = pl(8);
    match_info.pl_waza[7][1] = kChain;
    match_info.pl_waza[6][0] = kChain;
    match_info.pl_waza[5][0] = kMove;  // not a chain move
    MP_after_scene(0);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].p, pl(8)) << "slot order";
    EXPECT_EQ(g_events[1].p, pl(9));
    EXPECT_EQ(pl(9)->act_w0, 2u);
    EXPECT_EQ(first_byte(pl(9)->act_w2), 1);
    EXPECT_EQ(pl(8)->act_w0, 2u);
    EXPECT_EQ(first_byte(pl(8)->act_w2), 0);
    EXPECT_FLOAT_EQ(wf(pl(8)->act_w3), 2.0f);
    EXPECT_FLOAT_EQ(wf(pl(8)->act_w4), 30.0f);
    EXPECT_EQ(pl(9)->act, ACT_AS_SHOOT);
    EXPECT_EQ(pl(8)->act, ACT_AS_SHOOT);
    EXPECT_EQ(pl(7)->act, ACT_AS_CHAIN_PREPARE0);
    EXPECT_EQ(pl(6)->act, ACT_NONE);
    EXPECT_EQ(pl(5)->act, ACT_NONE);
    for (int i = 11; i < 22; i++) EXPECT_EQ(pl(i)->act, ACT_NONE) << i << ": nobody is hit by a shot";
}

// The defending keeper steps 1 m along x toward the middle, never past it; a defence without a
// keeper has nobody to step.
TEST_F(SceneTest, ShotSceneStepsTheKeeperTowardTheMiddle) {
    const f32 rows[][2] = {{3.0f, 2.0f}, {-0.4f, 0.0f}, {0.6f, 0.0f}, {-2.5f, -1.5f}, {0.0f, 0.0f}};
    for (const auto& r : rows) {
        SetUp();
        at(11, r[0], 45.0f);
        MP_after_scene(0);
        EXPECT_FLOAT_EQ(pl(11)->pos[0], r[1]) << r[0];
        EXPECT_FLOAT_EQ(pl(11)->pos[1], 45.0f);
    }
    SetUp();
    pl(11)->field_pos = 5;
    at(11, 3.0f, 45.0f);
    MP_after_scene(0);
    EXPECT_FLOAT_EQ(pl(11)->pos[0], 3.0f);
    EXPECT_EQ(pl(9)->act, ACT_AS_SHOOT);
}

// ---- Defenders in the move's range ----

// Scene 1 blows away the defenders within r of the centre point or the performer: one earns no
// Velkor point, three earn two of kind 23; the performer dribbles on with the move's sound and the
// sustained mark.
TEST_F(SceneTest, OffenseSceneBlowsAwayDefendersInRange) {
    for (int hit : {1, 3}) {
        SCOPED_TRACE(hit);
        SetUp();
        clear_pitch();
        at(9, 0.0f, 10.0f);
        const int victims[3] = {14, 15, 16};
        const f32 spots[3][2] = {{3.0f, 10.0f}, {0.0f, 14.0f}, {-2.0f, 7.0f}};
        for (int k = 0; k < hit; k++) at(victims[k], spots[k][0], spots[k][1]);
        at(5, 1.0f, 10.0f);  // a team-mate in range is never hit
        MI_getPlInfo(pl(9))->velkor = 0;
        MP_after_scene(1);
        for (int k = 0; k < hit; k++) {
            _PWORK* v = pl(victims[k]);
            EXPECT_EQ(v->act, ACT_AS_DAMAGE_FLY);
            EXPECT_NEAR(wf(v->act_w0), std::atan2(spots[k][1] - 10.0f, spots[k][0]), 1e-5f);
            EXPECT_FLOAT_EQ(wf(v->act_tm), 200.0f);
            EXPECT_EQ(v->act_w2, 2u);
        }
        EXPECT_EQ(pl(17)->act, ACT_NONE);
        EXPECT_EQ(pl(5)->act, ACT_NONE);
        EXPECT_EQ(pl(9)->act, ACT_AS_DRIBBLE);
        EXPECT_FLOAT_EQ(pl(9)->act_tm2, 5.0f * 32.0f);
        EXPECT_TRUE(offered("IND_SUSTAINED", pl(9)));
        const bool sound = std::any_of(mptest::g_calls.begin(), mptest::g_calls.end(),
                                       [](const mptest::Call& c) { return c.name == "Se" && c.arg == 275; });
        EXPECT_TRUE(sound);
        if (hit == 1) {
            EXPECT_EQ(MI_getPlInfo(pl(9))->velkor, 0);
            EXPECT_EQ(match_info.ig_use_time[9], 0.0f);
        } else {
            EXPECT_EQ(MI_getPlInfo(pl(9))->velkor, 200);
            EXPECT_EQ(match_info.ig_use_from[9], -200);
        }
    }
}

// Exactly at r is in range, a hair beyond is not; a keeper on the area bit in his own half is never
// hit, beyond the half-way line or without the bit he is.
TEST_F(SceneTest, RangeEdgeAndTheKeeperAtHome) {
    struct Case {
        const char* what;
        int g;
        f32 x, y;
        u16 area;
        bool hit;
    } cases[] = {
        {"exactly at r", 14, 5.0f, 10.0f, 0, true},
        {"just beyond r", 14, 5.01f, 10.0f, 0, false},
        {"keeper on the bit at home", 11, 0.0f, 6.0f, PW_AREA_ATTR30, false},
        {"keeper on the bit beyond the line", 11, 0.0f, -0.5f, PW_AREA_ATTR30, true},
        {"keeper without the bit", 11, 0.0f, 6.0f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        clear_pitch();
        at(9, 0.0f, 10.0f);
        if (c.g == 11) at(9, 0.0f, 3.0f);
        at(c.g, c.x, c.y);
        pl(c.g)->area = c.area;
        MP_after_scene(1);
        EXPECT_EQ(pl(c.g)->act == ACT_AS_DAMAGE_FLY, c.hit);
    }
}

// The time down: halved with a floor of 140 when only the defence may shake, scaled by P2105/1000
// with a ceiling of 280 when only the attack may (whose range then uses the assist base).
TEST_F(SceneTest, DamageTimeFollowsWhoMayShake) {
    struct Case {
        bool off, def;
        s16 damage;
        f32 want;
        f32 x;  // the victim's distance: 7 m is only in the assist range
    } cases[] = {
        {false, false, 200, 200.0f, 4.0f}, {true, true, 200, 200.0f, 7.0f},  {false, true, 400, 200.0f, 4.0f},
        {false, true, 200, 140.0f, 4.0f},  {true, false, 100, 150.0f, 7.0f}, {true, false, 200, 280.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.off << c.def << " " << c.damage);
        SetUp();
        clear_pitch();
        at(9, 0.0f, 10.0f);
        at(14, c.x, 10.0f);
        def_half(kMove, 9, c.damage);
        as_p->mgr[0].shake_count = c.off ? 10 : 0;
        as_p->mgr[1].shake_count = c.def ? 10 : 0;
        MP_after_scene(1);
        ASSERT_EQ(pl(14)->act, ACT_AS_DAMAGE_FLY);
        EXPECT_FLOAT_EQ(wf(pl(14)->act_tm), c.want);
    }
}

// ---- Forms ----

// A fusion that ended during the scene is undone before anyone's after-scene action: the player is
// made from his own entry on his own side (a defender keeps his kit) and keeps his whole match area.
TEST_F(SceneTest, EndedFusionIsRebuiltFirstAndKeepsTheMatch) {
    clear_pitch();
    at(9, 0.0f, 30.0f);
    _PWORK* v = pl(20);  // defending team, far away
    at(20, 12.0f, 33.0f);
    PLAYER_DEF* d = entry(20);
    d->flags = u32(PLYDEF_CORV_SET | PLYDEF_CORV_ON | PLYDEF_CORV_OFF | PLYDEF_KEYMAN);
    v->ply_id = s16(d->ply_id.get());
    v->hero_time = 50.0f;
    v->user = 2;
    v->act = ACT_AS_DAMAGE_FLY;
    v->act_w1 = 2;
    v->off_sp_time = 4, v->def_sp_time = 1, v->gk_sp_time = 4;
    v->def_sp_tm = 33.0f;
    v->shoot_power = 1.5f;
    v->run_trg[2] = 4.0f;
    v->field_pos = 7, v->field_pos_def = 8, v->member = 9, v->team_id = 3;
    void* const mparam = &fused;
    v->mparam = mparam;
    const _PWORK before = *v;
    MP_after_scene(0);
    ASSERT_GE(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].what, "rebuild");
    EXPECT_EQ(g_events[0].p, v);
    EXPECT_EQ(g_events[0].def, d);
    EXPECT_EQ(g_events[0].side, 1) << "his own side";
    EXPECT_EQ(g_events[0].home, 0);
    EXPECT_EQ(g_events.back().what, "shoot");
    EXPECT_EQ(u32(d->flags) & (PLYDEF_CORV_SET | PLYDEF_CORV_ON | PLYDEF_CORV_OFF), 0u);
    EXPECT_NE(u32(d->flags) & PLYDEF_KEYMAN, 0u);
    EXPECT_EQ(v->team, before.team);
    EXPECT_EQ(v->team_no, before.team_no);
    EXPECT_EQ(v->ply_no, before.ply_no);
    EXPECT_EQ(v->user, 2);
    EXPECT_EQ(v->hero_time, 50.0f);
    EXPECT_EQ(v->def_sp_time, 1);
    EXPECT_EQ(v->def_sp_tm, 33.0f);
    EXPECT_EQ(v->shoot_power, 1.5f);
    EXPECT_EQ(v->run_trg[2], 4.0f);
    EXPECT_EQ(v->act_w1, 2u);
    EXPECT_EQ(v->mparam, mparam);
    EXPECT_EQ(v->field_pos, 7);
    EXPECT_EQ(v->field_pos_def, 8);
    EXPECT_EQ(v->member, 9);
    EXPECT_EQ(v->team_id, 3);
    EXPECT_EQ(v->ply_id, d->ply_id.get());
    EXPECT_FLOAT_EQ(v->pos[0], 12.0f);
    EXPECT_FLOAT_EQ(v->pos[1], 33.0f);
    EXPECT_EQ(v->act, ACT_NONE) << "then his after-scene action, as anyone's";
}

// A fusion by the ball holder: the fused record of the move's slot, made on his own side at the
// centre point, keeping his id and match area with no action; without a fused record he keeps his
// form and nothing is rebuilt.
TEST_F(SceneTest, FusionStartsFromTheFusedRecordOrKeepsTheForm) {
    for (bool have : {true, false}) {
        SCOPED_TRACE(have ? "fused record" : "no fused record");
        SetUp();
        _PWORK* p = pl(20);
        match_info.off_tm = 1;
        match_info.main_pl[1] = 9;
        match_mgr.waza.user = p;
        match_mgr.waza.level = 1;
        at(20, 4.0f, -12.0f);
        PLAYER_DEF* e = entry(20);
        e->ply_id = 192;
        e->flags = u32(PLYDEF_CORV_SET | PLYDEF_CORV_ON | PLYDEF_CORV_CHG);
        p->ply_id = 192;
        p->user = 1;
        p->hero_time = 9.0f;
        p->act = ACT_DRB_FEINT;
        MATCH_SETTING_PLAYER& r = match_setting.team[1].player[9];
        r.ply_id = 192;
        fused = PLAYER_DEF{};
        fused.ply_id = 389;
        r.corv_def[0] = have ? &fused : nullptr;
        MP_after_scene(9);
        if (!have) {
            EXPECT_TRUE(g_events.empty());
            EXPECT_EQ(u32(e->flags) & PLYDEF_CORV_CHG, PLYDEF_CORV_CHG);
            EXPECT_EQ(p->flag & PW_CORV, 0u);
            continue;
        }
        ASSERT_EQ(g_events.size(), 1u);
        EXPECT_EQ(g_events[0].def, &fused);
        EXPECT_EQ(g_events[0].side, 1);
        EXPECT_EQ(g_events[0].home, 0);
        EXPECT_EQ(p->ply_id, 192);
        EXPECT_NE(p->flag & PW_CORV, 0u);
        EXPECT_EQ(p->act, ACT_NONE);
        EXPECT_EQ(p->user, 1);
        EXPECT_EQ(p->hero_time, 9.0f);
        EXPECT_FLOAT_EQ(p->pos[0], 4.0f);
        EXPECT_FLOAT_EQ(p->pos[1], -12.0f);
        EXPECT_EQ(u32(e->flags) & PLYDEF_CORV_CHG, 0u);
        EXPECT_EQ(u32(e->flags) & PLYDEF_CORV_ON, PLYDEF_CORV_ON);
    }
}

// ---- Status effects ----

// Before the scene the marks go and the times stay; after it the running times' areas, hero time
// and condition marks come back (a keeper's slot 3 as the fourth ring).
TEST_F(SceneTest, StatusEffectsLeaveAndComeBack) {
    _PWORK* p = pl(4);
    _PWORK* k = pl(11);
    p->hero_time = 100.0f;
    p->off_sp_time = 2;
    k->gk_sp_time = 3;
    for (int i = 0; i < 22; i++) {
        MP_EFFECT_WORK& m = match_info.mp_eff[i];
        m.velkor_on = m.velkor_prem_on = 1;
        m.falloff_bits = 0x3;
        for (auto& e : match_info.excla) e[i] = 30.0f;
    }
    MP_goScene();
    EXPECT_EQ(p->hero_time, 100.0f);
    EXPECT_EQ(p->off_sp_time, 2);
    EXPECT_EQ(k->gk_sp_time, 3);
    for (int i = 0; i < 22; i++) {
        const MP_EFFECT_WORK& m = match_info.mp_eff[i];
        EXPECT_EQ(m.velkor_on, 0);
        EXPECT_EQ(m.velkor_prem_on, 0);
        EXPECT_EQ(m.falloff_bits, 0u);
        for (const auto& e : match_info.excla) EXPECT_EQ(e[i], -1.0f);
    }
    EXPECT_EQ(std::count_if(mptest::g_calls.begin(), mptest::g_calls.end(),
                            [](const mptest::Call& c) { return c.name == "Falloff_Set"; }),
              22);

    mptest::g_calls.clear();
    MP_after_scene(2);
    EXPECT_TRUE(offered("DEF_AREA_OF_LV3", p));
    EXPECT_TRUE(offered("DEF_AREA_GK_LV4", k));
    EXPECT_TRUE(offered("HEROTIME_P2", p));
    for (int i = 0; i < 22; i++) {
        EXPECT_TRUE(offered("CND_TIRED", pl(i)));
        EXPECT_TRUE(offered("CND_DASH", pl(i)));
        EXPECT_EQ(match_info.tech_wait[i], -1.0f);
    }
    EXPECT_TRUE(offered("rinit_collision"));
}

}  // namespace
