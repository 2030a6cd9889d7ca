// The dictionary's screens as task steps: the outer hooks of the menu work's stacks, the top menu
// with its movies and music, the end question, the move list, the sort window and the detail window.
#include <cstring>
#include <initializer_list>

#include "app/file.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "library/klv_calc.h"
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

constexpr u32 ONCE = SSA_WIDE | SSA_KEEP;  // 0x50
constexpr u32 LOOP = SSA_WIDE | SSA_LOOP;  // 0x48
constexpr int PAD_LEFT = 0x100, PAD_RIGHT = 0x200, PAD_DOWN = 0x400, PAD_UP = 0x800;
constexpr int POPUP_LAYER = 3869;
constexpr int POINTER_LAYER = 4120;

MWVD_WORK* W() { return s_pMWVDWork; }
cTASK* T() { return W()->pTask; }

// Pushes steps so that they run in the order given.
void push_run(std::initializer_list<TASK_STEP> steps) {
    for (auto it = steps.end(); it != steps.begin();) T()->Push(*--it, nullptr);
}

bool top_playing(int g) { return W()->topMgr->SSM_isSsaExec(g) != 0; }
bool ended(CSprAnim* s, int slot) { return s == nullptr || s->SlotEnded(slot); }
bool bars_in() { return HelpBar_IsDispLoop() && TitleBar_IsDisp(); }
bool bars_gone() { return !HelpBar_IsDisp() && !TitleBar_IsDisp(); }

int list_help() { return W()->mode == MODE_GROUPS ? 7348 : W()->sceneUnlocked ? 7349 : 7350; }
int top_help() { return W()->musicOn ? 7316 : 7317; }

void help(int id) {
    if (HelpBar_IsDisp()) HelpBar_SetTextID(id);
    else HelpBar_Start(id);
}

bool press(int bits) { return UtilityKit::isPad(W()->user, bits, UtilityKit::PADSTATE_TRG); }
bool repeat(int bits) { return UtilityKit::isPad(W()->user, bits, UtilityKit::PADSTATE_REP); }

cPopup* open_popup(int caption, bool two, int cursor) {
    cPopup* p = new cPopup;
    p->alloc(3, POPUP_LAYER);
    p->add_item(0, caption, 0);
    p->add_item(1, 2528, POPUP_CHOICE);
    if (two) p->add_item(2, 2529, POPUP_CHOICE);
    p->open(cursor, 0);
    return p;
}

void close_popup() {
    delete W()->pPopup;
    W()->pPopup = nullptr;
}

// Cursor over n entries on the repeat word, wrapping only on a fresh press.
int step_cursor(int cur, int n, int down, int up) {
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

void select_move() {
    MWVD_WORK* w = W();
    w->selected = _wazAt(w->groupCursor, w->moveCursor);
}

}  // namespace

// ---- The outer steps ----

void _task_Ready(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    MWVD_WORK* w = W();
    w->user = 0;
    w->offset43 = UtilityKit::getScreenWide43AutoOffSet();
    for (int i = 0; i < NEW_MARKS; i++)
        if (w->newMark[i] != nullptr) w->newMark[i]->PlaySsa(0, 3851, 0, 0, LOOP, w->cbNew[i]);
    w->pMenuWork->pTaskExec->Pop(false);
}

void _task_Exec(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pTask->Clear();
        push_run({_taskMenu_TopMenuIn, _taskMenu_TopMenuLoop, _taskMenu_TopMenuOut});
        w->topMgr->SSM_PlaySsa(4, 0, ONCE);
        w->topMgr->SSM_NextPlaySsa(4, 1, LOOP, 4);
        w->musicOn = 1;
        w->frameFlags |= FF_DRAW | FF_RUNNING;
    } else if (phase == TASK_PHASE_EXEC) {
        w->pTask->Update();
        if (!w->pTask->IsEmpty()) _MenuWazaVisualDictionary_Exec();
        else w->pMenuWork->pTaskExec->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        MenuCsrPointer_SetRolloverFlag(w->user, false);
        w->frameFlags &= u16(~FF_RUNNING);
    }
}

