// Controller pairing menu: the first sub-menu of the exhibition chain.
#include "menu/MenuPairing.h"

#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "scene/Exhibition.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace PAIRING {

// Lets up to four controllers join, pick home or away and confirm, then asks whether to go on.
// task_Exec runs a stack of main steps, and beside it one stack for each icon and one for the
// band. pairing_Loop passes each user's input through accept, which changes the icon's nCode,
// pushes its animation steps and writes a side to the match setting once it is confirmed. The
// PF_RUNNING and PF_DRAW bits tell task_Draw and task_Data when the run has begun and when it is
// over; the work is freed at that point.
WORK* gpPairingWork;

namespace {

constexpr int kBlock = 0x3F000A;
// Index 0 is shared by the four icons and the device pictures, 1 to 4 belong to one icon each, and
// 6 is the title bar's.
constexpr int kTexLabels[7] = {30474, 30475, 30476, 30477, 30478, 30480, 30430};
constexpr int kTexTitle = 6;
constexpr int kIconFile = 32812;
constexpr int kCuts = 30481;
constexpr int kSetBand = 616, kFileBandLoop = 32808;
constexpr int kSetTitle = 619, kFileTitleLoop = 32811;
constexpr int kMsgDecide = 67, kMsgCancel = 508, kMsgYes = 2528, kMsgNo = 2529;
constexpr int kHelp = 752;
constexpr int kLayerBand = 3843, kLayerTitle = 3844, kLayerTitleBar = 3845, kLayerIcon = 3846, kLayerPopup = 3848;
constexpr u32 kOnce = SSA_WIDE, kLooped = SSA_WIDE | SSA_LOOP;
// Counted down by frame_step: with a step of 32 the hold would last 30 updates.
constexpr int kDisconnectHold = 960;
constexpr int kDecideWait = 960;
constexpr int kVoiceStart = 53, kVoicePrompt = 54;
constexpr int kTextSize = 100;

WORK* W() { return gpPairingWork; }

const KLV_PAD* pad_of(int i) {
    const int p = app_wk.user_pad[i];
    return p >= 0 && p < 4 ? &klvwk.pad[p] : nullptr;
}

u32 dirs(int i) {
    const KLV_PAD* p = pad_of(i);
    // Fresh presses are used, not repeats, so holding a direction moves an icon once.
    return p != nullptr ? (p->pressed | p->stick_pressed) : 0;
}

bool disconnected(int i) { return connection(i) < 0; }

void play(ICON& ic, int slot, u32 flags) {
    // nSlot is kept even without a sprite, since the steps decide by it. The callback goes with
    // SLOT_OUT alone, so the device picture shows just on icons that have not joined.
    ic.nSlot = slot;
    if (ic.pSpr == nullptr) return;
    ic.pSpr->PlaySsa(slot, kLayerIcon, ic.cb.x, ic.cb.y, flags, slot == SLOT_OUT ? &ic.cb : nullptr);
}

void end_all(ICON& ic) {
    if (ic.pSpr == nullptr) return;
    for (int s = 0; s < SLOT_NUM; s++) ic.pSpr->EndSsa(s);
}

// A missing sprite counts as ended, or the steps waiting on it would never pop.
bool slot_ended(const ICON& ic) { return ic.pSpr == nullptr || ic.pSpr->SlotEnded(ic.nSlot); }

// The completion check: every controller that takes part has a confirmed side.
int all_confirmed() {
    // Icons that are out are skipped. User 0 is never put out, so at least that side has to be
    // confirmed: with user 0 confirmed and user 1 merely joined this gives 0, and 1 once user 1
    // confirms or leaves.
    for (int i = 0; i < 4; i++)
        if (W()->icon[i].nCode != CODE_OUT && MatchSetting_GetSide(i) == MS_SIDE_NONE) return 0;
    return 1;
}

// ---- icon steps (work: the icon) ----

int index_of(const ICON* ic) { return int(ic - W()->icon); }

void picon_Loop(int phase, void* p);
void picon_OnHome(int phase, void* p);
void picon_OnAway(int phase, void* p);

void picon_Start(int phase, void* p) {
    ICON* ic = static_cast<ICON*>(p);
    if (phase == TASK_PHASE_START) {
        ic->nSlot = SLOT_JOINED;
        ic->nState = ICON_ANIMATING;
    } else if (phase == TASK_PHASE_EXEC) {
        ic->task.Pop(false);
    }
}

void picon_Disconnect(int phase, void* p) {
    ICON* ic = static_cast<ICON*>(p);
    if (phase == TASK_PHASE_START) {
        play(*ic, SLOT_DISCONNECTED, kLooped);
        ic->nState = ICON_DISCONNECTED;
        ic->nDisconnect = kDisconnectHold;
    } else if (phase == TASK_PHASE_EXEC) {
        // The count starts again while the controller is absent, so it has to stay connected for
        // the whole hold before the icon wakes.
        if (disconnected(index_of(ic))) {
            ic->nDisconnect = kDisconnectHold;
        } else {
            ic->nDisconnect = s16(ic->nDisconnect - klvwk.frame_step);
            if (ic->nDisconnect <= 0) ic->task.Pop(false);
        }
    } else if (phase == TASK_PHASE_END && ic->pSpr != nullptr) {
        ic->pSpr->EndSsa(SLOT_DISCONNECTED);
    }
}

void picon_Loop(int phase, void* p) {
    ICON* ic = static_cast<ICON*>(p);
    // Waking after another step has popped is treated like a first start, so nCode must be right
    // before that pop.
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        end_all(*ic);
        switch (ic->nCode) {
        case CODE_OUT: play(*ic, SLOT_OUT, kLooped); break;
        case CODE_HOME: play(*ic, SLOT_ON_HOME, kLooped); break;
        case CODE_AWAY: play(*ic, SLOT_ON_AWAY, kLooped); break;
        default: play(*ic, SLOT_JOINED, kLooped); break;
        }
        ic->nState = ICON_RESTING;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (disconnected(index_of(ic))) {
        ic->task.Push(picon_Disconnect, ic);
        return;
    }
    // accept joins or drops a user by changing nCode without pushing a step. The mismatch shows
    // here: SLOT_OUT with CODE_JOINED gives true against false, and the loop restarts with the
    // right slot.
    if ((ic->nSlot == SLOT_OUT) != (ic->nCode == CODE_OUT)) picon_Loop(TASK_PHASE_START, ic);
    ic->nState = ICON_RESTING;
}

// Plays a move once; at its end the resting loop of the side.
void move_step(int phase, ICON* ic, int slot, int rest) {
    if (phase == TASK_PHASE_START) {
        play(*ic, slot, kOnce);
        if (ic->pSpr != nullptr) ic->pSpr->Exec(32, 0);
        ic->nState = ICON_ANIMATING;
    } else if (phase == TASK_PHASE_EXEC) {
        if (slot_ended(*ic)) ic->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The resting loop starts here, and nSlot then names it, so the side step below can stop
        // it at its own end.
        play(*ic, rest, kLooped);
    }
}

void picon_ToHome(int phase, void* p) { move_step(phase, static_cast<ICON*>(p), SLOT_TO_HOME, SLOT_ON_HOME); }
void picon_ToAway(int phase, void* p) { move_step(phase, static_cast<ICON*>(p), SLOT_TO_AWAY, SLOT_ON_AWAY); }
void picon_HomeToAway(int phase, void* p) {
    move_step(phase, static_cast<ICON*>(p), SLOT_HOME_TO_AWAY, SLOT_ON_AWAY);
}
void picon_AwayToHome(int phase, void* p) {
    move_step(phase, static_cast<ICON*>(p), SLOT_AWAY_TO_HOME, SLOT_ON_HOME);
}

void start_side(int phase, ICON* ic, int slot) {
    // Used when a saved side is restored: the icon appears on its side with no move, because the
    // loop starts at the end of this step.
    if (phase == TASK_PHASE_START) ic->nSlot = slot;
    else if (phase == TASK_PHASE_EXEC) ic->task.Pop(false);
    else if (phase == TASK_PHASE_END) play(*ic, slot, kLooped);
}
void picon_StartHome(int phase, void* p) { start_side(phase, static_cast<ICON*>(p), SLOT_ON_HOME); }
void picon_StartAway(int phase, void* p) { start_side(phase, static_cast<ICON*>(p), SLOT_ON_AWAY); }

void on_side(int phase, ICON* ic) {
    if (phase == TASK_PHASE_START) ic->nState = ICON_RESTING;
    else if (phase == TASK_PHASE_END && ic->pSpr != nullptr) ic->pSpr->EndSsa(ic->nSlot);
}
void picon_OnHome(int phase, void* p) { on_side(phase, static_cast<ICON*>(p)); }
void picon_OnAway(int phase, void* p) { on_side(phase, static_cast<ICON*>(p)); }

// The confirmation plays once; popping it does not wake the step below (its end would stop the
// confirmed loop).
void ok_step(int phase, ICON* ic, int slot, int confirmed) {
    if (phase == TASK_PHASE_START) {
        play(*ic, slot, kOnce);
        if (ic->pSpr != nullptr) ic->pSpr->Exec(32, 0);
        ic->nState = ICON_ANIMATING;
    } else if (phase == TASK_PHASE_EXEC) {
        if (slot_ended(*ic)) {
            ic->task.Pop(true);
            // Pop has already run the end phase. The side step below is not woken, so it does not
            // set the state back, and accept would go on ignoring the icon.
            ic->nState = ICON_RESTING;
        }
    } else if (phase == TASK_PHASE_END) {
        play(*ic, confirmed, kLooped);
    }
}
void picon_OkHome(int phase, void* p) { ok_step(phase, static_cast<ICON*>(p), SLOT_OK_HOME, SLOT_CONFIRMED_HOME); }
void picon_OkAway(int phase, void* p) { ok_step(phase, static_cast<ICON*>(p), SLOT_OK_AWAY, SLOT_CONFIRMED_AWAY); }

// Whatever was stacked is dropped. picon_Loop then starts afresh, stops all slots and picks one by
// nCode.
void reset_to_loop(ICON& ic) {
    ic.task.Clear();
    ic.task.Push(picon_Loop, &ic);
}

// ---- band steps (work: the pairing work) ----

void bg_Start(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase == TASK_PHASE_START) {
        if (w->pBg != nullptr) w->pBg->PlaySsa(0, kLayerBand, 0, 0, kOnce, &w->bgCb);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pBg == nullptr || w->pBg->SlotEnded(0)) w->bgTask.Pop(false);
    } else if (phase == TASK_PHASE_END && w->pBg != nullptr) {
        w->pBg->PlaySsa(1, kLayerBand, 0, 0, kLooped, &w->bgCb);
    }
}

