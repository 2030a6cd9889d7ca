// Cut-ins: the shared component of every picture that slides over the match. The main stack runs
// one sequence at a time (a new start cuts the running one off); the whisper stacks, one per side,
// run the supporters' whispers and large pictures beside it. GUI bit 0x20 says that a cut-in shows,
// and the match waits on it.
#include "match/gui_cutin.h"

#include <cstring>
#include <new>

#include "app/file.h"
#include "app/debug.h"
#include "app/file_res.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "wifi/wifi.h"

namespace CUTIN {

// Runs the picture sequences that slide over the match as stacks of step functions, each called
// with a phase and a work pointer. A start fills a CSetCallback record, which serves both as the
// steps' data and as the part callback of the animation, and pushes its steps in reverse, because
// the last one pushed runs first: load, frame sync when online, play, clean up.
// match_gui_cutin_exec updates the stacks and then the two animation players, and drawing needs
// GUI_ST_CUTIN_SHOW. Init comes before all starts, since they refuse while gpCutIn_Work is null.
CUTIN_WORK* gpCutIn_Work;

namespace {

constexpr int WORK_AREA = MEMAREA_GWORK, WORK_TAG = 20;
constexpr u32 PLAY_KEEP = SSA_WIDE | SSA_KEEP;  // 0x50
constexpr u32 PLAY_ONCE = SSA_WIDE;             // 0x40
constexpr long SHIFT_SMALL = 91;                // pixels a small cut-in moves in on a 4:3 display

constexpr u32 APPF_WAZ_PRELOAD = APPF_WAZ_REGIST;  // the special-move scene's preload runs
constexpr u32 APPF_BOTH_VARIANTS = 0x10000000;     // load the wide and the 4:3 files
constexpr u32 APPF2_CUTIN_REFUSE = 0x10000;        // starts refused (slots 2 to 7 of Start excepted)
constexpr u32 WIFI_SYNC_STARTED = 0x200;

constexpr int SET_MAIN = 1412, SET_OVERLAY = 1434;
constexpr int TEX_BATTLE_A = 30482, TEX_BATTLE_B = 30131;
// The battle textures and the faces of the special-move cut-ins are allocated from this one range,
// so they compete for its pages.
constexpr int PAGE_RESERVE_FIRST = 158, PAGE_RESERVE_END = 422;
constexpr int PAGE_SUPPORTER_RESIDENT0 = 119, PAGE_SUPPORTER_RESIDENT1 = 121;

// Files of the small, commentator and two- and three-player slots, in load order.
constexpr int FIXED_SLOTS[][2] = {{0, 33604}, {1, 33605}, {8, 33614}, {9, 33615}};
constexpr int MULTI_SLOTS[][2] = {{4, 33607}, {6, 33608}, {5, 33611}, {7, 33612}};
// One-player pair (slots 2/10 and 3/11) and the result slots 12, 13, 14, 15, wide then 4:3.
constexpr int PAIR_FILES[2][2] = {{33606, 33610}, {33609, 33613}};
constexpr int RESULT_FILES[2][4] = {{33618, 33622, 33616, 33620}, {33619, 33623, 33617, 33621}};

// 4:3 shifts of the callback, 1/16 pixel.
constexpr s16 SHIFT_LARGE = 1456, SHIFT_OTHER = 752;
// In sixteenths of a pixel like the sprite corners they are compared with: 6816 and 5120, both
// within s16.
constexpr s16 HALF_WIDTH = 426 * 16, LEFT_LINE = 320 * 16;

u32& gui_state() { return GUI::g_Work.state; }
bool wide() { return klvwk.wide != 0; }
bool online() { return is_wifi_key() != 0; }

// The block comes back zeroed, so pointers, counts and record fields start at 0 before a
// constructor runs on it.
void* work_alloc(u32 size, int align) {
    void* p = MEMAlloc(size, align, WORK_AREA, WORK_TAG);
    if (p == nullptr) app_err_prt("cutin: work pool full (size=0x%x)\n", size);
    std::memset(p, 0, size);
    return p;
}

// The record number is usually the slot number, but the matchup starts use records 0 and 1 for
// slots 2 and 3. Read the slot from the record, not from its index.
CSetCallback* record(int n) { return gpCutIn_Work->callback[n]; }

// Drops every entry of a stack without its end phase.
void empty(cTASK* t) {
    if (t != nullptr) t->Clear();
}

void end_all_slots() {
    CUTIN_WORK& w = *gpCutIn_Work;
    for (int i = 0; i < SLOT_NUM; i++) w.player->EndSsa(i);
    w.overlay->EndSsa(0);
}

// What every guarded start checks first; then the showing cut-in is cut off.
bool guards_pass(bool refuseExempt) {
    if ((app_wk.flag2 & APPF2_CUTIN_REFUSE) && !refuseExempt) return false;
    // While an earlier texture load still runs the start is refused, so a new sequence does not
    // queue its files on top of it.
    if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) return false;
    if (gui_state() & GUI_ST_CUTIN_INIT) end_all_slots();
    return true;
}

// Sets only labels and pages; layer, kind, slot and side stay from the last use, so each start has
// to write them. A positive label is a file to load, -1 a picture that already lies in its page,
// and 0 no face.
void clear_faces(CSetCallback* r) {
    for (int k = 0; k < 3; k++) {
        r->faceLabel[k] = 0;
        r->facePage[k] = 0;
    }
}

void page_append(int page) {
    CUTIN_WORK& w = *gpCutIn_Work;
    // Out frees the pages listed here. Page 0 and failed allocations (negative) are not recorded.
    if (page > 0 && w.pageCount < PAGE_LIST_MAX) w.pages[w.pageCount++] = page;
}

// The large cut-in picture of a player facing the given team's way.
int large_label(const PLAYER_DEF* d, int team) { return team == 1 ? s32(d->face_tex2) : s32(d->face_tex); }

// The small cut-ins move 91 pixels in on a 4:3 display.
long small_x(int slot) {
    if (wide()) return 0;
    return slot == SLOT_SMALL0 ? SHIFT_SMALL : slot == SLOT_SMALL1 ? -SHIFT_SMALL : 0;
}

void play(CSetCallback* r, u32 flags) { gpCutIn_Work->player->PlaySsa(r->slot, r->layer, small_x(r->slot), 0, flags, r); }

// Takes texels and stores sixteenths: u 10 with w 20 gives 160 and 480. The right and bottom edges
// must stay below 2048, since 2048 * 16 no longer fits in s16.
void set_uv(PRIM_SPR* prim, int u, int v, int w, int h) {
    const int u0 = u * 16, v0 = v * 16, u1 = (u + w) * 16, v1 = (v + h) * 16;
    const int c[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};  // top-left, bottom-left, bottom-right, top-right
    for (int i = 0; i < 4; i++) {
        prim->uv[i][0] = s16(c[i][0]);
        prim->uv[i][1] = s16(c[i][1]);
    }
}

// A cut of a table; a row outside the table leaves the part as it is.
void set_cut(PRIM_SPR* prim, const KLV_TEXCUT* table, int rows, int n) {
    if (table == nullptr || n < 0 || n >= rows) return;
    const KLV_TEXCUT& c = table[n];
    set_uv(prim, c.u, c.v, c.w, c.h);
}

void set_whole_page(PRIM_SPR* prim, int page) {
    int w = 0, h = 0;
    // A page that holds no texture gives a size of 0 by 0, so the part shows no area of it.
    if (page >= 0 && klvIsTexEnable(page)) klvTexSize(page, &w, &h);
    set_uv(prim, 0, 0, w, h);
}

constexpr int CUT_FACE_ROWS = 5, CUT_CUTIN_ROWS = 12, CUT_PARTS_ROWS = 140;

bool large_slot(int s) { return (s >= 2 && s <= 7) || (s >= 12 && s <= 15); }

}  // namespace

