// Replay: placeholders until the replay is built.
#include "match/Result.h"

#include "app/sound.h"
#include "library/klv_eff.h"

void Replay_Exec() {}
void Replay_SamplingBallInfo() {}

REPLAY_SE_LOG replay_se_log;

// Placeholders until the replay records: each plays its sound (the live match hears it) and keeps
// the last registration.
static void log_se(int se, int volume) { replay_se_log = REPLAY_SE_LOG{replay_se_log.num + 1, se, volume}; }

void Replay_SeRegist(int se, int volume) {
    log_se(se, volume);
    SNDSeMatchVol(se, volume);
}
int Replay_SeRegist(int se) {
    log_se(se, 0);
    return SNDSeMatch(se);
}
void Replay_SeRegistPos(int se, float* pos) {
    log_se(se, 0);
    SNDSeMatchPos(se, pos);
}
REPLAY_EFF_LOG replay_eff_log;

// Placeholder until the replay records: starts the effect (the live match shows it) and keeps the
// last request.
unsigned long Replay_EffCreate(const char* name, float angle, const float* pos) {
    replay_eff_log = REPLAY_EFF_LOG{replay_eff_log.num + 1, name};
    return klvEffCreate(name, angle, pos);
}
void Replay_SamplingStart() {}
void Replay_SamplingEnd() {}
void Replay_WazaSamplingStop() {}
void Replay_Start(signed char) {}
void Replay_Cancel() {}
// No replay plays; tests of the replay's callers set the stand-in's answer.
bool replay_standin_playing = false;
bool Replay_IsReplay() { return replay_standin_playing; }
// No replay: no head models are taken.
int Replay_RegistHeadMdlEntry() { return 0; }
int Replay_RegistHeadMdl() { return 0; }
void Replay_SeStop(int se, int handle) { SNDSeStopMatch(se, handle); }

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
