// Team entry and match-player records: a side entered from the team table, from a saved team
// record or from a favourite line-up; the look-ups by player id; the fused forms.
#include <cstring>

#include "app/appli.h"
#include "library/wii_debug.h"
#include "app/master.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"

namespace {

// Turns a team into match-ready data in two parallel places: the side's PLAYER_DEF list and the
// player records of match_setting, paired by slot number. Table teams are loaded first and then
// adjusted for awakening, whereas saved teams are validated, reordered and rebuilt from the master
// definitions. Both ways end by clearing unused list entries, setting item stocks and raising a
// change flag. Used slots must stay packed from 0, because an id of 0 ends the look-ups by player
// id that results and fused forms depend on.
constexpr int SIDE_LIST_CLEAR = 18;
constexpr u32 SIDE_DATA_CHANGED = 0x800;  // app_wk.flag4

MATCH_SETTING_TEAM& team_of(int side) { return match_setting.team[side]; }

// The record's 17 parameter bytes from a 20-byte team row or a 25-byte saved one.
void set_params(MATCH_SETTING_PLAYER& r, const u8* bytes) {
    std::memcpy(r.param_base, bytes, sizeof r.param_base);
    std::memcpy(r.param_ext, bytes + sizeof r.param_base, sizeof r.param_ext);
}

// Null when the team, its table or the row is out of range; the caller then keeps the parameters
// already in the record.
const u8* team_param_row(int team, int row) {
    if (team < 0 || team >= TEAM_NUM || app_wk.team_param_tbl[team] == nullptr) return nullptr;
    if (row < 0 || row >= app_wk.team_param_num[team]) return nullptr;
    return app_wk.team_param_tbl[team] + TEAM_PARAM_ROW * row;
}

// Word n of the awakening rows (three words a row); 0 outside them.
s32 awake_word(int n) {
    if (app_wk.awake_tbl == nullptr || n < 0 || n >= app_wk.awake_num * 3) return 0;
    return s32(get_be32(app_wk.awake_tbl + 4 * n));
}

s32 move_kind(int move) {
    // Move 0 means no move. Failure is -1 because 0 is itself a valid kind.
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return -1;
    return s32(get_be32(app_wk.waza_tbl + 100 * move));
}

s16 move_rank(int move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return 0;
    return s16(get_be16(app_wk.waza_tbl2 + 140 * move));
}

// An awakened move goes to the slot its kind gives: shoot and keeper moves by their rank, offense
// and defense to the first slot.
void put_stage_move(PLAYER_DEF& d, int move) {
    const s32 k = move_kind(move);
    // The mask keeps the rank within the four columns of the move table. Kind 3 with rank 2 goes
    // to waza[3][2], but kind 1 with rank 2 goes to waza[1][0]; an unknown kind is dropped.
    const int rank = move_rank(move) & 3;
    if (k == 0 || k == 3) d.waza[k][rank] = s16(move);
    else if (k == 1 || k == 2) d.waza[k][0] = s16(move);
}

// Rebuilds the team's two keyman ids from the list flags. The first two flagged players in list
// order win, and further ones lose the flag so that list and ids agree. Supporters are passed over
// with their flags untouched.
void keymen_from_list(int side) {
    PLAYER_DEF* list = PlyDefSideList(side);
    MATCH_SETTING_TEAM& t = team_of(side);
    t.keyman[0] = t.keyman[1] = 0;
    int n = 0;
    for (int i = 0; list != nullptr && i < SIDE_MEMBERS; i++) {
        PLAYER_DEF& d = list[i];
        if (d.ply_id == 0 || PlyDefIsSupporter(&d) || !(d.flags & PLYDEF_KEYMAN)) continue;
        if (n < 2) t.keyman[n++] = s16(d.ply_id.get());
        else d.flags = d.flags & ~PLYDEF_KEYMAN;
    }
}

// Zeroing the id is enough to mark an entry empty; its other fields keep their old contents.
void clear_defs_from(PLAYER_DEF* list, int from) {
    for (int i = from; list != nullptr && i < SIDE_LIST_CLEAR; i++) list[i].ply_id = 0;
}

}  // namespace

