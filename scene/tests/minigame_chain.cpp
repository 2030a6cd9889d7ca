// The mini-game program on the sample disc: its entries and resume rules, result steps and the
// special-training and caravan routes with scripted sub-menus; the mode select's pages and the
// team select in mini-game mode as built (pictures in build/shots/).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/data.h"
#include "app/file_res.h"
#include "app/tests/disc_files.h"
#include "caravan/caravan.h"
#include "library/tests/lib_testing.h"
#include "menu/MenuKizunaTask.h"
#include "menu/MenuMgCharacterSelect.h"
#include "menu/MenuMgGameSelect.h"
#include "menu/MenuMgModeSelect.h"
#include "menu/MenuTrainingRecord.h"
#include "app/nc6uty.h"
#include "ui/MenuCsrPointer.h"
#include "menu/MenuTrainingTutorial.h"
#include "clubroom/clubroom_event_manager.h"
#include "clubroom/clubroom_menu_tokkun.h"
#include "colli/klv_colli.h"
#include "library/klv_calc.h"
#include "library/klv_main.h"
#include "library/klv_tex.h"
#include "library/wii_video.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "platform/host/present.h"
#include "platform/nw4r/snd/snd_host.h"
#include "app/sound.h"
#include "library/wii_sound.h"
#include "scene/Minigame.h"
#include "scene/tests/cut_frame.h"
#include "scene/tests/exhibition_testing.h"
#include "training/tests/game_fixture.h"
#include "training/training.h"
#include "ui/Popup.h"
#include "ui/StatusWindow.h"
#include "platform/testing/test_tree.h"

