// The goal replay's recorder: a ring of the last 240 frames of play, the work that holds it and the
// registration calls through which the match records its effects, sounds and voices.
#pragma once
#include "platform/types.h"

struct _PWORK;
struct _PANM;
namespace colli { class CStrHashTbl; }

constexpr int REPLAY_FRAME_NUM = 240;
constexpr int REPLAY_CHR_NUM = 22;
constexpr int REPLAY_EFF_NUM = 64;
constexpr int REPLAY_SE_NUM = 10;
constexpr int REPLAY_VCE_NUM = 4;
constexpr int REPLAY_AFTERIMAGE_NUM = 8;
constexpr int REPLAY_BALLLOG_NUM = 4;

// ReplayWork flags
enum : u32 {
    RF_SAMPLING = 0x1,
    RF_START = 0x2,
    RF_PLAY = 0x4,
    RF_CANCEL = 0x8,
    RF_END1 = 0x10,
    RF_END2 = 0x20,
    RF_END = 0x40,
    RF_WAZA_STOP = 0x80,
    RF_WAZA_PENDING = 0x100,
    RF_WAZA_SCENE = 0x200,
    RF_NET_RESTART = 0x400,
    RF_TAIL_OFF = 0x800,
    RF_JUMP = 0x1000,
    RF_JUMP2 = 0x2000,      // the last scene's own cross-fade has started
    RF_WAZA_EFFCLR = 0x4000,
    RF_WAZA_SCALE = 0x8000,
    RF_MARKERS = 0x10000,   // set-play markers hidden for the current cut
    RF_LOADING = 0x20000,
    RF_ANALYSED = 0x40000,
};

// ReplayFrame flags
enum : s16 {
    RFF_SAMPLED = 0x1,
    RFF_TOUCH = 0x2,
    RFF_KICK = 0x4,
    RFF_SLOW = 0x8,
    RFF_GOAL0 = 0x10,
    RFF_GOAL1 = 0x20,
    RFF_STICK0 = 0x40,
    RFF_STICK1 = 0x80,
    RFF_NET0 = 0x100,
    RFF_NET1 = 0x200,
    RFF_CAMCUT = 0x400,
};

struct ReplayAnm {
    _PANM* anm;
    u16 speed;
    u16 flag;    // 0x10 blending, 0x4000 overlay
    s16 no;      // playing
    s16 old_no;  // blend source
    s16 mix_no;  // overlay
    s16 blend_cnt;
    f32 weight;  // blend ratio
    f32 val01;
    f32 frame;
    f32 old_frame;
};

struct ReplayChr {
    _PWORK* pwork;
    f32 pos[3];
    f32 head[4];  // head pose quaternion x, y, z, w
    f32 ang;
    u32 status;
    ReplayAnm anm;
    u32 fused;    // 0x200000 while the fused form shows
    f32 ownPos[3];  // the character's own place and facing, which the match may keep apart from the
    f32 ownDir;     // display record's; given back with the present frame
};

struct ReplayEffect {
    u32 handle;
    s8 index;
    u8 alive;
    u8 is_new;
    u8 played;
    char name[48];
    f32 mtx[3][4];
    f32 scale[3];
    f32 pos[3];
    f32 yaw;
};

struct ReplaySe {
    s16 id;       // -1 free
    u8 kind;      // 1 play, 0 stop
    u8 played;
    u32 handle;   // recorded handle; for a stop the handle to stop
    u32 volume;
    u32 live;     // handle of the sound the replay started
};

struct ReplayVce {
    s32 id;       // player id, -1 free
    u8 ch;
    u8 side;
    u8 event;
    u8 played;
};

struct ReplayBallLog {
    u8 use;
    u8 age;
    u32 num;
    u32 top;
    f32 pt[3][15];
    f32 alpha;
    u32 tail;     // 2 a through pass
};

struct ReplayBall {
    f32 pos[3];
    f32 prev[3];
    f32 rot[4];
    f32 lin[3];
    f32 ang[3];
};

struct ReplayFrame {
    f32 stepScaled;
    f32 stepReal;
    s16 flags;
    s8 chrCount;
    s8 effCount;
    s8 seCount;
    s8 vceCount;
    u8 matchState;
    s8 chapter;
    s8 subChapter;
    s8 wazaStartArg;
    s32 wazaId;
    s32 wazaSide;
    s32 wazaPlayers[4];
    u8 wazaRegistFlag;
    ReplayChr* chapterChr;
    ReplayChr* subChapterChr;
    f32 camera[6];
    ReplayChr chr[REPLAY_CHR_NUM];
    u8 kicked;
    ReplayBall ball;
    s32 ballLogIndex;
    ReplayBallLog ballLog[REPLAY_BALLLOG_NUM];
    ReplayEffect eff[REPLAY_EFF_NUM];
    ReplaySe se[REPLAY_SE_NUM];
    ReplayVce vce[REPLAY_VCE_NUM];
};

