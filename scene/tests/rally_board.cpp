// The rally board before a rally game (game mode 5) in the team setting hub: label cuts by rank
// and game, the unrevealed emblems of rank 8, stamps on the games won only, the OK of controller 0
// (a picture in build/shots/).
#include <filesystem>

#include "app/tests/disc_files.h"
#include "library/tests/lib_testing.h"
#include "menu/MenuTeamSettingS.h"
#include "platform/host/present.h"
#include "scene/tests/exhibition_testing.h"
#include "platform/testing/test_tree.h"

namespace {

using namespace exhibitiontest;

class RallyBoard : public ExhibitionRun {
protected:
    void SetUp() override {
        ExhibitionRun::SetUp();
        gpTeamSettingS_Work = nullptr;
    }
    static TSS_RALLY& R() { return gpTeamSettingS_Work->rally; }
    static TASK_STEP top() {
        cTASK* t = gpTeamSettingS_Work->pTask;
        return t->IsEmpty() ? nullptr : t->entries[t->top].step;
    }
    void enter(int rank, int teamIdx) {
        g_Savedata_Usr.rally.rank = s8(rank);
        g_Savedata_Usr.rally.game_idx = s16(teamIdx);
        g_Savedata_Usr.rally.games = 3;
        for (int g = 0; g < 3; g++) g_Savedata_Usr.rally.team[g] = s8(TEAMSELECT_QX::ListTeam(3 + g));
        fakes("PTMR");
        start(27, 5);
        ASSERT_TRUE(until([] { return gpTeamSettingS_Work != nullptr && (gpTeamSettingS_Work->flags & TSS_ALIVE); }, 600));
        ASSERT_NE(R().board, nullptr);
    }
    static void shot(const char* name) {
        disctest::endSprites();
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
    }
    // What the frame callback answers for a key (1: the part is not drawn as it is).
    static int frame_part(int key) {
        SSAL_USER_DATA ud{};
        ud.lRect[0] = key;
        PRIM_SPR prim{};
        prim.col = 0x80808080u;
        return R().frameCb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim);
    }
};

TEST(RallyBoardCuts, LabelCutIndicesByTheRankTableAndTheGame) {
    const struct {
        int rank, game, cut[3];
    } cases[] = {
        {0, 0, {4, 1, 2}}, {1, 1, {4, 1, 2}}, {2, 0, {8, 1, 2}},  {5, 1, {12, 1, 2}}, {7, 0, {16, 1, 2}},
        {8, 1, {16, 1, 2}}, {9, 0, {0, 1, 2}}, {0, 2, {0, 5, 2}}, {4, 2, {0, 13, 2}}, {9, 2, {0, 1, 2}},
    };
    for (const auto& c : cases)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(TeamSettingS_RallyLabelCut(c.rank, c.game, j), c.cut[j]) << "rank " << c.rank << " game " << c.game << " team " << j;
}

// Game 2 of a rank-8 rally: the unrevealed emblem shows on the third team until the advance ends,
// the label animation leaves the coming team's cut at its rank's offset, and once the board goes
// the won games keep their stamps, dimmed, and the coming one has none.
TEST_F(RallyBoard, RankEightRevealsTheNextEmblemAndStampsOnlyTheGamesWon) {
    ASSERT_NO_FATAL_FAILURE(enter(8, 3));
    ASSERT_TRUE(until([] { return top() == Task_RallyEffect_In && (gpTeamSettingS_Work->flags & TSS_RALLY_SHOWN); }, 200));
    const int hidden = TeamSettingS_GetTPage(TSS_RALLY_EMBLEM_SLOT + 3);
    EXPECT_GE(hidden, 0);
    EXPECT_EQ(R().game, 2);
    EXPECT_EQ(R().frameCb.page[2], hidden);
    EXPECT_EQ(R().frameCb.page[1], TeamSettingS_GetTPage(TSS_RALLY_EMBLEM_SLOT + 1)) << "game 2 shows the second";
    ASSERT_TRUE(until([] { return top() == Task_RallyEffect_Next; }, 400));
    EXPECT_EQ(R().team[0].advance, 4);
    EXPECT_EQ(R().team[1].advance, 5);
    EXPECT_EQ(R().team[2].labelCut, 2 + 16) << "the coming game's label at its rank's offset";
    EXPECT_EQ(R().team[1].labelCut, 1);
    EXPECT_EQ(R().team[2].titleCb.cut[1], 2 + 16);
    EXPECT_TRUE(R().team[1].hideStamp) << "the second game's stamp comes with its animation";
    ASSERT_TRUE(until([] { return top() == Task_RallyEffect_Loop; }, 400));
    EXPECT_EQ(R().frameCb.page[2], TeamSettingS_GetTPage(TSS_RALLY_EMBLEM_SLOT + 2)) << "revealed";
    for (int i = 0; i < 20; i++) frame();
    shot("rally_board.png");
    // another controller's OK does nothing
    frame(0, A);
    frame();
    EXPECT_EQ(top(), Task_RallyEffect_Loop);
    frame(A);
    ASSERT_TRUE(until([] { return top() != Task_RallyEffect_Out && !(gpTeamSettingS_Work->flags & TSS_RALLY_SHOWN); }, 400));
    const int stamp[3] = {frame_part(300), frame_part(310), frame_part(320)};
    EXPECT_EQ(stamp[0], 0);
    EXPECT_EQ(stamp[1], 0);
    EXPECT_EQ(stamp[2], 1) << "no stamp on the coming game";
    EXPECT_TRUE(R().team[0].dimmed && R().team[1].dimmed && !R().team[2].dimmed);
    SSAL_USER_DATA ud{};
    ud.lRect[0] = 110;
    PRIM_SPR prim{};
    prim.col = 0x80806040u;
    R().frameCb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim);
    EXPECT_EQ(prim.col, 0x80403020u) << "a dimmed team's label at half colour";
}

// Game 0: no stamp, no advance, no label animation; the first emblem loops.
TEST_F(RallyBoard, GameZeroLoopsTheFirstEmblemOnly) {
    ASSERT_NO_FATAL_FAILURE(enter(3, 1));
    ASSERT_TRUE(until([] { return top() == Task_RallyEffect_Loop; }, 600));
    EXPECT_EQ(R().game, 0);
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(R().team[j].advance, -1);
        EXPECT_TRUE(R().team[j].hideStamp);
        EXPECT_FALSE(R().team[j].hideLabel);
    }
    EXPECT_TRUE(R().team[0].hideEmblem);
    EXPECT_TRUE(R().board->SlotFlags(0) & SSA_LOOP);
    EXPECT_EQ(R().team[0].labelCut, 8) << "rank 3's offset";
    EXPECT_EQ(frame_part(300), 1);
}

}  // namespace
