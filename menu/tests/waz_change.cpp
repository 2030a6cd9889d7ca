// Move-change rules over a hand-written container 40083: which move the performer and partners
// really use, which variants a move has, and reading broken tables without going past them.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/file.h"
#include "app/work.h"
#include "match/PlayerDef.h"
#include "menu/WazDt.h"
#include "menu/tests/team_testing.h"
#include "platform/endian.h"
#include "tools/lib/container.h"

namespace {

constexpr int kMoves = 64;
constexpr int kPlayers = 64;

// Moves of the fixture.
constexpr int M_SOLO = 10;     // one performer: owners 20 (same character as 21) and 22
constexpr int M_SOLO_B = 11;   // its variant for player 22
constexpr int M_SOLO_C = 12;   // a variant whose pair rule names set 4
constexpr int M_PAIR = 13;     // two performers, partner list {30}
constexpr int M_ANY = 14;      // two performers, no partner list: any partner of a standard body
constexpr int M_DICT = 15;     // a move with a dictionary-only definition first
constexpr int M_DICT_V = 16;   // the dictionary-only variant
constexpr int M_DICT_W = 17;   // the ordinary variant
constexpr int M_NEG = 18;      // negated set on partner 1 → 19
constexpr int M_EMPTY = 20;    // empty set rule, even negated → 21
constexpr int M_TWO = 22;      // two definitions: only the first counts
constexpr int M_PAIR_V = 25;   // M_PAIR's variant for its own owner and partner

std::vector<u8> words(std::initializer_list<s32> w) {
    std::vector<u8> b(4 * w.size());
    size_t i = 0;
    for (s32 v : w) put_be32(&b[4 * i++], u32(v));
    return b;
}

DcSection sec(std::initializer_list<s32> w, u32 count) {
    DcSection s;
    s.data = words(w);
    s.count = count;
    return s;
}

class WazChange : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_once()); }
    std::vector<u8> defs = std::vector<u8>(WAZDT_DEF_SIZE * kMoves, 0);
    std::vector<PLAYER_DEF> plys = std::vector<PLAYER_DEF>(kPlayers);
    std::vector<u8> chara = words({10001, 20, 21, 0, 0, 0});
    std::vector<u8> blk;
    APP_WORK saved{};

    void SetUp() override {
        std::memcpy(&saved, &app_wk, sizeof saved);
        app_wk.waza_tbl2 = defs.data();
        app_wk.waza_tbl2_num = kMoves;
        app_wk.plydef_tbl = reinterpret_cast<u8*>(plys.data());
        app_wk.plydef_num = kPlayers;
        app_wk.chara_list[1] = chara.data();
        app_wk.chara_list_num[1] = 1;
        for (int id = 1; id < kPlayers; id++) {
            plys[size_t(id)].ply_id = id;
            plys[size_t(id)].body_type = id % 6;  // 30, 34, 35 standard bodies; 31-33 not
        }
        def(M_SOLO, 1, {20, 22}, {});
        def(M_SOLO_B, 1, {22}, {});
        def(M_SOLO_C, 1, {20}, {});
        def(M_PAIR, 2, {20}, {30});
        def(M_ANY, 2, {20}, {});
        def(M_DICT, 1, {20}, {});
        def(M_NEG, 1, {20}, {});
        def(M_EMPTY, 1, {20}, {});
        def(M_TWO, 1, {20}, {});
        def(M_PAIR_V, 2, {20}, {30});
        install();
    }
    void TearDown() override { std::memcpy(&app_wk, &saved, sizeof saved); }

    void def(int move, int participants, std::initializer_list<int> owners, std::initializer_list<int> partners) {
        u8* d = &defs[WAZDT_DEF_SIZE * size_t(move)];
        std::memset(d, 0, WAZDT_DEF_SIZE);
        put_be16(d + WAZDT_PARTICIPANTS_AT, u16(participants));
        int k = 0;
        for (int o : owners) put_be16(d + WAZDT_OWNER_AT + 2 * k++, u16(o));
        k = 0;
        for (int p : partners) put_be16(d + WAZDT_PARTNER_AT + 2 * k++, u16(p));
    }

    // The container: definitions (pool and index), rules, player sets (pool and index).
    void install(const std::vector<DcSection>* custom = nullptr) {
        std::vector<DcSection> s = custom ? *custom : std::vector<DcSection>{
            // definition pool (word offsets): base, dictionary flag, rules..., 0
            sec({M_SOLO, 0, 1, 2, 3, 0,       // 0: 11 for set 1 (22 exactly), 12 for set 2 + pair set 4
                 M_DICT, 1, 4, 0,             // 6: dictionary-only: 16 for set 3
                 M_DICT, 0, 5, 0,             // 10: the match's: 17 for set 3
                 M_NEG, 0, 6, 0,              // 14: 19 when partner 1 is not 30
                 M_EMPTY, 0, 7, 8, 0,         // 18: empty sets, plain and negated
                 M_TWO, 0, 9, 0,              // 23: pair -1 never fires
                 M_TWO, 0, 10, 0,             // 27: never reached
                 M_PAIR, 0, 11, 0},           // 31: -1 on player and partner
                32 + 4),
            sec({0, 0, 6, 10, 14, 18, 23, 27, 31}, 9),
            // rules: result, player, partner 1, partner 2, pair
            sec({0, 0, 0, 0, 0,
                 M_SOLO_B, 1, 0, 0, 0,        // 1
                 M_SOLO_C, 2, 0, 0, 4,        // 2
                 9, 0, 0, 0, -1,              // 3: never (pair -1)
                 M_DICT_V, 3, 0, 0, 0,        // 4
                 M_DICT_W, 3, 0, 0, 0,        // 5
                 19, 0, 5, 0, 0,              // 6
                 21, 6, 0, 0, 0,              // 7: empty set
                 21, 7, 0, 0, 0,              // 8: empty negated set
                 23, 0, 0, 0, -1,             // 9
                 24, 0, 0, 0, 0,              // 10
                 M_PAIR_V, -1, -1, 0, 0},     // 11: an owner and a partner of the result
                12),
            // player-set pool: negate, exact, ids..., 0
            sec({0, 1, 22, 0,                 // 0: set 1, 22 exactly
                 0, 0, 21, 0,                 // 4: set 2, the character of 21 (20 too)
                 0, 1, 20, 0,                 // 8: set 3, 20
                 0, 1, 30, 31, 0,             // 12: set 4, 30 and 31 as the partners
                 1, 1, 30, 0,                 // 17: set 5, not 30
                 0, 1, 0,                     // 21: set 6, empty
                 1, 1, 0},                    // 24: set 7, empty and negated
                27),
            sec({0, 0, 4, 8, 12, 17, 21, 24}, 8)};
        std::string err;
        std::vector<u8> b = dcBuild(s, &err);
        ASSERT_FALSE(b.empty()) << err;
        blk = std::move(b);
        DCReloc(blk.data(), u32(blk.size()), 40083);
        NS_WAZDT::SetWazChangeData(blk.data(), u32(blk.size()));
    }
    int change(int move, int p, int p1 = -1, int p2 = -1, bool refer = false) {
        return NS_WAZDT::GetChangeWazID(move, p, p1, p2, refer);
    }
};

