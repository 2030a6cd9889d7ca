// A game select scripted for tests that go through the mini-game flow to a training program
// without driving the menu: it decides at once with the game it is given.
#pragma once
#include "app/savedata.h"
#include "app/task.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "menu/MenuMgGameSelect.h"
#include "platform/os/os.h"
#include "scene/Minigame.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"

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

// The game select as built, driven as a person drives it: its cursor starts on the last game
// played, so the game is made the last one; Down to the start button, A, and yes to the question.
// `buttons` puts this frame's buttons on controller 0; call it before every frame until the game's
// program starts.
struct RealGameSelect {
    explicit RealGameSelect(int game) {
        MINIGAME::ResetSubMenus();
        g_Savedata_Usr.last_game = u8(game);
    }
    void buttons() {
        u32 b = 0;
        const MenuBgGameSelect_WORK* w = gpMenuBgGameSelect_Work;
        if (last == 0 && w != nullptr) {
            const bool loop = !w->task.IsEmpty() && w->task.entries[w->task.top].step == MENU_MG_GAMESELECT::Task_Loop &&
                              w->task.entries[w->task.top].runs > 0;
            if (w->pPopup != nullptr && w->pPopup->sPhase == cPopup::PHASE_OPEN) b = kA;  // yes, the first choice
            else if (loop) b = w->row != 0 ? u32(PAD_DOWN) : kA;
        }
        // the menu's resources load on the loader thread
        if (gpMinigame_Work != nullptr && (gpMinigame_Work->nFlags & MENUWORK_LOADING)) OSSleepMilliseconds(1);
        last = b;  // a press is let go in the next frame
        KLV_PAD& pad = klvwk.pad[0];
        pad.pressed = pad.repeat = pad.held = b;
    }
    static constexpr u32 kA = 0x8000;  // the remote's A
    u32 last = 0;
};

}  // namespace mgtest
