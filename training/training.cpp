// Training mini-games: least forms until the games are built. Each program returns at once through
// the training framework's return step, by the user's post-game choice a test sets, else by mode.
#include "training/training.h"

#include "app/data.h"
#include "app/mchg.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "match/MatchSetting.h"
#include "scene/mapsys.h"
#include "ui/MenuWork.h"

TRAINING_STANDIN training_standin;

void tkSubCls::tkMchgReturn() {
    training_standin.returns++;
    switch (training_standin.choice) {
    case 12: MCHGSet(2, 12, 15); return;
    case 13: MCHGSet(2, 13, 15); return;
    default: break;
    }
    if (match_setting.game_mode == 7) {
        MCHGSet(492, 1, 15);
    } else if (MenuWork_IsFromRoomTokkun()) {
        MCHGSet(4, ClubroomEventManager::getMapLabel(), 15);
    } else if (training_standin.growth) {
        MCHGSet(2, 24, 15);
    } else {
        MCHGSet(2, 7, 15);
    }
}

namespace {
// On the first frame after the change: a change set while one is under way (the top loop) is lost.
void least_game(int step) {
    if (step == MAPPRG_EXEC && !(app_wk.flag & APPF_MCHG) && !training_standin.stay) tkSubCls::tkMchgReturn();
}
}  // namespace

void mpprg_minigame_001(int step) { least_game(step); }
void mpprg_minigame_002(int step) { least_game(step); }
void mpprg_minigame_003(int step) { least_game(step); }
void mpprg_minigame_004(int step) { least_game(step); }
void mpprg_minigame_005(int step) { least_game(step); }
void mpprg_minigame_006(int step) { least_game(step); }
void mpprg_minigame_007(int step) { least_game(step); }
void mpprg_minigame_008(int step) { least_game(step); }
void mpprg_minigame_009(int step) { least_game(step); }
void mpprg_deb_03(int) {}
void training_score_init() {}  // placeholder until the training records are built

int trGetTexMemTyp(int) { return 0; }  // placeholder until the training games: the usual heaps
void trBallSePlay(int, int) {}  // placeholder: no training sounds yet
