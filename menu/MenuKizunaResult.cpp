// The growth results screen: its set-up (gains, points, rally prizes, the friendship band), the
// announcements in their fixed order, the point count-up, the card grid with the bond chart, saving
// and the way on.
#include "menu/MenuKizunaResult.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/player_result.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_event_manager.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/matchmgr.h"
#include "match/waza.h"
#include "menu/MenuKizunaTask.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWaza.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Presents what a match or a training gave: points, items, awakenings, moves and bonds. Init
// builds the one work block, works out the points into match_setting, grants items and prepares
// popups and windows. MainTask then stacks the announcements, the card grid and the opening, and
// each step pops itself and may push its successors. Exec and Draw run beside the stack and follow
// the flags and winState bits that the steps set. The order is Init, MainTask with Exec and Draw,
// Finish, Term; the steps use the work pointer unchecked, so they must not run outside that span.
KIZUNA_RESULT_WORK* gpKizunaResult_Work = nullptr;

namespace {

constexpr int TASK_DEPTH = 60;
constexpr int POINT_MAX = SAVEDATA_POINT_MAX;
constexpr int POPUP_LAYER = 3857;
constexpr int CHART_LAYER = 3853;
constexpr int TEXT_LAYER = 3851;
constexpr int CARD_LAYER = 3845;
constexpr int BAND_ITEM = 26;
constexpr int TICK = 128;
constexpr int WAIT = 1440;
constexpr int SND_ANNOUNCE = 89, SND_AWAKE = 238, SND_COUNT = 273;
// While this bit is set, Init neither collects the player results nor registers pages for the
// status and move windows.
constexpr u32 APP_NO_GAINS = 0x10000000u;

// The main sprite player: the screen's own animations, then six bond-rise effects per card.
constexpr int SCREEN_LAYER = 3843, CURSOR_LAYER = 3844;
constexpr int ANM_OPEN = 0, ANM_LOOP = 1, ANM_CLOSE = 2, ANM_CURSOR = 4, ANM_DECIDE = 5;
// Six slots for the screen and six groups of 17 for the rise effects: 6 + 6 * 17 = 108. Each group
// fills 16 slots, one per card.
constexpr int SLOTS = 108, CARDS = 16;
constexpr int MAIN_SET = 669;
constexpr int MAIN_FILES[5] = {32860, 32861, 32873, 32874, 32875};
// Rise effects by grade 3, 2, 1: their files, first slots (no bonus, a bonus unlocked) and layers.
constexpr int RISE_FILES[6] = {32862, 32863, 32864, 32865, 32866, 32867};
// Matches the loading in ssa_setup, where file f starts at slot 6 + 17 * f. Files 0 to 2 are
// grades 3, 2 and 1 without a bonus, files 3 to 5 the same grades with one, so the columns lie 51
// slots apart.
constexpr int RISE_SLOT[3][2] = {{6, 57}, {23, 74}, {40, 91}};
constexpr int RISE_LAYER[3] = {3848, 3849, 3850};
constexpr int LAYOUT = 30676;
constexpr int PART_FRAME = 0, PART_FACE = 1, PART_FACE_FRAME = 2, PART_EFFECT = 4, PART_CARD = 15;
constexpr int PART_AWAKE_MOVES = 5, PART_AWAKENED = 7, PART_LEVEL_LABEL = 8, PART_DIGIT = 10, PART_TENS = 12, PART_ONES = 13;
constexpr int FACE_CUTS = 31351, CUTS = 30698, CUT_DIGIT = 10;
// The screen's pages; the last is the title picture.
constexpr int TEX_LABELS[8] = {30523, 30688, 30689, 30275, 30117, 30690, 30696, 30473};
constexpr int TEX_MARKS = 2, TEX_CARDS = 5;
// Pages below this number are not freed by this screen, even when it loaded them itself.
constexpr int FIRST_OWNED_PAGE = 21;
constexpr u32 ONCE = SSA_WIDE | SSA_KEEP;
constexpr u32 LOOP = SSA_WIDE | SSA_LOOP;

int ended_result;

KIZUNA_RESULT_WORK* W() { return gpKizunaResult_Work; }
cTASK* T() { return W()->task; }

// Pushes steps so that they run in the order given.
void push_run(std::initializer_list<TASK_STEP> steps) {
    // The stack runs its newest entry first, so the list is pushed from its end: {A, B, C} goes on
    // as C, B, A and A runs first. Whatever was on the stack before waits below all of them.
    for (auto it = steps.end(); it != steps.begin();) T()->Push(*--it, T());
}

bool easy_mode() { return (u32(g_Savedata_Usr.flag) & 0x2u) != 0; }
int easy_pct() { return GameParam(KIZUNA_RESULT_EASY_WORD); }
// Rounds a point value up to the next ten: 41 becomes 50, while 40 and 0 stay as they are.
int round10(int v) { return (v + 9) / 10 * 10; }
// Reads word k of a table row. The tables are big-endian, so their fields must go through get_be32
// or get_be16 and not be read as native integers.
s32 word(const u8* row, int k) { return s32(get_be32(row + 4 * k)); }

// The opponent row's points at grade g (0 when the team has no row).
int opponent_points(int team, int g) {
    for (int i = 0; i < app_wk.bst_opp_num && app_wk.bst_opp != nullptr; i++) {
        // A row is four words: the team, then its points at grades 0, 1 and 2. The first row of
        // the team wins, and a null table gives 0 like an unlisted team.
        const u8* r = app_wk.bst_opp + 16 * size_t(i);
        if (word(r, 0) == team) return word(r, 1 + g);
    }
    return 0;
}

// The outcome row for key k: an exact row, else the largest key above 1 and below k.
const u8* outcome_row(int k) {
    const u8* best = nullptr;
    for (int i = 0; i < app_wk.bst_outcome_num && app_wk.bst_outcome != nullptr; i++) {
        const u8* r = app_wk.bst_outcome + 12 * size_t(i);
        if (word(r, 0) == k) return r;
        if (word(r, 0) > 1 && word(r, 0) < k && (best == nullptr || word(r, 0) > word(best, 0))) best = r;
    }
    return best;
}

int goals(int side) {
    const u8* g = MM_getGoal(u8(side), true);
    return g != nullptr ? *g : 0;
}

void play_se(int id) { SNDSePlay(id, 128, 128); }

bool changing_program() { return (app_wk.flag & APPF_MCHG) != 0; }

cPopup* new_popup(int count) {
    cPopup* p = new (std::nothrow) cPopup;
    if (p != nullptr) p->alloc(count, POPUP_LAYER);
    return p;
}

// The caller's pointer is cleared through the reference, so dropping the same popup twice deletes
// null, which does nothing.
void drop_popup(cPopup*& p) {
    delete p;
    p = nullptr;
}

void help(int id) { MenuWork_HelpBarStart(id); }

const PLAYER_DEF* side_def(int index) {
    PLAYER_DEF* l = PlyDefSideList(0);
    return l != nullptr && index >= 0 && index < 16 ? &l[index] : nullptr;
}

const char* player_name(int id) {
    const PLAYER_DEF* d = id > 0 ? GetPlayerDefMaster(id) : nullptr;
    return d != nullptr ? NameTblGet(s32(d->name_no)) : "";
}


// ---- The main sprite player and the card places ---------------------------------------------

const STRUC_LAYOUT* cell(int i) {
    // Rejects a missing layout and an index past its end. cell_x and cell_y turn that into 0, so
    // an element without a row falls back to the position of its card or of the screen.
    const KIZUNA_RESULT_WORK* w = W();
    return w->layout != nullptr && i >= 0 && u32(i) < w->layoutRows ? &w->layout[i] : nullptr;
}
int cell_x(int i) { return cell(i) ? s16(cell(i)->x) : 0; }
int cell_y(int i) { return cell(i) ? s16(cell(i)->y) : 0; }
// A card's place on screen, from the screen position.
int card_x(int card) { return W()->screenX + cell_x(PART_CARD + card); }
// Card places are worked out anew at each call, because the callback moves screenX and screenY
// while the screen animates.
int card_y(int card) { return W()->screenY + cell_y(PART_CARD + card); }

void ssa_play(int slot, int layer, int x, int y, u32 flags, SpriteAnimationCallback* cb = nullptr) {
    if (W()->ssa != nullptr) W()->ssa->PlaySsa(slot, layer, x, y, flags, cb);
}
void ssa_end(int slot) {
    if (W()->ssa != nullptr) W()->ssa->EndSsa(slot);
}
// Without a sprite player an animation counts as finished; otherwise the steps that wait for one
// would never pop.
bool ssa_ended(int slot) { return W()->ssa == nullptr || W()->ssa->SlotEnded(slot); }

void load_textures(KIZUNA_RESULT_WORK* w) {
    for (int i = 0; i < 8; i++) {
        w->tex[i] = -1;
        const int held = TEXGetTPageToFlab(TEX_LABELS[i]);
        if (held > 0 && TEX_isUse(held)) {
            // A picture that is already resident is borrowed and texOwn stays false, so Term
            // leaves it to its holder. Just the pages allocated below can become owned.
            w->tex[i] = held;
        } else {
            w->tex[i] = MenuTEXLoad_Alloc(TEX_LABELS[i]);
            w->texOwn[i] = w->tex[i] >= FIRST_OWNED_PAGE;
        }
    }
}

// The player: slot 0 the set, slots 1-5 the screen's files, then each rise file once for 16 slots.
void ssa_setup(KIZUNA_RESULT_WORK* w) {
    w->cb = new SSCB::MAIN::CSetCallback;
    w->ssa = new CSprAnim;
    w->ssa->SSA_alloc(SLOTS);
    SSALoadSet2(w->ssa, 0, MAIN_SET);
    for (int k = 0; k < 5; k++) SSALoadSub(w->ssa, 1 + k, MAIN_FILES[k]);
    for (int f = 0; f < 6; f++) {
        int size = 0;
        u8* data = SSALoadSub(RISE_FILES[f], &size);
        // One loaded file serves 16 slots, so each card can play the effect at its own place
        // without loading it again.
        for (int i = 0; i < CARDS; i++) w->ssa->SSA_load_data(6 + 17 * f + i, data, size);
    }
    SSASetTPage(w->ssa, MAIN_SET);
}

// Plays (start) or moves the bond-rise effects of every card that rose.
void set_locate_kizunaup(bool start) {
    const PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    for (int i = 0; i < std::min(r.info_num, CARDS); i++) {
        const int grade = r.info[i].kizuna_rank;
        // Grades outside 1 to 3 have no effect and would index past RISE_SLOT.
        if (grade < 1 || grade > 3) continue;
        const int x = card_x(i) + cell_x(PART_EFFECT), y = card_y(i) + cell_y(PART_EFFECT);
        // Grade 3 is row 0. Card 4 with grade 2 and a bonus unlocked plays slot 74 + 4 = 78 on
        // layer 3849.
        const int* slots = RISE_SLOT[3 - grade];
        if (start) {
            ssa_play(slots[r.info[i].kizuna_reward > 0 ? 1 : 0] + i, RISE_LAYER[3 - grade], x, y, LOOP);
        } else if (W()->ssa != nullptr) {
            // Moving sets the offset of both variants, so it need not know which of them the card
            // is playing.
            for (int v = 0; v < 2; v++) W()->ssa->SSA_SetOffset(slots[v] + i, x, y);
        }
    }
}

void end_rise_effects() {
    for (int slot = 6; slot < SLOTS; slot++) ssa_end(slot);
}

// A level-up digit from the screen's cuts on the cards' page.
void digit(int part, int d, int x, int y) {
    const KIZUNA_RESULT_WORK* w = W();
    // A digit without a picture in the cut table is left out instead of reading past its end.
    if (w->cut == nullptr || CUT_DIGIT + d >= w->cutNum) return;
    MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(cell(part)), &w->cut[CUT_DIGIT + d], w->tex[TEX_CARDS], CARD_LAYER + 2, x, y, 0, 0,
                        false);
}

