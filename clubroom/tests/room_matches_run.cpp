// Matches from the room, run in the room program with its frames: at the riverbed the board opens
// at the whiteboard, a team and a level are chosen and the room leaves for the match; the result
// comes back into the next visit; the carousel starts a rally. Pictures for a person to look at.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/tests/disc_files.h"
#include "app/task.h"
#include "chara/pchr.h"
#include "clubroom/clubroom_menu_siai.h"
#include "clubroom/clubroom_menu_syugyo.h"
#include "clubroom/clubroom_menu_taikai_QX.h"
#include "clubroom/tests/room_program.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/wii_pad.h"
#include "library/wii_thread.h"
#include "match/matchmgr.h"
#include "match/stats.h"
#include "platform/os/os.h"
#include "ui/ClubroomComment.h"
#include "ui/Popup.h"

namespace {

using namespace clubroomtest;
using namespace NSClubroomMenu;
using Game = CClubroomMenuGameTop;
using Cup = CClubroomMenuTaikaiTop;

class RoomMatchRun : public RoomProgram {
protected:
    void SetUp() override {
        RoomProgram::SetUp();
        klvwk.wide = 1;
        klvwk.frames_f = 2.0f;
        app_wk.user_pad[0] = 0;
        extension_typ[0] = 0;
        for (int f : {3286, 3287, 3344, 3354}) Savedata_SetFlag(f, true);
        for (int f = 3288; f <= 3294; f++) Savedata_SetFlag(f, true);
        for (int f = 3338; f <= 3342; f++) Savedata_SetFlag(f, true);
        for (int n = 1; n <= 12; n++) Savedata_SetFlag(n, true), Savedata_SetFlag(n + 1975, true);
        Savedata_SetFlag(14, true), Savedata_SetFlag(14 + 1975, true);
        Savedata_SetFlag(1969, true);
        Savedata_SetFlag(1975, true);
        g_Savedata_Usr.item[25] = 1;
        for (int r = 0; r < 3; r++) Savedata_SetFlag(2036 + r, true), Savedata_SetFlag(2045 + r, true);
        Savedata_SetFlag(2035, true);
    }
    void TearDown() override {
        klvwk.pad[0] = {};
        extension_typ[0] = -1;
        app_wk.mchg_nest = 0;
        RoomProgram::TearDown();
    }
    ClubroomManager* m = nullptr;
    void open() {
        m = enter(5, 1);
        ASSERT_NE(m, nullptr);
    }
    // One room frame with these buttons newly pressed by user 0.
    void frame(u32 pressed = 0) {
        klvResetOT();
        klvSetSprtMend();
        KLV_PAD& p = klvwk.pad[0];
        p.kind = PAD_KIND_WII;
        p.pressed = p.repeat = p.held = pressed;
        if (!ChildMenu_TexSyncIsLoaded()) OSSleepMilliseconds(2);
        m->main();
        m->draw();
        p.pressed = p.repeat = 0;
        app_wk.fade_mode = 0;
    }
    static u32 btn(int b) { return appButtonMask(b, wiiConGetExtension(0)); }
    // Frames (pressing OK on every 8th one, which moves the comments on) until `done`.
    template <class F> bool until(F done, int limit = 600, bool ok = true) {
        for (int i = 0; i < limit; i++) {
            if (done()) return true;
            frame(ok && i % 8 == 7 ? btn(BTN_OK) : 0);
        }
        return done();
    }
    static TASK_STEP top_step(const cTASK* t) { return t == nullptr || t->IsEmpty() ? nullptr : t->entries[t->top].step; }
    Game* board() { return SiaiPart().top; }
    Cup* cups() { return TaikaiPart().top; }
    bool at(Game* g, TASK_STEP s) { return g != nullptr && g->m_active && top_step(g->m_task) == s; }
    bool at(Cup* c, TASK_STEP s) { return c != nullptr && c->m_active && top_step(c->m_task) == s; }
    void rest(int n = 20) {
        for (int i = 0; i < n; i++) frame();
    }
    // The open question of a board once it stands open, pictured, then answered yes (the cursor
    // starts on yes).
    void yes(cPopup* const& popup, const char* shot) {
        ASSERT_TRUE(until([&] { return popup != nullptr && popup->sPhase == cPopup::PHASE_OPEN; }, 120, false));
        EXPECT_EQ(popup->nChoices, 2) << "yes and no";
        EXPECT_EQ(popup->nCursor, 0);
        disctest::shot(shot);
        frame(btn(BTN_OK));
    }
};

TEST_F(RoomMatchRun, TheBoardStartsAMatchAndTheNextVisitTellsTheResult) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(until([&] { return m->m_mode.lMode == 2; }, 600, false));
    m->reqMode(1, 21);
    ASSERT_TRUE(until([&] { return at(board(), Game::AlgoLoop); })) << m->m_mode.lMode;
    EXPECT_EQ(m->m_mode.lMode, 21);
    EXPECT_EQ(board()->m_cursor, 0);
    rest();
    disctest::shot("room_match_board.png");
    // team 21 is not selectable: deciding on it is refused
    frame(PAD_RIGHT);
    EXPECT_EQ(board()->m_cursor, 1);
    frame(btn(BTN_OK));
    EXPECT_TRUE(at(board(), Game::AlgoLoop));
    EXPECT_STREQ(board()->m_comment, "SELNG");
    frame(PAD_LEFT);
    // to team 1 on the middle row, then decide
    frame(PAD_DOWN);
    EXPECT_EQ(board()->m_cursor, 8);
    rest(4);
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([&] { return at(board(), Game::AlgoLevelSelect); }, 100, false));
    frame(PAD_RIGHT);
    frame(PAD_RIGHT);
    EXPECT_EQ(board()->m_level, 2);
    rest();
    disctest::shot("room_match_level.png");
    frame(btn(BTN_SETTING));
    ASSERT_TRUE(until([&] { return at(board(), Game::AlgoMedalIn); }, 20, false));
    rest();
    disctest::shot("room_match_medals.png");
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(until([&] { return at(board(), Game::AlgoLevelSelect); }, 20, false));
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([&] { return at(board(), Game::AlgoConfirmStart); }, 20, false));
    g_Savedata_Usr.team.manager = 0;  // a manager without a line: the voice's load waits for no retrace here
    ASSERT_NO_FATAL_FAILURE(yes(board()->m_popup, "room_match_confirm.png"));
    ASSERT_TRUE(until([&] { return m->m_mode.lMode == 51 || cur_mapl == 27; }, 600, false)) << m->m_mode.lMode;
    EXPECT_EQ(match_setting.team[1].team_id, 1);
    EXPECT_EQ(match_setting.game_mode, 4);
    EXPECT_EQ(cur_maph, 2);
    EXPECT_EQ(cur_mapl, 27);
    EXPECT_EQ(g_Savedata_Usr.bst_match.last.level, 2);
    EXPECT_EQ(g_Savedata_Usr.bst_match.last.position.get(), 8);
    leave();

    // the match, won by three at level 2: the medal, then back into the room
    match_setting.game_mode = 4;
    match_setting.cpu_level = 2;
    match_setting.win_lose = 1;
    StatsInit();
    *MM_getGoal(0, true) = 3;
    *MM_getGoal(1, true) = 0;
    app_wk.flag &= ~APPF_MCHG;
    MCHGSet_MatchEnd();
    EXPECT_EQ(g_Savedata_Usr.bst_match.team[0].medal, 4);
    app_wk.flag &= ~APPF_MCHG;
    MCHGSet_KizunaResultEnd();
    app_wk.flag &= ~APPF_MCHG;
    ASSERT_NO_FATAL_FAILURE(open());
    // back from a friendly match the room opens the board itself
    ASSERT_TRUE(until([&] { return at(board(), Game::AlgoMedalWait) || at(board(), Game::AlgoMedalGet); }, 600, false))
        << m->m_mode.lMode;
    EXPECT_EQ(board()->m_cursor, 8) << "the medal's opponent under the cursor";
    ASSERT_TRUE(until([&] { return at(board(), Game::AlgoMedalGet) && board()->m_medalModel; }, 600, false));
    // grade 4's model, small, in front of the camera where the panel keeps its place
    const _PWORK* medal = nullptr;
    for (const _PWORK& w : pwk)
        if (w.pchr == 4086) medal = &w;
    ASSERT_NE(medal, nullptr) << "the medal model of grade 4";
    ASSERT_NE(medal->disp, nullptr);
    EXPECT_FLOAT_EQ(medal->disp->scale[0], 0.05f);
    // a unit in front of the camera, right of and below the middle of the view, as the panel's
    // medal place is
    const f32* eye = klvwk.cam_eye;
    const f32 d[3] = {medal->pos[0] - eye[0], medal->pos[1] - eye[1], medal->pos[2] - eye[2]};
    f32 f[3] = {klvwk.cam_trg[0] - eye[0], klvwk.cam_trg[1] - eye[1], klvwk.cam_trg[2] - eye[2]};
    const f32 fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (f32& c : f) c /= fl;
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f, 1e-3f);
    EXPECT_GT(d[0] * f[0] + d[1] * f[1] + d[2] * f[2], 0.9f) << "in front";
    EXPECT_GT(d[0] * f[1] - d[1] * f[0], 0.0f) << "right of the middle";
    EXPECT_LT(d[2], f[2]) << "below the middle";
    // the panel's medal mark as drawn gave the place
    EXPECT_TRUE(board()->m_medalPosLaid);
    EXPECT_NEAR(board()->m_medalPos[0], 660.0f, 1.0f);
    EXPECT_NEAR(board()->m_medalPos[1], 262.0f, 1.0f);
    rest(6);
    disctest::shot("room_match_medal_get.png");
    // the spin comes to rest with the medal's face to the front
    ASSERT_TRUE(until([&] { return !at(board(), Game::AlgoMedalGet); }, 600, false));
    EXPECT_EQ(board()->m_spinAngle, 0.0f);
    EXPECT_FLOAT_EQ(medal->dir, 1.5707963f);
    rest(2);
    disctest::shot("room_match_medal_rest.png");
    ASSERT_TRUE(until([&] { return at(board(), Game::AlgoLoop); }));
    EXPECT_EQ(g_Savedata_Usr.bst_match.last.medal_up, 0);
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(until([&] { return m->m_mode.lMode == 2; }, 600, false));
}

