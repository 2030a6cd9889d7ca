// Player and team definitions: the stored records (big-endian, in the data and in memory), the
// host team definition, the side lists and the look-ups by player id.
#pragma once
#include <cstddef>
#include "platform/endian.h"
#include "platform/types.h"

struct _PWORK;

// Flag bits of PLAYER_DEF::flags.
enum : u32 {
    PLYDEF_SHOW_MARK = 0x00000001,
    PLYDEF_SUPPORTER_A = 0x00000002,
    PLYDEF_SUPPORTER_B = 0x00000004,
    PLYDEF_SUPPORTER = 0x00000006,
    PLYDEF_RESERVE = 0x00000008,
    PLYDEF_KICKER_PK = 0x00000010,
    PLYDEF_KICKER_CK1 = 0x00000020,
    PLYDEF_KICKER_CK2 = 0x00000040,
    PLYDEF_KICKER_FK_NEAR = 0x00000080,
    PLYDEF_KICKER_FK_FAR = 0x00000100,
    PLYDEF_KICKERS = 0x000001F0,
    PLYDEF_KEYMAN = 0x00004000,
    PLYDEF_CORV_SET = 0x00100000,
    PLYDEF_CORV_ON = 0x00200000,
    PLYDEF_CORV_CHG = 0x00400000,
    PLYDEF_CORV_OFF = 0x00800000,
    PLYDEF_CORV_STAGE2 = 0x01000000,
    PLYDEF_CORV_LV = 0x02000000,
    PLYDEF_CTRANCE = 0x0C000000,
    PLYDEF_WAZA407 = 0x10000000,
};

// TEAM_MEMBER::flags bits besides the marker node and the set-piece roles.
enum : u32 { TEAM_MEMBER_KEY = 0x200 };

constexpr int PLYDEF_MASTER_NUM = 412;  // player ids 0..411
constexpr int PLYDEF_ID_MAX = 411;
constexpr int SIDE_LIST_LEN = 20;
constexpr int SIDE_MEMBERS = 16;
constexpr int POSITION_KEEPER = 0;
constexpr int POSITION_BENCH = 34;
constexpr int CORV_RING_LEN = 40;

struct PLAYER_DEF {
    be<s32> ply_id;
    be<s32> entry_no;
    be<s32> w08;
    be<s32> name_no;
    be<s32> name_no2;
    u8 rsv20[24];
    be<s32> chara_kind;
    be<s32> motion_kind;
    be<s32> ai_kind;
    be<s32> w56;
    be<s32> body_type;
    be<s32> scale;
    be<s32> scale2;
    be<s32> tech_bit;
    be<s32> anm_kind;
    be<s32> team_id;
    be<s32> org_team_id;
    be<s32> w88;
    be<s32> position;
    be<s32> face_mdl[3];
    be<s32> body_mdl;
    be<s32> body_mdl2;
    be<s32> number;
    be<s32> entry_w20;  // in the master table: non-zero lets the player sit on the bench
    be<s32> serial;     // per-match serial: side 0 from 82, side 1 from 100
    be<s32> face_tex;
    be<s32> face_tex2;
    char swap_tex[4][24];
    be<u32> skin_col2;
    be<u32> skin_col;
    be<s32> w240;
    be<s32> element;
    be<s32> prec_no;
    u8 rsv252[8];
    be<s32> voice_no;
    be<s32> link_ply_id;
    be<s32> waz_head;
    be<s16> scout_price;
    be<s16> h274;
    be<s32> scout_lock;
    be<u32> flags;
    be<s32> param_row;
    be<s16> waza[4][4];
    be<s16> union_waza;
    be<s16> awake_num;
    be<s16> awake_row;
    be<s16> corv_ply_id;
};
static_assert(sizeof(PLAYER_DEF) == 328);
static_assert(offsetof(PLAYER_DEF, chara_kind) == 44 && offsetof(PLAYER_DEF, body_type) == 60 &&
              offsetof(PLAYER_DEF, tech_bit) == 72 && offsetof(PLAYER_DEF, team_id) == 80 &&
              offsetof(PLAYER_DEF, position) == 92 && offsetof(PLAYER_DEF, face_mdl) == 96 &&
              offsetof(PLAYER_DEF, body_mdl) == 108 && offsetof(PLAYER_DEF, number) == 116 &&
              offsetof(PLAYER_DEF, entry_w20) == 120 && offsetof(PLAYER_DEF, serial) == 124 &&
              offsetof(PLAYER_DEF, face_tex) == 128 && offsetof(PLAYER_DEF, swap_tex) == 136 &&
              offsetof(PLAYER_DEF, skin_col2) == 232 && offsetof(PLAYER_DEF, element) == 244 &&
              offsetof(PLAYER_DEF, prec_no) == 248 && offsetof(PLAYER_DEF, voice_no) == 260 &&
              offsetof(PLAYER_DEF, scout_price) == 272 && offsetof(PLAYER_DEF, scout_lock) == 276 &&
              offsetof(PLAYER_DEF, flags) == 280 && offsetof(PLAYER_DEF, param_row) == 284 &&
              offsetof(PLAYER_DEF, waza) == 288 && offsetof(PLAYER_DEF, union_waza) == 320 &&
              offsetof(PLAYER_DEF, awake_num) == 322 && offsetof(PLAYER_DEF, corv_ply_id) == 326);

