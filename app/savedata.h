// Save image and user record: the system block, four user slots, the working copies and the
// Savedata_* accessors. Every stored field is big-endian.
#pragma once
#include <cstddef>
#include "platform/endian.h"
#include "platform/types.h"

constexpr u32 SAVEDATA_VERSION = 0x27;
constexpr u32 SAVEDATA_USR_MARKER = 0x48;
constexpr u32 SAVEDATA_SYS_SIZE = 0x2590;
constexpr u32 SAVEDATA_USR_SIZE = 0x68548;
constexpr u32 SAVEDATA_USR_LENGTH = 0x68540;  // the record's length word: the bytes after it
constexpr u32 SAVEDATA_SLOTS = 4;
constexpr u32 SAVEDATA_SIZE = SAVEDATA_SYS_SIZE + SAVEDATA_SLOTS * SAVEDATA_USR_SIZE;  // 1,718,960
constexpr u32 SAVEDATA_FILE_SIZE = (SAVEDATA_SIZE + 31) & ~31u;                      // 1,718,976
constexpr u32 SAVEDATA_PLAYERS = 412;
constexpr u32 SAVEDATA_KIZUNA_NUM = 85078;
constexpr u32 SAVEDATA_FLAGS = 3584;
constexpr u32 SAVEDATA_ITEMS = 32;
constexpr s32 SAVEDATA_POINT_MAX = 99999999;
constexpr s32 SAVEDATA_ITEM_MAX = 99;
constexpr u32 SAVEDATA_PLAYTIME_HOUR = 6912000;  // frame-step units in an hour
constexpr u32 SAVEDATA_PLAYTIME_MINUTE = 115200;

// One friend of the online record: its face as it last published it (0xFF not yet known), its
// friend code (0: empty entry) and its nickname (until it publishes one, its code as 12 digits).
struct USER_SVDT_FRIEND {
    u8 pad_00;
    u8 face;
    u8 pad_02[6];
    be<u64> code;
    char nickname[64];
};

// The online user record: own friend code, nickname and face, the last uploaded ranking score, the
// 32 friends, then the ranking records.
struct USER_SVDT {
    be<u64> my_code;
    char nickname[18];
    be<s16> nick_face;
    be<s32> rank_score;
    USER_SVDT_FRIEND friends[32];
    u8 ranking[9152 - 2592];
};

struct SAVEDATA_SYS {
    be<u32> version;
    be<u32> length;
    be<u32> flag;        // bit 0: the online nickname is set
    s8 cur_slot;
    s8 bonus_mask;       // earlier-title bonus already granted
    u8 opt_0e[2];
    u8 dwc_user[64];        // the online library's user data
    u8 dwc_friend[32][12];  // its friend records, slot n friend n
    USER_SVDT online;
};

struct SAVEDATA_PLAYER {
    be<u32> flag;        // bits 0-1 condition, 0x4 starting member, 0x8 awakened once, 0x10/0x20/0x40
                         // fusion permissions (joined, second form joined, final move)
    be<s32> tp_exp;      // experience toward the next TP value
    u8 param[17];        // [0] TP, [1] TP maximum, [2..13] six (value, limit) pairs, growth rates
    u8 pad_19[3];
    be<s32> matches;     // matches played, 0-9999
    be<s32> goals;       // goals scored, 0-9999
    be<s32> awake_lv;    // awakening stage 0-3
    be<s32> awake_exp;   // awakening experience 0-9999
    be<s16> waza_ex[7];  // [0] a further move enabled with the move set, [1..3] stage 2's, [4..6] stage 3's
    u8 pad_3a[2];
};

struct SAVEDATA_KIZUNA {
    be<s16> level;       // 0-100
    be<s16> point;       // 0-7,000
};

struct SV_TEAM_MEMBER {
    be<u32> player;      // 0: none
    be<s32> number;      // the uniform number
    be<s32> position;
    be<s32> body;
    be<s32> flags;       // bit 0 bench, bits 4-8 kicker roles, bit 13 key player
};
enum : s32 { SV_MEMBER_BENCH = 0x1, SV_MEMBER_KICKERS = 0x1F0, SV_MEMBER_KEY = 0x2000 };

// The club team: the first word (home/away choice, uniform team), formation, the two staff
// characters, then the sixteen members.
struct SV_TEAM_INFO {
    be<u16> head0;
    be<u16> emblem;
    be<s32> formation;
    be<s32> manager;
    be<s32> coach;
    SV_TEAM_MEMBER member[16];
};

