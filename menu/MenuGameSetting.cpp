// Match rules screen: least form until the screen exists.
#include "menu/MenuGameSetting.h"

#include "app/task.h"
#include "scene/Exhibition.h"
#include "ui/MenuWork.h"

namespace {

void task_Decided(int phase, void* work) {
    _stMenuWork* w = static_cast<_stMenuWork*>(work);
    if (phase == TASK_PHASE_EXEC) w->pTaskExec->Pop(false);
    if (phase == TASK_PHASE_END) Exhibition_SetResult(EXHIBITION_DECIDED);
}

}  // namespace

void MenuGameSetting_PushDecided(_stMenuWork* work) {
    work->pfnLoad = nullptr;
    work->pTaskExec->Push(task_Decided, work);
}

void MenuGameSetting_TaskStart(_stMenuWork* work) { MenuGameSetting_PushDecided(work); }
