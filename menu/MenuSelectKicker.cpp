// Kicker selection: the match restarts pick their kickers by these role bits, so on entry every role
// that no starter holds is drawn for a random starter, and the draw stays whatever the user does.
#include "menu/MenuSelectKicker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_pspr.h"
#include "match/PlayerDef.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace MENU_KICKER_SELECT {

// Runs the kicker menu as a stack of small tasks on a work shared by all of them: MainTask pushes
// the opening tasks and updates the stack, and the menu ends when the stack is empty. Task_Loop
// points at roles, and a decision there stacks the member panel's in, loop and out tasks, which
// return to it. cKickerInfo reads the holders out of the side's player definitions, and assign
// writes a choice straight back to them. Both panels are drawn either through sprite animations,
// whose callbacks supply the positions, or as plain boxes that Exec slides. Set the sprite data
// before Init and the flags after it.
const u32 kRoleBit[ROLE_NUM] = {PLYDEF_KICKER_PK, PLYDEF_KICKER_CK1, PLYDEF_KICKER_CK2, PLYDEF_KICKER_FK_NEAR,
                                PLYDEF_KICKER_FK_FAR};

namespace {

constexpr int kHelpText = 766;
// Role r is named by text kRoleText + r, so the five roles take 182 to 186 and 187 is the member
// title. The order of kRoleBit must therefore match the order of these texts.
constexpr int kTitleText = 181, kRoleText = 182, kMemberTitleText = 187;
constexpr int kPlayerName = 3400;  // the name table's short name of player n
// Used both for drawing and for the pointer test in role_at_cursor, so a plate and its hit area
// change together.
constexpr int kPlateW = 236, kPlateH = 52;
constexpr int kMemberW = 116, kMemberH = 52;
constexpr int kBasePage = 44;  // the plates' base picture
// The slide counters hold frames left: positive while a panel comes in, negative while it leaves,
// 0 when it stands still.
constexpr int kSlideFrames = 8;
constexpr int kNameScale = 50, kNameScaleMin = 30;
constexpr int kKickerRest = 500, kMemberRest = 500;  // the panels at rest, inside a 4:3 screen

MenuKickerSelect_WORK* of(void* work) { return static_cast<MenuKickerSelect_WORK*>(work); }

// Joins the parts into `out`, cutting at 255 bytes plus the terminator, so `out` needs room for
// 256 bytes.
void build(char* out, std::initializer_list<const char*> parts) {
    size_t n = 0;
    for (const char* p : parts)
        while (*p != 0 && n < 255) out[n++] = *p++;
    out[n] = 0;
}

void Task_Out(int phase, void* work);

// True only with both panels' sprites. The tasks move the two panels against each other, so one
// sprite panel beside one plain panel is not a supported mix.
bool sprites(const MenuKickerSelect_WORK* w) { return w->kickerSsa != nullptr && w->memberSsa != nullptr; }

// A panel's animation: 0 in, 1 at rest, 2 out; the others of the panel end.
void play(CSprAnim* a, int slot, int ot, SpriteAnimationCallback* cb) {
    // All three slots are ended first, so a panel is never drawn by two of its animations at once.
    // Slot 1 loops for as long as the panel rests; slots 0 and 2 run once and are then waited for
    // with SlotEnded.
    for (int n = 0; n < 3; n++) a->EndSsa(n);
    a->PlaySsa(slot, ot, 0, 0, SSA_WIDE | (slot == 1 ? SSA_LOOP : SSA_KEEP), cb);
}

void Task_SelectStart(int phase, void* work);
void Task_SelectLoop(int phase, void* work);
void Task_SelectOut(int phase, void* work);

void Task_Start(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    if (phase == TASK_PHASE_START && w->titleTex > 0) TitleBar_Start(w->titleTex, 0, 0);
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

// Brings the role panel in. Setup comes first because the panel draws the holders from its first
// frame on. In the plain form the task waits until Exec has counted kickerSlide down to 0.
void Task_TopLoop(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->info->Setup(w->otPlate);
        w->hoveredRole = -1;
        w->kickerShown = 1;
        if (sprites(w)) play(w->kickerSsa, 0, w->otKicker, w->kickerCb);
        else w->kickerSlide = kSlideFrames;
    }
    if (phase == TASK_PHASE_EXEC && (sprites(w) ? w->kickerSsa->SlotEnded(0) : w->kickerSlide == 0)) w->task->Pop(false);
    if (phase == TASK_PHASE_END && sprites(w)) play(w->kickerSsa, 1, w->otKicker, w->kickerCb);
}

// Pushed only with F_HELP; it holds back Task_Loop until the help bar reports its resting state.
void Task_HelpBarIn(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    if (phase == TASK_PHASE_START) HelpBar_Start(kHelpText);
    if (phase == TASK_PHASE_EXEC && HelpBar_IsDispLoop() == 1) w->task->Pop(false);
}

void Task_StatusStart(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        // F_STATUS is set here and cleared in Task_StatusFinish, so it marks the time the status
        // window is over the menu.
        w->flags |= F_STATUS;
        MenuCmnTeamMember_SubStatusStart(w->side, w->user, (w->flags & F_HELP) != 0);
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void Task_StatusFinish(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->flags &= ~F_STATUS;
        MenuCmnTeamMember_SubStatusFinish(w->side, (w->flags & F_HELP) != 0);
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

// The Status button on a pointed player (statusTarget) opens his status window over the menu.
bool open_status(MenuKickerSelect_WORK* w) {
    // Both loops reset statusTarget to -1 each frame before pointing, so the window opens only for
    // a player pointed at in this same frame.
    if (w->statusTarget < 0 || !IsButtonPushed_Status(w->user)) return false;
    MenuCmnTeamMember_SubStatusOpen(w->task, Task_StatusStart, Task_StatusFinish, w, w->user, w->side, w->statusTarget,
                                    w->side == 1);
    return true;
}

// A plate of the pitch under the pointer gets the rollover and becomes the status target.
void point_pitch(MenuKickerSelect_WORK* w) {
    // With F_NO_PITCH the pitch plates neither light up nor become a status target.
    if (w->flags & F_NO_PITCH) return;
    const int p = MenuCmnTeamMember_GetCsrToPlayer(w->user, false);
    if (p < 0) return;
    int x = 0, y = 0;
    MenuCmnTeamMember_GetIndexToPos(p, w->side, &x, &y);
    MenuCsrPointer_SetRollover(w->user, w->rolloverValue, x, y);
    w->statusTarget = p;
    // A plate on the pitch can be pointed at for its status only; deciding on it gives the error
    // sound and changes no role.
    if (IsButtonPushed_OK(w->user)) SNDSeSysBAD(-1);
}

// The resting state of the role panel. Each frame it tests cancel first, then the role plates,
// then the pitch, so cancel wins over a decision made in the same frame and a role plate wins over
// a pitch plate beneath it.
void Task_Loop(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->hoveredRole = -1;
        w->info->Setup(w->otPlate);
        w->flags |= F_LOOP;
    }
    if (phase == TASK_PHASE_END) MenuCsrPointer_ResRollover(w->user);
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(w->user)) {
        // The loop leaves the stack before Task_Out is pushed, so nothing is left under Task_Out
        // and its end empties the stack, which is what MainTask waits for.
        w->task->Pop(false);
        w->task->Push(Task_Out, w);
        SNDSeSysCANCEL(-1);
        return;
    }
    // The rollover is dropped and set again every frame; otherwise it would stay on a plate the
    // pointer has left.
    MenuCsrPointer_ResRollover(w->user);
    w->statusTarget = -1;
    w->hoveredRole = w->role_at_cursor();
    if (w->hoveredRole >= 0) {
        const int r = w->hoveredRole;
        MenuCsrPointer_SetRollover(w->user, w->rolloverValue, w->kickerX + w->roleOffset[r][0], w->kickerY + w->roleOffset[r][1]);
        if (IsButtonPushed_OK(w->user)) {
            char name[256];
            build(name, {MESSGet(1, kRoleText + r)});
            build(w->info->memberTitle, {"#W", MESSGet(1, kMemberTitleText), name});
            // Pushed in reverse: the last one pushed runs first, giving Start, Loop, Out and then
            // this task again.
            w->task->Push(Task_SelectOut, w);
            w->task->Push(Task_SelectLoop, w);
            w->task->Push(Task_SelectStart, w);
            SNDSeSysOK(-1);
            return;
        }
        // Over a role plate the status target is the role's present holder, so his status can be
        // opened without looking for him on the pitch.
        w->statusTarget = w->info->kickers[r].index;
    } else {
        point_pitch(w);
    }
    open_status(w);
}

// Swaps the role panel for the member panel. With sprites both animations have to finish; in the
// plain form only the member panel moves, and Draw hides the role panel as soon as memberShown is
// set.
void Task_SelectStart(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (sprites(w)) {
            play(w->kickerSsa, 2, w->otKicker, w->kickerCb);
            play(w->memberSsa, 0, w->otMember, w->memberCb);
        } else {
            w->memberSlide = kSlideFrames;
        }
        w->memberShown = 1;
        MenuCsrPointer_ResRollover(w->user);
    }
    if (phase == TASK_PHASE_EXEC &&
        (sprites(w) ? w->kickerSsa->SlotEnded(2) && w->memberSsa->SlotEnded(0) : w->memberSlide == 0))
        w->task->Pop(false);
    if (phase == TASK_PHASE_END && sprites(w)) {
        // The out animation was started with SSA_KEEP, so it is ended by hand here once the member
        // panel is in.
        w->kickerSsa->EndSsa(2);
        play(w->memberSsa, 1, w->otMember, w->memberCb);
    }
}

