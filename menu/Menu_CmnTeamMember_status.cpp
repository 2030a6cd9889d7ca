// The team-member panel's player status and special-move windows: the pages built from the match
// records and the save data, the window steps on a host's stack, the TP animation and the move set
// written back where the user edited it.
#include <cstring>
#include <new>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "platform/endian.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "menu/MenuSelectItem.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/StatusWindow.h"

namespace {

MenuCmnTeamMember_WORK* W() { return gpMenuCmnTeamMember_Work; }
bool valid(int side) { return W() != nullptr && (side == 0 || side == 1); }
// Does no check of its own, unlike SW and WW. A caller must first know that the side is 0 or 1 and
// the work exists, either through valid or through a non-null SW or WW for the same side.
MenuCmnTeamMember_SIDETASK& ST(int side) { return W()->sideTask[side]; }
stStatusWindow* SW(int side) { return valid(side) ? W()->statusWindow[side] : nullptr; }
stHissatsuWazaWindow* WW(int side) { return valid(side) ? W()->wazaWindow[side] : nullptr; }

constexpr int kStatusOt = 3867;
// One bit per side in the work's flags. While it is set, ExecStatusWindow and DrawStatusWindow
// serve that side's status window, or its move window once wazaOpen is above 0.
constexpr u32 kStatusRun[2] = {0x0800, 0x1000};
// With a side's bit set here, its move window runs and draws even though the side's kStatusRun bit
// is clear.
constexpr u32 kWazaAlone[2] = {0x2000, 0x4000};
constexpr int kPlayers = 16;
// The record's parameters in the page's order.
constexpr int kParmOrder[6] = {0, 2, 4, 3, 5, 1};
constexpr int kProgramMatch = 3;

// The side number itself travels in the task's work pointer. Nothing is allocated for it, so the
// pointer must never be dereferenced or freed.
int side_of(void* work) { return int(reinterpret_cast<intptr_t>(work)); }
void* work_of(int side) { return reinterpret_cast<void*>(intptr_t(side)); }

void set_flag(u32 f, bool on) {
    if (W() != nullptr) W()->flags = on ? W()->flags | f : W()->flags & ~f;
}

// The listed player k of the side that has pages: an id, not a supporter, with a match record.
MATCH_SETTING_PLAYER* paged(int side, int k, PLAYER_DEF** def) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return nullptr;
    PLAYER_DEF& d = list[k];
    if (d.ply_id == 0 || ChkPlyIDToSupporter(d.ply_id)) return nullptr;
    MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(side, d.ply_id);
    // def is written only when a record was found, so callers have to test the returned record
    // before they touch def.
    if (r != nullptr && def != nullptr) *def = &d;
    return r;
}

bool avatar(int move) { return move > 0 && WAZIsAvatarGroup(move); }

// Which groups hold a move, and which a move not of the avatar group: (own << 4) | any.
u32 group_words(const s16 waza[4][4], s16 further, bool saved) {
    // Bit g stands for group g. With an ordinary move in group 0 and an avatar move in group 2,
    // any is 5 and own is 1, so the result is 0x15. StatusPage splits the two halves again.
    u32 any = 0, own = 0;
    auto look = [&](int g, int move) {
        if (move <= 0) return;
        any |= 1u << g;
        if (!avatar(move)) own |= 1u << g;
    };
    for (int g = 0; g < 4; g++) {
        // A saved set counts only the first entry of groups 1 and 2 and the first three of groups
        // 0 and 3. A set from the match record is searched in all four places.
        const int n = !saved ? 4 : (g == 1 || g == 2) ? 1 : 3;
        for (int m = 0; m < n; m++) look(g, waza[g][m]);
    }
    look(0, further);
    return (own << 4) | any;
}

int saved_flags(int id) {
    const SAVEDATA_PLAYER* r = Savedata_getPlayerData(id);
    return r != nullptr ? int(get_be32(reinterpret_cast<const u8*>(r))) : 0;
}

}  // namespace

// The page shows a parameter without what items and the key-player role add to it.
int MenuCmnTeamMember_StatusPageValue(const MATCH_SETTING_PLAYER* r, int parm) {
    if (r == nullptr || parm < 0 || parm >= 6) return 0;
    // parm is the page's place and q the record's. For parm 1, q is 2; with param 80, an item
    // delta of 10 and a key-player delta of 5 the page shows 65. Deltas larger than the parameter
    // give 0, not a negative number.
    const int q = kParmOrder[parm];
    const int v = r->param[q] - r->item_delta[q] - r->keyman_delta[q];
    return v < 0 ? 0 : v;
}

