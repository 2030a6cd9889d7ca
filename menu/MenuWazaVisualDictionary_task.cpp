// The dictionary's screens as task steps: the outer hooks of the menu work's stacks, the top menu
// with its movies and music, the end question, the move list, the sort window and the detail window.
#include <cstring>
#include <initializer_list>

#include "app/file.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/file_res.h"
#include "app/task.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr_map.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/waza.h"
#include "menu/MenuWazaVisualDictionary.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/SSManager.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

using namespace NSMWVD;

namespace {

// ONCE serves the in, out and decide animations that the steps wait for, and LOOP serves the idle
// states that stay up until another animation replaces them or a step ends them.
constexpr u32 ONCE = SSA_WIDE | SSA_KEEP;  // 0x50
constexpr u32 LOOP = SSA_WIDE | SSA_LOOP;  // 0x48
constexpr int POPUP_LAYER = 3869;
constexpr int POINTER_LAYER = 4120;

// The work block is fetched anew on each call. Only the draw and data hooks test it for null; the
// other steps and helpers dereference it at once, so they may run only while the block exists.
MWVD_WORK* W() { return s_pMWVDWork; }
// This is the dictionary's own step stack, which _task_Exec updates. It is separate from
// pTaskExec, pTaskDraw and pTaskData of the menu work, which hold the outer hooks.
cTASK* T() { return W()->pTask; }

// Pushes steps so that they run in the order given.
void push_run(std::initializer_list<TASK_STEP> steps) {
    // The stack runs its top entry, so the list is pushed from back to front. For {A, B, C} the
    // pushes are C, B, A, and A runs first. The step that calls this stays underneath and gets
    // TASK_PHASE_RESUME once the whole run has popped.
    for (auto it = steps.end(); it != steps.begin();) T()->Push(*--it, nullptr);
}

bool top_playing(int g) { return W()->topMgr->SSM_isSsaExec(g) != 0; }
// A missing player counts as ended, so a step that waits for its animation moves on instead of
// waiting forever.
bool ended(CSprAnim* s, int slot) { return s == nullptr || s->SlotEnded(slot); }
bool bars_in() { return HelpBar_IsDispLoop() && TitleBar_IsDisp(); }
// This is not the opposite of bars_in: while the bars are moving both can be false. In steps must
// therefore wait for bars_in and out steps for bars_gone.
bool bars_gone() { return !HelpBar_IsDisp() && !TitleBar_IsDisp(); }

// The text depends on the mode, so callers that change w->mode must do so before asking for it. In
// the groups it is 7348; in the moves it is 7349 with the scene menu unlocked and 7350 without.
int list_help() { return W()->mode == MODE_GROUPS ? 7348 : W()->sceneUnlocked ? 7349 : 7350; }
int top_help() { return W()->musicOn ? 7316 : 7317; }

// A bar that is already up only changes its text, so it does not come in again when a step resumes
// or a window opens over the list.
void help(int id) {
    if (HelpBar_IsDisp()) HelpBar_SetTextID(id);
    else HelpBar_Start(id);
}

bool press(int bits) { return UtilityKit::isPad(W()->user, bits, UtilityKit::PADSTATE_TRG); }
bool repeat(int bits) { return UtilityKit::isPad(W()->user, bits, UtilityKit::PADSTATE_REP); }

// The caller owns the popup and keeps it in pPopup until close_popup. Item 0 is the caption, item
// 1 the first choice, and item 2 exists only when two choices are asked for; the ids matter
// because _taskMenu_EndMenuPopup compares nDecideId with 1.
cPopup* open_popup(int caption, bool two, int cursor) {
    cPopup* p = new cPopup;
    p->alloc(3, POPUP_LAYER);
    p->add_item(0, caption, 0);
    p->add_item(1, 2528, POPUP_CHOICE);
    if (two) p->add_item(2, 2529, POPUP_CHOICE);
    p->open(cursor, 0);
    return p;
}

// The pointer is cleared along with the delete, because the popup steps test pPopup before they
// run it.
void close_popup() {
    delete W()->pPopup;
    W()->pPopup = nullptr;
}

// Cursor over n entries on the repeat word, wrapping only on a fresh press.
int step_cursor(int cur, int n, int down, int up) {
    // An empty list keeps its cursor, which also keeps n - 1 from being returned as -1. The names
    // down and up refer to the index, not the screen: the move list passes PAD_UP as down because
    // index 0 is its top row. With n = 5 and cur = 0, holding the down button stays at 0, while a
    // fresh press goes to 4.
    if (n <= 0) return cur;
    if (repeat(down)) {
        if (cur > 0) return cur - 1;
        if (press(down)) return n - 1;
    } else if (repeat(up)) {
        if (cur < n - 1) return cur + 1;
        if (press(up)) return 0;
    }
    return cur;
}

// Looks the move up from both cursors, so groupCursor and moveCursor must be final before the
// call. Callers that leave the moves set selected to null themselves.
void select_move() {
    MWVD_WORK* w = W();
    w->selected = _wazAt(w->groupCursor, w->moveCursor);
}

// Cancel leaves the step with its sound.
bool pop_on_cancel() {
    // On true the step has already been popped, so the caller must return without touching its
    // screen any further.
    if (!IsButtonPushed_Cancel(W()->user)) return false;
    T()->Pop(false);
    SNDSeSysCANCEL(-1);
    return true;
}

// The scene menus' loops: back in the scene mode with its help when resumed; input only while
// executing, and cancel leaves the menu.
bool scene_menu_input(int phase) {
    // The player window and the select screens leave another mode and help text behind, so both
    // are put back before input is read again. A false result covers every phase but EXEC, and
    // also a cancel that has already popped the step.
    if (phase == TASK_PHASE_RESUME) {
        W()->mode = MODE_SCENE;
        help(7360);
    }
    return phase == TASK_PHASE_EXEC && !pop_on_cancel();
}

}  // namespace

// ---- The outer steps ----

void _task_Ready(int phase, void*) {
    // This step does its work in a single run: it starts the marks for new entries, each looping
    // with its own callback, then pops itself off the outer exec stack so that the next entry
    // there can take over.
    if (phase != TASK_PHASE_EXEC) return;
    MWVD_WORK* w = W();
    w->user = 0;
    for (int i = 0; i < NEW_MARKS; i++)
        if (w->newMark[i] != nullptr) w->newMark[i]->PlaySsa(0, 3851, 0, 0, LOOP, w->cbNew[i]);
    w->pMenuWork->pTaskExec->Pop(false);
}

void _task_Exec(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The whole life of the dictionary is these three steps. Everything else is pushed above
        // the top menu loop while it runs, and the out step waits at the bottom until the loop is
        // popped.
        w->pTask->Clear();
        push_run({_taskMenu_TopMenuIn, _taskMenu_TopMenuLoop, _taskMenu_TopMenuOut});
        w->topMgr->SSM_PlaySsa(4, 0, ONCE);
        w->topMgr->SSM_NextPlaySsa(4, 1, LOOP, 4);
        w->musicOn = 1;
        // The two flags together tell the draw and data hooks where the menu stands: neither set
        // means not started, both set means running, and FF_DRAW alone means finished. That is why
        // the END phase clears only FF_RUNNING.
        w->frameFlags |= FF_DRAW | FF_RUNNING;
    } else if (phase == TASK_PHASE_EXEC) {
        // The stack is tested after the update because the last step may pop during it. In that
        // frame the per-frame work is skipped and the outer step pops instead.
        w->pTask->Update();
        if (!w->pTask->IsEmpty()) _MenuWazaVisualDictionary_Exec();
        else w->pMenuWork->pTaskExec->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        MenuCsrPointer_SetRolloverFlag(w->user, false);
        w->frameFlags &= u16(~FF_RUNNING);
    }
}

// Before FF_DRAW is set the hook just waits. Once FF_RUNNING is gone while FF_DRAW remains, it
// pops itself off the draw stack, so drawing ends without a direct call from the exec side.
void _task_Draw(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC || W() == nullptr) return;
    const u16 f = W()->frameFlags;
    if (!(f & FF_DRAW)) return;
    if (f & FF_RUNNING) _MenuWazaVisualDictionary_Draw();
    else static_cast<_stMenuWork*>(work)->pTaskDraw->Pop(false);
}

// This hook holds the dictionary's data for as long as the menu runs. It pops on the same flag
// pair as the draw hook, and the teardown happens in its END phase, so nothing may use the work's
// resources after that pop.
void _task_Data(int phase, void* work) {
    if (phase == TASK_PHASE_END) {
        _MenuWazaVisualDictionary_Term();
        return;
    }
    if (phase != TASK_PHASE_EXEC || W() == nullptr) return;
    const u16 f = W()->frameFlags;
    if ((f & FF_DRAW) && !(f & FF_RUNNING)) static_cast<_stMenuWork*>(work)->pTaskData->Pop(false);
}

