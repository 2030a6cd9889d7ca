// The goal display's digits, texts and steps, and the player bar's lines.
#include <array>
#include <cstdio>
#include <string>

#include "app/mess.h"
#include "app/task.h"
#include "match/MatchSetting.h"
#include "match/gui_goal.h"
#include "match/match_gui.h"
#include "match/tests/gui_testing.h"
#include "ui/tests/ssad_testing.h"

namespace {

constexpr int kMessages = 100;
const std::string kNoName = "\x82\xc8\x82\xdc\x82\xa6\x82\xc8\x82\xb5";

class GuiGoal : public guitest::GuiTest {
protected:
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        // table 0 entry n reads "t<n>", table 1 "m<n>"
        static char* text = static_cast<char*>(klvMemGet(2 * kMessages * 8, 32, 0));
        for (int t = 0; t < 2; t++)
            for (int n = 0; n < kMessages; n++) {
                char* at = text + 8 * (t * kMessages + n);
                std::snprintf(at, 8, "%c%d", t == 0 ? 't' : 'm', n);
                tables[t][n] = klvAddr(at);
            }
        static char* name = static_cast<char*>(klvMemGet(16, 32, 0));
        std::snprintf(name, 16, "Kicker");
        for (be<u32>& n : names) n = klvAddr(name);
    }
    static inline be<u32> names[4];
    const be<u32>* savedNames = nullptr;
    s32 savedNameNum = 0;
    static inline be<u32> tables[2][kMessages];

    void SetUp() override {
        GuiTest::SetUp();
        saved = mess_tbl;
        mess_tbl = MESS_TABLE{};
        for (int t = 0; t < 2; t++) mess_tbl.tbl[t] = tables[t], mess_tbl.num[t] = kMessages;
        std::snprintf(match_setting.team[0].team_name, sizeof match_setting.team[0].team_name, "Home");
        std::snprintf(match_setting.team[1].team_name, sizeof match_setting.team[1].team_name, "Away");
        // player 102 of side 0 is entry 3 of the name table
        defs[0][2].name_no = 3;
        savedNames = app_wk.name_tbl, savedNameNum = app_wk.name_num;
        app_wk.name_tbl = names, app_wk.name_num = 4;
        for (int d = 0; d < 10; d++) cut(goal, d, s16(24 * d), 0, 24, 40);
        GUI::g_Work.cutGoal = goal.data();
        // the bar: three slots of 10 frames
        bar = PL_BAR::WORK{};
        bar.player = &barPlayer;
        barPlayer.SSA_alloc(PL_BAR::SLOT_NUM);
        for (int i = 0; i < PL_BAR::SLOT_NUM; i++) load(barPlayer, i, 10);
        PL_BAR::mpWork = &bar;
        // the goal display: four slots of 10 frames, its scratch and task stack
        using namespace GOALTASK;
        mSs3.SSA_alloc(SLOT_NUM);
        for (int i = 0; i < SLOT_NUM; i++) load(mSs3, i, 10);
        temp = TEMP{};
        mpTemp = &temp;
        task.Create(4);
        mpTask = &task;
    }
    void TearDown() override {
        PL_BAR::mpWork = nullptr;
        GOALTASK::mpTemp = nullptr;
        GOALTASK::mpTask = nullptr;
        GUI::g_Work.cutGoal = nullptr;
        mess_tbl = saved;
        app_wk.name_tbl = savedNames, app_wk.name_num = savedNameNum;
        GuiTest::TearDown();
    }
    void load(CSprAnim& p, int slot, u32 frames) {
        ssadtest::Ssad f(frames, 2);
        f.part(1, 0, -1).part(0, 1, -1, {0, 0, 8, 8}, 0, 0, 0);
        files.push_back(f.b);
        ASSERT_EQ(p.SSA_load_data(slot, files.back().data(), int(files.back().size())), 0);
    }
    // A digit part's callback: -1 hidden, else the digit its texture shows.
    int digit(int id, int layout, int side, int isNew) {
        SSAL_USER_DATA ud{};
        ud.lFlags = 2;
        ud.lRect[0] = id, ud.lRect[1] = layout, ud.lRect[2] = side, ud.lRect[3] = isNew;
        PRIM_SPR p{};
        p.attr = SPR_FREE_UV | SPR_FREE_POS;
        if (GOALTASK::gSScb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p) != 0) return -1;
        EXPECT_EQ(p.tex, 23);
        return p.uv[0][0] / (16 * 24);
    }

    MESS_TABLE saved{};
    std::vector<KLV_TEXCUT> goal = std::vector<KLV_TEXCUT>(10);
    PL_BAR::WORK bar{};
    CSprAnim barPlayer;
    GOALTASK::TEMP temp{};
    cTASK task;
    std::vector<std::vector<u8>> files;
};

