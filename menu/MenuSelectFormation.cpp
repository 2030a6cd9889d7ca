// Formation selection: a scrolling list of the formations that applies each usable one to the side
// while the user browses, and the two line-up operations every team screen uses.
#include "menu/MenuSelectFormation.h"

#include <new>
#include <string>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/Menu_CmnTeamMember.h"
#include "platform/os/os.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace {

// Scratch bit in a starter's flags, meaning already matched to a slot during one line-up
// operation. It stays set when the operation ends, so each operation clears it first; the other
// flag bits are kept.
constexpr u32 kPlacedMark = 0x80000000u;

// The table record of a formation id (14 words), or null.
bool form_record(int id, s32 out[14]) {
    // Record 0 is rejected although its bytes exist, so usable ids run from 1 to formation_num -
    // 1. On failure out is left untouched.
    if (app_wk.formation_tbl == nullptr || id < 1 || id >= app_wk.formation_num) return false;
    // The table is big-endian, 56 bytes a record: id 3 starts at byte 168. Word 2 is the
    // description's message number and words 3-13 are the eleven slot codes.
    for (int k = 0; k < 14; k++) out[k] = s32(get_be32(app_wk.formation_tbl + 56 * id + 4 * k));
    return true;
}

// Has to run before the first take() of an operation, or marks left by the previous one would hide
// starters from the search.
void clear_marks(PLAYER_DEF* list) {
    for (int i = 0; i < 11; i++) list[i].flags = u32(list[i].flags) & ~kPlacedMark;
}

// The first starter not yet marked who plays `code`, marked; -1 none.
int take(PLAYER_DEF* list, int code) {
    // Marking on the match lets a code that occurs twice in a formation go to two different
    // starters, in list order.
    for (int i = 0; i < 11; i++) {
        if ((u32(list[i].flags) & kPlacedMark) || list[i].position != code) continue;
        list[i].flags = u32(list[i].flags) | kPlacedMark;
        return i;
    }
    return -1;
}

}  // namespace

// Works slot by slot: finds the starter on the old code of slot n and gives him the new code of
// slot n. If the list, the current form or the new record is not available, it returns with
// nothing changed.
void SelectFormation_ChangeFormation(int side, int formationId) {
    PLAYER_DEF* list = PlyDefSideList(side);
    const s32* cur = MatchSetting_GetForm(side);
    s32 next[14];
    if (list == nullptr || cur == nullptr || !form_record(formationId, next)) return;
    // The old codes are copied first so that the matching below does not depend on the form
    // pointer while the team's settings are being written.
    s32 old[14];
    for (int k = 0; k < 14; k++) old[k] = cur[k];
    clear_marks(list);
    for (int n = 0; n < 11; n++) {
        // The mark matters because codes change during the loop. With old codes 5, 7 and new codes
        // 7, 9, the first starter becomes 7; without his mark the search for old code 7 could take
        // him again and move him on to 9.
        const int i = take(list, old[3 + n]);
        if (i < 0) continue;  // nobody stands on this slot: nobody changes
        // The code is held in two places, the player's match-setting record and the list entry,
        // and both must get the same value. A player without a record still has his list entry
        // changed.
        if (MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(side, list[i].ply_id)) r->position = next[3 + n];
        list[i].position = next[3 + n];
    }
    match_setting.team[side].formation = u8(formationId);
}

