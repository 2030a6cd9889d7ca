// Player and team definitions as the master data holds them (big-endian records), and the
// look-ups by team.
#pragma once
#include <cstddef>
#include "platform/endian.h"
#include "platform/types.h"

// Flag bits of PLAYER_DEF::flags.
enum : u32 {
    PLYDEF_SHOW_MARK = 0x00000001,
    PLYDEF_SUPPORTER_A = 0x00000002,
    PLYDEF_SUPPORTER_B = 0x00000004,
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
    PLYDEF_CORV_STAGE2 = 0x01000000,
};

constexpr int PLYDEF_MASTER_NUM = 412;  // player ids 0..411
constexpr int SIDE_LIST_LEN = 20;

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
    be<s32> serial;     // face texture page of the match: 82 (side 0) or 100 (side 1) + entry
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
static_assert(offsetof(PLAYER_DEF, team_id) == 80 && offsetof(PLAYER_DEF, position) == 92 &&
              offsetof(PLAYER_DEF, body_mdl) == 108 && offsetof(PLAYER_DEF, number) == 116 &&
              offsetof(PLAYER_DEF, entry_w20) == 120 && offsetof(PLAYER_DEF, face_tex) == 128 &&
              offsetof(PLAYER_DEF, flags) == 280 && offsetof(PLAYER_DEF, waza) == 288 &&
              offsetof(PLAYER_DEF, union_waza) == 320 && offsetof(PLAYER_DEF, awake_num) == 322);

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
static_assert(sizeof(TEAM_MEMBER) == 68 && offsetof(TEAM_MEMBER, flags) == 16 && offsetof(TEAM_MEMBER, waza) == 32);

struct TEAM_DEF {
    be<s32> team_no;
    be<s32> body_row;
    be<s16> formation;
    be<s16> coach_id;
    be<s16> manager_id;
    be<s16> team_w14;
    be<u32> member;     // TEAM_MEMBER*, up to 16 entries ended by a zero player id
    be<u32> item_list;  // s16 items ended by a negative value
};
static_assert(sizeof(TEAM_DEF) == 24);

constexpr int TEAM_NUM = 120;       // team ids 0..119
constexpr int TEAM_FILE_NUM = 24;   // teams 1..24 have a container
extern const s32 g_TeamFlab[TEAM_FILE_NUM + 1];

// The definition of variant `variant` of a team: team 1's table when the team has none; variant 0
// when the team's table has no such variant (the list ends at a zero pointer).
const TEAM_DEF* getTeamDef(int team, int variant);
// The member list of a definition (null when it has none).
const TEAM_MEMBER* TeamDefMembers(const TEAM_DEF* def);
// The master definition of a player id, null outside the table.
PLAYER_DEF* GetPlayerDefMaster(int player);

// Body-model choice for a side's player (match core; placeholder: the body stays as given).
void SetTeamDefToBodyEx(PLAYER_DEF* def, int position, int side, const TEAM_DEF* team);
// Fusion look-ups of the match core (placeholders: no player has a fused form).
int GetCorvalenPlyID(int player, int kind);
void MatchSetting_SetupCorvalen(int side, PLAYER_DEF* def);
// Default team names of the teams without a container (placeholders: none).
int MatchSetting_GetDefTeamNameID(int team);
const char* MatchSetting_GetDefTeamName(int team);
