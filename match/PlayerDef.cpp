// Player and team definitions: side lists, fitting a side to its formation, body models, and the
// look-ups by player id on the master data the boot loaded.
#include "match/PlayerDef.h"

#include <cstdlib>
#include <cstring>

#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "match/MatchSetting.h"
#include "platform/addr.h"

const s32 g_TeamFlab[TEAM_FILE_NUM + 1] = {0,     40023, 40027, 40043, 40025, 40029, 40031, 40035, 40019,
                                           40039, 40021, 40033, 40041, 40037, 40047, 40045, 40065, 40057,
                                           40059, 40049, 40051, 40053, 40055, 40061, 40063};

namespace {

bool valid_side(int side) { return side == 0 || side == 1; }

const be<s32>* body_row(int row) {
    if (app_wk.body_tbl == nullptr || row < 0 || row >= TEAM_NUM) return nullptr;
    // A row is 100 bytes, 25 big-endian words.
    return reinterpret_cast<const be<s32>*>(app_wk.body_tbl + 100 * row);
}

// The model a body-table word names: the game parameter at word + body type; 0 for no word.
int body_word_model(const be<s32>* row, int word, int body_type) {
    if (row == nullptr) return 0;
    const s32 w = row[word];
    // The word is the first of a run of game parameters, one per body type: word 500 with body
    // type 2 reads parameter 502.
    return w > 0 ? GameParam(w + body_type) : 0;
}

}  // namespace

s32 GameParam(int n) {
    // Outside the table the answer is 0, the same as an empty entry. The scan in GetArmedPlyID
    // relies on that to stop.
    if (app_wk.game_param == nullptr || n < 0 || n >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * n));
}

void TeamDefDecode(const TEAM_DEF_DATA& in, TEAM_DEF* out) {
    out->team_no = in.team_no;
    out->body_row = in.body_row;
    out->formation = in.formation;
    out->coach_id = in.coach_id;
    out->manager_id = in.manager_id;
    out->team_w14 = in.team_w14;
    // The file stores 0 for an absent list, which becomes a null pointer here.
    out->member = in.member.get() ? klvPtr<const TEAM_MEMBER>(in.member.get()) : nullptr;
    out->item_list = in.item_list.get() ? klvPtr<const be<s16>>(in.item_list.get()) : nullptr;
}

const TEAM_DEF* getTeamDef(int team, int variant) {
    // An unknown or unloaded team falls back to team 1. The result can still be null if team 1 is
    // not loaded either, so callers check it.
    if (team < 0 || team >= TEAM_NUM || app_wk.team_def_tbl[team] == nullptr) team = 1;
    const TEAM_DEF* list = app_wk.team_def_tbl[team];
    if (list == nullptr) return nullptr;
    // A variant past the team's list takes the first.
    if (variant < 0 || variant >= app_wk.team_def_var[team]) variant = 0;
    return &list[variant];
}

// Callers here pass a player id as the row number, and the row count limits it.
PLAYER_DEF* GetPlayerDefMaster(int player) {
    if (app_wk.plydef_tbl == nullptr || player < 0 || player >= app_wk.plydef_num) return nullptr;
    return reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_tbl) + player;
}

PLAYER_DEF* PlyDefSideList(int side) {
    return valid_side(side) ? reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_list[side]) : nullptr;
}

// The answer comes from the master record of the id, not from the flags in def, so it holds even
// after the side's copy changed its flags.
bool PlyDefIsSupporter(const PLAYER_DEF* def) { return def != nullptr && ChkPlyIDToSupporter(def->ply_id) != 0; }

// ---- Filling a side from a saved team ----

