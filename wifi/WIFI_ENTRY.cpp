// The match entry: a panel per controller slot shows the controller and lets its player enter and
// join; once the first player has joined and nobody is half-way the start question sets the sides.
// While an opponent waits the settings deadline runs: then every entered player joins by itself.
#include "wifi/WIFI_ENTRY.h"

#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"
#include "wifi/MenuWiFi.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"

namespace WIFI_ENTRY {

// Set by Init and cleared by Term. Exec, Draw, Term and the animation callbacks return early while
// it is null, but the task steps use it unchecked, so they may run only between Init and Term.
WORK* mpMenu_Entry_Work;

namespace {

constexpr int kSet = 1959;
constexpr int kOutFile = 34150;
// The panel files by panel slot.
constexpr int kPanelFiles[PS_NUM] = {34156, 34157, 34158, 34159, 34155, 34151, 34152, 34153, 34154};
constexpr int kLayer = 3892;
constexpr int kPopupLayer = 3910;
constexpr int kTitleSlot = 38;
constexpr int kPanelTexSlot = 15;  // + panel
constexpr int kHelp = 750, kHelpLocked = 749;
constexpr int kAskMessage = 7392;
constexpr s32 kAskWait = 960;     // before the question, step units
constexpr s32 kAskLimit = 28800;  // the question's patience while an opponent waits
constexpr int kPanelStartX = 852;
constexpr u32 kWide = SSA_WIDE, kLoop = SSA_WIDE | SSA_LOOP, kHold = SSA_WIDE | SSA_KEEP;

WORK* E() { return mpMenu_Entry_Work; }
MenuWiFi_WORK* W() { return gpMenuWiFi_Work; }
cTASK* T(void* work) { return static_cast<cTASK*>(work); }

bool deadline() { return MenuWiFi_IsMatchingTimeout() != 0; }
bool controller(int slot) { return app_wk.user_contype[slot] >= 0; }
// The player's assigned pad; an index outside 0 to KLV_PAD_WII_MAX - 1 falls back to the pad with
// the slot's own number, so slot 2 with user_pad -1 reads pad 2.
const KLV_PAD& pad_of(int slot) {
    const int p = app_wk.user_pad[slot];
    return klvwk.pad[p >= 0 && p < KLV_PAD_WII_MAX ? p : slot];
}
// A step that acts on its first frame and pops on its next.
bool second_frame(cTASK* t) { return t->top < t->capacity && t->entries[t->top].runs > 1; }

// Both plates are already playing from Task_In on, so changing state only switches which one is
// visible.
void show_plate(PANEL& p, int plate) {
    p.plate = u8(plate);
    p.spr.ShowSsa(PS_PLATE_EMPTY, plate == PS_PLATE_EMPTY);
    p.spr.ShowSsa(PS_PLATE, plate == PS_PLATE);
}

// Relies on the icon slots being numbered without gaps from PS_ICON_NONE to PS_ICON_PRESS.
void end_icons(PANEL& p) {
    for (int s = PS_ICON_NONE; s <= PS_ICON_PRESS; s++) p.spr.EndSsa(s);
}

// Back to entered, waiting for the join press.
void to_entered(PANEL& p) {
    p.state = ST_ENTERED;
    // A shown kind that matches no controller kind makes the USER callback choose the icon again,
    // even though the controller itself has not changed.
    p.shown_kind = KIND_REDRAW;
    p.spr.EndSsa(PS_JOINING);
    p.spr.EndSsa(PS_JOINED);
    show_plate(p, PS_PLATE);
}

void follow(PANEL& p, int from, int to) {
    for (int s = from; s <= to; s++) p.spr.SSA_SetOffset(s, p.x, p.y);
}

// States 1 and 2 follow the controller; a finished joining animation becomes the joined loop.
void refresh(PANEL& p, int slot) {
    // The joining animation is played without a loop, so its end is the signal. This is the only
    // place a panel becomes ST_JOINED; Task_Main calls it after every update, so the change also
    // happens while another step is on top of Task_Loop.
    if (p.state == ST_JOINING && p.spr.SlotEnded(PS_JOINING)) {
        p.state = ST_JOINED;
        p.spr.EndSsa(PS_JOINING);
        p.spr.PlaySsa(PS_JOINED, kLayer, p.x, p.y, kLoop, nullptr);
    }
    // Panels that are entered or further along are left alone here; losing their controller is
    // handled by accept and Task_Loop.
    if (p.state == ST_NO_CONTROLLER || p.state == ST_PRESENT) {
        const bool on = controller(slot);
        p.state = on ? ST_PRESENT : ST_NO_CONTROLLER;
        show_plate(p, on ? PS_PLATE : PS_PLATE_EMPTY);
    }
}

}  // namespace

// ---- Callbacks ----

namespace SSA {
namespace MAIN {
CSetCallback::~CSetCallback() {}

// The main animation carries the panels: a part whose first user value is a panel index hands its
// position to that panel, and the steps then offset the panel's own animations by it. Coordinates
// arrive in sixteenths, so x = 1600 stores 100.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    if (E() == nullptr || ud == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key < 0 || key >= PANEL_NUM) return 0;
    E()->panel[key].x = s32(x / 16);
    E()->panel[key].y = s32(y / 16);
    return 1;
}
}  // namespace MAIN

namespace USER {
CSetCallback::~CSetCallback() {}

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    if (E() == nullptr || ud == nullptr || panel < 0 || panel >= PANEL_NUM) return 0;
    PANEL& p = E()->panel[panel];
    const int key = ud->lRect[0];
    if (key == 10) return p.state == ST_ENTERED ? 0 : 1;
    if (key != 0) return 0;
    const s32 kind = app_wk.user_contype[panel];
    // An icon is started only when the kind differs from the one last shown; otherwise the running
    // icon is just moved. An entered panel shows PS_ICON_PRESS whatever the controller, which is
    // why state changes reset shown_kind to KIND_REDRAW.
    if (kind != p.shown_kind) {
        p.shown_kind = s8(kind);
        end_icons(p);
        int icon = PS_ICON_NONE;
        if (p.state == ST_ENTERED) icon = PS_ICON_PRESS;
        else if (kind == 2) icon = PS_ICON_CLASSIC;
        else if (kind == 1) icon = PS_ICON_NUNCHUK;
        else if (kind == 0) icon = PS_ICON_REMOTE;
        p.spr.PlaySsa(icon, kLayer, 0, 0, kLoop, nullptr);
    }
    // All icon slots are moved, so an icon started just above at 0, 0 gets its real place in the
    // same call.
    for (int s = PS_ICON_NONE; s <= PS_ICON_PRESS; s++) p.spr.SSA_SetOffset(s, s32(x / 16), s32(y / 16));
    return 1;
}
}  // namespace USER
}  // namespace SSA

