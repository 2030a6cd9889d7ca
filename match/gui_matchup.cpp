// The match-up screen. The match manager registers it (the resources load on the shared loader
// thread), starts it, feeds both sides' inputs every frame and reads the outcome; the GUI frame
// runs its task stack while GUI bit 0x2 is set and draws it.
#include "match/gui_matchup.h"

#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/wii_thread.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_cutin.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/mm_matchup.h"

namespace MATCHUP {

// Runs the match-up duel as a stack of task steps over one shared work block: load, ready, choice
// loop, result, an optional wait for the cut-in, the way out and finish. match_matchup_stats
// registers, starts and releases the screen; match_matchup_pad brings in both sides' input and
// hands back the outcome, which stays 0 until the last step. Panels are indexed by team, while
// screenSide tells where each is shown and defender which one defends, and much of the code turns
// one into another. Registration must come first, and the start only after loading has ended,
// because the steps play animations the loader thread fills in.
MATCHUP_WORK* mpMatchup_Work;

// Turns a role into an animation slot. Roles with three directions take three consecutive entries:
// the chosen middle direction is R_CHOSEN + 1 = 6 and gives slot 18.
const s32 ssa_tbl[PANEL_SLOTS] = {0, 1, 16, 15, 14, 19, 18, 17, 20, 2, 6, 10, 3, 7, 11, 4, 8, 12, 5, 9, 13};
// Indexed by screen side, then direction. The sides differ in the middle entry alone, so a panel
// must be read with its own side's row.
const u16 joy_Direction[2][3] = {{0x0800, 0x0200, 0x0400}, {0x0800, 0x0100, 0x0400}};

namespace {

constexpr int WORK_AREA = MEMAREA_GWORK, WORK_TAG = 20;
constexpr int TASK_DEPTH = 8;
constexpr int MIDDLE = 1;
enum : int {
    R_INTRO0 = 0, R_INTRO1 = 1, R_PROMPT = 2, R_CHOSEN = 5, R_WAITING = 8, R_ATT_LOSE = 9, R_DEF_LOSE = 12,
    R_ATT_WIN = 15, R_DEF_WIN = 18,
};
constexpr long OT_PANEL = 4117, OT_WINNER = 4118;
constexpr u32 PLAY_KEEP = 0x50, PLAY_LOOP = 0x48, PLAY_ONCE = 0x40;
constexpr s32 CHOICE_TIME = 5760;  // three seconds
// In the units of CHOICE_TIME, where 1920 is a second: one second here, two for OUT_TIME.
constexpr s32 RESULT_TIME = 1920;
constexpr s32 OUT_TIME = 3840;
constexpr u32 APPF_HOME_OK = 0x4000000;
constexpr u32 APPF4_SHOW_PROMPTS = 0x400;  // the prompts stay and a choice may change until the end

constexpr int MCB_MATCHUP = 0x3F004;
constexpr int TEXSET_MENU = 42;
constexpr int TEX_CUTIN = 30482, CUT_TABLE = 30178;
constexpr int SET_OVERLAY = 1892;
constexpr int SET_PANEL[2] = {1893, 1914};
constexpr int FILE_FIRST = 34083;  // 21 per screen side
// The panels' two textures: the defender's, the attacker's.
constexpr int TEX_DEFENDER[2] = {30175, 30176}, TEX_ATTACKER[2] = {30167, 30168};
// Button icons by controller type.
constexpr int TEX_ICON_TYPE2 = 30164, TEX_ICON_TYPE1 = 30165, TEX_ICON_OTHER = 30166;
enum : int { VCE_ATT_WAZA = 23, VCE_DEF_WAZA = 24, VCE_ATT = 26, VCE_DEF = 27 };

MATCHUP_WORK& W() { return *mpMatchup_Work; }
MATCHUP_PANEL& panel(int n) { return W().panels[n & 1]; }
int attacker() { return 1 - W().defender; }
bool prompts_stay() { return (app_wk.flag4 & APPF4_SHOW_PROMPTS) != 0; }
bool user_controlled(const MATCHUP_PANEL& p) { return p.controller >= 0 && p.controller < 4; }

// The zeroing matters for MATCHUP_WORK, which gets no constructor call: its flags, counters and
// pointers start from these zeros.
void* work_alloc(u32 size, int align) {
    void* p = MEMAlloc(size, align, WORK_AREA, WORK_TAG);
    if (p == nullptr) app_err_prt("matchup: work pool full (size=0x%x)\n", size);
    std::memset(p, 0, size);
    return p;
}

int slot_of(int role) { return ssa_tbl[role]; }
// The screen's sprites are laid out on a 640-pixel screen; a wide one shows them in its middle.
long screen_x() { return (klvwk.w2d - 640) / 2; }
void play_slot(MATCHUP_PANEL& p, int slot, long ot, u32 flags) { p.player->PlaySsa(slot, ot, screen_x(), 0, flags, nullptr); }
void play(MATCHUP_PANEL& p, int role, long ot, u32 flags) { play_slot(p, slot_of(role), ot, flags); }
void end(MATCHUP_PANEL& p, int role) { p.player->EndSsa(slot_of(role)); }
bool ended(const MATCHUP_PANEL& p, int slot) { return p.player->SlotEnded(slot); }

// Changes visibility only; the prompts must have been started by Task_MatchupReady.
void show_prompts(MATCHUP_PANEL& p, bool middleOnly) {
    for (int d = 0; d < 3; d++) p.player->ShowSsa(slot_of(R_PROMPT + d), !middleOnly || d == MIDDLE);
}

u16 middle_bits(const MATCHUP_PANEL& p) { return joy_Direction[p.screenSide & 1][MIDDLE]; }

int icon_label(int type) { return type == 1 ? TEX_ICON_TYPE1 : type == 2 ? TEX_ICON_TYPE2 : TEX_ICON_OTHER; }

// Loop step 2: the button icons follow the controller in the user's hand.
void follow_controller(MATCHUP_PANEL& p) {
    if (!user_controlled(p)) return;
    // Task_MatchupLoop sets controllerType to -1 at its start, so the first pass sets the icons
    // whatever the type is.
    const s32 type = app_wk.user_contype[p.controller];
    if (type == p.controllerType) return;
    p.controllerType = type;
    const int page = TEXGetTPageToFlab(icon_label(type));
    if (page >= 0) p.player->SSA_set_texture(page, icon_label(type));
}

// Loop step 3: a new press of one of the three directions.
void take_choice(MATCHUP_PANEL& p) {
    // shownButtons holds the last accepted press, so a held button is not taken again. It starts
    // as the middle direction, and pressing that first changes nothing: choice is already MIDDLE
    // and chosen stays 0.
    if (p.buttons == p.shownButtons) return;
    for (int d = 0; d < 3; d++) {
        // The whole button word must match, so two directions held together choose nothing.
        if (p.buttons != joy_Direction[p.screenSide & 1][d]) continue;
        for (int k = 0; k < 3; k++) p.player->ShowSsa(slot_of(R_PROMPT + k), false);
        if (p.playing >= 0) p.player->EndSsa(p.playing);
        p.playing = slot_of(R_CHOSEN + d);
        play_slot(p, p.playing, OT_PANEL, PLAY_ONCE);
        p.choice = d;
        p.shownButtons = p.buttons;
        p.chosen = 1;
        if (user_controlled(p)) SNDSeSysOK(-1);
        if (!prompts_stay()) end(p, R_WAITING);
        return;
    }
}

// The result step's winner: the manager's verdict on two moves, a lone move, else the directions.
int decide() {
    MATCHUP_WORK& w = W();
    const MATCHUP_PANEL& a = panel(attacker());
    const MATCHUP_PANEL& d = panel(w.defender);
    // special is at least 1 once a side has picked a move; a negative verdict goes to the
    // defender.
    if (a.special >= 1 && d.special >= 1) return mm_matchup_judge_waza() < 0 ? w.defender : attacker();
    if (a.special >= 1) return attacker();
    if (d.special >= 1) return w.defender;
    // The defender wins by guessing the attacker's direction: 2 against 2 is his, 2 against 1 the
    // attacker's.
    return a.choice == d.choice ? w.defender : attacker();
}

// The direction the winner's animation shows.
int shown_direction(int winner) {
    const MATCHUP_PANEL& a = panel(attacker());
    const MATCHUP_PANEL& d = panel(W().defender);
    const MATCHUP_PANEL& p = panel(winner);
    // A special move wins whatever the directions were, so the picture is made to fit the result.
    // A winning defender is shown going the attacker's way; a winning attacker whose direction was
    // guessed is shown in the next one, 2 becoming 0.
    if (p.special < 1) return p.choice;
    if (winner == W().defender) return a.choice;
    return a.choice == d.choice ? (a.choice + 1) % 3 : a.choice;
}

void play_result(int n, int winner) {
    MATCHUP_PANEL& p = panel(n);
    // Whatever the choice phase left in these slots must end before the result plays on the same
    // panel.
    for (int d = 0; d < 3; d++) end(p, R_PROMPT + d), end(p, R_CHOSEN + d);
    end(p, R_INTRO0);
    end(p, R_INTRO1);
    p.playing = -1;
    const bool def = n == W().defender;
    const bool won = n == winner;
    const int dir = won ? shown_direction(n) : p.choice;
    const int role = won ? (def ? R_DEF_WIN : R_ATT_WIN) : (def ? R_DEF_LOSE : R_ATT_LOSE);
    // The remainder is brought into 0..2 even for a negative direction, so the role stays inside
    // its block of three: an attacker winning with direction 2 uses role 17, slot 12.
    p.playing = slot_of(role + (dir % 3 + 3) % 3);
    // The winner goes on a layer of his own, apart from the loser's panel.
    play_slot(p, p.playing, won ? OT_WINNER : OT_PANEL, PLAY_KEEP);
}

void battle_voice(int winner) {
    const MATCHUP_PANEL& p = panel(winner);
    const bool def = winner == W().defender;
    const bool waza = p.special >= 1;
    const int event = def ? (waza ? VCE_DEF_WAZA : VCE_DEF) : (waza ? VCE_ATT_WAZA : VCE_ATT);
    SNDVcePlayBtlEvt(p.playerId, winner, event, 0, 0.0f);
}

void load_panel_textures(MATCHUP_PANEL& p, int n) {
    MATCHUP_WORK& w = W();
    SSASetTPage(p.player, SET_PANEL[n]);
    // Textures go by role and not by screen side, so defender must be settled before loading;
    // Regist does that.
    const int* labels = n == w.defender ? TEX_DEFENDER : TEX_ATTACKER;
    for (int k = 0; k < 2; k++) {
        const int page = MenuTEXLoad_Alloc(labels[k]);
        if (page < 0) continue;
        p.player->SSA_set_textureIdx(k, page, labels[k]);
        // Noted for ResRelease, which frees what this list holds.
        if (w.textureCount < TEXTURE_MAX) w.textures[w.textureCount++] = page;
    }
}

}  // namespace

CSetCallback::~CSetCallback() {}

// After the decision every tagged part hides; while choosing, the defender's parts (word 2) show
// only with word 3 set, the others only without.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR*) {
    // Here 0 leaves the part to be drawn and 1 hides it; parts without user data are untouched.
    if (ud == nullptr || mpMatchup_Work == nullptr) return 0;
    if (W().result != RESULT_CHOOSING) return 1;
    if (ud->lRect[2] == W().defender) return ud->lRect[3] != 0 ? 0 : 1;
    return ud->lRect[3] == 0 ? 0 : 1;
}

