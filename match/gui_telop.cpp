// Telops: one caption at a time; a new request drops the running one at once. In a match the
// caption texture (page 22) is loaded for each telop on the club-room loading thread; in training
// it stays loaded.
#include "match/gui_telop.h"

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/task.h"
#include "clubroom/clubroom.h"
#include "match/gui.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"

namespace TELOP {

CSprAnim mSs3;
cTASK* mpTask;
CPhaseCallback gSScb_Phase;
s32 mFileIndex;
s8 mTRAININGf;

namespace {

constexpr int SET_MATCH = 1343, FILE_MATCH_SLOT1 = 33534;
constexpr int TEX_CAPTION = 30091, PAGE_CAPTION = 22;
constexpr s16 LAYER = 0x1010;
constexpr int PROGRAM_MATCH = 3;

bool running() { return mpTask != nullptr && !mpTask->IsEmpty() && gSScb_Phase.slot != SLOT_IDLE; }

// The in-match team-setting screen loads while the caption plays when a tactics screen follows.
void Play_SettingRes() {
    if (cur_maph != PROGRAM_MATCH) return;
    const MATCH_MGR& m = match_mgr;
    if (!m.tactics_req[0] && !m.tactics_req[1] && m.state != MM_STATE_INTERVAL) return;
    match_gui_settingres_load();
}

}  // namespace

CPhaseCallback::~CPhaseCallback() {}

int CPhaseCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    if (prim == nullptr || ud == nullptr) return 1;
    return ud->lRect[0] == id ? 0 : 1;
}

void LoadPlayer() {
    mSs3.SSA_alloc(2);
    mTRAININGf = 0;
    mFileIndex = SET_MATCH;
    SSALoadSet2(&mSs3, 0, SET_MATCH);
    SSALoadSub(&mSs3, 1, FILE_MATCH_SLOT1);
    gSScb_Phase.slot = SLOT_IDLE;
}

void Task_LoadRes(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        NSClubroomMenu::ChildMenu_TexSyncLoadEntry(TEX_CAPTION, PAGE_CAPTION);
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    } else if (phase == TASK_PHASE_EXEC) {
        if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) mpTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        SSASetTPage(&mSs3, mFileIndex);
    }
}

void Task_PlaySsa(int phase, void*) {
    const int slot = gSScb_Phase.slot;
    if (phase == TASK_PHASE_START) {
        Play_SettingRes();
        mSs3.PlaySsa(slot, LAYER, 0, 0, SSA_WIDE, &gSScb_Phase);
    } else if (phase == TASK_PHASE_EXEC) {
        if (mSs3.SlotEnded(slot)) mpTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        mSs3.EndSsa(slot);
        TEXFree(PAGE_CAPTION);
    }
}

}  // namespace TELOP

namespace TELOP {
// The pause menu stops the phase caption that plays.
void StopPhase() {
    if (gSScb_Phase.slot != SLOT_IDLE) mSs3.EndSsa(gSScb_Phase.slot);
    gSScb_Phase.slot = SLOT_IDLE;
}
}  // namespace TELOP

void match_gui_telop_phase_start(int id) {
    using namespace TELOP;
    if (mpTask == nullptr) return;
    // The dropped caption's slot stops with it, so that its untagged parts go too; its page stays.
    if (gSScb_Phase.slot != SLOT_IDLE) mSs3.EndSsa(gSScb_Phase.slot);
    gSScb_Phase.id = s16(id);
    mpTask->Clear();
    mpTask->Push(Task_PlaySsa, nullptr);
    if (!mTRAININGf) mpTask->Push(Task_LoadRes, nullptr);
    gSScb_Phase.slot = s16(id < FIRST_SLOT1_ID ? 0 : 1);
}

int match_gui_telop_exec() {
    using namespace TELOP;
    if (!running()) return 0;
    mpTask->Update();
    mSs3.Exec(GUI_FRAME_STEP, 0);
    mSs3.Draw();
    return 1;
}

bool match_gui_telop_is_exec() { return TELOP::running(); }