void show_cursor(bool show) {
    if (show) ssa_play(ANM_CURSOR, CURSOR_LAYER, card_x(W()->cursor), card_y(W()->cursor), LOOP);
    else ssa_end(ANM_CURSOR);
}

// Whether a message's format asks only for `conv` conversions (with optional widths), at most n.
bool takes_only(const char* f, char conv, size_t n) {
    // Guards snprintf against a message text that asks for other arguments than the call passes.
    // With conv 'd' and n = 1, "%3d" and "%d%%" are accepted, while "%s", "%-3d" and "%d %d" are
    // refused. A lone % at the end is refused too, since the character after it is the terminator.
    size_t count = 0;
    for (const char* c = f; *c; c++) {
        if (*c != '%') continue;
        if (c[1] == '%') {
            c++;
            continue;
        }
        const char* d = c + 1;
        while (*d >= '0' && *d <= '9') d++;
        if (*d != conv) return false;
        count++;
    }
    return count <= n;
}

// A message with the conversions the call passes; a text whose format asks for other conversions
// is drawn as it stands.
void format(char* out, size_t n, int message, std::initializer_list<const char*> args) {
    const char* f = MESSGet(1, message);
    // Unused places hold empty strings, so snprintf gets three valid pointers whatever the number
    // of arguments. A refused text is printed through "%s" so that its percent signs are not
    // interpreted.
    const char* a[3] = {"", "", ""};
    size_t i = 0;
    for (const char* v : args)
        if (i < 3) a[i++] = v;
    if (takes_only(f, 's', args.size())) std::snprintf(out, n, f, a[0], a[1], a[2]);
    else std::snprintf(out, n, "%s", f);
}

void format_num(char* out, size_t n, int message, std::initializer_list<int> args) {
    const char* f = MESSGet(1, message);
    int a[3] = {0, 0, 0};
    size_t i = 0;
    for (int v : args)
        if (i < 3) a[i++] = v;
    if (takes_only(f, 'd', args.size())) std::snprintf(out, n, f, a[0], a[1], a[2]);
    else std::snprintf(out, n, "%s", f);
}

// ---- Announcements -------------------------------------------------------------------------

// phase 0 opens the popup, phase 2 waits for it, phase 3 clears it (and drops a built one).
bool popup_step(int phase, cPopup*& built, cPopup* given, int helpText, int sound, bool closeOnChange,
                u16 openFlags = POPUP_ALT_BG) {
    // Carries one popup through a step's phases. A given popup belongs to the work block and
    // outlives the step; a built one is deleted at the end. If neither exists, the first EXEC
    // frame finishes the step, so a missing popup cannot hold up the queue. The result is true
    // only in the frame that pops the step, which is where callers chain the next row.
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->popup = given != nullptr ? given : built;
        if (w->popup != nullptr) w->popup->open(0, openFlags);
        w->flags |= KZR_POPUP;
        if (helpText > 0) help(helpText);
        if (sound > 0) play_se(sound);
    }
    if (phase == TASK_PHASE_EXEC) {
        if (w->popup == nullptr || (closeOnChange && changing_program()) || w->popup->exec(w->user) != 0) {
            T()->Pop(false);
            return true;
        }
    }
    if (phase == TASK_PHASE_END) {
        w->flags &= ~KZR_POPUP;
        w->popup = nullptr;
        drop_popup(built);
    }
    return false;
}

cPopup* s_built = nullptr;  // the popup a chained step built for its row

void Task_AnnGetMissanga(int phase, void*) {
    // The empty local stands in for the built popup, so the end phase deletes nothing. The band
    // popup stays with the work block until Term.
    cPopup* none = nullptr;
    popup_step(phase, none, W()->bandPopup, 4947, SND_ANNOUNCE, false);
}

void Task_AnnGetItem(int phase, void*) {
    cPopup* none = nullptr;
    popup_step(phase, none, W()->itemPopup, 4947, SND_ANNOUNCE, false);
}

void Task_AnnVelkPoint(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        s_built = new_popup(8);
        char line[POPUP_TEXT_SIZE];
        s_built->add_item(0, 4920, 0);
        // Base and bonus are broken down only in mode 4 after a win or a draw. The bonus is passed
        // as whole and tenths: 150 gives 1 and 5, 125 gives 1 and 2.
        if (match_setting.game_mode == 4 && w->resultSign >= 0) {
            format_num(line, sizeof line, 4923, {w->basePoints});
            s_built->add_item(0, line, 2);
            format_num(line, sizeof line, w->resultSign > 0 ? 4924 : 4925, {w->bonusValue / 100, w->bonusValue % 100 / 10});
            s_built->add_item(0, line, 2);
        }
        format_num(line, sizeof line, 4921, {w->addPoints});
        s_built->add_item(0, line, 0);
        s_built->add_item(0, 4922, 0);
        s_built->add_item(1, 2528, POPUP_CHOICE);
    }
    popup_step(phase, s_built, nullptr, 4946, SND_ANNOUNCE, true, POPUP_ALT_BG | POPUP_NO_CANCEL);
}