void Task_SelectLoop(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    // hoveredRole still holds the role decided on in Task_Loop, since nothing writes it while the
    // member panel is up.
    if (phase == TASK_PHASE_START) w->editedRole = w->hoveredRole;
    if (phase == TASK_PHASE_END) MenuCsrPointer_ResRollover(w->user);
    if (phase != TASK_PHASE_EXEC) return;
    // Cancelling only pops, so the role keeps its holder. Task_SelectOut lies next on the stack
    // and runs after a cancel and after a decision alike.
    if (IsButtonPushed_Cancel(w->user)) {
        w->task->Pop(false);
        SNDSeSysCANCEL(-1);
        return;
    }
    MenuCsrPointer_ResRollover(w->user);
    w->statusTarget = -1;
    const int i = w->member_at_cursor();
    if (i >= 0) {
        MenuCsrPointer_SetRollover(w->user, w->rolloverValue, w->memberX + w->memberOffset[i][0], w->memberY + w->memberOffset[i][1]);
        if (IsButtonPushed_OK(w->user)) {
            w->assign(w->editedRole, i);
            w->task->Pop(false);
            SNDSeSysOK(-1);
            return;
        }
        w->statusTarget = w->info->members[i].index;
    } else {
        point_pitch(w);
    }
    open_status(w);
}

