// Placeholders until the special-move dictionary exists: no change table is loaded and no move
// changes into another.
#include "menu/WazDt.h"

void NS_WAZDT::LoadWazChangeData() {}
void NS_WAZDT::ReleaseWazChangeData() {}
int NS_WAZDT::GetChangeWazID(int waza_id, int, int, int, bool) { return waza_id; }
