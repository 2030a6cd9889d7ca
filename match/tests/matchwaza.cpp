// Special-move triggers: which check fires on small pitches (a special shot in flight, a charged
// holder, a keeper's input window), what the started move's record holds, and the side effects of
// starting it.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/file.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/matchply.h"
#include "match/matchwaza.h"
#include "match/tests/match_info.h"
#include "match/waza.h"
#include "match/tests/waza_moves.h"
#include "menu/WazDt.h"
#include "platform/os/os.h"
#include "tools/lib/container.h"

using mitest::MatchInfoTest;

namespace {

// The number of records in each table the fixture installs. move() and slots() index by id without
// a check, so any id given to them has to stay below 300.
constexpr int kMoves = 300;
// Moves of the fixture: what each can do against a special shot.
constexpr int DEF_BLOCK = 40;    // defense move that blocks a special shot
constexpr int DEF_PLAIN = 41;    // defense move that cannot
constexpr int SHOOT_BLOCK = 10;  // shoot move that blocks
constexpr int SHOOT_CHAIN = 11;  // shoot move that chains
// Shot type 1, which in this fixture neither blocks nor chains; types 2 and 3 do.
constexpr int SHOOT_PLAIN = 12;
constexpr int OFFENSE = 20;
constexpr int KEEPER = 60;

// Global indices: team 0 attacks +y, team 1 defends.
constexpr int HOLDER = 9;
// Eleven players make a team, so a global index splits into team g / 11 and place g % 11: 14 is
// team 1, place 3.
constexpr int CHAINER = 7;
constexpr int GK = 11;        // team 1's keeper
constexpr int DEF_BLOCKER = 14;
constexpr int SHOOT_BLOCKER = 15;

// Owns the bytes behind the move tables and rebuilds the match state for each case. Tests set up a
// situation, call waza_start_check() and read the outcome from match_mgr and w().
class Trigger : public MatchInfoTest {
protected:
    // Raw big-endian records, 100 bytes per move here and 140 in defs2, so move 12 starts at byte
    // 1200 and at byte 1680.
    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs2 = std::vector<u8>(140 * kMoves, 0);
    wztest::LowBytes scene{WAZ_KIND_SIZE * size_t(kMoves)};

    // Looping tests call this by hand on top of the framework's own call. It therefore runs twice
    // in a row before the first TearDown(), and it has to restore whatever a case may have
    // changed.
    void SetUp() override {
        MatchInfoTest::SetUp();
        // Reaches 2.0, 3.0 and 4.0 by range row; the keeper's window; computers always block and chain.
        for (const auto& [n, v] : {std::pair{2106, 200}, {2107, 300}, {2108, 400}, {2070, 90}, {2656, 700},
                                   {2309, 30}, {2437, 100}, {2438, 100}, {2439, 100}})
            param(n, v);
        for (int n = 2311; n <= 2328; n++) param(n, 100);
        wztest::install_tables(kinds, defs2, scene, kMoves);
        // The second argument is the kind that later shows up in w().kind: 0 shoot, 1 offense, 2
        // defense, 3 keeper.
        move(DEF_BLOCK, 2, 0, 2);
        move(DEF_PLAIN, 2, 0, 0);
        move(SHOOT_BLOCK, 0, 1, 2);
        move(SHOOT_CHAIN, 0, 1, 3);
        move(SHOOT_PLAIN, 0, 1, 1);
        move(OFFENSE, 1, 0, 0);
        move(KEEPER, 3, 2, 0);
        // Keeper moves that are not read from a player's slots: the level and team cases expect
        // 85, 86 and 155 although the keeper's own slot holds KEEPER. They still need records in
        // the tables.
        for (int id : {85, 86, 95, 155}) move(id, 3, 2, 0);
        // Id 0 in a slot means no move, so nobody can start one until a test fills his slot.
        std::memset(match_info.pl_waza, 0, sizeof match_info.pl_waza);
        match_info.off_tm = 0;
        match_info.main_pl[0] = HOLDER;
        match_info.main_pl[1] = 3;
        // The keeper still has his turn. It becomes 1 once he has moved or his window has run out,
        // and a test that sets it to 1 takes him out of the running.
        match_mgr.gk_waza_flag = 0;
        g_sc_work = SC_WORK{};
        // The tests compare the number of logged effects and sounds with 0 or 1, so entries of an
        // earlier case would spoil the count.
        replay_eff_log = REPLAY_EFF_LOG{};
        replay_se_log = REPLAY_SE_LOG{};
    }
    // The tables are uninstalled while the vectors behind them still exist. The rule flags are
    // cleared because the offside test leaves its bit set on the last pass.
    void TearDown() override {
        wztest::uninstall_tables();
        match_setting.rule_flags = 0;
        MatchInfoTest::TearDown();
    }

