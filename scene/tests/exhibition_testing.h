// The exhibition program run in-process on the sample disc's master data: its steps called frame by
// frame with scripted pads, its loads run on the shared loader thread, the program changes logged
// and each frame's sprites and texts caught. Sub-menus can be replaced by scripted ones.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_taikai_QX.h"
#include "clubroom/clubroom_menu_tokkun.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "menu/MenuPairing.h"
#include "menu/MenuTeamSelectQX_local.h"
#include "platform/os/os.h"
#include "scene/Exhibition.h"
#include "scene/mapsys.h"
#include "scene/tests/front_testing.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/SprAnim.h"

namespace exhibitiontest {

// Pad bits of a remote held alone.
constexpr u32 A = 0x8000, B = 0x4000, MINUS = 0x10;

// Scripted sub-menus: each logs its letter and the resume flag it read, runs one frame and reports
// the next code of the script.
struct Fake {
    std::string log;
    std::vector<int> recover;
    std::deque<int> codes;
};
inline Fake& fake() {
    static Fake f;
    return f;
}
inline void fake_step(int phase, void* p) {
    _stMenuWork* w = static_cast<_stMenuWork*>(p);
    if (phase == TASK_PHASE_START) fake().recover.push_back(Exhibition_IsRecover());
    if (phase == TASK_PHASE_EXEC) w->pTaskExec->Pop(false);
    if (phase == TASK_PHASE_END) {
        int c = 1;
        if (!fake().codes.empty()) c = fake().codes.front(), fake().codes.pop_front();
        Exhibition_SetResult(s8(c));
    }
}
template <char L> void fake_start(_stMenuWork* w) {
    fake().log += L;
    w->pfnLoad = nullptr;
    w->pTaskExec->Push(fake_step, w);
}

class ExhibitionRun : public ::testing::Test {
protected:
    // One boot for every suite of the binary that runs the program.
    static void SetUpTestSuite() {
        static bool booted = false;
        if (booted) return;
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        SprAnim_Initialize();  // the application's start-up makes the player's scratch pools
        booted = true;
    }
    void SetUp() override {
        static const s8 sp = app_wk.gwork_sp;
        app_wk.gwork_top = app_wk.gwork_reset;
        app_wk.gwork_sp = sp;
        // a run stopped inside a screen leaves its work behind
        PAIRING::gpPairingWork = nullptr;
        TEAMSELECT_QX::gpMenuTeamSelectQX_Work = nullptr;
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        g_taskMCHG.Clear();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        for (int u = 0; u < 4; u++) {
            app_wk.user_pad[u] = s8(u);
            app_wk.user_contype[u] = u == 0 ? 0 : -1;
            klvwk.pad[u] = KLV_PAD{};
        }
        wiiSetWideMode(1);
        klvwk.frame_step = 32;
        klvwk.frame_step_f = 32.0f;
        klvwk.frames_f = 1.0f;
        klvRndInit(7);
        fake() = Fake{};
        EXHIBITION::ResetSubMenus();
        NSClubroomMenuTraining::s_trainingType = 0;
        g_Savedata_Usr.rally = {};
        ClubroomEventManager::initialize();
    }
    void TearDown() override {
        stop();
        EXHIBITION::ResetSubMenus();
    }
    static void fakes(const char* which) {
        using EXHIBITION::g_SubMenu;
        for (const char* c = which; *c; c++) {
            switch (*c) {
            case 'P': g_SubMenu.pairing = fake_start<'P'>; break;
            case 'T': g_SubMenu.team_select = fake_start<'T'>; break;
            case 'S': g_SubMenu.team_setting_s = fake_start<'S'>; break;
            case 'M': g_SubMenu.team_setting_m = fake_start<'M'>; break;
            case 'R': g_SubMenu.game_setting = fake_start<'R'>; break;
            }
        }
    }
    void start(int l, int mode = 1) {
        match_setting.game_mode = s16(mode);
        cur_maph = 2;
        cur_mapl = l;
        last_maph = 2;
        last_mapl = 7;
        app_wk.loader_a = nullptr;
        mpprg_exhibition(MAPPRG_DATASET);
        if (void (*f)() = app_wk.loader_a) {
            app_wk.loader_a = nullptr;
            f();
        }
        mpprg_exhibition(MAPPRG_TOPLOOP);
        running = true;
    }
    // One frame with these newly pressed buttons (and directions) per controller.
    bool frame(u32 p0 = 0, u32 p1 = 0, u32 p2 = 0, u32 p3 = 0) {
        const u32 p[4] = {p0, p1, p2, p3};
        for (int u = 0; u < 4; u++) {
            KLV_PAD& pad = klvwk.pad[u];
            pad.kind = PAD_KIND_WII;
            pad.pressed = pad.repeat = pad.held = p[u];
        }
        klvwk.frame_count++;
        mpprg_exhibition(MAPPRG_EXEC);
        sink.Frame();
        mpprg_exhibition(MAPPRG_DRAW);
        // a load under way: give the loader thread its time
        if (gpExhibition_Work != nullptr && (gpExhibition_Work->nFlags & MENUWORK_LOADING)) OSSleepMilliseconds(1);
        return !(app_wk.flag & APPF_MCHG);
    }
    // Frames until the condition holds (false after `max` frames or a program change).
    bool until(const std::function<bool()>& cond, int max = 3000) {
        for (int i = 0; i < max; i++) {
            if (cond()) return true;
            if (!frame()) return cond();
        }
        return false;
    }
    bool changed() const { return (app_wk.flag & APPF_MCHG) != 0; }
    void stop() {
        if (!running) return;
        mpprg_exhibition(MAPPRG_CLEANUP);
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
        running = false;
    }

    bool running = false;
    fronttest::ProgramLog programs;
    fronttest::FrameSink sink;
};

}  // namespace exhibitiontest