void bg_Out(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase == TASK_PHASE_START) {
        if (w->pBg != nullptr) {
            w->pBg->EndSsa(1);
            // Slot 2 is loaded from the same set as slot 0, so in reverse it closes the band the
            // way it opened.
            w->pBg->PlaySsa(2, kLayerBand, 0, 0, kOnce | SSA_REVERSE, &w->bgCb);
        }
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pBg == nullptr || w->pBg->SlotEnded(2)) w->bgTask.Pop(false);
    }
}

void play_title(int slot, u32 flags, int cb) {
    WORK* w = W();
    if (w->pTitle != nullptr) w->pTitle->PlaySsa(slot, kLayerTitle, 0, 0, flags, &w->titleCb[cb - 1]);
}

bool title_ended(int slot) { return W()->pTitle == nullptr || W()->pTitle->SlotEnded(slot); }

void load_icons(WORK* w) {
    // The data is loaded once and handed to all four sprites, which differ by their own texture:
    // icon 2 takes aTex[3] under label 30477.
    for (int n = 0; n < SLOT_NUM; n++) w->apIconFile[n] = SSALoadSub(kIconFile + n, &w->anIconSize[n]);
    for (int i = 0; i < 4; i++) {
        ICON& ic = w->icon[i];
        ic.pSpr = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
        ic.pSpr->SSA_alloc(SLOT_NUM);
        for (int n = 0; n < SLOT_NUM; n++) ic.pSpr->SSA_load_data(n, w->apIconFile[n], w->anIconSize[n]);
        ic.pSpr->SSA_set_DirectUseTextureMax(0);
        ic.pSpr->SSA_set_texture(w->aTex[0], kTexLabels[0]);
        ic.pSpr->SSA_set_texture(w->aTex[1 + i], kTexLabels[1 + i]);
        // The work is raw zeroed memory, so the callback is constructed in place to get its
        // virtual functions.
        new (&ic.cb) PICON::CSetCallback;
        ic.cb.nIndex = i;
        // where the title does not say: one row each, in the middle
        ic.cb.x = 426;
        ic.cb.y = 170 + 64 * i;
        ic.task.Create(8);
    }
}

}  // namespace

