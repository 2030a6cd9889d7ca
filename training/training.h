// Training mini-game programs.
#pragma once

void mpprg_minigame_001(int step);
void mpprg_minigame_002(int step);
void mpprg_minigame_003(int step);
void mpprg_minigame_004(int step);
void mpprg_minigame_005(int step);
void mpprg_minigame_006(int step);
void mpprg_minigame_007(int step);
void mpprg_minigame_008(int step);
void mpprg_minigame_009(int step);
void mpprg_deb_03(int step);
// Clears the training records of a new user.
void training_score_init();
// 0 when a texture of `size` bytes belongs in MEM1 during a training game (counted against the
// training's MEM1 budget), 1 for MEM2.
int trGetTexMemTyp(int size);
// The training mini-games' ball sound at a volume (0-128); the first argument is not read.
void trBallSePlay(int kind, int volume);

// Until each game is built its program is a shell on the training stage: it leaves through the
// framework's return with `kind` once it has run `frames` frames (a negative count stays).
struct TRAINING_SHELL {
    int kind;
    int frames;
};
extern TRAINING_SHELL training_shell;
