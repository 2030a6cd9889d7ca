// The online top menu: ranking, match or friend list, the own friend code, the ranking's
// explanation, the way to the nickname and the question before leaving the online menus.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

struct STRUC_LAYOUT;

namespace WIFI_TOPMENU {

namespace SSA {
// Key 0 writes the friend-code plate's heading, key 1 its code line, in the part's box.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace SSA

namespace EXPLAIN {
// Writes the ranking's explanation and its four step labels over the panel.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace EXPLAIN

// The main player's slots: the panel in and out, the three plates, the same highlighted, the
// friend-code plate.
enum { SLOT_IN = 0, SLOT_OUT = 1, SLOT_PLATE = 2, SLOT_PLATE_ON = 5, SLOT_CODE = 8, SLOT_NUM = 9 };
// The explanation player's slots.
enum { EXPLAIN_IN = 0, EXPLAIN_SHOW = 1, EXPLAIN_OUT = 2, EXPLAIN_NUM = 3 };
constexpr int CODE_LINE_BYTES = 64;

struct WORK {
    cTASK task;
    CSprAnim spr;
    SSA::CSetCallback spr_cb;
    CSprAnim explain;
    EXPLAIN::CSetCallback explain_cb;
    STRUC_LAYOUT* layout;
    cPopup popup_leave;
    char code_line[CODE_LINE_BYTES];
    s8 cursor;         // 0 ranking, 1 match, 2 friend list
    u8 go_nickname;
    u8 explain_shown;
    // the pages of the two sets' pictures this screen loaded (0: none, or already there)
    s16 pages[2];
    u32 layout_rows;
};
extern WORK* mpMenu_TopMenu_Work;

void Task_In(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_AskCancel(int phase, void* work);
void Task_Out(int phase, void* work);
void Task_In_Explain(int phase, void* work);
void Task_Loop_Explain(int phase, void* work);
void Task_Out_Explain(int phase, void* work);

// The friend-code line: the first table's entry 86, then the code's twelve digits with leading
// zeros, or entry 14746 for no code.
void MakeCodeLine(char* out, u32 size, u64 code);

}  // namespace WIFI_TOPMENU