void MakePlyDefFromTeam(const SV_TEAM_HEAD* saved, int side, int serial, bool use_marks) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr || saved == nullptr) return;
    const int team = saved->team_id;
    // 1.
    const TEAM_DEF* tdef = getTeamDef(team, 0);
    // Unused entries keep player id 0, which the other functions treat as empty.
    std::memset(list, 0, SIDE_MEMBERS * sizeof(PLAYER_DEF));
    // 2. With the marks, the entries without the bench mark come first.
    int order[16], n = 0;
    for (int pass = 0; pass < (use_marks ? 2 : 1); pass++)
        for (int k = 0; k < 16; k++) {
            const bool bench = (saved->entry[k].flags & SV_ENTRY_BENCH) != 0;
            if (!use_marks || bench == (pass == 1)) order[n++] = k;
        }
    // 3-4.
    int out = 0, starters = 0, keys = 0, bench_keeper = -1;
    bool keeper = false, mark_given = false;
    for (int i = 0; i < n; i++) {
        const SV_TEAM_ENTRY& e = saved->entry[order[i]];
        const PLAYER_DEF* m = GetPlayerDefMaster(e.ply_id);
        // Unusable entries are skipped without advancing out, so the list has no holes and a later
        // entry moves up.
        if (e.ply_id <= 0 || m == nullptr || (m->flags & PLYDEF_SUPPORTER)) continue;
        PLAYER_DEF& d = list[out];
        d = *m;
        d.ply_id = e.ply_id.get();
        d.number = e.number.get();
        d.team_id = team;
        d.serial = serial++;
        const s32 f = e.flags;
        // The master's own marks are dropped first, so only the saved team decides who carries
        // them.
        u32 fl = d.flags & ~(PLYDEF_SHOW_MARK | PLYDEF_KICKERS | PLYDEF_KEYMAN | PLYDEF_RESERVE);
        // Only the first marked entry keeps the mark.
        if ((f & SV_ENTRY_MARK) && !mark_given) {
            fl |= PLYDEF_SHOW_MARK;
            mark_given = true;
        }
        fl |= u32(f) & PLYDEF_KICKERS;
        // With the marks, the place in the list decides and not the bench flag. If only ten
        // unbenched entries are usable, the first benched one lands at index 10 and counts as a
        // starter.
        const bool reserve = use_marks ? out >= 11 : (f & SV_ENTRY_BENCH) != 0;
        if (reserve) fl |= PLYDEF_RESERVE;
        else {
            starters++;
            if ((f & SV_ENTRY_KEY) && keys < 2) {
                fl |= PLYDEF_KEYMAN;
                keys++;
            }
        }
        d.flags = fl;
        s32 pos = e.position;
        if (pos == POSITION_KEEPER) {
            // A benched keeper is moved to the bench position. The first one seen before a
            // starting keeper is remembered, so he can be called up below.
            if (f & SV_ENTRY_BENCH) {
                if (!keeper && bench_keeper < 0) bench_keeper = out;
                pos = POSITION_BENCH;
            } else if (keeper) {
                // A second starting keeper loses the position, so at most one player holds it.
                pos = POSITION_BENCH;
            } else {
                keeper = true;
            }
        }
        d.position = pos;
        out++;
    }
    // 5. Too few starters: the marked players count as starters and lose the mark.
    for (int k = 0; k < out && starters < 11; k++)
        if (list[k].flags & PLYDEF_SHOW_MARK) {
            list[k].flags = list[k].flags & ~PLYDEF_SHOW_MARK;
            starters++;
        }
    // 6. No keeper: the bench keeper, or the first unmarked player.
    if (!keeper) {
        if (bench_keeper >= 0) {
            // With eleven starters already, the first other unmarked player takes the mark, and
            // the bench keeper loses his in return. With fewer, there is room and nobody is
            // marked.
            if (starters >= 11)
                for (int k = 0; k < out; k++)
                    if (k != bench_keeper && !(list[k].flags & PLYDEF_SHOW_MARK)) {
                        list[k].flags = list[k].flags | PLYDEF_SHOW_MARK;
                        break;
                    }
            list[bench_keeper].position = POSITION_KEEPER;
            list[bench_keeper].flags = list[bench_keeper].flags & ~PLYDEF_SHOW_MARK;
        } else {
            for (int k = 0; k < out; k++)
                if (!(list[k].flags & PLYDEF_SHOW_MARK)) {
                    list[k].position = POSITION_KEEPER;
                    break;
                }
        }
    }
    // 7.
    for (int k = 0; k < out && keys < 2; k++)
        if (!(list[k].flags & PLYDEF_KEYMAN)) {
            // Missing keymen are filled from the front of the list until there are two.
            list[k].flags = list[k].flags | PLYDEF_KEYMAN;
            keys++;
        }
    // 8.
    const int uniform = match_setting.team[side].uniform;
    // The body depends on the position, so this comes after the keeper has been settled.
    for (int k = 0; k < out; k++) SetTeamDefToBodyExDirect(&list[k], list[k].position, uniform, tdef);
    // 9.
    if (use_marks) {
        // The formation is stored before the call because the fitting asks for the side's form.
        match_setting.team[side].formation = u8(saved->formation.get());
        CheckAndReassignPlydefToPosition(side);
    }
}