// Two passes: the first lets starters keep codes the formation has, the second hands out what is
// left. Take slot codes 1, 4, 4, 9 and starters on 4, 4, 4, 1: the first two 4s and the 1 stay,
// and the third 4 gets the 9.
int SelectFormation_ReassignFormation(int side) {
    PLAYER_DEF* list = PlyDefSideList(side);
    const s32* form = MatchSetting_GetForm(side);
    if (list == nullptr || form == nullptr) return 11;
    clear_marks(list);
    bool filled[11] = {};
    // Each successful take marks one starter and fills one slot, so the unmarked starters and the
    // empty slots are equal in number when the second pass begins.
    for (int n = 0; n < 11; n++) filled[n] = take(list, form[3 + n]) >= 0;
    for (int i = 0; i < 11; i++) {
        if (u32(list[i].flags) & kPlacedMark) continue;
        int k = 0;
        while (k < 11 && filled[k]) k++;
        // Guards the index into form and filled; with the counts equal, a slot is still free for
        // each unmarked starter.
        if (k == 11) break;
        filled[k] = true;
        list[i].position = form[3 + k];
        list[i].flags = u32(list[i].flags) | kPlacedMark;
    }
    return 11;
}


// ---- the list screen ----

SF_WORK* gpSFWork = nullptr;

namespace {

constexpr int kHelpText = 805;
constexpr int kLockedText = 180;
constexpr int kNameText = 1134;
constexpr int kLayout = 30533;
constexpr int kTitlePageEntry = 8;
// Where the window rests and how far apart its rows are, until the window's sprites give them.
constexpr int kRestX = 470, kRestY = 96, kRowPitch = 56, kWindowW = 260;
// Also the length of the decide flash when it is timed by the counter instead of a sprite
// animation.
constexpr int kSlideFrames = 8;
// Base draw layer: the window sits on it, plates and marks one above, row text two above and the
// description four above.
constexpr int kLayer = 3855;
constexpr int kListSet = 773;  // the list's page: the command list's
// The order fixes the slots used throughout: 0 chosen-mark, 1 cursor, 2 decide flash.
constexpr int kListFiles[3] = {32981, 32982, 32983};
constexpr int kWindowSet = 788;
// Loaded into window slots 1 and 2; slot 0, the slide in, comes from the set itself.
constexpr int kWindowFiles[2] = {32980, 32979};  // at rest, out

SF_WORK* W() { return gpSFWork; }

// Goes from user to pad slot through app_wk.user_pad. Null means an invalid user or no pad
// assigned, and callers must check for it.
const KLV_PAD* pad_of(int user) {
    if (user < 0 || user > 3) return nullptr;
    const int slot = app_wk.user_pad[user];
    return slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : nullptr;
}

const STRUC_LAYOUT* entry_of(int n) {
    const SF_WORK* w = W();
    return w->layout != nullptr && n >= 0 && unsigned(n) < w->layoutRows ? &w->layout[n] : nullptr;
}

// Sets top and row so that the chosen formation is visible, with top + row equal to its list
// index. With 15 entries, id 3 gives top 0, row 2; id 8 gives top 4, row 3, leaving a row below to
// show there is more; id 15 gives top 10, row 4.
void place_cursor() {
    SF_WORK* w = W();
    const int index = w->selected - 1;
    if (index >= w->count - 1) {
        w->row = 4;
        w->top = w->count - 5;
    } else if (index >= 5) {
        w->top = index - 3;
        w->row = 3;
    } else {
        w->top = 0;
        w->row = index;
    }
    if (w->top < 0) w->top = 0;
}

void selectformation_Out(int phase, void*);
void selectformation_Decide(int phase, void*);

// Selects how each step is timed and drawn: by the sprite animations when both sets exist,
// otherwise by the anim counter that SelectFormation_Exec steps. Both sets are needed because the
// list's sprites take their places from the window's callback.
bool sprites(const SF_WORK* w) { return w->listSsa != nullptr && w->windowSsa != nullptr; }

// The list's slot `slot` at row `row` (its place as the window reported it).
void play_list(SF_WORK* w, int slot, int row, u32 mode) {
    if (!sprites(w) || row < 0 || row > 4) return;
    // The slot is ended before it is played again, so the animation restarts at the new row. The
    // place comes from entry[row], so the window must have reported its rows by then.
    w->listSsa->EndSsa(slot);
    w->listSsa->PlaySsa(slot, kLayer + 1, w->entry[row].x, w->entry[row].y, SSA_WIDE | mode, w->listCb);
}

// The chosen-mark on the row of the chosen formation when that row is shown.
void place_mark(SF_WORK* w) {
    if (!sprites(w)) return;
    // Scrolling can move the chosen formation out of the five rows; its mark is then ended, not
    // left on a row that now shows another formation.
    const int row = w->selected - 1 - w->top;
    if (row >= 0 && row < 5) play_list(w, 0, row, SSA_LOOP);
    else w->listSsa->EndSsa(0);
}

void selectformation_Start(int phase, void*) {
    SF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        const int page = TeamSettingS_GetTPage(kTitlePageEntry);
        if (page > 0) TitleBar_Start(page, 0, 0);
        // Read again here because the team's formation may have changed since SelectFormation_Init
        // stored it.
        w->selected = match_setting.team[w->side].formation;
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void selectformation_MenuIn(int phase, void*) {
    SF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Called for its top, which the window's callback needs to label the rows while sliding
        // in. The row is then set to -1 so no cursor shows; selectformation_Loop calls
        // place_cursor again to bring it back.
        place_cursor();
        w->lastIndex = -1;
        w->row = -1;
        if (sprites(w)) w->windowSsa->PlaySsa(0, kLayer, 0, 0, SSA_WIDE | SSA_KEEP, w->windowCb);
        else w->anim = kSlideFrames;
    }
    if (phase == TASK_PHASE_EXEC && (sprites(w) ? w->windowSsa->SlotEnded(0) : w->anim == 0)) w->task->Pop(false);
    if (phase == TASK_PHASE_END && sprites(w)) {
        // The slide-in slot gives way to the looping rest animation, which keeps reporting row
        // places to the callback while the list is in use.
        w->windowSsa->EndSsa(0);
        w->windowSsa->PlaySsa(1, kLayer, 0, 0, SSA_WIDE | SSA_LOOP, w->windowCb);
    }
}

void selectformation_Loop(int phase, void*) {
    SF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        place_cursor();
        // An index of -1 matches no entry, so the first SelectFormation_Accept treats the cursor
        // as moved and plays its plate, applies the formation and fills in the description.
        w->lastIndex = -1;
        place_mark(w);
        w->flags |= SF_DESC;
    }
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) HelpBar_Start(kHelpText);
    if (phase == TASK_PHASE_EXEC) SelectFormation_Accept();
    if (phase == TASK_PHASE_END) w->flags &= ~SF_DESC;
}

