// HOME button menu glue.
#pragma once

void HBMenu_Draw();
void HBMenu_CleanupData();
