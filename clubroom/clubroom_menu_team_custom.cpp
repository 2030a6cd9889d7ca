// The team customisation: not built yet; it ends at once (replaced when it lands).
#include "clubroom/clubroom_menu_team.h"

void CClubroomMenuTeamCustom::Init(int) {}
void CClubroomMenuTeamCustom::RegistLoad() {}
void CClubroomMenuTeamCustom::PreExec() {}
void CClubroomMenuTeamCustom::Start() {}
int CClubroomMenuTeamCustom::Exec() { return -1; }
void CClubroomMenuTeamCustom::Draw() {}
void CClubroomMenuTeamCustom::Term() {}
