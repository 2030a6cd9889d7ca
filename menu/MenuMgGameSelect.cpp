// Mini-game select: the last sub-menu of the mini-game flow. All nine games are offered in every
// mode; the list order comes from the game parameter table. Input comes from user 0.
#include "menu/MenuMgGameSelect.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTrainingRecord.h"
#include "menu/MenuTrainingTutorial.h"
#include "scene/Minigame.h"
#include "training/training.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"

// Runs the mini-game select screen as a stack of small tasks on top of the menu's own exec, draw
// and data stacks. The load step builds one work block behind this pointer, and the tasks, input
// handlers and sprite callbacks share it. Task_Logic builds the item list, then updates the inner
// stack, where the task pushed last runs first and Task_Loop waits at the bottom for input.
// Callbacks place looping slots, swap in pictures and draw text. When the inner stack is empty the
// result is stored and MGGS_RUNNING is cleared, which lets the draw and data tasks finish and free
// everything.
MenuBgGameSelect_WORK* gpMenuBgGameSelect_Work;

using namespace MENU_TRAININGTUTORIAL;
using MENU_TRAININGRECORD::CMenuTrainingRecord;

namespace MENU_MG_GAMESELECT {

namespace {

constexpr int kGames = 9;
constexpr u32 kBlock = 0x3F001F;
constexpr int kLayout = 30632, kCuts = 30629;
constexpr int kSetBoard = 1574, kSetCarousel = 902, kSetTriathlon = 1586, kSetPictures = 258;
// Labels of the texture pages, in the same order as tex. The zeros at 18 to 26 are filled from the
// picture list at load time; a label that stays 0 leaves its tex entry at -1.
constexpr int kPage[MGGS_PAGES] = {30505, 30507, 30506, 30117, 30119, 30530, 30620, 30621, 30560, 30561,
                                   30562, 30572, 30622, 30628, 30658, 30558, 30567, 30568, 0,     0,
                                   0,     0,     0,     0,     0,     0,     0,     0,     30643, 30657};
// These are indexes into kPage and tex, not labels. The picture of game g sits at kPagePictures +
// g, so the nine games use 18 to 26.
constexpr int kPageMedal = 12, kPageTitle = 13, kPageTriTitle = 14, kPagePictures = 18, kPageRandom = 28;
constexpr int kLayerOpen = 3843, kLayerButton = 3844, kLayerText = 3845, kLayerCarousel = 3846,
              kLayerMedal = 3847, kLayerMedalText = 3848, kLayerTitle = 3849, kLayerPopup = 3852;
// Tasks wait with ended() only on slots played with kOnce or kOnceFree. A kLoop slot has to be
// stopped with end().
constexpr u32 kOnce = 0x50, kLoop = 0x48, kOnceFree = 0x40;
constexpr int kHelpLoop = 818, kHelpRandom = 819, kHelpTutorial = 820, kHelpTriathlon = 7507;
constexpr int kMsgStart = 517, kMsgRanking = 515, kMsgAsk = 519, kMsgAskTriathlon = 7529;
// Counted in the units of kStep: 960 / 32 = 30 frames, half a second at 60 Hz.
constexpr int kPickWait = 960;
constexpr int kStep = 32;  // one 60 Hz frame

MenuBgGameSelect_WORK* W() { return gpMenuBgGameSelect_Work; }
// With no work block every flag reads as clear, so triathlon() is also false then.
bool flag(u16 f) { return W() != nullptr && (W()->flags & f) != 0; }
bool triathlon() { return flag(MGGS_TRIATHLON); }
bool versus() { return (match_setting.rule_flags & MS_RULE_MG_PLAY) != 0; }

// A pad number outside 0 to 3 falls back to pad 0, which keeps the array index in range.
const KLV_PAD& user0_pad() {
    const int p = app_wk.user_pad[0];
    return klvwk.pad[p >= 0 && p <= 3 ? p : 0];
}

void play(CSprAnim* s, int slot, int layer, long x, long y, u32 flags, SpriteAnimationCallback* cb) {
    if (s != nullptr) s->PlaySsa(slot, layer, x, y, flags, cb);
}
void end(CSprAnim* s, std::initializer_list<int> slots) {
    if (s != nullptr)
        for (int k : slots) s->EndSsa(k);
}
void show(CSprAnim* s, std::initializer_list<int> slots, bool on) {
    if (s != nullptr)
        for (int k : slots) s->ShowSsa(k, on);
}
// A missing animator counts as ended; otherwise a task waiting for its slot would never pop.
bool ended(CSprAnim* s, int slot) { return s == nullptr || s->SlotEnded(slot); }

// Turns the list position under the cursor into a game number. The random item at position 9 gives
// -1, as does a cursor out of range, so callers test for a negative result.
int cursor_game() {
    MenuBgGameSelect_WORK* w = W();
    return w->cursor >= 0 && w->cursor < kGames ? w->items[w->cursor].game : -1;
}

// Carousel and buttons lit for the row.
void highlight() {
    MenuBgGameSelect_WORK* w = W();
    show(w->pCarousel, {3, 4}, false);
    show(w->pButton, {0, 1, 3, 4}, false);
    // Triathlon has no start or ranking button, so the button slots stay hidden.
    if (triathlon()) {
        show(w->pCarousel, {w->row == 0 || w->row == 1 ? 3 : 4}, true);
        return;
    }
    switch (w->row) {
    case 1:
        show(w->pButton, {1, 3}, true);
        show(w->pCarousel, {3}, true);
        break;
    case 0:
        show(w->pButton, {0, 4}, true);
        show(w->pCarousel, {3}, true);
        break;
    default:
        show(w->pButton, {0, 3}, true);
        show(w->pCarousel, {4}, true);
        break;
    }
}

// Undoes the newest pick, for the cancel button and for a declined start question. With no picks
// it does nothing. Clearing picked makes the item selectable again.
void take_back_pick() {
    MenuBgGameSelect_WORK* w = W();
    if (w->pickCount <= 0) return;
    const int slot = --w->pickCount;
    const int item = w->picks[slot];
    if (item >= 0 && item < w->count) w->items[item].picked = 0;
    w->picks[slot] = -1;
}

void leave() {
    MenuBgGameSelect_WORK* w = W();
    w->flags |= MGGS_CANCELLED;
    // Clear also drops Task_Loop, so once Task_Closing pops the stack is empty and Task_Logic ends
    // the menu. MGGS_DECIDED stays unset, which makes set_result report -1.
    w->task.Clear();
    w->task.Push(Task_Closing, w);
    SNDSeSysCANCEL(-1);
}

// The direction is stored in the work because Task_Change reads it again in each of its phases.
void push_change(int d) {
    W()->dir = d;
    W()->task.Push(Task_Change, W());
}

void push_tutorial() {
    SNDSeSysOK(-1);
    W()->task.Push(Task_HowToPlay, W());
}

// Callers push the follow-up tasks before this one, so the button flash plays first and the tasks
// below it run afterwards.
void push_decide(int row) {
    W()->decideRow = s8(row);
    W()->task.Push(Task_Decide, W());
}

void input_single() {
    MenuBgGameSelect_WORK* w = W();
    // 1.
    if (IsButtonPushed_Cancel(0)) {
        leave();
        return;
    }
    // 2.
    const KLV_PAD& pad = user0_pad();
    const u32 rep = pad.repeat | pad.stick_repeat;
    int row = w->row;
    // On screen order the rows run carousel (2), start (0), ranking (1) from top to bottom, so the
    // numbers do not rise evenly: up from 1 goes to 0, and up from 0 goes to 2. A versus game
    // cannot move down to ranking.
    if (rep & PAD_UP) {
        if (row == 0) row = 2;
        else if (row == 1) row = 0;
    } else if (rep & PAD_DOWN) {
        if (row == 2) row = 0;
        else if (row == 0 && !versus()) row = 1;
    }
    if (row != w->row) {
        w->row = s8(row);
        highlight();
        SNDSeSysCLICK(-1);
        return;
    }
    // 3.
    if (IsButtonPushed_Setting(0)) {
        push_tutorial();
        return;
    }
    // 4.
    if (IsButtonPushed_OK(0)) {
        if (w->row == 0) {
            // Pushed in reverse order of running: the flash plays, then the question opens.
            w->task.Push(Task_AskStart, w);
            push_decide(0);
        } else if (w->row == 1) {
            // These run from the last push back: flash, closing animation, switch to the records,
            // then the records loop. Task_Loop stays underneath for the return.
            w->task.Push(Task_RankingLoop, w);
            w->task.Push(Task_RankingIn, w);
            w->task.Push(Task_Closing, w);
            push_decide(1);
        } else {
            // OK on the carousel does not start the game; it moves the focus to the start button.
            w->row = 0;
            highlight();
        }
        SNDSeSysOK(-1);
        return;
    }
    // 5.
    if (w->row == 2 && (rep & PAD_LEFT)) push_change(-1);
    else if (w->row == 2 && (rep & PAD_RIGHT)) push_change(+1);
}

void input_triathlon() {
    MenuBgGameSelect_WORK* w = W();
    // 1.
    if (IsButtonPushed_Cancel(0)) {
        // Cancel leaves the menu only when no pick is left; before that each press takes back one
        // pick.
        if (w->pickCount == 0) {
            leave();
            return;
        }
        take_back_pick();
        SNDSeSysCANCEL(-1);
    }
    // 2.
    const KLV_PAD& pad = user0_pad();
    const u32 rep = pad.repeat | pad.stick_repeat;
    if (rep & PAD_LEFT) {
        push_change(-1);
        return;
    }
    if (rep & PAD_RIGHT) {
        push_change(+1);
        return;
    }
    // 3.
    if (IsButtonPushed_Setting(0)) {
        // The random item has no game number, so there is no tutorial to open for it.
        if (w->cursor != MGGS_RANDOM) push_tutorial();
        return;
    }
    // 4.
    if (!IsButtonPushed_OK(0) || w->pickCount >= 3) return;
    MGGS_ITEM& it = w->items[w->cursor];
    // A game can be picked once. The random item never gets its picked mark, so it may fill
    // several of the three places.
    if (it.picked) {
        SNDSeSysBAD(-1);
        return;
    }
    w->picks[w->pickCount++] = s8(w->cursor);
    if (w->cursor != MGGS_RANDOM) it.picked = 1;
    if (w->pickCount == 3) {
        // Task_Wait goes on top of the question, so the third picture is visible for kPickWait
        // before the popup opens. Task_Loop takes no input meanwhile.
        w->task.Push(Task_AskStart, w);
        w->wait = kPickWait;
        w->task.Push(Task_Wait, w);
    }
    SNDSeSysOK(-1);
}

// The loop's help text, started again when the bar was hidden.
void loop_help() {
    MenuBgGameSelect_WORK* w = W();
    const int id = triathlon() && w->cursor == MGGS_RANDOM ? kHelpRandom : kHelpLoop;
    // Restarting the same text on each frame is avoided by comparing with helpId. The bar's own
    // state is checked too, because Task_Closing hides it without changing helpId.
    if (id == w->helpId && HelpBar_IsDisp()) return;
    w->helpId = id;
    MenuWork_HelpBarStart(id);
}

// Copy of the records and the items (the main step).
void main_step() {
    MenuBgGameSelect_WORK* w = W();
    // 1.
    w->task.Clear();
    // The first task to run is pushed last: opening, then the title and help bars, then the input
    // loop, which remains as the bottom entry.
    w->task.Push(Task_Loop, w);
    w->task.Push(Task_TopLoop, w);
    w->task.Push(Task_Opening, w);
    // 2.-3.
    const int cls = w->participants < 1 ? 1 : w->participants > 4 ? 4 : w->participants;
    for (int p = 0; p < kGames; p++) {
        const int g = MenuMgGameSelect_GetIndex(p);
        const SV_TR_RECORD* t = trRecordTable(g, cls);
        // The list position and the game number differ: if position 0 holds game 4, items[0] gets
        // picture 18 + 4 = 22 and game 4. The score is the first row of the record table, or 0
        // without a table.
        w->items[p] = MGGS_ITEM{s16(kPagePictures + (g >= 0 && g < kGames ? g : 0)), t != nullptr ? s32(t[0].score) : 0,
                                s16(g), 0};
    }
    w->count = kGames;
    // 4.
    w->flags = u16((w->flags & MGGS_READY) | MGGS_ACTIVE | MGGS_RUNNING);
    // 5.
    if (!(match_setting.rule_flags & MS_RULE_MG_MODE)) {
        w->flags |= MGGS_TRIATHLON;
        for (s8& p : w->picks) p = -1;
        w->pickCount = 0;
        w->items[MGGS_RANDOM] = MGGS_ITEM{s16(kPageRandom), 0, -1, 0};
        w->count = 10;
        if (w->pPopup != nullptr) w->pPopup->set_itemtext(0, kMsgAskTriathlon);
    }
}

// Three outcomes: a triathlon writes three games to match_setting, a single choice reports its
// game, and leaving without a decision reports -1.
void set_result() {
    MenuBgGameSelect_WORK* w = W();
    if (flag(MGGS_DECIDED) && triathlon()) {
        MenuMgGameSelect_TriathlonGames(w->picks, match_setting.minigame_order);
    } else if (flag(MGGS_DECIDED)) {
        Minigame_SetResult(s8(cursor_game()));
    } else {
        Minigame_SetResult(-1);
    }
}

}  // namespace

// ---- The menu's own stacks ----

void Task_Ready(int phase, void* p) {
    // Sits above Task_Logic on the exec stack, so the flag is set before the main step, which
    // preserves it.
    if (phase != TASK_PHASE_EXEC) return;
    if (W() != nullptr) W()->flags |= MGGS_READY;
    static_cast<_stMenuWork*>(p)->pTaskExec->Pop(false);
}

void Task_Logic(int phase, void* p) {
    MenuBgGameSelect_WORK* w = W();
    _stMenuWork* menu = static_cast<_stMenuWork*>(p);
    if (w == nullptr) {
        if (phase == TASK_PHASE_EXEC) menu->pTaskExec->Pop(false);
        return;
    }
    if (phase == TASK_PHASE_START) main_step();
    if (phase == TASK_PHASE_END) {
        // The result is read from the work, so it is stored before RUNNING is cleared; after that
        // Task_Data may free the work.
        set_result();
        w->flags &= ~MGGS_RUNNING;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    w->task.Update();
    // The inner stack runs empty only after a Clear followed by Task_Closing, since Task_Loop
    // never pops itself.
    if (w->task.IsEmpty()) {
        menu->pTaskExec->Pop(false);
        return;
    }
    if (flag(MGGS_TUTORIAL)) TrainingTutorial_Exec();
    for (CSprAnim* s : {w->pBoard, w->pButton, w->pCarousel})
        if (s != nullptr) s->Exec(kStep, 0);
    if (triathlon() && w->pTriWnd != nullptr) w->pTriWnd->Exec(kStep, 0);
}

void Task_Draw(int phase, void* p) {
    MenuBgGameSelect_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    // Before the main step ACTIVE is clear, and the task just waits. ACTIVE with RUNNING gone
    // means the menu is over and the task pops.
    if (w == nullptr || !flag(MGGS_ACTIVE)) return;
    if (!flag(MGGS_RUNNING)) {
        static_cast<_stMenuWork*>(p)->pTaskDraw->Pop(false);
        return;
    }
    if (flag(MGGS_POPUP) && w->pPopup != nullptr) w->pPopup->draw();
    if (flag(MGGS_TUTORIAL)) TrainingTutorial_Draw();
    if (triathlon() && w->pTriWnd != nullptr) w->pTriWnd->Draw();
    for (CSprAnim* s : {w->pBoard, w->pButton, w->pCarousel})
        if (s != nullptr) s->Draw();
    if (flag(MGGS_RANKING) && w->pRecords != nullptr) w->pRecords->OnLoop3();
}

void Task_Data(int phase, void* p) {
    MenuBgGameSelect_WORK* w = W();
    if (phase == TASK_PHASE_EXEC) {
        // Does nothing while the menu runs. Once it pops, the END phase below releases what
        // MenuMgGameSelect_Init built.
        if (w == nullptr || (flag(MGGS_ACTIVE) && !flag(MGGS_RUNNING))) static_cast<_stMenuWork*>(p)->pTaskData->Pop(false);
        return;
    }
    if (phase != TASK_PHASE_END || w == nullptr) return;
    // The work block is raw zeroed memory with no destructor call, so what its members own is
    // released one by one here.
    MEMFree(w->task.entries);
    // Pages that were already loaded before this menu have texOwn 0 and are left for their holder.
    for (int i = 0; i < MGGS_PAGES; i++)
        if (w->tex[i] > 0 && w->texOwn[i]) TEXFree(w->tex[i]);
    if (w->pRecords != nullptr) {
        w->pRecords->OnExit();
        delete w->pRecords;
    }
    for (CSprAnim* s : {w->pBoard, w->pButton, w->pCarousel, w->pTriWnd}) delete s;
    delete w->pCbBoard;
    delete w->pCbText[0];
    delete w->pCbText[1];
    delete w->pCbCarousel;
    delete w->pCbWnd;
    delete w->pCbImg;
    delete w->pPopup;
    // The global is cleared before the block goes, so the null checks in tasks and callbacks work
    // from here on. gwork_pop pairs with the gwork_push in Init; w must not be read after it.
    gpMenuBgGameSelect_Work = nullptr;
    gwork_pop();
    TrainingTutorial_Term();
}

// ---- Steps ----

void Task_Opening(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        play(w->pCarousel, 0, kLayerOpen, 0, 0, kOnce, w->pCbCarousel);
        // The loops start at y 480 and get their real place from the callbacks, which call
        // SSA_SetOffset when the animation reports the matching cell. The button slots and the
        // triathlon pictures work the same way.
        play(w->pCarousel, 3, kLayerCarousel, 0, 480, kLoop, w->pCbCarousel);
        play(w->pCarousel, 4, kLayerCarousel, 0, 480, kLoop, w->pCbCarousel);
        if (triathlon()) {
            play(w->pTriWnd, 1, kLayerOpen, 0, 0, kOnce, w->pCbWnd);
            play(w->pTriWnd, 0, kLayerOpen, 0, 480, kLoop, w->pCbImg);
            w->cursor = MGGS_RANDOM;
        } else {
            play(w->pBoard, 0, kLayerOpen, 0, 0, kOnce, w->pCbBoard);
            play(w->pButton, 0, kLayerButton, 0, 480, kLoop, w->pCbText[1]);
            play(w->pButton, 1, kLayerButton, 0, 480, kLoop, w->pCbText[1]);
            play(w->pButton, 3, kLayerButton, 0, 480, kLoop, w->pCbText[0]);
            play(w->pButton, 4, kLayerButton, 0, 480, kLoop, w->pCbText[0]);
            // Finds the list position of the last saved game. If no item matches, the cursor keeps
            // its value.
            for (int p = 0; p < kGames; p++)
                if (w->items[p].game == g_Savedata_Usr.last_game) w->cursor = p;
        }
        // When coming back from the records MGGS_RANKING is still set, so the ranking button is
        // lit during the opening; on first entry no row is chosen.
        w->row = s8(flag(MGGS_RANKING) ? 1 : -1);
        highlight();
    } else if (phase == TASK_PHASE_EXEC) {
        // Only the carousel's opening is waited for; the frame's opening is ended with it,
        // whatever its progress.
        if (ended(w->pCarousel, 0)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(w->pCarousel, {0});
        if (triathlon()) {
            end(w->pTriWnd, {1});
            play(w->pTriWnd, 2, kLayerOpen, 0, 0, kLoop, w->pCbWnd);
        } else {
            end(w->pBoard, {0});
            play(w->pBoard, 1, kLayerOpen, 0, 0, kLoop, w->pCbBoard);
        }
        play(w->pCarousel, 1, kLayerOpen, 0, 0, kLoop, w->pCbCarousel);
    }
}

void Task_TopLoop(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Runs for a single step. It is pushed again after the records, because Task_Closing hid
        // both bars.
        TitleBar_Start(w->tex[triathlon() ? kPageTriTitle : kPageTitle], 0, 0);
        TitleBar_setOt(kLayerTitle);
        w->helpId = triathlon() ? kHelpTriathlon : kHelpLoop;
        MenuWork_HelpBarStart(w->helpId);
    } else if (phase == TASK_PHASE_EXEC) {
        w->task.Pop(false);
    }
}

void Task_Loop(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->row = 2;
        highlight();
    }
    if (phase != TASK_PHASE_EXEC) return;
    loop_help();
    if (triathlon())
        input_triathlon();
    else
        input_single();
}

