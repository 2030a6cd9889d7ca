// The penalty kicker order menu: the default order, a side without controllers ready at once, the
// start question once both sides are ready, a ready side that cannot withdraw once the other side is
// ready too, the controllers of a side taking kicks by left and right, and an exchange.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/task.h"
#include "match/MatchSetting.h"
#include "scene/MenuPKKickerSelect.h"
#include "ui/tests/menu_testing.h"

namespace {

class PKKickerSelectTest : public menutest::MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        for (int u = 0; u < 4; u++) MatchSetting_SetSide(u, MS_SIDE_NONE);
    }
    void TearDown() override {
        MenuPKKickerSelect_Term();
        for (int u = 0; u < 4; u++) {
            MatchSetting_SetSide(u, MS_SIDE_NONE);
            pad(u, 0);
        }
        MenuKitTest::TearDown();
    }
    static void pad(int user, u32 bits) {
        KLV_PAD& p = klvwk.pad[user];
        p.kind = PAD_KIND_WII;
        p.pressed = p.held = p.repeat = bits;
        p.stick_pressed = p.stick_held = p.stick_repeat = 0;
    }
    static u32 btn(int user, int b) { return appButtonMask(b, app_wk.user_contype[user]); }
    // Frames until the menu's own stack has only its loop (the opening has played).
    static void open() {
        MenuPKKickerSelect_Init();
        for (int f = 0; f < 120; f++) MenuPKKickerSelect_Exec();
    }
    static void frames(int n) {
        for (int f = 0; f < n; f++) MenuPKKickerSelect_Exec();
    }
    static void tap(int user, u32 bits) {
        pad(user, bits);
        MenuPKKickerSelect_Exec();
        pad(user, 0);
    }
};

TEST_F(PKKickerSelectTest, DefaultOrderAndComputerSideReadyAtOnce) {
    MatchSetting_SetSide(0, 0);
    open();
    PK_KICKER_WORK* w = MenuPKKickerSelect_GetWork();
    ASSERT_NE(w, nullptr);
    for (int side = 0; side < 2; side++)
        for (int n = 0; n < PK_KICKERS; n++) EXPECT_EQ(MenuPKKickerSelect_GetKickerToPlyID(side, n), 10 - n);
    EXPECT_EQ(w->side[1].bReady, 1) << "no controllers: ready from the start";
    EXPECT_EQ(w->side[0].bReady, 0);
    EXPECT_EQ(MenuPKKickerSelect_GetKickerToUser(0, 3), 0);
    EXPECT_EQ(MenuPKKickerSelect_GetKickerToUser(1, 3), -1);
    EXPECT_FALSE(w->uFlags & PK_KICKER_ASKING);
    tap(0, btn(0, BTN_OK));
    frames(60);
    EXPECT_EQ(w->side[0].bReady, 1);
    EXPECT_TRUE(w->uFlags & PK_KICKER_ASKING) << "the start question once the human side confirms";
    // the first answer starts: the menu closes
    tap(0, btn(0, BTN_OK));
    frames(120);
    EXPECT_EQ(MenuPKKickerSelect_Exec(), 0);
}

TEST_F(PKKickerSelectTest, NoControllerAnywhereStartsWithoutAQuestion) {
    open();
    frames(60);
    EXPECT_EQ(MenuPKKickerSelect_Exec(), 0);
}

TEST_F(PKKickerSelectTest, ReadyCannotBeWithdrawnOnceTheOtherSideIsReady) {
    MatchSetting_SetSide(0, 0);
    MatchSetting_SetSide(1, 1);
    open();
    PK_KICKER_WORK* w = MenuPKKickerSelect_GetWork();
    tap(1, btn(1, BTN_OK));
    frames(40);
    ASSERT_EQ(w->side[1].bReady, 1);
    tap(1, btn(1, BTN_CANCEL));
    EXPECT_EQ(w->side[1].bReady, 0) << "withdrawn while side 0 still edits";
    frames(40);
    tap(1, btn(1, BTN_OK));
    frames(40);
    ASSERT_EQ(w->side[1].bReady, 1);
    // side 0 ready as well: side 1's cancel no longer takes it back
    w->side[0].bReady = 1;
    pad(1, btn(1, BTN_CANCEL));
    w->side[1].pTask->Update();
    pad(1, 0);
    EXPECT_EQ(w->side[1].bReady, 1);
}

