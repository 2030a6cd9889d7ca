// The assist sub-menu: the coach and manager role windows, who may take which role, the main
// user's rule and the join panels of further remotes.
#include "menu/MenuSelectAssist.h"

#include <cstdio>
#include <initializer_list>
#include <new>
#include <string>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/wii_pad.h"
#include "match/PlayerDef.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace MENU_SELECT_ASSIST {
namespace {

constexpr int kHelpLoop = 2530;
constexpr int kMsgEnd = 193;
// These three lengths, in frames, count only without sprites; with them a step ends when its
// animation slot has ended. 12 frames at the 40 pixels a frame that Draw uses carry the panels
// over 480 pixels, the screen's height.
constexpr int kSlideFrames = 12;
constexpr int kDecideFrames = 16;
constexpr int kJoinFrames = 24;
constexpr int kCtrlPictureSize = 32;  // a controller's picture fills its page
// The role windows and the end button (x0, y0, x1, y1); the end button by placement: centre, side 0,
// side 1.
constexpr s32 kWindow[2][4] = {{196, 120, 406, 320}, {446, 120, 656, 320}};
// The row is 0 without F_SIDE and 1 + side with it, so side 1 takes the third row.
constexpr s32 kEnd[3][4] = {{346, 344, 506, 384}, {120, 400, 280, 440}, {572, 400, 732, 440}};
// Fallback places of the join panels: user u starts at 196 + (u - 1) * 158, which gives 196, 354
// and 512 for users 1-3.
constexpr s32 kJoinX = 196, kJoinY = 404, kJoinW = 150, kJoinTextX = 84;
// Join panels' user colours (users 1-3).
constexpr u32 kUserCol[4] = {0x803030E0u, 0x801E7B80u, 0x803A8019u, 0x80806C00u};

MenuSelectAssist_WORK* of(void* work) { return static_cast<MenuSelectAssist_WORK*>(work); }

// Entry numbers in the host's layout. The end button has one entry for each placement (43-45) and
// the join panels one for each of users 1-3 (46-48).
constexpr int kLoWindow[2] = {12, 15}, kLoEnd = 43, kLoJoin = 46;

// A rectangle (x0, y0, x1, y1) from an entry of the host's layout (display size its extent), the
// fallback without it.
void rect_of(const MenuSelectAssist_WORK* w, int n, const s32 fallback[4], s32 out[4]) {
    // An entry counts only when a layout exists, the number lies within its rows and the display
    // width is positive. It holds a position and a size, so x 196 with width 210 gives a right
    // edge of 406.
    if (w->layout != nullptr && n >= 0 && u32(n) < w->layoutRows && s16(w->layout[n].dw) > 0) {
        const STRUC_LAYOUT& e = w->layout[n];
        out[0] = s16(e.x), out[1] = s16(e.y), out[2] = s16(e.x) + s16(e.dw), out[3] = s16(e.y) + s16(e.dh);
        return;
    }
    for (int i = 0; i < 4; i++) out[i] = fallback[i];
}

// The windows' and the end button's rectangles by the placement.
void place_rects(MenuSelectAssist_WORK* w) {
    // Runs on each start of the menu, because F_SIDE and side decide the end button's row and an
    // earlier run may have left the rectangles moved by the window's animation.
    const int place = (w->flags & F_SIDE) ? 1 + w->side : 0;
    rect_of(w, kLoEnd + place, kEnd[place], w->btnRect);
    for (int r = 0; r < 2; r++) rect_of(w, kLoWindow[r], kWindow[r], w->assist[r].rect);
}

// Relies on NO_USER comparing above 3; the same test lets assistUser serve as an index into
// kUserCol.
bool held(const MenuSelectAssist_WORK* w, int role) { return w->assist[role].assistUser <= 3; }

// Steps are pushed from last to first, so the first one listed ends on top and runs first:
// {Task_Decide, Task_Out} pushes Task_Out, then Task_Decide.
void run(MenuSelectAssist_WORK* w, std::initializer_list<TASK_STEP> steps) {
    const TASK_STEP* s = steps.end();
    while (s != steps.begin()) w->task->Push(*--s, w);
}

// A text placed on the screen's wide-laid windows: it moves with them on a 4:3 screen.
std::string wide_text(const char* text) { return std::string("#W") + text; }

bool inside(int user, const s32 r[4]) { return MenuCsrPointer_GetInnerToRect(user, r[0], r[1], r[2], r[3], 0, 0) != 0; }

// A user 1-3 who may act: in join mode one who joined; otherwise every listed user.
bool present(const MenuSelectAssist_WORK* w, int u) {
    // Controller 0 passes without a connection check; the others need both a live controller and a
    // join state above 0.
    if (u == 0) return true;
    return IsConnect(u) && w->joinPanel[u].joinState > 0;
}

// Hides the pointer and stops its use together; cursor_on undoes both and also takes away the grey
// look.
void cursor_off(int u) {
    MenuCsrPointer_Show(u, false);
    MenuCsrPointer_Use(u, false);
}

void cursor_on(int u) {
    MenuCsrPointer_Show(u, true);
    MenuCsrPointer_Use(u, true);
    MenuCsrPointer_Gray(u, false);
}

// Declared ahead because Task_Loop queues both steps before their definitions.
void Task_Out(int phase, void* work);
void Task_Decide(int phase, void* work);

// The window's player tells the two display modes apart. Init returns before making any other
// player when this one has no data, so without it the button, role and join players are null too.
bool sprites(const MenuSelectAssist_WORK* w) { return w->windowSsa != nullptr; }

// The window's animation: 0 in, 1 at rest, 2 out.
void play_window(MenuSelectAssist_WORK* w, int slot) {
    // All three slots are ended first so that two phases of the window never play over each other.
    // Only the resting slot loops.
    if (!sprites(w)) return;
    for (int s = 0; s < 3; s++) w->windowSsa->EndSsa(s);
    w->windowSsa->PlaySsa(slot, w->ot, 0, 0, SSA_WIDE | (slot == 1 ? SSA_LOOP : SSA_KEEP), w->windowCb);
}

// The frame count matters only without sprites. Both callers hand in a count that starts at 1, so
// the slide is over on the 12th update.
bool window_played(const MenuSelectAssist_WORK* w, int slot, int frames) {
    return sprites(w) ? w->windowSsa->SlotEnded(slot) : frames >= kSlideFrames;
}

// The end button: 0 in, 1 at rest with its highlight (shown while hovered), 2 decide.
void play_button(MenuSelectAssist_WORK* w, int slot, bool shown) {
    // Restarts only the slot asked for, so the intro (0) and the hidden highlight (1) can run side
    // by side. set_rollover later just shows or hides slot 1 without starting it again.
    if (w->buttonSsa == nullptr) return;
    w->buttonSsa->EndSsa(slot);
    w->buttonSsa->PlaySsa(slot, w->ot, w->btnRect[0], w->btnRect[1], SSA_WIDE | (slot == 1 ? SSA_LOOP : SSA_KEEP), w->buttonCb);
    w->buttonSsa->ShowSsa(slot, shown);
}

// A role window: 0 its highlight (shown while hovered), 1 the decide flash.
void play_role(MenuSelectAssist_WORK* w, int role, int slot, bool shown) {
    CSprAnim* a = w->roleSsa[role];
    if (a == nullptr) return;
    a->EndSsa(slot);
    a->PlaySsa(slot, w->ot + 1, w->assist[role].rect[0], w->assist[role].rect[1], SSA_WIDE | (slot == 0 ? SSA_LOOP : SSA_KEEP), nullptr);
    a->ShowSsa(slot, shown);
}

// A join panel shows one of its five looks; the joining look plays once from its start.
void show_join(MenuSelectAssist_WORK* w, int u, int slot) {
    // remocon_updatestat calls this every frame with the current look, so the early return is what
    // keeps a running animation from starting over. joinShown is -1 while no look is playing.
    CSprAnim* a = w->joinSsa[u];
    if (a == nullptr || w->joinShown[u] == slot) return;
    if (w->joinShown[u] >= 0) a->EndSsa(w->joinShown[u]);
    a->PlaySsa(slot, w->ot, w->joinPos[u][0], w->joinPos[u][1], SSA_WIDE | (slot == 3 ? SSA_KEEP : SSA_LOOP), w->joinCb[u]);
    w->joinShown[u] = slot;
}

// The players follow the places the window's animation gives the button, windows and panels.
void follow(MenuSelectAssist_WORK* w) {
    // PlaySsa fixes a position only at the start, while the window's callback keeps moving the
    // rectangles and panel places; the offsets are therefore renewed on every Exec.
    for (int slot = 0; slot < 3 && w->buttonSsa != nullptr; slot++) w->buttonSsa->SSA_SetOffset(slot, w->btnRect[0], w->btnRect[1]);
    for (int r = 0; r < 2; r++)
        for (int slot = 0; slot < 2 && w->roleSsa[r] != nullptr; slot++)
            w->roleSsa[r]->SSA_SetOffset(slot, w->assist[r].rect[0], w->assist[r].rect[1]);
    for (int u = 1; u < 4; u++)
        if (w->joinSsa[u] != nullptr && w->joinShown[u] >= 0) w->joinSsa[u]->SSA_SetOffset(w->joinShown[u], w->joinPos[u][0], w->joinPos[u][1]);
}

// A one-shot step: the work is done on entry and the first update takes it off. Clearing
// decideAnim drops a role flash left over from an earlier run.
void Task_Start(int phase, void* work) {
    MenuSelectAssist_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->titleTex > 0) TitleBar_Start(w->titleTex, 0, 0);
        for (int i = 0; i < w->activeCount; i++) w->userState[w->activeUser[i]].hover = HOVER_UNKNOWN;
        for (ASSIST& a : w->assist) a.decideAnim = 0;
        w->lastHover[0] = w->lastHover[1] = HOVER_NONE;
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

// The timer runs from 0 to 12 and Draw turns it into the slide offset, so the plain panels start
// 480 pixels low and come to rest at 0.
void Task_WindowIn(int phase, void* work) {
    MenuSelectAssist_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->timer = 0;
        w->btnHover = 0;
        play_window(w, 0);
        play_button(w, 0, true);
        // The highlight is started hidden here, since set_rollover only switches its visibility.
        play_button(w, 1, false);
        // Settles who counts as joined before the first remocon_updatestat reads the join states.
        if (w->flags & F_JOIN) w->remocon_start();
    }
    if (phase == TASK_PHASE_EXEC) {
        if (w->flags & F_JOIN) w->remocon_updatestat();
        if (window_played(w, 0, ++w->timer)) w->task->Pop(false);
    }
    if (phase == TASK_PHASE_END) {
        // Pins the timer at its full value so that Draw's slide offset is 0 while the menu is in
        // use.
        w->timer = kSlideFrames;
        play_window(w, 1);
        for (int r = 0; r < 2; r++) play_role(w, r, 0, false);
    }
}

