// The training records in the save image: defaults from the game parameters, entering a score, the
// new-entry marks and the medal bytes, read back as the image's big-endian bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/savedata.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "training/tkSubCls.h"
#include "training/training.h"

namespace {

// Tests the record tables by writing through the game's own calls and then reading raw bytes of
// the global save image, so layout and byte order are checked along with the values. The fixture
// zeroes that image and points the global parameter table at a buffer of its own. Each test fills
// in parameters or scores, calls the record functions, and compares offsets, mark flags and medal
// bytes with literal numbers.
const u8* slot_bytes() { return reinterpret_cast<const u8*>(&g_Savedata_Usr); }
s32 be32_at(u32 off) {
    const u8* p = slot_bytes() + off;
    // Each byte is widened to u32 before shifting, since a byte of 0x80 or more promoted to int
    // would shift into the sign bit.
    return s32(u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]);
}
s16 be16_at(u32 off) {
    const u8* p = slot_bytes() + off;
    return s16(u16(p[0] << 8 | p[1]));
}
// A table is five 16-byte entries (80 bytes) and a game has four classes (320 bytes). Classes
// count from 1, games and entries from 0. Game 4, class 1, entry 0 is 0x67800 + 1280 = 0x67D00;
// ten games end at 0x68480, where the medal bytes start.
u32 entry_off(int g, int c, int k) { return 0x67800u + 320u * u32(g) + 80u * u32(c - 1) + 16u * u32(k); }

class Records : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        params.assign(1800 * 4, 0);
        app_wk.game_param = params.data();
        app_wk.game_param_num = 1800;
    }
    void TearDown() override {
        // The buffer dies with the fixture, so the global pointer must not outlive it.
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
    }
    void word(int n, u32 v) {
        // Most significant byte first: 0x00012345 is stored as 00 01 23 45.
        for (int b = 0; b < 4; b++) params[size_t(4 * n + b)] = u8(v >> (24 - 8 * b));
    }
    // A table of scores, written through the save's layout.
    void table(int g, int c, std::initializer_list<s32> scores) {
        int k = 0;
        for (s32 s : scores) trRecordTable(g, c)[k++].score = s;
    }
    std::vector<s32> scores(int g, int c) {
        std::vector<s32> v;
        // Read from the bytes, not through the struct, so an entry stored in the wrong byte order
        // would show up here.
        for (int k = 0; k < 5; k++) v.push_back(be32_at(entry_off(g, c, k)));
        return v;
    }
    std::vector<int> marks(int g, int c) {
        std::vector<int> v;
        for (int k = 0; k < 5; k++)
            if (Savedata_ChkFlag(3391 + 20 * g + 5 * (c - 1) + k)) v.push_back(k);
        return v;
    }
    std::vector<u8> params;
};

TEST_F(Records, DefaultsAreSevenWordsPerEntryWithASignedLowHalfScore) {
    // Entry (game 2, class 3, entry 4) is number 2*20 + 2*5 + 4 = 54: words 307 + 378 on.
    const int w = 307 + 7 * 54;
    word(w, 40000);  // read as its low 16 bits, signed
    for (int i = 1; i < 7; i++) word(w + i, u32(100 + i));
    word(307, 0x00012345);  // game 0, class 1, entry 0: 0x2345
    // This mark and the medal below are set before the defaults load, to show that loading them
    // leaves both alone.
    Savedata_SetFlag(3391, true);
    g_Savedata_Usr.tr_medal[0][0] = 0x5;
    training_score_init();
    EXPECT_EQ(be32_at(entry_off(2, 3, 4)), 40000 - 65536);
    // The score fills bytes 0 to 3, then words 1 to 6 shrink to 16 bits each: word 1 lands at byte
    // 4 and word 6 at byte 14.
    for (int i = 1; i < 7; i++) EXPECT_EQ(be16_at(entry_off(2, 3, 4) + 2 + 2 * u32(i)), 100 + i) << i;
    EXPECT_EQ(be32_at(entry_off(0, 1, 0)), 0x2345);
    // The last entry is word 1700's.
    word(1700, 77);
    training_score_init();
    EXPECT_EQ(be32_at(entry_off(9, 4, 4)), 77);
    EXPECT_TRUE(Savedata_ChkFlag(3391));
    EXPECT_EQ(slot_bytes()[0x68480], 0x5);
}

