// The member change: the reserve row under the pitch, dragging plates between starters and bench,
// and the exchanges themselves, which other screens call as well.
#include "menu/MenuMemberChange.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/host/options.h"
#include "platform/os/os.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Runs the bench row as a stack of small tasks that MainTask fills and steps each frame until it
// is empty. Task_Loop finds the plate or reserve under the pointer, and a decide pushes
// Task_SelectMember or Task_SelectPlayer, which drag until a drop calls one of the two exchange
// functions. Those edit the side's 16-entry player list directly, so SetReserver and
// replace_plates must then refresh what is displayed. The row's position, areaX and areaY in 1/16
// pixel, is written by the animation callback and read by both drawing and hit testing.
constexpr u32 kRoleBits = PLYDEF_KICKERS | PLYDEF_KEYMAN;

namespace {

// Slot of a player in the side's 16 entries. Id 0 marks an empty slot, so it is refused up front;
// searching for it would match the first vacant entry.
int list_index(PLAYER_DEF* list, int id) {
    if (id == 0) return -1;
    for (int i = 0; i < 16; i++)
        if (list[i].ply_id == id) return i;
    return -1;
}

const TEAM_DEF* team_def(int side) { return getTeamDef(match_setting.team[side].team_id, 0); }

void set_body(int side, PLAYER_DEF* def) {
    SetTeamDefToBodyExDirect(def, def->position, match_setting.team[side].uniform, team_def(side));
}

}  // namespace

// Copies the two body model numbers onto the record that MatchSetting_GetIDToCorvalenPlyDef finds
// for the pair of ids, so both stay equal. Does nothing for a null record, one without
// PLYDEF_CORV_ON, or when no partner is found.
void set_bodymdl_corvalen(int side, PLAYER_DEF* def) {
    if (def == nullptr || !(u32(def->flags) & PLYDEF_CORV_ON)) return;
    PLAYER_DEF* form = MatchSetting_GetIDToCorvalenPlyDef(side, def->ply_id, def->corv_ply_id);
    if (form == nullptr) return;
    form->body_mdl = s32(def->body_mdl);
    form->body_mdl2 = s32(def->body_mdl2);
}

// The order of the ids matters: inId takes over the role flags and position code of outId, then
// the two records trade slots. Only presence in the list is checked, not which of the two is on
// the bench. Returns false with the list untouched for equal, empty or unknown ids.
bool MemberChange_XchgPlayerToReserver(int side, int outId, int inId) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr || outId == inId) return false;
    const int out = list_index(list, outId), in = list_index(list, inId);
    // a command naming a player the side does not have changes nothing
    if (out < 0 || in < 0) {
        OSReport("MemberChange: side %d has no player %d or %d\n", side, outId, inId);
        return false;
    }
    // These references name slots, not players. Until the swap in step 3, n is the incoming
    // player; afterwards o is, and n holds the outgoing one. Steps 1 and 2 therefore have to come
    // before it.
    PLAYER_DEF& o = list[out];
    PLAYER_DEF& n = list[in];
    // 1.
    n.flags = (u32(n.flags) & ~kRoleBits) | (u32(o.flags) & kRoleBits);
    // The roles have moved to the incoming player, so the outgoing one must lose them or two
    // records would carry the same role.
    o.flags = u32(o.flags) & ~kRoleBits;
    // 2.
    const int oldCode = n.position;
    // Only the incoming code changes; the outgoing player keeps his. The body is rebuilt when code
    // 0 is on either side of the change: going from 5 to 0 or from 0 to 5 rebuilds it, from 5 to 7
    // does not.
    n.position = s32(o.position);
    if (oldCode == 0 || n.position == 0) set_body(side, &n);
    // 3.
    PLAYER_DEF tmp = o;
    o = n;
    n = tmp;
    // 4.
    set_bodymdl_corvalen(side, &list[out]);
    // a traced run says the exchange, for the probes that follow it into the match
    if (hostOptions().trace) std::printf("member change side %d out %d in %d\n", side, outId, inId);
    return true;
}

