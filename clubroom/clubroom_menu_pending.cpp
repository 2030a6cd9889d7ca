// Replaced when the room menu layer lands: its life cycle and its current and next object in the
// least form the room's own services need (the cursor and the info bar of user 0; the cursor's
// object becomes the current one).
#include "clubroom/clubroom.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"

s32 ClubroomMenu::m_curObject = 10000;
s32 ClubroomMenu::m_nextObject = 10000;

void ClubroomMenu::initialize() {
    MenuCsrPointer_Init(true);
    InfoBar_Init();
}

int ClubroomMenu::execute() {
    MenuCsrPointer_Exec();
    InfoBar_Exec();
    m_curObject = m_nextObject;
    return 0;
}

void ClubroomMenu::draw() {
    MenuCsrPointer_Draw();
    InfoBar_Draw();
}

void ClubroomMenu::terminateLayer() {
    InfoBar_Term();
    MenuCsrPointer_Term();
}
