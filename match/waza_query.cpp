// Questions about a special move asked before it is triggered: whom its slots target, its group,
// how far it reaches, whether a player owns it and has the partners it needs on the pitch, and
// which union move a player can join. Read only; no state.
#include <cstddef>
#include <initializer_list>

#include "app/savedata.h"
#include "app/work.h"
#include "library/wii_debug.h"
#include "match/PlayerDef.h"
#include "match/matchmgr.h"
#include "match/waza.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace {

// The move tables are raw big-endian bytes, so these sizes are the strides from one record to the
// next; move 3 has its definition at byte 420 and its scene record at byte 300.
constexpr int DEF_SIZE = 140;       // move definition
constexpr int SCENE_SIZE = 100;     // scene record
constexpr int RANGE_ROWS = 5;       // rows of each range table in the game parameters
constexpr int MEMBERS = 11;

// A move id that the data names must lie inside the move tables; without a table nothing is known.
void check_move(long move, s32 num) {
    if (move < 0 || move >= num) sys_err_prt("special move %ld outside the move tables\n", move);
}

// Null means that no table is loaded, so callers test for it before adding a field offset.
const u8* def_of(long move) {
    if (app_wk.waza_tbl2 == nullptr) return nullptr;
    check_move(move, app_wk.waza_tbl2_num);
    return app_wk.waza_tbl2 + DEF_SIZE * size_t(move);
}

const u8* scene_of(long move) {
    if (app_wk.waza_tbl == nullptr) return nullptr;
    check_move(move, app_wk.waza_num);
    return app_wk.waza_tbl + SCENE_SIZE * size_t(move);
}

// Without a table every field reads as 0, which also ends the partner and user lists below at
// once.
s16 def16(long move, int off) {
    const u8* d = def_of(move);
    return d == nullptr ? 0 : s16(get_be16(d + off));
}

// A range row of the game parameters (hundredths of a unit); a row outside the table is broken data.
f32 range(long move, int base, int row) {
    if (row < 0 || row >= RANGE_ROWS) sys_err_prt("special move %ld: range row %d outside the table\n", move, row);
    // The three tables follow one another from 2106, 2111 and 2116, so row 5 of one would read row
    // 0 of the next. Base 2111 with row 2 reads parameter 2113, and a stored 1250 becomes 12.5.
    return f32(MM_getParam(base + row)) / 100.0f;
}

PLAYER_DEF* side_entry(int side, int i) {
    PLAYER_DEF* list = PlyDefSideList(side);
    return list == nullptr ? nullptr : &list[i];
}

// A player's list id in a table (0 none).
int list_id(int id, int table) { return id > 0 ? GetPLYIDToListID(id, table) : 0; }

// The player himself among the side's members: the same id, or the same list id (table 0).
bool is_self(int player, int member) {
    if (member == player) return true;
    const int l = list_id(player, 0);
    // List id 0 means no list, so two players without one must not pass as the same person.
    return l > 0 && list_id(member, 0) == l;
}

// A fusion-linked member whose own model is not loaded does not help an avatar-group move.
bool fusion_refused(const PLAYER_DEF* d, long move, bool check) {
    // The refusal needs all of these together: the caller's check, an avatar-group move, bit
    // 0x200000 set and bit 0x800000 clear.
    const u32 f = d->flags.get();
    return check && WAZIsAvatarGroup(int(move)) && (f & 0x200000u) != 0 && (f & 0x800000u) == 0;
}

}  // namespace

// Kinds 5 to 8 repeat the grouping of 1 to 4, so each test pairs a kind with that kind plus 4.
// Kind 0 answers 0 in all five tests.
int WAZIsGroupEnemySide(int kind) { return (kind == 3 || kind == 4 || kind == 7 || kind == 8) ? 1 : 0; }
int WAZIsGroupOwn(int kind) { return (kind == 1 || kind == 5) ? 1 : 0; }
int WAZIsGroupEnemy(int kind) { return (kind == 3 || kind == 7) ? 1 : 0; }
int WAZIsGroupOwnGroup(int kind) { return (kind == 2 || kind == 6) ? 1 : 0; }
int WAZIsGroupEnemyGroup(int kind) { return (kind == 4 || kind == 8) ? 1 : 0; }