TEST_F(Records, AScoreIsEnteredInOrderWithTheMarksMovingAlong) {
    const struct {
        const char* what;
        int game;
        std::vector<s32> before;
        std::vector<int> marks_before;
        s32 score;
        bool best;
        std::vector<s32> after;
        std::vector<int> marks_after;
    } cases[] = {
        {"a tie goes above the older equal entry, not a record", 4, {50, 40, 30, 20, 10}, {}, 50, false,
         {50, 50, 40, 30, 20}, {0}},
        {"strictly better is a record; entry 4 is lost", 4, {50, 40, 30, 20, 10}, {4}, 51, true,
         {51, 50, 40, 30, 20}, {0}},
        {"marks at 1 and 2 with a new best give 0, 2, 3", 0, {50, 40, 30, 20, 10}, {1, 2}, 60, true,
         {60, 50, 40, 30, 20}, {0, 2, 3}},
        {"in the middle", 0, {50, 40, 30, 20, 10}, {0}, 35, false, {50, 40, 35, 30, 20}, {0, 2}},
        {"all better: nothing written", 0, {50, 40, 30, 20, 10}, {3}, 9, false, {50, 40, 30, 20, 10}, {3}},
        {"game index 3 ascends: a lower time is a record", 3, {100, 200, 300, 400, 500}, {}, 99, true,
         {99, 100, 200, 300, 400}, {0}},
        {"game index 3 tie", 3, {100, 200, 300, 400, 500}, {}, 200, false, {100, 200, 200, 300, 400}, {1}},
        {"game index 3: a higher time than all", 3, {100, 200, 300, 400, 500}, {}, 501, false,
         {100, 200, 300, 400, 500}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        for (size_t k = 0; k < 5; k++) trRecordTable(c.game, 2)[k].score = c.before[k];
        // Marks are set through the game's flag function but read back by literal flag number, so
        // the numbering is tested too.
        for (int k : c.marks_before) Savedata_SetFlag(trRecordMarkFlag(c.game, 2, k), true);
        SV_TR_RECORD e{};
        e.player[0] = 321;
        EXPECT_EQ(trRecordEnter(c.game, 2, c.score, e), c.best);
        EXPECT_EQ(scores(c.game, 2), c.after);
        EXPECT_EQ(marks(c.game, 2), c.marks_after);
        // Nothing of the neighbouring class moved.
        EXPECT_EQ(scores(c.game, 1), std::vector<s32>(5, 0));
    }
}

TEST_F(Records, RegistrationStoresTheRunAndEveryTableLeavesTheRallyAlone) {
    std::vector<u8> rally(sizeof g_Savedata_Usr.rally);
    std::memset(&g_Savedata_Usr, 0xA5, sizeof g_Savedata_Usr);
    std::memcpy(rally.data(), slot_bytes() + 0xAC68, rally.size());
    for (int g = 0; g < 10; g++)
        for (int c = 1; c <= 4; c++) {
            // Game 3 ranks low scores first, so its tables start at the largest value and the
            // others at the lowest. The 5 then goes in at the top, and each table shifts all its
            // entries.
            for (int k = 0; k < 5; k++) trRecordTable(g, c)[k].score = g == 3 ? 0x7FFFFFFF : -0x7FFFFFFF;
            SV_TR_RECORD e{};
            trRecordEnter(g, c, 5, e);
            trRecordSetMedal(g, c, 0);
        }
    EXPECT_EQ(std::memcmp(rally.data(), slot_bytes() + 0xAC68, rally.size()), 0);

    // A run of one human and one computer: class 1; the home side's emblem team and the players.
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    match_setting = MATCH_SETTING{};
    match_setting.team[0].base_team_id = 12;
    auto g = std::make_unique<tkSubCls>();
    g->game = 4, g->ply_num = 2, g->human_num = 1, g->ply_class = 1, g->result_rank = 1;
    g->chr_id[0] = 7, g->chr_id[1] = 300;
    // The image was just zeroed, so 12 beats the 0 at the top and counts as a record.
    EXPECT_TRUE(g->tkRegScore(12));
    const u32 at = entry_off(4, 1, 0);
    // Big-endian fields: score 12 in four bytes, team 12 at byte 6, player 7 at byte 8, and player
    // 300 at byte 10 as 1, 44 (256 + 44).
    const u8 want[16] = {0, 0, 0, 12, 0, 3, 0, 12, 0, 7, 1, 44, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(slot_bytes() + at, want, 16), 0);

    // Medal bytes: class first, bit 3 - rank, bits only added.
    trRecordSetMedal(4, 1, 1);
    trRecordSetMedal(4, 1, 3);
    // Ten games per class put class 3, game 2 at byte 2 * 10 + 2 = 22, and rank 0 sets bit 3, 0x8.
    // Ranks 1 and 3 above combine as 0x4 | 0x1 = 0x5.
    trRecordSetMedal(2, 3, 0);
    EXPECT_EQ(slot_bytes()[0x68480 + 4], 0x5);
    EXPECT_EQ(slot_bytes()[0x68480 + 20 + 2], 0x8);
}

}  // namespace
