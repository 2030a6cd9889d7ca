// The item sub-menu: the list of the side's items, the decide rules, the player choice on the member
// panel, the questions, the use with its effect on the plates and the stock and use-limit
// bookkeeping.
#include "menu/MenuSelectItem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "ui/UtilityKit.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"

// Item 10 alone is used on the whole team: decide_rule turns type 1 into a yes/no question, while
// type 0 goes on to choosing a player.
int MenuSelectItem_GetItemToType(int item) { return item == 10 ? 1 : 0; }

// Gives the bit that Task_StatusUpdate hands to the status window to light the item's mark. The
// bits don't rise with the item number (12 gives 0x80, 13 gives 0x08), so they can't be computed
// by a shift. Items without a mark give 0.
int MenuSelectItem_GetItemToStatusAtb(int item) {
    switch (item) {
    case 5: return 0x01;
    case 6: return 0x02;
    case 11: return 0x04;
    case 12: return 0x80;
    case 13: return 0x08;
    case 14: return 0x20;
    case 15: return 0x10;
    case 16: return 0x40;
    default: return 0;
    }
}

// Maps items 11 to 16 to the status page's parameter order, which differs from the item order:
// item 12 gives kParam[1] = 5 and item 15 gives kParam[4] = 2. The result -1 means the item raises
// no rank, and callers test for >= 0 before using it as an index.
int MenuSelectItem_GetItemToParam(int item) {
    static const int kParam[6] = {0, 5, 1, 3, 2, 4};
    return item >= 11 && item <= 16 ? kParam[item - 11] : -1;
}

// Expands %% and the first %s only. Other conversions, and a second %s, are copied as plain
// characters, so a message text with an unexpected conversion can't read an argument that was not
// passed. A null fmt or arg counts as empty.
void MenuSelectItem_FormatOne(char* out, int size, const char* fmt, const char* arg) {
    if (out == nullptr || size <= 0) return;
    int n = 0;
    bool used = false;
    // Characters past size - 1 are dropped rather than written, so n stays at most size - 1 and
    // the final terminator is inside the buffer.
    auto put = [&](char c) {
        if (n < size - 1) out[n++] = c;
    };
    for (const char* p = fmt != nullptr ? fmt : ""; *p != 0; p++) {
        if (p[0] == '%' && p[1] == '%') {
            put('%');
            p++;
        } else if (p[0] == '%' && p[1] == 's' && !used) {
            for (const char* a = arg != nullptr ? arg : ""; *a != 0; a++) put(*a);
            used = true;
            p++;
        } else {
            put(*p);
        }
    }
    out[n] = 0;
}

