// Replaced when the room menu layer lands: its current and next object and its frame step, in the
// least form the room's own services need (the cursor's object becomes the current one).
#include "clubroom/clubroom.h"

s32 ClubroomMenu::m_curObject = 10000;
s32 ClubroomMenu::m_nextObject = 10000;

int ClubroomMenu::execute() {
    m_curObject = m_nextObject;
    return 0;
}
