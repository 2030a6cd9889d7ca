// The training scripted run on the sample disc: the mini-game chain's game select (least form)
// enters program (5, 3) with two participants from the controller slots; the start panel and the
// help line start, the how-to-play window opens and Cancel closes it; the game (a shell) leaves for
// the game select (2, 13). Twice, with the same log and pictures; pictures at 16:9 and 4:3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/appli.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/player_result.h"
#include "app/savedata.h"
#include "app/tests/disc_files.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "training/tests/game_fixture.h"
#include "library/klv_calc.h"
#include "platform/nw4r/g3d/g3d.h"
#include "library/klvScnMdl.h"
#include "library/klv_scene.h"
#include "library/klv_pad.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "library/tests/g3d_testing.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "app/sound.h"
#include "library/klv_pspr.h"
#include "library/wii_memory.h"
#include "clubroom/clubroom_event_manager.h"
#include "menu/MenuKizunaResult.h"
#include "menu/MenuMgGameSelect.h"
#include "menu/MenuMgCharacterSelect.h"
#include "menu/MenuTrainingTutorial.h"
#include "platform/gx/gx_host.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "scene/tests/cut_frame.h"
#include "scene/tests/front_testing.h"
#include "scene/tests/minigame_testing.h"
#include "training/tkSubCls.h"
#include "training/tr001.h"
#include "training/tr002.h"
#include "training/tr003.h"
#include "training/tr005.h"
#include "training/tr006.h"
#include "training/tr004.h"
#include "training/tr_node.h"
#include "training/tr007.h"
#include "training/tr008.h"
#include "training/tr009.h"
#include "app/file_res_wk.h"
#include "chara/Shadow.h"
#include "chara/pchr_map.h"
#include "training/tr_colli.h"
#include "platform/endian.h"
#include "library/klvScnMdl.h"
#include "training/training.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "platform/testing/test_tree.h"


namespace {

struct RunLog {
    std::string log;
    std::vector<std::vector<u8>> shots;
};

class TrainingRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(trtest::boot_games()); }
    void SetUp() override { trtest::enter_ground(); }
    void TearDown() override {
        trtest::leave_ground();
        training_shell = TRAINING_SHELL{0, 150};
        mpprg_training_tbl[3] = mpprg_minigame_004;
        MINIGAME::ResetSubMenus();
    }
    void tick() {
        klvResetOT();  // each frame queues its own sprites
        klvwk.frame_count++;
        g_taskMCHG.Update();
        if (mapprg != nullptr && !(app_wk.flag & APPF_STEP_SUSPEND)) mapprg(MAPPRG_EXEC);
        appFadeExec();
        if (mapprg != nullptr && !(app_wk.flag & APPF_STEP_SUSPEND)) mapprg(MAPPRG_DRAW);
        if (MCHGIsExec()) OSSleepMilliseconds(1);
    }
    int until(const std::function<bool()>& cond, int max) {
        for (int i = 0; i < max; i++) {
            if (cond()) return i;
            tick();
        }
        return cond() ? max : -1;
    }
    // The frame as the library draws it (the stage and the characters, then the sprites).
    std::vector<u8> shot(const std::string& name) {
        if (app_wk.loop_hook != nullptr) app_wk.loop_hook();
        disctest::endSprites();
        if (!klvwk.wide) fronttest::expectNothingCut(name.substr(0, name.size() - 4), fronttest::FrameSink::sprites());
        klvLoop3();
        return trtest::drawn_frame(name);
    }
    static tkSubCls* game() { return training_shell_game(); }

    // Two participants: a person on controller 0 (its controller style), the computer on slot 1.
    static void two_participants(int style) {
        MatchSetting_SetTeamID(0, 1);
        MatchSetting_EntryPlayerForMatch(0, 1, 0);
        const PLAYER_DEF* home = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[0]);
        for (int s = 0; s < 4; s++) match_setting.controller[s] = MATCH_CONTROLLER{2, 0, 0};
        match_setting.controller[0] = MATCH_CONTROLLER{0, s32(home[0].ply_id), 0};
        match_setting.controller[1] = MATCH_CONTROLLER{1, s32(home[1].ply_id), 0};
        for (int u = 0; u < 4; u++) {
            app_wk.user_pad[u] = s8(u);
            app_wk.user_contype[u] = u == 0 ? style : -1;
            klvwk.pad[u] = KLV_PAD{};
        }
        klvwk.pad[0].kind = PAD_KIND_WII;
    }

    // One run of the script at a screen width; its log and pictures.
    RunLog run(bool wide) {
        RunLog r;
        wiiSetWideMode(wide ? 1 : 0);
        klvRndInit(7);
        MatchSetting_Init();
        match_setting.game_mode = 3;
        match_setting.rule_flags = MS_RULE_MG_MODE;
        two_participants(0);
        mgtest::script_game_select(3);
        mpprg_training_tbl[3] = mpprg_training_shell;  // the framework alone, in game 3's place
        training_shell = TRAINING_SHELL{1, -1};  // stays until the script's end
        fronttest::ProgramLog log;
        MCHGSet(2, 13, 15);
        EXPECT_GE(until([&] { return log.changes().size() >= 2 && !MCHGIsExec() && game() != nullptr; }, 4000), 0);
        r.log = log.str();
        if (game() == nullptr) return r;
        EXPECT_EQ(game()->tkGetPlyNum(), 2);
        EXPECT_EQ(game()->ply_class, 1) << "a person and the computer";
        EXPECT_EQ(game()->mode, 1) << "a single game";
        std::ifstream script(GAME_SOURCE_DIR "/training/tests/training_script.txt");
        std::string line;
        auto next = [&](int* f, std::string* what, std::string* arg) {
            while (std::getline(script, line)) {
                if (line.empty() || line[0] == '#') continue;
                std::istringstream s(line);
                s >> *f >> *what;
                std::getline(s >> std::ws, *arg);
                return true;
            }
            return false;
        };
        const int base = int(game()->frame);  // the script counts from here
        training_shell.frames = base + 170;
        // The frame buffer's copy clears the next frame with the game's clear colour, whatever an
        // earlier run left.
        klvResetOT();
        klvLoop3();
        int at = 0;
        std::string what, arg;
        bool more = next(&at, &what, &arg);
        while (more && game() != nullptr) {
            const int now = int(game()->frame) - base;
            if (now < at) {
                tick();
                continue;
            }
            char entry[96];
            std::snprintf(entry, sizeof entry, " F%d:%s", now, what.c_str());
            r.log += entry;
            if (what == "START") game()->ssa_st.start(1, 0);
            else if (what == "HELP") game()->ssa_he.mess = 7530, game()->ssa_he.start(1, 0);
            else if (what == "HOWTO") {
                // as the pause menu's item opens it: the menu open, its popup closed behind the window
                tkSubCls* g = game();
                g->pause_open = 1;
                g->popup_main = new cPopup();
                g->popup_main->alloc(1, 4114);
                g->howto_open = 1;
                MENU_TRAININGTUTORIAL::TrainingTutorial_Start(g->game);
            }
            else if (what == "SHOT") {
                r.shots.push_back(shot(arg + (wide ? "_16x9.png" : "_4x3.png")));
            } else {
                const int pad = std::atoi(what.c_str());
                // a remote alone or with a Nunchuk: both layouts' bits
                const u32 bits = arg == "A" ? 0x8010u : arg == "B" ? 0x4020u : 0u;
                klvwk.pad[pad].pressed = klvwk.pad[pad].held = bits;
                tick();
                klvwk.pad[pad].pressed = klvwk.pad[pad].held = 0;
            }
            r.log += game()->ssa_st.is_run() ? "+st" : "";
            r.log += game()->ssa_he.is_run() ? "+he" : "";
            r.log += game()->howto_open ? "+howto" : "";
            more = next(&at, &what, &arg);
        }
        EXPECT_GE(until([&] { return log.changes().size() >= 3; }, 2000), 0) << "the shell did not leave";
        r.log += " " + log.str();
        return r;
    }
};

// Mini-game 5 from the chain's game select: a person and the computer; A through the opening, A for
// power and B to kick in play, the pause menu opened and cancelled, time up, the results with the
// medal, A for the results menu, quit and yes: the caravan-less way back (2, 7).
struct Mg5Log {
    std::string log;
    s32 score[2] = {};
    s32 total[2] = {};  // triathlon totals
    s8 rank = -1;
    std::vector<std::vector<u8>> shots;
};

// Two runs of one script alike: the log, the scores, the rank and every picture.
template <class Log>
void expect_alike(const Log& a, const Log& b) {
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.score[0], b.score[0]);
    EXPECT_EQ(a.score[1], b.score[1]);
    EXPECT_EQ(a.rank, b.rank);
    ASSERT_EQ(a.shots.size(), b.shots.size());
    for (size_t i = 0; i < a.shots.size(); i++) EXPECT_TRUE(a.shots[i] == b.shots[i]) << "picture " << i;
}

