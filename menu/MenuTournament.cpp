// Tournament entry menus: the entry windows with the controllers' icons, the cup size and the
// entries' team select; the result lands in the tournament record.
#include "menu/MenuTournament.h"

#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/pad_mem.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "menu/MenuTeamSelectQX.h"
#include "platform/endian.h"
#include "menu/MenuText.h"
#include "ui/HelpBar.h"
#include "ui/MenuBG.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Runs the tournament entry flow on nested task stacks. The menu's own stack holds the current
// Algo step, which drives a screen through that screen's stack until it empties; the screen's
// nResult then picks the next step. The screens share the tournament record: the entry screen
// fills in windows and controller masks, the cup select writes kind, and the team select writes
// the teams. Layout callbacks report places back to the logic as hit rectangles, cursor homes and
// icon spots. OnDatset has to come before OnTopLoop, as it creates the screens and stacks that
// OnLoop1 updates and OnLoop3 draws.
int Tournament_Param(int word) {
    // The bound is in 32-bit words, not bytes: word 5 reads bytes 20 to 23. A caller can't tell a
    // missing word from a stored zero; the icon callback relies on this by taking 0 as "no colour
    // given".
    if (app_wk.game_param == nullptr || word < 0 || word >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * word));
}

namespace MENU_TOURNAMENT {

// Set kSetMain fills from slot 0 and kSetTitle from slot 13, both stopping before 26; team t's
// emblem goes to 26 + t. A slot without a texture holds -1. The title bars and button texts pick
// their pages by fixed slot, so moving a set's start breaks those indices.
s32 g_nTPage[64];

namespace {

constexpr int kSetMain = 1667, kSetTitle = 1683;
constexpr int kLayerScreen = 3891, kLayerWindow = 3892, kLayerIcon = 3893, kLayerPopup = 3901;
constexpr u32 kOnce = 0x50, kLoop = 0x48, kReverse = 0x1050;
constexpr int kHelpEntry = 959, kHelpQuestion = 960, kHelpSelect = 961;

CMenuTournament* g_pMenu;

// Part keys of the entry screen and its windows and icons (user-data word 2).
enum { KEY_RECT = 1, KEY_LABEL = 2, KEY_TYPE = 3, KEY_HOME = 5, KEY_WINDOW = 400 };

bool connected(int c) { return c >= 0 && c < 4 && klvwk.pad[c].kind != PAD_KIND_NONE; }
// Falls back to pad 0 when user 0's pad number is out of range, so the reference is valid even
// with no pad assigned.
const KLV_PAD& main_pad() {
    const int p = app_wk.user_pad[0];
    return klvwk.pad[p >= 0 && p < 4 ? p : 0];
}

int param(int word) { return Tournament_Param(word); }

void load_set(KIT_UTILITY::CSSComponent* c, int slot, int label, int set) {
    SSALoadSub(c, slot, label);
    SSASetTPage(c, set);
}

void load_textures() {
    for (s32& p : g_nTPage) p = -1;
    const int sets[2][2] = {{kSetMain, 0}, {kSetTitle, 13}};
    for (const auto& s : sets) {
        // Entries are read from index 1, and a zero entry ends the list. Entry i lands in slot
        // start + i - 1, so the fifth entry of the title set goes to 13 + 5 - 1 = 17, the slot the
        // team select's title bar uses.
        const be<s32>* l = TEXListGet(s[0]);
        for (int i = 1; l != nullptr && l[0] != 0 && l[i] != 0 && s[1] + i - 1 < 26; i++)
            g_nTPage[s[1] + i - 1] = MenuTEXLoad_Alloc(l[i]);
    }
    for (int t = 1; t <= 38 && 26 + t < 64; t++) {
        const int label = GetTeamIDToEmblem(t);
        if (label > 0) g_nTPage[26 + t] = MenuTEXLoad_Alloc(label);
    }
}

// Item 0 is the question and items 1 and 2 are the choices; the question steps take nDecideId 1 as
// yes and anything else as no, so the order of the choices matters. The caller owns the popup and
// has to delete it.
cPopup* question(int line) {
    cPopup* p = new cPopup();
    p->alloc(3, kLayerPopup);
    p->add_item(0, line, 0);
    p->add_item(1, 2528, POPUP_CHOICE);
    p->add_item(2, 2529, POPUP_CHOICE);
    return p;
}

// ---- Entry screen steps (work: the screen) ----

CMenuTournamentEntry* E(void* w) { return static_cast<CMenuTournamentEntry*>(w); }

void EntryIn(int phase, void* work) {
    CMenuTournamentEntry* e = E(work);
    if (phase == TASK_PHASE_START) {
        e->SetAnime(0, kOnce);
        HelpBar_Start(kHelpEntry);
        // The first controller skips the absent and connected states and goes straight to
        // choosing, unless Load has already put its icon into a window (state 5).
        if (e->pIcon[0]->nState < 5) e->pIcon[0]->SetState(4);
        MenuCsrPointer_DisableAllUser();
        for (int c = 1; c < 4; c++) {
            // An inactive icon in state 1 or 2 still follows its controller being plugged in or
            // out, but can't join until entry_reopen activates it.
            e->pIcon[c]->bActive = 0;
            if (e->pIcon[c]->nState == 0) e->pIcon[c]->SetState(1);
        }
        SNDVcePlay(53, 0);
        e->nVoiceTimer = RestVoiceWaitTime_M();
        e->nVoiceCount = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        if (e->SlotEnded(0)) e->pTask->Pop(false);
    }
}

void EntryStartQuestion(int phase, void* work);
void EntryQuitQuestion(int phase, void* work);
void EntryClose(int phase, void* work);
void EntryQuit(int phase, void* work);

// The system's notice while the first controller is away; the entry resumes as it was.
void EntryDisconnect(int phase, void* work) {
    CMenuTournamentEntry* e = E(work);
    if (phase == TASK_PHASE_START) {
        // While this is set, OnDraw also draws the application's disconnect popup.
        e->bDisconnect = 1;
        HelpBar_Hide();
        e->pTask->Push(Task_1PDisconnect, e->pTask);
    } else if (phase == TASK_PHASE_RESUME) {
        e->bDisconnect = 0;
        HelpBar_Start(kHelpEntry);
        e->pTask->Pop(true);
    }
}

// Every joined controller chooses again: out of the windows, back to choosing.
void entry_reopen(CMenuTournamentEntry* e) {
    e->SetAnime(1, kLoop);
    MenuCsrPointer_RecoverAllUser();
    for (int c = 0; c < 4; c++) {
        CMenuTournamentEntryIcon* icon = e->pIcon[c];
        // Homes are in layout coordinates and cursors in screen coordinates, which differ in x
        // only. For an icon in state 4 or above, SetState(4) below moves the cursor again, to the
        // icon's own point, so the home counts for the others.
        MenuCsrPointer_SetCsr(c, UtilityKit::PartTextX(e->aHome[c][0]), e->aHome[c][1]);
        icon->bActive = 1;
        if (icon->nState >= 4) {
            // All four windows are emptied of this controller, not just the one in nWindow, so no
            // window keeps an icon that is choosing again.
            for (CMenuTournamentEntryWindow* w : e->pWindow) w->pSlot[c] = nullptr;
            icon->SetState(4);
        }
    }
}

void EntryLoop(int phase, void* work) {
    CMenuTournamentEntry* e = E(work);
    // Coming back from a question or the disconnect notice also reopens the entry. bStarted blocks
    // that once the screen is on its way out; otherwise popping the question would empty the
    // windows again during the exit.
    if (phase == TASK_PHASE_START || (phase == TASK_PHASE_RESUME && !e->bStarted)) {
        entry_reopen(e);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // 1. the follow-up voices
    e->nVoiceTimer -= klvwk.frame_step;
    if (e->nVoiceTimer <= 0) {
        // Plays voices 54, 55 and 56 in turn. After the third the timer is still rearmed but
        // nothing more is played until EntryIn resets the count.
        if (e->nVoiceCount < 3) SNDVcePlay(54 + e->nVoiceCount++, 0);
        e->nVoiceTimer = RestVoiceWaitTime_M();
    }
    // 2. the first controller lost
    if (!connected(0)) {
        e->pTask->Push(EntryDisconnect, e);
        return;
    }
    // 3. quit
    if (IsButtonPushed_Cancel(0) && e->pIcon[0]->nState < 5) {
        SNDSeSysCANCEL(-1);
        e->pTask->Push(EntryQuitQuestion, e);
        return;
    }
    // 4. everyone joined has entered: ask to start
    bool all = true;
    // Icons below state 4 have not joined and don't hold up the start; choosing (4) and dropping
    // (5) do. States 6, 6, 2, 1 bring up the question, while 6, 4, 1, 1 keep waiting.
    for (const CMenuTournamentEntryIcon* icon : e->pIcon)
        if (icon->nState >= 4 && icon->nState != 6) all = false;
    if (all) {
        // Freezes the icons for as long as the question is up: connected controllers can't join
        // and choosing ones can't leave. entry_reopen activates them again if the answer is no.
        for (CMenuTournamentEntryIcon* icon : e->pIcon) icon->bActive = 0;
        e->pTask->Push(EntryStartQuestion, e);
        app_wk.wait_time = 480;
        // Pushed last, so the wait runs first and the question below it opens only when the wait
        // is over.
        e->pTask->Push(Task_WaitTime, e->pTask);
        return;
    }
    // 5. which window each cursor points at
    for (CMenuTournamentEntryIcon* icon : e->pIcon)
        if (icon->nState < 5) icon->nWindow = -1;
    for (int w = 0; w < 4; w++) {
        bool inside = false;
        for (int c = 0; c < 4; c++) {
            // A cursor is shown only in state 4, so icons already dropped are skipped here and
            // keep the nWindow they were dropped into, which step 6 needs to take them out again.
            if (!MenuCsrPointer_IsShow(c)) continue;
            int x = 0, y = 0;
            MenuCsrPointer_GetCsr(c, &x, &y);
            x = UtilityKit::LayoutFromScreenX(x);
            const s32* r = e->aRect[w];
            // The bounds are exclusive. A rectangle still at its initial -1 values can't contain a
            // point, so a window takes no cursor until the layout has reported its place.
            if (x > r[0] && x < r[2] && y > r[1] && y < r[3]) {
                inside = true;
                if (e->pIcon[c]->nState < 5) e->pIcon[c]->nWindow = w;
            }
        }
        CMenuTournamentEntryWindow* win = e->pWindow[w];
        // The animation and click are tied to the change, not the state. A second cursor entering
        // a highlighted window makes no sound, and the loop isn't restarted each frame.
        if (inside && !win->bHighlight) {
            win->SetAnime(1, kLoop);
            SNDSeSysCLICK(-1);
        } else if (!inside && win->bHighlight) {
            win->SetAnime(0, kLoop);
        }
        win->bHighlight = inside ? 1 : 0;
    }
    // 6. drop into a window, or take back out
    for (int c = 0; c < 4; c++) {
        CMenuTournamentEntryIcon* icon = e->pIcon[c];
        const int w = icon->nWindow;
        if (w < 0) continue;
        if (icon->nState < 5 && IsButtonPushed_OK(c)) {
            SNDSeSysOK(-1);
            // Slots are indexed by controller, so up to four controllers can share a window
            // without displacing one another; they then play as one entry.
            e->pWindow[w]->pSlot[c] = icon;
            icon->SetState(5);
        } else if (icon->nState >= 5 && IsButtonPushed_Cancel(c)) {
            SNDSeSysCANCEL(-1);
            e->pWindow[w]->pSlot[c] = nullptr;
            // State 3 uses up the frame in which Cancel was pressed. The icons run after this step
            // in OnLoop1, so going directly to 4 would let OnExec see the same press and drop
            // controllers 1 to 3 back to state 2.
            icon->SetState(3);
        }
    }
}

void EntryStartQuestion(int phase, void* work) {
    CMenuTournamentEntry* e = E(work);
    if (phase == TASK_PHASE_START) {
        e->pStart->open(0, 0);
        HelpBar_Start(kHelpQuestion);
    } else if (phase == TASK_PHASE_EXEC) {
        if (e->pStart->exec(0) == 0) return;
        if (e->pStart->nDecideId == 1) {
            // Has to be set before the pops below, since they uncover EntryLoop, which would
            // otherwise reopen the entry and clear the windows' slots.
            e->bStarted = 1;
            e->nResult = 2;
            e->FillEntries();
            e->pTask->Pop(true);
            e->pTask->Pop(true);  // the loop
            // With the question and the loop gone, EntryClose is the last step on the stack. When
            // it pops, the stack is empty and run_screen reports the screen as finished.
            e->pTask->Push(EntryClose, e);
        } else {
            HelpBar_Start(kHelpEntry);
            e->pTask->Pop(false);
        }
    }
}

void EntryClose(int phase, void* work) {
    CMenuTournamentEntry* e = E(work);
    if (phase == TASK_PHASE_START) {
        e->SetAnime(2, kOnce);
        TitleBar_Hide(false);
        HelpBar_Hide();
        MenuCsrPointer_ShowAllUser(false);
    } else if (phase == TASK_PHASE_EXEC) {
        if (e->SlotEnded(2)) e->pTask->Pop(false);
    }
}

void EntryQuitQuestion(int phase, void* work) {
    CMenuTournamentEntry* e = E(work);
    if (phase == TASK_PHASE_START) {
        e->pQuit->open(1, 0);
        HelpBar_Start(kHelpQuestion);
    } else if (phase == TASK_PHASE_EXEC) {
        if (e->pQuit->exec(0) == 0) return;
        if (e->pQuit->nDecideId == 1) {
            e->nResult = 1;
            // Set on quitting too, although nothing was started: here it only keeps EntryLoop from
            // reopening the icons while the stack is unwound.
            e->bStarted = 1;
            e->pTask->Pop(true);
            e->pTask->Pop(true);
            e->pTask->Push(Task_FadeOut, e->pTask);
            // Pushed over the fade, so the screen first plays its way out and the fade follows.
            e->pTask->Push(EntryQuit, e);
        } else {
            HelpBar_Start(kHelpEntry);
            e->pTask->Pop(false);
        }
    }
}

void EntryQuit(int phase, void* work) {
    CMenuTournamentEntry* e = E(work);
    if (phase == TASK_PHASE_START) {
        MenuBG_DisappearOBI();
        HelpBar_Hide();
        TitleBar_Hide(false);
        MenuCsrPointer_ShowAllUser(false);
        // Plays the opening animation of slot 0 backwards, which is why the end is awaited on slot
        // 0 and not on the closing slot 2.
        e->PlaySsa(0, e->lOT, 0, 0, kReverse, e);
    } else if (phase == TASK_PHASE_EXEC) {
        if (e->SlotEnded(0)) e->pTask->Pop(false);
    }
}

// ---- Tournament select steps ----

CMenuTournamentSelect* S(void* w) { return static_cast<CMenuTournamentSelect*>(w); }

// A button's slots are 0 for plain, 1 for highlighted and 2 for decided; both are set again on a
// change so that the old choice loses its highlight.
void select_buttons(CMenuTournamentSelect* s) {
    for (int i = 0; i < 2; i++) s->pButton[i]->SetAnime(i == s->nChoice ? 1 : 0, kLoop);
}

void SelectOut(int phase, void* work) {
    CMenuTournamentSelect* s = S(work);
    // Worked out anew in each phase from nResult, so SelectLoop has to set the result before this
    // step is pushed. It decides both which animation is played and which slot is waited for.
    const bool back = s->nResult == 1;
    if (phase == TASK_PHASE_START) {
        if (back)
            s->PlaySsa(0, s->lOT, 0, 0, kReverse, s);
        else
            s->SetAnime(2, kOnce);
        TitleBar_Hide(false);
        HelpBar_Hide();
        s->pInfo->kind = s->nChoice == 1 ? 1 : 0;
    } else if (phase == TASK_PHASE_EXEC) {
        if (s->SlotEnded(back ? 0 : 2)) s->pTask->Pop(false);
    }
}

void SelectDecide(int phase, void* work) {
    CMenuTournamentSelect* s = S(work);
    if (phase == TASK_PHASE_START) {
        SNDSeSysOK(-1);
        s->pButton[s->nChoice]->SetAnime(2, kOnce);
    } else if (phase == TASK_PHASE_EXEC) {
        if (s->pButton[s->nChoice]->SlotEnded(2)) {
            s->pTask->Pop(true);
            s->pTask->Push(SelectOut, s);
        }
    }
}

void SelectLoop(int phase, void* work) {
    CMenuTournamentSelect* s = S(work);
    if (phase == TASK_PHASE_START) {
        s->SetAnime(1, kLoop);
        select_buttons(s);
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Cancel is tested before OK, so pressing both in one frame goes back.
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        s->nResult = 1;
        s->pTask->Pop(true);
        s->pTask->Push(SelectOut, s);
        return;
    }
    if (IsButtonPushed_OK(0)) {
        s->nResult = 2;
        s->pTask->Pop(true);
        s->pTask->Push(SelectDecide, s);
        return;
    }
    const KLV_PAD& pad = main_pad();
    // Fresh presses, held-button repeats and stick repeats are treated alike. The choice stops at
    // either end instead of wrapping, and right wins if both directions are set.
    const u32 rep = pad.pressed | pad.repeat | pad.stick_repeat;
    int to = s->nChoice;
    if (rep & PAD_LEFT) to = 0;
    if (rep & PAD_RIGHT) to = 1;
    if (to != s->nChoice) {
        s->nChoice = to;
        SNDSeSysCLICK(-1);
        select_buttons(s);
    }
}

void SelectIn(int phase, void* work) {
    CMenuTournamentSelect* s = S(work);
    if (phase == TASK_PHASE_START) {
        s->SetAnime(0, kOnce);
        HelpBar_SetUser(0);
        HelpBar_Start(kHelpSelect);
        SNDVcePlay(66, 0);
        select_buttons(s);
    } else if (phase == TASK_PHASE_EXEC) {
        if (s->SlotEnded(0)) s->pTask->Pop(false);
    }
}

// ---- Team select steps ----

CMenuTournamentTeamSelect* T(void* w) { return static_cast<CMenuTournamentTeamSelect*>(w); }

void TeamIn(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        SNDVcePlay(34, 0);
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC) {
        T(work)->pTask->Pop(false);
    }
}

void TeamLoop(int phase, void* work) {
    CMenuTournamentTeamSelect* t = T(work);
    if (phase == TASK_PHASE_START) {
        int windows[4] = {0, 0, 0, 0}, masks[4] = {0, 0, 0, 0};
        for (int j = 0; j < t->pInfo->entry_count && j < 4; j++) {
            t->team[j].window = windows[j] = t->pInfo->entry[j].window;
            t->team[j].mask = masks[j] = t->pInfo->entry[j].mask;
        }
        // The first entry_count windows and masks are filled in and the rest stay 0. They have to
        // be handed over before the start phase is passed on to the shared select below.
        MenuTeamSelectQX_Setup_Tournament(t->pInfo->entry_count, windows, masks);
    }
    // Each phase goes to the shared team select together with this screen's stack. This step has
    // no Pop of its own; TeamOut waits beneath it to collect the result.
    MenuTeamSelectQX_MainTask(phase, t->pTask);
    if (phase == TASK_PHASE_EXEC) MenuTeamSelectQX_Exec();
}

void TeamOut(int phase, void* work) {
    CMenuTournamentTeamSelect* t = T(work);
    if (phase != TASK_PHASE_START) {
        if (phase == TASK_PHASE_EXEC) t->pTask->Pop(false);
        return;
    }
    int teams[4] = {0, 0, 0, 0};
    // The results are read once, at the start phase, and the step leaves on the next exec phase. A
    // return other than 1 counts as going back and leaves the record's teams untouched.
    if (MenuTeamSelectQX_Result_Tournament(teams) == 1) {
        for (int j = 0; j < t->pInfo->entry_count && j < 4; j++) {
            TOURNAMENT_ENTRY& en = t->pInfo->entry[j];
            // A number of 0 or below means the entry brings its own team: its data goes into the
            // record, and the emblem is read from that data as a big-endian short at offset 1648 -
            // 12 = 1636. Otherwise the chosen number, say 7, serves as both team and emblem.
            if (teams[j] <= 0) {
                MenuTeamSelectQX_Result_GetOrgData(j, &en.rim);
                en.team = TOURNAMENT_OWN_TEAM;
                en.emblem_team = s16(get_be16(en.rim.team + 1648 - 12));  // the record's emblem short
            } else {
                en.team = en.emblem_team = teams[j];
            }
        }
        t->nResult = 2;
    } else {
        t->nResult = 1;
    }
}

// ---- The menu's own steps: one screen at a time ----

CMenuTournament* M(void* w) { return static_cast<CMenuTournament*>(w); }

void AlgoTop(int phase, void* work) {
    if (phase != TASK_PHASE_START) return;
    // The band and help bar are brought in only on the first pass. The step pops itself at once,
    // uncovering the screen step that OnTopLoop pushed under it.
    if (M(work)->bStart) {
        MenuBG_AppearOBI();
        HelpBar_Start(kHelpEntry);
    }
    M(work)->pTask->Pop(true);
}

void AlgoEntry(int phase, void* work);
void AlgoTournamentSelect(int phase, void* work);
void AlgoTeamSelect(int phase, void* work);

// Runs one screen as the menu's step; `next` decides from its result when its stack empties.
template <class S> bool run_screen(int phase, S* s) {
    if (phase == TASK_PHASE_START) {
        s->SetVisible(true);
        // A screen can run again after the player backs out of a later one, so the old result is
        // cleared before Init stacks its steps anew.
        s->nResult = 0;
        s->Init();
    } else if (phase == TASK_PHASE_EXEC) {
        s->pTask->Update();
        return s->pTask->IsEmpty();
    } else if (phase == TASK_PHASE_END) {
        s->SetVisible(false);
    }
    return false;
}

void AlgoEntry(int phase, void* work) {
    CMenuTournament* m = M(work);
    if (!run_screen(phase, m->pEntry)) return;
    m->pTask->Pop(true);
    if (m->pEntry->nResult == 1) {
        // Nothing is pushed here, so the menu's stack stays empty and nResult carries the decision
        // to leave.
        m->nResult = 1;
    } else {
        // Coming from the entry screen, the cup select opens on its first choice, because its Init
        // reads kind. Coming back from the team select skips this line, so the earlier choice is
        // kept.
        m->pInfo->kind = 0;
        m->pTask->Push(AlgoTournamentSelect, m);
    }
}

void AlgoTournamentSelect(int phase, void* work) {
    CMenuTournament* m = M(work);
    if (!run_screen(phase, m->pSelect)) return;
    m->pTask->Pop(true);
    m->pTask->Push(m->pSelect->nResult == 1 ? AlgoEntry : AlgoTeamSelect, m);
}

void AlgoTeamSelect(int phase, void* work) {
    CMenuTournament* m = M(work);
    if (!run_screen(phase, m->pTeamSelect)) return;
    m->pTask->Pop(true);
    if (m->pTeamSelect->nResult == 1)
        m->pTask->Push(AlgoTournamentSelect, m);
    else
        m->nResult = 2;
}

}  // namespace

// ---- Windows and icons ----

CMenuTournamentEntryWindow::CMenuTournamentEntryWindow(KIT_UTILITY::CSSComponent* parent, int index)
    : CSSComponent(parent, 2), nIndex(index), bHighlight(0), pSlot{} {
    load_set(this, 0, 33868, kSetMain);
    load_set(this, 1, 33869, kSetMain);
    SetOT(kLayerWindow);
    SetCallback(this);
}

int CMenuTournamentEntryWindow::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                 PRIM_SPR*) {
    if (ud == nullptr) return 0;
    const int a1 = ud->lRect[1];
    switch (ud->lRect[0]) {
    case KEY_RECT:
        if (a1 >= 0 && a1 < 4 && pSlot[a1] != nullptr) {
            CMenuTournamentEntryIcon* icon = pSlot[a1];
            // Callback positions are in sixteenths of a pixel: 1600 becomes 100. The icon is moved
            // here as the window's layout is processed, so it follows the window's animation.
            icon->nPointX = s32(x / 16);
            icon->nPointY = s32(y / 16);
            icon->SetOffset(icon->nPointX, icon->nPointY);
        }
        return 1;
    case KEY_LABEL:
        MenuText_Centre(607 + nIndex, UtilityKit::PartTextX(int(x / 16)), int(y / 16), 75, lOT + 1);
        return 1;
    default: return 0;
    }
}