void selectformation_Decide(int phase, void*) {
    SF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // With highlight off the window's callback draws this row's name itself again, as it does
        // for the other rows.
        w->highlight = false;
        w->decideRow = w->row;
        if (sprites(w)) {
            w->listSsa->EndSsa(0);
            w->listSsa->EndSsa(1);
            // The cursor and the flash share one callback, so its text must be that of the picked
            // row before slot 2 starts.
            w->listCb->textId = w->top + w->row + 1;
            play_list(w, 2, w->row, SSA_KEEP);
        } else {
            w->anim = kSlideFrames;
        }
    }
    if (phase == TASK_PHASE_EXEC && (sprites(w) ? w->listSsa->SlotEnded(2) : w->anim == 0)) w->task->Pop(false);
    if (phase == TASK_PHASE_END) {
        if (sprites(w)) w->listSsa->EndSsa(2);
        w->decideRow = -1;
        // Cleared only at the end, since the flash needs the row when the step starts.
        w->row = -1;
    }
}

void selectformation_Out(int phase, void*) {
    SF_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        w->highlight = false;
        w->row = -1;
        if (sprites(w)) {
            for (int s = 0; s < 3; s++) w->listSsa->EndSsa(s);
            w->windowSsa->EndSsa(1);
            w->windowSsa->PlaySsa(2, kLayer, 0, 0, SSA_WIDE | SSA_KEEP, w->windowCb);
        } else {
            // Negative values count up to 0 for the slide out, so reaching 0 ends the step in both
            // directions.
            w->anim = -kSlideFrames;
        }
    }
    if (phase == TASK_PHASE_EXEC && (sprites(w) ? w->windowSsa->SlotEnded(2) : w->anim == 0)) w->task->Pop(false);
    if (phase == TASK_PHASE_END) {
        if (sprites(w)) w->windowSsa->EndSsa(2);
        if (w->flags & SF_CANCELLED) {
            place_cursor();
            w->lastIndex = -1;
        }
    }
}

