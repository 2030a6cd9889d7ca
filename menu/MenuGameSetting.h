// The match rules menu: stadium carousel, start and commentary plates, the rule board, the players'
// control-mode switches; hosted by its own program or as the exhibition chain's last sub-menu.
#pragma once
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "scene/GameSetting.h"
#include "ui/MenuAssistGuide.h"
#include "ui/SprAnim.h"

struct _stMenuWork;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;
class cTASK;
class cPopup;

namespace EXB3 {
namespace MAIN {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MAIN
namespace PLATE {
class CSetCallback : public SpriteAnimationCallback {
public:
    explicit CSetCallback(int mess) : nMess(mess) {}
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s32 nMess;
};
}  // namespace PLATE
namespace SETTING {
class CSetLeftCallback : public SpriteAnimationCallback {
public:
    ~CSetLeftCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
class CSetRightCallback : public SpriteAnimationCallback {
public:
    ~CSetRightCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace SETTING
namespace ACCEPT {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace ACCEPT
}  // namespace EXB3

namespace RULEPLATE {
extern const s32 sSelectNum[5];
}

// Work flags.
enum : u16 {
    GSF_ASSIST = 0x0001,
    GSF_ACCEPT = 0x0002,
    GSF_RULE = 0x0004,
    GSF_POPUP = 0x0008,
    GSF_CANCEL = 0x0010,
    GSF_START = 0x0020,
    GSF_FIX_EXTEND = 0x0040,
    GSF_FIX_PK = 0x0080,
    GSF_BROADCAST = 0x0100,
    GSF_SUBMENU = 0x2000,
    GSF_MAIN = 0x4000,
    GSF_DRAW = 0x8000,
};

constexpr int GS_SLOTS = 68;
constexpr int GS_TEX = 51;
constexpr int GS_TEXT = 256;

struct GS_POS {
    s32 x, y;
};

struct MenuGameSetting_WORK {
    cTASK* pTask;            // logic, 8
    cTASK* pUserTask[4];     // per controller slot, 4 each
    STRUC_LAYOUT* pLayout;   // 30575
    u32 nLayoutRows;
    KLV_TEXCUT* pCutBadge;   // 30653
    KLV_TEXCUT* pCutBroadcast;  // 30576
    SAVEDATA_RULE rule;      // the remembered record as read at start
    CSprAnim* pSpr;
    EXB3::MAIN::CSetCallback* pMainCb;
    EXB3::PLATE::CSetCallback* pPlateCb[2];
    EXB3::SETTING::CSetLeftCallback* pLeftCb;
    EXB3::SETTING::CSetRightCallback* pRightCb;
    EXB3::ACCEPT::CSetCallback* pAcceptCb;
    s32 nStadiumNum;
    GS_STADIUM_ENTRY stadium[GS_STADIUM_LIST];
    s32 nTex[GS_TEX];
    GS_POS accept, stadiumPanel, startPlate, broadcastPlate, broadcastPanel;
    GS_POS choice[4][3];
    s32 nRule[5];
    s32 nRuleSaved[5];
    s32 nMainUser, nUserNum, nUser[4];
    s32 nStadiumPos, nRollover, nRuleRow;
    s32 nPulse;
    GS_POS option[2];
    CSlide slideX, slideY;
    s8 cCursor, cBroadcast;
    char szText[3][GS_TEXT];
    char* pText[3];  // end of each style prefix
    cPopup* pPopup;
    cPopup* pStart;
    cPopup* pCancel;
    MENU_ASSIST_GUIDE::MenuAssistGuide_WORK guide;
    u16 wFlags;
    u8 bDim;
};

extern MenuGameSetting_WORK* gpGameSetting_Work;

void MenuGameSetting_TaskStart(_stMenuWork* work);
void MenuGameSetting_RESLoadThread();
void MenuGameSetting_Init();
void MenuGameSetting_Exec();
void MenuGameSetting_Draw();
void MenuGameSetting_Term();
void MenuGameSetting_MainTask(int phase, void* stack);

int MenuGameSetting_GetResult();
int MenuGameSetting_GetResult_ComLev();
int MenuGameSetting_GetResult_HalfTime();
int MenuGameSetting_GetResult_Extend();
int MenuGameSetting_GetResult_PK();
int MenuGameSetting_GetResult_Stadium();
int MenuGameSetting_GetResult_Broadcast();

// Drawing side (MenuGameSetting_draw.cpp).
void MenuGameSetting_TexLoad();
void MenuGameSetting_SetupSsa();
void MenuGameSetting_SetRollover(int k);
void MenuGameSetting_SetRolloverRuleSetting();
const STRUC_LAYOUT* MenuGameSetting_Layout(int item);

// A logic step that pops itself on its first run and reports "decided" to the exhibition chain;
// the least-form screens of the chain share it.
void MenuGameSetting_PushDecided(_stMenuWork* work);
