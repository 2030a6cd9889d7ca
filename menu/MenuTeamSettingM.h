// The two-side team setting: both sides set up their teams on one split screen, before an
// exhibition match with users on both sides (the program variant), at half time and on the match's
// team-setting short cut (the match variant, run by the result screen).
#pragma once
#include "library/klv_pspr.h"
#include "menu/MenuKeyman.h"
#include "menu/MenuMemberChange.h"
#include "menu/MenuSelectAssist.h"
#include "menu/MenuSelectItem.h"
#include "menu/MenuSelectKicker.h"
#include "menu/MenuTeamSetting_tactics.h"
#include "menu/Menu_CmnTeamMember.h"
#include "platform/types.h"

class cTASK;
class cPopup;
class CSprAnim;
class SpriteAnimationCallback;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;
struct _stMenuWork;

constexpr int TSM_MEMBERS = 16;
constexpr int TSM_CHANGE_MAX = 5;
constexpr int TSM_TEX_NUM = 35;
constexpr int TSM_LAYOUT_NUM = 7;

// Work flags.
enum : u32 {
    TSM_FLAG_ACTIVE = 0x0001,     // Exec and Draw run
    TSM_FLAG_DECIDED = 0x0002,    // both sides ready: the decision pop-up runs or was accepted
    TSM_FLAG_CLOSE = 0x0004,      // close everything
    TSM_FLAG_POPUP = 0x0008,
    TSM_FLAG_MATCH_SEEN = 0x0010,
    TSM_FLAG_RUNNING = 0x0040,    // drawing on
    TSM_FLAG_SUB_BUSY = 0x0080,   // a side's open sub-menu reports itself busy this frame
    TSM_FLAG_FULL_OUT = 0x0100,   // leave with the full out animation
    TSM_FLAG_PROGRAM = 0x0200,
    TSM_FLAG_SAVED = 0x1000,      // transformation data saved by the recovery
    TSM_FLAG_SIDES = 0x2000,      // per-side data are set up
    TSM_FLAG_HALFTIME = 0x4000,
    TSM_FLAG_MATCH = 0x8000,      // the match variant
};

// Side flags.
enum : u32 {
    TSM_SIDE_MATCH = 0x3,
    TSM_SIDE_NO_COACH = 0x4,
    TSM_SIDE_NO_MANAGER = 0x8,
    TSM_SIDE_STAFF_DIM = 0x10,
    TSM_SIDE_DIM = 0x40,
    TSM_SIDE_READY = 0x200,
    TSM_SIDE_TACTICS = 0x800,
    TSM_SIDE_MEMBER = 0x1000,
    TSM_SIDE_STATUS = 0x4000,
    TSM_SIDE_ITEM = 0x20000,
    TSM_SIDE_ASSIST = 0x40000,
    TSM_SIDE_READY_SHOWN = 0x100000,
    TSM_SIDE_AREA_OUT = 0x200000,
    TSM_SIDE_FORMATION = 0x400000,
    TSM_SIDE_KICKER = 0x800000,
    TSM_SIDE_KEYMAN = 0x1000000,
    TSM_SIDE_NO_ASSIST = 0x2000000,
    TSM_SIDE_DISABLED = 0x4000000,
    TSM_SIDE_BUSY = 0x8000000,
    TSM_SIDE_CANCEL = 0x10000000,
};

// Roles of a user.
enum : int { TSM_ROLE_COACH = 0, TSM_ROLE_MANAGER = 1, TSM_ROLE_PLAYER = 2 };

// A side's coach then manager: character, its face page and the user who took the role (-1 none).
struct TSM_STAFF {
    s32 id;
    s32 page;
    s32 user;
};

// A player slot's fusion-form data kept while the screen shows the base form.
struct TSM_SAVED {
    s16 ply_id;
    u8 blocks[4][8];
    s16 value;
};