namespace {

using namespace exhibitiontest;

// Scripted sub-menus of the flow: a letter each in the log, the resume flag read, the next code.
void mg_fake_step(int phase, void* p) {
    _stMenuWork* w = static_cast<_stMenuWork*>(p);
    if (phase == TASK_PHASE_START) fake().recover.push_back(Minigame_IsRecover());
    if (phase == TASK_PHASE_EXEC) w->pTaskExec->Pop(false);
    if (phase == TASK_PHASE_END) {
        int c = 1;
        if (!fake().codes.empty()) c = fake().codes.front(), fake().codes.pop_front();
        Minigame_SetResult(s8(c));
    }
}
template <char L> void mg_fake_start(_stMenuWork* w) {
    fake().log += L;
    if (L == 'C') fake().recover.push_back(g_MinigameLibBytes[0] == 64 && g_MinigameLibBytes[2] == 64 ? 64 : 0);
    w->pfnLoad = nullptr;
    w->pTaskExec->Push(mg_fake_step, w);
}

class Minigame : public ExhibitionRun {
protected:
    void SetUp() override {
        ExhibitionRun::SetUp();
        MINIGAME::ResetSubMenus();
        training_shell = TRAINING_SHELL{0, 0};
        *MenuCaravan_GetCaravanData() = CARAVAN_MATCH_DATA{};
        g_Savedata_Usr.flag = 0;
    }
    void TearDown() override {
        stop_mg();
        MINIGAME::ResetSubMenus();
        ExhibitionRun::TearDown();
    }
    static void mg_fakes(const char* which) {
        using MINIGAME::g_SubMenu;
        for (const char* c = which; *c; c++) {
            switch (*c) {
            case 'M': g_SubMenu.mode_select = mg_fake_start<'M'>; break;
            case 'T': g_SubMenu.team_select = mg_fake_start<'T'>; break;
            case 'C': g_SubMenu.character_select = mg_fake_start<'C'>; break;
            case 'G': g_SubMenu.game_select = mg_fake_start<'G'>; break;
            }
        }
    }
    void start_mg(int l, int lastH = 2, int lastL = 7, int mode = 3) {
        match_setting.game_mode = s16(mode);
        cur_maph = 2;
        cur_mapl = l;
        last_maph = lastH;
        last_mapl = lastL;
        app_wk.loader_a = nullptr;
        std::memset(g_MinigameLibBytes, 0, sizeof g_MinigameLibBytes);
        MCHG::SceneLightReset();  // as the program change before it leaves the scene
        mpprg_minigame(MAPPRG_DATASET);
        if (void (*f)() = app_wk.loader_a) {
            app_wk.loader_a = nullptr;
            f();
        }
        mpprg_minigame(MAPPRG_TOPLOOP);
        mg_running = true;
    }
    bool mg_frame(u32 p0 = 0) {
        KLV_PAD& pad = klvwk.pad[0];
        pad.kind = PAD_KIND_WII;
        pad.pressed = pad.repeat = pad.held = p0;
        klvwk.frame_count++;
        mpprg_minigame(MAPPRG_EXEC);
        sink.Frame();
        mpprg_minigame(MAPPRG_DRAW);
        if (gpMinigame_Work != nullptr && (gpMinigame_Work->nFlags & MENUWORK_LOADING)) OSSleepMilliseconds(1);
        if (!MenuMgCharacterSelectThread_isCanUseHomeButton()) OSSleepMilliseconds(1);  // the model loader's run
        return !(app_wk.flag & APPF_MCHG);
    }
    bool mg_until(const std::function<bool()>& cond, int max = 3000) {
        for (int i = 0; i < max; i++) {
            if (cond()) return true;
            if (!mg_frame()) return cond();
        }
        return false;
    }
    void mg_press(u32 b) {
        mg_frame(b);
        mg_frame();
    }
    // Runs until the program changes (or `max` frames).
    void mg_to_change(int max = 2000) {
        for (int i = 0; i < max && mg_frame(); i++) {
        }
    }
    // The character select's loop, waiting for input, its loader idle.
    static MenuMgCharacterSelect_WORK* cs() { return gpMGCSWork; }
    static bool cs_loop() {
        const MenuMgCharacterSelect_WORK* w = cs();
        if (w == nullptr || w->task.IsEmpty() || w->task.entries[w->task.top].step != MENU_MG_CHARACTERSELECT::Task_Loop ||
            w->task.entries[w->task.top].runs == 0 || !MenuMgCharacterSelectThread_isCanUseHomeButton())
            return false;
        for (const MGCS_USER& r : w->users)
            if (r.load != 0 || (r.plate >= 0 && !r.placed)) return false;
        return true;
    }
    static void cs_point(int u, int plate) {
        const MGCS_PLATE& p = cs()->plates[plate];
        MenuCsrPointer_SetCsr(u, (p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2);
    }
    void cs_pick(int u, int plate) {
        cs_point(u, plate);
        pad_press(u, A);
        ASSERT_TRUE(mg_until(cs_loop, 600));
    }
    // One frame with a button of user u's controller down.
    void pad_press(int u, u32 b) {
        if (u == 0) {
            mg_frame(b);
        } else {
            klvwk.pad[u].pressed = b;
            mg_frame();
            klvwk.pad[u].pressed = 0;
        }
        mg_frame();
    }
    // Ready, then yes to the question.
    void cs_decide() {
        pad_press(0, appButtonMask(BTN_READY, 0));
        ASSERT_TRUE(mg_until([] { return cs() == nullptr || cs()->pDecidePopup->sPhase == cPopup::PHASE_OPEN; }, 600));
        mg_press(A);
    }
    void stop_mg() {
        if (!mg_running) return;
        end_program(mpprg_minigame);
        mg_running = false;
    }
    // As a program change ends a program: its step 6, then the registries it filled (models,
    // effects, textures, whose data the next test's pool overwrites) and the pools.
    static void end_program(MAPPRG prg) {
        mapprg = prg;
        MCHG::CleanUp(TASK_PHASE_EXEC, nullptr);
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
    }
    // scene3D: the frame's order, the 3D scene between the back layers and the rest
    static void shot(const char* name, bool scene3D = false) {
        disctest::endSprites();
        if (!klvwk.wide) fronttest::expectNothingCutInShot(name);
        if (scene3D) klvCalCamMat();
        int w = 0, h = 0;
        std::vector<u8> rgb = scene3D ? libtest::renderFrameRGB(w, h, true) : libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
        if (klvwk.wide) fronttest::expectNothingCutDrawnAt43(stem(name), [] { mpprg_minigame(MAPPRG_DRAW); });
    }
    static std::string stem(const std::string& name) { return name.substr(0, name.size() - 4); }
    // The frame as the game draws it: the program's drawing and the characters' models enter the
    // scene in the application's third hook, then the library draws the layers and the scene (two
    // frames: the picture is the first one's copy).
    static std::vector<u8> drawn(const std::string& name) {
        static const bool retraces = (VIInit(), true);  // the buffer swap waits for them
        (void)retraces;
        if (klvwk.cam_far == 0.0f) klvwk.cam_near = 0.1f, klvwk.cam_far = 1280.0f;  // the tests' boot leaves them out
        // the scene in the light the program change left it, as in the game (the game lights it)
        const u16 keepMode = klvwk.mode;
        klvwk.mode |= 0x10;
        const MAPPRG keep = mapprg;
        mapprg = mpprg_minigame;
        app_wk.flag |= APPF_INIT;
        for (int i = 0; i < 2; i++) {
            klvResetOT();
            klvwk.frame_count++;
            mpprg_minigame(MAPPRG_EXEC);
            disctest::endSprites();
            klvLoop3();
        }
        app_wk.flag &= ~APPF_INIT;
        mapprg = keep;
        klvwk.mode = keepMode;
        std::vector<u8> rgb = trtest::drawn_frame(name);
        fronttest::expectNothingCutDrawnAt43(stem(name), [] { mpprg_minigame(MAPPRG_DRAW); });
        return rgb;
    }
    static MenuMgModeSelect_WORK* ms() { return gpMenuMgModeSelect_Work; }
    static bool ms_main() {
        return ms() != nullptr && !ms()->task.IsEmpty() && ms()->task.entries[ms()->task.top].step == MENU_MG_MODESELECT::Task_Main &&
               ms()->task.entries[ms()->task.top].runs > 0;
    }
    // A training program from its data set to its first frames, entered from the mini-game menu,
    // then cleaned up by the scheduler.
    static void run_game(int l) {
        cur_maph = 5, cur_mapl = l, last_maph = 2, last_mapl = 12;
        MAPPRG prg = mpprg_get(5, l);
        app_wk.loader_a = nullptr;
        prg(MAPPRG_DATASET);
        if (void (*f)() = app_wk.loader_a) {
            app_wk.loader_a = nullptr;
            f();
        }
        prg(MAPPRG_TOPLOOP);
        for (int i = 0; i < 3 && !(app_wk.flag & APPF_MCHG); i++) {
            klvwk.frame_count++;
            prg(MAPPRG_EXEC);
            prg(MAPPRG_DRAW);
        }
        end_program(prg);
    }
    static bool game_select_loop() {
        const MenuBgGameSelect_WORK* w = gpMenuBgGameSelect_Work;
        return w != nullptr && !w->task.IsEmpty() && w->task.entries[w->task.top].step == MENU_MG_GAMESELECT::Task_Loop &&
               w->task.entries[w->task.top].runs > 0;
    }
    bool mg_running = false;
};

// Entries: 12 opens character select (resumed after a mini-game, the growth results or the game
// select), 13 game select, 11 mode select; the library bytes are 64 before character select.
TEST_F(Minigame, EntriesAndTheirResumeRules) {
    const struct {
        int l, lastH, lastL;
        char first;
        int recover;
    } cases[] = {
        {12, 5, 3, 'C', 1}, {12, 2, 24, 'C', 1}, {12, 2, 13, 'C', 1}, {12, 2, 7, 'C', 0},
        {13, 5, 3, 'G', 0}, {11, 5, 3, 'M', 0},  {11, 2, 7, 'M', 0},
    };
    for (const auto& c : cases) {
        mg_fakes("MTCG");
        fake() = Fake{};
        fake().codes = {-1};
        start_mg(c.l, c.lastH, c.lastL);
        const size_t want = c.first == 'C' ? 2 : 1;
        ASSERT_TRUE(mg_until([&] { return fake().recover.size() >= want; }, 600));
        EXPECT_EQ(fake().log[0], c.first) << c.l << " after (" << c.lastH << ", " << c.lastL << ")";
        if (c.first == 'C') {
            EXPECT_EQ(fake().recover[0], 64) << "the library bytes before character select";
            EXPECT_EQ(fake().recover[1], c.recover) << c.l << " after (" << c.lastH << ", " << c.lastL << ")";
        } else {
            EXPECT_EQ(fake().recover[0], c.recover);
        }
        stop_mg();
    }
}

// Back and forward through the chain with scripted sub-menus: the codes and the programs started.
TEST_F(Minigame, ResultStepsOfTheChain) {
    struct Case {
        const char* what;
        int entry, mode;
        bool tokkun;
        std::deque<int> codes;
        const char* log;
        int h, l;  // the program it ends in
    };
    const Case cases[] = {
        {"mode select back leaves for the main menu", 11, 3, false, {-1}, "M", 2, 7},
        {"forward to a game", 11, 3, false, {1, 1, 1, 4}, "MTCG", 5, 4},
        {"team select back resumes mode select", 11, 3, false, {1, -1, -1}, "MTM", 2, 7},
        {"character select back resumes team select", 11, 3, false, {1, 1, -1, -1, -1}, "MTCTM", 2, 7},
        {"game select back resumes character select", 13, 3, false, {-1, 1, 2}, "GCG", 5, 2},
        {"a game beyond 8 starts program 0", 13, 3, false, {9}, "G", 5, 0},
        {"caravan: back to the caravan", 12, 7, false, {-1}, "C", 492, 1},
        {"caravan: its mini-game", 12, 7, false, {1}, "C", 5, 6},
        {"special training: back to the club room", 12, 4, true, {-1}, "C", 4, 5},
        {"special training: its game", 12, 4, true, {1}, "C", 5, 3},
    };
    for (const Case& c : cases) {
        mg_fakes("MTCG");
        fake() = Fake{};
        fake().codes = c.codes;
        programs.clear();
        g_Savedata_Usr.flag = c.tokkun ? 0x100u : 0u;
        NSClubroomMenuTraining::s_trainingType = 3;
        g_Savedata_Usr.w228 = 0;  // the club room in summer: label 5
        g_Savedata_Usr.w22c = 1;
        MenuCaravan_GetCaravanData()->minigame = 6;
        match_setting.rule_flags |= MS_RULE_MG_MODE;
        start_mg(c.entry, 2, 7, c.mode);
        mg_to_change();
        EXPECT_EQ(fake().log, c.log) << c.what;
        ASSERT_FALSE(programs.empty()) << c.what;
        EXPECT_EQ(programs.last().h, c.h) << c.what;
        EXPECT_EQ(programs.last().l, c.l) << c.what;
        if (c.h == 5 && c.entry != 12) EXPECT_EQ(g_Savedata_Usr.last_game, fake().log.back() == 'G' ? u8(c.codes.back()) : 0) << c.what;
        stop_mg();
    }
}

// A game (the training shell in game 3's place) leaves through the framework's return by the kind
// a test sets and the mode its constructor read: change game (2, 13), change character (2, 12),
// quit to the main menu, the caravan or the club room.
TEST_F(Minigame, TheGamesReturnByKindAndMode) {
    const MAPPRG keep = mpprg_training_tbl[3];
    mpprg_training_tbl[3] = mpprg_training_shell;
    const struct {
        int kind, mode;
        bool tokkun;
        int h, l;
    } cases[] = {{2, 3, false, 2, 12}, {1, 3, false, 2, 13}, {0, 3, false, 2, 7}, {0, 7, false, 492, 1}, {0, 4, true, 4, 5}};
    for (const auto& c : cases) {
        programs.clear();
        training_shell = TRAINING_SHELL{c.kind, 0};
        match_setting.game_mode = s16(c.mode);
        g_Savedata_Usr.flag = c.tokkun ? 0x100u : 0u;
        g_Savedata_Usr.w228 = 0;  // the club room in summer: label 5
        g_Savedata_Usr.w22c = 1;
        run_game(3);
        EXPECT_FALSE(programs.empty());
        if (programs.empty()) break;
        EXPECT_EQ(programs.last().h, c.h);
        EXPECT_EQ(programs.last().l, c.l);
    }
    mpprg_training_tbl[3] = keep;
}

// The mode select as built: page 0's second choice ends at once (mode flag cleared, play flag set);
// the first opens page 1; back from team select reopens the page and choice made before.
TEST_F(Minigame, ModeSelectPagesAndResume) {
    mg_fakes("TCG");
    fake().codes = {-1, -1};  // team select back, then again
    match_setting.rule_flags = 0;
    start_mg(11);
    ASSERT_TRUE(mg_until(ms_main));
    EXPECT_EQ(ms()->page, 0);
    EXPECT_EQ(ms()->cursor, 0);
    for (int i = 0; i < 30; i++) mg_frame();
    shot("minigame_modeselect.png");
    EXPECT_EQ(ms()->btnPos[0][0], 240) << "the choices' places reach the buttons";
    EXPECT_EQ(ms()->btnPos[1][0], 612);
    mg_press(PAD_RIGHT);
    EXPECT_EQ(ms()->cursor, 1);
    mg_press(A);
    ASSERT_TRUE(mg_until([] { return !fake().log.empty(); }, 400));
    EXPECT_EQ(fake().log, "T");
    EXPECT_FALSE(match_setting.rule_flags & MS_RULE_MG_MODE);
    EXPECT_TRUE(match_setting.rule_flags & MS_RULE_MG_PLAY);
    // back: page 0 with the cursor on the second choice
    ASSERT_TRUE(mg_until(ms_main));
    EXPECT_EQ(ms()->page, 0);
    EXPECT_EQ(ms()->cursor, 1);
    mg_press(PAD_LEFT);
    mg_press(A);
    ASSERT_TRUE(mg_until([] { return ms_main() && ms()->page == 1; }, 400));
    EXPECT_TRUE(match_setting.rule_flags & MS_RULE_MG_MODE);
    mg_press(PAD_RIGHT);
    mg_press(A);
    ASSERT_TRUE(mg_until([] { return fake().log == "TT"; }, 400));
    EXPECT_TRUE(match_setting.rule_flags & MS_RULE_MG_PLAY);
    // back again: page 1, the choice made
    ASSERT_TRUE(mg_until(ms_main));
    EXPECT_EQ(ms()->page, 1);
    EXPECT_EQ(ms()->cursor, 1);
    // page 1 cancel goes to page 0; page 0 cancel asks, yes leaves for the main menu
    mg_press(B);
    ASSERT_TRUE(mg_until([] { return ms_main() && ms()->page == 0; }, 400));
    EXPECT_EQ(ms()->cursor, 0);
    mg_press(B);
    ASSERT_TRUE(mg_until([] { return ms()->pCancelPopup->sPhase == cPopup::PHASE_OPEN; }, 200));
    mg_press(A);
    mg_to_change();
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.last().h, 2);
    EXPECT_EQ(programs.last().l, 7);
}

// Team select in mini-game mode, as built, writes side 0 through its mini-game result.
TEST_F(Minigame, TeamSelectWritesSideZeroThroughItsResult) {
    mg_fakes("MCG");
    fake().codes = {1, -1, -1};
    start_mg(11);
    ASSERT_TRUE(mg_until([] {
        auto* w = TEAMSELECT_QX::gpMenuTeamSelectQX_Work;
        return w != nullptr && (w->flags & TSQX_SELECTING) && HelpBar_IsDisp();
    }));
    EXPECT_TRUE(TEAMSELECT_QX::gpMenuTeamSelectQX_Work->flags & TSQX_MINIGAME);
    for (int i = 0; i < 30; i++) mg_frame();
    mg_press(PAD_RIGHT);
    for (int i = 0; i < 30; i++) mg_frame();
    mg_press(A);
    ASSERT_TRUE(mg_until([] {
        auto* w = TEAMSELECT_QX::gpMenuTeamSelectQX_Work;
        return w == nullptr || w->pDecidePopup->sPhase == cPopup::PHASE_OPEN;
    }, 600));
    mg_press(A);
    ASSERT_TRUE(mg_until([] { return fake().log.size() >= 2; }, 600));
    EXPECT_EQ(fake().log.substr(0, 2), "MC");
    EXPECT_EQ(match_setting.team[0].team_id, TEAMSELECT_QX::ListTeam(1));
    EXPECT_EQ(match_setting.team[0].saved_team, 0);
}

}  // namespace