// ---- A team of the team table ----

void MatchSetting_EntryPlayerForMatch(int side, int team, int variant) {
    MATCH_SETTING_TEAM& t = team_of(side);
    // 1-2.
    t.team_variant = s8(variant);
    t.item_spent_count = 0;
    PLYDEFLoad_Team(side, team, variant);
    ReassignPlydefToPosition(side);
    // 3-4.
    MatchSetting_InitExp();
    MatchSetting_InitPlayerParam(side, false);
    // 5.
    PLAYER_DEF* list = PlyDefSideList(side);
    int n = 0;
    // n ends as the number of filled entries, and the clearing below starts from it.
    for (; list != nullptr && n < SIDE_MEMBERS && list[n].ply_id != 0; n++) {
        MATCH_SETTING_PLAYER& r = t.player[n];
        PLAYER_DEF& d = list[n];
        r.item_flags = 0;
        if (const u8* row = team_param_row(team, r.param_row)) set_params(r, row);
        r.velkor_point = 0;
        r.gp = r.param_base[0][0];
        r.awake_bonus = 0;
        const int level = r.awake_level;
        if (level > 0) {
            for (int p = 0; p < 7; p++) {
                // Pair 0, the GP, rises by its own game parameter and the six others share one.
                // Value and cap go up by the same amount; the cast back to a byte wraps above 255.
                const s32 up = GameParam(p == 0 ? 1907 : 1906);
                r.param_base[p][0] = u8(r.param_base[p][0] + up);
                r.param_base[p][1] = u8(r.param_base[p][1] + up);
            }
            const SAVEDATA_PLAYER* sp = Savedata_getPlayerData(r.ply_id);
            // Level 2 brings the moves in waza_ex 1 to 3, and level 3 adds 4 to 6 to them. Level 1
            // adds none, and a player without save data gets none.
            for (int s = 2; s <= level && s <= 3 && sp != nullptr; s++)
                for (int j = 0; j < 3; j++) {
                    const int move = sp->waza_ex[1 + 3 * (s - 2) + j];
                    if (move > 0) put_stage_move(d, move);
                }
            // Three words per awakening row, one for each level: row 5 at level 2 reads word 16.
            r.awake_bonus = s16(awake_word(d.awake_row * 3 + level - 1));
        }
        std::memset(r.item_delta, 0, sizeof r.item_delta);
        std::memset(r.keyman_delta, 0, sizeof r.keyman_delta);
    }
    // 6-7.
    clear_defs_from(list, n);
    keymen_from_list(side);
    // 8-9.
    MatchSetting_InitItemUse(side);
    std::memset(t.item_num, 0, sizeof t.item_num);
    std::memset(t.item_num_saved, 0, sizeof t.item_num_saved);
    const TEAM_DEF* def = getTeamDef(team, variant);
    // The list holds one entry per item and ends at a negative value, so 3, 3, 7, -1 gives two of
    // kind 3 and one of kind 7.
    for (int i = 0; def != nullptr && def->item_list != nullptr && def->item_list[i] >= 0; i++) {
        const int kind = def->item_list[i];
        if (kind >= MS_ITEM_KINDS) continue;
        t.item_num[kind]++;
        t.item_num_saved[kind]++;
    }
    // 10.
    t.team_point_bonus = 0;
    app_wk.flag4 |= SIDE_DATA_CHANGED;
}

// ---- A saved team record ----