s32 connection(int i) { return i >= 0 && i < 4 ? app_wk.user_contype[i] : -1; }

// ---- callbacks ----

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    WORK* w = W();
    if (ud == nullptr || w == nullptr) return 0;
    const int id = ud->lRect[0];
    if (id >= 1 && id <= 4) {
        // Each position is taken once a run, while the title opens; id 3 sets bit 2 and later
        // calls leave icon 2 where it is. pairing_Start clears the bits.
        if (!(w->bPosTaken & (1 << (id - 1)))) {
            w->bPosTaken = u8(w->bPosTaken | (1 << (id - 1)));
            w->icon[id - 1].cb.x = s32(x / 16);
            w->icon[id - 1].cb.y = s32(y / 16);
        }
        return 1;
    }
    if (id == 100) return 1;
    if (id == 200) {
        const char* text = MESSGet(0, 24);
        const int tx = int(x / 16), ty = int(y / 16);
        if (ud->lRect[2] == 0)
            disp_zenRectR(text, tx, ty, 0, kTextSize);
        else
            disp_zen_ot(text, tx, ty, kTextSize, kLayerTitle + 1);
        return 1;
    }
    return 0;
}

int BG::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR*) {
    return ud != nullptr && ud->lRect[0] == 100 ? 1 : 0;
}

int PICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32 alpha,
                                          PRIM_SPR*) {
    WORK* w = W();
    if (w == nullptr) return 1;
    // A picture is drawn for a connected controller, and not once the icons are put away or the
    // cancel question was answered with yes.
    if (disconnected(nIndex) || !(w->flags & PF_ICONS) || (w->flags & PF_CANCEL_ASKED)) return 1;
    const s32 c = connection(nIndex);
    // Connection 2 gives cut 8, 1 gives 7 and other values 9; the count check below drops a cut
    // the file does not hold.
    const int cut = c == 2 ? 8 : c == 1 ? 7 : 9;
    if (w->pCuts == nullptr || cut >= w->nCuts) return 1;
    const KLV_TEXCUT& k = static_cast<KLV_TEXCUT*>(w->pCuts)[cut];
    PRIM_SPR s{};
    const u32 a = u32(alpha * 128.0f) > 128 ? 128 : u32(alpha * 128.0f);
    s.col = (a << 24) | 0x808080;
    s.attr = SPR_SUBPIXEL;
    s.tex = s16(w->aTex[0]);
    s.layer = kLayerIcon + 1;
    // Positions are in sixteenths, so w * 8 is half the width and centres the picture: w 40 is 640
    // units wide and starts 320 left of x.
    s.pos[0][0] = s16(x - k.w * 8);
    s.pos[0][1] = s16(y - k.h * 8);
    s.pos[1][0] = s16(k.w * 16);
    s.pos[1][1] = s16(k.h * 16);
    s.uv[0][0] = s16(k.u * 16);
    s.uv[0][1] = s16(k.v * 16);
    s.uv[1][0] = s16(k.w * 16);
    s.uv[1][1] = s16(k.h * 16);
    klvSetSprt(&s);
    return 1;
}

// ---- input ----