// ---- Life cycle ----

void Init() {
    // The object is built in storage from gwork_alloc, so Term has to call the destructor itself
    // instead of using delete.
    WORK* e = new (gwork_alloc(sizeof(WORK), 16)) WORK();
    mpMenu_Entry_Work = e;
    e->task.Create(8);
    e->spr.SSA_alloc(2);
    SSALoadSet2(&e->spr, 0, kSet);
    SSALoadSub(&e->spr, 1, kOutFile);
    e->popup.alloc(4, kPopupLayer);
    e->popup.add_item(0, MESSGet(1, kAskMessage), 0);
    e->popup.add_item(1, 2528, POPUP_CHOICE);
    e->popup.add_item(2, 2529, POPUP_CHOICE);
    // the nine files once, parsed into every panel's player
    u8* data[PS_NUM];
    int size[PS_NUM];
    for (int s = 0; s < PS_NUM; s++) data[s] = SSALoadSub(kPanelFiles[s], &size[s]);
    for (int n = 0; n < PANEL_NUM; n++) {
        PANEL& p = e->panel[n];
        // Tells the panel's USER callback which panel it serves; that callback ignores an index
        // out of range.
        p.cb.panel = n;
        p.spr.SSA_alloc(PS_NUM);
        for (int s = 0; s < PS_NUM; s++) p.spr.SSA_load_data(s, data[s], size[s]);
        p.spr.SSA_set_DirectUseTextureMax(1);
        // Each panel draws its own texture page, panel 2 taking tex[17]. The pages are read here,
        // so the menu work must already hold them when Init runs.
        p.spr.SSA_set_DirectUseTextureIdx(0, W()->tex[kPanelTexSlot + n].page);
        p.x = kPanelStartX;
        p.state = ST_PRESENT;
        p.shown_kind = KIND_REDRAW;
    }
}