class Mg5Run : public TrainingRun {
protected:
    // The library's frame: the program's logic and the characters (skipped while a logic-pause word
    // is set), then the drawing step.
    void frame() {
        klvResetOT();
        klvwk.frame_count++;
        if (klvwk.pause_a == 0 && klvwk.pause_b == 0) {
            appLoop1();
            appLoop2();
        }
        appFadeExec();
        if (mapprg != nullptr && !(app_wk.flag & APPF_STEP_SUSPEND)) mapprg(MAPPRG_DRAW);
        // the scene's frame (animations move), its pixels only for a picture; the camera and the
        // characters' models enter the scene as the application's third hook puts them
        GXHostSetNoRender(!render_next);
        const KLV_APP_HOOKS keep = klvAppHooks;
        klvAppHooks.appLoop3 = scene_models;
        if (render_next && app_wk.loop_hook != nullptr) app_wk.loop_hook();
        if (render_next) disctest::endSprites();
        klvLoop3();
        klvAppHooks = keep;
        GXHostSetNoRender(false);
        if (MCHGIsExec()) OSSleepMilliseconds(1);
    }
    static void scene_models() {
        if (klvwk.cam_far == 0.0f) klvwk.cam_near = 0.1f, klvwk.cam_far = 1280.0f;  // the tests' boot leaves them out
        klvCalCamMat();
        for (int i = 0; i < pdsp_num && pdsp != nullptr; i++) {
            _PDISP* d = &pdsp[i];
            if (!d->use || (d->flag & 0x1) || d->mdl_near == nullptr) continue;
            d->mdl = d->mdl_near, d->mdlx = d->mdlx_near;
            d->mdl->SetAlphaID(0);
            klvScenePushBack(d->mdlx ? static_cast<nw4r::g3d::ScnObj*>(d->mdlx) : static_cast<nw4r::g3d::ScnObj*>(d->mdl));
            for (nw4r::g3d::ScnObj* o : d->attach)
                if (o) klvScenePushBack(o);
        }
    }
    bool render_next = false;
    bool real_select = false;  // the game select as built, in place of the scripted one
    // The next frame drawn and kept as a picture.
    std::vector<u8> picture(std::string name) {
        // two frames drawn: a frame's copy clears the next with the colour it was made with
        render_next = true;
        frame();
        frame();
        render_next = false;
        std::vector<u8> rgb = trtest::drawn_frame(name);
        // the same screen on a 4:3 screen: nothing it shows is cut by the picture's edges
        fronttest::expectNothingCutDrawnAt43(name.substr(0, name.size() - 4), [] {
            if (mapprg != nullptr) mapprg(MAPPRG_DRAW);
            if (app_wk.loop_hook != nullptr) app_wk.loop_hook();
        });
        return rgb;
    }
    void press(u32 bits) {
        klvwk.pad[0].pressed = klvwk.pad[0].held = bits;
        frame();
        klvwk.pad[0].pressed = klvwk.pad[0].held = 0;
        klvwk.pad[0].l_mag = 0.0f;
    }
    // `room`: started from the club room's special training (its flag set as the room sets it): C on
    // the results leads on, and the run stops once the growth results are entered.
    // A game from the chain's game select (game index `game`, the game object `inst`, its results
    // state) through its opening, play (`play` steps one frame of play: its input, then a frame),
    // the pause menu opened and closed once, its results and back; pictures named by `name`.
    // What the run needs of the running game: the object, its state, its results state, a frame of
    // its play.
    struct GameHooks {
        std::function<tkSubCls*()> current;
        std::function<int(tkSubCls*)> state;
        std::function<int(tkSubCls*)> results;
        std::function<void(tkSubCls*, int)> play;
    };
    Mg5Log run_core(const s8* order, const char* name, bool shots, bool triathlon, const GameHooks& h, int users, bool room = false) {
        Mg5Log r;
        wiiSetWideMode(1);
        klvRndInit(7);
        tkSubCls::bgm_last = -1;  // the music draw avoids the last game's
        MatchSetting_Init();
        match_setting.game_mode = 3;
        match_setting.rule_flags = triathlon ? 0 : MS_RULE_MG_MODE;
        for (int k = 0; k < 3; k++) match_setting.minigame_order[k] = order[k];
        two_participants(1);
        if (users == 2) {  // a second person on controller 1 in place of the computer
            match_setting.controller[1].side = 0;
            app_wk.user_contype[1] = 1;
            klvwk.pad[1].kind = PAD_KIND_WII;
        }
        app_wk.flag |= APPF_NOSAVE;
        if (room) {
            g_Savedata_Usr.flag = u32(g_Savedata_Usr.flag) | 0x100u;
            ClubroomEventManager::setRoomType(0);  // the club room in summer: label 5
            ClubroomEventManager::setSeason(1);
        }
        std::optional<mgtest::RealGameSelect> select;
        if (real_select) select.emplace(order[0]);
        else mgtest::script_game_select(order[0]);
        fronttest::ProgramLog log;
        MCHGSet(2, 13, 15);
        EXPECT_GE(until([&] {
                      if (select) select->buttons();
                      return log.changes().size() >= 2 && !MCHGIsExec() && h.current() != nullptr;
                  }, 4000), 0);
        r.log = log.str();
        if (h.current() == nullptr) return r;
        const std::string pic = name;
        const u32 kA = 0x8010, kPlus = 0x2000, kC = 0x10000;
        const size_t changes = triathlon ? 5 : 3;
        size_t seen = 0;  // the program changes when the game started
        int last_state = -1, last_scn = -1, play = 0;
        bool paused_once = triathlon, decided = false, quit = false, opened = false;
        for (int f = 0; f < 20000 && log.changes().size() < changes; f++) {
            tkSubCls* g = h.current();
            if (g == nullptr || MCHGIsExec()) {
                frame();
                continue;
            }
            if (log.changes().size() != seen) {  // a game of its own: its opening, play and results afresh
                seen = log.changes().size();
                last_state = last_scn = -1, play = 0;
                decided = quit = opened = false;
                if (triathlon) r.log += " T" + std::to_string(tkSubCls::g_tri_game_idx);
            }
            const int state = h.state(g);
            if (state != last_state) {
                r.log += " S" + std::to_string(state);
                last_state = state;
            }
            if (g->IsSceneAnmExec() && g->scn_state != last_scn) {
                r.log += " O" + std::to_string(g->scn_state);
                last_scn = g->scn_state;
            }
            if (state == 1 && g->scn_state == 3 && !opened) {
                opened = true;
                if (shots) r.shots.push_back(picture(pic + "_opening.png"));
                press(kA);
                continue;
            }
            if (state == 1 && (g->scn_state == 1 || g->scn_state == 5)) {  // the triathlon's panels
                press(f % 10 == 0 ? kA : 0);
                continue;
            }
            if (state == 4) {
                play++;
                if (play == 300 && shots) r.shots.push_back(picture(pic + "_play.png"));
                if (play == 400 && !paused_once) {
                    paused_once = true;
                    press(kPlus);
                    for (int i = 0; i < 30; i++) frame();
                    r.log += g->pause_open ? " pause" : " no-pause";
                    if (shots) r.shots.push_back(picture(pic + "_pause.png"));
                    press(kPlus);
                    for (int i = 0; i < 60 && g->pause_open; i++) frame();
                    r.log += g->pause_open ? " still-paused" : " resumed";
                    continue;
                }
                h.play(g, play);
                continue;
            }
            if (state == h.results(g) && !decided) {
                const bool medal = g->res.mode >= TRMODE_CARAVAN || g->ssa_rs.medal_stage >= 5;
                if (medal && g->res.elapsed >= 4800 && g->res.ann_done) {
                    if (shots) r.shots.push_back(picture(pic + "_results.png"));
                    r.score[0] = g->res.score[0], r.score[1] = g->res.score[1], r.rank = g->result_rank;
                    const bool last = !triathlon || tkSubCls::g_tri_game_idx == 2;
                    if (room) {
                        press(kC);
                        r.log += " C";
                        decided = true;
                        continue;
                    }
                    press(kA);
                    decided = g->res.decided != 0;
                    r.log += !decided ? " no-menu" : last ? " menu" : " next";
                    continue;
                }
                frame();
                continue;
            }
            if (room && decided) {
                frame();
                continue;
            }
            if (decided && !quit && g->popup_main != nullptr && g->popup_main->sPhase == cPopup::PHASE_OPEN) {
                g->popup_main->nCursor = g->popup_main->nChoices - 1;  // quit, the last item
                press(kA);
                quit = true;
                continue;
            }
            if (quit && g->popup_confirm != nullptr && g->popup_confirm->sPhase == cPopup::PHASE_OPEN) {
                press(kA);  // yes, the cursor's first choice
                continue;
            }
            frame();
        }
        r.log += " " + log.str();
        for (int k = 0; k < 2; k++) r.total[k] = tkSubCls::g_tri_ttlpnt[k];
        return r;
    }
    template <class G>
    Mg5Log run_game(G*& inst, int game, const char* name, int result_state, bool shots, bool triathlon,
                    const std::function<void(G*, int)>& play_frame, int users = 1, bool room = false) {
        const s8 order[3] = {s8(game), s8(game), s8(game)};
        const GameHooks h{[&] { return static_cast<tkSubCls*>(inst); }, [](tkSubCls* g) { return int(static_cast<G*>(g)->state); },
                          [=](tkSubCls*) { return result_state; }, [&](tkSubCls* g, int play) { play_frame(static_cast<G*>(g), play); }};
        return run_core(order, name, shots, triathlon, h, users, room);
    }
    // Enters mini-game `game` (index) and runs frames until `stop` holds or the game is in play.
    template <class G>
    G* enter(G*& inst, int game, fronttest::ProgramLog& log) {
        wiiSetWideMode(1);
        klvRndInit(7);
        tkSubCls::bgm_last = -1;
        MatchSetting_Init();
        match_setting.game_mode = 3;
        match_setting.rule_flags = MS_RULE_MG_MODE;
        for (s8& g : match_setting.minigame_order) g = s8(game);
        two_participants(1);
        app_wk.flag |= APPF_NOSAVE;
        std::optional<mgtest::RealGameSelect> select;
        if (real_select) select.emplace(game);
        else mgtest::script_game_select(game);
        MCHGSet(2, 13, 15);
        EXPECT_GE(until([&] {
                      if (select) select->buttons();
                      return log.changes().size() >= 2 && !MCHGIsExec() && inst != nullptr;
                  }, 4000), 0);
        return inst;
    }
    // Until the game is in play (the opening skipped with A).
    template <class G>
    bool to_play(G*& inst) {
        for (int f = 0; f < 3000 && inst != nullptr; f++) {
            if (inst->state == 4) return true;
            const bool panel = inst->state == 1 && (inst->scn_state == 3 || inst->scn_state == 1 || inst->scn_state == 5);
            press(panel && f % 10 == 0 ? 0x8010u : 0u);
        }
        return false;
    }
    Mg5Log run5(bool shots, bool triathlon = false, bool room = false) {
        const u32 kA = 0x8010, kB = 0x4020;
        return run_game<MAPCLS_MINIGAME_005>(mprg_tr005, 4, "tr005", 7, shots, triathlon, [&](MAPCLS_MINIGAME_005* g, int play) {
            // dash towards the nearest ball, and kick once it is within reach
            const _PWORK* me = g->ply[0].pw;
            if (me != nullptr) {
                f32 best = 1000.0f, to = 0.0f;
                for (int b = 0; b < g->in_play; b++)
                    if (std::fabs(g->ball[b].pos[0] - me->pos[0]) < best)
                        best = std::fabs(g->ball[b].pos[0] - me->pos[0]), to = g->ball[b].pos[0] - me->pos[0];
                klvwk.pad[0].l_mag = std::fabs(to) > 0.2f ? 120.0f : 0.0f;
                klvwk.pad[0].l_ang = (to > 0 ? 0.0f : 3.14159265f) - klvwk.cam_yaw + 1.5707963f;
            }
            const bool near = me != nullptr && me->pos[1] > 28.2f && g->ply[0].phase == MAPCLS_MINIGAME_005::PH_RUN;
            press(near ? kB : (play % 2 ? kA : 0));
        }, 1, room);
    }
};

TEST_F(Mg5Run, FromTheOpeningToTheResultsAndBackAlike) {
    const Mg5Log a = run5(true);
    EXPECT_EQ(a.log, "(2,13)(5,4) S1 O2 O3 O9 O10 S2 S3 S4 pause resumed S5 S6 S7 menu (2,13)(5,4)(2,7)");
    EXPECT_GT(a.score[0] + a.score[1], 0) << "balls were kicked";
    TearDown();
    SetUp();
    const Mg5Log b = run5(true);
    expect_alike(a, b);
}

// Club-room special training of mini-game 5: C on the results enters the growth results, which
// announce, count and show the cards; OK on a card opens the bond chart, Cancel closes it; Cancel
// on the grid asks where to go, and the club room and yes lead back to it (pictures of the
// announcement, the grid and the chart in build/shots/).
TEST_F(Mg5Run, ClubRoomTrainingGrowsThroughTheResultsAndTheBondChartBackToTheClubRoom) {
    const Mg5Log a = run5(false, false, true);
    EXPECT_EQ(a.log, "(2,13)(5,4) S1 O2 O3 O9 O10 S2 S3 S4 pause resumed S5 S6 S7 C (2,13)(5,4)(2,24)");
    // the training's gains bring no announcement after special training; a fusion unlock as a
    // gain collection may leave it (read when the screen starts) gives one
    PLAYER_RESULT_TABLES& gains = app_wk.ply_result;
    gains.join_event_num = 1;
    gains.join_event[0] = 10;
    for (int f = 0; f < 2000 && (mapprg != mpprg_kizuna_result || MCHGIsExec()); f++) frame();
    ASSERT_EQ(mapprg, mpprg_kizuna_result);
    ASSERT_GT(gains.info_num, 1) << "the trained team's cards";
    fronttest::ProgramLog log;
    const u32 kA = 0x8010, kB = 0x4020, kSetting = appButtonMask(BTN_SETTING, wiiConGetExtension(0));
    std::string steps;
    bool chartSeen = false, gridShot = false, annShot = false;
    int chartFrames = 0;
    for (int f = 0; f < 8000 && log.changes().empty(); f++) {
        KIZUNA_RESULT_WORK* w = gpKizunaResult_Work;
        if (w == nullptr || MCHGIsExec()) {
            frame();
            continue;
        }
        cPopup* p = (w->flags & KZR_POPUP) ? w->popup : nullptr;
        if (p != nullptr && p->sPhase == cPopup::PHASE_OPEN) {
            // the destination: the club room, then yes; any other popup is an announcement
            const int want = p == w->destPopup ? 5 : p == w->roomPopup ? 7 : -1;
            if (want < 0) {
                if (!annShot) picture("kizuna_result_announcement.png"), annShot = true;
                steps += " ann";
            } else {
                int choice = 0;
                for (int i = 0; i < p->nItems; i++)
                    if (p->pItems[i].nId == want) break;
                    else if (p->pItems[i].wFlags & POPUP_CHOICE) choice++;
                p->nCursor = choice;
                steps += want == 5 ? " room" : " yes";
            }
            press(kA);
            continue;
        }
        if (w->flags & KZR_CHART) {
            // the details, then the skill list, then back
            chartFrames++;
            if (chartFrames == 90) {
                picture("kizuna_chart_from_results.png");
                steps += " chart";
                press(kSetting);
            } else if (chartFrames == 150) {
                picture("kizuna_chart_skills_from_results.png");
                steps += " skills";
                chartSeen = true;
                press(kB);
            } else {
                frame();
            }
            continue;
        }
        if ((w->flags & KZR_CURSOR) && HelpBar_IsDisp() && !(w->flags & (KZR_INOUT | KZR_POPUP))) {
            if (!gridShot) {
                for (int i = 0; i < 30; i++) frame();
                picture("kizuna_result_grid.png");
                gridShot = true;
            }
            if (steps.size() < 5 || steps.compare(steps.size() - 5, 5, " grid") != 0) steps += " grid";
            press(chartSeen ? kB : kA);
            continue;
        }
        frame();
    }
    EXPECT_TRUE(chartSeen) << steps;
    // (the grid stays under the saving step that follows the answer)
    EXPECT_EQ(steps.rfind(" ann grid chart skills grid room yes", 0), 0u) << "the announcement, a card's chart, back, away: " << steps;
    ASSERT_FALSE(log.changes().empty()) << steps;
    EXPECT_EQ(log.last(), (fronttest::ProgramChange{4, 5, 15})) << steps;
}

