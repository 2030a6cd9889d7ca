// The special-move effect overlay: a looping 2D effect over a special-move scene, on the GUI's own
// effect player. The scene's events switch it on and off; the scene player runs it every frame.
#include "app/work.h"
#include "match/gui.h"
#include "match/match_gui.h"

namespace {
constexpr s16 OT_WAZAEFF = 0x1000;
constexpr u32 APPF2_WAZAEFF_HOLD = 0x2;  // the overlay's animation stands still
}  // namespace

void match_gui_wazaeff_start() {
    GUI::g_Work.effectPlayer.PlaySsa(0, OT_WAZAEFF, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
}

void match_gui_wazaeff_stop() { GUI::g_Work.effectPlayer.EndSsa(0); }

// Held still, the overlay is drawn all the same.
void match_gui_wazaeff_play() {
    CSprAnim& p = GUI::g_Work.effectPlayer;
    if (!(app_wk.flag2 & APPF2_WAZAEFF_HOLD)) p.Exec(GUI_FRAME_STEP, 0);
    p.Draw();
}