namespace {
void create() {
    mpMatchup_Work = static_cast<MATCHUP_WORK*>(work_alloc(sizeof(MATCHUP_WORK), 16));
    MATCHUP_WORK& w = W();
    for (MATCHUP_PANEL& p : w.panels) {
        p.player = new (work_alloc(sizeof(CSprAnim), 16)) CSprAnim;
        p.player->SSA_alloc(PANEL_SLOTS);
        // Zero could be a real page, so -1 marks a panel without a face and keeps ResRelease from
        // freeing one.
        p.face = -1;
    }
    w.overlay = new (work_alloc(sizeof(CSprAnim), 16)) CSprAnim;
    w.overlay->SSA_alloc(1);
    w.callback = new (work_alloc(sizeof(CSetCallback), 16)) CSetCallback;
    w.tasks = new (work_alloc(sizeof(cTASK), 16)) cTASK;
    w.tasks->Create(TASK_DEPTH);
}
}  // namespace

// The work is made on the screen's first use (a match that never meets one needs none).
void Init() {
    if (mpMatchup_Work != nullptr) W().tasks->Clear();
}

void Update(int step) {
    if (mpMatchup_Work == nullptr) return;
    MATCHUP_WORK& w = W();
    // Tasks run before the players, so an animation started in this frame is advanced in it too.
    w.tasks->Update();
    // Until loading has ended the loader thread is filling these players, and they must not be
    // advanced here.
    if (!w.loaded) return;
    for (MATCHUP_PANEL& p : w.panels) p.player->Exec(step, 0);
    w.overlay->Exec(step, 0);
}

