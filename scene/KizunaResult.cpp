// Growth results program: the simple menu shape around the growth results screen.
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "match/MatchSetting.h"
#include "menu/ModeMenus.h"
#include "scene/mapsys.h"
#include "ui/HelpBar.h"
#include "ui/MenuBG.h"
#include "ui/TitleBar.h"

namespace {

// Runs the growth results screen as a program: the DATASET step builds the task stack and names
// the loader, TOPLOOP stacks the band, screen and result steps, and EXEC runs them until the
// result step requests the next map. The steps share one work struct through
// gpMapKizunaResult_Work, so DATASET has to come first. CLEANUP shuts the screen down and clears
// the pointer.
struct MAPKIZUNARESULT_WORK {
    cTASK task;
};
MAPKIZUNARESULT_WORK* gpMapKizunaResult_Work;

void threadLoadFunc() {
    TEXLoad_TeamSide2(0);
    klvMcbOpen(0x3F0022);
    MenuKizunaResult_Init();
    MenuBG_Init(0);
    HelpBar_Init();
    TitleBar_Init();
    klvMcbClose();
}

// work is the task stack, which lets the step pop itself before it asks for the map change. The
// bonus reset and the screen's finish are tied to the start and end phases instead.
void Result_KizunaResult(int phase, void* work) {
    cTASK* t = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) MatchSetting_ResetResultExpBonus();
    if (phase == TASK_PHASE_EXEC) {
        t->Pop(false);
        MCHGSet_KizunaResultEnd();
    }
    if (phase == TASK_PHASE_END) MenuKizunaResult_Finish();
}

void play_music() {
    switch (match_setting.game_mode) {
    case 6: SNDBgmPlayKizunaResultBstTokkun(); break;  // club-room special training
    case 7: SNDBgmPlayKizunaResultBstSyugyo(); break;  // training journey
    default: SNDBgmPlayGameSetting(); break;
    }
}

}  // namespace

void mpprg_kizuna_result(int step) {
    MAPKIZUNARESULT_WORK* w = gpMapKizunaResult_Work;
    switch (step) {
    case MAPPRG_DATASET:
        // The local is set along with the global, as it was read before this allocation.
        w = gpMapKizunaResult_Work = static_cast<MAPKIZUNARESULT_WORK*>(gwork_alloc(sizeof *w, 4));
        *w = MAPKIZUNARESULT_WORK{};
        w->task.Create(8);
        SNDLoadSEGrpResult();
        SNDLoadSEGrpMenu();
        app_wk.loader_a = threadLoadFunc;
        break;
    case MAPPRG_TOPLOOP:
        w->task.Clear();
        MenuBG_TopLoop();
        // Pushed in reverse of running order: the band appears, the screen runs, the band leaves,
        // and the result step comes last.
        w->task.Push(Result_KizunaResult, &w->task);
        w->task.Push(MenuBG_Task_DisappearOBI, &w->task);
        w->task.Push(MenuKizunaResult_MainTask, &w->task);
        w->task.Push(MenuBG_Task_AppearOBI, &w->task);
        NSClubroomMenu::ChildMenu_TexInit();
        play_music();
        app_wk.flag |= APPF_HOME_OK;
        g_Savedata_Usr.flag = g_Savedata_Usr.flag | 0x1u;
        break;
    case MAPPRG_EXEC:
        if (app_wk.flag & APPF_MCHG) break;
        w->task.Update();
        MenuKizunaResult_Exec();
        MenuBG_Exec();
        HelpBar_Exec();
        TitleBar_Exec();
        break;
    case MAPPRG_DRAW:
        MenuKizunaResult_Draw();
        MenuBG_Draw();
        HelpBar_Draw();
        TitleBar_Draw();
        break;
    case MAPPRG_CLEANUP:
        MenuKizunaResult_Term();
        MenuBG_Term();
        HelpBar_Term();
        TitleBar_Term();
        NSClubroomMenu::ChildMenu_TexRel();
        // The task sits inside pool memory and is not deleted, so its entries are freed by hand
        // while w still leads to them.
        MEMFree(w->task.entries);
        gpMapKizunaResult_Work = nullptr;  // the work goes with the pool
        break;
    default: break;
    }
}