void Task_Change(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    // Slot 5 slides for a step forward, slot 6 for a step back. The still carousel in slot 4 is
    // hidden while the slide plays at the position noted by the callback.
    const int slot = w->dir > 0 ? 5 : 6;
    if (phase == TASK_PHASE_START) {
        play(w->pCarousel, slot, kLayerCarousel, w->slidePos[0], w->slidePos[1], kOnceFree, w->pCbCarousel);
        show(w->pCarousel, {4}, false);
        SNDSeSysCLICK(-1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->pCarousel, slot)) w->task.Pop(true);
    } else if (phase == TASK_PHASE_END) {
        end(w->pCarousel, {slot});
        show(w->pCarousel, {4}, true);
        // The cursor moves only at the end, so the pictures in the slide are still counted from
        // the old item. Adding count keeps the remainder from going negative: from 0 back with 9
        // items, (0 - 1 + 9) % 9 = 8.
        w->cursor = (w->cursor + w->dir + w->count) % w->count;
    }
}

void Task_Decide(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    const int r = w->decideRow;
    // Start uses slots 3 to 5 and ranking 0 to 2. Row 0 thus hides 3 and 4 and flashes 5; row 1
    // hides 0 and 1 and flashes 2. Afterwards the normal version returns.
    const int first = r == 0 ? 3 : 0, flash = r == 0 ? 5 : 2;
    const s32* pos = r == 0 ? w->startPos : w->rankPos;
    if (phase == TASK_PHASE_START) {
        show(w->pButton, {first, first + 1}, false);
        play(w->pButton, flash, kLayerButton, pos[0], pos[1], kOnceFree, w->pCbText[r == 0 ? 0 : 1]);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->pButton, flash)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(w->pButton, {flash});
        show(w->pButton, {first}, true);
    }
}

