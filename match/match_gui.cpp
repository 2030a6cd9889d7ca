// The match interface: placeholders until it is built. Nothing is shown; every display reports
// that it has finished.
#include "match/match_gui.h"

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/gui_parts.h"
#include "match/match.h"

namespace {
// The pause menu's placeholder: opened by a user's pause press, closed by that user's next one.
constexpr u16 PAUSE_B_MENU = 0x400;
constexpr u32 PAD_PAUSE = 0x2000;
int pause_user = -1;
bool pause_fresh = false;  // the opening frame: its press is the one that opened the menu

void pause_menu_close() {
    if (!(klvwk.pause_b & PAUSE_B_MENU)) return;
    klvwk.pause_b &= u16(~PAUSE_B_MENU);
    pause_user = -1;
    MatchPauseEnd();
}
}  // namespace

int match_gui_pause_user() { return pause_user; }

bool match_gui_helpguide_open = false;

bool match_gui_helpguide_isopen() { return match_gui_helpguide_open; }
void match_gui_helpguide_start(int, int, int) {}
void match_gui_helpguide_exec() {}
void match_gui_gameset_start(int, int) {}
int match_gui_gameset_exec() { return 0; }
void match_gui_kickoff_start() {}
int match_gui_kickoff_exec() { return 0; }
void match_gui_exhibition_menu_start() {}
int match_gui_exhibition_menu_exec() { return 0; }
void match_gui_settingres_load() {}
void match_gui_pause_close() { pause_menu_close(); }
void match_disp_as_point(int, int, const float*) {}
void match_disp_as_entry(int, int, int, int) {}
void match_disp_as_entry_waza(int, int, bool, bool) {}

void match_gui_pause_start(int user) {
    klvwk.pause_b |= PAUSE_B_MENU;
    pause_user = user;
    pause_fresh = true;
}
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
void EndSlots() {}
}  // namespace GOALTASK

namespace PL_BAR {
void Init() {}
void EndSlots() {}
void Forget() {}
}  // namespace PL_BAR

namespace GAMESET {
void Init() {}
void Term() {}
}  // namespace GAMESET

namespace PAUSEMN {
cTASK* mpTask;
void Init() {}
// Only the least pause menu: it closes on its user's next pause press.
void Exec() {
    if (!(klvwk.pause_b & PAUSE_B_MENU) || pause_user < 0) return;
    if (pause_fresh) {
        pause_fresh = false;
        return;
    }
    const int n = app_wk.user_pad[pause_user];
    if (n < 0 || n >= KLV_PAD_MAX || !(klvwk.pad[n].pressed & PAD_PAUSE)) return;
    pause_menu_close();
}
}  // namespace PAUSEMN

namespace HELP_GUIDE {
WORK* mpWork;
}  // namespace HELP_GUIDE

namespace EXHIBITION_MENU {
cTASK* mpTask;
void Init() {}
}  // namespace EXHIBITION_MENU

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
