// Player growth after a match, a training mini-game or a training journey: the experience the
// side's players earned becomes bonds, TP, awakening, joining characters and new moves in the
// user's working save, and the tables the growth results screen shows.
#include <algorithm>
#include <cstring>

#include "app/player_result.h"
#include "app/savedata.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "ui/MenuWork.h"

// Result_CollectPlayerResult drives the growth as a chain of steps over the shared tables behind
// R(). The first steps give each counted player a row and work out what each pair of rows earned;
// those row numbers index the per-partner arrays. The later steps write the working save, and
// their order matters: joining reads the bonds and awakening stages just raised, and the move
// checks read the bonds, stages and join flags. Result_SortPlayerResult afterwards rebuilds the
// same tables for another list order without touching the save.
u8 g_trTPKZupf = 0;

namespace {

using RESULT::GP_AWAKE_PARAM;
using RESULT::GP_AWAKE_TP;
using RESULT::GP_BAND_BONUS;
using RESULT::GP_BOUQUET_BONUS;
using RESULT::GP_RANK2;
using RESULT::GP_RANK3;

// Ascending order matters: chk_wazget also pairs entry k with the k-th move of a bond row.
constexpr int kLevels[3] = {50, 75, 100};
constexpr int kParamBytes = 12;  // the six (value, limit) pairs after TP and its maximum

PLAYER_RESULT_TABLES& R() { return app_wk.ply_result; }

// A pair without a save record reads as level 0, so it fails the level checks.
int bond(int a, int b) {
    const SAVEDATA_KIZUNA* k = Savedata_getPlayeData_KizunaData(a, b);
    return k != nullptr ? int(k->level) : 0;
}

// A bond that rose from `before` to `after` crossed one of the levels (one count however many).
bool crossed(int before, int after) {
    if (after <= before) return false;
    // 45 to 80 passes both 50 and 75 yet returns true once; 50 to 60 passes nothing, as 50 was
    // already reached.
    for (int l : kLevels)
        if (before < l && after >= l) return true;
    return false;
}

// The id test keeps the zero padding of the id lists away from the team lookup.
bool in_team(int id, int side) { return id > 0 && GetPLYIDToPlayerEntryTeam(id, side) != nullptr; }

// The one filter for who gets a table row; building, joining and sorting share it, so they agree
// on which list entries to skip.
bool counted(int id) { return id != 0 && !ChkPlyIDToSupporter(id); }

// Turns a list position into the entry number that MatchSetting's experience is kept under. The
// two may differ; -1 means the callers read no match experience for him.
int slot_of(const PLAYER_DEF* list, int idx) {
    const int s = list[idx].entry_no;
    return s >= 0 && s < MS_PLAYERS ? s : -1;
}

// Experience needed to rise from this TP value to the next, from big-endian 16-bit entries that
// start at value 100: 103 reads entry 3 at byte 6, and anything below 100 uses entry 0. -1 past
// the table makes Step10_TP stop.
int tp_need(int value) {
    const int i = std::max(value - 100, 0);
    if (app_wk.tp_exp_tbl == nullptr || i >= app_wk.tp_exp_num) return -1;
    return s16(get_be16(app_wk.tp_exp_tbl + 2 * i));
}

// Each row holds three big-endian 32-bit thresholds, one per stage: row 2, stage 1 is at byte 12 *
// 2 + 4 = 28. Any missing data gives 0, which Step11_Awake takes as no further stage.
int awake_need(int id, int stage) {
    const PLAYER_DEF* m = GetPlayerDefMaster(id);
    if (m == nullptr || app_wk.awake_thr_tbl == nullptr) return 0;
    const int row = m->awake_row;
    if (row < 0 || row >= app_wk.awake_thr_num || stage < 0 || stage > 2) return 0;
    return s32(get_be32(app_wk.awake_thr_tbl + 12 * row + 4 * stage));
}

// The next new-move record, cleared; null when the list is full (the move is still learned).
WAZA_GET_INFO* waza_append(int move) {
    if (R().waza_get_num >= WAZA_GET_MAX) {
        OSReport("*** Result new-move list over : move %d ***\n", move);
        return nullptr;
    }
    // chk_wazget resets only the count, so this slot may still hold an earlier result's record.
    WAZA_GET_INFO* w = &R().waza_get[R().waza_get_num++];
    *w = WAZA_GET_INFO{};
    w->waza_id = s16(move);
    return w;
}

void new_waza_same(int id, int table) {
    for (int i = 0; i < R().info_num; i++)
        if (ChkPlyIDIsSame(id, R().info[i].ply_id, table)) R().info[i].new_waza++;
}

// Credits a learned move to its users: the table entries and the saved team's members of the same
// character.
void credit_users(int move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return;
    // Move records are 140 bytes each, so move 2 starts at byte 280. The user ids are big-endian
    // words from byte 26, and the first zero ends them.
    const u8* def = app_wk.waza_tbl2 + 140 * move;
    for (int k = 0; k < 10; k++) {
        const int user = s16(get_be16(def + 26 + 2 * k));
        if (user == 0) break;
        new_waza_same(user, 0);
        // Team members are noted by id rather than by row, so that Result_SortPlayerResult can
        // credit them once the table follows its new list.
        for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member) {
            const int id = int(m.player.get());
            if (id <= 0 || !ChkPlyIDIsSame(user, id, 0)) continue;
            // A member may use several of the new moves, but his id goes into the list once.
            bool listed = false;
            for (int n = 0; n < R().learner_num; n++) listed |= R().learner[n] == id;
            if (!listed && R().learner_num < LEARNER_MAX) R().learner[R().learner_num++] = id;
        }
    }
}

