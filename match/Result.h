// Results, replay and penalty shoot-out services the application core calls.
#pragma once

void Result_Init();
void Result_ReInit();
// Boot: the result screen's resident resources (a stub until the result screen is built).
void Result_Regist();
void Replay_Exec();
void Replay_SamplingBallInfo();
void mpprg_pltyshootout(int step);
// Records a ball sound for the replay and plays it.
void Replay_SeRegist(int se, int volume);

// What Replay_SeRegist was given (its placeholder keeps the registrations until the replay exists).
struct REPLAY_SE_LOG {
    int num;
    int se;
    int volume;
};
extern REPLAY_SE_LOG replay_se_log;

// What the match manager calls of the results and the replay.
int Replay_SeRegist(int se);
void Replay_SeRegistPos(int se, float* pos);
unsigned long Replay_EffCreate(const char* name, float angle, const float* pos);
// What Replay_EffCreate was given last (its placeholder keeps the requests until the replay exists).
struct REPLAY_EFF_LOG {
    int num;
    const char* name;
};
extern REPLAY_EFF_LOG replay_eff_log;
// Records a special-move scene for the replay (the placeholder keeps the last and counts them).
void Replay_SetWaza(long waza_id, int* ids, int side, signed char fail, bool awake);
struct REPLAY_WAZA_LOG {
    int num;
    long waza_id;
    int side;
    signed char fail;
    bool awake;
};
extern REPLAY_WAZA_LOG replay_waza_log;
// Stops sampling the play before a special move (the move is not replayed).
void Replay_WazaSamplingStop();
void Replay_SamplingStart();
void Replay_SamplingEnd();
void Replay_Start(signed char kind);
void Replay_Cancel();
bool Replay_IsReplay();
// The replay stand-in's answer to Replay_IsReplay (false; tests set it).
extern bool replay_standin_playing;
// Whether the replay takes head models from the goal cut-scene (1), and whether it still needs some
// (0 once it has them all).
int Replay_RegistHeadMdlEntry();
int Replay_RegistHeadMdl();
void Result_Start();
void Result_StartShortCut();
int Result_Exec();
void Result_Draw();
void Replay_SeStop(int se, int handle);
// The match program's calls of the replay and result screens (placeholders).
void Replay_InitWork();
void Replay_Cleanup();
void Result_ReleaseCapTex();
// Records a player's voice line for the replay and plays it: the speaker's id and side, the voice
// type of his voice set, the voice channel and the pan.
void Replay_VceRegist(int ply_id, int side, int type, int ch, float pan);
// What Replay_VceRegist was given last (its placeholder keeps the registrations until the replay
// exists).
struct REPLAY_VCE_LOG {
    int num;
    int ply_id;
    int side;
    int type;
    int ch;
    float pan;
};
extern REPLAY_VCE_LOG replay_vce_log;
// Starts the replay's sampling again after a special move that plays no scene (the placeholder
// counts the calls).
void Replay_WazaSamplingRestart();
extern int replay_waza_restart_num;
