// Items, keymen and bonds on the match setting's player records, and the coach and manager
// take-over of controller slots.
#include <cstring>

#include "app/appli.h"
#include "app/savedata.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSetting.h"

namespace {

// The side indexes the array with no range check, so callers pass 0 or 1.
MATCH_SETTING_TEAM& team_of(int side) { return match_setting.team[side]; }

s32 velkor_max() { return GameParam(2061); }

// Kinds 11 to 16 stand for the six player parameters in order, so kind - 11 is the parameter
// index: kind 13 raises parameter 2.
bool is_param_item(int kind) { return kind >= 11 && kind <= 16; }

// The side's 16 x 16 bond table of a team from the team table (row: keyman, column: mate).
const s8* team_bond_table(int team) {
    // A null result means no table; MatchSetting_UpdateParamToKeyman then counts the bonds as 0.
    if (team < 0 || team >= TEAM_NUM) return nullptr;
    return reinterpret_cast<const s8*>(app_wk.team_tbl3[team]);
}

}  // namespace

void MatchSetting_InitItemUse(int side) {
    MATCH_SETTING_TEAM& t = team_of(side);
    t.item_use_limit = s8(IsRoom() ? MS_ITEM_USE_MAX : GameParam(2189));
    t.item_use_count = 0;
    for (MATCH_ITEM_USE& u : t.item_use) u.applied = 0;
}

// Clearing item_delta without taking it off param makes rises already added part of param: the
// next MatchSetting_UseItem finds nothing to subtract.
void MatchSetting_InitItemUseNum(int side) {
    MATCH_SETTING_TEAM& t = team_of(side);
    t.item_use_count = 0;
    for (MATCH_SETTING_PLAYER& r : t.player) std::memset(r.item_delta, 0, sizeof r.item_delta);
}

// Puts back the counts last stored with saved set in MatchSetting_SetItemNum; changes made without
// it are undone.
void MatchSetting_RecoverItemNum(int side) {
    std::memcpy(team_of(side).item_num, team_of(side).item_num_saved, MS_ITEM_KINDS);
}

bool MatchSetting_IsItemUseLimit(int side) { return team_of(side).item_use_limit > 0; }
int MatchSetting_GetItemUseLimit(int side) { return team_of(side).item_use_limit; }

void MatchSetting_SubItemUseLimit(int side) {
    if (team_of(side).item_use_limit > 0) team_of(side).item_use_limit--;
}

int MatchSetting_GetItemNum(int side, int kind) {
    // These kinds report 0 whatever count is stored for them.
    if (kind == 7 || kind == 8 || kind == 9 || kind == 17) return 0;
    return team_of(side).item_num[kind];
}

// Counts are kept as s8, so n has to fit in -128 to 127.
void MatchSetting_SetItemNum(int side, int kind, int n, bool saved) {
    team_of(side).item_num[kind] = s8(n);
    if (saved) team_of(side).item_num_saved[kind] = s8(n);
}

bool MatchSetting_IsEntryUseItem(int side) { return team_of(side).item_use_count < MS_ITEM_USE_MAX; }

// Only queues the use. The effects come when MatchSetting_UseItem walks the list, and a full list
// returns 0 with nothing recorded.
int MatchSetting_EntryUseItem(int side, int slot, int kind) {
    MATCH_SETTING_TEAM& t = team_of(side);
    if (t.item_use_count >= MS_ITEM_USE_MAX) return 0;
    // The player id is copied from the slot's record now, so later checks match the player and not
    // the slot. The last 0 marks the entry as not yet applied.
    t.item_use[t.item_use_count++] = {s16(kind), s16(slot), t.player[slot].ply_id, 0};
    // The spent kinds go to a second list which the two init functions above leave alone, so
    // MatchSetting_SubUseItemForSavedata can still read them after the use list is emptied.
    if (t.item_spent_count < MS_ITEM_SPENT_MAX) t.item_spent[t.item_spent_count++] = s16(kind);
    return 1;
}

int MatchSetting_GetEntryUseItem(int side, int n, int* slot) {
    const MATCH_SETTING_TEAM& t = team_of(side);
    // Out of range gives -1 and leaves *slot untouched.
    if (n < 0 || n >= t.item_use_count) return -1;
    if (slot != nullptr) *slot = t.item_use[n].slot;
    return t.item_use[n].kind;
}

bool MatchSetting_IsUsedItemTeam(int side) {
    const MATCH_SETTING_TEAM& t = team_of(side);
    for (int i = 0; i < t.item_use_count; i++)
        if (t.item_use[i].kind == 10) return true;
    return false;
}

