// Options menu: the top page, the sound and game pages, the password entry, and the copy of the user
// record that decides on leaving whether anything is to be saved or put back.
#include "menu/MenuSetting.h"

#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "menu/MenuText.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuBG.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/NameWindow.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace MENU_SETTING {

// Being a global, the copy outlives the menu object: OnTopLoop takes it afresh only on certain
// arrivals, so a trip to another screen and back still compares with the older state.
SAVEDATA_USR g_SaveData;
// The -1 matches no slot number from 0 up, so the first OnTopLoop takes a copy whatever slot is
// current.
s32 g_sDataUser = -1;
CMenuSetting* g_pSetting;

namespace {

constexpr int kSet = 1310;
// Each page owns a block of five layers. Its cursor, arrows and labels use the numbers between
// (3892 and 3893 for the top page, 3897 and 3898 for sound), so a block can't shrink without
// overlapping the next.
constexpr int kLayerTop = 3891, kLayerSound = 3896, kLayerGame = 3901, kLayerPopup = 3906;
// kReverse is kOnce with 0x1000 added; the closing steps use it on slot 0, the entrance animation,
// instead of having one of their own.
constexpr u32 kOnce = 0x50, kLoop = 0x48, kReverse = 0x1050;
constexpr int kTitlePage = 159;
constexpr int kSoundLabel = 593;  // the sound page's row labels; 589 + row describe the rows
// Rule bits of the game page's rows.
constexpr u16 kRuleBits[5] = {0x10, 0x100, 0x40, 0x04, 0x08};

SAVEDATA_USR& usr() { return g_Savedata_Usr; }
bool no_save() { return (app_wk.flag & APPF_NOSAVE) != 0; }
int cur_slot() { return SavedataSys()->cur_slot; }

// User 0's pad number is checked against 0 to 3 before it indexes the pad array; any other number
// falls back to pad 0.
const KLV_PAD& main_pad() {
    const int p = app_wk.user_pad[0];
    return klvwk.pad[p >= 0 && p < 4 ? p : 0];
}
// -1 up, +1 down, 0 none; `fresh` when it was a new press (only those wrap).
int vertical(bool* fresh) {
    const KLV_PAD& pad = main_pad();
    // The new presses are merged into the repeat word, so a press moves the cursor on its first
    // frame. With both directions down, up wins.
    const u32 now = pad.pressed | pad.stick_pressed, rep = pad.repeat | pad.stick_repeat | now;
    *fresh = (now & (PAD_UP | PAD_DOWN)) != 0;
    if (rep & PAD_UP) return -1;
    if (rep & PAD_DOWN) return 1;
    return 0;
}
// Works like vertical but reports no fresh press, because the values on the pages stop at their
// ends instead of wrapping.
int horizontal() {
    const KLV_PAD& pad = main_pad();
    const u32 rep = pad.pressed | pad.stick_pressed | pad.repeat | pad.stick_repeat;
    if (rep & PAD_LEFT) return -1;
    if (rep & PAD_RIGHT) return 1;
    return 0;
}
// A cursor over `count` rows: wraps at the ends only on a new press. True when it moved.
bool move_cursor(s32* cursor, int count) {
    bool fresh = false;
    const int d = vertical(&fresh);
    if (d == 0) return false;
    int to = *cursor + d;
    // With 5 rows and the cursor on 0, a new press of up gives -1 and lands on 4. A held up gives
    // 0, which equals the cursor, so nothing moves and the caller plays no click.
    if (to < 0) to = fresh ? count - 1 : 0;
    if (to >= count) to = fresh ? 0 : count - 1;
    if (to == *cursor) return false;
    *cursor = to;
    return true;
}

// Slots take consecutive ids: first 33500 and count 3 put 33500, 33501 and 33502 in slots 0, 1 and
// 2. The numbers given to SetAnime and SlotEnded are these slots.
void load_anims(KIT_UTILITY::CSSComponent* c, int first, int count) {
    for (int i = 0; i < count; i++) SSALoadSub(c, i, first + i);
    SSASetTPage(c, kSet);
}

// The caller owns the result; the destructors of CMenuSettingSet0 and CMenuSetting delete the
// popups made here.
cPopup* popup(int count) {
    cPopup* p = new cPopup();
    p->alloc(count, kLayerPopup);
    return p;
}
// Allocates one place per text line plus two for the choices, so a line2 of 0 needs 3 instead of
// 4. The first choice carries id 1, which Top_Question reads as yes.
cPopup* question(int line1, int line2) {
    cPopup* p = popup(line2 > 0 ? 4 : 3);
    p->add_item(0, line1, 0);
    if (line2 > 0) p->add_item(0, line2, 0);
    p->add_item(1, 2528, POPUP_CHOICE);
    p->add_item(2, 2529, POPUP_CHOICE);
    return p;
}

// ---- Top page ----

CMenuSettingSet0* P0(void* w) { return static_cast<CMenuSettingSet0*>(w); }

void Top_Loop(int phase, void* work);
void Top_Out(int phase, void* work);

// Plays the entrance and then pops itself, which uncovers Top_Loop, pushed below it by Init.
void Top_In(int phase, void* work) {
    CMenuSettingSet0* p = P0(work);
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(kTitlePage, 0, 0);
        TitleBar_setOt(kLayerPopup);
        // A result of 5 means the password entry has just ended. Top_Out left the background band
        // standing for it, so it must not be brought in a second time.
        if (p->nResult != 5) MenuBG_AppearOBI();
        HelpBar_Start(980);
        p->SetAnime(0, kOnce);
    } else if (phase == TASK_PHASE_EXEC) {
        if (p->SlotEnded(0)) p->pTask->Pop(false);
    }
}