// Event 0 changes the flag without announcing it. A full event list loses only the announcement;
// the flag is set first either way.
void join(int id, u32 bit, int event) {
    if (SAVEDATA_PLAYER* p = Savedata_getPlayerData(id)) p->flag = p->flag | bit;
    if (event != 0 && R().join_event_num < JOIN_EVENT_MAX) R().join_event[R().join_event_num++] = event;
}

// ---- the steps of Result_CollectPlayerResult ----

void Step1_Clear() {
    // The new-move count is not reset here: chk_wazget does it, as it can also be called on its
    // own.
    std::memset(&R().info, 0, sizeof R().info);
    R().info_num = 0;
    R().learner_num = 0;
    std::memset(R().learner, 0, sizeof R().learner);
    // the announcement lists are this result's alone
    R().awake_num = 0;
    R().join_event_num = 0;
    // Must be taken before Step7_Raise changes the bonds. Result_SortPlayerResult reads it for the
    // starting level of pairs the table did not hold.
    if (RESULT::mpResult_Work != nullptr)
        std::memcpy(RESULT::mpResult_Work->bond_snapshot, g_Savedata_Usr.kizuna, sizeof g_Savedata_Usr.kizuna);
}

// Rows are packed: with list[1] empty, the player at list[2] gets row 1. list_idx keeps the way
// back to the list, which the later steps need to find his entry number.
void Step2_Table(const PLAYER_DEF* list) {
    for (int i = 0; i < SIDE_MEMBERS; i++) {
        const int id = list[i].ply_id;
        if (!counted(id)) continue;
        PLAYER_RESULT_INFO& e = R().info[R().info_num++];
        e.ply_id = id;
        e.list_idx = i;
        // 0 is a valid row number, so unused places are marked with -1.
        for (int k = 0; k < 16; k++) e.same_member[k] = e.other_member[k] = -1;
    }
}

// Gathers the forms of one character under the first row that has one, the leader. With rows 0 and
// 3 alike, row 0 gets same_num 2 and members {0, 3}, and row 3 gets -1; a row without another form
// keeps 0. otherNum counts a row's entries in other_member.
void Step3_Groups(int* otherNum) {
    const int n = R().info_num;
    for (int i = 0; i < n; i++) {
        PLAYER_RESULT_INFO& e = R().info[i];
        // Already marked as a later form by its leader, so it must not start a group of its own.
        if (e.same_num != 0) continue;
        for (int j = 0; j < n; j++) {
            if (j == i) continue;
            if (ChkPlyIDIsSame(e.ply_id, R().info[j].ply_id, 2)) {
                // The leader lists himself first, so loops over the group include his own row.
                if (e.same_num == 0) e.same_member[e.same_num++] = i;
                e.same_member[e.same_num++] = j;
                R().info[j].same_num = -1;
            } else {
                e.other_member[otherNum[i]++] = j;
            }
        }
    }
}

