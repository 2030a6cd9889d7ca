// The one-sided team setting hub: the work, its steps on the set-up flow's stacks, the opening,
// the main step with its pop-ups and the leave.
#include "menu/MenuTeamSettingS.h"

#include <atomic>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/match_gui.h"
#include "menu/MenuSelectFavorite.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuTeamSettingS_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "scene/Exhibition.h"
#include "ui/HelpBar.h"
#include "ui/SprAnim.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Runs a hub screen as steps on its own task stack, held in one shared work. The load builds that
// work and raises an atomic flag last, and the flow's exec step waits for the flag before it opens
// the screen. Sub-screens are pushed as finish, main and start, so they run in the opposite order;
// their start steps raise open flags that the per-frame and draw functions test, and their finish
// steps lower them. Leaving empties the stack, which the flow takes as the end, and the work and
// its textures are freed once ALIVE has fallen.
TSS_TPAGE g_nTPageList[TSS_TPAGE_NUM];

namespace {

TeamSettingS_WORK* W() { return gpTeamSettingS_Work; }

constexpr int kLayerPopup = 3853;
constexpr int kLayerTitle = 3850;
constexpr int kHelpMain = 756, kHelpStatus = 758;
constexpr int kMsgDecide = 152, kMsgYes = 2528, kMsgNo = 2529;
constexpr int kMsgAnnounce1 = 195, kMsgAnnounce2 = 196;
constexpr int kVoiceFirst = 60;
constexpr int kPrevGroupRules = 2, kPrevNumberRules = 9;
constexpr int kTitleSlot = 4;
constexpr int kTexTitle = 30437;
constexpr int kPageResultCuts = 13;  // the match GUI's resident page of its result-score cuts

// The flow's menu work, set by MenuTeamSettingS_TaskStart. It stays null when the hub is opened
// without that call, so MenuTeamSettingS_MainTask tests it before reading the previous screen.
_stMenuWork* g_pMenu = nullptr;
// Set by the loader thread once the work is complete.
std::atomic<bool> g_bBuilt{false};

// True if at least one of the given bits is set, not necessarily all of them.
bool flag(u32 f) { return (W()->flags & f) != 0; }
void set(u32 f) { W()->flags |= f; }
void clr(u32 f) { W()->flags &= ~f; }
int game_mode() { return match_setting.game_mode; }

}  // namespace

void setup_ot() {
    // Eight draw orders copied as one block, so the work's ot array must hold at least eight
    // 16-bit entries.
    static const s16 kOt[8] = {3844, 3845, 3846, 3847, 3848, 3850, 3853, 3866};
    std::memcpy(W()->ot, kOt, sizeof kOt);
}

namespace {

// The pop-up is constructed in place on memory from the game's work area rather than on the C++
// heap, so a plain delete must not be used on it.
cPopup* new_popup() {
    cPopup* p = new (MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26)) cPopup();
    p->alloc(4, kLayerPopup);
    return p;
}

}  // namespace

void setup_popup() {
    // The ids given to the choices are the values popup_choice hands back: 1 for yes, 2 for no.
    // The announcement has two text lines under id 0 and a single choice, so there is nothing to
    // refuse.
    TeamSettingS_WORK* w = W();
    w->pCancel = new_popup();
    w->pCancel->add_item(0, TeamSettingS_CancelMessage(game_mode(), 0), 0);
    w->pCancel->add_item(1, kMsgYes, POPUP_CHOICE);
    w->pCancel->add_item(2, kMsgNo, POPUP_CHOICE);
    w->pDecide = new_popup();
    w->pDecide->add_item(0, kMsgDecide, 0);
    w->pDecide->add_item(1, kMsgYes, POPUP_CHOICE);
    w->pDecide->add_item(2, kMsgNo, POPUP_CHOICE);
    w->pAnnounce = new_popup();
    w->pAnnounce->add_item(0, kMsgAnnounce1, 0);
    w->pAnnounce->add_item(0, kMsgAnnounce2, 0);
    w->pAnnounce->add_item(1, kMsgYes, POPUP_CHOICE);
}

namespace {

void set_rollover(int state) { TeamSettingS_SetRollover(state); }

// Textures loaded into fixed pages before a match, and the slot lists (label, slot).
struct LabelPage {
    int label, at;
};
// The entry with label 0 ends the table, and the loops over it stop there. An entry's index is
// also its bit in g_cnstLoaded, so the table can hold at most 32 pictures.
constexpr LabelPage g_cnstTexTable[] = {{30513, 137}, {30542, 133}, {30501, 47}, {30502, 48}, {30240, 49}, {0, 0}};
constexpr LabelPage kSlotList[] = {
    {30117, 18}, {30119, 19}, {30505, 22}, {30506, 21}, {30530, 24}, {30507, 23}, {30120, 20}, {30661, 25},
    {30662, 26}, {30663, 27}, {30664, 28}, {30666, 29}, {30667, 30}, {30668, 31}, {30538, 32}, {30560, 33},
    {30561, 34}, {30422, 35}, {30562, 36}, {30276, 37}, {30434, 6},  {31354, 38}, {30440, 11}, {30595, 47},
    {30594, 48}, {30593, 54}, {30437, 4},  {30433, 7},  {30432, 8},  {30442, 12}, {30545, 46}, {30441, 13}};
constexpr LabelPage kOwnTeamSlots[] = {{30623, 49}, {30624, 50}, {30625, 51}, {30626, 52}, {30627, 53}};
// of those: the controller kinds' page (cuts 30653) and controller 1's picture, the next users' after
constexpr int kSlotCtrlKinds = 49, kSlotCtrlFirst = 50;

// The constant pages this hub loaded (others held their pictures already and stay).
u32 g_cnstLoaded = 0;

void slot_load(const LabelPage& e) { TeamSettingS_SlotLoad(e.label, e.at); }

}  // namespace

// Fills a slot with the page of a texture. A picture that is already resident is shared and not
// owned; otherwise it is loaded and marked as owned, and task_Data frees the owned pages alone.
// The slot's old entry is overwritten without being freed, so a slot should be filled once per
// visit. The slot number is not checked.
void TeamSettingS_SlotLoad(int label, int slot) {
    const LabelPage e{label, slot};
    TSS_TPAGE& t = g_nTPageList[e.at];
    t.label = e.label;
    t.page = TEXGetTPageToFlab(e.label);
    t.owned = t.page < 1;
    if (t.owned) t.page = MenuTEXLoad_Alloc(e.label);
}

namespace {

// Starts the pointers side by side from the middle of the screen, 40 apart: three users stand at x
// 426, 466 and 506. In the own-team modes all four controllers get one, because others may still
// join on the assist screen. They stay hidden until Task_MainAccept calls show_csr.
void start_csr() {
    TeamSettingS_WORK* w = W();
    const bool own = TeamSettingS_IsOwnTeamMode(game_mode());
    const int n = own ? 4 : w->userNum;
    for (int i = 0; i < n; i++) {
        const int user = own ? i : w->users[i];
        MenuCsrPointer_Start(user, 4119, 426 + 40 * i, 240);
        MenuCsrPointer_SetSide(user, w->side);
    }
    MenuCsrPointer_ShowAllUser(false);
}

void show_csr(bool on) {
    TeamSettingS_WORK* w = W();
    // Controllers 1 to 3 are switched off first, so that one which has dropped out of the user
    // list after assists_decided does not keep its pointer. The main user and the listed users are
    // then switched on again.
    for (int u = 1; u < 4; u++) {
        MenuCsrPointer_Show(u, false);
        MenuCsrPointer_Use(u, false);
    }
    MenuCsrPointer_Show(w->mainUser, on);
    MenuCsrPointer_Use(w->mainUser, on);
    for (int i = 1; i < w->userNum; i++) {
        MenuCsrPointer_Show(w->users[i], on);
        MenuCsrPointer_Use(w->users[i], on);
        // Listed users after the first get a grey pointer; in the main step it is the main user's
        // input that counts.
        MenuCsrPointer_Gray(w->users[i], true);
    }
}

}  // namespace