// ---- Top menu ----

void _taskMenu_TopMenuIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->mode = MODE_TOP_IN;
        _topMenuNewSetting();
        TitleBar_Start(w->menuTex[0], 0, 0);
        HelpBar_Start(top_help());
        w->topMgr->SSM_PlaySsa(0, 0, ONCE);
    } else if (phase == TASK_PHASE_EXEC) {
        // Both the menu's entry animation and the two bars must have finished, otherwise the top
        // menu loop would take input on a half-built screen.
        if (!top_playing(0) && bars_in()) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->topMgr->SSM_PlaySsa(0, 1, LOOP);
        // Group 5 mirrors musicOn: animation 0 loops while the music is on and 1 while it is off.
        // top_input plays 2 for switching off, 3 for switching on and 4 for the next track, then
        // falls back to 0 or 1.
        w->topMgr->SSM_PlaySsa(5, w->musicOn ? 0 : 1, LOOP);
        w->topMgr->SSM_PlaySsa(6, 0, LOOP);
        w->topMgr->SSM_PlaySsa(4, 1, LOOP);
    }
}

namespace {

void top_input() {
    MWVD_WORK* w = W();
    // Cancel is tested first and returns, so the same frame can't also pick an item. Only the
    // question is pushed; the loop stays under it and resumes if the answer is no.
    if (IsButtonPushed_Cancel(w->user)) {
        w->requestedMovie = -2;
        w->topMgr->SSM_EndSsa(1);
        T()->Push(_taskMenu_EndMenuPopup, nullptr);
        SNDSeSysCANCEL(-1);
        return;
    }
    // The item under the pointer is searched afresh each frame, and the first rectangle hit wins.
    // A missing layout or one with fewer than four rows ends the search early, which leaves item
    // at -1.
    int item = -1;
    for (int i = 0; i < 4 && item < 0; i++) {
        if (w->layout[0] == nullptr || w->layoutRows[0] <= u32(i)) break;
        const STRUC_LAYOUT& r = w->layout[0][i];
        if (MenuCsrPointer_GetInnerToRect(w->user, r.x.get(), r.y.get(), r.x.get() + r.dw.get(), r.y.get() + r.dh.get(), 0, 0))
            item = i;
    }
    // The mark and its click sound change only when the pointer enters another item or leaves them
    // all. Setting category to -1 when the loop starts or resumes makes an item already under the
    // pointer count as newly entered.
    if (item != w->category) {
        if (item >= 0) {
            const STRUC_LAYOUT& r = w->layout[0][item];
            w->topMgr->SSM_PlaySsa(1, 0, LOOP);
            w->topMgr->SSM_SSA_SetOffset(1, r.x.get(), r.y.get());
            SNDSeSysCLICK(-1);
        } else {
            w->requestedMovie = -2;
            w->topMgr->SSM_EndSsa(1);
        }
        w->category = item;
    }
    if (item >= 0) {
        if (IsButtonPushed_OK(w->user)) {
            w->requestedMovie = -2;
            // Each visit to a list begins with sort type 0. A list that is still built for this
            // category and was last sorted by type 0 is then reused by the create and sort steps.
            w->sortType = w->sortCursor = 0;
            SNDSeSysOK(-1);
            // The run ends with _taskMenu_TopMenuIn, which rebuilds the top screen before the loop
            // under it resumes. The category chosen here must stay set until then, because the
            // create step, the sort step and the list's title read it.
            push_run({_taskMenu_TopMenuDecide, _taskMenu_TopMenuOut, _taskMenu_CreateWazList, _taskMenu_SortWazList,
                      _taskMenu_TopMenuToWazList, _taskMenu_WazListIn, _taskMenu_WazSceneOpenPopupCheck,
                      _taskMenu_WazListLoop, _taskMenu_WazListOut, _taskMenu_TopMenuIn});
            return;
        }
        w->requestedMovie = item;
    }
    using NS_WAZZKN::s_bgmMax;
    using NS_WAZZKN::s_bgmNo;
    // Changing the track works only while the music is on. A valid track number moves on by one
    // and wraps, so with s_bgmMax at 5 track 4 is followed by 0; a number out of range is replaced
    // by a random one.
    if (IsButtonPushed_Setting(w->user) && w->musicOn) {
        w->topMgr->SSM_PlaySsa(5, 4, ONCE);
        w->topMgr->SSM_NextPlaySsa(5, 0, LOOP, 5);
        const int next = s_bgmNo >= 0 && s_bgmNo < s_bgmMax ? (s_bgmNo + 1) % s_bgmMax : klvRndi(0, s_bgmMax - 1);
        SNDBgmPlayWazaZukan(next);
        s_bgmNo = next;
        SNDSeSysOK(-1);
    }
    if (IsButtonPushed_Status(w->user)) {
        // Switching off leaves s_bgmNo alone, so switching on again starts the same track. A new
        // number is drawn only when the stored one is out of range. The help text is picked after
        // musicOn has been flipped, because top_help reads it.
        if (w->musicOn) {
            w->topMgr->SSM_PlaySsa(5, 2, ONCE);
            w->topMgr->SSM_NextPlaySsa(5, 1, LOOP, 5);
            if (s_bgmNo >= 0 && s_bgmNo < s_bgmMax) SNDBgmStopWazaZukan();
        } else {
            w->topMgr->SSM_PlaySsa(5, 3, ONCE);
            w->topMgr->SSM_NextPlaySsa(5, 0, LOOP, 5);
            if (s_bgmNo < 0 || s_bgmNo >= s_bgmMax) s_bgmNo = klvRndi(0, s_bgmMax - 1);
            SNDBgmPlayWazaZukan(s_bgmNo);
        }
        w->musicOn = !w->musicOn;
        HelpBar_SetTextID(top_help());
        SNDSeSysOK(-1);
    }
}

}  // namespace

void _taskMenu_TopMenuLoop(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->mode = MODE_TOP;
        w->category = -1;
        // The pointer starts in the middle of the screen. The x value is converted to layout
        // coordinates first, while y is passed as half the screen height.
        MenuCsrPointer_Start(w->user, POINTER_LAYER, UtilityKit::LayoutFromScreenX(UtilityKit::getScreenSizeX() / 2),
                             UtilityKit::getScreenSizeY() / 2);
    } else if (phase == TASK_PHASE_RESUME) {
        w->mode = MODE_TOP;
        w->category = -1;
        // The decide step and the end question both disable the pointer, so a resumed loop has to
        // bring it back before it can find an item again.
        MenuCsrPointer_Recover(w->user);
        help(top_help());
    } else if (phase == TASK_PHASE_EXEC) {
        top_input();
    }
}

void _taskMenu_TopMenuDecide(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The category is used as an index without a check. That holds because top_input pushes
        // this step only after finding an item in layout[0], and nothing changes the category in
        // between.
        const STRUC_LAYOUT& r = w->layout[0][w->category];
        w->topMgr->SSM_PlaySsa(1, 1, ONCE);
        w->topMgr->SSM_SSA_SetOffset(1, r.x.get(), r.y.get());
        MenuCsrPointer_Disable(w->user);
    } else if (phase == TASK_PHASE_EXEC) {
        if (!top_playing(1) || w->topMgr->SSM_isSsaPlayExcludeLoop(1) == 0) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->topMgr->SSM_EndSsa(1);
    }
}

void _taskMenu_TopMenuOut(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->mode = MODE_TOP_OUT;
        // The mark and the two icon groups end at once, while group 0 plays its way out and is
        // ended only in the END phase, after the step has waited for it.
        for (int g : {1, 5, 6}) w->topMgr->SSM_EndSsa(g);
        w->topMgr->SSM_PlaySsa(0, 2, ONCE);
        w->topMgr->SSM_PlaySsa(4, 3, LOOP);
        HelpBar_Hide();
        TitleBar_Hide(false);
    } else if (phase == TASK_PHASE_EXEC) {
        if (bars_gone() && w->topMgr->SSM_isSsaPlayExcludeLoop(0) == 0) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->mode = MODE_NONE;
        // A new picture variant is drawn each time the top menu is left, whether for a list or for
        // the end of the dictionary.
        w->pictureVariant = klvRndi(0, 3);
        w->topMgr->SSM_EndSsa(0);
    }
}