void Step4_Gains(int side, const PLAYER_DEF* list) {
    const int n = R().info_num;
    const bool band = Savedata_IsOwnedMisanga();
    const int bonus = match_setting.result_exp_bonus[0];
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++) {
            if (a == b) continue;
            PLAYER_RESULT_INFO& e = R().info[a];
            // Gains are stored by row but earned by entry number, so both rows go through the
            // list.
            const int sa = slot_of(list, e.list_idx), sb = slot_of(list, R().info[b].list_idx);
            int g = sa >= 0 && sb >= 0 ? MatchSetting_GetKizunaExp(side, sa, sb) : 0;
            // Whole-number percentage: at 150 a gain of 3 becomes 450 / 100 = 4. It is applied
            // before the flat bonus, which stays unscaled.
            if (g >= 1 && band) g = g * GameParam(GP_BAND_BONUS) / 100;
            // In mode 5 the flat bonus also goes to pairs that earned nothing; elsewhere a pair
            // must have earned at least 1. With a bonus of 2 and no gain, mode 5 gives 2 and the
            // other modes 0.
            e.kizuna_gain[b] = match_setting.game_mode == 5 ? bonus + g : g >= 1 ? bonus + g : 0;
            e.kizuna_before[b] = bond(e.ply_id, R().info[b].ply_id);
        }
}

// Gives the forms of one character the same gain with each outside partner, namely the best of
// them: gains of 3 and 5 both become 5.
void Step5_Equalise(const int* otherNum) {
    for (int l = 0; l < R().info_num; l++) {
        const PLAYER_RESULT_INFO& lead = R().info[l];
        if (lead.same_num < 1) continue;
        for (int k = 0; k < otherNum[l]; k++) {
            const int o = lead.other_member[k];
            int m = 0;
            for (int s = 0; s < lead.same_num; s++) m = std::max(m, R().info[lead.same_member[s]].kizuna_gain[o]);
            for (int s = 0; s < lead.same_num; s++) {
                // Both directions are written because Step7_Raise reads only the half where the
                // first row is the lower one, and either row may be that.
                R().info[lead.same_member[s]].kizuna_gain[o] = m;
                R().info[o].kizuna_gain[lead.same_member[s]] = m;
            }
        }
    }
}

// Visits each pair once, raises its saved bond and marks it in raised, so that Step8_LaterForms
// does not count its level-up again.
void Step7_Raise(bool raised[16][16]) {
    const int n = R().info_num;
    for (int a = 0; a < n; a++)
        for (int b = a + 1; b < n; b++) {
            PLAYER_RESULT_INFO& ea = R().info[a];
            PLAYER_RESULT_INFO& eb = R().info[b];
            const int gain = ea.kizuna_gain[b];
            if (gain < 1) continue;
            // A later form's pair with a different character is not raised here; it follows from
            // the leader's pair and is checked in Step8_LaterForms. Two forms of the same
            // character are still raised directly.
            const bool later = ea.same_num == -1 || eb.same_num == -1;
            if (!later || ChkPlyIDIsSame(ea.ply_id, eb.ply_id, 2)) {
                // Has to be read before Savedata_AddKizuna, or no crossing would ever show.
                const int before = bond(ea.ply_id, eb.ply_id);
                u32 rewards[SAVEDATA_PLAYERS / 32 + 1] = {};
                Savedata_AddKizuna(ea.ply_id, eb.ply_id, gain, nullptr, rewards);
                raised[a][b] = raised[b][a] = true;
                if (crossed(before, bond(ea.ply_id, eb.ply_id))) {
                    ea.kizuna_lvup[b]++;
                    eb.kizuna_lvup[a]++;
                    g_trTPKZupf |= 0x01;
                }
                for (int i = 0; i < n; i++) {
                    const int id = R().info[i].ply_id;
                    // One bit per player id, 32 to a word: id 70 is bit 6 of word 2. The range
                    // test keeps the id inside the array.
                    if (id >= 0 && id < int(SAVEDATA_PLAYERS) && (rewards[id / 32] >> (id % 32) & 1)) R().info[i].kizuna_reward++;
                }
            }
            // The sums for the rank also take pairs whose bond was not raised here, so a later
            // form gets a rank too.
            ea.gain_sum += gain;
            eb.gain_sum += gain;
            ea.partners++;
            eb.partners++;
        }
}

// The later forms' bonds, raised through their leader's pairs. A pair raised by its own call was
// counted there, and a pair of two later forms is looked at once.
void Step8_LaterForms(const int kept[16][16], const bool raised[16][16]) {
    const int n = R().info_num;
    for (int e = 0; e < n; e++) {
        if (R().info[e].same_num != -1) continue;
        for (int o = 0; o < n; o++) {
            if (o == e || raised[e][o] || (R().info[o].same_num == -1 && o < e)) continue;
            // kept dates from before Step7_Raise, so this compares the levels across all of that
            // step's raises.
            if (!crossed(kept[e][o], bond(R().info[e].ply_id, R().info[o].ply_id))) continue;
            R().info[e].kizuna_lvup[o]++;
            R().info[o].kizuna_lvup[e]++;
            g_trTPKZupf |= 0x01;
        }
    }
}