// Tests for the end flag alone, so a slot that was never played counts as running as long as the
// player plays something else. Once nothing plays, every slot counts as stopped. Code that must
// tell an unused slot from a running one asks never_played as well.
bool SlotRunning(const CSprAnim* player, int slot) {
    return player->sPlayNum > 0 && !(player->SlotFlags(slot) & SSA_END);
}

namespace {
bool finished(const CSprAnim* p, int slot) { return !SlotRunning(p, slot); }
bool never_played(const CSprAnim* p, int slot) { return p->SlotFlags(slot) == 0; }
}  // namespace

// ---- Part callback ----

CSetCallback::~CSetCallback() {}

// Dresses one part of the layout from the record: the first number of the part's user data selects
// the rule, and the record's slot, side, kind and pages supply the content. A part with nothing to
// show returns 1 at once, without the 4:3 shift at the end. Parts without user data are left
// untouched, and parts with an unknown number get only the shift.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    if (prim == nullptr || ud == nullptr) return 0;
    const GUI_WORK& g = GUI::g_Work;
    const s8 battle = match_mgr.waza.phase;
    bool fixed = false;
    switch (ud->lRect[0]) {
    case 500:
        prim->tex = facePage[0];
        set_cut(prim, g.cutFace, CUT_FACE_ROWS, 4);
        break;
    case 600:
        prim->tex = facePage[0];
        // These slots carry a picture that fills its page; the others cut the face out of a page
        // with several cuts.
        if ((slot >= 2 && slot <= 7) || (slot >= 10 && slot <= 15)) {
            if (faceLabel[0] == 0 && facePage[0] == 0) return 1;
            set_whole_page(prim, facePage[0]);
        } else {
            set_cut(prim, g.cutFace, CUT_FACE_ROWS, 0);
        }
        break;
    case 610:
    case 620: {
        // 610 is the second player of a group and 620 the third; with label 0 that place is empty.
        const int k = ud->lRect[0] == 610 ? 1 : 2;
        if (faceLabel[k] == 0) return 1;
        prim->tex = facePage[k];
        set_whole_page(prim, facePage[k]);
        break;
    }
    case 700:
        if (kind < 0) return 1;
        prim->tex = PAGE_CUTIN_CUTS;
        // The kind is the row itself, except that 4 borrows row 2 and 7 borrows row 0. A kind past
        // the table, such as 25, leaves the cut unchanged through the range check in set_cut.
        set_cut(prim, g.cutCutin, CUT_CUTIN_ROWS, kind == 4 ? 2 : kind == 7 ? 0 : kind);
        break;
    case 800:
        prim->tex = s16(slot >= 4 && slot <= 7 ? 31 : side == 0 ? 30 : 29);
        break;
    case 810:
        set_cut(prim, g.cutParts, CUT_PARTS_ROWS, side == 0 ? 125 : 124);
        break;
    case 820:
        set_cut(prim, g.cutParts, CUT_PARTS_ROWS, side == 0 ? 125 : 124);
        prim->tex = GUI_TEX_MAIN;
        // Keeps the top byte of the colour and sets the other three to full.
        prim->col = (prim->col & 0xFF000000u) | 0x00FFFFFFu;
        break;
    case 900:
        if (kind == 1) set_cut(prim, g.cutCutin, CUT_CUTIN_ROWS, 6);
        break;
    case 910:
        // Kinds 1 to 3 take rows 9 to 11, the last of the 12-row table. Kind 0 keeps the part's
        // own cut, and all other kinds, -1 included, take row 0.
        if (kind >= 1 && kind <= 3) set_cut(prim, g.cutCutin, CUT_CUTIN_ROWS, 8 + kind);
        else if (kind != 0) set_cut(prim, g.cutCutin, CUT_CUTIN_ROWS, 0);
        break;
    case 1000:
        if (kind != 4 && kind != 7) return 1;
        break;
    case 1100:
        // For kind 25 this case and the next split the battle phases between them: 1 and negative
        // here, 0 and from 2 up there, so a phase shows one group and hides the other.
        if (kind != 25 || !(battle == 1 || battle < 0)) return 1;
        break;
    case 1200:
        if (kind != 25 || !(battle == 0 || battle >= 2)) return 1;
        // A nonzero second number ties the part to that one phase; 0 leaves it open to each phase
        // this case accepts.
        if (ud->lRect[1] != 0 && ud->lRect[1] != battle) return 1;
        if (slot == 2) fixed = true;
        break;
    default:
        break;
    }
    if (!wide()) {
        s16 dx;
        // Large pictures move towards the middle. A corner at 7200 (450 pixels) lies right of 6816
        // and goes to 5744 (359 pixels); one at or left of the line moves right by the same 91
        // pixels. A fixed part moves right wherever it stands.
        if (large_slot(slot)) dx = !fixed && prim->pos[0][0] > HALF_WIDTH ? s16(-SHIFT_LARGE) : SHIFT_LARGE;
        else if (slot == 10 || slot == 11) dx = !fixed && prim->pos[0][0] < LEFT_LINE ? SHIFT_OTHER : s16(-SHIFT_OTHER);
        else dx = !fixed && prim->pos[0][0] < LEFT_LINE ? s16(-SHIFT_OTHER) : SHIFT_OTHER;
        // The side is judged by corner 0 alone and all four corners get the same shift, so the
        // part keeps its shape.
        for (int i = 0; i < 4; i++) prim->pos[i][0] = s16(prim->pos[i][0] + dx);
    }
    return 0;
}

