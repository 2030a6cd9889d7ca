// Placeholder program that accepts its steps until the scene is built.
#include "scene/mapsys.h"

#include "app/sound.h"

// Only the music of the menu so far.
void mpprg_mainmenu(int step) {
    if (step == 2) SNDBgmPlayMainMenu();
}
