// Opponent information of the team setting: the other side's starters on the member panel, its
// bench, team name and formation, read only; pointing at a player shows him.
#pragma once
#include "platform/types.h"

class cTASK;

namespace ENEMY_INFOS {
constexpr int BENCH_MAX = 5;
enum : u8 {
    F_RUNNING = 0x1,
    F_ALIVE = 0x2,
    F_STATUS = 0x4,
};
struct WORK {
    cTASK* task;
    s32 side;     // the side shown
    s32 user;
    s32 cursor;   // 0-10 a starter's plate, 11 + n bench entry n, -1 none
    s32 bench[BENCH_MAX];  // bench player ids, 0 none
    s32 benchNum;
    u16 access;
    u8 flags;
    s32 panelX;   // where the panel stands (852 out of the screen)
    s32 slide;    // frames left of the panel's slide (in > 0, out < 0)
};
}  // namespace ENEMY_INFOS

extern ENEMY_INFOS::WORK* gpEnemyInfoS_Work;

void EnemyInfoS_Init(int user, int side);
void EnemyInfoS_Exec();
void EnemyInfoS_Draw();
void EnemyInfoS_Term();
// The screen's step on the host's stack (work: the host's cTASK).
void EnemyInfoS_MainTask(int phase, void* hostTask);
// The bench entry under the user's pointer, -1 none.
int EnemyInfoS_GetCsrToBench();
