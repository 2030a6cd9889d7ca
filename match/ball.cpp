// Ball interface: placeholders until the ball is built.
#include "match/ball.h"

void BallRestart() {}
void BallCtrl() {}
void BallShadowSize(bool) {}
void BallEffectStart(bool, const char*, const char*, bool, bool, int, int) {}  // placeholder: no ball effects yet
