// Exhibition program: pairing, team select, team setting and match rules one after another, each
// sub-menu started above the result step that reads its code and chooses the next.
#include "scene/Exhibition.h"

#include <cstring>

#include "app/mchg.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "menu/MenuGameSetting.h"
#include "menu/MenuPairing.h"
#include "menu/MenuTeamSelectQX.h"
#include "menu/MenuTeamSetting.h"
#include "scene/mapsys.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWaza.h"
#include "ui/MenuBG.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

_stMenuWork* gpExhibition_Work;

void Exhibition_SetResult(signed char code) {
    if (gpExhibition_Work != nullptr) gpExhibition_Work->cResult = code;
}

int Exhibition_IsRecover() {
    if (gpExhibition_Work == nullptr) return 0;
    const int r = gpExhibition_Work->bRecover;
    gpExhibition_Work->bRecover = 0;
    return r;
}

namespace EXHIBITION {

namespace {

constexpr u32 kLibFlag = 0x10000000u;
constexpr u32 kPoolExtension = 0x400000;
constexpr u32 kCtranceKeep = 0xF30FFFFFu;
constexpr u32 kCtranceFusion = 0x03000000u;

enum { MODE_EXHIBITION = 1, MODE_TOURNAMENT = 2, MODE_CLUBROOM = 4, MODE_RALLY = 5, MODE_CARAVAN = 7 };

_stMenuWork* work() { return gpExhibition_Work; }

// The result step, the sub-menu and the load, so that the load runs first and the result step
// reads the code the sub-menu leaves. Bracketed, the sub-menu runs between a work-pool mark pushed
// before its load and popped before the result step: steps run last pushed first.
void start(TASK_STEP result, void (*taskStart)(_stMenuWork*), bool bracketed = false) {
    _stMenuWork* w = work();
    // A sub-menu that ended within its load's wait leaves that wait on the loading stack, where
    // the next sub-menu's steps would bury it for good; its load is done, so it goes now.
    cTASK* data = w->pTaskData;
    if (data->top < data->capacity && data->entries[data->top].step == _task_WaitResLoadDat && (w->nFlags & MENUWORK_LOADED))
        data->Pop(false);
    w->pTaskExec->Push(result, w);
    if (bracketed) w->taskStart_GworkPop();
    taskStart(w);
    w->taskStart_Load(false, true, true);
    if (bracketed) w->taskStart_GworkPush();
}

// The one-sided team setting runs inside a work-pool mark.
void start_team_setting() {
    _stMenuWork* w = work();
    if (w->nFlags & EXHIBITION_FLOW_TWO_SIDED) {
        start(task_ResultTeamSetting, g_SubMenu.team_setting_m);
        return;
    }
    start(task_ResultTeamSetting, g_SubMenu.team_setting_s, true);
}

void start_team_select(u8 recover) {
    work()->bRecover = recover;
    start(task_ResultTeamSelect, g_SubMenu.team_select);
}

void start_pairing(u8 recover) {
    work()->bRecover = recover;
    start(task_ResultPairing, g_SubMenu.pairing);
}

// Pops the result step and hands over its code: result steps act in phase 2 only.
bool take_result(int phase, void* p, s8* code) {
    if (phase != TASK_PHASE_EXEC) return false;
    _stMenuWork* w = static_cast<_stMenuWork*>(p);
    w->pTaskExec->Pop(false);
    *code = w->cResult;
    return true;
}

// The band leaves before the program change that the step below it makes.
void leave(TASK_STEP back) {
    _stMenuWork* w = work();
    w->pTaskExec->Push(back, w);
    w->pTaskExec->Push(MenuBG_Task_DisappearOBI, w->pTaskExec);
}

void setup_bst_strength() {
    int strength = 1;
    if (match_setting.game_mode == MODE_CLUBROOM) {
        if (Savedata_IsBSTGameMedal()) {
            const s8 medal = g_Savedata_Usr.bst_match.last.level;
            strength = medal == 2 ? 3 : medal == 1 ? 2 : 1;
        }
    } else {
        int stage = 0;
        NSClubroomMenu::RallyGetLevel(&stage, &strength);
    }
    MatchSetting_SetTeamID(1, match_setting.team[1].team_id);
    MatchSetting_EntryPlayerForMatch(1, match_setting.team[1].team_id, strength);
}

}  // namespace

SUBMENU g_SubMenu;

void ResetSubMenus() {
    g_SubMenu = SUBMENU{MenuPairing_TaskStart, MenuTeamSelectQX_TaskStart, MenuTeamSettingS_TaskStart,
                        MenuTeamSettingM_TaskStart, MenuGameSetting_TaskStart};
}

// Club-room and rally matches skip pairing and team select: the user's club plays the opponent
// the room chose.
void setup_bst() {
    // 1. controller 0 plays side 0, the others take no part
    MatchSetting_SetSide(0, 0);
    for (int i = 1; i < MS_CONTROLLERS; i++) MatchSetting_SetSide(i, 3);
    // 2. uniforms
    match_setting.team[0].uniform = u8(g_Savedata_Usr.team.head0 & 1);
    match_setting.team[1].uniform = 0;
    // 3. the user's club
    static SAVEDATA_RIM rim;
    Savedata_SetRoomToRIM(&rim);
    MatchSetting_SetTeamID(0, &rim);
    MatchSetting_EntryPlayerForMatch(0, &rim);
    // 4. a same club wears the other uniform
    MATCH_SETTING_TEAM* t = match_setting.team;
    if (MatchSetting_ChkSameTeam(t[0].team_id, t[1].team_id) && t[0].uniform == t[1].uniform)
        t[1].uniform = u8(1 - t[0].uniform);
    // 5. the opponent's strength
    const u8 uniform1 = t[1].uniform;
    setup_bst_strength();
    t[1].uniform = uniform1;
    // 6. the opponent's stadium
    MatchSetting_SetStadium(MatchSetting_GetTeamToStadium(t[1].team_id));
    // 7. rules from the user's match options
    const u16 opt = g_Savedata_Usr.option;
    match_setting.rule_flags = u16((match_setting.rule_flags & ~0x50) | (opt & 0x50));
    match_setting.mode_flag = s8((opt & 0x100) ? 1 : 0);
}

// Definitions carried over from an earlier match drop their transient bits and redo their fusion.
void reinit_ctrance() {
    const int mode = match_setting.game_mode;
    if (mode < 0 || mode > MODE_TOURNAMENT) return;
    for (int side = 0; side < 2; side++) {
        u8* list = app_wk.plydef_list[side];
        if (list == nullptr) continue;
        for (int i = 0; i < MS_PLAYERS; i++) {
            PLAYER_DEF* d = reinterpret_cast<PLAYER_DEF*>(list) + i;
            if (d->ply_id == 0) continue;
            d->flags = u32(d->flags) & kCtranceKeep;
            if (u32(d->flags) & kCtranceFusion) MatchSetting_SetupCorvalen(side, d);
        }
    }
}

void thDataLoad() {
    klvMcbOpen(0x3F0027);
    MenuBG_Init(0);
    HelpBar_Init();
    TitleBar_Init();
    MenuCsrPointer_Init(false);
    klvMcbClose();
    const int mode = match_setting.game_mode;
    if (mode == MODE_CLUBROOM || mode == MODE_RALLY) setup_bst();
}

void mpTOPLOOP() {
    _stMenuWork* w = work();
    w->initialize();
    MenuBG_TopLoop();
    switch (cur_mapl) {
    case 2:
    case 27:
        MatchSetting_InitPlayerParam(0, true);
        MatchSetting_InitPlayerParam(1, true);
        w->nFlags &= ~EXHIBITION_FLOW_TWO_SIDED;
        reinit_ctrance();
        w->bRecover = 0;
        start_team_setting();
        break;
    case 3:
        w->nFlags |= EXHIBITION_FLOW_TWO_SIDED;
        reinit_ctrance();
        w->bRecover = 0;
        start_team_setting();
        break;
    case 1: start_team_select(1); break;
    default: start_pairing(0); break;
    }
    w->pTaskExec->Push(MenuBG_Task_AppearOBI, w->pTaskExec);
    if (match_setting.game_mode == MODE_RALLY)
        SNDBgmPlayGameSettingRally();
    else if (match_setting.game_mode != MODE_TOURNAMENT)
        SNDBgmPlayGameSetting();
    SNDLoadSEGrpMenu();
    app_wk.flag |= APPF_HOME_OK;
    NSClubroomMenu::ChildMenu_TexInit();
}

void task_ResultPairing(int phase, void* p) {
    s8 code = 0;
    if (!take_result(phase, p, &code)) return;
    if (code < 0)
        leave(task_BackMainMenu);
    else
        start_team_select(0);
}

void task_ResultTeamSelect(int phase, void* p) {
    s8 code = 0;
    if (!take_result(phase, p, &code)) return;
    _stMenuWork* w = work();
    if (code < 0) {
        start_pairing(1);
        return;
    }
    if (code == EXHIBITION_TWO_SIDED)
        w->nFlags |= EXHIBITION_FLOW_TWO_SIDED;
    else
        w->nFlags &= ~EXHIBITION_FLOW_TWO_SIDED;
    w->bRecover = 0;
    start_team_setting();
}

void task_ResultTeamSetting(int phase, void* p) {
    s8 code = 0;
    if (!take_result(phase, p, &code)) return;
    const int mode = match_setting.game_mode;
    if (code < 0) {
        switch (mode) {
        case MODE_TOURNAMENT: leave(task_BackTournament); return;
        case 0:
        case MODE_EXHIBITION: start_team_select(1); return;
        case MODE_CARAVAN:
            MatchSetting_RestoreWazaSetting(0);
            MCHGSet(492, 1, 11);
            return;
        default: break;
        }
        MatchSetting_RestoreWazaSetting(0);
        if (mode == MODE_RALLY) {
            if (NSClubroomMenu::RallyCanInterrupt(0)) {
                NSClubroomMenu::RallyInterruptOn(0);
                ClubroomEventManager::setBstStartUpMode(BST_STARTUP(7));
            } else {
                NSClubroomMenu::RallyInterruptOff();
            }
        } else {
            ClubroomEventManager::setStartMapType(1);
        }
        MCHGSet(4, ClubroomEventManager::getMapLabel(), 11);
        return;
    }
    if (mode >= 0 && mode <= MODE_TOURNAMENT) {
        start(task_ResultGameSetting, g_SubMenu.game_setting);
        return;
    }
    u16& rules = match_setting.rule_flags;
    if (mode == MODE_CLUBROOM) {
        match_setting.half_length = 1;
        rules = u16((rules & ~0x3) | 0xC);
    } else if (mode == MODE_RALLY) {
        match_setting.half_length = 1;
        rules |= 0xF;
        if (NSClubroomMenu::RallyIsEasyMode())
            rules |= MS_RULE_CPU_WEAK;
        else
            rules &= u16(~MS_RULE_CPU_WEAK);
        int stage = 0, level = 0;
        NSClubroomMenu::RallyGetLevel(&stage, &level);
        match_setting.cpu_level = s8(level);
    } else if (mode == MODE_CARAVAN) {
        match_setting.half_length = 1;
        rules |= 0xF;
    }
    MCHGSet(2, 6, 15);
}

void task_ResultGameSetting(int phase, void* p) {
    s8 code = 0;
    if (!take_result(phase, p, &code)) return;
    if (code < 0) {
        work()->bRecover = 1;
        start_team_setting();
        return;
    }
    MCHGSet(2, 6, 15);
}

void task_BackMainMenu(int phase, void* p) {
    if (phase != TASK_PHASE_EXEC) return;
    work()->pTaskExec->Pop(false);
    (void)p;
    MCHGSet(2, 7, 15);
}

void task_BackTournament(int phase, void* p) {
    if (phase != TASK_PHASE_EXEC) return;
    work()->pTaskExec->Pop(false);
    (void)p;
    MCHGSet(2, match_setting.tournament.flag != 0 ? 20 : 19, 7);
}

}  // namespace EXHIBITION