bool MatchSetting_ChkSavedTeam(const void* saved) {
    if (saved == nullptr) return false;
    const RIM_TEAM& rt = *reinterpret_cast<const RIM_TEAM*>(static_cast<const SAVEDATA_RIM*>(saved)->team);
    const SV_TEAM_HEAD& h = *reinterpret_cast<const SV_TEAM_HEAD*>(rt.head);
    // Returns false so that a check can report and leave in one statement.
    auto bad = [](const char* what, int v) {
        cprintf("saved team damaged : %s %d\n", what, v);
        return false;
    };
    if (h.team_id < 0 || h.team_id >= TEAM_NUM) return bad("team", h.team_id);
    if (h.uniform < 0 || h.uniform > 1) return bad("kit", h.uniform);
    // With no formation table loaded the count is 0 and each record is refused here.
    if (h.formation < 0 || h.formation >= app_wk.formation_num) return bad("formation", h.formation);
    int members = 0;
    for (int k = 0; k < 16; k++) {
        const SV_TEAM_ENTRY& e = h.entry[k];
        // Empty entries may lie between used ones, so they are skipped rather than ending the
        // scan.
        if (e.ply_id == 0) continue;
        // The id must fit both the fixed limit and the number of definitions loaded, because it
        // later indexes the master table.
        if (e.ply_id < 1 || e.ply_id > PLYDEF_ID_MAX || e.ply_id >= app_wk.plydef_num) return bad("player", e.ply_id);
        if (e.position < 0 || e.position >= app_wk.pos_num) return bad("position", e.position);
        const RIM_PLAYER& p = rt.player[RIM_PlayerEntry(rt, k)];
        const s32 level = p.awake_level;
        if (level < 0 || level > 3) return bad("awakening level", level);
        // Move 0, an empty slot, passes.
        for (const be<s16>& w : p.waza)
            if (w < 0 || w >= app_wk.waza_tbl2_num) return bad("move", w);
        members++;
    }
    if (members < 1) return bad("members", members);
    for (int i = 0; i < MS_ITEM_KINDS; i++)
        if (rt.item[i] < 0 || rt.item[i] > SAVEDATA_ITEM_MAX) return bad("item stock", i);
    return true;
}

// Takes just the ids and the name from the record; players, kit and formation follow with
// MatchSetting_EntryPlayerForMatch.
void MatchSetting_SetTeamID(int side, void* saved) {
    if (!MatchSetting_ChkSavedTeam(saved)) return;
    const RIM_TEAM& rt = *reinterpret_cast<const RIM_TEAM*>(static_cast<const SAVEDATA_RIM*>(saved)->team);
    const SV_TEAM_HEAD& h = *reinterpret_cast<const SV_TEAM_HEAD*>(rt.head);
    MATCH_SETTING_TEAM& t = team_of(side);
    t.team_id = t.base_team_id = s8(h.team_id.get());
    t.saved_team = 1;
    // The extra zero byte ends a name that fills its saved field.
    char name[sizeof rt.team_name + 1] = {};
    std::memcpy(name, rt.team_name, sizeof rt.team_name);
    std::strncpy(t.team_name, name, MS_TEAM_NAME_LEN - 1);
    t.team_name[MS_TEAM_NAME_LEN - 1] = '\0';
}