// Each part shows its side's old or new value in the layout that fits the new value: 9 -> 10 shows
// the old 9 with its tens hidden and the new 10 in two digits; a score past 99 shows 99.
TEST_F(GuiGoal, DigitsPickTheirLayoutByTheNewValue) {
    struct Case {
        int old0, scored0, old1, scored1;
        int id, layout, side, isNew;
        int shown;  // -1 hidden
    } cases[] = {
        {9, 1, 0, 0, 1, 0, 0, 0, -1},   // one-digit layout: the new value has two
        {9, 1, 0, 0, 1, 0, 0, 1, -1},
        {9, 1, 0, 0, 10, 1, 0, 0, -1},  // old 9: no tens
        {9, 1, 0, 0, 1, 1, 0, 0, 9},
        {9, 1, 0, 0, 10, 1, 0, 1, 1},   // new 10
        {9, 1, 0, 0, 1, 1, 0, 1, 0},
        {9, 1, 0, 0, 1, 0, 1, 1, 0},    // side 1 did not score: 0 in one digit
        {9, 1, 0, 0, 1, 1, 1, 1, -1},
        {99, 0, 99, 1, 10, 1, 1, 1, 9},  // 100 shows 99
        {99, 0, 99, 1, 1, 1, 1, 1, 9},
        {120, 0, 3, 1, 1, 1, 0, 0, 9},   // an old score past 99 too
        {3, 0, 4, 1, 1, 0, 1, 0, 4},
        {3, 0, 4, 1, 1, 0, 1, 1, 5},
    };
    for (const Case& c : cases) {
        temp = GOALTASK::TEMP{c.old0, c.scored0, c.old1, c.scored1, 0};
        EXPECT_EQ(digit(c.id, c.layout, c.side, c.isNew), c.shown)
            << c.old0 << "+" << c.scored0 << " " << c.old1 << "+" << c.scored1 << " id " << c.id << " layout "
            << c.layout << " side " << c.side << " new " << c.isNew;
    }
}

// The bar names the scorer and his partners by the side's entered players; a player who is not
// among them shows "なまえなし"; an own goal (no scorer) shows the other side with the generic line.
TEST_F(GuiGoal, TheBarNamesTheScorerOrTheOtherSide) {
    match_gui_goal_start(0, 1, 0, 0, 102, 999, 0);
    EXPECT_EQ(bar.side, 0);
    EXPECT_EQ(bar.lineCount, 2);
    EXPECT_EQ(std::string(bar.lines[0]), "t64Kicker");
    EXPECT_EQ(std::string(bar.lines[1]), "t66" + kNoName);
    EXPECT_EQ(std::string(bar.title), "t24Home");
    EXPECT_EQ(bar.state, PL_BAR::ST_ENTER);

    match_gui_goal_start(2, 0, 1, 1, 0, 0, 0);  // side 1 scored without a scorer
    EXPECT_EQ(bar.side, 0);
    EXPECT_EQ(bar.lineCount, 1);
    EXPECT_EQ(std::string(bar.lines[0]), "t64m62");
    EXPECT_EQ(std::string(bar.title), "t24Home");

    match_gui_start_playerbar(1, 0, 5, 6);  // the shoot-out's bar without a first id
    EXPECT_EQ(bar.side, 0);
    EXPECT_EQ(std::string(bar.title), "t24Home");
}

// The display runs its three steps in order (in, the scoring side's change, out), the bar comes in,
// stays and leaves beside it, and when it is over nothing more is run or drawn.
TEST_F(GuiGoal, TheDisplayRunsInChangeOutThenStops) {
    EXPECT_EQ(match_gui_goal_exec(), 0) << "nothing runs yet";
    match_gui_goal_start(0, 0, 4, 1, 112, 0, 0);
    std::vector<int> slots;
    int frames = 0;
    bool shown = false;
    while (match_gui_goal_exec() == 1 && frames < 200) {
        if (slots.empty() || slots.back() != temp.slot) slots.push_back(temp.slot);
        shown = shown || bar.state == PL_BAR::ST_SHOWN;
        frames++;
        klvResetOT();
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(slots, (std::vector<int>{GOALTASK::SLOT_IN, GOALTASK::SLOT_SIDE1, GOALTASK::SLOT_OUT}));
    EXPECT_TRUE(shown);

    EXPECT_FALSE(GUI::g_Work.state & GUI_ST_GOAL);
    // the bar is not run once the display is over
    EXPECT_EQ(match_gui_goal_exec(), 0);
    EXPECT_EQ(bar.state, PL_BAR::ST_LEAVE);
    // alone (the shoot-out) it finishes after its exit
    for (int k = 0; k < 30; k++) match_gui_exec_playerbar();
    EXPECT_EQ(bar.state, PL_BAR::ST_DONE);
}

}  // namespace
