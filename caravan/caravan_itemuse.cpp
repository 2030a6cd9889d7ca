// Items used on players from the in-map menu: the roster panel's strip of owned items, the player
// chosen under the status window, the question, the raise of his parameter; the ending item leads
// to the staff roll.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"

namespace {

// The ten items split three ways: 18 to 24 raise a player's parameter, 25 leads to the ending, and
// 26 and 27 can be picked but are refused.
constexpr int kFirstItem = 18, kLastItem = 27, kEndingItem = 25;
// Kinds 0 to 5 index the status page's value and max arrays and convert to PARM. This kind has its
// own fields and window calls, so it is tested for before any such indexing.
constexpr int kTechnique = 6;
constexpr int kVisible = 6;
// Slots of the panel player and their orders.
constexpr int kPanelIn = 0, kPanelLoop = 1, kSelFrame = 6, kSelFlash = 7, kPanelBack = 8, kCursor = 9;
constexpr int kPanelOrder = 3862, kStripOrder = 3863, kBackOrder = 3865, kStatusOrder = 3867, kPopupLayer = 3869;
constexpr int kHelpItems = 2633, kHelpNone = 2624, kHelpPlayer = 2622, kHelpRefused = 2623;
constexpr int kUseTimer = 1920;
// The parameter each of items 18-24 raises.
constexpr s16 kItemKind[7] = {0, 5, 1, 3, 2, 4, kTechnique};
// The byte of each parameter's current value in the save's player record (the maximum follows it).
constexpr int kRecordAt[7] = {10, 14, 18, 16, 20, 12, 8};

Caravan_WORK* wk() { return gpCaravan_Work; }
SSA::TEAM::CSetCallback* panel() { return wk()->cb.pTeam; }
stStatusWindow* status() { return wk()->status_win; }
CSprAnim* player() { return wk()->spr[CARAVAN_SPR_TEAM]; }

int item_count() { return panel() != nullptr ? panel()->nListNum : 0; }
// The list index is the scroll offset plus the row within the strip. The result 0 means nothing is
// selected, yet 0 also passes item_record's range check, so callers test for an empty list first.
int selected_item() {
    const SSA::TEAM::CSetCallback* cb = panel();
    if (cb == nullptr || cb->nListNum == 0) return 0;
    const int i = std::clamp(cb->nListTop + cb->nSelect, 0, cb->nListNum - 1);
    return cb->nList[i];
}

// Records are 12 bytes apart, so item 20 starts at byte 240. Each begins with two big-endian
// 16-bit message numbers, the name at offset 0 and the description at offset 2.
const u8* item_record(int item) {
    const Caravan_WORK* w = wk();
    if (w->item_tbl == nullptr || item < 0 || item >= w->item_num) return nullptr;
    return static_cast<const u8*>(w->item_tbl) + 12 * item;
}
const char* item_name(int item) {
    const u8* r = item_record(item);
    return r != nullptr ? MESSGet(1, s16(get_be16(r))) : "";
}
void describe_item() {
    const u8* r = item_record(selected_item());
    InfoBar_setString(r != nullptr ? s16(get_be16(r + 2)) : 0, -1, -1);
}

// The status data of the page the window shows (null without one).
stStatusData* shown_page() {
    stStatusWindow* s = status();
    return s != nullptr && s->curPage >= 0 && s->curPage < s->pageCount ? &s->pages[s->curPage] : nullptr;
}
// Gives 0 for a missing list, a cursor out of range or an empty slot, so callers can treat any id
// not above 0 as nobody.
int cursor_player() {
    const PLAYER_DEF* list = PlyDefSideList(0);
    const int c = panel() != nullptr ? panel()->nCursor : 0;
    return list != nullptr && c >= 0 && c < SIDE_MEMBERS ? s32(list[c].ply_id) : 0;
}

// Both effects are dropped whatever the current kind is, so a preview left by another item cannot
// stay on the window.
void clear_effects() {
    if (stStatusWindow* s = status()) {
        s->setTpMaxUpdateInfo(-1);
        s->endParmEff();
    }
}

// Whether the cursor's player can still gain in the item's parameter; the window shows what the
// item would give. An empty slot gains nothing.
void usable_check() {
    Caravan_WORK* w = wk();
    stStatusWindow* s = status();
    const int c = panel() != nullptr ? panel()->nCursor : 0;
    // the cursor's page (the window turns to it a frame later)
    const stStatusData* d = s != nullptr && c >= 0 && c < s->pageCount ? &s->pages[c] : nullptr;
    // Cleared before any early return, so a missing page, an empty slot or a parameter already at
    // its limit all end up as a refusal.
    w->use_ok = 0;
    if (d == nullptr || cursor_player() <= 0) return;
    if (w->use_kind == kTechnique) {
        if (d->tpCap <= d->tp) return;
        w->use_ok = 1;
        // The preview stops at the cap, as the stored value will: with 90 now, an amount of 20 and
        // a cap of 100 it shows 100, not 110.
        s->setTpMaxUpdateInfo(std::min(d->tp + w->use_amount, d->tpCap));
        return;
    }
    const int k = w->use_kind;
    if (d->max[k] <= d->value[k]) return;
    w->use_ok = 1;
    s->startParmEff(stStatusData::PARM(k));
}

// Rebuilds the list but leaves the scroll offset and selection alone. After a count has dropped,
// the caller must bring them back into range, as the list's resume step does.
void fill_list() {
    if (SSA::TEAM::CSetCallback* cb = panel()) cb->nListNum = caravan_owned_items(cb->nList);
}

void ask_lines(cPopup* p, int first, const char* const* lines, int n) {
    for (int i = 0; i < n; i++) p->add_item(first + i, lines[i], 0);
}

}  // namespace