// Enters a saved team. It does not set the team id of the side, which is the work of
// MatchSetting_SetTeamID.
void MatchSetting_EntryPlayerForMatch(int side, void* saved) {
    if (!MatchSetting_ChkSavedTeam(saved)) return;
    const RIM_TEAM& rt = *reinterpret_cast<const RIM_TEAM*>(static_cast<const SAVEDATA_RIM*>(saved)->team);
    const SV_TEAM_HEAD& h = *reinterpret_cast<const SV_TEAM_HEAD*>(rt.head);
    MATCH_SETTING_TEAM& t = team_of(side);
    PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return;
    // 1-3.
    t.team_variant = 0;
    t.item_spent_count = 0;
    std::memset(list, 0, 17 * sizeof(PLAYER_DEF));
    const int team = h.team_id;
    const TEAM_DEF* tdef = getTeamDef(team, 0);
    t.uniform = u8(h.uniform.get());
    t.coach_id = s16(h.coach_id.get());
    t.manager_id = s16(h.manager_id.get());
    t.formation = u8(h.formation.get());
    MatchSetting_InitExp();
    // 4. Starters, then the bench, each in entry order; no supporters, no player twice.
    int order[16], n = 0;
    for (int pass = 0; pass < 2; pass++)
        for (int k = 0; k < 16; k++) {
            const SV_TEAM_ENTRY& e = h.entry[k];
            if (e.ply_id == 0 || ((e.flags & SV_ENTRY_BENCH) != 0) != (pass == 1) || ChkPlyIDToSupporter(e.ply_id)) continue;
            bool taken = false;
            // The first entry of a player wins. Starters are collected first, so a starter beats a
            // bench entry with the same id.
            for (int j = 0; j < n; j++) taken |= h.entry[order[j]].ply_id == e.ply_id;
            if (!taken) order[n++] = k;
        }
    // 5.
    int keys = 0, serial = side == 0 ? 82 : 100;
    bool mark = false;
    const s16 mode = match_setting.game_mode;
    for (int b = 0; b < n; b++) {
        const int k = order[b];
        const SV_TEAM_ENTRY& e = h.entry[k];
        const RIM_PLAYER& sp = rt.player[RIM_PlayerEntry(rt, k)];
        MATCH_SETTING_PLAYER& r = t.player[b];
        PLAYER_DEF& d = list[b];
        r.item_flags = 0;
        // The master definition is copied first because everything below overrides parts of the
        // copy.
        d = *GetPlayerDefMaster(e.ply_id);
        // These marks are stripped from the master flags so that the saved entry decides them.
        u32 fl = d.flags & ~(PLYDEF_SHOW_MARK | PLYDEF_KICKERS | PLYDEF_KEYMAN);
        std::memset(r.item_delta, 0, sizeof r.item_delta);
        std::memset(r.keyman_delta, 0, sizeof r.keyman_delta);
        // Slots from 11 on are reserves and cannot be keymen; among the first eleven, the first
        // two flagged entries are taken.
        if (b >= 11) fl |= PLYDEF_RESERVE;
        else if ((e.flags & SV_ENTRY_KEY) && keys < 2) {
            fl |= PLYDEF_KEYMAN;
            keys++;
        }
        if ((e.flags & SV_ENTRY_MARK) && !mark) {
            fl |= PLYDEF_SHOW_MARK;
            mark = true;
        }
        for (int g = 0; g < n; g++)
            if (g != b) r.kizuna[g] = rt.kizuna[k][order[g]];
        fl |= u32(e.flags) & PLYDEF_KICKERS;
        const u32 pf = sp.mode_flags;
        // The game mode decides which saved bit counts: 0x1 in modes 4, 5 and 7, 0x2 in the
        // others. MatchSetting_InitPlayerParam keeps both resulting item flags, so they survive
        // the reset further down.
        if (mode == 4 || mode == 5 || mode == 7) {
            if (pf & 0x1) r.item_flags = 0x10;
        } else if (pf & 0x2) {
            r.item_flags = 0x20;
        }
        d.serial = serial++;
        // Must be set before MatchSetting_SetupCorvalen, which finds this record by its player id.
        r.ply_id = s16(e.ply_id.get());
        d.ply_id = e.ply_id.get();
        d.entry_no = b;
        d.team_id = team;
        d.param_row = -1;
        s32 pos = e.position;
        // A keeper among the reserves gets the bench position instead.
        if (b >= 11 && pos == POSITION_KEEPER) pos = POSITION_BENCH;
        r.position = pos;
        d.position = pos;
        r.number = s16(e.number.get());
        d.number = e.number.get();
        r.awake_level = sp.awake_level;
        r.awake_bonus = s16(sp.awake_bonus.get());
        // Stored now because MatchSetting_SetupCorvalen reads the show mark from the definition
        // and adds PLYDEF_CORV_SET to it; the local copy is read back afterwards to pick that up.
        d.flags = fl;
        SetTeamDefToBodyEx(&d, pos, side, tdef);
        MatchSetting_SetupCorvalen(side, &d);
        fl = d.flags;
        if (pf & 0x10) fl |= PLYDEF_CORV_STAGE2;
        if (pf & 0x20) fl |= PLYDEF_CORV_LV;
        if (pf & 0x40) fl |= PLYDEF_WAZA407;
        // Prepared fused forms stay enabled only if the saved bits hold 0x10 or 0x20; 0x40 alone
        // is not enough.
        if (!(pf & 0x30)) fl &= ~PLYDEF_CORV_SET;
        d.flags = fl;
        // The saved moves are one flat row, so move 6 lands in [1][2]. waza_saved keeps a second
        // copy for MatchSetting_RestoreWazaSetting.
        for (int w = 0; w < 16; w++) {
            const s16 v = sp.waza[w];
            r.waza[w / 4][w % 4] = v;
            r.waza_saved[w] = v;
            d.waza[w / 4][w % 4] = v;
        }
        r.union_waza = r.waza_saved[16] = sp.waza[16];
        d.union_waza = sp.waza[16].get();
        set_params(r, sp.param);
    }
    // 6.
    for (int b = n; b < MS_PLAYERS; b++) {
        MATCH_SETTING_PLAYER& r = t.player[b];
        const TEAM_MEMBER empty{};
        MatchSetting_SetMember(&r, &empty);
        std::memset(r.param_base, 0, sizeof r.param_base);
        std::memset(r.param_ext, 0, sizeof r.param_ext);
    }
    clear_defs_from(list, n);
    // 7.
    for (int b = 0; b < n && b < 11 && keys < 2; b++)
        if (!(list[b].flags & PLYDEF_KEYMAN)) {
            list[b].flags = list[b].flags | PLYDEF_KEYMAN;
            keys++;
        }
    // If no entry carried the mark, the first player gets it.
    if (!mark && n > 0) list[0].flags = list[0].flags | PLYDEF_SHOW_MARK;
    // 8-9.
    MatchSetting_InitPlayerParam(side, true);
    MatchSetting_InitItemUse(side);
    for (int i = 0; i < MS_ITEM_KINDS; i++) t.item_num[i] = t.item_num_saved[i] = rt.item[i];
    app_wk.flag4 |= SIDE_DATA_CHANGED;
}

