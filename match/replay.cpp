// Replay: placeholders until the replay is built.
#include "match/Result.h"

void Replay_Exec() {}
void Replay_SamplingBallInfo() {}

REPLAY_SE_LOG replay_se_log;

// Placeholder: keeps the registration; no replay recording or sound yet.
void Replay_SeRegist(int se, int volume) {
    replay_se_log.num++;
    replay_se_log.se = se;
    replay_se_log.volume = volume;
}
