// The post-match menu. Each notice or menu is one step of its task stack; the online steps run
// first, the main menu last, and the help bar's exit ends the stack.
#include "match/gui_exmenu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "wifi/wifi.h"

namespace EXHIBITION_MENU {

// Drives the post-match menu as a stack of steps over one shared work block. Init builds the
// popups and the stack, match_gui_exhibition_menu_start pushes the steps in reverse order of play,
// and match_gui_exhibition_menu_exec updates the stack, draws the popup the running step left in
// `current` and returns 0 once the stack is empty. Steps share the user, the cursor row and
// `current` through the work, and the player's choice leaves through match_setting.sub_mode. Init
// must run first, since start and exec do nothing while mpWork is null.
WORK* mpWork;
cTASK* mpTask;

namespace {

constexpr int WORK_TAG = 26;
constexpr int TASK_CAPACITY = 5;
constexpr s16 OT_MENU = 0x1017, OT_HELP = 0x1018;
constexpr u32 RULE_ONLINE = 0x400;
constexpr u16 PAUSE_B_MENU_INPUT = 0x10;
constexpr u32 KLV_30FPS = 0x400;
constexpr int PARAM_BYTE_SCORE_TIME = 0x1df0;
constexpr int STEP_SECOND = 1920;
constexpr int HELP_MENU = 2530, HELP_BRANCH = 2531;
constexpr s32 MM_STATE_DROPOUT = 13;

WORK& W() { return *mpWork; }

// The zero fill matters: Init leaves the online-only popups unset in an offline match, and exec
// tests `current` for null before drawing.
void* work_alloc(u32 size, int align) {
    void* p = MEMAlloc(size, align, MEMAREA_GWORK, WORK_TAG);
    if (p == nullptr) app_err_prt("match_gui: work pool full (size=0x%x)\n", size);
    std::memset(p, 0, size);
    return p;
}

bool online() { return (match_setting.rule_flags & RULE_ONLINE) != 0; }

// The game parameter that starts at this byte of the block: a whole big-endian word (its first
// byte alone is the word's top byte, 0 for any time the sample gives).
int param_at_byte(int at) { return GameParam(at / 4); }

// Adds bit 0x1000 while the GUI state asks for it, so Show's 0x10 becomes 0x1010.
u16 open_flags(u16 base) { return u16(base | ((GUI::g_Work.state & GUI_ST_POPUP_EXTRA) ? 0x1000 : 0)); }

cPopup* popup_new(int count) {
    cPopup* p = new (work_alloc(sizeof(cPopup), 16)) cPopup;
    p->alloc(count, OT_MENU);
    return p;
}

// The opening every notice and menu shares.
void Opening() {
    WORK& w = W();
    klvwk.flag &= ~KLV_30FPS;
    // Whoever calls Opening must clear this bit again in its END phase.
    klvwk.pause_b |= PAUSE_B_MENU_INPUT;
    // Reset on START only, so a step that resumes reopens on the row last saved here.
    w.cursor = 0;
    w.user = MatchSetting_GetMainUser();
    HelpBar_SetUser(w.user);
    HelpBar_Start(HELP_MENU);
    HelpBar_SetOT(OT_HELP);
}

void Show(cPopup* p) {
    W().current = p;
    p->open(W().cursor, open_flags(0x10));
}

// A notice: opened in phases 0 and 1, closed in phase 3; `done` tells phase 2 when to pop.
template <class DONE>
void Notice(int phase, cPopup* p, DONE done) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) Opening();
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        Show(p);
    } else if (phase == TASK_PHASE_EXEC) {
        // `done` also runs the popup's input through exec, so it has to be called on every EXEC.
        if (done()) w.tasks->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        klvwk.pause_b &= u16(~PAUSE_B_MENU_INPUT);
        w.current = nullptr;
    }
}

// The sub-mode a choice leaves for the match end: offline, online.
s8 sub_mode(int id) {
    // Choice 2 is offered in both menus and is the one that depends on the mode: 4 online, 2
    // offline.
    switch (id) {
    case 2: return online() ? 4 : 2;
    case 3: return 3;
    case 4: return 5;
    case 5: return 6;
    default: return 1;
    }
}

}  // namespace

