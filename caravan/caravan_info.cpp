// The team information from the in-map menu: the roster panel with the status of the player under
// the cursor, his special moves and bond chart, and the swap of two players, which changes the
// lead player the map character shows when slot 0 takes part.
#include <cstdint>
#include <cstring>
#include <utility>

#include "app/file_res.h"
#include "app/mdlsync.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom_resThread.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "menu/MenuKizunaTask.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWaza.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"

namespace {

// The opening slot plays once, the loop and cursor slots then stay until the closing slot takes
// over, and the backdrop lasts from the opening to the end of the closing. Slots that the tasks
// wait for are played with 0x40, the lasting ones with 0x48.
constexpr int kPanelIn = 0, kPanelLoop = 1, kPanelOut = 2, kPanelBack = 8, kPanelCursor = 9;
constexpr int kHelpPanel = 2631, kHelpSwap = 2632, kHelpBond = 4974, kHelpTrance = 890;
constexpr u32 kHiddenFlags = 0x81;
// The saved team marks its lead with this bit, while side 0 uses PLYDEF_SHOW_MARK;
// caravan_swap_players has to set both.
constexpr s32 kLeadMember = 0x8;

Caravan_WORK* wk() { return gpCaravan_Work; }
SSA::TEAM::CSetCallback* roster() { return wk()->cb.pTeam; }
stStatusWindow* status() { return wk()->status_win; }
stHissatsuWazaWindow* waza() { return wk()->waza_win; }
int cursor() { return roster() != nullptr ? roster()->nCursor : 0; }
int page_count() { return status() != nullptr ? status()->pageCount : 0; }

void panel_help() {
    caravan_set_help(kHelpPanel);
    HelpBar_AddText(status() != nullptr && status()->isCTrance() ? kHelpTrance : 0);
}

// The id of side 0's lead (flag 0x1), 0 without one.
int lead_id() {
    const PLAYER_DEF* list = PlyDefSideList(0);
    // An entry without a player is passed over even when it still carries the mark.
    for (int i = 0; list != nullptr && i < SIDE_MEMBERS; i++)
        if (s32(list[i].ply_id) != 0 && (u32(list[i].flags) & PLYDEF_SHOW_MARK)) return s32(list[i].ply_id);
    return 0;
}

// Returns a pointer into the save data itself, so a swap through it changes the saved team. Ids of
// 0 or less give null, so an empty slot of side 0 matches no member.
SV_TEAM_MEMBER* member_of(int id) {
    if (id <= 0) return nullptr;
    for (SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member)
        if (s32(m.player.get()) == id) return &m;
    return nullptr;
}

}  // namespace

// ---- The roster panel's player, shared by the panel's screens ----

void caravan_panel_play(int slot, int ot, u32 flags, bool with_callback) {
    Caravan_WORK* w = wk();
    if (CSprAnim* p = w->spr[CARAVAN_SPR_TEAM]) p->PlaySsa(slot, ot, 0, 0, flags, with_callback ? w->cb.pTeam : nullptr);
}
void caravan_panel_end(int slot) {
    if (CSprAnim* p = wk()->spr[CARAVAN_SPR_TEAM]) p->EndSsa(slot);
}
// Without a sprite player this is false, so the tasks that wait for the opening or the closing go
// on instead of hanging.
bool caravan_panel_playing(int slot) {
    const CSprAnim* p = wk()->spr[CARAVAN_SPR_TEAM];
    return p != nullptr && p->SlotFlags(slot) != 0;
}
void caravan_panel_step() {
    if (CSprAnim* p = wk()->spr[CARAVAN_SPR_TEAM]) p->Exec(klvwk.frame_step, 0);
}

// The two players of side 0's slots a and b exchanged, in side 0 and in the room team (found by
// id: side 0 leaves supporters out, so an index can name another player in the room team); the
// player then in slot 0 leads. Supporters keep their flags.
void caravan_swap_players(int a, int b) {
    PLAYER_DEF* list = PlyDefSideList(0);
    if (list == nullptr || a < 0 || b < 0 || a >= SIDE_MEMBERS || b >= SIDE_MEMBERS) return;
    // Both members are looked up by id while list[a] and list[b] still hold their old players, so
    // this has to come before side 0 is exchanged.
    SV_TEAM_MEMBER* ma = member_of(s32(list[a].ply_id));
    SV_TEAM_MEMBER* mb = member_of(s32(list[b].ply_id));
    // When either player has no entry in the room team, the room team's order stays as it is and
    // side 0 alone is exchanged.
    if (ma != nullptr && mb != nullptr && ma != mb) std::swap(*ma, *mb);
    if (a != b) std::swap(list[a], list[b]);
    // Read after the exchange: with player 12 in slot 0 and player 40 in slot 3, swapping 0 and 3
    // makes 40 the lead.
    const s32 lead = s32(list[0].ply_id);
    for (SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member) {
        const s32 id = s32(m.player.get());
        if (id <= 0 || ChkPlyIDToSupporter(id)) continue;
        const s32 f = m.flags.get();
        m.flags = id == lead ? (f | kLeadMember) : (f & ~kLeadMember);
    }
    // The exchange carried the flags along with each player, so the mark is set again by slot:
    // slot 0 gets it and the others lose it, which leaves lead_id a single entry to find.
    list[0].flags = u32(list[0].flags) | PLYDEF_SHOW_MARK;
    for (int k = 1; k < SIDE_MEMBERS; k++) list[k].flags = u32(list[k].flags) & ~u32(PLYDEF_SHOW_MARK);
}