void Term() {
    if (mpMatchup_Work == nullptr) return;
    W().tasks->Clear();
    // Drops the pointer without freeing the memory; the next Regist then builds a new work.
    mpMatchup_Work = nullptr;
}

// Prepares a new match-up on the existing work, or on a new one. Old animations, flags and outcome
// are cleared before the load task is pushed, so nothing from the previous screen is drawn or
// reported.
void Regist() {
    if (mpMatchup_Work == nullptr) create();
    MATCHUP_WORK& w = W();
    GUI::g_Work.state |= GUI_ST_MATCHUP;
    int ids[2] = {0, 0};
    mm_matchup_get_plyid(&ids[0], &ids[1]);
    // In odd periods the teams have changed ends. With period 1 and the attack on screen side 0,
    // panel 0 is shown on side 1 and so becomes the defender.
    const bool swapped = (match_mgr.period & 1) != 0;
    const int attack_side = MM_getUiTm(match_info.off_tm);
    for (int n = 0; n < 2; n++) {
        MATCHUP_PANEL& p = panel(n);
        p.screenSide = swapped ? 1 - n : n;
        p.playerId = ids[n];
        if (p.screenSide != attack_side) w.defender = n;
        for (int s = 0; s < PANEL_SLOTS; s++) p.player->EndSsa(s);
    }
    w.loading = w.loaded = 0;
    w.outcome = 0;
    w.tasks->Clear();
    w.tasks->Push(Task_LoadRes, nullptr);
    // Paired with the gwork_pop of command 10, so each registration needs exactly one release. The
    // work itself was created before the push and is kept after the pop.
    gwork_push();
}