void _taskMenu_EndMenuPopup(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pPopup = open_popup(7319, true, 1);
        MenuCsrPointer_Disable(w->user);
        help(2531);
    } else if (phase == TASK_PHASE_EXEC && w->pPopup != nullptr) {
        const int r = w->pPopup->exec(0);
        if (r == 0) return;
        // exec returns 0 while the question is open. Only result 1 with choice 1 ends the
        // dictionary; any other result closes the question and lets the top menu loop resume.
        const bool end = r == 1 && w->pPopup->nDecideId == 1;
        close_popup();
        if (end) {
            // The first pop takes off this question and the second the top menu loop under it.
            // That uncovers _taskMenu_TopMenuOut, queued by _task_Exec, so the menu still plays
            // its way out before the stack runs empty.
            T()->Pop(true);
            T()->Pop(true);
            w->pMenuWork->cResult = -1;
        } else {
            T()->Pop(false);
        }
    }
}

// ---- List preparation ----

void _taskMenu_CreateWazList(int phase, void*) {
    MWVD_WORK* w = W();
    // The list is rebuilt only for another category. Setting sortedType to -1, which no sort
    // option equals, then forces the sort step that follows to run.
    if (phase == TASK_PHASE_START && w->category != w->builtCategory) {
        _createWazList(w->category);
        w->sortedType = -1;
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void _taskMenu_SortWazList(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START && w->sortType != w->sortedType) {
        _sortWazList(w->category, w->sortType);
        w->groupCursor = 0;
        w->sortedType = w->sortType;
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void _taskMenu_SortWazListSettingSsa(int phase, void* work) {
    MWVD_WORK* w = W();
    // This runs after the sort window whether a type was chosen or the window was cancelled. With
    // an unchanged type it does nothing and the group cursor stays; otherwise the move cursor,
    // scroll and selection are dropped, since they belong to the old order, and the list's
    // animations are set up again.
    if (phase == TASK_PHASE_START && w->sortType != w->sortedType) {
        _sortWazList(w->category, w->sortType);
        w->groupCursor = 0;
        w->sortedType = w->sortType;
        w->moveCursor = -1;
        w->moveScroll = 0;
        w->selected = nullptr;
        _wazListSortSsaSetting(w->builtCategory, w->sortedType);
    }
    (void)work;
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void _taskMenu_TopMenuToWazList(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    // The list opens on its first group with no move selected. These values replace whatever an
    // earlier visit left, even if the create and sort steps had nothing to do.
    if (phase == TASK_PHASE_END) {
        w->mode = MODE_GROUPS;
        w->groupCursor = 0;
        w->moveCursor = -1;
        w->moveScroll = 0;
        w->selected = nullptr;
    }
}

// ---- Move list ----

void _taskMenu_WazListIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Group 2 may still be looping in animation 1, because the way back from the scene menu
        // leaves it on screen. Its entry is then skipped so that it does not play twice.
        if (w->topMgr->SSM_GetAnmNo(2) != 1) w->topMgr->SSM_PlaySsa(2, 0, ONCE);
        // The list, sort, detail and select windows share one pattern: slot 0 is the way in, slot
        // 1 the idle loop and slot 2 the way out. Each step ends the slot before it, so an in step
        // must have finished before the matching out step runs.
        w->listWin->PlaySsa(0, 3845, 0, 0, ONCE, w->cbListWin);
        _wazListSortSsaSetting(w->builtCategory, w->sortedType);
        if (!HelpBar_IsDisp()) HelpBar_Start(list_help());
        // The title textures follow the categories: 0 is the top menu, 1 to 4 are the lists for
        // categories 0 to 3, so category 2 shows texture 3, and 5 to 7 belong to the scene,
        // stadium and uniform screens. Coming back from the detail window the bars are still up
        // and are left alone.
        if (!TitleBar_IsDisp()) TitleBar_Start(w->menuTex[1 + w->category], 0, 0);
    } else if (phase == TASK_PHASE_EXEC) {
        const bool groupIn = w->topMgr->SSM_GetAnmNo(2) == 0 && w->topMgr->SSM_isSsaPlayExcludeLoop(2);
        if (!groupIn && ended(w->listWin, 0)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->listWin->EndSsa(0);
        if (w->topMgr->SSM_GetAnmNo(2) != 1) w->topMgr->SSM_PlaySsa(2, 1, LOOP);
        w->topMgr->SSM_PlaySsa(4, 1, LOOP);
        w->listWin->PlaySsa(1, 3845, 0, 0, LOOP, w->cbListWin);
        _anmWazListSortArrow(0, true);
    }
}

void _taskMenu_WazSceneOpenPopupCheck(int phase, void*) {
    MWVD_WORK* w = W();
    // The scene menu unlocks once all save flags from 1 to 24 are set. The loop stops at the first
    // one missing, and after the unlock the flags are not read again.
    if (phase == TASK_PHASE_START && !w->sceneUnlocked) {
        bool all = true;
        for (int f = 1; f <= 24 && all; f++) all = Savedata_ChkFlag(f);
        w->sceneUnlocked = all ? 1 : 0;
    }
    if (phase == TASK_PHASE_EXEC) {
        // The pop must come before the push: this step leaves and the notice takes its place on
        // top of the list loop. In the other order the pop would remove the notice.
        T()->Pop(false);
        if (w->sceneUnlocked && !Savedata_ChkFlag(3390)) T()->Push(_taskMenu_WazSceneOpenPopup, nullptr);
    }
}

void _taskMenu_WazSceneOpenPopup(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pPopup = open_popup(7351, false, 0);
        help(2530);
    } else if (phase == TASK_PHASE_EXEC && w->pPopup != nullptr) {
        if (w->pPopup->exec(0) == 0) return;
        T()->Pop(false);
        // Flag 3390 records that the notice was seen. It is set only once the popup has been
        // answered, and the check step then no longer pushes it.
        Savedata_SetFlag(3390, true);
        close_popup();
    }
}

namespace {

void groups_input() {
    MWVD_WORK* w = W();
    CSprAnim* a = w->listArrow;
    // After a slide none of the arrow's three slots is playing any more, and this starts its idle
    // animation again.
    if (a != nullptr && ended(a, 0) && ended(a, 1) && ended(a, 2)) _anmWazListSortArrow(0, true);
    if (IsButtonPushed_Cancel(w->user)) {
        _anmWazListSortArrow(0, false);
        T()->Pop(false);
        SNDSeSysCANCEL(-1);
        return;
    }
    if (IsButtonPushed_Setting(w->user)) {
        // All four steps are queued at once, so cancelling inside the window pops only its loop.
        // The window still closes and the sort step still runs, where an unchanged type has no
        // effect.
        push_run({_taskMenu_SortWindowIn, _taskMenu_SortWindowLoop, _taskMenu_SortWindowOut, _taskMenu_SortWazListSettingSsa});
        SNDSeSysOK(-1);
        return;
    }
    if (IsButtonPushed_OK(w->user)) {
        // A group without moves is refused here, so that the move mode starts with a valid move at
        // cursor 0.
        if (w->groupCursor < 0 || w->groupCursor >= w->groupNum || w->groups[w->groupCursor].count == 0) {
            SNDSeSysBAD(-1);
            return;
        }
        w->moveCursor = 0;
        select_move();
        // Going into the moves pushes no step. The same list loop goes on and picks moves_input by
        // the mode, which is also why the mode is set before list_help is asked for the text.
        w->mode = MODE_MOVES;
        _anmWazListSortArrow(0, false);
        help(list_help());
        SNDSeSysOK(-1);
        return;
    }
    const int old = w->groupCursor;
    const int now = step_cursor(old, w->groupNum, PAD_LEFT, PAD_RIGHT);
    if (now != old) {
        w->groupCursor = now;
        _anmWazListSortArrow(now < old ? -1 : 1, true);
        SNDSeSysCLICK(-1);
    }
}

void moves_input() {
    MWVD_WORK* w = W();
    const WazViewInfo* sel = w->selected;
    const bool ok = sel != nullptr && sel->obtained;
    // An obtained move loses its new state as soon as the cursor rests on it; it does not have to
    // be opened. Moves not yet obtained are left untouched and also refuse the replay, scene and
    // detail buttons.
    if (ok) Savedata_SetWazaZukanNotNewFlag(sel->move, true);
    if (IsButtonPushed_Cancel(w->user)) {
        w->mode = MODE_GROUPS;
        w->moveCursor = -1;
        w->moveScroll = 0;
        w->selected = nullptr;
        help(7348);
        SNDSeSysCANCEL(-1);
        return;
    }
    if (IsButtonPushed_OK(w->user)) {
        if (!ok) {
            SNDSeSysBAD(-1);
            return;
        }
        // This run, like the two below, passes through a step that sets MODE_MOVES and ends with
        // the list coming in. The way out sets MODE_NONE, and without the later step the resumed
        // loop would answer neither the group nor the move input.
        push_run({_taskMenu_WazListPreviewOut, _taskMenu_WazPreviewPreLoad, _taskMenu_WazPreviewPreLoadWait,
                  _taskMenu_WazPreviewWazLoad, _taskMenu_WazPreviewIn, _taskMenu_WazPreviewLoop, _taskMenu_WazPreviewOut,
                  _taskMenu_WazPreviewToWazList, _taskMenu_WazListIn});
        SNDSeSysOK(-1);
        return;
    }
    if (w->sceneUnlocked) {
        if (IsButtonPushed_Setting(w->user)) {
            if (!ok) {
                SNDSeSysBAD(-1);
                return;
            }
            push_run({_taskMenu_WazListUpperWindowOut, _taskMenu_WazListToWazScene, _taskMenu_WazSceneIn,
                      _taskMenu_WazSceneLoop, _taskMenu_WazSceneUpperWindowOut, _taskMenu_WazSceneToWazList,
                      _taskMenu_WazListIn});
            SNDSeSysOK(-1);
            return;
        }
    }
    if (IsButtonPushed_Status(w->user)) {
        if (!ok) {
            SNDSeSysBAD(-1);
            return;
        }
        push_run({_taskMenu_WazListSsaOut, _taskMenu_WazThumbnailLoad, _taskMenu_WazDetailIn, _taskMenu_WazDetailLoop,
                  _taskMenu_WazDetailOut, _taskMenu_WazDetailToWazList, _taskMenu_WazListIn});
        SNDSeSysOK(-1);
        return;
    }
    const int n = w->groupCursor >= 0 && w->groupCursor < w->groupNum ? w->groups[w->groupCursor].count : 0;
    const int old = w->moveCursor;
    const int now = step_cursor(old, n, PAD_UP, PAD_DOWN);
    if (now != old) {
        w->moveCursor = now;
        // The scroll follows the cursor so that the chosen row stays within the ROWS visible ones.
        // The selection is read afterwards from the new cursor.
        w->moveScroll = MenuWork_CalcScrollY(now, w->moveScroll, n, 1, ROWS);
        select_move();
        SNDSeSysCLICK(-1);
    }
}

// A negative bgAnm leaves the background alone, 3 loops and any other value plays once. The bars
// and group 2 are optional because some screens keep them. The group2 value given here must also
// be used for the wait and for list_out_end, or group 2 is left running or ended too early.
void list_out_start(int bgAnm, bool bars, bool group2) {
    MWVD_WORK* w = W();
    w->listWin->EndSsa(1);
    _anmWazListSortArrow(0, false);
    if (group2) w->topMgr->SSM_PlaySsa(2, 2, ONCE);
    w->listWin->PlaySsa(2, 3845, 0, 0, ONCE, w->cbListWin);
    if (bgAnm >= 0) w->topMgr->SSM_PlaySsa(4, bgAnm, bgAnm == 3 ? LOOP : ONCE);
    if (bars) {
        HelpBar_Hide();
        TitleBar_Hide(false);
    }
}

void list_out_end(bool group2) {
    MWVD_WORK* w = W();
    w->mode = MODE_NONE;
    if (group2) w->topMgr->SSM_EndSsa(2);
    w->listWin->EndSsa(2);
    _wazListSortSsaEnd();
}

bool group2_out() { return W()->topMgr->SSM_isSsaPlayExcludeLoop(2) != 0; }

}  // namespace

// The loop is the base for everything opened from the list and resumes after each run. On the way
// back to the groups the move state is cleared, while in the moves it is kept, so the cursor
// returns to the same move.
void _taskMenu_WazListLoop(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        help(list_help());
    } else if (phase == TASK_PHASE_RESUME) {
        help(list_help());
        if (w->mode == MODE_GROUPS) {
            w->moveCursor = -1;
            w->moveScroll = 0;
            w->selected = nullptr;
        }
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->mode == MODE_GROUPS) groups_input();
        else if (w->mode == MODE_MOVES) moves_input();
    }
}

