// The friend code screen: the panel slides in, the code is typed on a ten-key pad with a caret over
// twelve boxes, the register key hands it to the roster, a refusal is told in a pop-up, and the
// panel slides out.
#include "wifi/WIFI_FRIENDCODE.h"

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
#include "ui/InfoBar.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"
#include "wifi/MenuWiFi.h"
#include "wifi/MenuWiFi_Draw.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"

namespace WIFI_FRIENDCODE {

// Runs the entry of a twelve-digit code as a small task stack: Task_Main stacks the out, loop and
// in steps, so the slide in runs first and the slide out last. The WORK behind this pointer is the
// state they share between Init and Term. loop_frame turns one frame's input into a cursor move,
// an edit of the boxes or a call to the roster, and render draws from the same fields. The outcome
// leaves as MWF_NEXT or MWF_BACK in the menu's flag word, while the typed digits stay in WORK,
// where the friend list reads them afterwards.
WORK* mpMenu_FriendCode_Work;
const s32 m_lytTexTable[7] = {0, 1, 2, 3, 4, 5, 6};

namespace {

constexpr int kLayout = 30889;
constexpr int kFileIn = 34132, kFileOut = 34133;
constexpr int kPanelOt = 4096;
constexpr int kPopupLayer = 3910;
constexpr int kLayer = 3892;
// Sprites laid out for the wide screen (moved on a 4:3 one), their texture rectangle taken exactly.
constexpr s8 kSprFlags = 0x22;
constexpr int kTitleSlot = 33;
// render divides the timer by 32 to get an angle, so 2880 starts the flash at 90 degrees, its full
// strength, and the countdown in loop_frame fades it to 0.
constexpr s16 kFlashTime = 2880;
constexpr u32 kLeft = 0x100, kRight = 0x200, kDown = 0x400, kUp = 0x800;

// Layout entries.
enum {
    LO_PLATE = 0,        // 0-2 the code's plate
    LO_KEY_FRAME = 5,
    LO_KEY_CURSOR = 6,
    LO_KEY_FLASH = 7,
    LO_KEY_LABEL = 8,    // a key label's place inside its key
    LO_BACKDROP = 49,    // 49-54
    LO_KEYS = 55,        // 55-64 the digit keys
    LO_REGISTER_OFF = 65,  // 65-67 the register key while the code is short
    LO_BOXES = 68,       // 68-79
    LO_DIGITS = 80,      // 80-91 the typed digits' places
    LO_CARET = 92,
    LO_BOX = 93,
    LO_ROWS = 94,
};

// The button row: layout base, label message, key.
struct BUTTON {
    int base, label, key;
};
// Each button owns ten layout entries from its base: +0 to +2 the plain plate, +3 to +5 the plate
// under the cursor, +6 to +8 the pulsing highlight, +9 the label's box. Base 39 therefore ends at
// 48, just before LO_BACKDROP.
constexpr BUTTON kButtons[4] = {
    {19, 2543, KEY_BACK}, {9, 2541, KEY_CARET_LEFT}, {29, 2542, KEY_CARET_RIGHT}, {39, 2544, KEY_REGISTER}};

// The refusals by result code -1 to -5.
constexpr int kRefusal[5] = {7446, 7441, 7447, 7448, 7449};

WORK* C() { return mpMenu_FriendCode_Work; }
MenuWiFi_WORK* W() { return gpMenuWiFi_Work; }

f32 sin_deg(f32 deg) { return std::sin(deg * 3.14159265f / 180.0f); }

// The pad words of user 0's controller: held with repeat, newly pressed.
void pad_words(u32* repeat, u32* pressed) {
    *repeat = *pressed = 0;
    const int slot = app_wk.user_pad[0];
    // Without a usable pad slot both words stay 0, so the caller sees no direction held or
    // pressed.
    if (slot < 0 || slot >= KLV_PAD_MAX) return;
    const KLV_PAD& p = klvwk.pad[slot];
    *repeat = p.repeat | p.stick_repeat;
    *pressed = p.pressed | p.stick_pressed;
}

const STRUC_LAYOUT* entry(int n) {
    WORK* c = C();
    return c != nullptr && c->layout != nullptr && n >= 0 && u32(n) < c->layout_rows ? &c->layout[n] : nullptr;
}

// The texture page an entry's texture index names, -1 without one.
int page_of(const STRUC_LAYOUT* e) { return MenuWiFi_LayoutPage(e, m_lytTexTable); }

// Entry n's sprite at (x, y) on the given page.
void put(int n, int x, int y, f32 alpha, int page) {
    const STRUC_LAYOUT* e = entry(n);
    // The sine pulses reach 0, and such a sprite is not sent at all; a negative page means there
    // is no texture to draw from.
    if (e == nullptr || page < 0 || alpha <= 0.0f) return;
    PRIM_SPR p{};
    make_sprt_layout(e, &p, kSprFlags, x, y, alpha > 1.0f ? 1.0f : alpha);
    p.tex = s16(page);
    p.layer = s16(kLayer);
    klvSetSprt(&p);
}

// Entry n at entry m: both places and the panel's added.
void put_at(int n, int m, f32 alpha, int page) {
    const STRUC_LAYOUT* e = entry(n);
    const STRUC_LAYOUT* at = entry(m);
    if (e == nullptr || at == nullptr) return;
    put(n, at->x + e->x + C()->x, at->y + e->y + C()->y, alpha, page);
}

// Entry n at its own place.
void put_own(int n, f32 alpha, int page) {
    if (const STRUC_LAYOUT* e = entry(n)) put(n, e->x + C()->x, e->y + C()->y, alpha, page);
}

// Counts up to the first gap: boxes 1, 2, empty, 4 give 2, so a hole makes the code short even
// when later boxes are filled.
int filled_from_first(const WORK* c) {
    int n = 0;
    while (n < DIGITS && c->digit[n] >= 0) n++;
    return n;
}

void end_loop(WORK* c, u32 result) {
    MenuWiFi_WORK* w = W();
    // Both result bits are cleared first, so exactly one of them stands when the caller passes
    // one. Task_Out leaves them alone, and they outlast the slide out.
    w->flag = (w->flag & ~(MWF_NEXT | MWF_BACK)) | result;
    c->task.Pop(false);
}

// ---- Input ----

int move_cursor(WORK* c, u32 repeat, u32 pressed) {
    const int key = c->cursor;
    const bool digit = key < KEY_BACK;
    // A sideways step forgets the remembered key of both rows, so the next Up or Down goes by the
    // tables below. A held direction stops at the end of its row; only a new press there wraps,
    // from 0 to 9 or from KEY_BACK to KEY_REGISTER.
    if (repeat & kLeft) {
        c->last_digit = c->last_button = -1;
        if (key != 0 && key != KEY_BACK) return key - 1;
        if (pressed & kLeft) return digit ? 9 : KEY_REGISTER;
        return key;
    }
    if (repeat & kRight) {
        c->last_digit = c->last_button = -1;
        if (key != 9 && key != KEY_REGISTER) return key + 1;
        if (pressed & kRight) return digit ? 0 : KEY_BACK;
        return key;
    }
    if (repeat & kUp) {
        if (digit) return key;
        // Up and Down retrace their path: Down from 3 gives kDownTo[3] = 11 while last_digit keeps
        // 3, so Up returns to 3. After a sideways step from 11 to 12 the memory is gone, and Up
        // takes kUpTo[2] = 5.
        if (c->last_digit >= 0) return c->last_digit;
        static constexpr s8 kUpTo[4] = {0, 2, 5, 8};
        return kUpTo[key - KEY_BACK];
    }
    if (repeat & kDown) {
        if (!digit) return key;
        if (c->last_button >= 0) return c->last_button;
        static constexpr s8 kDownTo[10] = {10, 10, 11, 11, 12, 12, 13, 13, 13, 13};
        return kDownTo[key];
    }
    return key;
}

void cancel(WORK* c) {
    SNDSeSysCANCEL(-1);
    // Clears the box at the caret, then steps left. After typing 1 and 2 the caret stands on empty
    // box 2: the first cancel moves it to box 1, the second clears the 2, the third clears the 1,
    // and the fourth leaves the screen.
    if (c->caret > 0) {
        c->digit[int(c->caret)] = -1;
        c->caret--;
    } else if (c->digit[0] >= 0) {
        c->digit[0] = -1;
    } else {
        end_loop(c, MWF_BACK);
    }
}

void register_code(WORK* c) {
    SNDSeSysOK(-1);
    // friend_word is the roster slot the friend list picked before opening this screen. A result
    // of 0 or more counts as registered, and MWF_NEXT tells the list to take the code over.
    const int r = wifi_func_set_friendcode(W()->friend_word, u64(MakeCode(c->digit)));
    if (r >= 0) return end_loop(c, MWF_NEXT);
    // Task_Error merely opens the pop-up, so the refusal's text has to be in item 0 before the
    // push.
    c->popup.set_itemtext(0, MESSGet(1, ResultMessage(r)));
    c->task.Push(Task_Error, &c->popup);
}

void type_digit(WORK* c, int key) {
    c->pressed = s8(key);
    c->flash = kFlashTime;
    c->digit[int(c->caret)] = s8(key);
    // On the last box the caret stays put and the cursor jumps to the register key, ready for the
    // next press.
    if (c->caret < DIGITS - 1) c->caret++;
    else c->cursor = KEY_REGISTER;
    // The caret keys can skip boxes, so empty ones left of the caret become 0. Typing 5 in box 3
    // with boxes 0 to 2 empty gives 0005.
    for (int i = 0; i < c->caret; i++)
        if (c->digit[i] < 0) c->digit[i] = 0;
    c->angle = 90;
    SNDSeSysOK(-1);
}

void decide(WORK* c) {
    switch (c->cursor) {
    case KEY_BACK:
        SNDSeSysOK(-1);
        return end_loop(c, MWF_BACK);
    case KEY_CARET_LEFT:
        // At either end the caret keys do nothing and stay silent; this keeps caret within 0 to
        // 11, the range in which it indexes digit.
        if (c->caret > 0) c->caret--, SNDSeSysOK(-1);
        return;
    case KEY_CARET_RIGHT:
        if (c->caret < DIGITS - 1) c->caret++, SNDSeSysOK(-1);
        return;
    case KEY_REGISTER: return register_code(c);
    default: return type_digit(c, c->cursor);
    }
}

void loop_frame(WORK* c) {
    MenuWiFi_WORK* w = W();
    if (InfoBar_getString() != 7445) InfoBar_setString(7445, -1, -1);
    // Checked before any input, so a connection ends the screen even if a key is pressed in the
    // same frame.
    if (w->flag & MWF_CONNECTED) return end_loop(c, MWF_BACK);
    u32 repeat = 0, pressed = 0;
    pad_words(&repeat, &pressed);
    const int to = move_cursor(c, repeat, pressed);
    // One action per frame: a cursor move wins over cancel, cancel over the status button, and
    // that over OK.
    if (to != c->cursor) {
        c->cursor = s8(to);
        // Remembering the target here, after move_cursor has perhaps cleared both memories, is
        // what lets a later Up or Down return to it.
        if (to >= KEY_BACK) c->last_button = s8(to);
        else c->last_digit = s8(to);
        c->angle = 90;
        SNDSeSysCLICK(-1);
    } else if (IsButtonPushed_Cancel(0)) {
        cancel(c);
    } else if (IsButtonPushed_Status(0)) {
        SNDSeSysCANCEL(-1);
        end_loop(c, MWF_BACK);
    } else if (IsButtonPushed_OK(0)) {
        decide(c);
    } else {
        // 180 / 4 gives a pulse of 45 frames, and angles below 180 keep the sine from going
        // negative. Moving or typing sets 90 instead, so the highlight is at full strength at
        // once.
        c->angle = (c->angle + 4) % 180;
    }
    if (c->flash > 0) {
        // Scaled by frame_step and held at 0, since a step may overshoot; at 0 the flashing key is
        // forgotten.
        const s32 f = c->flash - 4 * klvwk.frame_step;
        c->flash = s16(f > 0 ? f : 0);
        if (c->flash == 0) c->pressed = -1;
    }
    c->level = sin_deg(f32(c->angle));
}

// ---- Drawing ----

void draw_digit_text(const char* fmt, int value, int n, int dx, int dy, int scale) {
    const STRUC_LAYOUT* e = entry(n);
    if (e == nullptr) return;
    char text[32];
    std::snprintf(text, sizeof text, fmt, value);
    disp_zen_ot(text, e->x + dx + C()->x, e->y + dy + C()->y, scale, kLayer);
}

void draw_buttons(const WORK* c) {
    // The short-code plate is used while the cursor is elsewhere; under the cursor the register
    // key is drawn like the other buttons.
    const bool short_code = filled_from_first(c) < DIGITS;
    for (const BUTTON& b : kButtons) {
        if (const STRUC_LAYOUT* box = entry(b.base + 9)) {
            char text[POPUP_TEXT_SIZE];
            std::snprintf(text, sizeof text, "%s#I1#=%s", MESSGet(0, 26), MESSGet(1, b.label));
            disp_zenRect_ot(text, UtilityKit::PartTextX(box->x + c->x), box->y + c->y, box->dw, 100, kLayer);
        }
        if (c->cursor == b.key) {
            const int page = page_of(entry(b.base + 6));
            for (int k = 6; k <= 8; k++) put_own(b.base + k, c->level, page);
            for (int k = 3; k <= 5; k++) put_own(b.base + k, 1.0f, page);
            continue;
        }
        const int page = page_of(entry(b.base));
        for (int k = 0; k <= 2; k++) {
            if (b.key == KEY_REGISTER && short_code) put_own(LO_REGISTER_OFF + k, 1.0f, page);
            else put_own(b.base + k, 1.0f, page);
        }
    }
}

}  // namespace

CSetCallback::~CSetCallback() = default;

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) {
    if (WORK* c = C()) {
        // The animation reports sixteenths of a pixel, so 320 becomes 20. The last place reported
        // stays in WORK and holds the panel still between the two slides.
        c->x = s32(x / 16);
        c->y = s32(y / 16);
    }
    return 1;
}