// Accepts every rollover without doing anything. The hub tracks the assist button itself through
// w->user[].rollover, but the team member panels are given a callback pair in Task_Start.
bool TeamSettingS_SetRolloverCB(int, int, int, int, bool) { return true; }
void TeamSettingS_ResRolloverCB(int, int) {}

namespace {

// ---- Hub steps (work: the hub work) ----

void leave(u32 how) {
    set(how | TSS_LEAVING);
    if (!flag(TSS_CLUB_ROOM)) TeamSettingS_ShowGuide(false);
    // Clearing first leaves Task_AllOut as the one step on the stack. When it pops, the stack is
    // empty, and task_Exec reads that as the end of the screen. LEAVING is already set, so closing
    // steps do not restore pointers or guides.
    W()->pTask->Clear();
    W()->pTask->Push(Task_AllOut, W());
}

// First step of the opening: places the title bar and the side's panels and registers the rollover
// callbacks. It lasts a single EXEC, and the team name appears at its END, except in the club
// room.
void Task_Start(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(TeamSettingS_GetTPage(kTitleSlot), 0, 0);
        TitleBar_setOt(kLayerTitle);
        MenuCmnTeamMember_SetDispOrg(W()->side, 852, 0);
        MenuCmnTeamMember_SetRolloverCB(TeamSettingS_SetRolloverCB, TeamSettingS_ResRolloverCB);
    }
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(false);
    if (phase == TASK_PHASE_END && !flag(TSS_CLUB_ROOM)) TeamSettingS_TeamName(true);
}

void Task_PlayVoice(int phase, void*) {
    if (phase == TASK_PHASE_START) SNDVcePlay(kVoiceFirst + klvRndi(0, 1), 0);
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(false);
}

void Task_AskCancel(int phase, void*);
void Task_AskDecide(int phase, void*);
void Task_AssistGuideStart(int phase, void*);
void Task_AssistGuideFinish(int phase, void*);
void open_command_menu();
void open_status(int player);
void open_assists();
// Row of the assist button's rectangle in the supporter layout.
constexpr u32 kAssistButtonRow = 41;

// Commands of the command menu (value, text).
constexpr int mn_list[7][2] = {{0, 156}, {1, 237}, {2, 158}, {3, 157}, {4, 160}, {5, 159}, {6, 161}};
// These must match the values in mn_list, since Task_TacticsFinish compares them with the menu's
// result.
constexpr int kCmdFormation = 2, kCmdItems = 4, kCmdSupporters = 6;
constexpr int kCommandTitleSlot = 5;
constexpr int kLayerCommand = 3851;
constexpr int kTexCommandTitle = 30449;

// Handles the main user's input in a fixed order: command menu, cancel, ready, the player under
// the pointer, then the assist button. Each branch returns, so one frame starts at most one
// action.
void accept_main() {
    TeamSettingS_WORK* w = W();
    const int u = w->mainUser;
    if (IsButtonPushed_Setting(u)) {
        if (!flag(TSS_CLUB_ROOM)) TeamSettingS_TeamName(false);
        open_command_menu();
        SNDSeSysOK(-1);
        return;
    }
    if (IsButtonPushed_Cancel(u)) {
        const int mode = game_mode();
        // Tournament and own-team modes ask before leaving. The others leave at once, provided the
        // hub was opened by the set-up flow; opened any other way, it asks in every mode.
        const bool asks = mode == TSS_MODE_TOURNAMENT || TeamSettingS_IsOwnTeamMode(mode);
        if (flag(TSS_FROM_FLOW) && !asks) leave(TSS_CANCELLED);
        else w->pTask->Push(Task_AskCancel, w);
        SNDSeSysCANCEL(-1);
        return;
    }
    if (IsButtonPushed_Ready(u)) {
        w->pTask->Push(Task_AskDecide, w);
        SNDSeSysOK(-1);
        return;
    }
    const int player = MenuCmnTeamMember_GetCsrToPlayer(u, false);
    if (player >= 0) {
        // Remembered even without a button press. While the pointer is over a player, the assist
        // button below is not looked at.
        w->csrPlayer = player;
        if (IsButtonPushed_OK(u) || IsButtonPushed_Status(u)) {
            open_status(player);
            SNDSeSysOK(-1);
        }
        return;
    }
    // Row 41 exists only when the layout has at least 42 rows; with fewer there is no button to
    // hit.
    const STRUC_LAYOUT* b = w->pSupLayout != nullptr && w->nSupRows > kAssistButtonRow ? &w->pSupLayout[kAssistButtonRow] : nullptr;
    const bool onButton = !flag(TSS_ASSIST_OFF) && b != nullptr &&
                          MenuCsrPointer_GetInnerToRect(u, s16(b->x), s16(b->y), s16(b->x) + s16(b->dw), s16(b->y) + s16(b->dh), 0, 0);
    const int target = onButton ? TSS_RO_ASSIST : TSS_RO_NONE;
    // A change of target is applied in one frame and a press counts from the next, when the button
    // is already highlighted. This also avoids setting the same rollover again each frame.
    if (target != w->user[u].rollover) {
        set_rollover(target);
    } else if (target == TSS_RO_ASSIST && IsButtonPushed_OK(u)) {
        open_assists();
        SNDSeSysOK(-1);
    }
}

// The resting step at the bottom of the stack, with the sub-screens and pop-ups stacked above it.
// RESUME brings the pointers back and forgets old rollovers, as the step that was on top has used
// them for itself.
void Task_MainAccept(int phase, void*) {
    TeamSettingS_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        HelpBar_SetTextID(kHelpMain);
        show_csr(true);
        break;
    case TASK_PHASE_RESUME:
        show_csr(true);
        set_rollover(TSS_RO_NONE);
        for (TSS_USER& r : w->user) r.rollover = TSS_RO_NONE;
        break;
    case TASK_PHASE_EXEC:
        accept_main();
        // Tested after accept_main because that call may just have started a leave or the command
        // menu. The panels should not react to the same press as well.
        if (!flag(TSS_LEAVING) && !flag(TSS_COMMAND_OPEN) && w->pTask->IsEmpty() == false)
            MenuCmnTeamMember_Exec(MenuCmnTeamMember_GetUserToAccessFlag(w->mainUser) | 0x0001);
        break;
    default: break;
    }
}

// Opens one of the hub's pop-ups as the current one; popup_close is its counterpart. An answer
// left over from an earlier question is cleared, because task_Exec reads DECIDED as the final
// result.
void popup_open(cPopup* p, int cursor) {
    TeamSettingS_WORK* w = W();
    w->pPopup = p;
    p->open(cursor, TeamSettingS_IsOwnTeamMode(game_mode()) ? 0 : POPUP_MARKER);
    set(TSS_POPUP_OPEN);
    clr(TSS_DECIDED | TSS_CANCELLED);
    HelpBar_Push(p->get_selectnum_to_helpid());
    for (int i = 0; i < w->userNum; i++) MenuCsrPointer_ResRollover(w->users[i]);
    MenuCsrPointer_DisableAllUser();
}