// Builds player records alone, without touching the definition list. Rejected members leave no gap
// because n advances just for accepted ones, and a player without save data keeps zero parameters.
void MatchSetting_MakePlayerFromFavorite(SV_FAVORITE_DATA* fav, int side) {
    MATCH_SETTING_TEAM& t = team_of(side);
    std::memset(t.player, 0, sizeof t.player);
    int n = 0;
    for (const SV_TEAM_MEMBER& m : fav->team.member) {
        const s32 id = s32(m.player.get());
        if (id <= 0 || id > PLYDEF_ID_MAX || ChkPlyIDToSupporter(id)) continue;
        MATCH_SETTING_PLAYER& r = t.player[n++];
        r.ply_id = s16(id);
        r.number = s16(m.number.get());
        for (int w = 0; w < 16; w++) r.waza[w / 4][w % 4] = fav->wazaset[id][w];
        r.union_waza = fav->wazaset[id][16];
        if (const SAVEDATA_PLAYER* sp = Savedata_getPlayerData(id)) {
            set_params(r, sp->param);
            r.gp = r.param_base[0][0];
            for (int p = 0; p < 6; p++) r.param[p] = s8(r.param_base[1 + p][0]);
        }
    }
}

// ---- Resets and look-ups ----

void MatchSetting_InitPlayerParam(int side, bool full) {
    MATCH_SETTING_TEAM& t = team_of(side);
    for (MATCH_SETTING_PLAYER& r : t.player) {
        if (r.ply_id == 0 || ChkPlyIDToSupporter(r.ply_id)) continue;
        if (full) {
            r.velkor_point = 0;
            r.gp = r.param_base[0][0];
        }
        // Shifted by one because pair 0 is the GP.
        for (int p = 0; p < 6; p++) r.param[p] = s8(r.param_base[1 + p][0]);
        std::memset(r.item_delta, 0, sizeof r.item_delta);
        std::memset(r.keyman_delta, 0, sizeof r.keyman_delta);
        // Of the item flags, 0x02, 0x10 and 0x20 survive the reset.
        r.item_flags &= 0x02 | 0x10 | 0x20;
    }
    if (full) t.team_point_bonus = 0;
    t.team_item_flags = 0;
}

// Writes the 17 moves kept at entry back to the user save, indexed by player id; ids outside the
// save table are skipped.
void MatchSetting_RestoreWazaSetting(int side) {
    for (const MATCH_SETTING_PLAYER& r : team_of(side).player) {
        if (r.ply_id <= 0 || r.ply_id >= s32(SAVEDATA_PLAYERS)) continue;
        for (int w = 0; w < 17; w++) g_Savedata_Usr.wazaset[r.ply_id][w] = r.waza_saved[w];
    }
}