void Step9_Rank() {
    const int r2 = GameParam(GP_RANK2), r3 = GameParam(GP_RANK3);
    for (int i = 0; i < R().info_num; i++) {
        PLAYER_RESULT_INFO& e = R().info[i];
        if (e.partners < 1) continue;
        // Every partner counted added at least 1, so a row with partners averages at least 1 and
        // gets at least rank 1; one without keeps rank 0. The division drops the fraction: 10 over
        // 4 partners is 2.
        const int avg = e.gain_sum / e.partners;
        e.kizuna_rank = avg >= r3 ? 3 : avg >= r2 ? 2 : avg > 0 ? 1 : 0;
    }
}

// Spends stored plus new experience on one TP point after another and saves the rest. If each
// point costs 10, 4 stored and 20 gained make 24: two points, 4 left.
void Step10_TP(int side, const PLAYER_DEF* list) {
    for (int i = 0; i < R().info_num; i++) {
        PLAYER_RESULT_INFO& e = R().info[i];
        const int s = slot_of(list, e.list_idx);
        const int g = s >= 0 ? MatchSetting_GetTPExp(side, s) : 0;
        SAVEDATA_PLAYER* p = Savedata_getPlayerData(e.ply_id);
        if (g < 1 || p == nullptr) continue;
        int exp = p->tp_exp + g;
        int value = p->param[0];
        for (;;) {
            // Tested before each point, so experience left over on reaching the maximum is
            // dropped, not stored.
            if (value >= p->param[1]) {
                value = p->param[1];
                exp = 0;
                break;
            }
            const int need = tp_need(value);
            // Past the end of the cost table the value stays and the experience is kept.
            if (need < 0 || exp < need) break;
            exp -= need;
            value++;
            e.tp_lvup++;
            g_trTPKZupf |= 0x02;
        }
        p->tp_exp = exp;
        p->param[0] = u8(value);
    }
}

// Adds awakening experience and moves a player up by at most one stage per call, however much he
// earned. It must precede Step12_Join, which asks for the stage reached.
void Step11_Awake(int side, const PLAYER_DEF* list) {
    const bool bouquet = Savedata_IsBouquet();
    for (int i = 0; i < R().info_num; i++) {
        PLAYER_RESULT_INFO& e = R().info[i];
        SAVEDATA_PLAYER* p = Savedata_getPlayerData(e.ply_id);
        if (p == nullptr) continue;
        const int s = slot_of(list, e.list_idx);
        int g = s >= 0 ? MatchSetting_GetAwakeExp(side, s) : 0;
        if (bouquet) g = g * GameParam(GP_BOUQUET_BONUS) / 100;
        // Added after the percentage, so it is not scaled, and also given to a player without a
        // valid entry number.
        g += match_setting.result_exp_bonus[1];
        int stage = p->awake_lv;
        if (g <= 0 || stage >= 3) continue;
        stage = std::max(stage, 0);
        // Reaching a stage does not use up experience: thresholds are compared with the running
        // total. With thresholds 100 and 300, a total of 120 gives stage 1, and stage 2 needs 180
        // more.
        const int total = std::min(int(p->awake_exp) + g, 9999);
        const int need = awake_need(e.ply_id, stage);
        if (need >= 1 && total >= need) {
            stage++;
            bool announce = true;
            s16 moves[3] = {};
            // The first stage raises TP, its maximum and the other parameter bytes; the later two
            // stages enable moves instead.
            if (stage == 1) {
                const int tp = GameParam(GP_AWAKE_TP), up = GameParam(GP_AWAKE_PARAM);
                p->param[0] = u8(p->param[0] + tp);
                p->param[1] = u8(p->param[1] + tp);
                for (int k = 0; k < kParamBytes; k++) p->param[2 + k] = u8(p->param[2 + k] + up);
            } else {
                // waza_ex holds the stage 2 moves in entries 1 to 3 and the stage 3 moves in 4 to
                // 6. An empty first entry means none for that stage: stage 2 is still announced,
                // stage 3 is then saved silently.
                const int first = stage == 2 ? 1 : 4;
                if (p->waza_ex[first] != 0) {
                    for (int k = 0; k < 3; k++) {
                        moves[k] = p->waza_ex[first + k];
                        if (moves[k] != 0) Savedata_SetWazaEnableFlag(moves[k], true);
                    }
                } else if (stage == 3) {
                    announce = false;
                }
            }
            if (announce) {
                g_trTPKZupf |= 0x04;
                // A full list loses only the announcement; the stage, the flag and the row's marks
                // are still set.
                if (R().awake_num < AWAKE_RESULT_MAX) {
                    AWAKE_RESULT_INFO& a = R().awake[R().awake_num++];
                    a.ply_id = s16(e.ply_id);
                    a.stage = s16(stage);
                    for (int k = 0; k < 3; k++) a.waza_id[k] = moves[k];
                }
                // Counts once, even when the stage enabled three moves.
                if (moves[0] != 0) e.new_waza++;
                e.awakened = 1;
                p->flag = p->flag | 0x08u;
            }
        }
        // Saved even when no stage was reached, so the experience builds up over results.
        p->awake_lv = stage;
        p->awake_exp = total;
    }
}

