// The one-sided team setting before a match: the side with users looks over its line-up, hands the
// coach and manager roles to its other users and decides or cancels. Runs inside one step of the
// match set-up flow's menu work; its own steps run on the hub's logic stack.
#pragma once
#include "menu/MenuSelectAssist.h"
#include "menu/MenuSelectItem.h"
#include "menu/MenuSelectSupporter.h"
#include "menu/MenuKeyman.h"
#include "menu/MenuMemberChange.h"
#include "menu/MenuSelectKicker.h"
#include "menu/MenuTeamSettingS_rally.h"
#include "library/wii_thread.h"
#include "menu/MenuFavorite.h"
#include "menu/MenuTeamSetting_tactics.h"
#include "platform/types.h"
#include "ui/MenuAssistGuide.h"

class cTASK;
class CSprAnim;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;
class cPopup;
struct _stMenuWork;

// Game modes the hub tells apart.
enum : int {
    TSS_MODE_TOURNAMENT = 2,
    TSS_MODE_ROOM_FRIENDLY = 4,
    TSS_MODE_RALLY = 5,
    TSS_MODE_CARAVAN = 7,
};

// Roles of a user.
enum : int { TSS_ROLE_COACH = 0, TSS_ROLE_MANAGER = 1, TSS_ROLE_NONE = 2 };

// Flag bits (word 0).
enum : u32 {
    TSS_RUNNING = 0x1,
    TSS_ALIVE = 0x2,
    TSS_DECIDED = 0x4,
    TSS_CANCELLED = 0x8,
    TSS_LEAVING = 0x10,
    TSS_POPUP_OPEN = 0x20,
    TSS_COACH_MASKED = 0x40,
    TSS_MANAGER_MASKED = 0x80,
    TSS_NO_COACH = 0x100,
    TSS_NO_MANAGER = 0x200,
    TSS_ASSIST_OFF = 0x400,
    TSS_SUPPORTER_HIDDEN = 0x800,
    TSS_PLATE_PRESENT = 0x1000,
    TSS_CLUB_ROOM = 0x2000,
    TSS_FROM_FLOW = 0x4000,
    TSS_RALLY_SHOWN = 0x8000,
    TSS_ASSISTS_OPEN = 0x10000,
    TSS_OPPONENT_OPEN = 0x20000,
    TSS_COMMAND_OPEN = 0x40000,
    TSS_FORMATION_OPEN = 0x80000,
    TSS_ITEM_OPEN = 0x100000,
    TSS_SUPPORTER_OPEN = 0x200000,
    TSS_GUIDE_OPEN = 0x400000,
    TSS_STATUS_OPEN = 0x800000,
    TSS_MEMBER_OPEN = 0x1000000,
    TSS_KEYMAN_OPEN = 0x8000000,
    TSS_KICKER_OPEN = 0x10000000,
    TSS_DRAW_SUSPENDED = 0x80000000,  // club room: nothing drawn until the loads end
};

// Club-room flag bits (word 1).
enum : u32 {
    TSS2_RESERVE_SHOWN = 0x1,
    TSS2_FAVORITE_APPLIED = 0x2,
    TSS2_FAVORITE_MENU_OPEN = 0x4,
    TSS2_FAVORITE_LIST_OPEN = 0x8,
    TSS2_ORGANIZE = 0x10,          // the member change asked for the organisation menu
    TSS2_MEMBER_CHANGE_OPEN = 0x20,
};

// Rollover states of a user's pointer.
enum : int { TSS_RO_NONE = -1, TSS_RO_PLATE = 1, TSS_RO_ASSIST = 2, TSS_RO_OFF = 4 };

struct TSS_USER {
    s32 rollover;
    s32 role;
};

