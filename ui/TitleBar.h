// The title bar: the heading plate of a menu screen, a three-slot sprite animation (in, loop, out)
// whose callback parts show the title texture the screen chose.
#pragma once
#include "ui/SprAnim.h"

class cTASK;

namespace TITLEBAR {

// Every callback part becomes the title picture (or a flat dark plate without one).
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 nTex = -1;  // texture slot of the title picture
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    CSprAnim* pSprAnim;  // slots 0 in, 1 loop, 2 out
    cTASK* pTask;
    CSetCallback* pCb;
    u8 bDisp;
    s32 nX, nY;
    s32 nOT;
};

// Test seam: the work, null before TitleBar_Init.
const WORK* GetWork();

}  // namespace TITLEBAR

void TitleBar_Init();
void TitleBar_Term();
void TitleBar_Exec();
void TitleBar_Draw();
void TitleBar_Start(int tex, int x, int y);
void TitleBar_Hide(bool now);
void TitleBar_SetLoop(int ot);
void TitleBar_setOt(int ot);
int TitleBar_IsDisp();