// Messages 583 to 587 belong to rows 0 to 4. Row 4 switches to 588 while saving is off, the same
// condition under which Top_Loop refuses OK there.
void info_of(const CMenuSettingSet0* p) {
    InfoBar_setString(p->nCursor == 4 && no_save() ? 588 : 583 + p->nCursor, -1, -1);
}

void Top_Question(int phase, void* work);

// Only waits for the saving notice to finish. The page's answer is already in nResult and bSaved,
// and Top_Out lies directly below, so popping starts the closing animation.
void Top_Saving(int phase, void* work) {
    CMenuSettingSet0* p = P0(work);
    if (phase == TASK_PHASE_START) {
        SavingInfo_Start(0);
    } else if (phase == TASK_PHASE_EXEC && !SavingInfo_IsExec()) {
        p->pTask->Pop(true);  // the page closes
    }
}

// Setting pOpen makes OnLoop3 draw the popup and lets Top_Question run it. The title's layer and
// the pushed help text are undone by Top_Question once an answer comes, so each call here needs
// that answer.
void open_question(CMenuSettingSet0* p, cPopup* q) {
    p->pOpen = q;
    q->open(1, 0);
    TitleBar_SetLoop(3842);
    HelpBar_Push(q->get_selectnum_to_helpid());
}

// Runs the open question until it is answered. A no to pSave leads on to pExit in the same step; a
// no to pExit or pLeave returns to Top_Loop with nothing decided.
void Top_Question(int phase, void* work) {
    CMenuSettingSet0* p = P0(work);
    if (phase != TASK_PHASE_EXEC || p->pOpen == nullptr) return;
    cPopup* q = p->pOpen;
    if (q->exec(0) == 0) return;
    HelpBar_Pop();
    TitleBar_SetLoop(kLayerPopup);
    const bool yes = q->nDecideId == 1;
    // Cleared before the branches because open_question sets it again when pExit follows. On the
    // other paths the null stops the drawing.
    p->pOpen = nullptr;
    if (q == p->pSave) {
        if (yes) {
            p->nResult = 1;
            p->bSaved = 1;
            // The question and the loop both go, leaving Top_Out at the bottom. Top_Saving is then
            // put on top, so the closing animation waits for the saving notice.
            p->pTask->Pop(true);
            p->pTask->Pop(true);  // the loop
            p->pTask->Push(Top_Saving, p);
        } else {
            p->bSaved = 0;
            open_question(p, p->pExit);
        }
    } else if (yes) {
        p->nResult = 1;
        // On the pExit path bSaved was already cleared when pSave was declined; pLeave opens
        // without that step and clears it here.
        if (q == p->pLeave) p->bSaved = 0;
        p->pTask->Pop(true);
        p->pTask->Pop(true);  // the loop: the page closes
    } else {
        p->nResult = 0;
        p->pTask->Pop(false);
    }
}

// Plays the cursor's decision animation. Rows 0 and 1 open a page over this one, so only this step
// ends and the loop resumes later. The other rows also drop the loop, which hands over to Top_Out.
void Top_Decide(int phase, void* work) {
    CMenuSettingSet0* p = P0(work);
    if (phase == TASK_PHASE_START) {
        SNDSeSysOK(-1);
        p->pCursor->SetAnime(1, kOnce);
        static const s32 kResult[5] = {7, 4, 0, 5, 0};
        // MenuSet0Loop acts on 7 and 4 as soon as it sees them. Rows 2 and 4 keep 0 for now, and
        // Top_Out turns that into 3 or 2 after its animation.
        p->nResult = kResult[p->nCursor];
    } else if (phase == TASK_PHASE_EXEC && p->pCursor->SlotEnded(1)) {
        p->pCursor->SetAnime(0, kLoop);
        if (p->nCursor <= 1) {
            p->pTask->Pop(false);
        } else {
            p->pTask->Pop(true);
            p->pTask->Pop(true);  // the loop: the page closes
        }
    }
}

void Top_Loop(int phase, void* work) {
    CMenuSettingSet0* p = P0(work);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        p->SetAnime(1, kLoop);
        p->pCursor->SetVisible(true);
        p->pCursor->SetAnime(0, kLoop);
        info_of(p);
        TitleBar_SetLoop(kLayerPopup);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        // With saving off the copy isn't compared at all and the plain leave question opens. A
        // current slot other than the one copied from counts as a change even when the records are
        // equal.
        const bool ask_save = !no_save() && (Setting_IsChanged() || g_sDataUser != cur_slot());
        p->pTask->Push(Top_Question, p);
        open_question(p, ask_save ? p->pSave : p->pLeave);
        return;
    }
    if (IsButtonPushed_OK(0)) {
        if (p->nCursor == 4 && no_save()) {
            SNDSeSysBAD(-1);
            return;
        }
        p->pTask->Push(Top_Decide, p);
        return;
    }
    if (move_cursor(&p->nCursor, 5)) {
        SNDSeSysCLICK(-1);
        info_of(p);
    }
}