// ---- Life cycle ----

void Create() {
    CUTIN_WORK* w = static_cast<CUTIN_WORK*>(work_alloc(sizeof(CUTIN_WORK), 16));
    w->player = new (work_alloc(sizeof(CSprAnim), 16)) CSprAnim;
    w->overlay = new (work_alloc(sizeof(CSprAnim), 16)) CSprAnim;
    w->player->SSA_alloc(SLOT_NUM);
    w->overlay->SSA_alloc(1);
    w->task = new (work_alloc(sizeof(cTASK), 4)) cTASK;
    w->task->Create(MAIN_TASKS);
    for (cTASK*& t : w->whisper) {
        t = new (work_alloc(sizeof(cTASK), 4)) cTASK;
        t->Create(WHISPER_TASKS);
    }
    for (CSetCallback*& r : w->callback) r = new (work_alloc(sizeof(CSetCallback), 4)) CSetCallback;
    // Published last, so code that tests the pointer never sees a work with its players, stacks or
    // records still absent.
    gpCutIn_Work = w;
}

namespace {

void Init_Fixed() {
    for (const auto& s : FIXED_SLOTS) SSALoadSub(gpCutIn_Work->player, s[0], s[1]);
}

void Init_Reserve() {
    CUTIN_RTB& r = gpCutIn_Work->rtb;
    // Only the pages are set aside here; LoadRTB reads the files when a battle cut-in starts. A
    // failed allocation stays negative in rtb, and its users test for that before they touch the
    // page.
    const int a = TEX_Alloc(TEX_BATTLE_A, PAGE_RESERVE_FIRST, PAGE_RESERVE_END);
    if (a >= 0) TEX_PageSet(a, TEX_BATTLE_A);
    const int b = TEX_Alloc(TEX_BATTLE_B, PAGE_RESERVE_FIRST, PAGE_RESERVE_END);
    if (b >= 0) TEX_PageSet(b, TEX_BATTLE_B);
    r.page30482 = s16(a);
    r.page30131 = s16(b);
}

// One file into two slots of the main player.
void load_pair(int flab, int a, int b) {
    int size = 0;
    // The file is read once, and the same data and size go to both slots.
    u8* data = SSALoadSub(flab, &size);
    gpCutIn_Work->player->SSA_load_data(a, data, size);
    gpCutIn_Work->player->SSA_load_data(b, data, size);
}

void Init_Variant(int v) {
    // The one-player slots share their files with the supporters' large slots, which is why the
    // callback treats slots 10 and 11 like the large ones for the face.
    load_pair(PAIR_FILES[v][0], SLOT_ONE0, SLOT_SUPPORTER0);
    load_pair(PAIR_FILES[v][1], SLOT_ONE1, SLOT_SUPPORTER1);
    for (const auto& s : MULTI_SLOTS) SSALoadSub(gpCutIn_Work->player, s[0], s[1]);
    for (int k = 0; k < 4; k++) SSALoadSub(gpCutIn_Work->player, SLOT_WIN0 + k, RESULT_FILES[v][k]);
}

void Init_Variants() {
    const bool both = (app_wk.flag & APPF_BOTH_VARIANTS) != 0;
    if (wide() || both) Init_Variant(0);
    if (!wide() || both) Init_Variant(1);
}

}  // namespace

void Init() {
    Create();
    Init_Fixed();
    Init_Reserve();
    SSASetTPage(gpCutIn_Work->player, SET_MAIN);
    Init_Variants();
    SSALoadSet2(gpCutIn_Work->overlay, 0, SET_OVERLAY);
    // From here on guards_pass may end the slots; before this bit is set it leaves the players
    // alone.
    gui_state() |= GUI_ST_CUTIN_INIT;
}

void EndSlots() {
    if (gpCutIn_Work != nullptr) end_all_slots();
}

void FreeBuffers() {
    CUTIN_WORK* w = gpCutIn_Work;
    if (w == nullptr) return;
    // Frees the entry arrays of the three stacks and zeroes their capacity and top. With the work
    // pointer null afterwards, the starts, exec and draw return at once until Create has run
    // again.
    for (cTASK* t : {w->task, w->whisper[0], w->whisper[1]}) {
        if (t == nullptr || t->entries == nullptr) continue;
        MEMFree(t->entries);
        t->entries = nullptr;
        t->capacity = t->top = 0;
    }
    gpCutIn_Work = nullptr;
}

// ---- Starts ----

