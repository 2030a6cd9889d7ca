// The one-sided team setting in the exhibition chain: which side it edits, deciding with the pop-up,
// leaving by the mode's rules, and re-entering it many times.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <filesystem>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/tests/disc_files.h"
#include "library/tests/lib_testing.h"
#include "library/wii_memory.h"
#include "platform/host/present.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/match_gui.h"
#include "menu/MenuSelectItem.h"
#include "app/master.h"
#include "menu/MenuEnemyInfo.h"
#include "menu/MenuMemberChange.h"
#include "menu/MenuSelectKicker.h"
#include "menu/MenuKeyman.h"
#include "menu/MenuSelectFormation.h"
#include "menu/Menu_CmnTeamMember.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/MenuTeamSettingS_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "scene/tests/cursor_testing.h"
#include "scene/tests/exhibition_testing.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/StatusWindow.h"
#include "ui/tests/shape_testing.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"
#include "platform/testing/test_tree.h"

namespace {

// A box of screen pixels grown by the sprites added to it.
struct Span {
    f32 x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    void add(f32 a, f32 b, f32 c, f32 d) { x0 = std::min(x0, a), x1 = std::max(x1, b), y0 = std::min(y0, c), y1 = std::max(y1, d); }
    bool empty() const { return x0 > x1; }
};

// Frames of the opening: the field and supporter panels slide in, the voice plays.
constexpr int kOpening = 40;

using namespace exhibitiontest;

constexpr u32 DOWN = 0x400, UP = 0x800, READY = 0x2000, RIGHT = 0x200;

// The formation list reads the buttons: its loop runs and its help bar has come in.
bool list_ready() { return gpSFWork != nullptr && (gpSFWork->flags & SF_DESC) && HelpBar_IsDispLoop(); }

class TeamSettingHub : public ExhibitionRun {
protected:
    void SetUp() override {
        ExhibitionRun::SetUp();
        gpTeamSettingS_Work = nullptr;
    }
    static void shot(const char* name) {
        disctest::endSprites();
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
    }
    TeamSettingS_WORK* W() const { return gpTeamSettingS_Work; }
    // The next frame drawn on 4:3: every piece of the screen's layers (panels, plates, faces, the
    // texts' glyphs) stands whole inside the 640 pixels; its picture kept as NAME.
    void expect_inside_43(const char* what, const char* name) {
        SCOPED_TRACE(what);
        wiiSetWideMode(0);
        frame();
        shapetest::Frame f;
        for (const fronttest::QueuedSprite& q : fronttest::FrameSink::sprites(3843, 3868)) f.pieces.push_back({q.layer, q.tex, q.x0, q.y0, q.x1, q.y1});
        shot(name);
        wiiSetWideMode(1);
        frame();
        shapetest::expectInside(f, 3843, 3868, 40);
    }
    // The command list reads the buttons: its cursor is placed and its help bar has come in.
    bool menu_ready() const { return W() != nullptr && W()->tactics.cursorShown && HelpBar_IsDispLoop(); }
    bool has(u32 f) const { return W() != nullptr && (W()->flags & f) != 0; }
    // Straight into the team setting (the chain's own entry), the other sub-menus scripted.
    void enter(int mode, std::initializer_list<int> codes = {}) {
        fakes("PTMR");
        fake().codes = codes;
        start(2, mode);
        ASSERT_TRUE(until([this] { return has(TSS_ALIVE); }, 600));
        if (mode == TSS_MODE_RALLY) {
            // the rally board comes first and waits for OK
            ASSERT_TRUE(until([this] { return W()->pTask->entries[W()->pTask->top].step == Task_RallyEffect_Loop; }, 600));
            frame(A);
            ASSERT_TRUE(until([this] { return !has(TSS_RALLY_SHOWN); }, 600));
        }
        for (int i = 0; i < kOpening; i++) frame();
    }
    // Answers the open pop-up with choice 1 (yes) or 2 (no).
    void answer(int choice) {
        for (int i = 0; i < 300 && has(TSS_POPUP_OPEN); i++) {
            const int at = W()->pPopup->nCursor;
            frame(at == choice - 1 ? A : at < choice - 1 ? DOWN : UP);
        }
        ASSERT_FALSE(has(TSS_POPUP_OPEN));
    }
    // The command menu's opponent information chosen (MINUS, the pointer on entry 5, A), and its
    // help text shown.
    void choose_opponent_info() {
        frame(MINUS);
        ASSERT_TRUE(until([this] { return menu_ready(); }, 120));
        for (int i = 0; i < 12 && W()->tactics.cursor != 5; i++) {
            frame(DOWN);
            frame();
        }
        ASSERT_EQ(W()->tactics.cursor, 5);
        frame(A);
    }
    void wait_opponent_info() {
        ASSERT_TRUE(until([] { return HelpBar_GetTextID() == 769 && HelpBar_IsDispLoop(); }, 200));
    }
    // The pointer on the middle of the face of the opponent screen's bench plate k.
    static void point_at_bench(int k) {
        const MENU_MEMBER_CHANGE::MenuMemberChange_WORK& b = gpEnemyInfoS_Work->bench;
        const STRUC_LAYOUT* f = MenuCmnTeamMember_GetIndexIconsetLayout(2);
        const int fx = f != nullptr ? s16(f->x) + s16(f->dw) / 2 : 24, fy = f != nullptr ? s16(f->y) + s16(f->dh) / 2 : 24;
        fronttest::placeCursor(0, UtilityKit::PartTextX(b.areaX / 16 + b.reserve[k].x + fx),
                               b.areaY / 16 + b.reserve[k].y + fy);
    }
    // Controller 0's pointer on the middle of the assist button's rectangle.
    void point_at_assist_button() const {
        const STRUC_LAYOUT& b = W()->pSupLayout[41];
        MenuCsrPointer_SetCsr(0, UtilityKit::PartTextX(s16(b.x) + s16(b.dw) / 2), s16(b.y) + s16(b.dh) / 2);
    }
    // Frames until the hub has ended.
    bool ended() {
        return until([] { return gpTeamSettingS_Work == nullptr || !(gpTeamSettingS_Work->flags & TSS_ALIVE); }, 600);
    }
};

// No first, then yes: the commit, then the rules (scripted) and the versus screen.
TEST_F(TeamSettingHub, ReadyYesCommitsAndTheChainGoesOn) {
    PLAYER_DEF* list = PlyDefSideList(0);
    list[12].position = 0;
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    EXPECT_EQ(W()->side, 0);
    EXPECT_EQ(W()->userNum, 1);
    EXPECT_EQ(W()->mainUser, 0);
    frame(READY);
    ASSERT_TRUE(until([this] { return has(TSS_POPUP_OPEN); }, 10));
    EXPECT_EQ(W()->pPopup, W()->pDecide);
    ASSERT_NO_FATAL_FAILURE(answer(2));
    EXPECT_FALSE(has(TSS_LEAVING));
    frame(READY);
    ASSERT_TRUE(until([this] { return has(TSS_POPUP_OPEN); }, 10));
    ASSERT_NO_FATAL_FAILURE(answer(1));
    EXPECT_TRUE(has(TSS_DECIDED));
    EXPECT_TRUE(until([] { return false; }, 400) || changed());
    EXPECT_EQ(fake().log, "R");
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 6, 15}));
    EXPECT_EQ(match_setting.controller[0].side, 0);
    EXPECT_EQ(list[12].position, 34);
    EXPECT_GT(match_setting.team[0].keyman[0], 0);
    EXPECT_GT(match_setting.team[1].keyman[0], 0);
}

// B on the field: exhibition leaves at once; the other modes ask their own question first.
TEST_F(TeamSettingHub, CancelByGameMode) {
    struct Case {
        int mode;
        bool asks;
        int question;
    } cases[] = {{0, false, 0}, {1, false, 0}, {2, true, 88}, {4, true, 513}, {5, true, 3619}, {7, true, 514}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(enter(c.mode, {27, -1, -1}));
        frame(B);
        if (c.asks) {
            frame();
            ASSERT_TRUE(has(TSS_POPUP_OPEN));
            EXPECT_EQ(W()->pPopup, W()->pCancel);
            EXPECT_NE(std::strstr(W()->pCancel->pItems[0].pText, MESSGet(1, c.question)), nullptr);
            ASSERT_NO_FATAL_FAILURE(answer(2));
            EXPECT_FALSE(has(TSS_LEAVING)) << "no keeps the hub";
            frame(B);
            frame();
            ASSERT_NO_FATAL_FAILURE(answer(1));
        }
        EXPECT_TRUE(has(TSS_CANCELLED));
        EXPECT_FALSE(has(TSS_POPUP_OPEN));
        ASSERT_TRUE(ended());
        stop();
        programs.clear();
    }
}

// Pictures for a person: the hub at rest and its decide pop-up.
TEST_F(TeamSettingHub, Pictures) {
    ASSERT_NO_FATAL_FAILURE(enter(1));
    for (int i = 0; i < 30; i++) frame();
    shot("team_setting_hub.png");
    frame(READY);
    for (int i = 0; i < 30; i++) frame();
    ASSERT_TRUE(has(TSS_POPUP_OPEN));
    shot("team_setting_decide.png");
}