// Stops at size - 1 characters to leave room for the terminator: size 4, format "+%d" and score
// 1234 give "+12". A "%%" comes out as a single '%', and a second "%d" is copied unchanged.
void FormatScore(char* out, int size, const char* format, int score) {
    if (out == nullptr || size <= 0) return;
    int n = 0;
    bool done = false;
    for (const char* p = format != nullptr ? format : ""; *p != 0 && n < size - 1; p++) {
        if (!done && p[0] == '%' && p[1] == 'd') {
            char num[16];
            std::snprintf(num, sizeof num, "%d", score);
            for (const char* q = num; *q != 0 && n < size - 1; q++) out[n++] = *q;
            p++;
            done = true;
        } else if (p[0] == '%' && p[1] == '%') {
            out[n++] = '%';
            p++;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

void Init() {
    mpWork = static_cast<WORK*>(work_alloc(sizeof(WORK), 8));
    WORK& w = W();
    w.tasks = new (work_alloc(sizeof(cTASK), 4)) cTASK;
    w.tasks->Create(TASK_CAPACITY);
    w.tasks->Clear();
    mpTask = w.tasks;
    w.main = popup_new(4);
    // The rule flag must still read the same when the start function runs, because the notices it
    // pushes use popups created only in the online branch.
    if (!online()) {
        w.main->add_item(3, 119, 1);
        w.main->add_item(2, 117, 1);
        w.main->add_item(1, 118, 1);
    } else {
        w.main->add_item(2, 117, 1);
        w.main->add_item(4, 120, 1);
        w.main->add_item(5, 121, 1);
        w.dropout = popup_new(4);
        w.dropout->add_item(0, 7426, 0);
        w.dropout->add_item(1, 2528, 1);
        w.score = popup_new(4);
        w.score->add_item(0, "", 0);
        w.score->add_item(1, 2528, 1);
        w.ranking = popup_new(4);
        w.ranking->add_item(0, 7451, 0);
        w.rankingError = popup_new(4);
        w.rankingError->add_item(0, 7486, 0);
        w.rankingError->add_item(1, 2528, 1);
    }
    GUI::g_Work.state |= GUI_ST_EXHIBITION_TASK;
}

void Task_Dropout(int phase, void*) {
    Notice(phase, W().dropout, [] { return W().dropout->exec(W().user) != 0; });
}

void Task_Score(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        // The byte offset 0x1df0 becomes parameter index 1916; a value of 3 there gives a timer of
        // 5760, which each EXEC lowers by frame_step.
        w.noticeTimer = param_at_byte(PARAM_BYTE_SCORE_TIME) * STEP_SECOND;
        char text[256];
        FormatScore(text, sizeof text, MESSGet(1, match_setting.result_points), match_setting.ranking_score);
        w.score->set_itemtext(0, text);
    }
    Notice(phase, w.score, [] {
        WORK& v = W();
        const int r = v.score->exec(v.user);
        v.noticeTimer -= klvwk.frame_step;
        return v.noticeTimer <= 0 || r != 0;
    });
}

// Polls the upload: above 0 it is still running, 0 ends the step, and below 0 ends it and brings
// up the error notice.
void Task_Ranking(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        Opening();
        HelpBar_Hide();
        Show(w.ranking);
        wifi_func_ranking(true, false);
    } else if (phase == TASK_PHASE_RESUME) {
        Show(w.ranking);
    } else if (phase == TASK_PHASE_EXEC) {
        // The result is ignored, so the player can't close this notice; only the upload's end
        // does.
        w.ranking->exec(0);
        const int r = wifi_func_ranking(false, false);
        if (r > 0) return;
        w.tasks->Pop(false);
        // Pushed after the pop, the error notice takes this step's place and plays before the
        // save.
        if (r < 0) w.tasks->Push(Task_RankingError, nullptr);
    } else if (phase == TASK_PHASE_END) {
        klvwk.pause_b &= u16(~PAUSE_B_MENU_INPUT);
        w.current = nullptr;
    }
}

void Task_RankingError(int phase, void*) {
    Notice(phase, W().rankingError, [] { return W().rankingError->exec(W().user) != 0; });
}

void Task_Save(int phase, void*) {
    if (phase == TASK_PHASE_START) SavingInfo_Start(0);
    else if (phase == TASK_PHASE_EXEC && !SavingInfo_IsExec()) W().tasks->Pop(false);
}

void Task_MainMenu(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) Opening();
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        Show(w.main);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w.main->exec(w.user) == 0) return;
        w.choice = s8(w.main->nDecideId);
        w.cursor = s8(w.main->nCursor);
        // Choices 2 to 5 leave the menu at once; choice 1 puts a question on top and keeps the
        // menu beneath it.
        if (w.choice >= 2 && w.choice <= 5) {
            match_setting.sub_mode = sub_mode(w.choice);
            w.tasks->Pop(false);
            w.tasks->Push(Task_WaitHideHelpBar, w.tasks);
        } else {
            w.tasks->Push(Task_AskBranch, nullptr);
        }
    } else if (phase == TASK_PHASE_END) {
        klvwk.pause_b &= u16(~PAUSE_B_MENU_INPUT);
        w.current = nullptr;
    }
}

