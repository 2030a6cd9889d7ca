// The tournament program in-process on the sample disc: the entry windows and the entries they
// make, the bracket's draw, its matches, the auto battle's odds, resuming after a match and the
// champion screen's way on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_main.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "library/wii_pad.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "menu/MenuTeamSelectQX_local.h"
#include "menu/MenuTournament.h"
#include "menu/MenuTournamentTable.h"
#include "platform/endian.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "scene/Tournament.h"
#include "scene/mapsys.h"
#include "scene/tests/front_testing.h"
#include "scene/tests/program_testing.h"
#include "ui/MenuCsrPointer.h"
#include "app/mess.h"
#include "app/sound.h"
#include "library/wii_sound.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "ui/UtilityKit.h"
#include "ui/tests/shape_testing.h"

namespace {

using namespace MENU_TOURNAMENTTABLE;
using MENU_TOURNAMENT::CMenuTournament;

constexpr u32 kDown = PAD_DOWN;

class Tournament : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(progtest::boot()); }
    void SetUp() override {
        progtest::fresh(3);
        TEAMSELECT_QX::gpMenuTeamSelectQX_Work = nullptr;
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        for (int t = 1; t <= 24; t++) Savedata_SetFlag(49 + t, true);
        MatchSetting_Init();
        for (int u = 0; u < 4; u++) app_wk.user_contype[u] = 0;
        klvRndInit(7);
    }
    void TearDown() override { stop(); }

    void start(int l) { prg.start(2, l, 2, 7); }
    // The program change that follows a run releases what it registered (the cup's effect project
    // lives in the run's pool, which the next run takes again).
    void stop() {
        prg.stop();
        klvMchgCleanup();
        cleanup_data();
    }
    // One frame as the game runs it: the program's logic, then the library's frame (the program's
    // drawing and camera in the application's hook, the particles, the scene and the layers).
    // With `picture`, the frame's copy as presented.
    std::vector<u8> game_frame(bool picture = false) {
        static const bool retraces = (VIInit(), true);  // the buffer swap waits for them
        (void)retraces;
        const u16 keepMode = klvwk.mode;
        klvwk.mode |= 0x10;  // the scene in the game's light
        const MAPPRG keep = mapprg;
        mapprg = mpprg_tournament;
        app_wk.flag |= APPF_INIT;
        std::vector<u8> rgb;
        for (int i = 0; i < (picture ? 2 : 1); i++) {  // a frame's picture is presented by the next
            klvResetOT();
            klvwk.frame_count++;
            mpprg_tournament(MAPPRG_EXEC);
            disctest::endSprites();
            klvLoop3();
        }
        if (picture) {
            GXDrawDone();
            GXRenderModeObj* rm = (GXRenderModeObj*)klvsys.rmode;
            rgb.resize(size_t(rm->fbWidth) * rm->xfbHeight * 3);
            GXHostXfbToRGB(FrameBuffer[FrameBufferNo ^ 1], rm->fbWidth, rm->xfbHeight, rgb.data());
        }
        app_wk.flag &= ~APPF_INIT;
        mapprg = keep;
        klvwk.mode = keepMode;
        return rgb;
    }
    static u32 ok(int c) { return appButtonMask(BTN_OK, wiiConGetExtension(c)); }
    static u32 cancel(int c) { return appButtonMask(BTN_CANCEL, wiiConGetExtension(c)); }
    // One frame with these newly pressed words per controller.
    bool frame(u32 p0 = 0, u32 p1 = 0, u32 p2 = 0, u32 p3 = 0) {
        const u32 p[4] = {p0, p1, p2, p3};
        return prg.frame(p);
    }
    bool until(const std::function<bool()>& cond, int max = 600) { return prg.until(cond, max); }
    // Presses `p` on controller c every few frames until the condition holds.
    bool press_until(int c, u32 p, const std::function<bool()>& cond, int max = 600) {
        for (int i = 0; i < max; i++) {
            if (cond()) return true;
            u32 pads[4] = {};
            if (i % 4 == 0) pads[c] = p;
            if (!frame(pads[0], pads[1], pads[2], pads[3])) return cond();
        }
        return cond();
    }

    progtest::Program prg{mpprg_tournament};
    fronttest::ProgramLog programs;
};

// ---- Entry ----