bool MatchSetting_IsUsedItemPlayer(int side, int ply_id) {
    const MATCH_SETTING_TEAM& t = team_of(side);
    for (int i = 0; i < t.item_use_count; i++) {
        const MATCH_ITEM_USE& u = t.item_use[i];
        // Kinds 0 to 4 do not count here, so a player who only got one of those still reads as
        // unused.
        if (u.ply_id == ply_id && (u.kind == 5 || u.kind == 6 || is_param_item(u.kind))) return true;
    }
    return false;
}

// Translates a kind into its effects without changing any record. The result is zeroed first, so a
// field that a case leaves out means no effect.
void MatchSetting_UpdateParamToUseItem(int, int, int kind, ITEM_UPDATE_PARAM* out) {
    *out = ITEM_UPDATE_PARAM{};
    switch (kind) {
    case 0: out->gp_recover = 50; break;
    case 1: out->gp_recover = 100; break;
    case 2: out->gp_recover = 200; break;
    case 3:
        out->gp_recover = 75;
        out->velkor_pct = 50;
        out->player_flags = 0x02;
        break;
    case 4:
        out->gp_recover = 200;
        out->velkor_pct = GameParam(2061);
        out->player_flags = 0x02;
        break;
    case 5: out->player_flags = 0x08; break;
    case 6: out->player_flags = 0x01; break;
    case 10:
        out->team_flags = 0x01;
        out->team_item = 1;
        break;
    case 17: out->player_flags = 0x40; break;
    case 24: out->gp_max_up = u8(GameParam(2213)); break;
    default:
        // Both groups raise the same six parameters from different game parameters. Kind 13 fills
        // param_up[2] from 2203, and kind 20 fills the same entry from 2209.
        if (is_param_item(kind)) out->param_up[kind - 11] = u8(GameParam(2201 + kind - 11));
        else if (kind >= 18 && kind <= 23) out->param_up[kind - 18] = u8(GameParam(2207 + kind - 18));
        break;
    }
}

// Weighs the new item against the player's record plus what is already queued for him, so that a
// use which would bring nothing is refused.
int MatchSetting_IsEnableUseItem(int side, int slot, int kind) {
    const MATCH_SETTING_TEAM& t = team_of(side);
    const MATCH_SETTING_PLAYER& r = t.player[slot];
    const PLAYER_DEF* def = GetPLYIDToPlayerEntryTeam(r.ply_id, side);
    const int gp_base = r.param_base[0][0];
    s32 v = r.velkor_point;
    u32 param_mask = 0;
    for (int i = 0; i < t.item_use_count; i++) {
        const MATCH_ITEM_USE& u = t.item_use[i];
        if (u.ply_id != r.ply_id) continue;
        // Kinds 5 and 6 can be queued once each per player.
        if ((kind == 5 && u.kind == 5) || (kind == 6 && u.kind == 6)) return 0;
        if (is_param_item(u.kind)) param_mask |= 1u << (u.kind - 11);
        ITEM_UPDATE_PARAM e;
        MatchSetting_UpdateParamToUseItem(side, slot, u.kind, &e);
        // With a ceiling of 200, 120 points and a queued kind 3, this gives 120 + 50 * 200 / 100 =
        // 220, cut to 200. A further kind 3 or 4 then passes only if gp is below its base.
        v += e.velkor_pct * velkor_max() / 100;
        if (v > velkor_max()) v = velkor_max();
    }
    if (def != nullptr && (def->flags & PLYDEF_CORV_ON) && kind >= 3 && kind <= 6) return 0;
    if (kind >= 0 && kind <= 2) return r.gp < gp_base;
    if (kind == 3 || kind == 4) return v < velkor_max() || r.gp < gp_base;
    if (kind == 10) return t.team_point_bonus <= GameParam(2060);
    // One queued parameter item blocks the whole group: after kind 11 the mask is 1, and kind 14
    // is refused too.
    if (is_param_item(kind)) return param_mask == 0;
    // The raised base must stay strictly below param_base[0][1]: 90 + 10 against 100 is refused.
    if (kind == 24) return gp_base + GameParam(2213) < r.param_base[0][1];
    return 1;
}

