// The online top menu, the first screen after login: three choices (ranking, match, friend list) on
// plates, the own friend code, the ranking's explanation on the status button, the nickname on the
// setting button and a question before the online menus are left.
#include "wifi/WIFI_TOPMENU.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/lib_if.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"
#include "wifi/MenuWiFi.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"

namespace WIFI_TOPMENU {

// Shows three choices and turns the buttons into flags that the online menu reads after the screen
// has gone. Task_Main keeps a private stack of steps: an optional save, the way in, the loop and
// the way out, with the leave question or the explanation panel pushed over the loop when asked
// for. The steps share one work holding the cursor, two animation sets and the friend-code line,
// which the callbacks draw from. Init must come before the steps, and Term gives back what Init
// loaded.
WORK* mpMenu_TopMenu_Work;

namespace {

constexpr int kSet = 1944, kExplainSet = 1995, kExplainLayout = 30896;
// The plates of choices 0-2, then the friend-code plate and the panel going out.
constexpr int kFiles[SLOT_NUM] = {0, 34142, 34135, 34137, 34139, 34136, 34138, 34140, 34141};
constexpr int kExplainFiles[EXPLAIN_NUM] = {0, 34186, 34187};
constexpr int kPopupLayer = 3910;
constexpr int kPanelLayer = 3892, kDimLayer = 3893, kExplainLayer = 3894;
constexpr int kTitleSlot = 44;
constexpr int kTextSize = 75;
constexpr u32 kPlayOnce = 64, kPlayLoop = 72;
constexpr int kHelp = 7383, kHelpRanking = 7384, kHelpExplain = 806;
// Indexed by the cursor, so the order must follow the choices: ranking, match, friend list.
constexpr int kInfo[3] = {7376, 7375, 7377};
enum { CHOICE_RANKING = 0, CHOICE_MATCH = 1, CHOICE_FRIENDS = 2 };

WORK* W() { return mpMenu_TopMenu_Work; }
MenuWiFi_WORK* M() { return gpMenuWiFi_Work; }
cTASK* T() { return &mpMenu_TopMenu_Work->task; }

// The pictures of a set's row that are not on a page yet are loaded; the page loaded is kept to be
// freed with the screen (0 when there was nothing to load).
s16 load_set_pages(int set) {
    const be<s32>* l = TEXListGet(set);
    s16 loaded = 0;
    // The labels start at index 1 and a 0 ends them; a missing row or one with a first word of 0
    // loads nothing.
    for (int i = 1; l != nullptr && l[0] != 0 && l[i] != 0; i++)
        if (TEXGetTPageToFlab(l[i]) < 0) loaded = s16(TEXLoad_Alloc(l[i]));
    return loaded > 0 ? loaded : 0;
}

// Each choice has a plain and a highlighted plate, and exactly one of the two is visible. With the
// cursor on 1, choice 1 shows its highlighted plate while 0 and 2 show their plain ones.
void show_plates() {
    WORK* w = W();
    w->spr.ShowSsa(SLOT_CODE, true);
    for (int k = 0; k < 3; k++) {
        w->spr.ShowSsa(SLOT_PLATE + k, k != w->cursor);
        w->spr.ShowSsa(SLOT_PLATE_ON + k, k == w->cursor);
    }
}

void hide_plates() {
    // Relies on the slot order: the plates lie together and end at the friend-code plate.
    for (int s = SLOT_PLATE; s <= SLOT_CODE; s++) W()->spr.ShowSsa(s, false);
}

void set_help(int id) {
    // Task_Loop calls this on each frame, so the bar is touched only when the text really changes.
    if (HelpBar_GetTextID() != id) HelpBar_SetTextID(id);
}

void set_info(int id) {
    if (InfoBar_getString() != id) InfoBar_setString(id, -1, -1);
}

// Left and right on the first controller slot, with key repeat; the ends wrap only on a fresh press.
bool move_cursor() {
    WORK* w = W();
    const KLV_PAD& p = klvwk.pad[0];
    int to = w->cursor;
    if (p.repeat & PAD_LEFT) {
        // At choice 0 a held left stays put, because the repeat bit alone is not enough; a new
        // press sets the pressed bit too and goes to 2. The right end works the same way back to
        // 0.
        if (w->cursor > 0) to = w->cursor - 1;
        else if (p.pressed & PAD_LEFT) to = 2;
    } else if (p.repeat & PAD_RIGHT) {
        if (w->cursor < 2) to = w->cursor + 1;
        else if (p.pressed & PAD_RIGHT) to = 0;
    }
    // Returning false lets Task_Loop go on to the other buttons in the same frame; after a move it
    // skips them.
    if (to == w->cursor) return false;
    w->cursor = s8(to);
    show_plates();
    SNDSeSysCLICK(-1);
    return true;
}

}  // namespace

void MakeCodeLine(char* out, u32 size, u64 code) {
    // The number is padded to twelve digits, so 1234 shows as 000000001234, and the modulo keeps a
    // longer code to its last twelve. Code 0 counts as having none and gets a message in place of
    // the digits.
    if (code != 0) std::snprintf(out, size, "%s%012llu", MESSGet(0, 86), static_cast<unsigned long long>(code % 1000000000000ull));
    else std::snprintf(out, size, "%s%s", MESSGet(0, 86), MESSGet(0, 14746));
}

// ---- Callbacks ----

SSA::CSetCallback::~CSetCallback() = default;

int SSA::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    WORK* w = W();
    if (ud == nullptr || prim == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key != 0 && key != 1) return 0;
    // The two keys are answered with 1 even when there is no work to take the text from.
    if (w == nullptr) return 1;
    if (key == 0) {
        char text[256];
        std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 32), MESSGet(0, 26), MESSGet(1, 7371));
        DispMenuText(text, prim->layer, prim, true, kTextSize);
    } else {
        DispMenuText(w->code_line, prim->layer, prim, true, kTextSize);
    }
    return 1;
}