// The reverse of Task_SelectStart. memberShown is cleared only in the end phase, because the plain
// form draws the member panel only while it is set and would otherwise lose it before it has slid
// out.
void Task_SelectOut(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (sprites(w)) {
            play(w->memberSsa, 2, w->otMember, w->memberCb);
            play(w->kickerSsa, 0, w->otKicker, w->kickerCb);
        } else {
            w->memberSlide = -kSlideFrames;
        }
    }
    if (phase == TASK_PHASE_EXEC &&
        (sprites(w) ? w->memberSsa->SlotEnded(2) && w->kickerSsa->SlotEnded(0) : w->memberSlide == 0))
        w->task->Pop(false);
    if (phase == TASK_PHASE_END) {
        w->memberShown = 0;
        if (sprites(w)) {
            w->memberSsa->EndSsa(2);
            play(w->kickerSsa, 1, w->otKicker, w->kickerCb);
        }
    }
}

// The last task of the menu: it takes away the title bar and help bar, each under the condition it
// was started with, and sends the role panel out.
void Task_Out(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->titleTex > 0) TitleBar_Hide(false);
        if (w->flags & F_HELP) HelpBar_Hide();
        if (sprites(w)) play(w->kickerSsa, 2, w->otKicker, w->kickerCb);
        else w->kickerSlide = -kSlideFrames;
    }
    if (phase == TASK_PHASE_EXEC && (sprites(w) ? w->kickerSsa->SlotEnded(2) : w->kickerSlide == 0)) w->task->Pop(false);
    if (phase == TASK_PHASE_END) {
        w->kickerShown = 0;
        if (sprites(w)) w->kickerSsa->EndSsa(2);
    }
}

