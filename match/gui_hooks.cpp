// The training and shoot-out entry points into the match GUI: they only select and forward.
#include "match/gui_hooks.h"

#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "match/gui.h"
#include "match/gui_marker.h"
#include "match/gui_pause.h"
#include "match/gui_telop.h"

namespace {

// Hands out pointers into the tables of GUI::g_Work and passes shoot-out calls on to the GUI
// start, the marker drawing and the pause menu. The caption player is the one thing set up here:
// truiTelopLoad loads its pages and animations and allocates its task stack, and truiTelopUnload
// gives back that stack and some of the pages, so the two calls belong in pairs.
constexpr int WORK_TAG = 20;
constexpr int TASK_CAPACITY = 4;
constexpr int CUT_FACE = 2;
constexpr int SET_TRAINING = 1345, FILE_TRAINING_SLOT1 = 33536;
struct PAGE {
    int page, flab;
};
constexpr PAGE TRAINING_PAGES[] = {{22, 30091}, {23, 30092}, {24, 30094}, {25, 30095}};
constexpr int FREED_FIRST = 23, FREED_LAST = 25;
constexpr u32 PAUSE_B_MENU = 0x400;
constexpr u32 WIFI_PAUSE = 0x10;

}  // namespace

KLV_TEXCUT* truiGetFaseTcut() {
    KLV_TEXCUT* t = GUI::g_Work.cutFace;
    // The table is tested before the offset is added, so that a missing table comes back as null
    // and not as a small bad address.
    return t != nullptr ? &t[CUT_FACE] : nullptr;
}

KLV_TEXCUT* get_onm_tcut(int which) {
    switch (which) {
    case 0: return GUI::g_Work.cutParts;
    case 1: return GUI::g_Work.cutButtons;
    default: return nullptr;
    }
}

STRUC_LAYOUT* get_onm_lot(int which) { return which == 0 ? GUI::g_Work.layout : nullptr; }

void truiTelopLoad() {
    using namespace TELOP;
    for (const PAGE& p : TRAINING_PAGES) TEXLoad(p.flab, p.page);
    mSs3.SSA_alloc(2);
    mTRAININGf = 1;
    mFileIndex = SET_TRAINING;
    SSALoadSet2(&mSs3, 0, SET_TRAINING);
    SSALoadSub(&mSs3, 1, FILE_TRAINING_SLOT1);
    void* at = MEMAlloc(sizeof(cTASK), 4, MEMAREA_GWORK, WORK_TAG);
    if (at == nullptr) app_err_prt("truiTelopLoad: work pool full\n");
    // The memory is cleared first, then the object is built in it, and Create comes last with room
    // for four tasks.
    std::memset(at, 0, sizeof(cTASK));
    mpTask = new (at) cTASK;
    mpTask->Create(TASK_CAPACITY);
    gSScb_Phase.slot = SLOT_IDLE;
}

// The stack goes with its entries, so that a caption request after the unload finds none.
void truiTelopUnload() {
    using namespace TELOP;
    for (int p = FREED_FIRST; p <= FREED_LAST; p++) TEXFree(p);
    // A second unload stops here, since the pointer is cleared below.
    if (mpTask == nullptr) return;
    // The entries go first because their address is held in the task object.
    if (mpTask->entries != nullptr) MEMFree(mpTask->entries);
    mpTask->entries = nullptr;
    MEMFree(mpTask);
    mpTask = nullptr;
}

void pk_gui_init() { match_gui_texload(); }
void pk_gui_term() {}
void pk_gui_exec() {}

void pk_gui_draw() {
    if ((klvwk.pause_b & PAUSE_B_MENU) || (app_wk.wifi_flag & WIFI_PAUSE)) PAUSEMN::Exec();
}

void pk_make_marker_prm(int (*sides)[3]) {
    // Only the first value of each row is used. The codes are in place before match_gui_start
    // runs.
    for (int i = 0; i < 4; i++) GUI::g_Work.sideCode[i] = s8(sides[i][0]);
    match_gui_start();
}

void pk_disp_plyicon(_PWORK* player, int a, int b) {
    // Only the exact pair is skipped; -1 with another b is still drawn.
    if (a == -1 && b == 0) return;
    GUI_MARKER::DrawSub(a, b, 0, player);
}
