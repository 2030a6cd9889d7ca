// Ranking list: refresh through the ranking service, then the two lists of the save's online
// record with the cursor on the own row, a list switch, and the details of the row under the cursor.
#include "wifi/WIFI_RANKINGLIST.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"
#include "wifi/MenuWiFi.h"
#include "wifi/MenuWiFi_Draw.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_screens.h"
#include "ui/UtilityKit.h"

namespace WIFI_RANKINGLIST {

// Refreshes the rankings through the service, then lets the player browse two lists and open the
// details of a row. Task_Confirm runs on the menu's own stack and, on success, puts Task_Main in
// its place; Task_Main copies the save's online record and drives a second stack in WORK::task.
// List 0 holds the top rows and list 1 the rows near the player. cur_list, rows, top and cursor
// form the shared state: the steps change them, and render turns them into the rows, scroll mark,
// tabs and details. A change of cur_list must be followed by set_rows, because the cursor limits
// come from there.
WORK* mpMenu_RankingList_Work;

namespace {

using wifi::RANKING_DATA;

constexpr int kListLayout = 30894, kDetailsLayout = 30895;
constexpr int kListSet = 1989, kDetailsSet = 1991;
constexpr int kFileListOut = 34180, kFileArrows = 34176, kFileArrowL = 34177, kFileArrowR = 34178;
constexpr int kFileDetailsLoop = 34182, kFileDetailsOut = 34183;
constexpr int kSlotIn = 0, kSlotOut = 1, kSlotArrows = 2, kSlotArrowL = 3, kSlotArrowR = 4;
constexpr int kShown = 4;
constexpr int kLayer = 3892, kArrowLayer = 3893, kDimLayer = 3894, kDetailsLayer = 3895;
constexpr int kPanelStart = 852;
// Play time is counted in 1920ths of a second: 60 x 1920 = 115200 to the minute.
constexpr s32 kMinute = 115200, kSecond = 1920;
constexpr int m_lytTexTable[] = {0, 10, 4, 11, 31};
constexpr u32 kPad_Left = 0x100, kPad_Right = 0x200, kPad_Down = 0x400, kPad_Up = 0x800;
// Shown for a row without a nickname.
constexpr char kDefaultName[] = "\x83\x8B\x81\x5B\x83\x4C\x81\x5B\x83\x4A\x83\x43\x83\x67";

WORK* W() { return mpMenu_RankingList_Work; }
MenuWiFi_WORK* M() { return gpMenuWiFi_Work; }
cTASK* menus() { return &gpMenuWiFi_Work->task; }

wifi::USER_SVDT_RANKING* part(WORK* w) { return wifi::RankingOf(&w->svdt); }
// A record counts as played when either the hours or the finer time is not zero.
bool played(const RANKING_DATA& r) { return s32(r.hours) != 0 || s32(r.time) != 0; }

const STRUC_LAYOUT* list_entry(int i) {
    WORK* w = W();
    // Out of range or not loaded gives null, which the drawing code takes as nothing to draw.
    return w->list_layout != nullptr && i >= 0 && u32(i) < w->list_rows ? &w->list_layout[i] : nullptr;
}
const STRUC_LAYOUT* details_entry(int i) {
    WORK* w = W();
    return w->details_layout != nullptr && i >= 0 && u32(i) < w->details_rows ? &w->details_layout[i] : nullptr;
}
int page_of(const STRUC_LAYOUT* e) { return MenuWiFi_LayoutPage(e, m_lytTexTable); }

void highlight_step(WORK* w) {
    // The angle runs through half a turn, so the sine rises from 0 to 1 and falls again without
    // going negative. At 4 degrees a call a full pulse takes 45 calls; 90 is the brightest point
    // and is used as the restart value.
    w->angle = (w->angle + 4) % 180;
    w->level = std::sin(f32(w->angle) * 3.14159265f / 180.0f);
}

// The shown list's rows and ranks in the work's copy.
const RANKING_DATA* list_rows(WORK* w) { return w->cur_list == 0 ? part(w)->top : part(w)->near; }
// Runs parallel to list_rows: index i is the same row in both.
const be<s32>* list_ranks(WORK* w) { return w->cur_list == 0 ? part(w)->top_rank : part(w)->near_rank; }

// Applies to list 1 alone, since the top list can be read without a rank of one's own.
bool unranked_list(WORK* w) { return w->cur_list == 1 && w->own_rank < 1; }

// The shown list's rows are those the service sent; four show at a time.
void set_rows(WORK* w) {
    w->rows = wifi::RankingRowsReceived(list_ranks(w));
    // The highest allowed top row: 10 rows give 6, and 3 rows give 0, so a short list does not
    // scroll.
    w->top_max = s8(w->rows - kShown > 0 ? w->rows - kShown : 0);
}
// Excludes the unranked case, so the two messages render can show never compete.
bool empty_list(WORK* w) { return !unranked_list(w) && w->rows < 1; }

void pop(void* work) { static_cast<cTASK*>(work)->Pop(false); }

// A traced run says the rows of the list that opens that hold a record, and which one the cursor is on.
void trace_list(WORK* w) {
    // The row under the cursor is top + cursor, as cursor counts from the first visible row.
    const RANKING_DATA* rows = list_rows(w);
    const be<s32>* ranks = list_ranks(w);
    if (w->rows < 1) cprintf("ranking list %d empty\n", int(w->cur_list));
    for (int i = 0; i < w->rows; i++) {
        cprintf("ranking list %d row %d: rank %d score %d games %d time %d:%d%s\n", int(w->cur_list), i,
                int(s32(ranks[i])), int(s32(rows[i].score)), int(s32(rows[i].games)), int(s32(rows[i].hours)),
                int(s32(rows[i].time)), i == w->top + w->cursor ? " cursor" : "");
    }
}

}  // namespace

namespace LIST {
CSetCallback::~CSetCallback() = default;
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) {
    // Sixteenths of a pixel to pixels. The list and the details panel have a callback each,
    // because the two move independently.
    if (WORK* w = W()) w->list_x = s32(x / 16), w->list_y = s32(y / 16);
    return 1;
}
}  // namespace LIST