namespace {

// Shift-JIS lead bytes lie in two ranges. The bytes between them, 0xA0 to 0xDF, stand alone
// (half-width katakana), so they must not swallow the byte after them.
bool sjis_lead(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

// Splits a message at "#n" or a newline into a flat array of maxLines rows of lineSize bytes each.
// The result counts empty lines too: an empty text gives 1, "A#nB" gives 2, and a break at the
// very end adds an empty line. Text after the last row that fits is dropped.
int MenuSelectItem_SplitLines(const char* text, char* lines, int lineSize, int maxLines) {
    if (lines == nullptr || lineSize <= 0 || maxLines <= 0) return 0;
    int count = 0, len = 0;
    char* line = lines;
    line[0] = 0;
    const u8* p = reinterpret_cast<const u8*>(text != nullptr ? text : "");
    // Terminates the current line before testing for room, so when it returns false the last line
    // is already complete and count is still its index; that is why the callers return count + 1.
    auto next_line = [&]() -> bool {
        line[len] = 0;
        if (count + 1 >= maxLines) return false;
        count++;
        line = lines + count * lineSize;
        len = 0;
        line[0] = 0;
        return true;
    };
    while (*p != 0) {
        if (p[0] == '#' && p[1] == 'n') {
            if (!next_line()) return count + 1;
            p += 2;
            continue;
        }
        if (p[0] == '\n') {
            if (!next_line()) return count + 1;
            p++;
            continue;
        }
        // a lead byte without its second byte ends the text: half a character is never shown
        const int w = sjis_lead(p[0]) ? (p[1] != 0 ? 2 : 0) : 1;
        if (w == 0) break;
        // Copies whole characters only and keeps a byte for the terminator. Characters that don't
        // fit are skipped while the scan goes on, so the break after an overlong line is still
        // found.
        if (len + w <= lineSize - 1) {
            std::memcpy(line + len, p, size_t(w));
            len += w;
        }
        p += w;
    }
    line[len] = 0;
    return count + 1;
}

namespace MENU_SELECT_ITEM {
namespace {

// make_itemlist lists only the items whose definition has this place.
constexpr int kPlaceMatch = 1;
constexpr int kTeamItem = 10;
// Reasons for a refusal. decide_rule and player_rule return them in RULE.message, and
// Task_Announce shows them.
constexpr int kMsgNoUse = 169, kMsgTwice = 171, kMsgRank = 172;
constexpr int kMsgAskTeam = 165, kMsgNoPlayer = 166, kMsgAskPlayer1 = 167, kMsgAskPlayer2 = 168;
constexpr int kMsgEmpty = 170, kMsgNoDesc = 163;
constexpr int kMsgYes = 2528, kMsgNo = 2529, kMsgClose = 65;
constexpr int kHelpList = 805, kHelpEmpty = 806, kHelpPlayer = 767, kHelpStatus = 779;
// Input pause set by delay(). MainTask takes klvwk.frame_step off it per update, so at a step of
// 32 it would last five updates.
constexpr int kDelay = 160;
// End of the effect timer, which grows by twice klvwk.frame_step per update; at a step of 32 that
// makes 90 updates. Draw divides by the same value, so changing it stretches the fade along with
// the duration.
constexpr int kEffectEnd = 5760;
constexpr int kIconEffect = 27;  // the panel's icon set: the item effect over a plate
constexpr int kEffectPage = 43;

// The effect sprite over a plate, placed as the plates are (not shifted for the wide layout).
void draw_effect(const STRUC_LAYOUT* e, int px, int py, int alpha, int ot) {
    PRIM_SPR p{};
    // The caller's alpha replaces the top byte of the layout's colour, so the fade comes from Draw
    // and the tint from the layout.
    p.col = (u32(alpha) << 24) | (u32(e->col) & 0x00FFFFFFu);
    p.attr = SPR_SEMI2 | SPR_SUBPIXEL;
    p.tex = kEffectPage;
    p.layer = s16(ot);
    // Positions, sizes and texture coordinates are in sixteenths of a pixel, so 10 pixels become
    // 160. The layout fields are read as signed 16-bit values, which lets an offset from the plate
    // be negative.
    p.pos[0][0] = s16((px + s16(e->x)) * 16);
    p.pos[0][1] = s16((py + s16(e->y)) * 16);
    p.pos[1][0] = s16(s16(e->dw) * 16);
    p.pos[1][1] = s16(s16(e->dh) * 16);
    p.uv[0][0] = s16(s16(e->tu) * 16);
    p.uv[0][1] = s16(s16(e->tv) * 16);
    p.uv[1][0] = s16(s16(e->w) * 16);
    p.uv[1][1] = s16(s16(e->h) * 16);
    klvSetSprt(&p);
}
// The highest rank at which a parameter item is still accepted: player_rule refuses only above it,
// so 4 passes and 5 does not.
constexpr int kRankMax = 4;
constexpr int kLineGap = 40;
constexpr int kLayout = 30535;
// Entry numbers in the loaded layout. The list rows take consecutive entries from kLoRow, and the
// stock count's entry comes after them.
constexpr int kLoPanel = 0, kLoDesc = 1, kLoTrack = 2, kLoUses = 7, kLoIcon = 8, kLoRow = 33, kLoCount = 37;
constexpr int kThumbH = 24;
// the count digits at three quarters of the result screen's size
constexpr int kDigitSize = 75, kDigitStep = 17;
// Upper bound for an item's icon number; render_prim checks it before indexing iconCuts.
constexpr int kCutCount = 85;
// the popup and its mask above the list's rows and texts
constexpr int kPopupAbove = 8, kMaskAbove = 6;

MenuSelectItem_WORK* of(void* work) { return static_cast<MenuSelectItem_WORK*>(work); }

// A place of the list's layout (x, y, display width and height); the fallback without the layout.
struct Place {
    int x, y, w, h;
};
// Falls back as a whole, never field by field, when the layout is not loaded or has no entry n.
// The negative test has to come before the cast to u32.
Place place(const MenuSelectItem_WORK* w, int n, Place fallback) {
    if (w->layout == nullptr || n < 0 || u32(n) >= w->layoutRows) return fallback;
    const STRUC_LAYOUT& e = w->layout[n];
    return {s16(e.x), s16(e.y), s16(e.dw), s16(e.dh)};
}

// Where the wide form's popups stand: the host's place, else the fallback.
Place wide_popup(const MenuSelectItem_WORK* w) {
    // Both coordinates at 0 mean that no place was set; SetHostPlaces fills them in from the
    // layout.
    if (w->wideX == 0 && w->wideY == 0) return {w->popupX, w->popupY, w->popupW, 0};
    // a window moved into the left half stays inside the picture's left edge (layout units)
    const int edge = UtilityKit::LayoutFromScreenX(0) + 8;
    return {w->wideX < edge ? edge : w->wideX, w->wideY, w->popupW, 0};
}

// Finds the pad assigned to a user through app_wk.user_pad. It gives null for a user outside 0 to
// 3 or without a valid pad slot, and accept() then reads no directions.
const KLV_PAD* pad_of(int user) {
    if (user < 0 || user > 3) return nullptr;
    const int slot = app_wk.user_pad[user];
    return slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : nullptr;
}

// Turns a missing message into an empty string, so the result can go straight into a %s or a
// drawing call.
const char* text(int id) {
    const char* t = MESSGet(1, id);
    return t != nullptr ? t : "";
}

int list_name(int item) {
    const ITEM_DEF* d = MenuCmnTeamMember_ItemGetDef(item);
    return d != nullptr ? d->listName.get() : 0;
}

int ask_name(int item) {
    const ITEM_DEF* d = MenuCmnTeamMember_ItemGetDef(item);
    return d != nullptr ? d->name.get() : 0;
}

// Finds a player's place in the side's match record. Id 0 never matches, so an empty plate can't
// be taken for an empty slot of the record.
int match_slot(int side, int plyid) {
    for (int k = 0; k < MS_PLAYERS; k++)
        if (plyid != 0 && match_setting.team[side].player[k].ply_id == plyid) return k;
    return -1;
}

// Plates are numbered as on the member panel and slots as in match_setting, so the two are joined
// through the player id. Use this before indexing the match record with a plate; -1 means no plate
// or no such player.
int plate_slot(const MenuSelectItem_WORK* w, int plate) {
    return plate < 0 ? -1 : match_slot(w->side, MenuCmnTeamMember_GetIndexToPlyID(plate, w->side));
}

// An animation's busy outlasts a delay still counting from the step before.
bool sprites(const MenuSelectItem_WORK* w) { return w->menuSsa != nullptr; }

// The list's animation: 0 in, 1 at rest, 2 out.
void play_menu(MenuSelectItem_WORK* w, int slot) {
    if (!sprites(w)) return;
    // All three slots are ended first, so the in, rest and out animations don't play over one
    // another.
    for (int s = 0; s < 3; s++) w->menuSsa->EndSsa(s);
    // Only the rest animation loops. The callback passed here reports the moving parts, from which
    // the row heights and drawnSlid are taken.
    w->menuSsa->PlaySsa(slot, w->ot + 1, 0, 0, SSA_WIDE | (slot == 1 ? SSA_LOOP : SSA_KEEP), w->menuCb);
}

// Needs menuSsa: callers test sprites() first and otherwise move the list by counting drawnSlid.
bool menu_ended(const MenuSelectItem_WORK* w, int slot) { return w->menuSsa->SlotEnded(slot); }

// The highlight on a row (slot 0 held, 1 the decide flash); -1 hides it.
void play_hi(MenuSelectItem_WORK* w, int row, int slot) {
    // Without highlight sprites nothing is recorded and hiRow keeps its -1 from Init; render_prim
    // then marks the row with a plain rectangle.
    if (w->hiSsa == nullptr) return;
    w->hiSsa->EndSsa(0);
    w->hiSsa->EndSsa(1);
    w->hiRow = row;
    if (row < 0 || row >= ROWS) return;
    // The highlight is placed at the row position held at this moment, so it has to be played
    // again whenever the row changes.
    w->hiSsa->PlaySsa(slot, w->ot + 1, w->rowPos[row][0], w->rowPos[row][1], SSA_WIDE | (slot == 0 ? SSA_LOOP : SSA_KEEP), nullptr);
}

// Shuts input with no time limit: MainTask counts down only while F_DELAY is set as well, so a
// later delay() is needed to open the list again.
void busy(MenuSelectItem_WORK* w) { w->flags = (w->flags | F_BUSY) & ~F_DELAY; }
void delay(MenuSelectItem_WORK* w) {
    w->inputDelay = kDelay;
    w->flags |= F_BUSY | F_DELAY;
}

// Refreshes the description text and icon for the pointed item. render_prim draws these stored
// values, so call it after any change of top, row or the item list. Without a pointed item the
// text is empty and the icon is -1.
void set_desc(MenuSelectItem_WORK* w) {
    const int i = w->index();
    if (i < 0 || i >= w->itemCount) {
        w->desc[0] = 0;
        w->iconIndex = -1;
        return;
    }
    const ITEM_DEF* d = MenuCmnTeamMember_ItemGetDef(w->items[i].item);
    // A missing definition or a description id that is not positive shows the kMsgNoDesc text
    // instead.
    const int id = d != nullptr && d->description.get() > 0 ? d->description.get() : kMsgNoDesc;
    std::snprintf(w->desc, sizeof w->desc, "%s#Q11#=%s", MESSGet(0, 18) != nullptr ? MESSGet(0, 18) : "", text(id));
    w->iconIndex = d != nullptr ? d->icon : -1;
}

// ---- Popups ----

void popup_new(MenuSelectItem_WORK* w, int count) {
    // The object is rebuilt in popupObj for each question, so there is one popup per menu at a
    // time and its object needs no heap memory.
    w->popup = new (&w->popupObj) cPopup();
    int ot = w->ot + kPopupAbove;
    // a question about the player the item status window shows is asked over that window
    const MenuCmnTeamMember_WORK* panel = gpMenuCmnTeamMember_Work;
    if ((w->flags & F_STATUS) && panel != nullptr && (w->side == 0 || w->side == 1) &&
        panel->statusWindow[w->side] != nullptr && panel->statusWindow[w->side]->ot + 4 > ot)
        ot = panel->statusWindow[w->side]->ot + 4;
    // count is the number of entries the caller will add and has to cover them all: Task_Announce
    // asks for 10, for up to 8 lines and the close choice.
    w->popup->alloc_mem(w->popupMem, count, ot);
}

// Entries have to be added and the window placed before this call. It pushes a help text that
// popup_close takes off again, so the two must stay paired.
void popup_open(MenuSelectItem_WORK* w, u16 extra) {
    w->popup->open(0, u16(w->popupOpenFlags | extra));
    w->flags |= F_POPUP | F_MASK;
    HelpBar_Push(w->popup->get_selectnum_to_helpid());
}

void popup_close(MenuSelectItem_WORK* w) {
    // The flag test makes a second close do nothing, which keeps the help bar's pushes and pops
    // balanced.
    if (!(w->flags & F_POPUP)) return;
    w->flags &= ~(F_POPUP | F_MASK);
    HelpBar_Pop();
}

// The popup's answer this frame: 0 none yet, else the chosen id (-1 cancelled). A program change
// closes it at once.
int popup_answer(MenuSelectItem_WORK* w) {
    if (app_wk.flag & 0x80000000u) return -1;
    // While paused the popup is not run at all, so it can't take an answer from buttons pressed
    // then.
    if (w->flags & F_PAUSED) return 0;
    const int r = w->popup->exec(w->user);
    if (r == 0) return 0;
    // Gives the id the choice was added with, so the tasks compare against those ids (2 for yes)
    // rather than a line position.
    return r > 0 ? w->popup->nDecideId : -1;
}

void draw_line_owner(cPopup* p, int x, int y, int size, int layer, void* user) {
    (void)p;
    // The text is read through its pointer each time the line is drawn, so it has to live as long
    // as the popup. That is why callers pass g_lines or w->line and not a local buffer.
    disp_zen_ot(static_cast<const char*>(user), x, y, size, layer);
}

void Task_Announce(int phase, void* work);
void Task_AskUseTeam(int phase, void* work);
void Task_AskUsePlayer(int phase, void* work);
void Task_UseItem(int phase, void* work);
void Task_UseItemPerform(int phase, void* work);
void Task_StatusUpdate(int phase, void* work);
void Task_AskUsePlayerFinish(int phase, void* work);
void Task_Out(int phase, void* work);
void Task_Decide(int phase, void* work);
void Task_StartSetDisable(int phase, void* work);
void Task_DisappearMenu(int phase, void* work);
void Task_AppearMenu(int phase, void* work);
void Task_DisableCTrance(int phase, void* work);
void Task_EnableCTrance(int phase, void* work);
void Task_SelectPlayer(int phase, void* work);
void Task_ItemStatusShow(int phase, void* work);
void Task_StatusStart(int phase, void* work);
void Task_StatusFinish(int phase, void* work);
void Task_RefusedStatusClose(int phase, void* work);
void Task_StatusAfterUse(int phase, void* work);

// Pushes a run of steps given in running order.
void run(MenuSelectItem_WORK* w, std::initializer_list<TASK_STEP> steps) {
    // The task works as a stack whose top step runs, so the steps are pushed from last to first:
    // {A, B, C} pushes C, B, A, and A runs first.
    const TASK_STEP* s = steps.end();
    while (s != steps.begin()) w->task->Push(*--s, w);
}

void announce(MenuSelectItem_WORK* w, int message) {
    // Stored in the work because Task_Announce starts later, after the input lock and the decide
    // flash.
    w->announceId = message;
    run(w, {Task_StartSetDisable, Task_Decide, Task_Announce});
}

// Kept outside the function because the popup goes on drawing these lines after the start phase
// has returned.
char g_lines[8][128];

// Shows one message until it is closed. The wide form splits the text itself and adds one
// owner-drawn line for each part; the narrow form gives the popup the message id. Closing and
// cancelling end it alike.
void Task_Announce(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START:
        popup_new(w, 10);
        if (w->flags & F_WIDE) {
            const int n = MenuSelectItem_SplitLines(text(w->announceId), g_lines[0], 128, 8);
            for (int i = 0; i < n; i++) {
                // more than one line takes the smaller size
                if (n > 1 && std::strncmp(g_lines[i], "#Y24#=", 6) != 0) {
                    // the size code goes in front; a line too long for both loses its end
                    const size_t len = strnlen(g_lines[i], sizeof g_lines[i] - 7);
                    // memmove is needed because the regions overlap. len is at most 121, so with
                    // the 6 bytes of the size code the text ends by byte 127, where the terminator
                    // still fits.
                    std::memmove(g_lines[i] + 6, g_lines[i], len);
                    std::memcpy(g_lines[i], "#Y24#=", 6);
                    g_lines[i][6 + len] = 0;
                }
                w->popup->add_item_ownerdraw(0, w->popupW, 1, POPUP_OWNERDRAW, draw_line_owner, g_lines[i]);
            }
            (void)kLineGap;
            const Place at = wide_popup(w);
            w->popup->set_window_pos(at.x, at.y + 52);
        } else {
            w->popup->add_item(0, w->announceId, 0);
        }
        w->popup->add_item(1, kMsgClose, POPUP_CHOICE);
        popup_open(w, 0);
        SNDSeSysWindowOpen();
        break;
    case TASK_PHASE_EXEC:
        if (popup_answer(w) != 0) w->task->Pop(false);
        break;
    case TASK_PHASE_END: popup_close(w); break;
    default: break;
    }
}

// Asks before the team item is used. Only answer 2 (yes) records the use and starts the effect; no
// and cancel just drop back to the list. The stock is untouched until Task_UseItemPerform ends.
void Task_AskUseTeam(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START: {
        popup_new(w, 4);
        const char* style = MESSGet(0, 20) != nullptr ? MESSGet(0, 20) : "";
        // the item's name in Shift-JIS corner brackets
        std::snprintf(w->line, sizeof w->line, "%s#P11#=\x81\x75%s\x81\x76#C", style, text(ask_name(w->chosenItem)));
        u16 extra = 0;
        if (w->flags & F_WIDE) {
            w->popup->add_item_ownerdraw(0, w->popupW, 1, POPUP_OWNERDRAW, draw_line_owner, w->line);
            const Place at = wide_popup(w);
            w->popup->set_window_pos(at.x + (w->side == 1 ? 8 : -8), at.y);
            extra = POPUP_NO_MASK;
        } else {
            w->popup->add_item(0, w->line, 0);
        }
        w->popup->add_item(0, kMsgAskTeam, 0);
        w->popup->add_item(2, kMsgYes, POPUP_CHOICE);
        w->popup->add_item(3, kMsgNo, POPUP_CHOICE);
        popup_open(w, extra);
        break;
    }
    case TASK_PHASE_EXEC: {
        const int r = popup_answer(w);
        if (r == 0) break;
        // The question leaves the stack before the next steps are pushed, so they take its place
        // above Task_Loop, which resumes when they are done.
        w->task->Pop(true);
        if (r == 2) {
            MatchSetting_EntryUseItem(w->side, 0, w->chosenItem);
            // targets holds plate numbers, not match slots; Draw puts the effect sprite over each
            // of them, here all 11.
            w->targetCount = 11;
            for (int i = 0; i < 11; i++) w->targets[i] = i;
            // In the wide form the list slides out before the effect plays over the plates and
            // comes back afterwards.
            if (w->flags & F_WIDE) run(w, {Task_DisappearMenu, Task_UseItemPerform, Task_AppearMenu});
            else run(w, {Task_UseItemPerform});
        }
        break;
    }
    case TASK_PHASE_END: popup_close(w); break;
    default: break;
    }
}

// The item status window slides out before the step that forgets it.
void item_status_close(MenuSelectItem_WORK* w) {
    if ((w->flags & F_WIDE) || !(w->flags & F_STATUS)) return;
    // Pushed first so that steps which the closing call puts on the same task run above it;
    // F_STATUS is cleared only after them.
    w->task->Push(Task_AskUsePlayerFinish, w);
    MenuCmnTeamMember_StatusWindow_Item_Close(w->side, w->task);
}

void close_status(MenuSelectItem_WORK* w) {
    // Undoes the hiding of the plates' item marks that player_decided does before the question.
    MenuCmnTeamMember_SetDispItemEff(true);
    item_status_close(w);
}

// Every rank letter of the window shown, the one under a rank-up effect included.
void show_ranks(int side) {
    MenuCmnTeamMember_StatusWindow_EndRankUpEff(side);
    for (int p = 0; p < 6; p++) MenuCmnTeamMember_StatusWindow_SetNoDrawRank(side, p, false);
}

// The last question before an item goes to one player. Yes leads to Task_UseItem; no or cancel
// restores the plate marks, closes the narrow form's window and falls back to Task_SelectPlayer,
// still on the stack below.
void Task_AskUsePlayer(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START: {
        popup_new(w, 5);
        const int plyid = MenuCmnTeamMember_GetIndexToPlyID(w->targetPlate, w->side);
        const PLAYER_DEF* d = plyid > 0 ? GetPLYIDToPlayerEntryTeam(plyid, w->side) : nullptr;
        // The bytes are Shift-JIS: the name in corner brackets, followed by the particle "ni". A
        // plate without a known player shows the kMsgNoPlayer text instead.
        if (d != nullptr) MenuSelectItem_FormatOne(w->line, sizeof w->line, "\x81\x75%s\x81\x76\x82\xC9", NameTblGet(d->name_no));
        else std::snprintf(w->line, sizeof w->line, "%s", text(kMsgNoPlayer));
        w->popup->add_item_ownerdraw(0, w->popupW > 0 ? w->popupW : 320, 1, POPUP_OWNERDRAW, draw_line_owner, w->line);
        // text 167 names the item: its one conversion, the item's name
        static char s_ask[256];
        MenuSelectItem_FormatOne(s_ask, sizeof s_ask, text(kMsgAskPlayer1), text(ask_name(w->chosenItem)));
        w->popup->add_item(0, s_ask, 0);
        w->popup->add_item(0, kMsgAskPlayer2, 0);
        w->popup->add_item(2, kMsgYes, POPUP_CHOICE);
        w->popup->add_item(3, kMsgNo, POPUP_CHOICE);
        if (w->popupX > 0) w->popup->set_window_pos(w->popupX, w->popupY);
        popup_open(w, POPUP_NO_MASK);
        // The pointer rests during the question; the resume phase of Task_SelectPlayer switches it
        // on again.
        MenuCsrPointer_Disable(w->user);
        break;
    }
    case TASK_PHASE_EXEC: {
        const int r = popup_answer(w);
        if (r == 0) break;
        w->task->Pop(true);
        if (r == 2) run(w, {Task_UseItem});
        else close_status(w);
        break;
    }
    case TASK_PHASE_END:
        popup_close(w);
        // Takes back the single lit rank letter that Task_ItemStatusShow started for this
        // question.
        if (!(w->flags & F_WIDE)) show_ranks(w->side);
        break;
    default: break;
    }
}

// ---- Steps ----

void Task_Start(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->titleTex > 0) TitleBar_Start(w->titleTex, 0, 0);
        // 852 puts the list beyond the right edge, where render_prim draws nothing, so it doesn't
        // flash up before its entry.
        w->drawnSlid = 852;
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void Task_MenuIn(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        // The first item's description is prepared while row is briefly 0. Then row goes to -1, so
        // no row is marked during the slide; Task_Loop sets the cursor.
        w->top = 0;
        w->row = 0;
        set_desc(w);
        w->row = -1;
    }
    if (phase == TASK_PHASE_START) play_menu(w, 0);
    if (phase == TASK_PHASE_EXEC) {
        if (sprites(w)) {
            if (menu_ended(w, 0)) w->task->Pop(false);
            return;
        }
        // The plain list moves 64 pixels per update: from 852 it stands at 20 after 13 updates,
        // and the 14th sets it to exactly 0.
        w->drawnSlid = w->drawnSlid > 64 ? w->drawnSlid - 64 : 0;
        if (w->drawnSlid == 0) w->task->Pop(false);
    }
    if (phase == TASK_PHASE_END) play_menu(w, 1);
}