// ---- What the steps rest on ----

int caravan_owned_items(s32 list[10]) {
    // The list comes out in ascending item number, one entry per kind owned however many there
    // are. The bound of 10 matches both the array and the range 18 to 27.
    int n = 0;
    for (int item = kFirstItem; item <= kLastItem && n < 10; item++)
        if (Savedata_GetItemNum(item) > 0) list[n++] = item;
    return n;
}

// Moves the selection by one and returns whether it moved. The strip scrolls early to keep a
// neighbour in view: with 8 items, going down from top 0, row 4 gives top 1, row 4. Row 5 is
// reached once top is 2, the last offset.
bool caravan_item_list_move(int count, s32* top, s32* sel, u32 repeat, u32 pressed) {
    if (count < 2) return false;
    // With fewer items than rows the window shrinks to the count, so top stays 0 and the scrolling
    // branches are not taken.
    const int v = std::min(count, kVisible);
    const int at = *top + *sel;
    if (repeat & PAD_UP) {
        if (at == 0) {
            // Wrapping needs a fresh press; a held button stops at the first entry. With 8 items
            // the wrap lands on top 2, row 5, which is index 7.
            if (!(pressed & PAD_UP)) return false;
            *sel = v - 1;
            *top = count > v ? count - v : 0;
        } else if (*sel == 1 && *top > 0) {
            (*top)--;
        } else if (*sel >= 1) {
            (*sel)--;
        } else {
            (*top)--;
        }
        return true;
    }
    if (repeat & PAD_DOWN) {
        if (at >= count - 1) {
            // The same stop at the other end: holding down rests on the last item, and a new press
            // returns to the first.
            if (!(pressed & PAD_DOWN)) return false;
            *top = *sel = 0;
        } else if (*sel == v - 2 && *top < count - v) {
            (*top)++;
        } else if (*sel < v - 1) {
            (*sel)++;
        } else {
            (*top)++;
        }
        return true;
    }
    return false;
}

// Raises the value in the save and returns what was stored, or 0 for a missing record or an
// unknown kind. The byte after the value is its maximum: 250 plus 20 with a maximum of 255 stores
// 255. A negative amount counts as 0.
int caravan_raise_param(int player, int kind, int amount) {
    SAVEDATA_PLAYER* rec = Savedata_getPlayerData(player);
    if (rec == nullptr || kind < 0 || kind > kTechnique) return 0;
    u8* r = reinterpret_cast<u8*>(rec) + kRecordAt[kind];
    // capped before it is stored: a byte would wrap past 255
    r[0] = u8(std::min(int(r[0]) + std::max(amount, 0), int(r[1])));
    return r[0];
}