// Closes the page. Leaving the menu (1) runs the entrance backwards in slot 0, while any other
// result plays slot 2, so the wait below must watch the slot that matches the result.
void Top_Out(int phase, void* work) {
    CMenuSettingSet0* p = P0(work);
    if (phase == TASK_PHASE_START) {
        if (p->nResult == 1)
            p->PlaySsa(0, p->lOT, 0, 0, kReverse, p);
        else
            p->SetAnime(2, kOnce);
        p->pCursor->SetVisible(false);
        TitleBar_Hide(false);
        // The password entry takes over the help bar and the background, so both stay up for
        // result 5.
        if (p->nResult != 5) {
            HelpBar_Hide();
            MenuBG_DisappearOBI();
        }
        InfoBar_setString(0, -1, -1);
    } else if (phase == TASK_PHASE_EXEC && p->SlotEnded(p->nResult == 1 ? 0 : 2)) {
        // Only the rows without a result of their own arrive here with 0: row 2 becomes 3 and row
        // 4 becomes 2.
        if (p->nResult == 0) p->nResult = p->nCursor == 2 ? 3 : 2;
        p->pTask->Pop(false);
    }
}

// ---- Sound and game pages ----

CMenuSettingPage* PG(void* w) { return static_cast<CMenuSettingPage*>(w); }

// Takes effect at once in both the user record and the library's volume table, so the player hears
// the change; a cancel is undone by restore. Music also needs its default volume set.
void store_sound_row(int row, int level) {
    // Levels 0 to 4 become 0 to 1000, for example 3 gives 750. read_values divides by the same
    // 250, so the two must change together.
    const u16 v = u16(level * 250);
    switch (row) {
    case 0:
        usr().vol_bgm = v;
        klvwk.volume[KLV_VOL_BGM] = v;
        klvBgmSetDefVol(0, v);
        break;
    case 1:
        usr().vol_se = v;
        klvwk.volume[KLV_VOL_SE] = v;
        break;
    case 2:
        usr().vol_voice = v;
        klvwk.volume[KLV_VOL_VCE] = v;
        break;
    default: break;
    }
}

// The row's value is the inverse of the record's field: value 0 stores rumble 1 and vib_off 0,
// value 1 stores rumble 0 and vib_off 1.
void store_vibration(int value) {
    usr().rumble = u16(value == 0 ? 1 : 0);
    klvwk.vib_off = s8(value == 0 ? 0 : 1);
}

// Ends a page for both outcomes. It is pushed after Page_Loop is popped and is then the last step
// on the stack; its own pop tells MenuSetPage that the page is done.
void Page_Close(int phase, void* work) {
    CMenuSettingPage* g = PG(work);
    const bool accepted = g->nResult == 8;
    if (phase == TASK_PHASE_START) {
        if (accepted)
            g->SetAnime(2, kOnce);
        else
            g->PlaySsa(0, g->lOT, 0, 0, kReverse, g);
        // accepted, the arrows flash as the page goes
        if (accepted) g->pArrow->SetAnime(4, kOnce);
        else g->pArrow->SetVisible(false);
        // Only the sound page creates the row cursor and the pZero components, so this one test
        // covers both.
        if (g->pRowCursor != nullptr) {
            g->pRowCursor->SetVisible(false);
            for (KIT_UTILITY::CSSComponent* z : g->pZero) z->SetVisible(false);
        }
        if (!g->bSound) {
            // A value of 0 sets the row's bit and 1 clears it; bits outside the table stay. Values
            // {0, 1, 0, 1, 1} set 0x10 and 0x40 and clear 0x100, 0x04 and 0x08. This runs on
            // cancel too, after which MenuSetPage puts the backed-up option word back.
            u16 rule = usr().option;
            for (int r = 0; r < 5; r++) {
                rule = u16(rule & ~kRuleBits[r]);
                if (g->aValue[r] == 0) rule = u16(rule | kRuleBits[r]);
            }
            usr().option = rule;
        }
        InfoBar_setString(0, -1, -1);
    } else if (phase == TASK_PHASE_EXEC && g->SlotEnded(accepted ? 2 : 0)) {
        g->pTask->Pop(false);
    }
}

// Loads the rows from the user record. Volumes are divided down to levels, so 600 would show as
// level 2; the two-valued rows show 0 for a set rumble field or a set rule bit.
void read_values(CMenuSettingPage* g) {
    if (g->bSound) {
        g->aValue[0] = s8(usr().vol_bgm / 250);
        g->aValue[1] = s8(usr().vol_se / 250);
        g->aValue[2] = s8(usr().vol_voice / 250);
        g->aValue[3] = s8(usr().rumble == 0 ? 1 : 0);
    } else {
        for (int r = 0; r < 5; r++) g->aValue[r] = s8((usr().option & kRuleBits[r]) ? 0 : 1);
    }
}

// Resets the settings, shows the result for a while, then closes the page as accepted so that
// MenuSetPage doesn't restore the backup.
void Page_Default(int phase, void* work) {
    CMenuSettingPage* g = PG(work);
    if (phase == TASK_PHASE_START) {
        SNDSeSysOK(-1);
        // The two low option bits and the two bytes have no row on this page, so they are carried
        // across the reset.
        const u16 keep = u16(usr().option & 0x3);
        const u8 b0 = usr().b67776, b1 = usr().b67777;
        Savedata_InitSetting(false);
        usr().option = u16((usr().option & ~0x3) | keep);
        usr().b67776 = b0;
        usr().b67777 = b1;
        read_values(g);
        // Counted down by frame_step: at a step of 32 the default values stay in view for 60
        // updates.
        g->nTimer = 60 * 32;
    } else if (phase == TASK_PHASE_EXEC) {
        g->nTimer -= klvwk.frame_step;
        if (g->nTimer > 0) return;
        g->nResult = 8;
        // This step and the loop must both go before Page_Close is pushed; otherwise the loop
        // would run again once the closing animation ended.
        g->pTask->Pop(true);
        g->pTask->Pop(true);  // the loop
        g->pTask->Push(Page_Close, g);
    }
}