void Task_HelpBarIn(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) HelpBar_Start(w->itemCount > 0 ? kHelpList : kHelpEmpty);
    // Waits until the bar has finished coming in. A bar that is not displayed counts as done,
    // otherwise the menu would wait here forever.
    if (phase == TASK_PHASE_EXEC && (!HelpBar_IsDisp() || HelpBar_IsDispLoop())) w->task->Pop(false);
}

// Carries out what decide_rule says about the pointed item. Except for DO_BAD, which only sounds,
// it pushes steps above Task_Loop, and the loop resumes once they are gone.
void decide(MenuSelectItem_WORK* w) {
    const int i = w->index();
    if (i < 0 || i >= w->itemCount) return;
    const RULE r = decide_rule(w->side, w->items[i].item, w->items[i].stock);
    switch (r.action) {
    case DO_BAD: SNDSeSysBAD(-1); break;
    case DO_MESSAGE: announce(w, r.message); break;
    case DO_ASK_TEAM: run(w, {Task_StartSetDisable, Task_Decide, Task_AskUseTeam}); break;
    case DO_SELECT_PLAYER:
        SNDSeSysOK(-1);
        // The wide form moves the list away before the player choice; Task_SelectPlayer brings it
        // back on cancel. The CTrance steps enclose the choice, so the switch is allowed again
        // however the choice ends.
        if (w->flags & F_WIDE)
            run(w, {Task_StartSetDisable, Task_Decide, Task_DisappearMenu, Task_DisableCTrance, Task_SelectPlayer, Task_EnableCTrance});
        else run(w, {Task_StartSetDisable, Task_Decide, Task_DisableCTrance, Task_SelectPlayer, Task_EnableCTrance});
        break;
    default: break;
    }
}

