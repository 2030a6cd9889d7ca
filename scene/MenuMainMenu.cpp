// The main menu's screen (its steps come with the main menu program).
#include "scene/MenuMainMenu.h"

#include "platform/types.h"

namespace {

// The pointer position the menu had when it was left; negative: none, start at the first item.
s32 remembered_pos[2] = {-1, -1};

}  // namespace

void MenuMainMenu_Construct() { remembered_pos[0] = remembered_pos[1] = -1; }
