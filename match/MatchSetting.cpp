// The match setting record: defaults, teams and controllers, stadium, masks, kit clash, music and
// the result accessors.
#include "match/MatchSetting.h"

#include <cstring>
#include <initializer_list>

#include "app/mess.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"

// Holds the one global match record and the functions that fill and query it. MatchSetting_Init
// zeroes it and sets defaults; the default team ids and formations then drive the member, name and
// parameter fill, and the entry functions build both sides on top. Later setters change single
// fields in place, while look-ups into the loaded tables decode big-endian words and fall back to
// 0, -1 or null when a table or index is missing. Side and controller slot arguments index the
// arrays directly, so callers must pass 0-1 and 0-3.
MATCH_SETTING match_setting;

// Columns are id, map, name text and up to four home teams, padded with 0. Row 0 is a blank, which
// is why both searches start at row 1.
const STADIUM_DEF g_StadiumDef[STADIUM_DEF_NUM] = {
    {0, 0, 0, {0, 0, 0, 0}},
    {1, 30599, 1115, {4, 13, 0, 0}},
    {2, 30600, 1116, {8, 0, 0, 0}},
    {3, 30601, 1117, {10, 17, 16, 0}},
    {4, 30602, 1118, {3, 0, 0, 0}},
    {5, 30603, 1119, {5, 0, 0, 0}},
    {6, 30604, 1120, {2, 0, 0, 0}},
    {7, 30605, 1121, {12, 0, 0, 0}},
    {8, 30607, 1122, {11, 0, 0, 0}},
    {9, 30608, 1123, {6, 0, 0, 0}},
    {10, 30609, 1124, {14, 0, 0, 0}},
    {11, 30610, 1125, {0, 0, 0, 0}},
    {12, 30611, 1126, {15, 0, 0, 0}},
    {13, 30596, 1112, {1, 0, 0, 0}},
    {14, 30598, 1114, {7, 9, 0, 0}},
    {15, 30612, 1127, {21, 18, 0, 0}},
    {16, 30613, 1128, {22, 0, 0, 0}},
    {17, 30614, 1129, {20, 0, 0, 0}},
    {18, 30615, 1130, {23, 0, 0, 0}},
    {19, 30616, 1131, {24, 0, 0, 0}},
    {20, 30617, 1132, {19, 0, 0, 0}},
    {21, 30618, 1133, {0, 0, 0, 0}},
};

