// The match rules menu as the exhibition chain's last sub-menu on the sample disc: the stadium and
// rules written into the match setting, the remembered record and its save, leaving, the tournament's
// fixed rows, the assist guide after a start, the carousel and the commentary panel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "library/tests/lib_testing.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "menu/MenuGameSetting.h"
#include "platform/host/present.h"
#include "app/tests/disc_files.h"
#include "scene/tests/exhibition_testing.h"
#include "ui/Popup.h"
#include "ui/tests/shape_testing.h"
#include "platform/testing/test_tree.h"

namespace {

using namespace exhibitiontest;

constexpr u32 LEFT = 0x100, RIGHT = 0x200, DOWN = 0x400, UP = 0x800, SETTING = 0x10, STATUS = 0x20;

class RulesMenu : public ExhibitionRun {
protected:
    void SetUp() override {
        ExhibitionRun::SetUp();
        gpGameSetting_Work = nullptr;
        SAVING::sAction = 2;  // no saving indicator running
    }
    MenuGameSetting_WORK* W() const { return gpGameSetting_Work; }
    bool has(u16 f) const { return W() != nullptr && (W()->wFlags & f) != 0; }
    // The chain's scripted sub-menus up to the team setting, which decides; then the rules menu
    // until its main screen reads input.
    void enter(int mode) {
        fakes("PTSM");
        fake().codes = {1};
        start(2, mode);
        ASSERT_TRUE(until([this] { return has(GSF_MAIN) && W()->nRollover == 3; }, 900));
    }
    void answer(int choice) {
        for (int i = 0; i < 300 && has(GSF_POPUP); i++) {
            const int at = W()->pPopup->nCursor;
            frame(at == choice - 1 ? A : at < choice - 1 ? DOWN : UP);
        }
        ASSERT_FALSE(has(GSF_POPUP));
    }
    // A save request noted; the saving indicator then ends at once (no save task runs here).
    static void note_save(bool* saved) {
        if (!SavingInfo_IsExec()) return;
        if (saved != nullptr) *saved = true;
        SAVING::sAction = 2;
    }
    // Frames until the chain changes the program after the rules, noting a save on the way.
    bool left(bool* saved = nullptr) {
        return until(
            [&] {
                note_save(saved);
                return changed();
            },
            900);
    }
    void start_yes() {
        frame(DOWN);  // the start plate
        ASSERT_TRUE(until([this] { return W()->nRollover == 1; }, 5));
        frame(A);
        ASSERT_TRUE(until([this] { return has(GSF_POPUP); }, 120));
        ASSERT_NO_FATAL_FAILURE(answer(1));
    }
    // Closes the rule board with OK and waits out its frame leaving.
    void close_board() {
        frame(A);
        ASSERT_TRUE(until([this] { return !has(GSF_RULE); }, 120));
        for (int i = 0; i < 30; i++) frame();
    }
    static void shot(const char* name) {
        disctest::endSprites();
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
    }
};

// The random entry takes the selectable row at the frame counter; start and yes hand on to the
// versus screen with the rules written and remembered.
TEST_F(RulesMenu, RandomStadiumStartYesToTheVersusScreen) {
    match_setting.stadium_mask = (1u << 13) | (1u << 6) | (1u << 2);  // listed as 13, 6, 2
    g_Savedata_Usr.rule[0].v[0] = 1;  // the middle half length remembered
    ASSERT_NO_FATAL_FAILURE(enter(1));
    EXPECT_EQ(W()->nRule[GS_ROW_HALF], 1);
    EXPECT_EQ(W()->nStadiumNum, 4);
    EXPECT_EQ(W()->nStadiumPos, 0) << "the random entry first";
    frame(SETTING);
    ASSERT_TRUE(until([this] { return has(GSF_RULE); }, 120));
    frame(DOWN);
    frame(RIGHT);  // half length: position 1 to 2 (code 0)
    ASSERT_TRUE(until([this] { return W()->nRule[GS_ROW_HALF] == 2; }, 60));
    ASSERT_NO_FATAL_FAILURE(close_board());
    EXPECT_EQ(W()->nRollover, 1);
    frame(UP);  // back to the stadium
    match_setting.stadium_row = 0;
    ASSERT_NO_FATAL_FAILURE(start_yes());
    // the row is drawn on the frame the menu ends, by that frame's counter
    s32 k = -1;
    bool saved = false;
    ASSERT_TRUE(until(
        [&] {
            note_save(&saved);
            if (k < 0 && match_setting.stadium_row != 0) k = klvwk.frame_count;
            return changed();
        },
        900));
    static const int rows[3] = {13, 6, 2};  // the selectable rows in the list's order
    ASSERT_GE(k, 0);
    EXPECT_EQ(match_setting.stadium_row, rows[u32(k) % 3]) << "frame " << k;
    EXPECT_EQ(match_setting.half_length, 0);
    EXPECT_EQ(fake().log, "S");
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 6, 15}));
    EXPECT_TRUE(saved) << "the changed rules are saved";
    const SAVEDATA_RULE& r = g_Savedata_Usr.rule[0];
    EXPECT_EQ(r.v[0], 0) << "half-length code";
    EXPECT_EQ(s8(r.v[1]), 0) << "level";
    EXPECT_EQ(s16(r.kind), 0) << "extra time and shoot-out off in an empty record";
}

