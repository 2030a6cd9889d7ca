// The friend list: the panel slides in, the cursor walks and scrolls the registered friends, the
// setting button deletes the friend under it after a question, the ready button opens the friend
// code screen for a new friend (this screen starts again after it), and the panel slides out.
#include "wifi/WIFI_FRIENDLIST.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"
#include "wifi/MenuWiFi.h"
#include "wifi/MenuWiFi_Draw.h"
#include "wifi/WIFI_FRIENDCODE.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"

namespace WIFI_FRIENDLIST {

// Keeps a scrolling list of up to 32 friends on screen and in step with the roster. The steps of
// Task_Main share the WORK behind this pointer. Drawing is part of the data path: draw_rows
// refreshes the friends' records and writes into row_slot which friend each row shows, and move
// and Task_AskDelete go by that. To add a friend, loop_frame picks a free record and sets
// to_register; Task_Main then queues itself again beneath the friend code screen and, on
// restarting, takes over what was registered.
WORK* mpMenu_FriendList_Work;
const s32 m_lytTexTable[6] = {0, 9, 10, 4, 11, 30};

namespace {

constexpr int kLayout = 30890;
constexpr int kFileIn = 34169, kFileOut = 34170;
constexpr int kPanelOt = 4096;
constexpr int kPopupLayer = 3910;
constexpr int kLayer = 3892;
// Sprites laid out for the wide screen (moved on a 4:3 one), their texture rectangle taken exactly.
constexpr s8 kSprFlags = 0x22;
constexpr int kTitleSlot = 41;
constexpr int kFaceSlot = 10;
constexpr int kPanelStartX = 852;
constexpr u32 kDown = 0x400, kUp = 0x800, kReady = 0x2000;

// Layout entries; a row's entries are placed relative to the row's anchor.
enum {
    LO_ROW_PLATE = 0,    // 0-2
    LO_FACE = 5,
    LO_NAME = 6,
    LO_ROW_FRAME = 7,    // 7-9 the cursor's frame
    LO_ROW_GLOW = 10,
    LO_PANEL = 11,       // 11-18, 11 the panel's own place
    LO_TRACK = 19,       // 19-21
    LO_KNOB = 22,
    LO_KNOB_END = 23,    // the knob's lowest place
    LO_ROW_ANCHOR = 24,  // 24-27
    LO_CAPTION = 28,
    LO_EMPTY = 29,
    LO_ROWS = 30,
};

WORK* L() { return mpMenu_FriendList_Work; }
MenuWiFi_WORK* W() { return gpMenuWiFi_Work; }

f32 sin_deg(f32 deg) { return std::sin(deg * 3.14159265f / 180.0f); }
// Lead bytes of two-byte Shift JIS characters. The gap from 0xA0 to 0xDF holds the single-byte
// half-width katakana.
bool sjis_lead(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void pad_words(u32* repeat, u32* pressed) {
    *repeat = *pressed = 0;
    const int slot = app_wk.user_pad[0];
    if (slot < 0 || slot >= KLV_PAD_MAX) return;
    const KLV_PAD& p = klvwk.pad[slot];
    *repeat = p.repeat | p.stick_repeat;
    *pressed = p.pressed | p.stick_pressed;
}

const STRUC_LAYOUT* entry(int n) {
    WORK* l = L();
    return l != nullptr && l->layout != nullptr && n >= 0 && u32(n) < l->layout_rows ? &l->layout[n] : nullptr;
}

int page_of(const STRUC_LAYOUT* e) { return MenuWiFi_LayoutPage(e, m_lytTexTable); }

// The panel's offset: where its own entry 11 stands against the layout's.
int off_x() { return L()->x - entry(LO_PANEL)->x; }
// These offsets use entry 11 without a null check, so the drawing helpers may run only behind
// render's guard. With entry 11 at y 60 and the panel at 80, everything shifts by 20.
int off_y() { return L()->y - entry(LO_PANEL)->y; }

// Entry n, moved by (dx, dy) and the panel's offset.
void put(int n, int dx, int dy, f32 alpha, int page) {
    const STRUC_LAYOUT* e = entry(n);
    if (e == nullptr || page < 0 || alpha <= 0.0f) return;
    PRIM_SPR p{};
    make_sprt_layout(e, &p, kSprFlags, e->x + dx + off_x(), e->y + dy + off_y(), alpha > 1.0f ? 1.0f : alpha);
    p.tex = s16(page);
    p.layer = s16(kLayer);
    klvSetSprt(&p);
}

void put_row(int n, int row, f32 alpha, int page) {
    // Four anchors exist, so row must be 0 to 3; entry n's own place is then an offset from the
    // anchor.
    const STRUC_LAYOUT* a = entry(LO_ROW_ANCHOR + row);
    put(n, a->x, a->y, alpha, page);
}

// A text centred in entry n (moved by dx, dy).
void text_in(const char* text, int n, int dx, int dy) {
    const STRUC_LAYOUT* e = entry(n);
    disp_zenRect_ot(text, UtilityKit::PartTextX(e->x + dx + off_x()), e->y + dy + off_y(), e->dw, 75, kLayer);
}

void styled_message(int style, int message, int n) {
    char text[POPUP_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, style), MESSGet(0, 26), MESSGet(1, message));
    text_in(text, n, 0, 0);
}

// A nickname from the save or a friend, ended inside its field and without half a character at
// its end.
void copy_name(char out[65], const char* name) {
    std::memset(out, 0, 65);
    // Copies 64 bytes whatever the name's length, so name must have that many readable; byte 64
    // stays 0 and ends the text.
    if (name != nullptr) std::memcpy(out, name, 64);
    for (int i = 0; out[i] != 0; i++) {
        // The walk goes character by character, because a trail byte can look like a lead byte. A
        // lead byte followed by the end, say at index 63 of a full field, is cut off; otherwise
        // its trail byte is skipped.
        if (!sjis_lead(u8(out[i]))) continue;
        if (out[i + 1] == 0) out[i] = 0;
        else i++;
    }
}

int first_free_record() {
    // A state of 0 marks a free record. -1 means the list is full, which loop_frame turns into the
    // pop-up.
    for (int k = 0; k < 32; k++)
        if (W()->friends[k].state == 0) return k;
    return -1;
}

void show_popup(cPopup* p, int cursor) {
    W()->popup_cur = p;
    W()->flag |= MWF_POPUP;
    p->open(cursor, 0);
    // hide_popup pops this help text again, so each show needs exactly one hide; the tasks ensure
    // it by using their start and end phases.
    HelpBar_Push(p->get_selectnum_to_helpid());
}

void hide_popup() {
    W()->popup_cur = nullptr;
    W()->flag &= ~MWF_POPUP;
    HelpBar_Pop();
}

// The record the friend code screen registered: its digits as code and, until the friend's own
// name comes, as full-width nickname.
void take_registered(MenuWiFi_WORK* w) {
    const int slot = w->friend_word;
    const WIFI_FRIENDCODE::WORK* c = WIFI_FRIENDCODE::mpMenu_FriendCode_Work;
    // The slot may be -1 from a full list, and the digits are reachable only while the friend code
    // screen's WORK exists.
    if (slot < 0 || slot >= 32 || c == nullptr) return;
    MENUWIFI_FRIEND& r = w->friends[slot];
    std::memset(&r.entry, 0, sizeof r.entry);
    // Read as s8 this is -1, so Task_AskDelete asks without a name until draw_rows has fetched a
    // face from the roster.
    r.entry.face = 0xFF;
    r.entry.code = u64(WIFI_FRIENDCODE::MakeCode(c->digit));
    for (int i = 0; i < WIFI_FRIENDCODE::DIGITS; i++) {
        // In Shift JIS the full-width digits run from 0x82 0x4F for 0 to 0x82 0x58 for 9, so a 7
        // becomes 0x82 0x56. Twelve of them fill 24 bytes, and the cleared record supplies the
        // end.
        r.entry.nickname[2 * i] = char(0x82);
        r.entry.nickname[2 * i + 1] = char(0x4F + (c->digit[i] > 0 ? c->digit[i] : 0));
    }
    r.state = wifi_func_get_friendstatus(slot);
    w->friend_num++;
}

// ---- The cursor ----

void cursor_up(WORK* l, const MenuWiFi_WORK* w, u32 pressed) {
    // The last argument tells the list helper whether the direction is newly pressed or merely
    // held.
    MenuWiFi_ListCursorUp(l->cursor, l->top, w->friend_num, ROWS, l->top_max, (pressed & kUp) != 0);
}

void cursor_down(WORK* l, const MenuWiFi_WORK* w, u32 pressed) {
    MenuWiFi_ListCursorDown(l->cursor, l->top, w->friend_num, ROWS, l->top_max, (pressed & kDown) != 0);
}

// Returns true when the cursor or the list moved.
bool move(WORK* l, const MenuWiFi_WORK* w) {
    u32 repeat = 0, pressed = 0;
    pad_words(&repeat, &pressed);
    // With no friends the cursor stays still, and the empty row below must not force it upwards.
    if (w->friend_num < 1) return false;
    // a row left empty (after a deletion) sends the cursor up to a friend
    if (l->row_slot[int(l->cursor)] < 0) repeat = kUp;
    // Row and top are compared together, since at the edge of the window the list can scroll while
    // the cursor keeps its row.
    const s8 row = l->cursor, top = l->top;
    if (repeat & kUp) cursor_up(l, w, pressed);
    else if (repeat & kDown) cursor_down(l, w, pressed);
    return l->cursor != row || l->top != top;
}

void loop_start(WORK* l, bool start) {
    MenuWiFi_WORK* w = W();
    // The start phase brings the help bar in; on the return from a pop-up just its text changes,
    // as a deletion may have emptied the list.
    const int help = w->friend_num == 0 ? 806 : 7442;
    if (start) HelpBar_Start(help);
    else HelpBar_SetTextID(help);
    // top_max is the highest first row that still fills the window. If ROWS is 4, ten friends give
    // 6; when a deletion makes it 5, a list scrolled to 6 is pulled back to 5.
    l->top_max = s8(w->friend_num > ROWS ? w->friend_num - ROWS : 0);
    if (l->top > l->top_max) l->top = l->top_max;
    w->flag &= ~(MWF_NEXT | MWF_BACK);
}

void loop_frame(WORK* l) {
    MenuWiFi_WORK* w = W();
    if (w->flag & MWF_CONNECTED) {
        w->flag = (w->flag & ~MWF_NEXT) | MWF_BACK;
        l->task.Pop(false);
        return;
    }
    // A frame that moves the cursor ends here, so a button pressed in the same frame cannot act on
    // a row that has not been drawn yet.
    if (move(l, w)) {
        SNDSeSysCLICK(-1);
        l->angle = 90;
        l->level = sin_deg(f32(l->angle));
        return;
    }
    u32 repeat = 0, pressed = 0;
    pad_words(&repeat, &pressed);
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        l->task.Pop(false);
    } else if (IsButtonPushed_Setting(0)) {
        // row_slot comes from the last drawing, so the question is asked just when the cursor's
        // row really shows a friend.
        if (w->friend_num >= 1 && l->row_slot[int(l->cursor)] >= 0) {
            l->task.Push(Task_AskDelete, &l->popup_delete);
            SNDSeSysOK(-1);
        }
    } else if (pressed & kReady) {
        SNDSeSysOK(-1);
        // The friend code screen registers into this slot, and take_registered later fills the
        // record of the same number.
        w->friend_word = first_free_record();
        if (w->friend_word < 0) {
            l->task.Push(Task_AnnError, &l->popup_full);
        } else {
            // Read by Task_Main once the slide out is over, which is when the friend code screen
            // gets queued.
            l->to_register = 1;
            l->task.Pop(false);
        }
    }
    l->angle = (l->angle + 4) % 180;
    l->level = sin_deg(f32(l->angle));
}

// The friends the roster has, in slot order.
int shown_slots(s8 out[32]) {
    // Asks the roster itself rather than the records' state. out needs room for 32, as every slot
    // may be in use.
    int n = 0;
    for (int q = 0; q < 32; q++)
        if (wifi_func_get_friendstatus(q) != FRIEND_MENU_NONE) out[n++] = s8(q);
    return n;
}

void draw_face(int face, int row) {
    MenuWiFi_WORK* w = W();
    const int cut = MenuWiFi_FaceCut(face);
    const STRUC_LAYOUT* e = entry(LO_FACE);
    const STRUC_LAYOUT* a = entry(LO_ROW_ANCHOR + row);
    // Without the cut table, a cut inside it or a texture page the face is left out, and the rest
    // of the row is still drawn.
    if (w->face_cut == nullptr || cut >= w->face_cut_num || w->tex[kFaceSlot].page <= 0) return;
    PRIM_SPR p{};
    make_sprtprim(&w->face_cut[cut], &p, e->x + a->x + off_x(), e->y + a->y + off_y(), 0x20, 1.0f);
    p.tex = w->tex[kFaceSlot].page;
    p.layer = s16(kLayer);
    klvSetSprt(&p);
}

void draw_rows(WORK* l) {
    MenuWiFi_WORK* w = W();
    s8 shown[32];
    const int n = shown_slots(shown);
    // Cleared first, so rows past the last friend read -1; move relies on that to send the cursor
    // up after a deletion.
    for (s8& s : l->row_slot) s = -1;
    // Three limits: the window, the menu's own count and the roster's. With five friends in both
    // and top at 3, rows 0 and 1 are filled.
    for (int k = 0; k < ROWS && k < w->friend_num && l->top + k < n; k++) {
        const int q = shown[l->top + k];
        MENUWIFI_FRIEND& r = w->friends[q];
        r.entry.face = u8(wifi_func_get_friendsface(q));
        char name[65];
        copy_name(name, wifi_func_get_friendsname(q));
        // Task_AskDelete takes the name from this record, so drawing is what keeps its question up
        // to date.
        std::memcpy(r.entry.nickname, name, sizeof r.entry.nickname);
        l->row_slot[k] = s8(q);
        const bool cursor = k == l->cursor;
        // The row's parts go out front to back on one layer: glow, face, name, frame and last the
        // plate, so their order matters.
        if (cursor) put_row(LO_ROW_GLOW, k, l->level, page_of(entry(LO_ROW_GLOW)));
        draw_face(s8(r.entry.face), k);
        char text[POPUP_TEXT_SIZE];
        RowText(text, sizeof text, name);
        const STRUC_LAYOUT* a = entry(LO_ROW_ANCHOR + k);
        text_in(text, LO_NAME, a->x, a->y);
        if (cursor) {
            const int page = page_of(entry(LO_ROW_FRAME));
            for (int m = LO_ROW_FRAME; m <= LO_ROW_FRAME + 2; m++) put_row(m, k, l->level, page);
        }
        const int page = page_of(entry(LO_ROW_PLATE));
        for (int m = LO_ROW_PLATE; m <= LO_ROW_PLATE + 2; m++) put_row(m, k, 1.0f, page);
    }
}

void draw_scroll(const WORK* l) {
    const int friends = W()->friend_num;
    const int page = page_of(entry(LO_TRACK));
    const int i = l->top + l->cursor;
    const int y0 = entry(LO_KNOB)->y, y1 = entry(LO_KNOB_END)->y;
    int y = y0;
    // The last friend gets y1 directly, so rounding cannot leave the knob short of the end. With
    // y0 100, y1 190 and four friends, the second stands at 100 + 30 = 130. The division needs at
    // least two friends, which render checks.
    if (i + 1 == friends) y = y1;
    else if (i > 0) y = y0 + int(f32(y1 - y0) / f32(friends - 1) * f32(i));
    put(LO_KNOB, 0, y - y0, 1.0f, page);
    for (int m = LO_TRACK; m <= LO_TRACK + 2; m++) put(m, 0, 0, 1.0f, page);
}

}  // namespace

