// The club room program on the sample disc, entered and left as the scheduler does: a test fixture
// over the resident data and a new save's team.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "app/mchg.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "ui/SprAnim.h"

namespace clubroomtest {

using EM = ClubroomEventManager;

// A table of the event data put in place of the loaded one.
inline void putTable(int t, const void* p, size_t n) {
    EM::s_evtmgr.table[t] = static_cast<const u8*>(p);
    EM::s_evtmgr.count[t] = s32(n);
}

class RoomProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool booted = false;
        if (booted) return;
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        SprAnim_Initialize();
        booted = true;
    }
    void SetUp() override {
        app_wk.gwork_top = app_wk.gwork_reset;
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        g_taskMCHG.Clear();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        EM::initialize();
        klvwk.frame_step = 32;
        pdsp_reset();
        // a new save's team
        EM::loadResData();
        EM::initTeamInfoFromData(&g_Savedata_Usr.team, EM::getInitTeam(0));
        EM::releaseResData();
    }
    void TearDown() override {
        if (ClubroomManager::getInstance() != nullptr) mpprg_clubroom(MAPPRG_CLEANUP);
        app_wk.flag = 0;
        g_taskMCHG.Clear();
        cur_mapl = 0;
    }
    // The program entered on `entry` at a place, up to its first frames.
    ClubroomManager* enter(int entry, int mapType) {
        cur_mapl = entry;
        EM::setStartMapType(mapType);
        EXPECT_EQ(ClubroomManager::getInstance(), nullptr) << "none before the program";
        mpprg_clubroom(MAPPRG_DATASET);
        ClubroomManager* m = ClubroomManager::getInstance();
        EXPECT_NE(m, nullptr) << "from step 0";
        if (void (*load)() = app_wk.loader_a) {
            app_wk.loader_a = nullptr;
            load();
        }
        mpprg_clubroom(MAPPRG_TOPLOOP);
        for (int f = 0; f < 3; f++) {
            mpprg_clubroom(MAPPRG_EXEC);
            mpprg_clubroom(MAPPRG_DRAW);
        }
        EXPECT_EQ(ClubroomManager::getInstance(), m) << "to step 6";
        return m;
    }
    void leave() {
        mpprg_clubroom(MAPPRG_CLEANUP);
        EXPECT_EQ(ClubroomManager::getInstance(), nullptr) << "none after step 6";
        // what the program change clears
        RESObjRelease();
        pwk_clr();
        panm_clr();
        pdsp_clr();
        pdsp_reset();
    }
};

}  // namespace clubroomtest
