// The bond chart's member list, bond rules, skill list and input flow.
#include "menu/MenuKizunaTask.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/player_result.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWaza.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Runs the bond chart as a stack of task steps kept in one work structure. MenuKizunaTask_Start
// pushes Task_Init, which builds the member list; the chart then opens, and control alternates
// between choosing the current member and choosing a partner until Task_Close empties the stack.
// Changing the current member rebuilds the lines, the partner order and the skill list in that
// order, because each later table reads what the earlier ones left behind. The view flags are
// shared by the steps, which set them, and by Exec, which uses them to decide which sprite players
// advance. Init must come before the other calls, and Term releases what Init and the loads
// acquired.
MENU_KZ_TASK::WORK* MENU_KZ_TASK::mpMenuKzWork = nullptr;

namespace {

using W = MENU_KZ_TASK;
constexpr u32 ONCE = SSA_WIDE | SSA_KEEP;
constexpr u32 LOOP = SSA_WIDE | SSA_LOOP;
constexpr int OFF_SCREEN = 852;
constexpr int TASK_DEPTH = 8;
// Bytes per record in the move definition table, so move 3 starts at byte 420.
constexpr int DEF_SIZE = 140;
constexpr int HELP_DETAILS = 871, HELP_SKILL = 872, HELP_PARTNER_LEARNT = 873, HELP_PARTNER = 874,
              HELP_PARTNER_SKILL = 875, HELP_SKILL_LEARNT = 876, HELP_EXPLAIN = 806;
// Layout row of the first "new" mark; list row k uses row 58 + k.
constexpr int NEW_MARK_PART = 58;

W::WORK* wk() { return W::mpMenuKzWork; }
cTASK* T() { return wk()->task; }

bool press(int bits) { return UtilityKit::isPad(0, bits, UtilityKit::PADSTATE_TRG); }
bool repeat(int bits) { return UtilityKit::isPad(0, bits, UtilityKit::PADSTATE_REP); }

// The wrappers below accept a null player because some exist only in result mode (effect,
// new_mark).
void play(CSprAnim* s, int slot, int ot, int x, int y, u32 flags, SpriteAnimationCallback* cb = nullptr) {
    if (s != nullptr) s->PlaySsa(slot, ot, x, y, flags, cb);
}
void end(CSprAnim* s, int slot) {
    if (s != nullptr) s->EndSsa(slot);
}
void end_all(CSprAnim* s) {
    // The null test sits in the loop condition so that it runs before sSlotNum is read.
    for (int i = 0; s != nullptr && i < s->sSlotNum; i++) s->EndSsa(i);
}
bool running(CSprAnim* s, int slot) { return s != nullptr && s->SlotFlags(slot) != 0; }

// Move definitions.
const u8* def_of(int move) {
    // Move 0 means no move, so valid numbers run from 1 to waza_tbl2_num - 1; anything else gives
    // null, which callers must test before using the readers below.
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + DEF_SIZE * size_t(move);
}
// The table is stored big-endian, and the cast to s16 keeps negative values negative.
int def16(const u8* d, int at) { return s16(get_be16(d + at)); }
int users_of(const u8* d) { return def16(d, 20); }
int user_at(const u8* d, int k) { return def16(d, WAZ_USER_OFFSET + 2 * k); }
int partner_at(const u8* d, int k) { return def16(d, WAZ_PARTNER_OFFSET + 2 * k); }
bool always_learnt(const u8* d) { return def16(d, 132) != 0; }


// The bond-event rows of the bond data container: hint rows name a move and up to three event
// keys, event rows three players and three keys.
bool event_names_pair(int move, int u, int g) {
    // Tells whether the bond events hinted for a move involve both players. It finds the move's
    // hint row, looks up every event carrying one of that row's keys, and notes whether u and g
    // appear among the events' players.
    const u8* hint = app_wk.kizuna_hint;
    const u8* ev = app_wk.kizuna_event;
    if (hint == nullptr || ev == nullptr) return false;
    for (int h = 0; h < app_wk.kizuna_hint_num; h++) {
        const u8* r = hint + 8 * size_t(h);
        if (s16(get_be16(r)) != move) continue;
        // Both flags are kept across all keys and events of the row, so u may come from one event
        // and g from another and the pair still counts.
        bool hasU = false, hasG = false;
        for (int k = 0; k < 3; k++) {
            const int key = s16(get_be16(r + 2 + 2 * k));
            // A zero key ends the row's key list.
            if (key == 0) break;
            for (int e = 0; e < app_wk.kizuna_event_num; e++) {
                const u8* x = ev + 12 * size_t(e);
                bool keyed = false;
                for (int j = 0; j < 3; j++) keyed = keyed || s16(get_be16(x + 6 + 2 * j)) == key;
                if (!keyed) continue;
                for (int j = 0; j < 3; j++) {
                    const int p = s16(get_be16(x + 2 * j));
                    hasU = hasU || p == u;
                    hasG = hasG || p == g;
                }
            }
            if (hasU && hasG) return true;
        }
        return false;  // only the move's first hint row counts
    }
    return false;
}

// Points into the shared result table; null when the player has no list ID inside it, so callers
// must check.
PLAYER_RESULT_INFO* result_of(int ply) {
    const int i = Result_GetPlyListID(ply);
    return i >= 0 && i < PLAYER_RESULT_MAX ? &app_wk.ply_result.info[i] : nullptr;
}

void help_text(int id) {
    // The steps call this every frame, so the bar is touched only when the text really changes.
    if (HelpBar_GetTextID() != id) HelpBar_SetTextID(id);
}

bool skill_learnt_here() {
    // skill_csr is -1 while no skill cursor exists, which makes this false instead of reading
    // outside the list.
    const W::WORK* w = wk();
    return w->skill_csr >= 0 && w->skill_csr < w->skill_num && w->skill[w->skill_csr].learnt;
}

void end_arrows() {
    for (int i = 0; i < 3; i++) end(wk()->arrow, i);
}

// Besides ending both cursor slots this sets the row to -1, so the help text falls back to the
// not-learnt wording until InputWazaList places the cursor again.
void end_skill_cursor() {
    W::WORK* w = wk();
    end(w->skill_cursor, 0);
    end(w->skill_cursor, 1);
    w->view &= ~W::VF_SKILL_CSR;
    w->skill_csr = -1;
}

// The arrows stand beside the current card (place 0) or the partner card (place 1).
int arrow_dx(int place) {
    // The partner position is the x distance between layout rows 70 and 71: with x values of 300
    // and 100 the arrows shift by 200. A row missing from the layout counts as x 0.
    const W::WORK* w = wk();
    auto x = [w](int i) { return w->layout[0] != nullptr && u32(i) < w->layout_rows[0] ? int(s16(w->layout[0][i].x)) : 0; };
    return place == 0 ? 0 : x(70) - x(71);
}

// arrow_anm is -1 when nothing plays, 0 for the idle loop, and 1 or 2 for the left or right move
// animation. This is called every frame and starts the idle loop only from -1 or after a move
// animation has finished, so a running one is not cut short.
void arrow_idle(int place) {
    W::WORK* w = wk();
    if (w->arrow == nullptr) return;
    const bool free = w->arrow_anm < 0 || (w->arrow_anm > 0 && w->arrow->SlotEnded(w->arrow_anm));
    if (!free) return;
    if (w->arrow_anm > 0) end(w->arrow, w->arrow_anm);
    w->arrow_anm = 0;
    play(w->arrow, 0, w->layer + 1, arrow_dx(place), 0, LOOP);
}

void arrow_move(int dir, int place) {
    W::WORK* w = wk();
    const int a = dir < 0 ? 1 : 2;
    // While a direction is held, repeats arrive faster than the animation may finish; the same
    // running animation is left alone so that it does not restart each time.
    if (w->arrow_anm == a && running(w->arrow, a) && !w->arrow->SlotEnded(a)) return;
    end_arrows();
    w->arrow_anm = a;
    play(w->arrow, a, w->layer + 1, arrow_dx(place), 0, ONCE);
}

// Next non-empty member from `from` in direction dir, wrapping over the 16 entries.
int step_member(int from, int dir) {
    // Adding MEMBERS before the modulo keeps the index from going negative: from 0 with dir -1 it
    // gives 15. The last of the 16 tries is `from` itself, so a lone member gets its own index
    // back and the caller sees no change.
    const W::WORK* w = wk();
    int i = from;
    for (int n = 0; n < W::MEMBERS; n++) {
        i = (i + dir + W::MEMBERS) % W::MEMBERS;
        if (w->team[i].ply_id != 0) return i;
    }
    return from;
}

// Pushed in reverse because the last one pushed runs first: the panel opens, waits for Cancel,
// then closes, and the mode beneath resumes.
void explain_push() {
    T()->Push(W::Task_WazaExplainModeOut, nullptr);
    T()->Push(W::Task_WazaExplainModeLoop, nullptr);
    T()->Push(W::Task_WazaExplainModeIn, nullptr);
}

void load_players(W::WORK* w);
void free_players(W::WORK* w);

}  // namespace

