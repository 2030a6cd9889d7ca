// The in-map menu: a pointer over the map with four icons, marker balloons, edge panning and the
// easy-mode and save buttons; and the interface panels' callbacks that the menu's icons, goal
// text, points, bird's-eye frame and balloon are drawn through.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"

namespace {

constexpr int kShift43 = 106;    // a 4:3 layout's offset on the screen, pixels
constexpr int kWideShift = 90;   // the panels' spread on a 16:9 screen, pixels
constexpr int kTextLayer = 3867;
// Bits of ui_request that mean the panels are still moving. They include the 0x200, 0x1000 and
// 0x2000 raised in this menu, so after each such request the menu waits until the bits are gone.
constexpr u32 kAnimating = 0xFE00;
constexpr u32 kSaveButton = 0x2000, kEasyButton = 0x1000;
constexpr u32 kLeft = 0x100, kRight = 0x200, kDown = 0x400, kUp = 0x800;
constexpr const char* kIconName[4] = {"Icon01", "Icon02", "Icon03", "Icon04"};
// Sixteenths of a pixel: 1440 is 90 pixels, the same spread as kWideShift, outwards for the left
// and right pairs.
constexpr s32 kIconOffset[4] = {-1440, -1440, 1440, 1440};

Caravan_WORK* wk() { return gpCaravan_Work; }
bool wide() { return klvwk.wide != 0; }
bool easy_mode() { return (u32(g_Savedata_Usr.flag) & 0x2) != 0; }
bool is(const SSAL_PARTS* part, const char* name) { return part != nullptr && std::strcmp(part->szName, name) == 0; }

// Primitives hold their corners in sixteenths of a pixel, so callers multiply pixels by 16.
void move_prim(PRIM_SPR* p, int dx16) {
    for (auto& c : p->pos) c[0] = s16(c[0] + dx16);
}

// The pointer's cursor of user 0 shown and used again (or put away).
void pointer_on() {
    MenuCsrPointer_Use(0, true);
    MenuCsrPointer_Show(0, true);
}
void menu_flags_off() {
    caravan_rollover_end();
}

// A text no wider than the part, centred in it (or right-aligned), at `scale`.
void text_in_part(const char* text, const PRIM_SPR* p, int scale, int dy, bool right) {
    const int x0 = p->pos[0][0] / 16, y0 = p->pos[0][1] / 16;
    const int pw = p->pos[2][0] / 16 - x0;
    // The text is measured by drawing it far off the left of the screen, as the width is what
    // disp_zen() returns.
    int width = disp_zen(text, -2000, 0, scale);
    if (width > pw && width > 0) {
        // A text 200 wide in a part of 150 at scale 75 comes out at 75 * 150 / 200 = 56. The test
        // for a width above 0 keeps the division valid.
        scale = scale * pw / width;
        width = pw;
    }
    const int x = right ? x0 + pw - width : x0 + (pw - width) / 2;
    disp_zen_ot(text, x, y0 + dy, scale, kTextLayer);
}

void idle_anim() {
    Caravan_WORK* w = wk();
    _PWORK* c = w->player;
    if (c == nullptr) return;
    const _PANM* a = caravan_anm(c);
    const bool ended = a != nullptr && (a->flag & 0x3) != 0;
    const KLV_PAD* p = caravan_main_pad();
    // A rest animation that has ended with no button or stick held is followed by one of the
    // numbers 1 to 3 at random; when that one ends, the character returns to 0. Held input keeps
    // it in 0.
    if (c->crv_anm == 0 && (p->held | p->stick_held) == 0 && ended)
        set_anm(c, klvRndi(0, 2) + 1, 1, 0);
    else if (c->crv_anm >= 1 && c->crv_anm <= 3 && ended)
        set_anm(c, 0, 1, 0);
}

// ---- The menu's frame, in its exclusive cases and then in order ----

bool pan_at_edge() {
    int x, y;
    MenuCsrPointer_GetCsr(0, &x, &y);
    const KLV_PAD* p = caravan_main_pad();
    const u32 held = p->held | p->stick_held;
    // 16-pixel bands inside where the pointer stops, on either screen shape
    int left, top, right, bottom;
    MenuCsrPointer_GetRange(&left, &top, &right, &bottom);
    // The pointer must be in the band and the direction towards that edge held. Resting at the
    // edge, or pushing along it, does not pan.
    const bool pan = (x < left + 16 && (held & kLeft)) || (x >= right - 16 && (held & kRight)) ||
                     (y < top + 16 && (held & kUp)) || (y >= bottom - 16 && (held & kDown));
    // The camera is run on each call, with or without a pan, and its result decides whether the
    // menu treats the map as moving.
    return ctrl_map_camera(0, pan) != 0;
}

int hovered_icon() {
    const SSA::MENU_TOP::CSetCallback* cb = wk()->cb.pMenuTop;
    if (cb == nullptr) return -1;
    int x, y;
    MenuCsrPointer_GetCsr(0, &x, &y);
    for (int k = 0; k < 4; k++) {
        // The rectangles are those the icon callback stored when it last drew, so they include the
        // icon's growth. Right and bottom edges are outside.
        const s32* r = cb->nRect[k];
        if (r[0] <= x && x < r[2] && r[1] <= y && y < r[3]) return k;
    }
    return -1;
}

// Starts the screen of an icon. The tasks are pushed in reverse: the menu's leaving runs first,
// then the screen's opening, then the screen itself. The fourth icon only asks a question, so the
// menu stays where it is.
void decide_icon(int k) {
    cTASK* t = wk()->task;
    void* const out = reinterpret_cast<void*>(1);
    switch (k) {
    case 0:
        t->Push(Task_SelectMap, nullptr);
        t->Push(Task_SelectMapIn, nullptr);
        t->Push(Task_EffectStartMatch, reinterpret_cast<void*>(2));
        t->Push(Task_MenuOut, out);
        break;
    case 1:
        t->Push(Task_DispItem, nullptr);
        t->Push(Task_DispItemStart, nullptr);
        t->Push(Task_MenuOut, out);
        break;
    case 2:
        t->Push(Task_DispInfo, nullptr);
        t->Push(Task_DispInfoStart, nullptr);
        t->Push(Task_MenuOut, out);
        break;
    default: t->Push(Task_AskReturnBST, nullptr); break;
    }
    SNDSeSysOK(-1);
}

void menu_open() {
    Caravan_WORK* w = wk();
    // 1.
    w->flag |= CARAVAN_FLAG_POINTER;
    // The pointer starts on the character, or at the top left corner when there is none.
    f32 s[3] = {0, 0, 0};
    if (w->player != nullptr) klvCnvScreen(s, w->player->pos);
    MenuCsrPointer_Use(0, true);
    MenuCsrPointer_SetCsr(0, int(s[0]), int(s[1]));
    MenuCsrPointer_Show(0, true);
    // 2.
    menu_flags_off();
    // 3.
    w->pan_speed = w->pan_dir = 0.0f;
    w->pan_vel[0] = w->pan_vel[1] = 0.0f;
    // 4.
    caravan_set_help(caravan_map_help(true));
    // This bit is part of kAnimating, so menu_frame() takes no input until the menu has come in.
    w->ui_request |= 0x200;
    // 5.
    if (w->clr_anm[2] != nullptr) caravan_bg_colour(2, 1.0f);
    // 6.
    SNDSePlay(258, 128, 128);
}

void menu_frame() {
    Caravan_WORK* w = wk();
    SSA::MENU_TOP::CSetCallback* cb = w->cb.pMenuTop;
    // 1.
    if (w->ui_request & kAnimating) return;
    // 2.
    if (IsButtonPushed_Cancel(0)) {
        // Without the hover bit the callback lets the icon shrink back while the menu leaves.
        if (cb != nullptr) cb->nHover = 0;
        w->task->Pop(true);
        int x, y;
        caravan_player_cell(&x, &y);
        // The cell is tested before it is used as an index. With no marker there the camera aims
        // at its present target and so stays put.
        const _PDISP* m = (x >= 0 && y >= 0 && x < CARAVAN_GRID && y < CARAVAN_GRID) ? w->marker[y][x].mdl : nullptr;
        w->req_trg[0] = m != nullptr ? m->pos[0] : klvwk.cam_trg[0];
        w->req_trg[1] = m != nullptr ? m->pos[1] : klvwk.cam_trg[1];
        w->task->Push(Task_AdjustCamera, nullptr);
        SNDSePlay(258, 128, 128);
        return;
    }
    const u32 pressed = caravan_main_pad()->pressed;
    // 3.
    if (pressed & kSaveButton) {
        // With saving blocked the press is used up and nothing else is done this frame.
        if (app_wk.flag & 0x8000) return;
        // Clearing the flag is what makes the RESUME phase of Task_ControlMenu() bring the pointer
        // back after the question.
        w->flag &= ~CARAVAN_FLAG_POINTER;
        menu_flags_off();
        MenuCsrPointer_Disable(0);
        w->task->Push(Task_AskSaveCaravan, reinterpret_cast<void*>(2628));
        return;
    }
    // 4.
    if (pressed & kEasyButton) {
        w->task->Push(easy_mode() ? Task_EasyModeOff : Task_EasyModeOn, nullptr);
        return;
    }
    // 5.
    if (!pan_at_edge()) {
        // 6.
        const int k = hovered_icon();
        // True only on the frame the pointer reaches an icon, so the sound plays once and the
        // swing isn't restarted while it rests there.
        if (k >= 0 && cb != nullptr && cb->nHover != (1u << k)) {
            cb->nHover = u8(1u << k);
            cb->nCounter = 0;
            cb->nActive |= u8(1u << k);
            SNDSePlay(258, 128, 128);
        }
        if (k >= 0) {
            // 7.
            menu_flags_off();
            if (IsButtonPushed_OK(0)) {
                if (cb != nullptr) cb->nHover = 0;
                decide_icon(k);
            }
        } else {
            // 8.
            if (cb != nullptr) cb->nHover = 0;
            if (IsButtonPushed_OK(0)) {
                // OK on the map works as a switch: it closes an open balloon, else it sets the
                // flag that lets rollover_chk() open one. That call comes after this, so the
                // balloon can appear in the same frame.
                if (w->flag & CARAVAN_FLAG_ROLLOVER) caravan_rollover_end();
                else w->flag |= CARAVAN_FLAG_MENU;
            }
            // Called only off the icons and while the map isn't panning, so a marker behind an
            // icon does not react.
            rollover_chk();
        }
    }
    // 9.
    idle_anim();
}

// Undoes menu_open(): pointer off, the map's own help text, the panels' leaving request and the
// map's background colour.
void menu_close() {
    Caravan_WORK* w = wk();
    w->flag &= ~CARAVAN_FLAG_POINTER;
    menu_flags_off();
    MenuCsrPointer_Disable(0);
    caravan_set_help(caravan_map_help(false));
    w->ui_request |= 0x1000;
    if (w->clr_anm[1] != nullptr) caravan_bg_colour(1, 1.0f);
}

}  // namespace