namespace DETAILS {
CSetCallback::~CSetCallback() = default;
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) {
    if (WORK* w = W()) w->details_x = s32(x / 16), w->details_y = s32(y / 16);
    return 1;
}
}  // namespace DETAILS

void PlayTime(s32 hours, s32 time, s32 out[3]) {
    // Hours 1 and time 7152000 give 62 minutes and 5 seconds, which carry to 2:02:05. The seconds
    // are taken before the carry, since they need the uncarried minutes; what is left below a
    // second is dropped.
    s32 minutes = time / kMinute;
    const s32 seconds = (time - minutes * kMinute) / kSecond;
    if (minutes > 59) hours += minutes / 60, minutes %= 60;
    out[0] = hours, out[1] = minutes, out[2] = seconds;
}

// A null and an empty name are treated alike.
const char* RowName(const char* nickname) { return nickname && nickname[0] ? nickname : kDefaultName; }

void Init() {
    void* mem = gwork_alloc(sizeof(WORK), 16);
    // Zeroed first so that the plain fields, cur_list and details_shown among them, have known
    // values before anything is drawn.
    std::memset(mem, 0, sizeof(WORK));
    WORK* w = new (mem) WORK();
    mpMenu_RankingList_Work = w;
    w->task.Create(8);
    // The five slots are those of the kSlot constants; render relies on the three arrow slots
    // lying next to each other.
    w->list.SSA_alloc(5);
    SSALoadSet2(&w->list, kSlotIn, kListSet);
    SSALoadSub(&w->list, kSlotOut, kFileListOut);
    SSALoadSub(&w->list, kSlotArrows, kFileArrows);
    SSALoadSub(&w->list, kSlotArrowL, kFileArrowL);
    SSALoadSub(&w->list, kSlotArrowR, kFileArrowR);
    w->list_layout = LOLoad(kListLayout, &w->list_rows);
    w->details.SSA_alloc(3);
    SSALoadSet2(&w->details, 0, kDetailsSet);
    SSALoadSub(&w->details, 1, kFileDetailsLoop);
    SSALoadSub(&w->details, 2, kFileDetailsOut);
    w->details_layout = LOLoad(kDetailsLayout, &w->details_rows);
    w->list_x = w->details_x = kPanelStart;
    w->rows = wifi::RANKING_ROWS;
    // The first opening shows the rows near the player. Task_Main does not reset this, so a later
    // opening in the same WORK keeps the list used last.
    w->cur_list = 1;
}

void Exec() {
    WORK* w = W();
    if (w == nullptr) return;
    w->list.Exec(32, 0);
    // The details animations stand still unless shown, so Task_In_Details must set details_shown
    // for its slide to end.
    if (w->details_shown) w->details.Exec(32, 0);
}