// Sets the reserve flag again purely from the list position: the first eleven lose it, and the
// others gain it up to the first empty entry.
void MatchSetting_ResetReserver() {
    for (int s = 0; s < 2; s++) {
        PLAYER_DEF* list = PlyDefSideList(s);
        if (list == nullptr) continue;
        for (int i = 0; i < 11; i++) list[i].flags = list[i].flags & ~PLYDEF_RESERVE;
        for (int i = 11; i < SIDE_MEMBERS && list[i].ply_id != 0; i++) list[i].flags = list[i].flags | PLYDEF_RESERVE;
    }
}

int MatchSetting_GetReserverNum(int side) {
    PLAYER_DEF* list = PlyDefSideList(side);
    int n = 0;
    for (int i = 11; list != nullptr && i < SIDE_MEMBERS; i++) n += list[i].ply_id != 0 && !PlyDefIsSupporter(&list[i]);
    return n;
}

// The result is a slot number valid for the player records and the result table alike. The search
// stops at the first empty slot, and id 0 gives -1.
int MatchSetting_GetPlyidToDef(int side, int ply_id) {
    const MATCH_SETTING_PLAYER* p = team_of(side).player;
    for (int i = 0; i < MS_PLAYERS && p[i].ply_id != 0; i++)
        if (p[i].ply_id == ply_id) return i;
    return -1;
}

MATCH_SETTING_PLAYER* MatchSetting_GetPlayerInfo(int side, int ply_id) {
    const int i = MatchSetting_GetPlyidToDef(side, ply_id);
    return i < 0 ? nullptr : &team_of(side).player[i];
}

// ---- Fused forms ----

bool MatchSetting_SetupCorvalen(int side, PLAYER_DEF* def) {
    MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(side, def->ply_id);
    if (r != nullptr) r->corv_def[0] = r->corv_def[1] = nullptr;
    PLAYER_DEF* ring = reinterpret_cast<PLAYER_DEF*>(app_wk.plyscratch);
    bool any = false;
    for (int n = 0; n < 2 && ring != nullptr; n++) {
        const int partner = GetCorvalenPlyID(def->ply_id, n);
        const PLAYER_DEF* m = partner > 0 ? GetPlayerDefMaster(partner) : nullptr;
        // The first missing partner ends the loop, so a second form exists only together with a
        // first.
        if (m == nullptr) break;
        // The forms live in a ring shared by both sides. A stored pointer therefore holds its form
        // until CORV_RING_LEN further forms have been prepared and its entry is reused.
        PLAYER_DEF& f = ring[app_wk.plyscratch_num];
        f = *m;
        f.body_mdl = def->body_mdl.get();
        f.body_mdl2 = def->body_mdl2.get();
        f.team_id = def->team_id.get();
        f.position = def->position.get();
        f.entry_no = def->entry_no.get();
        f.number = def->number.get();
        f.serial = def->serial.get();
        // The show mark follows the player, not the partner; the other flags stay those of the
        // partner.
        f.flags = (f.flags & ~PLYDEF_SHOW_MARK) | (def->flags & PLYDEF_SHOW_MARK);
        def->flags = def->flags | PLYDEF_CORV_SET;
        if (r != nullptr) r->corv_def[n] = &f;
        app_wk.plyscratch_num = (app_wk.plyscratch_num + 1) % CORV_RING_LEN;
        any = true;
    }
    return any;
}

// Finds a form by its own id among the two prepared for the player. Null if the player is not on
// the side or has no such form.
PLAYER_DEF* MatchSetting_GetIDToCorvalenPlyDef(int side, int ply_id, int form_id) {
    if (form_id <= 0) return nullptr;
    MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(side, ply_id);
    if (r == nullptr) return nullptr;
    for (PLAYER_DEF* f : r->corv_def)
        if (f != nullptr && f->ply_id == form_id) return f;
    return nullptr;
}
