// The pause menu. Its task stack holds the main step with the questions and the controls guide
// pushed over it; closing runs the help bar's exit and the match's resume before the pause bits
// are cleared, so the match moves again only once the menu has gone.
#include "match/gui_pause.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_eff.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/gui.h"
#include "match/gui_parts.h"
#include "match/match.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "wifi/wifi.h"

namespace PAUSEMN {

// Runs the pause menu as a stack of step functions that share one WORK block, reached through W().
// Init must come first: match_gui_pause_start then pushes the main step, and Exec updates the
// stack and draws the guide and help bar. Steps go forward by pushing others over themselves and
// back by popping; a yes to a question empties the stack and pushes the steps that leave the
// match. An empty stack is the sign that the pause is over, upon which Exec clears the pause bits.
// The guide's animation reports its position through a callback, and the guide's text and sprites
// are placed from it.
WORK* mpWork;
cTASK* mpTask;

namespace {

constexpr int WORK_TAG = 20;
constexpr int TASK_CAPACITY = 8;
constexpr int FILE_LAYOUT = 30163;
// Indexed by slot: Init loads entry i into slot i, so the order must follow the GUIDE_ slot
// numbers. 33747, for example, is GUIDE_PAGE, slot 3.
constexpr int GUIDE_FILES[GUIDE_SLOTS] = {33744, 33745, 33746, 33747, 33748, 33749};
constexpr int SET_GUIDE = 1554;
constexpr u32 MCB_GUIDE = 0x3F003;
struct TEX_ENTRY {
    int slot, label;
};
// The slot is an index into WORK::guideTex. render_guide draws layout rows 1 to 48 with slot 1, so
// label 30415 has to stay there.
constexpr TEX_ENTRY texlist[3] = {{0, 30523}, {1, 30415}, {2, 30668}};
constexpr int guide[3][8] = {{634, 635, 636, 637, 638, 645, 639, 640},
                             {634, 641, 642, 643, 644, 645, 639, 640},
                             {634, 646, 650, 633, 633, 645, 639, 640}};
constexpr int GUIDE_TITLE[3] = {631, 632, 630};
constexpr s16 OT_MENU = 0x1017, OT_TOP = 0x1018;
constexpr int LYT_PANEL = 240, LYT_TITLE = 242;
constexpr u16 PAUSE_B_MENU = 0x400;
constexpr u16 PAUSE_A_HOME = 0x4;
constexpr u32 WIFI_PAUSE = 0x10;
constexpr u32 RULE_ONLINE = 0x400;
constexpr u32 APPF_PAUSE_SCREEN = 0xC00, APPF_PAUSE_LEAVE = 0x400;
constexpr u32 PAD_TACTICS = 0x1000, PAD_PAUSE = 0x2000, PAD_LEFT = 0x100, PAD_RIGHT = 0x200;
constexpr int COMMAND_DROPOUT = 1100;
// At 60 frames for 1920 units, one frame is 32. It serves both as the time before the pause button
// may close the menu and as the shortest stay in the guide's loading step.
constexpr s16 REOPEN_WAIT = 1920;  // step units: 60 frames
constexpr u32 CAPTURE_DIM = 0x80808080u, CAPTURE_PLAIN = 0x80404040u;

// The zero fill matters: it gives WORK fields that Init leaves alone, such as cursor, page and
// guideShown, their starting values.
void* work_alloc(u32 size, int align) {
    void* p = MEMAlloc(size, align, MEMAREA_GWORK, WORK_TAG);
    if (p == nullptr) app_err_prt("match_gui: work pool full (size=0x%x)\n", size);
    std::memset(p, 0, size);
    return p;
}

WORK& W() { return *mpWork; }

bool match_program() { return cur_maph == 3; }
// Not the same as online(): with this rule set but no network mode, the menu loses its guide,
// title and tactics requests as if online, while the pause bit, the capture and the display
// switches still follow offline().
bool online_rule() { return (match_setting.rule_flags & RULE_ONLINE) != 0; }
bool online() { return is_wifi_mode() != 0 || is_wifi_key() != 0; }
bool offline() { return !online(); }
int mode() { return match_setting.game_mode; }

// Goes from user number to pad number through user_pad. A user or pad out of range reads as no
// buttons, so callers need no check of their own. Stick directions count like buttons.
u32 pressed(int user) {
    if (user < 0 || user > 3) return 0;
    const int n = app_wk.user_pad[user];
    if (n < 0 || n >= KLV_PAD_MAX) return 0;
    return klvwk.pad[n].pressed | klvwk.pad[n].stick_pressed;
}
u32 repeated(int user) {
    if (user < 0 || user > 3) return 0;
    const int n = app_wk.user_pad[user];
    if (n < 0 || n >= KLV_PAD_MAX) return 0;
    return klvwk.pad[n].repeat | klvwk.pad[n].stick_repeat;
}

u16 popup_flags(u16 base) { return u16(base | ((GUI::g_Work.state & GUI_ST_POPUP_EXTRA) ? 0x1000 : 0)); }

cPopup* popup_new(int count) {
    cPopup* p = new (work_alloc(sizeof(cPopup), 16)) cPopup;
    p->alloc(count, OT_MENU);
    return p;
}

// The four places hold at most two text lines beside the two answers. The answer with id 1 is yes,
// which Ask tests for; askDropout is built by hand and has to keep the same ids.
cPopup* question(std::initializer_list<int> lines) {
    cPopup* p = popup_new(4);
    for (int m : lines) p->add_item(0, m, 0);
    p->add_item(1, 2528, 1);
    p->add_item(2, 2529, 1);
    return p;
}

}  // namespace

void AddItems(cPopup* m) {
    m->add_item(ITEM_RESUME, 614, 1);
    const int gm = mode();
    if (match_program()) {
        if (offline() && !online_rule()) m->add_item(ITEM_GUIDE, 615, 1);
        // Modes 2, 5 and 7 are tested before the online state, so dropping out is not offered in
        // them even online. The item id picks the action and the message is just its caption,
        // which is why ITEM_ROOM appears with several messages. The longest list, offline in mode
        // 0 or 1, has four items, as many as InitMenus allocates.
        if (gm == 2) m->add_item(ITEM_MAINMENU, 617, 1);
        else if (gm == 5 || gm == 7) m->add_item(ITEM_ROOM, 617, 1);
        else if (online() || online_rule()) m->add_item(ITEM_DROPOUT, 617, 1);
        else {
            if (gm == 0 || gm == 1) m->add_item(ITEM_ABORT, 616, 1);
            if (gm == 4) m->add_item(ITEM_ROOM, 619, 1);
            else m->add_item(ITEM_MAINMENU, 617, 1);
        }
        m->set_text_offset(0, online() || online_rule() ? -12 : -24);
    } else {
        if (gm == 0 || gm == 1) m->add_item(ITEM_ABORT, 616, 1);
        if (gm == 5) m->add_item(ITEM_ROOM, 618, 1);
        else if (gm == 4) m->add_item(ITEM_ROOM, 619, 1);
        else if (gm == 7) m->add_item(ITEM_ROOM, 617, 1);
        else m->add_item(ITEM_MAINMENU, 617, 1);
    }
}

namespace {

// Both bits are cleared whichever one the start set, so the result does not depend on the online
// state still being the same.
void close_pause_bits() {
    klvwk.pause_b &= u16(~PAUSE_B_MENU);
    app_wk.wifi_flag &= ~WIFI_PAUSE;
}

// With cb set, the slot's animation writes guideX and guideY. The page and turning slots play
// without it: they are placed from those offsets and must not overwrite them.
void guide_play(int slot, int x, int y, u32 flags, bool cb) {
    if (W().guide != nullptr) W().guide->PlaySsa(slot, OT_MENU, x, y, flags, cb ? W().callback : nullptr);
}
// A missing player counts as ended, so the guide steps pop instead of waiting forever. InitMenus
// on its own leaves the player null.
bool guide_ended(int slot) { return W().guide == nullptr || W().guide->SlotEnded(slot); }
void guide_end(int slot) {
    if (W().guide != nullptr) W().guide->EndSsa(slot);
}

// Handles go back to -1 so that none is freed twice, and clearing guideLoaded makes the next visit
// to the guide push the loading step again.
void guide_free() {
    if (!W().guideLoaded) return;
    for (int& p : W().guideTex)
        if (p >= 0) TEXFree(p), p = -1;
    W().guideLoaded = 0;
}

const STRUC_LAYOUT* lyt(int e) { return W().layout != nullptr && e >= 0 && e < LAYOUT_ROWS ? &W().layout[e] : nullptr; }

void Loop_Close();

// Offline, Loop_Close has just switched the effects back on, so the leaving steps switch them off
// again for the way out.
void leave_common() {
    app_wk.flag &= ~APPF_PAUSE_LEAVE;
    klvEffDisp(false);
}

// A yes/no question: phase 0 opens it, yes pushes `after` (run first to last), anything else
// returns to the main menu.
void Ask(int phase, cPopup* q, void (*yes)()) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        // 0x40 lacks the 0x10 that the main menu passes, so the popup's own cancel stays on here.
        q->open(1, popup_flags(0x40));
        HelpBar_Push(q->get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        const int r = q->exec(w.user);
        q->draw();
        if (r == 0) return;
        if (r > 0 && q->nDecideId == 1) {
            // the main step under the question is dropped without its end: what it took at the
            // pause (the display word among it) goes back here, or the fade out shows the pitch
            // without its players
            Loop_Close();
            // Clearing has to come before yes(), which pushes the leaving steps. The other way
            // round they would be wiped, and Exec would take the empty stack for a finished pause.
            w.tasks->Clear();
            yes();
        } else {
            w.tasks->Pop(false);
        }
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Pop();
    }
}

// Pushes steps so that they run in the order given.
void push_in_order(std::initializer_list<TASK_STEP> steps) {
    // The step pushed last runs first, so the list is walked from its end: A, B, C is pushed as C,
    // B, A. Task_WaitHideHelpBar is handed the stack as its argument, while the steps defined here
    // reach it through W().
    const TASK_STEP* s = steps.end();
    while (s != steps.begin()) {
        --s;
        W().tasks->Push(*s, (*s == EXHIBITION_MENU::Task_WaitHideHelpBar) ? static_cast<void*>(W().tasks) : nullptr);
    }
}

// Runs at the first start and again when a question or the guide returns to the menu, so the
// cursor is restored and the wait for the pause button begins anew each time.
void Loop_Open() {
    WORK& w = W();
    w.menu->open(w.cursor, popup_flags(0x50));
    w.timer = REOPEN_WAIT;
    if (offline()) {
        GUI::g_Work.captureSprite.col = CAPTURE_DIM;
        klvEffDisp(false);
        w.savedWord = klvwk.disp_ctrl;
        klvwk.disp_ctrl = 0;
        app_wk.flag |= APPF_PAUSE_SCREEN;
    }
    klvwk.flag &= ~u32(KLV_FLAG_30FPS);
}

// Called from the main step's end and from Ask on a yes, where that end does not run. Guide
// textures therefore last while the player moves between menu and guide, and go when the menu
// closes.
void Loop_Close() {
    WORK& w = W();
    guide_free();
    if (offline()) {
        app_wk.flag &= ~APPF_PAUSE_SCREEN;
        klvEffDisp(true);
        klvwk.disp_ctrl = w.savedWord;
        GUI::g_Work.captureSprite.col = CAPTURE_PLAIN;
        klvwk.flag |= KLV_FLAG_30FPS;
    }
}

void Loop_Resume() {
    WORK& w = W();
    // The main step is popped before the pushes; popped afterwards, it would take one of the new
    // steps off the stack instead.
    w.tasks->Pop(true);
    push_in_order({EXHIBITION_MENU::Task_WaitHideHelpBar, pause_Destruct});
}

// Tactics requests and the same user's pause press, while the menu is open and undecided.
void Loop_Buttons() {
    WORK& w = W();
    if (offline() && !online_rule()) {
        const GUI_WORK& g = GUI::g_Work;
        for (int side = 0; side < 2; side++) {
            if (g.humanCount[side] == 0) continue;
            for (int k = 0; k < g.listCount[side]; k++) {
                const int u = g.listUser[side][k];
                if (!(pressed(u) & PAD_TACTICS)) continue;
                // A second press takes the request back. The break below limits a side to one
                // toggle per call: if two of its users pressed together, two toggles would cancel
                // out.
                match_mgr.tactics_req[side] ^= 1;
                SNDSeSysOK(-1);
                break;
            }
        }
    }
    // The menu opens without the popup's own cancel (flag 0x10): its cancel resumes here.
    if ((w.timer <= 0 && (pressed(w.user) & PAD_PAUSE)) || IsButtonPushed_Cancel(w.user)) {
        SNDSeSysCANCEL(-1);
        Loop_Resume();
    }
}

void Loop_DrawTitle() {
    WORK& w = W();
    if (!match_program() || online() || online_rule()) return;
    // The title fades with the menu. Clamping to 0..128 keeps the value inside the colour's top
    // byte: 200 becomes 128, or 0x80000000 after the shift.
    const u32 a = u32(w.menu->fAlpha < 0 ? 0 : w.menu->fAlpha > 128 ? 128 : w.menu->fAlpha);
    for (PRIM_SPR& p : w.panel) {
        p.col = (p.col & 0x00FFFFFFu) | (a << 24);
        klvSetSprt(&p);
    }
    const STRUC_LAYOUT* l = GUI::g_Work.layout;
    if (l == nullptr) return;
    ZENSetCAlpha(u8(a));
    // the title's place has no width: the text starts there, right of the plate's icon
    disp_zen_ot(MESSGet(1, 627), GUI::PartTextX(l[LYT_TITLE].x), l[LYT_TITLE].y + w.shift, 85, OT_TOP);
    ZENResCAlpha();
}

void yes_mainmenu() {
    push_in_order({EXHIBITION_MENU::Task_WaitHideHelpBar, pause_Destruct, pause_Abort, pause_GotoMainMenu});
}
void yes_room() { push_in_order({EXHIBITION_MENU::Task_WaitHideHelpBar, pause_Destruct, pause_Abort, pause_GotoRoom}); }
void yes_abort() { push_in_order({EXHIBITION_MENU::Task_WaitHideHelpBar, pause_Destruct, pause_ExecAbort}); }
// No leaving step follows: once pause_Destruct pops, the stack is empty and Exec ends the pause,
// with the command and the dropout mark already set.
void yes_dropout() {
    push_in_order({pause_Destruct});
    send_commandR(COMMAND_DROPOUT, 0, nullptr, 0);
    set_dropout(true);
}

void text_line(const char* prefix, const char* body, const STRUC_LAYOUT* e, int scale) {
    if (e == nullptr) return;
    char text[512];
    std::snprintf(text, sizeof text, "%s%s", prefix, body);
    disp_zen_ot(text, GUI::PartTextX(e->x + W().guideX), e->y + W().guideY, scale, OT_TOP);
}

}  // namespace

