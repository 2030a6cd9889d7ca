// Mini-game program: mode select, team select, character select and game select one after
// another in front of the training mini-games, each sub-menu started above the result step that
// reads its code and chooses the next. The club room's special training and the caravan come in
// on character select.
#include "scene/Minigame.h"

#include "app/mchg.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "menu/MenuMgCharacterSelect.h"
#include "menu/MenuMgGameSelect.h"
#include "menu/MenuMgModeSelect.h"
#include "menu/MenuTeamSelectQX.h"
#include "scene/mapsys.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWaza.h"
#include "ui/InfoBar.h"
#include "ui/MenuBG.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

// Steps a stack of menu tasks in the shared work. A result step is pushed first and its sub-menu
// started on top, so the step runs once the sub-menu has gone, pops itself and turns cResult into
// the next sub-menu or a map change. A negative code goes back along the chain, zero or more goes
// forward. The data-set step must come first, as it makes the work and names the loader; the top
// loop then picks the entry menu from cur_mapl, and clean-up drops the work. Sub-menus report
// through cResult and learn from bRecover whether they are being resumed.
_stMenuWork* gpMinigame_Work;
u8 g_MinigameLibBytes[3];

namespace {
// Kept outside the work, so the last code can still be read after clean-up.
signed char minigame_result;
}

// The result steps read cResult, Minigame_GetResult reads the copy; with no work, just the copy is
// set.
void Minigame_SetResult(signed char code) {
    minigame_result = code;
    if (gpMinigame_Work != nullptr) gpMinigame_Work->cResult = code;
}

// One read per start: a second call gives 0 until start() writes the flag again, so keep the
// value.
int Minigame_IsRecover() {
    if (gpMinigame_Work == nullptr) return 0;
    const int r = gpMinigame_Work->bRecover;
    gpMinigame_Work->bRecover = 0;
    return r;
}

signed char Minigame_GetResult() { return minigame_result; }

namespace MINIGAME {

namespace {

constexpr u32 kLibFlag = 0x10000000u;
constexpr u32 kPoolExtension = 0x400000;
constexpr int kModeCaravan = 7;

_stMenuWork* work() { return gpMinigame_Work; }

// The result step, the sub-menu and its load: the load runs first, the result step reads the code
// the sub-menu leaves.
void start(TASK_STEP result, void (*taskStart)(_stMenuWork*), u8 recover) {
    _stMenuWork* w = work();
    cTASK* data = w->pTaskData;
    // A finished load step still on top is taken off before the new load goes on; top < capacity
    // keeps the read inside entries.
    if (data->top < data->capacity && data->entries[data->top].step == _task_WaitResLoadDat && (w->nFlags & MENUWORK_LOADED))
        data->Pop(false);
    // Set before taskStart, so the sub-menu can ask for it as soon as it starts.
    w->bRecover = recover;
    w->pTaskExec->Push(result, w);
    taskStart(w);
    w->taskStart_Load(false, true, true);
}

void lib_bytes() {
    for (u8& b : g_MinigameLibBytes) b = 64;
}

// In these helpers recover is 1 when the player comes back to a menu from a later one and 0 on the
// way forward; game select is always started with 0.
void start_mode_select(u8 recover) { start(task_ResultModeSelect, g_SubMenu.mode_select, recover); }
void start_team_select(u8 recover) { start(task_ResultTeamSelect, g_SubMenu.team_select, recover); }
void start_character_select(u8 recover) {
    lib_bytes();
    start(task_ResultCharacterSelect, g_SubMenu.character_select, recover);
}
void start_game_select(u8 recover) { start(task_ResultGameSelect, g_SubMenu.game_select, recover); }

bool take_result(int phase, void* p, s8* code) {
    if (phase != TASK_PHASE_EXEC) return false;
    _stMenuWork* w = static_cast<_stMenuWork*>(p);
    // Popped before the caller pushes anything, otherwise the pop would take off the next menu.
    w->pTaskExec->Pop(false);
    *code = w->cResult;
    return true;
}

bool from_tokkun() { return MenuWork_IsFromRoomTokkun() != 0; }
bool caravan() { return match_setting.game_mode == kModeCaravan; }

}  // namespace

// Empty until the data-set step, which fills it if mode_select is null; a table put in earlier
// stays.
SUBMENU g_SubMenu;

void ResetSubMenus() {
    g_SubMenu = SUBMENU{MenuMgModeSelect_TaskStart, MenuTeamSelectQX_TaskStart, MenuMgCharacterSelect_TaskStart,
                        MenuMgGameSelect_TaskStart};
}

// Each part set up here also has its Exec, Draw and Term call in mpprg_minigame; a new one needs
// all three.
void thDataLoad() {
    klvMcbOpen(0x3F001A);
    MenuBG_Init(1);
    HelpBar_Init();
    TitleBar_Init();
    InfoBar_Init();
    MenuCsrPointer_Init(false);
    klvMcbClose();
}

void mpTOPLOOP() {
    _stMenuWork* w = work();
    w->initialize();
    MenuBG_TopLoop();
    switch (cur_mapl) {
    case 12: {
        // Map 5 is where the mini-games are started, so coming from it resumes the menu, as do
        // 2/24 and 2/13; from map 4 the menu starts fresh.
        const bool back = last_maph == 5 || (last_maph == 2 && (last_mapl == 24 || last_mapl == 13));
        start_character_select(back ? 1 : 0);
        break;
    }
    case 13: start_game_select(0); break;
    default: start_mode_select(0); break;
    }
    w->pTaskExec->Push(MenuBG_Task_AppearOBI, w->pTaskExec);
    if (from_tokkun())
        SNDBgmPlayGameSettingBstTokkun();
    else
        SNDBgmPlayGameSetting();
    SNDLoadSEGrpMenu();
    app_wk.flag |= APPF_HOME_OK;
    NSClubroomMenu::ChildMenu_TexInit();
    InfoBar_setString(0, 0, 0);
}

void task_ResultModeSelect(int phase, void* p) {
    s8 code = 0;
    if (!take_result(phase, p, &code)) return;
    if (code < 0) {
        _stMenuWork* w = work();
        // Pushed under the band's exit, so the map changes after the band has gone.
        w->pTaskExec->Push(task_BackMainMenu, w);
        w->pTaskExec->Push(MenuBG_Task_DisappearOBI, w->pTaskExec);
        return;
    }
    start_team_select(0);
}

void task_ResultTeamSelect(int phase, void* p) {
    s8 code = 0;
    if (!take_result(phase, p, &code)) return;
    if (code < 0)
        start_mode_select(1);
    else
        start_character_select(0);
}

void task_ResultCharacterSelect(int phase, void* p) {
    s8 code = 0;
    if (!take_result(phase, p, &code)) return;
    if (code < 0) {
        // The caravan is tested first here and below, so it wins if both tests hold.
        if (caravan()) {
            MCHGSet(492, 1, 15);
        } else if (from_tokkun()) {
            ClubroomEventManager::setStartMapType(1);
            MCHGSet(4, ClubroomEventManager::getMapLabel(), 15);
        } else {
            start_team_select(1);
        }
        return;
    }
    // Caravan and special training skip game select, since their mini-game is already settled.
    if (caravan()) {
        MCHGSet(5, MenuCaravan_GetCaravanData()->minigame, 15);
    } else if (from_tokkun()) {
        ClubroomEventManager::resetEventParamAll();
        MCHGSet(5, NSClubroomMenu::BSTTrainingType(), 15);
    } else {
        start_game_select(0);
    }
}

void task_ResultGameSelect(int phase, void* p) {
    s8 code = 0;
    if (!take_result(phase, p, &code)) return;
    if (code < 0) {
        start_character_select(1);
        return;
    }
    // In MG mode the code is itself the game number; otherwise it just means "go on" and the first
    // game of the order is played.
    const int game = (match_setting.rule_flags & MS_RULE_MG_MODE) ? code : match_setting.minigame_order[0];
    g_Savedata_Usr.last_game = u8(game);
    // Numbers outside 1-8 become 0: 3 leads to 5/3, 9 to 5/0.
    MCHGSet(5, game >= 1 && game <= 8 ? game : 0, 15);
}

void task_BackMainMenu(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    // Taken off first, so the change is asked for once and not again next frame.
    work()->pTaskExec->Pop(false);
    MCHGSet(2, 7, 15);
}

}  // namespace MINIGAME

