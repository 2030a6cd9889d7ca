// Program tables.
#include "app/data.h"

#include "caravan/caravan.h"
#include "clubroom/clubroom.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "menu/MenuMgCharacterSelect.h"
#include "scene/mapsys.h"
#include "training/training.h"
#include "app/lib_if.h"

// Maps a program's class and index, maph and mapl, to the function that runs its steps. mpprg_get
// answers four classes straight from its switch, whatever the index; the others go through mpprgs
// to a table per class, bounded by mpprgs_num. Several slots may share one function, and a null
// result means no program, so callers must test for it.
MAPPRG mpprg_sys[3] = {mpprg_sys_title, mpprg_sys_strap, mpprg_sys_firstsave};

// The position is the index, so the nulls at 13 to 22 hold their place: dropping one would shift
// mpprg_deb_maptest from 23.
MAPPRG mpprg_deb[39] = {
    mpprg_deb_00, mpprg_deb_01, mpprg_deb_02, mpprg_deb_03, mpprg_deb_04,
    mpprg_deb_05kit,
    mpprg_deb_prev_se, mpprg_deb_prev_bgm, mpprg_deb_prev_voice, mpprg_deb_prev_voice_chara,
    mpprg_deb_prev_wazase,
    mpprg_deb_ssaprev,
    mpprg_deb_mdlview, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,
    mpprg_deb_maptest, mpprg_deb_goaldirect, mpprg_deb_tga_prev, mpprg_deb_alltex_prev,
    mpprg_deb_mess_prev, mpprg_deb_wifi_test, mpprg_wifimenu,
    mpprg_victory, mpprg_victory, mpprg_victory, mpprg_victory,
    mpprg_victory, mpprg_victory, mpprg_victory, mpprg_victory,
    mpprg_deb_staffroll_cap,
};

MAPPRG mpprg_menu[36] = {
    mpprg_exhibition, mpprg_exhibition, mpprg_exhibition,
    mpprg_exhibition, mpprg_exhibition, mpprg_exhibition,
    mpprg_opposing_team, mpprg_mainmenu, mpprg_staffroll, mpprg_game_setting,
    mpprg_training_record,
    mpprg_minigame, mpprg_minigame, mpprg_minigame,
    mpprg_setting, mpprg_tutorial,
    mpprg_tournament, mpprg_tournament, mpprg_tournament, mpprg_tournament, mpprg_tournament,
    mpprg_selectsavedata, mpprg_victory, mpprg_photo, mpprg_kizuna_result,
    mpprg_clubroomFirstTutorial, mpprg_riverbedFirstTutorial,
    mpprg_exhibition, mpprg_exhibition,
    mpprg_wifimenu, mpprg_wifimenu, mpprg_wifimenu, mpprg_wifimenu,
    mpprg_waza_visual_dictionary,
    nullptr, nullptr,
};

MAPPRG mpprg_clubroom_tbl[10] = {
    mpprg_clubroom, mpprg_clubroom, mpprg_clubroom, mpprg_clubroom, mpprg_clubroom,
    mpprg_clubroom, mpprg_clubroom, mpprg_clubroom, mpprg_clubroom, mpprg_clubroom_view,
};

MAPPRG mpprg_training_tbl[9] = {
    mpprg_minigame_001, mpprg_minigame_002, mpprg_minigame_003,
    mpprg_minigame_004, mpprg_minigame_005, mpprg_minigame_006,
    mpprg_minigame_007, mpprg_minigame_008, mpprg_minigame_009,
};

// Classes 3 and 6 are null here because mpprg_get answers them before it looks in this table.
MAPPRG* mpprgs[9] = {
    mpprg_sys, mpprg_deb, mpprg_menu, nullptr, mpprg_clubroom_tbl, mpprg_training_tbl,
    nullptr, nullptr, nullptr,
};
// Must follow the array lengths above, since mpprgs holds bare pointers that carry no size.
const s32 mpprgs_num[9] = {3, 39, 36, 0, 10, 9, 0, 0, 0};

MAPPRG mpprg_get(s32 maph, s32 mapl) {
    switch (maph) {
    // 491 and 492 lie outside mpprgs, so these cases must come before the range test.
    case 3: return mpprg_match;
    case 6: return mpprg_movie;
    case 491: return mpprg_pltyshootout;
    case 492: return mpprg_caravan;
    default: break;
    }
    // An id outside the tables has no program rather than reading past them.
    if (maph < 0 || maph > 8 || mpprgs[maph] == nullptr) return nullptr;
    if (mapl < 0 || mapl >= mpprgs_num[maph]) return nullptr;
    // Can still be null: (2, 34) passes both tests and lands on an empty slot.
    return mpprgs[maph][mapl];
}
