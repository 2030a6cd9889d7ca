// The pause menu: resume, the three-page controls guide, and the ways out of the match the game mode
// allows, each behind a yes/no question. Offline the match stands still under it with the captured
// picture behind; online it only overlays the running match.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "match/gui_exmenu.h"
#include "ui/SprAnim.h"

class cTASK;
class cPopup;
struct STRUC_LAYOUT;

namespace PAUSEMN {

enum : int { ITEM_RESUME = 2, ITEM_GUIDE = 3, ITEM_ABORT = 4, ITEM_MAINMENU = 5, ITEM_ROOM = 6, ITEM_DROPOUT = 7 };
enum : int { GUIDE_IN = 0, GUIDE_REST = 1, GUIDE_OUT = 2, GUIDE_PAGE = 3, GUIDE_LEFT = 4, GUIDE_RIGHT = 5,
             GUIDE_SLOTS = 6 };
constexpr int LAYOUT_ROWS = 94;

class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    cTASK* tasks;
    cPopup* menu;
    cPopup* askMainMenu;
    cPopup* askRoom;
    cPopup* askAbort;
    cPopup* askDropout;
    CSprAnim* guide;
    CSetCallback* callback;
    STRUC_LAYOUT* layout;
    s32 user;
    PRIM_SPR panel[2];
    s32 guideTex[3];
    s32 guideX, guideY;
    u32 savedWord;
    s16 timer;
    s16 shift;
    s8 cursor;
    s8 page;
    u8 guideShown;
    u8 guideLoaded;
};

extern WORK* mpWork;
extern cTASK* mpTask;

void Init();
// The task stack, the popups and the title panel (Init without its files).
void InitMenus();
// The main menu's choices for the program, the game mode and whether the match is online.
void AddItems(cPopup* menu);
void Exec();
void render_guide();
void pause_Loop(int phase, void* work);
void pause_Destruct(int phase, void* work);
void pause_Abort(int phase, void* work);
void pause_AskMainMenu(int phase, void* work);
void pause_AskRoom(int phase, void* work);
void pause_AskAbort(int phase, void* work);
void pause_AskDropout(int phase, void* work);
void pause_GotoMainMenu(int phase, void* work);
void pause_GotoRoom(int phase, void* work);
void pause_ExecAbort(int phase, void* work);
void pause_GuideTexLoad(int phase, void* work);
void pause_GuideIn(int phase, void* work);
void pause_GuideLoop(int phase, void* work);
void pause_GuidePage(int phase, void* work);
void pause_GuideOut(int phase, void* work);

}  // namespace PAUSEMN