// ---- Bond bands ----------------------------------------------------------------------------

const char* MenuKizuna_MoveName(int move) {
    // An out-of-range move gives an empty string rather than null. Otherwise the message number is
    // read big-endian at byte 8 of the move's 100-byte record.
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return "";
    return MESSGet(1, s32(get_be32(app_wk.waza_tbl + 100 * size_t(move) + 8)));
}

// Gives the slot of the line player to run. Higher levels give lower slots: 24 gives 5, 25 gives
// 4, 99 gives 2 and 100 gives 1, while level 0 has slot 6 to itself.
int MenuKizuna_LineAnm(int level) {
    if (level <= 0) return 6;
    if (level < 25) return 5;
    if (level < 50) return 4;
    if (level < 75) return 3;
    if (level < 100) return 2;
    return 1;
}

// Uses the same thresholds as MenuKizuna_LineAnm but counts upwards and has no separate value for
// level 0: 0 and 24 both give 0, 25 gives 1, 100 gives 4.
int MenuKizuna_Band(int level) {
    if (level < 25) return 0;
    if (level < 50) return 1;
    if (level < 75) return 2;
    if (level < 100) return 3;
    return 4;
}

// Invalid ids, a player paired with himself and a pair without a save record all read as level 0.
int MENU_KZ_TASK::KizunaLevel(int a, int b) {
    if (a <= 0 || b <= 0 || a == b) return 0;
    const SAVEDATA_KIZUNA* k = Savedata_getPlayeData_KizunaData(a, b);
    return k != nullptr ? s16(k->level) : 0;
}

// ---- Member list ---------------------------------------------------------------------------

int MENU_KZ_TASK::BackNumberCmp(const void* pa, const void* pb) {
    // Order for qsort: ascending sort_key, with empty entries (id 0) after every real member, so
    // that the filled entries lie together at the front.
    const TEAM_DATA* a = static_cast<const TEAM_DATA*>(pa);
    const TEAM_DATA* b = static_cast<const TEAM_DATA*>(pb);
    if (a->ply_id == b->ply_id) return 0;
    if (a->ply_id == 0) return 1;
    if (b->ply_id == 0) return -1;
    if (a->sort_key != b->sort_key) return a->sort_key < b->sort_key ? -1 : 1;
    // equal keys order by player id, so every host shows the same chart
    return a->ply_id < b->ply_id ? -1 : 1;
}