// The first eleven list entries and player records are paired by index, so both have to be in the
// same order.
void ReassignPlydefToPosition(int side) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return;
    for (int k = 0; k < 11; k++) list[k].position = match_setting.team[side].player[k].position;
}

void CheckAndReassignPlydefToPosition(int side) {
    PLAYER_DEF* list = PlyDefSideList(side);
    const s32* form = MatchSetting_GetForm(side);
    if (list == nullptr || form == nullptr) return;
    s32 code[11];
    // The position codes of the eleven slots start at the fourth word of the form.
    for (int s = 0; s < 11; s++) code[s] = form[3 + s];
    // 1. Each player takes the first slot of his code while it is free; the rest are misfits.
    bool taken[11] = {};
    int misfit[11], nmis = 0;
    auto skip = [&](const PLAYER_DEF& d) { return d.ply_id == 0 || PlyDefIsSupporter(&d) || (d.flags & PLYDEF_RESERVE); };
    // The misfit bound keeps the array from overflowing when more than eleven non-reserves are
    // listed.
    for (int k = 0; k < SIDE_MEMBERS && nmis < 11; k++) {
        if (skip(list[k])) continue;
        int s = 0;
        while (s < 11 && code[s] != list[k].position) s++;
        // The search stops at the first slot with the code. If slots 3 and 4 share a code, the
        // second player with it becomes a misfit even while slot 4 is free, and is placed in the
        // next step.
        if (s < 11 && !taken[s]) taken[s] = true;
        else misfit[nmis++] = k;
    }
    // 2. Misfits take the lowest free slots in order.
    for (int i = 0; i < nmis; i++) {
        int s = 0;
        while (s < 11 && taken[s]) s++;
        if (s == 11) break;
        taken[s] = true;
        // The misfit takes over the slot's code, so the rebuild below finds a slot for him by
        // position.
        list[misfit[i]].position = code[s];
    }
    // 3. Rebuild in slot order, the reserves from 11; supporters drop out.
    PLAYER_DEF scratch[SIDE_MEMBERS];
    // The rebuild needs a second array, since writing in place would overwrite entries not yet
    // read. Zeroing it leaves unfilled slots empty.
    std::memset(scratch, 0, sizeof scratch);
    bool used[11] = {};
    int bench = 11;
    for (int k = 0; k < SIDE_MEMBERS; k++) {
        const PLAYER_DEF& d = list[k];
        if (d.ply_id == 0 || PlyDefIsSupporter(&d)) continue;
        int at = -1;
        if (!(d.flags & PLYDEF_RESERVE)) {
            // Unlike the first pass, this one looks past used slots, so players who share a code
            // fill its slots in list order.
            for (int s = 0; s < 11; s++)
                if (code[s] == d.position && !used[s]) {
                    at = s;
                    break;
                }
        }
        // A non-reserve without a slot also goes behind the eleven, without gaining the reserve
        // flag.
        if (at >= 0) used[at] = true;
        else if (bench < SIDE_MEMBERS) at = bench++;
        else continue;  // the list never holds more than five reserves
        scratch[at] = d;
    }
    std::memcpy(list, scratch, sizeof scratch);
}

// ---- Body models ----

int GetTeamDefToBody(const PLAYER_DEF* def, int position, int uniform, const TEAM_DEF* team, int variant) {
    if (def == nullptr) return 0;
    const int keeper = position == POSITION_KEEPER ? 1 : 0;
    // Picks one of four words in a uniform's block: 0 field player and 1 keeper for variant 0, 2
    // and 3 for the other variant.
    const int c = variant == 0 ? keeper : 2 + keeper;
    const int bt = def->body_type;
    const PLAYER_DEF* master = GetPlayerDefMaster(def->ply_id);
    const int u = uniform & 1;
    int m = 0;
    // 1. The club room's bodies.
    if (app_wk.roombody_flag == 1) m = body_word_model(body_row(def->team_id), (keeper ? 13 : 12) + 6 * u, bt);
    // 2. A supporter's own team.
    if (m == 0 && master != nullptr && (master->flags & PLYDEF_SUPPORTER) && master->org_team_id > 0)
        m = body_word_model(body_row(master->org_team_id), 9, bt);
    // Blocks of six words start at 8 and 14, one per uniform. A keeper in uniform 1 with variant 1
    // reads 8 + 6 + 3 = 17; a field player in uniform 0 with variant 0 reads 8.
    const int word = 8 + 6 * u + c;
    // 3-4. The player's team, then the team's body row.
    if (m == 0) m = body_word_model(body_row(def->team_id), word, bt);
    if (m == 0 && team != nullptr && team->body_row > 0) m = body_word_model(body_row(team->body_row), word, bt);
    // 5. The character's own team, by its own position.
    if (m == 0 && master != nullptr) {
        // Here the master record's position counts instead of the one passed in, so a player moved
        // into goal still gets his own team's field body.
        const int mk = master->position == POSITION_KEEPER ? 1 : 0;
        m = body_word_model(body_row(master->org_team_id), 8 + 6 * u + (variant == 0 ? mk : 2 + mk), bt);
    }
    // 6.
    if (m == 0) m = body_word_model(body_row(1), word, bt);
    return m;
}

