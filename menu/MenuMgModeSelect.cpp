// Mini-game mode select: page 0 asks how to play, page 1 (after the first choice) asks again; the
// choices set the mini-game mode and play flags of the match setting.
#include "menu/MenuMgModeSelect.h"

#include <cstring>
#include <new>

#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "scene/Minigame.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"

// Asks one or two two-way questions for the mini-game flow and writes the answers into
// match_setting. TaskStart puts a logic step and a draw step on the menu work. Each page is a
// stack of Task_In, Task_Main and Task_Out; when that stack runs empty, ExecTask reads page,
// cursor and the cancel flag to choose between the other page and ending with a result. Init has
// to come first, since the functions reach the work through this pointer.
MenuMgModeSelect_WORK* gpMenuMgModeSelect_Work;

namespace MENU_MG_MODESELECT {

namespace {

constexpr int kTexFiles[6] = {30654, 30655, 30656, 30701, 30700, 30702};
constexpr int kSetMain = 2092, kSetButton = 2098;
constexpr int kMainFiles[5][2] = {{0, 34283}, {1, 34284}, {2, 34285}, {4, 34286}, {5, 34287}};
constexpr int kLayerMain = 4097, kLayerButton = 4098, kLayerPopup = 4100;
constexpr int kHelpMain = 750;
// Pages: title texture (index into the textures), button slots, info texts.
constexpr struct {
    int tex;
    int slot[2];
    int info[2];
} kPages[2] = {{1, {0, 1}, {520, 521}}, {2, {2, 3}, {522, 523}}};

MenuMgModeSelect_WORK* W() { return gpMenuMgModeSelect_Work; }
bool flag(u32 f) { return (W()->flags & f) != 0; }

void info(int id) { InfoBar_setString(id, 0, 0); }

// Copies what the steps need for a page into the work. page must be 0 or 1 and the textures must
// be loaded, as the title's page number is read here: take_page(1, 0) gives titleTex from tex[2],
// button slots 2 and 3 and info texts 522 and 523.
void take_page(int page, int cursor) {
    MenuMgModeSelect_WORK* w = W();
    w->page = s8(page);
    w->cursor = s8(cursor);
    w->titleTex = w->tex[kPages[page].tex].page;
    for (int i = 0; i < 2; i++) {
        w->btnSlot[i] = kPages[page].slot[i];
        w->infoText[i] = kPages[page].info[i];
    }
}

// The stack runs from the top, so the steps go on in reverse: Task_In plays first, then Task_Main,
// then Task_Out.
void push_page_steps() {
    cTASK& t = W()->task;
    t.Push(Task_Out, W());
    t.Push(Task_Main, W());
    t.Push(Task_In, W());
}

}  // namespace

// ---- steps (work: the mode select's work) ----

void Task_In(int phase, void*) {
    MenuMgModeSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(w->titleTex, 0, 0);
        // Slots 0, 1 and 2 carry the callback that reports where the choices are; 3 and 4 have
        // none of their own and start at y 480 until that callback moves them.
        w->pMain->PlaySsa(0, kLayerMain, 0, 0, 64, w->pCallback);
        w->pMain->PlaySsa(3, kLayerMain, 0, 480, 72, nullptr);
        w->pMain->PlaySsa(4, kLayerMain, 0, 480, 72, nullptr);
        for (int s = 0; s < 4; s++) w->pButton->EndSsa(s);
        for (int i = 0; i < 2; i++) w->pButton->PlaySsa(w->btnSlot[i], kLayerButton, 0, 0, 72, nullptr);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pMain->SlotEnded(0)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->pMain->EndSsa(0);
        w->pMain->PlaySsa(1, kLayerMain, 0, 0, 72, w->pCallback);
    }
}

void Task_Main(int phase, void*) {
    MenuMgModeSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->flags &= ~(MGMS_DECIDED | MGMS_CANCELLED);
        HelpBar_Start(kHelpMain);
    }
    // RESUME comes when the cancel question closes. Task_AskCancel clears the flag before it pops
    // on a refusal, so the text of the current choice returns then.
    if ((phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) && !flag(MGMS_CANCELLED)) info(w->infoText[w->cursor]);
    if (phase != TASK_PHASE_EXEC) return;
    const int u = 0;
    // A user_pad outside 0 to 3 falls back to pad 0, which keeps the index in range: 2 reads pad
    // 2, -1 reads pad 0.
    const KLV_PAD& pad = klvwk.pad[app_wk.user_pad[u] >= 0 && app_wk.user_pad[u] <= 3 ? app_wk.user_pad[u] : 0];
    const u32 rep = pad.repeat | pad.stick_repeat;
    int to = w->cursor;
    if ((rep & PAD_LEFT) && w->cursor == 1) to = 0;
    if ((rep & PAD_RIGHT) && w->cursor == 0) to = 1;
    // A cursor move wins over decide and cancel in the same update. The cursor does not wrap, so
    // left on choice 0 changes nothing and the buttons are still looked at.
    if (to != w->cursor) {
        w->cursor = s8(to);
        info(w->infoText[to]);
        SNDSeSysCLICK(-1);
    } else if (IsButtonPushed_OK(0)) {
        SNDSeSysOK(-1);
        w->flags |= MGMS_DECIDED;
        w->task.Pop(false);
        w->task.Push(Task_Decide, w);
    } else if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        w->flags |= MGMS_CANCELLED;
        // Leaving page 0 ends the whole menu, so it is asked about first; on page 1 cancel goes
        // straight to Task_Out and ExecTask then brings page 0 back.
        if (w->page == 0)
            w->task.Push(Task_AskCancel, w);
        else
            w->task.Pop(false);
    }
}