// The resting step of the menu, which stays on the stack under the questions. Start sets the
// cursor once; resume runs when the steps above are gone and only restores the help text and
// pointer state, so the cursor keeps its place.
void Task_Loop(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->top = 0;
        w->row = w->itemCount > 0 ? 0 : -1;
        w->lastIndex = -1;
        set_desc(w);
        delay(w);
        w->flags |= F_LOOP;
        play_hi(w, w->row, 0);
    }
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        if (w->itemCount == 0) HelpBar_SetTextID(kHelpEmpty);
        MenuCsrPointer_ResRollover(w->user);
        MenuCsrPointer_DisableSide(w->side);
    }
    if (phase == TASK_PHASE_END) w->flags &= ~F_LOOP;
    // Input is read only while not busy, so presses made during an animation or the delay after it
    // don't decide anything.
    if (phase != TASK_PHASE_EXEC || (w->flags & F_BUSY)) return;
    const int r = w->accept();
    if (r < 0) {
        // The loop is replaced by Task_Out, leaving nothing beneath it. When the exit animation
        // ends the stack is empty, which MainTask takes as the end of the menu.
        w->task->Pop(false);
        w->task->Push(Task_Out, w);
        w->flags |= F_CANCELLED;
        SNDSeSysCANCEL(-1);
    } else if (r == 1) {
        decide(w);
    }
}

// Shuts input at the start of a run of steps and arms the countdown at its own end; steps with
// longer animations call busy() again to stop that countdown.
void Task_StartSetDisable(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) busy(w);
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
    if (phase == TASK_PHASE_END) delay(w);
}

// The row's decide flash: a few frames.
void Task_Decide(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->effectTimer = 0;
        play_hi(w, w->row, 1);
    }
    if (phase == TASK_PHASE_EXEC) {
        w->effectTimer += 1;
        // With sprites the step lasts as long as the flash animation; the plain list counts 12
        // updates. A running effectTimer also makes render_prim paint the row white while the menu
        // is busy.
        const bool ended = w->hiSsa != nullptr ? w->hiSsa->SlotEnded(1) : w->effectTimer >= 12;
        if (ended) w->task->Pop(false);
    }
    if (phase == TASK_PHASE_END) {
        w->effectTimer = 0;
        if (!(w->flags & F_WIDE)) play_hi(w, w->row, 0);
        delay(w);
    }
}

void Task_DisappearMenu(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        busy(w);
        // Stays set until Task_AppearMenu ends, marking the list as out for the whole time between
        // the two steps.
        w->flags |= F_SLID_OUT;
        play_hi(w, -1, 0);
        play_menu(w, 2);
    }
    if (phase == TASK_PHASE_EXEC) {
        if (sprites(w)) {
            if (menu_ended(w, 2)) {
                // Until now drawnSlid came from the animation callback. Forcing it to 852 makes
                // sure the panel and texts drawn by render_prim are fully out as well.
                w->drawnSlid = 852;
                w->task->Pop(false);
            }
            return;
        }
        w->drawnSlid = w->drawnSlid + 64 < 852 ? w->drawnSlid + 64 : 852;
        if (w->drawnSlid >= 852) w->task->Pop(false);
    }
    if (phase == TASK_PHASE_END) delay(w);
}

void Task_AppearMenu(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        busy(w);
        play_menu(w, 0);
    }
    if (phase == TASK_PHASE_EXEC) {
        if (sprites(w)) {
            if (menu_ended(w, 0)) w->task->Pop(false);
            return;
        }
        w->drawnSlid = w->drawnSlid > 64 ? w->drawnSlid - 64 : 0;
        if (w->drawnSlid == 0) w->task->Pop(false);
    }
    if (phase == TASK_PHASE_END) {
        // The rest animation and highlight come back only when the list stands. The row is read
        // here because use_item may have moved it meanwhile, and an emptied list gets no
        // highlight.
        w->flags &= ~F_SLID_OUT;
        play_menu(w, 1);
        if (w->itemCount > 0) play_hi(w, w->row, 0);
        delay(w);
    }
}

// While a player is chosen for an item his status window must not switch to another form.
void Task_DisableCTrance(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    MenuCmnTeamMember_StatusWindow_DisableCTrance(of(work)->side, true);
    of(work)->task->Pop(false);
}
void Task_EnableCTrance(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    MenuCmnTeamMember_StatusWindow_DisableCTrance(of(work)->side, false);
    of(work)->task->Pop(false);
}

// The item status window on the target's page (narrow form), opened or turned to it.
void item_status_open(MenuSelectItem_WORK* w) {
    // A closed window is opened with page changes locked, an open one on another plate is turned
    // to the target, and one already on the target is left alone.
    if (!(w->flags & F_STATUS)) {
        MenuCmnTeamMember_StatusWindow_EnableChangePage(w->side, false);
        MenuCmnTeamMember_StatusWindow_Item_Open(w->user, w->side, w->targetPlate, true, w->task);
    } else if (MenuCmnTeamMember_StatusWindow_GetPage(w->side) != w->targetPlate) {
        MenuCmnTeamMember_StatusWindow_Open(w->side, w->targetPlate);
    }
    w->flags |= F_STATUS;
}

