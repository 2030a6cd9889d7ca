// Mode menu services the application core calls.
#pragma once

int MenuMgCharacterSelectThread_isCanUseHomeButton();
void mpprg_waza_visual_dictionary(int step);
