// The main menu's screen: what other programs reach of it.
#pragma once

// Forgets the remembered pointer position, so the next visit starts from the menu's first item
// (the title calls it on every visit).
void MenuMainMenu_Construct();
