// Move-change rules: a special move turns into another when particular players perform it. The
// match asks which move its performer really uses; the special-move dictionary gathers a move's
// variants and the variant that belongs to chosen players.
#pragma once
#include "platform/endian.h"
#include "platform/types.h"

// Fields of a move definition (140 bytes by move id) that the rules and the dictionary read.
constexpr int WAZDT_DEF_SIZE = 140;
constexpr int WAZDT_PARTICIPANTS_AT = 20;
constexpr int WAZDT_PARTNER_AT = 26;  // 10 player ids
constexpr int WAZDT_OWNER_AT = 54;    // 10 player ids
constexpr int WAZDT_LIST_LEN = 10;

// A change definition inside the loaded pool: its words and how many the pool holds from it on.
struct WAZ_CHANGE_DEF {
    const be<s32>* w = nullptr;
    int len = 0;
};

namespace NS_WAZDT {
// Loads the tables (label 40083) into the work pool and keeps their words in app_wk; releases them.
void LoadWazChangeData();
void ReleaseWazChangeData();
// Takes the tables of a relocated container block (size bytes): what the loader and the
// dictionary's own load both do.
void SetWazChangeData(const void* blk, u32 size);
// The move `waza_id` becomes for its performer and two partners (-1 none); `refer` also weighs
// the definitions meant for the dictionary only.
int GetChangeWazID(int waza_id, int ply_id, int partner1, int partner2, bool refer);
// The first definition of a move in index order (dictionary-only ones too when `refer`); false
// when it has none.
bool FindChangeDef(int waza_id, bool refer, WAZ_CHANGE_DEF* out);
// The result of the first rule of `def` that holds for {player, partner1, partner2}, else -1.
int GetChangeWazIDCore(const WAZ_CHANGE_DEF& def, const int players[3]);
// Whether the player may be a partner of the move.
bool IsPtPlayerInclude(int player, int move, bool sameCharacter);
// Whether every player of player set `set` is one of the two partners.
bool IsPtPlayerAssignInclude(const int players[3], int set, bool sameCharacter);
// The variant of the definition that belongs to one of the players, else its base move.
int GetChangeWazIDOfReferPlayerCore(const WAZ_CHANGE_DEF& def, const int players[3]);
// The move and the result move of every rule of its first definition, at most `capacity` ids.
void GetComposeWazID(int& count, int* ids, int capacity, int move);
// Words of the move's definition record (0 when the move has none).
int DefWord16(int move, int at);
}  // namespace NS_WAZDT