// Cancel on the stadium as a sub-menu leaves at once; the record is written only when it differs.
TEST_F(RulesMenu, CancelLeavesWithoutAsking) {
    // a record as the menu would build it from its own positions: nothing to save
    SAVEDATA_RULE& r = g_Savedata_Usr.rule[0];
    r.kind = s16(MS_RULE_EXTRA_TIME);
    r.v[0] = 1, r.v[1] = u8(s8(-1)), r.v[2] = 1, r.v[3] = 0;
    const SAVEDATA_RULE before = r;
    ASSERT_NO_FATAL_FAILURE(enter(1));
    EXPECT_EQ(W()->nRule[GS_ROW_LEVEL], 0);
    EXPECT_EQ(W()->nRule[GS_ROW_HALF], 1);
    EXPECT_EQ(W()->nRule[GS_ROW_EXTEND], 0);
    EXPECT_EQ(W()->nRule[GS_ROW_PK], 1);
    EXPECT_EQ(W()->cBroadcast, 1);
    frame(B);
    EXPECT_FALSE(has(GSF_POPUP)) << "no question as a sub-menu";
    EXPECT_TRUE(has(GSF_CANCEL));
    bool saved = false;
    ASSERT_TRUE(until([&] {
        note_save(&saved);
        return fake().log.size() >= 2 || changed();
    }, 900));
    EXPECT_EQ(fake().log, "SS") << "back to the team setting";
    EXPECT_FALSE(saved);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

// A changed rule is remembered on cancel too.
TEST_F(RulesMenu, CancelStillRemembersAChange) {
    ASSERT_NO_FATAL_FAILURE(enter(1));
    frame(SETTING);
    ASSERT_TRUE(until([this] { return has(GSF_RULE); }, 120));
    frame(RIGHT);  // level: position 1 to 2
    ASSERT_TRUE(until([this] { return W()->nRule[GS_ROW_LEVEL] == 2; }, 60));
    ASSERT_NO_FATAL_FAILURE(close_board());
    frame(UP);
    ASSERT_EQ(W()->nRollover, 3);
    frame(B);
    bool saved = false;
    ASSERT_TRUE(until([&] {
        note_save(&saved);
        return fake().log.size() >= 2 || changed();
    }, 900));
    EXPECT_TRUE(saved);
    EXPECT_EQ(s8(g_Savedata_Usr.rule[0].v[1]), 1);
    EXPECT_EQ(s8(g_Savedata_Usr.rule[1].v[1]), 0) << "the tournament's record untouched";
}

// Tournament: extra time and the shoot-out are on whatever the record says; only rows 0 and 1 move,
// wrapping between them on fresh presses; the tournament's own record is remembered.
TEST_F(RulesMenu, TournamentFixesItsRows) {
    g_Savedata_Usr.rule[1].kind = 0;
    ASSERT_NO_FATAL_FAILURE(enter(2));
    EXPECT_TRUE(has(GSF_FIX_EXTEND | GSF_FIX_PK));
    EXPECT_EQ(W()->nRule[GS_ROW_EXTEND], 0);
    EXPECT_EQ(W()->nRule[GS_ROW_PK], 0);
    frame(SETTING);
    ASSERT_TRUE(until([this] { return has(GSF_RULE); }, 120));
    const struct {
        u32 press;
        int row;
    } moves[] = {{DOWN, 1}, {DOWN, 0}, {UP, 1}, {UP, 0}, {DOWN, 1}};
    for (const auto& m : moves) {
        frame(m.press);
        EXPECT_EQ(W()->nRuleRow, m.row);
        frame();
    }
    ASSERT_NO_FATAL_FAILURE(close_board());
    frame(UP);
    ASSERT_NO_FATAL_FAILURE(start_yes());
    ASSERT_TRUE(left());
    EXPECT_EQ(match_setting.rule_flags & (MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT), MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT);
    EXPECT_EQ(s16(g_Savedata_Usr.rule[1].kind), MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT);
}

// A computer side of table players is entered again for the level chosen: the strongest level takes
// the stronger set; a side with a controller keeps its players.
TEST_F(RulesMenu, ComputerSideEnteredByLevel) {
    const struct {
        u32 press;
        int variant;
    } cases[] = {{RIGHT, 2}, {LEFT, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        ASSERT_NO_FATAL_FAILURE(enter(1));
        for (int u = 0; u < 4; u++) MatchSetting_SetSide(u, u == 0 ? 0 : MS_SIDE_NONE);
        for (int side = 0; side < 2; side++) {
            match_setting.team[side].team_id = side == 0 ? 1 : 4;
            match_setting.team[side].saved_team = 0;
            match_setting.team[side].team_variant = 0;
        }
        frame(SETTING);
        ASSERT_TRUE(until([this] { return has(GSF_RULE); }, 120));
        frame(c.press);
        ASSERT_TRUE(until([&] { return W()->nRule[GS_ROW_LEVEL] != 1; }, 60));
        ASSERT_NO_FATAL_FAILURE(close_board());
        frame(UP);
        ASSERT_NO_FATAL_FAILURE(start_yes());
        ASSERT_TRUE(left());
        EXPECT_EQ(match_setting.cpu_level, c.variant == 2 ? 1 : -1);
        EXPECT_EQ(match_setting.team[1].team_variant, c.variant);
        EXPECT_EQ(match_setting.team[0].team_variant, 0) << "the user's side kept";
        stop();
        TearDown();
        SetUp();
    }
}

// A controller holding a coach's role brings the assist guide after the start is confirmed.
TEST_F(RulesMenu, CoachBringsTheAssistGuide) {
    ASSERT_NO_FATAL_FAILURE(enter(1));
    MatchSetting_SetSide(1, MS_SIDE_COACH0);
    ASSERT_NO_FATAL_FAILURE(start_yes());
    ASSERT_TRUE(until([this] { return has(GSF_ASSIST); }, 120));
    for (int i = 0; i < 600 && has(GSF_ASSIST); i++) frame(i % 20 == 10 ? A : 0);
    EXPECT_FALSE(has(GSF_ASSIST));
    ASSERT_TRUE(left());
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 6, 15}));
}

