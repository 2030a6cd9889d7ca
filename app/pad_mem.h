// Wii Remote memory task: writes one team record to a remote's memory with confirmation popups and
// a read-back check, and reads the records of all four remotes.
#pragma once
#include "app/task.h"
#include "platform/endian.h"
#include <cstddef>
#include "platform/types.h"

class cPopup;

constexpr u32 SAVEDATA_RIM_SIZE = 0x794;  // 1,940
constexpr u32 SAVEDATA_RIM_VERSION = 18;

struct SAVEDATA_RIM {
    be<u32> sum;       // check words over bytes 16 to 1,939
    be<u32> mix;
    be<u32> version;
    u8 team[SAVEDATA_RIM_SIZE - 12];
};
static_assert(sizeof(SAVEDATA_RIM) == 1940 && offsetof(SAVEDATA_RIM, version) == 8 &&
              offsetof(SAVEDATA_RIM, team) == 12);

// The team a record carries (from byte 12): the team name, the team block as the side builder
// reads it, one player entry per occupied member slot (packed in slot order: the first 44 bytes of
// the player's save record, then his move setting), the emblem, the bond table by member slot and
// the item counts. Big-endian.
struct RIM_PLAYER {
    be<u32> mode_flags;  // the save record's flag word: 0x1/0x2 mode marks, 0x10 stage 2, 0x20 level, 0x40 move 407
    be<s32> tp_exp;
    u8 param[25];        // seven (value, cap) pairs, three more bytes, eight unused
    u8 pad_21[3];
    be<s32> awake_level;
    be<s32> awake_bonus;
    be<s16> waza[17];    // 16 moves kind by kind, then the union move
    u8 pad_4e[2];
};
struct RIM_TEAM {
    char team_name[20];  // zero-terminated
    u8 head[336];        // SV_TEAM_HEAD: kit, team id, formation, manager, coach, 16 entries
    RIM_PLAYER player[16];
    be<s16> emblem;      // the team id whose pictures show the emblem
    s8 kizuna[16][16];   // [i][j]: the bond of member slots i and j
    s8 item[32];
    u8 pad_792[2];
};
constexpr int RIM_PLAYER_SAVE_BYTES = 44;  // the part of a player's save record an entry carries
static_assert(sizeof(RIM_PLAYER) == 80 && offsetof(RIM_PLAYER, tp_exp) == 4 && offsetof(RIM_PLAYER, param) == 8 &&
              offsetof(RIM_PLAYER, awake_level) == 36 && offsetof(RIM_PLAYER, awake_bonus) == 40 &&
              offsetof(RIM_PLAYER, waza) == RIM_PLAYER_SAVE_BYTES);
// Offsets in the record: the team starts at byte 12.
static_assert(sizeof(RIM_TEAM) == SAVEDATA_RIM_SIZE - 12 && 12 + offsetof(RIM_TEAM, head) == 32 &&
              12 + offsetof(RIM_TEAM, player) == 368 && 12 + offsetof(RIM_TEAM, emblem) == 0x670 &&
              12 + offsetof(RIM_TEAM, kizuna) == 1650 && 12 + offsetof(RIM_TEAM, item) == 0x772);
// The player entry of member slot k: entries are packed, so it is the number of occupied slots
// (player id not 0) before k; -1 when slot k is empty or outside 0-15.
int RIM_PlayerEntry(const RIM_TEAM& team, int k);

struct SAVEDATA_USR;
struct SV_TEAM_INFO;
// Fills the team part of a record (bytes 12 on; version and check words untouched) from a user
// record and one of its team blocks: the name, the team block, the players' entries and bonds, the
// emblem and the item counts.
void PADMEM_PackTeam(SAVEDATA_RIM* rim, const SAVEDATA_USR& usr, const SV_TEAM_INFO& team);

// The check words: the sum of the bytes data[8..length-1] and a running XOR of the sums.
void cal_csum(const u8* data, int length, u32 out[2]);
// Fills the check words of a record.
void PADMEM_SetCheck(SAVEDATA_RIM* rim);
// Whether a record's check words (and, for a whole team, its version) hold.
bool PADMEM_IsValid(const SAVEDATA_RIM* rim, bool needVersion);

namespace PADMEMTASK {

enum : u16 {
    PF_EXIST = 0x000F,
    PF_ACCESS = 0x2000,
    PF_ABORT = 0x4000,
    PF_ALIVE = 0x8000,
};

enum { POP_CHECKING, POP_LOADING, POP_WRITING, POP_SAVECONF, POP_OVERCONF, POP_COMMERR, POP_SPARE, POP_NOREMOTE,
       POP_SAVED, POP_NUM };

struct WORK {
    cTASK* task;
    cPopup* popup;
    s32 reserved;
    cPopup* pop[POP_NUM];
    s32 wait;
    s32 channel;
    void* data;
    u16 length;
    void* readback;
    volatile s32 cb_result;
    u32 retry;
    u16 flags;
    s8 step;
    u32 writes;  // writes of the record in this save (bounded)
};
extern WORK* mpPadMemWork;

void Init();
void Term();
void PadMemCallBack(s32 channel, s32 result);
void Task_DataCheck(int phase, void* work);
void Task_SaveConfirm(int phase, void* work);
void Task_OverWriteConfirm(int phase, void* work);
void Task_Save(int phase, void* work);
void Task_LoadAll(int phase, void* work);
void Task_DestroyErr(int phase, void* work);
void Task_ConnectErr(int phase, void* work);
void Task_SaveComplete(int phase, void* work);

}  // namespace PADMEMTASK

void Padmemtask_Init();
void Padmemtask_Term();
void Padmemtask_StartSave(long channel, void* record, u16 length);
void Padmemtask_StartLoadAll(void* records);
int Padmemtask_Exec();
void Padmemtask_Abort();
int Padmemtask_GetExistResult();
int Padmemtask_IsAccess();
