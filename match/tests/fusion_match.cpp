// Match characters found by character and player id, and fusion during a match on the sample
// disc's master data: the player-work forms that start, show, end and undo a fused form.
#include <gtest/gtest.h>

#include <cstring>

#include "app/tests/master_boot.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"

namespace {

class FusionMatchTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        for (_PWORK& p : pwk) std::memset(static_cast<void*>(&p), 0, sizeof p);
    }
    static _PWORK* put(int slot, int pchr, int ply_id) {
        pwk[slot].pchr = s16(pchr);
        pwk[slot].ply_id = s16(ply_id);
        return &pwk[slot];
    }
};

// Character ids: home slots before away slots, works not in use never match, nothing outside
// slots 2..23. Player ids: only the side's own eleven slots, any side but 0 meaning the away ones.
TEST_F(FusionMatchTest, MatchCharactersByCharacterAndPlayerId) {
    put(1, 40, 900);   // the ball's slot
    put(24, 41, 901);  // past the players
    put(2, 50, 7);
    put(12, 51, 8);
    put(13, 51, 8);
    put(23, 52, 9);
    put(5, 0, 10);     // a free work that kept its player id
    put(16, 53, 7);
    struct KindCase {
        int kind, slot;  // -1: null
    } kinds[] = {{50, 2}, {51, 12}, {52, 23}, {53, 16}, {40, -1}, {41, -1}, {0, -1}, {-1, -1}};
    for (const KindCase& c : kinds) {
        _PWORK* want = c.slot < 0 ? nullptr : &pwk[c.slot];
        EXPECT_EQ(GetKindToPW(c.kind), want) << c.kind;
    }
    struct IdCase {
        int id, side, slot;
    } ids[] = {{7, 0, 2},  {7, 1, 16}, {7, 5, 16}, {8, 0, 12}, {8, 1, 13}, {9, 0, -1},
               {9, 1, 23}, {10, 0, -1}, {900, 0, -1}, {901, 1, -1}, {0, 0, -1}};
    for (const IdCase& c : ids) {
        _PWORK* want = c.slot < 0 ? nullptr : &pwk[c.slot];
        EXPECT_EQ(GetPLYIDToPW(c.id, c.side), want) << c.id << " side " << c.side;
    }
}

}  // namespace