void Exec() {
    WORK* e = E();
    if (e == nullptr) return;
    e->spr.Exec(32, 0);
    for (PANEL& p : e->panel) p.spr.Exec(32, 0);
}

void Draw() {
    WORK* e = E();
    if (e == nullptr) return;
    for (PANEL& p : e->panel) p.spr.Draw();
    e->spr.Draw();
}

void Term() {
    if (E() == nullptr) return;
    // The task stack's entries are freed first, while the work that points to them still exists;
    // the pointer is cleared last so that later Exec and Draw calls do nothing.
    MEMFree(E()->task.entries);
    E()->~WORK();
    mpMenu_Entry_Work = nullptr;
}

// ---- Steps ----

void Task_Main(int phase, void* work) {
    WORK* e = E();
    if (phase == TASK_PHASE_START) {
        W()->flag &= ~(MWF_NEXT | MWF_BACK);
        W()->screen = MWS_ENTRY;
        // The stack runs its top first, so the steps are pushed in reverse: Task_In, then
        // Task_Loop, then Task_Out.
        e->task.Push(Task_Out, &e->task);
        e->task.Push(Task_Loop, &e->task);
        e->task.Push(Task_In, &e->task);
        for (PANEL& p : e->panel) {
            p.x = kPanelStartX;
            p.state = ST_PRESENT;
            p.shown_kind = KIND_REDRAW;
        }
    } else if (phase == TASK_PHASE_EXEC) {
        // The steps run before refresh, so a state set by accept gets its plate in the same frame.
        // The screen ends when the inner stack is empty, leaving MWF_NEXT or MWF_BACK to tell how
        // it was left.
        e->task.Update();
        for (int n = 0; n < PANEL_NUM; n++) refresh(e->panel[n], n);
        if (e->task.IsEmpty()) T(work)->Pop(false);
    }
}

void Task_In(int phase, void* work) {
    WORK* e = E();
    switch (phase) {
    case TASK_PHASE_START:
        MenuWiFi_PauseErrorConfirm(1);
        TitleBar_Start(W()->tex[kTitleSlot].page, 0, 0);
        e->spr.PlaySsa(0, kLayer, 0, 0, kHold, &e->cb);
        for (PANEL& p : e->panel) {
            // Everything left from an earlier showing is stopped, then both plates start hidden;
            // refresh or show_plate later reveals the right one.
            for (int s = 0; s < PS_NUM; s++) p.spr.EndSsa(s);
            for (int s : {PS_PLATE_EMPTY, PS_PLATE}) {
                p.spr.PlaySsa(s, kLayer, p.x, p.y, kLoop, &p.cb);
                p.spr.ShowSsa(s, false);
            }
        }
        break;
    case TASK_PHASE_EXEC:
        // The plates follow the positions the main animation writes while it slides in.
        for (PANEL& p : e->panel) p.spr.SSA_SetOffset(PS_PLATE_EMPTY, p.x, p.y), p.spr.SSA_SetOffset(PS_PLATE, p.x, p.y);
        if (e->spr.SlotEnded(0)) T(work)->Pop(false);
        break;
    case TASK_PHASE_END:
        // the first player has entered
        e->panel[0].state = ST_ENTERED;
        // Needed because refresh skips entered panels and may have left the empty plate showing
        // before the state changed.
        show_plate(e->panel[0], PS_PLATE);
        MenuWiFi_PauseErrorConfirm(0);
        break;
    default: break;
    }
}

