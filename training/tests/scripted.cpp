// The training scripted run on the sample disc: the mini-game chain's game select (least form)
// enters program (5, 4) with two participants from the controller slots; the start panel and the
// help line start, the how-to-play window opens and Cancel closes it; the game (a shell) leaves for
// the game select (2, 13). Twice, with the same log and pictures; pictures at 16:9 and 4:3.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/disc_files.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "menu/MenuMgCharacterSelect.h"
#include "menu/MenuTrainingTutorial.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "scene/tests/front_testing.h"
#include "training/tkSubCls.h"
#include "training/training.h"
#include "ui/SprAnim.h"
#include "platform/testing/test_tree.h"

class MAPCLS_MINIGAME_005;
extern MAPCLS_MINIGAME_005* mprg_tr005;

namespace {

void neighbour(int) {}

struct RunLog {
    std::string log;
    std::vector<std::vector<u8>> shots;
};

class TrainingRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool booted = false;
        if (booted) return;
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        ASSERT_NO_FATAL_FAILURE(g3dtest::startScene());
        SprAnim_Initialize();
        wiiInitMutex();
        booted = true;
    }
    void SetUp() override {
        app_wk.gwork_top = app_wk.gwork_reset;
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        g_taskMCHG.Clear();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        klvwk.frame_step = 32;
        klvwk.frame_step_f = 32.0f;
        klvwk.frames_f = 1.0f;
        cur_maph = 2, cur_mapl = 7, last_maph = 2, last_mapl = 7;
        mapprg = neighbour;
    }
    void TearDown() override {
        if (mapprg != nullptr && mapprg != neighbour) mapprg(MAPPRG_CLEANUP);
        mapprg = nullptr;
        g_taskMCHG.Clear();
        app_wk.flag = 0;
        training_shell = TRAINING_SHELL{0, 90};
    }
    void tick() {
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
    std::vector<u8> shot(const std::string& name) {
        disctest::endSprites();
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
        return rgb;
    }
    static tkSubCls* game() { return reinterpret_cast<tkSubCls*>(mprg_tr005); }

    // One run of the script at a screen width; its log and pictures.
    RunLog run(bool wide) {
        RunLog r;
        wiiSetWideMode(wide ? 1 : 0);
        klvRndInit(7);
        MatchSetting_Init();
        match_setting.game_mode = 3;
        match_setting.rule_flags = MS_RULE_MG_MODE;
        // two participants: a person on controller 0, the computer on slot 1
        MatchSetting_SetTeamID(0, 1);
        MatchSetting_EntryPlayerForMatch(0, 1, 0);
        const PLAYER_DEF* home = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[0]);
        for (int s = 0; s < 4; s++) match_setting.controller[s] = MATCH_CONTROLLER{2, 0, 0};
        match_setting.controller[0] = MATCH_CONTROLLER{0, s32(home[0].ply_id), 0};
        match_setting.controller[1] = MATCH_CONTROLLER{1, s32(home[1].ply_id), 0};
        for (int u = 0; u < 4; u++) {
            app_wk.user_pad[u] = s8(u);
            app_wk.user_contype[u] = u == 0 ? 0 : -1;
            klvwk.pad[u] = KLV_PAD{};
        }
        klvwk.pad[0].kind = PAD_KIND_WII;
        menu_mg_standin = MENU_MG_STANDIN{};
        menu_mg_standin.game = 4;
        training_shell = TRAINING_SHELL{1, 170};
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
            else if (what == "HOWTO") MENU_TRAININGTUTORIAL::TrainingTutorial_Start(game()->game), game()->howto_open = 1;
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

TEST_F(TrainingRun, FromTheGameSelectIntoAGameAndBackTwiceAlike) {
    const RunLog a = run(true);
    EXPECT_EQ(a.log, "(2,13)(5,4) F30:START F40:START+st F75:SHOT+st+he F80:SHOT+st+he F110:HOWTO+st+he+howto "
                     "F140:SHOT+st+he+howto F150:0+st+he F150:0+st+he (2,13)(5,4)(2,13)");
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