CSetCallback::~CSetCallback() = default;

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) {
    if (WORK* l = L()) {
        // Sixteenths of a pixel become pixels. off_x and off_y build on this place, so the whole
        // list follows the animated part.
        l->x = s32(x / 16);
        l->y = s32(y / 16);
    }
    return 1;
}

void RowText(char* out, u32 size, const char* nickname) {
    char name[65];
    copy_name(name, nickname);
    const u8 b0 = u8(name[0]), b1 = u8(name[1]);
    // A leading single-byte character or full-width digit adds style 90. That includes the
    // twelve-digit stand-by name from take_registered; an empty name gets neither.
    const bool half = b0 != 0 && !sjis_lead(b0);
    const bool digit = b0 == 0x82 && b1 >= 0x4F && b1 <= 0x58;
    // the styles are text of the format; a '%' of theirs stays a '%'
    char format[POPUP_TEXT_SIZE];
    u32 n = 0;
    for (int s : {22, 26, 90}) {
        if (s == 90 && !half && !digit) continue;
        for (const char* p = MESSGet(0, s); *p && n + 3 < sizeof format; p++) {
            if (*p == '%') format[n++] = '%';
            format[n++] = *p;
        }
    }
    // The doubled sign leaves a plain %s at the end of the format, the place where
    // MenuWiFi_FormatName puts the name.
    std::snprintf(format + n, sizeof format - n, "%%s");
    MenuWiFi_FormatName(out, size, format, name);
}