// Moves one panel by at most one state per call. OK takes present to entered, OK or up takes
// entered to joining, and refresh makes that joined. Cancel leads from joined to entered and from
// there to present, except that the first panel never drops below entered. Presses during joining
// are ignored, and a controller lost then is noticed only once the animation has ended.
void accept(int n) {
    PANEL& p = E()->panel[n];
    if (p.state == ST_JOINING) return;
    const bool late = deadline();
    if (!controller(n)) {
        if (n > 0) {
            p.spr.EndSsa(PS_JOINED);
            p.shown_kind = KIND_REDRAW;
            p.state = ST_NO_CONTROLLER;
            return;
        }
        // The first panel keeps its state without a controller; past the deadline it goes on
        // below, so it can still join by itself.
        if (!late) return;
    }
    // at the deadline this panel's presses count as absent
    const bool ok = !late && IsButtonPushed_OK(n);
    const bool cancel = !late && IsButtonPushed_Cancel(n);
    const bool up = !late && (pad_of(n).pressed & PAD_UP);
    if (p.state == ST_JOINED && cancel) {
        to_entered(p);
        SNDSeSysCANCEL(-1);
    } else if (p.state == ST_ENTERED && (up || ok || late)) {
        // Past the deadline ok and up are false, and late alone brings an entered panel here. A
        // panel that is only present stays out.
        p.state = ST_JOINING;
        p.spr.PlaySsa(PS_JOINING, kLayer, p.x, p.y, kWide, nullptr);
        p.spr.ShowSsa(PS_PLATE_EMPTY, false);
        p.spr.ShowSsa(PS_PLATE, false);
        end_icons(p);
        p.shown_kind = KIND_REDRAW;
        SNDSeSysOK(-1);
    } else if (p.state == ST_ENTERED && cancel && n > 0) {
        p.state = ST_PRESENT;
        p.shown_kind = KIND_REDRAW;
        SNDSeSysCANCEL(-1);
    } else if (p.state == ST_PRESENT && ok) {
        p.state = ST_ENTERED;
        p.shown_kind = KIND_REDRAW;
        SNDSeSysOK(-1);
    }
}

void Task_Loop(int phase, void* work) {
    WORK* e = E();
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Stays set for as long as this step is on the stack, including while the question or the
        // disconnect steps run above it.
        w->flag |= MWF_TIME_WANTED;
        w->flag &= ~(MWF_NEXT | MWF_BACK);
        MenuWiFi_SetMatchingTime();
    } else if (phase == TASK_PHASE_END) {
        w->flag &= ~MWF_TIME_WANTED;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Task_AskStart set this flag when the start was accepted; popping uncovers Task_Out.
    if (w->flag & MWF_NEXT) {
        T(work)->Pop(false);
        return;
    }
    const int help = (w->flag & MWF_CONNECTED) ? kHelpLocked : kHelp;
    if (!HelpBar_IsDisp()) {
        HelpBar_Start(help);
        return;
    }
    if (HelpBar_GetTextID() != help) HelpBar_SetTextID(help);
    // Panel 0 is entered when the loop begins and never falls back to present, so settled also
    // means the first player has joined. Joined, present, no controller counts as settled; joined,
    // entered does not.
    bool settled = true;
    for (const PANEL& p : e->panel)
        if (p.state == ST_ENTERED || p.state == ST_JOINING) settled = false;
    if (settled) {
        app_wk.wait_time = kAskWait;
        // Pushed in reverse: error confirmation is paused, the wait of 960 runs, the question is
        // asked, and then the pause is lifted.
        e->task.Push(MenuWiFi_Task_PauseCancelErrorConfirm, &e->task);
        e->task.Push(Task_AskStart, &e->task);
        e->task.Push(Task_WaitTime, &e->task);
        e->task.Push(MenuWiFi_Task_PauseErrorConfirm, &e->task);
    } else if (!controller(0) && !deadline()) {
        e->task.Push(Task_AnnDisconnectAfter, &e->task);
        e->task.Push(Task_1PDisconnect, &e->task);
        e->task.Push(Task_AnnDisconnectBefore, &e->task);
    } else {
        for (int n = 0; n < PANEL_NUM; n++) accept(n);
        if (!(w->flag & MWF_CONNECTED) && IsButtonPushed_Cancel(0)) {
            w->flag |= MWF_BACK;
            SNDSeSysCANCEL(-1);
            T(work)->Pop(false);
        }
    }
}