// The hub is laid out for the wide screen within the 640 pixels a 4:3 screen shows of it (106-746):
// drawn on a 4:3 screen, the field with its header and plates, the team name plate, the coach and
// manager board with their plates, the assist button, the help lines, the ready plate and the guide
// (texts included) stand inside its edges, and the assist button's pointer rectangle is where the
// button is drawn.
TEST_F(TeamSettingHub, AtRestEverythingFitsA43Screen) {
    ASSERT_NO_FATAL_FAILURE(enter(1));
    for (int i = 0; i < 30; i++) frame();
    const STRUC_LAYOUT* button = W()->pSupLayout != nullptr && W()->nSupRows > 41 ? &W()->pSupLayout[41] : nullptr;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(W()->btnX, s16(button->x)) << "the pointer's rectangle on the drawn button";
    EXPECT_EQ(W()->btnY, s16(button->y)) << "the pointer's rectangle on the drawn button";
    EXPECT_GE(s16(button->x), 106);
    EXPECT_LE(s16(button->x) + s16(button->dw), 746);
    frame();
    const std::vector<fronttest::QueuedSprite> wide = fronttest::FrameSink::sprites(3843, 3868);
    wiiSetWideMode(0);
    frame();
    const std::vector<fronttest::QueuedSprite> narrow = fronttest::FrameSink::sprites(3843, 3868);
    wiiSetWideMode(1);
    EXPECT_GT(narrow.size(), 60u);
    ASSERT_EQ(narrow.size(), wide.size());
    // the title bar among them
    for (size_t k = 0; k < narrow.size(); k++) {
        const fronttest::QueuedSprite& s = narrow[k];
        const f32 x0 = std::min(s.x0, s.x1), x1 = std::max(s.x0, s.x1);
        SCOPED_TRACE(testing::Message() << "layer " << s.layer << " page " << s.tex << " x " << x0 << " to " << x1 << " y " << s.y0);
        EXPECT_GE(x0, -0.5f);
        EXPECT_LE(x1, 640.5f);
        // the wide screen's sprite (texts too: they go with their plates), 106 pixels further left
        EXPECT_NEAR(s.x0, wide[k].x0 - 106, 0.5f);
    }
    for (int m : {95, 96, 97, 98, 99}) EXPECT_TRUE(sink.hasText(MESSGet(1, m))) << "help line " << m;
}

// Own-team modes write the users' roles as controller sides when the hub ends, cancelled too.
TEST_F(TeamSettingHub, OwnTeamRolesWrittenOnCancel) {
    ASSERT_NO_FATAL_FAILURE(enter(4, {-1}));
    ASSERT_EQ(W()->userNum, 1);
    W()->user[0].role = TSS_ROLE_COACH;  // as the assists leave it
    frame(B);
    frame();
    ASSERT_NO_FATAL_FAILURE(answer(1));
    ASSERT_TRUE(ended());
    EXPECT_EQ(match_setting.controller[0].side, 4);
    for (int c = 1; c < 4; c++) EXPECT_EQ(match_setting.controller[c].side, 2) << c;
}

// Users only on side 1: the hub edits side 1 with them.
TEST_F(TeamSettingHub, UsersOnlyOnSideOne) {
    MatchSetting_SetSide(0, 2);
    MatchSetting_SetSide(1, 1);
    app_wk.user_contype[1] = 0;
    ASSERT_NO_FATAL_FAILURE(enter(1));
    EXPECT_EQ(W()->side, 1);
    EXPECT_EQ(W()->mainUser, 1);
    EXPECT_EQ(W()->accessFlags, 4);
}

// Setting opens the command menu over the field; choosing the formation runs its sub-screen and
// the menu comes back; cancelling the menu brings the field back without a new opening.
TEST_F(TeamSettingHub, CommandMenuAndBack) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    const int formation = match_setting.team[0].formation;
    frame(MINUS);
    ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN); }, 10));
    EXPECT_EQ(W()->tactics.count, 6);
    ASSERT_TRUE(until([this] { return menu_ready(); }, 120));  // the plates and the help bar come in
    // the plates have come in and told the list where they stand, one under the other
    ASSERT_NE(W()->tactics.listSsa, nullptr);
    for (int i = 1; i < 6; i++) EXPECT_GT(W()->tactics.entries[i].y, W()->tactics.entries[i - 1].y) << i;
    EXPECT_GT(W()->tactics.entries[0].x, 0);
    EXPECT_LT(W()->tactics.entries[0].x, 852);
    shot("team_setting_commands.png");
    frame(DOWN);
    frame();
    frame(DOWN);
    frame();
    EXPECT_EQ(W()->tactics.cursor, 2);
    frame(A);
    ASSERT_TRUE(until([this] { return !has(TSS_COMMAND_OPEN); }, 120));
    ASSERT_TRUE(until([this] { return has(TSS_FORMATION_OPEN); }, 120));
    ASSERT_TRUE(until(list_ready, 60));
    frame(B);
    ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN); }, 40)) << "the menu comes back after the formation";
    EXPECT_EQ(match_setting.team[0].formation, formation);
    ASSERT_TRUE(until([this] { return menu_ready(); }, 120));
    frame(B);
    ASSERT_TRUE(until([this] { return !has(TSS_COMMAND_OPEN); }, 120));
    for (int i = 0; i < 40; i++) frame();
    EXPECT_FALSE(has(TSS_LEAVING));
    EXPECT_EQ(W()->user[W()->mainUser].rollover, TSS_RO_NONE);
    EXPECT_TRUE(TitleBar_IsDisp());
    frame(READY);
    EXPECT_TRUE(until([this] { return has(TSS_POPUP_OPEN); }, 10)) << "the main step reads the buttons again";
}

// OK on a player opens his status pages; the pages turn, cancel closes them and the field is back.
TEST_F(TeamSettingHub, StatusWindowFromTheField) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    int x = 0, y = 0;
    MenuCmnTeamMember_GetIndexToPos(3, 0, &x, &y);
    fronttest::placeCursor(0, x + 4, y + 4);
    frame();
    frame(A);
    ASSERT_TRUE(until([this] { return has(TSS_STATUS_OPEN); }, 10));
    stStatusWindow* sw = gpMenuCmnTeamMember_Work->statusWindow[0];
    ASSERT_GT(sw->pageCount, 11);
    ASSERT_TRUE(until([&] { return sw->winAnm == 1; }, 120)) << "the window has opened";
    EXPECT_TRUE(until([] { return MenuCmnTeamMember_StatusWindow_GetPage(0) >= 0; }, 30));
    EXPECT_EQ(MenuCmnTeamMember_StatusWindow_GetPage(0), 3);
    EXPECT_EQ(sw->pages[3].playerId, PlyDefSideList(0)[3].ply_id);
    for (int i = 0; i < 10; i++) frame();
    shot("team_setting_status.png");
    frame(RIGHT);
    ASSERT_TRUE(until([] { return MenuCmnTeamMember_StatusWindow_GetPage(0) == 4; }, 60)) << "the page turns";
    frame(B);
    ASSERT_TRUE(until([this] { return !has(TSS_STATUS_OPEN); }, 120));
    EXPECT_EQ(gpMenuCmnTeamMember_Work->sideTask[0].statusOpen, 0);
    for (int i = 0; i < 10; i++) frame();
    frame(READY);
    EXPECT_TRUE(until([this] { return has(TSS_POPUP_OPEN); }, 10)) << "the main step reads the buttons again";
}

// Member change from the command menu: a bench player dragged onto a starter takes his place; the
// menu comes back, and the decide commits the new eleven.
TEST_F(TeamSettingHub, MemberChangeBenchPlayerOntoAStarterReachesTheCommit) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    PLAYER_DEF* list = PlyDefSideList(0);
    frame(MINUS);
    ASSERT_TRUE(until([this] { return menu_ready(); }, 120));
    ASSERT_EQ(W()->tactics.cursor, 0);
    frame(A);
    ASSERT_TRUE(until([this] { return has(TSS_MEMBER_OPEN); }, 120));
    MENU_MEMBER_CHANGE::MenuMemberChange_WORK& m = W()->memberChange[0];
    // the row has slid in and the help bar with it
    ASSERT_TRUE(until([&] { return !(m.flags & MENU_MEMBER_CHANGE::F_PLATE_IN) && m.areaX < 13632 && HelpBar_IsDispLoop(); }, 240));
    ASSERT_GT(m.reserveCount, 0);
    const int benchId = m.reserve[0].plyid;
    const int plate = 3;
    const int starterId = MenuCmnTeamMember_GetIndexToPlyID(plate, 0);
    int slot = -1;
    for (int i = 0; i < 11; i++)
        if (list[i].ply_id == starterId) slot = i;
    ASSERT_GE(slot, 0);
    const int code = list[slot].position;
    const STRUC_LAYOUT* f = MenuCmnTeamMember_GetIndexIconsetLayout(2);
    const int fx = f != nullptr ? s16(f->x) + s16(f->dw) / 2 : 24, fy = f != nullptr ? s16(f->y) + s16(f->dh) / 2 : 24;
    for (int i = 0; i < 20; i++) frame();
    fronttest::placeCursor(0, UtilityKit::PartTextX(m.areaX / 16 + m.reserve[0].x + fx), m.areaY / 16 + m.reserve[0].y + fy);
    frame();
    frame(A);
    ASSERT_TRUE(until([&] { return (m.flags & MENU_MEMBER_CHANGE::F_DRAGGING) != 0; }, 10)) << "the bench player is held";
    for (int i = 0; i < 10; i++) frame();
    shot("team_setting_member_change.png");
    int x = 0, y = 0;
    MenuCmnTeamMember_GetIndexToPos(plate, 0, &x, &y);
    fronttest::placeCursor(0, UtilityKit::PartTextX(x) + 4, y + 4);
    frame();
    frame(A);
    ASSERT_TRUE(until([&] { return !(m.flags & MENU_MEMBER_CHANGE::F_DRAGGING); }, 10));
    EXPECT_EQ(list[slot].ply_id, benchId);
    EXPECT_EQ(list[slot].position, code);
    EXPECT_EQ(m.reserve[0].plyid, starterId) << "the starter sits on the bench";
    EXPECT_EQ(MenuCmnTeamMember_GetIndexToPlyID(plate, 0), benchId) << "plates placed again";
    frame(B);
    ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN) && !has(TSS_MEMBER_OPEN); }, 120)) << "the menu comes back";
    ASSERT_TRUE(until([this] { return menu_ready(); }, 120));
    frame(B);
    ASSERT_TRUE(until([this] { return !has(TSS_COMMAND_OPEN); }, 120));
    for (int i = 0; i < 40; i++) frame();
    frame(READY);
    ASSERT_TRUE(until([this] { return has(TSS_POPUP_OPEN); }, 10));
    ASSERT_NO_FATAL_FAILURE(answer(1));
    EXPECT_TRUE(has(TSS_DECIDED));
    EXPECT_TRUE(until([] { return false; }, 400) || changed());
    EXPECT_EQ(list[slot].ply_id, benchId);
    bool benched = false;
    for (int i = 11; i < 16; i++) benched |= list[i].ply_id == starterId;
    EXPECT_TRUE(benched);
}

