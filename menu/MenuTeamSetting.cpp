// Team-member panel services in their least form until the panel exists: no side uses saved
// players and no move set is changed.
#include "menu/MenuTeamSetting.h"

bool MenuCmnTeamMember_ChkUseFromSavedata(int) { return false; }
void MenuCmnTeamMember_UpdateWazaSet(int) {}