void _taskMenu_WazListOut(int phase, void*) {
    if (phase == TASK_PHASE_START) list_out_start(3, true, true);
    else if (phase == TASK_PHASE_EXEC && bars_gone() && !group2_out() && ended(W()->listWin, 2)) T()->Pop(false);
    else if (phase == TASK_PHASE_END) list_out_end(true);
}

void _taskMenu_WazListPreviewOut(int phase, void*) {
    if (phase == TASK_PHASE_START) list_out_start(2, true, true);
    else if (phase == TASK_PHASE_EXEC && bars_gone() && !group2_out() && ended(W()->listWin, 2)) T()->Pop(false);
    else if (phase == TASK_PHASE_END) list_out_end(true);
}

// On the way to the scene menu group 2 stays up and only the list window and the bars leave.
// _taskMenu_WazSceneIn finds the group in its loop and does not bring it in again.
void _taskMenu_WazListUpperWindowOut(int phase, void*) {
    if (phase == TASK_PHASE_START) list_out_start(3, true, false);
    else if (phase == TASK_PHASE_EXEC && bars_gone() && ended(W()->listWin, 2)) T()->Pop(false);
    else if (phase == TASK_PHASE_END) list_out_end(false);
}

// For the detail window the background and both bars stay, so the wait covers only group 2 and the
// list window.
void _taskMenu_WazListSsaOut(int phase, void*) {
    if (phase == TASK_PHASE_START) list_out_start(-1, false, true);
    else if (phase == TASK_PHASE_EXEC && !group2_out() && ended(W()->listWin, 2)) T()->Pop(false);
    else if (phase == TASK_PHASE_END) list_out_end(true);
}

// ---- Sort window ----

void _sortButtonRedraw(int c) {
    MWVD_WORK* w = W();
    _sortButtonAnmEnd();
    for (int k = 0; k < SORT_OPTIONS; k++) {
        // Buttons are drawn by position relative to the cursor, so an option moves to another
        // player whenever the cursor moves. All of them are ended and started again, and each
        // callback is told which option k it now shows.
        const int p = MenuWork_GetButtonSsaIdx(c, k);
        if (w->sortBtn[p] == nullptr) continue;
        w->sortBtn[p]->PlaySsa(0, 3866, 0, 0, LOOP, w->cbSortBtn[p]);
        static_cast<NSMWVD_CB::SORT_BUTTON::CSetCallback*>(w->cbSortBtn[p])->index = k;
    }
}

void _taskMenu_SortWindowIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The window opens on the type in use, not on where the cursor was left the last time.
        w->sortCursor = w->sortType;
        w->sortWin->PlaySsa(0, 3865, 0, 0, ONCE, w->cbSortWin);
        _sortButtonRedraw(w->sortCursor);
        w->sortMark->PlaySsa(0, 3867, 0, 0, LOOP, nullptr);
        w->overlayOpen = 1;
        help(7331);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->sortWin, 0)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->sortWin->EndSsa(0);
        w->sortWin->PlaySsa(1, 3865, 0, 0, LOOP, w->cbSortWin);
    }
}

void _taskMenu_SortWindowLoop(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(w->user) || IsButtonPushed_Setting(w->user)) {
        T()->Pop(false);
        // The buttons go back to the type in use, so the window closes showing the sort that
        // really applies and not the option last looked at.
        _sortButtonRedraw(w->sortType);
        SNDSeSysCANCEL(-1);
        return;
    }
    const int c = step_cursor(w->sortCursor, SORT_OPTIONS, PAD_UP, PAD_DOWN);
    if (c != w->sortCursor) {
        SNDSeSysCLICK(-1);
        _sortButtonRedraw(c);
        w->sortCursor = c;
    }
    // OK is read after the cursor has moved, so a move and a press in the same frame choose the
    // new option. The table then decides whether this category allows that sort; a category
    // outside 0 to 3 uses row 0.
    if (IsButtonPushed_OK(w->user)) {
        const int cat = w->category >= 0 && w->category < 4 ? w->category : 0;
        if (_bSortEnableOfWazType[cat][w->sortCursor]) {
            T()->Pop(false);
            T()->Push(_taskMenu_SortDecide, nullptr);
            SNDSeSysOK(-1);
        } else {
            SNDSeSysBAD(-1);
        }
    }
}

void _taskMenu_SortDecide(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The new type is stored before the animation starts, and the sort step queued behind the
        // window compares it with sortedType later. Player 0 shows the option under the cursor, so
        // it plays the decide animation in slot 1 and then returns to its loop.
        w->sortType = w->sortCursor;
        w->sortChanged = 1;
        w->sortBtn[0]->EndSsa(0);
        w->sortBtn[0]->PlaySsa(1, 3866, 0, 0, ONCE, w->cbSortBtn[0]);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->sortBtn[0], 1)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->sortBtn[0]->EndSsa(1);
        w->sortBtn[0]->PlaySsa(0, 3866, 0, 0, LOOP, w->cbSortBtn[0]);
    }
}