class TournamentEntry : public Tournament {
protected:
    static CMenuTournament* menu() { return Tournament_GetEntry(); }
    static MENU_TOURNAMENT::CMenuTournamentEntry* entry() { return menu()->pEntry; }
    static int state(int c) { return entry()->pIcon[c]->nState; }
    // The entry loop has started (its first frame puts the cursors home).
    bool in_loop() {
        const bool ok = until([] {
            const cTASK* t = entry()->pTask;
            return entry()->bVisible && !t->IsEmpty() && t->capacity - t->top == 1 && entry()->aRect[3][2] > 0;
        });
        frame();
        return ok;
    }
    // Points controller c at window w and drops its icon there.
    void drop(int c, int w) {
        const s32* r = entry()->aRect[w];
        MenuCsrPointer_SetCsr(c, UtilityKit::PartTextX((r[0] + r[2]) / 2), (r[1] + r[3]) / 2);
        frame();
        u32 p[4] = {};
        p[c] = ok(c);
        frame(p[0], p[1], p[2], p[3]);
    }
    bool question_open() { return until([] { return entry()->pStart->bOpen && entry()->pStart->sPhase != 0; }); }
    void answer_start(bool yes) {
        ASSERT_TRUE(question_open());
        until([] { return false; }, 30);  // the popup opens
        if (!yes) frame(kDown);
        frame(ok(0));
    }
};

TEST_F(TournamentEntry, WindowsMakeEntriesInWindowOrder) {
    start(16);
    ASSERT_TRUE(in_loop());
    EXPECT_EQ(state(0), 4);  // the first controller starts joined
    EXPECT_EQ(state(1), 2);
    EXPECT_EQ(state(3), 1);
    frame(0, ok(1), ok(2));
    EXPECT_EQ(state(1), 4);
    EXPECT_EQ(state(2), 4);
    drop(0, 1);
    drop(2, 1);
    drop(1, 3);
    ASSERT_NO_FATAL_FAILURE(answer_start(true));
    ASSERT_TRUE(until([] { return menu()->pSelect->bVisible; }));
    const TOURNAMENT_INFO* info = Tournament_Info();
    ASSERT_EQ(info->entry_count, 2);
    EXPECT_EQ(info->entry[0].window, 1);
    EXPECT_EQ(info->entry[0].count, 2);
    EXPECT_EQ(info->entry[0].mask, 0b101);
    EXPECT_EQ(info->entry[1].window, 3);
    EXPECT_EQ(info->entry[1].count, 1);
    EXPECT_EQ(info->entry[1].mask, 0b010);
}

// Drawn on 4:3 the four windows, their labels and the controllers' icons stand 106 pixels left of
// their 16:9 places, and a pointer on a window's middle drops its icon into that window.
TEST_F(TournamentEntry, OnFourThreeTheWindowsStandWhereTheyAreHit) {
    start(16);
    ASSERT_TRUE(in_loop());
    frame(0, ok(1));
    until([] { return false; }, 30);
    const auto draw = [&] { frame(); };
    const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    {
        SCOPED_TRACE("windows and icons");
        shapetest::expectPiecesMoveOnce(narrow, wide, 3892, 3894, 8);
    }
    {
        SCOPED_TRACE("the windows' labels");
        shapetest::expectTextsMoveOnce(narrow, wide, 3893, 3894, 4);
    }
    {
        SCOPED_TRACE("the four windows stand whole inside the 4:3 picture");
        const std::vector<shapetest::Piece> windows = narrow.on(3892, 3893);
        EXPECT_GE(windows.size(), 4u);
        for (const shapetest::Piece& p : windows) {
            EXPECT_GE(std::min(p.x0, p.x1), 0.0f) << "a window from " << p.x0 << " to " << p.x1;
            EXPECT_LE(std::max(p.x0, p.x1), 640.0f) << "a window from " << p.x0 << " to " << p.x1;
        }
        // and so do the pointer's hit rectangles (layout units; 106-746 is the 4:3 picture)
        for (int w = 0; w < 4; w++) {
            EXPECT_GE(entry()->aRect[w][0], 106) << "window " << w;
            EXPECT_LE(entry()->aRect[w][2], 746) << "window " << w;
        }
    }
    prg.shots("cup_entry");
    wiiSetWideMode(0);
    drop(0, 3);
    drop(1, 0);
    ASSERT_NO_FATAL_FAILURE(answer_start(true));
    ASSERT_TRUE(until([] { return menu()->pSelect->bVisible; }));
    const TOURNAMENT_INFO* info = Tournament_Info();
    ASSERT_EQ(info->entry_count, 2);
    EXPECT_EQ(info->entry[0].window, 0);
    EXPECT_EQ(info->entry[0].mask, 0b10);
    EXPECT_EQ(info->entry[1].window, 3);
    EXPECT_EQ(info->entry[1].mask, 0b01);
    wiiSetWideMode(1);
}

