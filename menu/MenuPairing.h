// Controller pairing: every controller that takes part moves its icon to the home or the away side
// and confirms; once all have confirmed, a pop-up asks whether to start and the sides go to the
// match setting. Controller 0 always takes part; the others join with decide and leave with cancel.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct _stMenuWork;
class cPopup;

namespace PAIRING {

// The title animation: its parts 1-4 tell where the icons stand.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

namespace BG {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace BG

namespace PICON {
// The not-taking-part icon shows the controller's picture.
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 nIndex = 0;
    s32 x = 0, y = 0;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace PICON

// Icon animation slots.
enum {
    SLOT_JOINED, SLOT_DISCONNECTED, SLOT_TO_HOME, SLOT_ON_HOME, SLOT_OK_HOME, SLOT_CONFIRMED_HOME, SLOT_TO_AWAY,
    SLOT_ON_AWAY, SLOT_OK_AWAY, SLOT_CONFIRMED_AWAY, SLOT_OUT, SLOT_HOME_TO_AWAY, SLOT_AWAY_TO_HOME, SLOT_NUM
};
// Icon states.
enum { ICON_ANIMATING = -2, ICON_DISCONNECTED = -1, ICON_RESTING = 1 };
// Side codes of an icon.
enum { CODE_HOME = 0, CODE_AWAY = 1, CODE_JOINED = 2, CODE_OUT = 3 };
// Flag bits.
enum : u16 {
    PF_RUNNING = 0x1, PF_DRAW = 0x2, PF_ICONS = 0x4, PF_CANCELLED = 0x8, PF_DECIDED = 0x10, PF_CANCEL_ASKED = 0x20,
    PF_POPUP = 0x40,
};

struct ICON {
    cTASK task;  // 8 entries
    CSprAnim* pSpr;
    PICON::CSetCallback cb;
    s32 nSlot;
    s32 nState;
    s16 nCode;
    s16 nDisconnect;
};

struct WORK {
    cPopup* pCancel;
    cPopup* pDecide;
    cPopup* pOpen;
    u8 bPosTaken;
    s32 nVoiceWait;
    s32 nVoiceCount;
    s32 aTex[7];
    u8* apIconFile[SLOT_NUM];
    s32 anIconSize[SLOT_NUM];
    void* pCuts;  // controller pictures (KLV_TEXCUT table)
    s32 nCuts;
    ICON icon[4];
    cTASK bgTask;  // 2 entries
    CSprAnim* pBg;
    BG::CSetCallback bgCb;
    CSprAnim* pTitle;
    CSetCallback titleCb[2];
    cTASK task;  // 4 entries
    u16 flags;
};
extern WORK* gpPairingWork;

// 1 when every taking-part controller has confirmed a side, -1 to leave, 0 otherwise.
int accept(int i);
// A controller's connection word (negative: disconnected).
s32 connection(int i);

void task_Exec(int phase, void* work);
void task_Draw(int phase, void* work);
void task_Data(int phase, void* work);
void pairing_Start(int phase, void* work);
void pairing_Loop(int phase, void* work);
void pairing_AskDecide(int phase, void* work);
void pairing_AskResult(int phase, void* work);
void pairing_AskCancel(int phase, void* work);
void pairing_WaitCsrAnim(int phase, void* work);
void pairing_Out(int phase, void* work);
void pairing_AnnDisconnectBefore(int phase, void* work);
void pairing_AnnDisconnectAfter(int phase, void* work);
}  // namespace PAIRING

void MenuPairing_TaskStart(_stMenuWork* work);
void MenuPairing_RESLoadThread();
void MenuPairing_Init();
void MenuPairing_Term();
