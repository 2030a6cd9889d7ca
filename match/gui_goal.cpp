// The player bar and the goal display. The bar's state machine runs on its own for the shoot-out's
// kickers and inside the goal display after a goal; the goal display's digits are chosen per part by
// the words of its user data (digit layout, side, old or new value).
#include "match/gui_goal.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"

namespace {

// Shows a goal through two sprite animations that run side by side. PL_BAR moves through its
// enter, hold and exit slots with a state field of its own, while GOALTASK leaves the order to a
// task stack on which In, Change and Out play the slots in turn. Callbacks read the user words of
// a part and swap in emblem, text or digit. PL_BAR::Init and GOALTASK::LoadPlayer must have run
// first; match_gui_goal_start then stores the scores and starts both displays, and
// match_gui_goal_exec advances them each frame until Out clears GUI_ST_GOAL.
constexpr int WORK_TAG = 20;
constexpr s16 OT_OVERLAY = 0x1010;
constexpr s16 OT_BAR_TEXT = 0x1012;
constexpr int SET_BAR = 1406, FILE_BAR_HOLD = 33597, FILE_BAR_EXIT = 33598;
constexpr int SET_GOAL = 1347;
constexpr int GOAL_FILES[GOALTASK::SLOT_NUM] = {0, 33539, 33540, 33538};
constexpr int CUT_EMBLEM = 2;
constexpr int PAGE_DIGIT = 23;
constexpr int MESS_TITLE = 24, MESS_FIRST_LINE = 64, MESS_LINE = 66, MESS2_NO_SCORER = 62;
constexpr const char* NO_NAME = "\x82\xc8\x82\xdc\x82\xa6\x82\xc8\x82\xb5";  // "なまえなし"
constexpr int SCORE_CAP = 99;

// The block comes back zeroed, so a new WORK starts with null pointers, no lines and empty
// strings, and a new TEMP with zero scores. Class objects are built into such a block with
// placement new.
void* work_alloc(u32 size, int align) {
    void* p = MEMAlloc(size, align, MEMAREA_GWORK, WORK_TAG);
    if (p == nullptr) app_err_prt("match_gui: work pool full (size=0x%x)\n", size);
    std::memset(p, 0, size);
    return p;
}

// Expects dst to be a 256-byte buffer that already holds a terminated string. Text that does not
// fit is cut: with 250 characters present, five more and the terminator go in.
void append(char* dst, const char* src) {
    const size_t n = std::strlen(dst);
    if (n >= 255) return;
    std::snprintf(dst + n, 256 - n, "%s", src);
}

// A part's texture taken from a cut, in 1/16 texel, in the player's four-corner form.
void prim_uv_from_cut(PRIM_SPR* p, const KLV_TEXCUT& c) {
    // A cut with u 10 and w 20 gives u0 = 160 and u1 = 480.
    const s16 u0 = s16(c.u * 16), v0 = s16(c.v * 16), u1 = s16((c.u + c.w) * 16), v1 = s16((c.v + c.h) * 16);
    if (p->attr & SPR_FREE_UV) {
        // Corners run top left, bottom left, bottom right, top right, the same order
        // prim_size_from_cut uses, so texture and position corners match.
        const s16 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        std::memcpy(p->uv, uv, sizeof uv);
    } else {
        // Without the free form, entry 0 is the origin and entry 1 the size, not the opposite
        // corner.
        p->uv[0][0] = u0, p->uv[0][1] = v0, p->uv[1][0] = s16(c.w * 16), p->uv[1][1] = s16(c.h * 16);
    }
}

// The part resized to a cut's width and height, its top-left corner kept.
void prim_size_from_cut(PRIM_SPR* p, const KLV_TEXCUT& c) {
    const s16 w = s16(c.w * 16), h = s16(c.h * 16);
    if (p->attr & SPR_FREE_POS) {
        // The corner must be read before the copy below overwrites all four positions.
        const s16 x = p->pos[0][0], y = p->pos[0][1];
        const s16 pos[4][2] = {{x, y}, {x, s16(y + h)}, {s16(x + w), s16(y + h)}, {s16(x + w), y}};
        std::memcpy(p->pos, pos, sizeof pos);
    } else {
        p->pos[1][0] = w, p->pos[1][1] = h;
    }
}

void show_emblem(PRIM_SPR* p, int side) {
    p->tex = s16(side == 0 ? GUI_TEX_EMBLEM0 : GUI_TEX_EMBLEM1);
    // The low half is rebuilt, but the two free-form flags are carried over because the uv and
    // size helpers below read them to choose between four corners and origin plus size.
    p->attr = (p->attr & ~0xFFFFu) | 0x60 | (p->attr & (SPR_FREE_POS | SPR_FREE_UV));
    const KLV_TEXCUT* t = GUI::g_Work.cutEmblem;
    // Without the cut table the part gets the emblem's texture but keeps the uv and size the
    // animation gave it.
    if (t == nullptr) return;
    prim_uv_from_cut(p, t[CUT_EMBLEM]);
    prim_size_from_cut(p, t[CUT_EMBLEM]);
}

void title_text(int x16, int y16, s16 layer, const char* text) {
    ZENSetOT(layer);
    disp_zenf(text, GUI::PartTextX(x16, 16), y16, 1000);
}

// The mask keeps the index at 0 or 1 whatever side is passed; -1, for example, becomes 1.
const char* team_name(int side) { return match_setting.team[side & 1].team_name; }

bool finished(const CSprAnim& p, int slot) { return p.SlotEnded(slot); }

}  // namespace