void Task_Loop(int phase, void* work) {
    MenuSelectAssist_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        cursor_on(w->user);
        MenuCsrPointer_ResRollover(w->user);
        if (w->flags & F_HELP) HelpBar_SetTextID(kHelpLoop);
        w->flags &= ~(F_END | 0x0008u | F_OUT);
    }
    if (phase != TASK_PHASE_EXEC) return;
    // a help bar coming in holds the input; a host without one does not wait
    if ((w->flags & F_HELP) && HelpBar_IsDisp() && !HelpBar_IsDispLoop()) return;
    // Input comes before the panel update: a press that sets JOIN_START here already shows the
    // joining look in the same frame.
    const int r = w->accept_main();
    if (w->flags & F_JOIN) w->remocon_updatestat();
    if (r == 1) {
        w->flags |= F_END;
        // The loop has to come off before the closing steps go on, or the Pop would take one of
        // those instead. Once both have finished the stack is empty, which MainTask reads as the
        // end of the menu.
        w->task->Pop(true);
        run(w, {Task_Decide, Task_Out});
    }
}

// Plays the end button's decide look and hides the highlights that set_rollover no longer updates,
// as accept_main is not called from here on.
void Task_Decide(int phase, void* work) {
    MenuSelectAssist_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->timer = 0;
        w->flags |= F_OUT;
        if (w->buttonSsa != nullptr) w->buttonSsa->EndSsa(1);
        play_button(w, 2, true);
        for (int r = 0; r < 2; r++)
            if (w->roleSsa[r] != nullptr) w->roleSsa[r]->ShowSsa(0, false);
    }
    // With sprites the timer still counts, but the end of slot 2 decides; without them the step
    // lasts 16 updates.
    if (phase == TASK_PHASE_EXEC && (w->buttonSsa != nullptr ? (++w->timer, w->buttonSsa->SlotEnded(2)) : ++w->timer >= kDecideFrames))
        w->task->Pop(false);
    if (phase == TASK_PHASE_END) w->flags &= ~F_OUT;
}