void SetTeamDefToBody(PLAYER_DEF* def, int position, int uniform, const TEAM_DEF* team) {
    if (def == nullptr) return;
    def->body_mdl = GetTeamDefToBody(def, position, uniform, team, 0);
    def->body_mdl2 = GetTeamDefToBody(def, position, uniform, team, 1);
}

void SetTeamDefToBodyExDirect(PLAYER_DEF* def, int position, int uniform, const TEAM_DEF* team) {
    // The regular models are set first. The special table then replaces only those for which it
    // has a positive word.
    SetTeamDefToBody(def, position, uniform, team);
    if (def == nullptr) return;
    const be<s16>* o = getBodyID_FromSpecialTeamChange(def->team_id, def->ply_id);
    if (o == nullptr) return;
    // A field player in uniform 0 gets c = 1. He reads words 2 and 6, or only word 10 when
    // cur_maph is 4, where body_mdl2 keeps its regular model.
    const int c = position == POSITION_KEEPER ? (uniform == 0 ? 3 : 2) : (uniform == 0 ? 1 : 0);
    if (cur_maph == 4) {
        if (o[9 + c] > 0) def->body_mdl = s32(o[9 + c]);
    } else {
        if (o[1 + c] > 0) def->body_mdl = s32(o[1 + c]);
        if (o[5 + c] > 0) def->body_mdl2 = s32(o[5 + c]);
    }
}

void SetTeamDefToBodyEx(PLAYER_DEF* def, int position, int side, const TEAM_DEF* team) {
    SetTeamDefToBodyExDirect(def, position, valid_side(side) ? match_setting.team[side].uniform : 0, team);
}

// Works the models out anew from the current positions and uniform, so call it after either has
// changed. A bad side has already returned with a null list before match_setting is indexed.
void SetTeamBodyMdl(int side) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return;
    const MATCH_SETTING_TEAM& t = match_setting.team[side];
    const TEAM_DEF* team = getTeamDef(t.team_id, 0);
    for (int k = 0; k < SIDE_MEMBERS; k++) {
        PLAYER_DEF& d = list[k];
        if (d.ply_id == 0 || PlyDefIsSupporter(&d)) continue;
        SetTeamDefToBodyExDirect(&d, d.position, t.uniform, team);
    }
}

// ---- Look-ups ----

PLAYER_DEF* GetPLYIDToPlayerEntryTeam(int id, int side) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return nullptr;
    // Empty entries are passed over, so looking for id 0 finds nobody.
    for (int i = 0; i < SIDE_MEMBERS; i++)
        if (list[i].ply_id != 0 && list[i].ply_id == id) return &list[i];
    return nullptr;
}

PLAYER_DEF* GetPLYIDToPlayerEntry(int id, int side) {
    // The side's copy comes first because it carries the changes made for the match; the master
    // record is only the fallback.
    if (PLAYER_DEF* p = GetPLYIDToPlayerEntryTeam(id, side)) return p;
    for (int i = 0; i < app_wk.plydef_num; i++) {
        PLAYER_DEF* m = GetPlayerDefMaster(i);
        if (m->ply_id == id) return m;
    }
    return nullptr;
}

int GetPLYIDToIndex(int side, int id) {
    PLAYER_DEF* list = PlyDefSideList(side);
    const PLAYER_DEF* p = GetPLYIDToPlayerEntryTeam(id, side);
    return p == nullptr ? -1 : int(p - list);
}