std::vector<int> sorted_codes(const std::function<int(int)>& code) {
    std::vector<int> v;
    for (int i = 0; i < 11; i++) v.push_back(code(i));
    std::sort(v.begin(), v.end());
    return v;
}
std::vector<int> starter_codes() { return sorted_codes([](int i) { return int(PlyDefSideList(0)[i].position); }); }
std::vector<int> form_codes() { return sorted_codes([](int i) { return int(MatchSetting_GetForm(0)[3 + i]); }); }

// The formation list from the command menu: browsing applies each usable formation at once, a
// locked one changes nothing and refuses decide; decide keeps the pointed formation, cancel goes
// back to the one the side had, and the menu reopens either way.
TEST_F(TeamSettingHub, FormationListAppliesWhileBrowsing) {
    struct Case {
        const char* name;
        u32 leave;
    };
    for (const Case c : {Case{"decide", A}, Case{"cancel", B}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
        SelectFormation_ChangeFormation(0, 2);
        match_setting.formation_mask = ~(1 << 4);  // formation 4 locked
        frame(MINUS);
        ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN); }, 10));
        ASSERT_TRUE(until([this] { return menu_ready(); }, 120));
        frame(DOWN);
        frame();
        frame(DOWN);
        frame();
        frame(A);
        ASSERT_TRUE(until([this] { return has(TSS_FORMATION_OPEN); }, 120));
        ASSERT_TRUE(until(list_ready, 60));
        ASSERT_NE(gpSFWork, nullptr);
        EXPECT_EQ(gpSFWork->selected, 2);
        EXPECT_EQ(gpSFWork->top + gpSFWork->row, 1);
        frame(DOWN);
        frame();
        EXPECT_EQ(match_setting.team[0].formation, 3) << "applied while browsing";
        EXPECT_EQ(starter_codes(), form_codes());
        frame(DOWN);
        frame();
        EXPECT_EQ(gpSFWork->lastIndex, 3);
        EXPECT_STREQ(SelectFormation_ListText(4), MESSGet(1, 180));
        EXPECT_EQ(match_setting.team[0].formation, 3) << "a locked formation is not applied";
        frame(A);
        frame();
        EXPECT_TRUE(has(TSS_FORMATION_OPEN)) << "decide on a locked formation is refused";
        frame(UP);
        frame();
        if (c.leave == A) shot("team_setting_formation.png");
        frame(c.leave);
        ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN); }, 60)) << "the menu reopens";
        EXPECT_EQ(match_setting.team[0].formation, c.leave == A ? 3 : 2);
        EXPECT_FALSE(has(TSS_FORMATION_OPEN));
        EXPECT_EQ(starter_codes(), form_codes());
        stop();
    }
}

// The key player and kicker screens from the command menu: a key player lifted and dropped on
// another starter, the penalty role moved; both reach the match setting through the decide.
TEST_F(TeamSettingHub, KeyPlayerAndKickers) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    PLAYER_DEF* list = PlyDefSideList(0);
    int from = -1, to = -1;
    for (int i = 0; i < 11; i++) {
        const bool key = (u32(list[i].flags) & PLYDEF_KEYMAN) != 0;
        if (key && from < 0) from = i;
        if (!key && i > 0 && to < 0) to = i;
    }
    ASSERT_GE(from, 0) << "the sample team has a key player";
    ASSERT_GE(to, 0);
    const int fromId = list[from].ply_id, toId = list[to].ply_id;
    auto point = [](int i) {
        int x = 0, y = 0;
        MenuCmnTeamMember_GetIndexToPos(i, 0, &x, &y);
        MenuCsrPointer_SetCsr(0, x + 4, y + 4);
    };
    auto choose = [this](int entry) {
        ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN); }, 60));
        ASSERT_TRUE(until([this] { return menu_ready(); }, 120));
        for (int i = 0; i < 12 && W()->tactics.cursor != entry; i++) {
            frame(DOWN);
            frame();
        }
        ASSERT_EQ(W()->tactics.cursor, entry);
        frame(A);
    };
    frame(MINUS);
    ASSERT_NO_FATAL_FAILURE(choose(1));
    ASSERT_TRUE(until([this] { return has(TSS_KEYMAN_OPEN) && HelpBar_GetTextID() == 761 && HelpBar_IsDispLoop(); }, 120));
    frame();
    point(from);
    frame();
    frame(A);
    EXPECT_TRUE(W()->keyman.flags & MENU_SELECT_KEYMAN::F_LIFTED);
    // the window is its sprite set's: the origin part has put it at rest beside the pitch
    ASSERT_NE(W()->keyman.ssa, nullptr);
    EXPECT_EQ(W()->keyman.windowX, 606);
    point(to);
    for (int i = 0; i < 4; i++) frame();
    shot("team_setting_keyman.png");
    frame(A);
    frame();
    EXPECT_NE(u32(list[to].flags) & PLYDEF_KEYMAN, 0u);
    EXPECT_EQ(u32(list[from].flags) & PLYDEF_KEYMAN, 0u);
    frame(B);
    ASSERT_NO_FATAL_FAILURE(choose(3));
    ASSERT_TRUE(until([this] { return has(TSS_KICKER_OPEN) && (W()->kicker.flags & MENU_KICKER_SELECT::F_LOOP); }, 120));
    for (int i = 0; i < 20; i++) frame();
    MENU_KICKER_SELECT::MenuKickerSelect_WORK& k = W()->kicker;
    for (int r = 0; r < 5; r++) EXPECT_GE(k.info->kickers[r].index, 0) << r;
    // both panels are sprite sets; the role panel's part has brought it to rest
    ASSERT_NE(k.kickerSsa, nullptr);
    ASSERT_NE(k.memberSsa, nullptr);
    EXPECT_EQ(k.kickerX, 500);
    EXPECT_EQ(k.kickerY, 84);
    MenuCsrPointer_SetCsr(0, k.kickerX + 10, k.kickerY + k.roleOffset[0][1] + 10);
    frame();
    shot("team_setting_kickers.png");
    ASSERT_NO_FATAL_FAILURE(expect_inside_43("the role panel", "team_setting_kickers_43.png"));
    frame(A);
    for (int i = 0; i < 20; i++) frame();
    ASSERT_NE(k.memberShown, 0);
    EXPECT_EQ(k.memberX, 500) << "the member panel's part has brought it in";
    EXPECT_GT(k.kickerX, 852) << "the role panel has gone out";
    const int taker = k.info->kickers[0].index == 9 ? 10 : 9;
    MenuCsrPointer_SetCsr(0, k.memberX + k.memberOffset[taker][0] + 10, k.memberY + k.memberOffset[taker][1] + 10);
    frame();
    shot("team_setting_kicker_members.png");
    ASSERT_NO_FATAL_FAILURE(expect_inside_43("the member panel", "team_setting_kicker_members_43.png"));
    frame(A);
    for (int i = 0; i < 20; i++) frame();
    EXPECT_EQ(k.info->kickers[0].index, taker);
    const int takerId = list[taker].ply_id;
    frame(B);
    ASSERT_TRUE(until([this] { return menu_ready(); }, 120));
    frame(B);
    ASSERT_TRUE(until([this] { return !has(TSS_COMMAND_OPEN); }, 120));
    for (int i = 0; i < 40; i++) frame();
    frame(READY);
    ASSERT_TRUE(until([this] { return has(TSS_POPUP_OPEN); }, 10));
    ASSERT_NO_FATAL_FAILURE(answer(1));
    ASSERT_TRUE(ended());
    const MATCH_SETTING_TEAM& t = match_setting.team[0];
    EXPECT_TRUE(t.keyman[0] == toId || t.keyman[1] == toId) << "the new key player reaches the match setting";
    EXPECT_NE(t.keyman[0], fromId);
    EXPECT_NE(t.keyman[1], fromId);
    // the key players' bonds raise their team-mates' match values
    int raised = 0;
    for (int j = 0; j < 11; j++)
        for (int p = 0; p < 6; p++) raised += t.player[j].keyman_delta[p] > 0;
    EXPECT_GT(raised, 0);
    const PLAYER_DEF* kicker = nullptr;
    for (int i = 0; i < 11; i++)
        if (list[i].ply_id == takerId) kicker = &list[i];
    ASSERT_NE(kicker, nullptr);
    EXPECT_NE(u32(kicker->flags) & PLYDEF_KICKER_PK, 0u);
}

