// The match GUI frame: boot-time creation of the resident textures, cuts, layouts and component
// works; the per-match loads; the start with the side lists; the fixed exec and draw order; the
// clean-up at every program change; the pause menu's screen capture.
#include "match/gui.h"
#include "ui/UtilityKit.h"

#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/gui_assist.h"
#include "match/gui_btnguide.h"
#include "match/gui_kickoff.h"
#include "match/gui_marker.h"
#include "match/gui_exmenu.h"
#include "match/gui_gameset.h"
#include "match/gui_goal.h"
#include "match/gui_pause.h"
#include "match/gui_parts.h"
#include "match/gui_mini.h"
#include "match/gui_phase.h"
#include "match/gui_plwnd.h"
#include "match/gui_score.h"
#include "match/gui_settingres.h"
#include "match/gui_tg.h"
#include "match/match.h"
#include "match/match_gui.h"
#include "ui/HelpBar.h"

// Ties the in-match GUI components to one shared record, g_Work, and to one order of calls.
// match_gui_init fills the record with cut tables, layouts and sprites; match_gui_texload adds the
// pages and component works of a match; match_make_marker_prm stores the controllers' side codes
// and restarts the lists and players from them. After that match_gui_exec advances the components
// and match_gui_draw draws them. match_gui_term releases what was loaded, guided by the bits in
// g_Work.state and by null pointers. Task_Capture and cap_exec_cb work as a pair that talks
// through captureWait and captured.
GUI_WORK GUI::g_Work;

