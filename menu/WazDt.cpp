// Move-change rules over container 40083: five tables of big-endian words (definition pool and
// index, rules, player-set pool and index). Every read is bounded by the tables' counts, so broken
// data leaves a move as it is rather than reading past the block.
#include "menu/WazDt.h"

#include "app/file.h"
#include "app/work.h"
#include "match/PlayerDef.h"
#include "ui/UtilityKit.h"

namespace {

constexpr int CONTAINER = 40083;
constexpr int RULE_WORDS = 5;

// A player set: negate flag, exact flag, then player ids ended by one of 0 or below.
struct PlyrSet {
    const be<s32>* w = nullptr;
    // Counts the words from the set's start to the end of the pool, not the set's own length. The
    // set ends at its first id of 0 or below, and len only stops the search when that end is
    // missing.
    int len = 0;
    bool ok() const { return w != nullptr && len >= 2; }
    bool negate() const { return w[0].get() != 0; }
    bool exact() const { return w[1].get() != 0; }
    // Player id k of the set, 0 past its end.
    int id(int k) const {
        if (2 + k >= len) return 0;
        const int v = w[2 + k].get();
        return v > 0 ? v : 0;
    }
    bool empty() const { return id(0) <= 0; }
};

const APP_WORK& wk() { return app_wk; }

// Word k of a definition: its base move, its dictionary flag, then rule numbers; 0 past the pool.
int def_word(const WAZ_CHANGE_DEF& d, int k) { return k < d.len ? d.w[k].get() : 0; }
int def_rule(const WAZ_CHANGE_DEF& d, int k) { return def_word(d, 2 + k); }

WAZ_CHANGE_DEF def_at(int n) {
    // Entry 0 is never a definition; numbers start at 1. The words left in the pool go with the
    // pointer, so def_word can stop in time: offset 90 in a pool of 100 gives a length of 10.
    if (wk().wazchg_def_idx == nullptr || wk().wazchg_def_pool == nullptr || n < 1 || n >= wk().wazchg_def_num) return {};
    const int off = wk().wazchg_def_idx[n].get();
    if (off < 0 || off >= wk().wazchg_def_pool_num) return {};
    return {wk().wazchg_def_pool + off, wk().wazchg_def_pool_num - off};
}

PlyrSet set_at(int n) {
    if (wk().wazchg_plyr_idx == nullptr || wk().wazchg_plyr_pool == nullptr || n < 1 || n >= wk().wazchg_plyr_num) return {};
    const int off = wk().wazchg_plyr_idx[n].get();
    if (off < 0 || off >= wk().wazchg_plyr_pool_num) return {};
    return {wk().wazchg_plyr_pool + off, wk().wazchg_plyr_pool_num - off};
}

// Rule r's word k, or nullptr-like 0 with ok false outside the table.
const be<s32>* rule_at(int r) {
    if (wk().wazchg_rule == nullptr || r < 1 || r >= wk().wazchg_rule_num) return nullptr;
    // Each rule takes five words, the resulting move and then four conditions, so rule 3 starts at
    // word 15.
    return wk().wazchg_rule + RULE_WORDS * r;
}

int owner_of(int move, int k) { return NS_WAZDT::DefWord16(move, WAZDT_OWNER_AT + 2 * k); }
int partner_of(int move, int k) { return NS_WAZDT::DefWord16(move, WAZDT_PARTNER_AT + 2 * k); }

bool same(int a, int b, bool sameCharacter) { return sameCharacter ? ChkPlyIDIsSame(a, b, 1) != 0 : a == b; }

bool is_owner(int player, int move) {
    if (player <= 0) return false;
    for (int k = 0; k < WAZDT_LIST_LEN; k++) {
        const int o = owner_of(move, k);
        if (o > 0 && ChkPlyIDIsSame(player, o, 1)) return true;
    }
    return false;
}

bool in_set(const PlyrSet& s, int player) {
    if (player <= 0) return false;
    for (int k = 0; s.id(k) > 0; k++)
        if (same(s.id(k), player, !s.exact())) return true;
    return false;
}

// Condition c on role r (0 the player, 1 and 2 the partners, 3 the pair) of a rule whose result is M.
bool condition(int c, int r, int M, const int players[3]) {
    // The number chooses the test: 0 or anything below -1 always holds, -1 asks whether the player
    // or partner belongs to the resulting move, and a positive number names a player set.
    if (c == 0 || c < -1) return true;
    if (c == -1) {
        if (r == 0) return is_owner(players[0], M);
        // The pair has no such test of its own, so a rule with -1 as its fourth condition never
        // holds.
        if (r == 3) return false;
        return NS_WAZDT::IsPtPlayerInclude(players[r], M, true);
    }
    const PlyrSet s = set_at(c);
    // Leaves before the negate flag is looked at: a missing or empty set fails the condition even
    // where the set would be negated.
    if (!s.ok() || s.empty()) return false;
    const bool held = r == 3 ? NS_WAZDT::IsPtPlayerAssignInclude(players, c, !s.exact()) : in_set(s, players[r]);
    return s.negate() ? !held : held;
}

}  // namespace

