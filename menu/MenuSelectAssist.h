// The assist sub-menu of the team-setting screens: which users play the side's coach and manager
// instead of a player, and, in the club room, rally and caravan modes, which further users join
// with their remotes.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;

namespace MENU_SELECT_ASSIST {

enum : int { ROLE_COACH = 0, ROLE_MANAGER = 1, ROLE_NONE = 2 };
constexpr int NO_USER = 4;

enum : int { HOVER_UNKNOWN = -1, HOVER_END = 1, HOVER_COACH = 2, HOVER_MANAGER = 3, HOVER_NONE = 4 };

// joinState
enum : s8 { JOIN_NO = 0, JOIN_YES = 1, JOIN_START = 10, JOIN_RUN = 11, JOIN_ADVANCE = 20, JOIN_BLOCKED = -1 };

enum : u32 {
    F_OPEN = 0x0001,
    F_OPEN2 = 0x0002,
    F_END = 0x0004,
    F_OUT = 0x0010,
    F_JOIN = 0x0800,
    F_SIDE = 0x1000,
    F_HELP = 0x8000,
};

struct ASSIST {
    s32 assistId;
    s32 assistTex;   // 0 or less: the side has no such character
    s32 assistUser;  // 0-3, NO_USER none
    s32 rect[4];     // x0, y0, x1, y1
    s8 decideAnim;   // 0 idle, 1 start, 2 running
    s8 unselectable;
    s32 decideTimer;
};

struct USER_STATE {
    s32 hover;
    s32 userRole;
};

struct JOIN_PANEL {
    s8 joinState;
    s32 slot;   // the one of the five shown
    s32 timer;  // the joining animation
};

struct MenuSelectAssist_WORK;
namespace BUTTON::SSCB {
// The end button's parts: key 200 its text (not drawn).
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuSelectAssist_WORK* work = nullptr;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace BUTTON::SSCB
namespace REMOCON::SSCB {
// A join panel's parts: key 10 the picture of the user's controller, 20 takes the user's colour,
// 100 the picture of the controller kind connected, in the user's colour.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuSelectAssist_WORK* work = nullptr;
    int user = 1;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace REMOCON::SSCB
namespace WINDOW::SSCB {
// The window's parts: keys 10 and 20 the coach's and the manager's window, 50 the end button,
// 60, 70 and 80 the join panels of users 1-3, 100 the window's board (the only one drawn).
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuSelectAssist_WORK* work = nullptr;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace WINDOW::SSCB

struct MenuSelectAssist_WORK {
    s32 side;
    s32 user;
    cTASK* task;
    cTASK* hostTask;
    JOIN_PANEL joinPanel[4];
    s32 btnRect[4];
    ASSIST assist[2];
    USER_STATE userState[4];
    s32 lastHover[2];
    s32 btnHover;
    s32 activeCount;
    s32 activeUser[4];
    s16 ot;      // windows
    s16 maskOt;  // the screen mask
    s32 titleTex;
    s32 timer;   // the in and out slides
    u32 flags;
    const STRUC_LAYOUT* layout;  // the host's (30536): windows, end button, join panels
    u32 layoutRows;
    // The window's sprites (set, then the files of slots 1 and 2), given by the host; without them
    // the windows are plain panels.
    s32 windowData[3];
    CSprAnim* windowSsa;
    WINDOW::SSCB::CSetCallback* windowCb;
    s32 joinPos[4][2];  // where the sprites put users 1-3's join panels
    // The end button (in, at rest with highlight, decide), a role window (highlight, decide) and a
    // join panel (its five looks by slot), given by the host on the window's pictures; without
    // them those are plain panels.
    s32 buttonData[3];
    s32 roleData[2];
    s32 joinData[5];
    CSprAnim* buttonSsa;
    BUTTON::SSCB::CSetCallback* buttonCb;
    CSprAnim* roleSsa[2];
    CSprAnim* joinSsa[4];  // users 1-3
    REMOCON::SSCB::CSetCallback* joinCb[4];
    s32 joinShown[4];  // the join panel's slot playing, -1 none
    // The controllers' pictures, given by the host: per user the page of his controller's picture,
    // and the cuts (30653) with their page of the controller kinds (cut 0 the remote alone, 1 with
    // the extension of kind 1, 2 with that of kind 2).
    s32 ctrlPage[4];
    const KLV_TEXCUT* kindCuts;
    s32 kindPage;

    void Init(int side, int user, bool joinMode);
    void Exec();
    void PreExec();
    void Draw();
    void Term();
    void SetAssistID(int coachId, int managerId);
    void SetAssistTexture(int coachTex, int managerTex);
    void ResUser();
    void SetUser(int role, int user);
    void JoinUser(int user);
    bool CheckJoinUser(int user) const;
    int CountJoinUser() const;

    // Whether free user `u` may take `role`.
    bool chk_possible_select_user(int role, int u) const;
    // An unheld role: taken by the user who names it, else greyed by whether the first free user
    // may take it.
    void chk_possible_select(int role);
    // Join mode: user 0 gives his role back when nobody else, or only one other who holds a role
    // too, has joined.
    void chk_user_assist();
    // The role's holder gives it back.
    void release(int role);
    void StartSetting();
    // One frame of input: 1 ended with the end button.
    int accept_main();
    void set_rollover();
    void remocon_start();
    void remocon_updatestat();
    bool is_open(int role) const { return assist[role].assistTex > 0 && assist[role].assistUser > 3; }
    bool any_open() const { return is_open(0) || is_open(1); }
};

// Whether a user's remote is connected.
bool IsConnect(int user);

void MainTask(int phase, void* work);

}  // namespace MENU_SELECT_ASSIST
