// The online nickname and face: the name entry, then the face select window sliding in from the
// right; the pair goes into the save and to flash memory and, when logged in, through the online
// service's check, which may refuse the name.
#include "wifi/WIFI_NICKNAME.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <utility>

#include "app/lib_if.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/work.h"
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"
#include "wifi/MenuWiFi.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_screens.h"

namespace WIFI_NICKNAME {

// Takes a nickname and a face from the player, stores the pair, and has the online service check
// the name when logged in. The work is cut into small steps on WORK::task; the two Result steps
// and the check decide what is pushed next, and Task_Main ends when the stack runs empty.
// name_shown and face_shown tell Draw which window is visible, and the step that slides a window
// out clears its flag at the end. A connecting opponent makes the input steps give up, and the
// outcome is left in the menu's MWF_NEXT and MWF_BACK bits.
WORK* mpMenu_Nickname_Work;

namespace {

constexpr int kFaceFiles[2] = {33498, 33499};
constexpr int kWindowLayer = 3892, kFaceLayer = 4120, kPopupLayer = 3910;
constexpr int kTitleName = 36, kTitleFace = 34;
constexpr int kOffScreenX = 852;
constexpr u32 kPlayOnce = 64;
constexpr u16 kCheckOpen = POPUP_DRAWCB | POPUP_NO_MASK;
enum { NAME_OUT_CANCELLED = 0, NAME_OUT_DECIDED = 1 };
// The check's answers (signed 8 bits).
constexpr s8 kCheckClean = 0, kCheckListed = -3;

WORK* W() { return mpMenu_Nickname_Work; }
MenuWiFi_WORK* M() { return gpMenuWiFi_Work; }
// The steps here reach their stack through this and not through their work argument, which is null
// for most of them and a packed number for Task_NameInput_Out.
cTASK* T() { return &mpMenu_Nickname_Work->task; }
// Packs a small number into a step's pointer argument; arg unpacks it. The pointer must never be
// dereferenced, and 0 becomes a null pointer.
void* argp(int v) { return reinterpret_cast<void*>(intptr_t(v)); }
int arg(void* work) { return int(reinterpret_cast<intptr_t>(work)); }

// Queues steps to run in the order given (the stack takes them last-first).
void queue(std::initializer_list<std::pair<TASK_STEP, void*>> steps) {
    // Pushes from the back: for In, Exec, Result it pushes Result, Exec, In, and In runs first.
    for (auto it = std::rbegin(steps); it != std::rend(steps); ++it) T()->Push(it->first, it->second);
}
void queue_name_input() {
    queue({{Task_NameInput_In, nullptr}, {Task_NameInput_Exec, nullptr}, {Task_NameInput_Result, nullptr}});
}

// popup_cur points into this screen's WORK, so a step that shows a popup has to call hide_popup in
// its end phase, before Term destroys the object.
void show_popup(cPopup* p, int cursor, u16 flags) {
    M()->popup_cur = p;
    M()->flag |= MWF_POPUP;
    p->open(cursor, flags);
}
void hide_popup() {
    M()->popup_cur = nullptr;
    M()->flag &= ~MWF_POPUP;
}

bool opponent_came() { return (M()->flag & MWF_CONNECTED) != 0; }
bool face_slot_playing(int slot) { return !W()->spr.SlotEnded(slot); }

// The face window follows the slide while it plays.
void follow_slide(int slot) {
    WORK* w = W();
    // Moves the window only while the slot plays; afterwards it keeps the last offset it was
    // given. The vertical offset stays 0 whatever the callback reports.
    if (face_slot_playing(slot)) w->face_win.setOffSetPos(w->face_x, 0);
}

// A name the service refused: at the first connection the player types another; later the save
// takes the default name (kept in the save image only) and the service is told.
void name_refused() {
    WORK* w = W();
    // At a first connection the entry steps are queued before Task_Error is pushed, so the message
    // is shown first and an emptied name entry follows.
    if (M()->flag & MWF_FIRST_CONNECT) {
        w->popup_error.set_itemtext(0, MESSGet(1, 7390));
        w->name_win.setName("");
        queue_name_input();
        T()->Push(Task_Error, nullptr);
        return;
    }
    // popup_error is shared by several messages, so its text is set before each push of
    // Task_Error.
    w->popup_error.set_itemtext(0, MESSGet(1, 7389));
    // The default name replaces the refused one while the face is kept, and
    // wifi_func_change_nickname comes after it so that the service is told once the save holds the
    // new name.
    Savedata_SetNickname(MESSGet(1, 7391), s16(SavedataSys()->online.nick_face));
    wifi_func_change_nickname();
    wifi_change_status(0, false, 300);
    T()->Push(Task_Error, nullptr);
}

}  // namespace

SAVEICON::CSetCallback::~CSetCallback() = default;

int SAVEICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) {
    if (WORK* w = W()) {
        w->face_x = s32(x / 16);
        w->face_y = s32(y / 16);
    }
    return 1;
}