void _taskMenu_SortWindowOut(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->sortWin->EndSsa(1);
        w->sortWin->PlaySsa(2, 3865, 0, 0, ONCE, w->cbSortWin);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->sortWin, 2)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->sortWin->EndSsa(2);
        _sortButtonAnmEnd();
        w->sortMark->EndSsa(0);
        w->overlayOpen = 0;
    }
}

// ---- Detail window ----

void _taskMenu_WazThumbnailLoad(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pMenuWork->pfnLoad = _resLoadWazThumbnail;
        w->pMenuWork->taskStart_Load(false, false, true);
    } else if (phase == TASK_PHASE_EXEC) {
        // The step stays on top for at least four runs after starting the load. It counts its own
        // runs and does not ask whether the thumbnail has arrived.
        if (T()->entries[T()->top].runs >= 4) T()->Pop(false);
    }
}

void _taskMenu_WazDetailIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->detailWin->PlaySsa(0, 3853, 0, 0, ONCE, w->cbDetailWin);
        // The frame loops in slot 0 through the in, idle and out steps of the window and is ended
        // only when the window has gone.
        w->detailFrame->PlaySsa(0, 3859, 0, 0, LOOP, w->cbDetailFrame);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->detailWin, 0)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->detailWin->EndSsa(0);
        w->detailWin->PlaySsa(1, 3853, 0, 0, LOOP, w->cbDetailWin);
    }
}

void _taskMenu_WazDetailLoop(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) help(7352);
    if (phase != TASK_PHASE_EXEC) return;
    // The button that opened the window closes it too, as does cancel.
    if (IsButtonPushed_Cancel(w->user) || IsButtonPushed_Status(w->user)) {
        SNDSeSysCANCEL(-1);
        T()->Pop(false);
    }
}

void _taskMenu_WazDetailOut(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->detailWin->EndSsa(1);
        w->detailWin->PlaySsa(2, 3853, 0, 0, ONCE, w->cbDetailWin);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->detailWin, 2)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->overlayOpen = 0;
        w->detailWin->EndSsa(2);
        w->detailFrame->EndSsa(0);
    }
}

void _taskMenu_WazDetailToWazList(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    if (phase == TASK_PHASE_END) W()->mode = MODE_MOVES;
}

// ---- Scene menu ----

namespace {

constexpr int SLIDE_SE = 255;
constexpr u32 GOAL_NETS_HIDDEN = 0x400;  // app_wk.flag: the goal nets are not drawn
constexpr u32 SCENE_RUNNING = 0x8;       // app_wk.flag: the scene player plays a scene
constexpr int SCENE_LAYER = 3845;

// Returns null when the user has no pad slot in range. Callers then skip the cursor movement,
// while the button tests go through the user number and still work.
const KLV_PAD* user_pad() {
    const int slot = app_wk.user_pad[W()->user];
    return slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : nullptr;
}

void slide_sound() { SNDSePlay(SLIDE_SE, 128, 128); }

// The menu icons for n items with cursor c: the item under the cursor on icon player 0.
void redraw_icons(int n, int c, const u8* on) {
    MWVD_WORK* w = W();
    // Both slots of every player are ended before the redraw, because an item that changes players
    // may also change between the on slot 0 and the off slot 1.
    for (int k = 0; k < n; k++)
        if (w->menuIcon[k] != nullptr) w->menuIcon[k]->EndSsa(0), w->menuIcon[k]->EndSsa(1);
    for (int k = 0; k < n; k++) {
        const int p = MenuWork_GetButtonSsaIdx(c, k);
        if (p < 0 || p >= MENU_ICONS || w->menuIcon[p] == nullptr) continue;
        // Player 0 uses slot 0 even for an item that is off. Its slot 1 is left for the decide
        // animation in _taskMenu_WazSceneMenuDecide, which returns to slot 0 afterwards.
        w->menuIcon[p]->PlaySsa(p == 0 || on[k] ? 0 : 1, 3847, 0, 0, LOOP, w->cbMenuIcon[p]);
        static_cast<NSMWVD_CB::WAZ_SCENE_MENU_ICON::CSetCallback*>(w->cbMenuIcon[p])->index = k;
    }
}

void end_icons(int n) {
    for (int k = 0; k < n; k++)
        if (CSprAnim* s = W()->menuIcon[k]) s->EndSsa(0), s->EndSsa(1);
}

// Up/down over n items, stepping over items that are off; true when the cursor moved.
bool menu_cursor(int* cursor, int n, const u8* on) {
    const int c = *cursor;
    int step = 0;
    // In the middle of the list a held button is enough, but passing either end needs a fresh
    // press. Up and down in the same frame cancel each other out.
    if ((repeat(PAD_UP) && c > 0) || (press(PAD_UP) && c == 0)) step--;
    if ((repeat(PAD_DOWN) && c < n - 1) || (press(PAD_DOWN) && c == n - 1)) step++;
    if (step == 0) return false;
    int to = c;
    // Adding n keeps the remainder from going negative: with n = 5, up from 0 gives (0 - 1 + 5) %
    // 5 = 4, and if item 4 is off the next try is 3. The loop stops on returning to the start, so
    // it ends even when no other item is on; the click still sounds but the cursor does not move.
    do to = (to + step + n) % n;
    while (!on[to] && to != c);
    SNDSeSysCLICK(-1);
    if (to == c) return false;
    *cursor = to;
    redraw_icons(n, to, on);
    return true;
}

// The animation number is also the slot. Slots 0, 1 and 2 are the way in, loop and way out of the
// scene menu, and 3, 4 and 5 are the same for the partner menu, so both share one window.
void scene_window(int anm, u32 flags) { W()->sceneWin->PlaySsa(anm, SCENE_LAYER, 0, 0, flags, W()->cbSceneWin); }

// The bars leave in either case. Group 2 goes only when another full screen follows; on the way
// back to the list it stays, and the same group2 value must reach scene_out_done and
// scene_out_end.
void scene_out_start(bool group2) {
    MWVD_WORK* w = W();
    w->sceneWin->EndSsa(1);
    if (group2) w->topMgr->SSM_PlaySsa(2, 2, ONCE);
    w->topMgr->SSM_PlaySsa(4, 3, LOOP);
    scene_window(2, ONCE);
    w->sceneMgr->SSM_PlaySsa(0, 2, ONCE);
    HelpBar_Hide();
    TitleBar_Hide(false);
}

bool scene_out_done(bool group2) {
    MWVD_WORK* w = W();
    return bars_gone() && ended(w->sceneWin, 2) && !w->sceneMgr->SSM_isSsaPlayExcludeLoop(0) && !(group2 && group2_out());
}

void scene_out_end(bool group2) {
    MWVD_WORK* w = W();
    w->mode = MODE_NONE;
    if (group2) w->topMgr->SSM_EndSsa(2);
    w->sceneWin->EndSsa(2);
    w->sceneMgr->SSM_EndSsa(0);
    if (w->playerIconFrame != nullptr) w->playerIconFrame->EndSsa(0);
    w->sceneMgr->SSM_EndSsa(1);
    _anmWazSceneTeamArw(0, false);
    end_icons(MENU_ICONS);
}

// One of the select windows (stadium, uniforms) comes in with its title and help.
void select_in_start(int mode, CSprAnim* win, SpriteAnimationCallback* cb, int helpId, int title) {
    MWVD_WORK* w = W();
    w->mode = mode;
    win->PlaySsa(0, SCENE_LAYER, 0, 0, ONCE, cb);
    help(helpId);
    TitleBar_Start(w->menuTex[title], 0, 0);
}

void select_in_end(CSprAnim* win, SpriteAnimationCallback* cb) {
    win->EndSsa(0);
    W()->topMgr->SSM_PlaySsa(4, 1, LOOP);
    win->PlaySsa(1, SCENE_LAYER, 0, 0, LOOP, cb);
}

void select_out_start(CSprAnim* win, SpriteAnimationCallback* cb) {
    win->EndSsa(1);
    W()->topMgr->SSM_PlaySsa(4, 3, LOOP);
    win->PlaySsa(2, SCENE_LAYER, 0, 0, ONCE, cb);
    HelpBar_Hide();
    TitleBar_Hide(false);
}

void select_out_end(CSprAnim* win) {
    W()->mode = MODE_NONE;
    win->EndSsa(2);
}

}  // namespace

void _taskMenu_WazListToWazScene(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        _initWazSceneMenu();
        // The player window is filled for the item under the cursor, so this must come after the
        // menu has been initialised. It happens before _taskMenu_WazSceneIn, which then only has
        // to start the animations.
        _settingWazScenePlayerWindow(W()->sceneCursor);
    }
}