// Applies the whole use list and can be called again after the list changes. Parameter rises are
// rebuilt on each call, while velkor points go in once per entry, guarded by applied.
void MatchSetting_UseItem(int side) {
    MATCH_SETTING_TEAM& t = team_of(side);
    // 1. The rises of the previous call come off first, so applying again does not add them twice.
    for (MATCH_SETTING_PLAYER& r : t.player) {
        if (r.ply_id == 0) continue;
        for (int p = 0; p < 6; p++) r.param[p] = s8(r.param[p] - r.item_delta[p]);
        std::memset(r.item_delta, 0, sizeof r.item_delta);
        // Only these two bits are rebuilt from the list below. Bits 0x02 and 0x40 survive from
        // earlier calls.
        r.item_flags &= u8(~(0x01 | 0x08));
    }
    // 2.
    for (int i = 0; i < t.item_use_count; i++) {
        MATCH_ITEM_USE& u = t.item_use[i];
        ITEM_UPDATE_PARAM e;
        MatchSetting_UpdateParamToUseItem(side, u.slot, u.kind, &e);
        if (e.team_item) {
            t.team_item_flags = u8((t.team_item_flags & ~0x01) | e.team_flags);
            t.team_point_bonus += e.team_point;
            if (t.team_point_bonus > GameParam(2060)) t.team_point_bonus = GameParam(2060);
            continue;
        }
        if (u.slot < 0 || u.slot >= MS_PLAYERS) continue;
        MATCH_SETTING_PLAYER& r = t.player[u.slot];
        // Flag 0x02 is raised only on the entry's first application, so a later call does not
        // bring it back if it was cleared in between.
        if (e.player_flags != 0x02 || !u.applied) r.item_flags |= e.player_flags;
        if (!u.applied) {
            // Velkor points have no delta record to take off again, hence the applied guard. The
            // sum is capped at the ceiling before it is narrowed to s16.
            s32 v = r.velkor_point + e.velkor_pct * velkor_max() / 100;
            r.velkor_point = s16(v > velkor_max() ? velkor_max() : v);
            u.applied = 1;
        }
        for (int p = 0; p < 6; p++) {
            r.param[p] = s8(r.param[p] + e.param_up[p]);
            // The delta adds up over the entries, so two items on one player come off together at
            // the next call.
            r.item_delta[p] = s8(r.item_delta[p] + e.param_up[p]);
        }
    }
}

void MatchSetting_SubUseItemForSavedata(int side) {
    const MATCH_SETTING_TEAM& t = team_of(side);
    for (int i = 0; i < t.item_spent_count && i < MS_ITEM_SPENT_MAX; i++) {
        // A kind listed twice is deducted twice, and the count stops at 0.
        const long n = Savedata_GetItemNum(t.item_spent[i]);
        if (n > 0) Savedata_SetItemNum(t.item_spent[i], n - 1);
    }
}

// ---- Keymen and bonds ----

int MatchSetting_SetKeyman(int side) {
    MATCH_SETTING_TEAM& t = team_of(side);
    PLAYER_DEF* list = PlyDefSideList(side);
    t.keyman[0] = t.keyman[1] = 0;
    int n = 0;
    for (int i = 0; list != nullptr && i < SIDE_MEMBERS; i++) {
        PLAYER_DEF& d = list[i];
        if (d.ply_id == 0 || PlyDefIsSupporter(&d) || !(d.flags & PLYDEF_KEYMAN)) continue;
        // The first two flagged players in list order become the keymen. Further ones lose the
        // flag, so the list and keyman[] agree.
        if (n < 2) t.keyman[n++] = s16(d.ply_id.get());
        else d.flags = d.flags & ~PLYDEF_KEYMAN;
    }
    int served = 0;
    for (int s = 0; s < MS_CONTROLLERS && served < 2; s++) {
        if (match_setting.controller[s].side != side) continue;
        // The side's first controller gets keyman[0] and the second keyman[1]. The id is 0 when
        // fewer keymen were found.
        MatchSetting_SetCharacter(s, t.keyman[served], 0);
        served++;
    }
    return served * 2;
}

int MatchSetting_GetKeyman(int side, int n) { return team_of(side).keyman[n]; }

// The bond is read from a's record at b's index in the side list, so swapping the ids reads
// another value. An unknown player gives 0.
int MatchSetting_GetKizunaValue(int side, int id_a, int id_b) {
    const MATCH_SETTING_PLAYER* a = MatchSetting_GetPlayerInfo(side, id_a);
    const int b = MatchSetting_GetPlyidToDef(side, id_b);
    return a == nullptr || b < 0 ? 0 : a->kizuna[b];
}

