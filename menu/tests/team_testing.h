// One boot of the sample disc's master data for every suite of the team menus' test program.
#pragma once

#include <cstring>

#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "ui/HelpBar.h"
#include "ui/SprAnim.h"

namespace teamtest {

// Call with ASSERT_NO_FATAL_FAILURE from SetUpTestSuite.
inline void boot_once() {
    static bool booted = false;
    if (booted) return;
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    booted = true;
}

// A menu test's fresh start: the game work's heap emptied, user u on pad u, an empty save record and
// the match setting's defaults.
inline void fresh_menu_state() {
    app_wk.gwork_top = app_wk.gwork_reset;
    for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    MatchSetting_Init();
}

// The boot for the menus that draw sprites: the master data and the sprite pools.
inline void boot_with_sprites() {
    ASSERT_NO_FATAL_FAILURE(boot_once());
    SprAnim_Initialize();
}

// A fresh start for a menu under the help bar, at the game's frame step.
inline void fresh_help_menu() {
    fresh_menu_state();
    HELPBAR::InitWithoutData();
    klvwk.frame_step = 32;
}

}  // namespace teamtest