int accept(int i) {
    // Returns -1 when user 0 asks to leave, 1 when the sides are complete and 0 otherwise. The
    // cases are tried in order, and one call takes one change at most.
    WORK* w = W();
    ICON& ic = w->icon[i];
    const bool ok = IsButtonPushed_OK(i) != 0, cancel = IsButtonPushed_Cancel(i) != 0;
    // 1. animating or disconnected: no input
    if (ic.nState < 0) {
        // User 0 is left out because pairing_Loop has its own steps for the loss of that
        // controller.
        if (ic.nState == ICON_DISCONNECTED && i != 0 && ic.nCode != CODE_OUT) {
            ic.nCode = CODE_OUT;
            MatchSetting_SetSide(i, MS_SIDE_NONE);
        }
        return all_confirmed();
    }
    // 2. confirmed: cancel takes it back
    if (MatchSetting_GetSide(i) != MS_SIDE_NONE) {
        if (cancel) {
            ic.nCode = CODE_JOINED;
            MatchSetting_SetSide(i, MS_SIDE_NONE);
            reset_to_loop(ic);
            SNDSeSysCANCEL(i);
        }
        return 0;
    }
    // 3. not taking part: decide joins
    if (ic.nCode == CODE_OUT) {
        if (ok) {
            ic.nCode = CODE_JOINED;
            SNDSeSysOK(i);
        }
        return 0;
    }
    const u32 d = dirs(i);
    // 4. taking part without a side
    if (ic.nCode == CODE_JOINED) {
        if (cancel) {
            if (i == 0) return -1;
            ic.nCode = CODE_OUT;
            SNDSeSysCANCEL(i);
            // Leaving can complete the rest: if user 0 is confirmed and user 1 was the last
            // without a side, this gives 1 and the decide question opens.
            return all_confirmed();
        }
        if (d & PAD_LEFT) {
            SNDSeSysCLICK(i);
            ic.task.Push(picon_OnHome, &ic);
            ic.task.Push(picon_ToHome, &ic);
            ic.nCode = CODE_HOME;
        } else if (d & PAD_RIGHT) {
            SNDSeSysCLICK(i);
            ic.task.Push(picon_OnAway, &ic);
            ic.task.Push(picon_ToAway, &ic);
            ic.nCode = CODE_AWAY;
        }
        return 0;
    }
    // 5. on a side: decide confirms
    if (ok) {
        ic.task.Push(ic.nCode == CODE_HOME ? picon_OkHome : picon_OkAway, &ic);
        // nCode doubles as the side number here, and again when pairing_Loop restores a saved
        // side.
        MatchSetting_SetSide(i, ic.nCode);
        SNDSeSysOK(i);
        return all_confirmed();
    }
    // 6. on a side: cancel steps back, the other direction crosses over
    if (cancel || disconnected(i)) {
        // Where picon_Loop lies below the side step, the pop wakes it and it picks its slot by
        // nCode, so the code changes first.
        ic.nCode = CODE_JOINED;
        ic.task.Pop(false);
        SNDSeSysCANCEL(i);
        MatchSetting_SetSide(i, MS_SIDE_NONE);
    } else if ((d & PAD_RIGHT) && ic.nCode == CODE_HOME) {
        // The old side step has to go first, or each crossing would leave one more on a stack
        // created for eight.
        reset_to_loop(ic);
        ic.task.Push(picon_OnAway, &ic);
        ic.task.Push(picon_HomeToAway, &ic);
        ic.nCode = CODE_AWAY;
        SNDSeSysCLICK(i);
    } else if ((d & PAD_LEFT) && ic.nCode == CODE_AWAY) {
        reset_to_loop(ic);
        ic.task.Push(picon_OnHome, &ic);
        ic.task.Push(picon_AwayToHome, &ic);
        ic.nCode = CODE_HOME;
        SNDSeSysCLICK(i);
    }
    return 0;
}

// ---- main steps (work: the pairing work) ----

void pairing_Start(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase == TASK_PHASE_START) {
        TitleBar_setOt(kLayerTitleBar);
        TitleBar_Start(w->aTex[kTexTitle], 0, 0);
        if (w->pTitle != nullptr)
            for (int s = 0; s < 3; s++) w->pTitle->EndSsa(s);
        for (ICON& ic : w->icon) {
            end_all(ic);
            ic.task.Clear();
        }
        w->bgTask.Clear();
        w->bgTask.Push(bg_Start, w);
        play_title(0, kOnce, 1);
        // Clearing the bits lets the opening title report the icon positions again. They are
        // needed by the time pairing_Loop plays the icons.
        w->bPosTaken = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        if (title_ended(0)) w->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        play_title(1, kLooped, 1);
        SNDVcePlay(kVoiceStart, 0);
    }
}

