// Mode menus still in their least form: each ends at once with the result of g_ModeMenuEnd.
#include "menu/ModeMenus.h"

#include "app/task.h"

MODE_MENU_END g_ModeMenuEnd = {1, 0, 0};

namespace {
int kizuna_result;
}

void MenuKizunaResult_Init() { kizuna_result = 0; }

// Pops itself from its host's stack once it has run: the result step below reads the result.
void MenuKizunaResult_MainTask(int phase, void* stack) {
    if (phase == TASK_PHASE_EXEC) {
        kizuna_result = int(g_ModeMenuEnd.result);
        static_cast<cTASK*>(stack)->Pop(false);
    }
}

void MenuKizunaResult_Exec() {}
void MenuKizunaResult_Draw() {}
void MenuKizunaResult_Term() {}
void MenuKizunaResult_Finish() {}
int MenuKizunaResult_GetResult() { return kizuna_result; }