    // A move: kind, output-range row, shot type.
    void move(int id, int kind, int row, int shot) {
        // The tables are big-endian whatever the host's byte order, hence the put_be helpers
        // instead of plain stores.
        put_be32(&kinds[100 * size_t(id)], u32(kind));
        u8* d = &defs2[140 * size_t(id)];
        put_be16(d + 12, u16(row));
        put_be16(d + 20, 1);
        put_be16(d + 50, u16(shot));
    }
    // The target kinds of a move's scene slots (its own kind record).
    void slots(int id, std::initializer_list<int> types) {
        // The word at offset 20 selects the kind record that describes the scene. Pointing it at
        // the move's own id keeps one move's slots from changing another's.
        put_be32(&kinds[100 * size_t(id) + 20], u32(id));
        u8* k = &scene[WAZ_KIND_SIZE * size_t(id)];
        int i = 0;
        // Slot kinds are four bytes each from offset 48, so {1, 2, 3, 4} fills offsets 48, 52, 56
        // and 60. Slots not named keep what they held.
        for (int t : types) put_be32(k + 48 + 4 * i++, u32(t));
    }
    // The full value comes from parameter 2061 and makes a shoot block or chain possible; 0 takes
    // the player out of the candidates.
    void velkor(int g, bool full) { MI_getPlInfo(pl(g))->velkor = s16(full ? MM_getParam(2061) : 0); }
    QX_WAZA_DATA& w() { return match_mgr.waza; }

