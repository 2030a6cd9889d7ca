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
// Non-zero when a texture of `size` bytes belongs in MEM1 during a training game.
int trGetTexMemTyp(int size);
// The training mini-games' ball sound of a surface kind at a volume (0-128).
void trBallSePlay(int kind, int volume);

// The training framework's return step: back to character select (2, 12) or game select (2, 13)
// by the user's post-game choice, else by mode to the main menu, the caravan, the growth results
// or the club room.
namespace tkSubCls {
void tkMchgReturn();
}
// What the least-form games answer (tests set it): the post-game choice (12, 13, 0 none) and
// whether the growth results follow; the returns made; `stay` keeps a game on its program.
struct TRAINING_STANDIN {
    int choice;
    int growth;
    int returns;
    bool stay;
};
extern TRAINING_STANDIN training_standin;