void mpprg_minigame(int step) {
    using namespace MINIGAME;
    switch (step) {
    case MAPPRG_DATASET:
        if (g_SubMenu.mode_select == nullptr) ResetSubMenus();
        klvwk.flag |= kLibFlag;
        gpMinigame_Work = static_cast<_stMenuWork*>(gwork_alloc(sizeof(_stMenuWork), 8));
        MenuMgModeSelect_Init();
        gworkEx_allocMem(kPoolExtension);
        gpMinigame_Work->create();
        app_wk.no_nowloading = 1;
        app_wk.loader_a = thDataLoad;
        break;
    case MAPPRG_TOPLOOP: mpTOPLOOP(); break;
    case MAPPRG_EXEC:
        // With a map change pending, the updates below stop while drawing goes on.
        if (app_wk.flag & APPF_MCHG) break;
        gpMinigame_Work->loop1Update();
        MenuBG_Exec();
        HelpBar_Exec();
        TitleBar_Exec();
        InfoBar_Exec();
        MenuCsrPointer_Exec();
        break;
    case MAPPRG_DRAW:
        gpMinigame_Work->loop3Update();
        MenuBG_Draw();
        HelpBar_Draw();
        TitleBar_Draw();
        InfoBar_Draw();
        MenuCsrPointer_Draw();
        break;
    case MAPPRG_CLEANUP:
        gpMinigame_Work->terminate();
        MenuBG_Term();
        HelpBar_Term();
        TitleBar_Term();
        InfoBar_Term();
        MenuCsrPointer_Term();
        MenuMgModeSelect_Term();
        relWazaStr();
        gworkEx_freeMem();
        klvwk.flag &= ~kLibFlag;
        NSClubroomMenu::ChildMenu_TexRel();
        // Last, because terminate() above still needs it; from here Minigame_SetResult and
        // Minigame_IsRecover take their null path.
        gpMinigame_Work = nullptr;
        break;
    default: break;
    }
}