void Init() {
    // Built by placement new in a gwork_alloc block, so Term ends it with a direct destructor call
    // and delete must not be used.
    WORK* l = new (gwork_alloc(sizeof(WORK), 16)) WORK();
    mpMenu_FriendList_Work = l;
    l->task.Create(4);
    l->spr.SSA_alloc(2);
    SSALoadSub(&l->spr, 0, kFileIn);
    SSALoadSub(&l->spr, 1, kFileOut);
    l->popup_full.alloc(2, kPopupLayer);
    l->popup_full.add_item(0, MESSGet(1, 7441), 0);
    l->popup_full.add_item(1, 2528, POPUP_CHOICE);
    l->popup_delete.alloc(4, kPopupLayer);
    l->popup_delete.add_item(0, MESSGet(1, 7440), 0);
    l->popup_delete.add_item(1, 2528, POPUP_CHOICE);
    l->popup_delete.add_item(2, 2529, POPUP_CHOICE);
    l->layout = LOLoad(kLayout, &l->layout_rows);
    // No row shows a friend until draw_rows has run; 0 would wrongly name the friend in slot 0.
    for (s8& s : l->row_slot) s = -1;
}

void Exec() {
    if (WORK* l = L()) l->spr.Exec(32, 0);
}

void Draw() {
    if (L() == nullptr) return;
    render();
    L()->spr.Draw();
}