struct TEAM_MEMBER {
    be<s16> ply_id;  // 0 ends the list
    be<s16> number;
    be<s32> position;
    be<s32> param_row;
    be<s32> awake_level;
    be<u32> flags;   // 0x1 marker node, 0x10..0x100 set-piece roles, 0x200 key player
    be<s32> entry_w20;
    be<s32> face_tex;
    be<s32> face_tex2;
    be<s16> waza[4][4];
    be<s16> union_waza;
    u8 pad[2];
};
static_assert(sizeof(TEAM_MEMBER) == 68 && offsetof(TEAM_MEMBER, flags) == 16 && offsetof(TEAM_MEMBER, entry_w20) == 20 &&
              offsetof(TEAM_MEMBER, face_tex) == 24 && offsetof(TEAM_MEMBER, waza) == 32 &&
              offsetof(TEAM_MEMBER, union_waza) == 64);

// The team definition as a team container stores it (addresses are 32-bit, relocated).
struct TEAM_DEF_DATA {
    be<s32> team_no;
    be<s32> body_row;
    be<s16> formation;
    be<s16> coach_id;
    be<s16> manager_id;
    be<s16> team_w14;
    be<u32> member;     // TEAM_MEMBER address
    be<u32> item_list;  // be<s16> items ended by a negative value
};
static_assert(sizeof(TEAM_DEF_DATA) == 24 && offsetof(TEAM_DEF_DATA, formation) == 8 &&
              offsetof(TEAM_DEF_DATA, member) == 16);

// The team definition the game reads (decoded at boot; the lists stay in the container).
struct TEAM_DEF {
    s32 team_no;
    s32 body_row;
    s16 formation;
    s16 coach_id;
    s16 manager_id;
    s16 team_w14;
    const TEAM_MEMBER* member;   // up to 16 entries ended by a zero player id; null: none
    const be<s16>* item_list;    // items ended by a negative value; null: none
};
void TeamDefDecode(const TEAM_DEF_DATA& in, TEAM_DEF* out);

constexpr int TEAM_NUM = 120;       // team ids 0..119
constexpr int TEAM_FILE_NUM = 24;   // teams 1..24 have a container
extern const s32 g_TeamFlab[TEAM_FILE_NUM + 1];

// ---- Definitions and side lists ----
const TEAM_DEF* getTeamDef(int team, int variant);
PLAYER_DEF* GetPlayerDefMaster(int player);
// The side list of a side (20 records), null for another side or before boot.
PLAYER_DEF* PlyDefSideList(int side);
bool PlyDefIsSupporter(const PLAYER_DEF* def);  // by the master record

// Saved team as the side builder reads it: the header and 16 entries of 20 bytes (big-endian).
struct SV_TEAM_ENTRY {
    be<s32> ply_id;
    be<s32> number;
    be<s32> position;
    be<s32> w12;
    be<s32> flags;  // 0x1 bench, 0x8 marker node, 0x10..0x100 roles, 0x2000 key player
};
struct SV_TEAM_HEAD {
    be<s16> uniform;
    be<s16> team_id;
    be<s32> formation;
    be<s32> manager_id;
    be<s32> coach_id;
    SV_TEAM_ENTRY entry[16];
};
static_assert(sizeof(SV_TEAM_ENTRY) == 20 && sizeof(SV_TEAM_HEAD) == 336 && offsetof(SV_TEAM_HEAD, entry) == 16);
enum : s32 { SV_ENTRY_BENCH = 0x1, SV_ENTRY_MARK = 0x8, SV_ENTRY_KEY = 0x2000 };