// ---- Life cycle ----

void Init() {
    // WORK declares no constructor, so the empty parentheses zero its plain members first. Without
    // them name_shown and face_shown would start undefined and Draw could show a window too early.
    WORK* w = new (gwork_alloc(sizeof(WORK), 16)) WORK();
    mpMenu_Nickname_Work = w;
    w->task.Create(8);
    w->spr.SSA_alloc(2);
    // The order of kFaceFiles fixes the slots: 0 slides in, 1 slides out.
    for (int s = 0; s < 2; s++) SSALoadSub(&w->spr, s, kFaceFiles[s]);
    w->name_win.init(stNameWindow::MODE_NICKNAME, "", 0);
    w->name_win.setOT(kWindowLayer);
    w->name_win.setName("");
    w->face_win.init();
    w->face_win.ot = kWindowLayer;
    w->face_win.kind = 1;
    w->popup_check.alloc(2, kPopupLayer);
    w->popup_check.add_item(0, MESSGet(1, 7385), 0);
    w->popup_check.set_drawcb(WIFI_CONNECTION::popup_cbdraw_ball);
    w->popup_error.alloc(2, kPopupLayer);
    w->popup_error.add_item(0, MESSGet(1, 7386), 0);
    w->popup_error.add_item(1, 65, POPUP_CHOICE);
    w->face_x = kOffScreenX;
}

void Exec() {
    WORK* w = W();
    // The slides advance only while face_shown is set, so Task_SelectFace_Start has to set it or
    // its wait for the slot would not finish.
    if (w != nullptr && w->face_shown) w->spr.Exec(32, 0);
}

void Draw() {
    WORK* w = W();
    if (w == nullptr) return;
    if (w->name_shown) w->name_win.draw();
    if (w->face_shown) {
        w->face_win.draw();
        w->spr.Draw();
    }
}

void Term() {
    WORK* w = W();
    if (w == nullptr) return;
    MEMFree(w->task.entries);
    w->task.entries = nullptr;
    // Both windows are closed by hand before the destructor runs.
    w->name_win.term();
    w->face_win.term();
    w->~WORK();
    mpMenu_Nickname_Work = nullptr;
}

// ---- Steps ----

void Task_Main(int phase, void* work) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        w->task.Clear();
        queue_name_input();
        m->flag &= ~(MWF_NEXT | MWF_BACK);
        m->screen = MWS_NICKNAME;
        w->name_shown = w->face_shown = 0;
        const SAVEDATA_SYS* sys = SavedataSys();
        // With bit 0 clear the entry keeps the empty name from Init; with it set, the saved name
        // and face are offered for editing.
        if (sys->flag & 1u) {
            w->name_win.setName(sys->online.nickname);
            w->face_win.setFace(sys->online.nick_face);
        }
    } else if (phase == TASK_PHASE_EXEC) {
        w->task.Update();
        if (w->task.IsEmpty()) static_cast<cTASK*>(work)->Pop(false);
    }
}

void Task_NameInput_In(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(M()->tex[kTitleName].page, 0, 0);
        w->name_shown = 1;
        w->name_win.reset();
        w->name_win.setWindowAnm(0);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        // exec has to run each frame here too, although no input is wanted yet, because the wait
        // below depends on the window's animation.
        w->name_win.exec();
        if (w->name_win.isWindowAnmEnd()) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_NameInput_Exec(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->name_win.enableCollisionTest(true);
        HelpBar_Start(w->name_win.getHelpStrID());
    } else if (phase == TASK_PHASE_EXEC) {
        const int help = w->name_win.getHelpStrID();
        if (HelpBar_GetTextID() != help) HelpBar_SetTextID(help);
        // Ends for either reason without noting which; Task_NameInput_Result asks the window and
        // the opponent flag again.
        if (w->name_win.exec() != 0 || opponent_came()) T()->Pop(true);
    }
}

void Task_NameInput_Result(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
    } else if (phase == TASK_PHASE_EXEC) {
        // Pops itself before queueing the next steps. The other way round, the pop would take off
        // the step just pushed.
        T()->Pop(false);
        if (w->name_win.getResult() && !opponent_came()) {
            const char* s = w->name_win.getResultString();
            std::memset(w->nickname, 0, sizeof w->nickname);
            // Copies at most 19 bytes into the zeroed 20, so the text is always terminated; a
            // 25-byte result is cut to 19. A null result leaves the name empty.
            if (s != nullptr) std::strncpy(w->nickname, s, sizeof w->nickname - 1);
            queue({{Task_NameInput_Out, argp(NAME_OUT_DECIDED)},
                   {Task_SelectFace_Start, nullptr},
                   {Task_SelectFace_Exec, nullptr},
                   {Task_SelectFace_Result, nullptr}});
        } else {
            // Nothing but the closing step is pushed, so the stack then runs empty and Task_Main
            // returns with MWF_BACK set.
            M()->flag |= MWF_BACK;
            T()->Push(Task_NameInput_Out, argp(NAME_OUT_CANCELLED));
        }
    }
}

