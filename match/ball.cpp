// Ball interface: placeholders until the ball is built.
#include "match/ball.h"

void BallRestart() {}
void BallCtrl() {}
void BallShadowSize(bool) {}