TEST_F(TournamentEntry, FirstControllerAloneAndOtherAnswers) {
    klvwk.pad[1].kind = klvwk.pad[2].kind = PAD_KIND_NONE;
    start(16);
    ASSERT_TRUE(in_loop());
    drop(0, 2);
    // anything but the first choice takes the icons out of their windows again
    ASSERT_NO_FATAL_FAILURE(answer_start(false));
    ASSERT_TRUE(until([] { return !entry()->pStart->bOpen; }));
    frame();
    EXPECT_EQ(state(0), 4);
    for (const auto* w : entry()->pWindow) EXPECT_EQ(w->pSlot[0], nullptr);
    drop(0, 0);
    ASSERT_NO_FATAL_FAILURE(answer_start(true));
    ASSERT_TRUE(until([] { return menu()->pSelect->bVisible; }));
    const TOURNAMENT_INFO* info = Tournament_Info();
    ASSERT_EQ(info->entry_count, 1);
    EXPECT_EQ(info->entry[0].window, 0);
    EXPECT_EQ(info->entry[0].count, 1);
    EXPECT_EQ(info->entry[0].mask, 1);
}

TEST_F(TournamentEntry, JoinedIconOutsideAWindowHoldsTheQuestionBack) {
    start(16);
    ASSERT_TRUE(in_loop());
    frame(0, ok(1));
    drop(0, 0);
    EXPECT_FALSE(until([] { return entry()->pStart->bOpen != 0; }, 60)) << "controller 1 has not entered";
    frame(0, cancel(1));  // back to waiting: the question may come
    EXPECT_EQ(state(1), 2);
    EXPECT_TRUE(question_open());
}

}  // namespace

namespace {

// ---- Bracket ----

class TournamentBracket : public Tournament {
protected:
    static CMenuTournamentTableMain* table() { return Tournament_GetTable()->pMain; }
    static TOURNAMENT_INFO* info() { return Tournament_Info(); }
    // A fresh record: entries given as (team, controller mask) in order.
    static void entries(int kind, std::initializer_list<std::pair<int, int>> list) {
        std::memset(static_cast<void*>(info()), 0, sizeof *info());
        info()->kind = u8(kind);
        for (const auto& [team, mask] : list) {
            TOURNAMENT_ENTRY& e = info()->entry[info()->entry_count];
            e.window = info()->entry_count;
            e.team = e.emblem_team = team;
            e.mask = mask;
            e.count = __builtin_popcount(unsigned(mask));
            info()->entry_count++;
        }
    }
    // A running record with the four places of a four-team cup filled: entry index or -(team).
    static void placed(std::initializer_list<int> places, int current) {
        int n = 0;
        for (int p : places) {
            s32* node = info()->node[n++];
            node[1] = node[2] = p >= 0 ? info()->entry[p].team : -p;
            node[3] = p >= 0 ? p : -1;
        }
        for (int i = n; i < TOURNAMENT_NODES; i++) info()->node[i][3] = -1;
        info()->running = 1;
        info()->current = s16(current);
    }
    // OK on every controller until the program changes or the condition holds.
    bool play_on(const std::function<bool()>& cond, int max = 3000) {
        for (int i = 0; i < max; i++) {
            if (cond()) return true;
            const u32 p = i % 6 == 0 ? ok(0) : 0;
            if (!frame(p, i % 6 == 0 ? ok(1) : 0, i % 6 == 0 ? ok(2) : 0, i % 6 == 0 ? ok(3) : 0)) return cond();
        }
        return cond();
    }
    static bool changed() { return (app_wk.flag & APPF_MCHG) != 0; }
};

TEST_F(TournamentBracket, FourTeamCupWithOneEntryDrawsComputerTeamsAndPlaysItsSemiFinal) {
    entries(0, {{5, 1}});
    start(19);
    ASSERT_TRUE(play_on([] { return changed(); }));
    std::set<int> com;
    for (int n = 0; n < 4; n++) {
        const s32* node = info()->node[n];
        if (node[3] == 0) continue;
        EXPECT_EQ(node[3], -1);
        EXPECT_TRUE(node[1] >= 1 && node[1] <= 24 && node[1] != 5) << node[1];
        com.insert(node[1]);
    }
    EXPECT_EQ(com.size(), 3u) << "three distinct computer teams";
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 2, 7}));
    EXPECT_EQ(match_setting.game_mode, 2);
    EXPECT_EQ(info()->running, 1);
    const int semi = info()->current;
    const int mine = info()->node[m_st4Match[semi][MR_FIRST]][3] == 0 ? 0 : 1;
    EXPECT_EQ(MatchSetting_GetSide(0), mine);
    EXPECT_EQ(MatchSetting_GetSide(1), 3);

    // back from the match as the match end comes back: the entry won
    stop();
    programs.clear();
    match_setting.win_lose = s8(mine == 0 ? 1 : -1);
    start(19);
    ASSERT_TRUE(until([&] { return info()->current == semi + 1; }, 600));
    EXPECT_EQ(table()->node[m_st4Match[semi][MR_WINNER]].entry, 0) << "the entry moved on";
}