CMenuTournamentEntryIcon::CMenuTournamentEntryIcon(KIT_UTILITY::CSSComponent* parent, int controller)
    : CSSComponent(parent, 5), nController(controller), nState(0), nType(2), nWindow(-1), fAlpha(1.0f),
      bActive(1), nPointX(-100), nPointY(-100) {
    // The order is the slot order that SetState and OnExec rely on: 1 absent, 2 connected, 3
    // choosing or entered, 4 dropping. File 33863 therefore comes last despite its lower number.
    const int files[5] = {33864, 33865, 33866, 33867, 33863};
    for (int i = 0; i < 5; i++) load_set(this, i, files[i], kSetMain);
    SetOT(kLayerIcon);
    SetCallback(this);
    SetAnime(1, kLoop);
}

void CMenuTournamentEntryIcon::SetState(int state) {
    nState = state;
    switch (state) {
    case 2: SetAnime(2, kLoop); break;
    case 4:
        SetAnime(3, kLoop);
        MenuCsrPointer_SetCsr(nController, UtilityKit::PartTextX(nPointX), nPointY);
        break;
    case 5:
        // Parks the icon outside the picture until the window's callback reports its slot's place;
        // otherwise it could show at its old spot first.
        nPointX = nPointY = -100;
        SetOffset(-100, -100);
        SetAnime(4, kOnce);
        break;
    case 6: SetAnime(3, kLoop); break;
    default: break;
    }
    // The cursor belongs to the choosing state alone, so a change to any other state hides it.
    // EntryLoop depends on this when it looks for cursors over windows.
    MenuCsrPointer_Show(nController, state == 4);
}

