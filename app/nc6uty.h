// Shared services of every program: fades, fade task steps, the now-loading mark, the saving
// indicator, button mapping, a slide value and a few small services.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

// Fade modes (app_wk.fade_mode).
enum : u8 {
    FADE_NONE = 0,
    FADE_OUT_BLACK = 0x1,
    FADE_BLACK = 0x2,
    FADE_IN_BLACK = 0x4,
    FADE_OUT_WHITE = 0x10,
    FADE_WHITE = 0x20,
    FADE_IN_WHITE = 0x40,
    FADE_MOVING = 0x55,
    FADE_FADING_IN = 0x44,
    FADE_WHITE_MASK = 0xF0,
    FADE_BUSY_MASK = 0xDD,
};

void appFadeOut(int frames);
void appFadeIn(int frames);
void appFadeSet(int frames, u8 mode);
void appFadeCancel();
void appFadeExec();
void appFadeDraw();
bool appFadeIsBusy();

void Task_FadeIn(int phase, void* work);
void Task_FadeOut(int phase, void* work);
void Task_WaitTime(int phase, void* work);
void Task_HelpBar_WaitHide(int phase, void* work);
void Task_1PDisconnect(int phase, void* work);

extern CSprAnim ss3_Loading;
void NLDRegist();
void NLDStart();
void NLDStop();
void NLDPlay();

namespace SAVING {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
extern CSprAnim ss3;
extern CSetCallback sscb;
extern f32 fBallAng;
extern s8 sAction;
extern s8 sCurSsa;
extern s8 bNoSeout;
extern s32 mMstrID;
}  // namespace SAVING

void SavingInfo_Init();
void SavingInfo_Start(int kind);
void SavingInfo_StartBall(int x, int y, int layer, bool noSound);
void SavingInfo_SetOffsetBall(int x, int y, int layer);
void SavingInfo_StopBall();
void SavingInfo_Stop();
void SavingInfo_Exec();
int SavingInfo_IsExec();

// Abstract buttons.
enum { BTN_OK, BTN_CANCEL, BTN_SETTING, BTN_STATUS, BTN_READY, BTN_CTRANCE, BTN_NUM };
// The pad word bit of an abstract button for a controller type (1 Nunchuk, 2 Classic, else alone).
u32 appButtonMask(int btn, s32 contype);

int IsButtonPushed_OK(int user);
int IsButtonPushed_Cancel(int user);
int IsButtonPushed_Setting(int user);
int IsButtonPushed_Status(int user);
int IsButtonPushed_Ready(int user);
int IsButtonPushed_CTrance(int user);
int IsButtonPushed_OK_Match();
void PADSetBtnRepeatNormal();

class CSlide {
public:
    s32 cur;
    s32 trg;
    u8 arrived;
    s16 rate;
    int MoveToTrg();
};

int CheckFrameTiming(long n);
int RestVoiceWaitTime_S();
int RestVoiceWaitTime_M();
bool isZenkaku(u8 c);
int GetRubiOffsetToTeamID(int team);
void appResetFromHome();
