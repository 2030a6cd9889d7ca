// Training mini-game programs.
#pragma once
#include "platform/types.h"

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
// Writes the default training records of a new user (medals and new-entry marks untouched).
void training_score_init();
// The training record table of game index `game` (0-9) and player-count class `cls` (1-4), five
// entries, the best first (null outside).
struct SV_TR_RECORD;
SV_TR_RECORD* trRecordTable(int game, int cls);
// The save flag of an entry's new-entry mark.
int trRecordMarkFlag(int game, int cls, int entry);
// Enters a score with the entry's other fields, moving the lower entries and their marks down; true
// for a strictly better best.
bool trRecordEnter(int game, int cls, s32 score, const SV_TR_RECORD& entry);
// Adds the medal of rank 0-3 to the medal byte of (game, class).
void trRecordSetMedal(int game, int cls, int rank);
// 0 when a texture of `size` bytes belongs in MEM1 during a training game (counted against the
// training's MEM1 budget), 1 for MEM2.
int trGetTexMemTyp(int size);
// The training mini-games' ball sound at a volume (0-128); the first argument is not read.
void trBallSePlay(int kind, int volume);

// The stage has no scene animation of its own: the library's default light over a sky, the
// library's mode and clear colour kept for the restore.
void trDaylightSet(u16* mode, u32* clear);
void trDaylightRestore(u16 mode, u32 clear);
// The library's first outline colour from the game parameters' word 110, the colour it had to
// `saved`.
void trOutlineFromParam(u32* saved);
// A character's shadow of a size (under its centre node while a training program runs).
struct _PWORK;
void trShadowSize(_PWORK* pw, int size);
// The belt model `model` made and tied at a character's waist through `attach` (null when it cannot
// be made).
struct ChrAttachWork;
_PWORK* trBeltAttach(_PWORK* pw, short model, ChrAttachWork* attach);
// A character's animation speed (128 normal).
void trAnmSpeed(_PWORK* pw, int speed);
// The full-power aura at participant k of a game, sized by its body type's parameter words.
class tkSubCls;
unsigned long trAuraFull(tkSubCls* game, int k, _PWORK* pw);
// One frame of a rope's height profile (11 points, the ends set): the inner points ease toward their
// neighbours and, when `straight`, toward the line between the ends, sag by `sag`, keep 0.6 of their
// last change (`last`) and stay 0.01 above the ground.
void trRopeSag(f32* h, f32* last, bool straight, f32 sag);

// Until each game is built its program is a shell on the training stage: it leaves through the
// framework's return with `kind` once it has run `frames` frames (a negative count stays).
struct TRAINING_SHELL {
    int kind;
    int frames;
};
extern TRAINING_SHELL training_shell;
// The shell as a program of its own, for tests that put it in a game's place in the program table;
// its game object while it runs.
class tkSubCls;
void mpprg_training_shell(int step);
tkSubCls* training_shell_game();