void Task_AddVelkPoint(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->tick = TICK;
        // The target is capped at POINT_MAX, so the count-up and the balance that Task_Save writes
        // later cannot pass the limit.
        w->target = std::min(POINT_MAX, w->balance + w->addPoints);
        help(4947);
    }
    if (phase == TASK_PHASE_EXEC) {
        // OK cuts the count short. Nothing is lost by that, because the end phase sets the balance
        // to the target however the step finishes.
        if (IsButtonPushed_OK(w->user)) {
            T()->Pop(false);
            return;
        }
        w->tick -= klvwk.frame_step;
        if (w->tick <= 0) {
            if (w->balance >= w->target) {
                T()->Pop(false);
                return;
            }
            play_se(SND_COUNT);
            w->tick = TICK;
            // Each tick adds ten at most. From 95 with 30 to add the display goes 105, 115, 125,
            // and the tick after that ends the step.
            w->balance += std::min(10, w->target - w->balance);
        }
    }
    if (phase == TASK_PHASE_END) w->balance = w->target;
}

void Task_AnnAwakeStart(int phase, void*) {
    if (phase == TASK_PHASE_START) play_se(SND_AWAKE);
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void Task_AnnAwake(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    const PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    // One step announces one row and pushes itself again for the next, so annRow has to outlive
    // the step in the work block.
    const int row = w->annRow;
    if (phase == TASK_PHASE_START) {
        const AWAKE_RESULT_INFO& a = r.awake[row];
        s_built = new_popup(8);
        char line[POPUP_TEXT_SIZE];
        const char* name = player_name(a.ply_id);
        format(line, sizeof line, a.stage == 1 ? 4937 : a.stage == 2 ? 4938 : 4939, {name});
        s_built->add_item(0, line, 0);
        // Moves are listed from stage 2 on. Move id 0 is an empty place, so the heading needs the
        // first id filled, while the loop passes over gaps.
        if (a.stage >= 2) {
            if (a.waza_id[0] != 0) s_built->add_item(0, 4940, 0);
            for (int k = 0; k < 3; k++) {
                if (a.waza_id[k] == 0) continue;
                // A move id beyond the table gives no definition and kind 0, which selects the
                // ordinary text 4941.
                const u8* d = app_wk.waza_tbl2 != nullptr && a.waza_id[k] < app_wk.waza_tbl2_num ? app_wk.waza_tbl2 + 140 * size_t(a.waza_id[k]) : nullptr;
                const int kind = d != nullptr ? s16(get_be16(d + 134)) : 0;
                format(line, sizeof line, kind == 2 ? 4942 : 4941, {MenuKizuna_MoveName(a.waza_id[k])});
                s_built->add_item(0, line, 0);
            }
        }
        s_built->add_item(1, 2528, POPUP_CHOICE);
    }
    if (popup_step(phase, s_built, nullptr, 0, 0, true)) {
        if (changing_program()) {
            // A program change clears the whole stack, the card grid included, so MainTask sees it
            // empty and ends the screen at once.
            T()->Clear();
            return;
        }
        if (row + 1 < std::min(r.awake_num, AWAKE_RESULT_MAX)) {
            w->annRow = row + 1;
            T()->Push(Task_AnnAwake, T());
        }
    }
}

void Task_AnnCTrance(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    const PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    const int row = w->annRow;
    if (phase == TASK_PHASE_START) {
        const int text = r.join_event[row];
        s_built = new_popup(4);
        // the unlock's own line, then the table's two closing fragments, as the training shows them
        s_built->add_item(0, MESSGet(2, text), 0);
        s_built->add_item(0, MESSGet(2, 2), 0);
        s_built->add_item(0, MESSGet(2, 1), 0);
        s_built->add_item(1, 2528, POPUP_CHOICE);
    }
    // The sound belongs to the group and not to the row, so it plays with row 0 alone.
    if (popup_step(phase, s_built, nullptr, 0, row == 0 ? SND_AWAKE : 0, false) &&
        row + 1 < std::min(r.join_event_num, JOIN_EVENT_MAX)) {
        w->annRow = row + 1;
        T()->Push(Task_AnnCTrance, T());
    }
}

void Task_AnnWazaStart(int phase, void*) {
    if (phase == TASK_PHASE_START) play_se(SND_AWAKE);
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    if (phase == TASK_PHASE_END) MenuWork_HelpBarStart(2530);
}

void Task_AnnWazaFinish(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

// How many of the row's first `users` players the definition's users name.
int users_found(const u8* d, const WAZA_GET_INFO& g, int users) {
    // Counts how many of the players are named users of the move. Players are compared by list id
    // when they have one, so two player ids that share a list id count as the same person; without
    // one the ids themselves must match. The break keeps a player from being counted twice.
    int c = 0;
    for (int i = 0; i < users && i < 3; i++) {
        const int id = g.ply_id[i];
        if (id <= 0) continue;
        const int list = GetPLYIDToListID(id, 0);
        for (int k = 0; k < 10; k++) {
            const int u = s16(get_be16(d + WAZ_USER_OFFSET + 2 * k));
            if (u == 0) continue;
            if (list >= 1 ? GetPLYIDToListID(u, 0) == list : u == id) {
                c++;
                break;
            }
        }
    }
    return c;
}

void Task_AnnWazaBrandNew(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    const PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    const int row = w->annRow;
    const WAZA_GET_INFO& g = r.waza_get[row];
    // A negative id marks a row that is passed over: no popup is built, and the step below pops in
    // its first EXEC frame and goes on to the next row.
    if (phase == TASK_PHASE_START && g.waza_id >= 0) {
        s_built = new_popup(6);
        char line[POPUP_TEXT_SIZE];
        const int move = g.waza_id;
        if (move == 407) {
            s_built->add_item(0, 4936, 0);
        } else {
            const u8* d = app_wk.waza_tbl2 != nullptr && move < app_wk.waza_tbl2_num ? app_wk.waza_tbl2 + 140 * size_t(move) : nullptr;
            const int users = d != nullptr ? s16(get_be16(d + 20)) : 1;
            // If all players of a two- or three-man move are named users, one line names them
            // together. Otherwise the first player gets his own line and the partners follow in a
            // second. Without a definition the move is treated as a one-man move.
            const int c = d != nullptr ? users_found(d, g, users) : 0;
            auto lineA = [&] {
                format(line, sizeof line, 4929, {player_name(g.ply_id[0])});
                s_built->add_item(0, line, 0);
            };
            if (users == 2) {
                if (c == 2) {
                    format(line, sizeof line, 4933, {player_name(g.ply_id[0]), player_name(g.ply_id[1])});
                    s_built->add_item(0, line, 0);
                } else {
                    lineA();
                    format(line, sizeof line, 4932, {player_name(g.ply_id[1])});
                    s_built->add_item(0, line, 0);
                }
            } else if (users == 3) {
                if (c == 3) {
                    format(line, sizeof line, 4935, {player_name(g.ply_id[0]), player_name(g.ply_id[1]), player_name(g.ply_id[2])});
                    s_built->add_item(0, line, 0);
                } else {
                    lineA();
                    format(line, sizeof line, 4934, {player_name(g.ply_id[1]), player_name(g.ply_id[2])});
                    s_built->add_item(0, line, 0);
                }
            } else {
                lineA();
            }
            format(line, sizeof line, WAZIsAvatarArmed(move) ? 4931 : 4930, {MenuKizuna_MoveName(move)});
            s_built->add_item(0, line, 0);
            s_built->add_item(0, 4928, 0);
        }
        s_built->add_item(1, 2528, POPUP_CHOICE);
    }
    bool done;
    if (g.waza_id < 0) {
        // a row that is not announced
        done = phase == TASK_PHASE_EXEC;
        if (done) T()->Pop(false);
    } else {
        done = popup_step(phase, s_built, nullptr, 0, 0, true);
    }
    if (!done) return;
    if (changing_program()) {
        T()->Clear();
        return;
    }
    // The next row is pushed after the finished step has popped, so the stack does not grow with
    // the number of moves.
    if (row + 1 < std::min(r.waza_get_num, WAZA_GET_MAX)) {
        w->annRow = row + 1;
        T()->Push(Task_AnnWazaBrandNew, T());
    }
}

// A chained group's first row: the row counter restarts.
template <TASK_STEP step> void first_row(int phase, void* work) {
    // The reset lives in this wrapper because the chained rows push the bare step. If they pushed
    // the wrapper, the counter would return to 0 and the first row would repeat without end.
    if (phase == TASK_PHASE_START) W()->annRow = 0;
    step(phase, work);
}

// ---- Browsing ------------------------------------------------------------------------------

void Task_Start(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        const int page = W()->tex[7];
        if (page > 0) TitleBar_Start(page, 0, 0);
        // KZR_INOUT makes the sprite callback move the rise effects along with the cards. It is on
        // only during the opening and closing animations, since the cards stand still in the loop.
        W()->flags |= KZR_INOUT;
        ssa_play(ANM_OPEN, SCREEN_LAYER, 0, 0, ONCE, W()->cb);
    }
    if (phase == TASK_PHASE_EXEC && ssa_ended(ANM_OPEN)) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        W()->flags &= ~KZR_INOUT;
        ssa_end(ANM_OPEN);
        ssa_play(ANM_LOOP, SCREEN_LAYER, 0, 0, LOOP, W()->cb);
    }
}

