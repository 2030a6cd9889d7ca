// Ball interface: what the match manager calls of it.
#pragma once

void BallRestart();
void BallCtrl();
void BallShadowSize(bool big);
// The ball effect of a special shot: head and tail effects and two sound ids.
void BallEffectStart(bool straight, const char* head, const char* tail, bool, bool tail_on, int se0, int se1);