void CMenuTournamentEntryIcon::OnExec() {
    if (!bActive && nState > 2) return;
    const int c = nController;
    switch (nState) {
    case 1:
        if (c == 0) SetState(4);
        else if (connected(c)) SetState(2);
        break;
    case 2: {
        nWindow = -1;
        if (!connected(c)) {
            SetState(1);
            // SetState has no animation for state 1, so the absent picture has to be started here.
            SetAnime(1, kLoop);
            break;
        }
        const int ext = wiiConGetExtension(c);
        nType = ext == 1 ? 0 : ext == 2 ? 1 : 2;
        if (bActive && IsButtonPushed_OK(c)) {
            SNDSeSysOK(-1);
            SetState(4);
        }
        break;
    }
    case 3: SetState(4); break;
    case 4:
        // The first controller can't leave the entry; its Cancel opens the quit question in
        // EntryLoop instead.
        if (c != 0 && IsButtonPushed_Cancel(c)) {
            SNDSeSysCANCEL(-1);
            SetState(2);
        }
        break;
    case 5:
        // Only after the drop animation has ended does the icon count as entered, so the start
        // question can't cut the animation short.
        if (SlotEnded(4)) SetState(6);
        break;
    case 6:
        if (IsButtonPushed_Cancel(c)) SNDSeSysCANCEL(-1);
        break;
    default: break;
    }
}