// Runs on the loader thread. The memory flag is shared state, set for the whole load and cleared
// on the last line, so an early return in between would leave it set and the archive open.
void ResLoad() {
    MATCHUP_WORK& w = W();
    klvwk.flag |= KLV_FLAG_MEM_TAIL;
    klvMcbOpen(MCB_MATCHUP);
    w.textureCount = 0;
    const be<s32>* menu = TEXListGet(TEXSET_MENU);
    // The list ends at a zero label; loading also stops when the page list is full.
    for (int i = 0; menu[i] != 0 && w.textureCount < TEXTURE_MAX; i++) {
        const int page = MenuTEXLoad_Alloc(menu[i]);
        if (page >= 0) w.textures[w.textureCount++] = page;
    }
    // The battle texture goes on the cut-in's page for it, or on a page of the screen's own.
    if (CUTIN::gpCutIn_Work != nullptr && CUTIN::gpCutIn_Work->rtb.page30482 >= 0) {
        TEXLoadPage(TEX_CUTIN, CUTIN::gpCutIn_Work->rtb.page30482);
        TEX_PageSet(CUTIN::gpCutIn_Work->rtb.page30482, TEX_CUTIN);
    } else if (TEXGetTPageToFlab(TEX_CUTIN) < 0) {
        // Pages loaded here join the release list, whereas the cut-in's own page does not and
        // survives ResRelease. A texture that already has a page is not loaded again.
        const int page = MenuTEXLoad_Alloc(TEX_CUTIN);
        if (page >= 0 && w.textureCount < TEXTURE_MAX) w.textures[w.textureCount++] = page;
    }
    TCLoad(CUT_TABLE, &w.cuts, nullptr);
    for (int n = 0; n < 2; n++) {
        MATCHUP_PANEL& p = panel(n);
        load_panel_textures(p, n);
        // Animations go by screen side: side 1, slot 3 is file 34083 + 21 + 3 = 34107.
        for (int s = 0; s < PANEL_SLOTS; s++) SSALoadSub(p.player, s, FILE_FIRST + PANEL_SLOTS * (p.screenSide & 1) + s);
    }
    SSALoadSet2(w.overlay, 0, SET_OVERLAY);
    klvMcbClose();
    for (int n = 0; n < 2; n++) {
        MATCHUP_PANEL& p = panel(n);
        const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p.playerId, n);
        // The two face textures belong to the two screen sides; a player without an entry gets no
        // face.
        const int label = d == nullptr ? 0 : p.screenSide == 0 ? s32(d->face_tex) : s32(d->face_tex2);
        p.face = label > 0 ? MenuTEXLoad_Alloc(label) : -1;
    }
    klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
}