// The status pages (and with `moves` the special-move pages) of side 0's players made again.
void caravan_regist_pages(bool moves) {
    Caravan_WORK* w = wk();
    PLAYER_DEF* list = PlyDefSideList(0);
    if (w->status_win != nullptr) {
        // The count goes back to 0 so that the pages are filled from the start. Slots without a
        // player get no page, while the tasks use the roster cursor as a page number, so the two
        // agree as long as the filled slots come first.
        w->status_win->pageCount = 0;
        for (int i = 0; list != nullptr && i < SIDE_MEMBERS; i++) {
            if (s32(list[i].ply_id) <= 0) continue;
            stStatusData page{};
            page.init(&list[i], 1);
            // the caravan loads side 0's faces onto pages of their own (the definition's face label
            // becomes its page), not onto the match's numbered pages
            page.facePage = page.formPage[page.trance] = s16(s32(list[i].face_tex));
            w->status_win->registPage(&page);
        }
    }
    // Without `moves` the special-move pages keep what they hold. A swap has to pass true, since
    // those pages follow the order of side 0 as well.
    if (!moves || w->waza_win == nullptr) return;
    w->waza_win->pageCount = 0;
    for (int i = 0; list != nullptr && i < SIDE_MEMBERS; i++) {
        if (s32(list[i].ply_id) <= 0) continue;
        stHissatsuWazaData page{};
        page.init(&list[i], true);
        page.setFromSaveData();
        w->waza_win->registPage(&page);
    }
}

void Task_DispInfoStart(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        caravan_panel_play(kPanelIn, 0xF16, 0x40, true);
        caravan_panel_play(kPanelBack, 0xF19, 0x48, true);
        // The callback outlives the panel, so what the last visit left in it is reset here;
        // nMarked of -1 means that no player is picked for a swap.
        if (SSA::TEAM::CSetCallback* cb = roster()) {
            cb->nCursor = 0;
            cb->nMarked = -1;
            cb->bCursorSprite = 0;
            cb->bCaptainMark = 1;
            cb->nDispFlag = 0x1;
        }
        if (stStatusWindow* s = status()) {
            s->setPage(0, true);
            s->tranceOff = false;
            s->showMark = true;
            s->keepHelpBar = true;
            s->setArrowDraw(false);
            s->ot = 0xF1B;
            s->setWindowAnm(1, true);
        }
        w->flag |= CARAVAN_FLAG_PANEL;
        caravan_set_help(kHelpPanel);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    caravan_panel_step();
    if (caravan_panel_playing(kPanelIn)) return;
    w->task->Pop(false);
    caravan_panel_play(kPanelLoop, 0xF16, 0x48, true);
    caravan_panel_play(kPanelCursor, 0xF17, 0x48, true);
    // A second step in the same call, so that the loop and cursor slots started just above are run
    // in this frame too and not first in the next one.
    caravan_panel_step();
}

void Task_DispInfo(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    Caravan_WORK* w = wk();
    SSA::TEAM::CSetCallback* cb = roster();
    // 1.
    if (team_cursor_ctrl(false, true) == 0) {
        // False when the cursor is past the registered pages, and also without a status window,
        // whose count reads as 0. The special moves and the bond chart need a page; the swap does
        // not, so it stays open on such a slot.
        const bool on_page = cursor() < page_count();
        // 2.
        if (IsButtonPushed_OK(0) && on_page) {
            w->task->Push(Task_DispWaza, nullptr);
            if (cb != nullptr) cb->bCursorSprite = 1;
            SNDSeSysOK(-1);
        } else if (IsButtonPushed_Setting(0)) {
            // 3.
            w->task->Push(Task_SelectChangePlayer, nullptr);
            if (cb != nullptr) cb->nMarked = cb->nCursor;
            SNDSeSysOK(-1);
        } else if (IsButtonPushed_Status(0) && on_page) {
            // 4.
            w->task->Push(Task_DispKizuna, nullptr);
            if (cb != nullptr) cb->bCursorSprite = 1;
            SNDSeSysOK(-1);
        } else if (IsButtonPushed_Cancel(0)) {
            // 5.
            w->task->Pop(false);
            // The menu is pushed first and the closing on top of it, so the panel finishes leaving
            // before the menu comes in.
            w->task->Push(Task_MenuIn, reinterpret_cast<void*>(1));
            w->task->Push(Task_DispInfoEnd, nullptr);
            SNDSeSysCANCEL(-1);
        }
    }
    // 6.
    caravan_panel_step();
}