void _task_Draw(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC || W() == nullptr) return;
    const u16 f = W()->frameFlags;
    if (!(f & FF_DRAW)) return;
    if (f & FF_RUNNING) _MenuWazaVisualDictionary_Draw();
    else static_cast<_stMenuWork*>(work)->pTaskDraw->Pop(false);
}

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
        if (!top_playing(0) && bars_in()) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->topMgr->SSM_PlaySsa(0, 1, LOOP);
        w->topMgr->SSM_PlaySsa(5, w->musicOn ? 0 : 1, LOOP);
        w->topMgr->SSM_PlaySsa(6, 0, LOOP);
        w->topMgr->SSM_PlaySsa(4, 1, LOOP);
    }
}

namespace {

void top_input() {
    MWVD_WORK* w = W();
    if (IsButtonPushed_Cancel(w->user)) {
        w->requestedMovie = -2;
        w->topMgr->SSM_EndSsa(1);
        T()->Push(_taskMenu_EndMenuPopup, nullptr);
        SNDSeSysCANCEL(-1);
        return;
    }
    int item = -1;
    for (int i = 0; i < 4 && item < 0; i++) {
        if (w->layout[0] == nullptr || w->layoutRows[0] <= u32(i)) break;
        const STRUC_LAYOUT& r = w->layout[0][i];
        if (MenuCsrPointer_GetInnerToRect(w->user, r.x.get(), r.y.get(), r.x.get() + r.dw.get(), r.y.get() + r.dh.get(), 0, 0))
            item = i;
    }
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
            w->sortType = w->sortCursor = 0;
            SNDSeSysOK(-1);
            push_run({_taskMenu_TopMenuDecide, _taskMenu_TopMenuOut, _taskMenu_CreateWazList, _taskMenu_SortWazList,
                      _taskMenu_TopMenuToWazList, _taskMenu_WazListIn, _taskMenu_WazSceneOpenPopupCheck,
                      _taskMenu_WazListLoop, _taskMenu_WazListOut, _taskMenu_TopMenuIn});
            return;
        }
        w->requestedMovie = item;
    }
    using NS_WAZZKN::s_bgmMax;
    using NS_WAZZKN::s_bgmNo;
    if (IsButtonPushed_Setting(w->user) && w->musicOn) {
        w->topMgr->SSM_PlaySsa(5, 4, ONCE);
        w->topMgr->SSM_NextPlaySsa(5, 0, LOOP, 5);
        const int next = s_bgmNo >= 0 && s_bgmNo < s_bgmMax ? (s_bgmNo + 1) % s_bgmMax : klvRndi(0, s_bgmMax - 1);
        SNDBgmPlayWazaZukan(next);
        s_bgmNo = next;
        SNDSeSysOK(-1);
    }
    if (IsButtonPushed_Status(w->user)) {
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
        MenuCsrPointer_Start(w->user, POINTER_LAYER, UtilityKit::getScreenSizeX() / 2 + w->offset43, UtilityKit::getScreenSizeY() / 2);
    } else if (phase == TASK_PHASE_RESUME) {
        w->mode = MODE_TOP;
        w->category = -1;
        MenuCsrPointer_Recover(w->user);
        help(top_help());
    } else if (phase == TASK_PHASE_EXEC) {
        top_input();
    }
}