// ---- The steps ----

void Task_DispItemStart(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        caravan_panel_play(kPanelIn, kPanelOrder, 0x40, true);
        caravan_panel_play(kPanelBack, kBackOrder, 0x48, true);
        if (SSA::TEAM::CSetCallback* cb = panel()) {
            cb->nCursor = 0;
            cb->nMarked = -1;
            cb->bCursorSprite = 0;
            cb->bCaptainMark = 0;
            cb->nListTop = cb->nSelect = 0;
            // with 0x1 the status part places the window where the information panel has it
            cb->nDispFlag = 0xD;
        }
        // Must come before the item_count test below, which reads the length this call writes.
        fill_list();
        // The pages are registered before the window is turned to page 0, which matches the cursor
        // reset above.
        caravan_regist_pages(false);
        if (stStatusWindow* s = status()) {
            s->setPage(0, true);
            s->keepHelpBar = true;
            s->setArrowDraw(false);
            s->ot = kStatusOrder;
        }
        w->flag |= CARAVAN_FLAG_PANEL;
        if (item_count() > 0) {
            caravan_set_help(kHelpItems);
            describe_item();
        } else {
            caravan_set_help(kHelpNone);
        }
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    caravan_panel_step();
    // The list is not handed control until the opening animation is over; the looping one then
    // takes its place.
    if (caravan_panel_playing(kPanelIn)) return;
    w->task->Pop(false);
    caravan_panel_play(kPanelLoop, kPanelOrder, 0x48, true);
}

void Task_DispItem(int phase, void*) {
    Caravan_WORK* w = wk();
    SSA::TEAM::CSetCallback* cb = panel();
    // The code below uses cb without further checks, so without a panel the task removes itself on
    // its first frame.
    if (cb == nullptr) {
        if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
        return;
    }
    switch (phase) {
    case TASK_PHASE_START:
        // An empty list gets no selection frame, which is why the cancel branch ends the frame
        // only when there are items.
        if (item_count() > 0) caravan_panel_play(kSelFrame, kStripOrder, 0x48, false);
        break;
    case TASK_PHASE_RESUME: {
        // Steps above this one may have used up an item, so the list is read again and the
        // position fitted to it. With 7 items at top 1, row 5, losing one gives top 0, row 5.
        fill_list();
        const int n = cb->nListNum;
        while (cb->nListTop > 0 && cb->nListTop + kVisible > n) cb->nListTop--;
        // Covers a list shorter than the strip: with 3 items and row 2 selected, losing one moves
        // the selection to row 1.
        while (n > 0 && cb->nListTop + cb->nSelect > n - 1) {
            if (cb->nListTop > 0) cb->nListTop--;
            else cb->nSelect--;
        }
        if (n == 0) cb->nListTop = cb->nSelect = 0;
        if (n > 0) {
            // Undoes the pause that Task_DispItemDecide put on the frame while a player was being
            // chosen.
            if (player() != nullptr) player()->CancelPauseSsa(kSelFrame);
            caravan_set_help(kHelpItems);
            describe_item();
        } else {
            caravan_panel_end(kSelFrame);
            caravan_set_help(kHelpNone);
            InfoBar_setString(0, -1, -1);
        }
        break;
    }
    case TASK_PHASE_EXEC: {
        caravan_panel_step();
        const KLV_PAD* p = caravan_main_pad();
        // Pad and stick are merged, so either can move the selection, and both obey the
        // fresh-press rule for wrapping.
        const u32 repeat = p->repeat | p->stick_repeat, pressed = p->pressed | p->stick_pressed;
        // 1.
        if (caravan_item_list_move(cb->nListNum, &cb->nListTop, &cb->nSelect, repeat, pressed)) {
            SNDSeSysCLICK(-1);
            describe_item();
            return;
        }
        // 2.
        if (IsButtonPushed_OK(0) && cb->nListNum > 0) {
            const int item = selected_item();
            if (item == kEndingItem) {
                w->task->Push(Task_DispItemConfirmEndingUse, nullptr);
            } else if (item > kEndingItem) {
                w->task->Push(Task_DispItemSelectNotUse, nullptr);
            } else {
                // Kind and amount are kept in the work because the later steps, from the check to
                // the raise, read them there. Item 19, for example, gives kind 5.
                w->use_kind = kItemKind[item - kFirstItem];
                // One 4-byte parameter per item, starting with item 18: item 20 reads at 0x2284.
                w->use_amount = s16(caravan_param(0x227C + 4 * (item - kFirstItem)));
                // The last task pushed runs first: the flash, then the window coming in, then the
                // choice of a player. When all are gone, this list resumes.
                w->task->Push(Task_DispItemSelectPlayer, nullptr);
                w->task->Push(Task_DispItemStatusIn, nullptr);
                w->task->Push(Task_DispItemDecide, nullptr);
            }
            SNDSeSysOK(-1);
            return;
        }
        // 3.
        if (IsButtonPushed_Cancel(0)) {
            if (cb->nListNum > 0) caravan_panel_end(kSelFrame);
            // The list leaves the stack before its successors go on, so closing the panel leads on
            // to the menu and not back here.
            w->task->Pop(true);
            w->task->Push(Task_MenuIn, reinterpret_cast<void*>(1));
            w->task->Push(Task_DispItemEnd, nullptr);
            SNDSeSysCANCEL(-1);
        }
        break;
    }
    default: break;
    }
}