// Back from a won semi-final the bracket shows its lines and the winner's frame over the boxes the
// screen's layout places: on 4:3 every line, frame, emblem and badge stands 106 pixels left of its
// 16:9 place, exactly once, whole inside the picture, and each line's upright runs through a
// frame's middle.
TEST_F(TournamentBracket, AfterAMatchTheLinesAndFramesStandOnTheirBoxesOnBothShapes) {
    entries(0, {{5, 1}});
    start(19);
    ASSERT_TRUE(play_on([] { return changed(); }));
    const int semi = info()->current;
    const int mine = info()->node[m_st4Match[semi][MR_FIRST]][3] == 0 ? 0 : 1;
    stop();
    programs.clear();
    match_setting.win_lose = s8(mine == 0 ? 1 : -1);
    start(19);
    ASSERT_TRUE(until([&] { return info()->current == semi + 1; }, 600));
    until([] { return false; }, 60);
    const auto draw = [&] { frame(); };
    const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    // lines (3891), frames (3892, 3893) and badges (3894)
    shapetest::expectPiecesMoveOnce(narrow, wide, 3891, 3895, 6);
    // (a piece still above the picture, not yet slid in, is left alone)
    shapetest::Frame shown = narrow;
    std::erase_if(shown.pieces, [](const shapetest::Piece& p) { return std::max(p.y0, p.y1) <= 0.0f; });
    shapetest::expectInsideNarrow(shown, 3891, 3895, 6);
    for (const shapetest::Frame* f : {&wide, &narrow}) {
        const std::vector<shapetest::Piece> frames = f->on(3892, 3893);
        for (const shapetest::Piece& l : f->on(3891, 3892)) {
            if (std::abs(l.x1 - l.x0) > 4.0f) continue;  // the uprights only
            const float mid = (l.x0 + l.x1) / 2;
            bool on = false;
            for (const shapetest::Piece& b : frames) on = on || (mid > std::min(b.x0, b.x1) && mid < std::max(b.x0, b.x1));
            EXPECT_TRUE(on) << "an upright at x " << mid << (f == &wide ? " on 16:9" : " on 4:3") << " under no frame";
        }
    }
    prg.shots("cup_bracket_after_match");
}

// The pre-match screen's title ("1回戦 第1試合") stands clear of the bracket dimmed behind it, the
// champion's trophy above the final's box included, in both cup sizes and on both shapes.
TEST_F(TournamentBracket, ThePreMatchTitleStandsClearOfTheBracketBehindIt) {
    for (const int kind : {0, 1}) {
        SCOPED_TRACE(kind ? "eight teams" : "four teams");
        entries(kind, {{5, 1}});
        start(kind ? 20 : 19);
        ASSERT_TRUE(play_on([] { return table()->pStart->bVisible; }));
        until([] { return false; }, 40);
        const auto draw = [&] { frame(); };
        for (const bool wide : {true, false}) {
            SCOPED_TRACE(wide ? "16:9" : "4:3");
            const shapetest::Frame f = shapetest::drawOn(wide, draw);
            const shapetest::Text* title = f.text(MESSGet(1, 655));
            ASSERT_NE(title, nullptr);
            const float x0 = title->x / 16.0f, y0 = title->y / 16.0f;
            const float x1 = x0 + float(disp_zen(title->s.c_str(), -2000, -2000, 90)), y1 = y0 + 24 * 0.9f;
            int pieces = 0;
            for (const shapetest::Piece& p : f.on(3891, 3896)) {
                if (p.tex < 0 && p.layer == 3895) continue;  // the dimming
                pieces++;
                const bool across = std::min(p.x0, p.x1) < x1 && std::max(p.x0, p.x1) > x0 &&
                                    std::min(p.y0, p.y1) < y1 && std::max(p.y0, p.y1) > y0;
                EXPECT_FALSE(across) << "a piece on layer " << p.layer << " at " << p.x0 << "," << p.y0 << "-" << p.x1
                                     << "," << p.y1 << " under the title at " << x0 << "," << y0 << "-" << x1 << "," << y1;
            }
            EXPECT_GT(pieces, 4);
        }
        if (kind == 0) prg.shots("cup_prematch4");
        stop();
    }
}