void Draw() {
    WORK* w = W();
    if (w == nullptr) return;
    // Comes before the list's Draw because render also sets the offsets of the arrow animations.
    render();
    w->list.Draw();
    if (w->details_shown) w->details.Draw();
}

void Term() {
    WORK* w = W();
    if (w == nullptr) return;
    MEMFree(w->task.entries);
    w->task.entries = nullptr;
    w->~WORK();
    mpMenu_RankingList_Work = nullptr;
}

void Task_Confirm(int phase, void* work) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        // MWF_RANKING_USE is cleared along with the usual result bits, since this step sets it on
        // failure.
        m->flag &= ~(MWF_NEXT | MWF_BACK | MWF_RANKING_USE);
        m->screen = MWS_RANKINGLIST;
        w->list_x = w->details_x = kPanelStart;
        // The first argument starts the request; with false, the same function is polled each
        // frame for the answer.
        wifi_func_ranking(true, true);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Read as a signed byte: 0 is success, a negative value is failure, and above 0 this step
    // stays and asks again.
    const s8 r = s8(wifi_func_ranking(false, true));
    if (r == 0) {
        // Pops first and pushes after, so Task_Main takes this step's place on the menu's stack
        // instead of being popped at once.
        pop(work);
        menus()->Push(Task_Main, menus());
    } else if (r < 0) {
        pop(work);
        m->flag |= MWF_RANKING_USE;
    }
}

void Task_Main(int phase, void* work) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        w->task.Clear();
        // Runs in reverse of the pushes: the cursor is placed, the panel slides in, the help bar
        // appears, input is handled, the panel slides out.
        w->task.Push(Task_Out, &w->task);
        w->task.Push(Task_Loop, &w->task);
        w->task.Push(Task_ShowHelpBar, &w->task);
        w->task.Push(Task_In, &w->task);
        w->task.Push(Task_SetCsr, &w->task);
        // Copied here and not in Init, so the copy is made after Task_Confirm has seen the refresh
        // succeed. The screen then works from this copy.
        w->svdt = SavedataSys()->online;
        const wifi::USER_SVDT_RANKING* rk = part(w);
        // Without any play time the rank is forced to 0, which makes unranked_list true even if
        // the save holds a number.
        w->own_rank = played(rk->own) ? s32(rk->own_rank) : 0;
        w->list_x = w->details_x = kPanelStart;
        w->details_shown = 0;
        // Needs the copy above, because it counts the rows from the ranks in it.
        set_rows(w);
        w->cursor = w->top = w->list0_cursor = w->list0_top = 0;
        m->flag &= ~(MWF_NEXT | MWF_BACK);
        m->screen = MWS_RANKINGLIST;
    } else if (phase == TASK_PHASE_EXEC) {
        w->task.Update();
        if (w->task.IsEmpty()) pop(work);
    }
}

void Task_SetCsr(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    // Done in a step ahead of the slide-in, so the panel arrives with the cursor already on the
    // player's row.
    set_cursor_to_own();
    trace_list(W());
    pop(work);
}

void Task_ShowHelpBar(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    // A step of its own because it is used twice: after the slide-in and again after the details
    // close.
    HelpBar_Start(7466);
    pop(work);
}

