// Placeholder program that accepts its steps until the scene is built; the result its sub-menus
// report is kept.
#include "scene/Minigame.h"

#include "scene/mapsys.h"

namespace {
signed char minigame_result;
}

void mpprg_minigame(int) {}
void Minigame_SetResult(signed char code) { minigame_result = code; }
int Minigame_IsRecover() { return 0; }
signed char Minigame_GetResult() { return minigame_result; }
