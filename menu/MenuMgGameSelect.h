// Mini-game select: the nine training games on a carousel (single game, versus game, or three
// triathlon picks with a random item), the best score, the ranking view and the how-to-play window.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct _stMenuWork;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;
class cPopup;
namespace MENU_TRAININGRECORD {
class CMenuTrainingRecord;
}

namespace MG_GAME_SELECT {
namespace MENU {
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MENU
namespace TEXT {
class CSetCallback : public SpriteAnimationCallback {
public:
    explicit CSetCallback(int message) : nMessage(message) {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    int nMessage;
};
}  // namespace TEXT
namespace EXB3 {
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace EXB3
namespace TRIATHLON {
class CSetCallbackWnd : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
class CSetCallbackImg : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace TRIATHLON
}  // namespace MG_GAME_SELECT

enum : u16 {
    MGGS_ACTIVE = 0x0001,
    MGGS_RUNNING = 0x0002,
    MGGS_READY = 0x0004,
    MGGS_DECIDED = 0x0008,
    MGGS_CANCELLED = 0x0010,
    MGGS_POPUP = 0x0020,
    MGGS_TUTORIAL = 0x0040,
    MGGS_RANKING = 0x0100,
    MGGS_TRIATHLON = 0x0200,
};

constexpr int MGGS_PAGES = 30;
constexpr int MGGS_RANDOM = 9;  // the triathlon's tenth item

struct MGGS_ITEM {
    s16 picture;  // index into the page table
    s32 score;    // the best of the shown class
    s16 game;
    u8 picked;
};

struct MenuBgGameSelect_WORK {
    cTASK task;
    CSprAnim* pBoard;     // 3 slots
    CSprAnim* pButton;    // 6 slots: 0-2 ranking (normal, lit, flash), 3-5 start
    CSprAnim* pCarousel;  // 7 slots
    CSprAnim* pTriWnd;    // 4 slots
    MG_GAME_SELECT::MENU::CSetCallback* pCbBoard;
    MG_GAME_SELECT::TEXT::CSetCallback* pCbText[2];  // start, ranking
    MG_GAME_SELECT::EXB3::CSetCallback* pCbCarousel;
    MG_GAME_SELECT::TRIATHLON::CSetCallbackWnd* pCbWnd;
    MG_GAME_SELECT::TRIATHLON::CSetCallbackImg* pCbImg;
    STRUC_LAYOUT* pLayout;
    u32 nLayoutRows;
    KLV_TEXCUT* pCuts;
    s32 nCuts;
    s32 slidePos[2], startPos[2], rankPos[2];
    s8 row;  // -1 none, 0 start, 1 ranking, 2 carousel
    s32 participants;
    s32 cursor, count;
    MGGS_ITEM items[10];
    s8 picks[3];
    s32 pickCount;
    s16 tex[MGGS_PAGES];
    u8 texOwn[MGGS_PAGES];  // filled by this menu's load: freed at its end
    cPopup* pPopup;
    MENU_TRAININGRECORD::CMenuTrainingRecord* pRecords;
    u16 flags;
    s32 wait;
    s32 dir;     // the running change's direction
    s8 decideRow;
    s32 helpId;  // the loop's help text in the bar
};
extern MenuBgGameSelect_WORK* gpMenuBgGameSelect_Work;

void MenuMgGameSelect_TaskStart(_stMenuWork* work);
void MenuMgGameSelect_RESLoadThread();
void MenuMgGameSelect_Init();
int MenuMgGameSelect_GetIndex(int position);
// The three triathlon games from the picks (9 random, each explicit pick a list position), drawn
// with klvRndi; written in pick order.
void MenuMgGameSelect_TriathlonGames(const s8 picks[3], s8 out[3]);

namespace MENU_MG_GAMESELECT {
void Task_Ready(int phase, void* work);
void Task_Logic(int phase, void* work);
void Task_Draw(int phase, void* work);
void Task_Data(int phase, void* work);
void Task_Opening(int phase, void* work);
void Task_TopLoop(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Change(int phase, void* work);
void Task_Decide(int phase, void* work);
void Task_AskStart(int phase, void* work);
void Task_Wait(int phase, void* work);
void Task_Closing(int phase, void* work);
void Task_RankingIn(int phase, void* work);
void Task_RankingLoop(int phase, void* work);
void Task_RankingOut(int phase, void* work);
void Task_HowToPlay(int phase, void* work);
}  // namespace MENU_MG_GAMESELECT
