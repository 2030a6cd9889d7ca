// Mode menu services: the mini-game character and game select, the special-move dictionary's
// program (menu/MenuWazaVisualDictionary.cpp).
#pragma once
#include "platform/types.h"

struct _stMenuWork;

int MenuMgCharacterSelectThread_isCanUseHomeButton();
void mpprg_waza_visual_dictionary(int step);

// Character select of the mini-games: least form until it is built. It runs one frame and ends
// with Minigame_SetResult of the code a test set.
void MenuMgCharacterSelect_TaskStart(_stMenuWork* work);
struct MENU_MG_STANDIN {
    s8 character = 1;  // negative: back
    int character_num = 0;  // starts
};
extern MENU_MG_STANDIN menu_mg_standin;