void Task_AskUsePlayerFinish(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_EXEC) {
        w->flags &= ~F_STATUS;
        w->task->Pop(false);
    }
}

void player_decided(MenuSelectItem_WORK* w) {
    // Decides what happens when OK is pressed on a plate. An empty plate gives slot -1, which
    // player_rule answers with DO_BAD.
    const RULE r = player_rule(w->side, w->chosenItem, plate_slot(w, w->targetPlate));
    if (r.action == DO_BAD) {
        SNDSeSysBAD(-1);
        return;
    }
    if (r.action == DO_MESSAGE) {
        w->announceId = r.message;
        // refused by what the player already has in effect: his page stays up beside the message
        const bool page = r.status != 0 && !(w->flags & F_WIDE);
        // Pushed in reverse: the window steps run first, then the message, then the closing of the
        // window.
        if (page) w->task->Push(Task_RefusedStatusClose, w);
        w->task->Push(Task_Announce, w);
        if (page) item_status_open(w);
        return;
    }
    // Also in reverse order: the window comes in, Task_ItemStatusShow lights the parameter, and
    // the question opens last, over a finished window.
    w->task->Push(Task_AskUsePlayer, w);
    if (!(w->flags & F_WIDE)) {
        w->task->Push(Task_ItemStatusShow, w);
        item_status_open(w);
    }
    MenuCmnTeamMember_SetDispItemEff(false);
    SNDSeSysOK(-1);
}

void Task_RefusedStatusClose(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase != TASK_PHASE_EXEC) return;
    // Pops itself first, so that the closing steps pushed next are not popped in its place.
    w->task->Pop(true);
    item_status_close(w);
}

// Lets the user point at a plate. It stays on the stack under the questions and the use, so
// several players can be given the same item in a row until the stock runs out or the user
// cancels. Start pushes the help text once and the end phase takes it off; resume only revives the
// pointer.
void Task_SelectPlayer(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        MenuCsrPointer_Show(w->user, true);
        MenuCsrPointer_Use(w->user, true);
        MenuCsrPointer_Recover(w->user);
        w->flags |= F_PANEL_CSR;
        if (phase == TASK_PHASE_START) HelpBar_Push(kHelpPlayer);
    }
    if (phase == TASK_PHASE_END) {
        w->flags &= ~(F_PANEL_CSR | 0x20000u);
        MenuCsrPointer_ResRollover(w->user);
        MenuCsrPointer_Disable(w->user);
        HelpBar_Pop();
    }
    if (phase != TASK_PHASE_EXEC) return;
    const int i = w->index();
    // True once the item is no longer under the cursor or its stock is gone, for example after the
    // last one was used and use_item rebuilt the list. The choice then ends by itself, without the
    // cancel sound.
    const bool gone = i < 0 || i >= w->itemCount || w->items[i].item != w->chosenItem || w->items[i].stock <= 0;
    if (IsButtonPushed_Cancel(w->user) || gone) {
        if (!gone) SNDSeSysCANCEL(-1);
        w->task->Pop(true);
        if (w->flags & F_WIDE) w->task->Push(Task_AppearMenu, w);
        else item_status_close(w);
        return;
    }
    int x = 0, y = 0;
    MenuCsrPointer_GetCsr(w->user, &x, &y);
    const int plate = MenuCmnTeamMember_GetCsrToPlayer(w->user, false);
    // With no plate under the pointer, OK and the status button do nothing and targetPlate keeps
    // its last value.
    if (plate < 0) return;
    w->targetPlate = plate;
    if (IsButtonPushed_OK(w->user)) {
        player_decided(w);
    } else if (IsButtonPushed_Status(w->user) && !(w->flags & F_STATUS)) {
        // Pushed first so that it runs last: Task_StatusStart prepares, the window's own steps
        // follow, and Task_StatusFinish restores the panel.
        w->task->Push(Task_StatusFinish, w);
        MenuCmnTeamMember_StatusWindow_TaskStartUp(w->user, w->side, plate, w->side == 1, nullptr, nullptr, w->task);
        w->task->Push(Task_StatusStart, w);
        SNDSeSysOK(-1);
    }
}

// The item status window is in: every rank letter shown, the item's parameter lit.
void Task_ItemStatusShow(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase != TASK_PHASE_EXEC) return;
    show_ranks(w->side);
    const int parm = MenuSelectItem_GetItemToParam(w->chosenItem);
    if (parm >= 0) MenuCmnTeamMember_StatusWindow_StartRankUpEff(w->side, parm);
    w->task->Pop(false);
}

// The full status window of a player, looked at while choosing one.
void Task_StatusStart(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        HelpBar_Push(kHelpStatus);
        // Takes the panel cursor away while the window is up, so Exec no longer passes the cursor
        // bit to the panel; Task_StatusFinish swaps the two flags back.
        w->flags = (w->flags | F_STATUS) & ~F_PANEL_CSR;
        MenuCsrPointer_DisableSide(w->side);
        MenuCmnTeamMember_WazaWindow_EditSetting(w->side, true);
        MenuCmnTeamMember_StatusWindow_EnableWaza(w->side, false);
        MenuCmnTeamMember_StatusWindow_EnableChangePage(w->side, false);
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void Task_StatusFinish(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        HelpBar_Pop();
        w->flags = (w->flags & ~F_STATUS) | F_PANEL_CSR;
        MenuCmnTeamMember_StatusWindow_EnableChangePage(w->side, true);
        MenuCsrPointer_Show(w->user, true);
        MenuCsrPointer_Use(w->user, true);
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

// Carries out a confirmed use on one player: it records the use and sets up the effect and gauge
// steps. Stock and use limit follow later, at the end of Task_UseItemPerform.
void Task_UseItem(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase != TASK_PHASE_EXEC) return;
    w->task->Pop(true);
    const int slot = plate_slot(w, w->targetPlate);
    if (slot < 0) return;  // the plate lost its player under the question
    MatchSetting_EntryUseItem(w->side, slot, w->chosenItem);
    w->targetCount = 1;
    w->targets[0] = w->targetPlate;
    const int k = w->chosenItem;
    // These items show their result on the status window. In the narrow form that window is still
    // open from the question, so the gauge runs before the effect; in the wide form the effect
    // plays first and the window comes in after it.
    if (k < 7 || (k >= 11 && k <= 16)) {
        if (w->flags & F_WIDE) run(w, {Task_UseItemPerform, Task_StatusAfterUse});
        else run(w, {Task_StatusUpdate, Task_UseItemPerform});
    } else {
        run(w, {Task_UseItemPerform});
    }
    MenuCmnTeamMember_SetDispItemEff(true);
}

// Wide form: after the effect the target's status window comes in as steps of its own, the
// gauge runs in it, and it stays until the user closes it.
void Task_StatusAfterUse(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase != TASK_PHASE_EXEC) return;
    w->task->Pop(true);
    // Sits below the window's steps, so F_STATUS is cleared only when the user has closed the
    // window.
    w->task->Push(Task_AskUsePlayerFinish, w);
    w->flags = (w->flags | F_STATUS) & ~F_PANEL_CSR;
    MenuCsrPointer_DisableSide(w->side);
    MenuCmnTeamMember_StatusWindow_TaskStartUp(w->user, w->side, w->targetPlate, w->side == 1, Task_StatusUpdate, w, w->task);
}

