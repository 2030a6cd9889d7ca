// Mode menus still in their least form: each ends at once with the result of g_ModeMenuEnd.
#include "menu/ModeMenus.h"

#include "app/task.h"

MODE_MENU_END g_ModeMenuEnd = {1, 0, 0};