bool Start(int plyId, int side, int slot, int kind) {
    if (gpCutIn_Work == nullptr || slot < 0 || slot >= SLOT_NUM) return false;
    // The one-, two- and three-player slots pass even while starts are refused.
    if (!guards_pass(slot >= 2 && slot <= 7)) return false;
    CUTIN_WORK& w = *gpCutIn_Work;
    empty(w.task);
    // Out goes to the bottom so that it runs last, after the picture has ended, and clears the
    // show bit and frees the pages.
    w.task->Push(Out, w.task);
    if (plyId == PLY_BROADCAST_A || plyId == PLY_BROADCAST_B) {
        CSetCallback* r = record(0);
        clear_faces(r);
        r->faceLabel[0] = -1;
        r->facePage[0] = PAGE_BROADCAST;
        r->slot = SLOT_BROADCAST_IN;
        r->layer = LAYER_SMALL;
        r->kind = s16(kind);
        r->side = s16(side);
        // Pushed in reverse: BroadcastIn runs until the finish request, its end phase starts the
        // leaving animation, and BroadcastOut waits for that one to end. All of it uses record 0.
        w.task->Push(BroadcastOut, r);
        w.task->Push(BroadcastIn, r);
        return true;
    }
    CSetCallback* r = record(slot);
    // The step is pushed before the record is filled. That relies on no step reading the record
    // before the next update of the stack.
    w.task->Push(Loop, r);
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(plyId, side);
    if (d == nullptr) return false;
    clear_faces(r);
    w.pageCount = 0;
    if (slot == SLOT_ONE0 || slot == SLOT_ONE1) {
        // The sync lies under Load, so it begins only when the local textures are in, and the
        // picture starts after both.
        if (online()) w.task->Push(LoadAdjust, r);
        w.task->Push(Load, r);
        const int label = large_label(d, slot == SLOT_ONE1 ? 1 : 0);
        // Without a label or a free page the face stays at 0 from clear_faces, and the callback
        // then leaves the face part out while the rest of the cut-in plays.
        const int page = label > 0 ? MenuTEXLoad_Alloc(label) : -1;
        if (page >= 0) {
            r->faceLabel[0] = label;
            r->facePage[0] = s16(page);
            page_append(page);
        }
        r->layer = LAYER_LARGE;
    } else {
        r->faceLabel[0] = d->face_tex;
        // No load is queued for these slots: the page number comes straight from the player's
        // entry, so the face must already lie in that page.
        r->facePage[0] = s16(s32(d->serial));
        r->layer = LAYER_SMALL;
    }
    r->kind = s16(kind);
    r->slot = s16(slot);
    r->side = s16(side);
    return true;
}

bool Start_Waza2(int id1, int id2, int id3, int side, int team, int kind, bool resetPages) {
    if (gpCutIn_Work == nullptr || !guards_pass(false)) return false;
    CUTIN_WORK& w = *gpCutIn_Work;
    const int t = team != 0 ? 1 : 0;
    // The last id given decides the size of the group: with id1 and id2 set, id3 0 and team 1 the
    // slot is SLOT_TWO0 + 1.
    const int slot = id3 != 0 ? SLOT_THREE0 + t : id2 != 0 ? SLOT_TWO0 + t : SLOT_ONE0 + t;
    CSetCallback* r = record(slot);
    empty(w.whisper[0]);
    empty(w.whisper[1]);
    empty(w.task);
    w.task->Push(Out, w.task);
    w.task->Push(Loop, r);
    if (online()) w.task->Push(LoadAdjust, r);
    w.task->Push(Load, r);
    clear_faces(r);
    // A caller that chains two starts passes false for the second, so the pages of the first stay
    // listed and Out frees both sets.
    if (resetPages) w.pageCount = 0;
    const int ids[3] = {id1, id2, id3};
    // The ids must be given without gaps, since the first 0 ends the loop.
    for (int k = 0; k < 3 && ids[k] != 0; k++) {
        if (ChkPlyIDToSupporter(ids[k])) {
            // The label -1 asks for no load but is not 0, so the callback still shows the picture
            // from its resident page.
            r->faceLabel[k] = -1;
            r->facePage[k] = s16(side == 0 ? PAGE_SUPPORTER_RESIDENT0 : PAGE_SUPPORTER_RESIDENT1);
            continue;
        }
        const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(ids[k], side);
        if (d == nullptr) break;
        const int label = large_label(d, t);
        const int page = label > 0 ? TEX_Alloc(label, PAGE_RESERVE_FIRST, PAGE_RESERVE_END) : -1;
        // No free page: the face stays out rather than loading over a page of another owner.
        if (page < 0) break;
        TEX_PageSet(page, label);
        r->faceLabel[k] = label;
        r->facePage[k] = s16(page);
        page_append(page);
    }
    r->layer = LAYER_LARGE;
    r->kind = s16(kind);
    r->slot = s16(slot);
    r->side = s16(side);
    return true;
}

bool Start_MfDf(int team, _PWORK* attacker, _PWORK* defender) {
    if (gpCutIn_Work == nullptr) return false;
    CUTIN_WORK& w = *gpCutIn_Work;
    CUTIN_RTB& b = w.rtb;
    // Expects that both one-player records were filled by Start_Waza2 beforehand; here only their
    // slot numbers are noted, the attacker on the team's own side and the defender on the other.
    b.attacker = attacker;
    b.defender = defender;
    b.attackerSlot = s16(team == 0 ? SLOT_ONE0 : SLOT_ONE1);
    b.defenderSlot = s16(team == 0 ? SLOT_ONE1 : SLOT_ONE0);
    // Drops the steps that the two Start_Waza2 calls pushed; their records and the page list
    // remain and are used by the steps below.
    empty(w.task);
    w.task->Push(Out, w.task);
    w.task->Push(RsltRTB, &b);
    // Runs before RsltRTB because it is pushed after it: first the faces, then the result
    // pictures.
    w.task->Push(LoopRTB, &b);
    if (online()) w.task->Push(LoadAdjust, &b);
    w.task->Push(LoadRTB, &b);
    gui_state() |= GUI_ST_CUTIN_SHOW | GUI_ST_RTB_OPEN;
    // Requests and battle starts left from an earlier cut-in would otherwise let LoopRTB bring in
    // the defender at once.
    gui_state() &= ~u32(GUI_ST_CUTIN_FINISH | GUI_ST_BATTLE_START | GUI_ST_BATTLE_REQ);
    return true;
}

