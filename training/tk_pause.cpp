// The training pause menu: the plus button's menu over a running game (retry, how to play, change
// game or character, quit, resume) and, after the result screen, the menu of what to do next.
#include <cstring>

#include "app/mchg.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "menu/MenuTrainingTutorial.h"
#include "training/tkSubCls.h"
#include "ui/Popup.h"

namespace {

constexpr u32 kPlus = 0x2000;
constexpr u32 kCancelB = 0x20, kCancel1 = 0x4000;
constexpr int kLayer = 4114;
constexpr int kMainItems = 8;
constexpr int kHelpMenu = 2531, kHelpHowto = 806;

// These ids are given to the main popup's choices and come back as its nDecideId.
enum : int { ITEM_RETRY = 1, ITEM_HOWTO = 2, ITEM_GAME = 3, ITEM_CHARA = 4, ITEM_QUIT = 5, ITEM_RESUME = 6 };

// A confirmation: its text lines from `first`, then yes and no.
struct CONFIRM {
    // Shown is 0 for the menu over a running game and 1 for the one after the result.
    s8 item, mode, shown;
    s16 first;
    s8 lines;
    s16 yes, no;
};
// Mode -1 stands for the debug mode and a single game; rows are searched in order.
const CONFIRM kConfirm[] = {
    {ITEM_RETRY, 3, 0, 4470, 1, 4471, 4472},  {ITEM_RETRY, -1, 0, 4390, 2, 4392, 4393},
    {ITEM_RETRY, 2, 0, 4390, 2, 4392, 4393},  {ITEM_RETRY, 0, 0, 4406, 2, 4408, 4409},
    {ITEM_GAME, 3, 0, 4458, 2, 4460, 4461},   {ITEM_GAME, 4, 0, 4450, 2, 4452, 4453},
    {ITEM_GAME, -1, 0, 4394, 2, 4396, 4397},  {ITEM_GAME, 0, 0, 4410, 2, 4412, 4413},
    {ITEM_CHARA, 3, 0, 4462, 2, 4464, 4465},  {ITEM_CHARA, 4, 0, 4454, 2, 4456, 4457},
    {ITEM_CHARA, -1, 0, 4402, 2, 4404, 4405}, {ITEM_CHARA, 0, 0, 4414, 2, 4416, 4417},
    {ITEM_QUIT, 0, 0, 4418, 2, 4420, 4421},   {ITEM_QUIT, 2, 0, 4422, 1, 4423, 4424},
    {ITEM_QUIT, 3, 0, 4466, 2, 4468, 4469},   {ITEM_QUIT, 4, 0, 4440, 2, 4442, 4443},
    {ITEM_QUIT, -1, 0, 4398, 2, 4400, 4401},  {ITEM_QUIT, 0, 1, 4434, 1, 65, 66},
    {ITEM_QUIT, 2, 1, 4439, 1, 65, 66},       {ITEM_QUIT, 3, 1, 4429, 1, 65, 66},
    {ITEM_QUIT, 4, 1, 4429, 1, 4442, 4443},   {ITEM_QUIT, -1, 1, 4429, 1, 65, 66},
};

// Null means that the item has no question in this mode, which pause_confirm_open takes as
// consent.
const CONFIRM* find_confirm(int item, int mode, bool shown) {
    const int m = mode == TRMODE_DEBUG || mode == TRMODE_SINGLE ? -1 : mode;
    for (const CONFIRM& c : kConfirm)
        if (c.item == item && c.mode == m && c.shown == (shown ? 1 : 0)) return &c;
    return nullptr;
}

}  // namespace

// Fills out with pairs of item id and message and returns their number, at most 6. In the full
// menu item i + 1 has message base + i: with base 4378, retry is 4378 and resume 4383. After the
// result a caravan gets no items, because tr_pause_menu goes straight to the quit question.
int trPauseMenuItems(int mode, bool shown, int base, int (*out)[2]) {
    int n = 0;
    auto add = [&](int id, int msg) { out[n][0] = id, out[n][1] = msg, n++; };
    if (!shown) {
        if (mode == TRMODE_TRIATHLON) {
            add(2, base + 1), add(3, 7542), add(4, 7543), add(5, base + 4), add(6, base + 5);
        } else if (mode == TRMODE_CARAVAN) {
            add(1, base), add(2, base + 1), add(5, 4388), add(6, base + 5);
        } else {
            for (int i = 0; i < 6; i++) add(i + 1, base + i);
        }
    } else if (mode == TRMODE_ROOM) {
        add(1, 4430), add(3, 4431), add(4, 4432), add(5, 4433);
    } else if (mode == TRMODE_TRIATHLON) {
        add(3, 7542), add(4, 7543), add(5, 7544);
    } else if (mode != TRMODE_CARAVAN) {
        add(1, 4425), add(3, 4426), add(4, 4427), add(5, 4428);
    }
    return n;
}