// Opponent information from the command menu: the other side's plates, bench and names, read only;
// on leaving, the edited side with its field, plate and supporter panels back and the menu again.
TEST_F(TeamSettingHub, OpponentInformation) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    const MATCH_SETTING_TEAM before = match_setting.team[1];
    const int supX = W()->supX, supY = W()->supY;
    ASSERT_NO_FATAL_FAILURE(choose_opponent_info());
    ASSERT_TRUE(until([this] { return has(TSS_OPPONENT_OPEN); }, 120));
    EXPECT_FALSE(has(TSS_PLATE_PRESENT)) << "the decide plate is gone";
    ASSERT_NO_FATAL_FAILURE(wait_opponent_info());
    for (int i = 0; i < 12; i++) frame();
    EXPECT_EQ(W()->side, 1);
    EXPECT_EQ(MenuCmnTeamMember_GetUserSide(0), 1);
    ASSERT_NE(gpEnemyInfoS_Work, nullptr);
    // the bench is the member change's reserve row: the shown side's listed players after the
    // starters, in list order, supporters and empty slots left out
    const MENU_MEMBER_CHANGE::MenuMemberChange_WORK& bench = gpEnemyInfoS_Work->bench;
    std::vector<int> benchIds;
    const PLAYER_DEF* other = PlyDefSideList(1);
    for (int i = 11; i < 16; i++)
        if (other[i].ply_id != 0 && !ChkPlyIDToSupporter(other[i].ply_id)) benchIds.push_back(other[i].ply_id);
    ASSERT_FALSE(benchIds.empty());
    ASSERT_EQ(bench.reserveCount, int(benchIds.size()));
    for (int k = 0; k < bench.reserveCount; k++) EXPECT_EQ(bench.reserve[k].plyid, benchIds[size_t(k)]) << k;
    int placed = 0;
    for (int i = 0; i < 11; i++) placed += gpMenuCmnTeamMember_Work->plate[1][i].slot >= 0;
    EXPECT_EQ(placed, 11);
    // a plate of the other side, then the first bench entry
    int x = 0, y = 0;
    MenuCmnTeamMember_GetIndexToPos(3, 1, &x, &y);
    MenuCsrPointer_SetCsr(0, x + 4, y + 4);
    frame();
    EXPECT_EQ(gpEnemyInfoS_Work->cursor, 3);
    // the row stands where its part of the panel's sprite set puts it, every plate on the panel
    // (592 to the right edge) and below its headings
    ASSERT_NE(gpEnemyInfoS_Work->ssa, nullptr);
    EXPECT_EQ(bench.areaX / 16, 466);
    EXPECT_EQ(bench.areaY / 16, 198);
    for (int k = 0; k < bench.reserveCount; k++) {
        SCOPED_TRACE(k);
        const int left = bench.areaX / 16 + bench.reserve[k].x, top = bench.areaY / 16 + bench.reserve[k].y;
        EXPECT_GE(left, 592);
        EXPECT_LE(left + 48, 852);
        EXPECT_GE(top, 198);
        if (k > 0) EXPECT_GE(left, bench.areaX / 16 + bench.reserve[k - 1].x + 48) << "plates do not overlap";
    }
    // each bench plate is pointed at as entry 11 + k
    for (int k = 0; k < bench.reserveCount; k++) {
        point_at_bench(k);
        frame();
        EXPECT_EQ(gpEnemyInfoS_Work->cursor, 11 + k) << k;
    }
    point_at_bench(0);
    frame();
    EXPECT_EQ(gpEnemyInfoS_Work->cursor, 11);
    frame(A);
    frame();
    EXPECT_TRUE(has(TSS_OPPONENT_OPEN)) << "OK opens nothing";
    shot("team_setting_opponent.png");
    frame(B);
    ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN); }, 200)) << "the menu comes back";
    EXPECT_FALSE(has(TSS_OPPONENT_OPEN));
    EXPECT_TRUE(has(TSS_PLATE_PRESENT));
    EXPECT_FALSE(has(TSS_SUPPORTER_HIDDEN));
    EXPECT_EQ(W()->side, 0);
    EXPECT_EQ(W()->supX, supX) << "the supporter panel is back in its place";
    EXPECT_EQ(W()->supY, supY);
    EXPECT_EQ(MenuCmnTeamMember_GetUserSide(0), 0);
    EXPECT_EQ(gpMenuCmnTeamMember_Work->side, 0);
    EXPECT_EQ(std::memcmp(&before, &match_setting.team[1], sizeof before), 0) << "nothing of the other side's match setting changes";
}

// An opponent with nobody on the bench: the row shows its empty text, and where its first plate
// would stand the pointer finds nothing and the status button opens nothing.
TEST_F(TeamSettingHub, OpponentInformationWithAnEmptyBench) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    PLAYER_DEF* other = PlyDefSideList(1);
    for (int i = 11; i < 16; i++) other[i].ply_id = 0;
    ASSERT_NO_FATAL_FAILURE(choose_opponent_info());
    ASSERT_NO_FATAL_FAILURE(wait_opponent_info());
    for (int i = 0; i < 20; i++) frame();
    const MENU_MEMBER_CHANGE::MenuMemberChange_WORK& bench = gpEnemyInfoS_Work->bench;
    EXPECT_EQ(bench.reserveCount, 0);
    EXPECT_LT(bench.areaX / 16, 852) << "the row has come in with the panel";
    fronttest::placeCursor(0, UtilityKit::PartTextX(bench.areaX / 16 + 128 + 24), bench.areaY / 16 + 32);
    frame();
    EXPECT_EQ(gpEnemyInfoS_Work->cursor, -1);
    shot("team_setting_opponent_empty_bench.png");
    frame(0x20);  // status
    for (int i = 0; i < 10; i++) frame();
    EXPECT_EQ(gpEnemyInfoS_Work->flags & ENEMY_INFOS::F_STATUS, 0);
    EXPECT_LT(MenuCmnTeamMember_StatusWindow_GetPage(1), 0);
}

// On a 4:3 screen the opponent information stands inside the 640 pixels: the other side's field,
// the panel with its bench row, and the coach and manager plates; the panel's texts (name,
// headings, formation, an empty bench's line) are written on the panel; the pointer finds the
// bench plates where they are drawn.
TEST_F(TeamSettingHub, OpponentInformationFitsA43Screen) {
    for (const bool emptyBench : {false, true}) {
        SCOPED_TRACE(emptyBench ? "empty bench" : "bench");
        ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
        wiiSetWideMode(0);
        if (emptyBench)
            for (int i = 11; i < 16; i++) PlyDefSideList(1)[i].ply_id = 0;
        ASSERT_NO_FATAL_FAILURE(choose_opponent_info());
        ASSERT_TRUE(until([this] { return has(TSS_OPPONENT_OPEN); }, 120));
        ASSERT_NO_FATAL_FAILURE(wait_opponent_info());
        for (int i = 0; i < 20; i++) frame();
        const MENU_MEMBER_CHANGE::MenuMemberChange_WORK& bench = gpEnemyInfoS_Work->bench;
        EXPECT_EQ(bench.reserveCount == 0, emptyBench);
        const std::vector<fronttest::QueuedSprite> drawn = fronttest::FrameSink::sprites(3843, 3868);
        EXPECT_GT(drawn.size(), 40u);
        Span panel;  // the panel's backing (its animation's order)
        for (const fronttest::QueuedSprite& s : drawn) {
            const f32 x0 = std::min(s.x0, s.x1), x1 = std::max(s.x0, s.x1);
            SCOPED_TRACE(testing::Message() << "layer " << s.layer << " page " << s.tex << " x " << x0 << " to " << x1 << " y " << s.y0);
            EXPECT_GE(x0, -0.5f);
            EXPECT_LE(x1, 640.5f);
            if (s.layer == 3855) panel.add(x0, x1, s.y0, std::max(s.y0, s.y1));
        }
        ASSERT_FALSE(panel.empty());
        int onPanel = 0;
        for (const fronttest::QueuedSprite& s : drawn) {
            // the texts' glyphs below the panel's top edge (the starters' heading stands above it)
            if (s.layer != 3857 || s.y0 < panel.y0) continue;
            SCOPED_TRACE(testing::Message() << "glyph x " << s.x0 << " y " << s.y0);
            EXPECT_GE(std::min(s.x0, s.x1), panel.x0);
            EXPECT_LE(std::max(s.x0, s.x1), panel.x1);
            onPanel++;
        }
        EXPECT_GT(onPanel, 10);
        for (int k = 0; k < bench.reserveCount; k++) {
            point_at_bench(k);
            frame();
            EXPECT_EQ(gpEnemyInfoS_Work->cursor, 11 + k) << k;
        }
        shot(emptyBench ? "team_setting_opponent_empty_bench_43.png" : "team_setting_opponent_43.png");
        frame(B);
        ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN); }, 200)) << "the menu comes back";
        // the next case from a fresh start, as the next test would
        TearDown();
        SetUp();
    }
}

// The opponent information brings the opponent's panel (set 722): the shown side's coach and
// manager plates from its match setting, at the anchor parts plus the member panel's offsets
// (coach entries 9 to 10, manager 4 to 5); the panel leaves with the screen.
TEST_F(TeamSettingHub, OpponentPanelShowsTheShownSidesStaff) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    const MATCH_SETTING_TEAM& shown = match_setting.team[1];
    ASSERT_NO_FATAL_FAILURE(choose_opponent_info());
    ASSERT_NO_FATAL_FAILURE(wait_opponent_info());
    for (int i = 0; i < 12; i++) frame();
    ASSERT_NE(W()->pEnemy, nullptr);
    EXPECT_NE(W()->pEnemy->SlotFlags(1), 0u) << "the panel rests in its loop";
    const MenuCmnTeamMember_PrimPlayerPrim* prim = gpMenuCmnTeamMember_Work->supporterPrim;
    // the sample panel at rest: both anchors at (608, 280)
    EXPECT_EQ(prim[0].facePage, shown.coach_id >= 1 ? 116 : -1);
    EXPECT_EQ(prim[1].facePage, shown.manager_id >= 1 ? 117 : -1);
    EXPECT_EQ(prim[0].x, 608);
    EXPECT_EQ(prim[0].y, 288);
    EXPECT_EQ(prim[1].x, 608);
    EXPECT_EQ(prim[1].y, 356);
    shot("team_setting_opponent_panel.png");

    struct Case {
        int side, coach, manager;
        long key;
        int role, page, px, py;
    } cases[] = {
        {0, 4, 0, 10, 0, 98, 40, 28},
        {1, 4, 0, 10, 0, 116, 40, 28},
        {1, 0, 6, 10, 0, -1, 40, 28},
        {1, -1, 6, 10, 0, -1, 40, 28},
        {0, 0, 6, 20, 1, 99, 40, 96},
        {1, 4, 6, 20, 1, 117, 40, 96},
        {1, 4, 0, 20, 1, -1, 40, 96},
    };
    const MATCH_SETTING_TEAM keep[2] = {match_setting.team[0], match_setting.team[1]};
    const int side = W()->side;
    SUPPORTER::SSCB::CEnemyCallback cb;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " key " << c.key << " coach " << c.coach);
        W()->side = c.side;
        for (MATCH_SETTING_TEAM& t : match_setting.team) t.coach_id = 0, t.manager_id = 0;
        match_setting.team[c.side].coach_id = s16(c.coach);
        match_setting.team[c.side].manager_id = s16(c.manager);
        SSAL_USER_DATA ud{};
        ud.lRect[0] = s32(c.key);
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 40 * 16 + 9, 20 * 16, 0.f, nullptr), 0) << "the part is drawn as well";
        EXPECT_EQ(prim[c.role].facePage, c.page);
        EXPECT_EQ(prim[c.role].ot, 3846);
        EXPECT_EQ(prim[c.role].x, c.px);
        EXPECT_EQ(prim[c.role].y, c.py);
        EXPECT_EQ(prim[c.role].faceUV, nullptr);
        EXPECT_EQ(W()->enemyX[c.role], c.px);
        EXPECT_EQ(W()->enemyY[c.role], c.py);
    }
    W()->side = side;
    match_setting.team[0] = keep[0], match_setting.team[1] = keep[1];
    frame(B);
    ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN); }, 200));
    EXPECT_EQ(W()->pEnemy->SlotFlags(0) | W()->pEnemy->SlotFlags(1) | W()->pEnemy->SlotFlags(2), 0u) << "the panel has left";
    EXPECT_NE(prim[0].x, 608) << "the own panel's plates again";
}