void Term() {
    WORK* l = L();
    if (l == nullptr) return;
    MEMFree(l->task.entries);
    l->task.entries = nullptr;
    l->~WORK();
    mpMenu_FriendList_Work = nullptr;
}

void Task_Main(int phase, void* work) {
    WORK* l = L();
    MenuWiFi_WORK* w = W();
    cTASK* menus = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        l->task.Push(Task_Out, &l->task);
        l->task.Push(Task_Loop, &l->task);
        l->task.Push(Task_In, &l->task);
        // On the restart after the friend code screen MWF_NEXT still carries that screen's result,
        // so it has to be read before the flags are cleared below.
        if (l->to_register) {
            l->to_register = 0;
            if ((w->flag & MWF_NEXT) && first_free_record() >= 0) take_registered(w);
        }
        l->x = kPanelStartX;
        w->flag &= ~(MWF_NEXT | MWF_BACK);
        w->screen = MWS_FRIENDLIST;
    } else if (phase == TASK_PHASE_EXEC) {
        l->task.Update();
        if (!l->task.IsEmpty()) return;
        // Pops itself before pushing, as Pop takes the top entry. The friend code screen is pushed
        // last and runs first; when it ends, this task starts afresh beneath it.
        menus->Pop(false);
        if (l->to_register) {
            menus->Push(Task_Main, menus);
            menus->Push(WIFI_FRIENDCODE::Task_Main, menus);
        }
    }
}

