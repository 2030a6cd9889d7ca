// Mini-game mode select: two pages of two choices each, over the mini-game flow's band. Its work and
// resources live from the flow's first step to its last, so coming back to it reloads nothing.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct _stMenuWork;
class cPopup;
class CSprAnim;

namespace SSA_BUTTON {
// The two choice parts (user-data id 0, 1): their positions move the buttons, the cursor and the
// decide effect; the parts themselves are not drawn.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace SSA_BUTTON

enum : u32 {
    MGMS_RUNNING = 0x01,
    MGMS_DRAW = 0x02,
    MGMS_DECIDED = 0x08,
    MGMS_CANCELLED = 0x10,
    MGMS_LOADED = 0x20,
    MGMS_POPUP = 0x40,
};

struct MenuMgModeSelect_TEX {
    s16 page;
    s8 resident;  // held already: not freed at the end
};

struct MenuMgModeSelect_WORK {
    cTASK task;
    u32 flags;
    _stMenuWork* menu;
    s32 titleTex;
    s32 btnSlot[2];
    s32 infoText[2];
    MenuMgModeSelect_TEX tex[6];
    CSprAnim* pMain;
    CSprAnim* pButton;
    SSA_BUTTON::CSetCallback* pCallback;
    cPopup* pOpenPopup;
    cPopup* pCancelPopup;
    s32 btnPos[2][2];
    s8 cursor;
    s8 page;
};
extern MenuMgModeSelect_WORK* gpMenuMgModeSelect_Work;

void MenuMgModeSelect_Init();
void MenuMgModeSelect_Term();
void MenuMgModeSelect_TaskStart(_stMenuWork* work);
void MenuMgModeSelect_RESLoad();
void MenuMgModeSelect_MainTask(int phase, void* stack);
void MenuMgModeSelect_ExecTask(int phase, void* work);
void MenuMgModeSelect_DrawTask(int phase, void* work);

namespace MENU_MG_MODESELECT {
void Task_In(int phase, void* work);
void Task_Main(int phase, void* work);
void Task_Decide(int phase, void* work);
void Task_AskCancel(int phase, void* work);
void Task_Out(int phase, void* work);
}  // namespace MENU_MG_MODESELECT