void Task_ControlMenu(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START: menu_open(); break;
    case TASK_PHASE_RESUME:
        // Runs after a task above the menu has ended. The flag is clear only if the pointer was
        // put away for the save question; the icon screens leave it set and get the pointer back
        // from Task_MenuIn().
        if (!(w->flag & CARAVAN_FLAG_POINTER)) {
            w->flag |= CARAVAN_FLAG_POINTER;
            pointer_on();
        }
        break;
    case TASK_PHASE_EXEC: menu_frame(); break;
    case TASK_PHASE_END: menu_close(); break;
    default: break;
    }
}

void Task_MenuOut(int phase, void* work) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        // The argument is a plain number in a pointer: 1 is passed when an icon's screen follows,
        // and picks another leaving request than the usual one.
        w->ui_request |= work == reinterpret_cast<void*>(1) ? 0x2000 : 0x1000;
        MenuCsrPointer_Disable(0);
        MenuCsrPointer_SetRolloverFlag(0, true);
    } else if (phase == TASK_PHASE_EXEC && !(w->ui_request & kAnimating)) {
        w->task->Pop(false);
    }
}

void Task_MenuIn(int phase, void* work) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        w->ui_request |= 0x200;
        // Argument 1 is for coming back from a full screen such as the map select, where the rest
        // of the interface has to return too.
        if (work == reinterpret_cast<void*>(1)) {
            w->ui_request |= 0x8;
            w->flag |= CARAVAN_FLAG_UI;
        }
        HelpBar_AddText(0);
        caravan_set_help(caravan_map_help(true));
        break;
    case TASK_PHASE_EXEC:
        if (!(w->ui_request & kAnimating)) w->task->Pop(false);
        break;
    case TASK_PHASE_END:
        // The pointer comes back only after the panels have stopped, so it can't be used on icons
        // still moving.
        pointer_on();
        MenuCsrPointer_SetRolloverFlag(0, false);
        break;
    default: break;
    }
}