// Plays the flash in place of the frame, then brings the frame back paused, marking the chosen
// item while the player is picked. The list's resume step sets it moving again.
void Task_DispItemDecide(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        caravan_panel_play(kSelFlash, kStripOrder, 0x40, false);
        caravan_panel_end(kSelFrame);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    caravan_panel_step();
    if (caravan_panel_playing(kSelFlash)) return;
    wk()->task->Pop(false);
    caravan_panel_play(kSelFrame, kStripOrder, 0x48, false);
    if (player() != nullptr) player()->PauseSsa(kSelFrame, true);
}

void Task_DispItemStatusIn(int phase, void*) {
    stStatusWindow* s = status();
    if (phase == TASK_PHASE_START) {
        if (s != nullptr) {
            // The panel's cursor survives from one use to the next, so the window opens on the
            // player chosen last.
            s->setPage(panel() != nullptr ? panel()->nCursor : 0, true);
            s->showMark = true;
            if (stStatusData* d = shown_page()) d->resetCTranceSel();
            s->setWindowAnm(0, true);
        }
        // Stays set while the window is up; Task_DispItemStatusOut clears it once the window has
        // left.
        if (panel() != nullptr) panel()->nDispFlag |= 0x2;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    caravan_panel_step();
    if (s == nullptr || s->isWindowAnmEnd()) wk()->task->Pop(false);
}

void Task_DispItemSelectPlayer(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        caravan_panel_play(kCursor, kStripOrder, 0x48, true);
        // The end phase sets this bit again, so each way out of the choice restores it.
        if (panel() != nullptr) panel()->nDispFlag &= ~0x8;
        clear_effects();
        // Checked on entry as well as after each move, since the item may differ from the one last
        // tried on this player.
        usable_check();
        caravan_set_help(kHelpPlayer);
        break;
    case TASK_PHASE_EXEC: {
        caravan_panel_step();
        // A result of 1 means the cursor changed player. The buttons are read only on 0, so one
        // frame cannot both move and decide, and use_ok belongs to the player under the cursor.
        const int moved = team_cursor_ctrl(true, true);
        if (moved == 1) {
            usable_check();
        } else if (moved == 0 && IsButtonPushed_OK(0)) {
            if (w->use_ok) {
                w->task->Push(Task_DispItemConfirmUse, nullptr);
            } else {
                // The choice is replaced by a new copy of itself beneath the refusal. When the
                // message closes, the start phase runs afresh and restores cursor, help text and
                // preview.
                w->task->Pop(true);
                w->task->Push(Task_DispItemSelectPlayer, nullptr);
                w->task->Push(Task_DispItemSelectNotUse, nullptr);
                clear_effects();
            }
            SNDSeSysOK(-1);
        } else if (moved == 0 && IsButtonPushed_Cancel(0)) {
            w->task->Pop(true);
            w->task->Push(Task_DispItemStatusOut, nullptr);
            clear_effects();
            SNDSeSysCANCEL(-1);
        }
        break;
    }
    case TASK_PHASE_END:
        caravan_panel_end(kCursor);
        if (panel() != nullptr) panel()->nDispFlag |= 0x8;
        MenuCsrPointer_ResRollover(0);
        break;
    default: break;
    }
}