// Swaps only the position codes; the records stay in their slots and role flags stay with their
// players. The same player given twice counts as success with no change, while an id not in the
// list gives false.
bool MemberChange_XchgStarters(int side, int idA, int idB) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return false;
    const int a = list_index(list, idA), b = list_index(list, idB);
    if (a < 0 || b < 0) return false;
    if (a == b) return true;
    const int ca = list[a].position, cb = list[b].position;
    list[a].position = cb;
    list[b].position = ca;
    // Code 0 needs a different body setup, so both players are rebuilt when either held it. This
    // runs after the codes are written because set_body reads def->position.
    if (ca == 0 || cb == 0) {
        for (int i : {a, b}) {
            set_body(side, &list[i]);
            set_bodymdl_corvalen(side, &list[i]);
        }
    }
    return true;
}

// Returns the index of the chosen rectangle, each being x, y, width, height, or -1 for none.
// Without a size it is a point test and the first hit wins, right and bottom edges excluded. With
// a size, px and py are the top left corner of a box and the largest overlap wins.
int MemberChange_PickReserve(const s32 (*rects)[4], int count, int px, int py, int w, int h) {
    int best = -1, bestArea = 0;
    for (int k = 0; k < count; k++) {
        const s32* r = rects[k];
        if (w <= 0 || h <= 0) {
            if (px >= r[0] && px < r[0] + r[2] && py >= r[1] && py < r[1] + r[3]) return k;
            continue;
        }
        // The overlap runs from the larger of the near edges to the smaller of the far ones. A
        // 40x40 box at 120,60 over a 48x48 face at 100,50 spans x 120 to 148 and y 60 to 98, an
        // area of 28 * 38 = 1064.
        const int x0 = px > r[0] ? px : r[0], x1 = px + w < r[0] + r[2] ? px + w : r[0] + r[2];
        const int y0 = py > r[1] ? py : r[1], y1 = py + h < r[1] + r[3] ? py + h : r[1] + r[3];
        const int a = (x1 > x0 && y1 > y0) ? (x1 - x0) * (y1 - y0) : 0;
        // The strict comparison leaves a tie with the earlier reserve, and a zero overlap never
        // replaces -1.
        if (a > bestArea) best = k, bestArea = a;
    }
    return best;
}