namespace {

// Result of both stadium searches when nothing matches; the row whose home team is 1.
constexpr int STADIUM_DEFAULT_ROW = 13;

// Reduces a coach or manager code to the side it serves: 5 gives 0, 6 gives 1. Codes 0 to 3 pass
// through unchanged.
int fold(int code) {
    if (code == MS_SIDE_COACH0 || code == MS_SIDE_MANAGER0) return 0;
    if (code == MS_SIDE_COACH1 || code == MS_SIDE_MANAGER1) return 1;
    return code;
}

// strncpy adds no terminator when the text fills the buffer, so the last byte is set by hand; at
// most 31 characters survive. A null text becomes the word "null".
void set_name(char* out, const char* text) {
    std::strncpy(out, text != nullptr ? text : "null", MS_TEAM_NAME_LEN - 1);
    out[MS_TEAM_NAME_LEN - 1] = '\0';
}

// ---- MatchSetting_Init, in its order ----

void init_defaults() {
    MATCH_SETTING& ms = match_setting;
    ms.half_length = 1;
    ms.rule_flags = MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT | MS_RULE_OFFSIDE | MS_RULE_FOUL | MS_RULE_REPLAY;
    ms.team[0].team_id = ms.team[1].team_id = 14;
    ms.team[0].formation = 1;
    ms.team[1].formation = 2;
    // Both sides start as team 14, so they get different kits.
    ms.team[0].uniform = 0;
    ms.team[1].uniform = 1;
    ms.mode_flag = 1;
    ms.controller[0] = {0, 25, 55};
    // The record was zeroed, and side 0 means playing for side 0, so the remaining controllers
    // must be taken out explicitly.
    for (int s = 1; s < MS_CONTROLLERS; s++) ms.controller[s].side = MS_SIDE_NONE;
    ms.team[0].coach_id = 202;
    ms.team[0].manager_id = 198;
    ms.team[1].coach_id = 201;
    ms.team[1].manager_id = 195;
}

void init_masks() {
    u32 m = 0;
    // Sets bits 1 to 13, which gives 0x3ffe; the order of the list has no effect on the result.
    for (int t : {1, 4, 8, 2, 3, 5, 6, 7, 9, 10, 11, 13, 12}) m |= 1u << t;
    match_setting.team_mask = m;
    // Bits 1 to 21 are set except 3 and 19.
    match_setting.stadium_mask = 0x37fff6;
}

// Reads the team id and formation, so the defaults must already be set. Copying ends at the first
// member with id 0, and the slots after it keep the zeros of the memset.
void init_members(int side) {
    MATCH_SETTING_TEAM& t = match_setting.team[side];
    const TEAM_DEF* def = getTeamDef(t.team_id, 0);
    const s32* form = MatchSetting_GetForm(side);
    const int team = t.team_id;
    const u8* rows = team >= 0 && team < TEAM_NUM ? app_wk.team_param_tbl[team] : nullptr;
    const s32 nrows = team >= 0 && team < TEAM_NUM ? app_wk.team_param_num[team] : 0;
    if (def == nullptr || def->member == nullptr) return;
    for (int k = 0; k < MS_PLAYERS && def->member[k].ply_id != 0; k++) {
        MATCH_SETTING_PLAYER& r = t.player[k];
        MatchSetting_SetMember(&r, &def->member[k]);
        // The formation row overrides the member's own position for the first eleven: words 3 to
        // 13 of its 14 belong to slots 0 to 10.
        if (form != nullptr && k < 11) r.position = form[3 + k];
        const s32 row = r.param_row;
        // A row number outside the team's table leaves the parameters at zero.
        if (rows != nullptr && row >= 0 && row < nrows) {
            std::memcpy(r.param_base, rows + TEAM_PARAM_ROW * row, sizeof r.param_base);
            std::memcpy(r.param_ext, rows + TEAM_PARAM_ROW * row + sizeof r.param_base, sizeof r.param_ext);
        }
    }
}

void init_names() {
    for (int s = 0; s < 2; s++) set_name(match_setting.team[s].team_name, MatchSetting_GetDefTeamName(match_setting.team[s].team_id));
}

}  // namespace

// Writes just the member part of the record. Parameters and match values stay as they were, so a
// caller blanking a slot has to clear those itself.
void MatchSetting_SetMember(MATCH_SETTING_PLAYER* r, const TEAM_MEMBER* m) {
    r->ply_id = m->ply_id;
    r->number = m->number;
    r->position = m->position;
    r->param_row = m->param_row;
    r->awake_level = m->awake_level;
    r->flags = m->flags;
    r->entry_w20 = m->entry_w20;
    r->face_tex = m->face_tex;
    r->face_tex2 = m->face_tex2;
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < 4; j++) r->waza[k][j] = m->waza[k][j];
    r->union_waza = m->union_waza;
}

// The order matters: the memset must come first, the members and names need the default team ids,
// and the entry of both sides reads the parameter row and awakening level of the player records.
void MatchSetting_Init() {
    std::memset(&match_setting, 0, sizeof match_setting);
    init_defaults();
    init_masks();
    init_members(0);
    init_members(1);
    match_setting.formation_mask = -1;
    init_names();
    match_setting.broadcast = 0;
    MatchSetting_SetStadium(1);
    MatchSetting_EntryPlayerForMatch(0, match_setting.team[0].team_id, 0);
    MatchSetting_EntryPlayerForMatch(1, match_setting.team[1].team_id, 0);
    match_setting.minigame_order[0] = 1;
    match_setting.minigame_order[1] = 2;
    match_setting.minigame_order[2] = 3;
}

// ---- Teams ----

const char* MatchSetting_GetText(int id) { return MESSGet(0, id); }

int MatchSetting_GetDefTeamNameID(int team) {
    if (app_wk.team_info == nullptr || team < 0 || team >= app_wk.team_info_num) return 0;
    // A team row is 100 bytes and its first word is the message id of the name.
    return s32(get_be32(app_wk.team_info + 100 * team));
}

const char* MatchSetting_GetDefTeamName(int team) {
    const int id = MatchSetting_GetDefTeamNameID(team);
    return id < 1 ? nullptr : MatchSetting_GetText(id);
}