// A bench with gaps: an empty place and a supporter between the players, and a player without a
// match record (so without a status page). Bench plate k is the k-th real player, and the status
// button on it shows that player, not whatever page follows; the player without a page opens
// nothing. The coach and manager masks the host may ask for darken those plates where they lie.
TEST_F(TeamSettingHub, OpponentBenchWithGapsShowsEachPlatesPlayer) {
    constexpr u32 STATUS = 0x20;
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    PLAYER_DEF* other = PlyDefSideList(1);
    const int coach = match_setting.team[1].coach_id;
    ASSERT_TRUE(ChkPlyIDToSupporter(coach));
    other[11].ply_id = 0;
    other[13].ply_id = coach;
    std::vector<int> want;
    for (int i = 11; i < 16; i++)
        if (other[i].ply_id != 0 && !ChkPlyIDToSupporter(other[i].ply_id)) want.push_back(other[i].ply_id);
    ASSERT_GE(want.size(), 3u);
    const int unpaged = want[1];
    MATCH_SETTING_PLAYER* rec = MatchSetting_GetPlayerInfo(1, unpaged);
    ASSERT_NE(rec, nullptr);
    rec->ply_id = 0x7FFF;
    ASSERT_NO_FATAL_FAILURE(choose_opponent_info());
    ASSERT_NO_FATAL_FAILURE(wait_opponent_info());
    for (int i = 0; i < 20; i++) frame();
    const MENU_MEMBER_CHANGE::MenuMemberChange_WORK& bench = gpEnemyInfoS_Work->bench;
    ASSERT_EQ(bench.reserveCount, int(want.size()));
    const auto open = [] { return (gpEnemyInfoS_Work->flags & ENEMY_INFOS::F_STATUS) != 0; };
    for (int k = 0; k < bench.reserveCount; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(bench.reserve[k].plyid, want[size_t(k)]);
        point_at_bench(k);
        frame();
        ASSERT_EQ(gpEnemyInfoS_Work->cursor, 11 + k);
        frame(STATUS);
        if (want[size_t(k)] == unpaged) {
            for (int i = 0; i < 10; i++) frame();
            EXPECT_FALSE(open()) << "no page: nothing opens";
            continue;
        }
        ASSERT_TRUE(until(open, 10));
        ASSERT_TRUE(until([] { return MenuCmnTeamMember_StatusWindow_GetPage(1) >= 0; }, 120));
        const stStatusWindow* sw = gpMenuCmnTeamMember_Work->statusWindow[1];
        EXPECT_EQ(sw->pages[MenuCmnTeamMember_StatusWindow_GetPage(1)].playerId, want[size_t(k)]);
        for (int i = 0; i < 20; i++) frame();
        frame(B);
        ASSERT_TRUE(until([&] { return !open(); }, 120));
        for (int i = 0; i < 20; i++) frame();
    }
    // the masks: none unless asked for, then one over each plate at its own place
    const auto masks = [this] {
        std::vector<fronttest::QueuedSprite> v;
        for (const fronttest::QueuedSprite& q : sink.sprites(3852, 3853))
            if (q.tex == 43) v.push_back(q);
        return v;
    };
    frame();
    EXPECT_TRUE(masks().empty());
    gpEnemyInfoS_Work->flags |= ENEMY_INFOS::F_MASK_COACH | ENEMY_INFOS::F_MASK_MANAGER;
    frame();
    const std::vector<fronttest::QueuedSprite> m = masks();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].col >> 24, 0x40u);
    const MenuCmnTeamMember_WORK* p = gpMenuCmnTeamMember_Work;
    EXPECT_EQ(m[1].x0 - m[0].x0, f32(p->supporterPrim[1].x - p->supporterPrim[0].x)) << "coach first, then manager";
    EXPECT_EQ(m[1].y0 - m[0].y0, f32(p->supporterPrim[1].y - p->supporterPrim[0].y));
    shot("team_setting_opponent_bench_gaps.png");
    gpEnemyInfoS_Work->flags &= ~(ENEMY_INFOS::F_MASK_COACH | ENEMY_INFOS::F_MASK_MANAGER);
}

// The status button on a player of the key player, kicker and opponent screens opens his status
// window over the screen; closing it gives the screen back its help and its buttons, and cancel
// then leaves it for the command menu.
TEST_F(TeamSettingHub, StatusButtonOnTheSubScreens) {
    constexpr u32 STATUS = 0x20;
    struct Case {
        const char* name;
        int entry;      // command list row
        u32 open;       // the hub's flag while the screen runs
        int help;       // the screen's own help text
        int side;       // the side whose window opens
    } cases[] = {
        {"key player", 1, TSS_KEYMAN_OPEN, 761, 0},
        {"kickers", 3, TSS_KICKER_OPEN, 766, 0},
        {"opponent", 5, TSS_OPPONENT_OPEN, 769, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
        frame(MINUS);
        ASSERT_TRUE(until([this] { return menu_ready(); }, 120));
        for (int i = 0; i < 12 && W()->tactics.cursor != c.entry; i++) {
            frame(DOWN);
            frame();
        }
        ASSERT_EQ(W()->tactics.cursor, c.entry);
        frame(A);
        ASSERT_TRUE(until([&] { return has(c.open) && HelpBar_GetTextID() == c.help && HelpBar_IsDispLoop(); }, 240));
        for (int i = 0; i < 20; i++) frame();
        // what the screen's status flag says, and where its pointer goes
        std::function<bool()> statusFlag;
        int page = -1;
        if (c.entry == 1) {
            statusFlag = [this] { return (W()->keyman.flags & MENU_SELECT_KEYMAN::F_STATUS) != 0; };
            page = 3;
            int x = 0, y = 0;
            MenuCmnTeamMember_GetIndexToPos(page, 0, &x, &y);
            MenuCsrPointer_SetCsr(0, x + 4, y + 4);
        } else if (c.entry == 3) {
            MENU_KICKER_SELECT::MenuKickerSelect_WORK& k = W()->kicker;
            statusFlag = [&k] { return (k.flags & MENU_KICKER_SELECT::F_STATUS) != 0; };
            // the penalty role's plate: the window shows its holder
            page = k.info->kickers[0].index;
            MenuCsrPointer_SetCsr(0, k.kickerX + 10, k.kickerY + k.roleOffset[0][1] + 10);
        } else {
            statusFlag = [] { return (gpEnemyInfoS_Work->flags & ENEMY_INFOS::F_STATUS) != 0; };
            // the first bench entry
            page = 11;
            point_at_bench(0);
        }
        frame();
        ASSERT_GE(page, 0);
        ASSERT_FALSE(statusFlag());
        frame(STATUS);
        ASSERT_TRUE(until(statusFlag, 10)) << "the status button opens the window";
        ASSERT_TRUE(until([&] { return MenuCmnTeamMember_StatusWindow_GetPage(c.side) >= 0; }, 120));
        EXPECT_EQ(MenuCmnTeamMember_StatusWindow_GetPage(c.side), page);
        EXPECT_TRUE(has(c.open)) << "the screen stays under the window";
        for (int i = 0; i < 20; i++) frame();
        shot((std::string("team_setting_status_") + (c.entry == 1 ? "keyman" : c.entry == 3 ? "kickers" : "opponent") + ".png").c_str());
        frame(B);
        ASSERT_TRUE(until([&] { return !statusFlag(); }, 120));
        EXPECT_EQ(gpMenuCmnTeamMember_Work->sideTask[c.side].statusOpen, 0);
        EXPECT_EQ(HelpBar_GetTextID(), c.help) << "the screen's help is back";
        for (int i = 0; i < 10; i++) frame();
        frame(B);
        ASSERT_TRUE(until([&] { return has(TSS_COMMAND_OPEN) && !has(c.open); }, 200)) << "the screen reads its buttons again";
        stop();
        programs.clear();
    }
}

// Entering and leaving twenty times: each time the work pool and the texture pages are back where
// they were before the hub loaded, but for the teams' pictures, which stay for the match.
TEST_F(TeamSettingHub, ReenteringReturnsPoolAndPages) {
    u32 heap = 0;  // MEM2 left once the program has closed: its pool extension goes back too
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        SetUp();
        fakes("PTMR");
        fake().codes = {-1};
        start(2, 1);
        const u32 top = app_wk.gwork_top;
        std::vector<int> used;
        for (int p = 0; p < TPAGE_NUM; p++) used.push_back(TEX_isUse(p));
        ASSERT_TRUE(until([this] { return has(TSS_ALIVE); }, 600));
        for (int i = 0; i < kOpening; i++) frame();
        frame(B);
        ASSERT_TRUE(until([] { return gpTeamSettingS_Work == nullptr; }, 600));
        EXPECT_EQ(app_wk.gwork_top, top);
        // the sides' faces, large emblems and supporters stay loaded for the match
        auto kept = [](int p) {
            return (p >= 82 && p < 118) || p == 139 || p == 140 || p == g_nSuppoterTpage[0][0] || p == g_nSuppoterTpage[0][1] ||
                   p == g_nSuppoterTpage[1][0] || p == g_nSuppoterTpage[1][1];
        };
        for (int p = 0; p < TPAGE_NUM; p++)
            if (!kept(p)) ASSERT_EQ(TEX_isUse(p), used[p]) << p;
        stop();
        if (round == 0) heap = klvGetMemFreeSize(1);
        EXPECT_EQ(klvGetMemFreeSize(1), heap);
    }
}

