// Mode menus: placeholders until the mode menus are built.
#include "menu/MenuMgCharacterSelect.h"

#include "app/task.h"
#include "scene/Minigame.h"
#include "ui/MenuWork.h"

MENU_MG_STANDIN menu_mg_standin;


namespace {
void standin_step(int phase, void* p) {
    if (phase == TASK_PHASE_EXEC) static_cast<_stMenuWork*>(p)->pTaskExec->Pop(false);
    if (phase == TASK_PHASE_END) Minigame_SetResult(menu_mg_standin.character);
}
}  // namespace

void MenuMgCharacterSelect_TaskStart(_stMenuWork* w) {
    menu_mg_standin.character_num++;
    w->pfnLoad = nullptr;
    w->pTaskExec->Push(standin_step, w);
}