void Task_PreLoop(int phase, void*) {
    // The help text depends on the card count because Task_Loop opens the bond chart only with at
    // least two cards.
    if (phase == TASK_PHASE_START) MenuWork_HelpBarStart(app_wk.ply_result.info_num > 1 ? 4945 : 4948);
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void Task_Decide(int phase, void*) {
    if (phase == TASK_PHASE_START) ssa_play(ANM_DECIDE, CURSOR_LAYER, card_x(W()->cursor), card_y(W()->cursor), ONCE);
    if (phase == TASK_PHASE_EXEC && ssa_ended(ANM_DECIDE)) T()->Pop(false);
    if (phase == TASK_PHASE_END) ssa_end(ANM_DECIDE);
}

void Task_Hide(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->flags |= KZR_INOUT;
        ssa_end(ANM_LOOP);
        ssa_play(ANM_CLOSE, SCREEN_LAYER, 0, 0, ONCE, w->cb);
        show_cursor(false);
        HelpBar_Hide();
    }
    if (phase == TASK_PHASE_EXEC && ssa_ended(ANM_CLOSE)) {
        ssa_end(ANM_CLOSE);
        // Hidden is set only once the closing animation has ended. From then on Exec and Draw pass
        // over the grid, which leaves the screen to the chart.
        w->flags |= KZR_HIDDEN;
        w->flags &= ~KZR_INOUT;
        T()->Pop(false);
    }
}

int card_player(int card) {
    const PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    if (card < 0 || card >= std::min(r.info_num, PLAYER_RESULT_MAX)) return 0;
    // The id comes from the side list when the card's list index is valid and from the result row
    // otherwise; 0 means that there is no card at that place.
    const PLAYER_DEF* d = side_def(r.info[card].list_idx);
    return d != nullptr ? s32(d->ply_id) : r.info[card].ply_id;
}

void Task_Kizuna(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        MenuKizunaTask_Start(card_player(w->cursor), true);
        w->flags |= KZR_CHART;
    }
    if (phase == TASK_PHASE_EXEC && MenuKizunaTask_Exec() == 0) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        // The chart's end uncovers the grid again. Task_Show follows in the queue and plays the
        // opening from the start.
        w->flags &= ~(KZR_CHART | KZR_HIDDEN);
        HelpBar_Start(4945);
        // the chart in results mode leaves its own title up: the grid's heading comes back
        if (w->tex[7] > 0) TitleBar_Start(w->tex[7], 0, 0);
    }
}

void Task_Show(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->flags = u16((w->flags & ~KZR_HIDDEN) | KZR_INOUT);
        ssa_end(ANM_CLOSE);
        ssa_play(ANM_OPEN, SCREEN_LAYER, 0, 0, ONCE, w->cb);
    }
    if (phase == TASK_PHASE_EXEC && ssa_ended(ANM_OPEN)) {
        w->flags &= ~KZR_INOUT;
        ssa_end(ANM_OPEN);
        ssa_play(ANM_LOOP, SCREEN_LAYER, 0, 0, LOOP, w->cb);
        show_cursor(true);
        T()->Pop(false);
    }
}

// ---- Status and move windows ----------------------------------------------------------------

void Task_Status_In(int phase, void*);
void Task_Status_Loop(int phase, void*);
void Task_Status_Out(int phase, void*);
void Task_Waza_Loop(int phase, void*);
void Task_Waza_Out(int phase, void*);

void Task_Status_Start(int phase, void*) {
    if (phase == TASK_PHASE_START) HelpBar_Hide();
    // Waits until the old help bar has gone, because Task_Status_In puts up a new text at once.
    if (phase == TASK_PHASE_EXEC && !HelpBar_IsDisp()) T()->Pop(false);
}

int page_of_card(int card) {
    KIZUNA_RESULT_WORK* w = W();
    // Page numbers differ from card numbers, since supporters get no page and the cards may be
    // sorted. The page is therefore looked up by player id, and an id without a page gives page 0.
    const int id = card_player(card);
    for (int p = 0; w->status != nullptr && p < w->status->pageCount && p < 16; p++)
        if (w->pagePlayer[p] == id) return p;
    return 0;
}

void Task_Status_In(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    stStatusWindow* sw = w->status;
    if (phase == TASK_PHASE_START) {
        help(sw->pageCount > 1 ? 758 : 775);
        // Bit 0x20 stays set from the first opening until the windows are left. It tells a fresh
        // opening, which goes to the card's page, from a return out of the move window, where
        // Task_Waza_Out has already chosen the page.
        if (!(w->winState & 0x20)) sw->setPage(page_of_card(w->cursor), true);
        sw->setWindowAnm(0, false);
        // In winState the bits 0x1, 0x2 and 0x4 stand for the status window coming in, staying and
        // going out, 0x8 and 0x10 for the move window open and closing. Exec and Draw choose the
        // window to run by these bits.
        w->winState = u8((w->winState | 0x1 | 0x20) & ~0x10);
    }
    if (phase == TASK_PHASE_EXEC && sw->isWindowAnmEnd()) T()->Pop(false);
}

void Task_Status_Loop(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    stStatusWindow* sw = w->status;
    if (phase == TASK_PHASE_START) {
        w->winState = u8((w->winState & ~0x1) | 0x2);
        sw->setWindowAnm(1, false);
    }
    if (phase == TASK_PHASE_END) HelpBar_Hide();
    if (phase != TASK_PHASE_EXEC) return;
    auto rep = [w](int bits) { return UtilityKit::isPad(w->user, bits, UtilityKit::PADSTATE_REP); };
    if (rep(PAD_LEFT) || rep(PAD_RIGHT)) {
        if (rep(PAD_LEFT)) sw->changePageBack();
        else sw->changePageForward();
        if (sw->pageCount > 1) SNDSeSysCLICK(-1);
    } else if (IsButtonPushed_OK(w->user)) {
        // The status page number can be used for the move window because Init registers both
        // windows' pages in the same pass and order.
        w->waza->setPage2(sw->curPage);
        T()->Pop(false);
        push_run({Task_Status_Out, Task_Waza_Loop});
        SNDSeSysOK(-1);
    } else if (IsButtonPushed_Cancel(w->user)) {
        T()->Pop(false);
        // The card grid still waits below on the stack. Task_PreLoop runs before it resumes, so
        // the grid's help text is back when input returns.
        push_run({Task_Status_Out, Task_PreLoop});
        ResFlagCTranceSel(0);
        // Bit 0x40 tells Task_Status_Out that the user is leaving for good. Without it bit 0x20
        // would survive, and with it the darkened background and the old page choice.
        w->winState |= 0x40;
        SNDSeSysCANCEL(-1);
    }
}

void Task_Status_Out(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->winState = u8((w->winState & ~0x2) | 0x4);
        w->status->setWindowAnm(2, false);
    }
    if (phase == TASK_PHASE_EXEC && w->status->isWindowAnmEnd()) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        w->winState &= ~0x4;
        if (w->winState & 0x40) w->winState &= ~(0x40 | 0x20);
    }
}

void Task_Waza_Loop(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    stHissatsuWazaWindow* ww = w->waza;
    if (phase == TASK_PHASE_START) {
        ww->setOpen(false);
        w->winState |= 0x8;
        w->waitTimer = 480;
        help(ww->helpId);
    }
    if (phase == TASK_PHASE_END) HelpBar_Hide();
    if (phase != TASK_PHASE_EXEC) return;
    // The move window changes its own helpId as the user works in it, so the bar is compared with
    // it each frame.
    if (HelpBar_GetTextID() != ww->helpId) HelpBar_SetTextID(ww->helpId);
    // The window gets a fixed time after setOpen before isOpen is looked at, so the step does not
    // take a window that has barely started for one that was closed.
    if (w->waitTimer > 0) {
        w->waitTimer -= klvwk.frame_step;
        return;
    }
    if (!ww->isOpen()) {
        T()->Pop(false);
        T()->Push(Task_Waza_Out, T());
    }
}