// Fills the team from the first source that applies: the setup list handed in by the caller, the
// saved team when opened from the club room, or the match settings of the chosen side. It then
// adds TP and faces, sorts, picks the current member and rebuilds the dependent tables.
void MENU_KZ_TASK::CreateTeamMemberList() {
    WORK* w = mpMenuKzWork;
    // 1.
    for (TEAM_DATA& t : w->team) t = TEAM_DATA{-1, 0, 0, -1, 0, 0, 0, {0, 0, 0, 0}};
    // 2.
    int n = 0;
    // Setup and club-room members take their TP from the save data further down; match members get
    // theirs from the match settings instead.
    const bool fromSave = w->setup[0][0] >= 1 || w->from_room;
    if (w->setup[0][0] >= 1) {
        // The first entry below 1 ends the setup list, whereas the saved team may have gaps that
        // are skipped.
        for (int i = 0; i < MEMBERS && w->setup[i][0] >= 1; i++) {
            w->team[n].ply_id = w->setup[i][0];
            w->team[n++].sort_key = w->setup[i][1];
        }
    } else if (w->from_room) {
        for (int i = 0; i < MEMBERS; i++) {
            const SV_TEAM_MEMBER& m = g_Savedata_Usr.team.member[i];
            if (s32(u32(m.player)) < 1) continue;
            w->team[n].ply_id = s32(u32(m.player));
            w->team[n++].sort_key = m.number;
        }
    } else {
        const int side = w->side >= 0 && w->side < 2 ? w->side : 0;
        // Two limits apply: the players of the match side and the 16 entries of the chart,
        // whichever is reached first.
        for (int i = 0; i < MS_PLAYERS && n < MEMBERS; i++) {
            const MATCH_SETTING_PLAYER& p = match_setting.team[side].player[i];
            if (p.ply_id < 1) continue;
            w->team[n].ply_id = p.ply_id;
            w->team[n].sort_key = p.number;
            w->team[n].tp = p.param_base[0][0];
            w->team[n++].tp_max = p.param_base[0][1];
        }
    }
    for (int i = 0; i < n; i++) {
        TEAM_DATA& t = w->team[i];
        if (fromSave) {
            if (const SAVEDATA_PLAYER* p = Savedata_getPlayerData(t.ply_id)) {
                t.tp = p->param[0];
                t.tp_max = p->param[1];
            }
        }
        // the growth table's TP cap limit is not carried by the master data yet
        t.tp_at_limit = 0;
        // 3.
        if (!w->from_room) {
            const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(t.ply_id, w->side);
            t.face_tex = d != nullptr ? s32(d->serial) : -1;  // the page the side's faces are loaded into
        }
    }
    // 4.
    std::qsort(w->team, MEMBERS, sizeof(TEAM_DATA), BackNumberCmp);
    // 5.
    w->current = 0;
    // A start player who is not in the team, or an id below 1, leaves the first member in sort
    // order as current. This has to follow the sort, since it stores an index.
    for (int i = 0; i < MEMBERS && w->start_id >= 1; i++)
        if (w->team[i].ply_id == w->start_id) w->current = i;
    // 6.
    for (TEAM_DATA& t : w->team) {
        // Empty entries and ids beyond the save table must not be used as an index into wazaset.
        if (t.ply_id <= 0 || t.ply_id >= int(SAVEDATA_PLAYERS)) continue;
        const auto& s = g_Savedata_Usr.wazaset[t.ply_id];
        // Each mark tells whether at least one move is set in its group of slots: 0-2 and 16, then
        // 4, then 8, then 12-14.
        t.mark[0] = s[0] != 0 || s[1] != 0 || s[2] != 0 || s[16] != 0;
        t.mark[1] = s[4] != 0;
        t.mark[2] = s[8] != 0;
        t.mark[3] = s[12] != 0 || s[13] != 0 || s[14] != 0;
    }
    // 7.
    CreatePartnerOrder();
    // PartnerIndex reads the order table, so CreatePartnerOrder has to run first.
    CreateSkillList(PartnerIndex());
}

// Numbers everyone except the current member as partner slots and stores both directions:
// order[slot] gives the member, partner gives the slot. With members 0-3 filled and 1 current,
// order starts 0, 2, 3, -1 and the partner values are 0, -1, 1, 2. It must be rerun whenever the
// current member or the team changes.
void MENU_KZ_TASK::CreatePartnerOrder() {
    WORK* w = mpMenuKzWork;
    int slot = 0;
    for (int i = 0; i < MEMBERS; i++) w->order[i] = -1;
    for (int i = 0; i < MEMBERS; i++) {
        TEAM_DATA& t = w->team[i];
        t.partner = -1;
        if (t.ply_id == 0 || i == w->current) continue;
        t.partner = slot;
        w->order[slot++] = i;
    }
}

// Turns the partner cursor into a team index; -1 means no partner there, which CreateSkillList
// answers with an empty list.
int MENU_KZ_TASK::PartnerIndex() {
    const WORK* w = mpMenuKzWork;
    return w->partner_csr >= 0 && w->partner_csr < MEMBERS ? w->order[w->partner_csr] : -1;
}

// Steps over partner slots, not team entries, until one is occupied. With three partners, going
// left from slot 0 tries 15 down to 3 and lands on 2. The same slot comes back when there is no
// other partner, which Task_KizunaMode uses to detect a single one.
int MENU_KZ_TASK::AddChrIndex(int slot, int dir) {
    const WORK* w = mpMenuKzWork;
    int s = slot;
    for (int n = 0; n < MEMBERS; n++) {
        s = (s + dir + MEMBERS) % MEMBERS;
        for (const TEAM_DATA& t : w->team)
            if (t.ply_id != 0 && t.partner == s) return s;
    }
    return slot;
}

// ---- Lines ---------------------------------------------------------------------------------

void MENU_KZ_TASK::SetLine() {
    // Restarts the line from the current member to every other member. Lines are handed out in
    // team order without the current and empty entries, so line k matches partner slot k. In
    // result mode it also sets the rise and the effects of each line.
    WORK* w = mpMenuKzWork;
    // Everything is stopped first so that lines beyond the new partner count do not stay on
    // screen.
    for (int k = 0; k < LINES; k++) end_all(w->line[k]);
    const TEAM_DATA& cur = w->team[w->current];
    PLAYER_RESULT_INFO* cr = w->mode == MENU_KZ_SET::MODE_RESULT ? result_of(cur.ply_id) : nullptr;
    int k = 0;
    for (int i = 0; i < MEMBERS && k < LINES; i++) {
        const TEAM_DATA& m = w->team[i];
        if (i == w->current || m.ply_id == 0) continue;
        const int level = KizunaLevel(cur.ply_id, m.ply_id);
        play(w->line[k], MenuKizuna_LineAnm(level), w->layer + 1, 0, 0, LOOP, w->cb_line[k]);
        if (w->mode == MENU_KZ_SET::MODE_RESULT) {
            const int mi = Result_GetPlyListID(m.ply_id);
            // 1.
            const int rise = cr != nullptr && mi >= 0 && mi < PLAYER_RESULT_MAX ? cr->kizuna_lvup[mi] : 0;
            if (w->cb_line[k] != nullptr) w->cb_line[k]->rise = u8(rise);
            // 2.
            const int d = cr != nullptr && mi >= 0 && mi < PLAYER_RESULT_MAX ? level - cr->kizuna_before[mi] : 0;
            // The effect depends on the gain since the stored earlier level: 48 to 50 is a gain of
            // 2 and gives effect 1, a gain of 3 or more gives 0, a gain of 1 gives 2, and no gain
            // or a loss gives none.
            const int effect = d >= 3 ? 0 : d == 2 ? 1 : d == 1 ? 2 : -1;
            // 3.
            int mark = -1;
            // After special training new moves are read from the list of moves gained, where an id
            // may be stored negated. Otherwise a move is new when its save flag differs from the
            // snapshot taken in Init.
            const bool training = MenuWork_IsFromRoomTokkun();
            const PLAYER_RESULT_TABLES& r = app_wk.ply_result;
            for (int mv = 1; mv < app_wk.waza_tbl2_num; mv++) {
                const u8* d2 = def_of(mv);
                // Only moves with at least two users that are not learnt from the start can put a
                // mark on a line.
                if (d2 == nullptr || users_of(d2) < 2 || always_learnt(d2)) continue;
                bool isNew = false;
                if (training) {
                    for (int g = 0; g < r.waza_get_num && g < WAZA_GET_MAX; g++)
                        isNew = isNew || r.waza_get[g].waza_id == mv || r.waza_get[g].waza_id == -mv;
                } else {
                    isNew = mv < MOVES && (Savedata_ChkWazaEnableFlag(mv) ? 1 : 0) != w->snapshot[mv];
                }
                if (!isNew) continue;
                bool user = false, partner = false;
                for (int u = 0; u < 10; u++) user = user || ChkPlyIDIsSame(user_at(d2, u), cur.ply_id, 0);
                for (int p = 0; p < 10; p++) {
                    const int pid = partner_at(d2, p);
                    // A partner entry that also matches the current member is left out, so he
                    // cannot count as his own partner.
                    partner = partner || (ChkPlyIDIsSame(pid, m.ply_id, 0) && !ChkPlyIDIsSame(pid, cur.ply_id, 0));
                }
                if (!user || !partner) continue;
                mark = 0;
                if (!training) break;
                // In training the loop goes on after a match to clear the snapshot of every
                // matching move. CreateSkillList treats a learnt move with a cleared snapshot as
                // new, so SetLine has to run before it.
                if (mv < MOVES) w->snapshot[mv] = 0;
            }
            // 4.
            SetEffectAnm(k, effect, mark);
        }
        k++;
    }
}