// The pointer's place in the layout space.
bool cursor_in(int user, int x, int y, int wdt, int hgt) {
    // Callers give a corner and a size; the pointer test takes two opposite corners.
    return MenuCsrPointer_GetInnerToRect(user, x, y, x + wdt, y + hgt, 0, 0) != 0;
}

void plate_box(int layer, int x, int y, int wdt, int hgt, bool lit) {
    disp_bmask(layer, lit ? 0xC0305878u : 0xC0202838u, x, y, wdt, hgt);
    disp_bmask(layer, 0x60FFFFFFu, x, y, wdt, 2);
}

// A cell of the member panel's icon set on `page` at the face corner (x, y) plus its own offset.
void draw_icon(int n, int page, int x, int y, u32 col, int ot) { MenuCmnTeamMember_DrawIconCell(n, page, x, y, col, ot); }

// A starter's face plate with its corner at (x, y) (base, face, frame as the pitch shows them), his
// number and short name beside it; the frame of the role's current holder greyed. The panels'
// plates are laid out for the wide screen and their texts (#W) go with them on a 4:3 one.
void draw_member(const PLAYER_DEF* d, int x, int y, int wdt, int order, bool current) {
    // Empty entries have a null definition or a player id of 0, and nothing is drawn for them.
    if (d == nullptr || d->ply_id == 0) return;
    // the pitch's plates lay the base over the face (its middle is open) and the frame over both
    draw_icon(2, d->serial, x, y, 0x80808080u, order);
    draw_icon(3, kBasePage, x, y, 0x80808080u, order + 1);
    draw_icon(5, d->serial, x, y, current ? 0x80404040u : 0x80808080u, order + 2);
    char text[160];
    std::snprintf(text, sizeof text, "#W%s%d", MESSGet(0, 20), int(d->number));
    disp_zen_ot(text, x + 54, y + 2, 60, order + 2);
    std::snprintf(text, sizeof text, "#W%s", NameTblGet(kPlayerName + d->ply_id));
    // a long name is written smaller to keep to its plate, off the next plate's face
    const int box = wdt - 54, width = disp_zenf(text, ZEN_MEASURE_X, 0, kNameScale * 10) / 16;
    const int scale = width > box ? std::max(kNameScale * box / width, kNameScaleMin) : kNameScale;
    // For a member plate `box` is 114 - 54 = 60. A name 75 wide gets scale 50 * 60 / 75 = 40 and
    // moves down (50 - 40) / 8 = 1; one 120 wide would get 25 and is held at 30.
    disp_zenRect_ot(text, x + 52, y + 26 + (kNameScale - scale) / 8, box, scale, order + 2);
}

}  // namespace

cKickerInfo::cKickerInfo(int s) : side(s), order(0) {
    // Cleared so that entries Setup does not fill keep a null `def`, which the drawing and pointer
    // code tests for.
    std::memset(kickers, 0, sizeof kickers);
    std::memset(members, 0, sizeof members);
    build(title, {"#W", MESSGet(0, 20), MESSGet(0, 26), "#r1#=", MESSGet(1, kTitleText)});
    for (int r = 0; r < ROLE_NUM; r++) build(roleLabel[r], {MESSGet(0, 20), "#x12#W#=", MESSGet(1, kRoleText + r)});
    // Stays empty until Task_Loop builds it for the role decided on.
    memberTitle[0] = 0;
}