void Task_Waza_Out(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    stHissatsuWazaWindow* ww = w->waza;
    if (phase == TASK_PHASE_START) {
        // Hands the page chosen in the move window back, so the status window returns with the
        // same player.
        w->status->setPage(ww->page, false);
        w->winState = u8((w->winState & ~0x8) | 0x10);
    }
    // Both tests are needed: the window must have reached its closed mode and have no further mode
    // waiting.
    if (phase == TASK_PHASE_EXEC && ww->modeSwitch.lMode == stHissatsuWazaWindow::SEL_CLOSED && ww->modeSwitch.lNextMode <= 0) {
        w->winState &= ~0x10;
        T()->Pop(false);
        push_run({Task_Status_Start, Task_Status_In, Task_Status_Loop});
    }
}

void Task_Save(int phase, void*);
void Task_Out(int phase, void*);
void Task_AskMain(int phase, void*);
void Task_GotoSyugyo(int phase, void*);

void Task_Loop(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->flags |= KZR_CURSOR;
        // Effects start and the cursor goes to card 0 in the START phase alone, so coming back
        // from the chart or the windows keeps the user's place.
        set_locate_kizunaup(true);
        w->cursor = 0;
        show_cursor(true);
    }
    if (phase == TASK_PHASE_END) w->flags &= ~KZR_CURSOR;
    if (phase != TASK_PHASE_EXEC) return;
    const int entries = std::min(app_wk.ply_result.info_num, PLAYER_RESULT_MAX);
    auto rep = [w](int bits) { return UtilityKit::isPad(w->user, bits, UtilityKit::PADSTATE_REP); };
    const int old = w->cursor;
    // The cursor walks a grid of four by four and stops at its edges: card 3 has no right
    // neighbour and card 12 nothing below. Empty cards can be reached too, so the choices below
    // compare with entries.
    if (rep(PAD_LEFT) && w->cursor % 4 > 0) w->cursor--;
    else if (rep(PAD_RIGHT) && w->cursor % 4 < 3) w->cursor++;
    else if (rep(PAD_UP) && w->cursor >= 4) w->cursor -= 4;
    else if (rep(PAD_DOWN) && w->cursor < 12) w->cursor += 4;
    if (w->cursor != old) {
        if (w->ssa != nullptr) w->ssa->SSA_SetOffset(ANM_CURSOR, card_x(w->cursor), card_y(w->cursor));
        SNDSeSysCLICK(-1);
    }
    // The cursor can move at any time, but choices wait until the help bar is up.
    if (!HelpBar_IsDisp()) return;
    if (IsButtonPushed_OK(w->user)) {
        if (entries > 1 && w->cursor < entries) {
            // These four steps are pushed on top of the loop, which is not popped and resumes once
            // Task_Show has ended. A single card opens nothing, since the chart needs a second
            // player.
            push_run({Task_Decide, Task_Hide, Task_Kizuna, Task_Show});
            SNDSeSysOK(-1);
        } else if (w->cursor >= entries) {
            SNDSeSysBAD(-1);
        }
    } else if (IsButtonPushed_Cancel(w->user)) {
        // Origin 1 asks where to go and keeps the grid below the question, so cancelling there
        // returns to it. The other origins pop the grid and leave through saving.
        if (w->origin == 1) {
            T()->Push(Task_AskMain, T());
        } else {
            T()->Pop(false);
            if (w->origin == 2) push_run({Task_Save, Task_Out, Task_GotoSyugyo});
            else push_run({Task_Save, Task_Out});
        }
        SNDSeSysCANCEL(-1);
    }
    if (IsButtonPushed_Status(w->user)) {
        if (w->cursor < entries && w->status != nullptr && w->status->pageCount > 0) {
            push_run({Task_Status_Start, Task_Status_In, Task_Status_Loop});
            SNDSeSysOK(-1);
        } else {
            SNDSeSysBAD(-1);
        }
    }
}

// ---- Saving and the way on -----------------------------------------------------------------

void Task_Save(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    const bool noSave = (app_wk.flag & APPF_NOSAVE) != 0;
    if (phase == TASK_PHASE_START) {
        // With origin 1 the points are not written here. Otherwise the displayed balance is what
        // gets stored, so this step must come after the count-up.
        if (w->origin != 1) {
            Savedata_SetVelkorPoint(w->balance);
            w->saved = 1;
        }
        const int mode = match_setting.game_mode;
        // Items are used up in the save data before the autosave starts, so both changes go into
        // the same save.
        if (mode == 4 || mode == 5 || mode == 7) MatchSetting_SubUseItemForSavedata(0);
        if (!noSave) {
            app_wk.flag |= APPF_AUTOSAVE_OK;
            SavingInfo_Start(0);
        }
    }
    // The wait for the saving display applies only where a save was started and the origin is not
    // 1; in the other cases the step pops in its first EXEC frame.
    if (phase == TASK_PHASE_EXEC && (noSave || w->origin == 1 || !SavingInfo_IsExec())) T()->Pop(false);
}

void Task_Out(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        // The effects have slots of their own and would go on playing over the closing screen if
        // they were not ended one by one.
        end_rise_effects();
        show_cursor(false);
        ssa_end(ANM_LOOP);
        ssa_play(ANM_CLOSE, SCREEN_LAYER, 0, 0, ONCE, w->cb);
        w->flags |= KZR_INOUT;
    }
    if (phase == TASK_PHASE_EXEC && ssa_ended(ANM_CLOSE)) T()->Pop(false);
    if (phase == TASK_PHASE_END) w->flags &= ~KZR_INOUT;
}

void goto_room(int startUp, bool syugyo) {
    ClubroomEventManager::setStartMapType(1);
    // A negative start-up mode leaves the room's current setting alone, which is how Task_GotoRoom
    // calls it.
    if (startUp >= 0) ClubroomEventManager::setBstStartUpMode(BST_STARTUP(startUp));
    if (syugyo) ClubroomEventManager::setEventFlag(0x80);
    MCHGSet(4, ClubroomEventManager::getMapLabel(), 15);
}

void Task_GotoRetry(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    // Mode 6 clears the event parameters first, so the repeated training does not start with the
    // values of the last one.
    if (match_setting.game_mode == 6) ClubroomEventManager::resetEventParamAll();
    MCHGSet(5, NSClubroomMenu::BSTTrainingType(), 11);
    T()->Pop(false);
}
void Task_GotoChangeChr(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    MCHGSet(2, 12, 15);
    T()->Pop(false);
}
void Task_GotoChangeTokun(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    goto_room(2, false);
    T()->Pop(false);
}
void Task_GotoRoom(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    goto_room(-1, false);
    T()->Pop(false);
}
void Task_GotoSyugyo(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    goto_room(3, true);
    T()->Pop(false);
}
void Task_GotoCaravan(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    MCHGSet(492, 1, 15);
    T()->Pop(false);
}

// The confirmation of the room or the caravan: 7 goes, none or 8 back to the question.
void ask_confirm(int phase, cPopup* p, TASK_STEP go) {
    KIZUNA_RESULT_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->popup = p;
        if (p != nullptr) p->open(0, 0);
        w->flags |= KZR_POPUP;
    }
    if (phase == TASK_PHASE_EXEC && (p == nullptr || p->exec(w->user) != 0)) {
        const int id = p != nullptr && p->nDecideId >= 0 ? p->nDecideId : -1;
        // On yes the confirmation is popped with true and the question under it is popped as well,
        // before the way out is pushed. On any other answer only the confirmation goes, and the
        // question opens again through its RESUME phase.
        T()->Pop(id == 7);
        if (id == 7) {
            T()->Pop(true);  // the question too
            push_run({Task_Save, Task_Out, go});
        }
    }
    if (phase == TASK_PHASE_END) w->flags &= ~KZR_POPUP;
}

void Task_AskRoom(int phase, void*) { ask_confirm(phase, W()->roomPopup, Task_GotoRoom); }
void Task_AskCaravan(int phase, void*) { ask_confirm(phase, W()->caravanPopup, Task_GotoCaravan); }

