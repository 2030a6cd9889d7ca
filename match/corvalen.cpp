// Fusion (Corvalen) player data: the fusion table, its look-ups, the fused moves of a definition,
// the start, display, end and undo of a fusion on a side list and its match character, and the
// trance-level bits.
#include <initializer_list>

#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/matchinfo.h"
#include "match/matchply.h"
#include "menu/MenuTeamSetting.h"

// Looks up fusion forms in a table that ends at base_id -1 and copies a form's technique, face and
// moves onto a side-list entry, or puts the entry's own values back. A base player and a slot lead
// to one row, and its partner_id leads to the master record of the fused form.
// SetCorvalenPlayerDef applies flags, technique and moves, SetCorvalenPlayerDef2 the face and
// match info. The two resets undo this, but the moves only come back in the second. The current
// form is kept in the entry's flags and corv_ply_id.
const CORVALEN_DATA g_CorvalenTable[] = {
    {194, 0, 380, 235, 416, 0}, {208, 0, 381, 235, 82, 0},  {253, 0, 382, 235, 428, 219}, {209, 0, 383, 235, 145, 0},
    {304, 0, 384, 235, 63, 0},  {301, 0, 377, 235, 404, 0}, {301, 1, 385, 235, 381, 0},   {219, 0, 386, 235, 215, 0},
    {193, 0, 387, 235, 394, 0}, {302, 0, 388, 235, 61, 0},  {192, 0, 378, 235, 348, 0},   {192, 1, 389, 235, 210, 407},
    {303, 0, 379, 235, 313, 0}, {350, 0, 390, 235, 28, 0},  {350, 1, 391, 235, 397, 0},   {-1, 0, 0, 0, 0, 0},
};

namespace {

constexpr u16 WAZA_FUSION_FLAGS = 0x3;
constexpr int WAZA_FLAGS_AT = 134;

// Move 0 means no move, so it gives -1, as does an id past the table or a null table. Callers
// compare the result with kinds 0 to 3 and so pass over it.
s32 move_kind(int move) {
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return -1;
    return s32(get_be32(app_wk.waza_tbl + 100 * move));
}

const u8* move_def(int move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + 140 * move;
}

bool is_fusion_move(int move) {
    const u8* d = move_def(move);
    return d != nullptr && (get_be16(d + WAZA_FLAGS_AT) & WAZA_FUSION_FLAGS) != 0;
}

// The mask keeps the rank in 0 to 3 even for a negative half-word, so it can index the four
// entries of a waza row. A move without a definition has rank 0.
int move_rank(int move) {
    const u8* d = move_def(move);
    return d == nullptr ? 0 : s16(get_be16(d)) & 3;
}

// `list` is id's character list (GetPLYIDToListID(id, 0)), found once for the whole table.
bool same_character(int base, int id, int list) {
    // With a character list, other ids of the same character find the base player's row too; with
    // list 0 the ids must be equal.
    return list != 0 ? ChkPLYIDInListID(list, base, 0) != 0 : base == id;
}

}  // namespace

const CORVALEN_DATA* GetCorvalenData(int n) {
    if (n < 0) return nullptr;
    // Tests each row up to n, so a large n stops at the end row and never reads past the table: 14
    // gives the last row, 15 and above give null.
    for (int i = 0; i <= n; i++)
        if (g_CorvalenTable[i].base_id == -1) return nullptr;
    return &g_CorvalenTable[n];
}

const CORVALEN_DATA* GetCorvalenData(int id, int slot) {
    const int list = GetPLYIDToListID(id, 0);
    for (const CORVALEN_DATA* r = g_CorvalenTable; r->base_id != -1; r++)
        if (r->slot == slot && same_character(r->base_id, id, list)) return r;
    return nullptr;
}

int GetCorvalenPlyID(int id, int slot) {
    const CORVALEN_DATA* r = GetCorvalenData(id, slot);
    return r == nullptr ? 0 : r->partner_id;
}

// Compares ids exactly, without character lists: 385 stores 301 in base. On a return of 0 base
// keeps its old value.
int IsCorvalenPlayer(int id, int* base) {
    for (const CORVALEN_DATA* r = g_CorvalenTable; r->base_id != -1; r++)
        if (r->partner_id == id) {
            if (base != nullptr) *base = r->base_id;
            return 1;
        }
    return 0;
}

// The loop ends at the first slot without a row, so a player's slots must run from 0 without a
// gap. Unlike ChkCorvalenGK it ignores a kind 3 move in corv_waza2.
int GetCorvalenWazaKeeper(int id) {
    for (int slot = 0; const CORVALEN_DATA* r = GetCorvalenData(id, slot); slot++)
        if (move_kind(r->corv_waza) == 3) return r->corv_waza;
    return 0;
}

