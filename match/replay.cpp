// Replay: placeholders until the replay is built.
#include "match/Result.h"

void Replay_Exec() {}
void Replay_SamplingBallInfo() {}