namespace {

// The chain as built, scripted from mode select on (the main menu's mini-game row enters (2, 11),
// tested with the main menu): free play, a team decided, the least-form character and game select,
// the game's program, which returns to character select (2, 12) by the user's choice; entered
// again there, the flow resumes character select.
TEST_F(Minigame, ScriptedFromModeSelectThroughTeamSelectToAGameAndBack) {
    training_shell = TRAINING_SHELL{2, 0};
    match_setting.rule_flags = 0;
    match_setting.minigame_order[0] = 6;
    start_mg(11);
    ASSERT_TRUE(mg_until(ms_main));
    mg_press(PAD_RIGHT);  // free play
    mg_press(A);
    ASSERT_TRUE(mg_until([] {
        auto* w = TEAMSELECT_QX::gpMenuTeamSelectQX_Work;
        return w != nullptr && (w->flags & TSQX_SELECTING) && HelpBar_IsDisp();
    }));
    for (int i = 0; i < 30; i++) mg_frame();
    mg_press(A);
    ASSERT_TRUE(mg_until([] {
        auto* w = TEAMSELECT_QX::gpMenuTeamSelectQX_Work;
        return w == nullptr || w->pDecidePopup->sPhase == cPopup::PHASE_OPEN;
    }, 600));
    mg_press(A);
    ASSERT_TRUE(mg_until(cs_loop, 3000));
    ASSERT_NO_FATAL_FAILURE(cs_pick(0, 3));
    ASSERT_NO_FATAL_FAILURE(cs_pick(0, 5));
    ASSERT_NO_FATAL_FAILURE(cs_decide());
    // free play: three random picks in the game select, confirmed
    ASSERT_TRUE(mg_until(game_select_loop, 3000));
    for (int k = 0; k < 3; k++) {
        mg_press(A);
        ASSERT_TRUE(mg_until([] { return game_select_loop() || gpMenuBgGameSelect_Work->pickCount == 3; }, 600));
    }
    ASSERT_TRUE(mg_until([] { return gpMenuBgGameSelect_Work->pPopup->sPhase == cPopup::PHASE_OPEN; }, 600));
    mg_press(A);
    mg_to_change(3000);
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{5, match_setting.minigame_order[0], 15}))
        << "free play: the selected-game byte, not the code";
    EXPECT_EQ(match_setting.team[0].team_id, TEAMSELECT_QX::ListTeam(0));
    stop_mg();
    // the game's program (the test shell in mini-game 4's place) returns by the kind it leaves with
    const MAPPRG keep = mpprg_training_tbl[3];
    mpprg_training_tbl[3] = mpprg_training_shell;
    run_game(3);
    mpprg_training_tbl[3] = keep;
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 12, 15}));
    // back in the flow: character select first, resumed
    start_mg(12, 5, 0);
    ASSERT_TRUE(mg_until(cs_loop, 600));
    EXPECT_GT(cs()->users[0].plyid, 0) << "the picks come back";
    ASSERT_NO_FATAL_FAILURE(cs_decide());
    ASSERT_TRUE(mg_until(game_select_loop, 600));
    stop_mg();
}

}  // namespace