void Task_AskStart(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    cPopup* pop = w->pPopup;
    if (phase == TASK_PHASE_START) {
        if (pop != nullptr) pop->open(0, 0);
        w->flags |= MGGS_POPUP;
        if (pop != nullptr) HelpBar_Push(pop->get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        // A result of 0 keeps the question open. Without a popup the code goes straight on as if
        // the start had been confirmed.
        if (pop != nullptr && pop->exec(0) == 0) return;
        HelpBar_Pop();
        // Item 1 is the confirming choice added in Init. Clear removes Task_Loop as well, so the
        // closing animation is the last thing the menu runs.
        if (pop == nullptr || pop->nDecideId == 1) {
            w->flags |= MGGS_DECIDED;
            w->task.Clear();
            w->task.Push(Task_Closing, w);
            return;
        }
        highlight();
        // A declined triathlon drops its third pick, going from 3 back to 2, so that OK can choose
        // again.
        if (triathlon()) take_back_pick();
        w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->flags &= ~MGGS_POPUP;
    }
}

void Task_Wait(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    // Uses the measured frame step when there is one and kStep otherwise, so the wait lasts the
    // same time at other frame rates.
    w->wait -= klvwk.frame_step > 0 ? klvwk.frame_step : kStep;
    if (w->wait <= 0) w->task.Pop(false);
}

void Task_Closing(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    CSprAnim* frame = triathlon() ? w->pTriWnd : w->pBoard;
    // The closing slot follows directly after the looping one: 2 then 3 for the triathlon window,
    // 1 then 2 for the board. That is why frameSlot - 1 is ended first.
    const int frameSlot = triathlon() ? 3 : 2;
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        end(frame, {frameSlot - 1});
        // The cast gives both branches the common base type; the two callback classes are
        // unrelated pointers and the conditional would not compile without it.
        play(frame, frameSlot, kLayerOpen, 0, 0, kOnceFree, triathlon() ? static_cast<SpriteAnimationCallback*>(w->pCbWnd) : w->pCbBoard);
        end(w->pCarousel, {1});
        play(w->pCarousel, 2, kLayerOpen, 0, 0, kOnce, w->pCbCarousel);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(w->pCarousel, 2)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(frame, {frameSlot});
        end(w->pCarousel, {2});
    }
}