int GetPLYIDToWazID(int id, int side, int slot, int kind) {
    const PLAYER_DEF* p = GetPLYIDToPlayerEntryTeam(id, side);
    if (p == nullptr || kind < 0 || kind > 3) return 0;
    // The slot wraps in both directions: 5 reads entry 1 and -1 reads entry 3.
    return p->waza[kind][((slot % 4) + 4) % 4];
}

// Match characters by character id and by player id. Only works in use count (a free work keeps
// character id 0 and may keep an old player id).
_PWORK* GetKindToPW(int kind) {
    for (int i = 2; i <= 23; i++)
        if (pwk[i].pchr > 0 && pwk[i].pchr == kind) return &pwk[i];
    return nullptr;
}

_PWORK* GetPLYIDToPW(int id, int side) {
    // The two sides occupy eleven works each, 2 to 12 and 13 to 23.
    const int first = side == 0 ? 2 : 13;
    for (int i = first; i < first + 11; i++)
        if (pwk[i].pchr > 0 && pwk[i].ply_id == id) return &pwk[i];
    return nullptr;
}

// Returns a pointer into the live record and not a copy, so writing through it changes the
// player's base parameters.
u8* GetPLYIDToParam(int id, int side) {
    MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(side, id);
    return r == nullptr ? nullptr : &r->param_base[0][0];
}

namespace {

// A character-list row: list id, five player ids (0 ended), as s32 (24 bytes).
const be<s32>* chara_row(int table, int n) {
    // Null past the last row is also what ends the search in chara_row_of.
    if (table < 0 || table > 2 || app_wk.chara_list[table] == nullptr || n < 0 || n >= app_wk.chara_list_num[table])
        return nullptr;
    return reinterpret_cast<const be<s32>*>(app_wk.chara_list[table] + 24 * n);
}

bool row_has(const be<s32>* row, int id) {
    // Word 0 is the list id, so the players start at word 1; a 0 ends a row with fewer than five.
    for (int k = 1; k < 6 && row[k] != 0; k++)
        if (row[k] == id) return true;
    return false;
}

const be<s32>* chara_row_of(int id, int table) {
    if (id <= 0) return nullptr;
    for (int n = 0; const be<s32>* row = chara_row(table, n); n++)
        if (row_has(row, id)) return row;
    return nullptr;
}

}  // namespace

int GetPLYIDToListID(int id, int table) {
    const be<s32>* row = chara_row_of(id, table);
    return row == nullptr ? 0 : s32(row[0]);
}

void GetPLYIDToListIDTbl(s32* out, int id, int table) {
    const be<s32>* row = chara_row_of(id, table);
    // Without a row the output is the id itself followed by four zeros, so the caller can use five
    // words either way.
    for (int k = 0; k < 5; k++) out[k] = row != nullptr ? s32(row[1 + k]) : (k == 0 ? id : 0);
}

int ChkPLYIDInListID(int list, int id, int table) {
    // List ids count from 10000, so list 10013 is row 13. Smaller ids give a negative row, which
    // is refused.
    const be<s32>* row = chara_row(table, list - 10000);
    return row != nullptr && id > 0 && row_has(row, id) ? 1 : 0;
}

// Equal ids match without a table look-up, even if they are in no list.
int ChkPlyIDIsSame(int id, int id2, int table) {
    if (id == id2) return 1;
    const be<s32>* row = chara_row_of(id, table);
    return row != nullptr && id2 > 0 && row_has(row, id2) ? 1 : 0;
}

int ChkPlyID_Mavik(int id, int table) { return id == 275 ? 0 : ChkPLYIDInListID(10013, id, table); }

int ChkChangeFaceDallip(PLAYER_DEF* def) {
    if (def == nullptr || def->ply_id != 209) return 0;
    // A corv player borrows both face textures from the master record of corv_ply_id. If that
    // record does not exist the faces stay as they are, and the result is still 1.
    if ((def->flags & PLYDEF_CORV_ON) && def->corv_ply_id > 0) {
        if (const PLAYER_DEF* f = GetPlayerDefMaster(def->corv_ply_id)) {
            def->face_tex = f->face_tex.get();
            def->face_tex2 = f->face_tex2.get();
        }
    } else if (def->position == POSITION_KEEPER) {
        def->face_tex = 32197;
        def->face_tex2 = 32216;
    } else {
        def->face_tex = 32198;
        def->face_tex2 = 32217;
    }
    return 1;
}