// The panel leaving: loop and cursor ended, the closing played, then the backdrop ended and the
// panel's flags cleared.
void caravan_panel_close(int phase) {
    // A whole task body: the calling task hands its own phase through. The exec phase pops the top
    // of the task stack, so it must be called from the task that is running there.
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        caravan_panel_end(kPanelLoop);
        caravan_panel_end(kPanelCursor);
        caravan_panel_play(kPanelOut, 0xF16, 0x40, true);
        MenuCsrPointer_ResRollover(0);
        break;
    case TASK_PHASE_EXEC:
        caravan_panel_step();
        if (!caravan_panel_playing(kPanelOut)) {
            w->task->Pop(false);
            caravan_panel_end(kPanelBack);
        }
        break;
    case TASK_PHASE_END:
        if (roster() != nullptr) roster()->nDispFlag = 0;
        w->flag &= ~CARAVAN_FLAG_PANEL;
        break;
    default: break;
    }
}

void Task_DispInfoEnd(int phase, void*) { caravan_panel_close(phase); }

void Task_DispWaza(int phase, void*) {
    Caravan_WORK* w = wk();
    stHissatsuWazaWindow* win = waza();
    switch (phase) {
    case TASK_PHASE_START:
        if (win != nullptr) {
            win->setPage2(cursor());
            win->setOpen(true);
        }
        // Two flags because the window outlasts its use: CARAVAN_FLAG_WAZA falls once closing is
        // chosen, CARAVAN_FLAG_WAZA_WINDOW when the task ends.
        w->flag |= CARAVAN_FLAG_WAZA | CARAVAN_FLAG_WAZA_WINDOW;
        break;
    case TASK_PHASE_EXEC: {
        if (win == nullptr) {
            w->task->Pop(false);
            return;
        }
        // 1.
        win->exec();
        // The help text is set only when it differs from the one shown. Once CARAVAN_FLAG_WAZA is
        // cleared the window has no more say, so the panel's own help text isn't overwritten while
        // the window closes.
        if ((w->flag & CARAVAN_FLAG_WAZA) && win->helpId != HelpBar_GetTextID()) {
            HelpBar_SetTextID(win->helpId);
            HelpBar_AddText(0);
        }
        // 2.
        if (!win->isOpen()) w->task->Pop(false);
        // 3.
        if ((w->flag & CARAVAN_FLAG_WAZA) && win->modeSwitch.lMode == stHissatsuWazaWindow::SEL_CLOSE) {
            // Runs once per visit, because the block clears the flag it tests. The pages are
            // written back, then the roster cursor and the status window move to the page the
            // window was left on, which can differ from the one it was opened with.
            for (int p = 0; p < win->pageCount; p++) win->pages[p].writeSaveData();
            const int page = win->page;
            if (roster() != nullptr) roster()->nCursor = page;
            if (stStatusWindow* s = status()) {
                s->setPage(page, true);
                if (s->curPage >= 0 && s->curPage < s->pageCount) s->pages[s->curPage].resetCTranceSel();
            }
            caravan_set_help(kHelpPanel);
            w->flag &= ~CARAVAN_FLAG_WAZA;
        }
        break;
    }
    case TASK_PHASE_END:
        w->flag &= ~CARAVAN_FLAG_WAZA_WINDOW;
        if (roster() != nullptr) roster()->bCursorSprite = 0;
        break;
    default: break;
    }
}

void Task_DispKizuna(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START: {
        const PLAYER_DEF* list = PlyDefSideList(0);
        const int c = cursor();
        // A cursor outside side 0 passes id 0 instead of reading past the list.
        MenuKizunaTask_Start(list != nullptr && c >= 0 && c < SIDE_MEMBERS ? s32(list[c].ply_id) : 0, false);
        caravan_set_help(kHelpBond);
        HelpBar_AddText(0);
        w->flag |= CARAVAN_FLAG_KIZUNA;
        break;
    }
    case TASK_PHASE_EXEC:
        if (MenuKizunaTask_Exec() == 0) w->task->Pop(false);
        break;
    case TASK_PHASE_END:
        w->flag &= ~CARAVAN_FLAG_KIZUNA;
        if (roster() != nullptr) roster()->bCursorSprite = 0;
        // The start phase emptied the added help text, so it is worked out again here from the
        // status window's state.
        panel_help();
        break;
    default: break;
    }
}