// Changes the ids and the name but loads no players; MatchSetting_EntryPlayerForMatch does that.
// Clearing saved_team marks a team of the team table, where the overload for a saved record sets
// it to 1.
void MatchSetting_SetTeamID(int side, int team) {
    MATCH_SETTING_TEAM& t = match_setting.team[side];
    t.team_id = t.base_team_id = s8(team);
    t.saved_team = 0;
    set_name(t.team_name, MatchSetting_GetDefTeamName(team));
}

void MatchSetting_SetNickname(int side) {
    const SAVEDATA_SYS* sys = SavedataSys();
    // One zeroed byte more than the stored field, so a nickname that fills it still ends in a
    // terminator.
    char name[sizeof sys->online.nickname + 1] = {};
    std::memcpy(name, sys->online.nickname, sizeof sys->online.nickname);
    set_name(match_setting.team[side].team_name, name);
}

// ---- Controllers ----

void MatchSetting_SetSide(int slot, int code) { match_setting.controller[slot].side = code; }
int MatchSetting_GetSide(int slot) { return match_setting.controller[slot].side; }
int MatchSetting_GetSideEx(int slot) { return fold(match_setting.controller[slot].side); }

// Counts the exact code, whereas MatchSetting_GetSideExNum counts folded ones. With sides 0, 4, 5,
// 2 this gives 1 for code 0 and the other gives 3.
int MatchSetting_GetSideNum(int code) {
    int n = 0;
    for (const MATCH_CONTROLLER& c : match_setting.controller) n += c.side == code;
    return n;
}

int MatchSetting_GetSideExNum(int side) {
    int n = 0;
    for (const MATCH_CONTROLLER& c : match_setting.controller) n += fold(c.side) == side;
    return n;
}

// Outside game mode 2 the answer is slot 0. In mode 2 it is the first slot whose folded side is 0
// or 1, and 0 again if no controller takes part.
int MatchSetting_GetMainUser() {
    if (match_setting.game_mode != 2) return 0;
    for (int s = 0; s < MS_CONTROLLERS; s++) {
        const int f = MatchSetting_GetSideEx(s);
        if (f != 2 && f != 3) return s;
    }
    return 0;
}

void MatchSetting_EnableAssistDPD() {
    for (int s = 0; s < MS_CONTROLLERS; s++) {
        const int c = match_setting.controller[s].side;
        // the remote's pointer is switched on for this match by the frame hook (cleared again at
        // the next program change): a coach or manager points at the pitch with it
        app_wk.pointer_want[s] = c >= MS_SIDE_COACH0 && c <= MS_SIDE_MANAGER1 ? 2 : 0;
    }
}

void MatchSetting_SetCharacter(int slot, int ch, int sub) {
    match_setting.controller[slot].character = ch;
    match_setting.controller[slot].character_sub = sub;
}

int MatchSetting_GetCharacter(int slot, int n) {
    const MATCH_CONTROLLER& c = match_setting.controller[slot];
    return n == 0 ? c.side : n == 1 ? c.character : c.character_sub;
}

// ---- Stadium ----

int MatchSetting_GetStadiumID() { return match_setting.stadium_row; }

// An out-of-range row is still stored, but its name becomes null.
void MatchSetting_SetStadium(int row) {
    match_setting.stadium_row = row;
    match_setting.stadium_name =
        row >= 0 && row < STADIUM_DEF_NUM ? MatchSetting_GetText(g_StadiumDef[row].name_text) : nullptr;
}

// Takes a stadium id, not a row; an unknown id selects the default row.
void MatchSetting_SetStadium2(int id) {
    int row = STADIUM_DEFAULT_ROW;
    for (int r = 1; r < STADIUM_DEF_NUM; r++)
        if (g_StadiumDef[r].id == id) {
            row = r;
            break;
        }
    MatchSetting_SetStadium(row);
}

int MatchSetting_GetTeamToStadium(int team) {
    for (int r = 1; r < STADIUM_DEF_NUM; r++)
        for (s32 h : g_StadiumDef[r].home)
            if (h != 0 && h == team) return r;
    return STADIUM_DEFAULT_ROW;
}

// ---- Tables and masks ----

const s32* MatchSetting_GetForm(int side) {
    // One buffer per side: the returned pointer stays valid, but the next call for the same side
    // overwrites its contents.
    static s32 rows[2][14];
    const int f = match_setting.team[side].formation;
    if (app_wk.formation_tbl == nullptr || f < 0 || f >= app_wk.formation_num) return nullptr;
    for (int k = 0; k < 14; k++) rows[side][k] = s32(get_be32(app_wk.formation_tbl + 56 * f + 4 * k));
    return rows[side];
}