void page_info(const CMenuSettingPage* g) { InfoBar_setString((g->bSound ? 589 : 599) + g->nRow, -1, -1); }

// Handles one thing per update, in order: a pending value change, the default button, leaving, a
// row move, then left and right. The early returns keep two of them from happening in the same
// frame.
void Page_Loop(int phase, void* work) {
    CMenuSettingPage* g = PG(work);
    if (phase == TASK_PHASE_START) {
        g->SetAnime(1, kLoop);
        g->pArrow->SetVisible(true);
        g->pArrow->SetAnime(0, kLoop);
        if (g->pRowCursor != nullptr) {
            g->pRowCursor->SetVisible(true);
            g->pRowCursor->SetAnime(0, kLoop);
            for (KIT_UTILITY::CSSComponent* z : g->pZero) z->SetAnime(0, kLoop);
        }
        page_info(g);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // a step of the arrows or the cursor's move has run: standing again
    if (g->nMoveTo < 0 && (g->pArrow->lAnime == 2 || g->pArrow->lAnime == 3) && g->pArrow->SlotEnded(g->pArrow->lAnime))
        g->pArrow->SetAnime(0, kLoop);
    if (g->pRowCursor != nullptr && g->pRowCursor->lAnime == 1 && g->pRowCursor->SlotEnded(1))
        g->pRowCursor->SetAnime(0, kLoop);
    // the arrow's move runs to its end before the value changes
    if (g->nMoveTo >= 0) {
        // Input is ignored until the arrow animation ends. Only then does the value flip, so a
        // quick OK can't close the page between the click and the change.
        if (!g->pArrow->SlotEnded(g->pArrow->lAnime)) return;
        g->aValue[g->nRow] = s8(g->nMoveTo);
        // On the sound page only the vibration row sets nMoveTo, so the row needn't be tested.
        // Game page values wait for Page_Close to reach the option word.
        if (g->bSound) store_vibration(g->nMoveTo);
        g->nMoveTo = -1;
        g->pArrow->SetAnime(0, kLoop);
        return;
    }
    if (!g->bSound && IsButtonPushed_Setting(0)) {
        g->pTask->Push(Page_Default, g);
        return;
    }
    if (IsButtonPushed_Cancel(0) || IsButtonPushed_OK(0)) {
        // When OK and cancel arrive in the same frame, OK wins.
        const bool ok = IsButtonPushed_OK(0) != 0;
        if (ok) SNDSeSysOK(-1);
        else SNDSeSysCANCEL(-1);
        g->nResult = ok ? 8 : 0;
        g->pTask->Pop(true);
        g->pTask->Push(Page_Close, g);
        return;
    }
    if (move_cursor(&g->nRow, g->Rows())) {
        SNDSeSysCLICK(-1);
        if (g->pRowCursor != nullptr) g->pRowCursor->SetAnime(1, kOnce);
        page_info(g);
        return;
    }
    const int d = horizontal();
    if (d == 0) return;
    const int row = g->nRow;
    if (g->bSound && row <= 2) {
        const int level = g->aValue[row] + d;
        // Volume levels stop at the ends without a sound: right at level 4 gives 5 and is dropped
        // before anything is stored.
        if (level < 0 || level > 4) return;
        const bool raise = d > 0;
        g->aValue[row] = s8(level);
        store_sound_row(row, level);
        SNDSeSysCLICK(-1);
        g->pArrow->SetAnime(raise ? 3 : 2, kOnce);
        // Turning music up while none is playing starts some, so that the new level can be heard.
        if (row == 0 && raise && !klvBgmPlayChk(0)) SNDBgmPlayGameSetting();
        // A voice sample lets the player judge the level; at level 0 the running one is stopped
        // instead.
        if (row == 2) {
            if (level == 0) klvVceStop(0);
            else SNDVcePlay(38, 0);
        }
        return;
    }
    // the two-valued rows: left while the value is 1, right while it is 0
    const int v = g->aValue[row];
    // Only the direction that leads to the other value is taken. With v = 1, left starts the
    // animation and sets nMoveTo to 0, which a later update stores.
    if ((d < 0 && v == 1) || (d > 0 && v == 0)) {
        SNDSeSysCLICK(-1);
        g->pArrow->SetAnime(d < 0 ? 2 : 3, kOnce);
        g->nMoveTo = 1 - v;
    }
}

void Page_In(int phase, void* work) {
    CMenuSettingPage* g = PG(work);
    if (phase == TASK_PHASE_START) {
        g->SetAnime(0, kOnce);
        HelpBar_Start(g->bSound ? 982 : 981);
    } else if (phase == TASK_PHASE_EXEC && g->SlotEnded(0)) {
        g->pTask->Pop(false);
    }
}

// ---- The menu's steps ----

CMenuSetting* M(void* w) { return static_cast<CMenuSetting*>(w); }

// Taken just before a page opens, since the pages write into the live record. It covers only the
// option block, unlike g_SaveData, which holds the whole record.
void back_up(CMenuSetting* m) {
    m->aBackupSound[0] = usr().vol_bgm;
    m->aBackupSound[1] = usr().vol_voice;
    m->aBackupSound[2] = usr().vol_se;
    m->aBackupSound[3] = usr().rumble;
    // Three fields share one word: the option in the upper 16 bits, then one byte each. Option
    // 0x0150 with bytes 2 and 1 gives 0x01500201.
    m->nBackupRule = (u32(u16(usr().option)) << 16) | (u32(usr().b67776) << 8) | usr().b67777;
    m->nBackupLast = get_be16(usr().pad_67778);
}

// Must mirror back_up exactly, including its order of music, voice, effects and rumble. The
// library has followed the edits live, so the sound values are applied again at the end.
void restore(const CMenuSetting* m) {
    usr().vol_bgm = m->aBackupSound[0];
    usr().vol_voice = m->aBackupSound[1];
    usr().vol_se = m->aBackupSound[2];
    usr().rumble = m->aBackupSound[3];
    usr().option = u16(m->nBackupRule >> 16);
    usr().b67776 = u8(m->nBackupRule >> 8);
    usr().b67777 = u8(m->nBackupRule);
    usr().pad_67778[0] = u8(m->nBackupLast >> 8);
    usr().pad_67778[1] = u8(m->nBackupLast);
    Setting_ApplySound();
}

// Shared step for both pages: shows the page, runs its own stack until empty, and hides it at the
// end. Everything except result 8 counts as a cancel and brings the backup back.
void MenuSetPage(int phase, void* work, CMenuSettingPage* g, int layer) {
    CMenuSetting* m = M(work);
    if (phase == TASK_PHASE_START) {
        g->SetVisible(true);
        g->Init();
    } else if (phase == TASK_PHASE_EXEC) {
        // Covers the full 852 by 480 area one layer below the page, so it lies over the top page
        // and under this one.
        disp_bmask(layer - 1, 0x40000000, 0, 0, 852, 480);
        g->pTask->Update();
        if (!g->pTask->IsEmpty()) return;
        if (g->nResult != 8) restore(m);
        m->pTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        g->SetVisible(false);
    }
}
void MenuSet1Loop(int phase, void* work) { MenuSetPage(phase, work, M(work)->pSet1, kLayerSound); }
void MenuSet3Loop(int phase, void* work) { MenuSetPage(phase, work, M(work)->pSet3, kLayerGame); }

void Password_Entry(int phase, void* work);
// Compares the step on top of the menu's stack, so it is false while Password_Result covers the
// entry; the name window is then not drawn.
bool password_shown() {
    const CMenuSetting* m = g_pSetting;
    return m != nullptr && m->pTask != nullptr && !m->pTask->IsEmpty() && m->pTask->entries[m->pTask->top].step == Password_Entry;
}

// Shows whichever popup password_check left in pPassOpen. Success also ends the entry below; a
// refusal clears the typed word for another try.
void Password_Result(int phase, void* work) {
    CMenuSetting* m = M(work);
    if (phase == TASK_PHASE_START) {
        m->pPassOpen->open(0, 0);
        HelpBar_Push(2530);
    } else if (phase == TASK_PHASE_EXEC && m->pPassOpen->exec(0) != 0) {
        HelpBar_Pop();
        // Has to be worked out before pPassOpen is cleared, because the pointer itself tells which
        // popup was shown.
        const bool ok = m->pPassOpen == m->pPassOk;
        m->pPassOpen = nullptr;
        m->pTask->Pop(true);
        if (ok) {
            m->pTask->Pop(false);  // the entry: the top page returns
        } else {
            // the entry starts again, reading the keys as on its first opening
            m->pName->setName("");
            m->pName->reset();
            m->pName->enableCollisionTest(true);
        }
    }
}

// A confirmed word: unlock the player of a matching slot once.
void password_check(CMenuSetting* m, const char* word) {
    // If the table couldn't be read, each word ends as not found and gets the same refusal as a
    // wrong one.
    const int i = m->bPassword ? SettingPassword_Find(m->password, word) : -1;
    if (i < 0) {
        SNDSePlay(90, 128, 128);
        m->pPassNg->set_itemtext(0, 7565);
        m->pPassNg->set_itemtext(1, "");
        m->pPassOpen = m->pPassNg;
        return;
    }
    const int player = m->password.player[i];
    // A player already unlocked gets a different refusal text, and the flag isn't set again.
    if (Savedata_ChkPlayerFlag(player, 0)) {
        SNDSePlay(90, 128, 128);
        m->pPassNg->set_itemtext(0, 7566);
        m->pPassNg->set_itemtext(1, 7567);
        m->pPassOpen = m->pPassNg;
        return;
    }
    Savedata_SetPlayerFlag(player, 0, true);
    SNDSePlay(238, 128, 128);
    m->pPassOk->set_itemtext(0, 317);
    // The middle line depends on the matching slot: slot 0 shows 7569, slot 2 shows 7571.
    m->pPassOk->set_itemtext(1, 7569 + i);
    m->pPassOk->set_itemtext(2, 7568);
    m->pPassOpen = m->pPassOk;
}

// Runs the name window as a keyboard. Leaving it without a word pops back to MenuSet0Loop, while a
// confirmed word is checked at once and the outcome shown by Password_Result on top.
void Password_Entry(int phase, void* work) {
    CMenuSetting* m = M(work);
    stNameWindow* n = m->pName;
    if (phase == TASK_PHASE_START) {
        n->setName("");
        n->reset();
        n->setWindowAnm(0);
        n->enableCollisionTest(true);
        TitleBar_Start(TEXGetTPageToFlab(30738), 0, 0);  // loaded with the menu
        HelpBar_Start(n->getHelpStrID());
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (HelpBar_GetTextID() != n->getHelpStrID()) HelpBar_SetTextID(n->getHelpStrID());
    if (n->exec() == 0) return;
    if (!n->getResult()) {
        TitleBar_Hide(false);
        m->pTask->Pop(false);
        return;
    }
    password_check(m, n->getResultString());
    m->pTask->Push(Password_Result, m);
}

// Bottom step of the menu: updates the top page and turns its nResult into a pushed page, the
// password entry or the end of the menu. On resume the page is set up again only after the
// password entry, since the other pages merely lay over it.
void MenuSet0Loop(int phase, void* work) {
    CMenuSetting* m = M(work);
    CMenuSettingSet0* p = m->pSet0;
    if (phase == TASK_PHASE_START || (phase == TASK_PHASE_RESUME && p->nResult == 5)) {
        p->SetVisible(true);
        p->Init();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    p->pTask->Update();
    m->bChanged = p->bSaved;
    switch (p->nResult) {
    case 7:
    case 4:
        back_up(m);
        m->pTask->Push(p->nResult == 7 ? MenuSet3Loop : MenuSet1Loop, m);
        // Cleared so that the page isn't opened a second time when this step runs again. The top
        // page still has Top_Decide on its stack and finishes it then.
        p->nResult = 0;
        break;
    case 5:
        // Waits for the closing animation. nResult stays 5 during the entry, because the resume
        // test above, Init and Top_In all rely on it; after the return the filled stack keeps this
        // branch from firing again.
        if (p->pTask->IsEmpty()) m->pTask->Push(Password_Entry, m);
        break;
    case 3:
    case 2:
        if (!p->pTask->IsEmpty()) break;
        m->nResult = u32(p->nResult);
        m->pTask->Pop(false);
        break;
    case 1:
        if (!p->pTask->IsEmpty()) break;
        m->nResult = 1;
        // With saving off nothing is put back, so changes stay in the live record although they
        // aren't saved.
        if (!p->bSaved && !no_save()) {
            // put everything back, the time played aside
            std::memcpy(static_cast<void*>(&g_SaveData.play_hour), &usr().play_hour, 8);
            // The live play time was copied into the saved record first, so overwriting the live
            // one doesn't wind it back.
            std::memcpy(static_cast<void*>(&usr()), &g_SaveData, sizeof g_SaveData);
            Setting_ApplySound();
        }
        m->pTask->Pop(false);
        break;
    default: break;
    }
}

}  // namespace

bool Setting_IsChanged() {
    // The check also alters g_SaveData: the current play time is copied in first, as the running
    // clock alone would otherwise make the records differ.
    std::memcpy(&g_SaveData.play_hour, &g_Savedata_Usr.play_hour, 8);
    return std::memcmp(&g_SaveData, &g_Savedata_Usr, sizeof g_SaveData) != 0;
}

// Needed after the record is overwritten as a whole, since the library keeps its own volumes.
// vib_off is the inverse of the rumble field.
void Setting_ApplySound() {
    klvwk.volume[KLV_VOL_BGM] = usr().vol_bgm;
    klvwk.volume[KLV_VOL_SE] = usr().vol_se;
    klvwk.volume[KLV_VOL_VCE] = usr().vol_voice;
    klvBgmSetDefVol(0, usr().vol_bgm);
    klvwk.vib_off = s8(usr().rumble == 0 ? 1 : 0);
}

// ---- Components ----

CMenuSettingIcon::CMenuSettingIcon(KIT_UTILITY::CSSComponent* parent, int first, int count)
    : CSSComponent(parent, count), nValue(0), nNum(2) {
    load_anims(this, first, count);
    SetCallback(this);
}

// Returning 1 suppresses the part. With nNum 5, nValue 0 hides part 0 and nValue 4 hides part 1.
// Both numbers are set by the page's callback when it meets the selected row.
int CMenuSettingIcon::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR*) {
    if (ud == nullptr) return 0;
    if (ud->lRect[0] == 1 && ud->lRect[1] == 0) return nValue == 0 ? 1 : 0;
    if (ud->lRect[0] == 1 && ud->lRect[1] == 1) return nValue == nNum - 1 ? 1 : 0;
    return 0;
}

CMenuSettingSet0::CMenuSettingSet0(KIT_UTILITY::CSSComponent* parent)
    : CSSMenuComponent(parent, 3), nResult(0), pSave(nullptr), pExit(nullptr), pLeave(nullptr), pOpen(nullptr),
      pCursor(nullptr), nCursor(0), bSaved(0) {}

// pOpen only points at one of these three popups, so it isn't deleted itself.
CMenuSettingSet0::~CMenuSettingSet0() {
    delete pSave;
    delete pExit;
    delete pLeave;
}

void CMenuSettingSet0::Load() {
    load_anims(this, 33500, 3);
    SetCallback(this);
    SetOT(kLayerTop);
    pCursor = new KIT_UTILITY::CSSComponent(this, 3);
    load_anims(pCursor, 33520, 3);
    pCursor->SetOT(3892);
    pSave = question(562, 563);
    pExit = question(564, 565);
    pLeave = question(561, 0);
    // The stack gets at most three steps deep: Top_Out, Top_Loop and one of Top_In, Top_Question
    // or Top_Decide.
    pTask->Create(4);
}

// Steps are pushed in reverse, so Top_In runs first, then Top_Loop, then Top_Out. A result of 5 is
// kept because Top_In still has to see it.
void CMenuSettingSet0::Init() {
    pTask->Clear();
    pTask->Push(Top_Out, this);
    pTask->Push(Top_Loop, this);
    pTask->Push(Top_In, this);
    if (nResult != 5) nResult = 0;
}

int CMenuSettingSet0::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    if (ud == nullptr) return 0;
    // Positions arrive in sixteenths of a pixel: 1600 becomes 100.
    const int px = int(x / 16), py = int(y / 16), a1 = ud->lRect[1];
    if (ud->lRect[0] == 1 && a1 >= 0 && a1 < 5) {  // an item's row
        // under the password keyboard the page's labels would stand on the keys
        if (password_shown()) return 1;
        MenuText_Centre(525 + a1, UtilityKit::PartTextX(px), py, 75, 3893);
        // The cursor takes its place from the row's own part, so it follows the layout and its
        // animation without a table of positions.
        if (a1 == nCursor) pCursor->SetOffset(px, py);
        return 1;
    }
    return 0;
}