CSetCallback::~CSetCallback() {}

// Positions arrive in sixteenths of a pixel and are kept in whole pixels: 13632 becomes 852, one
// screen width.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) {
    if (mpWork == nullptr) return 1;
    mpWork->guideX = s32(x / 16);
    mpWork->guideY = s32(y / 16);
    return 1;
}

void Init() {
    mpWork = static_cast<WORK*>(work_alloc(sizeof(WORK), 8));
    WORK& w = W();
    w.guide = new (work_alloc(sizeof(CSprAnim), 16)) CSprAnim;
    w.guide->SSA_alloc(GUIDE_SLOTS);
    for (int i = 0; i < GUIDE_SLOTS; i++) SSALoadSub(w.guide, i, GUIDE_FILES[i]);
    w.callback = new (work_alloc(sizeof(CSetCallback), 4)) CSetCallback;
    w.layout = GUI::LoadLayout(FILE_LAYOUT, LAYOUT_ROWS);
    InitMenus();
}

void InitMenus() {
    WORK& w = W();
    w.tasks = new (work_alloc(sizeof(cTASK), 4)) cTASK;
    w.tasks->Create(TASK_CAPACITY);
    mpTask = w.tasks;
    w.menu = popup_new(4);
    // The choices, and the wording of askRoom below, are fixed here, so the game mode, the rule
    // flags and the online state must be set before this runs.
    AddItems(w.menu);
    w.askMainMenu = question({620, 621});
    if (mode() == 5) w.askRoom = question({3649});
    else if (mode() == 7) w.askRoom = question({622, 626});
    else w.askRoom = question({622, 625});
    w.askAbort = question({622, 624});
    w.askDropout = popup_new(3);
    w.askDropout->add_item(0, 7425, 0);
    w.askDropout->add_item(1, 2528, 1);
    w.askDropout->add_item(2, 2529, 1);
    const int n = w.menu->get_selectnum();
    // Panel and title move up 26 pixels for each selectable item short of four: three items give
    // -26, two give -52.
    w.shift = s16(n >= 4 ? 0 : -26 * (4 - n));
    for (int i = 0; i < 2; i++) {
        PRIM_SPR& p = w.panel[i];
        p.tex = s16(i == 0 ? 12 : 10);
        p.layer = OT_TOP;
        if (GUI::g_Work.layout != nullptr) make_sprt_layout(&GUI::g_Work.layout[LYT_PANEL + i], &p, 38, -2000, -2000, 1.0f);
        p.pos[0][1] = s16(p.pos[0][1] + w.shift);
    }
    // Zero would pass for a texture handle, since guide_free frees anything from 0 up, so the
    // zeroed fields need -1 for none.
    for (int& p : w.guideTex) p = -1;
    GUI::g_Work.state |= GUI_ST_PAUSE_WORK;
}