// A team block: the team and, per player id, its move setting (16 moves kind by kind, then the
// union move). The user's current block and each favourite line-up have this form.
struct SV_FAVORITE_DATA {
    SV_TEAM_INFO team;
    be<s16> wazaset[SAVEDATA_PLAYERS][17];
};
constexpr int SAVEDATA_FAVORITES = 3;
struct SV_FAVORITE {
    char name[20];       // zero-terminated
    SV_FAVORITE_DATA data;
};
// An away-training slot: its state (0 free, 1 away, 2 back, not collected), the club-room matches
// and special trainings since the start, the members who went and the journey's clock: the last
// clock check (the start at first) and the end, big-endian s64 ticks.
struct SV_ROOM_SYUGYO {
    be<s32> state;
    be<s32> bonus[2];
    be<s32> member[16];
    u8 w4c[4];
    u8 lastCheck[8];
    u8 endTime[8];
};
constexpr int SAVEDATA_SYUGYO = 5;
static_assert(sizeof(SV_TEAM_MEMBER) == 20 && sizeof(SV_FAVORITE_DATA) == 14344 && sizeof(SV_FAVORITE) == 14364);
static_assert(sizeof(SV_ROOM_SYUGYO) == 96 && offsetof(SV_ROOM_SYUGYO, member) == 12 &&
              offsetof(SV_ROOM_SYUGYO, lastCheck) == 80 && offsetof(SV_ROOM_SYUGYO, endTime) == 88);

struct SAVEDATA_RULE {  // the remembered match rules of a mode (SV_GAME_RULE)
    be<s16> kind;          // flags: bit 0 extra time, bit 1 penalty shoot-out, others 0
    u8 v[4];               // half-length code, computer level, commentary choice (signed bytes), 0
};

// The rally record: its flags (0x1 ended, result not shown; 0x2 victory; 0x4 suspended; 0x8 easy
// mode; bits 8-15 kept across rallies), the last game's result (positive: won), the rank and the
// opponents, the current game's levels and the three games' records.
struct SV_RALLY {
    be<u16> flags;
    s8 result;
    s8 victory_sub;
    s8 rank;
    s8 team[3];
    be<s32> game_flags;   // bit 0: the rank's trophy was not yet won when the game was set up
    be<s16> games;
    be<s16> game_idx;     // games set up so far
    be<s16> com_level;    // raw computer level of the current game
    be<s16> prm_level;
    u8 game[3][16];
};
// The club room match record: the last match, then one record per opponent team number.
struct SV_BST_MATCH_LAST {
    be<s16> position;     // the opponent's board position
    be<s16> result;       // 1 won, 0 drawn, -1 lost
    be<u16> pending;
    u8 medal_up;
    s8 level;             // level of the last match, 0-2
};
struct SV_BST_MATCH_TEAM {
    be<s16> games, wins, losses;
    s8 medal;             // best medal grade, 0 none, 1-4
    u8 spare;
};
struct SV_BST_MATCH {
    SV_BST_MATCH_LAST last;
    SV_BST_MATCH_TEAM team[24];
};
static_assert(sizeof(SV_RALLY) == 68 && offsetof(SV_RALLY, result) == 2 && offsetof(SV_RALLY, game) == 20);
static_assert(sizeof(SV_BST_MATCH) == 200 && offsetof(SV_BST_MATCH_LAST, level) == 7);