// The outputs are left untouched when there is no question.
bool trPauseConfirm(int item, int mode, bool shown, int* first, int* lines, int* yes, int* no) {
    const CONFIRM* c = find_confirm(item, mode, shown);
    if (c == nullptr) return false;
    *first = c->first, *lines = c->lines, *yes = c->yes, *no = c->no;
    return true;
}

int trPauseMenuBase(int mode) {
    if (mode == TRMODE_ROOM) return 4378;
    return match_setting.game_mode == 7 ? 4384 : 4372;
}

// Besides blocking a new menu, 0 makes tr_pause_menu close an open one over a running game, as if
// resume had been chosen.
void tkSubCls::pmenu_enable(int on) { pause_ok = s8(on != 0); }

void tkSubCls::tr_help_set(int id) {
    // A bar already up only changes its message, so its animation does not start again.
    if (helpbar_shown) {
        if (ssa_helpbar.mess != id) ssa_helpbar.mess = id;
        return;
    }
    ssa_helpbar.mess = id;
    helpbar_shown = 1;
    ssa_helpbar.end2(1, 3);
    ssa_helpbar.start(1, 0);
}

void tkSubCls::pause_help_hide() {
    ssa_helpbar.end2(1, 3);
    ssa_helpbar.start(3, 0);
    helpbar_shown = 0;
}

// The caller must set pause_item first: a yes is carried out for pause_item, not for this
// argument.
void tkSubCls::pause_confirm_open(int item) {
    const CONFIRM* c = find_confirm(item, mode, result_shown != 0);
    if (c == nullptr) {  // an item without a question: its outcome at once
        pause_outcome(item);
        return;
    }
    popup_confirm = new cPopup();
    // Two entries more than the text lines, for yes (id 1) and no (id 2). The text lines are
    // consecutive messages: 4390 with 2 lines shows 4390 and 4391.
    popup_confirm->alloc(c->lines + 2, kLayer);
    for (int i = 0; i < c->lines; i++) popup_confirm->add_item(0, c->first + i, 0);
    popup_confirm->add_item(1, c->yes, POPUP_CHOICE);
    popup_confirm->add_item(2, c->no, POPUP_CHOICE);
    popup_confirm->open(result_shown ? 0 : 1, popup_flag);
    confirm_open = 1;
}

// Ends the menu and carries out the item. Both popups are gone afterwards, so tr_pause_menu must
// return without touching them.
void tkSubCls::pause_outcome(int item) {
    delete popup_confirm;
    delete popup_main;
    popup_confirm = popup_main = nullptr;
    pause_open = confirm_open = howto_open = 0;
    // These two bits were set when the menu opened over the running game.
    klvwk.pause_b &= u16(~0x100u);
    klvwk.pause_a &= u16(~0x20u);
    if (result_shown) {
        // After the result the menu opens without a button press, so it would come back on the
        // next call if pause_ok stayed set.
        pause_ok = 0;
        if (item == ITEM_RETRY && helpbar_shown) pause_help_hide();
    } else if (helpbar_shown) {
        pause_help_hide();
    }
    switch (item) {
    case ITEM_RETRY:
        if (mode == TRMODE_ROOM) {
            clr_tp_kz();
            ClubroomEventManager::resetEventParamAll();
        }
        MCHGSet(cur_maph, cur_mapl, 15);
        ret_map_bakf = 1;
        break;
    case ITEM_GAME: tkMchgReturn(1); break;
    case ITEM_CHARA: tkMchgReturn(2); break;
    case ITEM_QUIT: tkMchgReturn(0); break;
    default:
        // Resuming after the result means going on from the result screen; over a running game,
        // closing the menu is enough.
        if (result_shown) tkResultCont();
        break;
    }
}