void popup_close() {
    // Closing twice does no harm: the second call finds the flag down and returns. Task_AskCancel
    // closes during EXEC and may pass through here again at END, and a second HelpBar_Pop would
    // take off someone else's help text.
    if (!flag(TSS_POPUP_OPEN)) return;
    clr(TSS_POPUP_OPEN);
    HelpBar_Pop();
    // During a leave the pointers stay disabled.
    if (!flag(TSS_LEAVING)) MenuCsrPointer_RecoverAllUser();
}

// The chosen value this frame: 0 none yet, 2 for a cancel.
int popup_choice(cPopup* p) {
    // A negative result maps to 2, the same value as the "no" choice, so callers need not tell a
    // cancel button from a chosen "no".
    const int r = p->exec(W()->mainUser);
    if (r == 0) return 0;
    return r > 0 ? p->nDecideId : 2;
}

// Opens on cursor 1, where the decision pop-up opens on 0. "Yes" leaves the hub as cancelled; "no"
// puts back the rollover and the guide.
void Task_AskCancel(int phase, void*) {
    TeamSettingS_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        // Read before popup_open resets the pointers' rollovers, so that END can highlight the
        // same target again.
        w->savedRollover = w->user[w->mainUser].rollover;
        popup_open(w->pCancel, 1);
        TeamSettingS_ShowGuide(false);
        break;
    case TASK_PHASE_EXEC: {
        const int c = popup_choice(w->pCancel);
        if (c == 1) {
            // the stack is cleared under the pop-up: it closes here, not by its pop
            popup_close();
            // LEAVING was not yet set when the pop-up closed, so that call recovered the pointers;
            // Task_AllOut disables them again.
            leave(TSS_CANCELLED);
        }
        else if (c != 0) w->pTask->Pop(false);
        break;
    }
    case TASK_PHASE_END:
        popup_close();
        if (!flag(TSS_LEAVING) && w->savedRollover >= 1) set_rollover(w->savedRollover);
        if (!flag(TSS_LEAVING)) TeamSettingS_ShowGuide(true);
        break;
    default: break;
    }
}

// Clears pointers and rollovers before the assist guide. GUIDE_OPEN goes up only at END, so the
// guide is not run or drawn before its own step is next.
void Task_AssistGuideStart(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        MenuCsrPointer_DisableAllUser();
        for (int i = 0; i < w->userNum; i++) {
            w->user[w->users[i]].rollover = TSS_RO_NONE;
            MenuCsrPointer_ResRollover(w->users[i]);
        }
        if (!flag(TSS_CLUB_ROOM)) TeamSettingS_TeamName(false);
    }
    if (phase == TASK_PHASE_EXEC) w->pTask->Pop(false);
    if (phase == TASK_PHASE_END) set(TSS_GUIDE_OPEN);
}

void Task_AssistGuideFinish(int phase, void*) {
    if (phase == TASK_PHASE_START) clr(TSS_GUIDE_OPEN);
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(true);
}

// Asks whether to go on. A "yes" leaves as decided and, in the own-team modes, may show the assist
// guide before the panels move out.
void Task_AskDecide(int phase, void*) {
    TeamSettingS_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        popup_open(w->pDecide, 0);
        set_rollover(TSS_RO_NONE);
        break;
    case TASK_PHASE_EXEC: {
        const int c = popup_choice(w->pDecide);
        if (c == 1) {
            // This step must come off before leave clears the stack, so that its END closes the
            // pop-up.
            w->pTask->Pop(true);
            // True if one of the four controllers holds role 0 (coach) or 1 (manager). Without
            // such a user there is nobody to show the guide to.
            const bool roles = w->user[0].role < 2 || w->user[1].role < 2 || w->user[2].role < 2 || w->user[3].role < 2;
            leave(TSS_DECIDED);
            if (TeamSettingS_IsOwnTeamMode(game_mode()) && !flag(TSS_ASSIST_OFF) && roles) {
                MenuTeamSettingS_SetSide();
                // the guide comes before the leave's animations
                w->pTask->Push(Task_AssistGuideFinish, w);
                w->pTask->Push(MENU_ASSIST_GUIDE::MainTask, &w->guide);
                w->pTask->Push(Task_AssistGuideStart, w);
            }
        } else if (c != 0) {
            w->pTask->Pop(true);
            TeamSettingS_ShowGuide(true);
        }
        break;
    }
    case TASK_PHASE_END:
        popup_close();
        if (!flag(TSS_LEAVING)) set_rollover(TSS_RO_NONE);
        break;
    default: break;
    }
}

}  // namespace

void Task_AllOut(int phase, void*) {
    // Starts the leave: the bars go, the panels move out and the pointers are disabled. EXEC then
    // waits for the panels, and the pop at the end empties the stack.
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        if (HelpBar_IsDisp()) HelpBar_Hide();
        TeamSettingS_PanelsOut();
        MenuCsrPointer_DisableAllUser();
    }
    if (phase == TASK_PHASE_EXEC && TeamSettingS_PanelsOutDone()) {
        TeamSettingS_PanelsOutEnd();
        TitleBar_Hide(true);
        W()->pTask->Pop(false);
    }
}

// ---- Sub-screens opened from the command menu ----

void TeamSettingS_HandOver() {
    // Does the same as hand_over below, but can be called from other files; a change to one
    // belongs in the other too.
    TeamSettingS_WORK* w = W();
    set_rollover(TSS_RO_OFF);
    for (int i = 0; i < w->userNum; i++) {
        w->user[w->users[i]].rollover = TSS_RO_NONE;
        MenuCsrPointer_ResRollover(w->users[i]);
    }
}

void TeamSettingS_OpenCommandMenu() { open_command_menu(); }

namespace {

// Hands the pointers over to a sub-screen.
void hand_over() {
    TeamSettingS_WORK* w = W();
    set_rollover(TSS_RO_OFF);
    for (int i = 0; i < w->userNum; i++) {
        w->user[w->users[i]].rollover = TSS_RO_NONE;
        MenuCsrPointer_ResRollover(w->users[i]);
    }
}

// Prepares the field for the command menu and pops after one EXEC, which uncovers the menu's own
// step pushed beneath it. What it takes away, Task_TacticsFinish gives back when the menu is left
// without a choice.
void Task_TacticsStart(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        set(TSS_COMMAND_OPEN);
        hand_over();
        MenuCsrPointer_DisableAllUser();
        if (!flag(TSS_CLUB_ROOM)) TeamSettingS_ShowGuide(false);
        if (HelpBar_IsDisp()) HelpBar_Hide();
    }
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(false);
}

// Raises FORMATION_OPEN so that MenuTeamSettingS_Exec and Draw start serving the formation screen,
// and disables this side's pointers.
void Task_SelectFormationStart(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        set(TSS_FORMATION_OPEN);
        MenuCsrPointer_DisableSide(W()->side);
        hand_over();
    }
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(false);
}