// A training mini-game's record entry; entry 0 of a table is the best.
struct SV_TR_RECORD {
    be<s32> score;      // in the game's own unit
    be<s16> grade;      // 4 - rank: 4 platinum ... 1 bronze
    be<s16> team;       // the emblem team of the home side
    be<s16> player[4];  // the participants' player IDs (0 none)
};
static_assert(sizeof(SV_TR_RECORD) == 16);
constexpr int TR_RECORD_GAMES = 10, TR_RECORD_ENTRIES = 5;
// The caravan block of the user record (120 bytes at 0x67788). Cell bitmaps: bit (cell & 7) of byte
// (cell >> 3), cell = column + 10 * row.
constexpr int SV_CARAVAN_MAPS = 3;
constexpr int SV_CARAVAN_CELL_BYTES = 13;
struct SV_CARAVAN {
    be<u32> flags;       // 0x1 the won match is the final one; 0x10 entered; 0x40/0x100 match/duel started ...
    u8 b4;               // 14 in a new record
    u8 map_clear;        // bit (1 << map)
    u8 cur_map;          // 1-3; 0 in a new record
    u8 jump_target;      // first grid word of the arrival cell of a map jump
    s8 cell[SV_CARAVAN_MAPS][2];                         // saved marker cell (column, row)
    u8 cleared[SV_CARAVAN_MAPS][SV_CARAVAN_CELL_BYTES];
    u8 revealed[SV_CARAVAN_MAPS][SV_CARAVAN_CELL_BYTES];
    s8 result[SV_CARAVAN_MAPS];                          // last match or duel: 1 won, 0 lost
    s8 last_dir[SV_CARAVAN_MAPS];                        // direction of the last move before it
    u8 pad_62[2];
    be<u32> map_flags[SV_CARAVAN_MAPS];  // 0x1 start seen, 0x2 position valid, 0x4 result pending, 0x8 rematch
    be<u32> other_route;                 // bits 1-24: routes other maps opened
    be<u32> opened_route;                // one bit per type-2 road record
};
static_assert(sizeof(SV_CARAVAN) == 120 && offsetof(SV_CARAVAN, cell) == 0x8 && offsetof(SV_CARAVAN, cleared) == 0xE &&
              offsetof(SV_CARAVAN, revealed) == 0x35 && offsetof(SV_CARAVAN, result) == 0x5C &&
              offsetof(SV_CARAVAN, last_dir) == 0x5F && offsetof(SV_CARAVAN, map_flags) == 0x64 &&
              offsetof(SV_CARAVAN, opened_route) == 0x74);

struct SAVEDATA_USR {
    be<u32> marker;      // 0 empty, 0x48 present
    be<u32> length;
    be<u32> date;        // (year % 100) * 10000 + month * 100 + day
    be<u32> time;        // hour * 100 + minute
    be<u32> play_hour;
    be<u32> play_unit;
    be<u32> flag;        // transient bits
    be<u32> flags[SAVEDATA_FLAGS / 32];
    be<s32> point;
    s8 item[SAVEDATA_ITEMS];
    char user_name[18];
    char team_name[22];
    be<u32> w228;
    be<u32> w22c;
    SV_FAVORITE favorite[SAVEDATA_FAVORITES];
    u8 pad_aa84[4];
    SV_ROOM_SYUGYO syugyo[SAVEDATA_SYUGYO];
    SV_RALLY rally;
    SV_BST_MATCH bst_match;
    SAVEDATA_PLAYER player[SAVEDATA_PLAYERS];
    SAVEDATA_KIZUNA kizuna[SAVEDATA_KIZUNA_NUM];
    SV_TEAM_INFO team;
    be<s16> wazaset[SAVEDATA_PLAYERS][17];
    be<s16> face;
    be<s16> emblem2;
    be<s16> emblem;
    u8 pad_6776a;
    u8 last_game;        // the last training game started from the mini-game flow
    be<u16> vol_bgm;
    be<u16> vol_voice;
    be<u16> vol_se;
    be<u16> rumble;
    be<u16> option;
    u8 b67776;
    u8 b67777;
    u8 pad_67778[2];
    SAVEDATA_RULE rule[2];
    u8 pad_67786[2];
    SV_CARAVAN work_67788;            // the caravan's journey
    SV_TR_RECORD tr_record[TR_RECORD_GAMES][4][TR_RECORD_ENTRIES];  // game, player-count class - 1, entry
    u8 tr_medal[4][TR_RECORD_GAMES];  // player-count class - 1, game: bit 3 - rank per medal won
    u8 pad_684a8[SAVEDATA_USR_SIZE - 0x684A8];
};

struct SAVEDATA {
    SAVEDATA_SYS sys;
    SAVEDATA_USR usr[SAVEDATA_SLOTS];
};

static_assert(sizeof(SAVEDATA_SYS) == 9616);
static_assert(offsetof(SAVEDATA_SYS, cur_slot) == 0xC && offsetof(SAVEDATA_SYS, bonus_mask) == 0xD);
static_assert(offsetof(SAVEDATA_SYS, dwc_user) == 0x10 && offsetof(SAVEDATA_SYS, online) == 0x1D0 &&
              offsetof(SAVEDATA_SYS, online.nickname) == 0x1D8 && offsetof(SAVEDATA_SYS, online.nick_face) == 0x1EA);