void Task_Out(int phase, void* work) {
    MenuSelectAssist_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->titleTex > 0) TitleBar_Hide(false);
        // Counts down from 12, the reverse of the way in, so the plain panels' offset grows from 0
        // to 480. The number passed on is the frames gone by: 12 - 11 = 1 on the first update.
        w->timer = kSlideFrames;
        w->flags |= F_OUT;
        play_window(w, 2);
    }
    if (phase == TASK_PHASE_EXEC && window_played(w, 2, kSlideFrames - --w->timer)) w->task->Pop(false);
    if (phase == TASK_PHASE_END) {
        w->flags &= ~F_OUT;
        if (sprites(w)) w->windowSsa->EndSsa(2);
        for (int slot = 0; slot < 3 && w->buttonSsa != nullptr; slot++) w->buttonSsa->EndSsa(slot);
        for (CSprAnim* a : w->roleSsa)
            for (int slot = 0; slot < 2 && a != nullptr; slot++) a->EndSsa(slot);
        for (int u = 1; u < 4; u++) {
            if (w->joinSsa[u] != nullptr && w->joinShown[u] >= 0) w->joinSsa[u]->EndSsa(w->joinShown[u]);
            // Forgetting the look matters for the next run: show_join would otherwise take an
            // ended look for one still playing and not start it.
            w->joinShown[u] = -1;
        }
    }
}

}  // namespace

// The range test comes first, as user indexes the connection table; a negative connection type
// means no controller.
bool IsConnect(int user) { return user >= 0 && user < 4 && app_wk.user_contype[user] >= 0; }

// Builds the task stack and, where there is picture data, the players. The data numbers in
// windowData, buttonData, roleData and joinData must be filled in before the call, because they
// decide which players are made.
void MenuSelectAssist_WORK::Init(int s, int u, bool joinMode) {
    side = s;
    user = u;
    // Built in place on memory from MEMAlloc, so Term hands it back with MEMFree and not with
    // delete.
    task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    task->Create(16);
    // The flags are assigned, not added to, so placement and help bits set before Init are lost.
    flags = joinMode ? u32(F_JOIN) : 0u;
    for (ASSIST& a : assist) a.assistUser = NO_USER;
    for (USER_STATE& st : userState) st = {HOVER_UNKNOWN, ROLE_NONE};
    for (JOIN_PANEL& j : joinPanel) j = {s8(JOIN_NO), 1, 0};
    activeCount = 1;
    activeUser[0] = u;
    windowSsa = nullptr;
    windowCb = nullptr;
    buttonSsa = nullptr;
    buttonCb = nullptr;
    for (int i = 0; i < 4; i++) {
        joinSsa[i] = nullptr;
        joinCb[i] = nullptr;
        joinShown[i] = -1;
    }
    roleSsa[0] = roleSsa[1] = nullptr;
    // Without window data the menu runs on plain panels; every player was set to null above, which
    // the other methods test for.
    if (windowData[0] <= 0) return;
    windowSsa = new CSprAnim;
    windowSsa->SSA_alloc(3);
    SSALoadSet2(windowSsa, 0, windowData[0]);
    SSALoadSub(windowSsa, 1, windowData[1]);
    SSALoadSub(windowSsa, 2, windowData[2]);
    windowCb = new WINDOW::SSCB::CSetCallback;
    windowCb->work = this;
    // the button, the role windows and the join panels are drawn on the window's pictures
    if (buttonData[0] > 0) {
        buttonSsa = new CSprAnim;
        buttonSsa->SSA_alloc(3);
        for (int slot = 0; slot < 3; slot++) SSALoadSub(buttonSsa, slot, buttonData[slot]);
        SSASetTPage(buttonSsa, windowData[0]);
        buttonCb = new BUTTON::SSCB::CSetCallback;
        buttonCb->work = this;
    }
    for (int r = 0; r < 2 && roleData[0] > 0; r++) {
        roleSsa[r] = new CSprAnim;
        roleSsa[r]->SSA_alloc(2);
        for (int slot = 0; slot < 2; slot++) SSALoadSub(roleSsa[r], slot, roleData[slot]);
        SSASetTPage(roleSsa[r], windowData[0]);
    }
    // Starts at 1 because controller 0 has no join panel; its player and callback stay null.
    for (int u = 1; u < 4 && (flags & F_JOIN) && joinData[0] > 0; u++) {
        joinSsa[u] = new CSprAnim;
        joinSsa[u]->SSA_alloc(5);
        for (int slot = 0; slot < 5; slot++) SSALoadSub(joinSsa[u], slot, joinData[slot]);
        SSASetTPage(joinSsa[u], windowData[0]);
        joinCb[u] = new REMOCON::SSCB::CSetCallback;
        // The callback picks the panel's colour and controller picture by this number and rejects
        // anything outside 1-3.
        joinCb[u]->user = u;
        joinCb[u]->work = this;
    }
}