// The friendly-match board, the tournament and the training journey each have their host standing
// drawn at the whiteboard while the rest of the room is switched off.
TEST_F(RoomMatchRun, TheHostStandsDrawnAtTheWhiteboard) {
    struct Case {
        int mode, host;
        const char* shot;
    };
    for (const Case c : {Case{21, 17, "room_board_host.png"}, Case{20, 17, "room_tournament_host.png"}, Case{26, 16, "room_journey_host.png"}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_TRUE(until([&] { return m->m_mode.lMode == 2; }, 600, false));
        m->reqMode(1, c.mode);
        ASSERT_TRUE(until([&] { return m->m_mode.lMode == c.mode && m->m_menu.m_childSwitch.lMode == 1; }, 600, false));
        rest(30);
        EXPECT_EQ(m->m_selectActor, c.host);
        ClubroomActor* a = m->getActor(c.host);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->getWork(), nullptr);
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(a->getWork()->flag & PW_HIDE, 0u) << "the host is drawn";
        for (int s = 0; s < 16; s++)
            if (ClubroomActor* o = m->getActor(s); o != nullptr && o->getWork() != nullptr)
                EXPECT_NE(o->getWork()->flag & PW_HIDE, 0u) << "member " << s << " stays off";
        {
            // and in the whiteboard camera's sight: within its half field of view of the look
            const f32* e = klvwk.cam_eye;
            const f32 look[3] = {klvwk.cam_trg[0] - e[0], klvwk.cam_trg[1] - e[1], klvwk.cam_trg[2] - e[2]};
            const f32 to[3] = {a->getPos().x - e[0], a->getPos().y - e[1], a->getPos().z + 0.9f - e[2]};
            const f32 dot = look[0] * to[0] + look[1] * to[1] + look[2] * to[2];
            const f32 len = std::sqrt(look[0] * look[0] + look[1] * look[1] + look[2] * look[2]) *
                            std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
            const f32 half = std::atan(std::tan(f32(klvwk.cam_fov) * 0.5f * 3.14159265f / 180.0f) * 16.0f / 9.0f);
            EXPECT_LT(std::acos(std::min(1.0f, dot / len)), half) << "the host is in sight";
        }
        disctest::shot(c.shot);
        leave();
        m = nullptr;
    }
}

