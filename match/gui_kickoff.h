// The kick-off display: a one-shot animation with a team's emblem and name.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

namespace KICKOFF {

// Callback ids of its parts; the side is the user data's word 4.
enum : s32 { CB_EMBLEM = 100, CB_NAME = 200 };

// Draws the emblem part on the side's emblem page and writes the name part as text.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    CSprAnim* player;  // 1 slot: sprite set 1450
    CSetCallback* callback;
};

extern WORK* gpKickoff_Work;

// The work, its player and callback (at the match's loads).
void Init();
// Advances the player (the GUI frame, every logic frame).
void Exec(int step);
void Draw();
// Forgets the work (its memory went with the program's work pool).
void Forget();

}  // namespace KICKOFF
