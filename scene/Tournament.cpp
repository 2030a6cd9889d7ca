// Tournament program: the entry screen and the bracket, both created on the loader thread; the
// holder remembers which one runs.
#include <new>

#include "app/mchg.h"
#include "app/sound.h"
#include "app/nc6uty.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "menu/ModeMenus.h"
#include "menu/MenuTournamentTable.h"
#include "scene/Tournament.h"
#include "scene/mapsys.h"
#include "ui/HelpBar.h"
#include "ui/MenuBG.h"
#include "ui/TitleBar.h"

namespace {

// Runs the tournament's entry menus and its bracket inside one program, so that going from one to
// the other needs no program change. The dataset step allocates the holder and gives thDataLoad to
// the loader, which creates both screens; top_loop then picks one from cur_mapl. In each exec step
// logic() drives the active screen and, once its tasks have run out, turns its nResult into a
// switch or a change of program. Drawing follows the same bTable flag. Both screens stay allocated
// across a switch until the cleanup step.
class CMapprgTournament {
public:
    MENU_TOURNAMENT::CMenuTournament* pEntry = nullptr;
    MENU_TOURNAMENTTABLE::CMenuTournamentTable* pTable = nullptr;
    bool bTable = false;  // the bracket is the active screen

    void OnDatset() {
        pEntry = new (std::nothrow) MENU_TOURNAMENT::CMenuTournament;
        pTable = new (std::nothrow) MENU_TOURNAMENTTABLE::CMenuTournamentTable;
        if (pEntry != nullptr) pEntry->OnDatset();
        if (pTable != nullptr) pTable->OnDatset();
    }
};

CMapprgTournament* g_pMapTemp;

// A component without a task counts as idle, like one whose task stack has run empty; logic()
// reads nResult only after this test passes.
bool idle(const KIT_UTILITY::CSSMenuComponent* m) { return m->pTask == nullptr || m->pTask->IsEmpty(); }

void thDataLoad() {
    g_pMapTemp->OnDatset();
    klvMcbOpen(0x3F0027);
    MenuBG_Init(0);
    HelpBar_Init();
    TitleBar_Init();
    klvMcbClose();
}

void top_loop() {
    CMapprgTournament* h = g_pMapTemp;
    // Ids 19 and 20 open on the bracket and any other id on the entry menus, so the change to (2,
    // 18) asked for in logic() starts on the entry side.
    h->bTable = cur_mapl == 19 || cur_mapl == 20;
    if (h->bTable) {
        if (h->pTable != nullptr) h->pTable->OnTopLoop();
    } else if (h->pEntry != nullptr) {
        h->pEntry->OnTopLoop(true);
    }
    MenuBG_TopLoop();
    klvwk.cam_eye[0] = 5.0f;
    klvwk.cam_eye[1] = 0.0f;
    klvwk.cam_eye[2] = 1.75f;
    klvwk.cam_yaw = 3.14159265f;
    klvwk.cam_pitch = -0.1309f;
    klvwk.cam_dist = 35.0f;
    klvwk.cam_fov = 38;
    klvCamCalTrg();
    NSClubroomMenu::ChildMenu_TexInit();
}

void logic() {
    CMapprgTournament* h = g_pMapTemp;
    if (!h->bTable) {
        if (h->pEntry == nullptr) return;
        h->pEntry->OnLoop1();
        if (!idle(h->pEntry)) return;
        if (h->pEntry->nResult == 1) {
            MCHGSet(2, 7, 11);
        } else if (h->pTable != nullptr) {
            // The bracket's OnTopLoop is called here because top_loop ran it only if the program
            // began on the bracket. Without a bracket object the entry screen stays active.
            SNDBgmFadeOut(0, 60);
            h->pTable->OnTopLoop();
            h->bTable = true;
        }
        return;
    }
    if (h->pTable == nullptr || h->pTable->pMain == nullptr) return;
    h->pTable->OnLoop1();
    // The pending-change flag is tested again after the exec step's own test, to catch a change
    // asked for during OnLoop1 just above.
    if (appFadeIsBusy() || !idle(h->pTable->pMain) || (app_wk.flag & APPF_MCHG)) return;
    switch (h->pTable->nResult) {
    case 0:
        if (h->pEntry == nullptr) break;
        SNDBgmFadeOut(0, 60);
        // False marks a return from the bracket; the program's own start passes true.
        h->pEntry->OnTopLoop(false);
        h->bTable = false;
        break;
    case 1: MCHGSet(2, 18, 15); break;
    case 2: MCHGSet(2, 17, 15); break;
    case 3: MCHGSet(2, 7, 15); break;
    default: break;
    }
}

}  // namespace

MENU_TOURNAMENT::CMenuTournament* Tournament_GetEntry() { return g_pMapTemp != nullptr ? g_pMapTemp->pEntry : nullptr; }
MENU_TOURNAMENTTABLE::CMenuTournamentTable* Tournament_GetTable() {
    return g_pMapTemp != nullptr ? g_pMapTemp->pTable : nullptr;
}

void mpprg_tournament(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        g_pMapTemp = new (std::nothrow) CMapprgTournament;
        if (g_pMapTemp != nullptr) app_wk.loader_a = thDataLoad;
        break;
    case MAPPRG_TOPLOOP:
        if (g_pMapTemp != nullptr) top_loop();
        break;
    case MAPPRG_EXEC:
        if ((app_wk.flag & APPF_MCHG) || g_pMapTemp == nullptr) break;
        logic();
        MenuBG_Exec();
        TitleBar_Exec();
        HelpBar_Exec();
        break;
    case MAPPRG_DRAW:
        if ((app_wk.flag & APPF_MCHG) || g_pMapTemp == nullptr) break;
        if (g_pMapTemp->bTable) {
            if (g_pMapTemp->pTable != nullptr) g_pMapTemp->pTable->OnLoop3();
        } else if (g_pMapTemp->pEntry != nullptr) {
            g_pMapTemp->pEntry->OnLoop3();
        }
        MenuBG_Draw();
        TitleBar_Draw();
        HelpBar_Draw();
        break;
    case MAPPRG_CLEANUP:
        if (g_pMapTemp == nullptr) break;
        MenuBG_Term();
        TitleBar_Term();
        HelpBar_Term();
        if (g_pMapTemp->pEntry != nullptr) g_pMapTemp->pEntry->OnExit();
        if (g_pMapTemp->pTable != nullptr) g_pMapTemp->pTable->OnExit();
        // The screens go before the holder, which keeps the pointers to them; deleting a null one
        // does nothing.
        delete g_pMapTemp->pEntry;
        delete g_pMapTemp->pTable;
        NSClubroomMenu::ChildMenu_TexRel();
        delete g_pMapTemp;
        g_pMapTemp = nullptr;
        break;
    default: break;
    }
}
