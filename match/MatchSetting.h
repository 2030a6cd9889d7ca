// The match setting record: what the menus and modes hand to a match (teams, players, controllers,
// stadium, rules, mode) and what the match hands back (result, experience). Host record: native
// fields, filled from the big-endian master and save data field by field.
#pragma once
#include "match/PlayerDef.h"
#include "platform/types.h"

struct _PWORK;
struct SV_FAVORITE_DATA;

// rule_flags bits.
enum : u16 {
    MS_RULE_EXTRA_TIME = 0x0001,
    MS_RULE_SHOOTOUT = 0x0002,
    MS_RULE_OFFSIDE = 0x0004,
    MS_RULE_FOUL = 0x0008,
    MS_RULE_REPLAY = 0x0010,
    MS_RULE_CPU_WEAK = 0x0200,
    MS_RULE_ONLINE = 0x0400,
    MS_RULE_MG_MODE = 0x0800,
    MS_RULE_MG_PLAY = 0x1000,
};

// Controller side codes: 0 and 1 play for that side, 2 and 3 take no part, 4/5 coach/manager of
// side 0, 6/7 coach/manager of side 1.
enum { MS_SIDE_NONE = 2, MS_SIDE_COACH0 = 4, MS_SIDE_MANAGER0 = 5, MS_SIDE_COACH1 = 6, MS_SIDE_MANAGER1 = 7 };

constexpr int MS_PLAYERS = 16;          // player slots of a side
constexpr int MS_CONTROLLERS = 4;
constexpr int MS_ITEM_KINDS = 32;
constexpr int MS_ITEM_USE_MAX = 32;
constexpr int MS_ITEM_SPENT_MAX = 8;
constexpr int MS_TEAM_NAME_LEN = 32;
constexpr int STADIUM_DEF_NUM = 22;

struct MATCH_PLAYER_RESULT {
    s16 tp_exp;
    s16 awake_exp;
    s16 kizuna_exp[16];
};

struct MATCH_SETTING_PLAYER {
    // The member entry (decoded TEAM_MEMBER).
    s16 ply_id;  // 0: empty slot
    s16 number;
    s32 position;
    s32 param_row;
    s32 awake_level;
    u32 flags;
    s32 entry_w20;
    s32 face_tex;
    s32 face_tex2;
    s16 waza[4][4];
    s16 union_waza;
    // The match values.
    u8 param_base[7][2];      // (value, cap): 0 the GP, 1-6 the six parameters
    u8 param_ext[3];
    PLAYER_DEF* corv_def[2];  // prepared fused forms; null when absent
    s8 item_delta[6];
    s8 keyman_delta[6];
    s16 gp;
    s16 velkor_point;
    s8 param[6];
    u8 item_flags;
    s16 awake_bonus;
    s8 kizuna[16];
    s16 waza_saved[17];
};

struct MATCH_ITEM_USE {
    s16 kind;
    s16 slot;
    s16 ply_id;
    u8 applied;
};

struct MATCH_SETTING_TEAM {
    s8 team_id;
    s8 base_team_id;
    u8 formation;
    u8 uniform;
    s16 coach_id;
    s16 manager_id;
    s16 keyman[2];
    s32 team_point_bonus;
    s8 team_variant;
    char team_name[MS_TEAM_NAME_LEN];
    s8 item_num[MS_ITEM_KINDS];
    s8 item_num_saved[MS_ITEM_KINDS];
    s8 item_use_limit;
    s8 item_use_count;
    MATCH_ITEM_USE item_use[MS_ITEM_USE_MAX];
    s16 item_spent_count;
    s16 item_spent[MS_ITEM_SPENT_MAX];
    u8 team_item_flags;
    u8 saved_team;
    MATCH_SETTING_PLAYER player[MS_PLAYERS];
};

struct MATCH_CONTROLLER {
    s32 side;
    s32 character;
    s32 character_sub;
};

// The tournament menus' record (TOURNAMENT_INFO, menu/MenuTournament.h, laid over it); the program
// change after a tournament match reads `flag`, the record's kind byte.
struct alignas(4) MATCH_SETTING_TOURNAMENT {
    u8 head[6];
    u8 flag;
    u8 work[8173];
};

struct MATCH_SETTING {
    u16 rule_flags;
    s8 half_length;
    s8 cpu_level;
    MATCH_SETTING_TEAM team[2];
    MATCH_CONTROLLER controller[MS_CONTROLLERS];
    s8 control_option[MS_CONTROLLERS];
    s32 stadium_row;
    const char* stadium_name;
    u32 team_mask;
    u32 stadium_mask;
    s32 formation_mask;
    s32 broadcast;
    s16 game_mode;
    s8 mode_flag;
    s8 sub_mode;
    s32 result_exp_bonus[3];
    s32 result_points;
    s32 ranking_score;
    s32 play_time;
    s8 minigame_order[3];
    s8 win_lose;
    MATCH_PLAYER_RESULT result[2][MS_PLAYERS];
    MATCH_SETTING_TOURNAMENT tournament;
    u8 online[16];
    s32 special_opponent;  // set by the caravan for its special opponents
};
extern MATCH_SETTING match_setting;

// A row of the stadium table.
struct STADIUM_DEF {
    s32 id;
    s32 map;
    s32 name_text;
    s32 home[4];
};
extern const STADIUM_DEF g_StadiumDef[STADIUM_DEF_NUM];

// Team parameter rows are 20 bytes: the seven (value, cap) pairs, three more bytes, three unused.
constexpr int TEAM_PARAM_ROW = 20;
constexpr int MS_PARAM_BYTES = 17;  // what a record keeps of a row