namespace MENU_MEMBER_CHANGE {

// First layout row for a bench of n reserves, indexed by n. Five use rows 1 to 5, four 7 to 10,
// three 12 to 14, two 16 and 17, one row 19. Entry 0 is not read, as InitReserver skips an empty
// bench.
const s32 nLytTable[6] = {0, 19, 16, 12, 7, 1};

namespace {

constexpr int kDefaultLayout = 30520;
constexpr int kOffScreen = 13632;  // 852 pixels in 1/16
constexpr int kHelpLoop = 763, kHelpRoom = 764, kHelpDrag = 803;
constexpr int kMsgEmpty = 162, kMsgCaption = 4058;

MenuMemberChange_WORK* of(void* work) { return static_cast<MenuMemberChange_WORK*>(work); }

// Bounds-checked layout access: null for a missing layout or a row beyond its end, so callers keep
// their defaults instead of reading past the data.
const STRUC_LAYOUT* lrow(const MenuMemberChange_WORK* w, int n) {
    return w->layout != nullptr && n >= 0 && u32(n) < w->layoutRows ? &w->layout[n] : nullptr;
}

bool club_room() { return gpMenuCmnTeamMember_Work != nullptr && gpMenuCmnTeamMember_Work->clubRoom; }

// Only x is converted to layout coordinates, the space in which the row's plates and faces are
// placed; y is used as delivered.
void cursor(int user, int* x, int* y) {
    MenuCsrPointer_GetCsr(user, x, y);
    *x = UtilityKit::LayoutFromScreenX(*x);
}

// The face rectangle of reserve k on screen.
void face_rect(const MenuMemberChange_WORK* w, int k, s32 r[4]) {
    // Icon set row 2 gives the face's offset and size inside a plate. Without it the face is taken
    // as 48x48 at the plate's corner.
    const STRUC_LAYOUT* f = MenuCmnTeamMember_GetIndexIconsetLayout(2);
    const int fx = f != nullptr ? s16(f->x) : 0, fy = f != nullptr ? s16(f->y) : 0;
    const int fw = f != nullptr ? s16(f->dw) : 48, fh = f != nullptr ? s16(f->dh) : 48;
    r[0] = w->areaX / 16 + w->reserve[k].x + fx;
    r[1] = w->areaY / 16 + w->reserve[k].y + fy;
    r[2] = fw;
    r[3] = fh;
}

// The reserve under the user's pointer (by the dragged plate's size with F_SIZE_TEST); with one,
// the pointer's rollover goes on it and it becomes the picked index. True on decide.
bool accept_reserver(MenuMemberChange_WORK* w, int* found) {
    int sw = 0, sh = 0;
    // While dragging, the pointer stands for a whole plate, so the plate's size is passed on and
    // the best overlap decides. A size left at 0 falls back to the point test.
    if (w->flags & F_SIZE_TEST) {
        if (const STRUC_LAYOUT* e = MenuCmnTeamMember_GetIndexIconsetLayout(0)) sw = s16(e->w), sh = s16(e->h);
    }
    *found = w->GetCsrToMember(sw, sh);
    if (*found < 0) return false;
    w->SetRollover(*found);
    // Reserves are numbered after the eleven starters, so reserve 2 becomes index 13.
    w->pickedIndex = 11 + *found;
    return IsButtonPushed_OK(w->user) != 0;
}

void replace_plates(MenuMemberChange_WORK* w) {
    MenuCmnTeamMember_SetPrimPlayer(w->side, (w->flags & F_FLIP) && w->side == 1, &w->area, nullptr, nullptr, nullptr,
                                    nullptr, true);
}

void reset_side_rollovers(int side) { MenuCsrPointer_ResRolloverSide(side); }

void Task_Out(int phase, void* work);
void Task_SelectMember(int phase, void* work);
void Task_SelectPlayer(int phase, void* work);
void Task_StatusStart(int phase, void* work);
void Task_StatusFinish(int phase, void* work);

// The row's picture, loaded on the first entry (a page taken while the host still loads its fixed
// pages could be one of them) unless a page holds it already.
void load_row_picture(MenuMemberChange_WORK* w) {
    // Called from both MainTask and PlateInStart; an allocated page makes the second call return
    // here, so the picture is not loaded twice.
    if (w->ssa == nullptr || w->texPage >= 0) return;
    const be<s32>* list = TEXListGet(w->ssaLabel[0]);
    const int tex = list != nullptr && list[0] != 0 ? s32(list[1]) : 0;
    if (tex <= 0 || TEXGetTPageToFlab(tex) >= 0) return;
    w->texPage = MenuTEXLoad_Alloc(tex);
    // The animation has to be mapped again now that its picture has a page.
    SSATPageMapping(w->ssa);
}

void Task_Start(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->titleId > 0) TitleBar_Start(w->titleId, 0, 0);
        // Positions first, then the players: SetReserver leaves x and y alone. The row waits off
        // screen until PlateInStart moves it.
        w->InitReserver(w->side);
        w->SetReserver(nullptr, nullptr, nullptr, nullptr);
        w->areaX = kOffScreen;
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void Task_PlateIn(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->flags |= F_PLATE_IN;
        w->PlateInStart();
    }
    if (phase == TASK_PHASE_EXEC && w->IsPlateInEnd()) w->task->Pop(false);
    if (phase == TASK_PHASE_END) {
        // Slot 0 is the entry animation; it is ended before the loop in slot 1 takes over moving
        // the row.
        if (w->ssa != nullptr) w->ssa->EndSsa(0);
        w->PlateLoopStart();
        w->flags &= ~F_PLATE_IN;
    }
}

void Task_HelpBarIn(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    if (phase == TASK_PHASE_START) HelpBar_Start(club_room() ? kHelpRoom : kHelpLoop);
    if (phase == TASK_PHASE_EXEC && HelpBar_IsDispLoop()) w->task->Pop(false);
}

void Task_Loop(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        MenuCsrPointer_Show(w->user, true);
        MenuCsrPointer_Use(w->user, true);
    }
    // Coming back from a drag or the status view lands here as well, so no held reserve or drop
    // area carries over into the next pick.
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        w->heldReserve = -1;
        w->cursorPlate = -1;
        w->flags &= ~(F_DROP_AREA | 0x0002u | F_ORGANIZE);
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(w->user)) {
        // The loop is replaced rather than covered: once Task_Out pops, the stack is empty and
        // MainTask closes the screen.
        w->task->Pop(false);
        w->task->Push(Task_Out, w);
        SNDSeSysCANCEL(-1);
        return;
    }
    if (club_room() && IsButtonPushed_Setting(w->user)) {
        w->task->Pop(false);
        w->task->Push(Task_Out, w);
        // Leaving this way differs from a cancel only by this flag, which Task_Out leaves set so
        // that it can still be read once the screen has closed.
        w->flags |= F_ORGANIZE;
        SNDSeSysOK(-1);
        return;
    }
    // The pick is rebuilt each frame, so the status button further down acts only on what the
    // pointer is over now.
    MenuCsrPointer_ResRollover(w->user);
    w->pickedIndex = -1;
    // Plates on the pitch take precedence; the reserve row is tested only when the pointer is on
    // none of them.
    const int plate = MenuCmnTeamMember_GetCsrToPlayer(w->user, false);
    if (plate >= 0) {
        w->cursorPlate = plate;
        w->pickedIndex = plate;
        int x = 0, y = 0;
        MenuCmnTeamMember_GetIndexToPos(plate, w->side, &x, &y);
        MenuCsrPointer_SetRollover(w->user, w->rolloverValue, x, y);
        if (IsButtonPushed_OK(w->user)) {
            // Must be set before the push, since Task_SelectMember picks up this plate when it
            // starts.
            w->heldPlate = plate;
            w->task->Push(Task_SelectMember, w);
            SNDSeSysOK(-1);
            return;
        }
    } else {
        int found = -1;
        if (accept_reserver(w, &found)) {
            w->heldReserve = found;
            w->task->Push(Task_SelectPlayer, w);
            SNDSeSysOK(-1);
            return;
        }
    }
    if (w->pickedIndex >= 0 && IsButtonPushed_Status(w->user)) {
        MenuCmnTeamMember_SubStatusOpen(w->task, Task_StatusStart, Task_StatusFinish, w, w->user, w->side,
                                        w->pickedIndex, w->side == 1);
    }
}