// ---- The panels' callbacks ----

int SSA::MENU_TOP::CSetCallback::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long, long, f32,
                                                  PRIM_SPR* prim) {
    for (int k = 0; k < 4; k++) {
        if (!is(part, kIconName[k])) continue;
        // 1.
        const u8 bit = u8(1u << k);
        // The active bit outlasts the hover bit: an icon the pointer has left keeps shrinking here
        // until it is back to its own size.
        if (nActive & bit) {
            f32 s = 0.0f;
            if (nHover & bit) {
                // Ten degrees a call, so one swing takes 18 calls.
                s = std::sin((f32(M_PI) / 180.0f) * f32((10 * nCounter) % 180));
                nCounter++;
                fScale[k] += 0.1f;
            } else {
                fScale[k] -= 0.05f;
                if (fScale[k] <= 1.0f) nActive &= u8(~bit);
            }
            // A hovered icon grows by 0.1 a call up to a limit that swings between 1.2 and 1.3; a
            // left one falls by 0.05 a call and stops at 1.
            fScale[k] = std::fmax(1.0f, std::fmin(fScale[k], 1.2f + 0.1f * s));
            const int w = (prim->pos[2][0] - prim->pos[0][0]) / 2, h = (prim->pos[2][1] - prim->pos[0][1]) / 2;
            // The growth is the same on both sides: a half width of 320 at scale 1.25 gives 80,
            // which moves each side out by 80 sixteenths, or 5 pixels.
            const int dx = int(f32(w) * fScale[k]) - w, dy = int(f32(h) * fScale[k]) - h;
            // top left, bottom left, bottom right, top right
            const int sx[4] = {-1, -1, 1, 1}, sy[4] = {-1, 1, 1, -1};
            for (int c = 0; c < 4; c++) {
                prim->pos[c][0] = s16(prim->pos[c][0] + sx[c] * dx);
                prim->pos[c][1] = s16(prim->pos[c][1] + sy[c] * dy);
            }
        }
        // 2.
        int shift = 0;
        if (wide()) move_prim(prim, kIconOffset[k]);
        else shift = kShift43;
        // Stored after growing and moving, in the screen pixels the pointer uses: on a 4:3 screen
        // a corner at 4800 becomes 300 - 106 = 194.
        nRect[k][0] = prim->pos[0][0] / 16 - shift;
        nRect[k][1] = prim->pos[0][1] / 16;
        nRect[k][2] = prim->pos[2][0] / 16 - shift;
        nRect[k][3] = prim->pos[2][1] / 16;
        return 0;
    }
    return 0;
}