void pairing_Loop(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase == TASK_PHASE_START) {
        const int resume = Exhibition_IsRecover();
        for (int i = 0; i < 4; i++) {
            ICON& ic = w->icon[i];
            end_all(ic);
            ic.nCode = i == 0 ? CODE_JOINED : CODE_OUT;
            ic.nState = ICON_ANIMATING;
            // picon_Loop is the bottom of each icon's stack; the rest is pushed so that
            // picon_Start runs first, then the restored side if there is one.
            ic.task.Push(picon_Loop, &ic);
            // The old side is read before it is cleared below. It comes back as a pick in nCode,
            // not as a confirmation, so the user has to confirm again.
            const int prev = MatchSetting_GetSide(i);
            if (resume && !disconnected(i) && (prev == 0 || prev == 1)) {
                ic.nCode = s16(prev);
                ic.nState = ICON_RESTING;
                ic.task.Push(prev == 0 ? picon_OnHome : picon_OnAway, &ic);
                ic.task.Push(prev == 0 ? picon_StartHome : picon_StartAway, &ic);
            }
            ic.task.Push(picon_Start, &ic);
            MatchSetting_SetSide(i, MS_SIDE_NONE);
        }
        HelpBar_Start(kHelp);
        w->flags = u16((w->flags | PF_ICONS) & ~(PF_CANCELLED | PF_DECIDED | PF_CANCEL_ASKED));
        w->nVoiceWait = RestVoiceWaitTime_M();
        w->nVoiceCount = 0;
        return;
    }
    // Input waits until the help bar is shown. RESUME does nothing, so returning from a question
    // does not set the icons up anew.
    if (phase != TASK_PHASE_EXEC || !HelpBar_IsDisp()) return;
    if (disconnected(0)) {
        // Pushed in reverse: the popup is set up for drawing, Task_1PDisconnect runs, and then the
        // popup is taken down.
        w->task.Push(pairing_AnnDisconnectAfter, w);
        w->task.Push(Task_1PDisconnect, &w->task);
        w->task.Push(pairing_AnnDisconnectBefore, w);
        return;
    }
    // Users are served in order and the first question raised ends the round, so two questions
    // cannot open in one update.
    for (int i = 0; i < 4; i++) {
        const int r = accept(i);
        if (r == -1) {
            w->task.Push(pairing_AskCancel, w);
            SNDSeSysCANCEL(0);
            return;
        }
        if (r == 1) {
            w->task.Push(pairing_AskDecide, w);
            app_wk.wait_time = kDecideWait;
            w->task.Push(Task_WaitTime, &w->task);
            w->nVoiceWait = RestVoiceWaitTime_M();
            return;
        }
    }
    // The wait stands still while a voice plays. Prompts 54, 55 and 56 follow one another, and at
    // count 3 no more are played.
    if (w->nVoiceWait > 0) {
        if (klvVcePlayChk(0) == 0) w->nVoiceWait -= klvwk.frame_step;
    } else if (w->nVoiceCount < 3) {
        SNDVcePlay(kVoicePrompt + w->nVoiceCount, 0);
        w->nVoiceWait = RestVoiceWaitTime_M();
        w->nVoiceCount++;
    }
}

void pairing_AskDecide(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase == TASK_PHASE_START) {
        w->pOpen = w->pDecide;
        w->flags |= PF_POPUP;
        w->pDecide->open(0, POPUP_MARKER);
        HelpBar_Push(w->pDecide->get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pDecide->exec(0) == 0) return;
        // true keeps pairing_Loop asleep, as pairing_AskResult takes this step's place. The popup
        // stays drawn until that step runs.
        w->task.Pop(true);
        w->task.Push(pairing_AskResult, w);
    }
}

void pairing_AskResult(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase != TASK_PHASE_EXEC) return;
    w->flags &= u16(~PF_POPUP);
    w->pOpen = nullptr;
    HelpBar_Pop();
    if (w->pDecide->nDecideId == 1) {
        w->flags |= PF_DECIDED;
        HelpBar_Hide();
        w->task.Clear();
        // The wait is on top, so pairing_Out starts after the confirmations have finished.
        w->task.Push(pairing_Out, w);
        w->task.Push(pairing_WaitCsrAnim, w);
        return;
    }
    // A refusal withdraws the confirmations but keeps nCode, so users stay on their side and can
    // confirm at once.
    for (int i = 0; i < 4; i++) {
        ICON& ic = w->icon[i];
        if (ic.nCode != CODE_HOME && ic.nCode != CODE_AWAY) continue;
        reset_to_loop(ic);
        MatchSetting_SetSide(i, MS_SIDE_NONE);
    }
    HelpBar_Start(kHelp);
    w->task.Pop(false);
}