int CMenuTournamentEntryIcon::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                               PRIM_SPR* prim) {
    if (prim != nullptr) {
        // A choosing icon is drawn at half strength. With fAlpha 1 and a sprite alpha of 0xFF, 255
        // * 0.5 is cut to 127, so a colour word of 0x00FF0000 gives 0x7FFF0000. A colour word of 0
        // keeps the sprite's own colour.
        const f32 a = fAlpha * (nState == 4 ? 0.5f : 1.0f);
        const u32 col = u32(param(196 + nController));
        const u32 alpha = u32(f32((prim->col >> 24) & 0xFF) * a);
        prim->col = (col != 0 ? (col & 0x00FFFFFF) : (prim->col & 0x00FFFFFF)) | (alpha << 24);
    }
    if (ud != nullptr && ud->lRect[0] == KEY_TYPE) return ud->lRect[1] == nType ? 0 : 1;
    return 0;
}

// ---- Entry screen ----

CMenuTournamentEntry::CMenuTournamentEntry(KIT_UTILITY::CSSComponent* parent)
    : CSSMenuComponent(parent, 3), nResult(0), pWindow{}, pIcon{}, pStart(nullptr), pQuit(nullptr), aRect{},
      aHome{}, nVoiceTimer(0), nVoiceCount(0), bDisconnect(0), bStarted(0), pCut(nullptr), pInfo(Tournament_Info()) {}