EXPLAIN::CSetCallback::~CSetCallback() = default;

int EXPLAIN::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    WORK* w = W();
    if (ud == nullptr) return 0;
    // Five layout rows are read below: 0 to 3 for the paragraphs and 4 for the heading. A shorter
    // layout draws no text at all.
    if (w == nullptr || w->layout == nullptr || w->layout_rows < 5) return 1;
    // The text goes one layer above the panel part that triggered it.
    const int layer = (prim != nullptr ? prim->layer : kExplainLayer) + 1;
    const STRUC_LAYOUT* l = w->layout;
    char text[1024];
    std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 32), MESSGet(1, 7374));
    // The heading's row is an offset from the part's position, so it moves with the part; the
    // paragraphs use their rows as screen positions.
    disp_zen_ot(text, UtilityKit::PartTextX(int(x / 16) + l[4].x), int(y / 16) + l[4].y, kTextSize, layer);
    for (int k = 0; k < 4; k++) disp_zenRect_ot(MESSGet(1, 7367 + k), UtilityKit::PartTextX(l[k].x), l[k].y, l[k].w, kTextSize, layer);
    return 1;
}

// ---- Life cycle ----

void Init() {
    WORK* w = new (gwork_alloc(sizeof(WORK), 16)) WORK();
    mpMenu_TopMenu_Work = w;
    w->task.Create(8);
    // The pages are kept apart per set so that Term can free them; 0 means that nothing was
    // loaded.
    w->pages[0] = load_set_pages(kSet);
    w->pages[1] = load_set_pages(kExplainSet);
    w->spr.SSA_alloc(SLOT_NUM);
    SSALoadSet2(&w->spr, SLOT_IN, kSet);
    for (int s = 1; s < SLOT_NUM; s++) SSALoadSub(&w->spr, s, kFiles[s]);
    w->explain.SSA_alloc(EXPLAIN_NUM);
    SSALoadSet2(&w->explain, EXPLAIN_IN, kExplainSet);
    for (int s = 1; s < EXPLAIN_NUM; s++) SSALoadSub(&w->explain, s, kExplainFiles[s]);
    w->layout = LOLoad(kExplainLayout, &w->layout_rows);
    w->popup_leave.alloc(4, kPopupLayer);
    w->popup_leave.add_item(0, MESSGet(1, 668), 0);
    // The ids matter: Task_AskCancel leaves the online menus only when item 1 is the one decided
    // on.
    w->popup_leave.add_item(1, 65, POPUP_CHOICE);
    w->popup_leave.add_item(2, 66, POPUP_CHOICE);
    w->cursor = CHOICE_MATCH;
}

void Exec() {
    WORK* w = W();
    if (w == nullptr) return;
    w->spr.Exec(32, 0);
    // The explanation is advanced and drawn only between the start of its way in and the end of
    // its way out.
    if (w->explain_shown) w->explain.Exec(32, 0);
}