void Task_SelectChangePlayer(int phase, void*) {
    Caravan_WORK* w = wk();
    SSA::TEAM::CSetCallback* cb = roster();
    switch (phase) {
    case TASK_PHASE_START: caravan_set_help(kHelpSwap); break;
    case TASK_PHASE_EXEC: {
        // 1.
        if (team_cursor_ctrl(false, true) != 0 || cb == nullptr) return;
        // nMarked was set by Task_DispInfo just before it pushed this task; it is the first of the
        // two slots, and the cursor has moved on to the second.
        const int marked = cb->nMarked, c = cb->nCursor;
        if (IsButtonPushed_OK(0)) {
            // 2.1-2.2
            w->task->Pop(false);
            // Has to be read before the swap, which moves the mark to the new lead;
            // Task_ChangeCtrlPlayerPre needs the old id to release that model.
            const int old_lead = lead_id();
            // 2.3-2.4
            caravan_swap_players(marked, c);
            // 2.5-2.6
            caravan_regist_pages(true);
            if (status() != nullptr) status()->setPage(c, true);
            // 2.7
            if (marked == 0 || c == 0) {
                // Slot 0 decides whom the map shows, so a swap of slots 2 and 5 skips this. The
                // preparing task is pushed last and therefore runs first: it lets go of the old
                // lead before the new one is loaded.
                w->task->Push(Task_ChangeCtrlPlayer, nullptr);
                w->task->Push(Task_ChangeCtrlPlayerPre, reinterpret_cast<void*>(intptr_t(old_lead)));
            }
            // 2.8
            cb->nMarked = -1;
            SNDSeSysOK(-1);
        } else if (IsButtonPushed_Cancel(0)) {
            // 3.
            w->task->Pop(false);
            cb->nMarked = -1;
            SNDSeSysCANCEL(-1);
        }
        break;
    }
    case TASK_PHASE_END: caravan_set_help(kHelpPanel); break;
    default: break;
    }
}

void Task_ChangeCtrlPlayerPre(int phase, void* work) {
    // Nothing is touched while the clubroom thread is running; the task simply tries again on its
    // next exec.
    if (phase != TASK_PHASE_EXEC || ClubroomThread::isExec()) return;
    Caravan_WORK* w = wk();
    const int id = int(reinterpret_cast<intptr_t>(work));
    int x, y;
    caravan_player_cell(&x, &y);
    SV_CARAVAN& sv = caravan_sv();
    // Task_ChangeCtrlPlayer reads this cell back to place the new character. Maps count from 1,
    // the saved cells from 0.
    sv.cell[w->map - 1][0] = s8(x);
    sv.cell[w->map - 1][1] = s8(y);
    if (id > 0 && !chk_mdl_use(id, false)) PLYMDL_Release(id, 0, false);
    if (w->player != nullptr) w->player->flag |= kHiddenFlags;
    w->task->Pop(false);
}

void Task_ChangeCtrlPlayer(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        const PLAYER_DEF* lead = caravan_lead_def();
        const int id = lead != nullptr ? s32(lead->ply_id) : 0;
        if (lead != nullptr) caravan_register_body(*lead);
        MDLSyncLoadInit(0);
        MDLSyncLoadEntry(id, 0, false);
        return;
    }
    if (phase != TASK_PHASE_EXEC || MDLSyncLoadExec() != 0) return;
    // The position is copied before pw_free gives the old character up. It serves as the fallback
    // when the cell has no node, and player_pos stands in when there is no character at all.
    f32 pos[3] = {w->player_pos[0], w->player_pos[1], w->player_pos[2]};
    if (w->player != nullptr) std::memcpy(pos, w->player->pos, sizeof pos);
    // 1.
    if (w->player != nullptr) pw_free(w->player);
    w->player = nullptr;
    // 2-3. on the saved cell, facing away from the camera
    const SV_CARAVAN& sv = caravan_sv();
    const int x = sv.cell[w->map - 1][0], y = sv.cell[w->map - 1][1];
    // a missing node is reported and keeps the position
    caravan_cell_pos(x, y, pos);
    w->player = caravan_make_player(pos, x, y);
    caravan_scale_chara(w->player);
    // 4.
    set_match_player_mdl(caravan_lead_def(), true);
    // 5.
    w->task->Pop(false);
}
