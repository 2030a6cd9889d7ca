// The match rules' board positions against the match setting's values, the remembered record's
// bytes, and the stadium list with its random entry.
#include <gtest/gtest.h>

#include <cstring>

#include "app/savedata.h"
#include "match/MatchSetting.h"
#include "scene/GameSetting.h"

namespace {

TEST(GameSettingRules, PositionsAndValues) {
    const struct {
        int row, value, pos;
        bool back;  // the position writes the value again
    } cases[] = {
        {GS_ROW_LEVEL, -1, 0, true},  {GS_ROW_LEVEL, 0, 1, true},  {GS_ROW_LEVEL, 1, 2, true},
        {GS_ROW_LEVEL, -2, 0, false}, {GS_ROW_LEVEL, 2, 2, false}, {GS_ROW_HALF, 2, 0, true},
        {GS_ROW_HALF, 1, 1, true},    {GS_ROW_HALF, 0, 2, true},   {GS_ROW_HALF, 7, 2, false},
        {GS_ROW_EXTEND, 1, 0, true},  {GS_ROW_EXTEND, 0, 1, true}, {GS_ROW_PK, 1, 0, true},
        {GS_ROW_PK, 0, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameSetting_RuleToPos(c.row, c.value), c.pos) << c.row << " " << c.value;
        if (c.back) EXPECT_EQ(GameSetting_PosToRule(c.row, c.pos), c.value) << c.row << " " << c.pos;
    }
    // A level of -2 or +2 from another mode is written back as -1 or +1.
    EXPECT_EQ(GameSetting_PosToRule(GS_ROW_LEVEL, GameSetting_RuleToPos(GS_ROW_LEVEL, -2)), -1);
    EXPECT_EQ(GameSetting_PosToRule(GS_ROW_LEVEL, GameSetting_RuleToPos(GS_ROW_LEVEL, 2)), 1);
}

TEST(GameSettingRules, RememberedRecordBytes) {
    const struct {
        int pos[GS_ROWS];
        s8 commentary;
        u8 bytes[6];
    } cases[] = {
        // level, half, extra time, shoot-out
        {{0, 0, 0, 0}, 1, {0x00, 0x03, 0x02, 0xFF, 0x01, 0x00}},
        {{2, 2, 1, 1}, 0, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00}},
        {{1, 1, 1, 0}, 0, {0x00, 0x02, 0x01, 0x00, 0x00, 0x00}},
        {{1, 1, 0, 1}, -1, {0x00, 0x01, 0x01, 0x00, 0xFF, 0x00}},
    };
    for (const auto& c : cases) {
        SAVEDATA_RULE r;
        std::memset(&r, 0xAA, sizeof r);
        GameSetting_MakeRule(c.pos, c.commentary, &r);
        u8 got[6];
        std::memcpy(got, &r, sizeof got);
        for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], c.bytes[i]) << "byte " << i << " of case " << &c - cases;
    }
}

TEST(GameSettingStadiums, ListAndRandomEntry) {
    GS_STADIUM_ENTRY e[GS_STADIUM_LIST];
    // Rows 1, 2 and 14 unlocked: the random entry, then list order 14, 1, 2.
    const u32 mask = (1u << 1) | (1u << 2) | (1u << 14);
    ASSERT_EQ(GameSetting_MakeStadiumList(mask, e), 4);
    const int rows[] = {GS_STADIUM_RANDOM, 14, 1, 2}, pictures[] = {49, 27, 28, 33};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(e[i].row, rows[i]) << i;
        EXPECT_EQ(e[i].picture, pictures[i]) << i;
    }
    EXPECT_EQ(GameSetting_MakeStadiumList(0xFFFFFFFFu, e), GS_STADIUM_LIST);
    // The random entry follows the frame counter over the unlocked rows in list order.
    const struct {
        s32 frame;
        int row;
    } draws[] = {{0, 14}, {1, 1}, {2, 2}, {3, 14}, {302, 2}};
    for (const auto& d : draws) EXPECT_EQ(GameSetting_ChooseStadium(GS_STADIUM_RANDOM, mask, d.frame, 1), d.row) << d.frame;
    EXPECT_EQ(GameSetting_ChooseStadium(6, mask, 5, 1), 6);
    // Nothing unlocked: side 0's home ground, not a division by zero.
    EXPECT_EQ(GameSetting_ChooseStadium(GS_STADIUM_RANDOM, 0, 7, 3), MatchSetting_GetTeamToStadium(3));
    // A shift past the mask's width selects nothing.
    EXPECT_EQ(GameSetting_MakeStadiumList(0, e), 1);
}

}  // namespace