CMenuSettingPage::CMenuSettingPage(KIT_UTILITY::CSSComponent* parent, bool sound)
    : CSSMenuComponent(parent, 3), bSound(sound), nResult(0), nRow(0), aValue{}, nTimer(0), pArrow(nullptr),
      pZero{}, pRowCursor(nullptr), nMoveTo(-1) {}

void CMenuSettingPage::Load() {
    load_anims(this, bSound ? 33503 : 33509, 3);
    SetCallback(this);
    SetOT(bSound ? kLayerSound : kLayerGame);
    pArrow = new CMenuSettingIcon(this, bSound ? 33512 : 33528, 5);
    pArrow->SetOT(bSound ? 3898 : 3903);
    // The volume rows' zero marks and the row cursor exist only here; on the game page the
    // pointers stay null and the steps test for that.
    if (bSound) {
        for (KIT_UTILITY::CSSComponent*& z : pZero) {
            z = new KIT_UTILITY::CSSComponent(this, 1);
            load_anims(z, 33517, 1);
            z->SetOT(3898);
        }
        pRowCursor = new KIT_UTILITY::CSSComponent(this, 2);
        load_anims(pRowCursor, 33518, 2);
        pRowCursor->SetOT(3897);
    }
    pTask->Create(4);
}

// Reads the values afresh on each opening, but leaves nRow alone, so a page reopens on the row
// last used.
void CMenuSettingPage::Init() {
    read_values(this);
    nResult = 0;
    nMoveTo = -1;
    pTask->Clear();
    pTask->Push(Page_Loop, this);
    pTask->Push(Page_In, this);
    if (!bSound) InfoBar_setString(599 + nRow, -1, -1);
}