void Task_DispItemConfirmUse(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START: {
        const int id = cursor_player();
        const PLAYER_DEF* def = GetPlayerDefMaster(id);
        char who[128], what[256];
        // "「%s」に" in the game's text encoding
        std::snprintf(who, sizeof who, "\x81\x75%s\x81\x76\x82\xC9", def != nullptr ? NameTblGet(s32(def->name_no)) : "");
        // The message itself is the format string and the item name its one argument, so its text
        // may hold a single %s and no other conversion.
        std::snprintf(what, sizeof what, MESSGet(1, 167), item_name(selected_item()));
        const char* lines[3] = {who, what, MESSGet(1, 168)};
        cPopup* p = caravan_popup_new(5, kPopupLayer);
        p->set_fixed_width(256);
        ask_lines(p, 0, lines, 3);
        p->add_item(1, 2528, POPUP_CHOICE);
        p->add_item(2, 2529, POPUP_CHOICE);
        p->open(0, 0x40);
        if (panel() != nullptr) p->set_window_pos(panel()->nOriginX - 6, panel()->nOriginY - 50);
        break;
    }
    case TASK_PHASE_EXEC: {
        caravan_panel_step();
        // 0 means the question is still open and 1 is yes. Any other answer closes the popup and
        // goes back to choosing a player, with nothing spent.
        const int answer = caravan_question_answer();
        if (answer == 0) return;
        w->task->Pop(false);
        if (answer != 1) return;
        // The list is not refilled until it resumes, so the selection still points at the item
        // being used, even when this is the last one.
        const int item = selected_item();
        Savedata_SetItemNum(item, Savedata_GetItemNum(item) - 1);
        // the player's choice below goes too; the update runs before the window leaves
        w->task->Pop(true);
        w->task->Push(Task_DispItemStatusOut, nullptr);
        w->task->Push(Task_DispItemStatusUpdate, nullptr);
        clear_effects();
        break;
    }
    case TASK_PHASE_END: caravan_question_close(); break;
    default: break;
    }
}

void Task_DispItemStatusUpdate(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        // The save is changed first, and the window is then given the stored result, so what it
        // shows already respects the maximum.
        const int now = caravan_raise_param(cursor_player(), w->use_kind, w->use_amount);
        if (stStatusWindow* s = status()) {
            if (w->use_kind == kTechnique) s->updateTecniqueParm(now, now);
            else s->updateParm(stStatusData::PARM(w->use_kind), now);
        }
        w->ig.timer = kUseTimer;
        SNDSePlay(249, 128, 128);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    caravan_panel_step();
    // The technique display reports its own end. The other parameters wait on the timer, which
    // falls by the frame step and so does not count plain frames.
    if (w->use_kind == kTechnique) {
        if (status() == nullptr || status()->isEndUpdateTecniqueParm()) w->task->Pop(false);
        return;
    }
    w->ig.timer -= klvwk.frame_step;
    if (w->ig.timer <= 0) w->task->Pop(false);
}