void Task_SelectFormationFinish(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    clr(TSS_FORMATION_OPEN);
    // Popped before open_command_menu pushes its three steps; afterwards the pop would take off
    // one of those instead.
    w->pTask->Pop(false);
    SelectFormation_ChangeFormation(w->side, SelectFormation_GetSelectFormID());
    // Run after the formation change, so that the player plates are set from the new line-up.
    MenuCmnTeamMember_SetPrimPlayer(w->side, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    open_command_menu();
}

// Masks of the coach and manager plates as the flags say (club room: both shown).
void restore_masks() {
    // Index 0 is the coach's plate and 1 the manager's. A plate is masked when its bit says so or
    // when the post is empty: a team without a coach gets plate 0 masked even with two users.
    const bool room = flag(TSS_CLUB_ROOM);
    MenuCmnTeamMember_SetMaskSupporter(0, !room && (flag(TSS_COACH_MASKED) || flag(TSS_NO_COACH)));
    MenuCmnTeamMember_SetMaskSupporter(1, !room && (flag(TSS_MANAGER_MASKED) || flag(TSS_NO_MANAGER)));
}

void Task_SelectItemStart(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        set(TSS_ITEM_OPEN);
        MenuCsrPointer_DisableSide(W()->side);
        hand_over();
        // Both staff plates are masked while items are chosen; restore_masks in
        // Task_SelectItemFinish brings back the state the flags describe.
        MenuCmnTeamMember_SetMaskSupporter(0, true);
        MenuCmnTeamMember_SetMaskSupporter(1, true);
    }
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(false);
}

void Task_SelectItemFinish(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    clr(TSS_ITEM_OPEN);
    W()->pTask->Pop(true);
    open_command_menu();
    restore_masks();
}

// Prepares the choice of coach and manager characters. EXEC waits until the title bar has gone, so
// that screen does not begin under it.
void Task_SelectAssistCharacterStart(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        if (HelpBar_IsDisp()) HelpBar_Hide();
        set(TSS_SUPPORTER_OPEN);
        for (int i = 0; i < w->userNum; i++) {
            w->user[w->users[i]].rollover = TSS_RO_NONE;
            MenuCsrPointer_ResRollover(w->users[i]);
        }
        MenuCsrPointer_Show(w->mainUser, true);
        // Task_TacticsStart disabled all pointers, and the main user needs his again on the screen
        // that follows.
        MenuCsrPointer_Recover(w->mainUser);
        if (!flag(TSS_CLUB_ROOM)) TeamSettingS_ShowGuide(false);
    }
    if (phase == TASK_PHASE_EXEC && !TitleBar_IsDisp()) w->pTask->Pop(false);
}

// Copies the chosen coach and manager into the side's match setting, writing a field only when it
// differs, and returns to the command menu.
void Task_SelectAssistCharacterFinish(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    MATCH_SETTING_TEAM& t = match_setting.team[w->side];
    const int coach = MenuSelectSupporter_GetSupporter(0), manager = MenuSelectSupporter_GetSupporter(1);
    if (coach != t.coach_id) t.coach_id = s16(coach);
    if (manager != t.manager_id) t.manager_id = s16(manager);
    clr(TSS_SUPPORTER_OPEN);
    if (!flag(TSS_CLUB_ROOM)) TeamSettingS_ShowGuide(true);
    w->pTask->Pop(true);
    open_command_menu();
}

// Tells the users that the assist choice did not stand. Only value 1 closes it; a cancel yields 2
// and is ignored, so the message has to be confirmed.
void Task_AnnCancelAssist(int phase, void*) {
    TeamSettingS_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        popup_open(w->pAnnounce, 0);
        if (!flag(TSS_CLUB_ROOM)) TeamSettingS_ShowGuide(false);
        break;
    case TASK_PHASE_EXEC:
        if (popup_choice(w->pAnnounce) == 1) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        popup_close();
        if (!flag(TSS_CLUB_ROOM)) TeamSettingS_ShowGuide(true);
        break;
    default: break;
    }
}

// Lets the assist button finish its press animation before the assist screen starts. END releases
// the button, ready for the next press.
void Task_WaitAssistAnm(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        set_rollover(TSS_RO_NONE);
        TeamSettingS_AssistButtonPress(true);
    }
    if (phase == TASK_PHASE_EXEC && TeamSettingS_AssistButtonPressed()) W()->pTask->Pop(true);
    if (phase == TASK_PHASE_END) TeamSettingS_AssistButtonPress(false);
}

// Hands the current users to the assist screen. The screen is reset first, then users with a role
// return to it, and in the own-team modes users without a role are entered as joined.
void Task_SelectAssistStart(int phase, void*) {
    TeamSettingS_WORK* w = W();
    MENU_SELECT_ASSIST::MenuSelectAssist_WORK& a = w->assist;
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        set(TSS_ASSISTS_OPEN);
        set_rollover(TSS_RO_OFF);
        a.ResUser();
        const bool own = TeamSettingS_IsOwnTeamMode(game_mode());
        for (int i = 0; i < w->userNum; i++) {
            const int u = w->users[i];
            if (w->user[u].role <= TSS_ROLE_MANAGER) a.SetUser(w->user[u].role, u);
            else if (own) a.JoinUser(u);
            MenuCsrPointer_Gray(u, false);
        }
        // outside join mode the side's listed users act
        a.activeCount = w->userNum;
        for (int i = 0; i < w->userNum; i++) a.activeUser[i] = w->users[i];
        if (!own) MenuCsrPointer_EnableSide(w->side);
        // Controllers run from 0 to 3, so 4 stands for nobody and clears the plate's mark.
        MenuCmnTeamMember_SelectSupporter(0, 4);
        MenuCmnTeamMember_SelectSupporter(1, 4);
        if (!flag(TSS_CLUB_ROOM)) TeamSettingS_ShowGuide(false);
    }
    if (phase == TASK_PHASE_EXEC && !TitleBar_IsDisp()) w->pTask->Pop(false);
}

// Puts controller u on a role and on its plate.
void take_role(int role, int u) {
    // The role and the mark on the plate are changed together, so the two cannot drift apart.
    W()->user[u].role = role;
    MenuCmnTeamMember_SelectSupporter(role, u);
}

// Turns the assist screen's result into roles, plate marks and, in the own-team modes, a new user
// list. Old roles are wiped first, since a user may have given his up.
void assists_decided() {
    TeamSettingS_WORK* w = W();
    const MENU_SELECT_ASSIST::MenuSelectAssist_WORK& a = w->assist;
    // 1.
    for (TSS_USER& r : w->user) r.role = TSS_ROLE_NONE;
    MenuCmnTeamMember_SelectSupporter(0, 4);
    MenuCmnTeamMember_SelectSupporter(1, 4);
    if (TeamSettingS_IsOwnTeamMode(game_mode())) {
        // 2.
        w->userNum = 1;
        w->users[0] = w->mainUser;
        // A candidate is a joined controller that took neither role and can therefore play. With
        // 0, 1 and 2 joined, 1 as coach and 2 as manager, controller 0 is the candidate.
        bool candidate = false;
        for (int c = 0; c < 4; c++)
            candidate = candidate || (a.CheckJoinUser(c) && a.assist[0].assistUser != c && a.assist[1].assistUser != c);
        if (!candidate) {
            // Nobody is left to play, so the main user has to. Roles stay with controllers 1 to 3
            // only: if 0 took coach and 1 manager while 0 is the main user, the list becomes 0, 1
            // and the coach's role is dropped. The announcement follows.
            for (int role = 0; role < 2; role++) {
                const int u = a.assist[role].assistUser;
                if (u <= 0 || u >= 4) continue;
                take_role(role, u);
                w->users[w->userNum++] = u;
            }
            w->pTask->Push(Task_AnnCancelAssist, w);
        } else {
            // The list is rebuilt in controller order. It takes both role holders and the first
            // joined controller without a role; a second one without a role is left out.
            w->userNum = 0;
            bool player = false;
            for (int c = 0; c < 4; c++) {
                // The coach is tested first, so a controller entered for both roles would count as
                // coach.
                const int role = a.assist[0].assistUser == c ? 0 : a.assist[1].assistUser == c ? 1 : -1;
                if (role >= 0) {
                    take_role(role, c);
                    w->users[w->userNum++] = c;
                } else if (!player && a.CheckJoinUser(c)) {
                    player = true;
                    w->users[w->userNum++] = c;
                }
            }
        }
    } else {
        // 3.
        for (int role = 0; role < 2; role++) {
            const int u = a.assist[role].assistUser;
            // 4 means that nobody took the role. The user list stays as it was in these modes.
            if (u < 4) take_role(role, u);
        }
    }
    // 4.
    show_csr(true);
    if (!flag(TSS_CLUB_ROOM)) TeamSettingS_ShowGuide(true);
}