TEST_F(TournamentBracket, WinLoseZeroReplaysTheSameMatch) {
    entries(0, {{5, 1}});
    placed({0, -7, -8, -9}, 0);
    match_setting.win_lose = 0;
    start(19);
    ASSERT_TRUE(play_on([] { return changed(); }));
    EXPECT_EQ(info()->current, 0);
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 2, 7}));
}

TEST_F(TournamentBracket, TwoEntriesMeetingPlayTheTwoSidedFlow) {
    entries(0, {{5, 1}, {6, 2}});
    placed({0, 1, -7, -8}, 0);
    start(19);
    ASSERT_TRUE(play_on([] { return changed(); }));
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 3, 7}));
    EXPECT_EQ(MatchSetting_GetSide(0), 0);
    EXPECT_EQ(MatchSetting_GetSide(1), 1);
}

TEST_F(TournamentBracket, EightTeamCupNeverPairsTwoEntriesFirst) {
    klvwk.pad[3].kind = PAD_KIND_WII;
    for (int seed : {1, 2, 3}) {
        SetUp();
        klvwk.pad[3].kind = PAD_KIND_WII;
        klvRndInit(u32(seed));
        entries(1, {{1, 1}, {2, 2}, {3, 4}, {4, 8}});
        start(20);
        // each entry stops its wheel after a while
        for (int e = 0; e < 4; e++) {
            ASSERT_TRUE(until([e] {
                const CMenuTournamentTableMain* m = table();
                return m->nEntry == e && m->nTimer <= 0 && m->node[m->nHighlight].entry == e;
            }, 300));
            for (int i = 0; i < 7 + 5 * e + seed; i++) frame();
            u32 p[4] = {};
            p[e] = ok(e);
            frame(p[0], p[1], p[2], p[3]);
        }
        ASSERT_TRUE(until([] {
            for (int n = 0; n < 8; n++)
                if (table()->node[n].team <= 0) return false;
            return true;
        }));
        for (int k = 0; k < 4; k++)
            EXPECT_FALSE(table()->node[2 * k].entry >= 0 && table()->node[2 * k + 1].entry >= 0) << seed << " " << k;
        stop();
    }
}

