// The assist guide: a full-screen explanation picture (in, loop, out) over a half-dark mask with
// its own help text, up until a user who plays on a side presses decide. A menu embeds the record,
// fills it and pushes the main task on its logic stack; the task pops itself when the guide is done.
#pragma once
#include "platform/types.h"

class cTASK;
class CSprAnim;

namespace MENU_ASSIST_GUIDE {

struct MenuAssistGuide_WORK {
    s32 nArg;
    s32 nUser;  // the menu's main user
    cTASK* pTask;  // the guide's own steps, 8 entries
    cTASK* pOwnerTask;  // the menu's logic stack, set by the menu
    s32 nSetLabel, nLoopLabel, nOutLabel;  // sprite set of slot 0, files of slots 1 and 2
    CSprAnim* pSprAnim;
    s16 sMaskOT, sOT;

    void Init(int arg, int user);
    void Term();
    // One 60 Hz frame of the animations, whatever the frame rate.
    void Exec();
    void Draw();
};

void MainTask(int phase, void* work);
void Task_Start(int phase, void* work);
void Task_GuideIn(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Out(int phase, void* work);

}  // namespace MENU_ASSIST_GUIDE