// The carousel's five pictures wrap over a short list; with one entry all five show it.
TEST_F(RulesMenu, CarouselWraps) {
    match_setting.stadium_mask = (1u << 6) | (1u << 2);  // the random entry, 6, 2
    ASSERT_NO_FATAL_FAILURE(enter(1));
    ASSERT_EQ(W()->nStadiumNum, 3);
    auto tex_of = [this](int key) {
        SSAL_USER_DATA ud{};
        ud.lFlags = 2;  // a part callback
        ud.lRect[0] = key;
        PRIM_SPR prim{};
        prim.tex = -1;
        EXB3::MAIN::CSetCallback cb;
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim), 0);
        return int(prim.tex);
    };
    auto pic = [this](int k) { return W()->nTex[W()->stadium[k].picture]; };
    W()->nStadiumPos = 0;
    const struct {
        int key, entry;
    } parts[] = {{315, 1}, {310, 2}, {320, 0}, {330, 1}, {335, 2}};
    for (const auto& p : parts) EXPECT_EQ(tex_of(p.key), pic(p.entry)) << p.key;
    frame(RIGHT);
    ASSERT_TRUE(until([this] { return W()->nStadiumPos == 1; }, 60));
    frame(LEFT);
    ASSERT_TRUE(until([this] { return W()->nStadiumPos == 0; }, 60));
    frame(LEFT);
    ASSERT_TRUE(until([this] { return W()->nStadiumPos == 2; }, 60)) << "wraps below the first entry";
    W()->nStadiumNum = 1;
    for (const auto& p : parts) EXPECT_EQ(tex_of(p.key), pic(0)) << p.key;
}

