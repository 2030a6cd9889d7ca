// Team select: a side's own team from another save slot or from a Wii Remote's memory: the list
// panels, the confirmation, the judge, the remote read, the slot copy and the emblem's late load.
#include <cstring>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "menu/MenuTeamSelectQX_local.h"
#include "ui/HelpBar.h"
#include "wifi/wifi.h"

namespace TEAMSELECT_QX {

namespace {

// Lets a side take its own team from a save slot or a Wii Remote, as steps on that side's task
// stack. A list step leaves its choice in cListCursor and pushes the question with its closing
// step; a yes pops the list as well, a no drops back to it. The judge copies the chosen record
// into s.org, checks it, and pushes the steps that follow, with the emblem's load on top when the
// picture is not indexed yet. The steps talk through bLoadOk, cDlgCursor and the two halves of
// bSub, so the order in which they are pushed and popped matters. Both sides share one work, one
// remote read and one texture loader.
constexpr int kLayerPanel = 3893;
constexpr int kHelpList = 750;
constexpr int kCloseTime = 960;
constexpr int kAskWait = 2880;

MenuTeamSelectQX_WORK* W() { return gpMenuTeamSelectQX_Work; }
// Answers false while there is no work, so the mode questions built on it can be asked at any
// time.
bool mode(u32 bit) { return W() != nullptr && (W()->flags & bit) != 0; }
bool online() { return mode(TSQX_ONLINE); }
bool tournament() { return mode(TSQX_TOURNAMENT); }
bool exhibition() { return mode(TSQX_EXHIBITION); }
MenuTeamSelectQX_SIDE& side_of(void* p) { return *static_cast<MenuTeamSelectQX_SIDE*>(p); }
// Pointer distance within W()->side, so s must be an element of that array and not a copy.
int index_of(const MenuTeamSelectQX_SIDE& s) { return int(&s - W()->side); }

// A kind without a case of its own plays the BAD sound, yet g_nLastSe still records the kind that
// was passed.
void se(int kind) {
    switch (kind) {
    case SE_CLICK: SNDSeSysCLICK(-1); break;
    case SE_OK: SNDSeSysOK(-1); break;
    case SE_CANCEL: SNDSeSysCANCEL(-1); break;
    default: SNDSeSysBAD(-1); break;
    }
    g_nLastSe = kind;
}

// Guards both the push and the pop of the help bar. The answer must be the same at a step's START
// and END, or the help bar's stack loses its balance.
bool main_user(const MenuTeamSelectQX_SIDE& s) { return s.nInputUser == W()->nMainUser; }
bool countdown_out() { return online() && MenuWiFi_IsMatchingTimeout() == 1; }

// Stick directions are merged with the buttons, so both move the cursors. The outputs are zeroed
// first: a user without a pad reads as nothing pressed, and neither index is used before its range
// check.
void words(int user, u32* press, u32* repeat) {
    *press = *repeat = 0;
    if (user < 0 || user > 3) return;
    const int p = app_wk.user_pad[user];
    if (p < 0 || p > 3) return;
    const KLV_PAD& pad = klvwk.pad[p];
    *press = pad.pressed | pad.stick_pressed;
    *repeat = pad.repeat | pad.stick_repeat;
}

bool connected(int channel) { return app_wk.user_contype[channel] >= 0; }

// The picture set a loaded emblem is drawn from: picture 1 in tournaments, 2 elsewhere.
int emblem_set() { return tournament() ? 0 : 1; }

// Reads the raw team block as a RIM_TEAM. The value is unchecked here and may be negative;
// ChkOrgTeam has to pass before it indexes a table.
s16 org_emblem(const SAVEDATA_RIM& rim) { return reinterpret_cast<const RIM_TEAM*>(rim.team)->emblem; }

}  // namespace

// Used on remote records after a read and again by the judge on the copy in s.org. The saved-team
// check comes first, so the emblem is only taken from a record that passed it.
bool ChkOrgTeam(const SAVEDATA_RIM* rim) {
    if (!MatchSetting_ChkSavedTeam(rim)) return false;
    const int emblem = org_emblem(*rim);
    // the emblem indexes the team index and the picture table
    return emblem >= 0 && emblem < TSQX_TEAM_IDS && emblem < app_wk.team_pic_num;
}

// On a bad slot, a null out or a failed allocation, out keeps its former contents and the caller
// is not told; the judge checks the record itself afterwards.
void copyWiiSavedata(int slot, SAVEDATA_RIM* out) {
    if (slot < 0 || slot >= int(SAVEDATA_SLOTS) || out == nullptr) return;
    // 1.
    gwork_push();
    // The user block lives in the work pool only between gwork_push and gwork_pop, so the packing
    // must be done before the pop, and each way out after the push needs its own pop.
    SAVEDATA_USR* usr = static_cast<SAVEDATA_USR*>(gwork_alloc(sizeof(SAVEDATA_USR), 32));
    if (usr == nullptr) {
        gwork_pop();
        return;
    }
    Savedata_GetUserData(slot, usr);
    // 2-3. the team block, items, name and emblem, then each member's entry and bonds
    PADMEM_PackTeam(out, *usr, usr->team);
    // 4.
    gwork_pop();
}

// ---- panel in and out ----

void panel_step(int phase, void* p, bool in) {
    // One body for both directions. While the animation runs, its callback position is copied to
    // nPanelX and nPanelY each frame, and the error confirmation stays paused from START to END.
    MenuTeamSelectQX_SIDE& s = side_of(p);
    const int slot = in ? s.nSlotIn : s.nSlotOut;
    if (phase == TASK_PHASE_START) {
        W()->pPanel->PlaySsa(slot, kLayerPanel, 0, 0, 64, &s.panelCb);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        s.nPanelX = s.panelCb.x;
        s.nPanelY = s.panelCb.y;
        if (W()->pPanel->SlotEnded(slot)) s.pTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The way in leaves its slot playing when it ends, as the open panel still needs it. Only
        // the way out ends both slots.
        if (!in) W()->pPanel->EndSsa(s.nSlotIn), W()->pPanel->EndSsa(slot);
        MenuWiFi_PauseErrorConfirm(0);
    }
}
void task_side_OrgTeamIn(int phase, void* p) { panel_step(phase, p, true); }
void task_side_OrgTeamOut(int phase, void* p) { panel_step(phase, p, false); }

void push_ask(MenuTeamSelectQX_SIDE& s) {
    // The last step pushed runs first: AskLoad puts the question, then AskLoadf below it reads the
    // cursor that AskLoad left.
    s.pTask->Push(task_side_OrgTeam_AskLoadf, &s);
    s.pTask->Push(task_side_OrgTeam_AskLoad, &s);
}

// ---- save-slot list ----

// The next slot in use from `from` stepping by `dir` (at most four steps); -1 none. `wrapped` tells
// whether the walk passed the end of the list.
int next_used(int from, int dir, bool* wrapped) {
    *wrapped = false;
    // dir must be 1 or -1. From 3 stepping by 1, c becomes 4, turns to 0 and sets wrapped. If
    // `from` is the only slot in use, the fourth step returns `from` itself, so callers compare
    // the result with their cursor.
    int c = from;
    for (int n = 0; n < 4; n++) {
        c += dir;
        if (c < 0) c = 3, *wrapped = true;
        if (c > 3) c = 0, *wrapped = true;
        if (W()->abSaveUse[c]) return c;
    }
    return -1;
}

void task_side_OrgWiiLoop(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    MenuTeamSelectQX_SIDE& s = side_of(p);
    if (phase == TASK_PHASE_START) {
        s.bLoadOk = 0;
        int c = s.cListCursor & 3;
        // Moves on to the first used slot at or after the old cursor. With no slot in use, four
        // steps bring it back to where it began.
        for (int n = 0; n < 4 && !w->abSaveUse[c]; n++) c = (c + 1) & 3;
        s.cListCursor = s8(c);
        if (main_user(s)) HelpBar_Push(kHelpList);
        return;
    }
    if (phase == TASK_PHASE_END) {
        if (main_user(s)) HelpBar_Pop();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const int u = s.nInputUser;
    // 1-2.
    if (IsButtonPushed_Cancel(u) || (countdown_out() && w->nSaveNum == 0)) {
        s.pTask->Pop(false);
        s.cState = TSQX_CHOOSING;
        se(SE_CANCEL);
        return;
    }
    if (w->nSaveNum == 0) return;
    // 3.
    u32 press, rep;
    words(u, &press, &rep);
    const int dir = (rep & PAD_UP) ? -1 : (rep & PAD_DOWN) ? 1 : 0;
    if (dir != 0) {
        bool wrapped;
        const int to = next_used(s.cListCursor, dir, &wrapped);
        // Passing the end of the list takes a new press. With all four slots used and the cursor
        // on 3, holding down stays on 3, while pressing down again goes to 0.
        const bool fresh = (press & (dir < 0 ? PAD_UP : PAD_DOWN)) != 0;
        if (to >= 0 && to != s.cListCursor && (!wrapped || fresh)) {
            s.cListCursor = s8(to);
            se(SE_CLICK);
        }
        // A frame with a direction held ends here even if the cursor did not move, so it cannot
        // also decide.
        return;
    }
    // 4.
    if (IsButtonPushed_OK(u) || countdown_out()) {
        // Only the name and the cursor are kept at this point; the record is copied by the judge
        // after a yes. An expired countdown takes the slot under the cursor.
        s.pOrgName = Savedata_GetSavedata_TeamName(s.cListCursor);
        push_ask(s);
        se(SE_OK);
    }
}

// ---- Wii Remote list ----

void task_side_OrgRemLoop(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    MenuTeamSelectQX_SIDE& s = side_of(p);
    if (phase == TASK_PHASE_START) {
        s.cListCursor = 0;
        s.bLoadOk = 0;
        s.bInRemote = 1;
        // Counting down leaves the lowest remote that has a team: with teams on 1 and 3 the cursor
        // is set to 3, then to 1. With none it stays 0.
        for (int n = 3; n >= 0; n--)
            if (w->remote[n].bTeam) s.cListCursor = s8(n);
        if (main_user(s)) HelpBar_Push(kHelpList);
        return;
    }
    if (phase == TASK_PHASE_END) {
        if (main_user(s)) HelpBar_Pop();
        s.bInRemote = 0;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const int u = s.nInputUser;
    const int c = s.cListCursor & 3;
    // 1.
    bool decide = false, cancel = false;
    // Worked out anew each frame, so a countdown that expires during a remote read is not lost by
    // the return below; it takes effect once the read is over.
    if (countdown_out()) {
        decide = w->remote[c].bTeam != 0;
        cancel = !decide;
    }
    // 2.
    if (w->flags & TSQX_REMOTE_ACCESS) return;
    // 3.
    if (cancel || IsButtonPushed_Cancel(u)) {
        s.pTask->Pop(false);
        s.cState = TSQX_CHOOSING;
        se(SE_CANCEL);
        return;
    }
    // 4.
    for (int n = 0; n < 4; n++) {
        // One channel that differs from the last read is enough to read all four again. The flag
        // goes up before the push, so the other side's list does not start a second read.
        if ((w->remote[n].bConnected != 0) != connected(n)) {
            w->flags |= TSQX_REMOTE_ACCESS;
            w->task.Push(task_OrgRemAccess, &w->task);
            return;
        }
    }
    // 5.
    u32 press, rep;
    words(u, &press, &rep);
    // The remotes form a two by two grid, 0 1 above 2 3, without wrapping: from 1, left gives 0
    // and down gives 3, while right does nothing. Sideways moves win over vertical ones.
    int to = c;
    if ((rep & PAD_LEFT) && (c & 1)) to = c - 1;
    else if ((rep & PAD_RIGHT) && !(c & 1)) to = c + 1;
    else if ((rep & PAD_UP) && c >= 2) to = c - 2;
    else if ((rep & PAD_DOWN) && c < 2) to = c + 2;
    if (to != c) {
        s.cListCursor = s8(to);
        se(SE_CLICK);
        return;
    }
    // 6.
    if (decide || IsButtonPushed_OK(u)) {
        if (w->remote[c].bTeam) {
            s.pOrgName = reinterpret_cast<const RIM_TEAM*>(w->pRemoteTeam[c].team)->team_name;
            push_ask(s);
            se(SE_OK);
        } else {
            se(SE_BAD);
        }
    }
}

void task_OrgRemAccess(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // FROZEN is lowered again at END, but RESUME_KEEP stays set after the read.
        w->flags |= TSQX_RESUME_KEEP | TSQX_FROZEN;
        Padmemtask_StartLoadAll(w->pRemoteTeam);
        MenuWiFi_PauseErrorConfirm(1);
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC) {
        if (Padmemtask_Exec() == 0) static_cast<cTASK*>(p)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // Bit n stands for remote n. A result of 5 names remotes 0 and 2; if 2 has been unplugged
        // meanwhile, only 0 can get bTeam.
        const int m = Padmemtask_GetExistResult();
        for (int n = 0; n < 4; n++) {
            w->remote[n].bConnected = connected(n) ? 1 : 0;
            // a record that passed its check words still has to name a team we can show
            w->remote[n].bTeam = w->remote[n].bConnected && (m & (1 << n)) && ChkOrgTeam(&w->pRemoteTeam[n]) ? 1 : 0;
        }
        // Lowered after the table is filled, so the lists go on with finished results. bConnected
        // now matches the channels and does not trigger another read.
        w->flags &= ~(TSQX_FROZEN | TSQX_REMOTE_ACCESS);
        HelpBar_Show();
        MenuWiFi_PauseErrorConfirm(0);
    }
}

// ---- confirmation ----

void task_side_OrgTeam_AskLoad(int phase, void* p) {
    MenuTeamSelectQX_SIDE& s = side_of(p);
    if (phase == TASK_PHASE_START) {
        // The high half of bSub marks the question while the low half keeps the list's value. A
        // list value of 1 becomes 0x11 here, then 4 after a yes or 1 again after a no.
        s.bSub = u8(s.bSub + 0x10);
        s.cDlgCursor = 0;
        s.bLoadOk = 0;
        if (main_user(s)) HelpBar_Push(kHelpList);
        return;
    }
    if (phase == TASK_PHASE_END) {
        if (main_user(s)) HelpBar_Pop();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const int u = s.nInputUser;
    u32 press = 0, rep = 0;
    words(u, &press, &rep);
    if ((press & PAD_UP) && s.cDlgCursor == 1) {
        s.cDlgCursor = 0;
        se(SE_CLICK);
    } else if ((press & PAD_DOWN) && s.cDlgCursor == 0) {
        s.cDlgCursor = 1;
        se(SE_CLICK);
    } else if (countdown_out()) {
        // An expired countdown answers yes wherever the cursor stood. A cancel below puts the
        // cursor on no, because AskLoadf looks only at the cursor and not at how the question
        // ended.
        s.cDlgCursor = 0;
        s.pTask->Pop(false);
        se(SE_OK);
    } else if (IsButtonPushed_Cancel(u)) {
        s.cDlgCursor = 1;
        s.pTask->Pop(false);
        se(SE_CANCEL);
    } else if (IsButtonPushed_OK(u)) {
        s.pTask->Pop(false);
        se(SE_OK);
    }
}

void task_side_OrgTeam_AskLoadf(int phase, void* p) {
    MenuTeamSelectQX_SIDE& s = side_of(p);
    if (phase == TASK_PHASE_START) {
        s.nDlgTimer = kCloseTime;
        s.bLoadOk = s.cDlgCursor == 0 ? 1 : 0;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    s.nDlgTimer -= klvwk.frame_step;
    if (s.nDlgTimer >= 1) return;
    // The first pop removes this step. After a yes the second takes the list below it; after a no
    // the list goes on.
    s.pTask->Pop(false);
    if (s.bLoadOk) {
        s.bSub = u8((s.bSub & 0xF) + 3);
        s.pTask->Pop(false);  // the list
    } else {
        s.bSub = u8(s.bSub & 0xF);
    }
}

// ---- judge ----

void task_side_OrgTeamJudge(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    MenuTeamSelectQX_SIDE& s = side_of(p);
    if (phase == TASK_PHASE_END) {
        s.bSub = 0;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // 1.
    if (s.bLoadOk && (s.bSub & 0xF) == 4) {
        copyWiiSavedata(s.cListCursor, &s.org);
    } else if (s.bLoadOk && w->pRemoteTeam != nullptr) {
        std::memcpy(static_cast<void*>(&s.org), &w->pRemoteTeam[s.cListCursor & 3], sizeof s.org);
    }
    // a damaged record counts as none: the side chooses again
    const bool bad = s.bLoadOk && !ChkOrgTeam(&s.org);
    if (bad) s.bLoadOk = 0, se(SE_BAD);
    // a chosen team is no resume: the computer's choosing step below would take the side back
    s.pTask->Pop(s.bLoadOk != 0);
    // The judge has already popped itself, so returning here leaves no further step pushed. The
    // pop must also come before the pushes below, or it would remove one of them.
    if (!s.bLoadOk) {
        s.cState = TSQX_CHOOSING;
        return;
    }
    // 2.
    const int i = index_of(s);
    if (exhibition()) {
        const int o = 1 - i;
        // In a two-side exhibition the main side goes on to choose for the other side when the
        // computer holds it; otherwise this side decides.
        if (w->nSideNum == 2 && i == w->nMainSide && W()->side[o].nCurUser >= TSQX_COM) {
            task_side_SelectCom(4, p);
            s.pTask->Push(task_side_SelectCom, p);
        } else {
            s.pTask->Push(task_side_Decide, p);
        }
    } else if (online()) {
        // Pushed in reverse: the error confirmation is paused, the wait runs for wait_time, the
        // pause is lifted, and AskDecide comes last.
        s.pTask->Push(task_AskDecide, s.pTask);
        s.pTask->Push(MenuWiFi_Task_PauseCancelErrorConfirm, s.pTask);
        app_wk.wait_time = kAskWait;
        s.pTask->Push(Task_WaitTime, s.pTask);
        s.pTask->Push(MenuWiFi_Task_PauseErrorConfirm, s.pTask);
    } else if (mode(TSQX_MINIGAME)) {
        s.pTask->Push(task_AskDecide, s.pTask);
        app_wk.wait_time = kAskWait;
        s.pTask->Push(Task_WaitTime, s.pTask);
    }
    // 3.
    const int emblem = org_emblem(s.org);
    if (w->anTeamIndex[emblem] < 0) {
        s.pTask->Push(task_side_LoadChk, p);
        s.bSub = 1;
    }
}

// ---- the emblem's late load ----

void task_side_LoadChk(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    MenuTeamSelectQX_SIDE& s = side_of(p);
    if (phase == TASK_PHASE_END) {
        s.bTexLoading = 0;
        s.bSub = 0;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) return;
    // The next picture index is not taken until LoadWait starts, so a second side must hold off
    // while the other has a load queued, or both would use the same entry.
    for (int i = 0; i < w->nSideNum && w->nSideNum >= 2; i++)
        if (&w->side[i] != &s && w->side[i].bTexQueued) return;
    // Popped before the checks, so each return below ends the step and the side goes on, with or
    // without a picture.
    s.pTask->Pop(false);
    const int emblem = org_emblem(s.org);
    const int label = TeamPicture(emblem, emblem_set() + 1);
    // The index is looked up again because the other side may have loaded the same emblem during
    // the wait.
    if (emblem < 0 || emblem >= TSQX_TEAM_IDS || w->anTeamIndex[emblem] >= 0 || label < 1) return;
    // the picture set holds the list's teams and the loaded ones, no more
    if (w->nIndexedNum >= TSQX_PICTURE_SET) return;
    MenuTeamSelectQX_TEX& t = w->tex[emblem_set() * TSQX_PICTURE_SET + w->nIndexedNum];
    // A picture already in a page is reused and marked bShared; a page allocated for this load has
    // bShared 0.
    const int held = TEXGetTPageToFlab(label);
    if (held >= 0) {
        t.nPage = held;
        t.bShared = 1;
        w->anTeamIndex[emblem] = w->nIndexedNum++;
        return;
    }
    const int page = TEX_Alloc(label, 80, 422);
    if (page < 0) return;  // no free page: the team plays, its emblem is not drawn
    // Ties the label to the page, since LoadWait finds the page again by its label.
    TEX_PageSet(page, label);
    s.bTexQueued = 1;
    s.bSub = 1;
    s.pTask->Push(task_side_LoadWait, p);
}

void task_side_LoadWait(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    MenuTeamSelectQX_SIDE& s = side_of(p);
    if (phase == TASK_PHASE_START) {
        const int emblem = org_emblem(s.org);
        const int label = TeamPicture(emblem, emblem_set() + 1);
        const int page = TEXGetTPageToFlab(label);
        NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, page);
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        MenuTeamSelectQX_TEX& t = w->tex[emblem_set() * TSQX_PICTURE_SET + w->nIndexedNum];
        t.nPage = page;
        t.bShared = 0;
        // The index is handed out when the load starts, not when it ends; bTexLoading tells that
        // the picture is still on its way.
        w->anTeamIndex[emblem] = w->nIndexedNum++;
        s.bTexLoading = 1;
    } else if (phase == TASK_PHASE_EXEC) {
        if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) s.pTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        s.bTexLoading = 0;
        // Lets the other side's LoadChk go on.
        s.bTexQueued = 0;
        s.bSub = 0;
    }
}

}  // namespace TEAMSELECT_QX