void Task_SelectAssistFinish(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) clr(TSS_ASSISTS_OPEN);
    if (phase == TASK_PHASE_EXEC) {
        // Popped before the result is applied, because assists_decided may push the announcement
        // onto the same stack.
        w->pTask->Pop(false);
        // Without F_END the screen was left unfinished, and the old roles and users stay.
        if (w->assist.flags & MENU_SELECT_ASSIST::F_END) assists_decided();
    }
    if (phase == TASK_PHASE_END) {
        TitleBar_Start(TeamSettingS_GetTPage(kTitleSlot), 0, 0);
        TitleBar_setOt(3842);
        HelpBar_SetTextID(flag(TSS_CLUB_ROOM) ? 803 : kHelpMain);
    }
}

void open_assists() {
    // Pushed in reverse: the button animation runs first, then start, the assist screen and
    // finish.
    TeamSettingS_WORK* w = W();
    w->pTask->Push(Task_SelectAssistFinish, w);
    w->pTask->Push(MENU_SELECT_ASSIST::MainTask, &w->assist);
    w->pTask->Push(Task_SelectAssistStart, w);
    w->pTask->Push(Task_WaitAssistAnm, w);
}

// A player's status pages from the field; decide opens his special moves.
void Task_StatusStart(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Push(kHelpStatus);
        set(TSS_STATUS_OPEN);
        hand_over();
        MenuCsrPointer_DisableAllUser();
        MenuCmnTeamMember_WazaWindow_EditSetting(w->side, false);
        MenuCmnTeamMember_StatusWindow_EnableWaza(w->side, true);
        if (!flag(TSS_CLUB_ROOM)) {
            TeamSettingS_TeamName(false);
            TeamSettingS_ShowGuide(false);
        }
    }
    if (phase == TASK_PHASE_EXEC) w->pTask->Pop(false);
}

// Undoes Task_StatusStart: help text, open flag, team name, guide and pointers.
void Task_StatusFinish(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    set_rollover(TSS_RO_NONE);
    HelpBar_Pop();
    clr(TSS_STATUS_OPEN);
    if (!flag(TSS_CLUB_ROOM)) {
        TeamSettingS_TeamName(true);
        TeamSettingS_ShowGuide(true);
    }
    MenuCsrPointer_RecoverAllUser();
    w->pTask->Pop(false);
}

void open_status(int player) {
    TeamSettingS_WORK* w = W();
    w->pTask->Push(Task_StatusFinish, w);
    // The status window gets the hub's stack and is started between the finish and start steps, so
    // it runs after the one and before the other in reverse order of pushing.
    MenuCmnTeamMember_StatusWindow_TaskStart(w->mainUser, w->side, player, w->pTask);
    MenuCmnTeamMember_StatusWindow_EnableChangePage(w->side, true);
    w->pTask->Push(Task_StatusStart, w);
}

// The command menu's result: the chosen sub-screen, or back to the field.
void Task_TacticsFinish(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    clr(TSS_COMMAND_OPEN);
    // Comes off first, since each branch below pushes onto the same stack and the pop must not hit
    // a new step.
    w->pTask->Pop(false);
    const int r = w->tactics.Result();
    if (r == kCmdFormation) {
        w->pTask->Push(Task_SelectFormationFinish, w);
        w->pTask->Push(SelectFormation_MainTask, w->pTask);
        w->pTask->Push(Task_SelectFormationStart, w);
    } else if (r == kCmdItems) {
        w->pTask->Push(Task_SelectItemFinish, w);
        w->pTask->Push(MENU_SELECT_ITEM::MainTask, &w->item);
        w->pTask->Push(Task_SelectItemStart, w);
    } else if (r == kCmdSupporters && gpSKWork != nullptr) {
        w->pTask->Push(Task_SelectAssistCharacterFinish, w);
        w->pTask->Push(MenuSelectSupporter_MainTask, w->pTask);
        w->pTask->Push(Task_SelectAssistCharacterStart, w);
    } else if (TeamSettingS_PushSubScreen(r)) {
    } else if (r >= 0) {
        // an entry this hub does not host: the menu comes back
        open_command_menu();
    } else if (!flag(TSS_CLUB_ROOM)) {
        TitleBar_Start(TeamSettingS_GetTPage(kTitleSlot), 0, 0);
        TeamSettingS_TeamName(true);
        set_rollover(TSS_RO_NONE);
        TeamSettingS_ShowGuide(true);
        MenuCsrPointer_RecoverAllUser();
        HelpBar_SetTextID(kHelpMain);
        show_csr(true);
    }
}

void open_command_menu() {
    // Pushes finish, menu and start, which run in the opposite order. It is also how the
    // sub-screens return: their finish steps call it so that the user lands in the menu again.
    TeamSettingS_WORK* w = W();
    w->pTask->Push(Task_TacticsFinish, w);
    w->pTask->Push(MENU_TEAM_TACTICS::MainTask, &w->tactics);
    w->pTask->Push(Task_TacticsStart, w);
}

}  // namespace

void setup_menu_tactics() {
    TeamSettingS_WORK* w = W();
    MENU_TEAM_TACTICS::MenuTactics_WORK& t = w->tactics;
    t.parentTask = w->pTask;
    if (flag(TSS_CLUB_ROOM)) {
        // no items, no opponent information; the coach and manager characters instead
        static constexpr int kRoom[5] = {0, 1, 2, 3, 6};
        // Five entries with values 0, 1, 2, 3 and 6. The index into the menu therefore differs
        // from the value: the fifth entry has index 4 but value 6.
        t.count = 5;
        for (int i = 0; i < t.count; i++) t.entries[i] = {mn_list[kRoom[i]][0], mn_list[kRoom[i]][1], 0, 0};
        t.titleTex = TeamSettingS_GetTPage(kTitleSlot);
    } else {
        // The first six commands, values 0 to 5, so the supporters' entry with value 6 is offered
        // in the club room only.
        t.count = 6;
        for (int i = 0; i < t.count; i++) t.entries[i] = {mn_list[i][0], mn_list[i][1], 0, 0};
        // The command title has a slot of its own, which the general slot list leaves free.
        TeamSettingS_SlotLoad(kTexCommandTitle, kCommandTitleSlot);
        t.titleTex = TeamSettingS_GetTPage(kCommandTitleSlot);
    }
    t.isEnabled = nullptr;
    t.listOrder = t.cursorOrder = kLayerCommand;
    const s32 list[3] = {773, 32965, 32964}, roomList[3] = {776, 32968, 32967}, cursor[3] = {782, 32973, 32974};
    const s32* lst = flag(TSS_CLUB_ROOM) ? roomList : list;
    for (int i = 0; i < 3; i++) t.listData[i] = lst[i], t.cursorData[i] = cursor[i];
    t.Init(w->side, w->mainUser);
    t.flags |= MENU_TEAM_TACTICS::F_HELP;
}