namespace {

// The mini-game select as built, entered at (2, 13) with the other sub-menus scripted.
class MinigameGameSelect : public Minigame {
protected:
    void SetUp() override {
        Minigame::SetUp();
        for (int p = 0; p < 9; p++) order_[p] = GameParam(297 + p);
        // positions 4 and 6 hold each other's game: the list, not the position, names the game
        set_word(297 + 4, order_[6]);
        set_word(297 + 6, order_[4]);
    }
    void TearDown() override {
        Minigame::TearDown();
        for (int p = 0; p < 9; p++) set_word(297 + p, order_[p]);
    }
    static void set_word(int n, s32 v) { put_be32(const_cast<u8*>(app_wk.game_param) + 4 * n, u32(v)); }
    static MenuBgGameSelect_WORK* gs() { return gpMenuBgGameSelect_Work; }
    static bool at(TASK_STEP step) {
        const MenuBgGameSelect_WORK* w = gs();
        return w != nullptr && !w->task.IsEmpty() && w->task.entries[w->task.top].step == step &&
               w->task.entries[w->task.top].runs > 0;
    }
    static bool in_loop() { return game_select_loop(); }
    // Presses and waits for the loop again.
    void act(u32 b) {
        mg_press(b);
        ASSERT_TRUE(mg_until(in_loop, 600));
    }
    void start_select(u16 flags) {
        mg_fakes("MTC");
        match_setting.rule_flags = flags;
        start_mg(13);
        ASSERT_TRUE(mg_until(in_loop, 600));
    }
    // Answers the open start question.
    void answer(bool yes) {
        ASSERT_TRUE(mg_until([] { return gs() != nullptr && gs()->pPopup->sPhase == cPopup::PHASE_OPEN; }, 600));
        if (!yes) mg_press(PAD_DOWN);
        mg_press(A);
    }
    s32 order_[9] = {};
};

TEST_F(MinigameGameSelect, SingleGameCarouselRowsHowToPlayRankingAndStart) {
    g_Savedata_Usr.last_game = u8(GameParam(297 + 4));
    trRecordSetMedal(GameParam(297 + 4), 1, 0);  // a platinum and a bronze medal of the shown game
    trRecordSetMedal(GameParam(297 + 4), 1, 3);
    ASSERT_NO_FATAL_FAILURE(start_select(MS_RULE_MG_MODE));
    for (int i = 0; i < 20; i++) mg_frame();
    shot("minigame_select_single.png");
    EXPECT_EQ(gs()->cursor, 4) << "the cursor starts on the last game played";
    EXPECT_EQ(gs()->count, 9);
    EXPECT_EQ(gs()->row, 2);
    ASSERT_NO_FATAL_FAILURE(act(PAD_RIGHT));
    EXPECT_EQ(gs()->cursor, 5);
    for (int i = 0; i < 6; i++) ASSERT_NO_FATAL_FAILURE(act(PAD_LEFT));
    EXPECT_EQ(gs()->cursor, 8) << "the carousel wraps";
    ASSERT_NO_FATAL_FAILURE(act(PAD_RIGHT));
    EXPECT_EQ(gs()->cursor, 0);
    for (int i = 0; i < 4; i++) ASSERT_NO_FATAL_FAILURE(act(PAD_RIGHT));
    // Setting opens the how-to-play window of the shown game; Cancel closes it
    mg_press(MINUS);
    ASSERT_TRUE(mg_until([] { return at(MENU_MG_GAMESELECT::Task_HowToPlay); }, 100));
    EXPECT_EQ(MENU_TRAININGTUTORIAL::g_pTrainingTutorial->lGame, GameParam(297 + 4));
    for (int i = 0; i < 40; i++) mg_frame();
    // the controls panel: three rows of four button icons (the first the controller), each with
    // something drawn in it
    std::vector<fronttest::QueuedSprite> icons;
    for (const fronttest::QueuedSprite& q : fronttest::FrameSink::spritesOfPage(10))
        if (q.layer == 3848) icons.push_back(q);
    disctest::endSprites();
    int pw = 0, ph = 0;
    const std::vector<u8> rgb = libtest::renderRGB(pw, ph);
    ASSERT_EQ(icons.size(), 12u);
    for (size_t k = 0; k < icons.size(); k++) {
        const fronttest::QueuedSprite& q = icons[k];
        const f32 shift = klvwk.wide ? 0.0f : 106.0f, across = klvwk.wide ? 852.0f : 640.0f;  // wide-laid sprites
        const int x0 = int((q.x0 - shift) * f32(pw) / across), x1 = int((q.x1 - shift) * f32(pw) / across);
        const int y0 = int(q.y0 * f32(ph) / 480.0f), y1 = int(q.y1 * f32(ph) / 480.0f);
        const u8* corner = &rgb[3 * (size_t(y0) * size_t(pw) + size_t(x0))];
        int drawn = 0, area = 0;
        for (int y = y0; y < y1 && y < ph; y++)
            for (int x = x0; x < x1 && x < pw; x++, area++) {
                const u8* c = &rgb[3 * (size_t(y) * size_t(pw) + size_t(x))];
                drawn += std::abs(c[0] - corner[0]) + std::abs(c[1] - corner[1]) + std::abs(c[2] - corner[2]) > 60;
            }
        EXPECT_GT(drawn * 8, area) << "row " << k / 4 << " icon " << k % 4 << " at (" << x0 << ", " << y0 << ")";
    }
    const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(hostWritePng((dir / "minigame_howtoplay.png").string(), rgb.data(), pw, ph));
    mg_press(B);
    ASSERT_TRUE(mg_until(in_loop, 600));
    EXPECT_EQ(gs()->cursor, 4);
    // rows: down to the start button, down to the ranking button, up again
    ASSERT_NO_FATAL_FAILURE(act(PAD_DOWN));
    EXPECT_EQ(gs()->row, 0);
    ASSERT_NO_FATAL_FAILURE(act(PAD_DOWN));
    EXPECT_EQ(gs()->row, 1);
    // the ranking view of the shown game, and back on the ranking button
    mg_press(A);
    ASSERT_TRUE(mg_until([] { return at(MENU_MG_GAMESELECT::Task_RankingLoop); }, 600));
    EXPECT_TRUE(gs()->flags & MGGS_RANKING);
    EXPECT_EQ(gs()->pRecords->m_Row[0].game, GameParam(297 + 4));
    EXPECT_EQ(g_Savedata_Usr.last_game, GameParam(297 + 4));
    for (int i = 0; i < 60; i++) mg_frame();
    mg_press(B);
    ASSERT_TRUE(mg_until(in_loop, 900));
    EXPECT_FALSE(gs()->flags & MGGS_RANKING);
    EXPECT_EQ(gs()->row, 1);
    EXPECT_EQ(gs()->cursor, 4);
    ASSERT_NO_FATAL_FAILURE(act(PAD_UP));
    EXPECT_EQ(gs()->row, 0);
    mg_press(A);
    answer(true);
    mg_to_change();
    EXPECT_EQ(Minigame_GetResult(), GameParam(297 + 4)) << "the result is word 297 + cursor";
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{5, GameParam(297 + 4), 15}));
}

TEST_F(MinigameGameSelect, VersusDownStaysAndCancelLeavesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(start_select(MS_RULE_MG_MODE | MS_RULE_MG_PLAY));
    ASSERT_NO_FATAL_FAILURE(act(PAD_DOWN));
    EXPECT_EQ(gs()->row, 0);
    ASSERT_NO_FATAL_FAILURE(act(PAD_DOWN));
    EXPECT_EQ(gs()->row, 0) << "no ranking in versus mode";
    for (int i = 0; i < 20; i++) mg_frame();
    shot("minigame_select_versus.png");
    mg_press(B);
    ASSERT_TRUE(mg_until([] { return !fake().log.empty(); }, 600));
    EXPECT_EQ(fake().log, "C") << "cancel goes back to the character select";
    EXPECT_EQ(Minigame_GetResult(), -1);
}

