// Mode menu services: the mini-game character and game select, the special-move dictionary's
// program (menu/MenuWazaVisualDictionary.cpp).
#pragma once
#include <atomic>

#include "app/task.h"
#include "library/wii_thread.h"
#include "menu/Menu_CmnTeamMember.h"
#include "platform/types.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

namespace nw4r::g3d {
class ScnGroup;
}
class cFacialManager;
class cPopup;
struct _PWORK;
struct STRUC_LAYOUT;

struct _stMenuWork;
struct PLAYER_DEF;

// ---- The model loader ----
// A load request: switch the load cache to block a (kind 0), register character a for player b
// (1), register model a with the menu's animation set of kind b (2); each skipped when the
// character is registered already.
enum : long { MGCS_REQ_BLOCK = 0, MGCS_REQ_CHARACTER = 1, MGCS_REQ_MODEL = 2 };
struct MGCS_LOAD_REQ {
    long kind, a, b;
};
constexpr int MGCS_REQ_MAX = 64;

class MenuMgCharacterSelectThread {
public:
    // Queues the loads a picked player needs (its team and uniform name the second model's block);
    // the number queued.
    int queuePlayer(const PLAYER_DEF& def, int teamId, bool secondUniform);
    bool queue(long kind, long a, long b);
    // 1 when a run was started: requests were pending and the last run had ended.
    int start();
    void threadExec();
    bool isFinished();
    // Stops before the next request and waits for the run to end; the queue is dropped.
    void release();

    alignas(32) u8 stack[0x8000];
    KLV_THREAD thread;
    std::atomic<u8> running;
    std::atomic<u8> stop;
    long workingNum;
    MGCS_LOAD_REQ working[MGCS_REQ_MAX];
    long pendingNum;
    MGCS_LOAD_REQ pending[MGCS_REQ_MAX];

    static MenuMgCharacterSelectThread* s_pThread;
};

int MenuMgCharacterSelectThread_loadFunc(void* self);
// False while a run goes on: the HOME button menu waits.
int MenuMgCharacterSelectThread_isCanUseHomeButton();
void mpprg_waza_visual_dictionary(int step);

// ---- The character select ----
// Each joined user picks a member of the home side; a user who plays alone also picks the
// computer's partner. The picks stand on a turning stage while the loader brings their models.
namespace MG_CHARACTER_SELECT {
namespace MENU {
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MENU
namespace PLATE_TEXT {
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    char label[256];
};
}  // namespace PLATE_TEXT
}  // namespace MG_CHARACTER_SELECT

enum : u16 {
    MGCS_ACTIVE = 0x0001,
    MGCS_RUNNING = 0x0002,
    MGCS_READY = 0x0004,
    MGCS_DECIDED = 0x0008,
    MGCS_CANCELLED = 0x0010,
    MGCS_STAGE = 0x0020,
    MGCS_POPUP = 0x0040,
    MGCS_GUIDE = 0x0080,
    MGCS_MOTIONS = 0x0100,
    MGCS_STATUS = 0x0200,
    MGCS_KIZUNA = 0x0400,
    MGCS_STAGE_HIDDEN = 0x0800,
    MGCS_GUIDE_HELD = 0x2000,
};

constexpr int MGCS_PLATES = 16;
constexpr int MGCS_PAGES = 20;
constexpr int MGCS_PARTNER = 4;  // the computer partner's taker code

struct MGCS_PLATE {
    MenuCmnTeamMember_PrimPlayer prim;
    s32 x0, y0, x1, y1;
    s32 plyid;
    s32 taker;  // -1 none, 0-3 a user, 4 the computer partner
    stStatusData* status;
};

struct MGCS_USER {
    s32 plyid;  // 0 none
    s32 plate;  // -1 none
    s32 button;  // main user: -1 none, 0 decide, 1 bond chart
    _PWORK* player;
    _PWORK* marker;
    s32 motion[3];
    UtilityKit::stKubifuriWork* kubifuri;
    u8 joined, first, partner, placed;
    u8 load;  // bit 0 queued, bit 1 loading
};

struct MenuMgCharacterSelect_WORK {
    cTASK task;
    s16 tex[MGCS_PAGES];
    u8 texOwn[MGCS_PAGES];
    CSprAnim* pFrame;   // 3 slots
    CSprAnim* pButton;  // 11 slots
    MG_CHARACTER_SELECT::MENU::CSetCallback* pCbMenu;
    MG_CHARACTER_SELECT::PLATE_TEXT::CSetCallback* pCbText[2];  // decide, bond chart
    STRUC_LAYOUT* pLayout;
    u32 nLayoutRows;
    stStatusWindow* pStatus;
    s32 participants, required, picked;
    s32 statusTarget;
    s32 guideTimer, blinkTimer;
    u8 blinkOn;
    s32 guideWidth;
    s32 plateNum;
    MGCS_PLATE plates[MGCS_PLATES];
    MGCS_USER users[4];
    nw4r::g3d::ScnGroup* pScene;
    cFacialManager* pFacial;
    _PWORK* pStage;
    f32 angle;  // the turntable, radians
    s32 decidePos[2], bondPos[2];
    cPopup* pCancelPopup;
    cPopup* pDecidePopup;
    cPopup* pShown;
    u16 flags;
    u8 voice;
    s32 wait;
    s32 flashButton;  // 0 decide, 1 bond chart
    s32 helpId;
};
extern MenuMgCharacterSelect_WORK* gpMGCSWork;

void MenuMgCharacterSelect_TaskStart(_stMenuWork* work);
void MenuMgCharacterSelect_RESLoadThread();
void MenuMgCharacterSelect_PreInit();
void MenuMgCharacterSelect_Init(unsigned long block);
void MenuMgCharacterSelect_Exec();
void MenuMgCharacterSelect_Draw();
void MenuMgCharacterSelect_Term();
void MenuMgCharacterSelect_ResultSetup();
void MenuMgCharacterSelect_Recovery();
namespace MENU_MG_CHARACTERSELECT {
void Task_Loop(int phase, void* work);
void Task_DecideAsk(int phase, void* work);
void Task_DecideMotion(int phase, void* work);
}  // namespace MENU_MG_CHARACTERSELECT
// The name-table entry of the stage node a user's pick stands on (the partner's: 2749).
int MenuMgCharacterSelect_StageNode(int user);
