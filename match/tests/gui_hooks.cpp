// What training and the shoot-out take of the match GUI, on the sample disc: the tables they may
// ask for, the caption player set up for training and its release, the shoot-out's side codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/task.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "match/gui.h"
#include "match/tests/gui_testing.h"
#include "match/gui_hooks.h"
#include "match/gui_telop.h"
#include "tools/lib/tex_format.h"
#include "ui/SprAnim.h"

namespace {

using GuiHooks = guitest::DiscGuiTest;

TEST_F(GuiHooks, TrainingAsksForTablesByNumber) {
    const GUI_WORK& w = GUI::g_Work;
    EXPECT_EQ(get_onm_tcut(0), w.cutParts);
    EXPECT_EQ(get_onm_tcut(1), w.cutButtons);
    EXPECT_EQ(get_onm_tcut(2), nullptr);
    EXPECT_EQ(get_onm_tcut(-1), nullptr);
    EXPECT_EQ(get_onm_lot(0), w.layout);
    EXPECT_EQ(get_onm_lot(1), nullptr);
    EXPECT_EQ(truiGetFaseTcut(), &w.cutFace[2]);
}

// The training captions: pages 22-25, set 1345 with file 33536, an idle player; the release keeps
// page 22, so that the next set-up does not load it again.
TEST_F(GuiHooks, TrainingCaptionsKeepTheirPageAcrossAnUnload) {
    using namespace TELOP;
    truiTelopLoad();
    const int labels[] = {30091, 30092, 30094, 30095};
    for (int i = 0; i < 4; i++) EXPECT_EQ(TEX_getFileLabel(22 + i), labels[i]) << "page " << 22 + i;
    EXPECT_EQ(mTRAININGf, 1);
    EXPECT_EQ(mFileIndex, 1345);
    EXPECT_EQ(gSScb_Phase.slot, SLOT_IDLE);
    ASSERT_NE(mpTask, nullptr);
    EXPECT_TRUE(mpTask->IsEmpty());
    EXPECT_EQ(mpTask->capacity, 4);
    EXPECT_EQ(mSs3.SSA_getTexturePage(0), 22) << "the set's first texture is the caption page";
    // a caption of slot 1 plays without a page load of its own
    match_gui_telop_phase_start(510);
    EXPECT_EQ(mpTask->top, mpTask->capacity - 1) << "no load step in training";
    EXPECT_EQ(match_gui_telop_exec(), 1);

    truiTelopUnload();
    EXPECT_EQ(mpTask, nullptr);
    EXPECT_EQ(match_gui_telop_exec(), 0);
    for (int p : {23, 24, 25}) EXPECT_EQ(TEX_getFileLabel(p), 0) << "page " << p;
    EXPECT_EQ(TEX_getFileLabel(22), 30091);
    // page 22 now holds a smaller picture under the same label: a reload would replace it
    static std::vector<u8> small = [] {
        texfmt::Image img;
        img.w = img.h = 16;
        img.argb.assign(16 * 16, 0xFFFFFFFF);
        std::string err;
        return texfmt::makeKvtx(img, texfmt::Kvtx::F4, &err);
    }();
    klvTexRelease(22);
    klvTexOpen(small.data(), 22);
    truiTelopLoad();
    int w = 0, h = 0;
    klvTexSize(22, &w, &h);
    EXPECT_EQ(w, 16) << "page 22 was found loaded";
    EXPECT_EQ(TEX_getFileLabel(25), 30095);
    truiTelopUnload();
}

// Every caption of a training game shows its words on a loaded page, also after the first caption's
// end has let page 22 go: the openings, the finishes and the miss.
TEST_F(GuiHooks, TrainingCaptionsAfterTheFirstStillShowTheirWords) {
    using namespace TELOP;
    truiTelopLoad();
    if (klvsys.ot_base == nullptr) {  // the drawing table, as the library's start makes it
        klvsys.pkt_base = static_cast<u8*>(klvMemGet(klv_pktbf_sz, 64, 0));
        klvsys.ot_base = static_cast<OT_LAYER*>(klvMemGet(KLV_OT_LAYERS * sizeof(OT_LAYER), 64, 0));
    }
    ASSERT_TRUE(klvsys.ot_base != nullptr && klvsys.pkt_base != nullptr);
    klvResetOT();
    for (int id : {120, 130, 560, 100, 110}) {
        SCOPED_TRACE(testing::Message() << "caption " << id);
        match_gui_telop_phase_start(id);
        for (int f = 0; f < 20; f++) ASSERT_EQ(match_gui_telop_exec(), 1);
        klvResetOT();
        ASSERT_EQ(match_gui_telop_exec(), 1);
        int drawn = 0;
        for (u32 a = klvsys.ot[0x1010].first; a; a = klvPtr<OT_TAG>(a)->next) {
            const ENTRY_INFO* i = klvPtr<ENTRY_INFO>(klvPtr<OT_TAG>(a)->payload);
            EXPECT_NE(TEX_getFileLabel(i->tex), 0) << "page " << i->tex << " is not loaded";
            drawn += i->count;
        }
        EXPECT_EQ(drawn, 2) << "the band and the caption";
        while (match_gui_telop_exec() != 0) {
        }
    }
    klvResetOT();
    truiTelopUnload();
}

// The shoot-out gives each controller's side code in the first value of its row and restarts the GUI.
TEST_F(GuiHooks, TheShootOutWritesTheSideCodesAndStartsTheGui) {
    match_gui_texload();
    int rows[4][3] = {{1, 9, 9}, {0, 9, 9}, {2, 9, 9}, {6, 9, 9}};
    pk_make_marker_prm(rows);
    const GUI_WORK& w = GUI::g_Work;
    EXPECT_EQ(w.sideCode[0], 1);
    EXPECT_EQ(w.sideCode[3], 6);
    EXPECT_EQ(w.firstUser, 0);
    EXPECT_EQ(w.humanCount[0], 1);
    EXPECT_EQ(w.humanCount[1], 1);
    EXPECT_EQ(w.listCount[1], 2) << "the coach of side 1 is listed";
    match_gui_term(false);
}

}  // namespace
