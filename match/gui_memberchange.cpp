// The member-change announcement. Each side's strips enter row by row, stay until the last of the
// group is in and the group's time has run (or decide is pressed), then leave together; a side with
// more than three changes shows the rest in a second group.
#include "match/gui_memberchange.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_phase.h"
#include "match/gui_score.h"
#include "match/gui_tg.h"
#include "ui/MenuTpData.h"

namespace MEMBERCHANGE_ANN {

// Builds the sprites of each substitution when it is entered, then moves them as rigid strips by
// changing a single x per strip. Entry fills a strip completely, so init with the layer must come
// first and the shared GUI layout and cut tables must already be loaded. Once started, a small
// task stack drives the flow: Task_Start hands over to Task_Loop, which holds a group on screen
// and pushes Task_Out to send it away. The tasks only set targets and timers; Exec does the moving
// after each task update, and reports 0 when the stack is empty.
WORK* mpMemberAnnounce;

namespace {

constexpr int WORK_TAG = 20;
constexpr int TASK_CAPACITY = 8;
constexpr s8 MODE = 38;
constexpr int CUT_DIGIT = 20;
constexpr int CUT_FACE2 = 2, CUT_FACE4 = 4;
constexpr int WIDE_OUTWARD = 100;
constexpr s16 SLIDE_RATE = 8;

// Row origins per side.
constexpr int LYT_ORG[2][GROUP] = {{105, 125, 126}, {127, 147, 148}};
// Per side and player (off, on): extra panel, face cut 2, face cut 4, hundreds, tens, ones, frame.
enum : int { L_PANEL, L_FACE2, L_FACE4, L_HUNDREDS, L_TENS, L_ONES, L_FRAME };
// A panel entry of 0 means that player has no panel. The digit columns are starts of consecutive
// runs, not single places: for side 0's first player 108 to 110 hold a three-digit number, 111 and
// 112 a two-digit one, and 113 a single digit.
constexpr int LYT_TABLE[2][2][SPRITES] = {
    {{0, 106, 107, 108, 111, 113, 105}, {115, 116, 117, 118, 121, 123, 114}},
    {{0, 128, 129, 130, 133, 135, 127}, {137, 138, 139, 140, 143, 145, 136}},
};
constexpr int LYT_ARROW[2] = {124, 146};

// Dereferences without a check, so Entry and the outer exec and draw functions test the pointer
// before anything gets here.
WORK& W() { return *mpMemberAnnounce; }

const STRUC_LAYOUT& lyt(int entry) { return GUI::g_Work.layout[entry]; }

void* work_alloc(u32 size, int align) {
    void* p = MEMAlloc(size, align, MEMAREA_GWORK, WORK_TAG);
    if (p == nullptr) app_err_prt("match_gui: work pool full (size=0x%x)\n", size);
    // The zero fill is relied on: init never sets the strip counts, the first indices or the
    // timer.
    std::memset(p, 0, size);
    return p;
}

// End index, exclusive, of the side's current group. With 5 strips and first at 3 it gives 5; with
// 2 strips and first at 3 it gives 2, which makes the caller's loop empty.
int on_screen_end(const MEMBERCHANGE_SIDE& s) {
    const int end = s.first + GROUP;
    return end < s.count ? end : s.count;
}

// A side with nothing in the current group counts as arrived, so the shorter side never holds up
// the longer one. A strip still waiting out its delay has not arrived, which makes the group wait
// for its last row.
bool all_arrived() {
    for (const MEMBERCHANGE_SIDE& s : W().sides)
        for (int i = s.first; i < on_screen_end(s); i++)
            if (!s.strips[i].slide.arrived) return false;
    return true;
}

// Looks past the current group, so it must be asked before Task_Out advances first. With 5 strips,
// 5 > 0 + 3 holds for the first group and 5 > 3 + 3 fails for the second.
bool more_groups() {
    for (const MEMBERCHANGE_SIDE& s : W().sides)
        if (s.count > s.first + GROUP) return true;
    return false;
}

// ---- Entry steps ----

void Entry_Slide(MEMBERCHANGE_STRIP& st, int side) {
    int x = lyt(LYT_ORG[side][0]).x;
    // On a wide screen the resting place moves 100 pixels towards the strip's own edge. Only the
    // target needs this, since each sprite is drawn at an offset from the strip's x.
    if (klvwk.wide) x += side == 0 ? -WIDE_OUTWARD : WIDE_OUTWARD;
    st.slide.cur = START_X[side];
    // Slide positions are in 1/32 pixel, like START_X, while the layout is in whole pixels.
    st.slide.trg = 32 * x;
    st.slide.rate = SLIDE_RATE;
    st.slide.arrived = 0;
}

// A sprite placed relative to the strip: x from row 0's origin, y moved down to the row.
void place(PRIM_SPR& p, s32& offset, int side, int row) {
    const STRUC_LAYOUT& o0 = lyt(LYT_ORG[side][0]);
    const STRUC_LAYOUT& o = lyt(LYT_ORG[side][row]);
    offset = p.pos[0][0] - o0.x;
    p.pos[0][1] = s16(p.pos[0][1] + (o.y - o0.y));
}

void from_layout(PRIM_SPR& p, int entry, int page, int layer) {
    p = PRIM_SPR{};
    make_sprt_layout(&lyt(entry), &p, MODE, -2000, -2000, 1.0f);
    p.tex = s16(page);
    p.layer = s16(layer);
}

void from_cut(PRIM_SPR& p, const KLV_TEXCUT* cut, int entry, int page, int layer) {
    p = PRIM_SPR{};
    // The cleared sprite keeps layer 0, which put() skips, so a missing cut simply draws nothing.
    if (cut == nullptr) return;
    make_sprtprim(cut, &p, lyt(entry).x, lyt(entry).y, MODE, 1.0f);
    p.tex = s16(page);
    p.layer = s16(layer);
}

// Digit sprites of a shown number: which entry and which digit each of hundreds, tens, ones shows.
void Entry_Digits(PRIM_SPR* spr, const int* table, const PLAYER_DEF* def, int base) {
    for (int k = SPR_HUNDREDS; k <= SPR_ONES; k++) spr[k] = PRIM_SPR{};
    if (def == nullptr) return;
    const int n = MENU_TP_DATA::GetBackNumberOfNumberFromTNNumber(def->number);
    if (n < 0) return;
    const KLV_TEXCUT* parts = GUI::g_Work.cutParts;
    const int digits = DigitCount(n);
    // The run is picked by length and then walked with entry++, while the digits stay
    // right-aligned in their slots. For 23 on side 0's first player, the 2 goes to the tens slot
    // at entry 111 and the 3 to the ones slot at 112; for 7, only the ones slot is filled, at
    // entry 113.
    int entry = digits == 1 ? table[L_ONES] : digits == 2 ? table[L_TENS] : table[L_HUNDREDS];
    const int value[3] = {(n / 100) % 10, (n / 10) % 10, n % 10};
    for (int k = 3 - digits; k < 3; k++, entry++)
        from_cut(spr[SPR_HUNDREDS + k], parts != nullptr ? &parts[CUT_DIGIT + value[k]] : nullptr, entry, GUI_TEX_MAIN,
                 base + 1);
}

void Entry_Player(MEMBERCHANGE_STRIP& st, int side, int row, int who, const PLAYER_DEF* def, int base) {
    const int* table = LYT_TABLE[side][who];
    PRIM_SPR* spr = st.sprites[who];
    from_layout(spr[SPR_FRAME], table[L_FRAME], GUI_TEX_MAIN, base);
    if (table[L_PANEL] != 0) from_layout(spr[SPR_PANEL], table[L_PANEL], GUI_TEX_MAIN, base);
    else spr[SPR_PANEL] = PRIM_SPR{};
    const KLV_TEXCUT* faces = GUI::g_Work.cutFace;
    // An unknown player shows his frame only.
    if (def != nullptr && faces != nullptr) {
        // The player's serial doubles as the texture page of his face.
        const int page = s32(def->serial);
        from_cut(spr[SPR_FACE2], &faces[CUT_FACE2], table[L_FACE2], page, base + 1);
        from_cut(spr[SPR_FACE4], &faces[CUT_FACE4], table[L_FACE4], page, base + 2);
    } else {
        spr[SPR_FACE2] = spr[SPR_FACE4] = PRIM_SPR{};
    }
    Entry_Digits(spr, table, def, base);
    for (int k = 0; k < SPRITES; k++) place(spr[k], st.offsets[who][k], side, row);
}

void Entry_Arrow(MEMBERCHANGE_STRIP& st, int side, int row, int base) {
    from_layout(st.arrow, LYT_ARROW[side], GUI_TEX_MAIN, base + 2);
    place(st.arrow, st.arrowOffset, side, row);
}

// ---- Drawing ----

void put(PRIM_SPR p, int x, s32 offset) {
    // Layer 0 marks an empty sprite. Frames and panels sit on the base layer itself, so the layer
    // given to init must be at least 1 for them to appear.
    if (p.layer < 1) return;
    // The sprite is passed by value, so the stored one keeps its built position and only this copy
    // takes the strip's current x.
    p.pos[0][0] = s16(x + offset);
    klvSetSprt(&p);
}

void Draw_Player(const MEMBERCHANGE_STRIP& st, int who, int x) {
    const PRIM_SPR* spr = st.sprites[who];
    const s32* off = st.offsets[who];
    for (int k : {SPR_FACE4, SPR_FACE2, SPR_ONES, SPR_TENS, SPR_HUNDREDS, SPR_PANEL, SPR_FRAME}) put(spr[k], x, off[k]);
}

void Draw_Emblems() {
    PRIM_SPR* s = GUI::g_Work.emblemSprites;
    if (s == nullptr) return;
    klvSetSprt(&s[0]);
    klvSetSprt(&s[1]);
}

}  // namespace

int DigitCount(int n) {
    if (n < 10) return 1;
    if (n < 31 || n == 78) return 2;
    return 3;
}

void Entry(int side, int playerIdOut, int playerIdIn) {
    if (mpMemberAnnounce == nullptr || side < 0 || side > 1) return;
    MEMBERCHANGE_SIDE& s = W().sides[side];
    // The record holds five strips a side; a further change is not shown.
    if (s.count >= STRIPS) return;
    const int i = s.count++;
    // The fourth and fifth strips reuse rows 0 and 1, with delays of 0 and 480. Those delays do
    // not run down until their group is current, because Exec touches only that group.
    const int row = i % GROUP;
    MEMBERCHANGE_STRIP& st = s.strips[i];
    st.playerOut = GetPLYIDToPlayerEntryTeam(playerIdOut, side);
    st.playerIn = GetPLYIDToPlayerEntryTeam(playerIdIn, side);
    Entry_Slide(st, side);
    const int base = W().layer;
    Entry_Player(st, side, row, 0, st.playerOut, base);
    Entry_Player(st, side, row, 1, st.playerIn, base);
    Entry_Arrow(st, side, row, base);
    st.delay = row * ROW_DELAY;
}

void Task_Start(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    // Pops itself before pushing, so that Task_Loop is not the one removed. With no strips on
    // either side nothing is pushed and the stack runs empty.
    W().tasks->Pop(false);
    if (W().sides[0].count > 0 || W().sides[1].count > 0) W().tasks->Push(Task_Loop, nullptr);
}

void Task_Loop(int phase, void*) {
    WORK& w = W();
    // The resume case is the return from Task_Out when another group follows, and gives that group
    // its own full time.
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        w.timer = GROUP_TIME;
    } else if (phase == TASK_PHASE_EXEC) {
        // Until the whole group is in, the timer stands still and the decide button is not read.
        if (!all_arrived()) return;
        w.timer -= klvwk.frame_step;
        if (IsButtonPushed_OK_Match()) {
            w.timer = 0;
            SNDSeSysOK(-1);
        }
        if (w.timer > 0) return;
        // For the last group the loop leaves the stack first, so it empties when Task_Out ends.
        // Otherwise the loop stays underneath and resumes.
        if (!more_groups()) w.tasks->Pop(false);
        w.tasks->Push(Task_Out, nullptr);
    }
}

