// The player bar (emblem, title line and up to three player lines that slide in, stay and slide out)
// and the goal display (the scoring side's emblem and name, both scores changing from the old to the
// new value, with the bar naming the scorer and his partners).
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;

namespace PL_BAR {

enum : s32 { ST_IDLE = -1, ST_ENTER = 0, ST_SHOWN = 1, ST_LEAVE = 2, ST_DONE = 3 };
enum : int { SLOT_ENTER = 0, SLOT_HOLD = 1, SLOT_EXIT = 2, SLOT_NUM = 3 };

class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    s32 state;       // ST_*
    s32 side;        // whose emblem shows (0: page 80, else 81)
    s32 lineCount;   // 1..3
    char lines[3][256];
    char title[256];
    CSprAnim* player;
    CSetCallback* callback;
};

extern WORK* mpWork;

void Init();
void Start(int side, const int* ids);
void EndSlots();
void Forget();

}  // namespace PL_BAR

namespace GOALTASK {

enum : int { SLOT_IN = 0, SLOT_SIDE0 = 1, SLOT_SIDE1 = 2, SLOT_OUT = 3, SLOT_NUM = 4 };

class CGoalCallback : public SpriteAnimationCallback {
public:
    ~CGoalCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct TEMP {
    s32 old0, scored0, old1, scored1;
    s32 slot;  // the slot playing
};

extern CSprAnim mSs3;
extern cTASK* mpTask;
extern CGoalCallback gSScb;
extern TEMP* mpTemp;

void LoadPlayer();
void EndSlots();
void In(int phase, void* work);
void Change(int phase, void* work);
void Out(int phase, void* work);

}  // namespace GOALTASK

void match_gui_start_playerbar(int side, int id0, int id1, int id2);
void match_gui_exec_playerbar();
void match_gui_finish_playerbar();