// The menu is laid out for the wide screen within the 640 pixels a 4:3 screen shows of it (106-746):
// drawn on a 4:3 screen at rest and with the rule board open, the stadium panel and its carousel,
// the rules board with its labels and values, the start and commentary plates and the commentary
// picture (texts included) stand inside its edges, each 106 pixels left of its wide place.
TEST_F(RulesMenu, EverythingFitsA43Screen) {
    ASSERT_NO_FATAL_FAILURE(enter(1));
    for (int board = 0; board < 2; board++) {
        SCOPED_TRACE(board ? "the rule board open" : "at rest");
        if (board) {
            frame(SETTING);
            ASSERT_TRUE(until([this] { return has(GSF_RULE); }, 120));
        }
        for (int i = 0; i < 40; i++) frame();
        const std::vector<fronttest::QueuedSprite> wide = fronttest::FrameSink::sprites(3843, 3852);
        wiiSetWideMode(0);
        frame();
        const std::vector<fronttest::QueuedSprite> narrow = fronttest::FrameSink::sprites(3843, 3852);
        wiiSetWideMode(1);
        EXPECT_GT(narrow.size(), 40u);
        ASSERT_EQ(narrow.size(), wide.size());
        for (size_t k = 0; k < narrow.size(); k++) {
            const fronttest::QueuedSprite& s = narrow[k];
            const f32 x0 = std::min(s.x0, s.x1), x1 = std::max(s.x0, s.x1);
            SCOPED_TRACE(testing::Message() << "layer " << s.layer << " page " << s.tex << " x " << x0 << " to " << x1 << " y " << s.y0);
            EXPECT_GE(x0, -0.5f);
            EXPECT_LE(x1, 640.5f);
            EXPECT_NEAR(s.x0, wide[k].x0 - 106, 0.5f);
        }
    }
}

// Leaving with changed rules: once the board has slid out, the rules are saved while the menu still
// draws; nothing of it (the stadium panel and its carousel least of all) stays on the screen beside
// the saving indicator or under a save's pop-up, on either screen.
TEST_F(RulesMenu, NothingOfTheMenuStaysOnTheScreenWhileTheRulesAreSaved) {
    for (int wide : {1, 0}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        wiiSetWideMode(wide);
        g_Savedata_Usr.rule[0] = SAVEDATA_RULE{};
        ASSERT_NO_FATAL_FAILURE(enter(1));
        frame(SETTING);
        ASSERT_TRUE(until([this] { return has(GSF_RULE); }, 120));
        frame(DOWN);
        frame(LEFT);  // a changed half length: the rules are saved on leaving
        ASSERT_TRUE(until([this] { return W()->nRule[GS_ROW_HALF] == 1; }, 60));
        ASSERT_NO_FATAL_FAILURE(close_board());
        frame(UP);
        ASSERT_NO_FATAL_FAILURE(start_yes());
        ASSERT_TRUE(until([] { return SavingInfo_IsExec() != 0; }, 300)) << "the save after the board's leaving";
        frame();
        ASSERT_TRUE(W() != nullptr && has(GSF_DRAW)) << "the menu still draws while it saves";
        const f32 right = wide ? 852.0f : 640.0f;
        for (const fronttest::QueuedSprite& q : fronttest::FrameSink::sprites(3843, 3853)) {
            const f32 x0 = std::min(q.x0, q.x1), x1 = std::max(q.x0, q.x1);
            EXPECT_TRUE(x1 <= 0.0f || x0 >= right) << "layer " << q.layer << " page " << q.tex << " x " << x0 << " to " << x1 << " y " << q.y0;
        }
        SAVING::sAction = 2;
        ASSERT_TRUE(left());
        wiiSetWideMode(1);
        TearDown();
        SetUp();
    }
}