// The item's mark lights on the status window and its TP gain runs up the gauge; once the gauge
// stands, the gain goes onto the target's match record, up to its maximum.
void Task_StatusUpdate(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    const bool shown = (w->flags & F_STATUS) != 0;
    const int slot = plate_slot(w, w->targetPlate);
    if (phase == TASK_PHASE_START) {
        // Cleared first, so that a plate without a player adds nothing in the exec phase.
        w->tpGain = 0;
        if (slot < 0) return;
        ITEM_UPDATE_PARAM e;
        MatchSetting_UpdateParamToUseItem(w->side, slot, w->chosenItem, &e);
        w->tpGain = e.gp_recover;
        if (!shown) return;
        MenuCmnTeamMember_StatusWindow_UpdateParam(w->side, MenuSelectItem_GetItemToStatusAtb(w->chosenItem));
        if (w->tpGain > 0) MenuCmnTeamMember_StatusWindow_Eff_UpdateTP(w->side, w->tpGain);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Holds the step until the gauge has finished. Without a window there is nothing to wait for
    // and the gain is applied at once.
    if (shown && !MenuCmnTeamMember_StatusWindow_Eff_IsEndUpdateTP(w->side)) return;
    if (slot >= 0 && w->tpGain > 0) {
        MATCH_SETTING_PLAYER& r = match_setting.team[w->side].player[slot];
        const int max = r.param_base[0][0];
        const int tp = r.gp + w->tpGain;
        // Caps the gain at the maximum but never lowers a value already above it. With a maximum
        // of 100, 90 + 30 gives 100, while 110 stays 110.
        r.gp = s16(tp < max ? tp : max > r.gp ? max : r.gp);
        if (shown && MenuCmnTeamMember_StatusWindow_GetPage(w->side) >= 0)
            MenuCmnTeamMember_WazaWindow_UpdateTP(w->side, r.gp);
    }
    w->task->Pop(false);
}

// Plays the effect over the plates in targets and then does the bookkeeping. targetCount and
// targets have to be set before it starts.
void Task_UseItemPerform(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START:
        w->effectTimer = 0;
        busy(w);
        w->flags |= F_EFFECT;
        SNDSeItemEff();
        if (HelpBar_IsDisp()) HelpBar_Hide();
        break;
    case TASK_PHASE_EXEC:
        w->effectTimer += 2 * klvwk.frame_step;
        if (w->effectTimer >= kEffectEnd) {
            // Held at the end value so that the sine in Draw doesn't run past half a turn into
            // negative values.
            w->effectTimer = kEffectEnd;
            w->task->Pop(false);
        }
        break;
    case TASK_PHASE_END:
        w->flags &= ~F_EFFECT;
        // Stock and use limit go down here, after the effect, so the list shows the old count
        // until then.
        w->use_item();
        HelpBar_Show();
        delay(w);
        break;
    default: break;
    }
}

// The last step of the menu: title, help bar and list leave together. The help bar is hidden only
// with F_HELP, the same flag that made MainTask bring it in.
void Task_Out(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->titleTex > 0) TitleBar_Hide(false);
        if (w->flags & F_HELP) HelpBar_Hide();
        w->row = -1;
        busy(w);
        play_hi(w, -1, 0);
        play_menu(w, 2);
    }
    if (phase == TASK_PHASE_EXEC) {
        if (sprites(w)) {
            if (menu_ended(w, 2)) {
                w->drawnSlid = 852;
                w->task->Pop(false);
            }
            return;
        }
        w->drawnSlid = w->drawnSlid + 64 < 852 ? w->drawnSlid + 64 : 852;
        if (w->drawnSlid >= 852) w->task->Pop(false);
    }
    if (phase == TASK_PHASE_END) delay(w);
}

}  // namespace

// Judges an item as soon as it is decided in the list. The order of the tests sets which answer
// wins: an empty stock only sounds, and a spent use limit gives its message even for an item that
// can't be used now. Rooms skip the use limit. The team item must also not have been used already.
RULE decide_rule(int side, int item, int stock) {
    if (stock <= 0) return {DO_BAD, 0, 0};
    if (!IsRoom() && !MatchSetting_IsItemUseLimit(side)) return {DO_MESSAGE, kMsgNoUse, 0};
    if (!MenuCmnTeamMember_ItemIsPossibleUse(item)) return {DO_BAD, 0, 0};
    if (MenuSelectItem_GetItemToType(item) == 1) {
        if (!MatchSetting_IsEntryUseItem(side)) return {DO_MESSAGE, kMsgNoUse, 0};
        if (MatchSetting_IsUsedItemTeam(side)) return {DO_MESSAGE, kMsgTwice, 0};
        return {DO_ASK_TEAM, 0, 0};
    }
    return {DO_SELECT_PLAYER, 0, 0};
}

// Judges an item against one player, given as a match slot. Rooms again skip the use limit.
RULE player_rule(int side, int item, int slot) {
    if (slot < 0 || slot >= MS_PLAYERS) return {DO_BAD, 0, 0};
    if (!MatchSetting_IsEntryUseItem(side) || !(IsRoom() || MatchSetting_GetItemUseLimit(side) > 0))
        return {DO_MESSAGE, kMsgNoUse, 0};
    const bool param = MenuSelectItem_GetItemToParam(item) >= 0;
    // the rank the player's status page shows, bonuses of items and the key-player role left out
    if (param &&
        StatusWindow_Rank(MenuCmnTeamMember_StatusPageValue(&match_setting.team[side].player[slot],
                                                            MenuSelectItem_GetItemToParam(item))) > kRankMax)
        return {DO_MESSAGE, kMsgRank, 0};
    // Status 1 marks a refusal caused by what the player already has; player_decided then shows
    // his page beside the message in the narrow form.
    if (!MatchSetting_IsEnableUseItem(side, slot, item)) return {DO_MESSAGE, param ? kMsgRank : kMsgTwice, 1};
    return {DO_ASK_PLAYER, 0, 0};
}

void MenuSelectItem_WORK::Init(int s, int u) {
    side = s;
    user = u;
    // The task lives in memory from MEMAlloc, so Term has to give it back with MEMFree and not
    // with delete.
    task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    task->Create(16);
    popup = nullptr;
    const int mode = match_setting.game_mode;
    popupOpenFlags = (mode == 4 || mode == 5 || mode == 7) ? 0 : POPUP_MARKER;
    if (popupW <= 0) popupW = 360;
    layout = LOLoad(kLayout, &layoutRows);
    menuSsa = hiSsa = nullptr;
    menuCb = nullptr;
    hiRow = -1;
    // Without both animation sets menuSsa and hiSsa stay null, which selects the plain form
    // everywhere: the list slides by counting drawnSlid, and render_prim draws the highlight.
    if (menuData[0] <= 0 || hiData[0] <= 0) return;
    menuSsa = new CSprAnim;
    // The three slots are the ones play_menu uses: 0 in, 1 at rest, 2 out.
    menuSsa->SSA_alloc(3);
    SSALoadSet2(menuSsa, 0, menuData[0]);
    SSALoadSub(menuSsa, 1, menuData[1]);
    SSALoadSub(menuSsa, 2, menuData[2]);
    hiSsa = new CSprAnim;
    hiSsa->SSA_alloc(2);
    SSALoadSub(hiSsa, 0, hiData[0]);
    SSALoadSub(hiSsa, 1, hiData[1]);
    SSASetTPage(hiSsa, menuData[0]);
    menuCb = new MENU::SSCB::CSetCallback;
    // The callback writes row positions back through this pointer, so the work must not move or go
    // away while the animation exists.
    menuCb->work = this;
}

void MenuSelectItem_WORK::PreExec() {
    if (menuSsa != nullptr) SSATPageMapping(menuSsa);
    if (hiSsa != nullptr) SSATPageMapping(hiSsa);
}

void MenuSelectItem_WORK::Exec() {
    if (menuSsa != nullptr) menuSsa->Exec(32, 0);
    if (hiSsa != nullptr) hiSsa->Exec(32, 0);
    // The member panel is run from here only while the user points on it or the narrow form's
    // status window is up.
    if ((flags & F_PANEL_CSR) || ((flags & F_STATUS) && !(flags & F_WIDE))) {
        u32 mask = MenuCmnTeamMember_GetUserToAccessFlag(user);
        if (flags & F_PANEL_CSR) mask |= 0x0001;
        // Adds the status window's access bit for the menu's side: 0x0800 for side 0, 0x1000 for
        // side 1.
        if (flags & F_STATUS) mask |= side == 0 ? 0x0800 : 0x1000;
        MenuCmnTeamMember_Exec(mask);
    }
}

// Holds input and the popup: accept() and popup_answer() report nothing and Draw leaves the popup
// out, but it stays open and returns when the pause ends.
void MenuSelectItem_WORK::Pause(bool on) {
    if (on) flags |= F_PAUSED;
    else flags &= ~F_PAUSED;
}