s64 MakeCode(const s8 digit[DIGITS]) {
    s64 code = 0;
    // Horner's scheme, most significant digit first: 1, 2, 3 grow as 1, 12, 123. Twelve digits
    // reach 999999999999, too much for 32 bits, hence the s64.
    for (int i = 0; i < DIGITS; i++) code = code * 10 + digit[i];
    return code;
}

// Result -1 takes index 0 and gives 7446, -5 takes index 4 and gives 7449. Codes outside that
// range fall back to 7447.
int ResultMessage(int result) { return result <= -1 && result >= -5 ? kRefusal[-result - 1] : 7447; }

void Init() {
    // Placement new into a gwork_alloc block: Term has to call the destructor by hand, and delete
    // must not be used on it. The value initialisation zeroes the fields not set below.
    WORK* c = new (gwork_alloc(sizeof(WORK), 16)) WORK();
    mpMenu_FriendCode_Work = c;
    c->task.Create(8);
    c->spr.SSA_alloc(2);
    SSALoadSub(&c->spr, 0, kFileIn);
    SSALoadSub(&c->spr, 1, kFileOut);
    c->popup.alloc(2, kPopupLayer);
    c->popup.add_item(0, MESSGet(1, 7446), 0);
    c->popup.add_item(1, 2528, POPUP_CHOICE);
    // Filling bytes with -1 marks the boxes empty because digit is an array of one-byte values; a
    // wider type would need its size kept in the count.
    std::memset(c->digit, -1, sizeof c->digit);
    // Holds the panel far to the left until the in animation reports its first place.
    c->x = -1024;
    c->pressed = -1;
    c->layout = LOLoad(kLayout, &c->layout_rows);
}