void Task_AskBranch(int phase, void* work) {
    WORK& w = W();
    static cPopup* ask = nullptr;
    (void)work;
    if (phase == TASK_PHASE_START) {
        // The popup is allocated after this push and dropped by the gwork_pop in END, which is why
        // `current` and `ask` are cleared before that pop.
        gwork_push();
        ask = new (work_alloc(sizeof(cPopup), 16)) cPopup;
        ask->alloc(3, OT_MENU);
        ask->add_item(0, 122, 0);
        ask->add_item(6, 2528, 1);
        ask->add_item(7, 2529, 1);
        // Set on opening, not on confirming; after answer 7 it stays 1 until a main menu choice of
        // 2 to 5 replaces it.
        match_setting.sub_mode = 1;
        w.current = ask;
        ask->open(0, open_flags(0));
        HelpBar_Push(HELP_BRANCH);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ask->exec(w.user) == 0) return;
        if (ask->nDecideId == 6) {
            // Two pops remove this question and the main menu under it, leaving only the wait for
            // the help bar.
            w.tasks->Pop(true);
            w.tasks->Pop(true);
            w.tasks->Push(Task_WaitHideHelpBar, w.tasks);
        } else {
            // Undoes the HelpBar_Push from START before the main menu resumes.
            HelpBar_Pop();
            w.tasks->Pop(false);
        }
    } else if (phase == TASK_PHASE_END) {
        w.current = nullptr;
        ask = nullptr;
        gwork_pop();
    }
}

void Task_WaitHideHelpBar(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC) {
        // The work pointer is the stack itself, so this last step pops itself and exec then
        // reports the end.
        if (!HelpBar_IsDisp()) static_cast<cTASK*>(work)->Pop(false);
    }
}

}  // namespace EXHIBITION_MENU

void match_gui_exhibition_menu_start() {
    using namespace EXHIBITION_MENU;
    if (mpWork == nullptr) return;
    WORK& w = W();
    w.tasks->Clear();
    // Pushed first, so played last; with all conditions met the order is dropout, score, ranking,
    // save, main menu.
    w.tasks->Push(Task_MainMenu, nullptr);
    if (online()) {
        w.tasks->Push(Task_Save, nullptr);
        w.tasks->Push(Task_Ranking, nullptr);
        if (match_setting.ranking_score != 0) w.tasks->Push(Task_Score, nullptr);
        if (match_mgr.state == MM_STATE_DROPOUT) w.tasks->Push(Task_Dropout, nullptr);
    }
}

int match_gui_exhibition_menu_exec() {
    using namespace EXHIBITION_MENU;
    if (mpWork == nullptr) return 0;
    WORK& w = W();
    if (online() && wifi_func_chk_error()) {
        // This path returns without updating the stack, so no END phase would clear the pause bit.
        klvwk.pause_b &= u16(~PAUSE_B_MENU_INPUT);
        return 0;
    }
    w.tasks->Update();
    if (w.tasks->IsEmpty()) return 0;
    if (w.current != nullptr) w.current->draw();
    HelpBar_Exec();
    HelpBar_Draw();
    return 1;
}