int stage_of(int id) {
    const SAVEDATA_PLAYER* p = Savedata_getPlayerData(id);
    return p != nullptr ? int(p->awake_lv) : 0;
}

u32 flags_of(int id) {
    const SAVEDATA_PLAYER* p = Savedata_getPlayerData(id);
    return p != nullptr ? u32(p->flag) : 0;
}

// Checks each listed player's own joining condition. Bonds and stages were raised by the earlier
// steps, so a level or stage reached in this very result already counts.
void Step12_Join(int side, const PLAYER_DEF* list) {
    const bool room = MenuWork_IsFromRoomTokkun() || MenuWork_IsFromRoomSyugyo();
    // Coming from either room, the match settings' outcome and opponent are ignored, so conditions
    // that need a win fail.
    const bool won = !room && match_setting.win_lose > 0;
    const int opp = room ? 0 : match_setting.team[1].team_id;
    // Beating team 23 now counts at once, even if save flag 23 is not set.
    const bool story = Savedata_ChkFlag(23) || (won && opp == 23);
    for (int i = 0; i < SIDE_MEMBERS; i++) {
        const int id = list[i].ply_id;
        if (!counted(id)) continue;
        const u32 f = flags_of(id);
        // 0x10 marks a finished join for the others; these three ids go on because their cases can
        // still set 0x10 or 0x20.
        if ((f & 0x10u) && id != 301 && id != 350 && id != 192) continue;
        const bool st3 = stage_of(id) >= 3;
        switch (id) {
        case 303:
            if (in_team(193, side) && bond(303, 193) >= 50) join(303, 0x10, 3);
            break;
        case 194: if (won && opp == 20) join(194, 0x10, 4); break;
        case 208: if (won && opp == 20) join(208, 0x10, 5); break;
        case 209: if (won && opp == 23) join(209, 0x10, 6); break;
        case 253: if (won && opp == 23) join(253, 0x10, 7); break;
        case 193: if (story && st3) join(193, 0x10, 8); break;
        case 219: if (story && st3) join(219, 0x10, 9); break;
        case 304: if (st3) join(304, 0x10, 10); break;
        case 302: if (story && st3) join(302, 0x10, 11); break;
        case 309:
            if (!(f & 0x10u) && in_team(263, side) && bond(309, 263) >= 50) {
                // The same condition flags two ids, but event 0 keeps the first silent so that
                // only one event is announced.
                join(192, 0x10, 0);
                join(309, 0x10, 12);
            }
            break;
        case 192:
            if (story && !(f & 0x20u) && st3) {
                // Again two ids move on together, with a single announcement.
                join(309, 0x20, 0);
                join(192, 0x20, 13);
            }
            break;
        case 301: if (story && !(f & 0x20u) && st3) join(301, 0x20, 15); break;
        case 350: if (!(f & 0x20u) && st3) join(350, 0x20, 16); break;
        default: break;
        }
    }
}