void MenuSelectAssist_WORK::PreExec() {
    if (windowSsa != nullptr) SSATPageMapping(windowSsa);
    if (buttonSsa != nullptr) SSATPageMapping(buttonSsa);
    for (CSprAnim* a : roleSsa)
        if (a != nullptr) SSATPageMapping(a);
    for (CSprAnim* a : joinSsa)
        if (a != nullptr) SSATPageMapping(a);
}

// The window is advanced first, then follow hands its places on, and only then do the dependent
// players step, so that they run with the offsets just set.
void MenuSelectAssist_WORK::Exec() {
    if (windowSsa != nullptr) windowSsa->Exec(32, 0);
    follow(this);
    if (buttonSsa != nullptr) buttonSsa->Exec(32, 0);
    for (CSprAnim* a : roleSsa)
        if (a != nullptr) a->Exec(32, 0);
    for (CSprAnim* a : joinSsa)
        if (a != nullptr) a->Exec(32, 0);
}

// Pointers are set to null after freeing, so a second call finds nothing left to free and returns
// at the task check.
void MenuSelectAssist_WORK::Term() {
    delete windowSsa;
    delete windowCb;
    windowSsa = nullptr;
    windowCb = nullptr;
    delete buttonSsa;
    delete buttonCb;
    buttonSsa = nullptr;
    buttonCb = nullptr;
    for (CSprAnim*& a : roleSsa) {
        delete a;
        a = nullptr;
    }
    for (int u = 0; u < 4; u++) {
        delete joinSsa[u];
        delete joinCb[u];
        joinSsa[u] = nullptr;
        joinCb[u] = nullptr;
    }
    if (task == nullptr) return;
    // The entries go first, since their pointer is read out of the task's own memory.
    MEMFree(task->entries);
    MEMFree(task);
    task = nullptr;
}

// Index 0 is the coach and 1 the manager throughout; the id is used to look up the name shown in
// the window.
void MenuSelectAssist_WORK::SetAssistID(int coachId, int managerId) {
    assist[0].assistId = coachId;
    assist[1].assistId = managerId;
}

// A texture number of 0 or less greys the role's window out and makes chk_possible_select_user
// refuse it.
void MenuSelectAssist_WORK::SetAssistTexture(int coachTex, int managerTex) {
    assist[0].assistTex = coachTex;
    assist[1].assistTex = managerTex;
}

// Gives both roles back but leaves the join states alone and does not work out anew who may
// select; StartSetting does that.
void MenuSelectAssist_WORK::ResUser() {
    for (USER_STATE& st : userState) st.userRole = ROLE_NONE;
    for (ASSIST& a : assist) {
        a.assistUser = NO_USER;
        a.unselectable = 0;
    }
}

// A user outside 0-3, such as NO_USER, is stored and ends the call. For a real user the other role
// is checked again, since with two players one taken role closes the other.
void MenuSelectAssist_WORK::SetUser(int role, int u) {
    if (role < 0 || role > 1) return;
    assist[role].assistUser = u;
    assist[role].unselectable = 0;
    if (u < 0 || u > 3) return;
    userState[u].userRole = role;
    chk_possible_select(1 - role);
}

// JOIN_ADVANCE marks someone who joined before the menu opens. remocon_start turns it into
// JOIN_YES; a connected user with neither this mark nor a role is set to JOIN_NO there.
void MenuSelectAssist_WORK::JoinUser(int u) {
    if (u >= 0 && u < 4) joinPanel[u].joinState = IsConnect(u) ? JOIN_ADVANCE : JOIN_NO;
}

// Holding a role counts as joined whatever the join state says.
bool MenuSelectAssist_WORK::CheckJoinUser(int u) const {
    return u >= 0 && u < 4 && (userState[u].userRole <= ROLE_MANAGER || joinPanel[u].joinState > 0);
}

// Starts at 1 for controller 0: with user 1 joined and user 3 holding a role the result is 3.
int MenuSelectAssist_WORK::CountJoinUser() const {
    int n = 1;
    for (int u = 1; u < 4; u++) n += CheckJoinUser(u) ? 1 : 0;
    return n;
}

// Tells whether u may take a role at all: the role needs a picture, u must not hold one yet and
// somebody else must be active. It does not test that this very role is free when three or more
// are active, so set_rollover checks held() itself.
bool MenuSelectAssist_WORK::chk_possible_select_user(int role, int u) const {
    if (role < 0 || role > 1 || u < 0 || u > 3) return false;
    if (assist[role].assistTex <= 0 || activeCount == 1 || userState[u].userRole != ROLE_NONE) return false;
    const bool free0 = !held(this, 0), free1 = !held(this, 1);
    // two players can give at most one of them to a role
    if (activeCount == 2) return free0 && free1;
    // With three or four active, both roles can be given and a player still remains, so one free
    // role is enough.
    return free0 || free1;
}