static_assert(sizeof(USER_SVDT) == 9152 && sizeof(USER_SVDT_FRIEND) == 80 && offsetof(USER_SVDT, friends) == 32);
static_assert(sizeof(SAVEDATA_PLAYER) == 60 && offsetof(SAVEDATA_PLAYER, tp_exp) == 0x04 &&
              offsetof(SAVEDATA_PLAYER, param) == 0x08 && offsetof(SAVEDATA_PLAYER, matches) == 0x1C &&
              offsetof(SAVEDATA_PLAYER, goals) == 0x20 && offsetof(SAVEDATA_PLAYER, awake_lv) == 0x24 &&
              offsetof(SAVEDATA_PLAYER, awake_exp) == 0x28 && offsetof(SAVEDATA_PLAYER, waza_ex) == 0x2C);
static_assert(sizeof(SAVEDATA_KIZUNA) == 4);
static_assert(sizeof(SV_TEAM_INFO) == 336 && offsetof(SV_TEAM_INFO, member) == 16);
static_assert(sizeof(SAVEDATA_RULE) == 6);
static_assert(offsetof(SAVEDATA_USR, flag) == 0x18 && offsetof(SAVEDATA_USR, flags) == 0x1C);
static_assert(offsetof(SAVEDATA_USR, point) == 0x1DC && offsetof(SAVEDATA_USR, item) == 0x1E0);
static_assert(offsetof(SAVEDATA_USR, user_name) == 0x200 && offsetof(SAVEDATA_USR, team_name) == 0x212);
static_assert(offsetof(SAVEDATA_USR, w228) == 0x228 && offsetof(SAVEDATA_USR, w22c) == 0x22C);
static_assert(offsetof(SAVEDATA_USR, favorite) == 0x230 && offsetof(SAVEDATA_USR, pad_aa84) == 0xAA84);
static_assert(offsetof(SAVEDATA_USR, syugyo) == 0xAA88 && offsetof(SAVEDATA_USR, player) == 0xAD74);
static_assert(offsetof(SAVEDATA_USR, rally) == 0xAC68 && offsetof(SAVEDATA_USR, bst_match) == 0xACAC);
static_assert(offsetof(SAVEDATA_USR, kizuna) == 0x10E04 && offsetof(SAVEDATA_USR, team) == 0x63F5C);
static_assert(offsetof(SAVEDATA_USR, wazaset) == offsetof(SAVEDATA_USR, team) + offsetof(SV_FAVORITE_DATA, wazaset));
static_assert(offsetof(SAVEDATA_USR, wazaset) == 0x640AC && offsetof(SAVEDATA_USR, face) == 0x67764);
static_assert(offsetof(SAVEDATA_USR, emblem2) == 0x67766 && offsetof(SAVEDATA_USR, emblem) == 0x67768);
static_assert(offsetof(SAVEDATA_USR, last_game) == 0x6776B);
static_assert(offsetof(SAVEDATA_USR, vol_bgm) == 0x6776C && offsetof(SAVEDATA_USR, vol_voice) == 0x6776E);
static_assert(offsetof(SAVEDATA_USR, vol_se) == 0x67770 && offsetof(SAVEDATA_USR, rumble) == 0x67772);
static_assert(offsetof(SAVEDATA_USR, option) == 0x67774 && offsetof(SAVEDATA_USR, b67776) == 0x67776);
static_assert(offsetof(SAVEDATA_USR, rule) == 0x6777A && offsetof(SAVEDATA_USR, work_67788) == 0x67788);
static_assert(offsetof(SAVEDATA_USR, tr_record) == 0x67800 && offsetof(SAVEDATA_USR, tr_medal) == 0x68480);
static_assert(sizeof(SAVEDATA_USR) == 427336);
static_assert(sizeof(SAVEDATA) == 1718960 && SAVEDATA_FILE_SIZE == 1718976);

// The file: the image and the padding to a multiple of 32 bytes.
struct SAVEDATA_FILE {
    SAVEDATA img;
    u8 pad[SAVEDATA_FILE_SIZE - SAVEDATA_SIZE];
};
static_assert(sizeof(SAVEDATA_FILE) == SAVEDATA_FILE_SIZE);

// The image and the working copies.
extern SAVEDATA_FILE g_SavedataFile;
extern SAVEDATA& g_Savedata;
extern SAVEDATA_USR g_Savedata_Usr;
extern SAVEDATA_USR g_Savedata_Tmp;
extern SAVEDATA_SYS g_Savedata_Systmp;

