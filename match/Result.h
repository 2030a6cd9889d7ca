// Results, replay and penalty shoot-out services the application core calls.
#pragma once

// The result screen over the frozen match (interval, full time and the team-setting short cut).
void Result_Init();
void Result_ReInit();
// Boot: the result screen's resident sprite data and layout.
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
// Runs the screen's steps (once a frame, whoever asks); the screen is running while non-zero.
int Result_Exec();
void Result_Draw();
void Replay_SeStop(int se, int handle);
// The match program's calls of the replay (placeholders) and the result screen.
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

// ---- Player growth (match/Result_player.cpp) ----
struct PLAYER_DEF;
// Turns one side's earned experience into bonds, TP, awakening, joining characters and new moves in
// the user's working save, leaving the result tables in app_wk.ply_result; returns the number of
// new-move records.
int Result_CollectPlayerResult(int side, const PLAYER_DEF* list);
// Re-orders the result table to follow a side list.
void Result_SortPlayerResult(const PLAYER_DEF* list);
// The result table's index of a player, -1 when he is not in it.
int Result_GetPlyListID(int playerId);
int chk_wazget(int side, const PLAYER_DEF* list);
int chk_wazget_ex(int side, const PLAYER_DEF* list);
// Growth result bits (shared with the training results): 0x01 a bond level crossed, 0x02 a TP value
// rose, 0x04 a player awakened. Only set here.
extern unsigned char g_trTPKZupf;

// ---- The result screen's work (match/Result.cpp) ----
#include "app/savedata.h"
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
class cFile;
class CSprAnim;
struct STRUC_LAYOUT;

namespace RESULT {

// Game parameter words of the growth: the bond and awakening percentages while the friendship band
// or the bouquet is owned, the average bond gains of bond ranks 2 and 3, and the first awakening's
// rises of the TP and of each saved parameter byte.
constexpr int GP_BAND_BONUS = 2905;
constexpr int GP_BOUQUET_BONUS = 2906;
constexpr int GP_RANK2 = 2907;
constexpr int GP_RANK3 = 2908;
constexpr int GP_AWAKE_TP = 2909;
constexpr int GP_AWAKE_PARAM = 2910;

constexpr int GOAL_MAX = 100;
constexpr int DATA_SLOTS = 17;
constexpr int PAGE_ROWS = 6;
constexpr int TEX_CAPTURE = 5;

struct GOAL {
    s16 scorer;  // 0 for an own goal
    u32 time;    // the match clock at the goal
    const char* name;
    s8 period;
};

struct GOAL_LIST {
    s16 page;   // the first goal of the shown page
    s16 count;
    s16 per_period[4];
    s16 slot_in, slot_stand, slot_out;
    GOAL goal[GOAL_MAX];
};

struct SUPPORTER_REQ {
    s32 page;
    s32 flab;
};

// The drawing of the score board, the goal rows and the statistics lines.
class CScoreCallback : public SpriteAnimationCallback {
public:
    ~CScoreCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
class CPlayerCallback : public SpriteAnimationCallback {
public:
    ~CPlayerCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
class CDetailCallback : public SpriteAnimationCallback {
public:
    ~CDetailCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    STRUC_LAYOUT* layout;
    u32 layout_rows;
    PRIM_SPR veil;
    s32 frame_counter;
    s32 veil_counter;
    GOAL_LIST list[2];
    SUPPORTER_REQ supporter[4];
    cFile* supporter_file;
    PRIM_SPR picture;
    CSprAnim* player;
    cTASK* task;
    CScoreCallback* score_cb;
    CPlayerCallback* player_cb;
    CDetailCallback* detail_cb;
    s32 saved_word;
    u8 running;
    u8 setting_active;
    u8 member_change_shown;
    u8 picture_shown;
    u8 capture_pending;
    u8 online;
    u8 pages_done;
    u8 members_changed;
    SAVEDATA_KIZUNA bond_snapshot[SAVEDATA_KIZUNA_NUM];  // the user's bonds before the last growth call
    s32 exec_frame;  // the frame whose steps have run
    s32 supporter_num;
};
extern WORK* mpResult_Work;

// Task steps, in the order the chain runs them.
void Start(int phase, void* work);
void StartShortCut(int phase, void* work);
void PlayerIn(int phase, void* work);
void PlayerLoop(int phase, void* work);
void PlayerOut(int phase, void* work);
void StatsIn(int phase, void* work);
void StatsLoop(int phase, void* work);
void StatsOut(int phase, void* work);
void StartCapture(int phase, void* work);
void WaitLoadRes(int phase, void* work);
void Setting_In(int phase, void* work);
void Load_Supporter(int phase, void* work);
void Setting_Result(int phase, void* work);
void Match_Loading(int phase, void* work);
void Match_MemberChangeAnn(int phase, void* work);
void Match_Restart(int phase, void* work);
void Finish(int phase, void* work);
void UpdatePlayerInfo();
void cap_exec_cb(void*);

// The current period's line of the score board for part key 500-503 (-1 hidden).
int PeriodLine(int period, int key);
// Formats one statistics value: text code 14, the mark of the larger value, then the number.
void StatText(char* out, int size, int key, int mine, int theirs);

}  // namespace RESULT
