// The member-change announcement on the sample disc's GUI data, drawn for a person to look at
// (build/shots/memberchange_*.png): a side of three changes and a side of one, after every strip
// has come in.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_memberchange.h"
#include "match/tests/gui_testing.h"
#include "platform/addr.h"
#include "platform/host/present.h"
#include "ui/SprAnim.h"

namespace {

// Faces are reused cyclically, so serials stay within the eight loaded pages, 82 to 89.
constexpr int kFaces = 8;

class GuiMemberChangeShot : public guitest::DiscGuiTest {
protected:
    // Runs once for the whole suite. When the disc GUI doesn't start, it returns before any face
    // is requested.
    static void SetUpTestSuite() {
        if (!guitest::startDiscGui()) return;
        for (int i = 0; i < kFaces; i++) TEXLoad(36001 + i, 82 + i);
    }
    void SetUp() override {
        DiscGuiTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked for here.
        if (HasFatalFailure()) return;
        // side s: starters 100 + 11 s + i, bench 200 + 10 s + k; faces on pages 82 and up
        for (int s = 0; s < 2; s++) {
            defs[s].assign(SIDE_MEMBERS, PLAYER_DEF{});
            for (int i = 0; i < SIDE_MEMBERS; i++) {
                PLAYER_DEF& d = defs[s][size_t(i)];
                // The test's ids come from this formula: side 1 with i = 9 gives 120 (111 + 9),
                // and with i = 14 gives 213 (210 + 3).
                d.ply_id = i < 11 ? 100 + 11 * s + i : 200 + 10 * s + (i - 11);
                d.number = kNumbers[(i + 3 * s) % 8];
                d.serial = 82 + (i + s) % kFaces;
            }
            saved[s] = app_wk.plydef_list[s];
            // The game gets a raw pointer into the vector, so defs must not be resized until
            // TearDown puts the old pointer back.
            app_wk.plydef_list[s] = reinterpret_cast<u8*>(defs[s].data());
        }
    }
    void TearDown() override {
        for (int s = 0; s < 2; s++) app_wk.plydef_list[s] = saved[s];
    }
    static std::string shot(const std::string& name) {
        return disctest::shot(name);
    }
    // Queues eight upright bands in alternating colours. Each starts where the previous one ends,
    // so together they span 0 to 856.
    static void backdrop() {
        for (int i = 0; i < 8; i++) {
            PRIM_SPR p{};
            p.tex = -1;
            p.layer = 16;
            p.attr = 0x2000;
            p.col = (i & 1) ? 0x80306040u : 0x80406838u;
            p.pos[0][0] = s16(i * 107);
            p.pos[1][0] = 107;
            p.pos[1][1] = 480;
            klvSetSprt(&p);
        }
    }
    static constexpr int kNumbers[8] = {5, 22, 78, 98, 10, 7, 30, 96};
    std::vector<PLAYER_DEF> defs[2];
    u8* saved[2] = {};
};

TEST_F(GuiMemberChangeShot, ThreeChangesAndOneAllIn) {
    for (int wide : {1, 0}) {
        wiiSetWideMode(wide);
        klvwk.wide = u8(wide);
        klvwk.frame_step = 32;
        // Restored at the end of the pass, so the 4:3 pass starts from the same work memory top as
        // the wide one.
        const u32 top = app_wk.gwork_top;
        match_gui_memberchange_init(0x1004);
        // Pairs starters 101, 104 and 107 with bench players 200, 201 and 202.
        for (int k = 0; k < 3; k++) match_gui_memberchange_entry(0, 100 + 3 * k + 1, 200 + k);
        match_gui_memberchange_entry(1, 111 + 9, 210 + 3);
        match_gui_memberchange_start();
        // until the group's time has started: every strip has arrived
        int n = 0;
        // One frame step is 32, so this value means the group's timer has counted down exactly
        // once. The 300-frame cap turns a timer that never gets there into a failure instead of a
        // hang.
        while (n < 300 && MEMBERCHANGE_ANN::mpMemberAnnounce->timer != MEMBERCHANGE_ANN::GROUP_TIME - 32) {
            ASSERT_EQ(match_gui_memberchange_exec(), 1);
            // Drops what the frame queued, so nothing piles up while the strips move.
            klvResetOT();
            n++;
        }
        ASSERT_LT(n, 300);
        klvResetOT();
        backdrop();
        match_gui_memberchange_draw();
        shot(wide ? "memberchange_16x9.png" : "memberchange_4x3.png");
        klvResetOT();
        match_gui_memberchange_term();
        app_wk.gwork_top = top;
    }
}

}  // namespace