void Task_In(int phase, void* work) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(M()->tex[45].page, 0, 0);
        w->list.PlaySsa(kSlotIn, kLayer, 0, 0, SSA_WIDE, &w->list_cb);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->list.SlotEnded(kSlotIn)) pop(work);
    } else if (phase == TASK_PHASE_END) {
        w->list.EndSsa(kSlotIn);
        // The looping arrows start once the panel has arrived; Task_Loop stops them when it ends.
        w->list.PlaySsa(kSlotArrows, kArrowLayer, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Out(int phase, void* work) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // User data is saved on the way out, whichever way the list was left.
        wifi_func_save_userdata();
        TitleBar_Hide(false);
        HelpBar_Hide();
        w->list.PlaySsa(kSlotOut, kLayer, 0, 0, SSA_WIDE, &w->list_cb);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->list.SlotEnded(kSlotOut)) pop(work);
    } else if (phase == TASK_PHASE_END) {
        w->list.EndSsa(kSlotOut);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void set_cursor_to_own() {
    WORK* w = W();
    // Leaves cursor and top alone for the top list and for a player without a rank.
    if (w->cur_list != 1 || w->own_rank < 1) return;
    const wifi::USER_SVDT_RANKING* rk = part(w);
    w->cursor = w->top = 0;
    // Moves the cursor down once for each row that does not match, so a match at row 5 takes five
    // moves and the scroll position follows as if the player had pressed Down.
    for (int i = 0; i < w->rows; i++) {
        const RANKING_DATA& r = rk->near[i];
        // Hours and time must agree as well as the rank, so another row with the same rank number
        // is passed over.
        if (s32(rk->near_rank[i]) == w->own_rank && s32(r.hours) == s32(rk->own.hours) && s32(r.time) == s32(rk->own.time))
            return;
        // Without a match the walk stops at the first refused move or after the last row, and the
        // cursor stays where it got to.
        if (!movCursorDown(w->cursor, w->top, false)) return;
    }
}

// Four rows show at a time.
bool movCursorUp(s8& cursor, s8& top, bool fresh) {
    // Works on the references it is given, not on the WORK's cursor, so a caller can try a move
    // before keeping it. fresh tells a new press from a held button.
    return MenuWiFi_ListCursorUp(cursor, top, W()->rows, 4, W()->top_max, fresh);
}
bool movCursorDown(s8& cursor, s8& top, bool fresh) {
    return MenuWiFi_ListCursorDown(cursor, top, W()->rows, 4, W()->top_max, fresh);
}

void Task_Loop(int phase, void* work) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    cTASK* t = static_cast<cTASK*>(work);
    // A resume comes after a step pushed from here has ended. Both cases clear the result bits and
    // restart the highlight at full strength.
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        if (phase == TASK_PHASE_RESUME) HelpBar_SetTextID(7466);
        m->flag &= ~(MWF_NEXT | MWF_BACK);
        w->angle = 90;
        return;
    }
    if (phase == TASK_PHASE_END) {
        w->list.EndSsa(kSlotArrows);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // The other help text is for lists with no row to open.
    const int help = unranked_list(w) || empty_list(w) ? 7467 : 7466;
    if (HelpBar_GetTextID() != help) HelpBar_SetTextID(help);
    u32 pressed, repeat;
    MenuWiFi_UserPad(&pressed, &repeat);
    bool moved = false, sideways = false;
    if (!unranked_list(w)) {
        // Moved as copies and written back only if the move succeeded.
        s8 cursor = w->cursor, top = w->top;
        // repeat drives the movement, so a held button keeps scrolling; pressed just marks the
        // first push.
        if (repeat & kPad_Up) moved = movCursorUp(cursor, top, (pressed & kPad_Up) != 0);
        else if (repeat & kPad_Down) moved = movCursorDown(cursor, top, (pressed & kPad_Down) != 0);
        if (moved) {
            w->cursor = cursor;
            w->top = top;
            SNDSeSysCLICK(-1);
            w->angle = 90;
        }
    }
    // At most one action per frame: a cursor move comes first, then a sideways press, a connecting
    // opponent, and last the Status, Cancel and OK buttons.
    if (!moved) {
        if (repeat & kPad_Left) {
            // Set even when there is no list on that side, so a press at the edge still counts as
            // input and holds the highlight for that frame.
            sideways = true;
            if (w->cur_list == 1) {
                t->Push(Task_ArrowL, t);
                SNDSeSysCLICK(-1);
                w->angle = 90;
            }
        } else if (repeat & kPad_Right) {
            sideways = true;
            if (w->cur_list == 0) {
                // The top list's position is remembered for Task_ArrowL. The near list needs no
                // such copy, as Task_ArrowR looks up the player's row again.
                w->list0_cursor = w->cursor;
                w->list0_top = w->top;
                t->Push(Task_ArrowR, t);
                SNDSeSysCLICK(-1);
                w->angle = 90;
            }
        } else if (m->flag & MWF_CONNECTED) {
            m->flag = (m->flag & ~MWF_NEXT) | MWF_BACK;
            t->Pop(false);
            return;
        } else if (IsButtonPushed_Status(0)) {
            t->Pop(false);
            m->flag |= MWF_NEXT;
            SNDSeSysOK(-1);
            return;
        } else if (IsButtonPushed_Cancel(0)) {
            m->flag = (m->flag & ~MWF_NEXT) | MWF_BACK;
            SNDSeSysCANCEL(-1);
            t->Pop(false);
            return;
        } else if (IsButtonPushed_OK(0) && !unranked_list(w) && !empty_list(w)) {
            // Pushed last-first: the details slide in, wait, slide out, then the help bar returns
            // and this loop resumes.
            t->Push(Task_ShowHelpBar, t);
            t->Push(Task_Out_Details, t);
            t->Push(Task_Loop_Details, t);
            t->Push(Task_In_Details, t);
            SNDSeSysOK(-1);
        }
    }
    // The pulse rests in frames with movement, so the angle of 90 set above is the starting point
    // of the next step.
    if (!moved && !sideways) highlight_step(w);
}