// A triathlon of three mini-game 5 runs: A after the first and second results starts the next game
// at once (the framework's triathlon chaining), after the third it opens the results menu; quit.
TEST_F(Mg5Run, ATriathlonOfThreeRunsChains) {
    tkSubCls::ret_map_bakf = 0;
    const Mg5Log a = run5(false, true);
    // the first game's overview (1); the second game is participant 0's turn game (4, 5); the third
    // has no turn panel (turns fall on the first and second game only)
    EXPECT_EQ(a.log, "(2,13)(5,4) T0 S1 O1 O2 O3 O9 O10 S2 S3 S4 S5 S6 S7 next T1 S1 O2 O3 O4 O5 O9 O10 S2 S3 S4 S5 S6 S7 next "
                     "T2 S1 O2 O3 O9 O10 S2 S3 S4 S5 S6 S7 menu (2,13)(5,4)(5,4)(5,4)(2,7)");
    EXPECT_GT(a.total[0] + a.total[1], 0);
    EXPECT_EQ(tkSubCls::g_tri_game_idx, 2);
}

// The tree shot and cannon blocking played from their input scripts (training/tests/tr00N_script.txt):
// a person on controller 0 beside the computer, from the chain's game select to the results.
class ScriptedRun : public Mg5Run {
protected:
    struct Step {
        int from;
        std::string what, arg;
    };
    static std::vector<Step> script(const char* file) {
        std::vector<Step> out;
        std::ifstream in(std::string(GAME_SOURCE_DIR "/training/tests/") + file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream w(line);
            Step s;
            w >> s.from >> s.what >> s.arg;
            out.push_back(s);
        }
        return out;
    }
    static const Step* at(const std::vector<Step>& steps, int play) {
        const Step* cur = nullptr;
        for (const Step& s : steps)
            if (s.from <= play) cur = &s;
        return cur;
    }
    // The stick towards a place on the ground (full deflection), or let go when near.
    static void stick_to(const f32* me, const f32* to, f32 near) {
        const f32 dx = to[0] - me[0], dy = to[1] - me[1];
        klvwk.pad[0].l_mag = std::hypot(dx, dy) > near ? 120.0f : 0.0f;
        klvwk.pad[0].l_ang = std::atan2(dy, dx) - klvwk.cam_yaw + 1.5707963f;
    }
    static u32 button(const std::string& b) { return b == "B" ? 0x4020u : 0x8010u; }

    // A frame of the tree shot's scripted player.
    void chase(MAPCLS_MINIGAME_003* g, int play, const std::vector<Step>& steps) {
        const Step* s = at(steps, play);
        const _PWORK* me = g->ply[0].pw;
        if (s == nullptr || s->what != "CHASE" || me == nullptr) {
            press(0);
            return;
        }
        // behind the ball's place a few frames ahead, on the side away from the tree
        f32 fut[3];
        bctrl_get_future_pos(8, fut);
        const f32 d = std::hypot(fut[0], fut[1]);
        const f32 spot[2] = {fut[0] + (d > 0.0f ? 0.5f * fut[0] / d : 0.5f), fut[1] + (d > 0.0f ? 0.5f * fut[1] / d : 0.0f)};
        stick_to(me->pos, spot, 0.15f);
        const bool live = g->kickable && g->contacts < 2 && g->next_delay <= 0 && g->ply[0].mode == 0;
        const bool near = std::hypot(g->bpos[0] - me->pos[0], g->bpos[1] - me->pos[1]) < 1.2f && g->bpos[2] < 1.6f;
        press(live && near && play % 2 == 0 ? button(s->arg) : 0);
    }
    Mg5Log run3(bool shots) {
        const std::vector<Step> steps = script("tr003_script.txt");
        return run_game<MAPCLS_MINIGAME_003>(mprg_tr003, 2, "tr003", 8, shots, false,
                                             [&](MAPCLS_MINIGAME_003* g, int play) { chase(g, play, steps); });
    }
    // The scripted guard of participant k on its controller: the stick and the button of this frame.
    static void guard(MAPCLS_MINIGAME_006* g, int k, const Step* s) {
        KLV_PAD& pad = klvwk.pad[k];
        pad.pressed = pad.held = 0, pad.l_mag = 0.0f;
        const _PWORK* me = g->ply[k].pw;
        if (s == nullptr || s->what != "GUARD" || me == nullptr) return;
        // the nearest place inside the field where a shot will cross
        f32 best = 1e9f, spot[2] = {me->pos[0], me->pos[1]}, close = 1e9f;
        for (const TR006_BALL& B : g->ball) {
            if (!B.in_play || B.kicked) continue;
            close = std::fmin(close, std::hypot(B.pos[0] - me->pos[0], B.pos[1] - me->pos[1]));
            for (const auto& q : B.path) {
                if (q[0] < g->X0 || q[0] > g->X1 || q[1] < g->Y0 || q[1] > g->Y1) continue;
                const f32 e = std::hypot(q[0] - me->pos[0], q[1] - me->pos[1]);
                if (e < best) best = e, spot[0] = q[0], spot[1] = q[1];
            }
        }
        const f32 dx = spot[0] - me->pos[0], dy = spot[1] - me->pos[1];
        pad.l_mag = std::hypot(dx, dy) > 0.3f ? 120.0f : 0.0f;
        pad.l_ang = std::atan2(dy, dx) - klvwk.cam_yaw + 1.5707963f;
        if (g->ply[k].action == MAPCLS_MINIGAME_006::ACT_FREE && close < 1.6f) pad.pressed = pad.held = button(s->arg);
    }
    // A frame of cannon blocking's scripted players.
    void guards(MAPCLS_MINIGAME_006* g, int play, const std::vector<Step>& steps, int users) {
        const Step* s = at(steps, play);
        for (int k = 0; k < users; k++) guard(g, k, s);
        frame();
        for (int k = 0; k < users; k++) klvwk.pad[k].pressed = klvwk.pad[k].held = 0, klvwk.pad[k].l_mag = 0.0f;
    }
    Mg5Log run6(bool shots, int users = 1) {
        const std::vector<Step> steps = script("tr006_script.txt");
        return run_game<MAPCLS_MINIGAME_006>(
            mprg_tr006, 5, "tr006", 7, shots, false, [&](MAPCLS_MINIGAME_006* g, int play) { guards(g, play, steps, users); }, users);
    }
    // A triathlon of the tree shot, cannon blocking and the tree shot again.
    Mg5Log run_tri() {
        const std::vector<Step> s3 = script("tr003_script.txt"), s6 = script("tr006_script.txt");
        const s8 order[3] = {2, 5, 2};
        const GameHooks h{[] { return mprg_tr003 != nullptr ? static_cast<tkSubCls*>(mprg_tr003) : static_cast<tkSubCls*>(mprg_tr006); },
                          [](tkSubCls* g) { return g->game == 2 ? int(static_cast<MAPCLS_MINIGAME_003*>(g)->state)
                                                                : int(static_cast<MAPCLS_MINIGAME_006*>(g)->state); },
                          [](tkSubCls* g) { return g->game == 2 ? 8 : 7; },
                          [&](tkSubCls* g, int play) {
                              if (g->game == 2) chase(static_cast<MAPCLS_MINIGAME_003*>(g), play, s3);
                              else guards(static_cast<MAPCLS_MINIGAME_006*>(g), play, s6, 1);
                          }};
        return run_core(order, "tri", false, true, h, 1);
    }
};

TEST_F(ScriptedRun, TheTreeShotFromTheOpeningToTheResultsAlike) {
    real_select = true;  // the game select as built
    const Mg5Log a = run3(true);
    EXPECT_EQ(a.log, "(2,13)(5,2) S1 O2 O3 O9 O10 S2 S3 S4 pause resumed S5 S7 S8 menu (2,13)(5,2)(2,7)")
        << a.score[0] << " " << a.score[1] << " rank " << int(a.rank);
    EXPECT_GT(a.score[0], 0) << "the scripted player scored";
    EXPECT_LT(a.rank, 3) << "a medal better than bronze";
    TearDown();
    SetUp();
    real_select = true;
    const Mg5Log b = run3(true);
    expect_alike(a, b);
}

TEST_F(ScriptedRun, CannonBlockingFromTheOpeningToTheResultsAlike) {
    real_select = true;  // the game select as built
    const Mg5Log a = run6(true);
    EXPECT_EQ(a.log, "(2,13)(5,5) S1 O2 O3 O9 O10 S2 S3 S4 pause resumed S5 S6 S7 menu (2,13)(5,5)(2,7)")
        << a.score[0] << " " << a.score[1] << " rank " << int(a.rank);
    EXPECT_GT(a.score[0], 0) << "the scripted player blocked shots";
    EXPECT_LT(a.rank, 3) << "a medal better than bronze";
    TearDown();
    SetUp();
    real_select = true;
    const Mg5Log b = run6(true);
    expect_alike(a, b);
}

// A triathlon of these games: results chain into the next game, points add up, the same twice.
TEST_F(ScriptedRun, ATriathlonOfTreeShotCannonBlockingAndTreeShotAlike) {
    tkSubCls::ret_map_bakf = 0;
    const Mg5Log a = run_tri();
    // the overview before the first game; participant 0's turn panel before the second
    EXPECT_EQ(a.log, "(2,13)(5,2) T0 S1 O1 O2 O3 O9 O10 S2 S3 S4 S5 S7 S8 next T1 S1 O2 O3 O4 O5 O9 O10 S2 S3 S4 S5 S6 S7 next "
                     "T2 S1 O2 O3 O9 O10 S2 S3 S4 S5 S7 S8 menu (2,13)(5,2)(5,5)(5,2)(2,7)");
    EXPECT_GT(a.total[0] + a.total[1], 0);
    EXPECT_EQ(tkSubCls::g_tri_game_idx, 2);
    TearDown();
    SetUp();
    tkSubCls::ret_map_bakf = 0;
    const Mg5Log b = run_tri();
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.total[0], b.total[0]);
    EXPECT_EQ(a.total[1], b.total[1]);
}

// Two people on controllers 0 and 1 guard by the same script: player-count class 2, both block.
TEST_F(ScriptedRun, CannonBlockingForTwoUsers) {
    const Mg5Log a = run6(false, 2);
    EXPECT_EQ(a.log, "(2,13)(5,5) S1 O2 O3 O9 O10 S2 S3 S4 pause resumed S5 S6 S7 menu (2,13)(5,5)(2,7)");
    EXPECT_GT(a.score[0], 0);
    EXPECT_GT(a.score[1], 0);
    EXPECT_LT(a.rank, 3) << a.score[0] << " " << a.score[1];
}