void Start_Supporter(int side, int picture, int position, int kind) {
    if (gpCutIn_Work == nullptr) return;
    CUTIN_WORK& w = *gpCutIn_Work;
    if ((gui_state() & GUI_ST_CUTIN_SHOW) && (gui_state() & GUI_ST_CUTIN_INIT)) end_all_slots();
    const int s = side != 0 ? 1 : 0;
    // The position chooses the slot, while the side chooses the picture and the stack, so a side's
    // supporters can appear in either place.
    const int slot = position == 0 ? SLOT_SUPPORTER0 : SLOT_SUPPORTER1;
    CSetCallback* r = record(slot);
    clear_faces(r);
    r->faceLabel[0] = -1;
    // Four pages in a row, two per side: side 1 with a nonzero picture takes the first page plus
    // 3.
    r->facePage[0] = s16(PAGE_SUPPORTER_LARGE0 + 2 * s + (picture != 0 ? 1 : 0));
    r->layer = LAYER_LARGE;
    r->kind = s16(kind);
    r->slot = s16(slot);
    r->side = s16(s);
    while (!w.task->IsEmpty()) w.task->Pop(true);
    empty(w.whisper[s]);
    w.whisper[s]->Push(Out, w.whisper[s]);
    // Loop finds its stack again through the slot and side of the record, so the side stored there
    // must match the stack used here.
    w.whisper[s]->Push(Loop, r);
}

void Start_BothSupporter(int s, int) {
    if (gpCutIn_Work == nullptr) return;
    CUTIN_WORK& w = *gpCutIn_Work;
    if ((gui_state() & GUI_ST_CUTIN_SHOW) && (gui_state() & GUI_ST_CUTIN_INIT)) end_all_slots();
    for (int i = 0; i < 2; i++) {
        const int slot = SLOT_SUPPORTER0 + i;
        CSetCallback* r = record(slot);
        // The argument names the side shown in the first slot: with 1, the first slot shows side 1
        // and the second side 0.
        const int side = i == 0 ? (s != 0 ? 1 : 0) : (s != 0 ? 0 : 1);
        clear_faces(r);
        r->faceLabel[0] = -1;
        r->facePage[0] = s16(side == 0 ? PAGE_SUPPORTER_RESIDENT0 : PAGE_SUPPORTER_RESIDENT1);
        r->layer = LAYER_LARGE;
        r->kind = -1;
        r->slot = s16(slot);
        r->side = s16(side);
        empty(w.whisper[side]);
        w.whisper[side]->Push(Out, w.whisper[side]);
        w.whisper[side]->Push(Loop, r);
    }
}

bool Start_Supporter_Whisper(int side, int position, int picture) {
    if (gpCutIn_Work == nullptr || !guards_pass(false)) return false;
    CUTIN_WORK& w = *gpCutIn_Work;
    const int s = side != 0 ? 1 : 0;
    const int slot = position == 0 ? SLOT_SMALL0 : SLOT_SMALL1;
    CSetCallback* r = record(slot);
    // A single whisper runs on the main stack, not on a side's stack. Its slot is a small one, and
    // for those Loop pops the main stack.
    empty(w.task);
    w.task->Push(Out, w.task);
    w.task->Push(Loop, r);
    clear_faces(r);
    r->faceLabel[0] = -1;
    r->facePage[0] = s16((s == 0 ? PAGE_SUPPORTER_SMALL0 : PAGE_SUPPORTER_SMALL1) + (picture != 0 ? 1 : 0));
    r->layer = LAYER_SMALL;
    r->kind = -1;
    r->slot = s16(slot);
    r->side = s16(s);
    return true;
}

bool Start_BothSupporter_Whisper(int s, int, int picture) {
    if (gpCutIn_Work == nullptr || !guards_pass(false)) return false;
    CUTIN_WORK& w = *gpCutIn_Work;
    for (int i = 0; i < 2; i++) {
        CSetCallback* r = record(i);
        empty(w.whisper[i]);
        clear_faces(r);
        r->faceLabel[0] = -1;
        // The first argument is the slot that gets side 0's picture: with 1, slot 0 shows side 1's
        // and slot 1 side 0's.
        r->facePage[0] = s16((i == s ? PAGE_SUPPORTER_SMALL0 : PAGE_SUPPORTER_SMALL1) + (picture != 0 ? 1 : 0));
        r->layer = LAYER_SMALL;
        r->kind = -1;
        r->slot = s16(i);
        r->side = s16(i);
        w.whisper[i]->Push(Whisper_Manager, r);
    }
    empty(w.task);
    // The two whispers run on their own stacks; this step on the main stack waits for both and
    // then clears the show bit.
    w.task->Push(Check_BothWhisper, nullptr);
    return true;
}

namespace {
void matchup_records(int s, int pageA, int pageB) {
    // Records 0 and 1 stand for the columns here, while the slot field says where the picture
    // plays. With s = 1, picture A uses record 1 but still plays in SLOT_ONE0, and record 0
    // carries picture B. The argument must be 0 or 1, since the other side is computed as 1 - s.
    CSetCallback* a = record(s == 0 ? 0 : 1);  // screen side 0's face, slot 2
    CSetCallback* b = record(s == 0 ? 1 : 0);
    a->slot = SLOT_ONE0;
    a->facePage[0] = s16(pageA);
    b->slot = SLOT_ONE1;
    b->facePage[0] = s16(pageB);
    record(0)->side = s16(s);
    record(1)->side = s16(1 - s);
    for (CSetCallback* r : {record(0), record(1)}) {
        r->layer = LAYER_LARGE;
        // A page of 0 or less gives label 0, which marks the face as absent.
        r->faceLabel[0] = r->facePage[0] > 0 ? -1 : 0;
        for (int k = 1; k < 3; k++) r->faceLabel[k] = r->facePage[k] = 0;
        r->kind = -1;
    }
}
}  // namespace

void Start_Matchup(int s, int pageA, int pageB) {
    if (gpCutIn_Work == nullptr) return;
    matchup_records(s, pageA, pageB);
    empty(gpCutIn_Work->task);
    gpCutIn_Work->task->Push(Matchup_In, nullptr);
}

