// A game select scripted for tests that go through the mini-game flow to a training program
// without driving the menu: it decides at once with the game it is given.
#pragma once
#include "app/task.h"
#include "scene/Minigame.h"
#include "ui/MenuWork.h"

namespace mgtest {

struct ScriptedGameSelect {
    s8 game = 0;
    int starts = 0;
};
inline ScriptedGameSelect& scripted_game() {
    static ScriptedGameSelect s;
    return s;
}

inline void scripted_game_step(int phase, void* p) {
    if (phase == TASK_PHASE_EXEC) static_cast<_stMenuWork*>(p)->pTaskExec->Pop(false);
    if (phase == TASK_PHASE_END) Minigame_SetResult(scripted_game().game);
}

inline void scripted_game_start(_stMenuWork* w) {
    scripted_game().starts++;
    w->pfnLoad = nullptr;
    w->pTaskExec->Push(scripted_game_step, w);
}

// The flow's other sub-menus stay as built; MINIGAME::ResetSubMenus() puts the real one back.
inline void script_game_select(int game) {
    MINIGAME::ResetSubMenus();
    scripted_game() = ScriptedGameSelect{s8(game), 0};
    MINIGAME::g_SubMenu.game_select = scripted_game_start;
}

}  // namespace mgtest