void Task_AskMain(int phase, void*) {
    KIZUNA_RESULT_WORK* w = W();
    cPopup* p = w->destPopup;
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        w->popup = p;
        // On RESUME the question opens again at the remembered row, which is how it looks after a
        // declined confirmation. The help text is pushed at START only, so the one HelpBar_Pop on
        // cancel matches it.
        if (p != nullptr) p->open(w->remembered, 0);
        w->flags |= KZR_POPUP;
        if (phase == TASK_PHASE_START && p != nullptr) HelpBar_Push(p->get_selectnum_to_helpid());
    }
    if (phase == TASK_PHASE_END) w->flags &= ~KZR_POPUP;
    if (phase != TASK_PHASE_EXEC) return;
    if (p != nullptr && p->exec(w->user) == 0) return;
    const int id = p != nullptr && p->nDecideId >= 0 ? p->nDecideId : -1;
    // A missing popup or a cancel gives -1. The remembered row goes back to 0, so the next
    // question starts at the top.
    if (id < 0) {
        w->remembered = 0;
        T()->Pop(false);
        HelpBar_Pop();
        return;
    }
    w->remembered = p->nCursor;
    switch (id) {
    // The room and the caravan ask once more and are pushed on top; the other destinations leave
    // directly through saving.
    case 5: T()->Push(Task_AskRoom, T()); break;
    case 6: T()->Push(Task_AskCaravan, T()); break;
    case 2:
    case 3:
    case 4:
        T()->Pop(false);
        push_run({Task_Save, Task_Out, id == 2 ? Task_GotoRetry : id == 3 ? Task_GotoChangeChr : Task_GotoChangeTokun});
        break;
    default: break;
    }
}

void build_destinations(KIZUNA_RESULT_WORK* w) {
    const bool caravan = match_setting.game_mode == 7;
    w->destPopup = new_popup(6);
    if (caravan) {
        // The first argument is the id that Task_AskMain switches on, not the position: 2 retry, 3
        // change characters, 4 change training, 5 room, 6 caravan. Rows can be moved freely as
        // long as the ids stay.
        w->destPopup->add_item(2, 1277, POPUP_CHOICE);
        w->destPopup->add_item(3, 1279, POPUP_CHOICE);
        w->destPopup->add_item(6, 1280, POPUP_CHOICE);
    } else {
        w->destPopup->add_item(2, 1270, POPUP_CHOICE);
        w->destPopup->add_item(4, 1271, POPUP_CHOICE);
        w->destPopup->add_item(3, 1272, POPUP_CHOICE);
        w->destPopup->add_item(5, 1273, POPUP_CHOICE);
    }
    // Just one of the two confirmations is built. The other pointer stays null, and its
    // destination is not offered.
    cPopup*& ask = caravan ? w->caravanPopup : w->roomPopup;
    ask = new_popup(6);
    ask->add_item(1, caravan ? 1281 : 1274, 0);
    ask->add_item(7, caravan ? 1282 : 1275, POPUP_CHOICE);
    ask->add_item(8, caravan ? 1283 : 1276, POPUP_CHOICE);
}

}  // namespace

// ---- Set-up --------------------------------------------------------------------------------

void BSTGame_point_setup() {
    KIZUNA_RESULT_WORK* w = W();
    const bool easy = easy_mode();
    const bool caravan = match_setting.game_mode == 7;
    // 1.
    int g = std::clamp(int(g_Savedata_Usr.bst_match.last.level), 0, 2);
    // Easy mode and the caravan use the lowest grade, whatever level the last match was played at.
    if (easy || caravan) g = 0;
    // 2.
    int base = opponent_points(match_setting.team[1].team_id, g);
    // The easy share is taken before rounding up: 55 points at 50 percent give 27, which becomes
    // 30. basePoints keeps this rounded value for the announcement.
    if (easy) base = base * easy_pct() / 100;
    base = round10(base);
    w->basePoints = base;
    // 3.
    w->resultSign = match_setting.win_lose;
    // The key is the goal difference after a win, -1 after a draw and -2 after a loss. The caravan
    // counts each win as 1, but its draws and losses keep their own keys because they are set
    // last.
    int k = goals(0) - goals(1);
    if (caravan) k = 1;
    if (w->resultSign == 0) k = -1;
    else if (w->resultSign < 0) k = -2;
    // 4.
    const u8* row = outcome_row(k);
    const int kind = row != nullptr ? word(row, 1) : 0;
    int value = row != nullptr ? word(row, 2) : 0;
    // Kept as the table has it, before the easy share, because the announcement prints it as a
    // factor.
    w->bonusValue = value;
    // 5.
    int points;
    if (row == nullptr) {
        points = base;  // no outcome applies: the base alone
    } else if (kind == 1) {
        // Kind 1 adds the value to the base, kind 2 takes it as a percentage and other kinds pay
        // it alone. From base 50, value 20 of kind 1 gives 70; value 150 of kind 2 gives 75,
        // rounded up to 80. Kind 2 needs no easy share of its own, since the base already carries
        // it.
        if (easy) value = value * easy_pct() / 100;
        points = base + value;
    } else if (kind == 2) {
        points = base * value / 100;
    } else {
        points = easy ? value * easy_pct() / 100 : value;
    }
    // Init reads this slot afterwards as addPoints, so the points take effect only if this runs
    // before that.
    match_setting.result_exp_bonus[2] = round10(points);
}

void BSTRally_item_point_setup(bool victory) {
    KIZUNA_RESULT_WORK* w = W();
    const bool easy = NSClubroomMenu::RallyIsEasyMode() != 0;
    // 1.
    int points = opponent_points(match_setting.team[1].team_id, 0);
    if (easy) points = points * easy_pct() / 100;
    // The opponent's points count for each won match of the rally. The prizes below are reserved
    // for the victory of the whole rally.
    match_setting.result_exp_bonus[2] = round10(points);
    for (s32& i : w->wonItems) i = -1;
    if (!victory) return;
    // 2.1
    long rank = 0, second = 0;
    NSClubroomMenu::RallyGetVictoryParam(rank, second);
    const int r = int(rank);
    const bool first = NSClubroomMenu::RallyIsVictoryFirst() != 0;
    // 2.2
    int won[3] = {-1, -1, -1};
    if (app_wk.rally_prize != nullptr && r >= 0 && r < app_wk.rally_prize_num) {
        const u8* row = app_wk.rally_prize + 48 * size_t(r);
        for (int d = 0; d < 3; d++) {
            // One roll from 0 to 99 is taken against the chances in turn. With chances 30 and 50 a
            // roll of 45 fails the first, becomes 15 and wins the second item. If the six chances
            // add up to less than 100, a high roll wins nothing.
            int n = klvRndi(0, 99);
            for (int p = 0; p < 6; p++) {
                const int item = word(row, 2 * p), chance = word(row, 2 * p + 1);
                if (n < chance) {
                    // The item goes into the save data at the moment it is drawn. The three draws
                    // are independent, so the same item can be won more than once and each win
                    // raises its number.
                    Savedata_SetItemNum(item, Savedata_GetItemNum(item) + 1);
                    cprintf("ITEM : %2d\n", item);
                    won[d] = item;
                    break;
                }
                n -= chance;
            }
        }
    }
    // 2.3
    int value[3] = {0, 0, 0};
    for (int v = 0; v < 3; v++)
        if (app_wk.rally_victory[v] != nullptr && r >= 0 && r < app_wk.rally_victory_num[v])
            value[v] = word(app_wk.rally_victory[v] + 8 * size_t(r), first ? 0 : 1);
    match_setting.result_exp_bonus[0] = value[0];
    match_setting.result_exp_bonus[1] = value[1];
    int add = value[2];
    if (easy) add = add * easy_pct() / 100;
    // Added to the match points already in the slot, not replacing them. Both parts are rounded up
    // separately: 41 and 41 give 100, not 90.
    match_setting.result_exp_bonus[2] += round10(add);
    // 2.4 items 18 and above first, each group ascending; the empty draws last
    std::sort(won, won + 3, [](int a, int b) {
        // Draws of 5, nothing and 20 end up as 20, 5, -1. The empty ones must come last because
        // the copy below stops at the first negative entry.
        if ((a < 0) != (b < 0)) return b < 0;
        if ((a >= 18) != (b >= 18)) return a >= 18;
        return a < b;
    });
    int count = 0;
    for (int i = 0; i < 3 && won[i] >= 0; i++) w->wonItems[count++] = won[i];
    // 2.5
    if (count == 0) return;
    // Room for the heading, one line per item and the closing choice.
    w->itemPopup = new_popup(2 + count);
    w->itemPopup->add_item(0, 669, 0);
    for (int i = 0; i < count; i++) {
        char line[POPUP_TEXT_SIZE];
        const int item = w->wonItems[i];
        // The item's name is the first 16-bit field of its 12-byte shop row. An item beyond the
        // table takes message 0.
        const int name = app_wk.shop_sec[0] != nullptr && item < app_wk.shop_num[0] ? s16(get_be16(app_wk.shop_sec[0] + 12 * size_t(item))) : 0;
        std::snprintf(line, sizeof line, "%s%s%s", MESSGet(0, 48), MESSGet(1, 670), MESSGet(1, name));
        w->itemPopup->add_item(0, line, 0);
    }
    w->itemPopup->add_item(1, 2528, POPUP_CHOICE);
}