void MenuCmnTeamMember_StatusPage(int side, const MATCH_SETTING_PLAYER* r, PLAYER_DEF* def, bool edit,
                                  stStatusData* page) {
    page->init(def, 0);
    for (int p = 0; p < 6; p++) {
        page->value[p] = MenuCmnTeamMember_StatusPageValue(r, p);
        // Row 0 of param_base serves TP, as the lines below show, so parameter rows start one
        // later. Page parameter 1 maps to record parameter 2 and therefore reads row 3.
        page->max[p] = r->param_base[1 + kParmOrder[p]][1];
    }
    // Previous and current values start out equal, so the interpolation in Eff_UpdateTP gives the
    // same number at whatever rate until an update sets them apart.
    page->tp = page->tpPrev = r->gp;
    page->tpMaxShown = page->tpMaxPrev = r->param_base[0][0];
    page->tpCap = r->param_base[0][1];
    page->level = s16(r->awake_level);
    page->levelPoints = r->velkor_point;
    for (int n = 0; n < MS_ITEM_USE_MAX; n++) {
        int slot = -1;
        // The first negative item ends the search, so entries after a gap are not seen. Of the
        // rest, only items that are not of type 1 and whose slot is this player's add their status
        // bits.
        const int item = MatchSetting_GetEntryUseItem(side, n, &slot);
        if (item < 0) break;
        if (MenuSelectItem_GetItemToType(item) != 1 && slot == MatchSetting_GetPlyidToDef(side, r->ply_id))
            page->itemFlags |= MenuSelectItem_GetItemToStatusAtb(item);
    }
    u32 words;
    // In edit mode the move set comes from the save data, not from the match record. The id is
    // checked first because it indexes wazaset directly. Each player has four groups of four moves
    // followed by the further move at 16, so move 1 of group 2 is at index 9.
    if (edit && def->ply_id >= 0 && def->ply_id < int(SAVEDATA_PLAYERS)) {
        const be<s16>* set = g_Savedata_Usr.wazaset[def->ply_id];
        s16 saved[4][4];
        for (int g = 0; g < 4; g++)
            for (int m = 0; m < 4; m++) saved[g][m] = set[g * 4 + m];
        // Building a page in edit mode also changes the match: the saved moves replace those in
        // the record, despite the const parameter. Callers must pass a record that may really be
        // written.
        MATCH_SETTING_PLAYER* w = const_cast<MATCH_SETTING_PLAYER*>(r);
        std::memcpy(w->waza, saved, sizeof saved);
        w->union_waza = set[16];
        words = group_words(saved, set[16], true);
    } else {
        words = group_words(r->waza, r->union_waza, false);
    }
    page->moveKinds = s32(words & 0xF);
    page->moveKindsNoAvatar = s32(words >> 4);
    const int f = saved_flags(def->ply_id);
    // Bit 0 wins over bit 1: flags 3 give mark 2, flags 2 give mark 0. Flags with neither bit, or
    // a player with no save record, give mark 1.
    page->mark = (f & 1) ? 2 : (f & 2) ? 0 : 1;
}

void MenuCmnTeamMember_ReInitStatusWindow(int side) {
    stStatusWindow* sw = SW(side);
    if (sw == nullptr) return;
    sw->pageCount = 0;
    const bool edit = ST(side).editMode == 1;
    // Only players that paged accepts take a page, so page numbers close up over skipped entries:
    // if entry 1 is a supporter, entries 0 and 2 become pages 0 and 1. SetWazaPages uses the same
    // filter and order, which lets one page number serve both windows.
    for (int k = 0; k < kPlayers; k++) {
        PLAYER_DEF* def = nullptr;
        const MATCH_SETTING_PLAYER* r = paged(side, k, &def);
        if (r == nullptr) continue;
        stStatusData page{};
        MenuCmnTeamMember_StatusPage(side, r, def, edit, &page);
        sw->registPage(&page);
    }
    ST(side).enableChangePage = 1;
}