// The volleys at the tree: its scripted player from the chain's game select to the results, and its
// rules on a game in play with the ball and the characters placed by hand.
class VolleysRun : public ScriptedRun {
protected:
    Mg5Log run9(bool shots) {
        const std::vector<Step> steps = script("tr009_script.txt");
        crowned = showered = 0;
        return run_game<MAPCLS_MINIGAME_009>(mprg_tr009, 8, "tr009", 8, shots, false, [&](MAPCLS_MINIGAME_009* g, int play) {
            crowned += g->canopy > 0;
            showered = std::max(showered, items(g));
            chase(g, play, steps);
        });
    }
    // The game in play, its parameter words a copy the test may change.
    MAPCLS_MINIGAME_009* playing() {
        fronttest::ProgramLog log;
        MAPCLS_MINIGAME_009* g = enter(mprg_tr009, 8, log);
        if (g == nullptr || !to_play(mprg_tr009)) return nullptr;
        words.assign(g->prm_sec[0], g->prm_sec[0] + 4 * g->prm_num[0]);
        g->prm_sec[0] = words.data();
        g->remain = 99 * 1920;
        return g;
    }
    void set(int n, s32 v) {
        for (int b = 0; b < 4; b++) words[size_t(4 * n + b)] = u8(u32(v) >> (24 - 8 * b));
    }
    // The ball held still at a place (no gravity).
    static void hold_ball(MAPCLS_MINIGAME_009* g, f32 x, f32 y, f32 z) {
        const f32 at[3] = {x, y, z}, rest[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bctrl_disable_gravity();
        bctrl_set_pos(at, rest);
        std::memcpy(g->bpos, at, sizeof at);
    }
    static int items(const MAPCLS_MINIGAME_009* g, int kind = -1) {
        int n = 0;
        for (const TR009_ITEM& it : g->item) n += it.pw != nullptr && (kind < 0 || (kind == 0) == (it.kind == 0));
        return n;
    }
    void TearDown() override {
        tkSubCls::se_observer = nullptr;
        ScriptedRun::TearDown();
    }
    std::vector<u8> words;
    int crowned = 0, showered = 0;  // a run's frames with the ball in the crown; most items at once
    static inline std::vector<int> heard;
};

TEST_F(VolleysRun, FromTheOpeningToTheResultsAlike) {
    const Mg5Log a = run9(true);
    EXPECT_EQ(a.log, "(2,13)(5,8) S1 O2 O3 O9 O10 S2 S3 S4 pause resumed S5 S7 S8 menu (2,13)(5,8)(2,7)")
        << a.score[0] << " " << a.score[1] << " rank " << int(a.rank);
    EXPECT_GT(a.score[0], 0) << "the scripted player scored";
    EXPECT_GT(crowned, 0) << "deep kicks went into the crown";
    EXPECT_GT(showered, 0) << "and shook items down";
    TearDown();
    SetUp();
    const Mg5Log b = run9(true);
    expect_alike(a, b);
}

TEST_F(VolleysRun, VolleysGrowTheChainAndAnyTouchOfTheGroundBreaksIt) {
    MAPCLS_MINIGAME_009* g = playing();
    ASSERT_NE(g, nullptr);
    set(626, 99), set(627, 20);  // x2.0 for every chain
    set(998, 0);                 // no deep kicks
    const struct {
        s8 chain, touches;
        s8 chain_after;
    } cases[] = {{0, 0, 1}, {4, 0, 5}, {98, 0, 99}, {99, 0, 99}, {7, 1, 0}};
    for (const auto& c : cases) {
        g->combo = c.chain, g->contacts = c.touches, g->kickable = 1;
        hold_ball(g, 9.0f, 0.0f, 0.5f);
        g->volley(0);
        EXPECT_EQ(g->combo, c.chain_after) << int(c.chain);
        EXPECT_EQ(g->kickable, 0);
        EXPECT_EQ(g->deep, 0);
    }
    // a bounce and a ball beyond x = 15 both count as a touch: chain and multiplier start again
    for (int far = 0; far < 2; far++) {
        g->combo = 12, g->mult = 20, g->contacts = 0, g->kickable = 1, g->canopy = 0, g->hide_tm = 0;
        if (far) {
            hold_ball(g, 16.0f, 0.0f, 2.0f);
            g->ball_ctrl();
        } else {
            g->ground_contact();
        }
        EXPECT_EQ(g->combo, 0) << far;
        EXPECT_EQ(g->mult, 10) << far;
        EXPECT_EQ(g->contacts, 1) << far;
    }
}

TEST_F(VolleysRun, ADeepKickSpinsInTheCrownShowersItemsAndDropsOut) {
    MAPCLS_MINIGAME_009* g = playing();
    ASSERT_NE(g, nullptr);
    // chains up to 3 shower one valuable and two hazards, longer ones two and four
    const s32 table[] = {3, 1, 1, 2, 2, 99, 2, 2, 4, 4, 0};
    for (int i = 0; i < 11; i++) set(1031 + i, table[i]);
    set(1003, 30), set(1004, 30), set(1009, 10);
    g->combo = 5, g->kickable = 0, g->deep = 1;
    hold_ball(g, 0.5f, 0.2f, 4.0f);
    g->ball_ctrl();
    EXPECT_EQ(g->canopy, 30 * 32) << "into the crown for its time";
    EXPECT_EQ(items(g, 0), 2);
    EXPECT_EQ(items(g, 1), 4);
    int frames = 0;
    for (; frames < 400 && (g->canopy > 0 || g->hide_tm > 0); frames++) {
        g->ball_ctrl();
        if (g->canopy > 0) {
            EXPECT_LE(g->bpos[2], 5.5f);
            EXPECT_FALSE(g->kickable);
        }
    }
    EXPECT_EQ(frames, 30 + 10) << "the crown time, then hidden P[1009] frames";
    EXPECT_TRUE(g->kickable) << "it drops out towards the participants";
    EXPECT_EQ(g->deep, 0);
    EXPECT_EQ(items(g), 6) << "the items keep falling after the ball has left";
    // with all 32 slots taken but one, a shower makes one item and no more
    while (items(g) < MAPCLS_MINIGAME_009::kItems - 1) ASSERT_GE(g->make_itm(0), 0);
    g->shower();
    EXPECT_EQ(items(g), MAPCLS_MINIGAME_009::kItems);
    EXPECT_EQ(g->make_itm(1), -1);
    // the picture: the ball back in the crown, the items shown and falling
    for (TR009_ITEM& it : g->item) it.delay = 1;
    set(1003, 90), set(1004, 90);
    g->kickable = 0, g->deep = 1;
    hold_ball(g, 0.5f, 0.2f, 4.0f);
    g->ball_ctrl();
    for (int f = 0; f < 40; f++) frame();
    picture("tr009_crown.png");
    EXPECT_GT(g->canopy, 0);
}

TEST_F(VolleysRun, AKickNeedingAJumpAboveTheLimitMisses) {
    MAPCLS_MINIGAME_009* g = playing();
    ASSERT_NE(g, nullptr);
    for (const s32 limit : {3000, 100}) {
        set(722, limit);
        TR003_PLY& p = g->ply[0];
        p.mode = 0, p.contact = 0, p.ground = 1, p.airborne = 0;
        pw_set_pos(p.pw, 10.0f, 0.0f, 0.0f);
        p.pw->dir = 3.14159265f;
        g->kickable = 1, g->contacts = 0, g->next_delay = 0;
        hold_ball(g, 9.4f, 0.0f, 1.0f);
        KLV_PAD pad{};
        pad.pressed = 0x10;
        const s32 score = p.score;
        heard.clear();
        tkSubCls::se_observer = [](int se) { heard.push_back(se); };
        g->chr_move(0, &pad, 0);
        ASSERT_EQ(p.mode, MAPCLS_MINIGAME_009::ACT_KICK) << limit;
        EXPECT_EQ(p.contact, limit == 100 ? 2 : 1) << limit;
        for (int f = 0; f < 200 && p.contact != 0; f++) g->chr_kick(0, &pad);
        if (limit == 100) {
            EXPECT_EQ(p.score, score) << "a miss scores nothing";
            EXPECT_NE(std::find(heard.begin(), heard.end(), 70), heard.end());
        } else {
            EXPECT_GT(p.score, score);
        }
    }
}

TEST_F(VolleysRun, HazardsKnockDownButADodgingComputerSideSteps) {
    MAPCLS_MINIGAME_009* g = playing();
    ASSERT_NE(g, nullptr);
    set(1012, 10);  // lying for 10 frames
    ASSERT_TRUE(g->com_flag[1]);
    const struct {
        int k;
        s8 dodge, airborne;
        int result;
    } cases[] = {{1, 1, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, -1}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        TR003_PLY& p = g->ply[c.k];
        p.mode = 0, p.ground = !c.airborne, p.airborne = c.airborne;
        g->chr[c.k].com_mode = c.dodge;
        pw_set_pos(p.pw, 10.0f, 0.0f, 0.0f);
        g->item_at[0] = 10.0f, g->item_at[1] = 0.3f;
        EXPECT_EQ(g->chr_set_dmg(c.k, 3, 1.0f), c.result) << c.k << " " << int(c.dodge);
        EXPECT_EQ(p.mode, c.result == 0 ? MAPCLS_MINIGAME_009::ACT_DOWN : 0);
        if (c.dodge) {
            EXPECT_NEAR(p.pw->pos[1], -0.2f, 1e-4) << "0.2 away from the item";
        }
    }
    // a hazard falling on the dodging computer keeps falling; on the person it is spent
    for (int k : {1, 0}) {
        g->ply[k].mode = 0, g->ply[k].ground = 1, g->ply[k].airborne = 0;
        g->chr[k].com_mode = 1;
        pw_set_pos(g->ply[k].pw, 5.0f, 4.0f * f32(k), 0.0f);
        const int slot = g->make_itm(0);
        ASSERT_GE(slot, 0);
        TR009_ITEM& it = g->item[slot];
        it.delay = 0, it.shown = 1;
        it.pos[0] = 5.0f, it.pos[1] = 4.0f * f32(k), it.pos[2] = 1.0f;
        it.vel[0] = it.vel[1] = it.vel[2] = 0.0f;
        EXPECT_EQ(g->item_ctrl1(it), k == 0) << k;
        EXPECT_EQ(g->ply[k].mode, k == 0 ? MAPCLS_MINIGAME_009::ACT_DOWN : 0) << k;
        g->item_free(it);
    }
    g->ply[0].mode = 0;
    g->chr[0].com_mode = 0;
    pw_set_pos(g->ply[0].pw, 10.0f, 0.0f, 0.0f);
    ASSERT_EQ(g->chr_set_dmg(0, 3, 1.0f), 0);
    // the knock-down's phases: thrown back towards +x, lying, up again
    TR003_PLY& p = g->ply[0];
    const f32 x0 = p.pw->pos[0];
    int frames = 0;
    std::string phases;
    for (; frames < 2000 && p.mode == MAPCLS_MINIGAME_009::ACT_DOWN; frames++) {
        if (phases.empty() || phases.back() != char('0' + g->chr[0].dmg_phase)) phases += char('0' + g->chr[0].dmg_phase);
        g->chr_ctrl(0);
        g->chr_colli();
    }
    EXPECT_EQ(phases, "01234");
    EXPECT_EQ(p.mode, 0);
    EXPECT_GT(p.pw->pos[0], x0 + 1.0f);
}

TEST_F(VolleysRun, TwoTouchesLoseTheBallAndTheLastEndsTheGameLater) {
    MAPCLS_MINIGAME_009* g = playing();
    ASSERT_NE(g, nullptr);
    g->ball_left = 1, g->next_delay = 0, g->contacts = 0, g->kickable = 1;
    g->ground_contact();
    EXPECT_EQ(g->next_delay, 0) << "one touch keeps the ball";
    g->ground_contact();
    EXPECT_EQ(g->next_delay, 1920);
    int frames = 0;
    for (; frames < 200 && g->ball_left == 1; frames++) g->game_ctrl();
    EXPECT_EQ(frames, 60) << "the next ball after 1,920";
    g->ground_contact();
    g->ground_contact();
    for (frames = 0; frames < 400 && g->state == 4; frames++) g->game_ctrl();
    EXPECT_EQ(g->state, 6);
    EXPECT_TRUE(g->no_ball);
    for (frames = 0; frames < 400 && g->state == 6; frames++) g->game_ctrl();
    EXPECT_EQ(frames, 120) << "3,840 after the last ball";
    EXPECT_EQ(g->state, 5);
}

// A triathlon of three games drawn from the nine (every pick random), the person idle but for A on
// the panels and the results while the computer plays: results chain into the next game, the draw
// and the points the same for the same seed.
class DrawnTriathlon : public ScriptedRun {
protected:
    // The running game and its state.
    static tkSubCls* current() {
        tkSubCls* const games[] = {mprg_tr001, mprg, mprg_tr003, mprg_tr004, mprg_tr005, mprg_tr006, mprg_tr007, mprg_tr008, mprg_tr009};
        for (tkSubCls* g : games)
            if (g != nullptr) return g;
        return nullptr;
    }
    static int state_of(tkSubCls* g) {
        switch (g->game) {
        case 0: return static_cast<MAPCLS_MINIGAME_001*>(g)->state;
        case 1: return static_cast<MAPCLS_MINIGAME_002*>(g)->state;
        case 2: return static_cast<MAPCLS_MINIGAME_003*>(g)->state;
        case 3: return static_cast<MAPCLS_MINIGAME_004*>(g)->state;
        case 4: return static_cast<MAPCLS_MINIGAME_005*>(g)->state;
        case 5: return static_cast<MAPCLS_MINIGAME_006*>(g)->state;
        case 6: return static_cast<MAPCLS_MINIGAME_007*>(g)->state;
        case 7: return static_cast<MAPCLS_MINIGAME_008*>(g)->state;
        case 8: return static_cast<MAPCLS_MINIGAME_009*>(g)->state;
        default: return -1;
        }
    }
    Mg5Log run_drawn(u32 seed, s8* order) {
        klvRndInit(seed);
        const s8 picks[3] = {MGGS_RANDOM, MGGS_RANDOM, MGGS_RANDOM};
        MenuMgGameSelect_TriathlonGames(picks, order);
        const GameHooks h{[] { return current(); }, [](tkSubCls* g) { return state_of(g); },
                          [](tkSubCls* g) { return g->game == 3 ? 9 : g->game == 2 || g->game == 8 ? 8 : 7; }, [this](tkSubCls*, int) { frame(); }};
        return run_core(order, "drawn", false, true, h, 1);
    }
};

TEST_F(DrawnTriathlon, ThreeGamesDrawnFromTheNinePlayThroughAlike) {
    // the first seed whose draw takes the volleys and the drag sprint
    u32 seed = 1;
    s8 order[3] = {};
    for (; seed < 200; seed++) {
        klvRndInit(seed);
        const s8 picks[3] = {MGGS_RANDOM, MGGS_RANDOM, MGGS_RANDOM};
        MenuMgGameSelect_TriathlonGames(picks, order);
        if (std::count(order, order + 3, 8) == 1 && std::count(order, order + 3, 3) == 1) break;
    }
    ASSERT_LT(seed, 200u);
    tkSubCls::ret_map_bakf = 0;
    s8 drawn[3] = {};
    const Mg5Log a = run_drawn(seed, drawn);
    EXPECT_TRUE(std::equal(drawn, drawn + 3, order));
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
    EXPECT_NE(drawn[0], drawn[2]);
    EXPECT_EQ(tkSubCls::g_tri_game_idx, 2) << a.log;
    EXPECT_NE(a.log.find(" menu "), std::string::npos) << a.log;
    EXPECT_GT(a.total[0] + a.total[1], 0);
    TearDown();
    SetUp();
    tkSubCls::ret_map_bakf = 0;
    s8 again[3] = {};
    const Mg5Log b = run_drawn(seed, again);
    EXPECT_TRUE(std::equal(again, again + 3, drawn));
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.total[0], b.total[0]);
    EXPECT_EQ(a.total[1], b.total[1]);
}

