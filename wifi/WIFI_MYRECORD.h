// Own record: the player's face, nickname, ranking position, score, counted games and online play
// time, as the save held them when the screen opened.
#pragma once
#include "app/file.h"
#include "app/savedata.h"
#include "app/task.h"
#include "ui/SprAnim.h"

namespace WIFI_MYRECORD {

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
    USER_SVDT svdt;
};
extern WORK* mpMenu_MyRecord_Work;

void Task_In(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Out(int phase, void* work);
void render();

}  // namespace WIFI_MYRECORD