// ---- The player bar ----

namespace PL_BAR {

WORK* mpWork;

namespace {

// Uses mpWork untested, so callers check it first.
void play(int slot) { mpWork->player->PlaySsa(slot, OT_OVERLAY, 0, 0, SSA_WIDE | SSA_KEEP, mpWork->callback); }

// The state machine: entry into hold, exit into done.
void Step() {
    CSprAnim& p = *mpWork->player;
    // Only entering and leaving end by themselves. ST_SHOWN lasts until match_gui_finish_playerbar
    // sets ST_LEAVE. The ended slot is closed before the next one starts.
    if (mpWork->state == ST_ENTER && finished(p, SLOT_ENTER)) {
        p.EndSsa(SLOT_ENTER);
        play(SLOT_HOLD);
        mpWork->state = ST_SHOWN;
    } else if (mpWork->state == ST_LEAVE && finished(p, SLOT_EXIT)) {
        p.EndSsa(SLOT_EXIT);
        mpWork->state = ST_DONE;
    }
}

void Lines_Draw(long x, long y) {
    const STRUC_LAYOUT* l = GUI::g_Work.layout2;
    if (l == nullptr) return;
    // x and y arrive in 1/16 pixel, so 1600 becomes 100. Text needs the PartTextX form of x, while
    // the sprites below use the plain x0.
    const int x0 = int(x / 16), px = GUI::PartTextX(x0), py = int(y / 16);
    ZENSetOT(OT_BAR_TEXT);
    disp_zenRect(mpWork->lines[0], px + l[3].x, py + l[3].y, l[3].w, 125);
    // The first line has its own layout entry 3. Further lines share entry 7 and are shifted by
    // the distance of entry 9 or 10 from entry 8, so k = 1 uses l[9] - l[8].
    for (int k = 1; k < mpWork->lineCount && k < 3; k++) {
        const int dx = l[8 + k].x - l[8].x, dy = l[8 + k].y - l[8].y;
        ZENSetOT(OT_BAR_TEXT);
        disp_zenRect(mpWork->lines[k], px + l[7].x + dx, py + l[7].y + dy, l[7].w, 85);
        // Each extra line also gets the two sprites of entries 5 and 6, moved by the same shift as
        // its text.
        for (int e : {5, 6}) {
            PRIM_SPR s{};
            s.tex = PAGE_DIGIT;
            s.layer = s16(OT_BAR_TEXT);
            make_sprt_layout(&l[e], &s, 39, x0 + l[e].x + dx, py + l[e].y + dy, 1.0f);
            klvSetSprt(&s);
        }
    }
}

}  // namespace

CSetCallback::~CSetCallback() {}

// A return of 1 hides the part, 0 lets it be drawn. The emblem is therefore changed in place and
// kept, the title part is replaced by text, the line part stays with the lines added, and parts
// marked 300 are dropped.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (ud == nullptr || mpWork == nullptr) return 0;
    switch (ud->lRect[0]) {
    case 100:
        if (prim != nullptr) show_emblem(prim, mpWork->side);
        return 0;
    case 200:
        title_text(int(x), int(y), prim != nullptr ? prim->layer : OT_OVERLAY, mpWork->title);
        return 1;
    case 500:
        Lines_Draw(x, y);
        return 0;
    case 300:
        return 1;
    default:
        return 0;
    }
}