// Runs from the END phase of both drag tasks, so a cancel and a drop clean up alike. It clears
// held on all reserves because SetReserver does not, and a leftover would keep being drawn at the
// pointer.
void end_drag(MenuMemberChange_WORK* w) {
    MenuCmnTeamMember_PickupPlayer(w->user, w->heldPlate, false);
    for (RESERVE& r : w->reserve) r.held = 0;
    w->heldReserve = -1;
    w->cursorPlate = -1;
    w->flags &= ~(F_DRAGGING | F_SIZE_TEST | F_DROP_AREA);
    MenuCsrPointer_Show(w->user, true);
    MenuCsrPointer_SetRolloverFlag(w->user, false);
    if (w->flags & F_HELP) HelpBar_Pop();
}

void begin_drag(MenuMemberChange_WORK* w) {
    MenuCsrPointer_Show(w->user, false);
    reset_side_rollovers(w->side);
    MenuCsrPointer_SetRolloverFlag(w->user, true);
    // Paired with the HelpBar_Pop in end_drag, so F_HELP must not change during a drag.
    if (w->flags & F_HELP) HelpBar_Push(kHelpDrag);
}

// Drags a starter. Dropped on another plate, the two trade positions; dropped on a reserve, that
// reserve comes on. Over neither, the decide button is ignored and the drag goes on.
void Task_SelectMember(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        begin_drag(w);
        MenuCmnTeamMember_PickupPlayer(w->user, w->heldPlate, true);
        w->flags |= F_DRAGGING | F_SIZE_TEST;
    }
    if (phase == TASK_PHASE_END) end_drag(w);
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(w->user)) {
        w->task->Pop(false);
        SNDSeSysCANCEL(-1);
        return;
    }
    const int plate = MenuCmnTeamMember_GetCsrToPlayer(w->user, true);
    const int heldId = MenuCmnTeamMember_GetIndexToPlyID(w->heldPlate, w->side);
    if (plate >= 0) {
        w->cursorPlate = plate;
        if (!IsButtonPushed_OK(w->user)) return;
        // The result is not needed: a refused exchange leaves the list as it was, and the plates
        // are set again from it either way.
        MemberChange_XchgStarters(w->side, heldId, MenuCmnTeamMember_GetIndexToPlyID(plate, w->side));
    } else {
        int found = -1;
        if (!accept_reserver(w, &found)) return;
        if (MemberChange_XchgPlayerToReserver(w->side, heldId, w->reserve[found].plyid)) {
            w->reserve[found].plyid = heldId;
            // The records have traded slots, so the row is rebuilt from the list to bring ids and
            // plate data back in line.
            w->SetReserver(nullptr, nullptr, nullptr, nullptr);
        }
    }
    replace_plates(w);
    w->task->Pop(false);
    SNDSeSysOK(-1);
}