// Rebuilds the list in order of item number from the side's stock. Positions shift when an item
// runs out, so callers have to correct the cursor and description afterwards.
void MenuSelectItem_WORK::make_itemlist() {
    itemCount = 0;
    for (int k = 0; k < ITEM_KINDS; k++) {
        const ITEM_DEF* d = MenuCmnTeamMember_ItemGetDef(k);
        const int n = MatchSetting_GetItemNum(side, k);
        if (d == nullptr || d->place != kPlaceMatch || n <= 0) continue;
        items[itemCount++] = {k, n};
    }
    // Four rows are visible, so scrolling starts with the fifth item.
    if (itemCount >= 5) flags |= F_SCROLL;
    else flags &= ~F_SCROLL;
}

// Reads one update of list input: -1 for cancel, 1 for a decided item, 0 otherwise. Cancel works
// on an empty list too, so the menu can always be left.
int MenuSelectItem_WORK::accept() {
    if (flags & F_PAUSED) return 0;
    if (IsButtonPushed_Cancel(user)) return -1;
    if (itemCount <= 0) return 0;
    const KLV_PAD* pad = pad_of(user);
    // trg holds fresh presses and rep adds the automatic repeats. Steps through the list accept
    // both, but the jump between its ends needs a fresh press, so a held direction stops at the
    // end.
    const u32 trg = pad != nullptr ? pad->pressed | pad->stick_pressed : 0;
    const u32 rep = pad != nullptr ? trg | pad->repeat | pad->stick_repeat : 0;
    int t = top, r = row < 0 ? 0 : row;
    if (rep & PAD_UP) {
        // Scrolling keeps a neighbour visible above the cursor. From row 3 with top 2, going up
        // moves the row to 2 and 1, then top to 1 and 0, and only then the row to 0.
        if (t >= 1) {
            if (r > 1) r--;
            else t--;
        } else if (r > 0) {
            r--;
        } else if (trg & PAD_UP) {
            if (itemCount >= 5) r = 3, t = itemCount - 4;
            else r = itemCount - 1;
        }
    } else if (rep & PAD_DOWN) {
        if (itemCount >= 5) {
            // The same going down: with 7 items the row goes to 2, then top runs up to 3, and only
            // then the row reaches 3, which is the last item, index 6.
            if (t < itemCount - 4) {
                if (r > 1) t++;
                else r++;
            } else if (r <= 2) {
                r++;
            } else if (trg & PAD_DOWN) {
                r = 0, t = 0;
            }
        } else if (r + 1 < itemCount) {
            r++;
        } else if (trg & PAD_DOWN) {
            r = 0;
        }
    }
    // OK counts only when the cursor did not move in this update, so the decided item is the one
    // that was already shown.
    if (t == top && r == row) {
        if (IsButtonPushed_OK(user)) {
            // The item number is kept, not its position, because the list may be rebuilt before
            // the use is finished.
            chosenItem = items[index()].item;
            return 1;
        }
        return 0;
    }
    top = t;
    row = r;
    lastIndex = index();
    set_desc(this);
    play_hi(this, row, 0);
    SNDSeSysCLICK(-1);
    return 0;
}

// Takes one from the stock and one from the side's use limit. The item is looked up by number, and
// its stock is written both to the match setting and to the list's own copy so that they agree.
void MenuSelectItem_WORK::use_item() {
    int i = -1;
    for (int k = 0; k < itemCount; k++)
        if (items[k].item == chosenItem) i = k;
    if (i >= 0) {
        const int left = items[i].stock - 1;
        MatchSetting_SetItemNum(side, chosenItem, left, false);
        items[i].stock = left;
        if (left <= 0) {
            make_itemlist();
            // the cursor stays inside the shorter list
            if (top + row >= itemCount) {
                // With 5 items, top 1 and row 3, using up the last item leaves 4: top returns to 0
                // and row becomes 3, the new last entry.
                if (top > 0 && itemCount - top < ROWS) top = itemCount > ROWS ? itemCount - ROWS : 0;
                row = itemCount - 1 - top;
            }
            if (itemCount == 0) row = -1;
            set_desc(this);
            // A hidden highlight stays hidden; in the wide form the list is out at this time and
            // Task_AppearMenu shows it again.
            if (hiRow >= 0) play_hi(this, row, 0);
        }
    }
    MatchSetting_SubItemUseLimit(side);
}

// Lists the sprites for a stock count: the times sign, the tens digit if there is one, and the
// units. 7 gives two cuts, 42 gives three, and 120 is shown as 99. A digit's cut number is the
// digit itself.
int StockCuts(int stock, int cuts[3]) {
    const int v = stock < 0 ? 0 : stock > 99 ? 99 : stock;
    int n = 0;
    cuts[n++] = CUT_TIMES;
    if (v >= 10) cuts[n++] = v / 10;
    cuts[n++] = v % 10;
    return n;
}

// Lists the sprites for uses left, slash and maximum, always three. Digits are held within 0 to 3,
// so 5 shows as 3; a room shows CUT_ROOM on both sides in place of numbers.
int UsesCuts(bool room, int left, int max, int cuts[3]) {
    auto digit = [](int v) { return v < 0 ? 0 : v > 3 ? 3 : v; };
    cuts[0] = room ? CUT_ROOM : digit(left);
    cuts[1] = CUT_SLASH;
    cuts[2] = room ? CUT_ROOM : digit(max);
    return 3;
}

namespace {

// Cuts drawn in a row, `size` percent of their size, `step` pixels apart; back the x after the last.
int draw_cuts(const MenuSelectItem_WORK* w, const int* cuts, int n, int x, int y, int size, int step, int layer) {
    for (int i = 0; i < n; i++, x += step) {
        PRIM_SPR p{};
        p.tex = s16(w->iconPage);
        p.layer = s16(layer);
        make_sprtprim(&w->iconCuts[cuts[i]], &p, x * 16, y * 16, 0x30, 1.0f);
        // Only the size is scaled. The position is already final, and the advance comes from step,
        // so size and step have to be chosen together.
        p.pos[1][0] = s16(p.pos[1][0] * size / 100);
        p.pos[1][1] = s16(p.pos[1][1] * size / 100);
        klvSetSprt(&p);
    }
    return x;
}

}  // namespace