CMenuTournamentEntry::~CMenuTournamentEntry() {
    delete pStart;
    delete pQuit;
}

void CMenuTournamentEntry::Load() {
    for (int i = 0; i < 3; i++) load_set(this, i, 33870 + i, kSetMain);
    SetCallback(this);
    for (int w = 0; w < 4; w++) {
        pWindow[w] = new CMenuTournamentEntryWindow(this, w);
        pWindow[w]->SetAnime(0, kLoop);
        aRect[w][0] = aRect[w][1] = aRect[w][2] = aRect[w][3] = -1;
    }
    for (int c = 0; c < 4; c++) {
        pIcon[c] = new CMenuTournamentEntryIcon(this, c);
        aHome[c][0] = 100 + 200 * c;
        aHome[c][1] = 420;
    }
    pStart = question(606);
    pQuit = question(605);
    TCLoad(30706, &pCut, nullptr);
    // On map 2/16 the first OnTopLoop clears the record, so there is nothing to restore. Elsewhere
    // the icons go back into the windows of the recorded entries: mask 5 in window 2 puts
    // controllers 0 and 2 there.
    if (!(cur_maph == 2 && cur_mapl == 16)) {
        for (int j = 0; j < pInfo->entry_count && j < 4; j++) {
            const TOURNAMENT_ENTRY& en = pInfo->entry[j];
            for (int c = 0; c < 4; c++) {
                if (!(en.mask & (1 << c)) || en.window < 0 || en.window > 3) continue;
                pWindow[en.window]->pSlot[c] = pIcon[c];
                // Written directly instead of through SetState, which would call the cursor
                // functions before OnDatset has initialised them, and would start the drop
                // animation.
                pIcon[c]->nState = 5;
                pIcon[c]->nWindow = en.window;
            }
        }
    }
}