bool MatchSetting_GetKizunaParamUp(int ply_id, KIZUNA_PARAMUP* out) {
    if (app_wk.kizuna_row == nullptr || app_wk.kizuna_paramup == nullptr || ply_id < 0 || ply_id >= app_wk.kizuna_row_num)
        return false;
    const int row = app_wk.kizuna_row[ply_id];
    if (row >= app_wk.kizuna_paramup_num) return false;
    // A row holds 6 parameters of 4 big-endian s16 values, 48 bytes. Parameter 2, column 3 lies at
    // byte 8 * 2 + 2 * 3 = 22.
    const u8* r = app_wk.kizuna_paramup + 48 * row;
    for (int p = 0; p < 6; p++)
        for (int l = 0; l < 4; l++) out->up[p][l] = s16(get_be16(r + 8 * p + 2 * l));
    return true;
}

// Steps add up: a bond of 80 gives level 1, so columns 1 and 2 of the row are both added. Below 50
// nothing changes.
void update_keyman_param(int side, int slot, const KIZUNA_PARAMUP* row, int bond) {
    int level;
    if (bond >= 100) level = 2;
    else if (bond >= 75) level = 1;
    else if (bond >= 50) level = 0;
    else return;
    MATCH_SETTING_PLAYER& r = team_of(side).player[slot];
    for (int p = 0; p < 6; p++)
        for (int l = 0; l <= level; l++) {
            const u8 up = u8(row->up[p][1 + l]);
            r.keyman_delta[p] = s8(r.keyman_delta[p] + up);
            r.param[p] = s8(r.param[p] + up);
        }
}

void MatchSetting_UpdateParamToKeyman(int side) {
    MATCH_SETTING_TEAM& t = team_of(side);
    PLAYER_DEF* list = PlyDefSideList(side);
    // 1. The bonuses of the previous call come off first.
    for (MATCH_SETTING_PLAYER& r : t.player) {
        for (int p = 0; p < 6; p++) r.param[p] = s8(r.param[p] - r.keyman_delta[p]);
        std::memset(r.keyman_delta, 0, sizeof r.keyman_delta);
    }
    if (list == nullptr) return;
    const s8* table = t.saved_team ? nullptr : team_bond_table(t.team_id);
    // 2-3.
    for (int k = 0; k < 2; k++) {
        const int ks = MatchSetting_GetPlyidToDef(side, t.keyman[k]);
        KIZUNA_PARAMUP row;
        if (t.keyman[k] == 0 || ks < 0 || !MatchSetting_GetKizunaParamUp(t.keyman[k], &row)) continue;
        // The average is an integer division: bonds 80, 60 and 75 give 215 / 3 = 71, which is
        // level 0 for the keyman.
        int sum = 0, count = 0;
        for (int j = 0; j < SIDE_MEMBERS; j++) {
            const PLAYER_DEF& d = list[j];
            if (d.ply_id == 0 || PlyDefIsSupporter(&d) || j == ks) continue;
            const int bond = t.saved_team ? t.player[ks].kizuna[j] : table != nullptr ? table[16 * ks + j] : 0;
            // Reserves receive a bonus from their own bond but do not weigh on the keyman's
            // average.
            if (!(d.flags & PLYDEF_RESERVE)) {
                sum += bond;
                count++;
            }
            update_keyman_param(side, j, &row, bond);
        }
        // A keyman without a non-bench team-mate has no average bond.
        if (count > 0) update_keyman_param(side, ks, &row, sum / count);
    }
}

void MatchSetting_Exb2Update() {
    for (int slot = 0; slot < MS_CONTROLLERS; slot++) {
        const int s = MatchSetting_GetSideEx(slot);
        if (s != 0 && s != 1) continue;
        // The coach is asked first, so he wins if both choices are set for a slot.
        if (MenuTeamSettingM_IsSelectKantoku(slot)) {
            const int id = MenuTeamSettingM_GetSelectedKantoku(s);
            MatchSetting_SetSide(slot, s == 0 ? MS_SIDE_COACH0 : MS_SIDE_COACH1);
            MatchSetting_SetCharacter(slot, id, 0);
            team_of(s).coach_id = s16(id);
        } else if (MenuTeamSettingM_IsSelectManager(slot)) {
            const int id = MenuTeamSettingM_GetSelectedManager(s);
            MatchSetting_SetSide(slot, s == 0 ? MS_SIDE_MANAGER0 : MS_SIDE_MANAGER1);
            MatchSetting_SetCharacter(slot, id, 0);
            team_of(s).manager_id = s16(id);
        } else {
            MatchSetting_SetSide(slot, s);
        }
    }
    for (int side = 0; side < 2; side++) {
        MenuCmnTeamMember_UpdateWazaSet(side);
        // Items and keyman bonuses share param, but each function takes off only its own delta, so
        // neither disturbs the other's rises.
        MatchSetting_UseItem(side);
        MatchSetting_UpdateParamToKeyman(side);
    }
}
