// The match interface: placeholders until it is built. Nothing is shown; every display reports
// that it has finished.
#include "match/match_gui.h"

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/gui_parts.h"
#include "match/match.h"



bool match_gui_helpguide_open = false;

bool match_gui_helpguide_isopen() { return match_gui_helpguide_open; }
void match_gui_helpguide_start(int, int, int) {}
void match_gui_helpguide_exec() {}
void match_gui_gameset_start(int, int) {}
int match_gui_gameset_exec() { return 0; }
void match_gui_kickoff_start() {}
int match_gui_kickoff_exec() { return 0; }
void match_gui_settingres_load() {}
void match_disp_as_point(int, int, const float*) {}
void match_disp_as_entry(int, int, int, int) {}
void match_disp_as_entry_waza(int, int, bool, bool) {}

void match_gui_matchup_draw() {}

// ---- The components the GUI frame runs, until they are built: nothing loaded, nothing drawn ----

namespace SETTING_RES {
cTASK* mpTask;
s32 mStatus;
void Task_LoadRes(int, void*) {}
}  // namespace SETTING_RES

namespace GOALTASK {
cTASK* mpTask;
void LoadPlayer() {}

namespace PL_BAR {
void Init() {}
void EndSlots() {}
void Forget() {}
}  // namespace PL_BAR

namespace GAMESET {
void Init() {}
void Term() {}
}  // namespace GAMESET

namespace HELP_GUIDE {
WORK* mpWork;
}  // namespace HELP_GUIDE

namespace KICKOFF {
void Init() {}
void Exec(int) {}
void Draw() {}
void Forget() {}
}  // namespace KICKOFF

namespace ASSIST {
void Init() {}
void Exec(int) {}
void Draw() {}
void EndSlots() {}
void Forget() {}
}  // namespace ASSIST

namespace GK_AVATAR {
void LoadPlayer() {}
}  // namespace GK_AVATAR

namespace MATCHUP {
void Init() {}
void Update(int) {}
void Term() {}
}  // namespace MATCHUP