// ---- the fixed move gain list of chk_wazget_ex ----
struct WAZA_GAIN {
    s16 waza;
    // Rows of one group are learned together and must stand next to each other, the row with the
    // condition first.
    s8 group;
    // The level each pair of the listed players needs; 0 marks a row without a condition of its
    // own.
    s8 bond;
    // Awakening stage needed by the player at the same place in ply, whose list ends at the first
    // 0.
    s8 stage[3];
    s32 ply[3];
};
// The row with move 0 ends the table and must stay last. Move 407 has no bond level here because
// chk_wazget_ex tests it separately.
const WAZA_GAIN kWazaGain[] = {
    {292, 1, 100, {2, 2, 2}, {192, 194, 193}},
    {293, 2, 100, {2, 3, 0}, {259, 263, 0}},
    {379, 3, 50, {2, 3, 0}, {309, 301, 0}},
    {380, 3, 0, {}, {}},
    {384, 4, 100, {3, 3, 3}, {319, 320, 321}},
    {385, 4, 0, {}, {}},
    {386, 4, 0, {}, {}},
    {411, 5, 75, {3, 3, 0}, {193, 194, 0}},
    {412, 5, 0, {}, {}},
    {444, 6, 100, {2, 3, 3}, {309, 193, 253}},
    {447, 6, 0, {}, {}}, {450, 6, 0, {}, {}}, {453, 6, 0, {}, {}}, {457, 6, 0, {}, {}},
    {446, 6, 0, {}, {}}, {452, 6, 0, {}, {}}, {454, 6, 0, {}, {}}, {455, 6, 0, {}, {}},
    {456, 6, 0, {}, {}}, {458, 6, 0, {}, {}}, {459, 6, 0, {}, {}}, {460, 6, 0, {}, {}},
    {399, 7, 100, {3, 3, 0}, {259, 193, 0}},
    {400, 7, 0, {}, {}}, {401, 7, 0, {}, {}}, {402, 7, 0, {}, {}}, {403, 7, 0, {}, {}},
    {407, 0, 0, {}, {}},
    {0, 0, 0, {}, {}},
};

bool all_in_team(const int* ids, int n, int side) {
    for (int i = 0; i < n; i++)
        if (!in_team(ids[i], side)) return false;
    return true;
}

bool bonds_reach(const int* ids, int n, int level) {
    // The weakest pair decides: three players have three pairs, and 100, 100 and 74 fail level 75.
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (bond(ids[i], ids[j]) < level) return false;
    return true;
}

// Words 1 to 3 of a row are moves that must carry the get flag, which chk_wazget sets from bond
// levels; 0 asks for nothing. The enable flag is separate and marks a move as learned.
bool learn_ready(const u8* row) {
    for (int k = 1; k < 4; k++) {
        const int need = s16(get_be16(row + 2 * k));
        if (need != 0 && !Savedata_ChkWazaGetFlag(need)) return false;
    }
    return true;
}

// Learns the moves whose requirements are now met and records them under the given ids. It runs
// after each bond row so that a new move is listed with the players whose row completed it.
void learn_rows(const int* ids) {
    for (int r = 0; r < app_wk.waza_learn_num && app_wk.waza_learn_tbl != nullptr; r++) {
        const u8* row = app_wk.waza_learn_tbl + 8 * r;
        const int move = s16(get_be16(row));
        // Skipping enabled moves lets the whole table be scanned again for each bond row without
        // listing a move twice.
        if (move <= 0 || Savedata_ChkWazaEnableFlag(move) || !learn_ready(row)) continue;
        if (WAZA_GET_INFO* w = waza_append(move))
            for (int k = 0; k < 3; k++) w->ply_id[k] = s16(ids[k]);
        Savedata_SetWazaEnableFlag(move, true);
        credit_users(move);
    }
}

}  // namespace