void Task_RankingIn(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    MenuTrainingRecord_SetTraining(w->cursor);
    MenuTrainingRecord_SetPlayerCount(w->participants);
    // Task_Opening looks for this game on the way back, so the cursor returns to the item whose
    // records were shown.
    if (cursor_game() >= 0) g_Savedata_Usr.last_game = u8(cursor_game());
    w->flags |= MGGS_RANKING;
    // Task_Closing leaves the button and carousel loops running, so they are stopped here before
    // the records are drawn. Task_Opening starts them again.
    end(w->pButton, {0, 1, 2, 3, 4, 5});
    end(w->pCarousel, {3, 4});
    if (w->pRecords != nullptr) w->pRecords->OnTopLoop();
    w->task.Pop(false);
}

void Task_RankingLoop(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    if (w->pRecords != nullptr && !w->pRecords->bFinished) {
        w->pRecords->OnLoop1();
        if (!w->pRecords->bFinished) return;
    }
    // Replaces itself with the way back: opening, bars, then Task_RankingOut, with Task_Loop
    // below. With no records object this happens at once.
    w->task.Pop(false);
    w->task.Push(Task_RankingOut, w);
    w->task.Push(Task_TopLoop, w);
    w->task.Push(Task_Opening, w);
}

void Task_RankingOut(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    if (phase == TASK_PHASE_EXEC) {
        w->row = 1;
        highlight();
        w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // Cleared last, because Task_Opening still needs the flag to choose the row.
        w->flags &= ~MGGS_RANKING;
    }
}