TEST_F(TournamentBracket, BackFromThePreMatchScreenStartsAtTeamSelect) {
    entries(0, {{5, 1}});
    placed({0, -7, -8, -9}, 0);
    start(19);
    ASSERT_TRUE(until([] { return table()->pStart->bVisible && table()->pStart->pTask->capacity - table()->pStart->pTask->top == 2; }));
    frame(cancel(0));
    ASSERT_TRUE(until([] { return table()->pStart->pQuit->sPhase != 0 && table()->pStart->pQuit->bOpen; }));
    until([] { return false; }, 30);
    // the question says what it asks, and the help names the way its stacked choices are chosen
    const cPopup* q = table()->pStart->pQuit;
    int lines = 0;
    for (int i = 0; i < q->nItems; i++) {
        if (q->pItems[i].nId != 0 || q->pItems[i].pText == nullptr) continue;
        std::string t = q->pItems[i].pText;
        const size_t mark = t.rfind("#=");
        if (mark != std::string::npos) t = t.substr(mark + 2);
        EXPECT_FALSE(t.empty()) << "question line " << i;
        lines++;
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(HelpBar_GetTextID(), 961);
    EXPECT_EQ(std::string(MESSGet(1, 961)).find("\x8D\xB6\x89\x45"), std::string::npos) << "the help says left and right";  // 左右
    frame(PAD_UP);
    frame(ok(0));
    ASSERT_TRUE(until([] { return Tournament_GetEntry()->pTeamSelect->bVisible; }, 300));
    EXPECT_EQ(info()->running, 0);
    EXPECT_FALSE(Tournament_GetEntry()->pEntry->bVisible);
    EXPECT_FALSE(Tournament_GetEntry()->pSelect->bVisible);
}

TEST_F(TournamentBracket, ChampionScreensFirstChoiceGoesBackToTeamSelect) {
    entries(0, {{5, 1}});
    placed({0, -7, -8, -9}, 2);
    // the semi-finals are played: the entry and team 8 meet in the final
    info()->result[0] = 0;
    info()->result[1] = 1;
    const s32 n4[4] = {0, 5, 8, 0}, n5[4] = {0, 8, 8, -1};
    std::memcpy(info()->node[4], n4, sizeof n4);
    std::memcpy(info()->node[5], n5, sizeof n5);
    match_setting.win_lose = 1;
    start(19);
    ASSERT_TRUE(until([] { return table()->pVictory->bVisible; }, 900));
    EXPECT_EQ(info()->running, 0);
    ASSERT_TRUE(press_until(0, ok(0), [] { return table()->pVictory->pOpen == table()->pVictory->pExit; }, 900));
    until([] { return false; }, 30);
    frame(PAD_UP);
    frame(PAD_UP);
    frame(ok(0));
    ASSERT_TRUE(until([] { return table()->pVictory->pOpen != nullptr && table()->pVictory->pOpen != table()->pVictory->pExit; }));
    until([] { return false; }, 30);
    frame(PAD_UP);
    frame(ok(0));
    ASSERT_TRUE(until([] { return changed(); }, 600));
    EXPECT_EQ(table()->pVictory->nResult, 1);
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 18, 15}));
}

// The draw's opening call and the champion calls (a user's team, a computer's) have voices.
TEST(TournamentVoices, TheDrawAndTheChampionAreCalled) {
    ASSERT_NO_FATAL_FAILURE(progtest::boot());
    for (int v : {69, 74, 75}) {
        EXPECT_NE(SNDVcePlay(v, 0), 0) << "voice " << v;
        klvVceStop(0);
    }
}

// The odds of an auto battle over the sample's strengths, and the strict draw at its edges.
TEST(TournamentOdds, StrengthsStayInsideTheChanceTableAndTheDrawIsStrict) {
    ASSERT_NO_FATAL_FAILURE(progtest::boot());
    auto word = [](int w) { return s32(get_be32(app_wk.game_param + 4 * w)); };
    int lo = 0, hi = 0;
    for (int a = 1; a <= 24; a++) {
        for (int b = 1; b <= 24; b++) {
            const int d = std::abs(word(1769 + a) - word(1769 + b));
            EXPECT_LE(d, 4) << a << " " << b;
            if (d == 0) {
                EXPECT_EQ(AutoBattleChance(a, b), 50);
            }
            if (word(1769 + a) < word(1769 + b) && lo == 0) lo = a, hi = b;
        }
    }
    ASSERT_NE(lo, 0) << "the sample has teams of different strength";
    const int diff = std::abs(word(1769 + lo) - word(1769 + hi));
    u8* w = const_cast<u8*>(app_wk.game_param) + 4 * (1765 + diff);
    const u32 keep = get_be32(w);
    put_be32(w, 50);
    EXPECT_EQ(AutoBattleChance(lo, hi), 100);
    EXPECT_EQ(AutoBattleChance(hi, lo), 0);
    for (int seed = 0; seed < 200; seed++) {
        klvRndInit(u32(seed));
        EXPECT_EQ(AutoBattle(lo, hi), -1) << "chance 100: the second always wins";
        EXPECT_EQ(AutoBattle(hi, lo), 1) << "chance 0: never";
    }
    put_be32(w, keep);
}

TEST(TournamentOdds, TheVersusScreenReadsTheStageAndStageCount) {
    TOURNAMENT_INFO* info = Tournament_Info();
    const struct {
        u8 kind;
        s16 current;
        int stage, stages;
    } cases[] = {{0, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 1, 2}, {1, 3, 0, 3}, {1, 5, 1, 3}, {1, 6, 2, 3}};
    for (const auto& c : cases) {
        info->kind = c.kind;
        info->current = c.current;
        EXPECT_EQ(MENU_TOURNAMENT::GetStage(), c.stage) << int(c.kind) << " " << c.current;
        EXPECT_EQ(MENU_TOURNAMENT::GetStageNum(), c.stages);
    }
    std::memset(static_cast<void*>(info), 0, sizeof *info);
}

}  // namespace