void Start_MatchupWaz(int s, int column, int pageA, int pageB) {
    if (gpCutIn_Work == nullptr) return;
    const int c = column != 0 ? 1 : 0;
    matchup_records(s, pageA, pageB);
    // Kind 0 makes the callback show the parts numbered 700 for this column; the other column
    // keeps -1, which hides them.
    record(c)->kind = 0;
    gpCutIn_Work->matchupColumn = c;
    empty(gpCutIn_Work->task);
    // Pushed in reverse: the chosen column comes in first through Matchup_In_Waz1, then the other
    // one with the overlay.
    gpCutIn_Work->task->Push(Matchup_In_Waz2, nullptr);
    gpCutIn_Work->task->Push(Matchup_In_Waz1, nullptr);
}

// ---- Task steps ----

void Load(int phase, void* work) {
    const CSetCallback* r = static_cast<const CSetCallback*>(work);
    if (phase == TASK_PHASE_START) {
        // Only positive labels are queued; resident pictures (-1) and empty places (0) need no
        // file.
        for (int k = 0; k < 3 && r->faceLabel[k] > 0; k++)
            NSClubroomMenu::ChildMenu_TexSyncLoadEntry(r->faceLabel[k], r->facePage[k]);
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    } else if (phase == TASK_PHASE_EXEC) {
        // The step stays on top until the loader is idle, which keeps the picture from playing
        // before its texture is there.
        if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) gpCutIn_Work->task->Pop(false);
    }
}

void LoadRTB(int phase, void* work) {
    const CUTIN_RTB* b = static_cast<const CUTIN_RTB*>(work);
    if (phase == TASK_PHASE_START) {
        // The two records are read through the slots noted by Start_MfDf, and both faces go into
        // one load together with the battle textures.
        for (int slot : {b->attackerSlot, b->defenderSlot}) {
            const CSetCallback* r = record(slot);
            if (r->faceLabel[0] > 0) NSClubroomMenu::ChildMenu_TexSyncLoadEntry(r->faceLabel[0], r->facePage[0]);
        }
        if (b->page30482 >= 0) NSClubroomMenu::ChildMenu_TexSyncLoadEntry(TEX_BATTLE_A, b->page30482);
        if (b->page30131 >= 0) NSClubroomMenu::ChildMenu_TexSyncLoadEntry(TEX_BATTLE_B, b->page30131);
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    } else if (phase == TASK_PHASE_EXEC) {
        if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) gpCutIn_Work->task->Pop(false);
    }
}

void LoadAdjust(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        set_sync_adjust(2);
    } else if (phase == TASK_PHASE_EXEC) {
        // The first pass only raises the flag and the check starts on the next one; if the flag is
        // already up, the check starts at once.
        if (!(app_wk.wifi_flag & WIFI_SYNC_STARTED)) {
            app_wk.wifi_flag |= WIFI_SYNC_STARTED;
        } else if (check_sync_frame()) {
            gpCutIn_Work->task->Pop(false);
            match_mgr.wazapfm_flag = 1;
        }
    }
}

void Loop(int phase, void* work) {
    CSetCallback* r = static_cast<CSetCallback*>(work);
    CUTIN_WORK& w = *gpCutIn_Work;
    if (phase == TASK_PHASE_START) {
        play(r, PLAY_KEEP);
    } else if (phase == TASK_PHASE_EXEC) {
        if (SlotRunning(w.player, r->slot)) return;
        // Offline, the picture stays up after its animation has ended until the special-move
        // preload is done. Online this wait is left out.
        if (!online() && (app_wk.flag & APPF_WAZ_PRELOAD)) return;
        // Supporter pictures live on the stack of their side and every other user of this step on
        // the main one, so the pop has to go to the matching stack.
        if (r->slot == SLOT_SUPPORTER0 || r->slot == SLOT_SUPPORTER1) {
            gui_state() &= ~u32(GUI_ST_CUTIN_SHOW);
            w.whisper[r->side & 1]->Pop(false);
        } else {
            w.task->Pop(false);
        }
    } else if (phase == TASK_PHASE_END) {
        w.player->EndSsa(r->slot);
    }
}

void LoopRTB(int phase, void* work) {
    CUTIN_RTB* b = static_cast<CUTIN_RTB*>(work);
    CUTIN_WORK& w = *gpCutIn_Work;
    CSprAnim* p = w.player;
    if (phase == TASK_PHASE_START) {
        match_mgr.wazapfm_flag = 1;
        p->PlaySsa(b->attackerSlot, record(b->attackerSlot)->layer, 0, 0, PLAY_KEEP, record(b->attackerSlot));
    } else if (phase == TASK_PHASE_EXEC) {
        const u32 st = gui_state();
        // The defender comes in once, when the battle has been started; never_played keeps later
        // passes from starting it again.
        if ((st & GUI_ST_BATTLE_START) && never_played(p, b->defenderSlot)) {
            w.overlay->PlaySsa(0, LAYER_LARGE, 0, 0, PLAY_KEEP, record(RECORD_OVERLAY));
            p->PlaySsa(b->defenderSlot, record(b->defenderSlot)->layer, 0, 0, PLAY_KEEP, record(b->defenderSlot));
        }
        if (!finished(p, b->attackerSlot)) return;
        const bool req = (gui_state() & GUI_ST_BATTLE_REQ) != 0;
        // There are two ways on once the attacker's picture has ended. With a request, the
        // defender's picture must have played and ended; without one, a defender that never played
        // means no battle follows, and RsltRTB closes the cut-in. A request without a battle start
        // waits here.
        if ((finished(p, b->defenderSlot) && req) || (never_played(p, b->defenderSlot) && !req)) w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        gui_state() &= ~u32(GUI_ST_RTB_OPEN);
    }
}