void Task_HowToPlay(int phase, void*) {
    MenuBgGameSelect_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Opened from Task_Loop, which lies below and reads no input until the window is closed.
        TrainingTutorial_Start(cursor_game());
        HelpBar_Push(kHelpTutorial);
        w->flags |= MGGS_TUTORIAL;
    } else if (phase == TASK_PHASE_EXEC) {
        if (TrainingTutorial_IsClosed()) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Pop();
    }
}

}  // namespace MENU_MG_GAMESELECT

using namespace MENU_MG_GAMESELECT;

// ---- Sprite callbacks ----

namespace MG_GAME_SELECT {

namespace {

void part_text(const char* text, const PRIM_SPR* prim, int size, int layer) {
    long x, y, w, h;
    MenuTrainingRecord_PartBox(prim, &x, &y, &w, &h);
    MenuTrainingRecord_Text(text, x, y, size, layer);
}

// A layout entry's cell drawn with a cut of the page, moved by (dx, dy) pixels.
void cell_cut(int entry, int cut, int page, int layer, int dx, int dy) {
    MenuBgGameSelect_WORK* w = W();
    // The cast to unsigned makes a negative entry fail the same test as one past the end.
    if (w->pLayout == nullptr || u32(entry) >= w->nLayoutRows || cut < 0 || cut >= w->nCuts) return;
    MenuWork_DrawSprite(&w->pLayout[entry], &w->pCuts[cut], w->tex[page], layer, dx, dy, 0, 0, false);
}

void cell_text(int entry, const char* text, int size, int layer, int dx, int dy) {
    MenuBgGameSelect_WORK* w = W();
    if (w->pLayout == nullptr || u32(entry) >= w->nLayoutRows) return;
    const STRUC_LAYOUT& c = w->pLayout[entry];
    // Layout cells are in pixels while text positions are in sixteenths of a pixel, hence the
    // factor 16.
    MenuTrainingRecord_Text(text, (s16(c.x) + dx) * 16L, (s16(c.y) + dy) * 16L, size, layer);
}

int shown_game() {
    const int g = cursor_game();
    return g;
}

}  // namespace

// Handles marker cells of the board. Cells 100 and 110 give the places of the start and ranking
// buttons, kept for Task_Decide's flash and passed to the running loops; 200 draws the medals and
// 220 the score or versus text.
int MENU::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                         PRIM_SPR* prim) {
    MenuBgGameSelect_WORK* w = W();
    if (w == nullptr || ud == nullptr || prim == nullptr) return 0;
    const int id = ud->lRect[0], arg = ud->lRect[1];
    // Callback positions come in sixteenths of a pixel; offsets and layout moves use whole pixels.
    const int px = int(x / 16), py = int(y / 16);
    switch (id) {
    case 100:
        w->startPos[0] = px, w->startPos[1] = py;
        w->pButton->SSA_SetOffset(3, px, py);
        w->pButton->SSA_SetOffset(4, px, py);
        return 1;
    case 110:
        w->rankPos[0] = px, w->rankPos[1] = py;
        w->pButton->SSA_SetOffset(0, px, py);
        w->pButton->SSA_SetOffset(1, px, py);
        return 1;
    case 200: {
        const int g = shown_game();
        const int c = w->participants < 1 ? 1 : w->participants > 4 ? 4 : w->participants;
        const u8 medals = g >= 0 && g < TR_RECORD_GAMES ? g_Savedata_Usr.tr_medal[c - 1][g] : 0;
        // Bit k of medals belongs to layout entry[k] with cut shape[k]. For medals 5, bits 0 and 2
        // are set: entries 6 and 4 get cuts 5 and 1 plus cut 3, while entries 5 and 3 get only cut
        // 4, which each place receives.
        const int entry[4] = {6, 5, 4, 3}, shape[4] = {5, 2, 1, 0};
        for (int k = 0; k < 4; k++) {
            if (medals & (1u << k)) {
                cell_cut(entry[k], shape[k], kPageMedal, kLayerMedal, px, py);
                cell_cut(entry[k], 3, kPageMedal, kLayerMedal, px, py);
            }
            cell_cut(entry[k], 4, kPageMedal, kLayerMedal, px, py);
        }
        char line[256];
        std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 2), MESSGet(1, 1171));
        cell_text(7, line, 75, kLayerMedalText, px, py);
        std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 2), MESSGet(1, 1172));
        cell_text(8, line, 75, kLayerMedalText, px, py);
        return 1;
    }
    case 220: {
        const int g = shown_game();
        if (g < 0) return 1;
        if (versus()) {
            // Each game has two consecutive messages: for game 3, arg 2 gives 7546 + 6 = 7552 and
            // other values except 1 give 7553.
            const int msg = arg == 1 ? 7545 : arg == 2 ? 7546 + 2 * g : 7547 + 2 * g;
            part_text(MESSGet(1, msg), prim, 75, prim->layer + 1);
            return 1;
        }
        char text[256];
        MenuTrainingRecord_ScoreText(text, sizeof text, MESSGet(0, 94), MESSGet(1, 4352 + g), g,
                                     w->items[w->cursor].score);
        long bx, by, bw, bh;
        MenuTrainingRecord_PartBox(prim, &bx, &by, &bw, &bh);
        // Right-aligned: the text starts its own width to the left of the box's right edge.
        MenuTrainingRecord_Text(text, bx + bw - MenuTrainingRecord_TextWidth(text, 90), by, 90, prim->layer + 1);
        return 1;
    }
    default: return 0;
    }
}