// Rapid cycles inside one chain: the hub left with B at once, team select (scripted) deciding at
// once, the hub again. Every visit loads the hub and leaves the chain's stacks and work-pool marks
// as deep as the first did.
TEST_F(TeamSettingHub, RapidCyclesLeaveNoStepsBehind) {
    ASSERT_NO_FATAL_FAILURE(enter(1));
    _stMenuWork* chain = gpExhibition_Work;
    const int exec = chain->pTaskExec->top, data = chain->pTaskData->top, marks = app_wk.gwork_sp;
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        frame(B);
        ASSERT_TRUE(until([] { return gpTeamSettingS_Work == nullptr; }, 600));
        ASSERT_TRUE(until([this] { return has(TSS_ALIVE); }, 600)) << fake().log;
        for (int i = 0; i < kOpening; i++) frame();
        EXPECT_EQ(chain->pTaskExec->top, exec);
        EXPECT_EQ(chain->pTaskData->top, data);
        EXPECT_EQ(app_wk.gwork_sp, marks);
    }
    EXPECT_EQ(fake().log, std::string(12, 'T'));
}

}  // namespace

namespace {

// A pre-match run with two users on side 0: user 0 uses a parameter item on a player from the
// command menu, then opens the assists and user 1 takes the coach role; deciding writes both into
// the match setting the match reads.
class TeamSettingSubScreens : public TeamSettingHub {
protected:
    bool item_ready() const {
        return has(TSS_ITEM_OPEN) && (W()->item.flags & MENU_SELECT_ITEM::F_LOOP) && !(W()->item.flags & MENU_SELECT_ITEM::F_BUSY) &&
               HelpBar_IsDispLoop();
    }
    // From the field: the command menu's items, the item used on a plate, back in the list.
    void use_item(int kItem, int plate, bool wide, int* slotOut) {
        MATCH_SETTING_TEAM& team = match_setting.team[0];
        ASSERT_NO_FATAL_FAILURE(open_command(4));
        if (wide) W()->item.flags |= MENU_SELECT_ITEM::F_WIDE;
        ASSERT_TRUE(until([this] { return item_ready(); }, 200));
        MENU_SELECT_ITEM::MenuSelectItem_WORK& it = W()->item;
        int at = -1;
        for (int i = 0; i < it.itemCount; i++)
            if (it.items[i].item == kItem) at = i;
        ASSERT_GE(at, 0);
        if (!wide) {
            ASSERT_NO_FATAL_FAILURE(check_list_drawn(it));
            shot("team_setting_items.png");
            const s8 keep = klvwk.wide;
            klvwk.wide = 0;
            frame();
            shot("team_setting_items_4x3.png");
            klvwk.wide = keep;
        }
        for (int i = 0; i < at; i++) {
            frame(DOWN);
            frame();
        }
        ASSERT_EQ(it.index(), at);
        frame(A);
        ASSERT_TRUE(until([&] { return (it.flags & MENU_SELECT_ITEM::F_PANEL_CSR) && !(it.flags & MENU_SELECT_ITEM::F_BUSY); }, 120));
        if (wide) {
            EXPECT_TRUE(it.flags & MENU_SELECT_ITEM::F_SLID_OUT) << "the list makes room for the plates";
            ASSERT_NE(it.layout, nullptr);
            EXPECT_GE(s16(it.layout[0].x) + it.drawnSlid, 852) << "the list is out of sight";
        }
        int px = 0, py = 0;
        MenuCmnTeamMember_GetIndexToPos(plate, 0, &px, &py);
        MenuCsrPointer_SetCsr(0, px + 10, py + 10);
        ASSERT_TRUE(until([&] { return it.targetPlate == plate; }, 10));
        const int plyid = MenuCmnTeamMember_GetIndexToPlyID(plate, 0);
        int slot = -1;
        for (int k = 0; k < MS_PLAYERS; k++)
            if (team.player[k].ply_id == plyid) slot = k;
        ASSERT_GE(slot, 0);
        *slotOut = slot;
        frame(A);
        ASSERT_TRUE(until([&] { return (it.flags & MENU_SELECT_ITEM::F_POPUP) != 0; }, 20));
        // narrow: the item status window on the chosen player, the item's parameter lit
        stStatusWindow* sw = gpMenuCmnTeamMember_Work->statusWindow[0];
        const int parm = MenuSelectItem_GetItemToParam(kItem);
        int rankBefore = -1;
        if (!wide) {
            ASSERT_TRUE(until([&] { return sw->winAnm == 1; }, 120)) << "the window has opened";
            EXPECT_TRUE(it.flags & MENU_SELECT_ITEM::F_STATUS);
            EXPECT_EQ(MenuCmnTeamMember_StatusWindow_GetPage(0), plate);
            EXPECT_EQ(sw->pages[plate].playerId, plyid);
            EXPECT_TRUE(sw->effPlaying);
            EXPECT_EQ(sw->effParm, parm) << "the rank-up effect on the raised parameter";
            rankBefore = sw->shownRank(parm);
        } else {
            EXPECT_FALSE(it.flags & MENU_SELECT_ITEM::F_STATUS);
        }
        for (int i = 0; i < 30; i++) frame();
        shot(wide ? "team_setting_item_question_wide.png" : "team_setting_item_question.png");
        frame(A);  // the first choice: use it
        // the effect halfway: its sprite over the target plate, where the plate is drawn whatever
        // the screen's shape
        ASSERT_TRUE(until([&] { return (it.flags & MENU_SELECT_ITEM::F_EFFECT) && it.effectTimer >= 2880; }, 200));
        std::vector<fronttest::QueuedSprite> eff;
        for (const fronttest::QueuedSprite& q : sink.sprites(it.ot + 3, it.ot + 4))
            if (q.tex == 43) eff.push_back(q);
        ASSERT_EQ(eff.size(), 1u) << "the target plate only";
        EXPECT_FLOAT_EQ(eff[0].x0, float(px - 4));
        EXPECT_FLOAT_EQ(eff[0].y0, float(py - 4));
        EXPECT_GT(eff[0].col >> 24, 0x30u) << "near its brightest halfway";
        if (!wide) {
            shot("team_setting_item_status.png");
            EXPECT_FALSE(sw->effPlaying) << "the question took the rank-up effect with it";
            EXPECT_TRUE(sw->page()->itemFlags & MenuSelectItem_GetItemToStatusAtb(kItem));
            EXPECT_EQ(sw->shownRank(parm), rankBefore + 1) << "the raised rank shows";
        }
        ASSERT_TRUE(until([&] { return MatchSetting_GetItemNum(0, kItem) == 0; }, 200));
        if (wide) {
            // the target's status window comes in after the effect and waits to be closed
            ASSERT_TRUE(until([&] { return gpMenuCmnTeamMember_Work->sideTask[0].statusOpen > 0 && sw->isWindowAnmEnd(); }, 200));
            ASSERT_NE(sw->page(), nullptr);
            EXPECT_EQ(sw->page()->playerId, plyid) << "on the target's page";
            for (int i = 0; i < 20; i++) frame();
            EXPECT_TRUE(sw->page()->itemFlags & MenuSelectItem_GetItemToStatusAtb(kItem)) << "the item's mark";
            for (int i = 0; i < 20; i++) frame();
            frame(B);
        }
        EXPECT_EQ(team.item_use[team.item_use_count - 1].kind, kItem);
        EXPECT_EQ(team.item_use[team.item_use_count - 1].slot, slot);
        ASSERT_TRUE(until([&] { return item_ready() && !(it.flags & (MENU_SELECT_ITEM::F_STATUS | MENU_SELECT_ITEM::F_SLID_OUT)); }, 200))
            << "the item status window closes with the last unit";
        EXPECT_FALSE(it.flags & MENU_SELECT_ITEM::F_SLID_OUT);
        EXPECT_EQ(it.drawnSlid, 0);
        for (int i = 0; i < it.itemCount; i++) EXPECT_NE(it.items[i].item, kItem) << "the last unit went";
        EXPECT_EQ(gpMenuCmnTeamMember_Work->sideTask[0].statusOpen, 0);
        frame();  // the steps between the closed window and the list pop
        frame();
    }
    // The cut of the result-score cuts a sprite of their page shows, -1 none.
    static int cut_of(const fronttest::QueuedSprite& q) {
        const KLV_TEXCUT* cuts = match_gui_get_tcut_to_result_score(0);
        if (q.tex != 13 || cuts == nullptr) return -1;
        for (int n = 0; n < 85; n++)
            if (std::fabs(q.u0 - (cuts[n].u + 1) / 256.0f) < 1e-4f && std::fabs(q.v0 - (cuts[n].v + 1) / 256.0f) < 1e-4f) return n;
        return -1;
    }
    // The list's counts and icon are cuts of the result-score page: the pointed item's icon and
    // each shown row's stock (the multiplication sign, then its digits) above the rows, the uses
    // left (digit, slash, digit) on the list.
    void check_list_drawn(const MENU_SELECT_ITEM::MenuSelectItem_WORK& it) {
        frame();
        std::vector<int> want, got;
        const ITEM_DEF* d = MenuCmnTeamMember_ItemGetDef(it.items[it.index()].item);
        ASSERT_NE(d, nullptr);
        want.push_back(d->icon);
        for (int r = 0; r < MENU_SELECT_ITEM::ROWS && it.top + r < it.itemCount; r++) {
            int cuts[3];
            const int n = MENU_SELECT_ITEM::StockCuts(it.items[it.top + r].stock, cuts);
            want.insert(want.end(), cuts, cuts + n);
        }
        for (const fronttest::QueuedSprite& q : sink.sprites(it.ot + 2, it.ot + 3))
            if (q.tex == 13) got.push_back(cut_of(q));
        EXPECT_EQ(got, want);
        int cuts[3];
        MENU_SELECT_ITEM::UsesCuts(false, match_setting.team[0].item_use_limit, GameParam(2189), cuts);
        got.clear();
        for (const fronttest::QueuedSprite& q : sink.sprites(it.ot + 1, it.ot + 2))
            if (q.tex == 13) got.push_back(cut_of(q));
        EXPECT_EQ(got, std::vector<int>(cuts, cuts + 3));
        // the whole list is on the screen, 4:3 (the wide layout drawn 106 pixels to the left) and 16:9
        const s8 wide = klvwk.wide;
        for (const bool w : {false, true}) {
            SCOPED_TRACE(w ? "16:9" : "4:3");
            klvwk.wide = w;
            frame();
            const f32 right = w ? 852.f : 640.f;
            int drawn = 0;
            for (const fronttest::QueuedSprite& q : sink.sprites(it.ot, it.ot + 4)) {
                SCOPED_TRACE(testing::Message() << "layer " << q.layer << " tex " << q.tex << " x " << q.x0 << "-" << q.x1 << " y " << q.y0);
                EXPECT_GE(q.x0, 0.f);
                EXPECT_LE(q.x1, right);
                drawn++;
            }
            EXPECT_GT(drawn, 0);
        }
        klvwk.wide = wide;
    }
    // A GP item on the player of `plate`, his TP `below` under its maximum: the gauge of his status
    // window runs up first, the match record takes the TP once it stands. Wide: the window comes
    // in after the effect and stays until closed.
    void use_gp_item(int plate, int below, bool wide) {
        constexpr int kItem = 0;
        MATCH_SETTING_TEAM& team = match_setting.team[0];
        MatchSetting_SetItemNum(0, kItem, 2, false);
        team.item_use_limit = 3;
        const int plyid = MenuCmnTeamMember_GetIndexToPlyID(plate, 0);
        int slot = -1;
        for (int k = 0; k < MS_PLAYERS; k++)
            if (team.player[k].ply_id == plyid) slot = k;
        ASSERT_GE(slot, 0);
        MATCH_SETTING_PLAYER& r = team.player[slot];
        const int max = r.param_base[0][0];
        ASSERT_GT(max, below);
        r.gp = s16(max - below);
        MenuCmnTeamMember_ReInitStatusWindow(0);
        ITEM_UPDATE_PARAM e;
        MatchSetting_UpdateParamToUseItem(0, slot, kItem, &e);
        ASSERT_GT(e.gp_recover, 0);
        const int before = r.gp, after = std::min(before + int(e.gp_recover), max);
        ASSERT_NO_FATAL_FAILURE(open_command(4));
        MENU_SELECT_ITEM::MenuSelectItem_WORK& it = W()->item;
        if (wide) it.flags |= MENU_SELECT_ITEM::F_WIDE;
        ASSERT_TRUE(until([this] { return item_ready(); }, 200));
        ASSERT_GT(it.itemCount, 0);
        ASSERT_EQ(it.items[0].item, kItem);
        frame(A);
        ASSERT_TRUE(until([&] { return (it.flags & MENU_SELECT_ITEM::F_PANEL_CSR) && !(it.flags & MENU_SELECT_ITEM::F_BUSY); }, 120));
        int px = 0, py = 0;
        MenuCmnTeamMember_GetIndexToPos(plate, 0, &px, &py);
        MenuCsrPointer_SetCsr(0, px + 10, py + 10);
        ASSERT_TRUE(until([&] { return it.targetPlate == plate; }, 10));
        frame(A);
        ASSERT_TRUE(until([&] { return (it.flags & MENU_SELECT_ITEM::F_POPUP) != 0; }, 60));
        for (int i = 0; i < 30; i++) frame();  // the question opens
        frame(A);  // use it
        stStatusWindow* sw = gpMenuCmnTeamMember_Work->statusWindow[0];
        ASSERT_TRUE(until([&] { return !sw->isEndUpdateTecniqueParm(); }, 300)) << "the gauge starts";
        ASSERT_NE(sw->page(), nullptr);
        EXPECT_EQ(sw->page()->playerId, plyid) << "on the target's page";
        EXPECT_TRUE(it.flags & MENU_SELECT_ITEM::F_STATUS);
        if (wide) EXPECT_GT(gpMenuCmnTeamMember_Work->sideTask[0].statusOpen, 0) << "the window as steps";
        int last = -1, frames = 0, shown = 0, shownMax = 0;
        while (!sw->isEndUpdateTecniqueParm() && frames < 300) {
            sw->shownTp(&shown, &shownMax);
            EXPECT_GE(shown, last) << "the gauge only rises";
            EXPECT_LE(shown, after);
            EXPECT_EQ(r.gp, before) << "the record waits for the gauge";
            last = shown;
            frame();
            frames++;
        }
        EXPECT_GT(frames, 4) << "the gauge runs over frames";
        sw->shownTp(&shown, &shownMax);
        EXPECT_EQ(shown, after);
        ASSERT_TRUE(until([&] { return r.gp != before; }, 10));
        EXPECT_EQ(r.gp, after) << "the gain, never past the maximum";
        if (wide) {
            for (int i = 0; i < 30; i++) frame();
            shot("team_setting_item_status_wide.png");
            EXPECT_TRUE(it.flags & MENU_SELECT_ITEM::F_STATUS) << "the window stays until closed";
            EXPECT_FALSE(it.flags & MENU_SELECT_ITEM::F_PANEL_CSR);
            frame(B);
            ASSERT_TRUE(until([&] { return !(it.flags & MENU_SELECT_ITEM::F_STATUS) && (it.flags & MENU_SELECT_ITEM::F_PANEL_CSR); }, 120))
                << "back to choosing a player";
            EXPECT_EQ(gpMenuCmnTeamMember_Work->sideTask[0].statusOpen, 0);
        }
        EXPECT_TRUE(until([&] { return MatchSetting_GetItemNum(0, kItem) == 1; }, 200)) << "one unit used";
    }
    void open_command(int row) {
        frame(MINUS);
        ASSERT_TRUE(until([this] { return menu_ready(); }, 120));
        for (int i = 0; i < row; i++) {
            frame(DOWN);
            frame();
        }
        ASSERT_EQ(W()->tactics.cursor, row);
        frame(A);
    }
};

TEST_F(TeamSettingSubScreens, ItemAndCoachRoleReachTheMatch) {
    MatchSetting_SetSide(1, 0);
    app_wk.user_contype[1] = 0;
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    ASSERT_EQ(W()->userNum, 2);
    ASSERT_FALSE(has(TSS_ASSIST_OFF));
    MATCH_SETTING_TEAM& team = match_setting.team[0];
    const int kItem = 11 + 14 % 6;  // a parameter item of team 14
    const int param = kItem - 11;
    ASSERT_EQ(MatchSetting_GetItemNum(0, kItem), 1);
    const int uses = team.item_use_limit;

    // the items
    int slot = -1;
    ASSERT_NO_FATAL_FAILURE(use_item(kItem, 5, false, &slot));
    EXPECT_EQ(team.item_use_limit, uses - 1);
    frame(B);
    ASSERT_TRUE(until([this] { return has(TSS_COMMAND_OPEN) && menu_ready(); }, 200)) << "the menu comes back";
    frame(B);
    ASSERT_TRUE(until([this] { return !has(TSS_COMMAND_OPEN); }, 120));
    for (int i = 0; i < 40; i++) frame();

    // the assists from the button: user 1 takes the coach, user 0 ends
    point_at_assist_button();
    ASSERT_TRUE(until([this] { return W()->user[0].rollover == TSS_RO_ASSIST; }, 10));
    frame(A);
    ASSERT_TRUE(until([this] { return has(TSS_ASSISTS_OPEN) && W()->assist.task != nullptr && !W()->assist.task->IsEmpty(); }, 200));
    MENU_SELECT_ASSIST::MenuSelectAssist_WORK& as = W()->assist;
    ASSERT_EQ(as.activeCount, 2);
    // the window has come in and the loop reads the pointers
    ASSERT_TRUE(until([&] { return as.userState[0].hover != MENU_SELECT_ASSIST::HOVER_UNKNOWN; }, 200));
    MenuCsrPointer_SetCsr(1, 300, 220);
    frame();
    EXPECT_EQ(as.userState[1].hover, MENU_SELECT_ASSIST::HOVER_COACH);
    frame(0, A);
    EXPECT_EQ(as.assist[0].assistUser, 1);
    EXPECT_EQ(as.assist[1].unselectable, 1) << "two users: one role only";
    for (int i = 0; i < 20; i++) frame();
    shot("team_setting_assists.png");
    MenuCsrPointer_SetCsr(0, 426, 364);
    frame();
    frame(A);
    ASSERT_TRUE(until([this] { return !has(TSS_ASSISTS_OPEN) && W()->pTask != nullptr; }, 200));
    for (int i = 0; i < 20; i++) frame();
    EXPECT_EQ(W()->user[1].role, TSS_ROLE_COACH);
    EXPECT_EQ(W()->user[0].role, TSS_ROLE_NONE);

    // decide: the commit
    frame(READY);
    ASSERT_TRUE(until([this] { return has(TSS_POPUP_OPEN); }, 10));
    ASSERT_NO_FATAL_FAILURE(answer(1));
    EXPECT_TRUE(until([] { return false; }, 400) || changed());
    EXPECT_EQ(match_setting.controller[0].side, 0);
    EXPECT_EQ(match_setting.controller[1].side, MS_SIDE_COACH0);
    EXPECT_EQ(match_setting.controller[1].character, team.coach_id);
    EXPECT_EQ(team.player[slot].item_delta[param], GameParam(2201 + param)) << "the raised parameter";
}

}  // namespace