void Task_Decide(int phase, void*) {
    MenuMgModeSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pMain->EndSsa(4);
        w->pMain->PlaySsa(5, kLayerMain, w->btnPos[w->cursor][0], w->btnPos[w->cursor][1], 80, nullptr);
        info(0);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pMain->SlotEnded(5)) w->task.Pop(false);
    }
}

void Task_AskCancel(int phase, void*) {
    MenuMgModeSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pOpenPopup = w->pCancelPopup;
        w->pCancelPopup->open(0, 0);  // on line 1, the first choice
        w->flags |= MGMS_POPUP;
        HelpBar_Push(w->pCancelPopup->get_selectnum_to_helpid());
        info(0);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pCancelPopup->exec(0) == 0) return;
        HelpBar_Pop();
        // Item 1 is the answer that leaves. CANCELLED then stays set, because Task_Out and
        // ExecTask both read it later.
        if (w->pCancelPopup->nDecideId == 1) {
            // true takes the question off without waking Task_Main, which is itself taken off
            // next.
            w->task.Pop(true);
            w->task.Pop(false);  // Task_Main: leave
        } else {
            w->flags &= ~MGMS_CANCELLED;
            w->task.Pop(false);
        }
    } else if (phase == TASK_PHASE_END) {
        w->flags &= ~MGMS_POPUP;
    }
}

void Task_Out(int phase, void*) {
    MenuMgModeSelect_WORK* w = W();
    // Going back uses slot 0, the one Task_In opened with, under other flags; going on uses slot
    // 2. The flag must not change during this step, or it would wait on the wrong slot.
    const int slot = flag(MGMS_CANCELLED) ? 0 : 2;
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        w->pMain->PlaySsa(slot, kLayerMain, 0, 0, flag(MGMS_CANCELLED) ? 0x1050 : 80, w->pCallback);
        w->pMain->EndSsa(1);
        info(0);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pMain->SlotEnded(slot)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->pMain->EndSsa(0);
        w->pMain->EndSsa(2);
    }
}

}  // namespace MENU_MG_MODESELECT

using namespace MENU_MG_MODESELECT;

int SSA_BUTTON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                               PRIM_SPR*) {
    MenuMgModeSelect_WORK* w = gpMenuMgModeSelect_Work;
    if (w == nullptr || ud == nullptr) return 0;  // the plates and effects draw as they are
    const int i = ud->lRect[0];
    if (i != 0 && i != 1) return 0;
    // Positions come in sixteenths of a pixel: x 3200 becomes 200.
    const int px = int(x / 16), py = int(y / 16);
    w->btnPos[i][0] = px;
    w->btnPos[i][1] = py;
    w->pButton->SSA_SetOffset(w->btnSlot[i], px, py);
    // Slots 4 and 5 follow the choice under the cursor and slot 3 the other one. The cursor is
    // compared at each call, so Task_Main need not move them itself.
    if (i == w->cursor) {
        w->pMain->SSA_SetOffset(4, px, py);
        w->pMain->SSA_SetOffset(5, px, py);
    } else {
        w->pMain->SSA_SetOffset(3, px, py);
    }
    return 1;
}

void MenuMgModeSelect_Init() {
    auto* w = static_cast<MenuMgModeSelect_WORK*>(MEMAlloc(sizeof(MenuMgModeSelect_WORK), 8, MEMAREA_GWORK, 26));
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpMenuMgModeSelect_Work = w;
    w->task.Create(8);
    // -1 marks a texture not loaded, so Term can run before RESLoad without freeing any texture.
    for (MenuMgModeSelect_TEX& t : w->tex) t = {-1, 0};
}