// The cursor moved by the repeating pad: a held direction stops at the ends, a fresh press wraps.
void move_cursor(SF_WORK* w) {
    const KLV_PAD* pad = pad_of(w->user);
    if (pad == nullptr) return;
    // trg holds fresh presses and rep adds the held repeats. Moves accept rep, but wrapping asks
    // for trg, so holding a direction comes to rest at the end of the list.
    const u32 trg = pad->pressed | pad->stick_pressed;
    const u32 rep = trg | pad->repeat | pad->stick_repeat;
    const bool scrolls = (w->flags & SF_SCROLL) != 0;
    if (rep & PAD_UP) {
        // While entries remain above, the cursor stops at row 1 and the list scrolls instead. From
        // top 4, row 3, three steps up give row 2, row 1, then top 3 with row 1. Row 0 is reached
        // only once top is 0.
        if (w->top >= 1) {
            if (w->row >= 2) w->row--;
            else w->top--;
        } else if (w->row >= 1) {
            w->row--;
        } else if (trg & PAD_UP) {
            w->row = scrolls ? 4 : w->count - 1;
            if (scrolls) w->top = w->count - 5;
        }
    } else if (rep & PAD_DOWN) {
        if (!scrolls) {
            // Mirror of the upward case: row 3 is where scrolling starts, so top 0, row 3 becomes
            // top 1, row 3. Row 4 is used only when top has reached count - 5, which is 10 for 15
            // entries.
            if (w->row + 1 < w->count) w->row++;
            else if (trg & PAD_DOWN) w->row = 0;
        } else if (w->top < w->count - 5) {
            if (w->row >= 3) w->top++;
            else w->row++;
        } else if (w->row < 4) {
            w->row++;
        } else if (trg & PAD_DOWN) {
            w->row = 0;
            w->top = 0;
        }
    }
}

}  // namespace

bool SelectFormation_IsUsable(int id) {
    s32 rec[14];
    // a formation the table does not hold cannot be applied, whatever the mask says
    return id >= 1 && id < 32 && ((u32(match_setting.formation_mask) >> id) & 1u) != 0 && form_record(id, rec);
}

const char* SelectFormation_ListText(int id) {
    return MESSGet(1, SelectFormation_IsUsable(id) ? kNameText + id : kLockedText);
}