void mpprg_exhibition(int step) {
    using namespace EXHIBITION;
    switch (step) {
    case MAPPRG_DATASET: {
        if (g_SubMenu.pairing == nullptr) ResetSubMenus();
        klvwk.flag |= kLibFlag;
        gpExhibition_Work = static_cast<_stMenuWork*>(gwork_alloc(sizeof(_stMenuWork), 8));
        gworkEx_allocMem(kPoolExtension);
        gpExhibition_Work->create();
        app_wk.no_nowloading = 1;
        app_wk.loader_a = thDataLoad;
        break;
    }
    case MAPPRG_TOPLOOP: mpTOPLOOP(); break;
    case MAPPRG_EXEC:
        if (app_wk.flag & APPF_MCHG) break;
        gpExhibition_Work->loop1Update();
        MenuBG_Exec();
        HelpBar_Exec();
        TitleBar_Exec();
        MenuCsrPointer_Exec();
        break;
    case MAPPRG_DRAW:
        gpExhibition_Work->loop3Update();
        MenuBG_Draw();
        HelpBar_Draw();
        TitleBar_Draw();
        MenuCsrPointer_Draw();
        break;
    case MAPPRG_CLEANUP:
        gpExhibition_Work->terminate();
        MenuBG_Term();
        HelpBar_Term();
        TitleBar_Term();
        MenuCsrPointer_Term();
        relWazaStr();
        gworkEx_freeMem();
        klvwk.flag &= ~kLibFlag;
        NSClubroomMenu::ChildMenu_TexRel();
        gpExhibition_Work = nullptr;
        break;
    default: break;
    }
}
