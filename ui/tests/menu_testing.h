// A 2D library with every texture page of the game, the sample disc's resident menu data (font,
// messages, page 7 with the popup's cuts and layout, page 11 of the help bar), a work pool and, for
// the suites that ask, the sound archive, for the menu kit's tests; pads scripted per frame for
// user 0, and pictures written into the build tree for a person to look at.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/sound.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/host/present.h"
#include "ui/SprAnim.h"
#include "platform/testing/test_tree.h"

namespace menutest {

class MenuKitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool once = false;
        if (once) return;
        // the menu background takes pages from 158 up
        if (!disctest::startFiles(TPAGE_NUM, 0x200000)) return;
        once = true;
        disctest::loadMessages();
        TEXLoad(30012, 7);
        TEXLoad(30110, 11);  // the help bar's page
        TEXLoad(30104, 9);   // the info bar's
        app_wk.tcut_res_num[1] = TCLoad(30008, &app_wk.tcut_res[1], nullptr);
        app_wk.tcut_res_num[2] = TCLoad(30011, &app_wk.tcut_res[2], nullptr);
        app_wk.lo_res = LOLoad(30013);
        u8* tl = static_cast<u8*>(DCLoad(40105, -1));
        TEXListSet(tl, 0x100000);
        SprAnim_Initialize();
        app_wk.gwork_reset = app_wk.gwork_top;
    }
    // The sound labels and the archive, as the boot sets them, so a menu's sounds are heard; for
    // the suites that listen (call from SetUpTestSuite, after the kit's own).
    static void startSound() {
        static bool once = false;
        if (once || !disctest::discBuilt()) return;
        once = true;
        app_wk.gwork_top = app_wk.gwork_reset;
        u32 size = 0;
        u8* st = static_cast<u8*>(DCLoad(40103, -1, &size));
        MasterContainerSet(40103, st, size);
        if (!(klvwk.flag & KLV_FLAG_SND_INIT)) SNDInit();
        app_wk.gwork_reset = app_wk.gwork_top;
    }
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(disc() + "/UI.BIN")) << "sample disc not built";
        app_wk.gwork_top = app_wk.gwork_reset;
        klvResetOT();
        klvSetSprtMend();
        wiiSetWideMode(1);
        klvwk.frame_step = 32;
        klvwk.frame_step_f = 32.0f;
        klvwk.frames_f = 1.0f;
        klvwk.pause_a = 0;
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
        press(0);
    }
    void TearDown() override { press(0); }
    static std::string disc() { return std::string(GAME_BINARY_DIR) + "/disc"; }
    // User 0's pad this frame: `fresh` newly pressed, `repeat` only repeating.
    static void press(u32 fresh, u32 repeat = 0) {
        KLV_PAD& p = klvwk.pad[0];
        p.kind = PAD_KIND_WII;
        p.pressed = fresh;
        p.held = fresh | repeat;
        p.repeat = fresh | repeat;
        p.stick_pressed = p.stick_held = p.stick_repeat = 0;
    }
    static std::vector<OT_TAG*> packets(int layer) { return disctest::packets(layer); }
    // Renders the queued frame into build/shots/NAME.
    static std::string shot(const std::string& name) {
        return disctest::shot(name);
    }
    // A flat backdrop with a few stripes, so the dimming and the window's translucency show.
    static void backdrop() {
        for (int i = 0; i < 8; i++) {
            PRIM_SPR p{};
            p.tex = -1;
            p.layer = 16;
            p.attr = 0x2000;
            p.col = (i & 1) ? 0x80306040u : 0x80604030u;
            p.pos[0][0] = s16(i * 107);
            p.pos[1][0] = 107;
            p.pos[1][1] = 480;
            klvSetSprt(&p);
        }
    }
};

}  // namespace menutest
