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

// The team a record carries (from byte 12): the header and member entries as the side builder
// reads them, the team name, the bond matrix by member entry, per member his mode flags,
// parameters, awakening and move setting, and the item stocks. Big-endian.
struct RIM_PLAYER {
    be<u32> mode_flags;  // 0x1/0x2 mode marks, 0x10 stage 2, 0x20 level, 0x40 move 407
    u8 param[25];        // seven (value, cap) pairs, three more bytes, eight unused
    u8 pad[3];
    be<s32> awake_level;
    be<s32> awake_bonus;
    be<s16> waza[17];    // 16 moves kind by kind, then the union move
    u8 pad2[2];
};
struct RIM_TEAM {
    u8 head[336];        // SV_TEAM_HEAD: kit, team id, formation, manager, coach, 16 entries
    char team_name[22];
    be<s16> emblem;      // the team id whose pictures show the emblem
    s8 kizuna[16][16];
    RIM_PLAYER player[16];
    s8 item[32];
};
static_assert(sizeof(RIM_PLAYER) == 76 && offsetof(RIM_PLAYER, awake_level) == 32 && offsetof(RIM_PLAYER, waza) == 40);
static_assert(sizeof(RIM_TEAM) == 1864 && offsetof(RIM_TEAM, emblem) == 358 && offsetof(RIM_TEAM, kizuna) == 360 && offsetof(RIM_TEAM, player) == 616 &&
              sizeof(RIM_TEAM) <= SAVEDATA_RIM_SIZE - 12);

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
