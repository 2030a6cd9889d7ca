// The stadium select: a carousel of the selectable stadiums' pictures behind the random entry.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

namespace WIFI_STADIUM {

constexpr int ENTRY_MAX = 22;
constexpr int RANDOM_STADIUM = 22;  // the random entry's stadium
constexpr int TEX_SLOT_FIRST = 46;  // the random entry's picture, then one slot per entry

namespace SSA {
// Places the cursor frame, draws the heading and gives the carousel's pictures their pages.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace SSA

struct ENTRY {
    s32 tex_slot;  // texture slot of the online menu work
    s32 stadium;
};

struct WORK {
    cTASK task;
    // 0 the cursor frame, 1 scroll to the previous entry, 2 to the next, 3 screen in, 4 carousel, 5 out
    CSprAnim spr;
    SSA::CSetCallback cb;
    s32 cursor;  // kept between visits
    s32 num;
    ENTRY entries[ENTRY_MAX];
    s32 frame_x, frame_y;  // the cursor frame's place, pixels
};
extern WORK* mpMenu_Stadium_Work;

void Task_In(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Out(int phase, void* work);
// The work word is the direction, -1 or +1.
void Task_ChangeStadium(int phase, void* work);
// The stadium OK on an entry stands for: the random entry draws a selectable one by `frame`; with
// none selectable, the own team's home stadium.
int ChooseStadium(const WORK* w, int entry, u32 frame);

}  // namespace WIFI_STADIUM