// Effects use slots 0-2, or 3-5 while VF_BG is set, and the new-move mark uses slot 7 or 6
// likewise. VF_BG must therefore be settled before SetLine is called.
void MENU_KZ_TASK::SetEffectAnm(int line, int effect, int mark) {
    WORK* w = mpMenuKzWork;
    if (w == nullptr || line < 0 || line >= LINES || w->effect[line] == nullptr) return;
    CSprAnim* e = w->effect[line];
    end_all(e);
    const int shift = (w->view & VF_BG) ? 3 : 0;
    if (effect >= 0 && effect <= 2) play(e, effect + shift, w->layer + 5, 0, 0, LOOP);
    if (mark >= 0) play(e, (w->view & VF_BG) ? 6 : 7, w->layer + 5, 0, 0, LOOP);
}

void MENU_KZ_TASK::SetTPGauge() {
    WORK* w = mpMenuKzWork;
    if (w->tp == nullptr) return;
    const TEAM_DATA& t = w->team[w->current];
    const int value[2] = {t.tp, t.tp_max};
    for (int g = 0; g < 2; g++) {
        w->tp->EndSsa(g);
        w->tp->PlaySsa(g, w->layer + 2, 0, 0, LOOP, nullptr);
    }
    w->tp->Exec(klvwk.frame_step, 0);
    // The gauge shows a value by being set to a matching frame: 100 becomes 99 and then 3168,
    // while 50 becomes 49 after the integer division and then 1568. Exec does not advance this
    // player, so the frame set here stays.
    for (int g = 0; g < 2; g++) w->tp->UpdateFrame(g, 32 * (value[g] * 99 / 100));
    w->tp_set = 1;
}

// ---- Skill list ----------------------------------------------------------------------------

void MENU_KZ_TASK::CreateSkillList(int partner) {
    // Lists the moves the current member can perform together with the given partner, up to SKILLS
    // rows. Without a valid partner the list ends up empty.
    WORK* w = mpMenuKzWork;
    // 1.
    for (SKILL& s : w->skill) s = SKILL{0, 0, 0, "", 0, 0};
    w->skill_num = 0;
    const int u = w->team[w->current].ply_id;
    const int g = partner >= 0 && partner < MEMBERS ? w->team[partner].ply_id : 0;
    if (u > 0 && g > 0) {
        const int lu = GetPLYIDToListID(u, 0), lg = GetPLYIDToListID(g, 0);
        for (int m = 1; m < app_wk.waza_tbl2_num && w->skill_num < SKILLS; m++) {
            // 2.
            const u8* d = def_of(m);
            // Dropped here are moves with fewer than two users, moves the current member cannot
            // use, and those WAZIsCorvalen picks out.
            if (d == nullptr || users_of(d) < 2 || !WAZChkPossibleUse(u, m, true) || WAZIsCorvalen(m)) continue;
            // 3.
            bool pair = false;
            for (int k = 0; k < 10 && !pair; k++) {
                const int p = partner_at(d, k);
                if (p == 0) continue;
                // When the partner has a list ID, players are compared by list ID, and entries
                // that stand for the current member are skipped. Without one the raw player ids
                // are compared.
                if (lg >= 1) {
                    const int lp = GetPLYIDToListID(p, 0);
                    const bool self = lu >= 1 ? lp == lu : p == u;
                    pair = !self && lp == lg;
                } else {
                    pair = p == g;
                }
            }
            if (!pair) continue;
            // 4.
            SKILL& s = w->skill[w->skill_num];
            if (always_learnt(d)) {
                s.learnt = 1;
            } else if (Savedata_ChkWazaEnableFlag(m)) {
                s.learnt = 1;
                // Marks the move as new when it was not enabled in the snapshot but is enabled
                // now; this applies in result mode only.
                s.is_new = w->mode == MENU_KZ_SET::MODE_RESULT && m < MOVES && w->snapshot[m] == 0;
            } else if (!event_names_pair(m, u, g)) {
                // An unlearnt move is listed only if a bond event names this pair. Skipping it
                // here leaves skill_num as it was, so the next move reuses the same row.
                continue;
            }
            // 5.
            s.valid = 1;
            s.move = m;
            s.name = MenuKizuna_MoveName(m);
            s.users = users_of(d);
            w->skill_num++;
        }
    }
    // 6.
    w->skill_csr = 0;
    // Makes InputWazaList place the cursor again even though the row number may not have changed.
    w->list_changed = 1;
    if (w->mode == MENU_KZ_SET::MODE_RESULT && w->new_mark != nullptr) {
        // All marks are ended first, because the list may now be shorter or have its new moves on
        // other rows.
        for (int k = 0; k < SKILLS; k++) w->new_mark->EndSsa(k);
        for (int k = 0; k < w->skill_num; k++) {
            if (!w->skill[k].is_new) continue;
            const STRUC_LAYOUT* c = w->layout[0] != nullptr && u32(NEW_MARK_PART + k) < w->layout_rows[0] ? &w->layout[0][NEW_MARK_PART + k] : nullptr;
            play(w->new_mark, k, w->layer + 5, c ? s16(c->x) : 0, c ? s16(c->y) : 0, LOOP);
        }
    }
}