void ResRelease() {
    MATCHUP_WORK& w = W();
    for (int i = 0; i < w.textureCount; i++) TEXFree(w.textures[i]);
    // With the count at 0 and the faces at -1, a repeated call frees none of the screen's own
    // pages twice.
    w.textureCount = 0;
    if (CUTIN::gpCutIn_Work != nullptr)
        for (int r = 0; r < 2; r++)
            if (CUTIN::gpCutIn_Work->callback[r]->facePage[0] > 0) TEXFree(CUTIN::gpCutIn_Work->callback[r]->facePage[0]);
    for (MATCHUP_PANEL& p : w.panels) {
        if (p.face >= 0) TEXFree(p.face);
        p.face = -1;
    }
}

void thDataLoad(void*) { ResLoad(); }

// ---- Task steps ----

void Task_LoadRes(int phase, void*) {
    MATCHUP_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        // Held off until the load has ended; the end phase restores the flag.
        app_wk.flag &= ~APPF_HOME_OK;
        w.loading = 1;
    } else if (phase == TASK_PHASE_EXEC) {
        // The shared loader thread serves one load at a time: one still running is waited for.
        if (w.loading == 1) {
            // loading is 1 while a turn on the loader is awaited and 2 once our load runs. A busy
            // loader leaves it at 1, so the start is tried again on the next update.
            const int r = MCHGLoaderStart(thDataLoad, nullptr);
            if (r == MCHG_LOADER_FAILED) app_err_prt("failed klvCreateThread");
            if (r == MCHG_LOADER_STARTED) w.loading = 2;
            return;
        }
        if (klvIsFinishedThread(&app_wk.mchg_thread)) w.tasks->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w.loading = 0;
        // From here on Update and the draw touch the players, so this must follow the end of the
        // thread.
        w.loaded = 1;
        app_wk.flag |= APPF_HOME_OK;
    }
}

void Task_MatchupReady(int phase, void*) {
    MATCHUP_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        for (int n = 0; n < 2; n++) {
            MATCHUP_PANEL& p = panel(n);
            // The opening animations play only on a side with at least one human player.
            if (GUI::g_Work.humanCount[p.screenSide & 1] >= 1) {
                play(p, R_INTRO0, OT_PANEL, PLAY_KEEP);
                play(p, R_INTRO1, OT_PANEL, PLAY_KEEP);
            }
            if (prompts_stay()) {
                for (int d = 0; d < 3; d++) play(p, R_PROMPT + d, OT_PANEL, PLAY_LOOP);
                // The middle prompt alone shows at first, matching the choice the loop starts
                // with; all three appear after a chosen animation has ended.
                show_prompts(p, true);
            } else {
                play(p, R_WAITING, OT_PANEL, PLAY_LOOP);
            }
        }
        w.overlay->PlaySsa(0, OT_PANEL, screen_x(), 0, PLAY_LOOP, w.callback);
        // The work is reused, so the winner of the previous match-up would still stand here and
        // the callback would hide the overlay's tagged parts.
        w.result = RESULT_CHOOSING;
    } else if (phase == TASK_PHASE_EXEC) {
        w.tasks->Pop(false);
    }
}