void BSTGame_chk_missanga() {
    KIZUNA_RESULT_WORK* w = W();
    const int mode = match_setting.game_mode;
    if (mode != 4 && mode != 5 && mode != 7) return;
    // The band is granted once: holding one already ends the check, as do a match that was not won
    // and an opponent other than team 15.
    if (Savedata_GetItemNum(BAND_ITEM) > 0 || match_setting.win_lose <= 0 || match_setting.team[1].team_id != 15) return;
    bool a = false, b = false, c = false;
    // All 16 places of the side are searched, reserves included. The third condition is met by
    // either of two ids, 192 or 309, so three different members are needed in all.
    for (int i = 0; i < 16; i++) {
        const PLAYER_DEF* d = side_def(i);
        const int id = d != nullptr ? s32(d->ply_id) : 0;
        a = a || id == 193;
        b = b || id == 194;
        c = c || id == 192 || id == 309;
    }
    if (int(a) + int(b) + int(c) != 3) return;
    Savedata_SetItemNum(BAND_ITEM, 1);
    w->bandPopup = new_popup(4);
    w->bandPopup->add_item(1, 4943, 0);
    w->bandPopup->add_item(1, 4944, 0);
    w->bandPopup->add_item(7, 2528, POPUP_CHOICE);
    // The flag queues the announcement in MainTask, which keeps this one bit when it resets the
    // others.
    w->flags |= KZR_BAND;
}

namespace {

void info_setup(KIZUNA_RESULT_WORK* w) {
    PLAYER_DEF* list = PlyDefSideList(0);
    if (list == nullptr) return;
    if (w->origin == 1) {
        // Origin 1 only needs its existing results sorted, and origin 2 takes the list through the
        // chart module's set-up. After a match the results have to be collected first.
        Result_SortPlayerResult(list);
    } else if (w->origin == 2) {
        MENU_KZ_SET::SETUP_DATA s{};
        int n = 0;
        for (int i = 0; i < 16; i++)
            if (s32(list[i].ply_id) > 0) {
                // The chart gets pairs of player id and list place without gaps. The place is kept
                // because n falls behind i as soon as a slot is empty.
                s.pair[n][0] = s32(list[i].ply_id);
                s.pair[n++][1] = i;
            }
        MenuKizunaTask_SetSetupData(&s);
    } else {
        for (int i = 0; i < 16; i++) {
            const int id = s32(list[i].ply_id);
            // Each player needs his entry number from the match before Result_CollectPlayerResult
            // reads the list; supporters keep the one they have.
            if (id > 0 && !ChkPlyIDToSupporter(id)) list[i].entry_no = MatchSetting_GetPlyidToDef(0, id);
        }
        Result_CollectPlayerResult(0, list);
    }
}

}  // namespace

void MenuKizunaResult_Init() {
    ended_result = 0;
    // 1.
    KIZUNA_RESULT_WORK* w = static_cast<KIZUNA_RESULT_WORK*>(gwork_alloc(sizeof(KIZUNA_RESULT_WORK), 4));
    *w = KIZUNA_RESULT_WORK{};
    gpKizunaResult_Work = w;
    w->task = new (gwork_alloc(sizeof(cTASK), 4)) cTASK;
    w->task->Create(TASK_DEPTH);
    // 0 stands for a match, 1 for the room's training and 2 for the camp. The number decides which
    // announcements run, whether points are stored and where the screen leads.
    w->origin = MenuWork_IsFromRoomTokkun() ? 1 : MenuWork_IsFromRoomSyugyo() ? 2 : 0;
    // The screen starts just past the right edge of the 852-wide picture, until the opening
    // animation reports its real place.
    w->screenX = 852;
    for (s32& i : w->wonItems) i = -1;
    // 2. the sets map their pictures to the pages that hold them: load those first
    w->layout = LOLoad(LAYOUT, &w->layoutRows);
    w->cutFaceNum = TCLoad(FACE_CUTS, &w->cutFace, nullptr);
    w->cutNum = TCLoad(CUTS, &w->cut, nullptr);
    load_textures(w);
    ssa_setup(w);
    // 3.
    MenuKizunaTask_Init(CHART_LAYER, MENU_KZ_SET::MODE_RESULT, false);
    // 4. the growth tables, the extra messages. The resident tables of the start-up stay: a copy
    // made here would live in this program's pool, and the pointers to it would outlive it.
    u32 size = 0;
    if (app_wk.awake_tbl == nullptr)
        if (u8* blk = static_cast<u8*>(DCLoad(40009, -1, &size))) MasterContainerSet(40009, blk, size);
    MESSTLoad();
    // 5.
    if (w->origin == 0) MatchSetting_ResetResultExpBonus();
    // 6.
    switch (match_setting.game_mode) {
    case 5:
        // These set-ups must run between the reset of the bonus slots above and the reading of
        // addPoints below; in another order the points would be wiped or missed. A rally match
        // that was not won sets no points.
        if (match_setting.win_lose > 0)
            BSTRally_item_point_setup(!NSClubroomMenu::RallyIsNextGame() && NSClubroomMenu::RallyIsVictory());
        MatchSetting_RestoreWazaSetting(0);
        break;
    case 4:
    case 7:
        BSTGame_point_setup();
        MatchSetting_RestoreWazaSetting(0);
        break;
    default: break;
    }
    // 7.
    w->balance = Savedata_GetVelkorPoint();
    // With the balance at its limit nothing is added, and MainTask then leaves out the point
    // announcement and the count-up.
    w->addPoints = w->balance < POINT_MAX ? match_setting.result_exp_bonus[2] : 0;
    // 8.
    if (!(app_wk.flag & APP_NO_GAINS)) info_setup(w);
    // 9.
    BSTGame_chk_missanga();
    // 10.
    if (w->origin == 1) build_destinations(w);
    // 11.
    w->status = new stStatusWindow;
    w->status->init(3855, 0);
    w->waza = new stHissatsuWazaWindow;
    w->waza->init(3856, stHissatsuWazaWindow::TYPE_SINGLE, stHissatsuWazaWindow::RESMODE_INIT, stHissatsuWazaWindow::USER_0,
                  stHissatsuWazaWindow::MODE_VIEW, stHissatsuWazaWindow::WINSIDE_LEFT, stHissatsuWazaWindow::DEPTH_LIST);
    w->waza->NotifyNew_Enable();
    if (!(app_wk.flag & APP_NO_GAINS)) {
        w->winState = 0;
        w->status->pageCount = 0;
        w->waza->pageCount = 0;
        PLAYER_DEF* list = PlyDefSideList(0);
        for (int i = 0; i < 16 && list != nullptr; i++) {
            const int id = s32(list[i].ply_id);
            // Empty places and supporters get no page, so page numbers run without gaps and may
            // lag behind list places.
            if (id <= 0 || ChkPlyIDToSupporter(id)) continue;
            // Stored under the page count before the page is registered, which makes the index of
            // pagePlayer the page number that page_of_card returns.
            w->pagePlayer[w->status->pageCount] = id;
            stStatusData page{};
            page.init(&list[i], w->origin == 2 ? 2 : 1);
            w->status->registPage(&page);
            auto* wp = new stHissatsuWazaData{};
            wp->init(&list[i], true);
            wp->setFromSaveData();
            w->waza->registPage(wp);
            delete wp;
        }
    }
}

// ---- Program steps -------------------------------------------------------------------------