int ChkCorvalenGK(int id) {
    for (int slot = 0; const CORVALEN_DATA* r = GetCorvalenData(id, slot); slot++)
        if (move_kind(r->corv_waza) == 3 || move_kind(r->corv_waza2) == 3) return 1;
    return 0;
}

int ChkWazaGetCorvalenSaikyoTarvex(const PLAYER_DEF* def) { return (def->flags & PLYDEF_WAZA407) ? 1 : 0; }

int ChkWazaGetCorvalen(int move, const PLAYER_DEF* def) {
    return move == 407 ? ChkWazaGetCorvalenSaikyoTarvex(def) : 1;
}

void SetWazaCorvalen(PLAYER_DEF* def, int slot) {
    const CORVALEN_DATA* r = GetCorvalenData(def->ply_id, slot);
    // 1. Fusion moves of an earlier form go.
    for (auto& kind : def->waza)
        for (auto& w : kind)
            if (w != 0 && is_fusion_move(w)) w = 0;
    if (def->union_waza != 0 && is_fusion_move(def->union_waza)) def->union_waza = 0;
    if (r == nullptr) return;
    // 2. The form's moves, by kind and rank.
    for (int move : {int(r->corv_waza), int(r->corv_waza2)}) {
        // corv_waza2 comes second and wins when both moves land in the same place. Base 192 in
        // slot 1 has moves 210 and 407, and 407 is skipped unless the entry has its flag.
        if (move == 0 || (move == 407 && !ChkWazaGetCorvalen(move, def))) continue;
        const int s = move_rank(move);
        switch (move_kind(move)) {
        case 3: def->waza[3][s] = s16(move); break;
        case 2:
        case 1: {
            const int k = move_kind(move);
            // In kinds 1 and 2 the form's move replaces the whole row: rank 2 leaves {0, 0, move,
            // 0}. Kinds 0 and 3 overwrite one entry and keep the others.
            for (auto& w : def->waza[k]) w = 0;
            def->waza[k][s] = s16(move);
            break;
        }
        case 0:
            if (s == 3) def->union_waza = s16(move);
            else def->waza[0][s] = s16(move);
            break;
        default: break;
        }
    }
}

// Leaves PLYDEF_CORV_ON as it is, and ResetCorvalenMatchEnd finds the entries to restore by that
// bit.
void ResetCorvalenPlayerDef(int, PLAYER_DEF* def) {
    def->flags = (def->flags | PLYDEF_CORV_OFF) & ~PLYDEF_CORV_CHG;
    if (const PLAYER_DEF* m = GetPlayerDefMaster(def->ply_id)) def->tech_bit = m->tech_bit.get();
}

void ResetCorvalenPlayerDef2(int side, PLAYER_DEF* def) {
    if (const PLAYER_DEF* m = GetPlayerDefMaster(def->ply_id)) {
        def->face_tex = m->face_tex.get();
        def->face_tex2 = m->face_tex2.get();
    }
    const int entry = def->entry_no;
    if ((side == 0 || side == 1) && entry >= 0 && entry < 16) {
        match_info.pl_info[side][entry].corv_enable = 0;
        match_info.pl_info[side][entry].velkor = 0;
    }
    // The moves come back from the saved move setting or from the match record.
    if (MenuCmnTeamMember_ChkUseFromSavedata(side)) {
        const int id = def->ply_id;
        if (id <= 0 || id >= int(SAVEDATA_PLAYERS)) return;
        const auto& set = g_Savedata_Usr.wazaset[id];
        // The saved set is flat, four moves to a row: index 6 is waza[1][2]. The union move
        // follows at index 16.
        for (int w = 0; w < 16; w++) def->waza[w / 4][w % 4] = set[w].get();
        def->union_waza = set[16].get();
    } else if (const MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(side, def->ply_id)) {
        for (int w = 0; w < 16; w++) def->waza[w / 4][w % 4] = r->waza[w / 4][w % 4];
        def->union_waza = r->union_waza;
    }
}

void ResetCorvalenMatchEnd() {
    for (int side = 0; side < 2; side++) {
        PLAYER_DEF* list = PlyDefSideList(side);
        if (list == nullptr) continue;
        for (int k = 0; k < 16; k++) {
            if (!(u32(list[k].flags) & PLYDEF_CORV_ON)) continue;
            ResetCorvalenPlayerDef(side, &list[k]);
            ResetCorvalenPlayerDef2(side, &list[k]);
        }
        // Done for the entries that never fused as well, and it takes the two trance-level bits
        // along. It has to follow the loop above, which still reads the flags.
        for (int k = 0; k < 16; k++) list[k].flags = u32(list[k].flags) & ~(0x00F00000u | 0x0C000000u);
    }
}

// ---- Fusion in the match: the player-work forms ----