void Init() {
    mpWork = static_cast<WORK*>(work_alloc(sizeof(WORK), 8));
    mpWork->player = new (work_alloc(sizeof(CSprAnim), 16)) CSprAnim;
    mpWork->callback = new (work_alloc(sizeof(CSetCallback), 4)) CSetCallback;
    mpWork->player->SSA_alloc(SLOT_NUM);
    SSALoadSet2(mpWork->player, SLOT_ENTER, SET_BAR);
    SSALoadSub(mpWork->player, SLOT_HOLD, FILE_BAR_HOLD);
    SSALoadSub(mpWork->player, SLOT_EXIT, FILE_BAR_EXIT);
    // Must be set by hand: the zeroed block would read as ST_ENTER, and Step would then wait on a
    // slot that was not started.
    mpWork->state = ST_IDLE;
}

// With ids the bar shows the given side and up to three names. With null it shows the other side
// and one fixed message, so side 0 gives the emblem and name of side 1.
void Start(int side, const int* ids) {
    if (mpWork == nullptr) return;
    // Lets a new bar replace one that is still playing.
    EndSlots();
    std::snprintf(mpWork->title, sizeof mpWork->title, "%s", MESSGet(0, MESS_TITLE));
    if (ids != nullptr) {
        mpWork->side = side;
        mpWork->lineCount = 0;
        // The list ends at the first zero, so {7, 0, 9} yields one line. The first line takes a
        // different lead-in message from the others.
        for (int k = 0; k < 3 && ids[k] != 0; k++) {
            char* line = mpWork->lines[k];
            std::snprintf(line, 256, "%s", MESSGet(0, k == 0 ? MESS_FIRST_LINE : MESS_LINE));
            // A player without a definition still gets a line, with the placeholder name.
            const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(ids[k], side);
            append(line, d != nullptr ? NameTblGet(d->name_no) : NO_NAME);
            mpWork->lineCount++;
        }
        append(mpWork->title, team_name(side));
    } else {
        mpWork->side = 1 - side;
        mpWork->lineCount = 1;
        std::snprintf(mpWork->lines[0], 256, "%s", MESSGet(0, MESS_FIRST_LINE));
        append(mpWork->lines[0], MESSGet(1, MESS2_NO_SCORER));
        append(mpWork->title, team_name(1 - side));
    }
    mpWork->state = ST_ENTER;
    play(SLOT_ENTER);
}

void EndSlots() {
    if (mpWork == nullptr || mpWork->player == nullptr) return;
    for (int i = 0; i < SLOT_NUM; i++) mpWork->player->EndSsa(i);
}

// Drops the pointer and frees nothing. Start, Exec, the finish call and the callback then return
// at their null tests until Init runs again.
void Forget() { mpWork = nullptr; }

void Exec() {
    if (mpWork == nullptr) return;
    // Stepping comes first so that a slot started here is advanced and drawn in the same frame.
    Step();
    mpWork->player->Exec(GUI_FRAME_STEP, 0);
    mpWork->player->Draw();
}

}  // namespace PL_BAR