// Appends to the records already there, so the returned count includes those of chk_wazget. The
// list must be the one the table rows were built from, as list_idx points into it.
int chk_wazget_ex(int side, const PLAYER_DEF* list) {
    for (int r = 0; kWazaGain[r].waza > 0; r++) {
        const WAZA_GAIN& g = kWazaGain[r];
        if (Savedata_ChkWazaEnableFlag(g.waza)) continue;
        if (g.waza == 407) {
            bool lead = false;
            for (int i = 0; i < R().info_num; i++) lead |= list[R().info[i].list_idx].ply_id == 192;
            // Pairs of player id and the join flag he must have; each must also be in the team.
            // Flags set by Step12_Join in the same result count.
            static const s32 kNeed[11][2] = {{192, 0x20}, {194, 0x10}, {208, 0x10}, {209, 0x10}, {253, 0x10}, {193, 0x10},
                                             {219, 0x10}, {304, 0x10}, {302, 0x10}, {301, 0x20}, {350, 0x20}};
            bool ok = lead;
            for (const auto& n : kNeed) ok = ok && in_team(n[0], side) && (flags_of(n[0]) & u32(n[1]));
            if (!ok) continue;
            Savedata_SetWazaEnableFlag(407, true);
            if (WAZA_GET_INFO* w = waza_append(407)) w->ply_id[0] = 192;
            // Both ids get the 0x40 flag without an announcement, and their rows are marked
            // directly instead of through credit_users.
            join(192, 0x40, 0);
            join(309, 0x40, 0);
            for (int i = 0; i < R().info_num; i++)
                if (R().info[i].ply_id == 192 || R().info[i].ply_id == 309) R().info[i].new_waza++;
            continue;
        }
        // Rows without a condition are learned through the first row of their group, in the loop
        // below.
        if (g.bond == 0) continue;
        int ids[3] = {}, n = 0;
        while (n < 3 && g.ply[n] != 0) {
            ids[n] = g.ply[n];
            n++;
        }
        bool ok = all_in_team(ids, n, side) && bonds_reach(ids, n, g.bond);
        for (int i = 0; i < n && ok; i++) ok = stage_of(ids[i]) >= g.stage[i];
        if (!ok) continue;
        if (WAZA_GET_INFO* w = waza_append(g.waza))
            for (int k = 0; k < 3; k++) w->ply_id[k] = s16(ids[k]);
        // Starts at the row itself and takes the rest of its group. Only the first row's record
        // carries player ids; the others are listed as negative numbers, so learning 379 also adds
        // -380.
        for (int c = r; kWazaGain[c].waza > 0 && kWazaGain[c].group == g.group; c++) {
            Savedata_SetWazaEnableFlag(kWazaGain[c].waza, true);
            credit_users(kWazaGain[c].waza);
            if (kWazaGain[c].bond == 0) waza_append(-kWazaGain[c].waza);
        }
    }
    return R().waza_get_num;
}

// The order counts: the bond rows set the get flags and learn moves, move 406 depends on learned
// moves, and the fixed list comes last.
int chk_wazget(int side, const PLAYER_DEF* list) {
    // 1.
    R().waza_get_num = 0;
    // 2-3.
    for (int r = 0; r < app_wk.kizuna_waza_num && app_wk.kizuna_waza_tbl != nullptr; r++) {
        // A row is 12 bytes: three player ids, then one move for each bond level.
        const u8* row = app_wk.kizuna_waza_tbl + 12 * r;
        int ids[3] = {}, n = 0;
        for (int k = 0; k < 3; k++) ids[k] = s16(get_be16(row + 2 * k));
        while (n < 3 && ids[n] != 0) n++;
        // A row with fewer than two players has no bond to test but still goes on to learn_rows; a
        // row whose players are not all in the team skips both.
        if (n >= 2) {
            if (!all_in_team(ids, n, side)) continue;
            for (int k = 0; k < 3; k++) {
                const int move = s16(get_be16(row + 6 + 2 * k));
                // With the weakest bond at 80 the moves for 50 and 75 get their flag and the one
                // for 100 does not.
                if (move > 0 && bonds_reach(ids, n, kLevels[k])) Savedata_SetWazaGetFlag(move, true);
            }
        }
        learn_rows(ids);
    }
    // 4.
    if (!Savedata_ChkWazaEnableFlag(406) && in_team(309, side) && stage_of(309) >= 2 && Savedata_ChkWazaEnableFlag(214) &&
        Savedata_ChkWazaEnableFlag(405) && Savedata_ChkWazaEnableFlag(140)) {
        // Tested after the loop, so required moves learned a moment ago already count.
        if (WAZA_GET_INFO* w = waza_append(406)) w->ply_id[0] = 309;
        Savedata_SetWazaEnableFlag(406, true);
        new_waza_same(309, 0);
    }
    // 5.
    return chk_wazget_ex(side, list);
}

int Result_CollectPlayerResult(int side, const PLAYER_DEF* list) {
    // Without a list the tables keep the previous result.
    if (list == nullptr) return 0;
    int otherNum[16] = {};
    int kept[16][16] = {};
    bool raised[16][16] = {};
    Step1_Clear();
    Step2_Table(list);
    Step3_Groups(otherNum);
    Step4_Gains(side, list);
    Step5_Equalise(otherNum);
    // 6.
    for (int a = 0; a < R().info_num; a++)
        for (int b = 0; b < R().info_num; b++)
            if (a != b) kept[a][b] = bond(R().info[a].ply_id, R().info[b].ply_id);
    // From here on the save changes, so the old bonds had to be copied into kept just above.
    Step7_Raise(raised);
    Step8_LaterForms(kept, raised);
    Step9_Rank();
    Step10_TP(side, list);
    Step11_Awake(side, list);
    Step12_Join(side, list);
    return chk_wazget(side, list);
}

