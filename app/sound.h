// Sound choice: which music plays in each scene and on which channel, the effect groups of a mode,
// system and positional effects, pans and voices, all named by indexes into the sound tables.
#pragma once
#include "app/task.h"
#include "library/wii_thread.h"
#include "platform/types.h"

extern s32 g_BgmStatus[2];

void SNDInit();
void SNDSetDefVolume();
int SNDGetParam(int i);

void SNDBgmPlay(int k, int c);
void SNDBgmPlayTitle();
void SNDBgmPlayMainMenu();
void SNDBgmPlayRoom(int n);
void SNDBgmPlaySavedata();
void SNDBgmPlayField(bool force);
void SNDBgmPlayHerotime(bool force);
void SNDBgmPlayGameSet();
void SNDBgmPlayGoal();
void SNDBgmPlayOwnGoal();
void SNDBgmPlayGameSetting();
void SNDBgmPlayTournament(int n);
void SNDBgmPlayGameSettingRally();
void SNDBgmPlayGameSettingBstTokkun();
void SNDBgmPlayResult();
void SNDBgmPlayOpposingGame();
void SNDBgmPlayPK();
void SNDBgmPlayPKSelect();
void SNDBgmPlayPKResult();
void SNDBgmPlayKizunaResultBstTokkun();
void SNDBgmPlayKizunaResultBstSyugyo();
void SNDBgmPlayWazaZukan(int n);
void SNDBgmPlayCaravan(int k);

void SNDBgmStop(int c);
void SNDBgmFadeOut(int c, int frames);
void SNDBgmStopRoom();
void SNDBgmStopRoomIBox();
void SNDBgmStopWazaZukan();

namespace SEGRP {
extern s16 grp_ent_list[8];
extern s16 grp_ent_num;
extern cTASK taskSeGrp;
extern KLV_THREAD thLoadSeGrp;
extern u8 thread_exec;
void Task_Load(int phase, void* work);
void cbLoadSeGrp(void* arg);
}  // namespace SEGRP

void SNDLoadSEGrp(int g);
void SNDLoadSEGrpMenu();
void SNDLoadSEGrpMatch();
void SNDLoadSEGrpMatchNew();
void SNDLoadSEGrpResult();
void SNDLoadSEGrpRoom(bool b);
void SNDLoadSeGrp_Init();
int SNDLoadSeGrp_Exec();
void SNDUnloadSEGrp();

int SNDSePlay(int i, int left, int right);
void SNDSeStop(int, int playId);
void SNDSeStopMatch(int, int playId);
int SNDSeMatch(int i);
int SNDSeMatchVol(int i, int level);
int SNDSeMatchPos(int i, float* pos);
void SNDSeSysCLICK(int);
void SNDSeSysOK(int);
void SNDSeSysCANCEL(int);
void SNDSeSysBAD(int);
void SNDSeSysSaveDeleteWarning();
void SNDSeSysWindowOpen();
void SNDSeMatchupStep();
void SNDSeSysOK2();
void SNDSeItemEff();
void SNDSeUIChangeDisp();
void SNDSeSysSaveComplete();
void SNDSeSysLoadComplete();

int appVcePlay(int id, int ch, int permille);
// The sound label of commentary line `line` in commentator column `column` (0 or 1); null for a
// silent line or one outside the table.
const char* SNDBroadcastLabel(int line, int column);
int appVceLoad(u32 id, int ch, int mode);
int SNDVceLoad(int i, int ch, int mode);
int SNDVceLoad(char* label, int ch, int mode);
int SNDVcePlay(int i, int ch);
void SNDVceSetPan(int ch, float pan);
int SNDVceChk(int ch);
int SNDVcePlayBtlEvt(int playerId, int side, int event, int ch, float pan);

float SNDGetPan3D(float* pos);
// The pan of a screen x on a 640-pixel-wide screen (the rule of SNDGetPan3D).
float SNDScreenPan(float x);
float SNDGetPanSide(signed char side);
