// Placing a user's hand cursor for a screen's test: the pointer moved to a point of the screen (as
// it is drawn: 640 pixels wide on a 4:3 television) and held there.
#pragma once
#include "ui/MenuCsrPointer.h"

namespace fronttest {

inline void placeCursor(int user, int x, int y) { MenuCsrPointer_SetCsr(user, x, y); }

}  // namespace fronttest