namespace {
// A result picture in place of a face: the old record's fields go to the new slot's record, which
// keeps the old slot number.
int swap_result(int old, bool winner) {
    // The column is kept: a winner on SLOT_ONE1 goes to SLOT_WIN0 + 1, and the loser on SLOT_ONE0
    // to SLOT_LOSE0.
    const int slot = (winner ? SLOT_WIN0 : SLOT_LOSE0) + (old == SLOT_ONE1 ? 1 : 0);
    gpCutIn_Work->player->EndSsa(old);
    CSetCallback* from = record(old);
    CSetCallback* to = record(slot);
    std::memcpy(to->faceLabel, from->faceLabel, sizeof to->faceLabel);
    std::memcpy(to->facePage, from->facePage, sizeof to->facePage);
    to->layer = from->layer;
    to->kind = from->kind;
    // With the old number the callback's slot tests treat the result picture just like the face it
    // replaces.
    to->slot = from->slot;
    to->side = from->side;
    gpCutIn_Work->player->PlaySsa(slot, to->layer, 0, 0, PLAY_KEEP, to);
    return slot;
}
}  // namespace

void RsltRTB(int phase, void* work) {
    CUTIN_RTB* b = static_cast<CUTIN_RTB*>(work);
    CUTIN_WORK& w = *gpCutIn_Work;
    if (phase == TASK_PHASE_START) {
        b->step = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        if (!(gui_state() & GUI_ST_CUTIN_SHOW)) {
            // The show bit is this step's own signal to leave: the branches below clear it, and
            // the pop follows on the next pass.
            w.task->Pop(false);
            return;
        }
        if (!(gui_state() & GUI_ST_BATTLE_START)) {
            gui_state() &= ~u32(GUI_ST_CUTIN_SHOW);
            return;
        }
        switch (b->step) {
        case 0:
        case 1:
            // Two passes go by before the result pictures replace the faces.
            b->step++;
            break;
        case 2: {
            const bool won = b->result != 0;
            // Exactly one side wins, so the defender gets the opposite flag. The slot numbers in
            // rtb now name the result slots, which step 3 and the end phase rely on.
            b->attackerSlot = s16(swap_result(b->attackerSlot, won));
            b->defenderSlot = s16(swap_result(b->defenderSlot, !won));
            _PWORK* winner = won ? b->attacker : b->defender;
            if (winner != nullptr) MP_playVoice(winner, 9, nullptr);
            b->step++;
            break;
        }
        case 3:
            if (finished(w.player, b->attackerSlot) && finished(w.player, b->defenderSlot)) b->step++;
            break;
        default:
            // The battle textures are kept until the preload has ended. Their page numbers stay in
            // rtb, and the next battle cut-in queues both files again.
            if (app_wk.flag & APPF_WAZ_PRELOAD) break;
            if (b->page30482 >= 0) klvTexRelease(b->page30482);
            if (b->page30131 >= 0) klvTexRelease(b->page30131);
            b->step = 0;
            gui_state() &= ~u32(GUI_ST_CUTIN_SHOW);
            break;
        }
    } else if (phase == TASK_PHASE_END) {
        gui_state() &= ~u32(GUI_ST_BATTLE_START);
        // Ends whatever rtb names by now: the result slots, or the two faces if no battle was
        // started.
        w.player->EndSsa(b->attackerSlot);
        w.player->EndSsa(b->defenderSlot);
    }
}

void BroadcastIn(int phase, void* work) {
    CSetCallback* r = static_cast<CSetCallback*>(work);
    CUTIN_WORK& w = *gpCutIn_Work;
    const long x = wide() ? 0 : -SHIFT_SMALL;
    if (phase == TASK_PHASE_START) {
        w.player->PlaySsa(SLOT_BROADCAST_IN, LAYER_LARGE, x, 0, PLAY_KEEP, r);
        // A finish request made before this picture came in must not end it at once.
        gui_state() &= ~u32(GUI_ST_CUTIN_FINISH);
    } else if (phase == TASK_PHASE_EXEC) {
        if (gui_state() & GUI_ST_CUTIN_FINISH) w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w.player->EndSsa(SLOT_BROADCAST_IN);
        // The leaving animation starts in the end phase, so it is already playing when
        // BroadcastOut asks whether it has finished.
        w.player->PlaySsa(SLOT_BROADCAST_OUT, LAYER_LARGE, x, 0, PLAY_ONCE, r);
    }
}

void BroadcastOut(int phase, void*) {
    if (phase == TASK_PHASE_EXEC && finished(gpCutIn_Work->player, SLOT_BROADCAST_OUT)) gpCutIn_Work->task->Pop(false);
}

// Its work is the stack that holds it.
void Out(int phase, void* work) {
    CUTIN_WORK& w = *gpCutIn_Work;
    if (phase == TASK_PHASE_EXEC) {
        // The same step serves the main and the whisper stacks, so it has to pop the stack it was
        // given and not a fixed one.
        static_cast<cTASK*>(work)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        gui_state() &= ~u32(GUI_ST_CUTIN_SHOW);
        for (int i = 0; i < w.pageCount; i++) TEXFree(w.pages[i]);
        w.pageCount = 0;
    }
}

void Check_BothWhisper(int phase, void*) {
    CUTIN_WORK& w = *gpCutIn_Work;
    if (phase == TASK_PHASE_EXEC) {
        // The main stack is updated before the whisper stacks, so the end of the last whisper is
        // noticed in the following frame.
        if (w.whisper[0]->IsEmpty() && w.whisper[1]->IsEmpty()) w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        gui_state() &= ~u32(GUI_ST_CUTIN_SHOW);
    }
}

void Whisper_Manager(int phase, void* work) {
    CSetCallback* r = static_cast<CSetCallback*>(work);
    CUTIN_WORK& w = *gpCutIn_Work;
    if (phase == TASK_PHASE_START) {
        play(r, PLAY_KEEP);
    } else if (phase == TASK_PHASE_EXEC) {
        if (finished(w.player, r->slot)) w.whisper[r->side & 1]->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w.player->EndSsa(r->slot);
    }
}

void Matchup_In(int phase, void*) {
    // There is no pop, so the pictures and the show bit stay until something else ends them.
    if (phase != TASK_PHASE_START) return;
    gui_state() |= GUI_ST_CUTIN_SHOW;
    for (int i = 0; i < 2; i++) {
        CSetCallback* r = record(i);
        gpCutIn_Work->player->PlaySsa(r->slot, LAYER_LARGE, 0, 0, PLAY_KEEP, r);
    }
}