// Collects both choices until time runs out or nothing is left to wait for. The numbered steps
// depend on their order: animation first, then icons, then input, then the timer.
void Task_MatchupLoop(int phase, void*) {
    MATCHUP_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        for (MATCHUP_PANEL& p : w.panels) {
            p.playing = -1;
            p.choice = MIDDLE;
            p.controllerType = -1;
            // Clearing this reopens the latch in match_matchup_pad, which keeps the first value
            // that is not 0.
            p.special = 0;
            p.chosen = 0;
            p.shownButtons = p.buttons = middle_bits(p);
        }
        w.timer = CHOICE_TIME;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    for (MATCHUP_PANEL& p : w.panels) {
        // 1.
        if (p.playing >= 0) {
            // While the chosen animation plays, the panel takes neither new icons nor a new press.
            if (!ended(p, p.playing)) continue;
            p.player->EndSsa(p.playing);
            p.playing = -1;
            if (prompts_stay()) show_prompts(p, false);
        }
        // 2.
        follow_controller(p);
        // 3.
        if (w.timer > 0 && (prompts_stay() || !p.chosen)) take_choice(p);
    }
    // Two ways to end early: without lasting prompts, when both sides have chosen or are run by
    // the computer; and when one side has picked a move while the other's value is negative, since
    // the directions no longer decide anything. A value of 0 is still open and keeps the timer
    // running.
    const MATCHUP_PANEL& a = w.panels[0];
    const MATCHUP_PANEL& b = w.panels[1];
    // 4.
    if (!prompts_stay() && (a.chosen || a.controller == CONTROLLER_CPU) && (b.chosen || b.controller == CONTROLLER_CPU))
        w.timer = 0;
    // 5.
    if ((a.special >= 1 && b.special < 0) || (b.special >= 1 && a.special < 0)) w.timer = 0;
    // 6.
    w.timer -= klvwk.frame_step;
    // A choice made at the last moment still plays to its end before the result replaces it.
    if (w.timer <= 0 && a.playing < 0 && b.playing < 0) w.tasks->Pop(false);
}

// Decides once, at the start, and then waits at least a second and until both result animations
// have ended.
void Task_MatchupResult(int phase, void*) {
    MATCHUP_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        const int winner = decide();
        // Storing the winner also ends the choosing state, which makes the callback hide the
        // overlay's tagged parts.
        w.result = winner;
        for (int n = 0; n < 2; n++) play_result(n, winner);
        // The cut-in wants the faces ordered by screen side, so p0 is the panel shown on side 0,
        // whichever team that is.
        const MATCHUP_PANEL& p0 = panel(panel(0).screenSide == 0 ? 0 : 1);
        const MATCHUP_PANEL& p1 = panel(panel(0).screenSide == 0 ? 1 : 0);
        const int winSide = panel(winner).screenSide;
        if (panel(winner).special >= 1) CUTIN::Start_MatchupWaz(winSide, 0, p0.face, p1.face);
        else CUTIN::Start_Matchup(winSide, p0.face, p1.face);
        battle_voice(winner);
        w.timer = RESULT_TIME;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    w.timer -= klvwk.frame_step;
    if (w.timer > 0 || !ended(panel(0), panel(0).playing) || !ended(panel(1), panel(1).playing)) return;
    const bool waza = panel(w.result).special >= 1;
    w.tasks->Pop(false);
    // Pushed last step first: the wait runs before the way out, and the finish comes at the end.
    // Only a special move has the wait.
    w.tasks->Push(Task_MatchupFinish, nullptr);
    w.tasks->Push(Task_MatchupOut, nullptr);
    if (waza) w.tasks->Push(Task_MatchupWait, nullptr);
}

void Task_MatchupWait(int phase, void*) {
    MATCHUP_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        SNDSeMatchupStep();
        for (MATCHUP_PANEL& p : w.panels)
            for (int s = 0; s < PANEL_SLOTS; s++) p.player->EndSsa(s);
    } else if (phase == TASK_PHASE_EXEC) {
        // Holds the stack until the cut-in's state bit has been cleared.
        if (!(GUI::g_Work.state & GUI_ST_MATCHUP_CUTIN)) w.tasks->Pop(false);
    }
}