void Task_ArrowL(int phase, void* work) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The looping arrows make way for the one-shot animation and are started again in the end
        // phase.
        w->list.EndSsa(kSlotArrows);
        w->list.PlaySsa(kSlotArrowL, kArrowLayer, 0, 0, SSA_WIDE | SSA_KEEP, nullptr);
        w->cur_list = 0;
        // Must follow the change of cur_list, which decides whose ranks are counted.
        set_rows(w);
        // Returns to the row that was under the cursor when the player left this list.
        w->cursor = w->list0_cursor;
        w->top = w->list0_top;
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->list.SlotEnded(kSlotArrowL)) pop(work);
    } else if (phase == TASK_PHASE_END) {
        w->list.EndSsa(kSlotArrowL);
        w->list.PlaySsa(kSlotArrows, kArrowLayer, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
    }
}

void Task_ArrowR(int phase, void* work) {
    WORK* w = W();
    cTASK* t = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        w->list.EndSsa(kSlotArrows);
        w->list.PlaySsa(kSlotArrowR, kArrowLayer, 0, 0, SSA_WIDE | SSA_KEEP, nullptr);
        w->cur_list = 1;
        set_rows(w);
        // Comes after set_rows because the walk is limited by rows and top_max of the new list.
        set_cursor_to_own();
    } else if (phase == TASK_PHASE_EXEC) {
        if (!w->list.SlotEnded(kSlotArrowR)) return;
        t->Pop(false);
        // Pushed after the pop so that it outlives this step. It places the cursor again and lets
        // a traced run print the list just opened.
        t->Push(Task_SetCsr, t);
    } else if (phase == TASK_PHASE_END) {
        w->list.EndSsa(kSlotArrowR);
        w->list.PlaySsa(kSlotArrows, kArrowLayer, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
    }
}

void Task_In_Details(int phase, void* work) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        w->details.PlaySsa(0, kDetailsLayer, 0, 0, SSA_WIDE, &w->details_cb);
        w->details_x = kPanelStart;
        w->details_shown = 1;
        // highlight_step does not run while the loop is covered, so the row is fixed at full
        // strength instead of freezing at some half-faded level.
        w->level = 1.0f;
        // The two dim bits exclude each other: opening clears the one for fading out, closing the
        // one for fading in.
        m->flag = (m->flag & ~MWF_DIM_OUT) | MWF_DIM_IN;
        m->dim_level = 0;
        // Layer 3894 lies between the arrows at 3893 and the details at 3895, so the dimming has
        // the list on one side and the details on the other.
        m->dim_ot = kDimLayer;
        HelpBar_Hide();
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->details.SlotEnded(0)) pop(work);
    } else if (phase == TASK_PHASE_END) {
        w->details.EndSsa(0);
        // The loop uses the same callback as the slide, so the panel's place is still reported
        // while it rests.
        w->details.PlaySsa(1, kDetailsLayer, 0, 0, SSA_WIDE | SSA_LOOP, &w->details_cb);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Loop_Details(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(806);
    } else if (phase == TASK_PHASE_EXEC) {
        // An opponent closes just the details here. Task_Loop finds the same flag when it runs
        // again and then leaves the list.
        if (IsButtonPushed_Cancel(0) || (M()->flag & MWF_CONNECTED)) {
            SNDSeSysCANCEL(-1);
            pop(work);
        }
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Hide();
    }
}

