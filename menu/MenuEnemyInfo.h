// Opponent information of the team setting: the other side's starters on the member panel, its
// bench, team name and formation, read only; pointing at a player shows him.
#pragma once
#include "menu/MenuMemberChange.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;

namespace ENEMY_INFOS {
namespace SSCB {
// Keys 10, 20, 30 the headings of the starters, the bench and the formation; 100 the team name,
// 300 the formation name, 200 the bench's row of plates (its place is where the pointer finds them).
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace SSCB

enum : u8 {
    F_RUNNING = 0x1,
    F_ALIVE = 0x2,
    F_STATUS = 0x4,
    F_MASK_COACH = 0x10,    // set by the host: the coach plate is darkened
    F_MASK_MANAGER = 0x20,  // and the manager plate
};
struct WORK {
    cTASK* task;
    s32 side;     // the side shown
    s32 user;
    s32 cursor;   // 0-10 a starter's plate, 11 + n bench entry n, -1 none
    CSprAnim* ssa;  // the panel: 0 in, 1 at rest, 2 out
    SSCB::CSetCallback* callback;
    // the member change's reserve row, used only to show the bench and find the pointed entry
    MENU_MEMBER_CHANGE::MenuMemberChange_WORK bench;
    u16 access;
    u8 flags;
};
}  // namespace ENEMY_INFOS

extern ENEMY_INFOS::WORK* gpEnemyInfoS_Work;

void EnemyInfoS_Init(int user, int side);
void EnemyInfoS_Exec();
void EnemyInfoS_Draw();
void EnemyInfoS_Term();
// The screen's step on the host's stack (work: the host's cTASK).
void EnemyInfoS_MainTask(int phase, void* hostTask);
// Layout pixels the panel (with the other side's coach and manager plates) and the other side's
// field are moved by: 0 on a wide screen; on a 4:3 screen the two do not fit side by side as laid.
int EnemyInfoS_PanelShiftX();
int EnemyInfoS_FieldShiftX();
