// The team menus' tables: the display order, the three tables sorted into it once, and the
// look-ups by index, team and back number.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui/MenuTpData.h"

namespace {

using T = MENU_TP_DATA;

// Both lists are compared whole, so a row that is lost, doubled or out of place after the sort
// shows up as a difference.
TEST(MenuTpData, InitializeSortsTheThreeTablesIntoTheDisplayOrderOnce) {
    T::Initialize();
    const std::vector<int> org = {14, 21, 22, 19, 20, 23, 15, 24, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 11, 17, 16, 12, 13, 18, 88, 89};
    const std::vector<int> uni = {14, 21, 43, 44, 22, 42, 19, 20, 23, 15, 24, 1,  2,  33, 3,  6,  26, 27, 5,  28, 29, 25, 7,  8,
                                  9,  10, 34, 32, 35, 30, 31, 11, 17, 16, 12, 13, 18, 41, 60, 59, 58, 86, 81, 82, 83, 84, 93, 94};
    std::vector<int> got;
    for (int i = 0; i < T::TEAM_ORG_NUM; i++) got.push_back(T::GetTeamOrgData(i)->team);
    EXPECT_EQ(got, org);
    got.clear();
    for (int i = 0; i < T::UNIFORM_NUM; i++) got.push_back(T::GetUniformData(i)->team);
    EXPECT_EQ(got, uni);
    // emblems: the display order less the teams without one
    std::vector<int> emb;
    // The expected emblem order is derived, not written out: the priority table is walked in order
    // and teams 88, 89, 102, 58 to 60, 81 to 86, 93 and 94 are left out.
    for (int i = 0; i < T::TEAM_PRIORITY_NUM; i++) {
        const int t = T::s_teamPriorityDataTbl[i];
        if (t != 88 && t != 89 && t != 102 && (t < 58 || t > 60) && (t < 81 || t > 86) && t != 93 && t != 94)
            emb.push_back(t);
    }
    got.clear();
    for (int i = 0; i < T::EMBLEM_NUM; i++) got.push_back(T::GetEmblemData(i)->emblem);
    EXPECT_EQ(got, emb);
    // a second call changes nothing
    std::vector<u8> before(reinterpret_cast<const u8*>(T::s_uniformDataTbl),
                           reinterpret_cast<const u8*>(T::s_uniformDataTbl) + sizeof T::s_uniformDataTbl);
    // Only the uniform table is compared, but byte for byte, so fields not read above must stay as
    // they were too.
    T::Initialize();
    EXPECT_EQ(std::memcmp(before.data(), T::s_uniformDataTbl, before.size()), 0);
    // Row 26 is the first past the 26 listed in org; a bad index at either end gives null.
    EXPECT_EQ(T::GetTeamOrgData(26), nullptr);
    EXPECT_EQ(T::GetUniformData(-1), nullptr);
    EXPECT_EQ(T::GetEmblemData(56), nullptr);
}

TEST(MenuTpData, LookUps) {
    T::Initialize();
    // A priority is a position in the display order counted from 0. Team 94 holds 68 and an
    // unlisted team gets 69, so it sorts behind team 94.
    EXPECT_EQ(T::GetTeamSortPriority(14), 0);
    EXPECT_EQ(T::GetTeamSortPriority(94), 68);
    EXPECT_EQ(T::GetTeamSortPriority(38), 69) << "unlisted";
    EXPECT_EQ(T::GetTeamOrgEmblemID(T::GetTeamOrgData(24)), -1) << "team 88";
    EXPECT_EQ(T::GetTeamOrgData(13)->team, 5);
    EXPECT_EQ(T::GetTeamOrgEmblemID(T::GetTeamOrgData(13)), 5);
    EXPECT_TRUE(T::IsUniformNoPositionFromTeam(81));
    EXPECT_TRUE(T::IsUniformNoHomeAwayFromTeam(81));
    EXPECT_FALSE(T::IsUniformNoHomeAwayFromTeam(86));
    EXPECT_TRUE(T::IsUniformNoPositionFromTeam(86));
    EXPECT_FALSE(T::IsUniformNoPositionFromTeam(3));
    EXPECT_FALSE(T::IsUniformNoPositionFromTeam(200)) << "no uniform row";
    // Row 38 of the sorted uniforms is team 60, which bears the emblem of another team, 14.
    const T::UniformData* u60 = T::GetUniformData(38);
    ASSERT_EQ(u60->team, 60);
    EXPECT_EQ(T::GetUniformEmblemID(u60), 14);
    EXPECT_EQ(T::GetUniformEmblemID(T::GetUniformData(0)), 14) << "team 14 bears its own";
    const T::EmblemData* e = T::GetEmblemDataFromTeam(4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, 4182);
    EXPECT_EQ(T::GetEmblemDataFromTeam(88), nullptr);
    for (int i = 0; i < T::EMBLEM_NUM; i++) {
        const size_t n = std::strlen(T::GetEmblemData(i)->texture);
        EXPECT_TRUE(n >= 12 && n <= 23 && std::strncmp(T::GetEmblemData(i)->texture, "GDS_emb_", 8) == 0) << i;
    }
    struct Case {
        int code, shown;
    };
    // Codes 1, 30 and 78 show as themselves, while 96 to 99 stand for three-digit numbers, such as
    // 98 for 105. Each pair is checked in both directions.
    for (const Case& c : {Case{1, 1}, Case{30, 30}, Case{78, 78}, Case{98, 105}, Case{96, 273}, Case{97, 723}, Case{99, 728}}) {
        EXPECT_EQ(T::GetBackNumberOfNumberFromTNNumber(c.code), c.shown) << c.code;
        EXPECT_EQ(T::GetBackNumberOfTNNumberFromNumber(c.shown), c.code) << c.shown;
    }
    // 31 is no code. 97 is a code, shown as 723, but no shown number, so the reverse look-up
    // fails.
    EXPECT_EQ(T::GetBackNumberOfNumberFromTNNumber(31), -1);
    EXPECT_EQ(T::GetBackNumberOfTNNumberFromNumber(97), -1);
    EXPECT_EQ(T::GetBackNumberIdxFromTNNumber(97), 33);
    // Row 35 is past the end of the table; row 34 holds code 99.
    EXPECT_EQ(T::GetBackNumberOfNumber(35), -1);
    EXPECT_EQ(T::GetBackNumberOfTNNumber(34), 99);
    EXPECT_EQ(T::GetBackNumberOfNumber(31), 105);
}

}  // namespace