int ChkPlyIDToSupporter(int id) {
    const PLAYER_DEF* m = id > 0 ? GetPlayerDefMaster(id) : nullptr;
    return m != nullptr && (m->flags & PLYDEF_SUPPORTER) ? 1 : 0;
}

int GetPlyIDToSupporterDataIdx(int id) {
    // Two groups of ids share the same index range: 201 and 198 both give 0. The -1 row ends the
    // search.
    static const s16 tbl[][2] = {{201, 0}, {203, 1}, {202, 2}, {200, 3}, {281, 4}, {282, 5}, {406, 6}, {407, 7}, {408, 8},
                                 {198, 0}, {196, 1}, {195, 2}, {197, 3}, {278, 4}, {279, 5}, {280, 6}, {199, 7}, {-1, 0}};
    for (int i = 0; tbl[i][0] >= 0; i++)
        if (tbl[i][0] == id) return tbl[i][1];
    return -1;
}

int ChkPlayerEnableScout(const PLAYER_DEF* def) {
    if (def == nullptr || def->ply_id < 1 || def->ply_id > PLYDEF_ID_MAX) return 0;
    // A price of 0 or a negative lock rules the player out, as does being a supporter.
    return !ChkPlyIDToSupporter(def->ply_id) && def->scout_price != 0 && def->scout_lock >= 0 ? 1 : 0;
}

int ChkPlyIDEnableScout(int id) {
    if (id < 1 || id > PLYDEF_ID_MAX) return 0;
    return ChkPlayerEnableScout(GetPlayerDefMaster(id));
}

int GetPlayersCompatibility(int id, int id2) {
    // A listed pair counts in either order and overrides the element matrix. Each row is 6 bytes:
    // two ids and the value.
    for (int i = 0; i < app_wk.compat_pair_num; i++) {
        const u8* r = app_wk.compat_pair + 6 * i;
        const int a = s16(get_be16(r)), b = s16(get_be16(r + 2));
        if ((a == id && b == id2) || (a == id2 && b == id)) return s16(get_be16(r + 4));
    }
    const PLAYER_DEF* p = GetPlayerDefMaster(id);
    const PLAYER_DEF* q = GetPlayerDefMaster(id2);
    if (app_wk.compat_mtx == nullptr || p == nullptr || q == nullptr) return 0;
    const int e = p->element, f = q->element;
    if (e < 0 || e > 3 || f < 0 || f > 3) return 0;
    // The first player's element picks the row, so order matters here: elements 1 and 3 read byte
    // 7, and 3 and 1 read byte 13.
    return s8(app_wk.compat_mtx[4 * e + f]);
}

int GetArmedPlyID(int id) {
    // Parameters from 1996 on are pairs of a player id and its result; the first id of 0 ends the
    // list.
    for (int w = 1996; GameParam(w) != 0; w += 2)
        if (GameParam(w) == id) return GameParam(w + 1);
    return 0;
}

int GetAwakeMaxLV(int id) {
    const PLAYER_DEF* m = GetPlayerDefMaster(id);
    if (m == nullptr || app_wk.awake_tbl == nullptr) return 2;
    const int row = m->awake_row;
    if (row < 0 || row >= app_wk.awake_num) return 2;
    // The third word of the 12-byte row decides between 3 and 2. Without a usable row the answer
    // is 2.
    return s32(get_be32(app_wk.awake_tbl + 12 * row + 8)) > 0 ? 3 : 2;
}

// ---- Option models ----