namespace {

constexpr int WORK_AREA = MEMAREA_GWORK;
constexpr int WORK_TAG = 20;
constexpr int TASK_CAPACITY = 4;
constexpr int CAPTURE_WAIT = 4;
constexpr u32 PAUSE_B_MENU = 0x400;   // klvwk.pause_b: the pause menu stops the game
constexpr u32 PAUSE_A_HOME = 0x4;     // klvwk.pause_a: the HOME button menu is open
constexpr u32 WIFI_PAUSE = 0x10;      // app_wk.wifi_flag: online pause (the match runs on)
constexpr u32 SETTING_NO_POPUP_EXTRA = 0x400;  // match_setting.rule_flags

// Work-pool records of the components, zero-filled.
void* work_alloc(u32 size, int align) {
    void* p = MEMAlloc(size, align, WORK_AREA, WORK_TAG);
    // An exhausted pool has to stop here, because the memset below writes through p without
    // another test.
    if (p == nullptr) app_err_prt("match_gui: work pool full (size=0x%x)\n", size);
    std::memset(p, 0, size);
    return p;
}

cTASK* task_new(int capacity) {
    cTASK* t = new (work_alloc(sizeof(cTASK), 4)) cTASK;
    t->Create(capacity);
    return t;
}

// Frees a task stack's entry array, then the stack itself.
void task_free(cTASK*& t) {
    // The parameter is a reference, so the caller's own pointer becomes null and a second call on
    // it returns here.
    if (t == nullptr) return;
    if (t->entries != nullptr) MEMFree(t->entries);
    t->entries = nullptr;
    MEMFree(t);
    t = nullptr;
}

// ---- Textures, cuts and layouts ----

struct PAGE {
    int page, flab;
};
constexpr PAGE RESIDENT_PAGES[] = {{12, 30100}, {13, 30107}, {20, 30490}};
constexpr PAGE RESIDENT_PAGES_MEM0[] = {{14, 30419}, {15, 30114}, {16, 30509}, {17, 30424}, {18, 30116}, {19, 30129}};
// Term_Pages frees by the range MATCH_PAGE_FIRST to MATCH_PAGE_LAST, not by this table, so a page
// added outside 21 to 31 needs those bounds widened too.
constexpr PAGE MATCH_PAGES[] = {{21, 30101}, {23, 30092}, {24, 30094}, {25, 30122}, {26, 30123},
                                {27, 30124}, {28, 4972},  {29, 30127}, {30, 30126}, {31, 30128}};
constexpr int MATCH_PAGE_FIRST = 21, MATCH_PAGE_LAST = 31;

// The cut tables in load order, with the rows the components read of each.
struct CUT_FILE {
    int flab;
    KLV_TEXCUT* GUI_WORK::*field;
    // Least number of rows LoadCuts accepts. With 0 the file passes whatever its count.
    u32 rows;
};
constexpr CUT_FILE CUT_FILES[] = {
    {30102, &GUI_WORK::cutParts, 140},  {30103, &GUI_WORK::cutButtons, 91},
    {32521, &GUI_WORK::cutEmblem, 3},   {31351, &GUI_WORK::cutFace, 5},
    {30096, &GUI_WORK::cutA, 0},        {30097, &GUI_WORK::cutGoal, 10},
    {30180, &GUI_WORK::cutAwake, 32},   {30125, &GUI_WORK::cutCutin, 12},
    {30121, &GUI_WORK::cutResult, 85},  {30099, &GUI_WORK::cutB, 0},
};
constexpr int LAYOUT_MAIN = 30105, LAYOUT_MAIN_ROWS = 312;
constexpr int LAYOUT_BAR = 30090, LAYOUT_BAR_ROWS = 11;
constexpr int EFFECT_SPRITES = 34002, EFFECT_TEX_FLAB = 4972;

void load_page(const PAGE& p) { TEXLoad(p.flab, p.page); }


// A sprite of the main layout: its layer and page first, then the layout's cell at its own place.
void sprite_from_layout(PRIM_SPR* s, int entry, int page, s16 layer) {
    s->layer = layer;
    s->tex = s16(page);
    // Without the main layout the sprite keeps its layer and page, and the rest stays as the
    // zero-filled record left it.
    if (GUI::g_Work.layout != nullptr) make_sprt_layout(&GUI::g_Work.layout[entry], s, 38, -2000, -2000, 1.0f);
}

PRIM_SPR* sprites_from_layout(int count, int first_entry, int page, s16 layer) {
    PRIM_SPR* s = static_cast<PRIM_SPR*>(work_alloc(u32(count * sizeof(PRIM_SPR)), 8));
    // Sprite i takes layout entry first_entry + i, so a component's entries must be consecutive in
    // the layout file.
    for (int i = 0; i < count; i++) sprite_from_layout(&s[i], first_entry + i, page, layer);
    return s;
}

// ---- match_gui_init steps ----

void Init_Pages() {
    GUI::g_Work.state = 0;
    for (const PAGE& p : RESIDENT_PAGES) load_page(p);
    // The allocation setting is global to the texture library, so the old value is kept and put
    // back; otherwise later loads would inherit the setting meant for these six pages.
    const s8 prev = klvTexSetAllocMem(0);
    for (const PAGE& p : RESIDENT_PAGES_MEM0) load_page(p);
    klvTexSetAllocMem(prev);
}

void Init_CutsAndLayouts() {
    GUI_WORK& w = GUI::g_Work;
    // Each row names its target as a pointer to member, so a new cut table needs only a field in
    // GUI_WORK and a row in CUT_FILES.
    for (const CUT_FILE& c : CUT_FILES) w.*c.field = GUI::LoadCuts(c.flab, c.rows);
    w.layout = GUI::LoadLayout(LAYOUT_MAIN, LAYOUT_MAIN_ROWS);
    w.layout2 = GUI::LoadLayout(LAYOUT_BAR, LAYOUT_BAR_ROWS);
}

void Init_Components() {
    SETTING_RES::mpTask = task_new(TASK_CAPACITY);
    GUI_TG::Init();
    GUI_PW_V2::Init();
}

void Init_Emblems() {
    struct EMBLEM {
        int sprite, page, entry;
    };
    constexpr EMBLEM EMBLEMS[] = {{0, GUI_TEX_EMBLEM0, 0}, {1, GUI_TEX_EMBLEM1, 1}};
    // Both emblems share one block, which Draw_Emblems relies on when it tests one pointer and
    // then draws entries 0 and 1.
    GUI::g_Work.emblemSprites = static_cast<PRIM_SPR*>(work_alloc(2 * sizeof(PRIM_SPR), 8));
    for (const EMBLEM& e : EMBLEMS) sprite_from_layout(&GUI::g_Work.emblemSprites[e.sprite], e.entry, e.page, GUI_OT_EMBLEM);
}

void Init_EffectPlayer() {
    CSprAnim& p = GUI::g_Work.effectPlayer;
    p.SSA_alloc(1);
    SSALoadSub(&p, 0, EFFECT_SPRITES);
    p.SSA_set_texture(GUI_TEX_EFFECT, EFFECT_TEX_FLAB);
}

void Init_ScoreAndPhase() {
    GUI_PHASE::mpWork = sprites_from_layout(GUI_PHASE::SPRITES, GUI_PHASE::LAYOUT_FIRST, GUI_TEX_MAIN, GUI_OT_SCORE);
    GUI_SCORE::mpWork = sprites_from_layout(GUI_SCORE::SPRITES, GUI_SCORE::LAYOUT_FIRST, GUI_TEX_MAIN, GUI_OT_SCORE);
}

void Init_Rest() {
    GUI_MINI::Init();
    GUI_MARKER::Init();
    BTN_GUIDE::Init();
}

// ---- match_gui_texload steps ----

void Load_Pages() {
    for (const PAGE& p : MATCH_PAGES) load_page(p);
}

void Load_CaptureSprite() {
    PRIM_SPR& s = GUI::g_Work.captureSprite;
    s.col = 0x80404040u;
    s.attr = 0x20;
    s.tex = GUI_TEX_CAPTURE;
    s.layer = GUI_OT_CAPTURE;
    s.pos[0][0] = 0;
    s.pos[0][1] = 0;
    s.pos[1][0] = klvwk.w2d;
    s.pos[1][1] = 480;
    s.uv[0][0] = 0;
    s.uv[0][1] = 0;
    // Texture sizes are in sixteenths of a pixel: a width of 640 gives 10240. The s16 field holds
    // at most 2047 pixels this way, since 2048 * 16 is 32768.
    s.uv[1][0] = s16(klvwk.scr_w * 16);
    s.uv[1][1] = s16(klvwk.scr_h * 16);
}

void Load_Components() {
    BTN_GUIDE::Init2();
    TELOP::mpTask = task_new(TASK_CAPACITY);
    TELOP::LoadPlayer();
    CUTIN::Init();
    GOALTASK::mpTask = task_new(TASK_CAPACITY);
    GOALTASK::LoadPlayer();
    PL_BAR::Init();
    GAMESET::Init();
    PAUSEMN::Init();
    HELP_GUIDE::mpWork = static_cast<HELP_GUIDE::WORK*>(work_alloc(sizeof(HELP_GUIDE::WORK), 4));
    HELP_GUIDE::mpWork->task = task_new(TASK_CAPACITY);
    // Term_Tasks frees the help guide's stack only when this bit is set, so it is raised once the
    // stack exists.
    GUI::g_Work.state |= GUI_ST_HELP_TASK;
    EXHIBITION_MENU::Init();
    KICKOFF::Init();
    GK_WAZA::Init();
    ASSIST::Init();
    GK_AVATAR::LoadPlayer();
}

void Load_Rest() {
    match_gui_dialog_init(0x101d);
    HelpBar_Init();
    NSClubroomMenu::ChildMenu_TexInit();
    // Points slot 0 of the effect player at page 28 again, after Load_Pages has loaded that page
    // for this match; Term_Pages frees it at each clean-up.
    GUI::g_Work.effectPlayer.SSA_set_textureIdx(0, GUI_TEX_EFFECT, EFFECT_TEX_FLAB);
}

// ---- match_gui_start steps ----

void Start_Reset() {
    GUI_WORK& w = GUI::g_Work;
    w.phaseValue = -1;
    // Drops the running and showing bits but keeps those that record owned buffers and stacks.
    // Losing one of the kept bits would make Term_Cutin or Term_Tasks skip its release.
    w.state &= GUI_ST_KEEP;
    w.humanCount[0] = w.humanCount[1] = 0;
    // Start_Lists appends at listCount and increments humanCount, so both must be back at zero
    // before it runs or a restart would write past the four places of a list.
    w.listCount[0] = w.listCount[1] = 0;
    w.firstUser = -1;
}

// Sorts the four controllers into sides by their code. Codes 0, 4, 1, 2 give firstUser 0,
// humanCount 1 and 1, list 0 holding controllers 0 and 1, and list 1 holding controller 2;
// controller 3 belongs to no side.
void Start_Lists() {
    GUI_WORK& w = GUI::g_Work;
    for (int i = 0; i < 4; i++) {
        const s8 c = w.sideCode[i];
        int side;
        if (c == GUI_SIDE_0 || c == GUI_SIDE_1) {
            if (w.firstUser < 0) w.firstUser = s8(i);
            // Only codes 0 and 1 reach this line, so the code itself serves as the side index.
            // Coaches and managers enter the list below but not this count.
            w.humanCount[c]++;
            side = c;
        } else if (c == GUI_SIDE_0_COACH || c == GUI_SIDE_0_MANAGER) {
            side = 0;
        } else if (c == GUI_SIDE_1_COACH || c == GUI_SIDE_1_MANAGER) {
            side = 1;
        } else {
            continue;  // no side
        }
        w.listUser[side][w.listCount[side]++] = s8(i);
    }
}

void Start_PopupFlag() {
    const int m = match_setting.game_mode;
    // Only sets the bit; Start_Reset has already cleared it, as it is not part of GUI_ST_KEEP.
    if (m != 4 && m != 5 && m != 7 && !(match_setting.rule_flags & SETTING_NO_POPUP_EXTRA))
        GUI::g_Work.state |= GUI_ST_POPUP_EXTRA;
}

void Start_Components() {
    GUI_TG::Start();
    for (int i = 0; i < 4; i++) {
        GUI::g_Work.windowDef[i] = nullptr;
        GUI_PW_V2::Reset(i);
    }
    // The mini work may not exist, in which case the two side colours are skipped.
    if (GUI_MINI::mpMini_Work != nullptr) {
        GUI_MINI::mpMini_Work->colourSide0 = u32(GameParam(2129));
        GUI_MINI::mpMini_Work->colourSide1 = u32(GameParam(2159));
    }
}

void Start_Markers() {
    const GUI_WORK& w = GUI::g_Work;
    for (int side = 0; side < 2; side++)
        for (int k = 0; k < w.listCount[side]; k++) {
            const int c = w.listUser[side][k];
            // The lists also hold coaches and managers, whose codes 4 to 7 never equal a side
            // number, so markers are made for playing controllers alone.
            if (w.sideCode[c] == side) GUI_MARKER::MakePrim(c);
        }
}

void Start_Players() {
    ASSIST::EndSlots();
    // The cut-in's slots are touched only while its buffers exist, which this bit records.
    if (GUI::g_Work.state & GUI_ST_CUTIN_INIT) CUTIN::EndSlots();
    GOALTASK::EndSlots();
    PL_BAR::EndSlots();
    MATCHUP::Init();
    GUI::g_Work.effectPlayer.EndSsa(0);
}

void Start_SettingRes() { match_gui_settingres_term(); }

// ---- match_gui_draw steps ----

void Draw_Emblems() {
    PRIM_SPR* s = GUI::g_Work.emblemSprites;
    if (s == nullptr) return;
    klvSetSprt(&s[0]);
    klvSetSprt(&s[1]);
}

void Draw_Windows() {
    const GUI_WORK& w = GUI::g_Work;
    for (int side = 0; side < 2; side++) {
        // A side with coaches alone draws no windows; the test on sideCode below filters them out
        // on a mixed side.
        if (w.humanCount[side] == 0) continue;
        for (int k = 0; k < w.listCount[side]; k++) {
            const int c = w.listUser[side][k];
            if (w.sideCode[c] == side) GUI_PW_V2::DrawSub(side, c);
        }
    }
    GUI_PW_V2::DrawPlayer();
}

void Draw_Fixed() {
    GUI_SCORE::Draw();
    GUI_PHASE::Draw();
    GUI_MINI::Draw();
    BTN_GUIDE::Draw();
}

bool paused() { return (klvwk.pause_b & PAUSE_B_MENU) != 0; }

void Draw_Assist() {
    // Holds back the looping assist animations while either menu is open. An online pause alone
    // does not hide them, because the match runs on.
    if (!(klvwk.pause_a & PAUSE_A_HOME) && !paused()) ASSIST::Draw();
}

void Draw_Pause() {
    // The pause menu is run from the draw pass, not from match_gui_exec, and an online pause
    // brings it up as well.
    if (paused() || (app_wk.wifi_flag & WIFI_PAUSE)) PAUSEMN::Exec();
}

// ---- match_gui_term steps ----

void Term_Forget() {
    GUI_MARKER::ClearEffects();
    PL_BAR::Forget();
}

void Term_Cutin() {
    // The bit is cleared at the end, so a second clean-up without a new CUTIN::Init does nothing
    // here. The slots are ended before the buffers go.
    if (!(GUI::g_Work.state & GUI_ST_CUTIN_INIT)) return;
    CUTIN::EndSlots();
    CUTIN::FreeBuffers();
    GUI::g_Work.state &= ~GUI_ST_CUTIN_INIT;
}

void Term_Tasks() {
    u32& st = GUI::g_Work.state;
    if (st & GUI_ST_PAUSE_WORK) {
        task_free(PAUSEMN::mpTask);
        st &= ~GUI_ST_PAUSE_WORK;
    }
    if (st & GUI_ST_HELP_TASK) {
        st &= ~GUI_ST_HELP_TASK;
        // The stack hangs off the help guide's work record, so that pointer is tested before it is
        // followed.
        if (HELP_GUIDE::mpWork != nullptr) task_free(HELP_GUIDE::mpWork->task);
    }
    if (st & GUI_ST_EXHIBITION_TASK) {
        task_free(EXHIBITION_MENU::mpTask);
        st &= ~GUI_ST_EXHIBITION_TASK;
    }
}

// The telop and goal stacks live in the program's work pool: after their entries are freed the
// stacks are forgotten too, so that a later program that never loaded them frees nothing twice.
void Term_Works() {
    KICKOFF::Forget();
    GK_WAZA::Forget();
    ASSIST::Forget();
    task_free(TELOP::mpTask);
    task_free(GOALTASK::mpTask);
    GAMESET::Term();
    MATCHUP::Term();
}

void Term_Dialogs(bool keepHelpBar) {
    match_gui_dialog_term();
    if (!keepHelpBar) HelpBar_Term();
}

void Term_Pages() {
    // Walks the whole range, including page 22, which MATCH_PAGES does not list.
    for (int p = MATCH_PAGE_FIRST; p <= MATCH_PAGE_LAST; p++) TEXFree(p);
    TEXFree(GUI_TEX_CAPTURE);
    NSClubroomMenu::ChildMenu_TexRel();
}

}  // namespace