namespace {

// The club room's friendly match: a second remote joins on the assist screen and takes the
// manager; the decide shows the assist guide and the roles become side codes.
TEST_F(TeamSettingSubScreens, JoinedRemoteTakesARoleInTheOwnTeamModes) {
    app_wk.user_contype[1] = 0;
    ASSERT_NO_FATAL_FAILURE(enter(4, {-1}));
    ASSERT_EQ(W()->userNum, 1);
    ASSERT_FALSE(has(TSS_ASSIST_OFF));
    point_at_assist_button();
    ASSERT_TRUE(until([this] { return W()->user[0].rollover == TSS_RO_ASSIST; }, 10));
    frame(A);
    MENU_SELECT_ASSIST::MenuSelectAssist_WORK& as = W()->assist;
    ASSERT_TRUE(until([&] { return has(TSS_ASSISTS_OPEN) && (as.flags & MENU_SELECT_ASSIST::F_JOIN) && as.task != nullptr && !as.task->IsEmpty(); }, 200));
    ASSERT_TRUE(until([&] { return as.userState[0].hover != MENU_SELECT_ASSIST::HOVER_UNKNOWN; }, 200));
    EXPECT_EQ(as.activeCount, 1);
    EXPECT_EQ(as.joinPanel[1].slot, 1) << "not joined yet";
    EXPECT_EQ(as.joinPanel[2].slot, 0) << "no remote";
    // the panels, the end button and the role windows are sprite players; each panel plays the
    // look of its state
    ASSERT_NE(as.buttonSsa, nullptr);
    ASSERT_NE(as.roleSsa[1], nullptr);
    for (int u = 1; u < 4; u++) {
        ASSERT_NE(as.joinSsa[u], nullptr) << u;
        EXPECT_EQ(as.joinShown[u], as.joinPanel[u].slot) << u;
    }
    EXPECT_TRUE(as.buttonSsa->SlotFlags(1) & SSA_HIDE) << "no cursor on the end button";
    EXPECT_FALSE(as.chk_possible_select_user(1, 0)) << "alone, nobody takes a role";
    frame(0, A);
    // joined only once the joining look has played to its end
    ASSERT_TRUE(until([&] { return as.joinPanel[1].joinState == MENU_SELECT_ASSIST::JOIN_RUN; }, 5));
    EXPECT_EQ(as.joinShown[1], 3);
    int joining = 0;
    while (as.joinPanel[1].joinState == MENU_SELECT_ASSIST::JOIN_RUN && joining < 60) {
        frame();
        joining++;
    }
    EXPECT_EQ(as.joinPanel[1].joinState, MENU_SELECT_ASSIST::JOIN_YES);
    EXPECT_TRUE(as.joinSsa[1]->SlotEnded(3));
    EXPECT_GE(joining, 20) << "the joining look lasts 24 frames";
    frame();
    EXPECT_EQ(as.joinShown[1], 2);
    EXPECT_EQ(as.activeCount, 2);
    MenuCsrPointer_SetCsr(1, 550, 220);
    frame();
    EXPECT_FALSE(as.roleSsa[1]->SlotFlags(0) & SSA_HIDE) << "the pointed window's highlight";
    EXPECT_TRUE(as.roleSsa[0]->SlotFlags(0) & SSA_HIDE);
    frame(0, A);
    EXPECT_EQ(as.assist[1].assistUser, 1);
    EXPECT_EQ(as.userState[1].userRole, 1);
    frame();
    EXPECT_TRUE(as.roleSsa[1]->SlotFlags(1) & SSA_PLAY) << "the decide flash plays";
    for (int i = 0; i < 20; i++) frame();
    shot("team_setting_assists_join.png");
    MenuCsrPointer_SetCsr(0, 426, 364);
    frame();
    EXPECT_FALSE(as.buttonSsa->SlotFlags(1) & SSA_HIDE) << "the end button's highlight under the cursor";
    frame(A);
    // the button's decide animation plays before the window goes out
    ASSERT_TRUE(until([&] { return as.buttonSsa->SlotFlags(2) != 0; }, 5));
    int decide = 0;
    while (!as.buttonSsa->SlotEnded(2) && decide < 60) {
        EXPECT_TRUE(has(TSS_ASSISTS_OPEN));
        EXPECT_TRUE(as.windowSsa->SlotFlags(2) == 0) << "no out animation yet";
        frame();
        decide++;
    }
    EXPECT_GE(decide, 12);
    ASSERT_TRUE(until([this] { return !has(TSS_ASSISTS_OPEN); }, 200));
    for (int i = 0; i < 20; i++) frame();
    EXPECT_EQ(W()->userNum, 2);
    EXPECT_EQ(W()->user[1].role, TSS_ROLE_MANAGER);
    EXPECT_EQ(W()->user[0].role, TSS_ROLE_NONE);

    frame(READY);
    ASSERT_TRUE(until([this] { return has(TSS_POPUP_OPEN); }, 10));
    ASSERT_NO_FATAL_FAILURE(answer(1));
    ASSERT_TRUE(until([this] { return has(TSS_GUIDE_OPEN); }, 60)) << "the assist guide before the leave";
    EXPECT_FALSE(has(TSS_POPUP_OPEN));
    for (int i = 0; i < 60; i++) frame();
    shot("team_setting_assist_guide.png");
    EXPECT_TRUE(has(TSS_GUIDE_OPEN));
    frame(A);
    ASSERT_TRUE(until([this] { return !has(TSS_GUIDE_OPEN); }, 200));
    ASSERT_TRUE(ended());
    EXPECT_EQ(match_setting.controller[0].side, 0);
    EXPECT_EQ(match_setting.controller[1].side, MS_SIDE_MANAGER0);
}

}  // namespace