// One class serves both buttons; the message number given at construction decides which label is
// drawn.
int TEXT::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                         PRIM_SPR* prim) {
    if (ud == nullptr || prim == nullptr) return 0;
    part_text(MESSGet(1, nMessage), prim, 75, kLayerText);
    return 1;
}

int EXB3::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                         PRIM_SPR* prim) {
    MenuBgGameSelect_WORK* w = W();
    if (w == nullptr || ud == nullptr || prim == nullptr) return 0;
    const int id = ud->lRect[0];
    const int px = int(x / 16), py = int(y / 16);
    if (id == 300) {
        // The place is stored as well as applied, because Task_Change starts its slide there.
        w->slidePos[0] = px, w->slidePos[1] = py;
        w->pCarousel->SSA_SetOffset(3, px, py);
        w->pCarousel->SSA_SetOffset(4, px, py);
        return 1;
    }
    if (id == 400) {
        char line[256];
        std::snprintf(line, sizeof line, "%s%s%s", MESSGet(0, 32), MESSGet(0, 26), MESSGet(1, 1173));
        cell_text(1, line, 75, prim->layer + 1, 0, 0);
        return 1;
    }
    if (id < 310 || id > 399 || w->count <= 0) return 0;
    // The cell number gives the distance from the cursor: 315, 310, 330 and 335 are -2, -1, +1 and
    // +2, and the other cells in the range show the cursor's own item.
    const int shift = id == 310 ? -1 : id == 315 ? -2 : id == 330 ? 1 : id == 335 ? 2 : 0;
    // The double remainder wraps in both directions: cursor 0 with shift -2 and 9 items gives -2,
    // then 7.
    const MGGS_ITEM& it = w->items[((w->cursor + shift) % w->count + w->count) % w->count];
    prim->tex = w->tex[it.picture];
    MenuTrainingRecord_CellUV(prim, prim->tex, 0, 1);
    // Greys out a game that is already picked, keeping the top byte of the colour.
    if (it.picked) prim->col = (prim->col & 0xFF000000u) | 0x404040u;
    return 0;
}

