// Ball interface: what the actions, the match manager and the training mini-games call to play the
// ball, with the bookkeeping of every touch, the per-frame update and the ball's own effects.
#pragma once
#include "match/ballctrl.h"
#include "platform/types.h"

struct _PWORK;

bool BallInit(_PWORK* ball);
bool BallInit(_PWORK* ball, int shadow_priority);
void BallRestart();
void BallSetPass(const float* from, const float* to, float time, float spin, bool loft, u8 kicker, bool claim, bool kick,
                 BallTailType tail);
void BallSetShoot(const float* from, const float* vel, float spin, u8 kicker, bool claim, bool kick, BallTailType tail);
void BallStop(const float* pos, u8 kicker, bool claim);
void BallCorrect(const float* pos, u8 kicker, bool roll, bool face, bool place);
bool BallAttachNode(_PWORK* chr);
void BallCtrl();
// The ball's predicted position n/30 s ahead (n is kept within 1..90); always true.
bool BallGetFuturePos(long n, float* out);
void BallShadowSize(bool big);
void BallEffectStart(bool bound_end, const char* eff0, const char* eff1, bool straight, bool two, int se0, int se1);
void BallEffectEnd(bool restore);
void BallEffectCalc();
void ball_stop(const float* pos, bool roll, bool face, bool place);