namespace {

// The wide form of the in-match host: the list slides out while the player is chosen and comes
// back after the use.
TEST_F(TeamSettingSubScreens, ItemInTheWideForm) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    int slot = -1;
    ASSERT_NO_FATAL_FAILURE(use_item(11 + 14 % 6, 3, true, &slot));
    EXPECT_EQ(match_setting.team[0].item_use_count, 1);
}

}  // namespace

namespace {

// A GP item's TP runs up the status window's gauge before the player gets it: in the narrow form
// in the item status window, up to the maximum and no further in the wide form's window.
TEST_F(TeamSettingSubScreens, ItemTpRunsUpTheGauge) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    ASSERT_NO_FATAL_FAILURE(use_gp_item(4, 80, false));
}

TEST_F(TeamSettingSubScreens, ItemTpRunsUpTheGaugeInTheWideForm) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    ASSERT_NO_FATAL_FAILURE(use_gp_item(2, 20, true));
}

// A player the match setting refuses the item for (his TP already full) gets the message with his
// status page up beside it; the page goes with the message and the player choice goes on.
TEST_F(TeamSettingSubScreens, ItemRefusedShowsThePlayersPage) {
    ASSERT_NO_FATAL_FAILURE(enter(1, {1}));
    constexpr int kItem = 0, kPlate = 6;
    MATCH_SETTING_TEAM& team = match_setting.team[0];
    MatchSetting_SetItemNum(0, kItem, 1, false);
    team.item_use_limit = 3;
    const int plyid = MenuCmnTeamMember_GetIndexToPlyID(kPlate, 0);
    for (MATCH_SETTING_PLAYER& r : team.player)
        if (r.ply_id == plyid) r.gp = r.param_base[0][0];
    ASSERT_NO_FATAL_FAILURE(open_command(4));
    MENU_SELECT_ITEM::MenuSelectItem_WORK& it = W()->item;
    ASSERT_TRUE(until([this] { return item_ready(); }, 200));
    ASSERT_EQ(it.items[0].item, kItem);
    frame(A);
    ASSERT_TRUE(until([&] { return (it.flags & MENU_SELECT_ITEM::F_PANEL_CSR) && !(it.flags & MENU_SELECT_ITEM::F_BUSY); }, 120));
    int px = 0, py = 0;
    MenuCmnTeamMember_GetIndexToPos(kPlate, 0, &px, &py);
    MenuCsrPointer_SetCsr(0, px + 10, py + 10);
    ASSERT_TRUE(until([&] { return it.targetPlate == kPlate; }, 10));
    frame(A);
    ASSERT_TRUE(until([&] { return (it.flags & MENU_SELECT_ITEM::F_POPUP) != 0; }, 120));
    EXPECT_EQ(it.announceId, 171);
    stStatusWindow* sw = gpMenuCmnTeamMember_Work->statusWindow[0];
    EXPECT_TRUE(it.flags & MENU_SELECT_ITEM::F_STATUS);
    EXPECT_EQ(MenuCmnTeamMember_StatusWindow_GetPage(0), kPlate);
    EXPECT_EQ(sw->pages[kPlate].playerId, plyid);
    EXPECT_GT(gpMenuCmnTeamMember_Work->sideTask[0].statusOpen, 0);
    for (int i = 0; i < 20; i++) frame();
    shot("team_setting_item_refused.png");
    frame(A);
    ASSERT_TRUE(until([&] { return !(it.flags & MENU_SELECT_ITEM::F_STATUS) && (it.flags & MENU_SELECT_ITEM::F_PANEL_CSR); }, 120));
    EXPECT_EQ(gpMenuCmnTeamMember_Work->sideTask[0].statusOpen, 0) << "the page went with the message";
    EXPECT_EQ(MatchSetting_GetItemNum(0, kItem), 1) << "nothing used";
    EXPECT_EQ(team.item_use_count, 0);
}

}  // namespace