namespace {

// Unused models and pairs are 0. A pair names a row of the texture-list table and the first page
// its labels fill.
struct OptRow {
    s16 id;
    s16 mdl[2];
    s16 pair[2][2];
};
// id 0: the members of character list 10013 (but not 275).
const OptRow kOpt[] = {
    {0, {3890, 3891}, {{525, 123}, {0, 0}}},    {191, {3892, 3893}, {{528, 125}, {0, 0}}},
    {49, {3895, 3896}, {{527, 126}, {0, 0}}},   {50, {3895, 3896}, {{527, 126}, {0, 0}}},
    {74, {3897, 3898}, {{526, 127}, {0, 0}}},   {83, {3899, 3900}, {{529, 128}, {0, 0}}},
    {193, {3902, 3903}, {{530, 129}, {531, 130}}}, {92, {3901, 0}, {{0, 0}, {0, 0}}},
    {312, {3904, 0}, {{0, 0}, {0, 0}}},         {336, {3905, 0}, {{0, 0}, {0, 0}}},
    {189, {3894, 0}, {{0, 0}, {0, 0}}},
};

const OptRow* opt_row(int id) {
    // The list members are tested first and share the row with id 0. The loop below skips that
    // row, so it cannot be matched by id.
    if (id > 0 && ChkPlyID_Mavik(id, 0)) return &kOpt[0];
    for (const OptRow& r : kOpt)
        if (r.id != 0 && r.id == id) return &r;
    return nullptr;
}

// Values already present are ignored, and once cap is reached new ones are dropped, which leaves
// room for the closing 0.
void add_unique(int* list, int& n, int v, int cap) {
    for (int i = 0; i < n; i++)
        if (list[i] == v) return;
    if (n < cap) list[n++] = v;
}

void sort_end(int* list, int n) {
    // The closing 0 is written behind the sorted values, so the array needs n + 1 places.
    std::qsort(list, size_t(n), sizeof(int), _compareInt);
    list[n] = 0;
}

constexpr int OPT_LIST_CAP = 63;  // callers pass 64 words

// An option row's 0-ended list: the row is a list of the texture-list table, whose labels fill
// consecutive pages from the pair's first page on. A row outside the table has no list.
const be<s32>* opt_mdl_tbl(int row) {
    if (app_wk.texlist_tbl == nullptr || row < 0 || row >= app_wk.texlist_num) return nullptr;
    return TEXListGet(row);
}

}  // namespace

// The subtraction gives the right order as long as the difference fits in an int, which holds for
// the small positive model and page numbers sorted here.
int _compareInt(const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); }

// Writes at most two models and three pairs, each list closed by 0, so 3 and 7 ints are enough. A
// player without an option row gets two empty lists.
void ListupMDLRegist(int id, int* models, int* pairs) {
    int nm = 0, np = 0;
    if (const OptRow* r = opt_row(id)) {
        for (s16 m : r->mdl)
            if (m) models[nm++] = m;
        for (const auto& p : r->pair)
            if (p[0]) {
                pairs[np++] = p[0];
                pairs[np++] = p[1];
            }
        // This pair is added for each player with an option row, whatever his own pairs are.
        pairs[np++] = 532;
        pairs[np++] = 131;
    }
    models[nm] = 0;
    pairs[np] = 0;
}

// Merges the option models and texture pages of the 0-ended id list, without repeats and in rising
// order. Ids 49 and 50 share a row, so listing both gives 3895 and 3896 once.
void ListupMDLOptUse(const int* ids, int* models, int* texs) {
    int nm = 0, nt = 0;
    for (int i = 0; ids[i] != 0; i++) {
        int m[8], p[16];
        ListupMDLRegist(ids[i], m, p);
        for (int k = 0; m[k] != 0; k++) add_unique(models, nm, m[k], OPT_LIST_CAP);
        for (int k = 0; p[k] != 0; k += 2) {
            const int row = p[k], t = p[k + 1];
            const be<s32>* l = opt_mdl_tbl(row);
            // Only the length of the texture list matters, not its labels: two labels from page
            // 126 on add pages 126 and 127.
            for (int j = 0; l != nullptr && l[j] != 0; j++) add_unique(texs, nt, t + j, OPT_LIST_CAP);
        }
    }
    sort_end(models, nm);
    sort_end(texs, nt);
}

// Gives the player's models that are missing from used: id 49 with 3895 in use leaves 3896.
void ListupMDLOptNotUseMdl(int id, const int* used, int* out) {
    int m[8], p[16], n = 0;
    ListupMDLRegist(id, m, p);
    for (int k = 0; m[k] != 0; k++) {
        bool in = false;
        for (int j = 0; used[j] != 0; j++) in |= used[j] == m[k];
        if (!in) out[n++] = m[k];
    }
    sort_end(out, n);
}

void ListupMDLOptNotUseTex(const int* used, int* out) {
    int n = 0;
    // These pages span the first pages named in the option rows, 123 to 131. They are visited in
    // rising order, so no sort is needed, and out must hold ten ints.
    for (int t = 123; t <= 131; t++) {
        bool in = false;
        for (int j = 0; used[j] != 0; j++) in |= used[j] == t;
        if (!in) out[n++] = t;
    }
    out[n] = 0;
}
