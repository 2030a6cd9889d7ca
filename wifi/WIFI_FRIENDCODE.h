// The friend code screen of the online menus: a key pad on which a friend's 12-digit code is typed
// and registered in the friend roster slot the friend list chose.
#pragma once
#include "app/file.h"
#include "app/task.h"
#include "platform/types.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

namespace WIFI_FRIENDCODE {

constexpr int DIGITS = 12;
// Keys: 0-9 the digits, then the button row.
enum { KEY_BACK = 10, KEY_CARET_LEFT = 11, KEY_CARET_RIGHT = 12, KEY_REGISTER = 13 };

// Keeps the panel's place where the in and out animations move it.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    s8 digit[DIGITS];  // most significant first; -1 an empty box
    cTASK task;
    CSprAnim spr;      // slot 0 the panel coming in, 1 going out
    CSetCallback cb;
    cPopup popup;      // a refused registration
    s32 x, y;          // the panel's place, pixels
    f32 level;         // highlight, 0 to 1
    s32 angle;         // highlight angle, degrees 0 to 179
    s8 last_digit;     // remembered digit key
    s8 last_button;    // remembered button key
    s8 cursor;
    s8 caret;
    s8 pressed;        // the key that flashes, -1 none
    s16 flash;         // its timer, step units
    STRUC_LAYOUT* layout;
    u32 layout_rows;
};
extern WORK* mpMenu_FriendCode_Work;
// Menu texture slots by a layout entry's texture index.
extern const s32 m_lytTexTable[7];

void render();
void Task_In(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Out(int phase, void* work);
void Task_Error(int phase, void* work);
// The typed code as the roster takes it: digit by digit, an empty box counting as -1.
s64 MakeCode(const s8 digit[DIGITS]);
// The message a refused registration shows.
int ResultMessage(int result);

}  // namespace WIFI_FRIENDCODE