KLV_TEXCUT* GUI::LoadCuts(int flab, u32 rows) {
    KLV_TEXCUT* t = nullptr;
    // TCLoad returns the row count and hands the table back through t. The check lets components
    // index up to their declared row without testing each access.
    const int n = TCLoad(flab, &t, nullptr);
    if (u32(n) < rows) app_err_prt("match_gui: cut file %d has %d rows, %u needed\n", flab, n, rows);
    return t;
}

STRUC_LAYOUT* GUI::LoadLayout(int flab, u32 rows) {
    // The count starts at 0, so a load that leaves it untouched fails the check for both layouts
    // used here.
    u32 n = 0;
    STRUC_LAYOUT* l = LOLoad(flab, &n);
    if (n < rows) app_err_prt("match_gui: layout file %d has %u rows, %u needed\n", flab, n, rows);
    return l;
}

// Cuts and layouts must come before the emblem, score and phase steps, since sprite_from_layout
// reads the main layout at once and would leave those sprites without a picture or place.
void match_gui_init() {
    Init_Pages();
    Init_CutsAndLayouts();
    Init_Components();
    Init_Emblems();
    Init_EffectPlayer();
    Init_ScoreAndPhase();
    Init_Rest();
}

void match_gui_texload() {
    Load_Pages();
    Load_CaptureSprite();
    Load_Components();
    Load_Rest();
}