namespace {

// The whole cup as a person plays it with two controllers: entry, cup size, teams, the roulettes,
// and every match; the test stands in for each user match as the match end comes back.
TEST_F(TournamentEntry, TwoControllersPlayAFourTeamCupToItsChampion) {
    klvwk.pad[2].kind = PAD_KIND_NONE;
    start(16);
    ASSERT_TRUE(in_loop());
    frame(0, ok(1));
    drop(0, 0);
    drop(1, 2);
    ASSERT_NO_FATAL_FAILURE(answer_start(true));
    ASSERT_TRUE(until([] { return menu()->pSelect->bVisible && menu()->pSelect->pTask->capacity - menu()->pSelect->pTask->top == 1; }));
    frame(ok(0));  // four teams
    ASSERT_TRUE(until([] { return menu()->pTeamSelect->bVisible; }));
    // each side takes the team under its cursor; then the question to go on
    for (int i = 0; i < 2000 && !(Tournament_GetTable()->pMain->pTask->capacity > Tournament_GetTable()->pMain->pTask->top); i++)
        frame(i % 20 == 0 ? ok(0) : 0, i % 20 == 10 ? ok(1) : 0);
    ASSERT_EQ(Tournament_Info()->kind, 0);
    ASSERT_EQ(Tournament_Info()->entry_count, 2);
    EXPECT_GT(Tournament_Info()->entry[0].team, 0);
    EXPECT_GT(Tournament_Info()->entry[1].team, 0);
    // the roulettes and the matches up to the champion
    auto table = [] { return Tournament_GetTable()->pMain; };
    int matches = 0;
    bool preMatchShot = false;
    for (int round = 0; round < 8 && !table()->pVictory->bVisible; round++) {
        for (int i = 0; i < 4000 && !(app_wk.flag & APPF_MCHG) && !table()->pVictory->bVisible; i++) {
            if (!preMatchShot && table()->pStart->bVisible && i % 8 == 7) {
                for (int k = 0; k < 30; k++) frame();
                prg.shots("cup_prematch");
                preMatchShot = true;
            }
            frame(i % 8 == 0 ? ok(0) : 0, i % 8 == 4 ? ok(1) : 0);
        }
        if (table()->pVictory->bVisible) break;
        ASSERT_FALSE(programs.empty());
        const fronttest::ProgramChange c = programs.last();
        ASSERT_TRUE(c == (fronttest::ProgramChange{2, 2, 7}) || c == (fronttest::ProgramChange{2, 3, 7})) << c.l;
        matches++;
        // the match is played (its set-up hides the effects from the library's drawing, as it draws
        // them itself): the first side wins; the match end enters the bracket again
        klvEffDisp2(false);
        stop();
        programs.clear();
        match_setting.win_lose = 1;
        start(19);
    }
    ASSERT_TRUE(table()->pVictory->bVisible);
    // the champion screen opens with the confetti of the cup's effect project
    if (klvEffIsInit()) EXPECT_TRUE(klvEffIsEnable(u32(table()->pVictory->nEffect)));
    // the game's scene and the library's camera range, which the tests' boot leaves out; the rest
    // is the program's own: its camera, and the library's frame reading it, moving the particles
    // and drawing them between the scene and the 2D layers
    ASSERT_NO_FATAL_FAILURE(g3dtest::startScene());
    if (klvwk.cam_far == 0.0f) klvwk.cam_near = 0.1f, klvwk.cam_far = 1280.0f;
    for (int k = 0; k < 40; k++) game_frame();
    prg.shots("cup_champion");
    // the confetti shows over the screen: the frame drawn with the particles differs from the next
    // one without them by far more than the screen's own animation does from frame to frame (~1.5%)
    const std::vector<u8> with = game_frame(true);
    klvEffDisp(false);
    const std::vector<u8> without = game_frame(true);
    klvEffDisp(true);
    size_t changed = 0;
    for (size_t i = 0; i + 2 < with.size(); i += 3) changed += std::memcmp(&with[i], &without[i], 3) != 0;
    EXPECT_GT(changed * 100, with.size() / 3 * 5) << changed << " of " << with.size() / 3 << " pixels";
    if (!gametest::sanitized()) {
        GXRenderModeObj* rm = (GXRenderModeObj*)klvsys.rmode;
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        EXPECT_TRUE(hostWritePng((dir / "cup_champion_3d.png").string(), with.data(), rm->fbWidth, rm->xfbHeight));
    }
    EXPECT_GE(matches, 2) << "both entries played their semi-finals";
    EXPECT_EQ(Tournament_Info()->running, 0);
    EXPECT_EQ(Tournament_Info()->current, 3);
}

}  // namespace