int NS_WAZDT::DefWord16(int move, int at) {
    // at is an offset in bytes, and both bytes of the word must lie within the move's record.
    // Anything out of range reads as 0, which the owner and partner searches treat as an empty
    // entry.
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num || at < 0 || at + 2 > WAZDT_DEF_SIZE) return 0;
    return s16(get_be16(app_wk.waza_tbl2 + WAZDT_DEF_SIZE * size_t(move) + size_t(at)));
}

void NS_WAZDT::SetWazChangeData(const void* blk, u32 size) {
    ReleaseWazChangeData();
    // Pools are read by word offset, the index, rule and set tables by their element counts.
    const auto sec = [&](int k, u32 elem) { return reinterpret_cast<const be<s32>*>(DCSectionChecked(blk, size, CONTAINER, k, elem)); };
    app_wk.wazchg_def_pool = sec(0, 4);
    app_wk.wazchg_def_pool_num = s32(DCCount(blk, 0));
    app_wk.wazchg_def_idx = sec(1, 4);
    app_wk.wazchg_def_num = s32(DCCount(blk, 1));
    app_wk.wazchg_rule = sec(2, 4 * RULE_WORDS);
    // The counts are stored even if a section pointer came back null, so readers have to test the
    // pointer as well as the count.
    app_wk.wazchg_rule_num = s32(DCCount(blk, 2));
    app_wk.wazchg_plyr_pool = sec(3, 4);
    app_wk.wazchg_plyr_pool_num = s32(DCCount(blk, 3));
    app_wk.wazchg_plyr_idx = sec(4, 4);
    app_wk.wazchg_plyr_num = s32(DCCount(blk, 4));
}

void NS_WAZDT::LoadWazChangeData() {
    u32 size = 0;
    void* blk = DCLoad(CONTAINER, -1, &size);
    SetWazChangeData(blk, size);
}

void NS_WAZDT::ReleaseWazChangeData() {
    app_wk.wazchg_def_pool = app_wk.wazchg_def_idx = app_wk.wazchg_rule = nullptr;
    app_wk.wazchg_plyr_pool = app_wk.wazchg_plyr_idx = nullptr;
    app_wk.wazchg_def_num = app_wk.wazchg_rule_num = app_wk.wazchg_plyr_num = 0;
    app_wk.wazchg_def_pool_num = app_wk.wazchg_plyr_pool_num = 0;
}

bool NS_WAZDT::FindChangeDef(int waza_id, bool refer, WAZ_CHANGE_DEF* out) {
    for (int n = 1; n < app_wk.wazchg_def_num; n++) {
        const WAZ_CHANGE_DEF d = def_at(n);
        if (d.len < 2 || def_word(d, 0) != waza_id) continue;
        // A definition with the dictionary flag is passed over unless refer is set, but the search
        // goes on, so a later definition of the same move can still be found. The first that fits
        // wins.
        if (def_word(d, 1) != 0 && !refer) continue;
        *out = d;
        return true;
    }
    return false;
}