// Matches roles to starters and draws a starter for each role left over. The draw is written to
// the flags, so a later call finds those roles held and draws nothing new. Without a player list
// it changes nothing; the result is `ot` - 1 either way.
int cKickerInfo::Setup(int ot) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return ot - 1;
    // 1. The roles the starters hold; a later holder of a role replaces an earlier one.
    u32 assigned = 0;
    int n = 0;
    // The list ends at the first player id of 0, or after eleven; `n` counts the starters found.
    for (int i = 0; i < 11 && list[i].ply_id != 0; i++, n++) {
        for (int r = 0; r < ROLE_NUM; r++) {
            // One starter may hold several roles, so all bits are tested for each of them.
            if (!(u32(list[i].flags) & kRoleBit[r])) continue;
            kickers[r] = {i, &list[i]};
            assigned |= kRoleBit[r];
        }
        members[i] = {i, &list[i]};
    }
    // 2. Every role nobody holds goes to a random starter, written straight into his definition.
    for (int r = 0; r < ROLE_NUM && n > 0; r++) {
        if (assigned & kRoleBit[r]) continue;
        int i = klvRndi(0, 10);
        // a side short of eleven draws among the starters it has
        if (i >= n) i %= n;
        kickers[r] = {i, &list[i]};
        list[i].flags = u32(list[i].flags) | kRoleBit[r];
        assigned |= kRoleBit[r];
    }
    // 3.
    order = ot;
    return ot - 1;
}

// The box lies two orders under the plate. The holder's marker lies one order below the frame and
// texts, so it darkens the plate without covering them.
void cKickerInfo::DispKickerMember(int index, int x, int y, bool cur) {
    if (index < 0 || index > 10 || members[index].def == nullptr) return;
    plate_box(order - 2, x, y, kMemberW, kMemberH, false);
    draw_member(members[index].def, x + 2, y + 2, kMemberW - 2, order, cur);
    // the holder's marker
    if (cur) disp_bmask(order + 1, 0x40000000u, x, y, kMemberW, kMemberH);
}

// Tests against the panel's last stored position, so the hit areas move with the panel in both
// forms. Gives the first role hit, or -1.
int MenuKickerSelect_WORK::role_at_cursor() const {
    for (int r = 0; r < ROLE_NUM; r++)
        if (cursor_in(user, kickerX + roleOffset[r][0], kickerY + roleOffset[r][1], kPlateW, kPlateH)) return r;
    return -1;
}

// Entries without a player are passed over, so on a short side the empty places cannot be chosen.
int MenuKickerSelect_WORK::member_at_cursor() const {
    if (!memberShown) return -1;
    for (int i = 0; i < 11; i++)
        if (info->members[i].def != nullptr && cursor_in(user, memberX + memberOffset[i][0], memberY + memberOffset[i][1], kMemberW, kMemberH))
            return i;
    return -1;
}

// Gives `role` to the player on `plate` and takes it from everyone else. A null list, or a role or
// plate out of range, leaves everything as it was.
void MenuKickerSelect_WORK::assign(int role, int plate) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr || role < 0 || role >= ROLE_NUM || plate < 0 || plate > 10) return;
    const int id = MenuCmnTeamMember_GetIndexToPlyID(plate, side);
    // a plate the panel does not hold names nobody: the role stays where it is
    if (id == 0) return;
    // Only this role's bit is changed. Clearing it from the others keeps one holder per role,
    // while the player's other roles stay, so he may kick in several.
    for (int i = 0; i < 11; i++) {
        if (list[i].ply_id == id) list[i].flags = u32(list[i].flags) | kRoleBit[role];
        else list[i].flags = u32(list[i].flags) & ~kRoleBit[role];
    }
    // Setup is not run here, so the panel's copy of the holder is brought in line with the flags
    // by hand.
    info->kickers[role].index = plate;
    info->kickers[role].def = &list[plate];
}