// Start_Reset does not touch sideCode, so calling this alone restarts with the codes last stored.
// Markers come after the lists because they walk them.
void match_gui_start() {
    Start_Reset();
    Start_Lists();
    Start_PopupFlag();
    Start_Components();
    Start_Markers();
    Start_Players();
    Start_SettingRes();
}

void match_make_marker_prm(MATCH_CONTROLLER* rows) {
    // The codes must be in place before the start, which builds the side lists from them.
    for (int i = 0; i < 4; i++) GUI::g_Work.sideCode[i] = s8(rows[i].side);
    match_gui_start();
}

void match_gui_exec() {
    GUI_TG::Exec();
    GUI_PW_V2::Exec();
    BTN_GUIDE::Exec();
    ASSIST::Exec(GUI_FRAME_STEP);
    GK_WAZA::Exec();
    KICKOFF::Exec(GUI_FRAME_STEP);
    // The match-up screen advances only while its running bit is set; the other components are
    // called every time.
    if (GUI::g_Work.state & GUI_ST_MATCHUP) MATCHUP::Update(GUI_FRAME_STEP);
    if (SETTING_RES::mpTask != nullptr) SETTING_RES::mpTask->Update();
}

void match_gui_draw() {
    Draw_Emblems();
    GUI_TG::Draw();
    Draw_Windows();
    Draw_Fixed();
    Draw_Assist();
    KICKOFF::Draw();
    Draw_Pause();
}