void Result_SortPlayerResult(const PLAYER_DEF* list) {
    if (list == nullptr) return;
    // A full copy, because rows are overwritten while others are still being read from their old
    // places.
    const PLAYER_RESULT_TABLES old = R();
    std::memset(&R().info, 0, sizeof R().info);
    int from[16];
    int n = 0;
    for (int i = 0; i < SIDE_MEMBERS; i++) {
        const int id = list[i].ply_id;
        if (!counted(id)) continue;
        from[n] = -1;
        // Unused rows hold id 0 and a counted id is never 0, so scanning past the filled rows
        // finds no false match.
        for (int o = 0; o < PLAYER_RESULT_MAX; o++)
            if (old.info[o].ply_id == id) {
                from[n] = o;
                break;
            }
        PLAYER_RESULT_INFO& e = R().info[n];
        if (from[n] >= 0) e = old.info[from[n]];
        else e.ply_id = id;
        e.list_idx = i;
        n++;
    }
    R().info_num = n;
    // per-partner fields follow the new order
    for (int a = 0; a < n; a++) {
        if (from[a] < 0) continue;
        const PLAYER_RESULT_INFO& src = old.info[from[a]];
        PLAYER_RESULT_INFO& e = R().info[a];
        for (int b = 0; b < 16; b++) {
            // Both the row and its partner index move. If old rows A, B, C become C, A, from is
            // {2, 0}, and C's gain with A comes from old row 2, entry 0. Partners new to the table
            // read 0.
            const int ob = b < n ? from[b] : -1;
            e.kizuna_gain[b] = ob >= 0 ? src.kizuna_gain[ob] : 0;
            e.kizuna_before[b] = ob >= 0 ? src.kizuna_before[ob] : 0;
            e.kizuna_lvup[b] = ob >= 0 ? src.kizuna_lvup[ob] : 0;
        }
    }
    // a form without partners shows what its other form earned
    for (int a = 0; a < n; a++) {
        PLAYER_RESULT_INFO& ea = R().info[a];
        if (ea.partners < 1) continue;
        for (int b = 0; b < n; b++) {
            PLAYER_RESULT_INFO& eb = R().info[b];
            if (b == a || eb.partners != 0 || !ChkPlyIDIsSame(ea.ply_id, eb.ply_id, 2)) continue;
            bool copied = false;
            for (int c = 0; c < n; c++) {
                // Only partners of another character are copied; the two forms' bond with each
                // other is not.
                if (c == a || c == b || ChkPlyIDIsSame(ea.ply_id, R().info[c].ply_id, 2)) continue;
                if (ea.kizuna_gain[c] != 0) {
                    eb.kizuna_gain[c] = ea.kizuna_gain[c];
                    // The partner's side is filled as well, so the pair reads the same from either
                    // row.
                    R().info[c].kizuna_gain[b] = R().info[c].kizuna_gain[a];
                    copied = true;
                }
            }
            if (copied) eb.kizuna_rank = ea.kizuna_rank;
        }
    }
    const SAVEDATA_KIZUNA* snap = RESULT::mpResult_Work != nullptr ? RESULT::mpResult_Work->bond_snapshot : nullptr;
    for (int a = 0; a < n && snap != nullptr; a++)
        for (int b = 0; b < n; b++) {
            const int ia = R().info[a].ply_id, ib = R().info[b].ply_id;
            // Fills only starting levels that are still 0, and skips ids beyond the saved players,
            // which have no place in the snapshot.
            if (b == a || R().info[a].kizuna_before[b] != 0 || ia >= int(SAVEDATA_PLAYERS) || ib >= int(SAVEDATA_PLAYERS)) continue;
            R().info[a].kizuna_before[b] = snap[Savedata_getPlayeData_KizunaIndex(ia, ib)].level;
        }
    // Credits the noted team members, who may have had no row when the moves were learned.
    for (int a = 0; a < n; a++)
        for (int l = 0; l < R().learner_num; l++)
            if (R().learner[l] == R().info[a].ply_id) R().info[a].new_waza++;
}

// The index holds only until the next collect or sort, as both renumber the rows.
int Result_GetPlyListID(int playerId) {
    for (int i = 0; i < R().info_num; i++)
        if (R().info[i].ply_id == playerId) return i;
    return -1;
}