// Draws a row when the animation reaches its placeholder part: the first number of the part's data
// picks label or value, the second the row. Rows out of range are left to the default handling.
int CMenuSettingPage::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                       PRIM_SPR*) {
    if (ud == nullptr) return 0;
    const int px = int(x / 16), py = int(y / 16), a1 = ud->lRect[1];
    if (a1 < 0 || a1 >= Rows()) return 0;
    const int layer = bSound ? 3897 : 3904;
    switch (ud->lRect[0]) {
    case 1:  // a row's label
        MenuText_Centre(bSound ? kSoundLabel + a1 : 547 + a1, UtilityKit::PartTextX(px), py, 75, layer);
        if (a1 == nRow) {
            // The selected row's label positions the cursor and arrows and hands the arrows their
            // value and count, which is how they know when an end is reached.
            if (pRowCursor != nullptr) pRowCursor->SetOffset(px, py);
            pArrow->SetOffset(px, py);
            pArrow->nValue = aValue[a1];
            pArrow->nNum = bSound && a1 <= 2 ? 5 : 2;
        }
        return 1;
    case 2:  // a row's value
        if (bSound && a1 <= 2) {
            pZero[a1]->SetOffset(px, py);
            pZero[a1]->SetVisible(aValue[a1] == 0);
            for (int l = 0; l < 5; l++)
                disp_bmask(layer, l <= aValue[a1] - 1 ? 0xFFFFD040 : 0x80405060, px + 24 * l, py - 8, 18, 16);
        } else {
            // Value 0 picks the first text and 1 the second. Row 1 of the game page has its own
            // pair, 580 and 581.
            const int on = bSound ? 537 : a1 == 1 ? 580 : 537, off = bSound ? 538 : a1 == 1 ? 581 : 538;
            MenuText_Centre(aValue[a1] == 0 ? on : off, UtilityKit::PartTextX(px), py, 75, layer);
        }
        return 1;
    default: return 0;
    }
}