namespace {

constexpr int kPanelItemMark = 35;

// The item, assist and assist guide works.
void setup_sub_works() {
    // Fills the works with the hub's stack, layers, layout and textures before their Init calls.
    // It has to run after the textures are loaded, because it copies page numbers out of the slot
    // list.
    TeamSettingS_WORK* w = W();
    MENU_SELECT_ITEM::MenuSelectItem_WORK& it = w->item;
    it.hostTask = w->pTask;
    it.ot = 3856;
    it.titleTex = 0;
    it.popupX = 300, it.popupY = 200, it.popupW = 360;
    // The mask covers the whole 852 by 480 screen.
    it.maskRect[0] = 0, it.maskRect[1] = 0, it.maskRect[2] = 852, it.maskRect[3] = 480;
    const s32 itemList[3] = {800, 32992, 32991}, itemHi[2] = {32994, 32995};
    for (int i = 0; i < 3; i++) it.menuData[i] = itemList[i];
    for (int i = 0; i < 2; i++) it.hiData[i] = itemHi[i];
    // icons, count digits and marks: the match GUI's result-score cuts on its resident page
    it.iconCuts = match_gui_get_tcut_to_result_score(0);
    it.iconPage = kPageResultCuts;
    it.Init(w->side, w->mainUser);
    MENU_SELECT_ITEM::SetHostPlaces(it, 0);
    for (int side = 0; side < 2; side++) MenuCmnTeamMember_SetItemTeamOrg(side, MenuCmnTeamMember_GetIndexLayout(kPanelItemMark));
    it.flags |= MENU_SELECT_ITEM::F_HELP;
    MENU_SELECT_ASSIST::MenuSelectAssist_WORK& a = w->assist;
    a.hostTask = w->pTask;
    a.ot = 3856, a.maskOt = 3855;
    a.layout = w->pSupLayout;
    // Passed with the layout so that the assist screen can tell which rows exist, as accept_main
    // does for the button.
    a.layoutRows = w->nSupRows;
    a.titleTex = 0;
    const int mode = game_mode();
    const bool own = TeamSettingS_IsOwnTeamMode(mode);
    // the window by mode: with the join panels in the own-team modes
    const s32 window[2][3] = {{728, 32920, 32919}, {731, 32923, 32922}};
    for (int i = 0; i < 3; i++) a.windowData[i] = window[own ? 1 : 0][i];
    // the end button, the role windows' highlight and decide, and the join panels' five looks
    for (int i = 0; i < 3; i++) a.buttonData[i] = 32931 + i;
    for (int i = 0; i < 2; i++) a.roleData[i] = 32934 + i;
    for (int i = 0; i < 5; i++) a.joinData[i] = own ? 32936 + i : 0;
    // the join panels' pictures: users 1-3's controllers and the controller kinds
    for (int u = 0; u < 4; u++) a.ctrlPage[u] = own && u > 0 ? TeamSettingS_GetTPage(kSlotCtrlFirst + u) : 0;
    // The kinds' cuts are passed on only when at least three exist; otherwise the assist screen
    // gets null.
    a.kindCuts = own && w->nCtrlCuts >= 3 ? w->pCtrlCuts : nullptr;
    a.kindPage = own ? TeamSettingS_GetTPage(kSlotCtrlKinds) : 0;
    a.Init(w->side, w->mainUser, own);
    a.flags |= MENU_SELECT_ASSIST::F_HELP;
    MENU_ASSIST_GUIDE::MenuAssistGuide_WORK& g = w->guide;
    // Constructs the guide in place inside the zeroed hub work, so its default member values take
    // effect before the fields below are set.
    new (&g) MENU_ASSIST_GUIDE::MenuAssistGuide_WORK{};
    g.nSetLabel = 686, g.nLoopLabel = 32877, g.nOutLabel = 32878;
    g.sMaskOT = 4112, g.sOT = 4113;
    g.pOwnerTask = w->pTask;
    g.Init(w->side, w->mainUser);
}

// ---- Steps on the set-up flow's stacks (work: the menu work) ----

// Waits for the load: the flow's wait for the loader can end on the previous sub-menu's load.
void task_Ready(int phase, void* work) {
    // The acquire pairs with the release at the end of TeamSettingS_RESLoad: once the flag reads
    // true, everything the loader wrote to the work is visible here. Before that the work pointer
    // must not be used.
    if (phase != TASK_PHASE_EXEC || !g_bBuilt.load(std::memory_order_acquire)) return;
    set(TSS_FROM_FLOW);
    static_cast<_stMenuWork*>(work)->pTaskExec->Pop(false);
}

// The flow's side of the hub. It runs the opening, updates the hub's stack each frame and takes an
// empty stack as the end, then reports the result.
void task_Exec(int phase, void* work) {
    _stMenuWork* menu = static_cast<_stMenuWork*>(work);
    switch (phase) {
    case TASK_PHASE_START: MenuTeamSettingS_MainTask(TASK_PHASE_START, nullptr); break;
    case TASK_PHASE_EXEC:
        // The stack is updated before MenuTeamSettingS_Exec, so an open flag raised by a start
        // step is served in the same frame.
        W()->pTask->Update();
        if (W()->pTask->IsEmpty()) {
            menu->pTaskExec->Pop(false);
        } else {
            MenuTeamSettingS_Exec();
            MenuCsrPointer_Exec();
        }
        break;
    case TASK_PHASE_END:
        // Without DECIDED the screen counts as cancelled, however the stack came to be empty.
        if (flag(TSS_DECIDED)) {
            TeamSettingS_ResultSetup(W()->side);
            Exhibition_SetResult(EXHIBITION_DECIDED);
        } else {
            Exhibition_SetResult(EXHIBITION_BACK);
        }
        // Clears ALIVE, which is the signal for task_Draw and task_Data to end.
        MenuTeamSettingS_MainTask(TASK_PHASE_END, nullptr);
        break;
    default: break;
    }
}

void task_Draw(int phase, void* work) {
    // Drawing starts only when RUNNING is set by the opening; until then the step waits without
    // popping.
    if (phase != TASK_PHASE_EXEC || W() == nullptr || !flag(TSS_RUNNING)) return;
    if (flag(TSS_ALIVE)) {
        MenuCsrPointer_Draw();
        MenuTeamSettingS_Draw();
    } else {
        static_cast<_stMenuWork*>(work)->pTaskDraw->Pop(false);
    }
}

void task_Data(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC) {
        // RUNNING is tested along with ALIVE because both are down before the opening; ALIVE alone
        // would make an unopened screen look finished and free it at once.
        if (W() != nullptr && g_bBuilt.load(std::memory_order_acquire) && flag(TSS_RUNNING) && !flag(TSS_ALIVE)) static_cast<_stMenuWork*>(work)->pTaskData->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The hub's work goes first, then the textures it referred to.
        MenuTeamSettingS_Term();
        for (TSS_TPAGE& t : g_nTPageList) {
            // Shared pages belong to another user and stay loaded; only the reference is dropped.
            if (t.page >= 1 && t.owned) TEXFree(t.page);
            t.page = -1;
            t.owned = false;
        }
        for (int i = 0; g_cnstTexTable[i].label != 0; i++)
            if (g_cnstLoaded & (1u << i)) TEXFree(g_cnstTexTable[i].at);
        g_cnstLoaded = 0;
    }
}

