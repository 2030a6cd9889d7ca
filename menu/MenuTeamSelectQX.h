// Team select: every side of a coming match moves a cursor over a grid of 27 cells (the list teams,
// a random team, a team from save data, a team from a Wii Remote) and decides. One module serves
// exhibition, mini-game, tournament and online matches; the mode comes from the running program.
#pragma once
#include "app/nc6uty.h"
#include "app/pad_mem.h"
#include "app/task.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct _stMenuWork;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;

namespace TEAMSELECT_QX {
namespace SSA {
namespace EMBLEM {
// The grid: emblems, special cells, frames and cursor marks at the parts of keys 1-31.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace EMBLEM
namespace EXHIBITION {
// Where a side's load panel stands.
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 x = 852, y = 480;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace EXHIBITION
}  // namespace SSA
}  // namespace TEAMSELECT_QX

// Flag word bits.
enum : u32 {
    TSQX_READY = 1u << 0,
    TSQX_RUNNING = 1u << 1,
    TSQX_DECIDED = 1u << 2,
    TSQX_LEAVE = 1u << 3,
    TSQX_SELECTING = 1u << 4,
    TSQX_COM_SELECTING = 1u << 5,
    TSQX_RESUME_COM = 1u << 6,
    TSQX_RESUME_KEEP = 1u << 7,
    TSQX_FROZEN = 1u << 8,
    TSQX_PANELS = 1u << 9,
    TSQX_POPUP = 1u << 10,
    TSQX_REMOTE_ACCESS = 1u << 14,
    TSQX_ONLINE = 1u << 27,
    TSQX_TOURNAMENT = 1u << 28,
    TSQX_EXHIBITION = 1u << 29,
    TSQX_MINIGAME = 1u << 30,
    TSQX_TOP = 1u << 31,
};

// Grid cells.
enum { TSQX_CELLS = 27, TSQX_COLS = 9, TSQX_CELL_RANDOM = 24, TSQX_CELL_SAVE = 25, TSQX_CELL_REMOTE = 26 };
// Side states.
enum { TSQX_CHOOSING = 0, TSQX_LIST = 1, TSQX_RANDOM = 2, TSQX_SAVED = 3, TSQX_REMOTE = 4 };
constexpr int TSQX_COM = 4;          // the current user of a side the computer plays
constexpr int TSQX_TEX_SLOTS = 196;  // five picture sets of 36, then 16 fixed slots
constexpr int TSQX_PICTURE_SET = 36;
constexpr int TSQX_TEAM_IDS = 120;

struct MenuTeamSelectQX_SIDE {
    s32 nCurUser;
    s32 nInputUser;
    s32 nUserNum;
    s32 anUser[4];
    s32 nSelectTeam;
    s32 nEntrant;
    s32 nCursor;
    s32 nPrevCursor;
    s32 nPrevUniform;
    s32 nUniform;
    s32 nCoolDown;
    SAVEDATA_RIM org;
    TEAMSELECT_QX::SSA::EXHIBITION::CSetCallback panelCb;
    cTASK ownTask;
    cTASK* pTask;
    CSlide csrX, csrY, flip;
    s32 nPanelX, nPanelY;
    u8 bInRemote;
    s8 cListCursor;
    u8 bLoadOk;
    const char* pName;
    const char* pOrgName;
    s32 nDlgTimer;
    s8 cDlgCursor;
    s32 anLyt[13];
    s32 nSlotIn, nSlotOut;
    s8 cState;
    u8 bSub;
    u8 bTexLoading;
    u8 bTexQueued;
};

struct MenuTeamSelectQX_CAPTION {
    s32 nWidth;
    char szText[256];
};

struct MenuTeamSelectQX_TEX {
    s32 nPage;
    s32 bShared;
};

struct MenuTeamSelectQX_WORK {
    u32 flags;
    s32 nSideNum;
    s32 nMainUser;
    s32 nMainSide;
    s32 nDecideUser;
    s32 nVoiceCount;
    s32 nVoiceWait;
    s32 anRating[32];
    s32 anUsable[32];
    s32 nUsableNum;
    s32 nDecideTimer;
    MenuTeamSelectQX_CAPTION caption[4];
    cTASK task;
    cPopup* pOpenPopup;
    cPopup* pDecidePopup;
    CSprAnim* pPanel;
    CSprAnim* pVs;
    TEAMSELECT_QX::SSA::EMBLEM::CSetCallback emblemCb;
    STRUC_LAYOUT* pLayout;
    u32 nLayoutRows;
    KLV_TEXCUT* apCut[3];
    s32 anCutNum[3];
    MenuTeamSelectQX_TEX tex[TSQX_TEX_SLOTS];
    s32 anTeamIndex[TSQX_TEAM_IDS];
    s32 nIndexedNum;
    s32 anUniformSet[2];
    s32 abSaveUse[4];
    s32 nSaveNum;
    struct {
        u8 bTeam;
        u8 bConnected;
    } remote[4];
    SAVEDATA_RIM* pRemoteTeam;
    MenuTeamSelectQX_SIDE side[4];
    PRIM_SPR prim[12];
};

// The result record of an online match: the team id (0: the record) and the record.
struct MenuTeamSelectQX_SELECTED {
    s32 nTeam;
    SAVEDATA_RIM org;
};
extern MenuTeamSelectQX_SELECTED g_Selected;

void MenuTeamSelectQX_TaskStart(_stMenuWork* work);
void MenuTeamSelectQX_Init();
void MenuTeamSelectQX_Term();
void MenuTeamSelectQX_MainTask(int phase, void* stack);
void MenuTeamSelectQX_Exec();
void MenuTeamSelectQX_Draw();
void MenuTeamSelectQX_Setup_Tournament(int count, const int* entrants, const int* masks);
int MenuTeamSelectQX_Result_Tournament(int* teams);
void MenuTeamSelectQX_Result_GetOrgData(int side, SAVEDATA_RIM* out);
int MenuTeamSelectQX_GetSelectedTeamID(int side);
int MenuTeamSelectQX_GetSelectTeamID(int side, int other);
void MenuTeamSelectQX_ResultSetup_Exhibition();
void MenuTeamSelectQX_ResultSetup_Minigame(int side);
// Test seam: the work, null outside the screen.
MenuTeamSelectQX_WORK* MenuTeamSelectQX_GetWork();

namespace TEAMSELECT_QX {
// The team picture k (1-5) of a team id: its file label, 0 or below none.
int TeamPicture(int team, int k);
// The team list's entry at a grid position (0 beyond its end).
int ListTeam(int pos);
// A usable list team that none of the n excluded ids (those of 1 or more) names; 0 when none is
// left.
int get_teamid_random(const int* exclude, int n);
int is_select_sameteam();
int accept(int side);
void select_user();
void task_Exec(int phase, void* work);
void task_Draw(int phase, void* work);
void task_Data(int phase, void* work);
void task_Start(int phase, void* work);
void task_EmblemIn(int phase, void* work);
void task_GroupIn(int phase, void* work);
void task_Loop(int phase, void* work);
void task_Loop_minigame(int phase, void* work);
void task_AskDecide(int phase, void* work);
void task_VS(int phase, void* work);
void task_Out(int phase, void* work);
void task_side_Select(int phase, void* work);
void task_side_Decide(int phase, void* work);
void task_side_SelectCom(int phase, void* work);
// Save-data and Wii Remote cells (work: the side record; task_OrgRemAccess: the main stack).
void task_side_OrgTeamIn(int phase, void* work);
void task_side_OrgWiiLoop(int phase, void* work);
void task_side_OrgRemLoop(int phase, void* work);
void task_side_OrgTeam_AskLoad(int phase, void* work);
void task_side_OrgTeam_AskLoadf(int phase, void* work);
void task_side_OrgTeamOut(int phase, void* work);
void task_side_OrgTeamJudge(int phase, void* work);
void task_side_LoadChk(int phase, void* work);
void task_side_LoadWait(int phase, void* work);
void task_OrgRemAccess(int phase, void* work);
// Fills a record with the club team of another save slot (no version word, no check words).
void copyWiiSavedata(int slot, SAVEDATA_RIM* out);
// Whether a loaded record can be played: the match setting's checks and an emblem the team index
// and the picture table know.
bool ChkOrgTeam(const SAVEDATA_RIM* rim);
// Drawing.
void set_cnst_prim();
void render();
int pulse();
}  // namespace TEAMSELECT_QX
