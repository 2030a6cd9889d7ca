// Sound layer: the game's only door to audio. One archive, one sound heap, three archive players,
// 32 effect handles, two music channels, six voice channels and one streamed animation sound.
#pragma once
#include "platform/nw4r/snd/snd.h"
#include "platform/types.h"

namespace nw4r {
namespace snd {
namespace detail {
class AnimSoundImpl;
class klvAnimSoundImpl;
}  // namespace detail
}  // namespace snd
}  // namespace nw4r

namespace BGM {
struct METHOD {
    s32 fade = 0;            // remaining fade frames; 0 = no volume fade running
    nw4r::snd::SoundHandle handle;
    f32 base = 1.0f;         // base volume
    f32 fade_factor = 1.0f;
    ~METHOD() { handle.DetachSound(); }
};
}  // namespace BGM

namespace VCE {
struct METHOD {
    nw4r::snd::SoundHandle handle;
    f32 volume = 0.0f;
    u32 id = 0;              // sound id of the prepared voice
    s8 play_ready = 0;       // start as soon as prepared
    s8 state = -1;           // -1 idle, 0 preparing, 1 ready
    s8 playing = 0;
    ~METHOD() { handle.DetachSound(); }
};
}  // namespace VCE

// The layer's work record.
struct SND_WK {
    nw4r::snd::SoundHeap heap;
    nw4r::snd::SoundHandle se[32];
    s32 se_next = 0;
    s32 se_playid = 1;
    BGM::METHOD bgm[2];
    VCE::METHOD vce[6];
    struct {
        nw4r::snd::SoundHandle handle;
        s8 state = 0;        // 0 none, 1 preparing, 2 ready
        s8 playing = 0;
    } anm;
    nw4r::snd::DvdSoundArchive archive;
    nw4r::snd::SoundArchivePlayer player[3];
    void* setup_mem[3] = {};
    void* strm_mem[3] = {};
    u32 strm_size[3] = {};
    void* header_mem = nullptr;
    void* label_mem = nullptr;
    void* heap_mem = nullptr;
    u8 vce_preparing = 0;
};

extern SND_WK g_Snd;

extern const char* wiiSndArchiveFilename;
extern u32 wiiSndHeapSize;
extern u32 wiiSndSteamExtendSize;
extern u32 wiiSndSteamExtendSize_Anm;
extern u32 wiiSndSteamExtendSize_Bgm;

void klvSndInit();
int wiiSndArchiveSetup(int n);
void wiiSndArchiveShutdown(int n);
void wiiSndUpdate();
void wiiSndFinish1();
void wiiSndFinish2();
void wiiSndSetMasterVolume(float vol, int frames);
void wiiSndLoadGroup(const char* label);
int wiiSndSaveState();
void wiiSndLoadState(int level);
int wiiSndGetSaveStateLev();
int wiiSndGetNameToID(const char* label);

int klvSePlay(int id, int left, int right);
void klvSndSeSetVolume(int playId, int permille);
void klvSeStop(int, int playId, int frames);
void klvSePause(int, int playId, bool pause, int frames);
bool klvSndIsSePlay(int playId);

void klvBgmLoad(int ch, int id, int permille, int play);
void klvBgmSetDefVol(int ch, int permille);
bool klvBgmPlayChk(int ch);
void klvBgmFadeOut(int ch, int time, int targetPermille);
int klvBgmFadeChk(int ch);
void klvBgmStop(int ch);
void klvBgmPause(int ch, int mode);

int klvVceLoad(u32 id, int ch, int mode);
int klvVcePlay(int id, int ch, int permille);
int klvVcePlayChk(int ch);
int klvVceLoadEndChk(int ch);
void klvVceSetPan(int ch, float pan);
void klvVceStop(int ch);
void klvVcePause(int ch, bool pause, int frames);

void klvSndAnmLoad(const char* label);
int klvSndAnmLoadWait();
void klvSndAnmPlay();
void klvSndAnmStop();

nw4r::snd::detail::AnimSoundImpl* wiiSndCreateAnimSound();
nw4r::snd::detail::klvAnimSoundImpl* wiiSndCreateKlvAnimSound();

// Views for tests.
nw4r::snd::SoundArchivePlayer* wiiSndGetPlayer(int n);
bool wiiSndIsPlayerSetup(int n);
nw4r::snd::SoundHeap* wiiSndGetHeap();