// Lists the controllers on the hub's side in rising order, so the lowest becomes the main user:
// controllers 1 and 3 give users 1, 3 and main user 1. With none on the side, controller 0 stands
// in. It counts up from the zero that MenuTeamSettingS_Init left in userNum.
void load_user_list() {
    TeamSettingS_WORK* w = W();
    for (int c = 0; c < 4; c++) {
        if (MatchSetting_GetSideEx(c) != w->side) continue;
        w->users[w->userNum++] = c;
        w->accessFlags |= MenuCmnTeamMember_GetUserToAccessFlag(c);
    }
    w->mainUser = w->userNum > 0 ? w->users[0] : 0;
}

void set_masks() {
    TeamSettingS_WORK* w = W();
    const MATCH_SETTING_TEAM& team = match_setting.team[w->side];
    // Outside the own-team modes a lone user has nobody to take over coach or manager, so both
    // plates are masked and the assist button is off.
    if (!TeamSettingS_IsOwnTeamMode(game_mode()) && w->userNum == 1) set(TSS_COACH_MASKED | TSS_MANAGER_MASKED | TSS_ASSIST_OFF);
    if (team.coach_id <= 0) set(TSS_NO_COACH);
    if (team.manager_id <= 0) set(TSS_NO_MANAGER);
    // One filled post is enough to keep the button; with a manager but no coach only plate 0 is
    // masked.
    if (flag(TSS_NO_COACH) && flag(TSS_NO_MANAGER)) set(TSS_ASSIST_OFF);
    MenuCmnTeamMember_SetMaskSupporter(0, flag(TSS_COACH_MASKED) || flag(TSS_NO_COACH));
    MenuCmnTeamMember_SetMaskSupporter(1, flag(TSS_MANAGER_MASKED) || flag(TSS_NO_MANAGER));
}

// The coach and manager of the side's team.
void setup_supporter_work() {
    TeamSettingS_WORK* w = W();
    MenuSelectSupporter_Setup(w->side, w->supporter, nullptr, nullptr, nullptr);
}

}  // namespace

// Returns -1 for a slot outside the list, and the same for a slot that has not been filled since
// TeamSettingS_RESLoad reset the list.
int TeamSettingS_GetTPage(int slot) { return slot >= 0 && slot < TSS_TPAGE_NUM ? g_nTPageList[slot].page : -1; }

// Queues the hub on the flow's three stacks. task_Ready is pushed above task_Exec, so the opening
// cannot run before the load is complete.
void MenuTeamSettingS_TaskStart(_stMenuWork* menu) {
    g_pMenu = menu;
    MatchSetting_InitPlayerParam(0, true);
    MatchSetting_InitPlayerParam(1, true);
    menu->pTaskExec->Push(task_Exec, menu);
    menu->pTaskExec->Push(task_Ready, menu);
    menu->pTaskDraw->Push(task_Draw, menu);
    menu->pTaskData->Push(task_Data, menu);
    menu->pfnLoad = MenuTeamSettingS_RESLoad;
}

void MenuTeamSettingS_RESLoad() {
    // Switches the work area to its extended mode for the hub. MenuTeamSettingS_Term goes back to
    // normal mode if the flow opened the screen.
    gwork_setExtendMode();
    gworkEx_restart();
    TeamSettingS_RESLoad();
}

// Loads the textures, builds the work and publishes it. The slot pages must be in place before
// MenuTeamSettingS_Init, which copies their numbers into the sub-screens' works.
void TeamSettingS_RESLoad() {
    for (TSS_TPAGE& t : g_nTPageList) {
        t.page = -1;
        t.label = 0;
    }
    _stTeamFaceTex::init();
    klvMcbOpen(0x3F000B);
    g_cnstLoaded = 0;
    for (int i = 0; g_cnstTexTable[i].label != 0; i++) {
        // A constant page that already holds the right picture is left alone and gets no bit, so
        // task_Data will not free it.
        if (TEX_isUse(g_cnstTexTable[i].at) == g_cnstTexTable[i].label) continue;
        TEXLoad(g_cnstTexTable[i].label, g_cnstTexTable[i].at);
        g_cnstLoaded |= 1u << i;
    }
    for (const LabelPage& e : kSlotList) slot_load(e);
    if (TeamSettingS_IsOwnTeamMode(game_mode()))
        for (const LabelPage& e : kOwnTeamSlots) slot_load(e);
    klvMcbClose();
    MenuTeamSettingS_Init();
    for (int side = 0; side < 2; side++) {
        const int t = MCB_GetTeamID(side);
        // A team's own archive is opened only for an id above 0, and the close below uses the same
        // test so that opens and closes stay paired.
        if (t > 0) klvMcbOpen(0x3E0002 + u32(t));
        TEXLoad_Face(side);
        // Side 0's emblem goes to page 139 and side 1's to page 140.
        TEXLoad_EmblemLL(side, 139 + side);
        if (t > 0) klvMcbClose();
    }
    klvMcbOpen(0x3E0040);
    MenuCmnTeamMember_TexEntrySupporter(141, 150);
    klvMcbClose();
    TEXLoad_Supporter(0);
    TEXLoad_Supporter(1);
    // the supporter plates take the pages just loaded
    if (W() != nullptr) {
        W()->supporter[0].facePage = g_nSuppoterTpage[W()->side][0];
        W()->supporter[1].facePage = g_nSuppoterTpage[W()->side][1];
    }
    // Must stay the last statement: from here on the flow's steps may use the work, so nothing may
    // be built after it.
    g_bBuilt.store(true, std::memory_order_release);
}