// The host's box on the screen of one shape (w pixels wide, 480 high): 0.4 m either side of his
// middle across the view, from his feet to the top of his head, through the whiteboard camera.
struct Box {
    f32 x0, y0, x1, y1;
};
Box hostOnScreen(const ClubroomActor& a, f32 w) {
    const f32* e = klvwk.cam_eye;
    f32 f[3] = {klvwk.cam_trg[0] - e[0], klvwk.cam_trg[1] - e[1], klvwk.cam_trg[2] - e[2]};
    const f32 fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (f32& c : f) c /= fl;
    // across: the look turned about the vertical; up: across the look and across
    f32 r[3] = {f[1], -f[0], 0.0f};
    const f32 rl = std::hypot(r[0], r[1]);
    for (f32& c : r) c /= rl;
    const f32 u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    const f32 k = 240.0f / std::tan(f32(klvwk.cam_fov) * 0.5f * 3.14159265f / 180.0f);
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const f32 side : {-0.4f, 0.4f})
        for (const f32 up : {0.0f, a.getWork()->height}) {
            const f32 p[3] = {a.getPos().x + side * r[0] - e[0], a.getPos().y + side * r[1] - e[1], a.getPos().z + up - e[2]};
            const f32 depth = p[0] * f[0] + p[1] * f[1] + p[2] * f[2];
            const f32 x = w / 2.0f + (p[0] * r[0] + p[1] * r[1] + p[2] * r[2]) * k / depth;
            const f32 y = 240.0f - (p[0] * u[0] + p[1] * u[1] + p[2] * u[2]) * k / depth;
            b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
        }
    return b;
}

