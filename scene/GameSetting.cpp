// The match rules: board positions and their values, the remembered record, the stadium list.
#include "scene/GameSetting.h"

#include "app/savedata.h"
#include "match/MatchSetting.h"
#include "app/data.h"
#include "app/mchg.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "menu/MenuGameSetting.h"
#include "scene/mapsys.h"
#include "ui/HelpBar.h"
#include "ui/MenuBG.h"
#include "ui/TitleBar.h"

// Turns the choices of the match-rules menu into match settings and also runs that menu as a
// program of its own. Small conversions map board positions to rule values and back, and
// GameSetting_ResultSetup uses them with the stadium draw to fill match_setting. In the program,
// the DATASET step creates the task stack and names the loader, TOPLOOP stacks the steps, and EXEC
// runs them until Result_GameSetting applies the result and requests the next map.
const s8 g_StadiumList[] = {13, 14, 1, 6, 9, 4, 5, 2, 3, 8, 7, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, -1};

int MenuGameSetting_GetStadiumID(int k) { return g_StadiumList[k]; }
const s8* MenuGameSetting_GetStadiumIDTbl(int k) { return &g_StadiumList[k]; }

namespace {
// The range test comes first because shifting a 32-bit value by a negative count, or by 32 or
// more, is undefined.
bool selectable(u32 mask, int row) { return row >= 0 && row < 32 && ((mask >> row) & 1u) != 0; }
}  // namespace

// Undoes GameSetting_PosToRule: levels -1, 0, 1 sit at positions 0, 1, 2, but half values run
// backwards, 2, 1, 0 at positions 0, 1, 2. Out-of-range levels go to the nearest end, other half
// values to position 2.
int GameSetting_RuleToPos(int row, int value) {
    switch (row) {
    case GS_ROW_LEVEL: return value < 0 ? 0 : value == 0 ? 1 : 2;
    case GS_ROW_HALF: return value == 1 ? 1 : value == 2 ? 0 : 2;
    case GS_ROW_EXTEND:
    case GS_ROW_PK: return value ? 0 : 1;
    default: return 0;
    }
}

int GameSetting_PosToRule(int row, int pos) {
    switch (row) {
    case GS_ROW_LEVEL: return pos - 1;
    case GS_ROW_HALF: return 2 - pos;
    case GS_ROW_EXTEND:
    case GS_ROW_PK: return pos == 0 ? 1 : 0;
    default: return 0;
    }
}

void GameSetting_MakeRule(const int pos[GS_ROWS], s8 commentary, SAVEDATA_RULE* out) {
    s16 flags = 0;
    if (pos[GS_ROW_EXTEND] == 0) flags |= MS_RULE_EXTRA_TIME;
    if (pos[GS_ROW_PK] == 0) flags |= MS_RULE_SHOOTOUT;
    out->kind = flags;
    out->v[0] = u8(s8(GameSetting_PosToRule(GS_ROW_HALF, pos[GS_ROW_HALF])));
    // Level position 0 gives -1, which the unsigned byte holds as 255, so a reader has to cast it
    // back to s8.
    out->v[1] = u8(s8(GameSetting_PosToRule(GS_ROW_LEVEL, pos[GS_ROW_LEVEL])));
    out->v[2] = u8(commentary);
    out->v[3] = 0;
}

int GameSetting_MakeStadiumList(u32 mask, GS_STADIUM_ENTRY out[GS_STADIUM_LIST]) {
    int n = 0;
    out[n++] = {49, GS_STADIUM_RANDOM};
    // The picture follows the place in g_StadiumList, not the row number: row 1 at k = 2 gets
    // picture 28 even when earlier rows are left out.
    for (int k = 0; g_StadiumList[k] >= 0 && n < GS_STADIUM_LIST; k++)
        if (selectable(mask, g_StadiumList[k])) out[n++] = {26 + k, g_StadiumList[k]};
    return n;
}

int GameSetting_ChooseStadium(int row, u32 mask, s32 frame, int home_team) {
    // A row picked by hand is returned without a check against the mask.
    if (row != GS_STADIUM_RANDOM) return row;
    int rows[GS_STADIUM_LIST];
    int n = 0;
    for (int k = 0; g_StadiumList[k] >= 0; k++)
        if (selectable(mask, g_StadiumList[k])) rows[n++] = g_StadiumList[k];
    // Nothing unlocked to draw from: the home side's own ground rather than a division by zero.
    if (n == 0) return MatchSetting_GetTeamToStadium(home_team);
    // Unsigned, so the remainder is a valid index even for a negative counter. With rows 13, 1, 6
    // at frame 100, 100 % 3 = 1 picks row 1.
    const u32 f = u32(frame);
    return rows[f % u32(n)];
}

void GameSetting_Setup() {
    const s8 mode = (u16(g_Savedata_Usr.option) & 0x100) ? 1 : 0;
    for (s8& c : match_setting.control_option) c = mode;
}