void Exec() {
    if (mpWork == nullptr || (klvwk.pause_a & PAUSE_A_HOME)) return;
    WORK& w = W();
    bool close = w.tasks->IsEmpty();
    if (!close) {
        // Online the match runs on under the menu, so stoppage time, full time, the interval or a
        // network error can arrive while it is open. The steps are then dropped at once, without
        // waiting for the help bar to leave.
        if ((online() || online_rule()) &&
            (MM_chkLossTime() || match_mgr.state == MM_STATE_FULLTIME || match_mgr.state == MM_STATE_INTERVAL ||
             wifi_func_chk_error())) {
            HelpBar_Stop();
            w.tasks->Clear();
            close = true;
        } else {
            w.tasks->Update();
            if (w.guideShown && w.guide != nullptr) {
                // The player goes first so that its callback has stored this frame's offset before
                // render_guide places text and sprites by it.
                w.guide->Exec(GUI_FRAME_STEP, 0);
                w.guide->Draw();
                render_guide();
            }
            HelpBar_Exec();
            HelpBar_Draw();
            close = w.tasks->IsEmpty();
        }
    }
    if (close) close_pause_bits();
    if (offline() && !online_rule()) {
        PRIM_SPR& cap = GUI::g_Work.captureSprite;
        // The capture's colour doubles as the sign that the menu is up. Loop_Open sets CAPTURE_DIM
        // and Loop_Close takes it back, so the dark mask ends with the menu, while the picture
        // stays as long as captured is set.
        if (cap.col == CAPTURE_DIM) disp_bmask(OT_MENU, 0x40000000, 0, 0, 852, 480);
        if (GUI::g_Work.captured) klvSetSprt(&cap);
    }
}

