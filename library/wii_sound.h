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

// Read-only views for tests and the HOME menu glue.
struct SND_WK;
extern SND_WK g_Snd;
nw4r::snd::SoundArchivePlayer* wiiSndGetPlayer(int n);
bool wiiSndIsPlayerSetup(int n);
nw4r::snd::SoundHeap* wiiSndGetHeap();
