// Character placement with placement tables of the test's own: the choice of the position set,
// the strict and relaxed passes, pairs, the special training's places, what a slot's character does
// and the players' placed flags.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "clubroom/clubroom.h"
#include "clubroom/tests/room_program.h"
#include "library/klv_calc.h"
#include "platform/endian.h"

namespace {

using EM = ClubroomEventManager;

struct Tables {
    std::vector<stRoomCharPos> pos;
    std::vector<stRoomIdx> posIdx = std::vector<stRoomIdx>(EM::POSSET_NUM);
    std::vector<stRoomCharAct> act;
    std::vector<stRoomIdx> actIdx = std::vector<stRoomIdx>(EM::CHARKIND_NUM);
    std::vector<stRoomTokkunPos> tokkun = std::vector<stRoomTokkunPos>(4 * EM::TOKKUN_TYPES);
    std::vector<be<s32>> pairs;
    std::vector<be<s32>> param = std::vector<be<s32>>(EM::ROOMPARAM_NUM, be<s32>(0));
    std::vector<stRoomAction> actions = std::vector<stRoomAction>(8);

    // order, chance, type, node, facing, partner node, partner facing, scripts
    void place(std::initializer_list<s32> w) {
        stRoomCharPos p;
        s32 v[9] = {0, -1, 0, 0, 0, -1, 0, -1, -1};
        int k = 0;
        for (s32 x : w) v[k++] = x;
        be<s32>* out = reinterpret_cast<be<s32>*>(&p);
        for (int i = 0; i < 9; i++) out[i] = v[i];
        pos.push_back(p);
    }
    // who, type, then the three variants' (three actions, selector)
    void choice(std::initializer_list<s32> w) {
        stRoomCharAct a;
        be<s32>* out = reinterpret_cast<be<s32>*>(&a);
        for (int i = 0; i < 14; i++) out[i] = -1;
        int k = 0;
        for (s32 x : w) out[k++] = x;
        act.push_back(a);
    }
    void install(int set = 0) {
        for (stRoomIdx& i : posIdx) i.first = 0, i.count = 0;
        posIdx[size_t(set)].count = s32(pos.size());
        auto put = clubroomtest::putTable;
        put(EM::TBL_ACT, actions.data(), actions.size());
        put(EM::TBL_CHARPOS, pos.data(), pos.size());
        put(EM::TBL_CHARPOS_IDX, posIdx.data(), posIdx.size());
        put(EM::TBL_CHARACT, act.data(), act.size());
        put(EM::TBL_CHARACT_IDX, actIdx.data(), actIdx.size());
        put(EM::TBL_TOKKUNPOS, tokkun.data(), tokkun.size());
        put(EM::TBL_PAIRCHAR, pairs.data(), pairs.size() / 5);
        put(EM::TBL_ROOMPARAM, param.data(), param.size());
    }
};

class Placement : public testing::Test {
protected:
    Tables t;
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        EM::initialize();
    }
    void TearDown() override { EM::releaseResData(); }
    // Members with these ids in slots 0, 1, ...
    static void team(std::initializer_list<u32> ids) {
        int m = 0;
        for (u32 id : ids) g_Savedata_Usr.team.member[m++].player = id;
    }
    static EM::Slot slot(int s) { return *EM::getPossetSlot(s); }
};

TEST_F(Placement, TheSetFollowsTheEventFlags) {
    t.install();
    struct Case {
        int flags, map, room, lo, hi;
    } const cases[] = {
        {0x01 | 0x04, 0, 0, 3, 3},  {0x40, 0, 0, 9, 9},   {0x40, 0, 1, 19, 19}, {0x02, 1, 0, 24, 24},
        {0x10, 1, 0, 20, 22},       {0x00, 0, 2, 0, 2},   {0x00, 0, 1, 10, 12}, {0x08 | 0x20, 0, 1, 16, 16},
    };
    for (const Case& c : cases)
        for (u32 seed = 1; seed <= 12; seed++) {
            klvRndInit(seed);
            EM::initEventFlag();
            EM::setEventFlag(c.flags);
            const int set = EM::makePossetNo(c.map, c.room);
            EXPECT_TRUE(set >= c.lo && set <= c.hi) << c.flags << " " << c.map << " " << c.room << ": " << set;
        }
    EXPECT_TRUE(EM::isUseEventItem(13));
    EXPECT_FALSE(EM::isUseEventItem(5));
    EXPECT_STREQ(EM::getChpossetName(27), "");
}

