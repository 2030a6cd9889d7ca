// The keeper's special-move choice beside the keeper's side of the screen (GK_WAZA) and the keeper
// avatar's button-mashing prompt during a special-move scene (GK_AVATAR).
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

namespace GK_WAZA {

constexpr int SLOT_NUM = 17;
constexpr int TEXT_LEN = 128;

class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
class CFireCallback : public SpriteAnimationCallback {
public:
    ~CFireCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    CSprAnim* player;
    CSetCallback* setCallback;
    CFireCallback* fireCallback;
    f32 scale;
    u8 noMove;        // no keeper move with an id and no fused move
    u8 noneUsable;    // no move's GP cost is covered
    u8 awake[3];
    s32 moveId[3];
    s32 fusedMove;
    s32 moveState[3];  // 0 usable, 1 no move in the slot, 2 GP not covered, 3 no move id
    s32 noFused;
    s8 kind;           // -1 none yet, 0 no move, 1..3 slot 0..2, 4 the fused move
    u8 requested;
    u8 open;
    s8 side;
    s8 user;
    s8 downState, upState;  // 1 transition playing, -2 idle arrow to choose, -1 idle arrow playing
    char text[4][TEXT_LEN];
    char fusedText[TEXT_LEN];
    s32 textWidth[4];
    s32 fusedWidth;
};
extern WORK* gpGK_Waza_Work;

void Init();
void Exec();
void Forget();
void Draw();
void Loop(int kind, int side, int user, float ignored);

}  // namespace GK_WAZA

namespace GK_AVATAR {
extern CSprAnim mSs3;
}  // namespace GK_AVATAR

// The mashing thresholds' flame burst beside the panel.
void match_disp_gk_waza_ef();