void pause_Loop(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(751);
        HelpBar_SetOT(OT_TOP);
    }
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        Loop_Open();
    } else if (phase == TASK_PHASE_EXEC) {
        const int r = w.menu->exec(w.user);
        if (r != 0) {
            // A negative result becomes -1 and lands in the default case with ITEM_RESUME, so both
            // resume the match.
            const int id = r > 0 ? w.menu->nDecideId : -1;
            switch (id) {
            case ITEM_MAINMENU: w.tasks->Push(pause_AskMainMenu, nullptr); break;
            case ITEM_ROOM: w.tasks->Push(pause_AskRoom, nullptr); break;
            case ITEM_ABORT: w.tasks->Push(pause_AskAbort, nullptr); break;
            case ITEM_DROPOUT: w.tasks->Push(pause_AskDropout, nullptr); break;
            case ITEM_GUIDE:
                // Pushed in reverse of running order: load the textures if needed, slide in, show
                // the pages, slide out, then return to this step.
                w.tasks->Push(pause_GuideOut, nullptr);
                w.tasks->Push(pause_GuideLoop, nullptr);
                w.tasks->Push(pause_GuideIn, nullptr);
                if (!w.guideLoaded) w.tasks->Push(pause_GuideTexLoad, nullptr);
                break;
            default: Loop_Resume(); break;
            }
            w.cursor = s8(w.menu->nCursor);
        } else if (w.menu->sPhase < 20) {
            Loop_Buttons();
        }
        w.menu->draw();
        if (offline() && !online_rule()) Loop_DrawTitle();
        if (w.timer > 0) w.timer = s16(w.timer - klvwk.frame_step);
    } else if (phase == TASK_PHASE_END) {
        Loop_Close();
    }
}