TEST_F(Placement, ChancesDecideTheStrictPassOnly) {
    // a chance-0 place is never ordered; the chance-50 one is tried first, the sure one next
    t.place({0, 0, 0, 1});
    t.place({1, 50, 0, 2});
    t.place({2, -1, 0, 3});
    t.install();
    team({1});
    int skipped = 0;
    for (u32 seed = 1; seed <= 40; seed++) {
        klvRndInit(seed);
        klvRndi(0, 0);  // the two orderings
        klvRndi(0, 0);
        const bool fails = klvRndi(0, 99) >= 50;
        klvRndInit(seed);
        EM::makePossetData(0, false);
        EXPECT_EQ(slot(0).pos, fails ? 2 : 1) << seed;
        skipped += fails ? 1 : 0;
    }
    EXPECT_GT(skipped, 0);
    EXPECT_LT(skipped, 40);
    // alone, the chance-50 place is filled by a relaxed pass when the strict one skips it
    t.pos.erase(t.pos.begin() + 2);
    t.install();
    for (u32 seed = 1; seed <= 20; seed++) {
        klvRndInit(seed);
        EM::makePossetData(0, false);
        EXPECT_EQ(slot(0).pos, 1) << seed;
    }
}

TEST_F(Placement, RelaxedPassesAndPairs) {
    // type 33 with a strict threshold nobody meets: the relaxed pass takes a score of 0 or below only
    t.param[86] = -100;
    t.param[87] = 1;
    t.place({0, -1, 33, 4});
    t.install();
    team({1, 2});
    EM::setEventPlayerParam(0, 0, 5);
    klvRndInit(3);
    EM::makePossetData(0, false);
    EXPECT_EQ(slot(1).pos, 0) << "score 0";
    EXPECT_EQ(slot(0).pos, -1) << "score 5 stays unplaced: the placement ends";

    // a friend pair shares a place; with one candidate left the pair place is skipped
    t.param[86] = 0;
    t.pos.clear();
    t.place({0, -1, 27, 5, 10, 6, 190, 3, 4});
    t.place({1, -1, 0, 7});
    t.place({2, -1, 0, 8});
    t.pairs = {be<s32>(2), be<s32>(1), be<s32>(-1), be<s32>(-1), be<s32>(-1)};
    t.install();
    for (u32 seed = 1; seed <= 10; seed++) {
        klvRndInit(seed);
        EM::makePossetData(0, false);
        EXPECT_EQ(slot(0).pos, 0);
        EXPECT_EQ(slot(1).pos, 0);
        EXPECT_EQ(slot(0).partner, 1);
        EXPECT_EQ(slot(1).partner, 0);
        EXPECT_EQ(slot(0).mode + slot(1).mode, 1) << "one first, one second";
    }
    team({1, 0});
    g_Savedata_Usr.team.member[1].player = 0u;
    klvRndInit(1);
    EM::makePossetData(0, false);
    EXPECT_EQ(slot(0).pos, 1) << "a lone candidate goes past the pair's place";
}

TEST_F(Placement, SpecialTrainingReservesItsFourNodes) {
    for (int k = 0; k < 4; k++) t.tokkun[size_t(16 + k)].node = 10 + k;
    t.place({0, -1, 0, 10});
    t.place({0, -1, 0, 11});
    t.place({1, -1, 0, 20});
    t.install();
    team({1});
    EM::setTokkunType(4);
    klvRndInit(5);
    EM::makePossetData(0, false);
    EXPECT_EQ(slot(0).pos, 2) << "the training's nodes are taken even without participants";
    // a participant stands at his training place
    EM::setTokkunPlayerID(2, 1);
    EM::makePossetData(0, false);
    EXPECT_EQ(slot(0).pos, 18);
    EXPECT_EQ(slot(0).mode, 2);
}

