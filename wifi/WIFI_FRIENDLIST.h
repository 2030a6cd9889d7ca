// The friend list of the online menus: the registered friends four rows at a time with face and
// nickname, the deletion of the friend under the cursor, and the way to the friend code screen
// for a new friend.
#pragma once
#include "app/file.h"
#include "app/task.h"
#include "platform/types.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

namespace WIFI_FRIENDLIST {

constexpr int ROWS = 4;

// Keeps the panel's place where the in and out animations move it.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    cTASK task;
    CSprAnim spr;         // slot 0 the panel coming in, 1 going out
    CSetCallback cb;
    cPopup popup_full;    // the list is full
    cPopup popup_delete;  // delete the friend under the cursor?
    STRUC_LAYOUT* layout;
    u32 layout_rows;
    s32 x, y;             // the panel's place, pixels
    s32 angle;            // highlight angle, degrees 0 to 179
    f32 level;            // highlight, 0 to 1
    s8 cursor;            // row 0 to 3
    s8 top;               // the first friend shown
    s8 top_max;
    u8 to_register;       // the friend code screen comes next
    s8 row_slot[ROWS];    // the roster slot each row shows, -1 none (made by every drawing)
};
extern WORK* mpMenu_FriendList_Work;
// Menu texture slots by a layout entry's texture index.
extern const s32 m_lytTexTable[6];

void render();
void Task_In(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_AskDelete(int phase, void* work);
void Task_AnnError(int phase, void* work);
void Task_Out(int phase, void* work);
// The text a row shows for a nickname (64 bytes, not always ended inside them): the menu style,
// the code's style when the name is still the code's digits or starts half-width, and the name
// with its '#' codes made harmless.
void RowText(char* out, u32 size, const char* nickname);

}  // namespace WIFI_FRIENDLIST