void Draw() {
    WORK* w = W();
    if (w == nullptr) return;
    w->spr.Draw();
    if (w->explain_shown) w->explain.Draw();
}

void Term() {
    WORK* w = W();
    if (w == nullptr) return;
    MEMFree(w->task.entries);
    // The entries are freed by hand, so the pointer is cleared before the destructor runs over the
    // task.
    w->task.entries = nullptr;
    for (s16 page : w->pages)
        if (page > 0) TEXFree(page);
    w->~WORK();
    mpMenu_TopMenu_Work = nullptr;
}

// Without a work the answer is the match choice, the same one Init starts on.
int GetCursor() { return W() != nullptr ? int(W()->cursor) : int(CHOICE_MATCH); }

// ---- Steps ----

void Task_Main(int phase, void* work) {
    MenuWiFi_WORK* m = M();
    WORK* w = W();
    cTASK* menus = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        // Results of an earlier visit are dropped first, or the menu could act on an old choice.
        m->flag &= ~(MWF_NEXT | MWF_BACK | MWF_TOP_RANKING | MWF_NAME_FROM_TOP | MWF_FIRST_CONNECT);
        m->screen = MWS_TOPMENU;
        MakeCodeLine(w->code_line, sizeof w->code_line, wifi_func_get_friendcode());
        w->task.Clear();
        w->task.Push(Task_Out, &w->task);
        w->task.Push(Task_Loop, &w->task);
        w->task.Push(Task_In, &w->task);
        // Pushed last, so a pending save is done before the panel comes in.
        if (wifi_func_chk_need_save()) w->task.Push(MenuWiFi_Task_Save, &w->task);
    } else if (phase == TASK_PHASE_EXEC) {
        w->task.Update();
        if (!w->task.IsEmpty()) return;
        // This screen has to leave the menu stack before the nickname screen is pushed; a later
        // Pop would take the new screen off instead.
        menus->Pop(false);
        if (w->go_nickname) {
            // Cleared at once so that the next visit does not lead to the nickname again. The
            // nickname screen is pushed last and runs first, with the title bar hidden after it.
            w->go_nickname = 0;
            m->flag |= MWF_NAME_FROM_TOP;
            menus->Push(MenuWiFi_TaskCmn_TitleBar_Hide, menus);
            menus->Push(WIFI_NICKNAME::Task_Main, menus);
        }
    }
}

void Task_In(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        MenuWiFi_PauseErrorConfirm(1);
        TitleBar_Start(M()->tex[kTitleSlot].page, 0, 0);
        w->spr.PlaySsa(SLOT_IN, kPanelLayer, 0, 0, kPlayOnce, &w->spr_cb);
        w->spr.PlaySsa(SLOT_CODE, kPanelLayer, 0, 0, kPlayLoop, &w->spr_cb);
        // All plates are started now and hidden straight away, so later cursor moves only switch
        // visibility and never restart an animation.
        for (int s = SLOT_PLATE; s < SLOT_CODE; s++) w->spr.PlaySsa(s, kPanelLayer, 0, 0, kPlayLoop, &w->spr_cb);
        hide_plates();
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->spr.SlotEnded(SLOT_IN)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->spr.EndSsa(SLOT_IN);
        show_plates();
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Loop(int phase, void*) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(kHelp);
        InfoBar_setString(0, -1, -1);
        return;
    }
    if (phase == TASK_PHASE_RESUME) {
        // Holds only until the next frame, when set_help picks the text that fits the cursor.
        HelpBar_SetTextID(kHelpRanking);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Set on each frame because the question and the explanation blank the info bar; this brings
    // the line back once they are gone.
    set_info(kInfo[w->cursor]);
    set_help(w->cursor == CHOICE_RANKING ? kHelpRanking : kHelp);
    if (move_cursor()) return;
    if (IsButtonPushed_Cancel(0)) {
        T()->Push(Task_AskCancel, &w->task);
        SNDSeSysCANCEL(-1);
    } else if (IsButtonPushed_OK(0) || (m->flag & MWF_CONNECTED)) {
        // an opponent found meanwhile takes the player to the match entry
        if (m->flag & MWF_CONNECTED) w->cursor = CHOICE_MATCH;
        T()->Pop(false);
        m->flag |= MWF_NEXT;
        SNDSeSysOK(-1);
    } else if (IsButtonPushed_Setting(0)) {
        T()->Pop(false);
        // The nickname request is only noted here. Task_Out still plays, and Task_Main acts on the
        // request when the stack is empty.
        w->go_nickname = 1;
        SNDSeSysOK(-1);
    } else if (IsButtonPushed_Status(0) && w->cursor == CHOICE_RANKING) {
        // The loop stays underneath these three, so closing the explanation returns to it with the
        // cursor unchanged.
        T()->Push(Task_Out_Explain, &w->task);
        T()->Push(Task_Loop_Explain, &w->task);
        T()->Push(Task_In_Explain, &w->task);
        SNDSeSysOK(-1);
    }
}