TEST_F(TrainingRun, FromTheGameSelectIntoAGameAndBackTwiceAlike) {
    const RunLog a = run(true);
    // each action with what runs after it: start panel, help line, the window (closing at 150)
    EXPECT_EQ(a.log, "(2,13)(5,3) F30:START+st F40:HELP+st+he F75:SHOT+st+he F80:HOWTO+st+he+howto "
                     "F110:SHOT+st+he+howto F140:0+st+he+howto F142:0+st+he+howto F150:SHOT+st+he+howto "
                     "F170:SHOT+st+he (2,13)(5,3)(2,13)");
    TearDown();
    SetUp();
    const RunLog b = run(true);
    EXPECT_EQ(a.log, b.log);
    ASSERT_EQ(a.shots.size(), b.shots.size());
    for (size_t i = 0; i < a.shots.size(); i++) EXPECT_TRUE(a.shots[i] == b.shots[i]) << "picture " << i;
    TearDown();
    SetUp();
    const RunLog c = run(false);
    EXPECT_EQ(c.log, a.log) << "the same run on a 4:3 screen";
}

}  // namespace

namespace {

// The framework's services over the sample disc's master data and files.
class TrainingDisc : public TrainingRun {
protected:
    void SetUp() override {
        TrainingRun::SetUp();
        g = std::make_unique<tkSubCls>();
        klvRndInit(11);
    }
    std::unique_ptr<tkSubCls> g;
};

// The debug team: 16 distinct eligible ids, faces on pages 82 + j, the list ended after them; the
// extra member in the first empty entry.
TEST_F(TrainingDisc, TheDebugTeamDrawsEligibleMembers) {
    g->mode = -1;
    int out[4] = {};
    const int team = g->tkTestMember(out, 4);
    EXPECT_GE(team, 1);
    EXPECT_LE(team, 24);
    const PLAYER_DEF* list = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[0]);
    std::vector<int> ids;
    for (int j = 0; j < 16; j++) {
        const int id = list[j].ply_id;
        ASSERT_GE(id, 1) << j;
        ASSERT_LE(id, 411) << j;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << "drawn twice: " << id;
        ids.push_back(id);
        EXPECT_NE(GetPlayerDefMaster(id)->chara_kind, 2) << id;
        for (int n = 246; n < 246 + 64 && GameParam(n) != 0; n++) EXPECT_NE(GameParam(n), id);
        for (int n = 256; n < 256 + 64 && GameParam(n) != 0; n++) EXPECT_NE(GameParam(n), id);
        EXPECT_EQ(list[j].serial, 82 + j);
        EXPECT_EQ(list[j].team_id, team);
    }
    EXPECT_EQ(list[16].ply_id, 0) << "the list ends after the sixteen";
    for (int k = 0; k < 4; k++) EXPECT_EQ(out[k], ids[size_t(k)]);
    const PLAYER_DEF* kappa = g->tkMakeKappaDef();
    EXPECT_EQ(g->tkGetKappaIdx(), 16);
    EXPECT_EQ(kappa->ply_id, 189);
}

// In a caravan duel participant 1 is the away side's and its face goes to page 100 + its index.
TEST_F(TrainingDisc, ACaravanOpponentsFaceTakesTheAwayPages) {
    MatchSetting_Init();
    match_setting.game_mode = 7;
    g->ply_num = 2;
    g->ply_idx[0] = 2, g->ply_idx[1] = 3;
    g->team[0] = 30;
    g->tkChrTexLoad(2);
    const PLAYER_DEF* home = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[0]);
    const PLAYER_DEF* away = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[1]);
    EXPECT_EQ(home[2].serial, 84);
    EXPECT_EQ(away[3].serial, 103);
    match_setting.game_mode = 1;
}

// The music: never the previous draw (the sample has four tracks), one track always the first;
// its start waits 2,880 step units.
TEST_F(TrainingDisc, TheMusicNeverRepeatsItsLastDraw) {
    ASSERT_GT(SNDGetParam(33), 0);
    int last = -1;
    for (int i = 0; i < 40; i++) {
        g->tkLoopTop();
        int r = 0;
        while (SNDGetParam(32 + r) != g->bgm_id) r++;
        EXPECT_NE(r, last) << i;
        last = r;
        EXPECT_EQ(g->bgm_delay, 2880);
    }
    // one track: the word after it made 0
    u8* w = const_cast<u8*>(app_wk.snd_tbl[0]) + 4 * 33;
    u8 keep[4];
    std::memcpy(keep, w, 4);
    std::memset(w, 0, 4);
    for (int i = 0; i < 5; i++) {
        g->tkLoopTop();
        EXPECT_EQ(g->bgm_id, SNDGetParam(32));
    }
    std::memcpy(w, keep, 4);
}

// The texture registry asks in a training program: MEM1 while the budget holds, else MEM2.
TEST_F(TrainingDisc, TheRegistryPlacesATrainingTextureByTheAnswer) {
    cur_maph = 5;
    // what MEM1 gives for the set with the answer MEM1, then MEM2 (the registry's own records
    // come from MEM1 both times)
    u32 took[2] = {}, size = 0;
    for (int k = 0; k < 2; k++) {
        tkSubCls::texmem_mem1_sz = k == 0 ? 0u : 0x800000u;
        const u32 free1 = klvGetMemFreeSize(0);
        ASSERT_GT(TEXRegist(1, 8), 0);
        took[k] = free1 - klvGetMemFreeSize(0);
        if (k == 0) size = tkSubCls::texmem_mem1_sz;
        TEXRelease(TEXGet(1));
    }
    EXPECT_GT(size, 0u) << "counted against the budget";
    EXPECT_EQ(tkSubCls::texmem_mem1_sz, 0x800000u) << "past the budget nothing is counted";
    EXPECT_GE(took[0] - took[1], size) << "the texture in MEM1 only while the budget holds";
    cur_maph = 2;
    tkSubCls::texmem_mem1_sz = 0;
}

// The how-to-play window: not closed before its first start; in a training program Setting leaves
// it open and Cancel closes it; elsewhere Setting closes it; one dim quad while shown.
TEST_F(TrainingDisc, TheHowToPlayWindow) {
    using namespace MENU_TRAININGTUTORIAL;
    TrainingTutorial_Init(179, 4115);
    EXPECT_FALSE(TrainingTutorial_IsClosed()) << "the steps wait for the first start";
    auto frames = [](int n, u32 press = 0) {
        for (int i = 0; i < n; i++) {
            klvwk.pad[0].pressed = i == 0 ? press : 0;
            klvResetOT();
            TrainingTutorial_Exec();
            TrainingTutorial_Draw();
        }
        klvwk.pad[0].pressed = 0;
    };
    for (int cls : {5, 2}) {
        cur_maph = cls;
        TrainingTutorial_Start(3);
        frames(30);
        // Setting: the Nunchuk's C and the remote's minus
        frames(1, 0x10010u);
        frames(20);
        EXPECT_EQ(TrainingTutorial_IsClosed(), cls != 5) << "class " << cls;
        if (cls == 5) {
            klvResetOT();
            TrainingTutorial_Draw();
            klvSetSprtMend();
            int dims = 0;
            for (u32 a = klvsys.ot[4115].first; a; a = klvPtr<OT_TAG>(a)->next) {
                const ENTRY_INFO* e = klvPtr<ENTRY_INFO>(klvPtr<OT_TAG>(a)->payload);
                for (int k = 0; k < e->count; k++)
                    if (klvPtr<ENTRY_PRM>(e->prm)[k].col[0] == 0x40000000u) dims++;
            }
            EXPECT_EQ(dims, 1);
            frames(1, 0x4020u);  // Cancel
            frames(20);
            EXPECT_TRUE(TrainingTutorial_IsClosed());
            klvResetOT();
            TrainingTutorial_Draw();
            klvSetSprtMend();
            EXPECT_EQ(klvsys.ot[4115].first, 0u) << "hidden: nothing drawn";
        }
    }
    TrainingTutorial_Term();
    EXPECT_EQ(g_pTrainingTutorial, nullptr);
    cur_maph = 2;
}

// The sprite players: a running slot is not restarted; an in animation starts its loop in the
// pass in which it ends.
TEST_F(TrainingDisc, SpritePlayersChainTheirSlots) {
    cSSA_HE he;
    he.load_init(g.get());
    he.start(1, 0);
    for (int i = 0; i < 4; i++) he.exec();
    const unsigned long t = he.time(1);
    EXPECT_GT(t, 0u);
    he.start(1, 0);
    EXPECT_EQ(he.time(1), t) << "not restarted";
    int pass = 0;
    while (he.running(1) && pass < 100) he.exec(), pass++;
    EXPECT_TRUE(he.running(2)) << "the loop started in the pass the in animation ended";
    EXPECT_LE(he.time(2), 32u) << "started in this pass";
    he.end2(1, 3);
    EXPECT_FALSE(he.is_run());
}

}  // namespace