// Runs the skill list for one frame: removes the cursor when the list is hidden or empty, places
// it when it appears, and otherwise moves it or opens the explanation.
void MENU_KZ_TASK::InputWazaList() {
    WORK* w = mpMenuKzWork;
    if (!(w->view & VF_SKILL) || w->skill_num <= 0) {
        end(w->skill_cursor, 0);
        end(w->skill_cursor, 1);
        w->view &= ~VF_SKILL_CSR;
        return;
    }
    // 1.
    if (!(w->view & VF_SKILL_CSR)) {
        w->skill_csr = 0;
        w->list_changed = 1;
        w->view |= VF_SKILL_CSR;
        play(w->skill_cursor, 0, w->layer + 3, 0, 0, LOOP);
        // The frame that places the cursor handles no further input; list_changed is still set, so
        // the next call plays the cursor at row 0.
        return;
    }
    // 2.
    const int old = w->skill_csr;
    int c = old;
    if (repeat(PAD_UP)) {
        // Wrapping needs at least three rows and a fresh press. With four rows, holding Down stops
        // at row 3, and pressing Down again goes to row 0.
        if (c > 0) c--;
        else if (w->skill_num >= 3 && press(PAD_UP)) c = w->skill_num - 1;
    } else if (repeat(PAD_DOWN)) {
        if (c < w->skill_num - 1) c++;
        else if (w->skill_num >= 3 && press(PAD_DOWN)) c = 0;
    }
    if (c >= w->skill_num) c = -1;
    if (c < 0) c = 0;
    w->skill_csr = c;
    // 3.
    if (c != old || w->list_changed) {
        w->list_changed = 0;
        // Rows are 28 units apart, so row 2 puts the cursor at y 56.
        play(w->skill_cursor, 0, w->layer + 3, 0, 28 * c, LOOP);
        if (c != old) SNDSeSysCLICK(-1);
        return;
    }
    // 4.
    if (IsButtonPushed_Status(0) && w->skill[c].learnt) {
        // An unlearnt move stays listed but has no explanation to open.
        explain_push();
        SNDSeSysOK(-1);
    }
}

// ---- Task steps ----------------------------------------------------------------------------

void MENU_KZ_TASK::Task_Init(int phase, void*) {
    // All work is done in one EXEC step, after which the step replaces itself. Club-room members
    // still need their faces loaded, so that path goes through Task_FaceTexLoad before opening.
    if (phase != TASK_PHASE_EXEC) return;
    WORK* w = mpMenuKzWork;
    CreateTeamMemberList();
    SetLine();
    T()->Pop(false);
    T()->Push(w->from_room ? Task_FaceTexLoad : Task_Open, nullptr);
}

// Queues the faces of all members on START, starts the load once for the whole batch, and holds
// the chart back until everything has arrived. Members without a face picture keep -1.
void MENU_KZ_TASK::Task_FaceTexLoad(int phase, void*) {
    WORK* w = mpMenuKzWork;
    if (phase == TASK_PHASE_START) {
        for (TEAM_DATA& t : w->team) {
            const PLAYER_DEF* d = t.ply_id > 0 ? GetPlayerDefMaster(t.ply_id) : nullptr;
            t.face_tex = d != nullptr && s32(d->face_tex) > 0 ? NSClubroomMenu::ChildMenu_TexSyncLoadEntry(s32(d->face_tex), -1) : -1;
        }
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    }
    if (phase == TASK_PHASE_EXEC && NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
        T()->Pop(false);
        T()->Push(Task_Open, nullptr);
    }
}

void MENU_KZ_TASK::Task_Open(int phase, void*) {
    WORK* w = mpMenuKzWork;
    if (phase == TASK_PHASE_START) {
        w->view |= VF_DRAW;
        w->view &= ~VF_SKILL;
        play(w->menu, 0, w->layer, 0, 0, ONCE, w->cb_menu);
        SetTPGauge();
        if (w->tex[18] > 0) TitleBar_Start(w->tex[18], 0, 0);
        if (w->owns_help) HelpBar_Start(HELP_DETAILS);
        else HelpBar_SetTextID(HELP_DETAILS);
        CreatePartnerOrder();
        CreateSkillList(PartnerIndex());
        // A cursor that points at an empty slot goes back to the first partner.
        if (w->partner_csr < 0 || w->partner_csr >= MEMBERS || w->order[w->partner_csr] < 0) w->partner_csr = 0;
    }
    // Waits for the opening animation in slot 0 before the looping one in slot 1 takes over;
    // without a menu player it moves on at once.
    if (phase == TASK_PHASE_EXEC && (w->menu == nullptr || w->menu->SlotEnded(0))) {
        end(w->menu, 0);
        play(w->menu, 1, w->layer, 0, 0, LOOP, w->cb_menu);
        // Both cursors start beyond the visible width and are put in place by the steps that use
        // them.
        play(w->partner_cursor, 0, w->layer + 2, OFF_SCREEN, 0, LOOP);
        play(w->current_cursor, 0, w->layer + 2, OFF_SCREEN, 0, LOOP);
        T()->Pop(false);
        T()->Push(Task_CurrentChange, nullptr);
    }
}