// Each board's host stands whole in the picture beside his board in the club room, the old club
// room and at the riverbed: on 16:9 in the margin right of the board, clear of its pieces (the
// tournament's page arrow among them) and of the help bar; on 4:3, where the board fills the
// picture, wholly beyond its right edge rather than cut by it.
TEST_F(RoomMatchRun, EachBoardsHostStandsWholeBesideItsBoard) {
    struct Place {
        int entry, mapType;
        const char* name;
    };
    struct Board {
        int mode, host;
        const char* name;
    };
    for (const Place p : {Place{5, 0, "room"}, Place{1, 0, "old_room"}, Place{5, 1, "riverbed"}})
        for (const Board b : {Board{21, 17, "friendly"}, Board{20, 17, "tournament"}, Board{26, 16, "journey"}}) {
            SCOPED_TRACE(std::string(p.name) + " " + b.name);
            m = enter(p.entry, p.mapType);
            ASSERT_NE(m, nullptr);
            // the loading thread runs while the frames wait
            ASSERT_TRUE(until([&] { return m->m_mode.lMode == 2 || (OSSleepMilliseconds(1), false); }, 2000)) << m->m_mode.lMode;
            m->reqMode(1, b.mode);
            // the board settled: the friendly's and the tournament's loops (the tournament's arrows
            // shown), the journey's courses
            if (b.mode == 21) ASSERT_TRUE(until([&] { return at(board(), Game::AlgoLoop); }));
            if (b.mode == 20) ASSERT_TRUE(until([&] { return at(cups(), Cup::AlgoLoop); }));
            if (b.mode == 26)
                ASSERT_TRUE(until([&] { return SyugyoPart().m_screen == ClubroomMenuSyugyo::SCR_COURSE && m->m_menu.m_childSwitch.lMode == 1; }, 600, false));
            rest(40);
            ClubroomActor* a = m->getActor(b.host);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(a->getWork(), nullptr);
            shapetest::Frame wide, narrow;
            draw_both(m, wide, narrow);
            for (const int shape : {1, 0}) {
                SCOPED_TRACE(shape ? "16:9" : "4:3");
                const f32 w = shape ? 852.0f : 640.0f;
                const Box h = hostOnScreen(*a, w);
                std::ostringstream at;
                at << "the host at x " << h.x0 << " to " << h.x1 << ", y " << h.y0 << " to " << h.y1;
                if (!shape && h.x0 >= w) continue;  // beyond the narrow picture, whole
                EXPECT_TRUE(h.x0 >= 0.0f && h.x1 <= w && h.y0 >= 0.0f && h.y1 <= 480.0f) << at.str() << ": cut by the picture's edge";
                int pieces = 0;
                for (const shapetest::Piece& q : (shape ? wide : narrow).pieces) {
                    const f32 l = std::min(q.x0, q.x1), r = std::max(q.x0, q.x1), t = std::min(q.y0, q.y1), d = std::max(q.y0, q.y1);
                    if ((r - l) * (d - t) > 0.9f * w * 480.0f) continue;  // a backdrop
                    pieces++;
                    EXPECT_FALSE(l < h.x1 && r > h.x0 && t < h.y1 && d > h.y0)
                        << at.str() << "; a piece on layer " << q.layer << " (page " << q.tex << ") at x " << l << " to " << r << ", y " << t << " to " << d;
                }
                EXPECT_GT(pieces, 10) << "the board drawn";
            }
            leave();
            m = nullptr;
        }
}

