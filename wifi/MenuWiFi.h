// The online menus: their program, the work every online screen shares, the screen tables, the
// main task that runs the screens one after another, and the matching and connection steps.
#pragma once
#include "app/file.h"
#include "app/savedata.h"
#include "app/task.h"
#include "platform/types.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

// Flag word of the online menu work.
enum : u32 {
    MWF_NEXT = 0x4,
    MWF_BACK = 0x8,
    MWF_FRIEND_MATCH = 0x20,
    MWF_INVITE_ACCEPT = 0x40,
    MWF_MATCHING = 0x80,
    MWF_CONNECTED = 0x100,        // the opponent is there and the settings deadline runs
    MWF_TIME_WANTED = 0x200,      // the countdown is asked for
    MWF_TIME_IN_PAUSE = 0x400,    // and shown during a pause-error question
    MWF_DIM_IN = 0x800,
    MWF_DIM_OUT = 0x1000,
    MWF_ERROR_CHECK = 0x2000,
    MWF_RANKING_USE = 0x4000,
    MWF_NAME_REJECTED = 0x8000,
    MWF_NAME_REPLACED = 0x10000,
    MWF_TOP_RANKING = 0x20000,
    MWF_NAME_FROM_TOP = 0x40000,
    MWF_FIRST_CONNECT = 0x4000000,
    MWF_ERROR_DIALOG = 0x8000000,
    MWF_HELP_WAS_SHOWN = 0x10000000,
    MWF_LOGIN = 0x20000000,
    MWF_POPUP = 0x80000000,
};

// Screen ids.
enum {
    MWS_NONE = 0, MWS_NICKNAME = 1, MWS_FRIENDCODE = 2, MWS_TOPMENU = 3, MWS_MATCHMENU = 4, MWS_MATCHTYPE = 5,
    MWS_ENTRY = 6, MWS_STADIUM = 7, MWS_CONNECTION = 8, MWS_TEAMSELECT = 9, MWS_FRIENDLIST = 10,
    MWS_FRIENDSELECT = 11, MWS_MATCHING = 12, MWS_RANKINGLIST = 13, MWS_MYRECORD = 14, MWS_COUNT = 15,
};

constexpr int MENUWIFI_TEX_SLOTS = 70;
constexpr int MENUWIFI_ANN_LINES = 4;
constexpr int MENUWIFI_ANN_BYTES = 128;