void Task_In(int phase, void*) {
    WORK* l = L();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(W()->tex[kTitleSlot].page, 0, 0);
        // Cursor and top are not reset here, so after a registration the list comes back where it
        // was.
        l->spr.PlaySsa(0, kPanelOt, 0, 0, SSA_WIDE, &l->cb);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (l->spr.SlotEnded(0)) l->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        l->spr.EndSsa(0);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Out(int phase, void*) {
    WORK* l = L();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        l->spr.PlaySsa(1, kPanelOt, 0, 0, SSA_WIDE, &l->cb);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (l->spr.SlotEnded(1)) l->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        l->spr.EndSsa(1);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Loop(int phase, void*) {
    WORK* l = L();
    // The resume phase comes when a pop-up above has gone; the limits are worked out again because
    // the list may have shrunk.
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) loop_start(l, phase == TASK_PHASE_START);
    else if (phase == TASK_PHASE_EXEC) loop_frame(l);
}

void Task_AskDelete(int phase, void* work) {
    WORK* l = L();
    MenuWiFi_WORK* w = W();
    cPopup* p = static_cast<cPopup*>(work);
    // Looked up anew in each phase; the cursor cannot move while the question is open, as
    // loop_frame is not running.
    const int q = l->row_slot[int(l->cursor)];
    if (phase == TASK_PHASE_START) {
        char text[POPUP_TEXT_SIZE];
        // Once a face is known the question names the friend; otherwise it uses the general text.
        if (q >= 0 && s8(w->friends[q].entry.face) >= 0) {
            char name[65];
            copy_name(name, w->friends[q].entry.nickname);
            MenuWiFi_FormatName(text, sizeof text, MESSGet(1, 7443), name);
        } else {
            std::snprintf(text, sizeof text, "%s", MESSGet(1, 7440));
        }
        p->set_itemtext(0, text);
        show_popup(p, 1);
    } else if (phase == TASK_PHASE_EXEC) {
        const int r = p->exec(0);
        if (r == 0) return;
        // the list shrinks before the list step takes it up again
        if (r > 0 && p->nDecideId == 1 && q >= 0) {
            // Closes the gap: with q = 2, entry 3 moves to 2 and so on up to 31 into 30. Stopping
            // at k = 30 keeps k + 1 inside the 32 records.
            for (int k = q; k < 31; k++) w->friends[k].entry = w->friends[k + 1].entry;
            w->friends[31].entry.pad_00 = 0xFF;
            wifi_func_del_friendcode(q);
            // Must come before the Pop, since loop_start derives top_max and the help text from
            // this count.
            w->friend_num--;
        }
        l->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        hide_popup();
    }
}

void Task_AnnError(int phase, void* work) {
    cPopup* p = static_cast<cPopup*>(work);
    if (phase == TASK_PHASE_START) {
        show_popup(p, 0);
    } else if (phase == TASK_PHASE_EXEC) {
        if (p->exec(0) != 0) L()->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        hide_popup();
    }
}

void render() {
    WORK* l = L();
    // LO_ROWS is 30, one past the highest entry used, so the helpers below can use their entries
    // without null checks.
    if (l == nullptr || l->layout == nullptr || l->layout_rows < LO_ROWS) return;
    const int friends = W()->friend_num;
    if (friends >= 1) draw_rows(l);
    else styled_message(20, 7439, LO_EMPTY);
    if (friends >= 2) draw_scroll(l);
    styled_message(4, 7438, LO_CAPTION);
    const int page = page_of(entry(LO_PANEL + 7));
    // The panel goes out last, behind the rows, and its own pieces from 18 down to 11.
    for (int n = LO_PANEL + 7; n >= LO_PANEL; n--) put(n, 0, 0, 1.0f, page);
}

}  // namespace WIFI_FRIENDLIST