void MenuSelectAssist_WORK::chk_possible_select(int role) {
    // A held role keeps its state. For a free one, a user whose userRole still names it is put
    // back as its holder before anything else is judged.
    if (held(this, role)) return;
    for (int u = 0; u < 4; u++) {
        if (userState[u].userRole == role) {
            assist[role].assistUser = u;
            return;
        }
    }
    for (int u = 0; u < 4; u++) {
        // The first user without a role answers for all: apart from userRole and the range check,
        // the test does not depend on the user, so others without a role would get the same
        // result.
        if (userState[u].userRole != ROLE_NONE) continue;
        assist[role].unselectable = chk_possible_select_user(role, u) ? 0 : 1;
        return;
    }
}

// Controller 0 may keep a role only while another joined user is left without one. If user 0 is
// coach and user 1, the only one joined, takes the manager role or leaves, the coach role is
// freed. With two or more joined it stays, because only one other role exists to be held.
void MenuSelectAssist_WORK::chk_user_assist() {
    const int b = userState[0].userRole;
    if (b > ROLE_MANAGER) return;
    int joined = 0, other = -1;
    for (int u = 1; u < 4; u++) {
        if (joinPanel[u].joinState > 0) {
            joined++;
            other = u;
        }
    }
    if (!(joined == 0 || (joined == 1 && userState[other].userRole <= ROLE_MANAGER))) return;
    assist[b].assistUser = NO_USER;
    assist[b].unselectable = 0;
    for (USER_STATE& st : userState)
        if (st.userRole == b) st.userRole = ROLE_NONE;
    // Ends at once, as controller 0 holds no role after the loop above.
    chk_user_assist();
    chk_possible_select(0);
    chk_possible_select(1);
}

// Frees a role for everybody who carries it. Both roles are judged again because freeing one can
// reopen the other when two players are active. The cancel sound also plays when the cause is a
// lost controller, not a press.
void MenuSelectAssist_WORK::release(int role) {
    assist[role].assistUser = NO_USER;
    assist[role].unselectable = 0;
    for (USER_STATE& st : userState)
        if (st.userRole == role) st.userRole = ROLE_NONE;
    if (flags & F_JOIN) chk_user_assist();
    chk_possible_select(0);
    chk_possible_select(1);
    SNDSeSysCANCEL(-1);
}

// Builds the first list of active users: controller 0, then the connected ones that already hold a
// role. In join mode accept_main rebuilds it from the join states on each call.
void MenuSelectAssist_WORK::StartSetting() {
    activeCount = 1;
    activeUser[0] = 0;
    for (int u = 1; u < 4; u++)
        if (IsConnect(u) && userState[u].userRole <= ROLE_MANAGER) activeUser[activeCount++] = u;
    // With nobody but controller 0 left, no role can stay taken, so both are cleared.
    if (activeCount == 1) {
        for (int role = 0; role < 2; role++) {
            assist[role].assistUser = NO_USER;
            assist[role].unselectable = 0;
            for (USER_STATE& st : userState)
                if (st.userRole == role) st.userRole = ROLE_NONE;
        }
        chk_user_assist();
    }
    chk_possible_select(0);
    chk_possible_select(1);
}

// Finds what each active user points at and sets the highlights from it. The end button is tested
// first and wins over a role window. A role counts only if it is free and open to that user, so
// hover can later be used as proof of a valid target.
void MenuSelectAssist_WORK::set_rollover() {
    bool endLit = false;
    for (int i = 0; i < activeCount; i++) {
        const int u = activeUser[i];
        int hover = HOVER_NONE;
        if (inside(u, btnRect)) {
            hover = HOVER_END;
        } else {
            for (int r = 0; r < 2; r++) {
                if (!held(this, r) && chk_possible_select_user(r, u) && inside(u, assist[r].rect)) {
                    hover = HOVER_COACH + r;
                    break;
                }
            }
        }
        userState[u].hover = hover;
        endLit = endLit || hover == HOVER_END;
    }
    btnHover = endLit ? 1 : 0;
    if (buttonSsa != nullptr) buttonSsa->ShowSsa(1, endLit);
    for (int r = 0; r < 2; r++) {
        bool lit = false;
        for (int i = 0; i < activeCount; i++) lit = lit || userState[activeUser[i]].hover == HOVER_COACH + r;
        // The highlight gives way while the decide flash of that role is running.
        lastHover[r] = lit && assist[r].decideAnim == 0 ? HOVER_COACH + r : HOVER_NONE;
        if (roleSsa[r] != nullptr) roleSsa[r]->ShowSsa(0, lastHover[r] == HOVER_COACH + r);
    }
}