TEST_F(MinigameGameSelect, TriathlonPicksTakeBacksAndTheRandomFill) {
    ASSERT_NO_FATAL_FAILURE(start_select(0));
    EXPECT_EQ(gs()->count, 10);
    EXPECT_EQ(gs()->cursor, MGGS_RANDOM);
    mg_press(MINUS);
    for (int i = 0; i < 3; i++) mg_frame();
    EXPECT_TRUE(in_loop()) << "Setting on the random item does nothing";
    // position 2, then take it back, then position 2 again
    for (int i = 0; i < 3; i++) ASSERT_NO_FATAL_FAILURE(act(PAD_RIGHT));
    EXPECT_EQ(gs()->cursor, 2);
    ASSERT_NO_FATAL_FAILURE(act(A));
    ASSERT_NO_FATAL_FAILURE(act(A));
    EXPECT_EQ(gs()->pickCount, 1) << "a game is picked once";
    ASSERT_NO_FATAL_FAILURE(act(B));
    EXPECT_EQ(gs()->pickCount, 0);
    EXPECT_FALSE(gs()->items[2].picked);
    ASSERT_NO_FATAL_FAILURE(act(A));
    for (int i = 0; i < 3; i++) ASSERT_NO_FATAL_FAILURE(act(PAD_LEFT));
    EXPECT_EQ(gs()->cursor, MGGS_RANDOM);
    ASSERT_NO_FATAL_FAILURE(act(A));
    for (int i = 0; i < 10; i++) mg_frame();
    shot("minigame_select_triathlon.png");
    mg_press(A);
    // declining takes back the third pick
    answer(false);
    ASSERT_TRUE(mg_until(in_loop, 600));
    EXPECT_EQ(gs()->pickCount, 2);
    EXPECT_EQ(gs()->picks[2], -1);
    // cancel takes back the latest pick only, then the one before it
    ASSERT_NO_FATAL_FAILURE(act(B));
    EXPECT_EQ(gs()->pickCount, 1);
    EXPECT_EQ(gs()->picks[1], -1);
    EXPECT_EQ(gs()->picks[0], 2) << "the first pick stays";
    ASSERT_NO_FATAL_FAILURE(act(B));
    EXPECT_EQ(gs()->pickCount, 0);
    EXPECT_FALSE(gs()->items[2].picked);
    for (int i = 0; i < 3; i++) ASSERT_NO_FATAL_FAILURE(act(PAD_RIGHT));
    ASSERT_NO_FATAL_FAILURE(act(A));
    for (int i = 0; i < 3; i++) ASSERT_NO_FATAL_FAILURE(act(PAD_LEFT));
    ASSERT_NO_FATAL_FAILURE(act(A));
    ASSERT_EQ(gs()->pickCount, 2);
    mg_press(A);
    klvRndInit(11);
    answer(true);
    mg_to_change();
    const s8* order = match_setting.minigame_order;
    const int picked = GameParam(297 + 2);
    EXPECT_EQ(order[0], picked);
    EXPECT_NE(order[1], order[2]);
    for (int k = 1; k < 3; k++) {
        EXPECT_NE(order[k], picked) << k;
        EXPECT_GE(order[k], 0);
        EXPECT_LE(order[k], 8);
    }
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{5, order[0], 15}));
}

TEST_F(MinigameGameSelect, RandomTriathlonPicksAreDistinctAndAvoidThePicked) {
    for (u32 seed = 1; seed <= 40; seed++) {
        klvRndInit(seed);
        const s8 picks[3] = {MGGS_RANDOM, 2, MGGS_RANDOM};
        s8 out[3] = {-1, -1, -1};
        MenuMgGameSelect_TriathlonGames(picks, out);
        EXPECT_EQ(out[1], MenuMgGameSelect_GetIndex(2));
        EXPECT_NE(out[0], out[2]) << seed;
        for (int k : {0, 2}) EXPECT_NE(out[k], out[1]) << seed;
    }
}

// Leaving frees only the pages the select's own loads filled: a title page another screen holds
// stays loaded under its label.
TEST_F(MinigameGameSelect, LeavingFreesOnlyItsOwnPages) {
    const int held = TEXLoad_Alloc(30628);
    ASSERT_GT(held, 0);
    ASSERT_NO_FATAL_FAILURE(start_select(MS_RULE_MG_MODE | MS_RULE_MG_PLAY));
    EXPECT_EQ(gs()->tex[13], held) << "the resident page is taken, not loaded again";
    const int own = gs()->tex[18];
    ASSERT_GT(own, 0);
    mg_press(B);
    ASSERT_TRUE(mg_until([] { return gs() == nullptr; }, 600));
    EXPECT_EQ(TEX_getFileLabel(held), 30628) << "another screen's page is left loaded";
    EXPECT_EQ(TEX_isUse(own), 0) << "the select's own picture page goes";
    TEXFree(held);
}

}  // namespace