// The match's resume is called at the start and the pop waits for the next phase, so the pause
// bits are still set when MatchPauseEnd runs. Outside the match program the step just passes
// through.
void pause_Destruct(int phase, void*) {
    if (phase == TASK_PHASE_START && match_program()) MatchPauseEnd();
    else if (phase == TASK_PHASE_EXEC) W().tasks->Pop(false);
}

void pause_Abort(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) W().tasks->Pop(false);
}

void pause_AskMainMenu(int phase, void*) { Ask(phase, W().askMainMenu, yes_mainmenu); }
void pause_AskRoom(int phase, void*) { Ask(phase, W().askRoom, yes_room); }
void pause_AskAbort(int phase, void*) { Ask(phase, W().askAbort, yes_abort); }
void pause_AskDropout(int phase, void*) { Ask(phase, W().askDropout, yes_dropout); }

// This step never pops, nor do pause_GotoRoom and pause_ExecAbort. The stack stays filled, so Exec
// does not clear the pause bits and the match does not move again while the requested change is
// under way.
void pause_GotoMainMenu(int phase, void*) {
    if (phase != TASK_PHASE_START) return;
    leave_common();
    MCHGSet(2, 7, 15);
}

void pause_GotoRoom(int phase, void*) {
    if (phase != TASK_PHASE_START) return;
    leave_common();
    MatchSetting_RestoreWazaSetting(0);
    if (mode() == 7) {
        MCHGSet(492, 1, 15);
        return;
    }
    // The start map type is set before getMapLabel is called, so the label is asked for with it in
    // place.
    if (mode() == 4) ClubroomEventManager::setStartMapType(1);
    MCHGSet(4, ClubroomEventManager::getMapLabel(), 15);
    if (mode() == 5) {
        if (NSClubroomMenu::RallyCanInterrupt(1)) NSClubroomMenu::RallyInterruptOn(1);
        else NSClubroomMenu::RallyInterruptOff();
    }
}