void CMenuTournamentEntry::Init() {
    pTask->Clear();
    // The last step pushed runs first: EntryIn plays the opening and then uncovers EntryLoop.
    pTask->Push(EntryLoop, this);
    pTask->Push(EntryIn, this);
    bStarted = 0;
    for (CMenuTournamentEntryWindow* w : pWindow) w->SetVisible(true);
    for (CMenuTournamentEntryIcon* i : pIcon) i->SetVisible(true);
    TitleBar_Start(g_nTPage[12], 0, 0);
}

void CMenuTournamentEntry::OnDraw() {
    if (bDisconnect && app_wk.disconnect_popup != nullptr) app_wk.disconnect_popup->draw();
    if (pStart->bOpen) pStart->draw();
    if (pQuit->bOpen) pQuit->draw();
}

int CMenuTournamentEntry::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                           PRIM_SPR*) {
    if (ud == nullptr) return 0;
    const int a1 = ud->lRect[1];
    if (a1 < 0 || a1 > 3) return 0;
    const int px = int(x / 16), py = int(y / 16);
    switch (ud->lRect[0]) {
    case KEY_RECT: {
        // The layout gives a centre and a size, from which the corners are made: centre (200, 150)
        // with size 100 by 60 gives 150, 120, 250, 180.
        const int w = ud->lRect[2] / 2, h = ud->lRect[3] / 2;
        aRect[a1][0] = px - w;
        aRect[a1][1] = py - h;
        aRect[a1][2] = px + w;
        aRect[a1][3] = py + h;
        return 1;
    }
    case KEY_WINDOW: pWindow[a1]->SetOffset(px, py); return 1;
    case KEY_HOME:
        aHome[a1][0] = px + 35;
        aHome[a1][1] = py + 25;
        // Icons dropped into a window are placed by that window's callback, so the home must not
        // pull them back.
        if (pIcon[a1]->nState < 5) {
            pIcon[a1]->nPointX = aHome[a1][0];
            pIcon[a1]->nPointY = aHome[a1][1];
            pIcon[a1]->SetOffset(aHome[a1][0], aHome[a1][1]);
        }
        return 1;
    default: return 0;
    }
}