void _taskMenu_WazSceneIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->mode = MODE_SCENE;
        w->partnerMode = 0;
        // A gridCursor of -1 means that no cell is chosen; the player window uses the same value
        // when it is left.
        w->gridCursor = -1;
        if (w->topMgr->SSM_GetAnmNo(2) != 1) w->topMgr->SSM_PlaySsa(2, 0, ONCE);
        scene_window(0, ONCE);
        w->sceneMgr->SSM_PlaySsa(0, 0, ONCE);
        if (w->playerIconFrame != nullptr) w->playerIconFrame->PlaySsa(0, 3853, 0, 0, LOOP, w->cbPlayerIconFrame);
        w->sceneMgr->SSM_PlaySsa(1, 0, LOOP);
        _anmWazSceneTeamArw(0, true);
        redraw_icons(MENU_ICONS, w->sceneCursor, w->sceneItemOn);
        help(7360);
        TitleBar_Start(w->menuTex[5], 0, 0);
    } else if (phase == TASK_PHASE_EXEC) {
        // Only a group 2 that is really coming in holds up the step. When it is already in its
        // loop, the wait covers just the bars, the window and the scene manager's group 0.
        const bool groupIn = w->topMgr->SSM_GetAnmNo(2) == 0 && group2_out();
        if (bars_in() && !groupIn && ended(w->sceneWin, 0) && !w->sceneMgr->SSM_isSsaPlayExcludeLoop(0)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->sceneWin->EndSsa(0);
        if (w->topMgr->SSM_GetAnmNo(2) != 1) w->topMgr->SSM_PlaySsa(2, 1, LOOP);
        w->topMgr->SSM_PlaySsa(4, 1, LOOP);
        scene_window(1, LOOP);
        w->sceneMgr->SSM_PlaySsa(0, 1, LOOP);
    }
}

void _taskMenu_WazSceneLoop(int phase, void*) {
    if (!scene_menu_input(phase)) return;
    MWVD_WORK* w = W();
    if (IsButtonPushed_OK(w->user)) {
        const int c = w->sceneCursor;
        if (c < 0 || c >= 5 || !w->sceneItemOn[c]) {
            SNDSeSysBAD(-1);
            return;
        }
        SNDSeSysOK(-1);
        // Item 1 swaps the window's contents for the partner menu and keeps the bars. Items 3 and
        // 4 leave the whole screen for a select screen and come back through _taskMenu_WazSceneIn.
        // Items 0 and 2 open the player window on the spot and need no way back.
        switch (c) {
        case 1:
            push_run({_taskMenu_WazSceneMenuDecide, _taskMenu_WazSceneMenuOut, _taskMenu_WazSceneMenuPartnerIn,
                      _taskMenu_WazSceneMenuPartnerLoop, _taskMenu_WazSceneMenuPartnerOut, _taskMenu_WazSceneMenuIn});
            break;
        case 3:
            push_run({_taskMenu_WazSceneMenuDecide, _taskMenu_WazSceneOut, _taskMenu_StadiumSelectIn, _taskMenu_StadiumSelectLoop,
                      _taskMenu_StadiumSelectOut, _taskMenu_WazSceneIn});
            break;
        case 4:
            push_run({_taskMenu_WazSceneMenuDecide, _taskMenu_WazSceneOut, _taskMenu_UniformSelectIn, _taskMenu_UniformSelectLoop,
                      _taskMenu_UniformSelectOut, _taskMenu_WazSceneIn});
            break;
        default: push_run({_taskMenu_WazSceneMenuDecide, _taskMenu_WazScenePlayerWindow}); break;
        }
        return;
    }
    menu_cursor(&w->sceneCursor, 5, w->sceneItemOn);
}

// Shared by the scene and partner menus. redraw_icons puts the chosen item on player 0 in both, so
// this step needs no knowledge of which menu or item was decided.
void _taskMenu_WazSceneMenuDecide(int phase, void*) {
    CSprAnim* icon = W()->menuIcon[0];
    SpriteAnimationCallback* cb = W()->cbMenuIcon[0];
    if (phase == TASK_PHASE_START) {
        icon->EndSsa(0);
        icon->PlaySsa(1, 3847, 0, 0, ONCE, cb);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(icon, 1)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        icon->EndSsa(1);
        icon->PlaySsa(0, 3847, 0, 0, LOOP, cb);
    }
}

void _taskMenu_WazSceneOut(int phase, void*) {
    if (phase == TASK_PHASE_START) scene_out_start(true);
    else if (phase == TASK_PHASE_EXEC && scene_out_done(true)) T()->Pop(false);
    else if (phase == TASK_PHASE_END) scene_out_end(true);
}

void _taskMenu_WazSceneUpperWindowOut(int phase, void*) {
    if (phase == TASK_PHASE_START) scene_out_start(false);
    else if (phase == TASK_PHASE_EXEC && scene_out_done(false)) T()->Pop(false);
    else if (phase == TASK_PHASE_END) scene_out_end(false);
}

void _taskMenu_WazSceneToWazList(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    if (phase == TASK_PHASE_END) W()->mode = MODE_MOVES;
}

// ---- Partner menu ----

void _taskMenu_WazSceneMenuOut(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->sceneWin->EndSsa(1);
        scene_window(2, ONCE);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->sceneWin, 2)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->sceneWin->EndSsa(2);
        end_icons(MENU_ICONS);
    }
}

void _taskMenu_WazSceneMenuPartnerIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The partner menu is set up before its icons are drawn, because redraw_icons reads both
        // the partner cursor and the on flags.
        _initWazSceneMenuPartner();
        w->partnerMode = 1;
        scene_window(3, ONCE);
        redraw_icons(2, w->partnerCursor, w->partnerItemOn);
        help(7360);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->sceneWin, 3)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->sceneWin->EndSsa(3);
        scene_window(4, LOOP);
    }
}

void _taskMenu_WazSceneMenuPartnerLoop(int phase, void*) {
    if (!scene_menu_input(phase)) return;
    MWVD_WORK* w = W();
    if (IsButtonPushed_OK(w->user)) {
        const int c = w->partnerCursor;
        if (c >= 0 && c < 2 && w->partnerItemOn[c]) {
            push_run({_taskMenu_WazSceneMenuDecide, _taskMenu_WazScenePlayerWindow});
            SNDSeSysOK(-1);
        } else {
            SNDSeSysBAD(-1);
        }
        return;
    }
    menu_cursor(&w->partnerCursor, 2, w->partnerItemOn);
}

void _taskMenu_WazSceneMenuPartnerOut(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->sceneWin->EndSsa(4);
        scene_window(5, ONCE);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->sceneWin, 5)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->partnerMode = 0;
        w->sceneWin->EndSsa(5);
        end_icons(2);
    }
}

void _taskMenu_WazSceneMenuIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->partnerMode = 0;
        scene_window(0, ONCE);
        // The scene menu's own cursor was kept while the partner menu was open, so it comes back
        // on the item that led there.
        redraw_icons(MENU_ICONS, w->sceneCursor, w->sceneItemOn);
        help(7360);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->sceneWin, 0)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->sceneWin->EndSsa(0);
        scene_window(1, LOOP);
    }
}

// ---- Player window ----