void pause_ExecAbort(int phase, void*) {
    if (phase != TASK_PHASE_START) return;
    leave_common();
    MCHGSet(2, 1, 15);
}

void pause_GuideTexLoad(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(int(MCB_GUIDE));
        for (const TEX_ENTRY& t : texlist) w.guideTex[t.slot] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(t.label, -1);
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        w.timer = REOPEN_WAIT;
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC) {
        if (w.timer > 0) w.timer = s16(w.timer - klvwk.frame_step);
        // Both conditions must hold: textures that arrive early still wait out the 60 frames, and
        // a slow load is waited for beyond them.
        if (w.timer <= 0 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) w.tasks->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        if (w.guide != nullptr) SSASetTPage(w.guide, SET_GUIDE);
        w.guideLoaded = 1;
    }
}

void pause_GuideIn(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.guideShown = 1;
        guide_end(GUIDE_PAGE);
        guide_play(GUIDE_IN, 0, 0, SSA_WIDE | SSA_KEEP, true);
        // Starts the text and sprites one screen width to the right, out of view, until the
        // callback reports the animation's first position.
        w.guideX = 852;
        if (HelpBar_IsDisp()) HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC) {
        if (guide_ended(GUIDE_IN)) w.tasks->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The resting animation takes over with the callback too, so the offset keeps being
        // reported while the pages are read.
        guide_end(GUIDE_IN);
        guide_play(GUIDE_REST, 0, 0, SSA_WIDE | SSA_KEEP, true);
    }
}