TEST_F(WazChange, ThePerformerAndPartnersChooseTheVariant) {
    const struct {
        int move, p, p1, p2;
        bool refer;
        int want;
        const char* what;
    } cases[] = {
        {M_SOLO, 22, -1, -1, false, M_SOLO_B, "the exact set's player"},
        {M_SOLO, 21, 30, -1, false, M_SOLO, "set 1 is exact: 21 is not 22; set 2 holds but not the pair"},
        {M_SOLO, 20, 31, 30, false, M_SOLO_C, "the same character as 21, both pair players as partners"},
        {M_SOLO, 20, 30, -1, false, M_SOLO, "a pair set holds only when every listed player is a partner"},
        {M_SOLO, 0, 30, 31, false, M_SOLO, "no performer gives the move back"},
        {M_SOLO, -1, 30, 31, false, M_SOLO, "nor does -1"},
        {M_DICT, 20, -1, -1, false, M_DICT_W, "the match passes over the dictionary-only definition"},
        {M_DICT, 20, -1, -1, true, M_DICT_V, "the dictionary takes the first definition"},
        {M_NEG, 20, -1, -1, false, 19, "a negated set holds for an absent partner"},
        {M_NEG, 20, 30, -1, false, M_NEG, "and fails for the player it names"},
        {M_NEG, 20, 31, -1, false, 19, "and holds for another"},
        {M_EMPTY, 20, -1, -1, false, M_EMPTY, "an empty set fails, even negated"},
        {M_TWO, 20, 30, 31, false, M_TWO, "pair -1 never fires; the second definition is not tried"},
        {M_PAIR, 20, 30, -1, false, M_PAIR_V, "-1: the result's own owner and partner"},
        {M_PAIR, 21, 30, -1, false, M_PAIR_V, "the owner's same character"},
        {M_PAIR, 22, 30, -1, false, M_PAIR, "not an owner"},
        {M_PAIR, 20, 31, -1, false, M_PAIR, "not a partner"},
        {M_ANY, 20, 30, -1, false, M_ANY, "a move without a definition stays"},
    };
    for (const auto& c : cases) EXPECT_EQ(change(c.move, c.p, c.p1, c.p2, c.refer), c.want) << c.what;
}

