// Friend select: the registered friends five rows at a time with face, nickname and online state,
// three sort orders, and the choice of a friend who can be invited for a friend match.
#pragma once
#include "app/file.h"
#include "app/task.h"
#include "ui/SprAnim.h"

namespace WIFI_FRIENDSELECT {

class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    cTASK task;
    CSprAnim spr;
    CSetCallback cb;
    STRUC_LAYOUT* layout;
    u32 layout_rows;
    s32 panel_x;
    s32 panel_y;
    s32 angle;
    f32 level;
    s8 cursor;
    s8 top;
    s8 top_max;
    s8 sort_order;
    s8 row_slot[5];
};
extern WORK* mpMenu_FriendSelect_Work;

void Task_In(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Out(int phase, void* work);
void sort(int order);
bool movCursorDown(s8& cursor, s8& top, bool fresh);
bool movCursorUp(s8& cursor, s8& top, bool fresh);
void render();

}  // namespace WIFI_FRIENDSELECT