// The order of the tests matters. A club room answers yes before the online rule is looked at;
// otherwise online play answers no whatever the mode is, and modes 4, 5 and 7 also need a side
// count of at least 1.
bool MenuCmnTeamMember_ChkUseFromSavedata(int side) {
    if (W() != nullptr && W()->clubRoom) return true;
    if (match_setting.rule_flags & MS_RULE_ONLINE) return false;
    const int mode = match_setting.game_mode;
    return (mode == 4 || mode == 5 || mode == 7) && MatchSetting_GetSideNum(side) >= 1;
}

void MenuCmnTeamMember_WazaPage(const MATCH_SETTING_PLAYER* r, PLAYER_DEF* def, bool save, stHissatsuWazaData* page) {
    page->init(def, save);
    // Pages on save data fill themselves from it, and take TP from the match record only in
    // program 3. The other pages take everything from the match record.
    if (save) {
        page->setFromSaveData();
        if (cur_maph == kProgramMatch) page->tp = r->gp;
        return;
    }
    page->tp = r->gp;
    page->tpMaxShown = r->param_base[0][0];
    page->tpCap = r->param_base[0][1];
    page->awakeLevel = r->awake_level;
    for (int g = 0; g < 4; g++)
        for (int m = 0; m < 4; m++) page->set[g][3 - m] = r->waza[g][m];
    // Has to follow the loop. The page keeps each group in reverse, so the loop has just put
    // waza[0][3] into set[0][0], and the further move takes that place over. UpdateWazaSet undoes
    // the same reversal.
    page->set[0][0] = r->union_waza;
}

void MenuCmnTeamMember_SetWazaPages(int side) {
    stHissatsuWazaWindow* ww = WW(side);
    if (ww == nullptr) return;
    ww->pageCount = 0;
    const bool save = MenuCmnTeamMember_ChkUseFromSavedata(side);
    for (int k = 0; k < kPlayers; k++) {
        PLAYER_DEF* def = nullptr;
        const MATCH_SETTING_PLAYER* r = paged(side, k, &def);
        if (r == nullptr) continue;
        auto* page = new stHissatsuWazaData{};
        MenuCmnTeamMember_WazaPage(r, def, save, page);
        ww->registPage(page);
        delete page;
    }
}

void MenuCmnTeamMember_UpdateWazaSet(int side) {
    stHissatsuWazaWindow* ww = WW(side);
    if (ww == nullptr) return;
    int k = 0;
    for (int n = 0; n < kPlayers; n++) {
        PLAYER_DEF* def = nullptr;
        MATCH_SETTING_PLAYER* r = paged(side, n, &def);
        if (r == nullptr) continue;
        // The page number advances for each player that paged accepts, even when the id test below
        // then skips that player. Later players thus stay lined up with their own pages.
        const int at = k++;
        if (at >= ww->pageCount) break;
        const stHissatsuWazaData& page = ww->pages[at];
        // If the line-up has changed since the pages were built, this keeps one player's moves
        // from being written to another. The moves go to both the definition and the match record,
        // so the two agree afterwards.
        if (page.playerId != def->ply_id) continue;
        for (int g = 0; g < 4; g++)
            for (int m = 0; m < 4; m++) {
                const s16 v = s16(page.set[g][3 - m]);
                def->waza[g][m] = v;
                r->waza[g][m] = v;
            }
        def->union_waza = s16(page.set[0][0]);
        r->union_waza = s16(page.set[0][0]);
    }
}

// ---- Windows ----

void MenuCmnTeamMember_CreateStatusWindow() {
    MenuCmnTeamMember_WORK* w = W();
    for (int s = 0; s < 2; s++) {
        w->statusWindow[s] = new stStatusWindow;
        w->statusWindow[s]->init(kStatusOt, 0);
        // The clearing must come before CreateWazaObj, which stores the window's type, side and
        // edit mode in this same struct. The work has to exist already, and TermStatusWindow must
        // run before windows are created a second time, since the pointers are overwritten here.
        w->sideTask[s] = {};
        w->sideTask[s].user = 0;
        w->sideTask[s].enableChangePage = 1;
        MenuCmnTeamMember_CreateWazaObj(s, 0, 0, false, false);
    }
}