void Task_Out(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        for (int side = 0; side < 2; side++) {
            MEMBERCHANGE_SIDE& s = w.sides[side];
            for (int i = s.first; i < on_screen_end(s); i++) {
                s.strips[i].slide.trg = START_X[side];
                // Without this reset the flags left from sliding in would end the task at once.
                // The delays are already used up, so the rows leave together.
                s.strips[i].slide.arrived = 0;
            }
        }
    } else if (phase == TASK_PHASE_EXEC) {
        if (all_arrived()) w.tasks->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        for (MEMBERCHANGE_SIDE& s : w.sides)
            if (s.count > 0) s.first += GROUP;
    }
}

int Exec() {
    WORK& w = W();
    w.tasks->Update();
    if (w.tasks->IsEmpty()) return 0;
    for (MEMBERCHANGE_SIDE& s : w.sides)
        for (int i = s.first; i < s.first + GROUP && i < STRIPS; i++) {
            MEMBERCHANGE_STRIP& st = s.strips[i];
            if (st.delay > 0) st.delay -= klvwk.frame_step;
            else st.slide.MoveToTrg();
        }
    return 1;
}

void Draw() {
    for (const MEMBERCHANGE_SIDE& s : W().sides)
        for (int i = 0; i < s.count; i++) {
            const MEMBERCHANGE_STRIP& st = s.strips[i];
            if (st.delay > 0) continue;
            const int x = st.slide.cur / 32;
            Draw_Player(st, 0, x);
            Draw_Player(st, 1, x);
            put(st.arrow, x, st.arrowOffset);
        }
}

}  // namespace MEMBERCHANGE_ANN