// One frame of input while the list is open. Buttons are handled before movement, so a press acts
// on the row the player saw, and they count only while HelpBar_IsDispLoop() is true; cursor
// movement does not wait for it.
void SelectFormation_Accept() {
    SF_WORK* w = W();
    if (HelpBar_IsDispLoop()) {
        if (IsButtonPushed_Cancel(w->user)) {
            // The loop step is replaced by the slide out. selected keeps its earlier id, while the
            // side stands on the last usable formation the cursor visited, because browsing
            // applies formations directly.
            w->task->Pop(false);
            w->task->Push(selectformation_Out, w);
            w->flags |= SF_CANCELLED;
            SNDSeSysCANCEL(-1);
            return;
        }
        if (IsButtonPushed_OK(w->user)) {
            const int id = w->top + w->row + 1;
            if (!SelectFormation_IsUsable(id)) {
                SNDSeSysBAD(-1);
                return;
            }
            w->task->Pop(false);
            // The stack runs its top entry first, so the steps are pushed in reverse: the decide
            // flash plays, then the window leaves.
            w->task->Push(selectformation_Out, w);
            w->task->Push(selectformation_Decide, w);
            // Only the id is recorded here; the formation was already applied when the cursor
            // reached this row.
            w->selected = id;
            w->flags |= SF_DECIDED;
            SNDSeSysOK(-1);
            return;
        }
    }
    move_cursor(w);
    const int index = w->top + w->row;
    // top and row can both change, but only their sum identifies the entry. An unchanged sum ends
    // the frame here, so the sprite is not restarted and no click sounds.
    if (index == w->lastIndex) return;
    w->lastIndex = index;
    w->highlight = true;
    if (sprites(w)) {
        w->listCb->textId = index + 1;
        play_list(w, 1, w->row, SSA_LOOP);
    }
    // On a locked entry the side keeps the formation last applied. Otherwise the line-up is
    // changed first, and the member display is set from it afterwards.
    if (SelectFormation_IsUsable(index + 1)) {
        SelectFormation_ChangeFormation(w->side, index + 1);
        MenuCmnTeamMember_SetPrimPlayer(w->side, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    }
    // Redone after each move because a scroll shifts the chosen formation to a different row, or
    // off the list.
    place_mark(w);
    SNDSeSysCLICK(-1);
}

// The work lives in the menu work pool like the hub's other works: a pointer left from a hub that
// was not ended went with the pool, so it is replaced, never freed here.
void SelectFormation_Init(int user, int side) {
    void* mem = MEMAlloc(sizeof(SF_WORK), 8, MEMAREA_GWORK, 26);
    // The braces zero the whole work, so flags, counters and pointers start cleared; the fields
    // whose idle value is -1 are set separately below.
    gpSFWork = new (mem) SF_WORK{};
    SF_WORK* w = gpSFWork;
    w->side = side;
    w->user = user;
    w->task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    w->task->Create(8);
    w->row = -1;
    w->lastIndex = -1;
    w->decideRow = -1;
    w->selected = match_setting.team[side].formation;
    w->layout = LOLoad(kLayout, &w->layoutRows);
    // The sprite objects and callbacks come from new, while the work and the task come from
    // MEMAlloc; SelectFormation_Term has to release each by its own counterpart.
    w->listSsa = new CSprAnim;
    w->listSsa->SSA_alloc(3);
    for (int k = 0; k < 3; k++) SSALoadSub(w->listSsa, k, kListFiles[k]);
    SSASetTPage(w->listSsa, kListSet);
    w->listCb = new SELECT_FORMATION::PLATE_ICON::CSetCallback;
    w->windowSsa = new CSprAnim;
    w->windowSsa->SSA_alloc(3);
    SSALoadSet2(w->windowSsa, 0, kWindowSet);
    SSALoadSub(w->windowSsa, 1, kWindowFiles[0]);
    SSALoadSub(w->windowSsa, 2, kWindowFiles[1]);
    w->windowCb = new SELECT_FORMATION::PLATE_MOVE::CSetCallback;
}

void SelectFormation_Term() {
    SF_WORK* w = W();
    if (w == nullptr) return;
    delete w->listSsa;
    delete w->windowSsa;
    delete w->listCb;
    delete w->windowCb;
    // The task's entry array is a separate block and must go before the task that holds its
    // pointer.
    MEMFree(w->task->entries);
    MEMFree(w->task);
    // The layout pointer lies 8 bytes into its memory block, so the block's start is restored
    // before it is freed.
    if (w->layout != nullptr) MEMFree(reinterpret_cast<u8*>(w->layout) - 8);
    MEMFree(w);
    // The null pointer is what the other entry points test, so a late call after this one does
    // nothing.
    gpSFWork = nullptr;
}

void SelectFormation_PreExec() {
    SF_WORK* w = W();
    if (w == nullptr || !sprites(w)) return;
    SSATPageMapping(w->listSsa);
    SSATPageMapping(w->windowSsa);
}

// The window slides in from the right edge and back out; the animation counters stand in for the
// window's sprite animations.
void SelectFormation_Exec() {
    SF_WORK* w = W();
    if (w == nullptr || !(w->flags & SF_ENTERED)) return;
    if (sprites(w)) {
        w->windowSsa->Exec(32, 0);
        w->listSsa->Exec(32, 0);
        return;
    }
    if (w->anim > 0) {
        w->anim--;
        // The counter drops before the place is computed: 7 gives 470 + 382 * 7 / 8 = 804, and 0
        // gives 470, the resting place.
        w->listX = kRestX + (852 - kRestX) * w->anim / kSlideFrames;
    } else if (w->anim < 0) {
        w->anim++;
        // From -8 the first step is -7, giving 852 - 334 = 518; at 0 the list is at 852, just past
        // the right edge.
        w->listX = 852 - (852 - kRestX) * -w->anim / kSlideFrames;
    }
    w->listY = kRestY;
}

void SelectFormation_Draw() {
    SF_WORK* w = W();
    if (w == nullptr || !(w->flags & SF_ENTERED)) return;
    if (sprites(w)) {
        w->windowSsa->Draw();
        w->listSsa->Draw();
    }
    if (w->listX >= 852) return;
    const int x = w->listX, y = w->listY;
    // without the window's sprites the list is drawn as plain rows
    if (!sprites(w)) {
        disp_bmask(kLayer, 0x70000000u, x, y, kWindowW, kRowPitch * 5 + 16);
        for (int r = 0; r < 5 && w->top + r < w->count; r++) {
            // entry is indexed in two ways: formationId by list index (top + r), x and y by
            // visible row (r).
            const int id = w->entry[w->top + r].formationId;
            const int ry = y + 8 + kRowPitch * r;
            w->entry[r].x = x + 8;
            w->entry[r].y = ry;
            if (id == w->selected) disp_bmask(kLayer + 1, 0x6040A0FFu, x + 4, ry, 8, kRowPitch - 8);
            if (r == w->row && w->highlight) disp_bmask(kLayer + 1, 0x50FFD060u, x + 14, ry, kWindowW - 20, kRowPitch - 8);
            if (r == w->decideRow) disp_bmask(kLayer + 1, 0x80FFFFFFu, x + 14, ry, kWindowW - 20, kRowPitch - 8);
            disp_zen_ot(SelectFormation_ListText(id), x + 30, ry + 12, 100, kLayer + 2);
        }
    }
    if (w->flags & SF_SCROLL) {
        // the bar's three parts, and the thumb between its places at the first and the last entry
        for (int n = 1; n <= 3; n++)
            if (const STRUC_LAYOUT* e = entry_of(n)) disp_bmask(kLayer + 1, 0x60FFFFFFu, x + e->x, y + e->y, e->dw, e->dh);
        const STRUC_LAYOUT* e4 = entry_of(4);
        const STRUC_LAYOUT* e5 = entry_of(5);
        if (e4 != nullptr && e5 != nullptr) {
            const int index = w->lastIndex < 0 ? 0 : w->lastIndex;
            // Linear between entries 4 and 5. With y values 100 and 240 and 15 entries, index 7
            // gives 100 + 140 * 7 / 14 = 170. The divisor cannot be 0, since SF_SCROLL is set only
            // from six entries up.
            const int ty = e4->y + (e5->y - e4->y) * index / (w->count - 1);
            disp_bmask(kLayer + 2, 0xC0FFFFFFu, x + e4->x, y + ty, e4->dw, e4->dh);
        }
    }
    const STRUC_LAYOUT* e7 = entry_of(7);
    if ((w->flags & SF_DESC) && w->lastIndex >= 0 && e7 != nullptr) {
        s32 rec[14];
        // Tests the table and not the mask, so a locked formation the table holds still shows its
        // description. A message number of 0 or less means it has none.
        if (form_record(w->lastIndex + 1, rec) && rec[2] > 0) {
            const std::string text = std::string(MESSGet(0, 18)) + MESSGet(1, rec[2]);
            disp_zen_ot(text.c_str(), e7->x, e7->y, 75, kLayer + 4);
        }
    }
}

void SelectFormation_MainTask(int phase, void* hostTask) {
    SF_WORK* w = W();
    if (w == nullptr) {
        // Without a work the host's step is removed at once, so the host does not wait for a list
        // that cannot run.
        if (phase == TASK_PHASE_EXEC) static_cast<cTASK*>(hostTask)->Pop(false);
        return;
    }
    switch (phase) {
    case TASK_PHASE_START:
        w->count = SF_ENTRY_NUM;
        for (int k = 0; k < w->count; k++) w->entry[k].formationId = k + 1;
        w->listX = 852;
        // Assigned, not added, so a decision or cancel from an earlier run is dropped. SF_ENTERED
        // is what lets SelectFormation_Exec and SelectFormation_Draw work.
        w->flags = SF_ENTERED | 0x01;
        if (w->count >= 6) w->flags |= SF_SCROLL;
        w->task->Clear();
        // Pushed last to first: start, slide in, then the loop, which later replaces itself with
        // the closing steps.
        w->task->Push(selectformation_Loop, w);
        w->task->Push(selectformation_MenuIn, w);
        w->task->Push(selectformation_Start, w);
        MenuCsrPointer_ResRolloverAllUser();
        break;
    case TASK_PHASE_EXEC:
        w->task->Update();
        // The list is finished when its own stack has emptied, which happens after the slide out;
        // only then does the host's stack move on.
        if (w->task->IsEmpty()) static_cast<cTASK*>(hostTask)->Pop(false);
        break;
    case TASK_PHASE_END: w->flags &= ~SF_ENTERED; break;
    default: break;
    }
}

// Meaningful until SelectFormation_Term; 0, which is no valid formation id, is returned when there
// is no work.
int SelectFormation_GetSelectFormID() { return W() != nullptr ? W()->selected : 0; }

namespace SELECT_FORMATION {

namespace {
// A row's label: the list text with the menu texts' style strings before it.
void row_text(int id, PRIM_SPR* prim) {
    if (prim == nullptr) return;
    const std::string text = std::string(MESSGet(0, 20)) + MESSGet(0, 26) + SelectFormation_ListText(id);
    DispMenuText(text.c_str(), kLayer + 2, prim, true, 75);
}
}  // namespace

int PLATE_ICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                               PRIM_SPR* prim) {
    // The part's user data carries a key in lRect[0] that says what the part stands for; parts
    // without user data are left to the sprite player.
    if (ud == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key == 10) {
        row_text(textId, prim);
        return 1;
    }
    return key >= 20 ? 1 : 0;
}

int PLATE_MOVE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                               PRIM_SPR* prim) {
    SF_WORK* w = gpSFWork;
    if (ud == nullptr || w == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key >= 1 && key <= 5) {
        // Sprite coordinates arrive in sixteenths of a pixel: 7520 becomes 470. play_list and the
        // scroll bar use the stored whole pixels.
        w->entry[key - 1].x = int(x / 16);
        w->entry[key - 1].y = int(y / 16);
        // a row past the list stays hidden
        return w->top + key - 1 < w->count ? 0 : 1;
    }
    if (key == 100) {
        w->listX = int(x / 16);
        w->listY = int(y / 16);
        return 1;
    }
    if (key == 10) {
        const int row = ud->lRect[1];
        // The highlighted row is skipped because the cursor plate draws that name itself, and it
        // would otherwise appear twice. The range tests also keep top + row inside entry.
        if (row < 0 || row > 4 || w->top + row >= w->count || (row == w->row && w->highlight)) return 1;
        row_text(w->entry[w->top + row].formationId, prim);
        return 1;
    }
    return 0;
}

}  // namespace SELECT_FORMATION