void CMenuTournamentEntry::FillEntries() {
    pInfo->entry_count = 0;
    for (int w = 0; w < 4; w++) {
        s32 mask = 0, count = 0;
        for (int c = 0; c < 4; c++)
            if (pWindow[w]->pSlot[c] != nullptr) mask |= 1 << c, count++;
        // Empty windows are skipped and the entries packed in window order. With controllers 0 and
        // 1 in window 0 and controller 2 in window 3, entry 0 gets mask 3 and count 2, and entry 1
        // gets window 3, mask 4 and count 1.
        if (count == 0) continue;
        TOURNAMENT_ENTRY& en = pInfo->entry[pInfo->entry_count++];
        en.window = w;
        en.count = count;
        en.mask = mask;
    }
}

// ---- Tournament select ----

CMenuTournamentSelect::CMenuTournamentSelect(KIT_UTILITY::CSSComponent* parent)
    : CSSMenuComponent(parent, 3), nResult(0), pButton{}, pLayout(nullptr), nLayoutRows(0), nChoice(0),
      pInfo(Tournament_Info()) {}

void CMenuTournamentSelect::Load() {
    for (int i = 0; i < 3; i++) load_set(this, i, 33857 + i, kSetMain);
    SetCallback(this);
    for (int b = 0; b < 2; b++) {
        pButton[b] = new KIT_UTILITY::CSSComponent(this, 3);
        for (int i = 0; i < 3; i++) load_set(pButton[b], i, 33860 + i, kSetMain);
        pButton[b]->SetOT(kLayerWindow);
        // The buttons report to this screen's callback as well, so its keys must stay distinct
        // across the screen's and the buttons' layouts.
        pButton[b]->SetCallback(this);
    }
    u32 rows = 0;
    pLayout = LOLoad(30705, &rows);
    nLayoutRows = s32(rows);
    nChoice = cur_maph == 2 && cur_mapl == 17 && pInfo->kind != 0 ? 1 : 0;
}

void CMenuTournamentSelect::Init() {
    pTask->Clear();
    pTask->Push(SelectLoop, this);
    pTask->Push(SelectIn, this);
    nChoice = pInfo->kind != 0 ? 1 : 0;
    TitleBar_Start(g_nTPage[11], 0, 0);
}

