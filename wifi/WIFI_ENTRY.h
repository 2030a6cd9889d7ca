// The match entry: the console's players join the online match, one panel per controller slot.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

namespace WIFI_ENTRY {

constexpr int PANEL_NUM = 4;
constexpr s8 KIND_REDRAW = s8(157);  // the shown kind that forces the icon to be drawn again

// Panel states.
enum : s8 {
    ST_NO_CONTROLLER = 1,
    ST_PRESENT = 2,  // a controller, not entered
    ST_ENTERED = 3,  // waiting for the join press
    ST_JOINING = 4,
    ST_JOINED = 5,
};

// Panel player slots: 0-3 the controller icons, 4 the pressed icon, 5 the plate without a
// controller, 6 joined, 7 the plate with a controller, 8 joining.
enum { PS_ICON_NONE, PS_ICON_CLASSIC, PS_ICON_NUNCHUK, PS_ICON_REMOTE, PS_ICON_PRESS, PS_PLATE_EMPTY,
       PS_JOINED, PS_PLATE, PS_JOINING, PS_NUM };

namespace SSA {
namespace MAIN {
// Keys 0-3 give the panels' places.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MAIN
namespace USER {
// Key 0 places and chooses the controller icon, key 10 is the join prompt.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    int panel = 0;
};
}  // namespace USER
}  // namespace SSA

struct PANEL {
    CSprAnim spr;
    SSA::USER::CSetCallback cb;
    s32 x, y;  // pixels
    s8 shown_kind;
    s8 state;
    u8 plate;  // PS_PLATE_EMPTY or PS_PLATE
};

struct WORK {
    cTASK task;
    CSprAnim spr;  // 0 screen in, 1 screen out
    SSA::MAIN::CSetCallback cb;
    cPopup popup;  // the start question
    s32 ask_timer;
    PANEL panel[PANEL_NUM];
};
extern WORK* mpMenu_Entry_Work;

void Task_In(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Out(int phase, void* work);
void Task_AskStart(int phase, void* work);
void Task_AnnDisconnectBefore(int phase, void* work);
void Task_AnnDisconnectAfter(int phase, void* work);
void accept(int panel);

}  // namespace WIFI_ENTRY
