// Training mini-games: placeholders that accept their steps.
#include "training/training.h"

void mpprg_minigame_001(int) {}
void mpprg_minigame_002(int) {}
void mpprg_minigame_003(int) {}
void mpprg_minigame_004(int) {}
void mpprg_minigame_005(int) {}
void mpprg_minigame_006(int) {}
void mpprg_minigame_007(int) {}
void mpprg_minigame_008(int) {}
void mpprg_minigame_009(int) {}
void mpprg_deb_03(int) {}
void training_score_init() {}  // placeholder until the training records are built

int trGetTexMemTyp(int) { return 0; }  // placeholder until the training games: the usual heaps
void trBallSePlay(int, int) {}  // placeholder: no training sounds yet