// Runs one step of the menu per call: open it, then serve the tutorial, the question or the main
// list, in that order. While the tutorial or a question is up, the call returns before the main
// list.
void tkSubCls::tr_pause_menu() {
    KLV_PAD& pad = klvwk.pad[0];
    // 1.
    if (popup_main == nullptr && !(app_wk.flag & APPF_MCHG)) {
        if (!pause_ok) return;
        if (result_shown || (pad.pressed & kPlus)) {
            // The press is used up here, since step 5 of this same call would otherwise turn it
            // into a cancel and close the new menu.
            pad.pressed &= ~kPlus;
            pause_open = 1;
            popup_main = new cPopup();
            popup_main->alloc(kMainItems, kLayer);
            int items[kMainItems][2];
            const int n = trPauseMenuItems(mode, result_shown != 0, trPauseMenuBase(mode), items);
            for (int i = 0; i < n; i++) popup_main->add_item(items[i][0], items[i][1], POPUP_CHOICE);
            if (!result_shown) {
                popup_main->open(0, popup_flag);
                klvwk.pause_b |= 0x100;
                klvwk.pause_a |= 0x20;
            } else if (mode == TRMODE_CARAVAN) {
                // The main popup stays empty and unopened; only the question is shown, and either
                // answer ends the menu in step 4.
                pause_item = ITEM_QUIT;
                pause_confirm_open(ITEM_QUIT);
            } else {
                popup_main->open(0, popup_flag);
            }
            tr_help_set(kHelpMenu);
        }
    }
    // 2.
    if (!pause_open) return;
    MENU_TRAININGTUTORIAL::TrainingTutorial_Exec();
    MENU_TRAININGTUTORIAL::TrainingTutorial_Draw();
    // 3.
    if (howto_open) {
        if (!MENU_TRAININGTUTORIAL::TrainingTutorial_IsClosed()) return;
        howto_open = 0;
        popup_main->open(-1000, popup_flag);
        tr_help_set(kHelpMenu);
    }
    // 4.
    if (confirm_open) {
        if (popup_confirm->exec(0) == 0) {
            popup_confirm->draw();
            return;
        }
        // The answer must be read before the popup is deleted.
        const int id = popup_confirm->nDecideId;
        delete popup_confirm;
        popup_confirm = nullptr;
        confirm_open = 0;
        if (id == 1) {
            const int item = pause_item;
            pause_outcome(item == ITEM_RETRY || item == ITEM_GAME || item == ITEM_CHARA || item == ITEM_QUIT ? item
                                                                                                              : ITEM_RESUME);
            return;
        }
        // There is no main list to go back to here, so no counts as resume.
        if (result_shown && mode == TRMODE_CARAVAN) {
            pause_outcome(ITEM_RESUME);
            return;
        }
        // After a no the main list reopens and already runs in this call.
        popup_main->open(-1000, popup_flag);
    }
    // 5.
    if (!result_shown && !confirm_open && !howto_open && (pad.pressed & kPlus)) {
        // Plus closes the open menu by standing in for a cancel button: B with extension 1 or 2,
        // button 1 otherwise. After the result it has no such effect.
        pad.pressed &= ~kPlus;
        const int ext = wiiConGetExtension(0);
        pad.pressed |= ext == 1 || ext == 2 ? kCancelB : kCancel1;
    }
    // 6.
    if (popup_main->exec(0) == 0) {
        // A menu whose permission was withdrawn while nothing was decided closes as resume.
        if (!result_shown && !pause_ok) pause_outcome(ITEM_RESUME);
        else popup_main->draw();
        return;
    }
    // Kept in a member because the question is answered in a later call.
    pause_item = s16(popup_main->nDecideId);
    switch (pause_item) {
    case ITEM_RETRY:
    case ITEM_GAME:
    case ITEM_CHARA:
        // After the result these three act at once; quit still goes through its question.
        if (result_shown) pause_outcome(pause_item);
        else pause_confirm_open(pause_item);
        break;
    case ITEM_HOWTO:
        howto_open = 1;
        MENU_TRAININGTUTORIAL::TrainingTutorial_Start(game);
        tr_help_set(kHelpHowto);
        break;
    case ITEM_QUIT: pause_confirm_open(ITEM_QUIT); break;
    case ITEM_RESUME:
    // The decision id -1000 is treated like choosing resume.
    case -1000: pause_outcome(ITEM_RESUME); break;
    default: break;
    }
}