    // A special shot in flight toward team 1's goal with a computer keeper waiting: a defender who
    // can block it with his defense move, one who can block it with a shoot move, an attacker who
    // can chain it and the keeper in reach.
    void shot_in_flight() {
        // The ball is put at (0, 8). The keeper is 2.0 away, the defender 1.0, the shoot blocker
        // about 1.12 and the chainer about 1.41, so nobody is further off than the shortest reach,
        // 2.0. Moving the ball or a player can silently remove a candidate.
        match_info.mi_state = MI_STATE_WAZASHOOT;
        w().chain = 0;
        pwk[1].pos[0] = 0.0f;
        pwk[1].pos[1] = 8.0f;
        at(GK, 0.0f, 10.0f);
        pl(GK)->area |= PW_AREA_ATTR30;
        at(DEF_BLOCKER, 0.0f, 9.0f);
        // 0 leaves the defense move available; tests write 4 here to take this defender out.
        pl(DEF_BLOCKER)->def_sp_time = 0;
        // The slot depends on the kind of move: these tests use 0 for shoot, 3 for offense, 4 for
        // defense and 6 for keeper moves.
        match_info.pl_waza[DEF_BLOCKER][4] = DEF_BLOCK;
        at(SHOOT_BLOCKER, 1.0f, 8.5f);
        velkor(SHOOT_BLOCKER, true);
        match_info.pl_waza[SHOOT_BLOCKER][0] = SHOOT_BLOCK;
        at(CHAINER, -1.0f, 7.0f);
        velkor(CHAINER, true);
        match_info.pl_waza[CHAINER][0] = SHOOT_CHAIN;
    }
};

// ---- A special shot in flight ----

TEST_F(Trigger, AgainstASpecialShotTheChecksFireInTheirOrder) {
    // Candidates are taken away one at a time; each time the next check in line fires.
    const struct {
        const char* what;
        int user;
        int kind;
        int blocked;
        int chain;
        int id;
    } cases[] = {
        {"a defense block beats all", DEF_BLOCKER, 2, 1, 0, DEF_BLOCK},
        {"then a shoot block", SHOOT_BLOCKER, 0, 1, 0, SHOOT_BLOCK},
        {"then a chain", CHAINER, 0, 0, 1, SHOOT_CHAIN},
        {"then the keeper (level 4: team 1's catch)", GK, 3, 0, 0, 86},
    };
    // The removals add up: pass 2 has lost both blockers, so the chainer is next, and pass 3
    // leaves only the keeper.
    for (size_t drop = 0; drop < std::size(cases); drop++) {
        SetUp();
        shot_in_flight();
        // A precondition of the set-up, asserted so that a wrong pitch side shows up here and not
        // as a puzzling wrong user below.
        ASSERT_FALSE(MI_chkSide(1, 2, pl(GK)->pos[1], 0.0f)) << "the keeper stands inside his line";
        if (drop > 0) pl(DEF_BLOCKER)->def_sp_time = 4;
        if (drop > 1) velkor(SHOOT_BLOCKER, false);
        if (drop > 2) velkor(CHAINER, false);
        waza_start_check();
        const auto& c = cases[drop];
        EXPECT_EQ(match_mgr.state, MM_STATE_WAZAPFM) << c.what;
        EXPECT_EQ(w().user, pl(c.user)) << c.what;
        EXPECT_EQ(w().kind, c.kind) << c.what;
        EXPECT_EQ(w().blocked, c.blocked) << c.what;
        EXPECT_EQ(w().chain, c.chain) << c.what;
        EXPECT_EQ(w().waza_id, c.id) << c.what;
        TearDown();
    }
}

// All four candidates of the previous test are present, yet none of them starts a move: with users
// on team 1 the state goes to the keeper's input window instead.
TEST_F(Trigger, AUserKeeperFacingASpecialShotStopsEveryOtherCheck) {
    shot_in_flight();
    // User 5 is assigned before user 3, so the expected 3 shows that the lowest number counts and
    // not the first assignment.
    give(5, 16);
    give(3, 13);
    waza_start_check();
    EXPECT_EQ(match_mgr.state, MM_STATE_GKWAZA);
    EXPECT_EQ(match_mgr.stop_waza, 3) << "the lowest user of the defending team";
    EXPECT_EQ(match_info.head_turn[GK].weight, -1.0f) << "the keeper's head turn starts from rest";
    EXPECT_EQ(match_info.head_turn[GK].flag & 0x1u, 0u) << "the keeper's head may now look at the ball";
}

// With the other candidates removed, the end of the window has two outcomes: the keeper's move if
// the ball is in reach, otherwise normal play. Either way his turn is used up.
TEST_F(Trigger, TheKeeperWindowClosesAfterItsFramesWithTheMoveOrWithPlay) {
    for (const bool in_reach : {true, false}) {
        SetUp();
        shot_in_flight();
        pl(DEF_BLOCKER)->def_sp_time = 4;
        velkor(SHOOT_BLOCKER, false);
        velkor(CHAINER, false);
        // 6.5 from the ball, beyond even the longest reach of 4.0.
        if (!in_reach) at(GK, 0.0f, 14.5f);
        // The window is entered directly by state and timer. SetUp() gives parameter 2070 the
        // value 90, so 89 is still open and 90 closes it.
        match_mgr.state = MM_STATE_GKWAZA;
        match_mgr.state_timer = 89.0f;
        waza_start_check();
        EXPECT_EQ(match_mgr.state, MM_STATE_GKWAZA) << "one frame short of P2070";
        match_mgr.state_timer = 90.0f;
        waza_start_check();
        EXPECT_EQ(match_mgr.gk_waza_flag, 1);
        EXPECT_EQ(match_mgr.state, in_reach ? MM_STATE_WAZAPFM : MM_STATE_INPLAY) << in_reach;
        TearDown();
    }
}

TEST_F(Trigger, AFourthChainIsRefused) {
    shot_in_flight();
    pl(DEF_BLOCKER)->def_sp_time = 4;
    velkor(SHOOT_BLOCKER, false);
    match_mgr.gk_waza_flag = 1;  // the keeper has had his turn
    // The limit is three chains: at 3 the chainer is refused and play goes on, at 2 he starts and
    // the count becomes 3. The refusal leaves the situation intact, so the second check can reuse
    // it.
    w().chain = 3;
    waza_start_check();
    EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
    w().chain = 2;
    waza_start_check();
    EXPECT_EQ(match_mgr.state, MM_STATE_WAZAPFM);
    EXPECT_EQ(w().chain, 3);
    EXPECT_NE(g_sc_work.member_bits & (1u << CHAINER), 0u) << "the chainer takes part in the shot";
}

TEST_F(Trigger, AnOffsideChainIsMarkedOnlyUnderTheOffsideRule) {
    for (const bool rule : {false, true}) {
        SetUp();
        shot_in_flight();
        pl(DEF_BLOCKER)->def_sp_time = 4;
        velkor(SHOOT_BLOCKER, false);
        match_mgr.gk_waza_flag = 1;
        match_info.offside_flag[CHAINER] = 1;
        // Beyond the line whichever way the team attacks.
        at(CHAINER, -1.0f, MI_chkSide(0, 2, 7.0f, 0.0f) ? 7.0f : -7.0f);
        // The ball follows the chainer to whichever half he was put in, keeping him about 1.41
        // away. At y = -7 the ball is at -6.
        pwk[1].pos[1] = pl(CHAINER)->pos[1] + 1.0f;
        // Asserted before the rule bit is set, so both passes start from the same offside position
        // and differ only in the rule.
        ASSERT_TRUE(MI_chkOffside(CHAINER));
        match_setting.rule_flags = rule ? MS_RULE_OFFSIDE : 0;
        waza_start_check();
        EXPECT_EQ(w().user, pl(CHAINER));
        // The chain starts in both passes. Only the count tells them apart: 1 is an ordinary first
        // chain, -1 marks an offside one.
        EXPECT_EQ(w().chain, rule ? -1 : 1) << rule;
        TearDown();
    }
}

TEST_F(Trigger, TheKeepersMoveByLevelAndTeam) {
    const struct {
        // gk_time selects the level: 4 gives level 4 and a catch that depends on the team, 3 gives
        // level 0 with flag 1, and 1 gives level 1 with the move from the keeper's own slot.
        int keeper;
        u8 gk_time;
        int id;
        int level;
        int flags;
    } cases[] = {
        {GK, 4, 86, 4, 0},              // no special time: team 1's catch
        {0, 4, 85, 4, 0},               // team 0's
        {GK, 3, 155, 0, 1},             // the fusion keeper move
        {GK, 1, KEEPER, 1, 0},          // his own move of level 1
    };
    for (const auto& c : cases) {
        SetUp();
        match_info.mi_state = MI_STATE_WAZASHOOT;
        // The keeper's team defends: 11 / 11 is team 1 and 0 / 11 is team 0. The xor with 1 makes
        // the other team the attackers.
        const u8 def = u8(c.keeper / 11);
        match_info.off_tm = def ^ 1;
        match_info.main_pl[def ^ 1] = 9;
        _PWORK* k = pl(c.keeper);
        k->area |= PW_AREA_ATTR30;
        k->gk_sp_time = c.gk_time;
        // Set in each case, so the fixed ids expected for levels 4 and 0 show that this slot is
        // passed over there.
        match_info.pl_waza[c.keeper][6] = KEEPER;
        // The ball beside him, on the pitch side of his line.
        std::memcpy(pwk[1].pos, k->pos, sizeof k->pos);
        ASSERT_FALSE(MI_chkSide(def, 2, k->pos[1], 0.0f));
        waza_start_check();
        EXPECT_EQ(match_mgr.state, MM_STATE_WAZAPFM) << c.id;
        EXPECT_EQ(w().kind, 3) << c.id;
        EXPECT_EQ(w().user, k) << c.id;
        EXPECT_EQ(w().waza_id, c.id);
        EXPECT_EQ(w().level, c.level) << c.id;
        EXPECT_EQ(w().flags, c.flags) << c.id;
        EXPECT_EQ(match_mgr.gk_waza_flag, 1) << c.id;
        TearDown();
    }
}

// ---- The ball holder ----

TEST_F(Trigger, AChargedHolderWithoutAMoveStartsNothingButTheRecordIsWritten) {
    match_info.mi_state = MI_STATE_DRIBBLE;
    give(0, HOLDER);
    pl(HOLDER)->shoot_lv = 3;
    // Indexed by user, then button: user 0, who controls the holder, presses button 2.
    match_info.button[0][2] = 1;
    // A stale value on purpose: reading 0 afterwards proves that the check wrote the record even
    // though no move started.
    w().kind = 2;
    waza_start_check();
    EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
    EXPECT_EQ(w().kind, 0);
    EXPECT_EQ(w().level, 0);
    EXPECT_EQ(w().user, pl(HOLDER));
    EXPECT_EQ(w().target, pl(GK));
    // With the move in slot 0 it starts.
    match_info.pl_waza[HOLDER][0] = SHOOT_PLAIN;
    waza_start_check();
    EXPECT_EQ(match_mgr.state, MM_STATE_WAZAPFM);
    EXPECT_EQ(w().waza_id, SHOOT_PLAIN);
}

TEST_F(Trigger, TheRulesPlayerPerformsTheVariant) {
    // Container 40083: move SHOOT_PLAIN becomes SHOOT_VARIANT for player set 1, the holder alone.
    constexpr int SHOOT_VARIANT = 13;
    // The variant needs a record of its own, since the performed id becomes 13.
    move(SHOOT_VARIANT, 0, 1, 1);
    // Packs words big-endian into a section. The count is in records, not words: ten words with
    // elem 5 make two records.
    const auto sec = [](std::initializer_list<s32> w, u32 elem) {
        DcSection d;
        for (s32 v : w) d.data.insert(d.data.end(), {u8(u32(v) >> 24), u8(u32(v) >> 16), u8(u32(v) >> 8), u8(v)});
        d.count = u32(w.size()) / elem;
        return d;
    };
    std::string err;
    OSInit();
    // The block below comes from the klv heap, which exists only if an earlier test has already
    // set it up.
    if (klvsys.mem1_heap == nullptr) ASSERT_EQ(klvInitMem(), 1);
    const std::vector<u8> b = dcBuild({sec({SHOOT_PLAIN, 0, 1, 0}, 1), sec({0, 0}, 1), sec({0, 0, 0, 0, 0, SHOOT_VARIANT, 1, 0, 0, 0}, 5),
                                 sec({0, 1, pl(HOLDER)->ply_id, 0}, 1), sec({0, 0}, 1)},
                                      &err);
    ASSERT_FALSE(b.empty()) << err;
    u8* blk = static_cast<u8*>(klvMemGet(u32(b.size()), 32, KLV_MEM2));
    std::memcpy(blk, b.data(), b.size());
    // The container is relocated in its heap block before the move code is given it.
    DCReloc(blk, u32(b.size()), 40083);
    NS_WAZDT::SetWazChangeData(blk, u32(b.size()));
    match_info.mi_state = MI_STATE_DRIBBLE;
    give(0, HOLDER);
    pl(HOLDER)->shoot_lv = 3;
    match_info.button[0][2] = 1;
    match_info.pl_waza[HOLDER][0] = SHOOT_PLAIN;
    waza_start_check();
    EXPECT_EQ(match_mgr.state, MM_STATE_WAZAPFM);
    EXPECT_EQ(w().waza_id, SHOOT_VARIANT);
    // Another performer keeps the move.
    pl(HOLDER)->ply_id = s16(pl(HOLDER)->ply_id + 1);
    // The first start left the state at WAZAPFM, so play has to be restored before a second move
    // can begin.
    match_mgr.state = MM_STATE_INPLAY;
    waza_start_check();
    EXPECT_EQ(w().waza_id, SHOOT_PLAIN);
    // The change data is given up before its block is freed, while the memory is still there.
    NS_WAZDT::ReleaseWazChangeData();
    klvMemFree(blk);
}

TEST_F(Trigger, AShotsChargeLightsTheBall) {
    const struct {
        f32 power;
        const char* effect;
        int sound;
    } cases[] = {{0.7f, "IND_POW_SHIFT2", 182}, {0.4f, "IND_POW_SHIFT1", 0}, {0.39f, nullptr, 0}};
    for (const auto& c : cases) {
        SetUp();
        match_info.mi_state = MI_STATE_DRIBBLE;
        give(0, HOLDER);
        pl(HOLDER)->shoot_lv = 3;
        // The power is the charge beyond level 3: 3.7 gives the stronger effect with a sound, 3.4
        // the weaker one without, and 3.39 falls just short of any.
        pl(HOLDER)->shoot_power = 3.0f + c.power;
        match_info.pl_waza[HOLDER][0] = SHOOT_PLAIN;
        match_info.button[0][2] = 1;
        waza_start_check();
        ASSERT_EQ(match_mgr.state, MM_STATE_WAZAPFM);
        EXPECT_EQ(replay_eff_log.num, c.effect ? 1 : 0) << c.power;
        if (c.effect) {
            EXPECT_STREQ(replay_eff_log.name, c.effect);
        }
        EXPECT_EQ(replay_se_log.num, c.sound ? 1 : 0) << c.power;
        if (c.sound) {
            EXPECT_EQ(replay_se_log.se, c.sound);
        }
        TearDown();
    }
}

// 700 is also what SetUp() gives parameter 2656. The limit itself still loses the fusion: 700 sets
// flag 0x8, 701 does not.
TEST_F(Trigger, AFusedTargetKeepsItsFusionOnlyAboveTheTeamPoints) {
    // The holder's offense move meets a fused defender.
    for (const s16 points : {s16(700), s16(701)}) {
        SetUp();
        match_info.mi_state = MI_STATE_DRIBBLE;
        pl(HOLDER)->off_sp_time = 0;
        match_info.pl_waza[HOLDER][3] = OFFENSE;
        const int t = 13;
        at(t, pl(HOLDER)->pos[0] + 1.0f, pl(HOLDER)->pos[1]);
        // Team 1, place 2 is global index 13, the same player as t.
        defs[1][2].flags = defs[1][2].flags.get() | PLYDEF_CORV_ON;
        ASSERT_TRUE(MI_chkCorvTime(pl(t)));
        MI_getPlInfo(pl(t))->velkor = points;
        // Cleared so that bit 0x8 can only come from the check.
        w().flags = 0;
        waza_start_check();
        EXPECT_EQ(w().kind, 1);
        EXPECT_EQ(w().target, pl(t));
        EXPECT_EQ((w().flags & 0x8) != 0, points <= 700) << points;
        TearDown();
    }
}

// Calls the chain check directly with leftovers from a shot. Outside a special shot it reports no
// chain, and it clears the members, the asked marks and the pending button 22 of user 2.
TEST_F(Trigger, OutsideASpecialShotTheChainWorkEmpties) {
    g_sc_work.member_bits = 0x3;
    g_sc_work.ai_asked[4] = 1;
    match_info.mi_state = MI_STATE_FREE;
    match_info.button[2][22] = 1;
    EXPECT_FALSE(waza_start_check_shoot_chain());
    EXPECT_EQ(g_sc_work.member_bits, 0);
    EXPECT_EQ(g_sc_work.ai_asked[4], 0);
    EXPECT_FALSE(MI_chkButton(22, 2));
}

// ---- What a scene is told ----

TEST_F(Trigger, WhetherAMoveCountsAsFailed) {
    // The meaning of won depends on the kind. Offense and defense moves fail when it is 1. A level
    // 1 keeper fails when it is 0, a level 4 keeper does not. A shot fails when blocked without
    // won, but 321 and 351 fail even with it.
    const struct {
        int kind, blocked, won, id, level;
        bool fail;
    } cases[] = {
        {0, 0, 0, 10, 0, false}, {0, 1, 0, 10, 0, true}, {0, 1, 1, 10, 0, false}, {0, 1, 1, 321, 0, true},
        {0, 1, 1, 351, 0, true}, {1, 0, 1, 20, 0, true}, {1, 0, 0, 20, 0, false}, {2, 1, 1, 40, 0, true},
        {2, 0, 0, 40, 0, false}, {3, 0, 0, 60, 1, true}, {3, 0, 0, 85, 4, false}, {3, 0, 1, 60, 1, false},
        {4, 1, 0, 219, 0, false},
    };
    for (const auto& c : cases) {
        w().kind = s8(c.kind);
        w().blocked = u8(c.blocked);
        w().won = u8(c.won);
        w().waza_id = s16(c.id);
        w().level = s8(c.level);
        EXPECT_EQ(MM_chkWazaFailFlag(), c.fail) << c.kind << " " << c.blocked << c.won << " " << c.id;
    }
}

TEST_F(Trigger, TheSceneSlotsTakeTheUserTargetAndRandomPlayers) {
    // Kind 1 is the user, 2 a team-mate of his, 3 the target and 4 a team-mate of the target. The
    // fifth entry stays 0 because only four slots are filled.
    slots(SHOOT_PLAIN, {1, 2, 3, 4});
    for (const bool online : {false, true}) {
        app_wk.wifi_flag = online ? 0x2 : 0;
        int out[8];
        Match_make_waza_kind_list(SHOOT_PLAIN, pl(HOLDER), pl(GK), out);
        EXPECT_EQ(out[0], pl(HOLDER)->ply_id);
        EXPECT_EQ(out[2], pl(GK)->ply_id);
        EXPECT_EQ(out[4], 0);
        ASSERT_NE(out[1], 0);
        EXPECT_NE(out[1], pl(HOLDER)->ply_id);
        // Place 0 is left out of the draw, so the keeper is not picked as the team-mate.
        EXPECT_EQ(get_pw(0, 0)->ply_id != out[1], true) << "a team-mate from 1 to 10";
        ASSERT_NE(out[3], 0);
        EXPECT_NE(out[3], pl(GK)->ply_id);
        if (online) {
            // Online there is no draw: the search starts at place 10, and the user at 9 and the
            // target at 0 are not in its way.
            EXPECT_EQ(out[1], get_pw(0, 10)->ply_id) << "online the team-mate is index 10 first";
            EXPECT_EQ(out[3], get_pw(1, 10)->ply_id);
        }
    }
    // app_wk is global and the fixture's code here does not reset it, so the online bit would
    // carry over into later tests.
    app_wk.wifi_flag = 0;
}

TEST_F(Trigger, OnlineTheCountDownPassesOverTheUser) {
    slots(SHOOT_PLAIN, {2});
    app_wk.wifi_flag = 0x2;
    int out[8];
    // The user himself holds place 10, where the search starts, so it has to step down to 9.
    Match_make_waza_kind_list(SHOOT_PLAIN, get_pw(0, 10), pl(GK), out);
    EXPECT_EQ(out[0], get_pw(0, 9)->ply_id);
    app_wk.wifi_flag = 0;
}

}  // namespace