// The list: the panel, four rows with their stock, the uses left, the pointed item's icon and
// description, the scroll thumb.
void MenuSelectItem_WORK::render_prim() {
    const int layer = ot;
    const Place panel = place(this, kLoPanel, {464, 96, 272, 280});
    // the host's offset moves the plain list; a sprite list stands where its animation puts it
    const int dx = drawnSlid + (menuSsa == nullptr ? listDx : 0);
    // Beyond the right edge nothing is drawn, and the row positions are left as they were.
    if (panel.x + dx >= 852) return;
    disp_bmask(layer, 0x7C000000u, panel.x + dx, panel.y, panel.w, panel.h);
    char buf[64];
    int cuts[3];
    const int nUses = UsesCuts(IsRoom(), MatchSetting_GetItemUseLimit(side), GameParam(2189), cuts);
    const Place uses = place(this, kLoUses, {664, 100, 0, 0});
    if (iconCuts != nullptr) {
        draw_cuts(this, cuts, nUses, uses.x + dx, uses.y - 4, kDigitSize, kDigitStep, layer + 1);
    } else {
        std::snprintf(buf, sizeof buf, "#W%d/%d", cuts[0], cuts[2]);
        disp_zen_ot(buf, uses.x + dx, uses.y, 75, layer + 1);
    }
    if (iconCuts != nullptr && iconIndex >= 0 && iconIndex < kCutCount && itemCount > 0) {
        const Place icon = place(this, kLoIcon, {478, 300, 28, 28});
        const int one[1] = {iconIndex};
        draw_cuts(this, one, 1, icon.x + dx, icon.y, 100, 0, layer + 2);
    }
    const Place count = place(this, kLoCount, {684, 124, 0, 0});
    // a second item menu drawn in the same frame writes its rows through the second queue
    static const MenuSelectItem_WORK* s_drawer = nullptr;
    static s32 s_drawFrame = -1;
    const bool second = s_drawFrame == klvwk.frame_count && s_drawer != this;
    // The first menu to draw in a frame claims it and uses the first queue; another one drawing
    // with the same frame count finds the claim and takes the second.
    if (!second) s_drawFrame = klvwk.frame_count, s_drawer = this;
    for (int r = 0; r < ROWS; r++) {
        const int i = top + r;
        const Place box = place(this, kLoRow + r, {476, 120 + 40 * r, 260, 36});
        // Positions are stored for empty rows as well, before the skip below, because play_hi
        // reads them.
        rowPos[r][0] = box.x + dx;
        rowPos[r][1] = box.y;
        if (i >= itemCount) continue;
        // Items that can't be used now stay in the list with a greyed name; decide_rule answers
        // them with a refusal.
        const bool here = MenuCmnTeamMember_ItemIsPossibleUse(items[i].item);
        if (r == row && !(flags & F_POPUP) && hiSsa == nullptr)
            disp_bmask(layer + 1, (flags & F_BUSY) && effectTimer > 0 ? 0x70FFFFFFu : 0x50FFD060u, rowPos[r][0] - 6, rowPos[r][1] - 2, box.w, box.h);
        std::snprintf(buf, sizeof buf, "%s%s", here ? (second ? "#W#Q11#=" : "#W#Q10#=") : "#W#c444#r6#=", text(list_name(items[i].item)));
        disp_zen_ot(buf, rowPos[r][0] + 12, rowPos[r][1] + 4, 75, layer + 2);
        const int n = StockCuts(items[i].stock, cuts);
        if (iconCuts != nullptr) {
            draw_cuts(this, cuts, n, count.x + dx, rowPos[r][1] + 6, kDigitSize, kDigitStep, layer + 2);
        } else {
            std::snprintf(buf, sizeof buf, "#W\x81\x7E%d", items[i].stock > 99 ? 99 : items[i].stock);
            disp_zen_ot(buf, count.x + dx, rowPos[r][1] + 4, 75, layer + 2);
        }
    }
    if ((flags & F_SCROLL) && itemCount > 1) {
        // the thumb stands on the track in proportion to the pointed entry
        const Place track = place(this, kLoTrack, {728, 120, 6, 156});
        const int at = index() < 0 ? 0 : index() >= itemCount ? itemCount - 1 : index();
        // More than one item is required above, so the divisor is not 0. With the fallback track
        // (y 120, height 156) and 7 items, entry 3 gives 120 + 132 * 3 / 6 = 186.
        thumbY = track.y + (track.h - kThumbH) * at / (itemCount - 1);
        disp_bmask(layer + 1, 0x40FFFFFFu, track.x + dx, track.y, track.w, track.h);
        disp_bmask(layer + 2, 0x80FFD060u, track.x + dx - 1, thumbY, track.w + 2, kThumbH);
    }
    const Place desc = place(this, kLoDesc, {512, 296, 212, 64});
    if (itemCount == 0) {
        std::snprintf(buf, sizeof buf, "#W%s", text(kMsgEmpty));
        disp_zenRect_ot(buf, panel.x + dx, place(this, kLoRow, {476, 120, 260, 36}).y + 60, panel.w, 75, layer + 2);
    }
    // laid out for the wide screen like the rest of the list, so a 4:3 screen moves it along
    char line[sizeof this->desc + 4];
    // The buffer is 4 bytes longer than desc, so the added colour code doesn't cost the end of the
    // text.
    std::snprintf(line, sizeof line, "#W%s", this->desc);
    disp_zen_ot(line, desc.x + dx, desc.y, 60, layer + 2);
}

// The sprite players, the list, the popup above it and the effect over the target plates.
void MenuSelectItem_WORK::Draw() {
    // Nothing is drawn before MainTask has pushed its steps or after the last one has ended.
    if (task == nullptr || task->IsEmpty()) return;
    const int layer = ot;
    if (hiSsa != nullptr && !(flags & F_POPUP)) hiSsa->Draw();
    if (menuSsa != nullptr) menuSsa->Draw();
    render_prim();
    if ((flags & F_POPUP) && !(flags & F_PAUSED) && popup != nullptr) {
        if (flags & F_MASK) disp_bmask(ot + kMaskAbove, 0x40000000u, maskRect[0], maskRect[1], maskRect[2], maskRect[3]);
        popup->draw();
    }
    if (flags & F_EFFECT) {
        // Half a sine wave over the effect time: alpha is 0 at the start, 64 at timer 2880, and
        // back to 0 at 5760.
        const int a = int(64.0 * std::sin(3.14159265358979 * effectTimer / kEffectEnd));
        const STRUC_LAYOUT* e = MenuCmnTeamMember_GetIndexIconsetLayout(kIconEffect);
        for (int i = 0; i < targetCount && e != nullptr; i++) {
            int px = 0, py = 0;
            // Asked again at each draw, so the effect follows the plates' current places.
            MenuCmnTeamMember_GetIndexToPos(targets[i], side, &px, &py);
            draw_effect(e, px, py, a < 0 ? 0 : a, layer + 3);
        }
    }
}

void MenuSelectItem_WORK::Term() {
    // The allocation begins 8 bytes before the entries that LOLoad returned, so that address has
    // to be freed.
    if (layout != nullptr) MEMFree(reinterpret_cast<u8*>(layout) - 8);
    layout = nullptr;
    delete menuSsa;
    delete hiSsa;
    delete menuCb;
    menuSsa = hiSsa = nullptr;
    menuCb = nullptr;
    if (task == nullptr) return;
    // The entries go first, because their address is held in the task freed next. All pointers are
    // cleared along the way, so a second Term does nothing.
    MEMFree(task->entries);
    MEMFree(task);
    task = nullptr;
}

namespace MENU::SSCB {
// Called for parts of the list animation; the first number of a part's user data says what it
// stands for. Keys from 1 to ROWS are the rows and carry their positions over to render_prim and
// the highlight.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    MenuSelectItem_WORK* w = work;
    if (ud == nullptr || w == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key >= 1 && key <= ROWS) {
        // the rows follow the animation; the panel and the texts slide with the first
        w->rowPos[key - 1][1] = int(y / 16);
        if (key == 1) {
            const Place base = place(w, kLoRow, {476, 120, 260, 36});
            // The animation gives sixteenths of a pixel. The distance of row 1 from its layout
            // place becomes the slide for everything else: at x = 640 with a base of 476 it is
            // 164.
            w->drawnSlid = int(x / 16) - base.x;
        }
        return 1;
    }
    if (key == 20) {
        // The data counts rows from 1. The answer is 0 for a row that holds an item and 1 for one
        // past the end of the list.
        const int row = ud->lRect[1] - 1;
        return row >= 0 && w->top + row < w->itemCount ? 0 : 1;
    }
    return key == 100 || key == 200 ? 1 : 0;
}
}  // namespace MENU::SSCB

// Call after Init, since the popup place comes from the layout loaded there. The list offset is
// taken in any case; the popup place stays unchanged when the side is not 0 or 1 or the layout has
// no entry for it.
void SetHostPlaces(MenuSelectItem_WORK& w, int dx) {
    constexpr int kLoPopup = 44;
    w.listDx = dx;
    if (w.side < 0 || w.side > 1 || w.layout == nullptr || u32(kLoPopup + w.side) >= w.layoutRows) return;
    const STRUC_LAYOUT& e = w.layout[kLoPopup + w.side];
    // On a screen that is not wide, the 4:3 offset is taken off the layout's x before the host's
    // shift is added.
    w.wideX = s16(e.x) - (klvwk.wide ? 0 : UtilityKit::getScreenWide34OffSet()) + dx;
    w.wideY = s16(e.y);
}

// The step by which the host runs this menu: it drives the menu's own stack in w->task and leaves
// hostTask when that stack is empty.
void MainTask(int phase, void* work) {
    MenuSelectItem_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START:
        w->task->Clear();
        w->make_itemlist();
        if (w->flags & F_HELP) run(w, {Task_Start, Task_MenuIn, Task_HelpBarIn, Task_Loop});
        else run(w, {Task_Start, Task_MenuIn, Task_Loop});
        // The menu starts busy without a countdown, so input stays shut through the entry until
        // Task_Loop starts and calls delay().
        w->flags = (w->flags & ~(F_DELAY | F_CANCELLED)) | F_BUSY | F_ENTERED | F_ENTERED2;
        break;
    case TASK_PHASE_EXEC:
        w->task->Update();
        // Runs after the update, so a delay set by a step in this update already loses its first
        // frame step here.
        if ((w->flags & F_BUSY) && (w->flags & F_DELAY)) {
            w->inputDelay -= klvwk.frame_step;
            if (w->inputDelay <= 0) w->flags &= ~(F_BUSY | F_DELAY);
        }
        if (w->task->IsEmpty()) {
            w->flags &= ~F_ENTERED2;
            w->hostTask->Pop(false);
        }
        break;
    default: break;
    }
}

}  // namespace MENU_SELECT_ITEM