namespace {

// The character select as built, entered from a scripted team select, the game select scripted.
class MinigameCharacterSelect : public Minigame {
protected:
    // A test that stops inside the menu leaves its work open (the program's clean-up does not run
    // the menu's data step): release it, or the next test finds the old picks through gpMGCSWork.
    void TearDown() override {
        if (gpMGCSWork != nullptr) MenuMgCharacterSelect_Term();
        Minigame::TearDown();
    }
    void start_select() {
        mg_fakes("MTG");
        match_setting.rule_flags = MS_RULE_MG_MODE;
        MatchSetting_SetTeamID(0, TEAMSELECT_QX::ListTeam(0));
        for (int u = 1; u < 4; u++) app_wk.user_pad[u] = s8(u), klvwk.pad[u].kind = PAD_KIND_WII;
        pdsp_reset();  // the character pools, as a program change leaves them
        start_mg(11);
        ASSERT_TRUE(mg_until(cs_loop, 3000));
        ASSERT_GT(cs()->plateNum, 5);
    }
};

// Released, the select frees only the pages its own loads filled: one it shares with another
// screen that holds it stays loaded.
TEST_F(MinigameCharacterSelect, ReleaseFreesOnlyItsOwnPages) {
    const int held = TEXLoad_Alloc(30620);
    ASSERT_GT(held, 0);
    ASSERT_NO_FATAL_FAILURE(start_select());
    EXPECT_EQ(cs()->tex[7], held) << "the resident page is taken, not loaded again";
    const int own = cs()->tex[19];
    ASSERT_GT(own, 0);
    MenuMgCharacterSelect_Term();
    EXPECT_EQ(TEX_getFileLabel(held), 30620) << "another screen's page is left loaded";
    EXPECT_EQ(TEX_isUse(own), 0) << "the select's own title page goes";
    TEXFree(held);
}

// Inside the mini-game program (whose library flag stays set) the menu loads the home side's faces
// for its plates and its six animations, and lets them go when it closes.
TEST_F(MinigameCharacterSelect, ThePlatesShowTheirFacesAndTheMenuHoldsItsAnimations) {
    ASSERT_NO_FATAL_FAILURE(start_select());
    const int anims[6] = {96, 97, 98, 99, 100, 101};
    for (int a : anims) EXPECT_TRUE(ANMGet(a)->flags & RESF_LOADED) << "animation " << a;
    std::vector<int> pages;
    for (int k = 0; k < cs()->plateNum; k++) {
        const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(cs()->plates[k].plyid, 0);
        ASSERT_NE(d, nullptr) << k;
        EXPECT_EQ(TEX_getFileLabel(d->serial), s32(d->face_tex)) << "plate " << k << " has its face";
        pages.push_back(d->serial);
    }
    MenuMgCharacterSelect_Term();
    for (int a : anims) EXPECT_FALSE(ANMGet(a)->flags & RESF_LOADED) << "animation " << a;
    for (int p : pages) EXPECT_EQ(TEX_isUse(p), 0) << "face page " << p;
}

// Each user's join panel shows a picture of its own texture: the number plate (whole), the join
// prompts (one controller kind each) and the unplugged badge, none of them a corner of a larger sheet.
TEST_F(MinigameCharacterSelect, JoinPanelsShowWholePicturesOfTheirTextures) {
    ASSERT_NO_FATAL_FAILURE(start_select());
    const MenuMgCharacterSelect_WORK* w = cs();
    ASSERT_GE(w->nLayoutRows, 45u);
    for (int u = 0; u < 4; u++)
        for (int j = 0; j < 6; j++) {
            SCOPED_TRACE(testing::Message() << "user " << u << " row " << 21 + 6 * u + j);
            const STRUC_LAYOUT& r = w->pLayout[21 + 6 * u + j];
            const int page = w->tex[j < 2 ? 15 + u : 14];  // the user's plate, else the join sheet
            int tw = 0, th = 0;
            klvTexSize(page, &tw, &th);
            ASSERT_GT(tw, 0);
            EXPECT_GT(s16(r.w), 0);
            EXPECT_GT(s16(r.h), 0);
            EXPECT_LE(s16(r.tu) + s16(r.w), tw);
            EXPECT_LE(s16(r.tv) + s16(r.h), th);
        }
    // the three join prompts show three different pictures
    const STRUC_LAYOUT* p = &w->pLayout[23];
    EXPECT_TRUE(s16(p[0].tu) != s16(p[1].tu) && s16(p[1].tu) != s16(p[2].tu) && s16(p[0].tu) != s16(p[2].tu));
}

// The decide button's plate (dimmed while picks are missing) is drawn from a page the menu holds.
TEST_F(MinigameCharacterSelect, TheButtonPlatesComeFromALoadedPage) {
    ASSERT_NO_FATAL_FAILURE(start_select());
    const int page = cs()->pButton->SSA_getTexturePage(0);
    EXPECT_GT(TEX_getFileLabel(page), 0) << "page " << page;
}

TEST_F(MinigameCharacterSelect, OneUserPicksBothPlayersAndHandsThemOver) {
    ASSERT_NO_FATAL_FAILURE(start_select());
    MenuMgCharacterSelect_WORK* w = cs();
    const int id3 = w->plates[3].plyid, id5 = w->plates[5].plyid;
    const PLAYER_DEF* def3 = GetPLYIDToPlayerEntryTeam(id3, 0);
    ASSERT_NE(def3, nullptr);
    EXPECT_FALSE(MDLIsRegist(def3->face_mdl[0])) << "plate 3's player is not loaded yet";
    EXPECT_TRUE(w->flags & MGCS_GUIDE);
    // plate 3: the loader runs for it
    cs_point(0, 3);
    mg_frame(A);
    EXPECT_EQ(w->users[0].load, 2) << "plate 3 started the loader";
    EXPECT_EQ(w->plates[3].taker, 0);
    ASSERT_TRUE(mg_until(cs_loop, 600));
    EXPECT_TRUE(w->users[0].placed);
    EXPECT_FALSE(w->flags & MGCS_GUIDE) << "the guide stops once a player stands on the stage";
    // decide refused with one pick
    pad_press(0, appButtonMask(BTN_READY, 0));
    EXPECT_FALSE(w->flags & MGCS_POPUP);
    // plate 3 again is refused; plate 5 is the computer's
    cs_point(0, 3);
    pad_press(0, A);
    EXPECT_EQ(w->users[1].plate, -1);
    ASSERT_NO_FATAL_FAILURE(cs_pick(0, 5));
    EXPECT_EQ(w->plates[5].taker, MGCS_PARTNER);
    EXPECT_EQ(w->users[1].plyid, id5);
    EXPECT_EQ(MenuMgCharacterSelect_StageNode(1), 2749);
    for (int i = 0; i < 30; i++) mg_frame();
    // both picks stand on the stage in front of the menu's band: where each stands the picture
    // differs from the one with the stage hidden
    const std::vector<u8> shown = drawn("minigame_character_select.png");
    w->flags |= MGCS_STAGE_HIDDEN;
    const std::vector<u8> hidden = drawn("minigame_character_select_hidden.png");
    w->flags &= ~MGCS_STAGE_HIDDEN;
    const GXRenderModeObj* rm = static_cast<const GXRenderModeObj*>(klvsys.rmode);
    const int pw = rm->fbWidth, ph = rm->xfbHeight;
    for (int u = 0; u < 2; u++) {
        const _PWORK* pl = w->users[u].player;
        ASSERT_NE(pl, nullptr) << u;
        // the place on the table, turned with it
        const f32 c = std::cos(w->angle), sn = std::sin(w->angle);
        const colli::_Vec3D chest{pl->pos[0] * c - pl->pos[1] * sn, pl->pos[0] * sn + pl->pos[1] * c, pl->pos[2] + 0.6f};
        s32 sx = 0, sy = 0;
        ASSERT_TRUE(colli::WorldPosToScreenPos(&chest, &sx, &sy));
        const int cx = sx * pw / (klvwk.wide ? 852 : 640), cy = sy * ph / 480;
        // a lit pick is shaded and textured; an unlit one is a flat black silhouette
        int differ = 0, dark = 0, lo = 765, hi = 0;
        for (int y = cy - 6; y <= cy + 6; y++)
            for (int x = cx - 6; x <= cx + 6; x++)
                if (x >= 0 && y >= 0 && x < pw && y < ph) {
                    // a pick glimpsed through the band is not a pick seen
                    const u8 *a = &shown[3 * size_t(y * pw + x)], *b = &hidden[3 * size_t(y * pw + x)];
                    if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 96) continue;
                    differ++;
                    dark += std::max({a[0], a[1], a[2]}) < 40;
                    lo = std::min(lo, a[0] + a[1] + a[2]), hi = std::max(hi, a[0] + a[1] + a[2]);
                }
        EXPECT_GT(differ, 40) << "user " << u << "'s pick at (" << cx << ", " << cy << ") is not seen";
        EXPECT_LT(dark * 2, differ) << "user " << u << "'s pick is drawn black";
        EXPECT_GT(hi - lo, 90) << "user " << u << "'s pick is drawn in one flat colour";
    }
    ASSERT_NO_FATAL_FAILURE(cs_decide());
    ASSERT_TRUE(mg_until([] { return cs() == nullptr || (cs()->flags & MGCS_MOTIONS); }, 600));
    mg_to_change(3000);
    EXPECT_EQ(fake().log, "MTG");
    const int expect[4][2] = {{0, id3}, {1, id5}, {3, 0}, {3, 0}};
    for (int u = 0; u < 4; u++) {
        EXPECT_EQ(MatchSetting_GetSide(u), expect[u][0]) << u;
        EXPECT_EQ(MatchSetting_GetCharacter(u, 1), expect[u][1]) << u;
    }
}

