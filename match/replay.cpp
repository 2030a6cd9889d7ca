// Replay: placeholders until the replay is built.
#include "match/Result.h"

#include "app/sound.h"

void Replay_Exec() {}
void Replay_SamplingBallInfo() {}

REPLAY_SE_LOG replay_se_log;

// Placeholder: keeps the registration; no replay recording or sound yet.
void Replay_SeRegist(int se, int volume) {
    replay_se_log.num++;
    replay_se_log.se = se;
    replay_se_log.volume = volume;
}

// Placeholders: no recording or playback; a replay ends as soon as it starts.
int Replay_SeRegist(int se) {
    Replay_SeRegist(se, 0);
    return 0;
}
void Replay_SeRegistPos(int se, float*) { Replay_SeRegist(se, 0); }
REPLAY_EFF_LOG replay_eff_log;

// Placeholder: keeps the request; no effect is recorded or shown.
unsigned long Replay_EffCreate(const char* name, float, const float*) {
    replay_eff_log = REPLAY_EFF_LOG{replay_eff_log.num + 1, name};
    return 0;
}
void Replay_SamplingStart() {}
void Replay_SamplingEnd() {}
void Replay_WazaSamplingStop() {}
void Replay_Start(signed char) {}
void Replay_Cancel() {}
bool Replay_IsReplay() { return false; }
void Replay_SeStop(int, int) {}

// Placeholders: no replay work.
void Replay_InitWork() {}
void Replay_Cleanup() {}

REPLAY_VCE_LOG replay_vce_log;

// Placeholder: keeps the registration and plays the line unrecorded.
void Replay_VceRegist(int ply_id, int side, int type, int ch, float pan) {
    replay_vce_log = REPLAY_VCE_LOG{replay_vce_log.num + 1, ply_id, side, type, ch, pan};
    SNDVcePlayBtlEvt(ply_id, side, type, ch, pan);
}

int replay_waza_restart_num;

// Placeholder: the replay's sampling, stopped for a special move, would start again here.
void Replay_WazaSamplingRestart() { replay_waza_restart_num++; }

REPLAY_WAZA_LOG replay_waza_log;

// Placeholder: keeps the scene's request; nothing is recorded for a replay yet.
void Replay_SetWaza(long waza_id, int*, int side, signed char fail, bool awake) {
    replay_waza_log = REPLAY_WAZA_LOG{replay_waza_log.num + 1, waza_id, side, fail, awake};
}