int SSA::NEXT::CSetCallback::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long, long, f32,
                                              PRIM_SPR* prim) {
    const int spread = wide() ? kWideShift * 16 : 0;
    if (is(part, "Beginner")) {
        if (!easy_mode()) return 1;
        move_prim(prim, spread);
        return 0;
    }
    if (is(part, "BeginnerAct")) {
        move_prim(prim, spread);
        return 0;
    }
    // All parts but the two beginner ones spread to the left; those two were moved right and have
    // returned already.
    move_prim(prim, -spread);
    if (is(part, "text")) {
        prim->layer = kTextLayer;
        return 0;
    }
    if (is(part, "text_dummy")) {
        const Caravan_WORK* w = wk();
        const int goal = w != nullptr ? w->next_goal : 0;
        if (goal == 0) return 1;
        char text[256];
        std::snprintf(text, sizeof text, "#I1#=%s", MESSGet(1, goal));
        // Only the text's copy is shifted, because text is placed in screen pixels and the
        // primitive in the layout's. The part itself just marks the place and is dropped with 1.
        PRIM_SPR q = *prim;
        if (!wide()) move_prim(&q, -kShift43 * 16);
        text_in_part(text, &q, 75, 0, false);
        return 1;
    }
    return 0;
}

int SSA::INFO::CSetCallback::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long, long, f32,
                                              PRIM_SPR* prim) {
    // nOffsetX is added without scaling, so it is in sixteenths of a pixel, like the corners.
    move_prim(prim, (wide() ? kWideShift * 16 : 0) + nOffsetX);
    PRIM_SPR q = *prim;
    if (!wide()) move_prim(&q, -kShift43 * 16);
    char text[256];
    if (is(part, "text_dummy_NUM")) {
        std::snprintf(text, sizeof text, "%s%d", MESSGet(0, 38), int(Savedata_GetVelkorPoint()));
        // Aligned right, so the last digit stays in place as the number grows.
        text_in_part(text, &q, 75, 0, true);
        return 1;
    }
    if (is(part, "text_dummy_P")) {
        std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 40), MESSGet(1, 2598));
        disp_zen_ot(text, q.pos[0][0] / 16, q.pos[0][1] / 16, 75, kTextLayer);
        return 1;
    }
    return 0;
}