// The commentary panel reads a direction only when the cursor has stopped; Cancel keeps the old
// choice, OK takes the cursor's.
TEST_F(RulesMenu, CommentaryPanel) {
    ASSERT_NO_FATAL_FAILURE(enter(1));
    frame(DOWN);
    frame(DOWN);
    ASSERT_EQ(W()->nRollover, 2);
    frame(A);
    ASSERT_TRUE(until([this] { return has(GSF_BROADCAST) && W()->slideX.arrived && W()->slideY.arrived; }, 200));
    for (int wide : {1, 0}) {
        // the cursor's eight pieces (four corners, four edges) ring the option under it on both
        // shapes, its top row unbroken; on 4:3 the whole panel stands inside the picture
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        wiiSetWideMode(wide);
        frame();
        shapetest::Frame f;
        for (const fronttest::QueuedSprite& q : fronttest::FrameSink::sprites(3851, 3853)) f.pieces.push_back({q.layer, q.tex, q.x0, q.y0, q.x1, q.y1});
        if (!wide) shapetest::expectInside(f, 3851, 3853, 8 + 8);
        shot(wide ? "rules_commentary.png" : "rules_commentary_43.png");
        wiiSetWideMode(1);
        std::vector<shapetest::Piece> ring;
        for (const shapetest::Piece& p : f.pieces)
            if (p.layer == 3852 && p.tex == W()->nTex[24]) ring.push_back(p);
        ASSERT_EQ(ring.size(), 8u) << "the cursor's corners and edges";
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const shapetest::Piece& p : ring) {
            x0 = std::min({x0, p.x0, p.x1}), x1 = std::max({x1, p.x0, p.x1});
            y0 = std::min({y0, p.y0, p.y1}), y1 = std::max({y1, p.y0, p.y1});
        }
        const STRUC_LAYOUT* opt = MenuGameSetting_Layout(0);
        ASSERT_NE(opt, nullptr);
        const float ox = f32(W()->broadcastPanel.x + opt->x) - (wide ? 0.0f : shapetest::kShift), oy = f32(W()->broadcastPanel.y + opt->y);
        EXPECT_LT(x0, ox);
        EXPECT_GT(x1, ox + f32(opt->dw));
        EXPECT_LT(y0, oy);
        EXPECT_GT(y1, oy + f32(opt->dh));
        float top = 0.0f;
        for (const shapetest::Piece& p : ring)
            if (std::fabs(std::min(p.y0, p.y1) - y0) < 0.5f) top += std::fabs(p.x1 - p.x0);
        EXPECT_NEAR(top, x1 - x0, 1.0f) << "the top edge closed from corner to corner";
    }
    frame(RIGHT);
    EXPECT_EQ(W()->cCursor, 1);
    EXPECT_FALSE(W()->slideX.arrived && W()->slideY.arrived) << "the cursor slides";
    frame(LEFT);
    EXPECT_EQ(W()->cCursor, 1) << "ignored while sliding";
    ASSERT_TRUE(until([this] { return W()->slideX.arrived && W()->slideY.arrived; }, 200));
    frame(B);
    ASSERT_TRUE(until([this] { return !has(GSF_BROADCAST); }, 200));
    EXPECT_EQ(W()->cBroadcast, 0);
    EXPECT_EQ(W()->nRollover, 2);
    frame(A);
    ASSERT_TRUE(until([this] { return has(GSF_BROADCAST) && W()->slideX.arrived && W()->slideY.arrived; }, 200));
    frame(RIGHT);
    ASSERT_TRUE(until([this] { return W()->slideX.arrived && W()->slideY.arrived; }, 200));
    frame(A);
    ASSERT_TRUE(until([this] { return !has(GSF_BROADCAST); }, 200));
    EXPECT_EQ(W()->cBroadcast, 1);
}

// The control-mode panel: each player's switch follows his own controller only; the main user's
// Cancel closes it. Pictures of the rule board and the panel.
TEST_F(RulesMenu, ControlModeSwitches) {
    ASSERT_NO_FATAL_FAILURE(enter(1));
    MatchSetting_SetSide(1, 0);
    app_wk.user_contype[1] = 0;
    W()->nUser[W()->nUserNum++] = 1;
    frame(SETTING);
    ASSERT_TRUE(until([this] { return has(GSF_RULE); }, 120));
    for (int i = 0; i < 30; i++) frame();
    shot("rules_board.png");
    ASSERT_NO_FATAL_FAILURE(close_board());
    frame(STATUS);
    ASSERT_TRUE(until([this] { return has(GSF_ACCEPT) && W()->bDim; }, 120));
    EXPECT_EQ(match_setting.control_option[0], 0);
    frame(0, LEFT);
    EXPECT_EQ(match_setting.control_option[1], 1);
    EXPECT_EQ(match_setting.control_option[0], 0);
    for (int i = 0; i < 20; i++) frame();
    shot("rules_control.png");
    frame(0, B);
    EXPECT_TRUE(has(GSF_ACCEPT)) << "only the main user closes the panel";
    frame(B);
    ASSERT_TRUE(until([this] { return !has(GSF_ACCEPT); }, 120));
    EXPECT_EQ(match_setting.control_option[1], 1);
}

}  // namespace