void GameSetting_ResultSetup(int result) {
    MATCH_SETTING& ms = match_setting;
    // 1.
    if (result <= 0) {
        // Going back leaves the rules untouched and resets both sides' items and player
        // parameters.
        for (int side = 0; side < 2; side++) {
            MatchSetting_RecoverItemNum(side);
            MatchSetting_InitItemUse(side);
            MatchSetting_InitItemUseNum(side);
            MatchSetting_InitPlayerParam(side, true);
        }
        return;
    }
    // 2.
    const int level = MenuGameSetting_GetResult_ComLev();
    ms.cpu_level = s8(level);
    // 3.
    const int mode = ms.game_mode;
    // In modes 0 to 2, a side with a zero MatchSetting_GetSideNum and no saved team has its
    // players entered again, at strength 2 for level 1 and strength 1 otherwise. This is why the
    // level is read first.
    if (mode >= 0 && mode <= 2) {
        for (int side = 0; side < 2; side++)
            if (MatchSetting_GetSideNum(side) == 0 && ms.team[side].saved_team == 0)
                MatchSetting_EntryPlayerForMatch(side, ms.team[side].team_id, level == 1 ? 2 : 1);
    }
    // 4.
    ms.half_length = s8(GameSetting_PosToRule(GS_ROW_HALF, MenuGameSetting_GetResult_HalfTime()));
    // 5.
    u16 f = ms.rule_flags;
    // Mode 2 turns both rules on whatever the menu says; other modes clear both first, so that a
    // flag from an earlier match does not linger.
    if (mode == 2) {
        f |= MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT;
    } else {
        f = u16(f & ~(MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT));
        if (MenuGameSetting_GetResult_Extend()) f |= MS_RULE_EXTRA_TIME;
        if (MenuGameSetting_GetResult_PK()) f |= MS_RULE_SHOOTOUT;
    }
    ms.rule_flags = f;
    // 6.
    MatchSetting_SetStadium(GameSetting_ChooseStadium(MenuGameSetting_GetResult_Stadium(), ms.stadium_mask,
                                                      klvwk.frame_count, ms.team[0].team_id));
    // 7.
    ms.broadcast = s32(s8(MenuGameSetting_GetResult_Broadcast()));
}

namespace {

struct GSMapTemp {
    cTASK* pTask;
};
GSMapTemp* gpGSMapTemp;

void thDataLoad() {
    klvMcbOpen(0x3F0004);
    MenuBG_Init(0);
    HelpBar_Init();
    TitleBar_Init();
    MenuGameSetting_Init();
    klvMcbClose();
}

void Result_GameSetting(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    gpGSMapTemp->pTask->Pop(false);
    const int r = MenuGameSetting_GetResult();
    GameSetting_ResultSetup(r);
    if (r >= 1) MCHGSet(2, 6, 15);
    else MCHGSet(last_maph, last_mapl, 7);
}

void main_task(int phase, void* work) { MenuGameSetting_MainTask(phase, work); }

}  // namespace

void mpprg_game_setting(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        gpGSMapTemp = static_cast<GSMapTemp*>(gwork_alloc(sizeof(GSMapTemp), 8));
        gpGSMapTemp->pTask = new cTASK;
        gpGSMapTemp->pTask->Create(8);
        app_wk.loader_a = thDataLoad;
        break;
    case MAPPRG_TOPLOOP: {
        cTASK* t = gpGSMapTemp->pTask;
        t->Clear();
        MenuBG_TopLoop();
        // Steps run last pushed first: band in, menu, band out, then the result.
        t->Push(Result_GameSetting, nullptr);
        // the band steps pop and push on the stack they are given
        t->Push(MenuBG_Task_DisappearOBI, t);
        t->Push(main_task, t);
        t->Push(MenuBG_Task_AppearOBI, t);
        app_wk.flag |= APPF_HOME_OK;
        GameSetting_Setup();
        break;
    }
    case MAPPRG_EXEC:
        if (app_wk.flag & 0x80000000u) break;
        gpGSMapTemp->pTask->Update();
        MenuBG_Exec();
        HelpBar_Exec();
        TitleBar_Exec();
        MenuGameSetting_Exec();
        break;
    case MAPPRG_DRAW:
        MenuBG_Draw();
        HelpBar_Draw();
        TitleBar_Draw();
        MenuGameSetting_Draw();
        break;
    case MAPPRG_CLEANUP:
        MenuBG_Term();
        HelpBar_Term();
        TitleBar_Term();
        MenuGameSetting_Term();
        if (gpGSMapTemp != nullptr) {
            // The entries are freed while the task that points to them still exists. The GSMapTemp
            // itself came from gwork_alloc, so just its pointer is dropped.
            MEMFree(gpGSMapTemp->pTask->entries);
            delete gpGSMapTemp->pTask;
            gpGSMapTemp = nullptr;
        }
        break;
    default: break;
    }
}