CMenuSetting::CMenuSetting()
    : CSSMenuComponent(nullptr, 0), nResult(0), bChanged(0), pSet0(nullptr), pSet1(nullptr), pSet3(nullptr),
      pName(nullptr), pPassOk(nullptr), pPassNg(nullptr), pPassOpen(nullptr), aBackupSound{}, nBackupRule(0),
      nBackupLast(0), password{}, bPassword(0) {}

CMenuSetting::~CMenuSetting() {
    delete pPassOk;
    delete pPassNg;
    // Cleared only if it still points here, so a newer menu object that has registered itself
    // isn't lost.
    if (g_pSetting == this) g_pSetting = nullptr;
}

namespace {
// The loader takes no argument, so it finds the object through g_pSetting, which OnDatset must
// have set before.
void MenuSetting_Load() {
    if (g_pSetting != nullptr) g_pSetting->Load();
}
}  // namespace

void CMenuSetting::OnDatset() {
    g_pSetting = this;
    app_wk.loader_a = MenuSetting_Load;
}

void CMenuSetting::Load() {
    const be<s32>* l = TEXListGet(kSet);
    // The list's entries start at index 1 and end at a zero; entry 1 goes to page 160. Page 159 is
    // the title's and is loaded separately below.
    for (int i = 1; l != nullptr && l[0] != 0 && l[i] != 0; i++) TEXLoad(l[i], 159 + i);
    TEXLoad(30414, kTitlePage);
    MenuTEXLoad_Alloc(30738);
    pSet0 = new CMenuSettingSet0(this);
    pSet1 = new CMenuSettingPage(this, true);
    pSet3 = new CMenuSettingPage(this, false);
    KIT_UTILITY::CSSMenuComponent* pages[3] = {pSet0, pSet1, pSet3};
    // The pages start hidden; MenuSet0Loop and MenuSetPage show them when their turn comes.
    for (KIT_UTILITY::CSSMenuComponent* p : pages) {
        p->Load();
        p->SetVisible(false);
    }
    // Released in OnExit, not in the destructor, so OnExit has to run before the object goes.
    pName = new stNameWindow{};
    pName->init(stNameWindow::MODE_OPTION, "", 0);
    pName->setOT(kLayerTop);
    pTask->Create(8);
    TitleBar_Init();
    HelpBar_Init();
    MenuBG_Init(0);
    InfoBar_Init();
    InfoBar_setOt(kLayerSound);
    MenuCsrPointer_Init(true);
    pPassOk = popup(4);
    pPassOk->add_item(0, 317, 0);
    // The empty lines reserve places that password_check fills by index, so the order of these
    // items must match the indices used there.
    pPassOk->add_item(0, "", 0);
    pPassOk->add_item(0, "", 0);
    pPassOk->add_item(1, 2528, POPUP_CHOICE);
    pPassNg = popup(3);
    pPassNg->add_item(0, 7565, 0);
    pPassNg->add_item(0, "", 0);
    pPassNg->add_item(1, 2528, POPUP_CHOICE);
    {
        cFile f;
        const int size = f.LoadUnpack(SETTING_PASSWORD_LABEL, nullptr, true);
        // bPassword stays 0 if the file is absent or rejected, and the menu still works apart from
        // accepting words.
        bPassword = size > 0 && SettingPassword_Read(static_cast<const u8*>(f.unpacked), size_t(size), &password) ? 1 : 0;
    }
    SNDLoadSEGrpMenu();
    SNDLoadSEGrpResult();
}