TEST_F(MinigameCharacterSelect, JoiningUsersTakeTheComputersPlaceAndNodes) {
    ASSERT_NO_FATAL_FAILURE(start_select());
    MenuMgCharacterSelect_WORK* w = cs();
    ASSERT_NO_FATAL_FAILURE(cs_pick(0, 3));
    // released and picked again, its models now registered: nothing to load, it stands at once
    pad_press(0, B);
    ASSERT_EQ(w->users[0].plate, -1);
    cs_point(0, 3);
    mg_frame(A);
    EXPECT_EQ(w->users[0].load, 0) << "nothing queued";
    EXPECT_TRUE(w->users[0].placed) << "on the stage in the pick's own frame";
    mg_frame();
    ASSERT_NO_FATAL_FAILURE(cs_pick(0, 5));
    ASSERT_EQ(w->plates[5].taker, MGCS_PARTNER);
    // user 2 joins: the computer's pick goes, user 2 stands where it stood
    pad_press(2, A);
    EXPECT_EQ(w->participants, 2);
    EXPECT_EQ(w->required, 2);
    EXPECT_EQ(w->plates[5].taker, -1);
    EXPECT_FALSE(w->users[1].partner);
    EXPECT_EQ(MenuMgCharacterSelect_StageNode(2), 2749);
    // user 2 cannot take user 0's plate; takes plate 5
    ASSERT_NO_FATAL_FAILURE(cs_pick(2, 3));
    EXPECT_EQ(w->users[2].plate, -1);
    ASSERT_NO_FATAL_FAILURE(cs_pick(2, 5));
    EXPECT_EQ(w->plates[5].taker, 2);
    // user 3 as well: three nodes of their own
    pad_press(3, A);
    EXPECT_EQ(w->required, 3);
    EXPECT_EQ(MenuMgCharacterSelect_StageNode(0), 2747);
    EXPECT_EQ(MenuMgCharacterSelect_StageNode(2), 2749);
    EXPECT_EQ(MenuMgCharacterSelect_StageNode(3), 2750);
    // user 3 leaves, user 2 leaves: the computer's pick is wanted again
    pad_press(3, B);
    EXPECT_FALSE(w->users[3].joined);
    pad_press(2, B);
    EXPECT_EQ(w->plates[5].taker, -1) << "Cancel with a pick releases the pick first";
    EXPECT_TRUE(w->users[2].joined);
    pad_press(2, B);
    EXPECT_FALSE(w->users[2].joined);
    EXPECT_EQ(w->participants, 1);
    EXPECT_EQ(w->required, 2);
    EXPECT_TRUE(w->users[1].partner);
}

// From the club room's special training, on the user's saved team: Status on a plate opens the
// status window at that plate's player, left and right turn its pages, Cancel closes it; the bond
// chart button hides the stage while the chart is open and brings everything back after it.
TEST_F(MinigameCharacterSelect, SpecialTrainingStatusWindowAndBondChart) {
    mg_fakes("MTG");
    g_Savedata_Usr.flag = 0x100u;  // entered from the room's special training
    ClubroomEventManager::loadResData();
    ClubroomEventManager::initTeamInfoFromData(&g_Savedata_Usr.team, ClubroomEventManager::getInitTeam(0));
    ClubroomEventManager::releaseResData();
    pdsp_reset();
    start_mg(12, 4, 5, 4);
    ASSERT_TRUE(mg_until(cs_loop, 3000));
    MenuMgCharacterSelect_WORK* w = cs();
    ASSERT_GT(w->plateNum, 5);
    ASSERT_NO_FATAL_FAILURE(cs_pick(0, 3));
    {
        // the bond chart and decide buttons (layer 3844) stand clear of the join panels of users
        // 1-4 and their prompts (the small pieces of layer 3843)
        for (int i = 0; i < 20; i++) mg_frame();
        std::vector<fronttest::QueuedSprite> buttons, panels;
        for (const fronttest::QueuedSprite& q : fronttest::FrameSink::sprites()) {
            if (q.layer == 3844) buttons.push_back(q);
            else if (q.layer == 3843 && q.x1 - q.x0 <= 48.0f && q.y1 - q.y0 <= 44.0f) panels.push_back(q);
        }
        EXPECT_GE(buttons.size(), 2u) << "both buttons";
        EXPECT_GE(panels.size(), 4u) << "the join panels";
        for (const fronttest::QueuedSprite& b : buttons)
            for (const fronttest::QueuedSprite& p : panels)
                EXPECT_TRUE(b.x1 <= p.x0 || p.x1 <= b.x0 || b.y1 <= p.y0 || p.y1 <= b.y0)
                    << "a button at x " << b.x0 << " to " << b.x1 << " over a join panel at x " << p.x0 << " to " << p.x1 << ", y " << p.y0
                    << " to " << p.y1;
    }
    const auto top_is = [](TASK_STEP step) {
        return [step] {
            const MenuMgCharacterSelect_WORK* c = cs();
            return c != nullptr && !c->task.IsEmpty() && c->task.entries[c->task.top].step == step && c->task.entries[c->task.top].runs > 0;
        };
    };
    // the status window at plate 2's player, then the next page
    cs_point(0, 2);
    pad_press(0, appButtonMask(BTN_STATUS, 0));
    ASSERT_TRUE(mg_until(top_is(MENU_MG_CHARACTERSELECT::Task_StatusLoop), 600));
    EXPECT_TRUE(w->flags & MGCS_STATUS);
    ASSERT_NE(w->pStatus->page(), nullptr);
    EXPECT_EQ(w->pStatus->page()->playerId, w->plates[2].plyid);
    mg_press(PAD_RIGHT);
    for (int i = 0; i < 30; i++) mg_frame();
    EXPECT_EQ(w->pStatus->page()->playerId, w->plates[3].plyid);
    drawn("minigame_character_select_status.png");
    mg_press(B);
    ASSERT_TRUE(mg_until(cs_loop, 600));
    EXPECT_FALSE(w->flags & MGCS_STATUS);
    EXPECT_EQ(w->users[0].plate, 3) << "Cancel closed the window, the pick stays";
    // the bond chart button (the kit's layout entry 22) where its plate is drawn, and the pointer,
    // moved down onto it on the pad, reaches it
    const STRUC_LAYOUT* bond = MenuCmnTeamMember_GetIndexLayout(22);
    ASSERT_NE(bond, nullptr);
    for (const STRUC_LAYOUT* b : {bond, static_cast<const STRUC_LAYOUT*>(MenuCmnTeamMember_GetIndexLayout(23))}) {
        const s32* at = b == bond ? w->bondPos : w->decidePos;
        EXPECT_TRUE(at[0] >= s16(b->x) && at[0] < s16(b->x) + s16(b->dw) && at[1] >= s16(b->y) && at[1] < s16(b->y) + s16(b->dh))
            << "the button's area (" << s16(b->x) << ", " << s16(b->y) << ") holds its plate at (" << at[0] << ", " << at[1] << ")";
    }
    const s16 keepDebX = klvwk.deb_x, keepDebY = klvwk.deb_y;
    klvwk.deb_x = klvwk.wide ? 33 : 28, klvwk.deb_y = 10;  // the screen margins the application's start sets
    MenuCsrPointer_SetCsr(0, s16(bond->x) + s16(bond->dw) / 2, s16(bond->y) - 60);
    for (int i = 0; i < 90 && !(w->users[0].button == 1); i++) mg_frame(PAD_DOWN);
    EXPECT_EQ(w->users[0].button, 1) << "the pointer on the bond chart button";
    klvwk.deb_x = keepDebX, klvwk.deb_y = keepDebY;
    pad_press(0, A);
    ASSERT_TRUE(mg_until(top_is(MENU_MG_CHARACTERSELECT::Task_Kizuna), 600));
    EXPECT_TRUE(w->flags & MGCS_KIZUNA);
    EXPECT_TRUE(w->flags & MGCS_STAGE_HIDDEN);
    EXPECT_TRUE(w->flags & MGCS_GUIDE_HELD);
    for (int i = 0; i < 60; i++) mg_frame();
    drawn("minigame_character_select_bond_chart.png");
    // each member's face from the page the home side's faces were loaded into
    int faces = 0;
    for (const MENU_KZ_TASK::TEAM_DATA& t : MENU_KZ_TASK::mpMenuKzWork->team) {
        const PLAYER_DEF* d = t.ply_id > 0 ? GetPLYIDToPlayerEntryTeam(t.ply_id, 0) : nullptr;
        if (d == nullptr) continue;
        EXPECT_EQ(TEX_getFileLabel(t.face_tex), s32(d->face_tex)) << "player " << t.ply_id;
        faces++;
    }
    EXPECT_EQ(faces, w->plateNum);
    for (int i = 0; i < 20 && !cs_loop(); i++) {
        mg_press(B);
        for (int k = 0; k < 30 && !cs_loop(); k++) mg_frame();
    }
    ASSERT_TRUE(mg_until(cs_loop, 600));
    EXPECT_FALSE(w->flags & (MGCS_KIZUNA | MGCS_STAGE_HIDDEN | MGCS_GUIDE_HELD));
    EXPECT_EQ(w->users[0].plate, 3);
}