// Controllers 0 and 2 on side 0: right gives the cursor's kick to controller 2; an exchange swaps
// the kickers and their controllers.
TEST_F(PKKickerSelectTest, ControllerPerKickAndExchange) {
    MatchSetting_SetSide(0, 0);
    MatchSetting_SetSide(2, 0);
    open();
    PK_KICKER_WORK* w = MenuPKKickerSelect_GetWork();
    EXPECT_EQ(w->side[0].nUserNum, 2);
    tap(0, 0x200);
    frames(40);
    EXPECT_EQ(MenuPKKickerSelect_GetKickerToUser(0, 0), 2);
    EXPECT_EQ(MenuPKKickerSelect_GetKickerToUser(0, 1), 0);
    EXPECT_EQ(w->side[0].cOpUser, 2) << "the new controller edits";
    tap(2, btn(2, BTN_SETTING));  // pick position 0
    frames(2);
    tap(2, 0x400);                // down to position 1, whose kick controller 0 takes
    EXPECT_EQ(w->side[0].cOpUser, 0);
    tap(0, 0x400);                // position 2
    tap(0, btn(0, BTN_OK));
    frames(40);
    EXPECT_EQ(MenuPKKickerSelect_GetKickerToPlyID(0, 0), 8);
    EXPECT_EQ(MenuPKKickerSelect_GetKickerToPlyID(0, 2), 10);
    EXPECT_EQ(MenuPKKickerSelect_GetKickerToUser(0, 2), 2);
    EXPECT_EQ(MenuPKKickerSelect_GetKickerToUser(0, 0), 0);
    EXPECT_EQ(w->side[0].cSource, -1);
}

// The board draws its title (message 231; 232 is the two-side setting's ready status), the team
// names and the 22 numbered kicker rows; the telop draws only its part keyed 90.
std::vector<std::string> g_texts;

TEST_F(PKKickerSelectTest, TheBoardDrawsItsTitleTeamNamesAndRows) {
    MatchSetting_SetSide(0, 0);
    std::snprintf(match_setting.team[0].team_name, sizeof match_setting.team[0].team_name, "Home Side");
    std::snprintf(match_setting.team[1].team_name, sizeof match_setting.team[1].team_name, "Away Side");
    open();
    zen_text_capture = [](const char* t, int, int, int) { g_texts.push_back(t); };
    g_texts.clear();
    MenuPKKickerSelect_Draw();
    const auto has = [](const std::string& part) {
        int n = 0;
        for (const std::string& t : g_texts) n += t.find(part) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_GE(has(MESSGet(1, 231)), 1) << "the title";
    EXPECT_EQ(has("Home Side"), 1);
    EXPECT_EQ(has("Away Side"), 1);
    for (const char* n : {"1", "11"}) EXPECT_GE(has(n), 2) << "row number " << n << " of both sides";
    zen_text_capture = nullptr;

    PK_KICKER_SELECT::TELOP::CSetCallback telop;
    SSAL_USER_DATA ud{};
    for (int key : {90, 0, 800}) {
        ud.lRect[0] = key;
        EXPECT_EQ(telop.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, nullptr), key == 90 ? 0 : 1) << "key " << key;
    }
}

// The board is laid out for the 640-pixel picture: on a wide screen all of it (rows, names, title)
// stands 106 pixels further right, in the middle of the 852.
TEST_F(PKKickerSelectTest, TheBoardStandsInTheMiddleOfAWideScreen) {
    MatchSetting_SetSide(0, 0);
    static std::vector<std::pair<std::string, int>> at;
    zen_text_capture = [](const char* t, int x, int, int layer) {
        if (layer >= 3843 && layer <= 3848) at.emplace_back(t, x);  // the board's layers, not the help bar
    };
    std::vector<std::pair<std::string, int>> drawn[2];
    const s8 keep = klvwk.wide;
    for (int wide : {0, 1}) {
        klvwk.wide = s8(wide);
        open();
        frames(4);
        at.clear();
        MenuPKKickerSelect_Draw();
        drawn[wide] = at;
        MenuPKKickerSelect_Term();
    }
    klvwk.wide = keep;
    zen_text_capture = nullptr;
    ASSERT_FALSE(drawn[0].empty());
    ASSERT_EQ(drawn[0].size(), drawn[1].size());
    for (size_t i = 0; i < drawn[0].size(); i++) {
        EXPECT_EQ(drawn[1][i].first, drawn[0][i].first);
        EXPECT_EQ(drawn[1][i].second - drawn[0][i].second, 106 * 16) << drawn[0][i].first;
    }
}

}  // namespace