int CMenuTournamentSelect::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                            PRIM_SPR*) {
    if (ud == nullptr) return 0;
    const int key = ud->lRect[0];
    const int px = int(x / 16), py = int(y / 16);
    if (key == 10 || key == 11) {  // the button places
        const int b = key - 10;
        pButton[b]->SetOffset(px, py);
        // Button 0 draws layout rows 8 to 10 and button 1 rows 3 to 6, shifted by the button's
        // place so that they move with it. A layout that failed to load or is too short just draws
        // fewer rows.
        const int first = b == 1 ? 3 : 8, last = b == 1 ? 6 : 10;
        for (int r = first; r <= last && pLayout != nullptr && r < nLayoutRows; r++) {
            const STRUC_LAYOUT& l = pLayout[r];
            PRIM_SPR prim{};
            make_sprt_layout(&l, &prim, 32, l.x + px, l.y + py, 1.0f);
            prim.tex = s16(g_nTPage[0]);
            prim.layer = s16(kLayerWindow + 1);
            klvSetSprt(&prim);
        }
        return 1;
    }
    return 0;
}

// ---- Team select ----

CMenuTournamentTeamSelect::CMenuTournamentTeamSelect(KIT_UTILITY::CSSComponent* parent)
    : CSSMenuComponent(parent, 0), nResult(0), team{}, nVoiceTimer(0), pInfo(Tournament_Info()) {}

void CMenuTournamentTeamSelect::Load() { MenuTeamSelectQX_Init(); }

void CMenuTournamentTeamSelect::Init() {
    pTask->Clear();
    // Stacked in reverse: TeamIn runs first, then TeamLoop, and TeamOut last to store the result.
    pTask->Push(TeamOut, this);
    pTask->Push(TeamLoop, this);
    pTask->Push(TeamIn, this);
    TitleBar_Start(g_nTPage[17], 0, 0);
}

void CMenuTournamentTeamSelect::OnDraw() { MenuTeamSelectQX_Draw(); }

// ---- The menu ----

CMenuTournament::CMenuTournament()
    : CSSMenuComponent(nullptr, 0), nResult(0), pEntry(nullptr), pSelect(nullptr), pTeamSelect(nullptr),
      pInfo(Tournament_Info()), bStart(0) {}

CMenuTournament::~CMenuTournament() { g_pMenu = nullptr; }

void CMenuTournament::OnDatset() {
    g_pMenu = this;
    load_textures();
    pEntry = new CMenuTournamentEntry(this);
    pSelect = new CMenuTournamentSelect(this);
    pTeamSelect = new CMenuTournamentTeamSelect(this);
    KIT_UTILITY::CSSMenuComponent* screens[3] = {pEntry, pSelect, pTeamSelect};
    for (KIT_UTILITY::CSSMenuComponent* s : screens) {
        s->Load();
        s->pTask->Create(s == pEntry ? 8 : 4);
        s->SetOT(kLayerScreen);
        // Screens stay hidden until run_screen shows the one whose turn it is.
        s->SetVisible(false);
    }
    pTask->Create(8);
    MenuCsrPointer_Init(false);
    for (int c = 0; c < 4; c++) {
        // The cursors start at the homes that the entry screen's Load has set, so the screens have
        // to be loaded before this loop.
        MenuCsrPointer_Start(c, 3902, pEntry->aHome[c][0], pEntry->aHome[c][1]);
        MenuCsrPointer_Show(c, false);
    }
    Padmemtask_Init();
}

void CMenuTournament::OnTopLoop(bool first) {
    pInfo = Tournament_Info();
    pTask->Clear();
    nResult = 0;
    // A first pass on 2/16 starts a new cup with an empty record, and one on 2/17 starts at the
    // cup select with the record kept. Anything else, including a later pass on those maps, goes
    // to the team select and relies on the entries already recorded.
    if (cur_maph == 2 && cur_mapl == 16 && first) {
        std::memset(static_cast<void*>(pInfo), 0, sizeof *pInfo);
        pTask->Push(AlgoEntry, this);
    } else if (cur_maph == 2 && cur_mapl == 17 && first) {
        pTask->Push(AlgoTournamentSelect, this);
    } else {
        pTask->Push(AlgoTeamSelect, this);
    }
    bStart = first ? 1 : 0;
    pTask->Push(AlgoTop, this);
    app_wk.wait_time = 480;
    pTask->Push(Task_WaitTime, pTask);
    SNDBgmPlayTournament(0);
}

void CMenuTournament::OnLoop1() {
    // The steps run before the components, so a state set by a step is handled by the icons in the
    // same frame; state 3 of the icons depends on this order.
    pTask->Update();
    AllExec();
    MenuCsrPointer_Exec();
}

void CMenuTournament::OnLoop3() {
    AllDraw();
    // Drawn after the screens, popups included.
    MenuCsrPointer_Draw();
}

void CMenuTournament::OnExit() {
    MenuCsrPointer_Term();
    MenuTeamSelectQX_Term();
    Padmemtask_Term();
}

}  // namespace MENU_TOURNAMENT