// Rebuilds the menu's steps on each arrival. Coming from minor map 15 or 21 puts the cursor on row
// 2 or 4.
void CMenuSetting::OnTopLoop() {
    if (last_maph == 2 && last_mapl == 15) pSet0->nCursor = 2;
    if (last_maph == 2 && last_mapl == 21) pSet0->nCursor = 4;
    // On other arrivals with the same slot the old copy is kept, so changes made before the detour
    // still count as unsaved.
    if ((last_maph == 2 && last_mapl == 7) || cur_slot() != g_sDataUser) {
        std::memcpy(static_cast<void*>(&g_SaveData), &g_Savedata_Usr, sizeof g_SaveData);
        g_sDataUser = cur_slot();
    }
    pTask->Clear();
    nResult = 0;
    pTask->Push(MenuSet0Loop, this);
    app_wk.wait_time = 480;
    // The wait lies above MenuSet0Loop, so the top page appears only after it has run out.
    pTask->Push(Task_WaitTime, pTask);
    InfoBar_setString(0, -1, -1);
}

// The steps run before the components and bars, so animations started in an update are already
// advanced in the same one.
void CMenuSetting::OnLoop1() {
    pTask->Update();
    AllExec();
    MenuBG_Exec();
    TitleBar_Exec();
    HelpBar_Exec();
    InfoBar_Exec();
    MenuCsrPointer_Exec();
}

// The popups and the name window aren't reached by AllDraw and are drawn by hand, each only while
// in use.
void CMenuSetting::OnLoop3() {
    AllDraw();
    if (pSet0 != nullptr && pSet0->pOpen != nullptr) pSet0->pOpen->draw();
    if (pPassOpen != nullptr) pPassOpen->draw();
    if (password_shown()) pName->draw();
    MenuBG_Draw();
    TitleBar_Draw();
    HelpBar_Draw();
    InfoBar_Draw();
    MenuCsrPointer_Draw();
}

void CMenuSetting::OnExit() {
    if (pName != nullptr) {
        pName->term();
        delete pName;
        pName = nullptr;
    }
    MenuBG_Term();
    TitleBar_Term();
    HelpBar_Term();
    InfoBar_Term();
    MenuCsrPointer_Term();
    // From here on password_shown and the loader find no object and do nothing.
    g_pSetting = nullptr;
}

}  // namespace MENU_SETTING

// ---- The password table ----

bool SettingPassword_Read(const u8* data, size_t size, SETTING_PASSWORD_TABLE* out) {
    // Only a file of exactly the expected size is accepted. On failure out may be partly filled,
    // so callers must go by the result.
    if (data == nullptr || size != SETTING_PASSWORD_FILE) return false;
    std::memcpy(out->slot, data, sizeof out->slot);
    for (int i = 0; i < SETTING_PASSWORDS; i++) {
        // The player ids follow the slots as big-endian words, slot 2's lying 8 bytes into that
        // part. One id outside 0 to 411 rejects the whole table.
        const s32 id = s32(get_be32(data + sizeof out->slot + 4 * i));
        if (id < 0 || id > 411) return false;
        out->player[i] = id;
    }
    return true;
}

// The typed word is scrambled and compared with the stored form, so the table never has to be
// turned back into words. Returns the first matching slot, or -1.
int SettingPassword_Find(const SETTING_PASSWORD_TABLE& table, const char* word) {
    u8 key[SETTING_PASSWORD_LEN];
    SettingPassword_Scramble(word, key);
    for (int i = 0; i < SETTING_PASSWORDS; i++)
        if (std::memcmp(key, table.slot[i], SETTING_PASSWORD_LEN) == 0) return i;
    return -1;
}