TEST_F(WazChange, PartnersOfAMoveWithoutAPartnerListHaveAStandardBody) {
    // Body types 0, 4 and 5 (ids 30, 34, 35); 1-3 and ids without a definition are refused.
    for (int id : {30, 34, 35}) EXPECT_TRUE(NS_WAZDT::IsPtPlayerInclude(id, M_ANY, true)) << id;
    for (int id : {31, 32, 33, 99, 0, -1}) EXPECT_FALSE(NS_WAZDT::IsPtPlayerInclude(id, M_ANY, true)) << id;
    // A listed partner list decides alone.
    EXPECT_TRUE(NS_WAZDT::IsPtPlayerInclude(30, M_PAIR, false));
    EXPECT_FALSE(NS_WAZDT::IsPtPlayerInclude(34, M_PAIR, false));
    // A one-performer move has no partners.
    EXPECT_FALSE(NS_WAZDT::IsPtPlayerInclude(30, M_SOLO, true));
}

TEST_F(WazChange, VariantsComposeInRuleOrderAndStopAtTheCapacity) {
    int ids[8] = {};
    int n = 0;
    NS_WAZDT::GetComposeWazID(n, ids, 8, M_SOLO);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(ids[0], M_SOLO);
    EXPECT_EQ(ids[1], M_SOLO_B);
    EXPECT_EQ(ids[2], M_SOLO_C);
    EXPECT_EQ(ids[3], 9);
    NS_WAZDT::GetComposeWazID(n, ids, 8, M_DICT);  // the first definition, dictionary-only or not
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ids[1], M_DICT_V);
    NS_WAZDT::GetComposeWazID(n, ids, 2, M_SOLO);
    EXPECT_EQ(n, 2);
    NS_WAZDT::GetComposeWazID(n, ids, 8, M_ANY);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(ids[0], M_ANY);
}

TEST_F(WazChange, TheVariantOfChosenPlayers) {
    WAZ_CHANGE_DEF d;
    ASSERT_TRUE(NS_WAZDT::FindChangeDef(M_SOLO, true, &d));
    const int p22[3] = {22, -1, -1}, p20[3] = {20, -1, -1}, none[3] = {-1, 0, -1}, stranger[3] = {40, -1, -1};
    EXPECT_EQ(NS_WAZDT::GetChangeWazIDOfReferPlayerCore(d, p22), M_SOLO);  // 22 owns the base move too
    EXPECT_EQ(NS_WAZDT::GetChangeWazIDOfReferPlayerCore(d, p20), M_SOLO);
    EXPECT_EQ(NS_WAZDT::GetChangeWazIDOfReferPlayerCore(d, none), M_SOLO);
    EXPECT_EQ(NS_WAZDT::GetChangeWazIDOfReferPlayerCore(d, stranger), M_SOLO);
    def(M_SOLO, 1, {20}, {});
    EXPECT_EQ(NS_WAZDT::GetChangeWazIDOfReferPlayerCore(d, p22), M_SOLO_B);
}

TEST_F(WazChange, BrokenTablesLeaveMovesAsTheyAre) {
    // A set number at or past the set count fails its condition; rule and offset numbers outside
    // their tables are passed over; a list running off the pool ends there.
    std::vector<DcSection> s{sec({M_SOLO, 0, 1, 2, 99, 3}, 6), sec({0, 0, 1000}, 3),
                             sec({0, 0, 0, 0, 0, M_SOLO_B, 8, 0, 0, 0, M_SOLO_C, 0, 0, 0, 0}, 3), sec({0, 1, 22, 0}, 4),
                             sec({0, 0}, 2)};
    install(&s);
    EXPECT_EQ(change(M_SOLO, 22), M_SOLO_C);
    int ids[8], n = 0;
    NS_WAZDT::GetComposeWazID(n, ids, 8, M_SOLO);
    EXPECT_EQ(n, 3);
    // An empty table changes nothing.
    std::vector<DcSection> e{sec({}, 0), sec({}, 0), sec({}, 0), sec({}, 0), sec({}, 0)};
    install(&e);
    EXPECT_EQ(change(M_SOLO, 22), M_SOLO);
    NS_WAZDT::ReleaseWazChangeData();
    EXPECT_EQ(change(M_SOLO, 22), M_SOLO);
}

}  // namespace