// Cell 0 carries the three pick pictures along with the window by moving slot 0; cell 10 draws the
// window's text line.
int TRIATHLON::CSetCallbackWnd::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                 PRIM_SPR* prim) {
    MenuBgGameSelect_WORK* w = W();
    if (w == nullptr || ud == nullptr || prim == nullptr) return 0;
    if (ud->lRect[0] == 0) {
        w->pTriWnd->SSA_SetOffset(0, x / 16, y / 16);
        return 1;
    }
    if (ud->lRect[0] == 10) {
        char line[256];
        std::snprintf(line, sizeof line, "%s%s%s", MESSGet(0, 26), MESSGet(0, 32), MESSGet(1, 7531));
        MenuTrainingRecord_Text(line, x, y, 75, prim->layer + 1);
        return 1;
    }
    return 0;
}

int TRIATHLON::CSetCallbackImg::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                 PRIM_SPR* prim) {
    MenuBgGameSelect_WORK* w = W();
    if (w == nullptr || ud == nullptr || prim == nullptr) return 0;
    const int k = ud->lRect[0];
    if (k < 0 || k > 2) return 0;
    const int pick = w->picks[k];
    // An unused place holds -1 and ends here. A random pick leaves prim as the animation set it,
    // and a chosen game swaps in its page.
    if (pick < 0 || pick >= w->count) return 1;
    if (pick != MGGS_RANDOM) {
        prim->tex = w->tex[w->items[pick].picture];
        MenuTrainingRecord_CellUV(prim, prim->tex, 0, 1);
    }
    return 0;
}

}  // namespace MG_GAME_SELECT

// ---- Life cycle ----

int MenuMgGameSelect_GetIndex(int position) { return int(GameParam(297 + position)); }

void MenuMgGameSelect_TriathlonGames(const s8 picks[3], s8 out[3]) {
    // 1.
    int a[kGames];
    for (int i = 0; i < kGames; i++) a[i] = i;
    // Explicit picks are struck out before the random ones are drawn, so a random place cannot
    // repeat a game chosen later in the order. The value 9 is outside the array and strikes
    // nothing.
    for (int k = 0; k < 3; k++)
        if (picks[k] >= 0 && picks[k] < kGames) a[int(picks[k])] = -1;
    // 2.
    for (int n = 0; n < 500; n++) {
        const int i = klvRndi(0, kGames - 1), j = klvRndi(0, kGames - 1);
        if (i != j) {
            const int t = a[i];
            a[i] = a[j];
            a[j] = t;
        }
    }
    // 3.-4.
    int read = 0;
    for (int k = 0; k < 3; k++) {
        int pos = picks[k];
        if (pos == MGGS_RANDOM) {
            while (read < kGames && a[read] < 0) read++;
            pos = read < kGames ? a[read++] : 0;
        }
        out[k] = s8(MenuMgGameSelect_GetIndex(pos >= 0 && pos < kGames ? pos : 0));
    }
}