// Drags a reserve, which can only be dropped on a starter's plate. That starter goes out and the
// reserve takes his role flags and position.
void Task_SelectPlayer(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        // Makes DrawReserver fade the plate in the row and draw a second one at the pointer.
        w->reserve[w->heldReserve].held = 1;
        begin_drag(w);
        w->flags |= F_DROP_AREA | F_DRAGGING | F_SIZE_TEST;
    }
    if (phase == TASK_PHASE_END) end_drag(w);
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(w->user)) {
        w->task->Pop(false);
        SNDSeSysCANCEL(-1);
        return;
    }
    const int plate = MenuCmnTeamMember_GetCsrToPlayer(w->user, true);
    if (plate < 0) return;
    w->cursorPlate = plate;
    if (!IsButtonPushed_OK(w->user)) return;
    const int outId = MenuCmnTeamMember_GetIndexToPlyID(plate, w->side);
    if (MemberChange_XchgPlayerToReserver(w->side, outId, w->reserve[w->heldReserve].plyid))
        w->SetReserver(nullptr, nullptr, nullptr, nullptr);
    replace_plates(w);
    w->task->Pop(false);
    SNDSeSysOK(-1);
}

void Task_StatusStart(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->flags |= F_STATUS;
        MenuCmnTeamMember_SubStatusStart(w->side, w->user, (w->flags & F_HELP) != 0);
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void Task_StatusFinish(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->flags &= ~F_STATUS;
        MenuCmnTeamMember_SubStatusFinish(w->side, (w->flags & F_HELP) != 0);
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void Task_Out(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->titleId > 0) TitleBar_Hide(false);
        if (w->flags & F_HELP) HelpBar_Hide();
        MenuCsrPointer_ResRollover(w->user);
        // The loop in slot 1 has to stop before the exit animation in slot 2 starts, as both
        // report positions through the same callback.
        if (w->ssa != nullptr) w->ssa->EndSsa(1);
        w->PlateOutStart();
    }
    if (phase == TASK_PHASE_EXEC && w->IsPlateOutEnd()) w->task->Pop(false);
    if (phase == TASK_PHASE_END) w->PlateOutEnd();
}

}  // namespace

namespace PLATE::SSCB {
// Follows the animation's marker parts, told apart by the first number of their user data. Parts
// 0, 20 and 300 carry the row's position, kept in 1/16 pixel; part 10 is where the caption is
// written.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    MenuMemberChange_WORK* w = work;
    if (ud == nullptr || w == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key == 0 || key == 20 || key == 300) {
        w->areaX = int(x);
        w->areaY = int(y);
        return 0;
    }
    if (key == 10) {
        char text[96];
        std::snprintf(text, sizeof text, "#I1#P7#W#d888#z110%s", MESSGet(1, kMsgCaption));
        disp_zen_ot(text, int(x / 16), int(y / 16), 100, w->otText);
        return 1;
    }
    return 0;
}
}  // namespace PLATE::SSCB

// ssaLabel must be filled in beforehand, as it decides here whether the row is animated. With no
// first label ssa stays null, and the row is placed directly and counts as arrived at once.
void MenuMemberChange_WORK::Init(int s, int u, int layoutLabel) {
    side = s;
    user = u;
    // Built inside a block from MEMAlloc, which is why Term returns it with MEMFree instead of
    // delete.
    task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    task->Create(12);
    reserveCount = 0;
    std::memset(static_cast<void*>(reserve), 0, sizeof reserve);
    areaX = kOffScreen;
    areaY = 0;
    layoutRows = 0;
    layout = LOLoad(layoutLabel < 0 ? kDefaultLayout : layoutLabel, &layoutRows);
    ssa = nullptr;
    callback = new PLATE::SSCB::CSetCallback;
    callback->work = this;
    texPage = -1;
    if (ssaLabel[0] > 0) {
        ssa = new CSprAnim;
        ssa->SSA_alloc(3);
        SSALoadSet2(ssa, 0, ssaLabel[0]);
        SSALoadSub(ssa, 1, ssaLabel[1]);
        SSALoadSub(ssa, 2, ssaLabel[2]);
    }
    std::snprintf(emptyText, sizeof emptyText, "#W%s%s%s", MESSGet(0, 20), MESSGet(0, 26), MESSGet(1, kMsgEmpty));
    emptyWidth = 0;
    std::memset(&dropArea, 0, sizeof dropArea);
    std::memset(&emptyBox, 0, sizeof emptyBox);
    // Rows 20 and 21 follow the reserve positions. If the layout lacks them, the boxes stay zero
    // from the memset.
    if (const STRUC_LAYOUT* e = lrow(this, 20)) dropArea = *e;
    if (const STRUC_LAYOUT* e = lrow(this, 21)) emptyBox = *e;
    pickedIndex = heldReserve = cursorPlate = heldPlate = -1;
}