namespace {

constexpr int GRID_COLS = 4;
// Inside player_window_move the cursor is counted with this offset: 0 to 3 are the page row and 4
// to 19 the sixteen cells. Stored in gridCursor the cells are 0 to 15 and the page row is -4 to
// -1, which the window step does not treat as cells.
constexpr int PAGE_ROW = 4;  // the grid's first row: the page row

void turn_page(int step) {
    MWVD_WORK* w = W();
    w->sceneMgr->SSM_PlaySsa(2, 1, ONCE);
    w->sceneMgr->SSM_NextPlaySsa(2, 0, LOOP, 2);
    _anmWazSceneTeamArw(step, true);
    _settingWazScenePlayerWindowPageSlide(step);
    slide_sound();
}

void player_window_move() {
    MWVD_WORK* w = W();
    const KLV_PAD* pad = user_pad();
    if (pad == nullptr) return;
    const int old = w->gridCursor + PAGE_ROW;
    int cur = old, dx = 0, dy = 0;
    MenuWork_CursorMove(&cur, &dx, &dy, pad, PAGE_ROW + 16, GRID_COLS, 1, 0);
    const bool pages = w->pageSwitch[0] || w->pageSwitch[1];
    if (dx != 0) {
        if (old < PAGE_ROW) {
            if (pages) turn_page(dx);
        } else {
            w->sceneMgr->SSM_EndSsa(2);
            // Moving right and landing in column 0, or left and landing in column 3, means the
            // cursor came round the edge of its row. From cell 3, counted as 7, a move right that
            // lands on 4 has 4 % 4 = 0 and turns the page, if there are pages to switch between.
            const bool wrapped = (dx > 0 && cur % GRID_COLS == 0) || (dx < 0 && cur % GRID_COLS == GRID_COLS - 1);
            if (pages && wrapped) turn_page(dx);
            else SNDSeSysCLICK(-1);
        }
    }
    if (dy != 0) {
        bool accepted = true;
        // Down skips the page row: from cell 14, a wrap to 2 becomes 6, which is cell 2. Up needs
        // a fresh press to reach the bottom: from cell 1 the cursor lands on 1, becomes 17, and
        // that is cell 13. A held up button puts the old position back and makes no sound.
        if (w->sceneCursor == 0 && cur < PAGE_ROW) {
            // The user's player window has no page row.
            if (dy > 0) cur += GRID_COLS;
            else if (press(PAD_UP)) cur += 4 * GRID_COLS;
            else accepted = false, cur = old;
        }
        if (accepted) {
            // The scene manager's group 2 is the mark on the page row, so it loops only while the
            // cursor is there and ends when the cursor goes back to the cells.
            if (cur < PAGE_ROW) w->sceneMgr->SSM_PlaySsa(2, 0, LOOP);
            else w->sceneMgr->SSM_EndSsa(2);
            SNDSeSysCLICK(-1);
        }
    }
    w->gridCursor = cur - PAGE_ROW;
}

}  // namespace

// The player window is a single step without in and out animations: START lays it over the scene
// menu, EXEC takes the input and END puts the layers back.
void _taskMenu_WazScenePlayerWindow(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->mode = MODE_PLAYER_WINDOW;
        // The cells are filled again only if they belong to another menu item, so reopening the
        // same item keeps its contents.
        if (w->sceneCursor != w->windowItem) _settingWazScenePlayerWindow(w->sceneCursor);
        w->gridCursor = 0;
        _anmWazSceneTeamArw(0, true);
        w->overlayOpen = 1;
        // Group 2 is moved to another layer while the window is open and goes back to SCENE_LAYER
        // in the END phase. Both changes belong together, or the group keeps the wrong drawing
        // order after the window closes.
        w->topMgr->SSM_SSA_SetOT(2, 3853);
        MenuCsrPointer_SetRolloverFlag(w->user, true);
        help(7361);
    } else if (phase == TASK_PHASE_END) {
        w->overlayOpen = 0;
        w->topMgr->SSM_SSA_SetOT(2, SCENE_LAYER);
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Cells are stored page after page with sixteen to a page, so page 1 and cell 5 give index 21.
    // On the page row g is negative, and both there and beyond the 32 entries d stays null, so OK
    // is refused.
    const int g = w->gridCursor, i = w->page * 16 + g;
    PLAYER_DEF* d = g >= 0 && g < 16 && i < 32 ? w->cells[i].def : nullptr;
    MenuCsrPointer_ResRollover(w->user);
    // Flag 3 is set on the player as soon as the cursor rests on the cell, without any choice
    // being made.
    if (d != nullptr) Savedata_SetPlayerFlag(d->ply_id.get(), 3, true);
    const auto leave = [&] {
        w->gridCursor = -1;
        _anmWazSceneTeamArw(0, true);
        w->sceneMgr->SSM_EndSsa(2);
        T()->Pop(false);
    };
    if (IsButtonPushed_Cancel(w->user)) {
        leave();
        SNDSeSysCANCEL(-1);
        return;
    }
    if (IsButtonPushed_OK(w->user)) {
        // An occupied cell may still be closed to choice, so both the player and the choosable
        // mark are needed. The player pointer was taken before the grid cursor is reset, so it
        // still names the chosen cell.
        if (d != nullptr && w->cells[i].choosable) {
            w->gridCursor = -1;
            _selWazScenePlayer(w->selected, d);
            leave();
            SNDSeSysOK(-1);
        } else {
            SNDSeSysBAD(-1);
        }
        return;
    }
    player_window_move();
}

// ---- Stadium select ----

void _taskMenu_StadiumSelectIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The screen opens on the stadium the move uses now, and on the first one if that stadium
        // is not in the list or no move is selected.
        w->stadiumCursor = 0;
        for (int i = 0; i < w->stadiumNum && w->selected != nullptr; i++)
            if (w->stadiums[i] == w->selected->stadium) {
                w->stadiumCursor = i;
                break;
            }
        w->pendingStadium = -1;
        select_in_start(MODE_STADIUM, w->stadiumWin, w->cbStadiumWin, 7363, 6);
        _anmStadiumSelectIcon(0, true, true);
    } else if (phase == TASK_PHASE_EXEC) {
        if (bars_in() && ended(w->stadiumWin, 0)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        select_in_end(w->stadiumWin, w->cbStadiumWin);
        _anmStadiumSelectIcon(0, false, true);
    }
}

void _taskMenu_StadiumSelectLoop(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_RESUME) {
        w->mode = MODE_STADIUM;
        help(7363);
    }
    if (phase != TASK_PHASE_EXEC) return;
    CSprAnim* icon = w->stadiumIcon;
    // While the icon plays in slot 2 or 3 no input is taken, not even cancel. Only afterwards does
    // the pending stadium become the cursor, so OK can't store a stadium that is still sliding in.
    if (!ended(icon, 2) || !ended(icon, 3)) return;
    if (ended(icon, 1)) _anmStadiumSelectIcon(0, false, true);
    if (w->pendingStadium >= 0) {
        w->stadiumCursor = w->pendingStadium;
        w->pendingStadium = -1;
    }
    if (pop_on_cancel()) return;
    if (IsButtonPushed_OK(w->user)) {
        // The choice is written straight into the selected move's entry. Cancel pops before this
        // point, so the earlier stadium stays.
        if (w->selected != nullptr && w->stadiumCursor < w->stadiumNum) w->selected->stadium = w->stadiums[w->stadiumCursor];
        T()->Pop(false);
        SNDSeSysOK(-1);
        return;
    }
    const KLV_PAD* pad = user_pad();
    int c = w->stadiumCursor, dx = 0;
    // The cursor works on a copy, and the result goes to pendingStadium instead of stadiumCursor,
    // because the icons still have to slide. Without a pad the movement is skipped, and a move
    // that ends on the same stadium starts no slide.
    if (pad != nullptr && MenuWork_CursorMoveXOnly(&c, &dx, pad, w->stadiumNum, MWCSR_WRAP_X_REPEAT) && c != w->stadiumCursor) {
        _anmStadiumSelectIcon(dx, false, true);
        w->pendingStadium = c;
        SNDSeSysCLICK(-1);
    }
}

void _taskMenu_StadiumSelectOut(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        select_out_start(w->stadiumWin, w->cbStadiumWin);
        _anmStadiumSelectIcon(0, true, true);
    } else if (phase == TASK_PHASE_EXEC) {
        if (bars_gone() && ended(w->stadiumWin, 2)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        select_out_end(w->stadiumWin);
        _anmStadiumSelectIcon(0, false, false);
    }
}

// ---- Uniform select ----

namespace {

void uniform_rows() {
    const MWVD_WORK* w = W();
    // The rows are drawn relative to the scroll: with the cursor at 9 and the scroll at 4 the mark
    // goes to visible row 5. Call this after either value has changed.
    _anmUniformSelectListIcon(w->uniformCursor - w->uniformScroll, true);
}

void uniform_chara() {
    MWVD_WORK* w = W();
    if (w->uniformChara == nullptr) return;
    w->uniformChara->EndSsa(0);
    w->uniformChara->EndSsa(1);
    // Slot 0 shows the user's side and slot 1 the rival's. Both are ended first, so the two
    // figures do not stay on screen together after a change of side.
    w->uniformChara->PlaySsa(w->uniformSide ? 1 : 0, 3847, 0, 0, LOOP, w->cbUniformChara);
}

}  // namespace

void _taskMenu_UniformSelectIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The screen opens on the user's side, and the list is built for that side before
        // uniform_rows reads the cursor and scroll.
        w->uniformSide = 0;
        _initUniformSelectListIdx(w->selected, false);
        select_in_start(MODE_UNIFORM, w->uniformWin, w->cbUniformWin, 7364, 7);
        uniform_rows();
    } else if (phase == TASK_PHASE_EXEC) {
        if (bars_in() && ended(w->uniformWin, 0)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        select_in_end(w->uniformWin, w->cbUniformWin);
        _anmUniformSelectCharaArrow(0, true);
        uniform_chara();
        if (w->uniformHelp != nullptr) w->uniformHelp->PlaySsa(0, 3847, 0, 0, LOOP, w->cbUniformHelp);
    }
}