void Task_NameInput_Out(int phase, void* work) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Hide();
        // A decided name plays window animation 1, a cancelled one animation 2.
        w->name_win.setWindowAnm(arg(work) != 0 ? 1 : 2);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        w->name_win.exec();
        if (w->name_win.isWindowAnmEnd()) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // Cleared in the end phase, so the window is still drawn while it leaves.
        w->name_shown = 0;
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_SelectFace_Start(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(M()->tex[kTitleFace].page, 0, 0);
        w->spr.PlaySsa(0, kFaceLayer, 0, 0, kPlayOnce, &w->spr_cb);
        // Puts the window back off the screen, where it stays until the callback reports the first
        // place of the slide. On a second visit face_x would otherwise still hold an old value.
        w->face_x = kOffScreenX;
        w->face_shown = 1;
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        w->face_win.exec();
        follow_slide(0);
        if (!face_slot_playing(0)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->spr.EndSsa(0);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_SelectFace_Exec(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->face_win.reset();
        w->face_win.enableCollisionTest(true);
        HelpBar_Start(w->face_win.getHelpStrID());
    } else if (phase == TASK_PHASE_EXEC) {
        const int help = w->face_win.getHelpStrID();
        // Help numbers below 1 are skipped and the bar keeps its present text.
        if (HelpBar_GetTextID() != help && help >= 1) HelpBar_SetTextID(help);
        if (w->face_win.exec() != 0 || opponent_came()) T()->Pop(true);
    }
}

void Task_SelectFace_Result(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
    } else if (phase == TASK_PHASE_EXEC) {
        T()->Pop(false);
        const int f = w->face_win.getResult();
        // Face 0 is a valid choice; a negative result means that none was chosen.
        if (f >= 0 && !opponent_came()) {
            w->face = f;
            Savedata_SetNickname(w->nickname, s16(f));
            M()->flag |= MWF_NEXT;
            // Pushed last-first: the window slides out, the save is written, then the check runs,
            // and that only when logged in. The name is therefore already stored when the service
            // judges it.
            if (is_wifi_connect() == 1) T()->Push(Task_Check, nullptr);
            T()->Push(MenuWiFi_Task_Save, T());
            T()->Push(Task_SelectFace_Out, nullptr);
        } else {
            // Leaving the face select returns to the name entry, not out of the screen. If an
            // opponent has connected and the flag is still set, that entry ends in its first input
            // frame and Task_NameInput_Result sets MWF_BACK.
            queue_name_input();
            T()->Push(Task_SelectFace_Out, nullptr);
        }
    }
}

void Task_SelectFace_Out(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Hide();
        w->spr.PlaySsa(1, kFaceLayer, 0, 0, kPlayOnce, &w->spr_cb);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        w->face_win.exec();
        follow_slide(1);
        if (!face_slot_playing(1)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->face_shown = 0;
        w->spr.EndSsa(1);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Check(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        show_popup(&w->popup_check, 0, kCheckOpen);
        SavingInfo_StartBall(kOffScreenX, 0, kFaceLayer, false);
        // true starts the request; the calls with false below ask for its answer.
        wifi_func_check_nickname(true);
    } else if (phase == TASK_PHASE_EXEC) {
        w->popup_check.exec(0);
        // Only the low byte counts and it is signed: 253 becomes -3, the listed-name answer. A
        // value above 0 means keep waiting.
        const s8 r = s8(wifi_func_check_nickname(false));
        if (r > kCheckClean) return;
        T()->Pop(false);
        // An accepted name ends here, and so does a connection error, for which no message of this
        // screen is pushed.
        if (r == kCheckClean || wifi_func_chk_error()) return;
        if (r == kCheckListed) return name_refused();
        w->popup_error.set_itemtext(0, MESSGet(1, 7386));
        T()->Push(Task_Error, nullptr);
    } else if (phase == TASK_PHASE_END) {
        SavingInfo_StopBall();
        hide_popup();
    }
}

// The caller has already set the text; this step shows it and waits until the popup reports a
// choice.
void Task_Error(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        show_popup(&w->popup_error, 0, 0);
        HelpBar_Start(w->popup_error.get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->popup_error.exec(0) != 0) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Hide();
        hide_popup();
    }
}

}  // namespace WIFI_NICKNAME