void match_gui_start_playerbar(int side, int id0, int id1, int id2) {
    const int ids[3] = {id0, id1, id2};
    // A zero first id selects the form without a scorer, whatever the other two ids hold.
    PL_BAR::Start(side, id0 != 0 ? ids : nullptr);
}

void match_gui_exec_playerbar() { PL_BAR::Exec(); }

void match_gui_finish_playerbar() {
    using namespace PL_BAR;
    if (mpWork == nullptr) return;
    // Only starts the exit; Step sets ST_DONE once the exit slot has ended.
    mpWork->state = ST_LEAVE;
    mpWork->player->EndSsa(SLOT_HOLD);
    play(SLOT_EXIT);
}

// ---- The goal display ----

namespace GOALTASK {

CSprAnim mSs3;
cTASK* mpTask;
CGoalCallback gSScb;
TEMP* mpTemp;

namespace {

// Side 1 counts as the scorer whenever scored0 is zero, so callers must pass a nonzero value for
// the side that scored.
bool side0_scored() { return mpTemp->scored0 != 0; }
void play() { mSs3.PlaySsa(mpTemp->slot, OT_OVERLAY, 0, 0, SSA_WIDE, &gSScb); }
void pop_when_finished() {
    if (finished(mSs3, mpTemp->slot)) mpTask->Pop(false);
}

// A score digit: the side's old or new value in the one- or two-digit layout; true hides the part.
bool Digit(const SSAL_USER_DATA& ud, PRIM_SPR* p) {
    // The user words select the digit: word 0 is 10 for the tens, word 1 is 1 for the two-digit
    // layout, word 2 is the side and word 3 picks the new value over the old.
    const bool side1 = ud.lRect[2] != 0;
    int old = side1 ? mpTemp->old1 : mpTemp->old0;
    int now = old + (side1 ? mpTemp->scored1 : mpTemp->scored0);
    // Both values are held to 0..99 so that each digit stays within 0..9 as an index into the
    // cuts. An old 98 with 3 scored shows 99.
    if (old > SCORE_CAP) old = SCORE_CAP;
    if (now > SCORE_CAP) now = SCORE_CAP;
    if (old < 0) old = 0;
    if (now < 0) now = 0;
    const int v = ud.lRect[3] != 0 ? now : old;
    int d;
    if (ud.lRect[1] == 1) {
        // The new value picks the layout for both values, so the digits keep their places during
        // the change. From 9 to 10 the two-digit layout is used throughout; the old 9 hides its
        // tens part and shows 9 in the units.
        if (now < 10) return true;
        if (ud.lRect[0] == 10) {
            d = v / 10;
            if (d == 0) return true;
        } else {
            d = v % 10;
        }
    } else {
        if (now >= 10) return true;
        d = v;
    }
    const KLV_TEXCUT* t = GUI::g_Work.cutGoal;
    // Whether to hide is already decided above, so the answer is right even without a primitive or
    // a cut table.
    if (p != nullptr && t != nullptr) {
        p->tex = PAGE_DIGIT;
        prim_uv_from_cut(p, t[d]);
    }
    return false;
}

}  // namespace

CGoalCallback::~CGoalCallback() {}

int CGoalCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (ud == nullptr || mpTemp == nullptr) return 0;
    // The side is read from the stored scores at each call, so TEMP must be filled before the
    // slots play.
    const int side = side0_scored() ? 0 : 1;
    switch (ud->lRect[0]) {
    case 100:
        if (prim != nullptr) show_emblem(prim, side);
        return 0;
    case 200: {
        char text[256];
        std::snprintf(text, sizeof text, "%s", MESSGet(0, MESS_TITLE));
        append(text, team_name(side));
        title_text(int(x), int(y), prim != nullptr ? prim->layer : OT_OVERLAY, text);
        return 1;
    }
    case 1:
    case 10:
        return Digit(*ud, prim) ? 1 : 0;
    default:
        return 0;
    }
}

