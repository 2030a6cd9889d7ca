// The uniform change: the team's uniform and its home or away version (team mode), or one player's
// room outfit with its versions, which may be given to every player (player mode).
#pragma once
#include "app/savedata.h"
#include "app/task.h"
#include "clubroom/CClubroomDrawActor.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

class cPopup;
struct POPUP_ITEM;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;

namespace NSClubroomMenu {
namespace MENU_CUFM {
enum MODE { MODE_TEAM = 0, MODE_PLAYER = 1 };
}
}  // namespace NSClubroomMenu

namespace CLUBROOM_CUF_CB {
namespace MENU {
// The window: 1 a row's place, 3 the scroll bar, 4 the keeper line, 5 the home/away line.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MENU
namespace ICON {
// A row: 0 its emblem, 10 its name.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s32 row = 0;
};
}  // namespace ICON
namespace SUBWIN {
// The style window: 0 its title, 1 an option's place.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace SUBWIN
namespace SUBICON {
// A style option: 0 its label, 1 its arrow.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s32 style = 0;  // 0 home/away, 1 outfield/keeper
    s32 option = 0;
};
}  // namespace SUBICON
}  // namespace CLUBROOM_CUF_CB

namespace CLUBROOM_CUF_TASK {

constexpr int kRows = 7, kTextures = 17, kListMax = 48;
enum : u8 { F_MASK = 0x01, F_LOADING = 0x02, F_ALIVE = 0x80 };

struct CUF_LIST_ITEM {
    u8 owned;
    s32 uniform;
    s32 emblem;
    const char* name;
    u8 variant;  // bit 0 may be given to all; bit 1 no home/away; bit 2 no keeper version
};

struct CUF_WORK {
    cTASK task;
    cPopup* popup;
    u8 flags;
    s16 layer;
    s32 mode;
    CClubroomDrawActor preview;
    CSprAnim* menu;
    CLUBROOM_CUF_CB::MENU::CSetCallback* menuCb;
    CSprAnim* row[kRows];
    CLUBROOM_CUF_CB::ICON::CSetCallback* rowCb[kRows];
    CSprAnim* marker;
    CSprAnim* arrow;
    s32 arrowX, arrowY;
    CSprAnim* subWin[2];  // the two-row and the one-row window
    CSprAnim* subWinUsed;
    CLUBROOM_CUF_CB::SUBWIN::CSetCallback* subWinCb;
    CSprAnim* subIcon[4];
    CLUBROOM_CUF_CB::SUBICON::CSetCallback* subIconCb[4];
    s32 subCursor;
    s32 subRow[2];
    s32 keepTop, keepRow;
    s32 lastUniform;
    u8 lastStyle[2];
    u8 style[2];      // [0] away, [1] keeper
    u8 keepStyle[2];
    s32 count;
    CUF_LIST_ITEM list[kListMax];
    s32 top, cursor, current, visible;
    u8 toAll;
    s32 player;
    s32 playerIdx;
    SV_TEAM_MEMBER team[16];
    s32 previewIdx;
    s32 openPlayer;
    s32 tex[kTextures];
    STRUC_LAYOUT* layout;
    u32 layoutRows;
    KLV_TEXCUT* cut;
    s32 cutNum;
    u8 bulk;
    u8 opened;
    u8 firstDelay;
};
extern CUF_WORK* mpCufTccWork;

void Init(short layer);
void PreExec();
int Exec();
void Draw();
void Term();
void CreateUniformList();
void ChangeUfcIcon();
void SetModelReload();
void SetSubIconAnime();
void SetAllModelReload(int uniform, const u8* style);
void PopupLoadingCb(cPopup* popup, POPUP_ITEM* item, int index, int x, int y, int size, int layer);
int BackNumberCmp(const void* a, const void* b);
// The cursor moves of both selection steps: -1 up, +1 down; fresh tells a new press.
bool MoveCursor(int d, bool fresh);
void DrawScrollBar(int x, int y, int layer);
void DrawStyle(int line, int x, int y, int layer, f32 alpha);

void Task_Init(int phase, void* work);
void Task_PreOpen(int phase, void* work);
void Task_Open(int phase, void* work);
void Task_T_Select(int phase, void* work);
void Task_Select(int phase, void* work);
void Task_Decide(int phase, void* work);
void Task_ReloadWait(int phase, void* work);
void Task_Close(int phase, void* work);
void Task_SubIn(int phase, void* work);
void Task_SubLoop(int phase, void* work);
void Task_SubMove(int phase, void* work);
void Task_SubOut(int phase, void* work);
void Task_ShowLoading(int phase, void* work);
void Task_HideLoading(int phase, void* work);

}  // namespace CLUBROOM_CUF_TASK