void MenuMemberChange_WORK::PreExec() {
    if (ssa != nullptr) SSATPageMapping(ssa);
}

void MenuMemberChange_WORK::Exec() {
    if (ssa != nullptr) ssa->Exec(32, 0);
}

void MenuMemberChange_WORK::Draw() {
    // one layer with the field: what is put first lies in front
    DrawReserver(areaX / 16, areaY / 16);
    if (ssa != nullptr) ssa->Draw();
    // Set by Task_SelectPlayer, so the highlight shows while a reserve is being dragged. It is
    // offset by the area and moves with the row.
    if (flags & F_DROP_AREA)
        disp_bmask(otDrop, 0x40FFFFFFu, s16(dropArea.x) + areaX / 16, s16(dropArea.y) + areaY / 16, s16(dropArea.w),
                   s16(dropArea.h));
}

void MenuMemberChange_WORK::Term() {
    if (texPage >= 0) TEXFree(texPage);
    texPage = -1;
    // The animation goes before the callback because it was handed that pointer when played.
    delete ssa;
    ssa = nullptr;
    delete callback;
    callback = nullptr;
    // The allocated block starts 8 bytes before the first row, so the pointer is stepped back
    // before freeing.
    if (layout != nullptr) MEMFree(reinterpret_cast<u8*>(layout) - 8);
    layout = nullptr;
    if (task != nullptr) {
        // The entry array is a separate block and must go first, while task can still be read.
        MEMFree(task->entries);
        MEMFree(task);
        task = nullptr;
    }
    reserveCount = 0;
}

// Places the plates for the current bench size: with three reserves, k = 0 to 2 read rows 12 to
// 14. Unused places, and all of them if the count is outside 1 to RESERVE_MAX, stay at 0,0.
void MenuMemberChange_WORK::InitReserver(int s) {
    side = s;
    const int n = MatchSetting_GetReserverNum(s);
    for (int k = 0; k < RESERVE_MAX; k++) {
        reserve[k].x = reserve[k].y = 0;
        if (n <= 0 || n > RESERVE_MAX || k >= n) continue;
        if (const STRUC_LAYOUT* e = lrow(this, nLytTable[n] + k)) {
            reserve[k].x = s16(e->x);
            reserve[k].y = s16(e->y);
        }
    }
}

// Packs the bench, slots 11 to 15, into reserve[] without gaps, passing over empty slots and
// supporters. lit is indexed by the packed position, not the slot; null lights everyone. Call it
// again after each exchange, since plyid is a copy.
void MenuMemberChange_WORK::SetReserver(int*, bool* lit, STRUC_LAYOUT**, STRUC_LAYOUT**) {
    PLAYER_DEF* list = PlyDefSideList(side);
    reserveCount = 0;
    if (list == nullptr) return;
    for (int i = 11; i < 16 && reserveCount < RESERVE_MAX; i++) {
        PLAYER_DEF& d = list[i];
        if (d.ply_id == 0 || ChkPlyIDToSupporter(d.ply_id)) continue;
        RESERVE& r = reserve[reserveCount];
        r.plyid = d.ply_id;
        // Keeps a pointer into the side's list, so the plate draws whatever record is in that slot
        // at the time.
        r.prim = {d.ply_id, &d, i, 0, 0, 0, 0};
        r.lit = lit != nullptr ? lit[reserveCount] : true;
        reserveCount++;
    }
}