void Task_Out_Details(int phase, void* work) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        w->details.EndSsa(1);
        w->details.PlaySsa(2, kDetailsLayer, 0, 0, SSA_WIDE, &w->details_cb);
        m->flag = (m->flag & ~MWF_DIM_IN) | MWF_DIM_OUT;
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->details.SlotEnded(2)) pop(work);
    } else if (phase == TASK_PHASE_END) {
        // Cleared after the slide, because Exec and Draw skip the details without it.
        w->details_shown = 0;
        w->details.EndSsa(2);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void render() {
    WORK* w = W();
    const STRUC_LAYOUT* anchor = list_entry(0);
    if (w == nullptr || M() == nullptr || anchor == nullptr) return;
    // The distance between the panel's animated place and entry 0; it is added to the absolute
    // layout places.
    const int ox = w->list_x - anchor->x, oy = w->list_y - anchor->y;
    char text[256], prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s%s", MESSGet(0, 22), MESSGet(0, 26));
    // tex_of lets an entry borrow the texture page of another one, as the scroll bar parts do with
    // entry 8. A missing entry draws nothing.
    auto sprite = [&](const STRUC_LAYOUT* e, int x, int y, f32 alpha, const STRUC_LAYOUT* tex_of) {
        if (e) MenuWiFi_DrawEntry(*e, page_of(tex_of ? tex_of : e), ox + x + e->x, oy + y + e->y, alpha, kLayer);
    };
    auto centred = [&](const char* t, const STRUC_LAYOUT* e, int x, int y, int size) {
        if (e) disp_zenRect_ot(t, UtilityKit::PartTextX(ox + x + e->x), oy + y + e->y, e->dw, size, kLayer);
    };
    const RANKING_DATA* rows = list_rows(w);
    const be<s32>* ranks = list_ranks(w);
    if (unranked_list(w) || empty_list(w)) {
        // Two lines for either case, placed at entries 53 and 54.
        const int lines[2] = {unranked_list(w) ? 7455 : 7459, unranked_list(w) ? 7456 : 7460};
        for (int k = 0; k < 2; k++) {
            std::snprintf(text, sizeof text, "%s%s", prefix, MESSGet(1, lines[k]));
            centred(text, list_entry(53 + k), 0, 0, 75);
        }
    } else {
        for (int k = 0; k < kShown; k++) {
            const int i = w->top + k;
            const STRUC_LAYOUT* a = list_entry(19 + k);
            // Skips places below the end of a short list: with 3 rows the fourth place stays
            // empty. The RANKING_ROWS test keeps the index within the arrays.
            if (a == nullptr || i < 0 || i >= w->rows || i >= wifi::RANKING_ROWS) continue;
            const RANKING_DATA& r = rows[i];
            const bool cur = k == w->cursor;
            auto range = [&](int from, int to, bool sprites_only, f32 alpha) {
                for (int n = from; n >= to; n--) {
                    const STRUC_LAYOUT* e = list_entry(n);
                    if (e == nullptr) continue;
                    // The low byte of f0 is the kind (1 text, 2 face, the rest sprites) and the
                    // high byte says which text: 513 is kind 1, text 2, the nickname. The cast
                    // through u16 keeps a negative value from shifting in sign bits.
                    const int kind = u16(s16(e->f0)) & 0xFF, which = u16(s16(e->f0)) >> 8;
                    if (kind == 1) {
                        if (sprites_only) continue;
                        if (which == 1) {
                            // A rank of 0 falls back to the place in the list, so row 2 shows 3.
                            const s32 rank = s32(ranks[i]) != 0 ? s32(ranks[i]) : i + 1;
                            MenuWiFi_ValueText(text, sizeof text, prefix, 7464, &rank, 1);
                            centred(text, e, a->x, a->y, 100);
                        } else if (which == 2) {
                            MenuWiFi_NameText(text, sizeof text, prefix, RowName(r.nickname), sizeof r.nickname);
                            centred(text, e, a->x, a->y, 75);
                        } else if (which == 3) {
                            const s32 score = r.score;
                            MenuWiFi_ValueText(text, sizeof text, prefix, 7465, &score, 1);
                            ZENSetOT(kLayer);
                            disp_zenRectR(text, UtilityKit::PartTextX(ox + a->x + e->x), oy + a->y + e->y, e->dw, 75);
                        }
                    } else if (kind == 2) {
                        if (!sprites_only) MenuWiFi_DrawFace(s16(r.face), ox + a->x + e->x, oy + a->y + e->y, 0, kLayer);
                    } else {
                        sprite(e, a->x, a->y, alpha, nullptr);
                    }
                }
            };
            if (cur) {
                // The cursor row is built from two sets: 23 to 33 with its texts and face and with
                // sprites that pulse, then the sprites of the ordinary set 34 to 44. sprites_only
                // keeps the texts and face from being drawn twice.
                range(33, 23, false, w->level);
                range(44, 34, true, 1.0f);
            } else {
                range(44, 34, false, 1.0f);
            }
        }
        const STRUC_LAYOUT* ka = list_entry(11);
        const STRUC_LAYOUT* kb = list_entry(12);
        if (ka && kb && w->rows > 0) {
            const int i = w->top + w->cursor;
            int y = ka->y;  // the first row's place, also for a list of one row
            // The mark moves evenly between entries 11 and 12: with those at y 100 and 300 and 5
            // rows, row 2 gives 100 + 200 / 4 x 2 = 200. The last row takes the end place
            // directly, so rounding cannot leave it short.
            if (i > 0 && i + 1 == w->rows) y = kb->y;
            else if (i > 0 && w->rows > 1) y = ka->y + int(f32(kb->y - ka->y) / f32(w->rows - 1) * f32(i));
            MenuWiFi_DrawEntry(*ka, page_of(list_entry(8)), ox + ka->x, oy + y, 1.0f, kLayer);
            for (int n = 8; n <= 10; n++) sprite(list_entry(n), 0, 0, 1.0f, list_entry(8));
        }
    }
    // Pairs of message number and layout entry.
    const int captions[3][2] = {{7454, 18}, {7452, 17}, {7453, 16}};
    for (const auto& c : captions) {
        std::snprintf(text, sizeof text, "%s%s", prefix, MESSGet(1, c[0]));
        centred(text, list_entry(c[1]), 0, 0, 75);
    }
    // the tabs: 45-47 the selected look
    const STRUC_LAYOUT* t0 = list_entry(15);
    const STRUC_LAYOUT* t1 = list_entry(14);
    const STRUC_LAYOUT* base = list_entry(51);
    auto tab = [&](const STRUC_LAYOUT* at, int bg, bool selected) {
        if (at == nullptr) return;
        if (const STRUC_LAYOUT* e = list_entry(bg))
            MenuWiFi_DrawEntry(*e, page_of(base), ox + at->x, oy + at->y, 1.0f, kLayer);
        // Three sprites for a tab, 45 to 47 when selected and 48 to 50 when not; e is the last
        // index, fixed when the loop starts.
        for (int n = selected ? 45 : 48, e = n + 2; n <= e; n++)
            if (const STRUC_LAYOUT* s = list_entry(n))
                MenuWiFi_DrawEntry(*s, page_of(base), ox + at->x + s->x, oy + at->y + s->y, 1.0f, kLayer);
    };
    tab(t0, 51, w->cur_list == 0);
    tab(t1, 52, w->cur_list != 0);
    for (int n = 7; n >= 0; n--) sprite(list_entry(n), 0, 0, 1.0f, nullptr);
    if (const STRUC_LAYOUT* e = list_entry(13))
        for (int s = kSlotArrows; s <= kSlotArrowR; s++) w->list.SSA_SetOffset(s, e->x, e->y);
    if (!w->details_shown) return;
    // the details of the row under the cursor
    const int i = w->top + w->cursor;
    // The details belong to a row, so a cursor outside the received rows draws none.
    if (i < 0 || i >= w->rows || i >= wifi::RANKING_ROWS) return;
    const RANKING_DATA& r = rows[i];
    // Places in the details layout are added straight to the panel's place; no anchor entry is
    // subtracted as in the list.
    const int dx = UtilityKit::PartTextX(w->details_x), dy = w->details_y;
    if (const STRUC_LAYOUT* e = details_entry(3)) {
        std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 32), MESSGet(1, 7457));
        disp_zen_ot(text, dx + e->x, dy + e->y, 100, kDetailsLayer);
    }
    if (const STRUC_LAYOUT* e = details_entry(1)) {
        const s32 games = r.games;
        MenuWiFi_ValueText(text, sizeof text, prefix, 7458, &games, 1);
        disp_zenRect_ot(text, dx + e->x, dy + e->y, e->dw, 75, kDetailsLayer);
    }
    if (const STRUC_LAYOUT* e = details_entry(2)) {
        s32 hms[3];
        // Turns the stored hours and time into the three numbers message 7463 is given.
        PlayTime(r.hours, r.time, hms);
        MenuWiFi_ValueText(text, sizeof text, prefix, 7463, hms, 3);
        disp_zenRect_ot(text, dx + e->x, dy + e->y, e->dw, 75, kDetailsLayer);
    }
}

}  // namespace WIFI_RANKINGLIST