struct TeamSettingS_WORK {
    s32 side;
    s32 mainUser;
    cTASK* pTask;
    s16 ot[8];
    cPopup* pPopup;        // the one drawn
    cPopup* pCancel;
    cPopup* pDecide;
    cPopup* pAnnounce;
    TSS_USER user[4];      // by controller number
    s32 userNum;
    s32 users[4];          // main user first
    s32 csrPlayer;
    MenuSelectSupporter_WORK supporter[2];
    u32 flags;
    u16 accessFlags;
    s32 savedRollover;     // the main user's rollover while the cancel pop-up is open
    // The panels: field, guide sprite, team name with its own steps, supporter panel, decide plate.
    CSprAnim* pField;
    CSprAnim* pGuide;
    CSprAnim* pName;
    cTASK* pNameTask;
    CSprAnim* pSupporter;  // set 725 before a match, 722 in the club room
    CSprAnim* pEnemy;      // the opponent panel (set 722), before a match
    CSprAnim* pPlate;
    STRUC_LAYOUT* pSupLayout;  // 30536
    u32 nSupRows;
    KLV_TEXCUT* pCtrlCuts;  // 30653: the controller kinds of the assists' join panels
    s32 nCtrlCuts;
    s32 supX, supY;      // where the supporter panel was last drawn
    s32 btnX, btnY;      // the assist button
    s32 enemyX[2], enemyY[2];  // the opponent panel's coach and manager plates
    s32 roomX[2], roomY[2];    // the club room's coach and manager plates
    s32 plateX, plateY;  // the decide plate
    MENU_TEAM_TACTICS::MenuTactics_WORK tactics;  // the command menu
    MENU_SELECT_ITEM::MenuSelectItem_WORK item;
    MENU_SELECT_ASSIST::MenuSelectAssist_WORK assist;
    MENU_ASSIST_GUIDE::MenuAssistGuide_WORK guide;
    MENU_SELECT_KEYMAN::MenuSelectKeyman_WORK keyman;
    MENU_KICKER_SELECT::MenuKickerSelect_WORK kicker;
    // the member change; in the club room the second is the reserve list
    MENU_MEMBER_CHANGE::MenuMemberChange_WORK memberChange[2];
    TSS_RALLY rally;  // the rally board (game mode 5)
    // The club-room variant.
    u32 flags2;
    MENU_FAVORITE::MenuFavorite_WORK favorite;  // the favourite menu
    KLV_THREAD texThread;
    void* texStack;
    s32 texLoading;         // set while the texture thread runs; under library mutex 0
    bool homeSaved;         // the HOME permission held off during the loads
    s32 emblemTeam;
    STRUC_LAYOUT* pAtbLayout;  // 30220: face and frame cuts by attribute
    u32 nAtbRows;
    struct stNameWindow* pNameWindow;
    bool memberChangeOrganize;  // the member change's request for the organisation menu
    bool favShown[18];          // the places a favourite last showed (16 players, coach, manager)
};

extern TeamSettingS_WORK* gpTeamSettingS_Work;

// The texture slots the hub and its sub-screens draw from.
constexpr int TSS_TPAGE_NUM = 60;
struct TSS_TPAGE {
    s32 page;  // -1 none
    s32 label;
    bool owned;  // loaded by the hub (a page that held the picture already stays)
};
extern TSS_TPAGE g_nTPageList[TSS_TPAGE_NUM];
int TeamSettingS_GetTPage(int slot);

// Entry from the match set-up flow and its loader.
void MenuTeamSettingS_TaskStart(_stMenuWork* menu);
void MenuTeamSettingS_RESLoad();
void TeamSettingS_RESLoad();

void MenuTeamSettingS_Init();
void MenuTeamSettingS_MainTask(int phase, void* work);
void MenuTeamSettingS_Exec();
void MenuTeamSettingS_Draw();
void MenuTeamSettingS_Term();

// Commit after a decision, the roles as controller sides, and their restoring on re-entry.
void TeamSettingS_ResultSetup(int side);
void Result_SetupUser(int controller, int side);
void MenuTeamSettingS_SetSide();
void MenuTeamSettingS_Recovery();

bool TeamSettingS_IsOwnTeamMode(int mode);
// The cancel question by game mode (rally: by the rally's game index).
int TeamSettingS_CancelMessage(int mode, int rallyIdx);

// ---- The club-room variant: the club room's team mode drives it ----
struct stNameWindow;
struct SV_FAVORITE_DATA;
constexpr int TSS_ROOM_STACK = 32768;
constexpr int TSS_ROOM_PRIORITY = 31;
void MenuTeamSettingS_Room_Init(stNameWindow* nameWindow);
void MenuTeamSettingS_RegistLoad();
// Entry 0 the command menu, 1 the member change, 2 the favourite line-ups.
void MenuTeamSettingS_Room_Start(signed char entry);
void MenuTeamSettingS_PreExec();
// 1 while the screen runs; 0 on the frame it ends, after the club team is written back.
int MenuTeamSettingS_Room_Exec();
void MenuTeamSettingS_Room_Draw();
void MenuTeamSettingS_Room_Tex_Term();
bool MenuTeamSettingS_IsBranchOrganize();
void MenuTeamSettingS_Room_Term();
void MenuTeamSettingS_Room_TexLoad_Thread(void* arg);
// The club team write-back (done by Room_Exec when the screen ends).
void TeamSettingS_Room_WriteBack();
// The user's current team block (the club team and its move settings).
SV_FAVORITE_DATA* TeamSettingS_RoomTeam();

// Favourite line-ups calling back into the hub.
void MenuTeamSettingS_TeamSettingFromFavorite(SV_FAVORITE_DATA* fav, int side, bool checkAway);
void MenuTeamSettingS_PrimTeamFaceFromFavorite(SV_FAVORITE_DATA* fav, int side, bool checkAway);
void MenuTeamSettingS_MenuOutByFavorite();
bool MenuTeamSettingS_IsMenuOutEndByFavorite();
void MenuTeamSettingS_MenuOutEndByFavorite();
void MenuTeamSettingS_MenuInByFavorite();
bool MenuTeamSettingS_IsMenuInEndByFavorite();