void Exec() {
    if (WORK* c = C()) c->spr.Exec(32, 0);
}

void Draw() {
    if (C() == nullptr) return;
    render();
    C()->spr.Draw();
}

void Term() {
    WORK* c = C();
    if (c == nullptr) return;
    MEMFree(c->task.entries);
    c->task.entries = nullptr;
    c->~WORK();
    mpMenu_FriendCode_Work = nullptr;
}

void Task_Main(int phase, void* work) {
    WORK* c = C();
    if (phase == TASK_PHASE_START) {
        // Pushed in reverse: the last one, Task_In, is on top and runs first, and each Pop
        // uncovers the next.
        c->task.Push(Task_Out, &c->task);
        c->task.Push(Task_Loop, &c->task);
        c->task.Push(Task_In, &c->task);
        W()->flag &= ~(MWF_NEXT | MWF_BACK);
        W()->screen = MWS_FRIENDCODE;
    } else if (phase == TASK_PHASE_EXEC) {
        c->task.Update();
        // work is the menus' own stack, not c->task; this screen takes itself off it once its
        // inner steps are done.
        if (c->task.IsEmpty()) static_cast<cTASK*>(work)->Pop(false);
    }
}

void Task_In(int phase, void*) {
    WORK* c = C();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(W()->tex[kTitleSlot].page, 0, 0);
        c->spr.PlaySsa(0, kPanelOt, 0, 0, SSA_WIDE, &c->cb);
        c->cursor = 0;
        c->caret = 0;
        // Must stay on the way in: the friend list still reads these digits through
        // mpMenu_FriendCode_Work after this screen has ended.
        std::memset(c->digit, -1, sizeof c->digit);
        // Paired with the call in the end phase, so the pause lasts exactly as long as the slide.
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (c->spr.SlotEnded(0)) c->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        c->spr.EndSsa(0);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Out(int phase, void*) {
    WORK* c = C();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        InfoBar_setString(0, -1, -1);
        c->spr.PlaySsa(1, kPanelOt, 0, 0, SSA_WIDE, &c->cb);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (c->spr.SlotEnded(1)) c->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        c->spr.EndSsa(1);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Loop(int phase, void*) {
    WORK* c = C();
    if (phase == TASK_PHASE_START) {
        c->last_button = -1;
        HelpBar_Start(7444);
    } else if (phase == TASK_PHASE_EXEC) {
        loop_frame(c);
    } else if (phase == TASK_PHASE_END) {
        // Nothing counts the flash down once the loop has ended, so without this a key would stay
        // lit during the slide out.
        c->pressed = -1;
    }
}

void Task_Error(int phase, void* work) {
    cPopup* p = static_cast<cPopup*>(work);
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->popup_cur = p;
        w->flag |= MWF_POPUP;
        p->open(0, 0);
    } else if (phase == TASK_PHASE_EXEC) {
        // Task_Loop does nothing on its return, so the refused digits and the cursor stand as they
        // were and can be corrected.
        if (p->exec(0) != 0) C()->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->flag &= ~MWF_POPUP;
    }
}

void render() {
    WORK* c = C();
    // The guard covers entries 0 to 93, which is why label can be used below without a null check.
    if (c == nullptr || c->layout == nullptr || c->layout_rows < LO_ROWS) return;
    // 1. the typed digits, up to the first empty box
    for (int i = 0; i < DIGITS && c->digit[i] >= 0; i++) draw_digit_text("#I1#W#j#=%d", c->digit[i], LO_DIGITS + i, 0, 0, 125);
    // 2. the boxes, 3. the caret under its box
    const int box_page = page_of(entry(LO_BOX));
    for (int i = 0; i < DIGITS; i++) put_at(LO_BOX, LO_BOXES + i, 1.0f, box_page);
    // The caret blinks by the global frame count, apart from c->angle, so cursor moves do not
    // restart its 45-frame cycle.
    const f32 blink = sin_deg(f32(((klvwk.frame_count + 8) * 4) % 180));
    put_at(LO_CARET, LO_BOXES + c->caret, blink, page_of(entry(LO_CARET)));
    // 4. the code's plate
    const int plate = page_of(entry(LO_PLATE));
    for (int n = LO_PLATE; n <= LO_PLATE + 2; n++) put_own(n, 1.0f, plate);
    // 5. key labels, 6. the pressed key's flash, 7. the cursor's key, 8. the keys
    const STRUC_LAYOUT* label = entry(LO_KEY_LABEL);
    for (int k = 0; k <= 9; k++) draw_digit_text("#I1#W#j#=%d", k, LO_KEYS + k, label->x, label->y, 100);
    if (c->pressed >= 0 && c->pressed <= 9)
        put_at(LO_KEY_FLASH, LO_KEYS + c->pressed, sin_deg(f32(c->flash / 32)), page_of(entry(LO_KEY_FLASH)));
    if (c->cursor >= 0 && c->cursor <= 9) put_at(LO_KEY_CURSOR, LO_KEYS + c->cursor, c->level, page_of(entry(LO_KEY_CURSOR)));
    const int key_page = page_of(entry(LO_KEY_FRAME));
    for (int k = 0; k <= 9; k++) put_at(LO_KEY_FRAME, LO_KEYS + k, 1.0f, key_page);
    // 9. the panel behind, 10. the button row
    const int back_page = page_of(entry(LO_BACKDROP + 5));
    for (int n = LO_BACKDROP + 5; n >= LO_BACKDROP; n--) put_own(n, 1.0f, back_page);
    draw_buttons(c);
}

}  // namespace WIFI_FRIENDCODE
