// The game set's greetings online on the sample disc: the loader finds the greeting animations, the
// balloon page and the layout of every player count, and the balloons are drawn for a person to look
// at (build/shots/gameset_greetings.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/task.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "match/gui.h"
#include "match/gui_gameset.h"
#include "ui/tests/shape_testing.h"
#include "match/match_gui.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "scene/tests/cut_frame.h"
#include "ui/SprAnim.h"
#include "wifi/wifi.h"
#include "platform/testing/test_tree.h"

namespace {

using namespace GAMESET;

constexpr u32 APPF_NO_EMBLEM_LOAD = 0x10000000;
constexpr s16 OT_GREETING = 0x1013;

class GuiGreetingShot : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!disctest::startFiles(TPAGE_NUM, 0x400000)) return;
        wiiInitMutex();
        disctest::loadMessages();
        u8* tl = static_cast<u8*>(DCLoad(40105, -1));
        TEXListSet(tl, 0x100000);
        SprAnim_Initialize();
        MCHGInit();
        match_gui_init();
    }
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(std::string(GAME_BINARY_DIR) + "/disc/UI.BIN")) << "sample disc not built";
        wifi_standin_reset();
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
        app_wk.flag |= APPF_NO_EMBLEM_LOAD;
        app_wk.wifi_flag = 0x3;  // online mode, online match
        wiiSetWideMode(1);
        klvwk.wide = 1;
        klvwk.frame_step = 32;
    }
    void TearDown() override {
        for (int k = 0; k < 200 && !klvIsFinishedThread(&app_wk.mchg_thread); k++) OSSleepMicroseconds(1000);
        app_wk.wifi_flag = 0;
        app_wk.flag &= ~APPF_NO_EMBLEM_LOAD;
        wifi_standin_reset();
        for (int n = 0; n < 4; n++) klvwk.pad[n].pressed = 0;
    }
    static TASK_STEP top() { return mTask.IsEmpty() ? nullptr : mTask.entries[mTask.top].step; }
    static void frame() {
        match_gui_gameset_exec();
        klvResetOT();
    }
};

TEST_F(GuiGreetingShot, TheDiscsGreetingsLoadAndShow) {
    match_gui_texload();
    ASSERT_NE(mpGUI_GameSet_Work, nullptr);
    WORK& w = *mpGUI_GameSet_Work;
    // this console: controllers 0 and 1 on side 0; the partner: slots 0, 2 and 3 on side 1
    GUI_WORK& g = GUI::g_Work;
    g.humanCount[0] = 2, g.listCount[0] = 2, g.listUser[0][0] = 0, g.listUser[0][1] = 1;
    WIFI_STANDIN& s = wifi_standin();
    s.match_side = 0;
    s.opponent_usernum = 0xD;
    // the host's time-out: a minute
    static std::vector<u8> params(0x2000);
    put_be32(&params[0x1dd0], 60);  // the word at byte 0x1dd0, in seconds
    const u8* savedParams = app_wk.game_param;
    const s32 savedNum = app_wk.game_param_num;
    app_wk.game_param = params.data(), app_wk.game_param_num = s32(params.size() / 4);
    // long names, as a nickname can be, to look at on both shapes
    std::snprintf(match_setting.team[0].team_name, sizeof match_setting.team[0].team_name, "%s", "WWWWWWWWWWWWWWWWWWWWWWWW");
    std::snprintf(match_setting.team[1].team_name, sizeof match_setting.team[1].team_name, "%s",
                  "\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76");
    match_gui_gameset_start(2, 1);
    for (int k = 0; k < 400 && (top() == LoadEmblem || top() == In); k++) frame(), OSSleepMicroseconds(500);
    ASSERT_EQ(top(), Loop);
    ASSERT_NE(w.greetingLayout, nullptr);
    ASSERT_GE(w.balloonPage, 0);
    EXPECT_EQ(TEX_getFileLabel(w.balloonPage), 30867);
    EXPECT_EQ(w.greetingPlayer->SSA_getTexturePage(0), w.balloonPage) << "set 1974 names the balloon page";
    // every player count has its places, inside the 4:3 part of the picture
    for (int side = 0; side < 2; side++)
        for (int n = 1; n <= 4; n++)
            for (int k = 0; k < n; k++) {
                const STRUC_LAYOUT& at = w.greetingLayout[greeting_row(side, n) + k];
                EXPECT_GE(at.x, 106) << side << " " << n << " " << k;
                EXPECT_LE(at.x + w.greetingLayout[side == 0 ? 20 : 24].dw, 745) << side << " " << n << " " << k;
            }
    // greetings: own controllers 0 (kind 1) and 1 (kind 3), the partner's slots 0 and 3 (kinds 2, 4)
    klvwk.pad[0].pressed = 0x800;
    klvwk.pad[1].pressed = 0x100;
    s.opponent_greeting[0] = 2;
    s.opponent_greeting[2] = 4;
    frame();
    klvwk.pad[0].pressed = klvwk.pad[1].pressed = 0;
    for (int k = 0; k < 30 && !(w.items[0][0].holding && w.items[1][1].holding); k++) frame();
    ASSERT_TRUE(w.items[0][0].holding && w.items[0][1].holding);
    ASSERT_TRUE(w.items[1][0].holding && w.items[1][1].holding);
    // one drawn frame: three balloon pieces per greeting held
    match_gui_gameset_exec();
    int pieces = 0;
    for (OT_TAG* t : disctest::packets(OT_GREETING)) pieces += klvPtr<ENTRY_INFO>(t->payload)->count;
    EXPECT_GE(pieces, 4 * 3);
    disctest::shot("gameset_greetings.png");
    // each greeting's text moves with its balloon: on 4:3 both stand 106 pixels left of their 16:9
    // places
    const auto draw = [] {
        klvResetOT();
        match_gui_gameset_exec();
    };
    const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    shapetest::expectPiecesMoveOnce(narrow, wide, OT_GREETING, OT_GREETING + 1, 4 * 3);
    shapetest::expectTextsMoveOnce(narrow, wide, OT_GREETING, OT_GREETING + 1, 4);
    for (const int w : {1, 0}) {
        wiiSetWideMode(w);
        draw();
        disctest::shot(w ? "gameset_long_names_16x9.png" : "gameset_long_names_4x3.png");
    }
    wiiSetWideMode(1);
    klvResetOT();
    // the board with its greetings on a 4:3 screen: nothing cut by the picture's edges
    fronttest::expectNothingCutDrawnAt43("gameset_greetings", [] { match_gui_gameset_exec(); });
    s.is_match_start = true;
    for (int k = 0; k < 200 && top() != nullptr; k++) frame();
    match_gui_term(false);
    app_wk.game_param = savedParams, app_wk.game_param_num = savedNum;
}

}  // namespace