TEST_F(RoomMatchRun, TheCarouselStartsARally) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(until([&] { return m->m_mode.lMode == 2; }, 600, false));
    m->reqMode(1, 20);
    ASSERT_TRUE(until([&] { return at(cups(), Cup::AlgoLoop); })) << m->m_mode.lMode;
    // the carousel turns once its arrows show
    rest(4);
    disctest::shot("room_tournament_idle.png");
    frame(PAD_RIGHT);
    ASSERT_TRUE(until([&] { return at(cups(), Cup::AlgoArrowR); }, 4, false));
    rest(6);
    disctest::shot("room_tournament_turn.png");
    ASSERT_TRUE(until([&] { return at(cups(), Cup::AlgoLoop); }, 60, false));
    rest();
    EXPECT_EQ(cups()->m_cursor, 1);
    disctest::shot("room_tournament_carousel.png");
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([&] { return at(cups(), Cup::AlgoConfirmStart); }, 20, false));
    g_Savedata_Usr.team.manager = 0;
    ASSERT_NO_FATAL_FAILURE(yes(cups()->m_popup, "room_tournament_confirm.png"));
    ASSERT_TRUE(until([&] { return m->m_mode.lMode == 50 || cur_mapl == 27; }, 600, false)) << m->m_mode.lMode;
    EXPECT_EQ(match_setting.game_mode, 5);
    EXPECT_EQ(RallyGetRank(), 1);
    EXPECT_EQ(RallyGetTeamIdx(), 1);
    EXPECT_EQ(match_setting.team[1].team_id, RallyGetTeamID(0));
}

// Back after winning rally 2: the victory comment, then the trophy presented on the centred cup
// (its animation runs to its end), then the carousel with the trophy kept.
TEST_F(RoomMatchRun, AWonRallysTrophyIsPresentedOnTheCentredCup) {
    SV_RALLY& r = g_Savedata_Usr.rally;
    r.rank = 1;
    r.result = 1;
    r.flags = u16(RALLY_ENDED | RALLY_VICTORY);
    Savedata_SetFlag(RALLY_TROPHY_FLAG + 1, true);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(until([&] { return m->m_mode.lMode == 2; }, 600, false));
    m->reqMode(1, 20);
    ASSERT_TRUE(until([&] { return at(cups(), Cup::AlgoTrophyIn); })) << m->m_mode.lMode;
    EXPECT_EQ(cups()->m_cursor, 1);
    rest(10);
    EXPECT_TRUE(Savedata_ChkFlag(2063 + 1)) << "presented";
    disctest::shot("room_tournament_trophy.png");
    ASSERT_TRUE(until([&] { return at(cups(), Cup::AlgoLoop); }, 200, false));
    EXPECT_EQ(cups()->m_trophyShown, 1);
}

}  // namespace