struct ReplayEffSlot {
    u32 handle;   // 0 free
    s8 index;
    u8 alive;
    u8 is_new;
    u8 played;
    char name[108];
    f32 pos[3];
    f32 yaw;
};

struct ReplayWork {
    u32 flags;
    s8 kind;
    s16 writeIndex;
    s16 count;
    s16 curIndex;
    s16 endIndex;
    f32 timeLeft;
    f32 lerp;
    f32 speed;
    s32 wazaId;
    s32 wazaSide;
    s32 wazaPlayers[4];
    s8 wazaStartArg;
    u8 wazaRegistFlag;
    ReplayEffSlot effects[REPLAY_EFF_NUM];
    ReplaySe sounds[REPLAY_SE_NUM];
    ReplayVce voices[REPLAY_VCE_NUM];
    ReplayFrame ring[REPLAY_FRAME_NUM];
    ReplayFrame present;
    _PWORK* afterimages[REPLAY_AFTERIMAGE_NUM];
    s32 loadCount;
    s32 loadList[REPLAY_CHR_NUM][2];
    s32 loadMdl[REPLAY_CHR_NUM];  // the model each listed player needs
};

// Called once a replay has sampled the present frame, before it shows anything, and once it has
// put the present frame back (a probe of traced runs; null otherwise).
extern void (*Replay_PresentHook)(bool restored);

// The work (null online, before Replay_InitWork or after an allocation failure).
ReplayWork* Replay_GetWork();

void Replay_SamplingStartEffect();
void Replay_Sampling(ReplayFrame* frame, bool withEvents);
void Replay_StoreAnmData(ReplayAnm* out, _PANM* anm);
void Replay_StoreHeadPose(ReplayChr* c);
void Replay_EffRegist(unsigned long handle, const char* name, float yaw, const float* pos);
void Replay_SetReplaySpeed(float speed);

// Restore of one recorded frame, or a blend of two.
void Replay_Replay(ReplayFrame* frame, bool withEvents);
void Replay_Replay(ReplayFrame* cur, ReplayFrame* next, float t);
void Replay_RestoreAnmData(ReplayAnm* anm);
void Replay_RestoreAnmData(ReplayAnm* cur, ReplayAnm* next, float t);
void Replay_RestoreHeadPose(ReplayChr* c);
void Replay_RestoreHeadPose(ReplayChr* cur, ReplayChr* next, float t);
void Replay_ReplayBall(ReplayFrame* frame);
void Replay_ReplayBall(ReplayFrame* prev, ReplayFrame* cur, ReplayFrame* next, float t);
void Replay_ReplayEffect(ReplayFrame* frame);
void Replay_ReplayEffect(ReplayFrame* cur, ReplayFrame* next, float t);
void Replay_ReplaySe(ReplayFrame* frame);
// The frame a looping animation of `length` frames shows at t between two recorded frames.
float Replay_LerpAnmFrame(float cur, float next, float length, float t);

// Playback.
void Replay_InitReplay();
void Replay_XchgCorv(_PWORK* pw, signed char fused);
int Replay_RegistHeadMdlEntry();
int Replay_RegistHeadMdl();
int Replay_RegistRestoreMdl();
void Replay_UpdateFrame();
void Replay_EffectClear();
void Replay_SeClear();
void Replay_PostEffectClear();
void Replay_EnableBallTail();
void Replay_DisableBallTail();

// Scene analysis (replay_scene.cpp) and replay cameras (replay_cam.cpp).
void RepScene_AllocWork();
void RepScene_Cleanup();
void RepScene_InitWork();
void RepScene_Analysis(ReplayWork* w);
void RepScene_Exec(ReplayWork* w);
int RepScene_GetStartFrame();
bool RepScene_IsGoalScene();
void RepScene_CameraHideExec(ReplayWork* w);
void RepScene_HideNode(bool hide);
void RepCam_AllocWork();
void RepCam_Cleanup();
void RepCam_InitWork();
void RepCam_Exec(u32 workFlags, s16 frameFlags);
