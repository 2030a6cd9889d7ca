// A menu text of the main message table (or a built string) centred on a point, in pixels.
#pragma once
#include "app/mess.h"

inline void MenuText_Centre(const char* text, int x, int y, int size, int layer) {
    if (text == nullptr) return;
    ZENSetOT(layer);
    const int w = disp_zen(text, -2000, y, size);
    disp_zen(text, x - w / 2, y - 12 * size / 100, size);
}
inline void MenuText_Centre(int message, int x, int y, int size, int layer) {
    MenuText_Centre(MESSGet(1, message), x, y, size, layer);
}