// Master data used for a new user: the PLAYER_PARAM table (20-byte entries) and the starting
// move rows (24 s16 each), both big-endian as loaded.
extern const u8* g_pPlayerParam;
extern const u8* g_pPlayerWazaRow;

void Savedata_Construct();
void Savedata_InitSavedata();
void Savedata_InitUsrData(const char* name, int faceIcon);
void Savedata_LoadUsrDataResource();
void Savedata_ReleaseUsrDataResource();
void Savedata_SetUsr(int slot);
void Savedata_UpdateUsr(int slot);
void Savedata_GetUserData(int slot, void* out);
bool Savedata_IsSavedataUse(int slot);
SAVEDATA_SYS* SavedataSys();
const char* Savedata_GetSavedata_UserName(int slot);
const char* Savedata_GetSavedata_TeamName(int slot);
s16 Savedata_GetSavedata_Emblem(int slot);
s16 Savedata_GetSavedata_FaceIcon(int slot);
void Savedata_GetSavedata_Date(int slot, int* year, int* month, int* day, int* hour, int* minute);
void Savedata_GetSavedata_PlayTime(int slot, int* hours, int* minutes);
void Savedata_InitSetting(bool withVolumes);
void Savedata_InitPlayerParam(const u8* param);
void Savedata_InitPlayerWazset(const u8* rows);
// Whether a loaded image is damaged: the version, a marker, or a value used as an index.
bool Savedata_IsBroken(const SAVEDATA& img);

// Accessors of the current user's record.
void Savedata_SetFlag(int n, bool on);
bool Savedata_ChkFlag(int n);
void Savedata_SetPlayerFlag(int player, int kind, bool on);
bool Savedata_ChkPlayerFlag(int player, int kind);
void Savedata_SetItemFlag(int item, int index, bool on);
bool Savedata_ChkItemFlag(int item, int index);
void Savedata_SetUniformFlag(int uniform, int kind, bool on);
bool Savedata_ChkUniformFlag(int uniform, int kind);
void Savedata_SetUniformFlagFromTeamID(int team, int kind, bool on);
bool Savedata_ChkUniformFlagFromTeamID(int team, int kind);
int Savedata_ChkExistUniformEmblem(int team);
void Savedata_SetWazaEnableFlag(int move, bool on);
bool Savedata_ChkWazaEnableFlag(int move);
void Savedata_SetWazaZukanNotNewFlag(int move, bool on);
bool Savedata_ChkWazaZukanNotNewFlag(int move);
void Savedata_SetWazaGetFlag(int move, bool on);
bool Savedata_ChkWazaGetFlag(int move);
int Savedata_GetSupporterFlag(int id);
bool Savedata_IsEnableSupporter(int id);
void Savedata_SetVelkorPoint(long v);
void Savedata_SubVelkorPoint(long v);
long Savedata_GetVelkorPoint();
void Savedata_SetItemNum(long item, long n);
long Savedata_GetItemNum(long item);
bool Savedata_IsBSTGameMedal();
bool Savedata_IsOwnedMisanga();
bool Savedata_IsBouquet();
SAVEDATA_PLAYER* Savedata_getPlayerData(int player);
int Savedata_getPlayeData_KizunaIndex(int a, int b);
SAVEDATA_KIZUNA* Savedata_getPlayeData_KizunaData(int a, int b);
void Savedata_AddKizuna(int a, int b, int points, u32* levelUp, u32* special);
void Savedata_ChangePlayerCondition();
void Savedata_ChangePlayerConditionSub(const s16* list, int count, int x, int y);
void Savedata_SetWazaEnableFlag_PlyID(int player);
bool Savedata_ChkCorvalenWazaEnableFlag(int move);
bool isWazaAwakeLevel(int level, int player, int move);
void Savedata_GetBonus(s8 mask, int slot);
void Savedata_SetNickname(const char* name, short face);
bool Savedata_IsCaravanMapClear(unsigned map);
void Savedata_SetCaravanMapClear(unsigned map);
void Savedata_InitFlagSaveData(SV_TEAM_INFO& team);
struct SAVEDATA_RIM;
void Savedata_SetRoomToRIM(SAVEDATA_RIM* rim);

// Autosave.
void Savedata_ReqAutosave();
void Savedata_ExecAutosave();
int Savedata_IsAutosaveExec();

// Save task entry points (app/savetask).
int Savetask_IsExecSave();
void Savetask_StartAutosave();
int Padmemtask_IsAccess();