namespace {

// Mini-games 7 and 8 from the chain's game select, as mini-game 5's run: a person and the computer,
// the opening, play with the person's own input, time up, the results, quit and yes.
struct GameLog {
    std::string log;
    s32 score[2] = {};
    s8 rank = -1;
    std::vector<std::vector<u8>> shots;
};

class MgRun : public ScriptedRun {
protected:
    // The game's states from the count-down through play (`first` to `last`, where its input runs)
    // and of its results.
    template <class G>
    GameLog run_game(G*& inst, int game, const char* name, const std::function<void(G*, int)>& input, bool shots,
                     int first = 4, int last = 4, int results = 7) {
        GameLog r;
        fronttest::ProgramLog log;
        if (enter(inst, game, log) == nullptr) return r;
        r.log = log.str();
        int last_state = -1, last_scn = -1, play = 0;
        bool decided = false, quit = false, opened = false;
        for (int f = 0; f < 30000 && log.changes().size() < 3; f++) {
            G* g = inst;
            if (g == nullptr || MCHGIsExec()) {
                frame();
                continue;
            }
            if (g->state != last_state) r.log += " S" + std::to_string(last_state = g->state);
            if (g->IsSceneAnmExec() && g->scn_state != last_scn) r.log += " O" + std::to_string(last_scn = g->scn_state);
            if (g->state == 1 && g->scn_state == 3 && !opened) {
                opened = true;
                if (shots) r.shots.push_back(picture(std::string(name) + "_opening.png"));
                press(0x8010);
                continue;
            }
            if (g->state >= first && g->state <= last) {
                play++;
                if (shots && (play == 240 || play == 900)) {
                    // the scene's matrices of a drawn frame place the markers of the next
                    const std::string shot = std::string(name) + "_play" + std::to_string(play) + ".png";
                    picture(shot);
                    r.shots.push_back(picture(shot));
                }
                input(g, play);
                continue;
            }
            if (g->state == results && !decided) {
                const bool medal = g->res.mode >= TRMODE_CARAVAN || g->ssa_rs.medal_stage >= 5;
                if (medal && g->res.elapsed >= 4800 && g->res.ann_done) {
                    if (shots) r.shots.push_back(picture(std::string(name) + "_results.png"));
                    r.score[0] = g->res.score[0], r.score[1] = g->res.score[1], r.rank = g->result_rank;
                    press(0x8010);
                    decided = g->res.decided != 0;
                    r.log += decided ? " menu" : " no-menu";
                    continue;
                }
                frame();
                continue;
            }
            if (decided && !quit && g->popup_main != nullptr && g->popup_main->sPhase == cPopup::PHASE_OPEN) {
                g->popup_main->nCursor = g->popup_main->nChoices - 1;
                press(0x8010);
                quit = true;
                continue;
            }
            if (quit && g->popup_confirm != nullptr && g->popup_confirm->sPhase == cPopup::PHASE_OPEN) {
                press(0x8010);
                continue;
            }
            frame();
        }
        r.log += " " + log.str();
        return r;
    }
    // The board rider's input: boost when ready, steer for the nearest medal ahead.
    static void ride(MAPCLS_MINIGAME_007* g, int play) {
        const _PWORK* me = g->rider[0].pw;
        f32 to = 0.0f;
        for (int i = 0; me != nullptr && g->area != nullptr && i < g->area_num; i++) {
            const TR007_AREA& a = g->area[i];
            if (!a.used || a.kind < 0 || a.pos[1] > me->pos[1] - 0.5f) continue;
            if (a.pos[1] < me->pos[1] - 12.0f) break;
            to = a.pos[0] - me->pos[0];
            break;
        }
        const f32 yaw = klvwk.cam_yaw;
        klvwk.pad[0].l_mag = std::fabs(to) > 0.2f ? 128.0f : 0.0f;
        klvwk.pad[0].l_ang = (to > 0 ? 1.5707963f : 4.712389f) - yaw;
        klvwk.pad[0].pressed = klvwk.pad[0].held = play % 50 == 0 ? 0x8010u : 0u;
    }
};

// A frame with the pad as the input left it.
#define MG_FRAME() (frame(), klvwk.pad[0].pressed = klvwk.pad[0].held = 0, klvwk.pad[0].l_mag = 0.0f)

TEST_F(MgRun, TheBoardRideFromTheOpeningToTheResultsAlike) {
    auto input = [this](MAPCLS_MINIGAME_007* g, int play) {
        ride(g, play);
        MG_FRAME();
    };
    const GameLog a = run_game<MAPCLS_MINIGAME_007>(mprg_tr007, 6, "tr007", input, true);
    EXPECT_EQ(a.log, "(2,13)(5,6) S1 O2 O3 O9 O10 S2 S3 S4 S5 S6 S7 menu (2,13)(5,6)(2,7)");
    EXPECT_GT(a.score[0] + a.score[1], 0) << "medals were taken";
    EXPECT_EQ(app_wk.flag & APPF_FREEZE_CHR, 0u) << "the flag ends with the game";
    TearDown();
    SetUp();
    const GameLog b = run_game<MAPCLS_MINIGAME_007>(mprg_tr007, 6, "tr007", input, true);
    expect_alike(a, b);
}

TEST_F(MgRun, TheRiceBowlRaceFromTheOpeningToTheResultsAlike) {
    auto input = [this](MAPCLS_MINIGAME_008* g, int play) {
        // eat on every other frame; cool down once the puffs start
        const bool hot = g->ply[0].heat >= g->P(948) && g->ply[0].anm == 8;
        klvwk.pad[0].pressed = klvwk.pad[0].held = hot ? 0x4020u : play % 2 ? 0x8010u : 0u;
        MG_FRAME();
    };
    const GameLog a = run_game<MAPCLS_MINIGAME_008>(mprg_tr008, 7, "tr008", input, true);
    EXPECT_EQ(a.log, "(2,13)(5,7) S1 O2 O3 O9 O10 S2 S3 S4 S5 S6 S7 menu (2,13)(5,7)(2,7)");
    EXPECT_GT(a.score[0], 0) << "bowls were emptied";
    EXPECT_GT(a.score[1], 0) << "the computer ate too";
    TearDown();
    SetUp();
    const GameLog b = run_game<MAPCLS_MINIGAME_008>(mprg_tr008, 7, "tr008", input, true);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.score[0], b.score[0]);
    EXPECT_EQ(a.score[1], b.score[1]);
    ASSERT_EQ(a.shots.size(), b.shots.size());
    for (size_t i = 0; i < a.shots.size(); i++) EXPECT_TRUE(a.shots[i] == b.shots[i]) << "picture " << i;
}

// The drag sprint by its input script (training/tests/tr004_script.txt): presses in the start
// window, then a press every other frame while the stamina lasts above the script's floor.
TEST_F(MgRun, TheDragSprintFromTheOpeningToTheResultsAlike) {
    const std::vector<Step> steps = script("tr004_script.txt");
    auto input = [&](MAPCLS_MINIGAME_004* g, int play) {
        const Step* s = at(steps, play);
        const TR004_PLY& me = g->ply[0];
        bool press = false;
        if (s != nullptr && s->what == "START") press = g->state == 5 && g->window_tm > 0;  // inside the start window
        else if (s != nullptr && s->what == "RUN")
            press = g->state == 6 && !me.exhausted && me.stamina > std::atoi(s->arg.c_str()) && play % 2 == 0;
        klvwk.pad[0].pressed = klvwk.pad[0].held = press ? 0x8010u : 0u;
        MG_FRAME();
    };
    real_select = true;
    const GameLog a = run_game<MAPCLS_MINIGAME_004>(mprg_tr004, 3, "tr004", input, true, 4, 6, 9);
    EXPECT_EQ(a.log, "(2,13)(5,3) S1 O2 O3 O9 O10 S2 S3 S4 S5 S6 S7 S8 S9 menu (2,13)(5,3)(2,7)");
    EXPECT_GT(a.score[0], 0) << "crossed the line";
    EXPECT_GT(a.score[1], 0) << "the computer too";
    EXPECT_LT(a.rank, 3) << a.score[0] << " " << a.score[1];
    TearDown();
    SetUp();
    real_select = true;
    const GameLog b = run_game<MAPCLS_MINIGAME_004>(mprg_tr004, 3, "tr004", input, true, 4, 6, 9);
    expect_alike(a, b);
}

// Parameter words of a test: the sample's, with some replaced (big-endian as the file).
struct Words {
    std::vector<u8> bytes;
    void take(tkSubCls* g) {
        bytes.assign(g->prm_sec[0], g->prm_sec[0] + 4 * g->prm_num[0]);
        g->prm_sec[0] = bytes.data();
    }
    void set(int n, s32 v) { put_be32(&bytes[size_t(4 * n)], u32(v)); }
};

// The slope is drawn where its ground is: the stage's model, turned as stages are shown, puts the
// slope's middle at y = -524 over x = 0, where the ground query finds it.
TEST_F(MgRun, TheBoardRideSlopeIsShownWhereItsGroundIs) {
    fronttest::ProgramLog log;
    ASSERT_NE(enter(mprg_tr007, 6, log), nullptr);
    ASSERT_TRUE(to_play(mprg_tr007));
    ASSERT_NE(map_wk.disp, nullptr);
    nw4r::g3d::ResNode n = map_wk.disp->mdl->GetResMdl().GetResNode("slope");
    ASSERT_TRUE(n.IsValid());
    Mtx m;
    ASSERT_TRUE(map_wk.disp->mdl->GetScnMtxPos(m, n.GetID()));
    const f32 x = m[2][3], y = m[0][3], z = m[1][3];  // the library frame from the 3D library's
    EXPECT_NEAR(x, 0.0f, 0.01f);
    EXPECT_NEAR(y, -524.0f, 0.01f);
    EXPECT_NEAR(z, colli::trGetGroundHigh(x, y), 0.05f);
}

f32 flat_ground(f32 x, f32) { return std::fabs(x) <= 6.0f ? 0.0f : -200.0f; }
// No ground above y = -12.
f32 late_ground(f32 x, f32 y) { return y > -12.0f ? -200.0f : flat_ground(x, y); }

// The course over flat synthetic ground: one object an area, a range with no free area gives up,
// a groundless range widens until it reaches ground; the sample's course never reaches past the
// last area number.
TEST_F(MgRun, TheBoardRideCourseIsPlacedFromItsTable) {
    fronttest::ProgramLog log;
    MAPCLS_MINIGAME_007* g = enter(mprg_tr007, 6, log);
    ASSERT_NE(g, nullptr);
    // every course record of the sample, widened all 128 times, stays within the area numbers
    for (int w = 1153; g->P(w) != 0; w += 13) {
        EXPECT_LT(g->P(w), g->P(w + 1));
        EXPECT_LE(int((1.0f + f32(g->P(w + 1) + 10 * 128) / 100.0f) * 8.0f), MAPCLS_MINIGAME_007::kAreaMax - 1) << w;
    }
    auto* const stage = MAPCLS_MINIGAME_007::ground_fn;
    std::vector<TR007_AREA> areas(8400);
    g->area = areas.data();
    for (int i = 0; i < 8400; i++) areas[size_t(i)] = TR007_AREA{}, areas[size_t(i)].pos[1] = 1.0f - f32(i) / 8.0f, areas[size_t(i)].slot = -1;
    auto used = [&] {
        int n = 0;
        for (const TR007_AREA& a : areas) n += a.used;
        return n;
    };
    MAPCLS_MINIGAME_007::ground_fn = flat_ground;
    // one place (first not below last): the first object takes it, the second finds none
    g->set_obj1(1000, 1000, 50, 2);
    ASSERT_EQ(used(), 1);
    const TR007_AREA& m = areas[88];
    EXPECT_TRUE(m.used);
    EXPECT_EQ(m.kind, 2);
    EXPECT_EQ(m.model, 4085);
    EXPECT_FLOAT_EQ(m.scale, 2.0f);
    EXPECT_NEAR(m.pos[2], 0.5f + 1.0f, 1e-5f) << "the height word plus 1.0 over the ground";
    EXPECT_FLOAT_EQ(m.shadow[3][2], 0.1f);
    g->set_obj1(1000, 1000, 0, -1);
    EXPECT_EQ(used(), 1) << "no free area in 101 draws: nothing placed";
    // an obstacle in a range: its own area, model, scale and facing
    g->set_obj1(2000, 2400, 0, -1);
    ASSERT_EQ(used(), 2);
    for (const TR007_AREA& a : areas)
        if (a.used && a.kind < 0) {
            EXPECT_GE(a.model, 4063);
            EXPECT_LE(a.model, 4065);
            EXPECT_FLOAT_EQ(a.scale, 1.5f);
            EXPECT_GE(a.dir, 1.3962634f);
            EXPECT_LE(a.dir, 1.7453293f);
            EXPECT_LE(a.pos[1], -20.0f);
            EXPECT_GE(a.pos[1], -24.0f);
        }
    // groundless at first: the range widens by 10 at each end per retry until it reaches ground
    MAPCLS_MINIGAME_007::ground_fn = late_ground;
    g->set_obj1(900, 900, 0, 0);
    ASSERT_EQ(used(), 3);
    int at = -1;
    for (int i = 0; i < 8400; i++)
        if (areas[size_t(i)].used && areas[size_t(i)].kind == 0) at = i;
    ASSERT_GE(at, 0);
    EXPECT_LE(areas[size_t(at)].pos[1], -12.0f);
    EXPECT_GE(areas[size_t(at)].pos[1], -(900.0f + 10.0f * 128.0f) / 100.0f);
    // a crowded spot: a second object within 1.0 is not placed there
    MAPCLS_MINIGAME_007::ground_fn = flat_ground;
    for (int k = 0; k < 30; k++) g->set_obj1(3000, 3100, 0, 1);
    for (int i = 0; i < 8400; i++)
        for (int j = i + 1; j < 8400 && j <= i + 8; j++)
            if (areas[size_t(i)].used && areas[size_t(j)].used)
                EXPECT_FALSE(std::fabs(areas[size_t(i)].pos[0] - areas[size_t(j)].pos[0]) < 1.0f &&
                             std::fabs(areas[size_t(i)].pos[1] - areas[size_t(j)].pos[1]) < 1.0f) << i << " " << j;
    // a course reaching past the last area number stops with the game's message
    EXPECT_DEATH(g->set_obj1(106000, 106000, 0, 0), "area_num ovr");
    g->area = nullptr;  // the game's own is in the work pool
    MAPCLS_MINIGAME_007::ground_fn = stage;
}

