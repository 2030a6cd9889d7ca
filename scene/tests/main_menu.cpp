// The main menu over the sample disc's screen data: the pointer over an icon and decide choose the
// mode, the online icon is refused without save data, the way back to the title saves first; the
// icons' lift and the camera's drift.
#include <cmath>
#include <cstring>
#include <string>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/klv_file.h"
#include "library/klv_mdl.h"
#include "library/klv_pad.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "scene/MainMenu.h"
#include "scene/MenuMainMenu.h"
#include "scene/mapsys.h"
#include "scene/tests/cursor_testing.h"
#include "scene/tests/front_testing.h"
#include "ui/InfoBar.h"
#include "ui/Popup.h"
#include "ui/UtilityKit.h"
#include "ui/tests/menu_testing.h"

namespace {

using namespace MENUMAINMENU;

u32 btn(int b) { return appButtonMask(b, app_wk.user_contype[0]); }

class MainMenuTest : public menutest::MenuKitTest {
protected:
    static void SetUpTestSuite() {
        MenuKitTest::SetUpTestSuite();
        static bool once = false;
        if (!once) {
            MCHGInit();
            // the model registry the icons' records live in, and the display pools
            u32 size = 0;
            u8* reg = static_cast<u8*>(DCLoad(40075, -1, &size));
            ASSERT_NE(reg, nullptr);
            app_wk.mdl_tbl = DCSection(reg, 0), app_wk.mdl_num = s32(DCCount(reg, 0));
            app_wk.texdt_tbl = DCSection(reg, 1), app_wk.texdt_num = s32(DCCount(reg, 1));
            app_wk.anmdt_tbl = DCSection(reg, 2), app_wk.anmdt_num = s32(DCCount(reg, 2));
            app_wk.gwork_reset = app_wk.gwork_top;
            pdsp_reset();
        }
        once = true;
    }
    void SetUp() override {
        MenuKitTest::SetUp();
        app_wk.flag = 0;
        app_wk.wifi_flag = 0;
        app_wk.fade_mode = 0;
        app_wk.user_contype[0] = 0;
        g_pntLastCsr = {-1, -1};
        g_taskMCHG.Clear();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    }
    void TearDown() override {
        if (gpMainMenu_Work != nullptr) mpprg_mainmenu(MAPPRG_CLEANUP);
        app_wk.flag = 0;
        app_wk.loop_hook = nullptr;
        g_taskMCHG.Clear();
        wiiSetWideMode(1);
        MenuKitTest::TearDown();
    }
    void start() {
        cur_maph = 2, cur_mapl = 7, last_maph = 2, last_mapl = 21;
        mpprg_mainmenu(MAPPRG_DATASET);
        ASSERT_NE(app_wk.loader_a, nullptr);
        app_wk.loader_a();
        app_wk.loader_a = nullptr;
        mpprg_mainmenu(MAPPRG_TOPLOOP);
    }
    void frame(u32 fresh = 0) {
        press(fresh);
        klvResetOT();
        klvSetSprtMend();
        appFadeExec();
        mpprg_mainmenu(MAPPRG_EXEC);
        mpprg_mainmenu(MAPPRG_DRAW);
        press(0);
    }
    // The pointer in the middle of row i's rectangle, held for a frame (the change of icon).
    void point(int i) {
        const ICON& ic = gpMainMenu_Work->icon[i];
        fronttest::placeCursor(0, (ic.x0 + ic.x1) / 2, (ic.y0 + ic.y1) / 2);
        frame();
    }
    bool until_change(int frames = 300) {
        for (int f = 0; f < frames && !(app_wk.flag & APPF_MCHG); f++) frame();
        return (app_wk.flag & APPF_MCHG) != 0;
    }
    TASK_STEP top() const {
        const cTASK* t = gpMainMenu_Work->pTask;
        return t->IsEmpty() ? nullptr : t->entries[t->top].step;
    }
};

TEST_F(MainMenuTest, TheExhibitionIconSetsItsModeAndGoesToItsProgram) {
    match_setting.rule_flags |= MS_RULE_ONLINE;
    fronttest::ProgramLog log;
    start();
    frame();
    point(1);
    EXPECT_EQ(gpMainMenu_Work->pointed, 1);
    frame(btn(BTN_OK));
    ASSERT_TRUE(until_change());
    EXPECT_EQ(match_setting.game_mode, 1);
    EXPECT_EQ(match_setting.rule_flags & MS_RULE_ONLINE, 0);
    ASSERT_EQ(log.changes().size(), 1u);
    EXPECT_EQ(log.last(), (fronttest::ProgramChange{2, 0, 11}));
    EXPECT_EQ(gpMainMenu_Work->icon[1].state, 2) << "the decided icon stays lit through the fade";
    EXPECT_GE(g_pntLastCsr.x, gpMainMenu_Work->icon[1].x0);
    MenuMainMenu_Construct();
    EXPECT_EQ(g_pntLastCsr.x, -1) << "the title forgets it";
}

TEST_F(MainMenuTest, EveryRowGoesToItsProgramWithItsFlags) {
    struct Case {
        int row;
        bool roomVisited;
        fronttest::ProgramChange change;
        int mode;
    } cases[] = {
        // the club room's label of a cleared save: the club room in spring
        {0, false, {2, 25, 10}, 0}, {0, true, {4, 4, 10}, 0},  {1, false, {2, 0, 11}, 1},
        {2, false, {2, 16, 27}, 2}, {3, false, {2, 11, 43}, 3}, {4, false, {2, 14, 27}, 0},
        {5, false, {2, 29, 26}, 8},
    };
    for (const Case& c : cases) {
        SetUp();
        Savedata_SetFlag(3277, c.roomVisited);
        fronttest::ProgramLog log;
        start();
        frame();
        point(c.row);
        frame(btn(BTN_OK));
        ASSERT_TRUE(until_change()) << c.row;
        EXPECT_EQ(log.str(), fronttest::programString({c.change})) << c.row;
        EXPECT_EQ(log.last().flags, c.change.flags) << c.row;
        EXPECT_EQ(match_setting.game_mode, c.mode) << c.row;
        TearDown();
    }
}

TEST_F(MainMenuTest, OnAFourByThreeScreenTheRectanglesMoveWithThePicture) {
    wiiSetWideMode(0);
    ASSERT_TRUE(UtilityKit::is43Monitor());
    start();
    frame();
    const ICON& ic = gpMainMenu_Work->icon[1];
    wiiSetWideMode(1);
    // a point near the right edge of row 1 in the 852-pixel layout
    const int x852 = ic.x1 + 106 - 5, y = ic.y0 + 10;
    EXPECT_EQ(hit_icon(x852 - 106, y), 1);
    EXPECT_NE(hit_icon(x852, y), 1);
    // the remembered pointer comes back where it was on the 4:3 screen
    g_pntLastCsr = {x852 - 106, y};
    mpprg_mainmenu(MAPPRG_CLEANUP);
    wiiSetWideMode(0);
    start();
    int x = 0, yy = 0;
    MenuCsrPointer_GetCsr(0, &x, &yy);
    EXPECT_EQ(x, x852 - 106);
    EXPECT_EQ(yy, y);
}

TEST_F(MainMenuTest, TheOnlineIconWithoutSaveDataOnlyShowsTheNotice) {
    app_wk.flag |= APPF_NOSAVE;
    fronttest::ProgramLog log;
    start();
    frame();
    point(5);
    frame(btn(BTN_OK));
    frame();
    ASSERT_EQ(top(), Task_AnnWiFi);
    ASSERT_EQ(gpMainMenu_Work->pPopup, gpMainMenu_Work->pAnnWiFi);
    EXPECT_EQ(gpMainMenu_Work->pAnnWiFi->nChoices, 1);
    const std::string text = MESSGet(1, 7366);
    EXPECT_NE(std::string(gpMainMenu_Work->pAnnWiFi->pItems[0].pText).find(text.substr(0, text.find('\n'))),
              std::string::npos);
    for (int f = 0; f < 60 && gpMainMenu_Work->pAnnWiFi->sPhase != cPopup::PHASE_OPEN; f++) frame();
    frame(btn(BTN_OK));
    for (int f = 0; f < 120 && top() != Task_Loop; f++) frame();
    EXPECT_EQ(top(), Task_Loop);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(match_setting.game_mode, 0);
}

TEST_F(MainMenuTest, BackToTheTitleSavesFirst) {
    app_wk.flag |= APPF_AUTOSAVE_OK;
    fronttest::ProgramLog log;
    start();
    fronttest::placeCursor(0, 0, 0);  // between the icons
    frame();
    frame(btn(BTN_CANCEL));
    frame();
    ASSERT_EQ(top(), Task_AskTitle);
    EXPECT_EQ(gpMainMenu_Work->pAskTitle->nCursor, 0);
    // no: the menu as it was
    for (int f = 0; f < 60 && gpMainMenu_Work->pAskTitle->sPhase != cPopup::PHASE_OPEN; f++) frame();
    frame(PAD_DOWN);
    frame(btn(BTN_OK));
    for (int f = 0; f < 120 && top() != Task_Loop; f++) frame();
    ASSERT_EQ(top(), Task_Loop);
    // yes: the save, then the title (the frame after the question gives the pointer back)
    frame();
    frame(btn(BTN_CANCEL));
    frame();
    for (int f = 0; f < 60 && gpMainMenu_Work->pAskTitle->sPhase != cPopup::PHASE_OPEN; f++) frame();
    frame(btn(BTN_OK));
    for (int f = 0; f < 120 && top() != Task_Save; f++) frame();
    frame();
    ASSERT_EQ(top(), Task_Save);
    EXPECT_TRUE(SavingInfo_IsExec());
    for (int f = 0; f < 30; f++) frame();
    EXPECT_TRUE(log.empty()) << "nothing before the save has ended";
    SavingInfo_Stop();
    ASSERT_TRUE(until_change());
    EXPECT_EQ(MenuMainMenu_getItem(), -1);
    EXPECT_EQ(log.str(), "(0,0)");
    EXPECT_EQ(log.last().flags, 9);
}

// The lift follows the choice: an icon the pointer leaves half-way up falls from where it stands,
// and one pointed again while falling rises from there.
TEST_F(MainMenuTest, AnIconLeftDuringItsLiftFallsFromWhereItStands) {
    start();
    frame();
    ICON& ic = gpMainMenu_Work->icon[2];
    ic.lift = 1.0f;
    point(2);
    for (int f = 0; f < 4; f++) frame();
    const f32 part = ic.node.trans[1];
    ASSERT_GT(part, 0.0f);
    ASSERT_LT(part, 1.0f);
    fronttest::placeCursor(0, 0, 0);
    frame();
    // deselected (without an animation of its own it is idle at once), its lift falling
    EXPECT_TRUE(ic.state == 3 || ic.state == -1) << int(ic.state);
    EXPECT_EQ(ic.liftDir, -1);
    EXPECT_NEAR(ic.node.trans[1], part, 1e-5f) << "no jump";
    frame();
    EXPECT_LT(ic.node.trans[1], part);
    const f32 low = ic.node.trans[1];
    point(2);
    EXPECT_EQ(gpMainMenu_Work->pointed, 2);
    EXPECT_GE(ic.state, 1);
    EXPECT_LE(ic.state, 2);
    EXPECT_EQ(ic.liftDir, 1);
    EXPECT_NEAR(ic.node.trans[1], low, 0.06f) << "rises from where it was";
    fronttest::placeCursor(0, 0, 0);
    for (int f = 0; f < 60; f++) frame();
    EXPECT_EQ(ic.state, -1);
    EXPECT_FLOAT_EQ(ic.node.trans[1], 0.0f);
}

// Pointer places on and just off every icon's edges, on both screen shapes, each reached from
// inside that icon: wherever an icon is lifted (rising or up) the info bar is taking its text and
// decide opens it; where none is, decide does nothing.
TEST_F(MainMenuTest, TheLiftAndTheChoiceFollowOneHitRule) {
    for (int wide : {1, 0}) {
        for (int row = 0; row < ICONS; row++) {
            struct Place {
                int dx0, dy0, dx1, dy1;  // offsets from (x0, y0) and (x1, y1): the place is chosen
                const char* what;
            } places[] = {
                {0, 0, -1, -1, "top-left corner, inside"},     {-1, 0, -1, -1, "left of the left edge"},
                {0, -1, -1, -1, "above the top edge"},         {0, 0, 0, -1, "on the right edge (outside)"},
                {0, 0, -1, 0, "on the bottom edge (outside)"}, {0, 0, -1, -1, "bottom-right corner, inside"},
            };
            for (size_t k = 0; k < std::size(places); k++) {
                const Place& p = places[k];
                SetUp();
                wiiSetWideMode(wide);
                start();
                frame();
                const ICON& ic = gpMainMenu_Work->icon[row];
                const int inX = (ic.x0 + ic.x1) / 2, inY = (ic.y0 + ic.y1) / 2;
                // the first three places from the top-left corner, the rest from the bottom-right
                const bool fromRight = k >= 3;
                const int x = fromRight ? ic.x1 + p.dx1 : ic.x0 + p.dx0;
                const int y = fromRight ? ic.y1 + p.dy1 : ic.y0 + p.dy0;
                SCOPED_TRACE(std::string(wide ? "16:9 " : "4:3 ") + "row " + std::to_string(row) + ": " + p.what +
                             " (" + std::to_string(x) + ", " + std::to_string(y) + ")");
                // one frame inside: the icon starts its lift, and the pointer moves on during it
                fronttest::placeCursor(0, inX, inY);
                frame();
                fronttest::placeCursor(0, x, y);
                const int hit = hit_icon(x, y);
                int lifted = -1;
                for (int f = 0; f < 3; f++) {
                    frame();
                    int count = 0;
                    lifted = -1;
                    for (int i = 0; i < ICONS; i++) {
                        const ICON& c = gpMainMenu_Work->icon[i];
                        if ((c.state == 1 || c.state == 2) && c.liftDir >= 0) lifted = i, count++;
                    }
                    EXPECT_LE(count, 1) << "frame " << f;
                    EXPECT_EQ(lifted, hit) << "frame " << f;
                    EXPECT_EQ(InfoBar_getString(), lifted >= 0 ? g_iconTable[lifted].info : 0) << "frame " << f;
                }
                frame(btn(BTN_OK));
                frame();
                EXPECT_EQ(top() != Task_Loop, lifted >= 0) << "decide opens the lifted icon, and only it";
                if (lifted >= 0) EXPECT_EQ(MenuMainMenu_getItem(), g_iconTable[lifted].item);
                TearDown();
            }
        }
    }
}

TEST_F(MainMenuTest, TheCameraStopsAtItsExtentAndDriftsBack) {
    start();
    frame();
    WORK* w = gpMainMenu_Work;
    w->camLimit[0] = 0.06f, w->camLimit[1] = 0.04f;
    w->camLimit[2] = w->camLimit[3] = w->camLimit[4] = w->camLimit[5] = 1.5f;
    w->camYaw = 0.0f;
    klvwk.pad[0].l_ang = 0.0f;
    fronttest::placeCursor(0, UtilityKit::getScreenSizeX() - 1, 240);
    for (int f = 0; f < 300; f++) {
        klvwk.pad[0].held = PAD_RIGHT;
        cam_exec(true);
    }
    const f32 pushed = std::sqrt(w->camOfs[0] * w->camOfs[0] + w->camOfs[2] * w->camOfs[2]);
    EXPECT_GT(pushed, 0.5f);
    EXPECT_LT(pushed, 2.5f) << "stopped near its extent";
    klvwk.pad[0].held = 0;
    for (int f = 0; f < 600; f++) cam_exec(true);
    EXPECT_EQ(w->camOfs[0], 0.0f);
    EXPECT_EQ(w->camOfs[2], 0.0f);
    // with a return limit of 0 it stays where it was pushed
    w->camLimit[1] = 0.0f;
    for (int f = 0; f < 300; f++) {
        klvwk.pad[0].held = PAD_RIGHT;
        cam_exec(true);
    }
    klvwk.pad[0].held = 0;
    const f32 x = w->camOfs[0], z = w->camOfs[2];
    for (int f = 0; f < 600; f++) cam_exec(true);
    EXPECT_NEAR(w->camOfs[0], x, 0.5f);
    EXPECT_NEAR(w->camOfs[2], z, 0.5f);
    EXPECT_TRUE(w->camOfs[0] != 0.0f || w->camOfs[2] != 0.0f);
}

TEST_F(MainMenuTest, TheIconsStandOnTheirNodesAndAllGoesWithTheMenu) {
    // a visit with an icon lit gives back the file, the models, the camera and the records (the
    // bound animations with the program change); the first visit also fills the menu's lasting caches
    for (int visit = 0; visit < 2; visit++) {
        const u32 mark[2] = {klvGetMemFreeSize(0), klvGetMemFreeSize(1)};
        start();
        point(1);
        for (int f = 0; f < 20; f++) frame();
        mpprg_mainmenu(MAPPRG_CLEANUP);
        RESObjRelease();
        EXPECT_EQ(app_wk.scn_anm, nullptr);
        EXPECT_EQ(app_wk.flag & 0x20000060u, 0u);
        for (int i = 0; i < ICONS; i++) EXPECT_EQ(MDLIsRegist(g_iconTable[i].model), 0) << i;
        int used = 0;
        for (int i = 0; i < pdsp_num; i++) used += pdsp[i].use ? 1 : 0;
        EXPECT_EQ(used, 0);
        if (visit == 1) {
            EXPECT_EQ(klvGetMemFreeSize(0), mark[0]);
            EXPECT_EQ(klvGetMemFreeSize(1), mark[1]);
        }
    }
    start();
    WORK* w = gpMainMenu_Work;
    ASSERT_NE(w->pResFile, nullptr) << "file 3792 opened";
    EXPECT_NE(w->pBg[0], nullptr);
    EXPECT_NE(w->pBg[1], nullptr);
    ASSERT_NE(w->pPos, nullptr);
    ASSERT_NE(w->pScnAnm, nullptr) << "the scene camera";
    EXPECT_EQ(app_wk.scn_anm, w->pScnAnm);
    EXPECT_EQ(app_wk.flag & 0x20000020u, 0x20000020u);
    for (int i = 0; i < ICONS; i++) {
        const ICON& ic = w->icon[i];
        SCOPED_TRACE(g_iconTable[i].node);
        ASSERT_NE(ic.actor, nullptr);
        EXPECT_GE(ic.carrier, 0);
        EXPECT_EQ(ic.carrier, klvGetNodeID(w->pPos, g_iconTable[i].node));
        EXPECT_EQ(ic.node.nodeId, klvGetNodeID(ic.actor->disp, "model"));
        EXPECT_GE(ic.node.nodeId, 0);
        for (int k = 0; k < ICON_CLR_ANMS; k++) EXPECT_NE(ic.clr[k], nullptr) << "colour animation " << k;
    }
    // each icon on its own carrier node (placed as the scene left it); the pointed one lifted and
    // turned by its node callback
    klvUpdateMdl(w->pPos);
    Mtx root;
    PSMTXIdentity(root);
    u32 param = 0;
    w->pPos->mdl->CalcWorldMtx(root, &param);
    w->icon[1].lift = 0.5f;
    point(1);
    for (int f = 0; f < 20; f++) frame();
    for (int i = 0; i < ICONS; i++) {
        const ICON& ic = w->icon[i];
        Mtx m;
        ASSERT_TRUE(w->pPos->mdl->GetScnMtxPos(m, u32(ic.carrier)));
        EXPECT_FLOAT_EQ(ic.actor->pos[0], m[2][3]) << i;
        EXPECT_FLOAT_EQ(ic.actor->pos[1], m[0][3]) << i;
        EXPECT_FLOAT_EQ(ic.actor->pos[2], m[1][3]) << i;
        EXPECT_EQ(ic.actor->flag & PW_HIDE, 0u) << i;
    }
    // the library's x is the game's y
    EXPECT_LT(w->icon[0].actor->pos[1], w->icon[2].actor->pos[1]) << "club room left of the tournament";
    ICON& lit = w->icon[1];
    EXPECT_EQ(lit.state, 2);
    EXPECT_EQ(lit.liftDir, 0);
    EXPECT_FLOAT_EQ(lit.node.trans[1], lit.lift);
    lit.node.angle = 1.25f;
    nw4r::g3d::ChrAnmResult r{};
    nw4r::g3d::FuncObjCalcWorld other{u32(lit.node.nodeId + 1)};
    lit.node.ExecCallbackA(&r, nw4r::g3d::ResMdl(), &other);
    EXPECT_EQ(r.t.y, 0.0f) << "other nodes are left alone";
    nw4r::g3d::FuncObjCalcWorld fo{u32(lit.node.nodeId)};
    lit.node.ExecCallbackA(&r, nw4r::g3d::ResMdl(), &fo);
    EXPECT_FLOAT_EQ(r.t.y, lit.node.trans[1]);
    EXPECT_NEAR(2.0f * std::atan2(r.q.y, r.q.w), 1.25f, 1e-5f);
}

}  // namespace