void pairing_AskCancel(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase == TASK_PHASE_START) {
        w->pOpen = w->pCancel;
        w->flags |= PF_POPUP;
        w->pCancel->open(1, 0);
        HelpBar_Push(w->pCancel->get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pCancel->exec(0) == 0) return;
        w->flags &= u16(~PF_POPUP);
        w->pOpen = nullptr;
        HelpBar_Pop();
        if (w->pCancel->nDecideId == 1) {
            w->flags |= PF_CANCELLED | PF_CANCEL_ASKED;
            w->task.Clear();
            w->task.Push(pairing_Out, w);
        } else {
            w->task.Pop(false);
        }
    }
}

void pairing_WaitCsrAnim(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase != TASK_PHASE_EXEC) return;
    // pairing_Out stops all icon slots, which would cut a running confirmation short. Icons
    // without a side are not waited for.
    for (const ICON& ic : w->icon)
        if ((ic.nCode == CODE_HOME || ic.nCode == CODE_AWAY) && ic.nState == ICON_ANIMATING) return;
    w->task.Pop(false);
}

void pairing_Out(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        if (w->pTitle != nullptr) w->pTitle->EndSsa(1);
        play_title(2, kOnce | SSA_REVERSE, 2);
        // The band closes on its own stack; this step waits for the title alone.
        w->bgTask.Push(bg_Out, w);
        for (ICON& ic : w->icon) end_all(ic);
        w->flags &= u16(~PF_ICONS);
    } else if (phase == TASK_PHASE_EXEC) {
        if (title_ended(2)) w->task.Pop(false);
    }
}

void pairing_AnnDisconnectBefore(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase != TASK_PHASE_EXEC) return;
    // The popup belongs to the application work; it is lent to pOpen so task_Draw can show it.
    w->pOpen = app_wk.disconnect_popup;
    w->flags |= PF_POPUP;
    HelpBar_Hide();
    w->task.Pop(false);
}

void pairing_AnnDisconnectAfter(int phase, void* p) {
    WORK* w = static_cast<WORK*>(p);
    if (phase != TASK_PHASE_EXEC) return;
    w->task.Pop(false);
    w->pOpen = nullptr;
    w->flags &= u16(~PF_POPUP);
    HelpBar_Start(HelpBar_GetTextID());
}

// ---- menu-work entries (work: the menu work) ----

void task_Exec(int phase, void* p) {
    _stMenuWork* mw = static_cast<_stMenuWork*>(p);
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->task.Clear();
        w->task.Push(pairing_Loop, w);
        w->task.Push(pairing_Start, w);
        w->flags = PF_RUNNING | PF_DRAW;
    } else if (phase == TASK_PHASE_EXEC) {
        // The main steps go first, so what accept changes reaches the icons in the same update.
        w->task.Update();
        if (w->flags & PF_RUNNING) {
            for (ICON& ic : w->icon) {
                if (ic.pSpr != nullptr) ic.pSpr->Exec(klvwk.frame_step, 0);
                ic.task.Update();
            }
            w->bgTask.Update();
            if (w->pTitle != nullptr) w->pTitle->Exec(klvwk.frame_step, 0);
            if (w->pBg != nullptr) w->pBg->Exec(klvwk.frame_step, 0);
        }
        if (w->task.IsEmpty()) mw->pTaskExec->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        if (w->flags & PF_DECIDED) {
            for (int i = 0; i < 4; i++) MatchSetting_SetSide(i, w->icon[i].nCode);
            Exhibition_SetResult(EXHIBITION_DECIDED);
        } else {
            Exhibition_SetResult(EXHIBITION_BACK);
        }
        w->flags &= u16(~PF_DRAW);
    }
}