// Chooses the current member. START resets the cursors and redraws the chart, EXEC handles the
// pad, and END removes the arrows and the flags that belong to this step.
void MENU_KZ_TASK::Task_CurrentChange(int phase, void*) {
    WORK* w = mpMenuKzWork;
    if (phase == TASK_PHASE_START) {
        end_skill_cursor();
        w->view &= ~(VF_SKILL_CSR | VF_PARTNER_CSR);
        w->remembered = w->current;
        // Set before SetLine because SetEffectAnm picks its slots by this flag.
        w->view |= VF_BG;
        w->arrow_anm = -1;
        SetTPGauge();
        SetLine();
        w->view |= VF_CURRENT_CSR;
        play(w->current_cursor, 0, w->layer + 7, 0, 0, LOOP);
    }
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) w->view &= ~VF_EXPLAINED;
    if (phase == TASK_PHASE_END) {
        end_arrows();
        w->view &= ~(VF_CURRENT_CSR | VF_BG);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    arrow_idle(0);
    if (IsButtonPushed_OK(0)) {
        SNDSeUIChangeDisp();
        T()->Pop(true);
        // The partner step takes the place of this one instead of lying on top of it; its Cancel
        // pushes a new Task_CurrentChange, whose START sets the chart up again.
        T()->Push(Task_KizunaMode, nullptr);
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        T()->Pop(false);
        // The stack is emptied so that no older step resumes when Task_Close pops; the empty stack
        // then makes MenuKizunaTask_Exec return 0.
        T()->Clear();
        T()->Push(Task_Close, nullptr);
        return;
    }
    if (IsButtonPushed_Setting(0)) {
        SNDSeUIChangeDisp();
        w->view ^= VF_SKILL;
        // Called at once so that the cursor appears or disappears in the same frame as the list.
        InputWazaList();
    } else if (repeat(PAD_LEFT) || repeat(PAD_RIGHT)) {
        const int dir = repeat(PAD_LEFT) ? -1 : 1;
        const int now = step_member(w->current, dir);
        if (now != w->current) {
            w->current = now;
            SNDSeSysCLICK(-1);
            SetTPGauge();
            // The order matters: SetLine may clear snapshot entries that CreateSkillList reads,
            // and CreatePartnerOrder must renumber the slots before PartnerIndex is asked.
            SetLine();
            arrow_move(dir, 0);
            CreatePartnerOrder();
            CreateSkillList(PartnerIndex());
        }
    } else {
        InputWazaList();
    }
    // A help bar owned by someone else is left alone while it is not displayed.
    if (w->owns_help || HelpBar_IsDisp())
        help_text((w->view & VF_SKILL) ? (skill_learnt_here() ? HELP_SKILL_LEARNT : HELP_SKILL) : HELP_DETAILS);
}

// Chooses the partner for the current member. The set-up runs on START and also on RESUME, so the
// cursor and list are rebuilt after the explanation closes.
void MENU_KZ_TASK::Task_KizunaMode(int phase, void*) {
    WORK* w = mpMenuKzWork;
    if (phase == TASK_PHASE_START) help_text(HELP_PARTNER);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        w->view &= ~(VF_ONE_PARTNER | VF_EXPLAINED);
        // The TP gauges belong to the member step and are ended here; SetTPGauge starts them again
        // on the way back.
        if (w->tp != nullptr) {
            w->tp->EndSsa(0);
            w->tp->EndSsa(1);
        }
        end_arrows();
        end_skill_cursor();
        SetLine();
        w->view |= VF_PARTNER;
        w->arrow_anm = -1;
        // If stepping returns the same slot there is no one else to choose, and the arrows are
        // then not shown.
        if (AddChrIndex(w->partner_csr, -1) == w->partner_csr) w->view |= VF_ONE_PARTNER;
        if (w->partner_csr >= 0) {
            w->view |= VF_PARTNER_CSR;
            play(w->partner_cursor, 0, w->layer + 2, w->partner_pos[0], w->partner_pos[1], LOOP);
        } else {
            w->view &= ~VF_PARTNER_CSR;
        }
        // Comes after SetLine and after the cursor is settled, since it depends on both.
        CreateSkillList(PartnerIndex());
    }
    if (phase == TASK_PHASE_END) {
        end_arrows();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (!(w->view & VF_ONE_PARTNER)) arrow_idle(1);
    if (repeat(PAD_LEFT) || repeat(PAD_RIGHT)) {
        const int dir = repeat(PAD_LEFT) ? -1 : 1;
        const int now = AddChrIndex(w->partner_csr, dir);
        if (now != w->partner_csr) {
            w->partner_csr = now;
            play(w->partner_cursor, 0, w->layer + 2, w->partner_pos[0], w->partner_pos[1], LOOP);
            CreateSkillList(PartnerIndex());
            if (!(w->view & VF_ONE_PARTNER)) arrow_move(dir, 1);
            SNDSeSysCLICK(-1);
        }
    } else if (IsButtonPushed_Cancel(0)) {
        T()->Pop(false);
        T()->Push(Task_CurrentChange, nullptr);
        end_arrows();
        SNDSeSysCANCEL(-1);
        // Cleared on Cancel only, so the flag stays up while an explanation is open over this
        // step.
        w->view &= ~VF_PARTNER;
        return;
    } else if (IsButtonPushed_Setting(0)) {
        SNDSeUIChangeDisp();
        w->view ^= VF_SKILL;
        InputWazaList();
    } else {
        InputWazaList();
    }
    help_text((w->view & VF_SKILL) ? (skill_learnt_here() ? HELP_PARTNER_LEARNT : HELP_PARTNER_SKILL) : HELP_PARTNER);
}

void MENU_KZ_TASK::Task_WazaExplainModeIn(int phase, void*) {
    WORK* w = mpMenuKzWork;
    if (phase == TASK_PHASE_START) {
        // The move and player are copied when the panel opens, so it does not depend on the cursor
        // or current member afterwards.
        w->explain_move = w->skill_csr >= 0 && w->skill_csr < SKILLS ? w->skill[w->skill_csr].move : 0;
        w->explain_ply = w->team[w->current].ply_id;
        w->view |= VF_EXPLAIN | VF_EXPLAINED;
        // The panel's position starts off screen, ahead of the opening animation.
        w->explain_pos[0] = OFF_SCREEN;
        w->explain_pos[1] = 0;
        play(w->explain, 0, w->layer, 0, 0, ONCE, w->cb_explain);
    }
    if (phase == TASK_PHASE_EXEC && (w->explain == nullptr || w->explain->SlotEnded(0))) T()->Pop(false);
}

void MENU_KZ_TASK::Task_WazaExplainModeLoop(int phase, void*) {
    // The push on START is matched by the pop on END, which brings back the help text of the mode
    // below.
    if (phase == TASK_PHASE_START) HelpBar_Push(HELP_EXPLAIN);
    if (phase == TASK_PHASE_END) HelpBar_Pop();
    if (phase == TASK_PHASE_EXEC && IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        T()->Pop(false);
    }
}

void MENU_KZ_TASK::Task_WazaExplainModeOut(int phase, void*) {
    WORK* w = mpMenuKzWork;
    if (phase == TASK_PHASE_START) {
        end(w->explain, 0);
        play(w->explain, 1, w->layer, 0, 0, ONCE, w->cb_explain);
    }
    if (phase == TASK_PHASE_EXEC && (w->explain == nullptr || w->explain->SlotEnded(1))) T()->Pop(true);
    if (phase == TASK_PHASE_END) {
        end(w->explain, 1);
        // Exec stops advancing the panel once this is cleared. VF_EXPLAINED stays set until the
        // mode beneath resumes.
        w->view &= ~VF_EXPLAIN;
    }
}

