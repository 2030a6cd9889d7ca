// The club room's event manager: the room labels and start-up state, event flags and parameters,
// the away-training clocks, the team data builders and the event data container's check.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/file.h"
#include "app/savedata.h"
#include "app/tests/disc_files.h"
#include "clubroom/clubroom.h"
#include "match/MatchSetting.h"
#include "platform/endian.h"
#include "tools/lib/container.h"

namespace {

using EM = ClubroomEventManager;

constexpr OSTime kSec = OS_TIMER_CLOCK;
// The manager's time while a test runs. It moves only when a test changes it, so the remaining
// times can be compared exactly.
OSTime g_now;
OSTime test_clock() { return g_now; }

class EventManager : public testing::Test {
protected:
    void SetUp() override {
        EM::initialize();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        EM::s_clock = test_clock;
        g_now = OSSecondsToTicks(OSTime(86400) * 400);
    }
    void TearDown() override {
        // s_clock is static and outlives the fixture, so the real clock has to be put back here.
        EM::s_clock = OSGetTime;
        EM::initialize();
    }
    // Room parameters with the away-training limits, installed as the event data's table 11.
    std::vector<be<s32>> params = std::vector<be<s32>>(EM::ROOMPARAM_NUM);
    void installParams() {
        // The table points straight at the storage of params. Values may still change after this,
        // but the vector must not be resized, and the pointer is good only while the fixture
        // lives.
        EM::s_evtmgr.table[EM::TBL_ROOMPARAM] = reinterpret_cast<const u8*>(params.data());
        EM::s_evtmgr.count[EM::TBL_ROOMPARAM] = EM::ROOMPARAM_NUM;
    }
    static int rest(int slot, int* m) {
        int h = -1;
        EM::getSyugyoRestTime(&g_Savedata_Usr.syugyo[slot], &h, m);
        return h;
    }
};

TEST_F(EventManager, RoomLabelsAndTheSavesRoomWordsNormalised) {
    // The label is the season, plus 4 unless the type is 1: type 0 with season 3 gives 7, type 1
    // with season 2 gives 2. Other types count as 0, so 5 with season 1 gives 5, and an
    // out-of-range season counts as 0, so type 1 with season 9 gives 0.
    struct Case {
        u32 type, season;
        int label;
    } const cases[] = {{1, 2, 2}, {0, 3, 7}, {0, 1, 5}, {5, 1, 5}, {1, 9, 0}, {0xFFFFFFFF, 0xFFFFFFFF, 4}};
    for (const Case& c : cases) {
        g_Savedata_Usr.w228 = c.type;
        g_Savedata_Usr.w22c = c.season;
        EXPECT_EQ(EM::getMapLabel(), c.label) << c.type << "," << c.season;
    }
    // The switch gives 1 only when the word is 0. A stray 5 therefore becomes 0, although
    // getMapLabel already reads it as type 0.
    for (u32 from : {0u, 1u, 5u}) {
        g_Savedata_Usr.w228 = from;
        EM::changeRoomType();
        EXPECT_EQ(g_Savedata_Usr.w228.get(), from == 0 ? 1u : 0u) << from;
    }
    EXPECT_EQ(EM::getBstStartUpMode(), BST_STARTUP_NONE);
    EM::setStartMapType(1);
    EM::setBstStartUpMode(BST_STARTUP_3);
    EXPECT_EQ(EM::getStartMapType(), 1);
    EM::resetStartMapType();
    EM::resetBstStartUpMode();
    EXPECT_EQ(EM::getStartMapType(), 0);
    EXPECT_EQ(EM::getBstStartUpMode(), BST_STARTUP_NONE);
}

TEST_F(EventManager, FlagsAreSixteenBitsAndParametersCountOnlyInTheRoomsMatches) {
    // Bits above the low sixteen are dropped, so 0x10000 leaves no flag set. 0x41 then sets two
    // bits: 0x40, which resetPossetParam clears along with the training type and the goals, and
    // 0x1, which stays until resetEventParamAll.
    EM::setEventFlag(0x10000);
    EXPECT_FALSE(EM::isEventFlag(0xFFFF));
    EM::setEventFlag(0x41);
    EM::setTokkunType(3);
    EM::setEventTeamParam(EVE_TEAM_GOALS, 4);
    EM::resetPossetParam();
    EXPECT_TRUE(EM::isEventFlag(0x1)) << "only the special placement's bit goes";
    EXPECT_FALSE(EM::isEventFlag(0x40));
    EXPECT_EQ(EM::getTokkunType(), -1);
    EXPECT_EQ(EM::getEventTeamParam(EVE_TEAM_GOALS), 0);
    EM::resetEventParamAll();
    EXPECT_FALSE(EM::isEventFlag(0xFFFF));

    g_Savedata_Usr.team.member[2].player = 40;
    g_Savedata_Usr.team.member[9].player = 40;
    // match_setting is global, so the mode is kept here and put back after the loop.
    const s16 mode = match_setting.game_mode;
    for (int m : {0, 3, 4, 5, 6, 7}) {
        EM::initEventPlayerParam();
        match_setting.game_mode = s16(m);
        EM::addEventPlayerParamFromID(40, 2);
        EM::addEventPlayerParamFromID(41, 2);  // not in the team
        const bool counts = m == 4 || m == 5 || m == 7;
        EXPECT_EQ(EM::getEventPlayerParam(2, 2), counts ? 1 : 0) << m;
        EXPECT_EQ(EM::getEventPlayerParam(9, 2), 0) << "the first member with the id only";
    }
    match_setting.game_mode = mode;

    EM::setTrophyClass(3, 0);
    EXPECT_EQ(EM::getTrophyClass(3), 0);
    EM::setTrophyClass(3, -1);
    EXPECT_EQ(EM::getTrophyClass(3), -1);
}

// The rest of a journey is measured from the last clock check: it stands still until the next
// update, shows 99:59 beyond 5,998 minutes and rounds a started minute up.
TEST_F(EventManager, AwayTrainingRestTimes) {
    // 4 days 23:59:30 is over 7,199 minutes and shows as 99:59. An hour and a second has started
    // its 61st minute, 1:01. 1:59:01 rounds up to a full 2:00, while exactly 90 minutes stays
    // 1:30.
    struct Case {
        OSTime left;
        int h, m;
    } const cases[] = {
        {(4 * 86400 + 23 * 3600 + 59 * 60 + 30) * kSec, 99, 59},
        {(3600 + 1) * kSec, 1, 1},
        {(3600 + 59 * 60 + 1) * kSec, 2, 0},
        {90 * 60 * kSec, 1, 30},
        {40 * 86400 * kSec, 99, 59},
    };
    for (const Case& c : cases) {
        EM::setSyugyo(0, 0, 0);
        // the end as set through the calendar, moved to the case's rest
        put_be32(g_Savedata_Usr.syugyo[0].endTime, u32(u64(g_now + c.left) >> 32));
        put_be32(g_Savedata_Usr.syugyo[0].endTime + 4, u32(u64(g_now + c.left)));
        int m = -1;
        EXPECT_EQ(rest(0, &m), c.h) << c.left / kSec;
        EXPECT_EQ(m, c.m) << c.left / kSec;
    }
    // A one-hour journey: after 30 minutes the update brings the rest to 0:30, and 31 minutes more
    // take the clock past the end.
    EM::setSyugyo(1, 1, 0);
    g_now += 30 * 60 * kSec;
    int m = 0;
    EXPECT_EQ(rest(1, &m), 1) << "unchanged until the update";
    EM::updateSyugyoState();
    EXPECT_EQ(rest(1, &m), 0);
    EXPECT_EQ(m, 30);
    g_now += 31 * 60 * kSec;
    EM::updateSyugyoState();
    EXPECT_EQ(g_Savedata_Usr.syugyo[1].state.get(), 2) << "back, not collected";
    EXPECT_TRUE(EM::isSyugyoLeaveState(2));
    EM::resetSyugyo(1);
    EXPECT_EQ(g_Savedata_Usr.syugyo[1].state.get(), 0);

    EM::setSyugyo(2, 48, 0);
    g_now = -1;
    EM::updateSyugyoState();
    EXPECT_EQ(g_Savedata_Usr.syugyo[2].state.get(), 2) << "a negative clock ends the journey";
    EM::setSyugyo(7, 1, 0);  // ignored
    g_Savedata_Usr.syugyo[4].state = 9;
    EM::updateSyugyoState();
    EXPECT_EQ(g_Savedata_Usr.syugyo[4].state.get(), 0);
}

TEST_F(EventManager, AClockSetBackCannotStretchAJourney) {
    EM::setSyugyo(0, 1, 30);
    EM::correctSyugyoDisableTime();  // no event data: nothing
    // The limit is written as hours and minutes in decimal digits: 130 stands for 1:30, which is
    // 90 minutes.
    params[108] = 130;
    installParams();
    // Left alone, the journey would now have 6:30 to go, the five hours on top of its 1:30. The
    // update after the correction refreshes the clock check that rest() measures from.
    g_now -= 5 * 3600 * kSec;  // the console's clock set back five hours
    EM::correctSyugyoDisableTime();
    EM::updateSyugyoState();
    int m = 0;
    const int h = rest(0, &m);
    EXPECT_EQ(h * 60 + m, 90) << "at most the slot's 1:30";
}

TEST_F(EventManager, BonusCountsStopAtTheirLimitAndIgnoreBadSlots) {
    g_Savedata_Usr.syugyo[0].bonus[0] = 32767;
    EM::addSyugyoExpBonusCount(0, 0);
    EXPECT_EQ(g_Savedata_Usr.syugyo[0].bonus[0].get(), 32767);
    EM::addSyugyoExpBonusCount(0, 1);
    EXPECT_EQ(g_Savedata_Usr.syugyo[0].bonus[1].get(), 1);
    EM::addSyugyoExpBonusCount(5, 0);
    EM::addSyugyoExpBonusCount(0, 2);
    EXPECT_EQ(g_Savedata_Usr.syugyo[0].bonus[1].get(), 1);
}

// Puts the ids into the members from the front, 0 meaning an empty place, and numbers them by
// place from 100, so that a moved member shows where it came from. The list may hold at most
// sixteen ids.
SV_TEAM_INFO team_of(std::initializer_list<u32> ids) {
    SV_TEAM_INFO t{};
    int k = 0;
    for (u32 id : ids) {
        t.member[k].player = id;
        t.member[k].number = s32(100 + k);
        k++;
    }
    return t;
}

TEST_F(EventManager, FillSpacePacksTheMembers) {
    SV_TEAM_INFO t = team_of({0, 7, 0, 9});
    EXPECT_EQ(EM::FillSpaceTeamData(&t), 2);
    EXPECT_EQ(t.member[0].player.get(), 7u);
    EXPECT_EQ(t.member[0].number.get(), 101) << "the whole member moves";
    EXPECT_EQ(t.member[1].player.get(), 9u);
    EXPECT_EQ(t.member[2].player.get(), 0u);
    EXPECT_EQ(t.member[3].number.get(), 0) << "its old place is cleared";
    EXPECT_EQ(EM::FillSpaceTeamData(nullptr), 0);
    SV_TEAM_INFO full = team_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(EM::FillSpaceTeamData(&full), 16);
}

// An initial team entry as the container holds it (hand-written words: header, then per member id,
// plain back number, member word, flags).
TEST_F(EventManager, InitialTeamPutsTheFlaggedMemberFirstAndTheLastFiveOnTheBench) {
    stRoomInitTeamMember src{};
    // Three header words (formation, coach, manager), then sixteen members of four words, written
    // big-endian as in the container. Id 16 is the first with flag 0x1 and id 23 the second;
    // member 6 is empty.
    const s32 words[3 + 16 * 4] = {
        5, 201, 198,
        11, 1, 0, 0,  12, 2, 3, 0x10,  13, 3, 4, 0,  14, 4, 5, 0x200,  15, 5, 6, 0,  16, 6, 7, 0x1,
        0, 0, 0, 0,  17, 7, 8, 0,  18, 8, 9, 0,  19, 9, 10, 0,  20, 10, 11, 0,  21, 11, 12, 0,
        22, 12, 13, 0,  23, 13, 14, 0x1,  24, 14, 15, 0,  0, 0, 0, 0};
    for (int k = 0; k < int(std::size(words)); k++) put_be32(reinterpret_cast<u8*>(&src) + 4 * k, u32(words[k]));
    SV_TEAM_INFO t;
    // Filled with 0xAA so that a field the builder fails to write shows up, such as the number of
    // the empty last member.
    std::memset(&t, 0xAA, sizeof t);
    EM::initTeamInfoFromData(&t, &src);
    EXPECT_EQ(t.head0.get(), 0);
    EXPECT_EQ(t.emblem.get(), 14);
    EXPECT_EQ(t.formation.get(), 5);
    EXPECT_EQ(t.coach.get(), 201);
    EXPECT_EQ(t.manager.get(), 198);
    // member 5 (id 16) first, 0-4 one down, the gap at 6 closed
    const u32 order[16] = {16, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 0, 0};
    for (int m = 0; m < 16; m++) EXPECT_EQ(t.member[m].player.get(), order[m]) << m;
    // The entry's flag bits are translated: 0x1 becomes 0x8 and 0x200 becomes 0x2000, while 0x10
    // keeps its value. In the result 0x1 marks the bench, which members 11 to 15 get by their
    // place, even the empty ones.
    EXPECT_EQ(t.member[0].flags.get() & 0x8, 0x8);
    EXPECT_EQ(t.member[1].flags.get(), 0x2) << "member word 0: flag 2";
    EXPECT_EQ(t.member[2].flags.get(), 0x10);
    EXPECT_EQ(t.member[4].flags.get(), 0x2000);
    EXPECT_EQ(t.member[12].flags.get(), 0x8 | 0x1) << "the second flagged member stays";
    for (int m = 11; m < 16; m++) EXPECT_TRUE(t.member[m].flags.get() & 0x1) << m;
    EXPECT_EQ(t.member[3].body.get(), 14);
    EXPECT_EQ(t.member[3].position.get(), 4);
    EXPECT_EQ(t.member[15].number.get(), 0);
}

// ---- The container ----

// Script 0 made of these words.
void script(std::vector<DcSection>& s, std::initializer_list<int> words) {
    // Each value takes two bytes, high byte first, and the index entry in section 7 holds the
    // length in bytes, so six values give 12.
    s[6].count = u32(words.size());
    s[6].data.clear();
    for (int w : words) s[6].data.push_back(u8(u32(w) >> 8)), s[6].data.push_back(u8(w));
    put_be32(&s[7].data[4], u32(2 * words.size()));
}

// A container of the twelve tables with the least counts, and `patch` applied to it.
std::vector<u8> event_container(void (*patch)(std::vector<DcSection>&) = nullptr) {
    // Bytes per record and number of records for each section. The data starts as zeros, and the
    // lines below fill in the fields that need another value.
    const u32 size[12] = {64, 56, 8, 36, 8, 24, 2, 8, 20, 448, 268, 4};
    const u32 count[12] = {2, 1, 4, 27, 27, 36, 4, 1, 0, 11, 1, 140};
    std::vector<DcSection> s(12);
    for (int k = 0; k < 12; k++) {
        s[k].count = count[k];
        s[k].data.assign(size[k] * count[k], 0);
    }
    // action 0 goes on to action 1; character kinds span record 0; each set one place
    put_be32(&s[0].data[4], 1);
    for (int k = 0; k < 4; k++) put_be32(&s[2].data[8 * k + 4], 1);
    // A section 3 record has its node at byte 12 and its script at byte 28, where -1 means no
    // script. A section 4 record is a first place and a length, here the single place k.
    for (int k = 0; k < 27; k++) {
        put_be32(&s[3].data[36 * k + 12], u32(k));  // node k
        put_be32(&s[3].data[36 * k + 28], u32(-1));
        put_be32(&s[3].data[36 * k + 32], u32(-1));
        put_be32(&s[4].data[8 * k], u32(k));
        put_be32(&s[4].data[8 * k + 4], 1);
    }
    put_be32(&s[7].data[4], 8);  // script 0: four values
    put_be32(&s[10].data[12], 9);
    put_be32(&s[11].data[4 * 108], 130);
    // The patch comes last, on top of otherwise valid data, so that a case fails for its own
    // change and nothing else.
    if (patch) patch(s);
    std::string err;
    return dcBuild(s, &err);
}

class EventData : public testing::Test {
protected:
    static void SetUpTestSuite() { disctest::startFiles(0, 0); }
    void TearDown() override { EM::initialize(); }
    static u8* reloc(const std::vector<u8>& b) {
        // DCReloc works on the block in place, so it gets an aligned copy and the built bytes stay
        // unchanged. It has to run before the check.
        u8* blk = static_cast<u8*>(MEMAlloc(u32(b.size()), 16, MEMAREA_GWORK, 0));
        std::memcpy(blk, b.data(), b.size());
        DCReloc(blk, u32(b.size()), 40089);
        return blk;
    }
    static void check(const std::vector<u8>& b) { ClubroomEventData_Check(reloc(b), u32(b.size())); }
};

TEST_F(EventData, BrokenReferencesStopTheGameNamingTheContainer) {
    // The unpatched container must pass first; otherwise a death below could come from the base
    // data.
    check(event_container());
    // The limits come from the base container. With two actions, id 2 is one too far; set 26 with
    // two places would need place 27 when the last is 26; and a script of 10 bytes exceeds the 8
    // that are there.
    struct Case {
        const char* what;
        void (*patch)(std::vector<DcSection>&);
        const char* msg;
    } const cases[] = {
        {"next action past the table", [](std::vector<DcSection>& s) { put_be32(&s[0].data[4], 2); }, "action id"},
        {"a held item kind 11", [](std::vector<DcSection>& s) { put_be32(&s[0].data[56], 11); }, "held item"},
        {"node 100", [](std::vector<DcSection>& s) { put_be32(&s[3].data[12], 100); }, "node"},
        {"a script past the index", [](std::vector<DcSection>& s) { put_be32(&s[3].data[28], 1); }, "script"},
        {"a set past the places", [](std::vector<DcSection>& s) { put_be32(&s[4].data[8 * 26 + 4], 2); }, "set"},
        {"a script past the data", [](std::vector<DcSection>& s) { put_be32(&s[7].data[4], 10); }, "script outside"},
        {"26 sets", [](std::vector<DcSection>& s) { s[4].count = 26; }, "position sets"},
        {"139 parameters", [](std::vector<DcSection>& s) { s[11].count = 139; }, "room parameters"},
        {"a script waiting in action 2", [](std::vector<DcSection>& s) { script(s, {3, 2, 0, 0, -1, 0}); }, "action id"},
        {"a walk to node 100", [](std::vector<DcSection>& s) { script(s, {4, -1, 0, 5, 100, -1, -1, -1}); }, "node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The check runs in a child process, so the stop ends only that one and the loop goes on.
        // The second argument is a pattern to be found in its error output.
        EXPECT_DEATH(check(event_container(c.patch)), std::string("container=40089 ") + c.msg);
    }
}

TEST_F(EventData, TheDiscsEventDataLoadsAndItsTablesRead) {
    EM::loadResData();
    ASSERT_TRUE(EM::isResData());
    EXPECT_GE(EM::getTableCount(EM::TBL_INITTEAM), 1);
    EXPECT_EQ(EM::getRoomParam(108), 300);
    for (int set = 0; set < EM::POSSET_NUM; set++) EXPECT_GT(EM::getCharPosIdxTbl(set)->count.get(), 0) << set;
    EXPECT_EQ(EM::getActionCommandDataSize(1), 22) << "script 1: SET and LINK";
    EXPECT_EQ(EM::getActionCommandData(1) - EM::getActionCommandData(0), 20);
    EXPECT_EQ(EM::getTableCount(EM::TBL_ACT), EM::ACTION_MAX) << "every action id has its record";
    EM::releaseResData();
    // After the release the getters return null, so a pointer has to be fetched again after each
    // load.
    EXPECT_EQ(EM::getRoomParamTop(), nullptr);
    EXPECT_EQ(EM::getInitTeam(0), nullptr);
}

}  // namespace