// Either of the two low bits counts here, so a move that passes WAZIsAvatarArmed, which tests bit
// 0x2 alone, passes this too.
int WAZIsAvatarGroup(int move) { return (u16(def16(move, 134)) & 0x3) != 0 ? 1 : 0; }
int WAZIsAvatarArmed(int move) { return (u16(def16(move, 134)) & 0x2) != 0 ? 1 : 0; }
int WAZIsCorvalen(int move) {
    // Answered before the table is read, so this move gives 1 even when no definitions are loaded.
    if (move == 219) return 1;
    return (u16(def16(move, 134)) & 0x4) != 0 ? 1 : 0;
}

const u8* WAZGetSceneKind(long move) {
    const u8* s = scene_of(move);
    if (s == nullptr || app_wk.waza_sec[WAZ_KIND_PTR_SECTION] == nullptr) return nullptr;
    // The scene record holds an index, not an address: it picks a 32-bit big-endian entry of the
    // pointer section, which klvPtr then turns into the record's address.
    const s32 k = s32(get_be32(s + 20));
    if (k < 0 || k >= app_wk.waza_sec_num[WAZ_KIND_PTR_SECTION])
        sys_err_prt("special move %ld: kind record %d outside the table\n", move, k);
    return klvPtr<const u8>(get_be32(app_wk.waza_sec[WAZ_KIND_PTR_SECTION] + 4 * size_t(k)));
}

// The result points into the loaded table itself; the be type converts each entry as it is read.
const be<s32>* WAZGetMdlType(long move) {
    const u8* r = WAZGetSceneKind(move);
    return r == nullptr ? nullptr : reinterpret_cast<const be<s32>*>(r + 48);
}

int WAZGetCategory(long move) {
    const u8* s = scene_of(move);
    // -1 keeps a missing table apart from category 0, which is a valid slot row.
    return s == nullptr ? -1 : s32(get_be32(s));
}

float WAZGetOutputRange(long move) {
    // Tested here because def16 would give row 0 without a table, and that is a valid row with a
    // range of its own.
    if (def_of(move) == nullptr) return 0.0f;
    return range(move, 2106, def16(move, 12));
}

float WAZGetEffectRange(long move, bool awakened) {
    if (def_of(move) == nullptr) return 0.0f;
    const s16 aw = def16(move, 16);
    // The awakened row replaces the normal one only when it is above 0; with 0 stored there, an
    // awakened user keeps the row at offset 14.
    return range(move, 2111, awakened && aw > 0 ? aw : def16(move, 14));
}

float WAZGetEffectRangeAssist(long move, bool awakened) {
    if (def_of(move) == nullptr) return 0.0f;
    const s16 aw = def16(move, 16);
    // The row is chosen as in WAZGetEffectRange; only the parameter table differs.
    return range(move, 2116, awakened && aw > 0 ? aw : def16(move, 14));
}

// Fills out with positions in the side's list, not player ids, and returns how many. The caller
// must give room for 11. When entries repeat a player, the first one stays.
int make_member_list(int side, int* out) {
    int n = 0;
    for (int i = 0; i < MEMBERS; i++) {
        const PLAYER_DEF* d = side_entry(side, i);
        if (d == nullptr) break;
        const int id = d->ply_id.get();
        const int l = list_id(id, 0);
        bool dup = false;
        for (int k = 0; k < n && !dup; k++) {
            const int kid = side_entry(side, out[k])->ply_id.get();
            // Entries that share a list id count as one player even if their ids differ; raw ids
            // are compared only when this entry has no list id.
            dup = l > 0 ? list_id(kid, 0) == l : kid == id;
        }
        if (!dup) out[n++] = i;
    }
    return n;
}