// kickerData and memberData are read here and must be set beforehand. The flags are reset to 0, so
// F_HELP and F_NO_PITCH have to be set after this call, and F_HELP before MainTask starts.
void MenuKickerSelect_WORK::Init(int s, int u) {
    side = s;
    user = u;
    info = new cKickerInfo(s);
    // Built in place in memory from MEMAlloc, which is why Term gives it back with MEMFree and not
    // with delete.
    task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    task->Create(12);
    kickerSsa = memberSsa = nullptr;
    kickerCb = nullptr;
    memberCb = nullptr;
    if (kickerData[0] > 0 && memberData[0] > 0) {
        // The three files go into slots 0 to 2, the numbers `play` uses for in, rest and out.
        auto load = [](const s32 data[3]) {
            CSprAnim* a = new CSprAnim;
            a->SSA_alloc(3);
            SSALoadSet2(a, 0, data[0]);
            SSALoadSub(a, 1, data[1]);
            SSALoadSub(a, 2, data[2]);
            return a;
        };
        kickerSsa = load(kickerData);
        memberSsa = load(memberData);
        kickerCb = new KICKER::SSCB::CSetCallback;
        kickerCb->work = this;
        memberCb = new MEMBER::SSCB::CSetCallback;
        memberCb->work = this;
    }
    flags = 0;
    hoveredRole = statusTarget = -1;
    editedRole = 0;
    // 852 is the right edge, where the plain panels wait out of sight; Draw skips a panel standing
    // there.
    kickerX = memberX = 852;
    kickerShown = memberShown = 0;
    kickerSlide = memberSlide = 0;
}

void MenuKickerSelect_WORK::PreExec() {
    if (kickerSsa != nullptr) SSATPageMapping(kickerSsa);
    if (memberSsa != nullptr) SSATPageMapping(memberSsa);
}

// The panels slide in from the right edge and back; the member panel stands beside the role panel.
void MenuKickerSelect_WORK::Exec() {
    // With sprites the panel positions are not worked out here: the callbacks store them while the
    // animations draw.
    if (sprites(this)) {
        kickerSsa->Exec(32, 0);
        memberSsa->Exec(32, 0);
        return;
    }
    auto slide = [](int& frames, bool shown, int rest) {
        int x = shown ? rest : 852;
        // With rest 500 the way is 352: coming in, frames 8 gives 852, 4 gives 676 and 1 gives
        // 544, then the panel rests at 500. Leaving, -8 gives 500 and -1 gives 808. The counter
        // moves one step towards 0 per call.
        if (frames > 0) x = rest + (852 - rest) * frames-- / kSlideFrames;
        else if (frames < 0) x = 852 - (852 - rest) * -frames++ / kSlideFrames;
        return x;
    };
    kickerX = slide(kickerSlide, kickerShown != 0, restX > 0 ? restX : kKickerRest);
    memberX = slide(memberSlide, memberShown != 0, restX > 0 ? restX : kMemberRest);
}

void MenuKickerSelect_WORK::Draw() {
    // Nothing is drawn before the tasks exist or once the stack has run empty.
    if (task == nullptr || task->IsEmpty() || info == nullptr) return;
    if (sprites(this)) {
        kickerSsa->Draw();
        memberSsa->Draw();
        return;
    }
    // The plain form shows one panel at a time. The height of each backing is taken from the
    // offset of its last plate, so that plate has to be the lowest one.
    if (kickerX < 852 && !memberShown) {
        disp_bmask(otKicker, 0xD0102030u, kickerX - 6, kickerY - 6, kPlateW + 12, roleOffset[ROLE_NUM - 1][1] + kPlateH + 12);
        draw_kicker_panel();
    }
    if (memberShown && memberX < 852) {
        disp_bmask(otMember, 0xD0102030u, memberX - 6, memberY - 6, kMemberW + 12, memberOffset[10][1] + kMemberH + 12);
        draw_member_panel();
    }
}

