// The club room program on the sample disc, entered and left as the scheduler does: a test fixture
// over the resident data and a new save's team.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "ui/SprAnim.h"
#include "app/nc6uty.h"
#include "library/wii_pad.h"
#include "library/wii_thread.h"
#include "platform/os/os.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/disc_files.h"
#include "library/klv_retc.h"
#include "library/tests/lib_testing.h"
#include "platform/addr.h"
#include "platform/host/present.h"
#include "platform/testing/test_tree.h"
#include "ui/tests/shape_testing.h"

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
        // the text renderer's fonts and message tables that an earlier test loaded into the pool
        // went with it: loaded again in the pool taken afresh
        const u32 font = klvAddr(zen_font[0]);
        if (font >= app_wk.gwork_reset && font < app_wk.gwork_end) disctest::loadMessages();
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
        // the next test takes the pool again: what the room registered in it goes first
        cleanup_data();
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
        // what the program change clears: the data registered in the pool (the room's effect
        // project among it), then the characters, and the pool itself
        cleanup_data();
        pwk_clr();
        panm_clr();
        pdsp_clr();
        pdsp_reset();
        gwork_sp_init();
    }
};

// The room's picture as drawn now, written to shots/NAME under the build tree for a person to look at.
inline void roomShot(ClubroomManager* m, const char* name) {
    klvResetOT();
    m->draw();
    disctest::endSprites();
    int w = 0, h = 0;
    std::vector<u8> rgb = libtest::renderFrameRGB(w, h, true);
    const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
}

// The room's picture drawn again on 16:9 and on 4:3, without a step between.
inline void draw_both(ClubroomManager* m, shapetest::Frame& wide, shapetest::Frame& narrow) {
    const auto draw = [m] {
        klvResetOT();
        m->draw();
    };
    wide = shapetest::drawOn(true, draw);
    narrow = shapetest::drawOn(false, draw);
}

// On the screen drawn both ways every piece and text of the room's menu layers stands on 4:3 106
// pixels left of its 16:9 place: the layout moved once.
// Pictures of both shapes are kept as shots/team43_NAME_{wide,43}.png.
inline void expect_moved_once(ClubroomManager* m, const char* what, int pieces, int texts) {
    SCOPED_TRACE(what);
    shapetest::Frame wide, narrow;
    draw_both(m, wide, narrow);
    shapetest::expectPiecesMoveOnce(narrow, wide, 3800, 4200, pieces);
    shapetest::expectTextsMoveOnce(narrow, wide, 3800, 4200, texts);
    if (gametest::sanitized()) return;
    std::string name = std::string("team43_") + what;
    std::replace(name.begin(), name.end(), ' ', '_');
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
    for (int w : {1, 0}) {
        wiiSetWideMode(w);
        roomShot(m, (name + (w ? "_wide.png" : "_43.png")).c_str());
    }
    wiiSetWideMode(1);
}

// Every tutorial already seen: the room goes free as soon as it may.
inline void tutorials_seen() {
    for (int f : {3286, 3287, 3344, 3354}) Savedata_SetFlag(f, true);
    for (int f = 3288; f <= 3294; f++) Savedata_SetFlag(f, true);
    for (int f = 3338; f <= 3342; f++) Savedata_SetFlag(f, true);
}

// The room entered and run frame by frame with user 0's remote, every tutorial already seen.
class RoomFrames : public RoomProgram {
protected:
    void SetUp() override {
        RoomProgram::SetUp();
        klvwk.wide = 1;
        klvwk.frames_f = 2.0f;  // 30 frames per second
        app_wk.user_pad[0] = 0;
        extension_typ[0] = 0;
        tutorials_seen();
    }
    void TearDown() override {
        klvwk.pad[0] = {};
        extension_typ[0] = -1;
        app_wk.mchg_nest = 0;
        RoomProgram::TearDown();
    }
    ClubroomManager* m = nullptr;
    bool waitThreads = false;  // a screen's own loader thread runs
    void open(int mapType = 0) {
        m = enter(5, mapType);
        ASSERT_NE(m, nullptr);
    }
    // One frame with these pads newly pressed (and repeated) on user 0's remote.
    int frame(u32 pressed = 0) {
        klvwk.pad[0].kind = PAD_KIND_WII;
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = klvwk.pad[0].held = pressed;
        // the loader threads run while the frame waits, as in the game
        if (waitThreads || !NSClubroomMenu::ChildMenu_TexSyncIsLoaded() || !klvIsFinishedThread(&app_wk.mchg_thread))
            OSSleepMilliseconds(2);
        const int r = m->main();
        m->draw();
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = 0;
        app_wk.fade_mode = 0;  // no fade runs in these tests
        return r;
    }
    static u32 btn(int b) { return appButtonMask(b, wiiConGetExtension(0)); }
    // Frames until the mode is `mode` (at most `limit`): true when reached.
    bool until(int mode, int limit = 400, u32 pressed = 0) {
        for (int i = 0; i < limit; i++) {
            if (m->m_mode.lMode == mode && m->m_mode.lNextMode == -1) return true;
            frame(pressed);
        }
        return m->m_mode.lMode == mode;
    }
    // The room at rest, then the child menu of `mode` opened as its icon or object does.
    bool openChild(int mode) {
        open();
        if (m == nullptr || !until(2, 900)) return false;
        m->m_mode.lNextMode = 1, m->m_mode.lNextParam = mode;
        return until(mode, 900);
    }
    // The free room with its help bar at rest.
    void free_room() {
        ASSERT_TRUE(until(2));
        for (int i = 0; i < 60 && !HelpBar_IsDispLoop(); i++) frame();
        for (int i = 0; i < 8; i++) frame();
        ASSERT_TRUE(HelpBar_IsDispLoop());
    }
    // The modes the room passed through, one entry per change.
    std::vector<int> trace(int frames, u32 (*pad)(int frame, int mode) = nullptr) {
        std::vector<int> modes{m->m_mode.lMode};
        for (int i = 0; i < frames; i++) {
            frame(pad != nullptr ? pad(i, m->m_mode.lMode) : 0);
            if (m->m_mode.lMode != modes.back()) modes.push_back(m->m_mode.lMode);
        }
        return modes;
    }
    // Closes the open pop-up on its choice under the cursor (or cancels it).
    int answer(int (ClubroomMenu::*fn)(int), bool cancel = false) {
        int r = 0;
        for (int i = 0; i < 200 && r == 0; i++) {
            const bool ready = m->m_menu.popup() != nullptr && m->m_menu.popup()->sPhase == cPopup::PHASE_OPEN;
            klvwk.pad[0].pressed = ready ? btn(cancel ? BTN_CANCEL : BTN_OK) : 0;
            r = (m->m_menu.*fn)(i);
        }
        klvwk.pad[0].pressed = 0;
        return r;
    }
};

}  // namespace clubroomtest