int MatchSetting_GetTeamIndex(int team) {
    // The team list in the game parameters ends at the first 0.
    for (int i = 0; GameParam(1924 + i) != 0; i++)
        if (GameParam(1924 + i) == team) return i;
    return -1;
}

bool MatchSetting_IsTeamUse(int team) {
    // The range test also keeps the shift within 32 bits.
    return team >= 0 && team < 32 && (match_setting.team_mask & (1u << team)) != 0;
}

void MatchSetting_SetSelectTeam() {
    u32 m = 0;
    // Save flags 49 to 80 map to bits 0 to 31; the stadium flags follow from 81.
    for (int n = 0; n < 32; n++)
        if (Savedata_ChkFlag(49 + n)) m |= 1u << n;
    match_setting.team_mask = m;
}

void MatchSetting_SetSelectStadium() {
    u32 m = 0;
    for (int n = 0; n < STADIUM_DEF_NUM; n++)
        if (Savedata_ChkFlag(81 + n)) m |= 1u << n;
    match_setting.stadium_mask = m;
}

// Teams 1 and 4 count as the same team.
bool MatchSetting_ChkSameTeam(int a, int b) { return a == b || (a == 1 && b == 4) || (a == 4 && b == 1); }

// On a kit clash the side without a controller gives way: the result is 2 when side 1 changed and
// 1 when side 0 did. If both have controllers, side 1 changes. If neither has, the clash stays and
// the result is 0.
int MatchSetting_CheckUniform() {
    MATCH_SETTING_TEAM* t = match_setting.team;
    if (!MatchSetting_ChkSameTeam(t[0].team_id, t[1].team_id) || t[0].uniform != t[1].uniform) return 0;
    if (MatchSetting_GetSideExNum(0) > 0) {
        t[1].uniform = u8(1 - t[1].uniform);
        return 2;
    }
    if (MatchSetting_GetSideExNum(1) > 0) {
        t[0].uniform = u8(1 - t[0].uniform);
        return 1;
    }
    return 0;
}

int MatchSetting_SelectBGM() {
    int n = 0;
    while (SNDGetParam(23 + n) != 0) n++;
    app_wk.bgm_num = n;
    // An empty track list gives variant 0 without drawing a random number.
    app_wk.bgm_variant = n > 0 ? klvRndi(0, n - 1) : 0;
    return app_wk.bgm_variant;
}

// Here 0 sets the bit and 1 clears it, the reverse of MatchSetting_MG_SetPlay; other values change
// nothing in either.
void MatchSetting_MG_SetMode(s8 v) {
    if (v == 0) match_setting.rule_flags |= MS_RULE_MG_MODE;
    else if (v == 1) match_setting.rule_flags &= u16(~MS_RULE_MG_MODE);
}

void MatchSetting_MG_SetPlay(s8 v) {
    if (v == 1) match_setting.rule_flags |= MS_RULE_MG_PLAY;
    else if (v == 0) match_setting.rule_flags &= u16(~MS_RULE_MG_PLAY);
}

// ---- Results ----

void MatchSetting_SetWinLose(s8 code) { match_setting.win_lose = code; }

// Clears the results of both sides, so entering one team also wipes the other side's.
void MatchSetting_InitExp() { std::memset(match_setting.result, 0, sizeof match_setting.result); }

void MatchSetting_ResetResultExpBonus() {
    for (s32& b : match_setting.result_exp_bonus) b = 0;
}

int MatchSetting_GetTPExp(int side, int slot) { return match_setting.result[side][slot].tp_exp; }
int MatchSetting_GetAwakeExp(int side, int slot) { return match_setting.result[side][slot].awake_exp; }
int MatchSetting_GetKizunaExp(int side, int slot, int mate) { return match_setting.result[side][slot].kizuna_exp[mate]; }

// Results share their slot numbers with the player records, so the look-up by id serves both.
MATCH_PLAYER_RESULT* MatchSetting_GetPlayerResult(int side, int ply_id) {
    const int slot = MatchSetting_GetPlyidToDef(side, ply_id);
    return slot < 0 ? nullptr : &match_setting.result[side][slot];
}

void MatchSetting_ReleaseCorvalen() {}

// ---- Match core services the application calls ----

_PWORK* get_pw(u8 index) { return &pwk[index + 2]; }
