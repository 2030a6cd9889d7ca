// The animated background behind the front-end menus: a base picture, a looping pattern, and the
// band (OBI) that slides in under the menu content and out again, with a second band.
#pragma once
#include "ui/SprAnim.h"

namespace MENUBG {

struct WORK {
    CSprAnim* pSprAnim;  // slots 0 base, 1 loop, 2 band in, 4 band out, 5 second band in
    u8 bObi;
    u8 bObi2;
    s16 sWait;  // in frame-step units
    s8 cVariant;
};

// Test seam: the work, null before MenuBG_Init.
const WORK* GetWork();

}  // namespace MENUBG

void MenuBG_Init(signed char variant);
void MenuBG_Term();
void MenuBG_TopLoop();
void MenuBG_Exec();
void MenuBG_Draw();
void MenuBG_AppearOBI();
int MenuBG_IsAppearOBI();
void MenuBG_DisappearOBI();
void MenuBG_AppearOBI2();
int MenuBG_IsAppearOBI2();
void MenuBG_Task_AppearOBI(int phase, void* work);
void MenuBG_Task_DisappearOBI(int phase, void* work);