void MenuCmnTeamMember_TermStatusWindow() {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr) return;
    for (int s = 1; s >= 0; s--) {
        if (w->wazaWindow[s] != nullptr) {
            w->wazaWindow[s]->term();
            delete w->wazaWindow[s];
            // With the pointers nulled, SW and WW return null, so the functions that test them do
            // nothing from here on, and a second call to this one is harmless.
            w->wazaWindow[s] = nullptr;
        }
        if (w->statusWindow[s] != nullptr) {
            w->statusWindow[s]->term();
            delete w->statusWindow[s];
            w->statusWindow[s] = nullptr;
        }
    }
}

void MenuCmnTeamMember_CreateWazaObj(int side, int user, int, bool sided, bool editable) {
    if (!valid(side)) return;
    MenuCmnTeamMember_WORK* w = W();
    if (w->wazaWindow[side] == nullptr) w->wazaWindow[side] = new stHissatsuWazaWindow;
    else w->wazaWindow[side]->term();
    MenuCmnTeamMember_SIDETASK& t = w->sideTask[side];
    t.wazaType = sided ? stHissatsuWazaWindow::TYPE_MULTI : stHissatsuWazaWindow::TYPE_SINGLE;
    t.winSide = sided ? side : 0;
    t.editMode = editable ? 1 : 0;
    // The mask brings the user into 0 to 3, so 5 becomes 1 and -1 becomes 3. A window that is not
    // sided uses window side 0 even for side 1.
    w->wazaWindow[side]->init(kStatusOt, stHissatsuWazaWindow::TYPE(t.wazaType), stHissatsuWazaWindow::RESMODE_INIT,
                              stHissatsuWazaWindow::USER(user & 3),
                              editable ? stHissatsuWazaWindow::MODE_EDIT : stHissatsuWazaWindow::MODE_VIEW,
                              stHissatsuWazaWindow::WINSIDE(t.winSide), stHissatsuWazaWindow::DEPTH_LIST);
}

void MenuCmnTeamMember_ExecStatusWindow() {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr) return;
    for (int s = 0; s < 2; s++) {
        if (w->statusWindow[s] == nullptr) continue;
        // A side runs one of its two windows at a time. A wazaOpen above 0 takes the side's run
        // flag away from the status window and gives it to the move window.
        if ((w->flags & kStatusRun[s]) && w->sideTask[s].wazaOpen <= 0) w->statusWindow[s]->exec();
        else if ((w->flags & (kStatusRun[s] | kWazaAlone[s])) && w->wazaWindow[s] != nullptr) w->wazaWindow[s]->exec();
    }
}

void MenuCmnTeamMember_DrawStatusWindow() {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr) return;
    for (int s = 0; s < 2; s++) {
        if (w->statusWindow[s] == nullptr) continue;
        // Keep this choice the same as the one in ExecStatusWindow, or a window would be drawn
        // without being run, or run without being seen.
        if ((w->flags & kStatusRun[s]) && w->sideTask[s].wazaOpen <= 0) w->statusWindow[s]->draw();
        else if ((w->flags & (kStatusRun[s] | kWazaAlone[s])) && w->wazaWindow[s] != nullptr) w->wazaWindow[s]->draw();
    }
}

// ---- Window steps (work: the side) ----