void MakePlyDefFromTeam(const SV_TEAM_HEAD* saved, int side, int serial, bool use_marks);
void ReassignPlydefToPosition(int side);
void CheckAndReassignPlydefToPosition(int side);
void SetTeamBodyMdl(int side);
void SetTeamDefToBody(PLAYER_DEF* def, int position, int uniform, const TEAM_DEF* team);
void SetTeamDefToBodyEx(PLAYER_DEF* def, int position, int side, const TEAM_DEF* team);
void SetTeamDefToBodyExDirect(PLAYER_DEF* def, int position, int uniform, const TEAM_DEF* team);
int GetTeamDefToBody(const PLAYER_DEF* def, int position, int uniform, const TEAM_DEF* team, int variant);

// ---- Look-ups ----
PLAYER_DEF* GetPLYIDToPlayerEntryTeam(int id, int side);
// The match character (pwk 2..12, then 13..23) whose character id is `kind`; null if none.
_PWORK* GetKindToPW(int kind);
// The match character of a side (pwk 2..12 for side 0, 13..23 for any other) with that player id.
_PWORK* GetPLYIDToPW(int id, int side);
PLAYER_DEF* GetPLYIDToPlayerEntry(int id, int side);
int GetPLYIDToIndex(int side, int id);
int GetPLYIDToWazID(int id, int side, int slot, int kind);
u8* GetPLYIDToParam(int id, int side);
int GetPLYIDToListID(int id, int table);
void GetPLYIDToListIDTbl(s32* out, int id, int table);
int ChkPLYIDInListID(int list, int id, int table);
int ChkPlyIDIsSame(int id, int id2, int table);
int ChkPlyID_Mavik(int id, int table);
int ChkChangeFaceDallip(PLAYER_DEF* def);
int ChkPlyIDToSupporter(int id);
int GetPlyIDToSupporterDataIdx(int id);
int ChkPlyIDEnableScout(int id);
int ChkPlayerEnableScout(const PLAYER_DEF* def);
int GetPlayersCompatibility(int id, int id2);
int GetArmedPlyID(int id);
int GetAwakeMaxLV(int id);
void ListupMDLRegist(int id, int* models, int* pairs);
void ListupMDLOptUse(const int* ids, int* models, int* texs);
void ListupMDLOptNotUseMdl(int id, const int* used, int* out);
void ListupMDLOptNotUseTex(const int* used, int* out);
int _compareInt(const void* a, const void* b);

// A game parameter word (0 outside the table).
s32 GameParam(int n);

// ---- Fusion (Corvalen) data (corvalen.cpp) ----
struct CORVALEN_DATA {
    s16 base_id;
    s16 slot;
    s16 partner_id;
    s16 corv_move;
    s16 corv_waza;
    s16 corv_waza2;
};
extern const CORVALEN_DATA g_CorvalenTable[];
const CORVALEN_DATA* GetCorvalenData(int n);
const CORVALEN_DATA* GetCorvalenData(int id, int slot);
int GetCorvalenPlyID(int id, int slot);
int IsCorvalenPlayer(int id, int* base);
int GetCorvalenWazaKeeper(int id);
int ChkCorvalenGK(int id);
int ChkWazaGetCorvalenSaikyoTarvex(const PLAYER_DEF* def);
int ChkWazaGetCorvalen(int move, const PLAYER_DEF* def);
void SetWazaCorvalen(PLAYER_DEF* def, int slot);
void ResFlagCTranceSel(int side);
int GetCTranceLevel(const PLAYER_DEF* def);
void SetCTranceLevel(PLAYER_DEF* def, int level);
int GetNowCTranceLevel(const PLAYER_DEF* def);
// The end of a fusion and its undo on a side list, by side and definition.
void ResetCorvalenPlayerDef(int side, PLAYER_DEF* def);
void ResetCorvalenPlayerDef2(int side, PLAYER_DEF* def);
// The end of a match: every fused entry of both side lists is taken back, then no entry keeps a
// fusion or trance bit.
void ResetCorvalenMatchEnd();
// The same on a match character's side-list entry. Starting a fusion (slot -1: the slot of the
// entry's current form) returns the fused record, null when the entry or the slot's form is
// missing (then nothing changes); the start and the undo renew the usable-move tables.
PLAYER_DEF* SetCorvalenPlayerDef(_PWORK* pw, int slot);
void SetCorvalenPlayerDef2(_PWORK* pw, int slot);
void ResetCorvalenPlayerDef(_PWORK* pw);
void ResetCorvalenPlayerDef2(_PWORK* pw);