void MenuKizunaResult_MainTask(int phase, void* stack) {
    KIZUNA_RESULT_WORK* w = W();
    cTASK* host = static_cast<cTASK*>(stack);
    if (w == nullptr) {
        // Without a work block the host's entry is popped, so a screen that was never set up does
        // not block the stack beneath it.
        if (phase == TASK_PHASE_EXEC) host->Pop(false);
        return;
    }
    if (phase == TASK_PHASE_START) {
        const PLAYER_RESULT_TABLES& r = app_wk.ply_result;
        // 1.
        T()->Clear();
        app_wk.wait_time = WAIT;
        // pushed last-first: the steps run band, items, points, awakenings, fusion, new moves, then
        // the card grid
        push_run({Task_PreLoop, Task_Loop});
        // 2. (new moves and awakenings are marked new in the move window whatever the origin)
        for (int i = 0; i < std::min(r.waza_get_num, WAZA_GET_MAX) && w->waza != nullptr; i++)
            w->waza->NotifyNew_Set(std::abs(int(r.waza_get[i].waza_id)));
        for (int i = 0; i < std::min(r.awake_num, AWAKE_RESULT_MAX) && w->waza != nullptr; i++)
            for (s16 m : r.awake[i].waza_id)
                if (m != 0) w->waza->NotifyNew_Set(m);
        // Origin 1 leaves out the move and awakening announcements. The other groups depend only
        // on there being something to tell.
        if (r.waza_get_num > 0 && w->origin != 1)
            push_run({Task_WaitTime, Task_AnnWazaStart, first_row<Task_AnnWazaBrandNew>, Task_AnnWazaFinish});
        // 3.
        if (r.join_event_num > 0) push_run({Task_WaitTime, first_row<Task_AnnCTrance>});
        // 4.
        if (r.awake_num > 0 && w->origin != 1) push_run({Task_WaitTime, Task_AnnAwakeStart, first_row<Task_AnnAwake>});
        // 5.
        if (w->addPoints > 0) push_run({Task_WaitTime, Task_AnnVelkPoint, Task_AddVelkPoint});
        // 6.
        if (w->itemPopup != nullptr) push_run({Task_WaitTime, Task_AnnGetItem});
        if (w->flags & KZR_BAND) push_run({Task_WaitTime, Task_AnnGetMissanga});
        // 7.
        push_run({Task_Start});
        w->screenX = 852;
        MenuKizunaTask_PreExec();
        // All state bits start afresh except KZR_BAND. KZR_RUN is what lets Exec and Draw work
        // from here on.
        w->flags = u16((w->flags & KZR_BAND) | KZR_RUN | KZR_MAIN);
    }
    if (phase == TASK_PHASE_EXEC) {
        T()->Update();
        // ended_result turns 1 only here, so a caller polling MenuKizunaResult_GetResult sees 0
        // until the last step has gone.
        if (T()->IsEmpty()) {
            w->flags &= ~KZR_MAIN;
            ended_result = 1;
            host->Pop(false);
        }
    }
}

void MenuKizunaResult_Exec() {
    KIZUNA_RESULT_WORK* w = W();
    // Hidden stops the sprites and both windows here, while the steps go on, since MainTask
    // updates them separately.
    if (w == nullptr || !(w->flags & KZR_RUN) || (w->flags & KZR_HIDDEN)) return;
    if (w->ssa != nullptr) w->ssa->Exec(32, 0);
    if ((w->winState & 0x7) && w->status != nullptr) w->status->exec();
    if ((w->winState & 0x18) && w->waza != nullptr) w->waza->exec();
}

void MenuKizunaResult_Draw() {
    KIZUNA_RESULT_WORK* w = W();
    if (w == nullptr || !(w->flags & KZR_RUN)) return;
    if (!(w->flags & KZR_HIDDEN)) {
        if (w->ssa != nullptr) w->ssa->Draw();
        // the cards are laid out for the wide screen; texts take the 4:3 shift themselves
        char line[128];
        ZENSetOT(TEXT_LAYER);
        std::snprintf(line, sizeof line, "%s%s%s", MESSGet(0, 36), MESSGet(0, 24), MESSGet(1, 4926));
        disp_zen(line, UtilityKit::PartTextX(w->screenX + cell_x(31)), w->screenY + cell_y(31), 65);
        std::snprintf(line, sizeof line, "%s%s#x16#=%d%s%s", MESSGet(0, 38), MESSGet(0, 24), w->balance, MESSGet(0, 40), MESSGet(1, 4927));
        ZENSetOT(TEXT_LAYER + 1);
        disp_zenRectR(line, UtilityKit::PartTextX(w->screenX + cell_x(32)), w->screenY + cell_y(32), cell(32) ? s16(cell(32)->w) : 0, 65);
        const PLAYER_RESULT_TABLES& r = app_wk.ply_result;
        // The loop covers all 16 places so that the empty panels appear too; from the check after
        // the panel on, just the cards with a result row are filled.
        for (int i = 0; i < CARDS; i++) {
            const int x = card_x(i), y = card_y(i);
            // every card, filled or empty, on its panel; the empty ones dimmed
            if (const STRUC_LAYOUT* c = cell(PART_FRAME))
                MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(c), w->tex[TEX_CARDS], CARD_LAYER, x, y, i < r.info_num ? 0 : 0x40000000u,
                                    i < r.info_num ? 0 : 2, false);
            if (i >= std::min(r.info_num, PLAYER_RESULT_MAX)) continue;
            const PLAYER_RESULT_INFO& e = r.info[i];
            // the face (cut 2 of the match display's faces) in its frame (cut 4)
            const PLAYER_DEF* def = side_def(e.list_idx);
            const int face = def != nullptr ? s32(def->serial) : -1;  // the definition's face page
            if (face > 0 && w->cutFaceNum > 4) {
                MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(cell(PART_FACE)), &w->cutFace[2], face, CARD_LAYER + 1, x, y, 0, 0, false);
                MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(cell(PART_FACE_FRAME)), &w->cutFace[4], face, CARD_LAYER + 2, x, y, 0, 0, false);
            }
            // the name under the face, the level-ups beside it
            ZENSetOT(CARD_LAYER + 2);
            disp_zen(player_name(card_player(i)), UtilityKit::PartTextX(x + 6), y + 52, 55);
            if (e.tp_lvup >= 1) {
                disp_zen("TP+", UtilityKit::PartTextX(x + cell_x(PART_LEVEL_LABEL)), y + cell_y(PART_LEVEL_LABEL), 60);
                // A single digit has a place of its own; from 10 on two narrower places are used,
                // so 12 is drawn as 1 and 2. The tens are taken modulo 10, which keeps the index
                // within the ten digit pictures.
                if (e.tp_lvup < 10) {
                    digit(PART_DIGIT, e.tp_lvup, x, y);
                } else {
                    digit(PART_TENS, e.tp_lvup / 10 % 10, x, y);
                    digit(PART_ONES, e.tp_lvup % 10, x, y);
                }
            }
            for (const auto& [on, part] : {std::pair{e.new_waza != 0, PART_AWAKE_MOVES}, std::pair{e.awakened != 0, PART_AWAKENED}})
                if (on && cell(part) != nullptr)
                    MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(cell(part)), w->tex[TEX_MARKS], CARD_LAYER + 2, x, y, 0, 0, false);
        }
    }
    if (!(w->flags & KZR_HIDDEN)) {
        if ((w->winState & 0x7) && w->status != nullptr) w->status->draw();
        if ((w->winState & 0x18) && w->waza != nullptr) w->waza->draw();
        // Layer 3854 lies above the cards and below the status and move windows on 3855 and 3856,
        // so it darkens the grid alone.
        if (w->winState & 0x20) disp_bmask(3854, 0x40000000u, 0, 0, 852, 480);
    }
    // Popup and chart are drawn outside the hidden test, because the chart is shown exactly while
    // the grid is hidden.
    if ((w->flags & KZR_POPUP) && w->popup != nullptr) w->popup->draw();
    if (w->flags & KZR_CHART) MenuKizunaTask_Draw();
}

void MenuKizunaResult_Term() {
    KIZUNA_RESULT_WORK* w = W();
    if (w != nullptr) {
        if (w->task != nullptr) MEMFree(w->task->entries);
        w->task = nullptr;
        for (cPopup** p : {&w->destPopup, &w->roomPopup, &w->caravanPopup, &w->itemPopup, &w->bandPopup}) drop_popup(*p);
        // An announcement cut off by the end of the program has not reached its end phase, so its
        // popup is still held here.
        drop_popup(s_built);
        if (w->status != nullptr) w->status->term();
        if (w->waza != nullptr) w->waza->term();
        delete w->status;
        delete w->waza;
        // The player goes before the callback it was given, so it does not hold a pointer to a
        // deleted object.
        delete w->ssa;
        delete w->cb;
        w->ssa = nullptr;
        w->cb = nullptr;
        for (int i = 0; i < 8; i++)
            if (w->texOwn[i] && w->tex[i] >= FIRST_OWNED_PAGE) TEXFree(w->tex[i]);
        w->status = nullptr;
        w->waza = nullptr;
        gpKizunaResult_Work = nullptr;
    }
    // These two run even without a work block, since the chart and the experience values live in
    // other modules.
    MenuKizunaTask_Term();
    MatchSetting_InitExp();
}

void MenuKizunaResult_Finish() {
    // Only stops Exec and Draw; the memory stays until Term, so the two calls can lie apart.
    if (W() != nullptr) W()->flags &= ~KZR_RUN;
}

int MenuKizunaResult_GetResult() { return ended_result; }

int SSCB::MAIN::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) {
    KIZUNA_RESULT_WORK* w = W();
    if (w == nullptr) return 1;
    // Positions come in sixteenths, so x 13632 gives 852. They must be stored before the effects
    // are moved, because card_x and card_y read them.
    w->screenX = s32(x / 16);
    w->screenY = s32(y / 16);
    if (w->flags & KZR_INOUT) set_locate_kizunaup(false);
    return 1;
}