// One frame of input: advance the role flashes, find the hovers, update who has joined, then act
// on presses. Returns 1 when an active user decides on the end button and 0 otherwise.
int MenuSelectAssist_WORK::accept_main() {
    // 1.
    for (int r = 0; r < 2; r++) {
        ASSIST& a = assist[r];
        // decideAnim goes from 1 (asked for by a press) to 2 (flash playing) and back to 0. The
        // press is handled further down, so the flash starts on the next call.
        if (a.decideAnim == 1) {
            a.decideTimer = 0;
            a.decideAnim = 2;
            play_role(this, r, 1, true);
        } else if (a.decideAnim == 2 && (roleSsa[r] != nullptr ? (++a.decideTimer, roleSsa[r]->SlotEnded(1)) : ++a.decideTimer >= kDecideFrames)) {
            a.decideAnim = 0;
            lastHover[r] = HOVER_NONE;
        }
    }
    // 2.
    set_rollover();
    // 3.
    if (flags & F_JOIN) {
        // The list is rebuilt from scratch with controller 0 first; the old count only tells
        // whether the roles have to be judged again.
        const int before = activeCount;
        activeCount = 1;
        activeUser[0] = 0;
        for (int u = 1; u < 4; u++) {
            if (!IsConnect(u)) {
                // Covers a lost controller without a role; one that held a role is released by
                // remocon_updatestat. Neither gets into the active list.
                if (joinPanel[u].joinState > 0 && userState[u].userRole == ROLE_NONE) {
                    joinPanel[u].joinState = JOIN_NO;
                    chk_user_assist();
                    MenuCsrPointer_Disable(u);
                }
                continue;
            }
            JOIN_PANEL& j = joinPanel[u];
            if (j.joinState > 0) {
                // Cancel leaves the menu only for a user without a role. A role holder stays
                // listed and the same press gives the role back below, so leaving takes a second
                // press.
                if (IsButtonPushed_Cancel(u) && userState[u].userRole == ROLE_NONE) {
                    j.joinState = JOIN_NO;
                    SNDSeSysCANCEL(-1);
                    chk_user_assist();
                    MenuCsrPointer_Disable(u);
                } else {
                    activeUser[activeCount++] = u;
                }
            } else if (j.joinState == JOIN_NO && IsButtonPushed_OK(u)) {
                // The new user enters the active list on the next call, so the press that joins
                // cannot also decide on whatever lies under the pointer.
                j.joinState = JOIN_START;
                cursor_on(u);
                SNDSeSysOK(-1);
            }
        }
        if (activeCount != before) {
            // chk_possible_select_user depends on activeCount: going from three users to two, for
            // example, closes the second role once one is held.
            chk_possible_select(0);
            chk_possible_select(1);
        }
    }
    // 4.
    for (int i = 0; i < activeCount; i++) {
        const int u = activeUser[i];
        const int hover = userState[u].hover;
        if (IsButtonPushed_OK(u)) {
            if (hover == HOVER_END) {
                SNDSeSysOK(-1);
                return 1;
            }
            if (hover == HOVER_COACH || hover == HOVER_MANAGER) {
                const int r = hover - HOVER_COACH;
                // Also stops a second user who presses on the same role in the same frame: his
                // hover was found before the first one took it, and decideAnim is already 1.
                if (assist[r].decideAnim != 0) continue;
                // The hover can be out of date here too. With two active, if user 0 has just
                // become coach, user 1 pressing on manager in the same frame gets the refusal
                // sound.
                if (!chk_possible_select_user(r, u)) {
                    SNDSeSysBAD(-1);
                    continue;
                }
                assist[r].assistUser = u;
                assist[r].unselectable = 0;
                userState[u].userRole = r;
                chk_possible_select(1 - r);
                assist[r].decideAnim = 1;
                SNDSeSysOK(-1);
                // Once no role is open, the first present user without a role stays as the player
                // and the others without one are shut out. With user 1 coach and user 2 manager,
                // controller 0 plays and user 3 is blocked; with 0 and 1 in the roles, user 2
                // plays.
                if ((flags & F_JOIN) && !any_open()) {
                    int player = 0;
                    for (int p = 0; p < 4; p++) {
                        if (userState[p].userRole == ROLE_NONE && present(this, p)) {
                            player = p;
                            break;
                        }
                    }
                    for (int p = 1; p < 4; p++) {
                        if (p == player || userState[p].userRole != ROLE_NONE) continue;
                        joinPanel[p].joinState = JOIN_BLOCKED;
                        MenuCsrPointer_Disable(p);
                    }
                }
            }
        } else if (IsButtonPushed_Cancel(u) && userState[u].userRole <= ROLE_MANAGER) {
            // Returns right after the release, since it can also take controller 0's role away and
            // later users in the list would act on changed roles.
            release(userState[u].userRole);
            return 0;
        }
    }
    return 0;
}

// Brings join states and pointers in line when the window comes in: a connected user with a role
// or JOIN_ADVANCE becomes JOIN_YES, the rest JOIN_NO. A role held by a lost controller is given
// back on the way.
void MenuSelectAssist_WORK::remocon_start() {
    for (int u = 1; u < 4; u++) {
        const bool role = userState[u].userRole <= ROLE_MANAGER;
        if (!IsConnect(u) || (!role && joinPanel[u].joinState != JOIN_ADVANCE)) {
            if (role) release(userState[u].userRole);
            joinPanel[u].joinState = JOIN_NO;
            cursor_off(u);
        } else {
            joinPanel[u].joinState = JOIN_YES;
            MenuCsrPointer_Show(u, true);
            MenuCsrPointer_Use(u, true);
        }
    }
}

// Advances the join states and chooses each panel's look: 0 no controller, 1 may join, 2 joined, 3
// joining, 4 shut out. Draw uses the same number as an index into its colours and labels.
void MenuSelectAssist_WORK::remocon_updatestat() {
    // someone holding no role has joined with his remote
    auto free_joined = [this](int except) {
        for (int p = 1; p < 4; p++)
            if (p != except && IsConnect(p) && joinPanel[p].joinState > 0 && userState[p].userRole == ROLE_NONE) return true;
        return false;
    };
    for (int u = 1; u < 4; u++) {
        JOIN_PANEL& j = joinPanel[u];
        const bool role = userState[u].userRole <= ROLE_MANAGER;
        if (!IsConnect(u)) {
            if (role) release(userState[u].userRole);
            // With every role taken and a free player already joined, there is no place left, so
            // the panel shows the shut-out look even without a controller.
            j.slot = !any_open() && userState[u].userRole == ROLE_NONE && free_joined(u) ? 4 : 0;
            show_join(this, u, j.slot);
            continue;
        }
        switch (j.joinState) {
        case JOIN_BLOCKED:
            j.slot = 4;
            // A role opening up lifts the block, but the panel keeps look 4 for this frame and
            // changes on the next.
            if (any_open() || role) j.joinState = JOIN_NO;
            break;
        case JOIN_START:
            j.slot = 3;
            j.timer = 0;
            j.joinState = JOIN_RUN;
            break;
        case JOIN_RUN:
            j.slot = 3;
            // joinShown is compared first so that the end of slot 3 is asked for only when that
            // look is the one playing. Without a player the joining look lasts 24 frames.
            if (joinSsa[u] != nullptr ? (++j.timer, joinShown[u] == 3 && joinSsa[u]->SlotEnded(3)) : ++j.timer >= kJoinFrames)
                j.joinState = JOIN_YES;
            break;
        case JOIN_NO:
            j.slot = 1;
            // The counterpart of the release above: someone not joined is blocked as soon as no
            // role is open and another joined user is free to play.
            if (!any_open() && !role && free_joined(u)) {
                j.slot = 4;
                j.joinState = JOIN_BLOCKED;
            }
            break;
        default: j.slot = 2; break;
        }
        show_join(this, u, j.slot);
    }
}