void MenuTeamSettingS_Init() {
    auto* w = static_cast<TeamSettingS_WORK*>(MEMAlloc(sizeof(TeamSettingS_WORK), 8, MEMAREA_GWORK, 26));
    // The zeroed work is relied on below: load_user_list counts up from zero, and flags start
    // empty, so task_Data does not take the hub for a finished one.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpTeamSettingS_Work = w;
    w->pTask = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    w->pTask->Create(16);
    setup_ot();
    // The hub works for side 0 if it has a controller, otherwise for side 1. The user list and the
    // panels that follow depend on this choice.
    w->side = MatchSetting_GetSideExNum(0) != 0 ? 0 : 1;
    load_user_list();
    klvMcbOpen(0x3F000C);
    SelectFormation_ReassignFormation(w->side);
    MenuCmnTeamMember_Init(w->side);
    for (int i = 0; i < w->userNum; i++) MenuCmnTeamMember_SetUserSide(w->users[i], w->side);
    // Comes before setup_sub_works, which passes the supporter layout and its row count on to the
    // assist screen.
    TeamSettingS_PanelsInit();
    setup_bst_rally();
    klvMcbClose();
    klvMcbOpen(0x3F000D);
    MenuCmnTeamMember_SetPrimPlayer(w->side, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    setup_popup();
    setup_menu_tactics();
    setup_sub_works();
    SelectFormation_Init(w->mainUser, w->side);
    TeamSettingS_SubInit();
    klvMcbClose();
}

void MenuTeamSettingS_MainTask(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pTask->Clear();
        // Only the mark of the flow survives; open, leaving and result bits from before are
        // dropped. RUNNING and ALIVE go up together, and the end clears ALIVE alone.
        w->flags = (w->flags & TSS_FROM_FLOW) | TSS_RUNNING | TSS_ALIVE | TSS_PLATE_PRESENT;
        for (TSS_USER& r : w->user) r = {TSS_RO_NONE, TSS_ROLE_NONE};
        // Pushed in reverse: the opening runs start, field in, voice, then the main step.
        w->pTask->Push(Task_MainAccept, w);
        w->pTask->Push(Task_PlayVoice, w);
        // The rally effect is part of the opening only when there is a board; its in, loop and out
        // steps then run between the field and the voice.
        if (w->rally.board != nullptr) {
            w->pTask->Push(Task_RallyEffect_Out, w);
            w->pTask->Push(Task_RallyEffect_Loop, w);
            w->pTask->Push(Task_RallyEffect_In, w);
        }
        w->pTask->Push(Task_FieldIn, w);
        w->pTask->Push(Task_Start, w);
        setup_supporter_work();
        MatchSetting_InitItemUse(w->side);
        const bool afterRules = g_pMenu != nullptr && g_pMenu->nPrevMapH == kPrevGroupRules &&
                                g_pMenu->nPrevMapL == kPrevNumberRules;
        // Restores the earlier state when the user comes back from the rules screen or when a
        // recovery is pending.
        if (afterRules || Exhibition_IsRecover() == 1) MenuTeamSettingS_Recovery();
        HelpBar_SetUser(w->mainUser);
        start_csr();
        set_masks();
        if (flag(TSS_CLUB_ROOM)) {
            set(TSS_ASSIST_OFF);
        } else {
            // A post without a supporter gets page 0 instead of a face.
            w->assist.SetAssistTexture(w->supporter[0].id > 0 ? w->supporter[0].facePage : 0,
                                       w->supporter[1].id > 0 ? w->supporter[1].facePage : 0);
            w->assist.SetAssistID(w->supporter[0].id, w->supporter[1].id);
        }
        MenuCmnTeamMember_SetDispItemEff(true);
    } else if (phase == TASK_PHASE_END) {
        // In the own-team modes the controllers' sides are written back here, after the roles have
        // been settled.
        if (TeamSettingS_IsOwnTeamMode(game_mode())) MenuTeamSettingS_SetSide();
        clr(TSS_ALIVE);
    }
}

void MenuTeamSettingS_Exec() {
    // Runs the sub-screens whose open flags are up. The flags belong to the start and finish
    // steps, so a sub-screen added here needs both, or it would not start or would keep running
    // after it has closed.
    if (W() == nullptr || !flag(TSS_RUNNING)) return;
    if (flag(TSS_COMMAND_OPEN)) W()->tactics.Exec();
    if (flag(TSS_FORMATION_OPEN)) SelectFormation_Exec();
    if (flag(TSS_ITEM_OPEN)) W()->item.Exec();
    if (flag(TSS_ASSISTS_OPEN)) W()->assist.Exec();
    if (flag(TSS_GUIDE_OPEN)) W()->guide.Exec();
    if (flag(TSS_SUPPORTER_OPEN)) MenuSelectSupporter_Exec();
    TeamSettingS_SubExec();
    if (W()->flags2 & TSS2_FAVORITE_MENU_OPEN) W()->favorite.Exec();
    if (W()->flags2 & TSS2_FAVORITE_LIST_OPEN) SelectFavorite_Exec();
    MenuCmnTeamMember_ExecStatusWindow();
    TeamSettingS_PanelsExec();
    TeamSettingS_RallyExec();
    TeamSettingS_ReserveExec();
}

void MenuTeamSettingS_Draw() {
    // Follows the same flags as MenuTeamSettingS_Exec; a sub-screen has to be listed in both.
    if (W() == nullptr || !flag(TSS_RUNNING)) return;
    if (flag(TSS_POPUP_OPEN) && W()->pPopup != nullptr) W()->pPopup->draw();
    MenuCmnTeamMember_Draw();
    if (flag(TSS_COMMAND_OPEN)) W()->tactics.Draw();
    if (flag(TSS_FORMATION_OPEN)) SelectFormation_Draw();
    if (flag(TSS_ITEM_OPEN)) W()->item.Draw();
    if (flag(TSS_ASSISTS_OPEN)) W()->assist.Draw();
    if (flag(TSS_GUIDE_OPEN)) W()->guide.Draw();
    if (flag(TSS_SUPPORTER_OPEN)) MenuSelectSupporter_Draw();
    TeamSettingS_SubDraw();
    if (W()->flags2 & TSS2_FAVORITE_MENU_OPEN) W()->favorite.Draw();
    if (W()->flags2 & TSS2_FAVORITE_LIST_OPEN) SelectFavorite_Draw();
    TeamSettingS_PanelsDraw();
    TeamSettingS_RallyDraw();
    TeamSettingS_ReserveDraw();
}

void MenuTeamSettingS_Term() {
    TeamSettingS_WORK* w = W();
    // Nothing to free when the hub was not built or has already been torn down.
    if (w == nullptr) return;
    // Lowered before anything is freed, so that on the next visit task_Ready waits for the new
    // load and does not act on this one.
    g_bBuilt.store(false, std::memory_order_release);
    // The entries are reached through the stack object, so they go before it.
    MEMFree(w->pTask->entries);
    MEMFree(w->pTask);
    w->tactics.Term();
    w->item.Term();
    w->assist.Term();
    w->guide.Term();
    MenuSelectSupporter_Term();
    TeamSettingS_PanelsTerm();
    TeamSettingS_RallyTerm();
    MenuCmnTeamMember_Term();
    SelectFormation_Term();
    TeamSettingS_SubTerm();
    // The flag lives in the work and has to be read before the work is freed below.
    if (flag(TSS_FROM_FLOW)) gwork_setNormalMode();
    MEMFree(w);
    gpTeamSettingS_Work = nullptr;
}

void MenuTeamSettingS_StartSelectSupporter() {
    // Lets the supporter screen switch its own updating and drawing on; the counterpart below
    // switches it off. Both do nothing without a work.
    if (W() != nullptr) set(TSS_SUPPORTER_OPEN);
}

void MenuTeamSettingS_FinishSelectSupporter() {
    if (W() != nullptr) clr(TSS_SUPPORTER_OPEN);
}

namespace {

// Puts a new person in a post, 0 for the coach and 1 for the manager. facePage takes the player's
// serial, or 0 if the id has no definition, and the cut pointers are reset because they belonged
// to the previous face.
void set_supporter(int role, int id) {
    TeamSettingS_WORK* w = W();
    if (w == nullptr) return;
    const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(id);
    w->supporter[role].id = id;
    w->supporter[role].facePage = d != nullptr ? s32(d->serial) : 0;
    w->supporter[role].faceUV = w->supporter[role].frameUV = nullptr;
    // the panel's plate follows at once
    w->supX = w->supY = -10000;
}

}  // namespace

void MenuTeamSettingS_SetKantoku(int id) { set_supporter(0, id); }
void MenuTeamSettingS_SetManager(int id) { set_supporter(1, id); }
