// Ball interface: what the match manager calls of it.
#pragma once

void BallRestart();
void BallCtrl();
void BallShadowSize(bool big);