void _taskMenu_TopMenuDecide(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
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
        for (int g : {1, 5, 6}) w->topMgr->SSM_EndSsa(g);
        w->topMgr->SSM_PlaySsa(0, 2, ONCE);
        w->topMgr->SSM_PlaySsa(4, 3, LOOP);
        HelpBar_Hide();
        TitleBar_Hide(false);
    } else if (phase == TASK_PHASE_EXEC) {
        if (bars_gone() && w->topMgr->SSM_isSsaPlayExcludeLoop(0) == 0) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->mode = MODE_NONE;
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
        const bool end = r == 1 && w->pPopup->nDecideId == 1;
        close_popup();
        if (end) {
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
        if (w->topMgr->SSM_GetAnmNo(2) != 1) w->topMgr->SSM_PlaySsa(2, 0, ONCE);
        w->listWin->PlaySsa(0, 3845, 0, 0, ONCE, w->cbListWin);
        _wazListSortSsaSetting(w->builtCategory, w->sortedType);
        if (!HelpBar_IsDisp()) HelpBar_Start(list_help());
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
    if (phase == TASK_PHASE_START && !w->sceneUnlocked) {
        bool all = true;
        for (int f = 1; f <= 24 && all; f++) all = Savedata_ChkFlag(f);
        w->sceneUnlocked = all ? 1 : 0;
    }
    if (phase == TASK_PHASE_EXEC) {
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
        Savedata_SetFlag(3390, true);
        close_popup();
    }
}

namespace {

void groups_input() {
    MWVD_WORK* w = W();
    CSprAnim* a = w->listArrow;
    if (a != nullptr && ended(a, 0) && ended(a, 1) && ended(a, 2)) _anmWazListSortArrow(0, true);
    if (IsButtonPushed_Cancel(w->user)) {
        _anmWazListSortArrow(0, false);
        T()->Pop(false);
        SNDSeSysCANCEL(-1);
        return;
    }
    if (IsButtonPushed_Setting(w->user)) {
        push_run({_taskMenu_SortWindowIn, _taskMenu_SortWindowLoop, _taskMenu_SortWindowOut, _taskMenu_SortWazListSettingSsa});
        SNDSeSysOK(-1);
        return;
    }
    if (IsButtonPushed_OK(w->user)) {
        if (w->groupCursor < 0 || w->groupCursor >= w->groupNum || w->groups[w->groupCursor].count == 0) {
            SNDSeSysBAD(-1);
            return;
        }
        w->moveCursor = 0;
        select_move();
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
        w->moveScroll = MenuWork_CalcScrollY(now, w->moveScroll, n, 1, ROWS);
        select_move();
        SNDSeSysCLICK(-1);
    }
}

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

void _taskMenu_WazListUpperWindowOut(int phase, void*) {
    if (phase == TASK_PHASE_START) list_out_start(3, true, false);
    else if (phase == TASK_PHASE_EXEC && bars_gone() && ended(W()->listWin, 2)) T()->Pop(false);
    else if (phase == TASK_PHASE_END) list_out_end(false);
}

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
        const int p = MenuWork_GetButtonSsaIdx(c, k);
        if (w->sortBtn[p] == nullptr) continue;
        w->sortBtn[p]->PlaySsa(0, 3866, 0, 0, LOOP, w->cbSortBtn[p]);
        static_cast<NSMWVD_CB::SORT_BUTTON::CSetCallback*>(w->cbSortBtn[p])->index = k;
    }
}

void _taskMenu_SortWindowIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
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
        if (T()->entries[T()->top].runs >= 4) T()->Pop(false);
    }
}

void _taskMenu_WazDetailIn(int phase, void*) {
    MWVD_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->detailWin->PlaySsa(0, 3853, 0, 0, ONCE, w->cbDetailWin);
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

// ---- Stubs of the scene set-up and the replay: each pops at once ----

#define WVD_STUB_STEP(NAME) \
    void NAME(int phase, void*) { \
        if (phase == TASK_PHASE_EXEC) T()->Pop(false); \
    }
WVD_STUB_STEP(_taskMenu_WazPreviewPreLoad)
WVD_STUB_STEP(_taskMenu_WazPreviewPreLoadWait)
WVD_STUB_STEP(_taskMenu_WazPreviewWazLoad)
WVD_STUB_STEP(_taskMenu_WazPreviewIn)
WVD_STUB_STEP(_taskMenu_WazPreviewLoop)
WVD_STUB_STEP(_taskMenu_WazPreviewOut)
WVD_STUB_STEP(_taskMenu_WazPreviewToWazList)
WVD_STUB_STEP(_taskMenu_WazListToWazScene)
WVD_STUB_STEP(_taskMenu_WazSceneIn)
WVD_STUB_STEP(_taskMenu_WazSceneLoop)
WVD_STUB_STEP(_taskMenu_WazSceneUpperWindowOut)
WVD_STUB_STEP(_taskMenu_WazSceneToWazList)
#undef WVD_STUB_STEP

bool _spriteSettingPlayerSimpleIcom(PRIM_SPR*, int, int, bool) { return false; }
bool _spriteSettingWazScenePlayerIcon(int, int, int) { return false; }