// Plays the closing animation and then empties the chart. VF_DRAW is kept until END, so the chart
// is still flagged for drawing while it closes.
void MENU_KZ_TASK::Task_Close(int phase, void*) {
    WORK* w = mpMenuKzWork;
    if (phase == TASK_PHASE_START) {
        for (int k = 0; k < SKILLS && w->new_mark != nullptr; k++) w->new_mark->EndSsa(k);
        end_skill_cursor();
        end(w->menu, 1);
        play(w->menu, 2, w->layer, 0, 0, ONCE, w->cb_menu);
        end_all(w->partner_cursor);
        end_all(w->current_cursor);
        w->view &= ~(VF_PARTNER_CSR | VF_CURRENT_CSR);
        if (w->mode == MENU_KZ_SET::MODE_STANDARD) TitleBar_Hide(false);
        if (w->owns_help) HelpBar_Hide();
    }
    if (phase == TASK_PHASE_EXEC && (w->menu == nullptr || w->menu->SlotEnded(2))) {
        // The lines and effects are stopped only after the closing animation has ended.
        for (int k = 0; k < LINES; k++) {
            end_all(w->line[k]);
            end_all(w->effect[k]);
        }
        T()->Pop(false);
    }
    if (phase == TASK_PHASE_END) w->view &= ~VF_DRAW;
}

// ---- Life cycle ----------------------------------------------------------------------------

namespace {

constexpr int kLayout = 30675, kExplainLayout = 30687, kCuts = 32525;
// The position in this list is the index into w->tex, and Task_Open takes entry 18 for the title
// bar, so entries cannot be reordered freely.
constexpr int kTexLabel[W::TEXTURES] = {30667, 30668, 30677, 30523, 30688, 30691, 30692, 30117, 30695, 30696, 30279,
                                        30525, 30528, 30693, 30100, 30680, 30679, 32522, 30697, 30682, 30666};
// Pages below this number are not freed by this menu, even when it loaded them.
constexpr int kFirstOwnedPage = 21;

// Builds a player with one slot per animation; a set, when given, takes slot 0 and pushes the
// files up by one. The line player has a set and six files, hence seven slots, and the values 1-6
// of MenuKizuna_LineAnm pick the files.
CSprAnim* new_player(int set, std::initializer_list<int> files) {
    CSprAnim* s = new (std::nothrow) CSprAnim;
    if (s == nullptr) return nullptr;
    s->SSA_alloc(int(files.size()) + (set ? 1 : 0));
    int slot = 0;
    if (set) SSALoadSet2(s, slot++, set);
    for (int l : files) SSALoadSub(s, slot++, l);
    if (set) SSASetTPage(s, set);
    return s;
}

void load_players(W::WORK* w) {
    w->cb_menu = new MKZ_CB::MENU::CSetCallback;
    w->cb_explain = new MKZ_CB::EXPLAIN::CSetCallback;
    w->menu = new_player(635, {32826, 32827});
    CSprAnim* line = new_player(654, {32845, 32846, 32847, 32848, 32849, 32850});
    for (int k = 0; k < W::LINES; k++) {
        w->cb_line[k] = new MKZ_CB::LINE::CSetCallback(k);
        // Every line needs its own player, since each shows a different level; the clones save
        // loading the same files again.
        w->line[k] = k == 0 ? line : line->Clone();
    }
    w->tp = new_player(642, {32833});
    w->arrow = new_player(638, {32829, 32830});
    w->partner_cursor = new_player(664, {32853});
    w->current_cursor = new_player(666, {32855});
    w->skill_cursor = new_player(667, {32858});
    if (w->mode == MENU_KZ_SET::MODE_RESULT) {
        CSprAnim* e = new_player(644, {32835, 32836, 32837, 32838, 32839, 32851, 32852});
        for (int k = 0; k < W::LINES; k++) w->effect[k] = k == 0 ? e : e->Clone();
        // No set is given, so the files start at slot 0 and slot k is the mark of list row k. The
        // same animation is loaded several times so that the marks can play independently.
        w->new_mark = new_player(0, {32831, 32831, 32831, 32831, 32831});
        SSASetTPage(w->new_mark, 641);
    }
    w->explain = new_player(0, {33467, 33468});
    SSATPageMapping(w->explain);
}

// Deleting null is harmless, so players that were not created in this mode can be dropped as well;
// the pointer is cleared afterwards.
template <class T> void drop(T*& p) {
    delete p;
    p = nullptr;
}

void free_players(W::WORK* w) {
    drop(w->menu);
    for (int k = 0; k < W::LINES; k++) {
        drop(w->line[k]);
        // The callback goes after the line player that was given its pointer.
        drop(w->cb_line[k]);
        drop(w->effect[k]);
    }
    drop(w->tp);
    drop(w->arrow);
    drop(w->partner_cursor);
    drop(w->current_cursor);
    drop(w->skill_cursor);
    drop(w->new_mark);
    drop(w->explain);
    drop(w->cb_menu);
    drop(w->cb_explain);
}

}  // namespace

// In the club room the pages are only requested from its loader. Elsewhere a page already held and
// in use is borrowed, and only a page loaded here is recorded as owned.
void MENU_KZ_TASK::LoadTexture() {
    WORK* w = mpMenuKzWork;
    for (int i = 0; i < TEXTURES; i++) {
        if (w->from_room) {
            w->tex[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTexLabel[i], -1);
            w->tex_own[i] = 0;  // the club room's loader owns its pages
            continue;
        }
        const int held = TEXGetTPageToFlab(kTexLabel[i]);
        if (held > 0 && TEX_isUse(held)) {
            w->tex[i] = held;
            w->tex_own[i] = 0;
        } else {
            w->tex[i] = MenuTEXLoad_Alloc(kTexLabel[i]);
            w->tex_own[i] = w->tex[i] >= kFirstOwnedPage;
        }
    }
}