int WAZChkAvailable(int side, int player, int move, bool check) {
    // 1.
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(player, side);
    if (d == nullptr || move <= 0) return 0;
    // A move in none of his slots needs no look-up.
    bool held = false;
    for (int k = 0; k < 4; k++)
        for (int s = 0; s < 4; s++) held = held || d->waza[k][s].get() == move;
    if (!held) return 0;
    const int cat = WAZGetCategory(move);
    // The category indexes the four slot rows next, so -1 from a missing table must stop here.
    if (cat < 0 || cat > 3) return 0;
    bool owns = false;
    // Being held somewhere is not enough: the move must sit in the row of its own category.
    for (int s = 0; s < 4; s++) owns = owns || d->waza[cat][s].get() == move;
    if (!owns) return 0;
    // 2.
    const int need = def16(move, 20);
    // The number needed includes the user, so 1 or less asks for no partner, while 3 leaves two to
    // find.
    if (need <= 1) return 1;
    // 3.
    int support = need - 1;
    s16 partner[10];
    int partners = 0;
    for (int k = 0; k < 10; k++) {
        partner[k] = def16(move, WAZ_PARTNER_OFFSET + 2 * k);
        // The first 0 ends the list. Later entries of the array stay unset, so reads must stop at
        // the partner count.
        if (partner[k] == 0) break;
        partners++;
    }
    int members[MEMBERS];
    const int n = make_member_list(side, members);
    for (int i = 0; i < n && support > 0; i++) {
        const PLAYER_DEF* m = side_entry(side, members[i]);
        const int id = m->ply_id.get();
        // The user is already taken off the number needed, so counting him again would let the
        // move pass one partner short.
        if (is_self(player, id)) continue;
        bool helps = false;
        // A move that names no partners takes any teammate with one of these three body types.
        if (partners == 0) {
            const s32 t = m->body_type.get();
            helps = t == 0 || t == 4 || t == 5;
        } else {
            const int l = list_id(id, 1);
            // A named partner matches by exact id or by membership of this member's list in table
            // 1, so another form of the same player can serve.
            for (int k = 0; k < partners && !helps; k++)
                helps = id == partner[k] || (l > 0 && ChkPLYIDInListID(l, partner[k], 1));
            if (helps && fusion_refused(m, move, check)) helps = false;
        }
        if (helps) support--;
    }
    // 4.
    return support <= 0 ? 1 : 0;
}

// Returns the id of the player's union move when enough of its partners are on his side, otherwise
// 0. Unlike WAZChkAvailable, it walks the named partners and looks for a member for each.
int WAZGetUnited(int player, int side, bool check) {
    // 1.
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(player, side);
    if (d == nullptr) return 0;
    const int move = d->union_waza.get();
    if (move <= 0) return 0;
    // 2.
    int count = 1;
    int members[MEMBERS];
    const int n = make_member_list(side, members);
    const int own = list_id(player, 1);
    for (int k = 0; k < 10; k++) {
        const int partner = def16(move, WAZ_PARTNER_OFFSET + 2 * k);
        if (partner == 0) break;
        const bool himself = own > 0 ? list_id(partner, 0) == own : partner == player;
        if (himself) continue;
        const int pl = list_id(partner, 1);
        for (int i = 0; i < n; i++) {
            const PLAYER_DEF* m = side_entry(side, members[i]);
            const int id = m->ply_id.get();
            if (is_self(player, id)) continue;
            const bool match = pl > 0 ? list_id(id, 1) == pl : id == partner;
            if (!match || fusion_refused(m, move, check)) continue;
            count++;
            // One member is enough for a partner, so a second match cannot raise the count for the
            // same name.
            break;
        }
    }
    // 3.
    return count >= def16(move, 20) ? move : 0;
}

int WAZChkUnited(int player, int side) { return WAZGetUnited(player, side, true) != 0 ? 1 : 0; }

int WAZChkPossibleUse(int player, int move, bool ignore_enable) {
    // This move skips its user list and ignore_enable: the player must be in list 10013, and one
    // of the three player flags must be set.
    if (move == 265) {
        if (ChkPLYIDInListID(10013, player, 1) != 1) return 0;
        for (int f : {36, 37, 275})
            if (Savedata_ChkPlayerFlag(f, 2)) return 1;
        return 0;
    }
    const int own = list_id(player, 0);
    for (int k = 0; k < 10; k++) {
        const int user = def16(move, WAZ_USER_OFFSET + 2 * k);
        if (user == 0) break;
        const bool same = user == player || (own > 0 && list_id(user, 0) == own);
        if (!same) continue;
        // The first matching user entry decides. With ignore_enable, being a user is enough;
        // otherwise the save data must also have the move enabled.
        if (ignore_enable) return 1;
        return Savedata_ChkWazaEnableFlag(move) ? 1 : 0;
    }
    return 0;
}
