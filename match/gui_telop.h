// Telops: the full-screen captions of the phases of play (kick-offs, period ends, fouls, offside,
// restarts) and of the training mini-games. The two data slots hold every caption as parts tagged
// with its id; the callback shows only the requested one.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;

namespace TELOP {

enum : s16 { SLOT_IDLE = 2 };
enum : int { FIRST_SLOT1_ID = 500 };

class CPhaseCallback : public SpriteAnimationCallback {
public:
    ~CPhaseCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s16 id;    // the requested telop
    s16 slot;  // 0, 1, or SLOT_IDLE
};

extern CSprAnim mSs3;
extern cTASK* mpTask;  // capacity 4, from the work pool of the mode that loads the captions
extern CPhaseCallback gSScb_Phase;
extern s32 mFileIndex;
extern s8 mTRAININGf;

// The match's captions: sprite set 1343 and file 33534.
void LoadPlayer();
void Task_LoadRes(int phase, void* work);
void Task_PlaySsa(int phase, void* work);

}  // namespace TELOP

void match_gui_telop_phase_start(int id);
int match_gui_telop_exec();
bool match_gui_telop_is_exec();