void LoadPlayer() {
    mpTemp = static_cast<TEMP*>(work_alloc(sizeof(TEMP), 4));
    mSs3.SSA_alloc(SLOT_NUM);
    SSALoadSet2(&mSs3, SLOT_IN, SET_GOAL);
    // Starts at 1 because slot 0 comes from the sprite set; GOAL_FILES[0] is only a filler.
    for (int i = 1; i < SLOT_NUM; i++) SSALoadSub(&mSs3, i, GOAL_FILES[i]);
}

void EndSlots() {
    // Lets the call pass harmlessly while the player has no parts loaded.
    if (!mSs3.HasParts()) return;
    for (int i = 0; i < SLOT_NUM; i++) mSs3.EndSsa(i);
}

void In(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        mpTemp->slot = SLOT_IN;
        play();
    } else if (phase == TASK_PHASE_EXEC) {
        pop_when_finished();
    } else if (phase == TASK_PHASE_END) {
        // mpTemp->slot names the slot now playing, so it has to be ended before the number is
        // overwritten with the next one.
        mSs3.EndSsa(mpTemp->slot);
        mpTemp->slot = side0_scored() ? SLOT_SIDE0 : SLOT_SIDE1;
        play();
    }
}

void Change(int phase, void*) {
    // The scoring side's slot is started here as well as at the end of In; both places choose it
    // by the same test and must agree.
    if (phase == TASK_PHASE_RESUME) {
        mpTemp->slot = side0_scored() ? SLOT_SIDE0 : SLOT_SIDE1;
        play();
    } else if (phase == TASK_PHASE_EXEC) {
        pop_when_finished();
    } else if (phase == TASK_PHASE_END) {
        mSs3.EndSsa(mpTemp->slot);
        mpTemp->slot = SLOT_OUT;
        play();
    }
}

void Out(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        // The bar begins to slide out as this task starts, alongside the closing goal animation.
        match_gui_finish_playerbar();
    } else if (phase == TASK_PHASE_RESUME) {
        mpTemp->slot = SLOT_OUT;
        play();
    } else if (phase == TASK_PHASE_EXEC) {
        pop_when_finished();
    } else if (phase == TASK_PHASE_END) {
        // This flag is what match_gui_goal_exec tests, so clearing it ends the whole display.
        GUI::g_Work.state &= ~u32(GUI_ST_GOAL);
    }
}

}  // namespace GOALTASK

void match_gui_goal_start(int old0, int scored0, int old1, int scored1, int scorer, int partner1, int partner2) {
    using namespace GOALTASK;
    if (mpTemp == nullptr || mpTask == nullptr) return;
    mpTemp->old0 = old0, mpTemp->scored0 = scored0, mpTemp->old1 = old1, mpTemp->scored1 = scored1;
    // A goal that comes while the last display still runs ends its slots and empties its stack
    // before starting over.
    EndSlots();
    mpTask->Clear();
    // Pushed in reverse, since the top of the stack runs first: In, then Change, then Out.
    mpTask->Push(Out, nullptr);
    mpTask->Push(Change, nullptr);
    mpTask->Push(In, nullptr);
    GUI::g_Work.state |= GUI_ST_GOAL;
    const int side = scored0 != 0 ? 0 : 1;
    const int ids[3] = {scorer, partner1, partner2};
    // A scorer of zero or less gives the bar without a name, which shows the other side.
    PL_BAR::Start(side, scorer > 0 ? ids : nullptr);
}

int match_gui_goal_exec() {
    using namespace GOALTASK;
    if (!(GUI::g_Work.state & GUI_ST_GOAL)) return 0;
    if (mpTask != nullptr) mpTask->Update();
    // Tested again because Update may just have run the end of Out; the goal animation is then no
    // longer drawn, while the bar still gets this frame.
    if (GUI::g_Work.state & GUI_ST_GOAL) {
        mSs3.Exec(GUI_FRAME_STEP, 0);
        mSs3.Draw();
    }
    PL_BAR::Exec();
    return 1;
}