void pause_GuideLoop(int phase, void*) {
    WORK& w = W();
    const STRUC_LAYOUT* at = lyt(49);
    const int px = (at != nullptr ? int(at->x) : 0) + w.guideX, py = (at != nullptr ? int(at->y) : 0) + w.guideY;
    if (phase == TASK_PHASE_START) {
        guide_play(GUIDE_PAGE, px, py, SSA_WIDE | SSA_KEEP, false);
    } else if (phase == TASK_PHASE_EXEC) {
        if (IsButtonPushed_Cancel(w.user)) {
            SNDSeSysCANCEL(-1);
            w.tasks->Pop(false);
            return;
        }
        const u32 rep = repeated(w.user), trg = pressed(w.user);
        int turn = 0;
        // A held direction repeats but stops at the first or last page; going round takes a fresh
        // press. On page 2, holding right does nothing, while a new press gives page 0. Left wins
        // if both are down.
        if ((rep | trg) & PAD_LEFT) {
            if (w.page > 0) w.page--, turn = GUIDE_LEFT;
            else if (trg & PAD_LEFT) w.page = 2, turn = GUIDE_LEFT;
        } else if ((rep | trg) & PAD_RIGHT) {
            if (w.page < 2) w.page++, turn = GUIDE_RIGHT;
            else if (trg & PAD_RIGHT) w.page = 0, turn = GUIDE_RIGHT;
        }
        // The turn value is the animation's slot number, carried in the pointer argument. Zero
        // means no turn, which works because both turning slots are above it.
        if (turn != 0) w.tasks->Push(pause_GuidePage, reinterpret_cast<void*>(intptr_t(turn)));
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Show();
    }
}

// Hides the still page while the turning animation plays in its place, then shows it again. The
// page number has already changed, so the text switches as the turn begins.
void pause_GuidePage(int phase, void* work) {
    WORK& w = W();
    const int slot = int(reinterpret_cast<intptr_t>(work));
    const STRUC_LAYOUT* at = lyt(49);
    const int px = (at != nullptr ? int(at->x) : 0) + w.guideX, py = (at != nullptr ? int(at->y) : 0) + w.guideY;
    if (phase == TASK_PHASE_START) {
        if (w.guide != nullptr) w.guide->ShowSsa(GUIDE_PAGE, false);
        guide_play(slot, px, py, SSA_WIDE, false);
        SNDSeSysCLICK(-1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (guide_ended(slot)) w.tasks->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        guide_end(slot);
        if (w.guide != nullptr) w.guide->ShowSsa(GUIDE_PAGE, true);
    }
}

void pause_GuideOut(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        guide_end(GUIDE_PAGE);
        guide_end(GUIDE_REST);
        guide_play(GUIDE_OUT, 0, 0, SSA_WIDE | SSA_KEEP, true);
    } else if (phase == TASK_PHASE_EXEC) {
        if (guide_ended(GUIDE_OUT)) w.tasks->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // Exec stops drawing the guide from here on. The page number is kept, so the guide reopens
        // where it was left.
        w.guideShown = 0;
        guide_end(GUIDE_OUT);
    }
}