void MenuMemberChange_WORK::DrawReserver(int x, int y) {
    // 852 is kOffScreen in whole pixels, so a parked row draws neither plates nor the empty-bench
    // text.
    if (x >= 852) return;
    if (reserveCount == 0) {
        const int cx = s16(emptyBox.x) + x + s16(emptyBox.w) / 2;
        const int cy = s16(emptyBox.y) + y + s16(emptyBox.h) / 2 - 10;
        disp_zen_ot(emptyText, cx - 120, cy, 100, otText);
        return;
    }
    for (int k = 0; k < reserveCount; k++) {
        RESERVE& r = reserve[k];
        const int px = x + r.x, py = y + r.y;
        r.prim.x = px;
        r.prim.y = py;
        // Held wins over lit: a dragged reserve is half transparent in the row even if it was
        // dimmed before.
        const f32 a = r.held ? 0.5f : r.lit ? 1.0f : 0.3125f;
        MenuCmnTeamMember_RenderPlate(r.prim.def, px, py, a, false, otFace);
        if (MatchSetting_IsUsedItemPlayer(side, r.plyid)) {
            if (const STRUC_LAYOUT* m = MenuCmnTeamMember_GetIndexIconsetLayout(22))
                disp_bmask(otFace + 2, u32(m->col), px + s16(m->x), py + s16(m->y), s16(m->dw), s16(m->dh));
        }
        if (r.held) {
            int cx = 0, cy = 0;
            cursor(user, &cx, &cy);
            MenuCmnTeamMember_RenderPlate(r.prim.def, cx, cy, 1.0f, false, otHeld);
        }
    }
}

// Tests the faces, not the whole plates. A w or h of 0 asks for the reserve exactly under the
// pointer.
int MenuMemberChange_WORK::GetCsrToMember(int w, int h) {
    s32 rects[RESERVE_MAX][4];
    for (int k = 0; k < reserveCount; k++) face_rect(this, k, rects[k]);
    int x = 0, y = 0;
    cursor(user, &x, &y);
    return MemberChange_PickReserve(rects, reserveCount, x, y, w, h);
}

void MenuMemberChange_WORK::SetRollover(int index) {
    if (index < 0 || index >= reserveCount) return;
    s32 r[4];
    face_rect(this, index, r);
    MenuCsrPointer_SetRollover(user, rolloverValue, r[0], r[1]);
}

void MenuMemberChange_WORK::PlateInStart() {
    load_row_picture(this);
    if (ssa != nullptr) {
        ssa->PlaySsa(0, otAnim, 0, 0, SSA_WIDE | SSA_KEEP, callback);
    } else {
        // With no animation to report a position, the plain one is used, converted from pixels to
        // the 1/16 units of areaX.
        areaX = plainX * 16;
        areaY = plainY * 16;
    }
}
bool MenuMemberChange_WORK::IsPlateInEnd() const { return ssa == nullptr || ssa->SlotEnded(0); }
void MenuMemberChange_WORK::PlateLoopStart() {
    if (ssa != nullptr) ssa->PlaySsa(1, otAnim, 0, 0, SSA_WIDE | SSA_LOOP, callback);
}
void MenuMemberChange_WORK::PlateOutStart() {
    if (ssa != nullptr) ssa->PlaySsa(2, otAnim, 0, 0, SSA_WIDE | SSA_KEEP, callback);
    else areaX = kOffScreen;
}
bool MenuMemberChange_WORK::IsPlateOutEnd() const { return ssa == nullptr || ssa->SlotEnded(2); }
void MenuMemberChange_WORK::PlateOutEnd() {
    if (ssa != nullptr) ssa->EndSsa(2);
    // Parks the row whatever position the exit animation reported last, so DrawReserver stops
    // drawing it.
    areaX = kOffScreen;
}

void MainTask(int phase, void* work) {
    MenuMemberChange_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START:
        load_row_picture(w);
        w->task->Clear();
        // Pushed in reverse, as the last one is on top: Task_Start, Task_PlateIn, the help bar if
        // wanted, then Task_Loop.
        w->task->Push(Task_Loop, w);
        if (w->flags & F_HELP) w->task->Push(Task_HelpBarIn, w);
        w->task->Push(Task_PlateIn, w);
        w->task->Push(Task_Start, w);
        w->flags &= ~(F_ORGANIZE | F_DRAGGING | F_DROP_AREA | F_STATUS);
        break;
    case TASK_PHASE_EXEC:
        w->task->Update();
        if (w->task->IsEmpty()) w->hostTask->Pop(false);
        break;
    default: break;
    }
}

}  // namespace MENU_MEMBER_CHANGE