int NS_WAZDT::GetChangeWazID(int waza_id, int ply_id, int partner1, int partner2, bool refer) {
    WAZ_CHANGE_DEF d;
    if (app_wk.wazchg_def_num <= 1 || !FindChangeDef(waza_id, refer, &d)) return waza_id;
    const int players[3] = {ply_id, partner1, partner2};
    const int r = GetChangeWazIDCore(d, players);
    return r > 0 ? r : waza_id;
}

int NS_WAZDT::GetChangeWazIDCore(const WAZ_CHANGE_DEF& def, const int players[3]) {
    if (players[0] <= 0) return -1;
    for (int k = 0;; k++) {
        const int r = def_rule(def, k);
        // A rule number of 0 or below ends the list, while one outside the table is only skipped.
        // Rules are tried in order and the first whose four conditions all hold gives the move, so
        // their order is their priority. Without one, -1 makes GetChangeWazID keep the original
        // move.
        if (r <= 0) break;
        const be<s32>* rule = rule_at(r);
        if (rule == nullptr) continue;
        const int M = rule[0].get();
        bool holds = true;
        for (int c = 0; c < 4 && holds; c++) holds = condition(rule[1 + c].get(), c, M, players);
        if (holds) return M;
    }
    return -1;
}

bool NS_WAZDT::IsPtPlayerInclude(int player, int move, bool sameCharacter) {
    if (player <= 0 || move <= 0) return false;
    for (int k = 0; k < WAZDT_LIST_LEN; k++) {
        const int p = partner_of(move, k);
        if (p > 0 && same(p, player, sameCharacter)) return true;
    }
    // Reached when no listed partner matched. If the move needs two or more participants and its
    // first partner entry is empty, the player's body type decides: 0, 4 and 5 pass.
    if (DefWord16(move, WAZDT_PARTICIPANTS_AT) >= 2 && partner_of(move, 0) <= 0) {
        const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(player);
        if (d == nullptr) return false;
        const int body = d->body_type.get();
        return body == 0 || body == 4 || body == 5;
    }
    return false;
}

bool NS_WAZDT::IsPtPlayerAssignInclude(const int players[3], int set, bool sameCharacter) {
    const PlyrSet s = set_at(set);
    if (!s.ok() || s.empty()) return false;
    for (int k = 0; s.id(k) > 0; k++) {
        const int id = s.id(k);
        // Each id in the set must be met by one of the two partners, in either order; players[0]
        // is not looked at. A set of 10 and 20 holds for partners 20 and 10, but not for 10 alone.
        const bool hit = (players[1] > 0 && same(id, players[1], sameCharacter)) ||
                         (players[2] > 0 && same(id, players[2], sameCharacter));
        if (!hit) return false;
    }
    return true;
}

int NS_WAZDT::GetChangeWazIDOfReferPlayerCore(const WAZ_CHANGE_DEF& def, const int players[3]) {
    const int base = def_word(def, 0);
    if (def_rule(def, 0) <= 0) return base;
    for (int p = 0; p < 3; p++) {
        const int id = players[p];
        if (id <= 0) continue;
        const auto belongs = [&](int v) { return p == 0 ? is_owner(id, v) : IsPtPlayerInclude(id, v, true); };
        // Rule conditions are not tested here. For each player in turn the base move is tried
        // first, then each rule's result, so a fit for the main player beats one for a partner.
        if (belongs(base)) return base;
        for (int k = 0; def_rule(def, k) > 0; k++) {
            const be<s32>* rule = rule_at(def_rule(def, k));
            if (rule != nullptr && belongs(rule[0].get())) return rule[0].get();
        }
    }
    return base;
}

void NS_WAZDT::GetComposeWazID(int& count, int* ids, int capacity, int move) {
    count = 0;
    if (capacity < 1) return;
    ids[count++] = move;
    WAZ_CHANGE_DEF d;
    if (app_wk.wazchg_def_num <= 1 || !FindChangeDef(move, true, &d)) return;
    // The move itself takes the first place, so capacity 3 leaves room for two results. Rules
    // outside the table use up no place, and equal results are not merged.
    for (int k = 0; def_rule(d, k) > 0 && count < capacity; k++) {
        const be<s32>* rule = rule_at(def_rule(d, k));
        if (rule != nullptr) ids[count++] = rule[0].get();
    }
}