// Riders in play over flat ground: a medal adds its points, an obstacle crashes the rider back
// behind the pace line, and until it is back in the band it takes nothing; the pace rider never
// collects or crashes.
TEST_F(MgRun, BoardRidersCollectCrashAndRecover) {
    fronttest::ProgramLog log;
    MAPCLS_MINIGAME_007* g = enter(mprg_tr007, 6, log);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(to_play(mprg_tr007));
    auto* const stage = MAPCLS_MINIGAME_007::ground_fn;
    Words w;
    w.take(g);
    for (int k = 0; k < 4; k++) w.set(905 + k, 10 + k);
    MAPCLS_MINIGAME_007::ground_fn = flat_ground;
    for (int i = 0; i < g->area_num; i++) {
        TR007_AREA& a = g->area[i];
        if (a.pw != nullptr) pw_free(a.pw);
        a.pw = nullptr, a.slot = -1, a.used = 0;
    }
    for (_PWORK*& s : g->shown) s = nullptr;
    auto put = [&](f32 y, f32 x, int kind) {
        const int i = g->area_of(y);
        TR007_AREA& a = g->area[i];
        a = TR007_AREA{};
        a.used = 1, a.kind = s8(kind), a.slot = -1;
        a.pos[0] = x, a.pos[1] = 1.0f - f32(i) / 8.0f, a.pos[2] = kind < 0 ? 0.0f : 1.0f;
        a.height = kind < 0 ? 0.0f : 1.0f;
        a.model = s16(kind < 0 ? 4063 : 4085);
        return i;
    };
    auto run = [&](int frames) {
        for (int f = 0; f < frames && g->state == 4; f++) MG_FRAME();
    };
    TR007_RIDER& r = g->rider[0];
    TR007_RIDER& pace = g->rider[4];
    const f32 x0 = r.pw->pos[0];
    const s32 before = r.points;
    // a medal of kind 2 just ahead of rider 0
    const int medal = put(r.pw->pos[1] - 3.0f, x0, 2);
    run(30);
    EXPECT_FALSE(g->area[medal].used) << "taken";
    EXPECT_EQ(r.points, before + 12) << "P[905 + kind]";
    // an obstacle ahead: the crash, then the way back behind the pace line
    const int rock = put(r.pw->pos[1] - 3.0f, r.pw->pos[0], -1);
    run(30);
    EXPECT_TRUE(r.crashed || r.recover) << "crashed";
    f32 most = r.offset;
    bool took = false;
    const s32 pts = r.points;
    for (int f = 0; f < 400 && (r.crashed || r.recover); f++) {
        if (f == 20) put(r.pw->pos[1] - 1.0f, r.pw->pos[0], 0);  // a medal in its way while it recovers
        MG_FRAME();
        most = std::fmax(most, r.offset);
        took = took || r.points != pts;
    }
    EXPECT_GT(most, 2.0f) << "behind the band";
    EXPECT_LE(most, 20.0f);
    EXPECT_FALSE(took) << "nothing taken before it is back in the band";
    EXPECT_FALSE(r.crashed || r.recover) << "back in the band";
    EXPECT_FLOAT_EQ(r.offset, 2.0f);
    (void)rock;
    // the pace rider rides through a medal and an obstacle
    const int pm = put(pace.pw->pos[1] - 2.0f, pace.pw->pos[0], 3);
    const int po = put(pace.pw->pos[1] - 4.0f, pace.pw->pos[0], -1);
    run(20);
    EXPECT_TRUE(g->area[pm].used);
    EXPECT_TRUE(g->area[po].used);
    EXPECT_EQ(pace.points, 0);
    EXPECT_FALSE(pace.crashed);
    EXPECT_EQ(pace.trail, 0u);
    MAPCLS_MINIGAME_007::ground_fn = stage;
}

// The eater: rush bites after the aura hold heat by the bites taken; an overheat sits out and
// cools; a cool-down in time only loses the power; the 47th bowl counts with the stack at 46;
// two bowls, copies of one model, show their own rice.
TEST_F(MgRun, RiceBowlEatersHeatRushCoolAndStack) {
    fronttest::ProgramLog log;
    MAPCLS_MINIGAME_008* g = enter(mprg_tr008, 7, log);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(to_play(mprg_tr008));
    TR008_PLY& p = g->ply[0];
    const int full = g->P(946), rush = g->P(943), heat = g->P(950);
    ASSERT_GT(full, 2);
    // the rush threshold reached: no whole-stage bite until the aura hold has run out
    p.power = rush, p.aura_on = 0, p.aura_hold = 0, p.stage = 3, p.bites = full, p.heat = 0;
    g->aura_ctrl(0);
    EXPECT_GT(p.aura_hold, 0);
    g->eat_bite(0);
    EXPECT_EQ(p.bites, full - 1) << "a single bite while the aura holds";
    p.aura_hold = 0;
    // a rush bite with two bites left takes two and heats by two
    p.bites = 2, p.heat = 0;
    g->eat_bite(0);
    EXPECT_EQ(p.stage, 2);
    EXPECT_EQ(p.bites, full);
    EXPECT_EQ(p.heat, 2 * heat) << "heated by the bites taken, not by the rush";
    // the overheat sits out P[953] x 32 and then cools
    p.heat = g->P(947) - 1, p.stage = 1, p.bites = 1, p.overheat = 0;
    g->eat_bite(0);
    EXPECT_TRUE(p.overheat);
    EXPECT_EQ(p.stage, 0);
    g->set_anm(0, 8);
    g->eat_cycle_end(0);
    EXPECT_EQ(p.anm, 9);
    EXPECT_EQ(p.power, 0);
    int frames = 0;
    while (p.anm == 9 && frames < 2000) g->chr_ctrl(0), frames++;
    EXPECT_EQ(frames, g->P(953)) << "sat out P[953] x 32 step units";
    EXPECT_EQ(p.anm, 11);
    for (int f = 0; f < 400 && p.anm != 7; f++) g->chr_ctrl(0);
    EXPECT_EQ(p.anm, 7);
    EXPECT_EQ(p.heat, 0);
    EXPECT_FALSE(p.overheat);
    // a cool-down pressed in time: the power is lost, no sitting out
    p.heat = g->P(948), p.power = 50;
    g->set_anm(0, 8);
    g->eat_input(0, 0x20);
    g->chr_ctrl(0);
    EXPECT_EQ(p.anm, 11);
    EXPECT_EQ(p.power, 0);
    bool sat = false;
    for (int f = 0; f < 400 && p.anm != 7; f++) g->chr_ctrl(0), sat = sat || p.anm == 9;
    EXPECT_FALSE(sat);
    EXPECT_EQ(p.heat, 0);
    // the 47th bowl counts; the stack stays at 46
    p.count = 46, p.stage = 0, p.overheat = 0, p.power = 10;
    g->set_anm(0, 8);
    g->eat_cycle_end(0);
    EXPECT_EQ(p.count, 47);
    int shown = 0;
    for (_PWORK* b : p.stack) shown += b != nullptr && !(b->flag & PW_HIDE);
    EXPECT_LE(shown, 46);
    EXPECT_EQ(p.stage, 3);
    // two bowls of one model show their own rice
    g->ply[0].stage = 3, g->ply[1].stage = 1;
    g->bowl_show(0);
    g->bowl_show(1);
    auto visible = [](const _PWORK* bowl, const char* name) {
        nw4r::g3d::ResNode n = bowl->disp->mdl->GetResMdl().GetResNode(name);
        return n.IsValid() && n.IsVisible();
    };
    ASSERT_NE(g->ply[0].bowl, nullptr);
    ASSERT_NE(g->ply[1].bowl, nullptr);
    EXPECT_TRUE(visible(g->ply[0].bowl, "rice_00"));
    EXPECT_FALSE(visible(g->ply[0].bowl, "rice_02"));
    EXPECT_FALSE(visible(g->ply[1].bowl, "rice_00"));
    EXPECT_TRUE(visible(g->ply[1].bowl, "rice_02"));
}