void _taskMenu_UniformSelectLoop(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_RESUME) {
        w->mode = MODE_UNIFORM;
        help(7364);
    }
    if (phase != TASK_PHASE_EXEC) return;
    CSprAnim* arrow = w->sideArrow;
    // Input waits until the side arrow has finished slots 1 and 2, so the side can't change again
    // in the middle of a slide. After that the idle animation is started again.
    if (!ended(arrow, 1) || !ended(arrow, 2)) return;
    if (ended(arrow, 0)) _anmUniformSelectCharaArrow(0, true);
    WazViewInfo* r = w->selected;
    if (pop_on_cancel()) return;
    if (IsButtonPushed_OK(w->user)) {
        const int c = w->uniformCursor;
        if (c >= 0 && c < w->uniformNum && w->uniforms[c].owned) {
            // The decide step is pushed on top and the loop is not popped, so the player can go on
            // choosing, for instance for the other side. The screen is left with cancel, and
            // uniforms already decided are kept.
            T()->Push(_taskMenu_UniformSelectDecide, nullptr);
            SNDSeSysOK(-1);
        } else {
            SNDSeSysBAD(-1);
        }
        return;
    }
    if (IsButtonPushed_Setting(w->user) && r != nullptr) {
        // The button changes the kind for the side on view. A value of 1 becomes 0 and any other
        // value becomes 1, written directly into the move's entry.
        s32& kind = w->uniformSide == 0 ? r->userUniform : r->rivalUniform;
        kind = kind == 1 ? 0 : 1;
        SNDSeSysOK(-1);
    }
    const KLV_PAD* pad = user_pad();
    if (pad == nullptr) return;
    int c = w->uniformCursor, dx = 0, dy = 0;
    MenuWork_CursorMove(&c, &dx, &dy, pad, w->uniformNum, 1, 0, 0);
    if (c != w->uniformCursor) {
        w->uniformScroll = MenuWork_CalcScrollY(c, w->uniformScroll, w->uniformNum, 1, 7);
        w->uniformCursor = c;
        uniform_rows();
        SNDSeSysCLICK(-1);
    }
    // The side can change only for a move with a rival. The list is built again for the new side
    // before its rows are drawn, since each side has its own choice.
    if (dx != 0 && r != nullptr && r->rival > 0) {
        w->uniformSide = w->uniformSide ? 0 : 1;
        _anmUniformSelectCharaArrow(dx, true);
        uniform_chara();
        _initUniformSelectListIdx(r, w->uniformSide != 0);
        uniform_rows();
        slide_sound();
    }
}

void _taskMenu_UniformSelectDecide(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->decidedUniform = w->uniformCursor;
        w->uniformMark->EndSsa(0);
        w->uniformMark->PlaySsa(1, 3849, 0, 0, ONCE, nullptr);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->uniformMark, 1)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The team is written after the animation, from the index saved at the start, and goes to
        // the side on view. The index is checked against the list again before it is used.
        const int d = w->decidedUniform;
        if (w->selected != nullptr && d >= 0 && d < w->uniformNum)
            (w->uniformSide == 0 ? w->selected->userTeam : w->selected->rivalTeam) = w->uniforms[d].team;
        uniform_rows();
    }
}

void _taskMenu_UniformSelectOut(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The arrow, the figure and the help go at once, while the list rows stay until the END
        // phase so that they remain visible as the window moves out.
        _anmUniformSelectCharaArrow(0, false);
        if (w->uniformChara != nullptr) w->uniformChara->EndSsa(0), w->uniformChara->EndSsa(1);
        if (w->uniformHelp != nullptr) w->uniformHelp->EndSsa(0);
        select_out_start(w->uniformWin, w->cbUniformWin);
    } else if (phase == TASK_PHASE_EXEC) {
        if (bars_gone() && ended(w->uniformWin, 2)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        select_out_end(w->uniformWin);
        _anmUniformSelectListIcon(0, false);
    }
}

// ---- Replay ----

void _taskMenu_WazPreviewPreLoad(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The working state is saved before anything of the replay is set up.
        // _taskMenu_WazPreviewOut restores it with gwork_pop as its last act, and the two calls
        // must stay paired.
        gwork_push();
        w->topMgr->SSM_PlaySsa(3, 0, LOOP);
        _initWazPreview(w->selected);
        // The flag goes up before the load is started, so that the wait step can't find it still
        // clear and pass too early. Setting it afterwards could also undo a clear that had already
        // come from the loader.
        w->frameFlags |= FF_PRELOAD;
        w->pMenuWork->pfnLoad = _resLoadPreWaz;
        w->pMenuWork->taskStart_Load(false, false, false);
    } else if (phase == TASK_PHASE_EXEC) {
        if (T()->entries[T()->top].runs >= 4) T()->Pop(false);
    }
}

void _taskMenu_WazPreviewPreLoadWait(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_EXEC) {
        // The flag is shared with the loading side, so it is read under mutex 0. The lock is held
        // only for the read and is released before the pop.
        klvLockMutex(0);
        const bool loading = (w->frameFlags & FF_PRELOAD) != 0;
        klvUnlockMutex(0);
        if (!loading) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The map can be created only now, because the preload has finished. The camera angles are
        // computed after eye, target and field of view are set, and the scene memory must exist
        // before the next step registers the move.
        MAPCreate(w->replay.mapId, false);
        app_wk.flag |= GOAL_NETS_HIDDEN;
        const f32 eye[3] = {0.0f, 36.0f, 12.0f};
        std::memcpy(klvwk.cam_eye, eye, sizeof eye);
        std::memset(klvwk.cam_trg, 0, sizeof klvwk.cam_trg);
        klvwk.cam_fov = _wvdGameParam(44);
        klvCamCalAng();
        WAZMemAlloc();
    }
}

void _taskMenu_WazPreviewWazLoad(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        WAZRegist(w->replay.move, 0, false, w->replay.players);
    } else if (phase == TASK_PHASE_EXEC) {
        // Two conditions end the wait: at least four runs, and the registration flag being clear.
        // The flag alone would not do if it is not yet raised in the first runs.
        if (T()->entries[T()->top].runs >= 4 && !(app_wk.flag & APPF_WAZ_REGIST)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The frame rate setting changed here holds for the replay; _taskMenu_WazPreviewLoop
        // changes it back as soon as the scene stops.
        UtilityKit::setFrameRate(false);
    }
}

void _taskMenu_WazPreviewIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->mode = MODE_REPLAY;
        app_wk.flag &= ~GOAL_NETS_HIDDEN;
        // The scene player fills eight slots: the block's own five words stay as they are.
        int slots[8] = {};
        // Only the block's own words are copied, and the remaining slots keep their zero. Passing
        // the block itself would let the scene player reach past its end.
        std::memcpy(slots, w->replay.players, sizeof w->replay.players);
        WAZStart(w->replay.move, slots, 0, 0);
        w->frameFlags |= FF_SCENE;
    } else if (phase == TASK_PHASE_EXEC) {
        T()->Pop(false);
    }
}

void _taskMenu_WazPreviewLoop(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Group 3 has been looping since the preload began and covers the whole loading time; it
        // ends only now that the scene has started.
        w->topMgr->SSM_EndSsa(3);
        w->topMgr->SSM_PlaySsa(4, 3, LOOP);
        w->mode = MODE_REPLAY;
    } else if (phase == TASK_PHASE_EXEC) {
        // The step reads no buttons itself and simply waits for the scene player to clear its
        // running flag. The nets are then hidden again and the frame rate is put back before the
        // step pops.
        if (app_wk.flag & SCENE_RUNNING) return;
        app_wk.flag |= GOAL_NETS_HIDDEN;
        UtilityKit::setFrameRate(true);
        T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->frameFlags &= u16(~FF_SCENE);
    }
}

void _taskMenu_WazPreviewOut(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    if (phase != TASK_PHASE_END) return;
    w->mode = MODE_NONE;
    // The teardown order matters: the scene is released before its memory is freed, and the map is
    // destroyed before its resources are released. The models of both sides go next, and the saved
    // working state comes back last, when nothing of the replay is in use any more.
    Shadow_CleanupTexDrawOrtho();
    match_gui_term(true);
    WAZRelease();
    WAZMemFree();
    MAPDestroy();
    MAPRelease(w->replay.mapId);
    PLYMDL_ReleaseForce_Side(0);
    PLYMDL_ReleaseForce_Side(1);
    gwork_pop();
}

void _taskMenu_WazPreviewToWazList(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    // The replay left MODE_NONE behind. Setting MODE_MOVES lets the list come in and resume on the
    // move that was just played.
    if (phase == TASK_PHASE_END) W()->mode = MODE_MOVES;
}