namespace {

void Task_StatusStart(int phase, void* work);
void Task_StatusLoop(int phase, void* work);
void Task_StatusOut(int phase, void* work);
void Task_WazaStart(int phase, void* work);
void Task_WazaLoop(int phase, void* work);
void Task_WazaOut(int phase, void* work);

bool both_sides_played() { return MatchSetting_GetSideNum(0) != 0 && MatchSetting_GetSideNum(1) != 0; }

// No page keeps a fused form chosen.
void clear_trance(int side) {
    stStatusWindow* sw = SW(side);
    for (int p = 0; p < sw->pageCount; p++) sw->pages[p].resetCTranceSel();
}

void fill(int user, int side, int page, cTASK* host) {
    MenuCmnTeamMember_SIDETASK& t = ST(side);
    t.user = user;
    t.host = host;
    // A negative page becomes 0 here. The upper limit is tested only in Task_StatusStart, against
    // the page count at that moment.
    t.startPage = page < 0 ? 0 : page;
    if (SW(side) != nullptr) SW(side)->user = user;
}

void Task_StatusStart(int phase, void* work) {
    const int side = side_of(work);
    stStatusWindow* sw = SW(side);
    MenuCmnTeamMember_SIDETASK& t = ST(side);
    if (phase == TASK_PHASE_START) {
        // A start page past the end falls back to the first: page 5 of 3 pages opens page 0.
        sw->setPage(t.startPage < sw->pageCount ? t.startPage : 0, true);
        set_flag(kStatusRun[side], true);
        const int mode = match_setting.game_mode;
        sw->showMark = W()->clubRoom || (side == 0 && (mode == 4 || mode == 5 || mode == 7));
        sw->setWindowAnm(0, t.slideAnim != 0);
        if (cur_maph != kProgramMatch && !both_sides_played()) {
            for (stStatusWindow* s : W()->statusWindow)
                if (s != nullptr) s->setArrowDraw(t.enableChangePage == 1);
        }
        t.statusOpen++;
    }
    // The step stays on the host until the opening animation has ended, then sets animation 1 and
    // pops itself, which lets the step below it run.
    if (phase == TASK_PHASE_EXEC && sw->isWindowAnmEnd()) {
        sw->setWindowAnm(1, t.slideAnim != 0);
        t.host->Pop(false);
    }
}

void Task_StatusLoop(int phase, void* work) {
    const int side = side_of(work);
    stStatusWindow* sw = SW(side);
    MenuCmnTeamMember_SIDETASK& t = ST(side);
    if (phase == TASK_PHASE_END) {
        // Page changes are allowed again when the loop ends, so a caller that switched them off
        // has to do so again for the next visit.
        t.enableChangePage = 1;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const KLV_PAD* pad = nullptr;
    // The user number is mapped to a pad slot. A user outside 0 to 3, or a slot outside the pad
    // range, leaves pad null and rep 0, so no page is turned; cancel and OK are still asked for by
    // user number.
    const int slot = t.user >= 0 && t.user < 4 ? app_wk.user_pad[t.user] : -1;
    if (slot >= 0 && slot < KLV_PAD_MAX) pad = &klvwk.pad[slot];
    const u32 rep = pad != nullptr ? pad->pressed | pad->repeat : 0;
    // Turning a page comes before cancel and OK in the same frame, and waits while an earlier
    // request is pending. If both direction bits are set, 0x100 wins and the page goes back.
    if (t.enableChangePage == 1 && sw->reqPage < 0 && (rep & 0x300)) {
        if (rep & 0x100) sw->changePageBack();
        else sw->changePageForward();
        SNDSeSysCLICK(-1);
    } else if (IsButtonPushed_Cancel(t.user)) {
        t.host->Pop(false);
        SNDSeSysCANCEL(-1);
    } else if (IsButtonPushed_OK(t.user) && t.enableWaza == 1) {
        // GetPage gives -1 while a page change is pending; the move window then opens on the page
        // it last had.
        const int cur = MenuCmnTeamMember_StatusWindow_GetPage(side);
        t.wazaPage = cur >= 0 ? cur : (WW(side) != nullptr ? WW(side)->page : 0);
        // The last step pushed runs first: the status window closes, the move window opens, loops
        // and ends, and the status window opens again. This loop stays underneath and takes over
        // once they have all popped.
        t.host->Push(Task_StatusStart, work);
        t.host->Push(Task_WazaOut, work);
        t.host->Push(Task_WazaLoop, work);
        t.host->Push(Task_WazaStart, work);
        t.host->Push(Task_StatusOut, work);
        SNDSeSysOK(-1);
    }
}

void Task_StatusOut(int phase, void* work) {
    const int side = side_of(work);
    stStatusWindow* sw = SW(side);
    MenuCmnTeamMember_SIDETASK& t = ST(side);
    if (phase == TASK_PHASE_START) sw->setWindowAnm(2, t.slideAnim != 0);
    if (phase == TASK_PHASE_EXEC && sw->isWindowAnmEnd()) t.host->Pop(false);
    if (phase == TASK_PHASE_END) {
        if (t.statusOpen > 0) t.statusOpen--;
        // The run flag is dropped only when the step ends, so the window is still run and drawn
        // during its closing animation.
        set_flag(kStatusRun[side], false);
        sw->setWindowAnm(-1, false);
    }
}

void Task_WazaStart(int phase, void* work) {
    const int side = side_of(work);
    MenuCmnTeamMember_SIDETASK& t = ST(side);
    stHissatsuWazaWindow* ww = WW(side);
    if (phase == TASK_PHASE_START) {
        ww->user = t.user;
        ww->setPage2(t.wazaPage);
        ww->setOpen(true);
        t.wazaOpen++;
        // Task_StatusOut has just cleared this flag. It must be set again, and together with the
        // raised wazaOpen it now drives the move window.
        set_flag(kStatusRun[side], true);
    }
    if (phase == TASK_PHASE_EXEC) t.host->Pop(false);
}

void Task_WazaLoop(int phase, void* work) {
    const int side = side_of(work);
    MenuCmnTeamMember_SIDETASK& t = ST(side);
    stHissatsuWazaWindow* ww = WW(side);
    const bool help = W()->sideTask[side].user == t.user;
    switch (phase) {
    case TASK_PHASE_START:
        if (help) HelpBar_Push(ww->helpId);
        break;
    case TASK_PHASE_EXEC:
        if (help && HelpBar_GetTextID() != ww->helpId) HelpBar_SetTextID(ww->helpId);
        // The window counts as finished only when it is closed and has no next mode waiting;
        // otherwise a change of mode could be taken for the end.
        if (ww->modeSwitch.lMode == stHissatsuWazaWindow::SEL_CLOSED && ww->modeSwitch.lNextMode <= 0) {
            // The pages are written before ReInitStatusWindow below, because in edit mode that
            // call reads the move sets back from the save data and copies them into the match
            // records.
            if (t.editMode == 1)
                for (int p = 0; p < ww->pageCount; p++) ww->pages[p].writeSaveData();
            t.host->Pop(false);
            MenuCmnTeamMember_ReInitStatusWindow(side);
        }
        break;
    case TASK_PHASE_END:
        if (help) HelpBar_Pop();
        break;
    default: break;
    }
}

void Task_WazaOut(int phase, void* work) {
    const int side = side_of(work);
    if (phase == TASK_PHASE_EXEC) ST(side).host->Pop(false);
    // Lowering the count gives the side's run flag back to the status window, which the next step
    // on the host opens.
    if (phase == TASK_PHASE_END && ST(side).wazaOpen > 0) ST(side).wazaOpen--;
}

// Steps are pushed in reverse: the window opens, fn runs if given, then the loop, then the
// closing. fn gets its own work pointer, not the side, and has to pop itself from the host before
// the loop can start.
void push_window(int side, cTASK* host, void (*fn)(int, void*), void* fnWork) {
    host->Push(Task_StatusOut, work_of(side));
    host->Push(Task_StatusLoop, work_of(side));
    if (fn != nullptr) host->Push(fn, fnWork);
    host->Push(Task_StatusStart, work_of(side));
}

}  // namespace

void MenuCmnTeamMember_StatusWindow_TaskStart(int user, int side, int page, cTASK* host) {
    if (SW(side) == nullptr || host == nullptr) return;
    fill(user, side, page, host);
    // With either side empty the window slides, whichever side it is for. With both sides filled
    // only side 1 slides.
    ST(side).slideAnim = s8(!both_sides_played() ? 1 : side == 1 ? 1 : 0);
    clear_trance(side);
    SW(side)->offsetX = 852;
    SW(side)->offsetY = 0;
    push_window(side, host, nullptr, nullptr);
}

void MenuCmnTeamMember_StatusWindow_TaskStartUp(int user, int side, int page, bool slideAnim, void (*fn)(int, void*),
                                                void* work, cTASK* host) {
    if (SW(side) == nullptr || host == nullptr) return;
    fill(user, side, page, host);
    ST(side).slideAnim = s8(slideAnim ? 1 : 0);
    clear_trance(side);
    SW(side)->offsetX = 900;
    SW(side)->offsetY = 0;
    push_window(side, host, fn, work);
}

// Pushes the opening step alone, so no loop reads the pad for this window. It stays open until the
// caller uses Item_Close, which may come from another host.
void MenuCmnTeamMember_StatusWindow_Item_Open(int user, int side, int page, bool slideAnim, cTASK* host) {
    if (SW(side) == nullptr || host == nullptr) return;
    fill(user, side, page, host);
    ST(side).slideAnim = s8(slideAnim ? 1 : 0);
    SW(side)->offsetX = 852;
    host->Push(Task_StatusStart, work_of(side));
}

void MenuCmnTeamMember_StatusWindow_Item_Close(int side, cTASK* host) {
    if (SW(side) == nullptr || host == nullptr) return;
    ST(side).host = host;
    host->Push(Task_StatusOut, work_of(side));
}

// Shows the window at once, without a step, an animation or a change to statusOpen. Pair it with
// StatusWindow_Close, which only clears the run flag.
void MenuCmnTeamMember_StatusWindow_Open(int side, int page) {
    if (SW(side) == nullptr) return;
    SW(side)->setPage(page < 0 ? 0 : page, true);
    set_flag(kStatusRun[side], true);
}

void MenuCmnTeamMember_StatusWindow_Close(int side) {
    if (valid(side)) set_flag(kStatusRun[side], false);
}

void MenuCmnTeamMember_StatusWindow_EnableWaza(int side, bool on) {
    if (valid(side)) ST(side).enableWaza = s8(on ? 1 : 0);
}
void MenuCmnTeamMember_StatusWindow_EnableChangePage(int side, bool on) {
    if (valid(side)) ST(side).enableChangePage = s8(on ? 1 : 0);
}
void MenuCmnTeamMember_StatusWindow_DisableCTrance(int side, bool on) {
    if (SW(side) != nullptr) SW(side)->tranceOff = on;
}
void MenuCmnTeamMember_StatusWindow_StartRankUpEff(int side, int parm) {
    if (SW(side) != nullptr && parm >= 0 && parm < stStatusData::PARM_NUM)
        SW(side)->startParmEff(stStatusData::PARM(parm));
}
void MenuCmnTeamMember_StatusWindow_EndRankUpEff(int side) {
    if (SW(side) != nullptr) SW(side)->endParmEff();
}
void MenuCmnTeamMember_StatusWindow_SetNoDrawRank(int side, int parm, bool hide) {
    if (SW(side) != nullptr && parm >= 0 && parm < stStatusData::PARM_NUM)
        SW(side)->setNoDrawRankAlphabet(stStatusData::PARM(parm), hide);
}
int MenuCmnTeamMember_StatusWindow_GetRank(int side, int parm) {
    return SW(side) != nullptr ? SW(side)->GetRank(parm) : 0;
}
void MenuCmnTeamMember_StatusWindow_UpdateParam(int side, int flag) {
    if (SW(side) != nullptr && flag != 0) SW(side)->updateItem(stStatusData::ITEM_FLAG(flag));
}
int MenuCmnTeamMember_StatusWindow_GetPage(int side) {
    const stStatusWindow* sw = SW(side);
    // Besides a missing window, -1 also means that a page change is under way. Callers must not
    // use the result as an index unchecked.
    if (sw == nullptr || sw->reqPage >= 0) return -1;
    return sw->curPage;
}
int MenuCmnTeamMember_StatusWindow_GetPlyIDToPage(int side, int plyid) {
    const stStatusWindow* sw = SW(side);
    if (sw == nullptr || plyid == 0) return -1;
    for (int p = 0; p < sw->pageCount; p++)
        if (sw->pages[p].playerId == plyid) return p;
    return -1;
}
void MenuCmnTeamMember_StatusWindow_SetOT(int ot) {
    if (W() == nullptr) return;
    for (stStatusWindow* s : W()->statusWindow)
        if (s != nullptr) s->ot = ot;
}
void MenuCmnTeamMember_StatusWindow_SetArrowDraw(bool on) {
    if (W() == nullptr) return;
    for (stStatusWindow* s : W()->statusWindow)
        if (s != nullptr) s->setArrowDraw(on);
}
void MenuCmnTeamMember_StatusWindow_ReMapping(int side) {
    if (SW(side) != nullptr) SW(side)->asyncPreExec();
}
void MenuCmnTeamMember_StatusWindow_SetUser(int side, int user) {
    if (SW(side) != nullptr && user >= 0) SW(side)->user = user;
}
bool MenuCmnTeamMember_StatusWindow_Eff_IsEndUpdateTP(int side) {
    // A missing window counts as finished, so a caller that waits for the animation is not held up
    // forever.
    return SW(side) == nullptr || SW(side)->isEndUpdateTecniqueParm();
}

void MenuCmnTeamMember_StatusWindow_Eff_UpdateTP(int side, int amount) {
    stStatusWindow* sw = SW(side);
    if (sw == nullptr) return;
    const stStatusData* d = sw->page();
    if (d == nullptr) return;
    const f32 t = d->tpRate;
    // Starts from the value shown now, even in the middle of an animation. From 40 to 80 at rate
    // 0.5 it is 60; with a maximum of 100, an amount of 30 aims at 90 and an amount of 60 stops at
    // 100. Full TP starts no animation.
    int cur = int(f32(d->tpPrev) + (f32(d->tp) - f32(d->tpPrev)) * t);
    int max = int(f32(d->tpMaxPrev) + (f32(d->tpMaxShown) - f32(d->tpMaxPrev)) * t);
    if (max > d->tpCap) max = d->tpCap;
    if (cur > max) cur = max;
    if (cur >= max) return;
    sw->updateTecniqueParm(cur + amount < max ? cur + amount : max, max);
}

void MenuCmnTeamMember_WazaWindow_ReMapping(int side) {
    if (WW(side) != nullptr) WW(side)->asyncPreExec();
}

void MenuCmnTeamMember_WazaWindow_EnableEdit(int side, bool on) {
    stHissatsuWazaWindow* ww = WW(side);
    if (ww == nullptr) return;
    // Must be kept in step with the window's mode: Task_WazaLoop saves the pages, and the status
    // pages read the save data, only while editMode is 1. Type and window side stay as
    // CreateWazaObj set them.
    ST(side).editMode = on ? 1 : 0;
    ww->reset(on ? stHissatsuWazaWindow::MODE_EDIT : stHissatsuWazaWindow::MODE_VIEW,
              stHissatsuWazaWindow::WINSIDE(ST(side).winSide), stHissatsuWazaWindow::TYPE(ST(side).wazaType),
              on ? stHissatsuWazaWindow::DEPTH_LIST : stHissatsuWazaWindow::DEPTH_SLOT);
}

void MenuCmnTeamMember_WazaWindow_EditSetting(int side, bool forceOff) {
    MenuCmnTeamMember_WazaWindow_EnableEdit(side, MenuCmnTeamMember_ChkUseFromSavedata(side) && !forceOff);
}

void MenuCmnTeamMember_WazaWindow_ExecDisable(int side, bool on) {
    if (WW(side) != nullptr) WW(side)->execDisable = on ? 1 : 0;
}

void MenuCmnTeamMember_WazaWindow_UpdateTP(int side, int tp) {
    stHissatsuWazaWindow* ww = WW(side);
    const int cur = MenuCmnTeamMember_StatusWindow_GetPage(side);
    // The status window's page number indexes the move pages too. While a page change is pending
    // it is -1 and the update is dropped.
    if (ww == nullptr || cur < 0 || cur >= ww->pageCount) return;
    stHissatsuWazaData& d = ww->pages[cur];
    d.tp = tp < d.tpMaxShown ? tp : d.tpMaxShown;
}

void MenuCmnTeamMember_SubStatusOpen(cTASK* task, void (*start)(int, void*), void (*finish)(int, void*), void* work,
                                     int user, int side, int page, bool slideAnim) {
    // finish goes to the bottom and start to the top, so the order of running is start, the
    // window's own steps, then finish. Both get the same work pointer and must pop themselves.
    task->Push(finish, work);
    MenuCmnTeamMember_StatusWindow_TaskStartUp(user, side, page, slideAnim, nullptr, nullptr, task);
    task->Push(start, work);
    SNDSeSysOK(-1);
}

void MenuCmnTeamMember_SubStatusStart(int side, int user, bool help) {
    // SubStatusFinish must be given the same help value, so that each push on the help bar has its
    // pop. It also recovers the pointer side disabled here.
    if (help) HelpBar_Push(758);
    MenuCmnTeamMember_WazaWindow_EditSetting(side, false);
    MenuCmnTeamMember_StatusWindow_EnableWaza(side, true);
    MenuCsrPointer_DisableSide(side);
    MenuCsrPointer_ResRollover(user);
}

void MenuCmnTeamMember_SubStatusFinish(int side, bool help) {
    if (help) HelpBar_Pop();
    MenuCsrPointer_RecoverSide(side);
}
