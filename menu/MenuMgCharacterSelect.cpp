// Mode menus: placeholders until the mode menus are built.
#include "menu/MenuMgCharacterSelect.h"

int MenuMgCharacterSelectThread_isCanUseHomeButton() { return 1; }
void mpprg_waza_visual_dictionary(int) {}