void Task_AskStart(int phase, void* work) {
    WORK* e = E();
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->popup_cur = &e->popup;
        w->flag |= MWF_POPUP | MWF_TIME_IN_PAUSE;
        // Past the deadline no popup is opened, and the first executed frame answers yes.
        if (!deadline()) e->popup.open(0, 0);
        e->ask_timer = kAskLimit;
        HelpBar_SetTextID(e->popup.get_selectnum_to_helpid());
        return;
    }
    if (phase == TASK_PHASE_END) {
        w->popup_cur = nullptr;
        w->flag &= ~(MWF_POPUP | MWF_TIME_IN_PAUSE);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    int answer = 0;
    if (deadline()) {
        answer = 1;
    } else {
        const int r = e->popup.exec(0);
        if (w->flag & MWF_CONNECTED) {
            // The patience runs down only while connected. A decision made in the frame it expires
            // still counts, because it overwrites the -1 below.
            e->ask_timer -= klvwk.frame_step;
            if (e->ask_timer < 1) answer = -1;
        }
        if (r != 0) answer = e->popup.nDecideId;
    }
    if (answer == 0) return;
    T(work)->Pop(false);
    if (answer == 1) {
        // Joined panels get side 0 and all others side 2, so joined, present, joined gives 0, 2,
        // 0.
        for (int n = 0; n < PANEL_NUM; n++) MatchSetting_SetSide(n, e->panel[n].state == ST_JOINED ? 0 : 2);
        w->flag |= MWF_NEXT;
        return;
    }
    // asked again once the first player has joined again
    PANEL& p = e->panel[0];
    // Leaving joined makes Task_Loop unsettled; otherwise it would push the question again at
    // once. Other joined panels keep their state.
    to_entered(p);
}

void Task_AnnDisconnectBefore(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The popup set here stays current through the disconnect step until
        // Task_AnnDisconnectAfter clears it, so the two must be pushed as a pair.
        w->popup_cur = app_wk.disconnect_popup;
        w->flag |= MWF_POPUP;
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC && second_frame(T(work))) {
        T(work)->Pop(false);
    }
}

void Task_AnnDisconnectAfter(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_EXEC) {
        T(work)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->popup_cur = nullptr;
        w->flag &= ~MWF_POPUP;
        // The bar was hidden by Task_AnnDisconnectBefore and comes back with the text it last had.
        HelpBar_Start(HelpBar_GetTextID());
    }
}

void Task_Out(int phase, void* work) {
    WORK* e = E();
    switch (phase) {
    case TASK_PHASE_START:
        MenuWiFi_PauseErrorConfirm(1);
        TitleBar_Hide(false);
        HelpBar_Hide();
        e->spr.EndSsa(0);
        // The closing animation uses the same callback as the opening one, so it moves the panel
        // positions that follow applies each frame.
        e->spr.PlaySsa(1, kLayer, 0, 0, kWide, &e->cb);
        // Only going back removes the joined animations; when the match goes ahead they stay on
        // the panels during the exit.
        if (W()->flag & MWF_BACK)
            for (PANEL& p : e->panel) p.spr.EndSsa(PS_JOINED), p.spr.EndSsa(PS_JOINING);
        break;
    case TASK_PHASE_EXEC:
        for (PANEL& p : e->panel) follow(p, PS_PLATE_EMPTY, PS_JOINING);
        if (e->spr.SlotEnded(1)) T(work)->Pop(false);
        break;
    case TASK_PHASE_END:
        e->spr.EndSsa(1);
        MenuWiFi_PauseErrorConfirm(0);
        break;
    default: break;
    }
}

}  // namespace WIFI_ENTRY