void task_Draw(int phase, void* p) {
    _stMenuWork* mw = static_cast<_stMenuWork*>(p);
    WORK* w = W();
    // task_Data may have freed the work already, in which case the pointer is null.
    if (phase != TASK_PHASE_EXEC || w == nullptr || !(w->flags & PF_RUNNING)) return;
    // the run has ended once drawing is no longer wanted
    if (!(w->flags & PF_DRAW)) {
        mw->pTaskDraw->Pop(false);
        return;
    }
    for (ICON& ic : w->icon)
        if (ic.pSpr != nullptr) ic.pSpr->Draw();
    if (w->pTitle != nullptr) w->pTitle->Draw();
    if (w->pBg != nullptr) w->pBg->Draw();
    if ((w->flags & PF_POPUP) && w->pOpen != nullptr) w->pOpen->draw();
}

void task_Data(int phase, void* p) {
    _stMenuWork* mw = static_cast<_stMenuWork*>(p);
    WORK* w = W();
    // RUNNING without DRAW means the run has ended; before the start neither bit is set, as Init
    // zeroes the work.
    if (phase == TASK_PHASE_EXEC && w != nullptr && (w->flags & PF_RUNNING) && !(w->flags & PF_DRAW))
        mw->pTaskData->Pop(false);
    if (phase == TASK_PHASE_END) MenuPairing_Term();
}

}  // namespace PAIRING

using namespace PAIRING;

void MenuPairing_RESLoadThread() {
    klvMcbOpen(0x3F000A);
    MenuPairing_Init();
    klvMcbClose();
}

void MenuPairing_TaskStart(_stMenuWork* work) {
    work->pTaskExec->Push(task_Exec, work);
    work->pTaskDraw->Push(task_Draw, work);
    work->pTaskData->Push(task_Data, work);
    // The loader is set on each visit, because task_Data calls MenuPairing_Term at the end of each
    // run.
    work->pfnLoad = MenuPairing_RESLoadThread;
}

void MenuPairing_Init() {
    // Matched by the gwork_pop in MenuPairing_Term; the two have to stay paired.
    gwork_push();
    WORK* w = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 8, MEMAREA_GWORK, 26));
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpPairingWork = w;
    auto make_popup = [](int text) {
        cPopup* pp = new (MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26)) cPopup();
        pp->alloc(4, kLayerPopup);
        pp->add_item(0, text, 0);
        pp->add_item(1, kMsgYes, POPUP_CHOICE);
        pp->add_item(2, kMsgNo, POPUP_CHOICE);
        return pp;
    };
    w->pCancel = make_popup(kMsgCancel);
    w->pDecide = make_popup(kMsgDecide);
    for (int t = 0; t < 7; t++) w->aTex[t] = MenuTEXLoad_Alloc(kTexLabels[t]);
    KLV_TEXCUT* cuts = nullptr;
    w->nCuts = TCLoad(kCuts, &cuts, nullptr);
    w->pCuts = cuts;
    load_icons(w);
    w->bgTask.Create(2);
    w->pBg = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
    w->pBg->SSA_alloc(3);
    SSALoadSet2(w->pBg, 0, kSetBand);
    SSALoadSub(w->pBg, 1, kFileBandLoop);
    SSALoadSet2(w->pBg, 2, kSetBand);
    new (&w->bgCb) BG::CSetCallback;
    w->pTitle = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
    w->pTitle->SSA_alloc(3);
    SSALoadSet2(w->pTitle, 0, kSetTitle);
    SSALoadSub(w->pTitle, 1, kFileTitleLoop);
    SSALoadSet2(w->pTitle, 2, kSetTitle);
    new (&w->titleCb[0]) CSetCallback;
    new (&w->titleCb[1]) CSetCallback;
    // The disconnect sequence fills this stack: pairing_Loop and the three steps above it make
    // four.
    w->task.Create(4);
}

void MenuPairing_Term() {
    WORK* w = gpPairingWork;
    if (w == nullptr) return;
    // The stacks are freed while the work that points to them is still held, before gwork_pop; the
    // null check above makes a second call do nothing.
    for (ICON& ic : w->icon) MEMFree(ic.task.entries);
    MEMFree(w->bgTask.entries);
    MEMFree(w->task.entries);
    for (int t = 0; t < 7; t++)
        if (w->aTex[t] >= 0) TEXFree(w->aTex[t]);
    gpPairingWork = nullptr;
    gwork_pop();
}