namespace {

// The cup-size buttons are cut whole from the tournament picture: on both shapes each button shows
// its plate, caption and bracket frames and nothing of the picture's other pieces (no half versus
// plate at its edges, no grey lost-frame bar over its caption).
TEST_F(TournamentEntry, TheCupSizeButtonsShowOnlyTheirOwnPieces) {
    start(16);
    ASSERT_TRUE(in_loop());
    drop(0, 0);
    ASSERT_NO_FATAL_FAILURE(answer_start(true));
    ASSERT_TRUE(until([] { return menu()->pSelect->bVisible && menu()->pSelect->pTask->capacity - menu()->pSelect->pTask->top == 1; }));
    until([] { return false; }, 30);
    for (const int wide : {1, 0}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        wiiSetWideMode(wide);
        frame();
        disctest::endSprites();
        std::vector<fronttest::QueuedSprite> plates;
        for (const fronttest::QueuedSprite& q : fronttest::FrameSink::sprites())
            if (q.layer == 3892 && q.tex >= 0 && q.x1 - q.x0 > 200) plates.push_back(q);
        int w = 0, h = 0;
        const std::vector<u8> rgb = libtest::renderRGB(w, h);
        wiiSetWideMode(1);
        ASSERT_EQ(plates.size(), 2u) << "the two buttons";
        const float sx = float(w) / (wide ? 852.0f : 640.0f), sy = float(h) / 480.0f;
        for (const fronttest::QueuedSprite& b : plates) {
            int red = 0, grey = 0;
            for (int y = int((b.y0 + 4) * sy); y < int((b.y1 - 4) * sy); y++)
                for (int x = int((b.x0 + 4) * sx); x < int((b.x1 - 4) * sx); x++) {
                    if (x < 0 || x >= w || y < 0 || y >= h) continue;
                    const u8* p = &rgb[(size_t(y) * w + x) * 3];
                    const int r = p[0], g = p[1], bl = p[2];
                    red += r > 60 && r > 2 * g && r > 2 * bl;  // the versus plate's red
                    grey += std::max({r, g, bl}) - std::min({r, g, bl}) < 12 && r > 50 && r < 170;  // the lost frame
                }
            EXPECT_LE(red, 10) << "red pixels on the button at x " << b.x0;
            EXPECT_LE(grey, 20) << "grey pixels on the button at x " << b.x0;
        }
    }
    prg.shots("cup_size");
}

}  // namespace

namespace {

// Team select in a tournament shows the team under the cursor in the panel's picture box, as the
// exhibition's does (there with its kit, here with its emblem, as tournaments load no kits).
TEST_F(TournamentEntry, TeamSelectShowsTheTeamInItsPictureBox) {
    start(16);
    ASSERT_TRUE(in_loop());
    drop(0, 0);
    ASSERT_NO_FATAL_FAILURE(answer_start(true));
    ASSERT_TRUE(until([] { return menu()->pSelect->bVisible && menu()->pSelect->pTask->capacity - menu()->pSelect->pTask->top == 1; }));
    frame(ok(0));
    ASSERT_TRUE(until([] { return menu()->pTeamSelect->bVisible; }));
    until([] { return false; }, 90);
    const auto draw = [&] { frame(); };
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        const shapetest::Frame f = shapetest::drawOn(wide, draw);
        // the box: layout 30487 row 159, 104 units a side from (114, 300) of the wide layout
        const float bx = wide ? 114.0f : 8.0f, by = 300.0f;
        int inside = 0;
        for (const shapetest::Piece& p : f.on(3901, 3902))
            inside += p.tex >= 0 && std::min(p.x0, p.x1) >= bx - 1 && std::max(p.x0, p.x1) <= bx + 105 &&
                      std::min(p.y0, p.y1) >= by - 1 && std::max(p.y0, p.y1) <= by + 105;
        EXPECT_GE(inside, 1) << "nothing drawn in the picture box";
    }
    prg.shots("cup_team_select");
}

}  // namespace