// Allocates and fills the work, then loads layouts, texture cuts and sprite players. It shows
// nothing by itself: MenuKizunaTask_Start must follow.
void MENU_KZ_TASK::Init(short layer, MENU_KZ_SET::MODE mode, bool fromRoom) {
    if (mode == MENU_KZ_SET::MODE_STANDARD)
        for (PLAYER_RESULT_INFO& r : app_wk.ply_result.info) std::memset(r.kizuna_lvup, 0, sizeof r.kizuna_lvup);
    WORK* w = static_cast<WORK*>(gwork_alloc(sizeof(WORK), 4));
    // Clears the raw memory, so counters, flags and pointers start at zero; the fields for which
    // zero is a valid value, such as skill_csr and tex, are set to -1 below.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    mpMenuKzWork = w;
    // The task object is built inside work memory, which is why Term frees only its entries and
    // does not delete it.
    w->task = new (gwork_alloc(sizeof(cTASK), 4)) cTASK;
    w->task->Create(TASK_DEPTH);
    w->view = VF_OPEN;
    w->from_room = fromRoom;
    w->layer = layer;
    w->side = fromRoom ? 0 : MatchSetting_GetSideEx(0);
    if (w->side < 0 || w->side > 1) w->side = 0;
    w->mode = mode;
    w->skill_csr = -1;
    w->arrow_anm = -1;
    for (s32& t : w->tex) t = -1;
    w->layout[0] = LOLoad(kLayout, &w->layout_rows[0]);
    w->layout[1] = LOLoad(kExplainLayout, &w->layout_rows[1]);
    w->cut_num = TCLoad(kCuts, &w->cut, nullptr);
    // the players map their sets' pictures to the pages that hold them: load those first
    if (!fromRoom) {
        LoadTexture();
        loadWazaStr();
    }
    load_players(w);
    // Remembers which moves were enabled on entry; moves enabled after this point count as new in
    // SetLine and CreateSkillList.
    if (mode == MENU_KZ_SET::MODE_RESULT)
        for (int m = 0; m < MOVES; m++) w->snapshot[m] = Savedata_ChkWazaEnableFlag(m) ? 1 : 0;
}

void MENU_KZ_TASK::RegistLoad() {
    if (mpMenuKzWork != nullptr) LoadTexture();
}

// The club room's pages are requested after the players were built, so the players have to be
// mapped to them here. Outside the club room LoadTexture ran before load_players and nothing is
// needed.
void MENU_KZ_TASK::PreExec() {
    WORK* w = mpMenuKzWork;
    if (w == nullptr || !w->from_room) return;
    auto map = [](CSprAnim* s) {
        if (s != nullptr) SSATPageMapping(s);
    };
    map(w->menu);
    for (int k = 0; k < LINES; k++) {
        map(w->line[k]);
        map(w->effect[k]);
    }
    map(w->arrow);
    map(w->tp);
    map(w->partner_cursor);
    map(w->current_cursor);
    map(w->skill_cursor);
    map(w->new_mark);
    map(w->explain);
}

// Advances the players by the current frame step. Cursors, new marks and the explanation move only
// while their view flag is set, and the effects only in result mode.
void MENU_KZ_TASK::Exec() {
    WORK* w = mpMenuKzWork;
    const int step = klvwk.frame_step;
    auto adv = [step](CSprAnim* s) {
        if (s != nullptr) s->Exec(step, 0);
    };
    adv(w->menu);
    const bool result = w->mode == MENU_KZ_SET::MODE_RESULT;
    for (int k = 0; k < LINES && result; k++) adv(w->effect[k]);
    for (int k = 0; k < LINES; k++) adv(w->line[k]);
    if (result && (w->view & VF_SKILL)) adv(w->new_mark);
    adv(w->arrow);
    if (w->view & VF_PARTNER_CSR) adv(w->partner_cursor);
    if (w->view & VF_CURRENT_CSR) adv(w->current_cursor);
    if (w->view & VF_SKILL_CSR) adv(w->skill_cursor);
    if (w->view & VF_EXPLAIN) adv(w->explain);
}

void MENU_KZ_TASK::Term() {
    WORK* w = mpMenuKzWork;
    if (w != nullptr) {
        if (w->task != nullptr) MEMFree(w->task->entries);
        w->task = nullptr;
        // Borrowed pages and those of the club room are left to their owners.
        for (int i = 0; i < TEXTURES; i++)
            if (w->tex_own[i] && w->tex[i] >= kFirstOwnedPage) TEXFree(w->tex[i]);
        free_players(w);
        w->view &= ~VF_OPEN;
        // Clearing the pointer turns later module calls such as Exec, Draw and a second Term into
        // harmless ones.
        mpMenuKzWork = nullptr;
    }
    relWazaStr();
}

// ---- Module interface ----------------------------------------------------------------------

void MenuKizunaTask_Init(short layer, MENU_KZ_SET::MODE mode, bool fromRoom) { MENU_KZ_TASK::Init(layer, mode, fromRoom); }
void MenuKizunaTask_RegistLoad() { MENU_KZ_TASK::RegistLoad(); }
void MenuKizunaTask_PreExec() { MENU_KZ_TASK::PreExec(); }

// Replaces the setup list; null empties it. Init zeroes the work, so this must come after Init,
// and before Task_Init runs, because the team is built there.
void MenuKizunaTask_SetSetupData(MENU_KZ_SET::SETUP_DATA* data) {
    MENU_KZ_TASK::WORK* w = MENU_KZ_TASK::mpMenuKzWork;
    if (w == nullptr) return;
    // The zero fill also ends a shorter list, since reading stops at the first id below 1.
    std::memset(w->setup, 0, sizeof w->setup);
    for (int i = 0; data != nullptr && i < MENU_KZ_TASK::MEMBERS && data->pair[i][0] >= 1; i++) {
        w->setup[i][0] = data->pair[i][0];
        w->setup[i][1] = data->pair[i][1];
    }
}

void MenuKizunaTask_ClearSetupData() { MenuKizunaTask_SetSetupData(nullptr); }

void MenuKizunaTask_Start(int playerId, bool ownsHelpBar) {
    MENU_KZ_TASK::WORK* w = MENU_KZ_TASK::mpMenuKzWork;
    if (w == nullptr) return;
    w->start_id = playerId;
    w->owns_help = ownsHelpBar;
    // Dropping leftover steps lets the chart be started again without a new Init.
    w->task->Clear();
    w->task->Push(MENU_KZ_TASK::Task_Init, nullptr);
}

int MenuKizunaTask_Exec() {
    MENU_KZ_TASK::WORK* w = MENU_KZ_TASK::mpMenuKzWork;
    // An empty stack means the chart has closed. Task_Close empties it during Update, but VF_OPEN
    // stays set until Term, so that call still returns 1 and the next returns 0.
    if (w == nullptr || w->task == nullptr || w->task->IsEmpty()) return 0;
    w->task->Update();
    MENU_KZ_TASK::Exec();
    return (w->view & MENU_KZ_TASK::VF_OPEN) ? 1 : 0;
}

void MenuKizunaTask_Draw() {
    if (MENU_KZ_TASK::mpMenuKzWork != nullptr) MENU_KZ_TASK::Draw();
}

void MenuKizunaTask_Term() { MENU_KZ_TASK::Term(); }