void MenuMgModeSelect_RESLoad() {
    MenuMgModeSelect_WORK* w = W();
    for (int k = 0; k < 6; k++) {
        const int held = TEXGetTPageToFlab(kTexFiles[k]);
        // A texture that was already loaded is borrowed: resident keeps Term from freeing it under
        // its other users.
        w->tex[k].resident = s8(held >= 0 ? 1 : 0);
        w->tex[k].page = s16(held >= 0 ? held : TEXLoad_Alloc(kTexFiles[k]));
    }
    w->pMain = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
    w->pMain->SSA_alloc(6);
    SSALoadSet2(w->pMain, 3, kSetMain);
    for (const auto& f : kMainFiles) SSALoadSub(w->pMain, f[0], f[1]);
    SSASetTPage(w->pMain, kSetMain);
    w->pButton = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
    w->pButton->SSA_alloc(4);
    SSALoadSet2(w->pButton, 0, kSetButton);
    for (int k = 0; k < 3; k++) SSALoadSub(w->pButton, 1 + k, 34289 + k);
    SSASetTPage(w->pButton, kSetButton);
    w->pCallback = new (MEMAlloc(sizeof(SSA_BUTTON::CSetCallback), 8, MEMAREA_GWORK, 26)) SSA_BUTTON::CSetCallback;
    w->pCancelPopup = new (MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26)) cPopup();
    w->pCancelPopup->alloc(4, kLayerPopup);
    w->pCancelPopup->add_item(0, 508, 0);
    w->pCancelPopup->add_item(1, 2528, POPUP_CHOICE);
    w->pCancelPopup->add_item(2, 2529, POPUP_CHOICE);
    w->flags |= MGMS_LOADED;
}

void MenuMgModeSelect_Term() {
    MenuMgModeSelect_WORK* w = W();
    if (w == nullptr) return;
    for (const MenuMgModeSelect_TEX& t : w->tex)
        if (t.page >= 1 && !t.resident) TEXFree(t.page);
    MEMFree(w->task.entries);
    gpMenuMgModeSelect_Work = nullptr;
}

void MenuMgModeSelect_MainTask(int phase, void*) {
    MenuMgModeSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->task.Clear();
        const int recover = Minigame_IsRecover();
        const bool modeFlag = (match_setting.rule_flags & MS_RULE_MG_MODE) != 0;
        // Coming back after page 1 was answered reopens page 1 on the choice the play flag gives.
        // Without the mode flag page 1 was not needed, so page 0 opens, on choice 1.
        if (recover == 1 && modeFlag)
            take_page(1, (match_setting.rule_flags & MS_RULE_MG_PLAY) ? 1 : 0);
        else
            take_page(0, recover == 1 ? 1 : 0);
        push_page_steps();
        // LOADED alone survives from the last visit; a stale decide or cancel is dropped.
        w->flags = (w->flags & MGMS_LOADED) | MGMS_RUNNING | MGMS_DRAW;
    } else if (phase == TASK_PHASE_END) {
        // RUNNING without DRAW is how DrawTask learns that the visit is over.
        w->flags &= ~MGMS_DRAW;
    }
}


void MenuMgModeSelect_ExecTask(int phase, void* p) {
    MenuMgModeSelect_WORK* w = W();
    _stMenuWork* menu = static_cast<_stMenuWork*>(p);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_END) {
        MenuMgModeSelect_MainTask(phase, p);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    w->task.Update();
    if (!w->task.IsEmpty()) {
        w->pMain->Exec(klvwk.frame_step, 0);
        w->pButton->Exec(klvwk.frame_step, 0);
        return;
    }
    const bool cancelled = flag(MGMS_CANCELLED);
    if (w->page == 0) {
        if (cancelled) {
            Minigame_SetResult(-1);
            menu->pTaskExec->Pop(false);
        } else {
            MatchSetting_MG_SetMode(w->cursor);
            // The flag is read after SetMode has taken the cursor, and it decides whether page 1
            // is needed; without it play is set to 1 and the menu ends.
            if (match_setting.rule_flags & MS_RULE_MG_MODE) {
                take_page(1, (match_setting.rule_flags & MS_RULE_MG_PLAY) ? 1 : 0);
                push_page_steps();
            } else {
                MatchSetting_MG_SetPlay(1);
                Minigame_SetResult(1);
                menu->pTaskExec->Pop(false);
            }
        }
    } else if (cancelled) {
        take_page(0, 0);
        push_page_steps();
    } else {
        MatchSetting_MG_SetPlay(w->cursor);
        Minigame_SetResult(1);
        menu->pTaskExec->Pop(false);
    }
}

void MenuMgModeSelect_DrawTask(int phase, void* p) {
    MenuMgModeSelect_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    if (!flag(MGMS_RUNNING)) return;  // the logic step has not started yet
    if (!flag(MGMS_DRAW)) {
        static_cast<_stMenuWork*>(p)->pTaskDraw->Pop(false);
        return;
    }
    if (flag(MGMS_POPUP) && w->pOpenPopup != nullptr) w->pOpenPopup->draw();
    w->pMain->Draw();
    w->pButton->Draw();
}

void MenuMgModeSelect_TaskStart(_stMenuWork* work) {
    MenuMgModeSelect_WORK* w = W();
    w->menu = work;
    // Both bits are cleared before the push, so DrawTask waits for MainTask instead of taking old
    // bits for a finished visit.
    w->flags &= ~(MGMS_RUNNING | MGMS_DRAW);
    work->pTaskExec->Push(MenuMgModeSelect_ExecTask, work);
    work->pTaskDraw->Push(MenuMgModeSelect_DrawTask, work);
    work->pfnLoad = (w->flags & MGMS_LOADED) ? nullptr : MenuMgModeSelect_RESLoad;
}