TEST_F(Placement, WhatASlotDoesThere) {
    t.place({100, -1, 27, 30, 45, 31, 90, 2, 3});  // the coach's place, a paired type
    t.place({0, -1, 5, 40, 135, -1, 0, 6, 7});
    t.actIdx[0] = t.actIdx[1] = {0, 2};
    t.actIdx[2] = {2, 1};
    t.choice({-1, 5, 4, -1, -1, 11, 5, -1, -1, 12, 6, -1, -1, 13});
    t.choice({0, 9, 1, -1, -1, 0});
    t.choice({-1, 27, 3, -1, -1, 21});
    t.install();
    team({1, 2});
    g_Savedata_Usr.team.coach = 201;
    klvRndInit(2);
    EM::makePossetData(0, false);
    ASSERT_EQ(slot(16).pos, 0);
    int action, node, facing, selector, script;
    EM::settingCharPossetData(16, 1, &action, &node, &facing, &selector, &script);
    EXPECT_EQ(action, 3);
    EXPECT_EQ(node, 30);
    EXPECT_EQ(facing, 45);
    EXPECT_EQ(script, 2) << "the first of a pair keeps word 7 whatever the variant";
    // a member at the type-5 place: the mood picks the variant, the action variant the script
    const int at = slot(0).pos == 1 ? 0 : 1;
    ASSERT_EQ(slot(at).pos, 1);
    Savedata_getPlayerData(at + 1)->flag = 0x2;  // mood 2
    EM::settingCharPossetData(at, 1, &action, &node, &facing, &selector, &script);
    EXPECT_EQ(action, 6);
    EXPECT_EQ(selector, 13);
    EXPECT_EQ(node, 40);
    EXPECT_EQ(script, 7);
    // no choice for the place's type: no action and no script
    t.pos[1].type = 8;
    EM::settingCharPossetData(at, 0, &action, &node, &facing, &selector, &script);
    EXPECT_EQ(action, -1);
    EXPECT_EQ(script, -1);
    // afterwards every member is marked placed and no longer awakened
    Savedata_getPlayerData(1)->flag = 0x8;
    EM::resetPossetPlayerFlag();
    for (int id : {1, 2}) EXPECT_EQ(Savedata_getPlayerData(id)->flag.get() & 0xC, 0x4u) << id;
    int name = 0, partner = 0;
    EXPECT_EQ(EM::getPosActNameMsg(at, &name, &partner), 1);
    EXPECT_EQ(partner, -1);
    EXPECT_EQ(EM::getPosActNameMsg(5, &name, &partner), 0) << "an empty slot";
}

TEST_F(Placement, MeetingAndNewcomers) {
    t.param[65] = 10;
    t.param[66] = -10;
    t.param[67] = 10;
    t.param[68] = -20;
    t.param[97] = 2;
    for (int k = 69; k <= 83; k += 2) t.param[k] = 1000;  // nothing else counts
    t.install();
    team({1, 2});
    for (int id : {1, 2}) Savedata_getPlayerData(id)->flag = 0x4;
    EM::keepSaveData();
    struct Case {
        int result, flag;
    } const cases[] = {{1, 0x04}, {-1, 0x08}, {0, 0}};
    for (const Case& c : cases) {
        EM::initEventFlag();
        EM::setEventTeamParam(EVE_TEAM_RESULT, c.result);
        EM::checkSpecialPossetFromParam();
        EXPECT_EQ(EM::isEventFlag(0x04 | 0x08 | 0x40) ? int(EM::s_evtmgr.flags) : 0, c.flag) << c.result;
    }
    // a member never placed, or enough new members, make the special arrangement
    EM::initEventFlag();
    team({1, 3});
    EM::checkSpecialPossetFromParam();
    EXPECT_TRUE(EM::isEventFlag(0x40)) << "3 was never placed";
    EM::initEventFlag();
    Savedata_getPlayerData(3)->flag = 0x4;
    team({4, 3});
    Savedata_getPlayerData(4)->flag = 0x4;
    EM::checkSpecialPossetFromParam();
    EXPECT_TRUE(EM::isEventFlag(0x40)) << "two members new since the room opened";
}

}  // namespace