void MenuMgGameSelect_Init() {
    // 1.
    gwork_push();
    auto* w = static_cast<MenuBgGameSelect_WORK*>(gwork_alloc(sizeof(MenuBgGameSelect_WORK), 8));
    // The zero fill matters later: flags, texOwn and participants are used without being set
    // first, and participants is counted up from here.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpMenuBgGameSelect_Work = w;
    // The deepest stack in this menu is five tasks: the loop, the records loop, the switch to it,
    // closing and the flash.
    w->task.Create(8);
    w->cursor = 0;
    w->row = -1;
    // 2.
    w->pLayout = LOLoad(kLayout, &w->nLayoutRows);
    w->nCuts = TCLoad(kCuts, &w->pCuts, nullptr);
    TrainingTutorial_Init(0, 3848);
    // 3.
    const be<s32>* pictures = app_wk.texlist_tbl != nullptr ? TEXListGet(kSetPictures) : nullptr;
    for (int i = 0; i < MGGS_PAGES; i++) {
        int label = kPage[i];
        if (i >= kPagePictures && i < kPagePictures + kGames)
            label = pictures != nullptr && pictures[0] > 0 ? s32(pictures[1 + i - kPagePictures]) : 0;
        w->tex[i] = -1;
        if (label <= 0) continue;
        // A page that is already loaded is shared and not owned. One loaded here is owned, unless
        // loading failed, so Task_Data frees just what this menu loaded.
        const int held = TEXGetTPageToFlab(label);
        w->texOwn[i] = held > 0 ? 0 : 1;
        w->tex[i] = s16(held > 0 ? held : MenuTEXLoad_Alloc(label));
        if (w->tex[i] <= 0) w->texOwn[i] = 0;
    }
    // Thumbnails go by game number, not by list position, which matches the layout of the picture
    // pages.
    for (int g = 0; g < kGames; g++) TrainingTutorial_SetThumbnail(g, w->tex[kPagePictures + g]);
    // 4.
    const bool vs = versus();
    w->pBoard = new CSprAnim;
    w->pBoard->SSA_alloc(3);
    for (int k = 0; k < 3; k++) SSALoadSub(w->pBoard, k, (vs ? 33770 : 33767) + k);
    SSASetTPage(w->pBoard, kSetBoard);
    w->pButton = new CSprAnim;
    w->pButton->SSA_alloc(6);
    for (int k = 0; k < 3; k++) {
        // Both buttons use the same three animations; their labels come from the different text
        // callbacks passed to play().
        SSALoadSub(w->pButton, k, 33773 + k);
        SSALoadSub(w->pButton, k + 3, 33773 + k);
    }
    SSASetTPage(w->pButton, kSetBoard);
    w->pCarousel = new CSprAnim;
    w->pCarousel->SSA_alloc(7);
    const int carousel[7] = {33095, 33096, 33097, 33104, 33105, 33106, 33107};
    for (int k = 0; k < 7; k++) SSALoadSub(w->pCarousel, k, carousel[k]);
    SSASetTPage(w->pCarousel, kSetCarousel);
    w->pTriWnd = new CSprAnim;
    w->pTriWnd->SSA_alloc(4);
    SSALoadSet2(w->pTriWnd, 1, kSetTriathlon);
    SSALoadSub(w->pTriWnd, 0, 33779);
    SSALoadSub(w->pTriWnd, 2, 33777);
    SSALoadSub(w->pTriWnd, 3, 33778);
    w->pCbBoard = new MG_GAME_SELECT::MENU::CSetCallback;
    w->pCbText[0] = new MG_GAME_SELECT::TEXT::CSetCallback(kMsgStart);
    w->pCbText[1] = new MG_GAME_SELECT::TEXT::CSetCallback(kMsgRanking);
    w->pCbCarousel = new MG_GAME_SELECT::EXB3::CSetCallback;
    w->pCbWnd = new MG_GAME_SELECT::TRIATHLON::CSetCallbackWnd;
    w->pCbImg = new MG_GAME_SELECT::TRIATHLON::CSetCallbackImg;
    // 5.
    for (int u = 0; u < 4; u++)
        if (MatchSetting_GetCharacter(u, 1) > 0 && MatchSetting_GetSide(u) == 0) w->participants++;
    w->pPopup = new cPopup();
    w->pPopup->alloc(4, kLayerPopup);
    // Item 0 is the question and items 1 and 2 are the choices; Task_AskStart compares the decided
    // id with 1. The main step replaces the question's text for a triathlon.
    w->pPopup->add_item(0, kMsgAsk, 0);
    w->pPopup->add_item(1, 2528, POPUP_CHOICE);
    w->pPopup->add_item(2, 2529, POPUP_CHOICE);
    w->pRecords = new CMenuTrainingRecord;
    w->pRecords->Load();
}

void MenuMgGameSelect_RESLoadThread() {
    // The block stays open around the whole of Init, so its loads happen between open and close.
    klvMcbOpen(kBlock);
    MenuMgGameSelect_Init();
    klvMcbClose();
}

void MenuMgGameSelect_TaskStart(_stMenuWork* work) {
    work->pTaskExec->Push(Task_Logic, work);
    // Pushed above Task_Logic so that it runs first. The draw and data tasks can be pushed at the
    // same time, since they wait for the flags set by the main step.
    work->pTaskExec->Push(Task_Ready, work);
    work->pTaskDraw->Push(Task_Draw, work);
    work->pTaskData->Push(Task_Data, work);
    work->pfnLoad = MenuMgGameSelect_RESLoadThread;
}