void match_gui_memberchange_init(int layer) {
    using namespace MEMBERCHANGE_ANN;
    mpMemberAnnounce = static_cast<WORK*>(work_alloc(sizeof(WORK), 8));
    mpMemberAnnounce->tasks = new (work_alloc(sizeof(cTASK), 4)) cTASK;
    mpMemberAnnounce->tasks->Create(TASK_CAPACITY);
    mpMemberAnnounce->layer = layer;
}

void match_gui_memberchange_term() {
    using namespace MEMBERCHANGE_ANN;
    if (mpMemberAnnounce == nullptr || mpMemberAnnounce->tasks == nullptr) return;
    cTASK*& t = mpMemberAnnounce->tasks;
    // The entry array is reached through the task object, so it has to be freed before it.
    if (t->entries != nullptr) MEMFree(t->entries);
    t->entries = nullptr;
    MEMFree(t);
    t = nullptr;
    mpMemberAnnounce = nullptr;
}

void match_gui_memberchange_entry(int side, int playerIdOut, int playerIdIn) {
    MEMBERCHANGE_ANN::Entry(side, playerIdOut, playerIdIn);
}

void match_gui_memberchange_start() {
    using namespace MEMBERCHANGE_ANN;
    if (mpMemberAnnounce == nullptr || mpMemberAnnounce->tasks == nullptr) return;
    // Drops whatever an earlier start left on the stack.
    mpMemberAnnounce->tasks->Clear();
    mpMemberAnnounce->tasks->Push(Task_Start, nullptr);
}

int match_gui_memberchange_exec() {
    using namespace MEMBERCHANGE_ANN;
    // Returns the finished value when there is no announcement, so a caller waiting for 0 does not
    // hang.
    if (mpMemberAnnounce == nullptr || mpMemberAnnounce->tasks == nullptr) return 0;
    return Exec();
}

void match_gui_memberchange_draw() {
    using namespace MEMBERCHANGE_ANN;
    if (mpMemberAnnounce != nullptr) Draw();
    // The emblems and the other overlays are drawn even when no announcement exists.
    Draw_Emblems();
    GUI_TG::Draw();
    GUI_SCORE::Draw();
    GUI_PHASE::Draw();
}