int SSA::SCROLL::CSetCallback::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long, long, f32,
                                                PRIM_SPR* prim) {
    const Caravan_WORK* w = wk();
    // 384 is fully visible: a value of 192 gives 0.5 and turns an alpha of 128 into 64. Values
    // above 384 leave the colour alone.
    const f32 fade = w != nullptr ? w->scroll_fade / 384.0f : 1.0f;
    if (fade < 1.0f) {
        const u32 a = u32(f32(prim->col >> 24) * std::fmax(fade, 0.0f));
        prim->col = (prim->col & 0x00FFFFFFu) | (a << 24);
    }
    if (wide()) {
        // On a wide screen only the left and right columns move out; parts with other names keep
        // their place.
        if (is(part, "TL") || is(part, "ML") || is(part, "BL")) move_prim(prim, -kWideShift * 16);
        if (is(part, "TR") || is(part, "MR") || is(part, "BR")) move_prim(prim, kWideShift * 16);
    }
    return 0;
}

int SSA::INFO_BALLOON::CSetCallback::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long, long, f32,
                                                      PRIM_SPR* prim) {
    static constexpr struct {
        const char* name;
        u16 corner;
    } kTail[4] = {{"hige_LT", 0}, {"hige_RT", 1}, {"hige_RB", 0x11}, {"hige_LB", 0x10}};
    // Three text parts share the balloon. A single line without marks uses the one-row part; with
    // a second line or marks it moves to the upper of two rows.
    const bool one = szLine1[0] != '\0', two = szLine2[0] != '\0';
    auto line = [&](const char* text) {
        PRIM_SPR q = *prim;
        if (!wide()) move_prim(&q, kShift43 * 16);
        text_in_part(text, &q, 66, isZENRubiMode() ? 4 : 0, false);
        return 1;
    };
    bool shown = true;
    bool matched = false;
    for (const auto& t : kTail)
        if (is(part, t.name)) shown = nCorner == t.corner, matched = true;
    if (!matched) {
        if (is(part, "text_dummy_row1of2")) return (!one || (!two && nToughness == 0)) ? 1 : line(szLine1);
        if (is(part, "text_dummy_row2of2")) return !two ? 1 : line(szLine2);
        if (is(part, "text_dummy_row1of1")) return (one && !two && nToughness == 0) ? line(szLine1) : 1;
        char name[32];
        for (int n = 1; n <= 5; n++) {
            std::snprintf(name, sizeof name, "toughness_slot_%02d", n);
            // With any marks all five slots are drawn, and the icons fill them up to the count: 3
            // shows icons 1 to 3 over five slots.
            if (is(part, name)) shown = nToughness != 0;
            std::snprintf(name, sizeof name, "toughness_icon_%02d", n);
            if (is(part, name)) shown = nToughness >= n;
        }
    }
    if (!shown) return 1;
    // The same shift as the text's copy gets, so that frame and text stay together on a 4:3
    // screen.
    if (!wide()) move_prim(prim, kShift43 * 16);
    return 0;
}