void Task_MatchupOut(int phase, void*) {
    MATCHUP_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        if (CUTIN::CUTIN_WORK* c = CUTIN::gpCutIn_Work) {
            CUTIN::CSetCallback* win = c->callback[0];
            CUTIN::CSetCallback* lose = c->callback[1];
            // The slots in use must be ended before the fields are overwritten below, or their
            // numbers would be lost.
            c->player->EndSsa(win->slot);
            c->player->EndSsa(lose->slot);
            const bool loserLeft = panel(1 - w.result).screenSide == 0;
            // Winner and loser get opposite sides: a loser on the left uses SLOT_LOSE0 and the
            // winner SLOT_WIN1.
            lose->slot = s16(loserLeft ? CUTIN::SLOT_LOSE0 : CUTIN::SLOT_LOSE1);
            win->slot = s16(loserLeft ? CUTIN::SLOT_WIN1 : CUTIN::SLOT_WIN0);
            for (CUTIN::CSetCallback* r : {win, lose}) c->player->PlaySsa(r->slot, r->layer, 0, 0, PLAY_ONCE, r);
        }
        SNDSeMatchupStep();
        w.timer = OUT_TIME;
    } else if (phase == TASK_PHASE_EXEC) {
        w.timer -= klvwk.frame_step;
        if (w.timer <= 0) w.tasks->Pop(false);
    }
}

void Task_MatchupFinish(int phase, void*) {
    MATCHUP_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        // The sign names the winner and the size the manner: -1 or 1 by direction, -10 or 10 by a
        // special move, negative for the defender.
        const s8 o = w.result == w.defender ? -1 : 1;
        w.outcome = s8(panel(w.result).special >= 1 ? o * 10 : o);
    } else if (phase == TASK_PHASE_EXEC) {
        w.tasks->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The cut-in stays drawn up to this point and disappears as the last step ends.
        GUI::g_Work.state &= ~u32(GUI_ST_CUTIN_SHOW);
    }
}

}  // namespace MATCHUP

int match_matchup_stats(int command) {
    using namespace MATCHUP;
    // Handled before the null test because registering is what creates the work.
    if (command == 0) {
        Regist();
        return 0;
    }
    if (mpMatchup_Work == nullptr) return 0;
    MATCHUP_WORK& w = W();
    switch (command) {
    // Polled by the caller: 1 while the load waits or runs, 0 afterwards.
    case -1: return w.loading ? 1 : 0;
    case 1:
        // The stack runs its top first, so the steps go on in reverse: ready, then the loop, then
        // the result.
        w.tasks->Push(Task_MatchupResult, nullptr);
        w.tasks->Push(Task_MatchupLoop, nullptr);
        w.tasks->Push(Task_MatchupReady, nullptr);
        break;
    case 10:
        ResRelease();
        GUI::g_Work.state &= ~u32(GUI_ST_MATCHUP);
        gwork_pop();
        break;
    default: break;
    }
    return 0;
}

s8 match_matchup_pad(u8 attackerUser, u16 attackerButtons, s8 attackerSpecial, u8 defenderUser, u16 defenderButtons,
                     s8 defenderSpecial) {
    using namespace MATCHUP;
    if (mpMatchup_Work == nullptr) return 0;
    MATCHUP_WORK& w = W();
    // Input arrives by role and is stored by panel; with defender 0 the attacker's values go to
    // panel 1.
    const struct {
        int n;
        u8 user;
        u16 buttons;
        s8 special;
    } in[2] = {{1 - w.defender, attackerUser, attackerButtons, attackerSpecial},
               {w.defender, defenderUser, defenderButtons, defenderSpecial}};
    for (const auto& i : in) {
        MATCHUP_PANEL& p = w.panels[i.n];
        p.controller = i.user;
        p.buttons = i.buttons;
        // Buttons and controller follow every call, but a special value sticks once it is not 0,
        // so a later call cannot withdraw or change it.
        if (p.special == 0) p.special = i.special;
    }
    return w.outcome;
}

void match_gui_matchup_draw() {
    using namespace MATCHUP;
    const u32 s = GUI::g_Work.state;
    if ((s & GUI_ST_MATCHUP) && mpMatchup_Work != nullptr && W().loaded) {
        for (MATCHUP_PANEL& p : W().panels) p.player->Draw();
        W().overlay->Draw();
    }
    // Tested apart from the screen's own bit and drawn last, so the cut-in lies after the panels
    // and does not depend on them.
    if ((s & GUI_ST_CUTIN_SHOW) && CUTIN::gpCutIn_Work != nullptr) CUTIN::gpCutIn_Work->player->Draw();
}