void Task_DispItemStatusOut(int phase, void*) {
    stStatusWindow* s = status();
    if (phase == TASK_PHASE_START) {
        if (s != nullptr) s->setWindowAnm(2, true);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    caravan_panel_step();
    // Waits for the closing animation, and goes straight on when there is no window.
    if (s != nullptr && !s->isWindowAnmEnd()) return;
    // the strip below is uncovered and made again from the new counts
    if (panel() != nullptr) panel()->nDispFlag &= ~0x2;
    wk()->task->Pop(false);
}

// Serves two callers: the list, for items 26 and 27, and the player choice, when the parameter
// cannot rise. With a single choice, any answer closes it.
void Task_DispItemSelectNotUse(int phase, void*) {
    switch (phase) {
    case TASK_PHASE_START: {
        cPopup* p = caravan_popup_new(2, kPopupLayer);
        p->add_item(0, 395, 0);
        p->add_item(1, 65, POPUP_CHOICE);
        p->open(0, 0x10);
        caravan_set_help(kHelpRefused);
        SNDSePlay(89, 128, 128);
        break;
    }
    case TASK_PHASE_EXEC:
        caravan_panel_step();
        if (caravan_question_answer() != 0) wk()->task->Pop(false);
        break;
    case TASK_PHASE_END: caravan_question_close(); break;
    default: break;
    }
}

void Task_DispItemConfirmEndingUse(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START: {
        cPopup* p = caravan_popup_new(3, kPopupLayer);
        p->add_item(0, 396, 0);
        p->add_item(1, 2528, POPUP_CHOICE);
        p->add_item(2, 2529, POPUP_CHOICE);
        p->open(0, 0);
        break;
    }
    case TASK_PHASE_EXEC: {
        caravan_panel_step();
        const int answer = caravan_question_answer();
        if (answer == 0) return;
        w->task->Pop(false);
        if (answer != 1) return;
        // Pushed under the fade, so the handover to the ending starts only after the fade task is
        // gone. Unlike the parameter items, this branch does not lower the item's count.
        w->task->Push(Task_DispItemEndingUse, nullptr);
        w->task->Push(Task_FadeOut, w->task);
        // The same length as the two music fades below, so picture and sound go out together.
        app_wk.fadeout_frames = 60;
        SNDBgmFadeOut(0, 60);
        SNDBgmFadeOut(1, 60);
        break;
    }
    case TASK_PHASE_END: caravan_question_close(); break;
    default: break;
    }
}

void Task_DispItemEndingUse(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    Caravan_WORK* w = wk();
    // 1.
    w->task->Pop(false);
    match_setting.game_mode = 7;
    // 2.
    int x, y;
    caravan_player_cell(&x, &y);
    SV_CARAVAN& sv = caravan_sv();
    // Maps count from 1 and the save's arrays from 0. The direction and cell are stored per map,
    // with -1 as the direction when there is no player object.
    const int m = w->map - 1;
    sv.last_dir[m] = w->player != nullptr ? w->player->crv_dir : -1;
    sv.cell[m][0] = s8(x);
    sv.cell[m][1] = s8(y);
    // 3. the players first, the bench after them
    if (PLAYER_DEF* list = PlyDefSideList(0)) {
        int n = 0;
        // Two passes over the saved team: the first takes members without the bench flag, the
        // second those with it. Empty ids are skipped, and copying stops when the side list is
        // full.
        for (const bool bench : {false, true})
            for (const SV_TEAM_MEMBER& t : g_Savedata_Usr.team.member) {
                const s32 id = s32(t.player.get()), f = t.flags.get();
                if (id <= 0 || ((f & SV_MEMBER_BENCH) != 0) != bench || n >= SIDE_MEMBERS) continue;
                PLAYER_DEF& d = list[n++];
                const PLAYER_DEF* master = GetPlayerDefMaster(id);
                // Starts from the master entry, or a blank one if there is none; the save's number
                // and position then replace the master's. The flags are rebuilt whole, so none of
                // the master's survive.
                d = master != nullptr ? *master : PLAYER_DEF{};
                d.ply_id = id;
                d.number = s32(t.number.get());
                d.position = s32(t.position.get());
                d.flags = ((f & SV_MEMBER_KEY) ? u32(PLYDEF_KEYMAN) : 0u) | ((f & 0x8) ? u32(PLYDEF_SHOW_MARK) : 0u);
            }
        // A zero id ends a list that is not full; without it, entries from an earlier use could
        // follow the team.
        if (n < SIDE_MEMBERS) list[n].ply_id = 0;
    }
    // 4.
    MCHGSet(2, 8, 3);
}

void Task_DispItemEnd(int phase, void*) {
    // With no items the bar was not filled on entry, or was already cleared when the last item
    // went. The closing call below gets every phase, since it does the rest of the work.
    if (phase == TASK_PHASE_START && item_count() > 0) InfoBar_setString(0, -1, -1);
    caravan_panel_close(phase);
}