void Task_AskCancel(int phase, void*) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    cPopup* p = &w->popup_leave;
    if (phase == TASK_PHASE_START) {
        m->popup_cur = p;
        m->flag |= MWF_POPUP;
        p->open(1, 0);
        InfoBar_setString(0, -1, -1);
        HelpBar_SetTextID(p->get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        const int r = p->exec(0);
        // 0 means the question is still open. Any other result closes it, and only a positive one
        // with item 1 leaves the menus.
        if (r == 0) return;
        const bool leave = r > 0 && p->nDecideId == 1;
        if (!leave) return T()->Pop(false);
        // Two steps come off here: this question, then Task_Loop beneath it, which uncovers
        // Task_Out. A save pushed after that runs before the panel goes out.
        T()->Pop(true);
        m->flag |= MWF_BACK;
        T()->Pop(false);
        if (wifi_func_chk_need_save()) T()->Push(MenuWiFi_Task_Save, &w->task);
    } else if (phase == TASK_PHASE_END) {
        m->popup_cur = nullptr;
        m->flag &= ~MWF_POPUP;
    }
}

void Task_Out(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        MenuWiFi_PauseErrorConfirm(1);
        TitleBar_Hide(false);
        HelpBar_Hide();
        InfoBar_setString(0, -1, -1);
        hide_plates();
        w->spr.PlaySsa(SLOT_OUT, kPanelLayer, 0, 0, kPlayOnce, &w->spr_cb);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->spr.SlotEnded(SLOT_OUT)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->spr.EndSsa(SLOT_OUT);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_In_Explain(int phase, void*) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        MenuWiFi_PauseErrorConfirm(1);
        w->explain.PlaySsa(EXPLAIN_IN, kExplainLayer, 0, 0, kPlayOnce, &w->explain_cb);
        // Has to be set along with the start: Exec skips the explanation without it, and the way
        // in would not advance to its end.
        w->explain_shown = 1;
        // The two dim flags exclude each other, so each direction clears the other's. The dim
        // layer, 3893, lies between the menu panel on 3892 and the explanation on 3894.
        m->flag = (m->flag & ~MWF_DIM_OUT) | MWF_DIM_IN;
        m->dim_level = 0;
        m->dim_ot = kDimLayer;
        HelpBar_Hide();
        InfoBar_setString(0, -1, -1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->explain.SlotEnded(EXPLAIN_IN)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->explain.EndSsa(EXPLAIN_IN);
        w->explain.PlaySsa(EXPLAIN_SHOW, kExplainLayer, 0, 0, kPlayLoop, &w->explain_cb);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Loop_Explain(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(kHelpExplain);
    } else if (phase == TASK_PHASE_EXEC) {
        // A connected opponent closes the explanation too; Task_Loop then sees the same flag and
        // goes on to the match choice without a press.
        if (IsButtonPushed_Cancel(0) || (M()->flag & MWF_CONNECTED)) {
            SNDSeSysCANCEL(-1);
            T()->Pop(false);
        }
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Hide();
    }
}

void Task_Out_Explain(int phase, void*) {
    WORK* w = W();
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        MenuWiFi_PauseErrorConfirm(1);
        w->explain.EndSsa(EXPLAIN_SHOW);
        w->explain.PlaySsa(EXPLAIN_OUT, kExplainLayer, 0, 0, kPlayOnce, &w->explain_cb);
        // Unlike the way in, this leaves dim_level alone, so the dimming starts back from the
        // level it has reached.
        m->flag = (m->flag & ~MWF_DIM_IN) | MWF_DIM_OUT;
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->explain.SlotEnded(EXPLAIN_OUT)) T()->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // Stops Exec and Draw for the explanation until the panel is opened again.
        w->explain_shown = 0;
        w->explain.EndSsa(EXPLAIN_OUT);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

}  // namespace WIFI_TOPMENU