// Drawn as plain panels: the two role windows with face and name, the end button and, in join
// mode, one panel per further remote.
void MenuSelectAssist_WORK::Draw() {
    // The task stack is empty before MainTask starts and after Task_Out has finished, so nothing
    // is drawn then.
    if (task == nullptr || task->IsEmpty()) return;
    if (!(flags & F_SIDE)) disp_bmask(maskOt, 0x40000000u, 0, 0, 852, 480);
    // the sprites move the windows themselves (their callbacks place the rectangles)
    if (sprites(this)) windowSsa->Draw();
    if (buttonSsa != nullptr) buttonSsa->Draw();
    for (CSprAnim* a : roleSsa)
        if (a != nullptr) a->Draw();
    for (CSprAnim* a : joinSsa)
        if (a != nullptr) a->Draw();
    // Timer 0 gives 480 pixels, 3 gives 360 and 12 or more gives 0. With sprites the animation
    // moves the rectangles, so no offset is added.
    const int slide = sprites(this) ? 0 : (kSlideFrames - (timer < kSlideFrames ? timer : kSlideFrames)) * 40;
    for (int r = 0; r < 2; r++) {
        ASSIST& a = assist[r];
        const int x0 = a.rect[0], y0 = a.rect[1] + slide, w = a.rect[2] - x0, h = a.rect[3] - a.rect[1];
        const bool grey = a.unselectable != 0 || a.assistTex <= 0;
        disp_bmask(ot, grey ? 0x7C303030u : 0x7C102040u, x0, y0, w, h);
        // Highlight and flash are drawn by hand only when the role has no player of its own.
        if (roleSsa[r] == nullptr) {
            if (lastHover[r] == HOVER_COACH + r) disp_bmask(ot + 1, 0x40FFE080u, x0 + 4, y0 + 4, w - 8, h - 8);
            if (a.decideAnim != 0) disp_bmask(ot + 1, 0x60FFFFFFu, x0 + 4, y0 + 4, w - 8, h - 8);
        }
        if (held(this, r)) disp_bmask(ot + 1, kUserCol[a.assistUser] & 0x50FFFFFFu, x0 + 4, y0 + 4, w - 8, h - 8);
        disp_zen_ot(wide_text(MESSGet(1, r == 0 ? 233 : 234)).c_str(), x0 + 12, y0 + 8, 75, ot + 3);
        if (a.assistTex > 0) {
            MenuCmnTeamMember_PrimPlayerPrim prim{};
            MenuCmnTeamMember_SetPrimSupporter(r, ot + 2, a.assistTex, x0 + w / 2 - 40, y0 + 44, nullptr, nullptr, &prim);
            MenuCmnTeamMember_RenderPrimSupporter(&prim, held(this, r) ? a.assistUser : -1, grey);
            const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(a.assistId);
            // A role whose id finds no player entry is drawn without a name.
            if (d != nullptr) {
                char name[96];
                std::snprintf(name, sizeof name, "#W%s%s", grey ? "#c444#=" : "", NameTblGet(d->name_no));
                disp_zen_ot(name, x0 + 12, y0 + h - 40, 75, ot + 3);
            }
        }
        if (held(this, r)) {
            char num[16];
            std::snprintf(num, sizeof num, "#W%dP", a.assistUser + 1);
            disp_zen_ot(num, x0 + w - 48, y0 + 8, 75, ot + 3);
        }
    }
    if (buttonSsa == nullptr) {
        const int by = btnRect[1] + slide;
        disp_bmask(ot, btnHover ? 0x80FFD060u : 0x70204060u, btnRect[0], by, btnRect[2] - btnRect[0], btnRect[3] - btnRect[1]);
        disp_zen_ot(wide_text(MESSGet(1, kMsgEnd)).c_str(), btnRect[0] + 40, by + 8, 75, ot + 1);
    }
    if (!(flags & F_JOIN)) return;
    for (int u = 1; u < 4; u++) {
        const JOIN_PANEL& j = joinPanel[u];
        const s32 fallback[4] = {kJoinX + (u - 1) * (kJoinW + 8), kJoinY, kJoinX + (u - 1) * (kJoinW + 8) + kJoinW, kJoinY + 40};
        s32 box[4];
        rect_of(this, kLoJoin + u - 1, fallback, box);
        if (sprites(this)) {
            // The far corner is shifted first, while box still holds the old origin; the other way
            // round the difference would be 0 and the panel's size would change.
            box[2] += joinPos[u][0] - box[0], box[3] += joinPos[u][1] - box[1];
            box[0] = joinPos[u][0], box[1] = joinPos[u][1];
        }
        const int x = box[0], y = box[1] + slide;
        static const u32 kSlotCol[5] = {0x50202020u, 0x60404040u, 0x80000000u, 0x80FFFFFFu, 0x50200000u};
        if (joinSsa[u] == nullptr) disp_bmask(ot, j.slot == 2 ? kUserCol[u] : kSlotCol[j.slot], x, y, box[2] - box[0], box[3] - box[1]);
        char label[32];
        static const char* const kState[5] = {"--", "A", "OK", "...", "x"};
        std::snprintf(label, sizeof label, "#W%dP %s", u + 1, kState[j.slot]);
        // beside the controller's pictures when the panel shows them
        disp_zen_ot(label, x + (joinSsa[u] != nullptr ? kJoinTextX : 12), y + 8, 75, ot + 1);
    }
}