struct MenuTeamSettingM_SIDE {
    cTASK* task;
    s32 firstUser;  // 4: none
    s32 userCount;
    s32 users[4];
    s32 memberCount;
    s32 memberIds[TSM_MEMBERS];  // the side's players when the screen opened
    TSM_SAVED saved[TSM_MEMBERS];
    CSprAnim* sideSsa;
    u8 sideSsaShown, sideSsaWasShown;
    CSprAnim* benchSsa;
    SpriteAnimationCallback* benchCb;
    CSprAnim* assistSsa;
    SpriteAnimationCallback* assistCb;
    TSM_STAFF staff[2];
    MenuCmnTeamMember_PrimPlayerPrim staffPrim[2];  // coach and manager plates as built
    s32 staffX[2], staffY[2];                       // where they were built
    PRIM_SPR frame[2];                              // their constant frames
    s32 areaX, areaY;      // coach/manager area anchor
    s32 assistX, assistY;  // assist button anchor
    s32 formX, formY;      // formation panel anchor
    CSprAnim* formationSsa;
    SpriteAnimationCallback* formationCb;
    s32 formation;  // 1-15
    s32 formationSaved;
    s32 formationStep;  // -1, 0, +1
    s8 changeTimer;
    CSprAnim* readySsa;
    SpriteAnimationCallback* readyCb;
    MENU_TEAM_TACTICS::MenuTactics_WORK tactics;
    MENU_MEMBER_CHANGE::MenuMemberChange_WORK memberChange;
    MENU_SELECT_KEYMAN::MenuSelectKeyman_WORK keyman;
    MENU_KICKER_SELECT::MenuKickerSelect_WORK kicker;
    MENU_SELECT_ITEM::MenuSelectItem_WORK item;
    MENU_SELECT_ASSIST::MenuSelectAssist_WORK assist;
    u8 subReady;  // the sub-menu works above are set up (their Term may run)
    u16 accessMask;
    s32 fade;  // 0-64
    s16 disableWait;
    u32 sideFlags;
};

struct MenuTeamSettingM_USER {
    s32 side;
    s32 cursorPlayer;    // -1 none
    s32 assistRollover;  // 1 on the assist button, -1 not, 999 before the first test
    s32 role;
    u16 accessFlag;
    u8 statusMark;
};

struct MenuTeamSettingM_WORK {
    STRUC_LAYOUT* layout[TSM_LAYOUT_NUM];
    u32 layoutRows[TSM_LAYOUT_NUM];
    KLV_TEXCUT* digitCut;
    cPopup* popup;
    cPopup* cancelPopup;
    cPopup* decidePopup;  // made at the first decision, kept for the next
    s32 tex[TSM_TEX_NUM];
    CSprAnim* fieldSsa;
    SpriteAnimationCallback* fieldCb;
    MenuTeamSettingM_SIDE side[2];
    MenuTeamSettingM_USER user[4];
    s32 mainUser;
    s32 userCount;
    s32 users[4];
    s32 askingSide;
    u16 panelMask;
    u16 savedPanelMask;
    u16 allAccess;
    s32 countdown;  // online time limit, 1/32 frame
    u32 flags;
    u8 voicePlayed;
};

extern MenuTeamSettingM_WORK* gpTeamSettingM_Work;

// Game parameter words of the online time limits (seconds): the setting and the decision pop-up.
constexpr int TSM_PARAM_TIME_LIMIT = 2911;
constexpr int TSM_PARAM_DECIDE_LIMIT = 2912;

// Program variant: the exhibition flow's entry and its loader.
void MenuTeamSettingM_TaskStart(_stMenuWork* menuWork);
void MenuTeamSettingM_InitEx();
void MenuTeamSettingM_Init();
// Steps the result screen pushes on its task stack (work: that stack).
void MenuTeamSettingM_SetHalftime(int phase, void* work);
void MenuTeamSettingM_Start(int phase, void* work);
void MenuTeamSettingM_MainTask(int phase, void* work);
void MenuTeamSettingM_Out(int phase, void* work);
void MenuTeamSettingM_AllOut(int phase, void* work);
// The screen's frame and drawing.
void MenuTeamSettingM_Exec();
void MenuTeamSettingM_Draw();
// Opening the screen again: the users' roles and plates, the transformations shown in base form.
void MenuTeamSettingM_Recovery();
void MenuTeamSettingM_Term_Side();
void MenuTeamSettingM_Term_Tex();
// Commit of the program variant after both sides decided.
void TeamSettingM_ResultSetup();
// Rebuilds the side's member list from its player definitions (no empty slots, no supporters).
void MenuTeamSettingM_SetMemberList(int side);
// The players who left the side's first 11 and those who came in since the list was made, in slot
// order (at most five each); returns the number that came in.
int MenuTeamSettingM_GetChangeMember(int side, int* outIds, int* inIds);