// ---- The record (MatchSetting.cpp) ----
void MatchSetting_Init();
void MatchSetting_SetTeamID(int side, int team);
void MatchSetting_SetTeamID(int side, void* saved);
void MatchSetting_SetNickname(int side);
const char* MatchSetting_GetDefTeamName(int team);
int MatchSetting_GetDefTeamNameID(int team);
void MatchSetting_SetSide(int slot, int code);
int MatchSetting_GetSide(int slot);
int MatchSetting_GetSideEx(int slot);
int MatchSetting_GetSideNum(int code);
int MatchSetting_GetSideExNum(int side);
int MatchSetting_GetMainUser();
void MatchSetting_EnableAssistDPD();
void MatchSetting_SetCharacter(int slot, int ch, int sub);
int MatchSetting_GetCharacter(int slot, int n);
int MatchSetting_GetStadiumID();
void MatchSetting_SetStadium(int row);
void MatchSetting_SetStadium2(int id);
int MatchSetting_GetTeamToStadium(int team);
const s32* MatchSetting_GetForm(int side);
int MatchSetting_GetTeamIndex(int team);
bool MatchSetting_IsTeamUse(int team);
void MatchSetting_SetSelectTeam();
void MatchSetting_SetSelectStadium();
bool MatchSetting_ChkSameTeam(int a, int b);
int MatchSetting_CheckUniform();
int MatchSetting_SelectBGM();
void MatchSetting_MG_SetMode(s8 v);
void MatchSetting_MG_SetPlay(s8 v);
void MatchSetting_SetWinLose(s8 code);
void MatchSetting_InitExp();
void MatchSetting_ResetResultExpBonus();
int MatchSetting_GetTPExp(int side, int slot);
int MatchSetting_GetAwakeExp(int side, int slot);
int MatchSetting_GetKizunaExp(int side, int slot, int mate);
MATCH_PLAYER_RESULT* MatchSetting_GetPlayerResult(int side, int ply_id);
void MatchSetting_ReleaseCorvalen();
// Copies a stored member entry over the start of a player record.
void MatchSetting_SetMember(MATCH_SETTING_PLAYER* rec, const TEAM_MEMBER* m);
// A message text by id (the name texts of teams and stadiums).
const char* MatchSetting_GetText(int id);

// ---- Team entry and match-player records (MatchSetting_entry.cpp) ----
void MatchSetting_EntryPlayerForMatch(int side, int team, int variant);
void MatchSetting_EntryPlayerForMatch(int side, void* saved);
// Whether a saved team record (SAVEDATA_RIM) may be entered: team id, kit, formation, player ids,
// positions, awakening levels, moves, item stocks and a member count in range. A damaged record is
// reported on the console and never entered.
bool MatchSetting_ChkSavedTeam(const void* saved);
void MatchSetting_MakePlayerFromFavorite(SV_FAVORITE_DATA* fav, int side);
void MatchSetting_InitPlayerParam(int side, bool full);
void MatchSetting_RestoreWazaSetting(int side);
void MatchSetting_ResetReserver();
int MatchSetting_GetReserverNum(int side);
int MatchSetting_GetPlyidToDef(int side, int ply_id);
MATCH_SETTING_PLAYER* MatchSetting_GetPlayerInfo(int side, int ply_id);
bool MatchSetting_SetupCorvalen(int side, PLAYER_DEF* def);
PLAYER_DEF* MatchSetting_GetIDToCorvalenPlyDef(int side, int ply_id, int form_id);

// ---- Items, keymen and bonds (MatchSetting_item.cpp) ----
struct ITEM_UPDATE_PARAM {
    u8 gp_recover;
    u8 gp_max_up;
    u8 param_up[6];
    s32 velkor_pct;
    u8 player_flags;
    s32 team_point;
    u8 team_flags;
    u8 team_item;
};
// A keyman's bonus row: per parameter {unused, level 0, level 1, level 2} rises (host copy).
struct KIZUNA_PARAMUP {
    s16 up[6][4];
};
void MatchSetting_InitItemUse(int side);
void MatchSetting_InitItemUseNum(int side);
void MatchSetting_RecoverItemNum(int side);
bool MatchSetting_IsItemUseLimit(int side);
int MatchSetting_GetItemUseLimit(int side);
void MatchSetting_SubItemUseLimit(int side);
int MatchSetting_GetItemNum(int side, int kind);
void MatchSetting_SetItemNum(int side, int kind, int n, bool saved);
bool MatchSetting_IsEntryUseItem(int side);
int MatchSetting_EntryUseItem(int side, int slot, int kind);
int MatchSetting_GetEntryUseItem(int side, int n, int* slot);
bool MatchSetting_IsUsedItemTeam(int side);
bool MatchSetting_IsUsedItemPlayer(int side, int ply_id);
int MatchSetting_IsEnableUseItem(int side, int slot, int kind);
void MatchSetting_UseItem(int side);
void MatchSetting_UpdateParamToUseItem(int side, int slot, int kind, ITEM_UPDATE_PARAM* out);
void MatchSetting_SubUseItemForSavedata(int side);
int MatchSetting_SetKeyman(int side);
int MatchSetting_GetKeyman(int side, int n);
int MatchSetting_GetKizunaValue(int side, int id_a, int id_b);
void MatchSetting_UpdateParamToKeyman(int side);
void update_keyman_param(int side, int slot, const KIZUNA_PARAMUP* row, int bond);
void MatchSetting_Exb2Update();
// The keyman bonus row of a player (null when the master data names none).
bool MatchSetting_GetKizunaParamUp(int ply_id, KIZUNA_PARAMUP* out);

// ---- Match core services the application calls ----
_PWORK* get_pw(u8 index);
// The frame counter of the match random numbers (match/matchrnd).
int MatchCheckCount();
void mpprg_match(int step);