namespace BUTTON::SSCB {
// The part marked 200 gives the place of the button's text. Positions come in sixteenths of a
// pixel, so x 5536 means 346.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (ud == nullptr || work == nullptr) return 0;
    if (ud->lRect[0] != 200) return 1;
    const int layer = prim != nullptr ? prim->layer : work->ot;
    disp_zen_ot(wide_text(MESSGet(1, kMsgEnd)).c_str(), int(x / 16), int(y / 16), 75, layer + 1);
    return 1;
}
}  // namespace BUTTON::SSCB

namespace REMOCON::SSCB {
namespace {
// A part's picture replaced by a rectangle of another page, in the player's corner order.
void set_picture(PRIM_SPR* prim, int page, int u, int v, int w, int h) {
    // Texture positions are in sixteenths too. A prim with free corners takes all four, going down
    // the left side and up the right; otherwise the first pair is the origin and the second the
    // size. For u 32 and w 32 that is 512 and 1024 as edges, or 512 and 512 as origin and size.
    prim->tex = s16(page);
    const s16 u0 = s16(u * 16), v0 = s16(v * 16), u1 = s16((u + w) * 16), v1 = s16((v + h) * 16);
    if (prim->attr & SPR_FREE_UV) {
        const s16 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        for (int i = 0; i < 4; i++) prim->uv[i][0] = uv[i][0], prim->uv[i][1] = uv[i][1];
    } else {
        prim->uv[0][0] = u0, prim->uv[0][1] = v0, prim->uv[1][0] = s16(w * 16), prim->uv[1][1] = s16(h * 16);
    }
}
}  // namespace

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    static const u32 kJoinCol[4] = {0, 0x1E7B80u, 0x3A8019u, 0x806C00u};
    if (ud == nullptr || prim == nullptr || user < 1 || user > 3) return 0;
    switch (ud->lRect[0]) {
    case 10: {
        const int page = work != nullptr ? work->ctrlPage[user] : 0;
        // No picture page for this controller, so the part's texture is left untouched.
        if (page <= 0) return 1;
        set_picture(prim, page, 0, 0, kCtrlPictureSize, kCtrlPictureSize);
        return 0;
    }
    // Only the colour is replaced; the alpha set by the animation stays, so fades still work. Part
    // 100 below gets a fixed alpha of 0x80 instead.
    case 20: prim->col = (prim->col & 0xFF000000u) | kJoinCol[user]; return 0;
    case 100: {
        if (work == nullptr || work->kindCuts == nullptr || work->kindPage <= 0) return 1;
        const int ext = wiiConGetExtension(user);
        // Extensions 1 and 2 have their own picture; any other value falls back to the first,
        // which keeps the index within 0-2.
        const KLV_TEXCUT& c = work->kindCuts[ext == 1 || ext == 2 ? ext : 0];
        set_picture(prim, work->kindPage, c.u, c.v, c.w, c.h);
        prim->col = 0x80000000u | kJoinCol[user];
        return 0;
    }
    default: return 0;
    }
}
}  // namespace REMOCON::SSCB

namespace WINDOW::SSCB {
// Takes the places of the windows, button and join panels from marked parts of the window's
// animation. set_rollover tests the same rectangles, so the areas that react to the pointer move
// along with the picture.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    MenuSelectAssist_WORK* w = work;
    if (ud == nullptr || w == nullptr) return 0;
    const int X = int(x / 16), Y = int(y / 16);
    auto move = [X, Y](s32 r[4]) {
        // Size is kept by moving the far corner before the origin is overwritten: {196, 120, 406,
        // 320} sent to 296, 120 becomes {296, 120, 506, 320}.
        r[2] += X - r[0], r[3] += Y - r[1];
        r[0] = X, r[1] = Y;
    };
    switch (ud->lRect[0]) {
    case 10: move(w->assist[0].rect); return 1;
    case 20: move(w->assist[1].rect); return 1;
    case 50: move(w->btnRect); return 1;
    case 60:
    case 70:
    case 80: {
        // Marks 60, 70 and 80 give users 1, 2 and 3.
        const int u = (ud->lRect[0] - 50) / 10;
        w->joinPos[u][0] = X, w->joinPos[u][1] = Y;
        return 1;
    }
    default: return 0;
    }
}
}  // namespace WINDOW::SSCB

// The host's task for the whole menu. It runs an inner stack of steps: start, window in, then the
// loop, which replaces itself with decide and out. Init must have made that stack and hostTask
// must be set before it starts.
void MainTask(int phase, void* work) {
    MenuSelectAssist_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START: {
        // Drops steps left from an earlier run, so the menu can be opened again on the same work.
        w->task->Clear();
        run(w, {Task_Start, Task_WindowIn, Task_Loop});
        place_rects(w);
        if (w->flags & F_JOIN) w->StartSetting();
        w->flags |= 0x0013;
        w->flags &= ~F_END;
        break;
    }
    case TASK_PHASE_EXEC:
        w->task->Update();
        // An empty inner stack means Task_Out has finished; the open flags are cleared and this
        // task takes itself off the host's stack.
        if (w->task->IsEmpty()) {
            w->flags &= ~(F_OPEN | F_OPEN2 | F_OUT);
            w->hostTask->Pop(false);
        }
        break;
    default: break;
    }
}

}  // namespace MENU_SELECT_ASSIST
