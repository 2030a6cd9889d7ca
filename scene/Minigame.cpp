// Placeholder program that accepts its steps until the scene is built.
#include "scene/mapsys.h"

void mpprg_minigame(int) {}