// Draws at kickerX and kickerY, whether Draw calls it for the plain form or the callback for the
// sprites.
void MenuKickerSelect_WORK::draw_kicker_panel() {
    const int x = kickerX, y = kickerY;
    char text[256];
    disp_zen_ot(info->title, x + titleOffset[0], y + titleOffset[1], 75, otKicker + 1);
    // The label of the pointed role has a fixed place on the screen: labelBox is not added to the
    // panel's position, so it does not slide along.
    if (hoveredRole >= 0 && memberShown == 0)
        disp_zenRect_ot(info->roleLabel[hoveredRole], labelBox[0], labelBox[1], labelBox[2], 65, otKicker + 1);
    for (int r = 0; r < ROLE_NUM; r++) {
        const int px = x + roleOffset[r][0], py = y + roleOffset[r][1];
        plate_box(otPlate - 1, px, py, kPlateW, kPlateH, r == hoveredRole);
        build(text, {"#W", MESSGet(1, kRoleText + r)});
        disp_zenRect_ot(text, px + 124, py + 4, 100, 65, otPlate);
        draw_member(info->kickers[r].def, px + 4, py + 2, 118, otPlate, false);
    }
}

void MenuKickerSelect_WORK::draw_member_panel() {
    const int x = memberX, y = memberY;
    disp_zen_ot(info->memberTitle, x + memberTitleOffset[0], y + memberTitleOffset[1], 65, otMember + 1);
    // Read from the info on each draw, so the marker follows assign at once; an edited role out of
    // range marks nobody.
    const int holder = editedRole >= 0 && editedRole < ROLE_NUM ? info->kickers[editedRole].index : -1;
    for (int i = 0; i < 11; i++) info->DispKickerMember(i, x + memberOffset[i][0], y + memberOffset[i][1], i == holder);
}

// Pointers are set to null after release, so a second call finds nothing to free and returns at
// the task check.
void MenuKickerSelect_WORK::Term() {
    delete info;
    info = nullptr;
    delete kickerSsa;
    delete memberSsa;
    delete kickerCb;
    delete memberCb;
    kickerSsa = memberSsa = nullptr;
    kickerCb = nullptr;
    memberCb = nullptr;
    if (task == nullptr) return;
    // The entries go first, as the pointer to them lies inside the task block freed next.
    MEMFree(task->entries);
    MEMFree(task);
    task = nullptr;
}

namespace KICKER::SSCB {
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    // Only a part whose first user value is 10 carries the role panel; for other parts the
    // callback draws nothing and returns 0.
    if (ud == nullptr || work == nullptr || ud->lRect[0] != 10) return 0;
    // Positions arrive in sixteenths, so 8000 becomes 500. They are stored before drawing because
    // the panel, and later role_at_cursor, read them.
    work->kickerX = int(x / 16);
    work->kickerY = int(y / 16);
    work->draw_kicker_panel();
    return 1;
}
}  // namespace KICKER::SSCB

namespace MEMBER::SSCB {
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    // The same marker value as for the role panel; here it places the member panel, and
    // member_at_cursor uses the stored position.
    if (ud == nullptr || work == nullptr || ud->lRect[0] != 10) return 0;
    work->memberX = int(x / 16);
    work->memberY = int(y / 16);
    work->draw_member_panel();
    return 1;
}
}  // namespace MEMBER::SSCB

void MainTask(int phase, void* work) {
    MenuKickerSelect_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START:
        // The stack is cleared and then filled in reverse: Task_Start runs first, then
        // Task_TopLoop, the help bar if wanted, and Task_Loop last.
        w->task->Clear();
        w->task->Push(Task_Loop, w);
        if (w->flags & F_HELP) w->task->Push(Task_HelpBarIn, w);
        w->task->Push(Task_TopLoop, w);
        w->task->Push(Task_Start, w);
        w->flags |= F_RUNNING | F_ALIVE;
        MenuCsrPointer_Show(w->user, true);
        MenuCsrPointer_Use(w->user, true);
        break;
    case TASK_PHASE_EXEC:
        w->task->Update();
        // An empty stack means Task_Out has finished. F_ALIVE is cleared before this menu takes
        // itself off the parent's stack, and the end phase hides the pointer.
        if (w->task->IsEmpty()) {
            w->flags &= ~F_ALIVE;
            w->parentTask->Pop(false);
        }
        break;
    case TASK_PHASE_END: MenuCsrPointer_Show(w->user, false); break;
    default: break;
    }
}

}  // namespace MENU_KICKER_SELECT