// Stadium 20 has a map file of its own for the race: the shared map's nodes in the same order and
// places, the same collision, and the race's "offset05" and "position", where the top loop finds them.
TEST_F(MgRun, StageTwentyServesTheMatchAndTheRace) {
    const MAPDT* maps = map_tbl();
    ASSERT_NE(maps, nullptr);
    EXPECT_NE(maps[20].label.get(), maps[1].label.get()) << "a file of its own";
    EXPECT_EQ(maps[20].colli_label.get(), maps[1].colli_label.get()) << "the match's collision";
    EXPECT_EQ(maps[20].texset.get(), maps[1].texset.get());
    auto read = [](const char* name) {
        std::ifstream f(std::string(GAME_BINARY_DIR) + "/disc_gen/" + name, std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    const std::vector<u8> shared = read("map.glb"), own = read("map20.glb");
    std::string err;
    nw4r::g3d::ResFile a(nw4r::g3d::ResFile::Parse(shared.data(), u32(shared.size()), "map", &err));
    nw4r::g3d::ResFile b(nw4r::g3d::ResFile::Parse(own.data(), u32(own.size()), "map20", &err));
    ASSERT_TRUE(a.IsValid() && b.IsValid()) << err;
    nw4r::g3d::ResMdl ma = a.GetResMdl(0), mb = b.GetResMdl(0);
    ASSERT_EQ(ma.GetResNodeNumEntries() + 2, mb.GetResNodeNumEntries());
    for (u32 i = 0; i < ma.GetResNodeNumEntries(); i++) {
        nw4r::g3d::ResNode na = ma.GetResNode(int(i)), nb = mb.GetResNode(int(i));
        EXPECT_STREQ(na.GetName(), nb.GetName());
        Vec ta, tb;
        na.GetTranslate(&ta);
        nb.GetTranslate(&tb);
        EXPECT_TRUE(ta.x == tb.x && ta.y == tb.y && ta.z == tb.z) << na.GetName();
    }
    EXPECT_EQ(ma.GetResMatNumEntries(), mb.GetResMatNumEntries());
    a.Release();
    b.Release();
    // the race on the map: its places found
    fronttest::ProgramLog log;
    MAPCLS_MINIGAME_008* g = enter(mprg_tr008, 7, log);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(map_wk.disp, nullptr);
    nw4r::g3d::ResMdl m = map_wk.disp->mdl->GetResMdl();
    EXPECT_TRUE(m.GetResNode("offset05").IsValid());
    EXPECT_TRUE(m.GetResNode("position").IsValid());
    for (int k = 0; k < 2; k++) EXPECT_NE(g->ply[k].bowl, nullptr);
}

#undef MG_FRAME

// The drag sprint's start: power above a tenth of full before the window is a false start (no
// power at the go), any power inside it a start dash, a dash mark dropped after the window while
// the power is under a tenth; a start dash drains no stamina, a dash from full power does.
TEST_F(MgRun, DragSprintStartMarksAndDashes) {
    fronttest::ProgramLog log;
    MAPCLS_MINIGAME_004* g = enter(mprg_tr004, 3, log);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(to_play(mprg_tr004));
    using G = MAPCLS_MINIGAME_004;
    const s32 M = g->full();
    ASSERT_GT(M, 10);
    const struct {
        s8 window_on;
        s32 window_tm, power;
        u8 before, after;
    } cases[] = {
        {0, 0, M / 10 + 1, G::MARK_NONE, G::MARK_FALSE}, {0, 0, M / 10, G::MARK_NONE, G::MARK_NONE},
        {1, 320, 1, G::MARK_NONE, G::MARK_DASH},         {1, 320, M, G::MARK_FALSE, G::MARK_FALSE},
        {1, 0, M / 10 - 1, G::MARK_DASH, G::MARK_NONE},  {1, 0, M / 10, G::MARK_DASH, G::MARK_DASH},
        {1, 0, M, G::MARK_NONE, G::MARK_NONE},
    };
    TR004_PLY& p = g->ply[0];
    for (const auto& c : cases) {
        g->window_on = c.window_on, g->window_tm = c.window_tm;
        p.power = c.power, p.start_mark = c.before;
        g->start_marks(0);
        EXPECT_EQ(p.start_mark, c.after) << int(c.window_on) << " " << c.window_tm << " " << c.power;
    }
    // the go: a false start has nothing, a start dash runs without draining stamina
    g->state = 6;
    p.power = M, p.full_tm = 500, p.start_mark = G::MARK_FALSE;
    g->race_start(0);
    EXPECT_EQ(p.power, 0);
    EXPECT_EQ(p.dash_tm, 0);
    EXPECT_EQ(p.full_tm, 0);
    EXPECT_EQ(p.start_mark, G::MARK_NONE);
    p.start_mark = G::MARK_DASH, p.stamina = 700;
    g->race_start(0);
    EXPECT_EQ(p.dash_tm, g->P(734) * 32);
    for (int i = 0; i < 10; i++) g->dash_ctrl(0);
    EXPECT_EQ(p.stamina, 700) << "a start dash never drains";
    EXPECT_GT(p.dash_tm, 0);
    // full power held for the need starts a dash that drains, and ends when the stamina is gone
    p.dash_tm = 0, p.start_dash = 0, p.power = M, p.full_tm = g->P(748) * 32 - 1;
    g->dash_ctrl(0);
    ASSERT_GT(p.dash_tm, 0);
    EXPECT_FALSE(p.start_dash);
    p.stamina = 700;
    g->dash_ctrl(0);
    EXPECT_LT(p.stamina, 700);
    p.stamina = 1;
    g->dash_ctrl(0);
    EXPECT_EQ(p.dash_tm, 0) << "drained: the dash ends at once";
    EXPECT_GE(p.power, 3 * M / 10);
    EXPECT_LE(p.power, 7 * M / 10);
}

// An exhausted runner's presses lower its power until the stamina is full again; a fresh one's
// presses raise it and cost stamina, and running out of it exhausts.
TEST_F(MgRun, DragSprintExhaustion) {
    fronttest::ProgramLog log;
    MAPCLS_MINIGAME_004* g = enter(mprg_tr004, 3, log);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(to_play(mprg_tr004));
    g->state = 6;
    TR004_PLY& p = g->ply[0];
    const s32 full = g->P(726);
    p.power = 500, p.stamina = g->P(727), p.exhausted = 0, p.dash_tm = 0;
    g->power_ctrl(0, true);
    EXPECT_EQ(p.power, 500 + g->P(749));
    EXPECT_EQ(p.stamina, 0);
    EXPECT_TRUE(p.exhausted);
    int frames = 0;
    while (p.exhausted && frames < 3000) {
        const s32 before = p.power;
        g->power_ctrl(0, true);
        EXPECT_LE(p.power, before) << "frame " << frames;
        EXPECT_TRUE(p.power < before || p.power == 0) << "frame " << frames;
        g->run_ctrl(0);
        frames++;
    }
    EXPECT_FALSE(p.exhausted);
    EXPECT_EQ(p.stamina, full) << "exhaustion ends with full stamina";
    EXPECT_GT(frames, 1);
    p.power = 0;
    g->power_ctrl(0, true);
    EXPECT_EQ(p.power, g->P(749));
    EXPECT_EQ(p.stamina, full - g->P(727));
}

// The score: the mean of the runners' tenths (integer division), lower is better; rank 0 while six
// times it stays within the class's first word, and so on; a tie with a word keeps its rank.
TEST_F(MgRun, DragSprintScoreAndRank) {
    fronttest::ProgramLog log;
    MAPCLS_MINIGAME_004* g = enter(mprg_tr004, 3, log);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(to_play(mprg_tr004));
    ASSERT_EQ(g->ply_num, 2);
    ASSERT_EQ(g->ply_class, 1);
    Words w;
    w.take(g);
    w.set(755, 600), w.set(756, 750), w.set(757, 900);
    const struct {
        s32 tenths0, tenths1, total;
        s8 rank;
    } cases[] = {{100, 100, 100, 0}, {100, 101, 100, 0}, {120, 130, 125, 1}, {150, 150, 150, 2}, {150, 151, 150, 2}, {160, 170, 165, 3}};
    for (const auto& c : cases) {
        g->ply[0].finish = 192 * c.tenths0 + 191;  // the rest of a tenth drops
        g->ply[1].finish = 192 * c.tenths1;
        g->set_score();
        EXPECT_EQ(g->res.total, c.total) << c.tenths0 << " " << c.tenths1;
        EXPECT_EQ(g->result_rank, c.rank) << c.tenths0 << " " << c.tenths1;
        EXPECT_EQ(g->res.score_kind, 2);
        EXPECT_EQ(g->res.score[0], g->ply[0].finish);
        char want[32];
        std::snprintf(want, sizeof want, "%d.%d", int(c.tenths0 / 10), int(c.tenths0 % 10));
        EXPECT_EQ(std::string(g->res.score_text[0]).rfind(want, 0), 0u) << g->res.score_text[0];
    }
}

// The race ends only when every runner has crossed y = 50 (the line itself counts).
TEST_F(MgRun, DragSprintEndsWhenAllHaveCrossed) {
    fronttest::ProgramLog log;
    MAPCLS_MINIGAME_004* g = enter(mprg_tr004, 3, log);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(to_play(mprg_tr004));
    for (int f = 0; f < 600 && g->state != 6; f++) press(0);
    ASSERT_EQ(g->state, 6);
    _PWORK* a = g->ply[0].pw;
    _PWORK* b = g->ply[1].pw;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    pw_set_pos(a, a->pos[0], 50.0f, a->pos[2]);
    pw_set_pos(b, b->pos[0], 49.0f, b->pos[2]);
    g->race_tm = 1920;
    g->chr_ctrl(0);
    EXPECT_GT(g->ply[0].finish, 0) << "on the line is across it";
    EXPECT_EQ(g->ply[1].finish, 0);
    g->game_ctrl();
    EXPECT_EQ(g->state, 6) << "one runner still on the course";
    pw_set_pos(b, b->pos[0], 50.5f, b->pos[2]);
    g->chr_ctrl(1);
    EXPECT_GT(g->ply[1].finish, g->ply[0].finish);
    g->game_ctrl();
    EXPECT_EQ(g->state, 7);
}

// A character's shadow procedure and the size it was given (none: -1).
int shadow_size(const _PWORK* pw) {
    if (pw == nullptr || pw->disp == nullptr) return -1;
    for (nw4r::g3d::ScnObj* o : pw->disp->attach) {
        auto* proc = dynamic_cast<nw4r::g3d::ScnProc*>(o);
        if (proc == nullptr) continue;
        const SHADOW_REC* r = static_cast<const SHADOW_REC*>(proc->GetUserData());
        if (r != nullptr && r->tag == SHADOW_TAG) return proc->GetPriorityDrawXlu();
    }
    return -1;
}

// The games' set-up: shadows of the sizes the games give, the cannon balls' shadow size from the
// parameters, the library's first outline colour from the game parameters while the game runs.
TEST_F(MgRun, GamesSetShadowsAndTheOutlineColour) {
    const u32 outline = klvwk.outline_col[0] = 0x12345678u;
    ASSERT_NE(u32(GameParam(110)), outline);
    // game `game` entered: its participants' and spectators' shadows of `size`, the game's outline
    const auto shadows = [&](auto*& inst, int game, int size) {
        SCOPED_TRACE(game);
        fronttest::ProgramLog log;
        auto* g = enter(inst, game, log);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(shadow_size(g->ply[0].pw), size);
        EXPECT_EQ(shadow_size(g->crowd[0]), size);
        EXPECT_EQ(klvwk.outline_col[0], u32(GameParam(110)));
    };
    shadows(mprg_tr004, 3, 100);
    if (HasFatalFailure()) return;
    TearDown();
    SetUp();
    EXPECT_EQ(klvwk.outline_col[0], outline) << "restored at the game's end";
    shadows(mprg_tr003, 2, 254);
    if (HasFatalFailure()) return;
    TearDown();
    SetUp();
    {
        fronttest::ProgramLog log;
        MAPCLS_MINIGAME_006* g = enter(mprg_tr006, 5, log);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(shadow_size(g->ply[0].pw), 200);
        ASSERT_NE(g->ball[0].pw, nullptr);
        ASSERT_NE(g->ball[0].pw->disp, nullptr);
        EXPECT_FLOAT_EQ(g->ball[0].pw->disp->scale2, f32(g->P(830)) / 100.0f);
    }
}

}  // namespace

// Where a character's toes point on the ground (the model's front), from its drawn nodes.
void toes(_PWORK* pw, f32* dir) {
    f32 toe[3], heel[3];
    trNodeWorld(pw, "ball", nullptr, toe);
    trNodeWorld(pw, "foot_r", nullptr, heel);
    const f32 d = std::hypot(toe[0] - heel[0], toe[1] - heel[1]);
    dir[0] = d > 0.0f ? (toe[0] - heel[0]) / d : 0.0f;
    dir[1] = d > 0.0f ? (toe[1] - heel[1]) / d : 0.0f;
}

// The runners face the finish (+y) as they run there, and the spectators on either side of the
// course face across it; the models carry no face, so a picture alone cannot tell.
TEST_F(MgRun, DragSprintRunnersFaceTheFinishAndTheCrowdTheCourse) {
    fronttest::ProgramLog log;
    MAPCLS_MINIGAME_004* g = enter(mprg_tr004, 3, log);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(to_play(mprg_tr004));
    for (int f = 0; f < 600 && g->state != 6; f++) press(0);
    ASSERT_EQ(g->state, 6);
    f32 start[2];
    for (int k = 0; k < 2; k++) start[k] = g->ply[k].pw->pos[1];
    for (int f = 0; f < 90; f++) press(f % 2 ? 0x8010u : 0u);
    picture("tr004_facing.png");
    for (int k = 0; k < 2; k++) {
        _PWORK* pw = g->ply[k].pw;
        EXPECT_GT(pw->pos[1], start[k] + 1.0f) << k << " ran toward the finish";
        f32 d[2];
        toes(pw, d);
        EXPECT_GT(d[1], 0.95f) << k << " faces " << d[0] << ", " << d[1];
    }
    ASSERT_GT(g->spectators, 1);
    for (int j = 0; j < g->spectators; j++) {
        f32 d[2];
        toes(g->crowd[j], d);
        const f32 across = 10.0f - g->crowd[j]->pos[0];
        EXPECT_GT(d[0] * across, 0.95f * std::fabs(across)) << "spectator " << j << " faces " << d[0] << ", " << d[1];
    }
}