namespace WIFI_MATCHING {
// Draws the announcement in the matching animation's text part.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace WIFI_MATCHING

struct MENUWIFI_FRIEND {
    s32 slot;
    s32 state;  // 0 empty, 1 present
    USER_SVDT_FRIEND entry;
};
static_assert(sizeof(USER_SVDT_FRIEND) == 80);

struct MENUWIFI_TEX {
    s16 page;   // -1 or 0: none
    u8 loaded;  // the page was there already: not freed here
};

struct MenuWiFi_WORK {
    u32 flag;
    cTASK task;
    KLV_TEXCUT* face_cut;
    s32 face_cut_num;
    cPopup* popup_cur;
    cPopup popup_type;
    cPopup popup_invite;
    cPopup popup_matched;
    cPopup popup_notice;
    cPopup popup_error;
    cPopup popup_ranking;
    s32 invite_slot;
    s32 friend_word;
    s32 friend_num;
    s32 friend_order[32];
    MENUWIFI_FRIEND friends[32];
    MENUWIFI_TEX tex[MENUWIFI_TEX_SLOTS];
    CSprAnim spr;
    WIFI_MATCHING::CSetCallback spr_cb;
    STRUC_LAYOUT* layout;
    u32 layout_rows;
    KLV_TEXCUT* digit_cut;
    s32 digit_cut_num;
    s32 countdown;
    char announce[MENUWIFI_ANN_LINES][MENUWIFI_ANN_BYTES];
    s32 dim_ot;
    s32 dim_level;
    s32 matching_timer;
    s8 screen;
    s8 last_status;
    s8 match_type;
    s8 pause_error;
};
extern MenuWiFi_WORK* gpMenuWiFi_Work;

// The program's own work: its task stack.
struct WiFi_WORK {
    cTASK* task;
};
extern WiFi_WORK* gpWiFi_Work;

typedef void (*MENUWIFI_FN)();
extern const MENUWIFI_FN InitMenu[MWS_COUNT];
extern const MENUWIFI_FN ExecMenu[MWS_COUNT];
extern const MENUWIFI_FN DrawMenu[MWS_COUNT];
extern const MENUWIFI_FN TermMenu[MWS_COUNT];

void Result_WiFi(int phase, void* work);
void MenuWiFi_Init();
void MenuWiFi_Exec();
void MenuWiFi_Draw();
void MenuWiFi_Term();
void MenuWiFi_MainTask(int phase, void* work);
void MenuWiFi_BranchNextMenu();
int MenuWiFi_BranchPrevMenu();
int MenuWiFi_MakeFriendList();
int MenuWiFi_ChkFriendMatch();
int MenuWiFi_GetResult();
// The face cut a face id from a friend or a ranking row draws: the id inside the face table, else
// the empty face.
constexpr int MENUWIFI_FACE_EMPTY = 98;
int MenuWiFi_FaceCut(int face);
void MenuWiFi_TaskCmn_TitleBar_Hide(int phase, void* work);
void MenuWiFi_Task_Save(int phase, void* work);
void MenuWiFi_Task_CheckNickname(int phase, void* work);
void MenuWiFi_Task_SetFlagMatchingTime(int phase, void* work);
// The sequences the transitions start.
void MenuWiFi_StartConnection();
void MenuWiFi_StartTeamSelect();
// The game parameters of the online menus.
enum {
    PRM_WIFI_TEAMSELECT_TIME = 8700,  // seconds to set the team once an opponent is found
    PRM_WIFI_MATCHING_TIME = 8701,    // seconds a search runs
    PRM_WIFI_NOTICE_TIME = 8702,      // seconds a notice stays
    PRM_WIFI_ITEMS = 8703,            // (item, count) pairs, ended by an item above 100
};
constexpr int MENUWIFI_ITEM_PAIRS_MAX = 32;
constexpr u32 MENUWIFI_WARN_COL = 0x80800000u;

// Matching and connection steps.
void MenuWiFi_Task_MatchSelect(int phase, void* work);
void MenuWiFi_Task_Matching(int phase, void* work);
void MenuWiFi_Task_Matching_Fin(int phase, void* work);
void MenuWiFi_Task_AnnMatchingSuccess(int phase, void* work);
void MenuWiFi_Task_AnnGameStart(int phase, void* work);
void MenuWiFi_Task_MatchingError(int phase, void* work);
void MenuWiFi_Task_AskConnectWiFiConnection(int phase, void* work);
void MenuWiFi_Task_AskInvate(int phase, void* work);
void MenuWiFi_Task_AskRanking(int phase, void* work);
void MenuWiFi_Task_ConnectError(int phase, void* work);
void MenuWiFi_Task_ConnectErrorAfter(int phase, void* work);
void MenuWiFi_SetMatchingTime();
void MenuWiFi_DrawMatchingTime();
// The countdown's digits: the layout place (0 tens, 1 ones), the cut of the digit and whether it
// takes the warning colour in place of the cut's own.
struct MENUWIFI_DIGIT {
    int place;
    int cut;
    bool warn;
};
int MenuWiFi_CountdownDigits(s32 countdown, MENUWIFI_DIGIT out[2]);
void MenuWiFi_SetMatchingAnnounce(int message);
// Copies a message's text into the announcement's four lines (the matching screen's form of #n).
void MenuWiFi_SplitAnnounce(const char* text, char lines[MENUWIFI_ANN_LINES][MENUWIFI_ANN_BYTES]);
// A message that holds one "%s" with a name put in as plain text ('#' codes of the name are not
// taken as codes); any other '%' is copied as it stands.
void MenuWiFi_FormatName(char* out, u32 size, const char* format, const char* name);
// A message with numbers: each "%d" (with an optional 0 and a width of one or two digits) takes the
// next of `values` (0 once they run out); "%%" is one '%'; any other '%' is copied as it stands, so a
// message never reads more than it is given. Two-byte characters are kept whole within `size`.
void MenuWiFi_FormatValues(char* out, u32 size, const char* format, const s32* values, int count);
// A name as a screen draws it: `prefix` followed by the name with its '#' codes and control bytes
// made plain, the name taken as at most `length` bytes and a two-byte character cut there dropped.
void MenuWiFi_NameText(char* out, u32 size, const char* prefix, const char* name, u32 length);
// A message with numbers in place after `prefix`, as the screens draw their values.
void MenuWiFi_ValueText(char* out, u32 size, const char* prefix, int message, const s32* values, int count);
// The matching error pop-up's message.
void MenuWiFi_SetMatchingError(int message);
// Test seam: the message the matching error pop-up was last given.
int MenuWiFi_GetMatchingError();

// A list cursor over `n` entries of which `rows` show from `top` (at most `largest`): the cursor
// keeps one row of margin while the list scrolls, and a fresh press at either end wraps. True when
// the cursor or the list moved.
bool MenuWiFi_ListCursorUp(s8& cursor, s8& top, int n, int rows, int largest, bool fresh);
bool MenuWiFi_ListCursorDown(s8& cursor, s8& top, int n, int rows, int largest, bool fresh);

namespace WIFI_CONNECTION {
struct WORK {
    cTASK task;
    cPopup popup_connect;
    cPopup popup_name;
    cPopup popup_error;
    s32 delay;
};
extern WORK* mpMenu_Connection_Work;
void Init();
void Exec();
void Draw();
void Term();
void Task_Main(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_ConnectError(int phase, void* work);
void popup_cbdraw_ball(cPopup* popup, POPUP_ITEM* item, int index, int x, int y, int size, int layer);
}  // namespace WIFI_CONNECTION