void match_gui_draw_btn_guide() { BTN_GUIDE::Draw(); }

// Stops the users of the match pages first and frees the pages last.
void match_gui_term(bool keepHelpBar) {
    match_gui_settingres_term();
    Term_Forget();
    Term_Cutin();
    Term_Tasks();
    Term_Works();
    Term_Dialogs(keepHelpBar);
    Term_Pages();
}

void Task_Capture(int phase, void* work) {
    GUI_WORK& w = GUI::g_Work;
    if (phase == TASK_PHASE_START) {
        OT_FUNC f{cap_exec_cb, nullptr};
        klvSetOTFunc(GUI_OT_CAPTURE, &f);
        w.captureWait = CAPTURE_WAIT;
        w.captured = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        // Calls 1 to 4 bring the wait from 4 to 0; the fifth is the first to look at captured. The
        // step then removes itself from the stack passed as work, or keeps polling until the
        // callback has run.
        if (w.captureWait > 0) w.captureWait--;
        else if (w.captured == 1) static_cast<cTASK*>(work)->Pop(false);
    }
}

void cap_exec_cb(void*) {
    klvTexScreenCap(GUI_TEX_CAPTURE, true);
    // Set after the screen copy, as this is what lets Task_Capture finish.
    GUI::g_Work.captured = 1;
}