// The sound a voice starts, found by playing it once.
// The sound thread's work runs on the retraces.
void retraces(int n) {
    static const bool vi = (VIInit(), true);
    (void)vi;
    for (int i = 0; i < n; i++) VIWaitForRetrace();
}

u32 voice_sound(int voice) {
    using namespace nw4r::snd;
    SndHostClearLog();
    SNDVcePlay(voice, 0);
    retraces(10);
    u32 id = 0xFFFFFFFFu;
    for (const SndLogEntry& e : SndHostLog())
        if (e.op == SNDLOG_START || e.op == SNDLOG_PREPARE) id = e.soundId;
    klvVceStop(0);
    SndHostClearLog();
    return id;
}

int voice_starts(u32 id) {
    using namespace nw4r::snd;
    int n = 0;
    for (const SndLogEntry& e : SndHostLog()) n += (e.op == SNDLOG_START || e.op == SNDLOG_PREPARE) && e.soundId == id;
    return n;
}

// The greeting on the first visit only: back from the game the picks stand where they were and
// the greeting stays silent.
TEST_F(MinigameCharacterSelect, BackFromAGameThePicksReturnTheGreetingDoesNot) {
    const u32 greeting = voice_sound(35);
    ASSERT_NE(greeting, 0xFFFFFFFFu) << "the greeting voice is on the disc";
    ASSERT_NO_FATAL_FAILURE(start_select());
    retraces(10);
    EXPECT_EQ(voice_starts(greeting), 1) << "the first visit greets";
    const int id3 = cs()->plates[3].plyid, id5 = cs()->plates[5].plyid;
    ASSERT_NO_FATAL_FAILURE(cs_pick(0, 3));
    ASSERT_NO_FATAL_FAILURE(cs_pick(0, 5));
    ASSERT_NO_FATAL_FAILURE(cs_decide());
    mg_to_change(3000);
    ASSERT_FALSE(programs.empty());
    ASSERT_EQ(programs.last().h, 5) << "on to the game";
    stop_mg();
    klvVceStop(0);

    // the game's return to the character select
    nw4r::snd::SndHostClearLog();
    pdsp_reset();
    start_mg(12, 5, 4);
    ASSERT_TRUE(mg_until(cs_loop, 3000));
    for (int i = 0; i < 60; i++) mg_frame();
    retraces(10);
    MenuMgCharacterSelect_WORK* w = cs();
    EXPECT_EQ(w->users[0].plyid, id3);
    EXPECT_EQ(w->users[1].plyid, id5);
    EXPECT_EQ(w->plates[3].taker, 0);
    EXPECT_EQ(w->plates[5].taker, MGCS_PARTNER);
    EXPECT_TRUE(w->users[0].placed && w->users[1].placed) << "both picks stand on the stage again";
    EXPECT_EQ(voice_starts(greeting), 0) << "the greeting is not replayed";
}

// A program change that ends the flow with the menu open (a reset from the HOME menu) while the
// loader runs: the run stops, the menu lets go of its works, and the HOME check no longer reads
// the released loader record.
TEST_F(MinigameCharacterSelect, AProgramChangeReleasesTheOpenMenu) {
    ASSERT_NO_FATAL_FAILURE(start_select());
    cs_point(0, 3);
    mg_frame(A);
    ASSERT_EQ(cs()->users[0].load, 2) << "the loader runs";
    stop_mg();
    EXPECT_EQ(gpMGCSWork, nullptr);
    EXPECT_EQ(MenuMgCharacterSelectThread::s_pThread, nullptr);
    EXPECT_TRUE(MenuMgCharacterSelectThread_isCanUseHomeButton());
}

TEST_F(MinigameCharacterSelect, GuideBlinksForTwentySecondsAtMost) {
    ASSERT_NO_FATAL_FAILURE(start_select());
    MenuMgCharacterSelect_WORK* w = cs();
    int frames = 0, toggles = 0, seen = 0;
    u8 last = w->blinkOn;
    const std::string guide = MESSGet(1, 90);
    while ((w->flags & MGCS_GUIDE) && frames < 2000) {
        mg_frame();
        for (const fronttest::QueuedText& t : sink.texts())
            if (t.text.find(guide) != std::string::npos) {
                seen++;
                EXPECT_GE(t.x, 0) << "the guide starts left of the screen";
            }
        frames++;
        toggles += w->blinkOn != last;
        last = w->blinkOn;
    }
    EXPECT_LE(frames, 38400 / 32);
    EXPECT_GE(frames, 38400 / 32 - 100);
    EXPECT_GT(toggles, 20) << "on 48 frames, off 24";
    EXPECT_GT(seen, 0) << "the guide was drawn";
}

// The guide line stands whole in the frame's guide box (the 250 x 48 band under the plates), clear
// of the decide button, on 16:9 and on 4:3.
TEST_F(MinigameCharacterSelect, TheGuideStandsInItsBoxOnBothShapes) {
    ASSERT_NO_FATAL_FAILURE(start_select());
    MenuMgCharacterSelect_WORK* w = cs();
    const std::string guide = MESSGet(1, 90);
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        wiiSetWideMode(wide ? 1 : 0);
        bool seen = false;
        for (int f = 0; f < 200 && !seen && (w->flags & MGCS_GUIDE); f++) {
            mg_frame();
            const fronttest::QueuedText* t = nullptr;
            for (const fronttest::QueuedText& q : sink.texts())
                if (q.text.find(guide) != std::string::npos) t = &q;
            if (t == nullptr) continue;
            seen = true;
            const fronttest::QueuedSprite* box = nullptr;
            std::vector<fronttest::QueuedSprite> buttons;
            for (const fronttest::QueuedSprite& q : fronttest::FrameSink::sprites()) {
                if (q.layer == 3843 && std::fabs(q.x1 - q.x0 - 250.0f) < 4.0f && std::fabs(q.y1 - q.y0 - 48.0f) < 4.0f) box = &q;
                if (q.layer == 3844) buttons.push_back(q);
            }
            ASSERT_NE(box, nullptr) << "the guide box";
            const float x0 = t->x / 16.0f, x1 = x0 + float(w->guideWidth), y = t->y / 16.0f;
            EXPECT_GE(x0, box->x0) << "the guide starts left of its box";
            EXPECT_LE(x1, box->x1) << "the guide runs past its box";
            EXPECT_GE(y, box->y0) << "the guide's line above its box";
            EXPECT_LE(y + 18.0f, box->y1) << "the guide's line below its box";
            EXPECT_GE(x0, 0.0f) << "the guide starts left of the picture";
            for (const fronttest::QueuedSprite& b : buttons)
                EXPECT_TRUE(b.x1 <= box->x0 || box->x1 <= b.x0 || b.y1 <= box->y0 || box->y1 <= b.y0)
                    << "a button at " << b.x0 << ", " << b.y0 << " on the guide's box";
        }
        EXPECT_TRUE(seen) << "the guide was drawn";
        drawn(wide ? "minigame_character_select_guide_wide.png" : "minigame_character_select_guide_4x3.png");
    }
    wiiSetWideMode(1);
}

}  // namespace
