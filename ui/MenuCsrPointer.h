// The users' pointer cursors: free-moving hand cursors for up to four users at once, moved with the
// stick or the direction pad, each with its own layer, speed and side; a screen asks whether a
// cursor lies over a rectangle, shows a pulsing rollover highlight, and hides, disables, greys or
// recovers cursors by user or side.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/MenuTypes.h"

class CSprAnim;
struct STRUC_LAYOUT;

namespace MENUCSRPOINTER {

constexpr int USERS = 4;

struct USER {
    s32 nState;  // 0 not started, 1 active, -1 active without a controller
    s32 bOff;    // input off
    s32 bShow;
    s32 bHide;   // hidden by side
    s32 nInput;  // 0x1 the stick moves it, 0x2 the direction pad
    s32 nSide;
    s32 nOT;
    u8 bSaveShow, bSaveActive;  // what a disable saved for the recover
    u8 bGray;
    f32 fSpeed;
    s32 nX, nY;  // 1/16 pixel, screen space
    s32 nRollOT;
    u8 bRollFlag;      // drawn with its highlight even while not shown
    s32 nRollX, nRollY;  // layout space; (852, 480) none
    CSprAnim* pSprAnim;  // slot 1 the looping cursor
};

struct WORK {
    USER user[USERS];
    STRUC_LAYOUT* pLayout;
    PRIM_SPR primRoll;
};

// Test seams: the work (null when the module does not run), and a work whose players hold no
// animations, for tests without the disc.
const WORK* GetWork();
void InitWithoutData();

}  // namespace MENUCSRPOINTER

void MenuCsrPointer_Init(bool bSingle);
void MenuCsrPointer_Term();
bool MenuCsrPointer_IsExec();
void MenuCsrPointer_Exec();
void MenuCsrPointer_Draw();
void MenuCsrPointer_Start(int user, int ot, int x, int y);
void MenuCsrPointer_Start(int user, int ot, cPoint& p);
void MenuCsrPointer_EndAllUser();
void MenuCsrPointer_SetSide(int user, int side);
int MenuCsrPointer_GetOT(int user);
void MenuCsrPointer_SetCsrSpeed(int user, float speed);
void MenuCsrPointer_Use(int user, bool use);
void MenuCsrPointer_Show(int user, bool show);
void MenuCsrPointer_ShowAllUser(bool show);
void MenuCsrPointer_ShowExceptUser(int user, bool show);
bool MenuCsrPointer_IsShow(int user);
bool MenuCsrPointer_IsHide(int user);
void MenuCsrPointer_HideSide(int side, bool hide);
void MenuCsrPointer_Disable(int user);
void MenuCsrPointer_DisableAllUser();
void MenuCsrPointer_DisableSide(int side);
void MenuCsrPointer_Recover(int user);
void MenuCsrPointer_RecoverAllUser();
void MenuCsrPointer_RecoverSide(int side);
void MenuCsrPointer_EnableSide(int side);
void MenuCsrPointer_Gray(int user, bool on);
void MenuCsrPointer_GetCsr(int user, cPoint& p);
void MenuCsrPointer_GetCsr(int user, int* x, int* y);
// Where a moved pointer stops: its first and last positions across and down, in pixels.
void MenuCsrPointer_GetRange(int* left, int* top, int* right, int* bottom);
void MenuCsrPointer_SetCsr(int user, int x, int y);
int MenuCsrPointer_GetInnerToRect(int user, int left, int top, int right, int bottom, int w, int h);
int MenuCsrPointer_GetInnerToRect(int user, cRect& r, cSize* s);
void MenuCsrPointer_SetRollover(int user, int ot, int x, int y);
void MenuCsrPointer_SetRollover(int user, int ot, cPoint& p);
void MenuCsrPointer_ResRollover(int user);
void MenuCsrPointer_ResRolloverAllUser();
void MenuCsrPointer_ResRolloverSide(int side);
void MenuCsrPointer_SetRolloverFlag(int user, bool on);