void Matchup_In_Waz1(int phase, void*) {
    CUTIN_WORK& w = *gpCutIn_Work;
    CSetCallback* r = record(w.matchupColumn);
    if (phase == TASK_PHASE_START) {
        // The matchup bit spans both steps: it is set here and cleared in the end phase of
        // Matchup_In_Waz2.
        gui_state() |= GUI_ST_CUTIN_SHOW | GUI_ST_MATCHUP_CUTIN;
        w.player->PlaySsa(r->slot, LAYER_LARGE, 0, 0, PLAY_KEEP, r);
    } else if (phase == TASK_PHASE_EXEC) {
        if (finished(w.player, r->slot)) w.task->Pop(false);
    }
}

void Matchup_In_Waz2(int phase, void*) {
    CUTIN_WORK& w = *gpCutIn_Work;
    // The column that Matchup_In_Waz1 did not play.
    CSetCallback* r = record(1 - w.matchupColumn);
    if (phase == TASK_PHASE_START) {
        w.player->PlaySsa(r->slot, LAYER_LARGE, 0, 0, PLAY_KEEP, r);
        w.overlay->PlaySsa(0, LAYER_LARGE, 0, 0, PLAY_KEEP, record(RECORD_OVERLAY));
        w.player->SSA_set_DirectUseTextureMax(14);
        w.player->SSA_set_DirectUseTextureIdx(12, w.rtb.page30482);
    } else if (phase == TASK_PHASE_EXEC) {
        if (finished(w.player, r->slot)) w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        gui_state() &= ~u32(GUI_ST_MATCHUP_CUTIN);
    }
}

}  // namespace CUTIN

// ---- Entries ----

namespace {
// A start that started shows the cut-in until its sequence clears the bit.
int started(bool ok) {
    if (ok) {
        GUI::g_Work.state |= GUI_ST_CUTIN_SHOW;
        // An old finish request would otherwise carry over into the new cut-in.
        GUI::g_Work.state &= ~u32(GUI_ST_CUTIN_FINISH);
    }
    return ok ? 1 : 0;
}
}  // namespace

int match_gui_cutin_start(int plyId, int side, int slot, int kind) {
    return started(CUTIN::Start(plyId, side, slot, kind));
}

int match_gui_cutin_start_waza2(int id1, int id2, int id3, int side, int team, int kind) {
    return started(CUTIN::Start_Waza2(id1, id2, id3, side, team, kind, true));
}

int match_gui_cutin_start_mfdf(int attackerId, int defenderId, int side, int team, int kind, _PWORK* attacker,
                               _PWORK* defender) {
    // The two starts serve to fill the attacker's and defender's records and pages; Start_MfDf
    // then replaces their steps with the battle's own. It also sets the show bit itself, so
    // started is not needed here.
    if (!CUTIN::Start_Waza2(attackerId, 0, 0, side, team, kind, true)) return 0;
    // The defender gets the opposite side and team and the counterpart kind: 2 against kind 1, and
    // 1 against all others.
    if (!CUTIN::Start_Waza2(defenderId, 0, 0, 1 - side, 1 - team, kind == 1 ? 2 : 1, false)) return 0;
    if (!CUTIN::Start_MfDf(team, attacker, defender)) return 0;
    return 1;
}

void match_gui_cutin_start_battle(bool attackerWins) {
    GUI::g_Work.state |= GUI_ST_BATTLE_START;
    // Stored in the same call as the start bit, so RsltRTB finds the result by the time it swaps
    // the pictures.
    if (CUTIN::gpCutIn_Work != nullptr) CUTIN::gpCutIn_Work->rtb.result = attackerWins ? 1 : 0;
}

void match_gui_cutin_start_battle_req() { GUI::g_Work.state |= GUI_ST_BATTLE_REQ; }

void match_gui_cutin_stop() {
    // Ends the animations only; the steps on the stacks and the show bit are not touched here.
    if (GUI::g_Work.state & GUI_ST_CUTIN_INIT) CUTIN::EndSlots();
}

void match_gui_cutin_finish() { GUI::g_Work.state |= GUI_ST_CUTIN_FINISH; }

void match_gui_cutin_exec() {
    CUTIN::CUTIN_WORK* w = CUTIN::gpCutIn_Work;
    if (w == nullptr) return;
    // The stacks come before the players, so an animation started by a step advances in the same
    // frame.
    w->task->Update();
    w->whisper[0]->Update();
    w->whisper[1]->Update();
    w->player->Exec(GUI_FRAME_STEP, 0);
    w->overlay->Exec(GUI_FRAME_STEP, 0);
}

void match_gui_cutin_draw() {
    CUTIN::CUTIN_WORK* w = CUTIN::gpCutIn_Work;
    // Clearing the show bit hides both players at once, even if some of their slots still play.
    if (w == nullptr || !(GUI::g_Work.state & GUI_ST_CUTIN_SHOW)) return;
    w->player->Draw();
    w->overlay->Draw();
}

void match_gui_cutin_supporter(int side, int picture, int position, int kind) {
    if (CUTIN::gpCutIn_Work == nullptr) return;
    CUTIN::Start_Supporter(side, picture, position, kind);
    started(true);
}

void match_gui_cutin_both_supporter(int screenSide0, int screenSide1) {
    if (CUTIN::gpCutIn_Work == nullptr) return;
    CUTIN::Start_BothSupporter(screenSide0, screenSide1);
    started(true);
}

void match_gui_whisper_supporter(int side, int position, int picture) {
    started(CUTIN::Start_Supporter_Whisper(side, position, picture));
}

void match_gui_whisper_both_supporter(int screenSide0, int ignored, int picture) {
    started(CUTIN::Start_BothSupporter_Whisper(screenSide0, ignored, picture));
}

bool match_gui_check_cutin_finish(int) { return !(GUI::g_Work.state & GUI_ST_CUTIN_SHOW); }

// True from Start_MfDf until LoopRTB ends, the span in which a battle request still has an effect.
bool match_gui_check_cutin_rtb_enable_req(int) { return (GUI::g_Work.state & GUI_ST_RTB_OPEN) != 0; }