namespace {

// The side-list entry of a match character.
PLAYER_DEF* entry_of(const _PWORK* pw) {
    return pw == nullptr ? nullptr : GetPLYIDToPlayerEntryTeam(pw->ply_id, pw->side);
}

// The master record of a player's fused form in a slot; null when the slot has none.
const PLAYER_DEF* form_of(int ply_id, int slot) {
    const CORVALEN_DATA* r = GetCorvalenData(ply_id, slot);
    return r == nullptr ? nullptr : GetPlayerDefMaster(r->partner_id);
}

}  // namespace

PLAYER_DEF* SetCorvalenPlayerDef(_PWORK* pw, int slot) {
    // 1. The entry; slot -1 takes the slot of its current form.
    PLAYER_DEF* d = entry_of(pw);
    if (d == nullptr) return nullptr;
    // With corv_ply_id 385 this finds slot 1 and applies the same form again; an id that is not in
    // the table leaves slot 0.
    if (slot < 0) {
        slot = 0;
        for (const CORVALEN_DATA* r = g_CorvalenTable; r->base_id != -1; r++)
            if (r->partner_id == d->corv_ply_id) {
                slot = r->slot;
                break;
            }
    }
    // 2. The form; a slot without one changes nothing.
    const PLAYER_DEF* f = form_of(pw->ply_id, slot);
    if (f == nullptr) return nullptr;
    // 3. Fused, with the form's technique.
    d->flags = (d->flags | PLYDEF_CORV_ON | PLYDEF_CORV_CHG) & ~PLYDEF_CORV_OFF;
    d->corv_ply_id = s16(f->ply_id.get());
    d->tech_bit = f->tech_bit.get();
    pw->corv_no = u8(slot);
    // 4. The form's moves.
    SetWazaCorvalen(d, slot);
    setup_waza_info();
    setup_union_shoot();
    // 5. The fused record wears the entry's body.
    PLAYER_DEF* fused = MatchSetting_GetIDToCorvalenPlyDef(pw->side, pw->ply_id, d->corv_ply_id);
    if (fused != nullptr) {
        fused->body_mdl = d->body_mdl.get();
        fused->body_mdl2 = d->body_mdl2.get();
    }
    // Null here does not mean that nothing changed: the entry's flags, technique and moves are
    // already those of the form.
    return fused;
}

// Slot -1 is not resolved here: it matches no row and the call changes nothing.
// SetCorvalenPlayerDef leaves the slot it settled on in pw->corv_no.
void SetCorvalenPlayerDef2(_PWORK* pw, int slot) {
    PLAYER_DEF* d = entry_of(pw);
    const PLAYER_DEF* f = pw == nullptr ? nullptr : form_of(pw->ply_id, slot);
    if (d == nullptr || f == nullptr) return;
    d->face_tex = f->face_tex.get();
    d->face_tex2 = f->face_tex2.get();
    MI_PL_INFO* info = MI_getPlInfo(pw);
    info->corv_enable = u8(slot);
    info->velkor = s16(GameParam(2061));
}

void ResetCorvalenPlayerDef(_PWORK* pw) {
    if (PLAYER_DEF* d = entry_of(pw)) ResetCorvalenPlayerDef(pw->side, d);
}

void ResetCorvalenPlayerDef2(_PWORK* pw) {
    PLAYER_DEF* d = entry_of(pw);
    if (d == nullptr) return;
    ResetCorvalenPlayerDef2(pw->side, d);
    setup_waza_info();
    setup_union_shoot();
}

void ResFlagCTranceSel(int side) {
    PLAYER_DEF* list = PlyDefSideList(side);
    for (int i = 0; list != nullptr && i < SIDE_LIST_LEN; i++) list[i].flags = list[i].flags & ~PLYDEF_CTRANCE;
}

int GetCTranceLevel(const PLAYER_DEF* def) {
    if (def->flags & 0x04000000u) return 1;
    if (def->flags & 0x08000000u) return 2;
    return 0;
}

// The old level goes first, so the levels don't add up; a level other than 1 or 2 just clears it.
void SetCTranceLevel(PLAYER_DEF* def, int level) {
    u32 f = def->flags & ~PLYDEF_CTRANCE;
    if (level == 1) f |= 0x04000000u;
    else if (level == 2) f |= 0x08000000u;
    def->flags = f;
}

// Derived from the form in use, not from the trance-level bits: slot 0 is level 1, slot 1 is level
// 2. An entry of 192 fused into 389 gives 2, an unfused one 0.
int GetNowCTranceLevel(const PLAYER_DEF* def) {
    if (!(def->flags & PLYDEF_CORV_ON)) return 0;
    for (int slot = 0; slot < 2; slot++) {
        const CORVALEN_DATA* r = GetCorvalenData(def->ply_id, slot);
        if (r != nullptr && r->partner_id == def->corv_ply_id) return slot + 1;
    }
    return 0;
}