void render_guide() {
    WORK& w = W();
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s%s", MESSGet(0, 32), MESSGet(0, 26));
    text_line(prefix, MESSGet(1, 629), lyt(50), 80);
    char counter[32];
    // The page counts from 0 and is shown from 1, but the total of three is part of the string.
    // Another page count would also need new rows in the message tables and new limits in
    // pause_GuideLoop.
    std::snprintf(counter, sizeof counter, "#j#=%d\x81\x5e\x82\x52", w.page + 1);  // "#j#=%d／３"
    text_line(prefix, counter, lyt(51), 80);
    // A page outside 0..2 falls back to the first, which keeps the table lookups below in range.
    const int page = w.page < 0 || w.page > 2 ? 0 : w.page;
    text_line(prefix, MESSGet(1, GUIDE_TITLE[page]), lyt(52), 80);
    char prefix2[64];
    std::snprintf(prefix2, sizeof prefix2, "%s%s", MESSGet(0, 20), MESSGet(0, 26));
    for (int k = 0; k < 8; k++) text_line(prefix2, MESSGet(1, guide[page][k]), lyt(53 + k), 75);
    // Rows 61 to 93 end the 94-row layout; row 49 places the page and 50 to 60 the text. The
    // sprites go out in two batches, one per texture, each closed by klvSetSprtMend.
    for (int e = 61; e <= 93; e++) {
        const STRUC_LAYOUT* l = lyt(e);
        PRIM_SPR s{};
        s.tex = 10;
        s.layer = OT_TOP;
        make_sprt_layout(l, &s, 38, l->x + w.guideX, l->y + w.guideY, 1.0f);
        klvSetSprtM(&s);
    }
    klvSetSprtMend();
    for (int e = 1; e <= 48; e++) {
        const STRUC_LAYOUT* l = lyt(e);
        PRIM_SPR s{};
        s.tex = s16(w.guideTex[1]);
        s.layer = OT_TOP;
        make_sprt_layout(l, &s, 34, l->x + w.guideX, l->y + w.guideY, 1.0f);
        klvSetSprtM(&s);
    }
    klvSetSprtMend();
}

}  // namespace PAUSEMN

void match_gui_pause_start(int user) {
    using namespace PAUSEMN;
    if (mpWork == nullptr) return;
    WORK& w = W();
    if (match_program()) TELOP::StopPhase();
    if (online()) app_wk.wifi_flag |= WIFI_PAUSE;
    else klvwk.pause_b |= PAUSE_B_MENU;
    w.user = user;
    w.tasks->Clear();
    w.tasks->Push(pause_Loop, nullptr);
    // Pushed over the main step so that it runs first: the picture of the match is taken before
    // the menu opens on top of it.
    if (offline()) w.tasks->Push(Task_Capture, w.tasks);
    w.guideLoaded = 0;
    HelpBar_SetUser(user);
}

// Takes back the pause bits alone and leaves the steps on the stack. It does nothing during the
// home pause or when no menu is open.
void match_gui_pause_close() {
    using namespace PAUSEMN;
    if (klvwk.pause_a & PAUSE_A_HOME) return;
    if (mpWork == nullptr || mpWork->tasks->IsEmpty()) return;
    close_pause_bits();
}
