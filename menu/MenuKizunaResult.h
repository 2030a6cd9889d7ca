// The growth results screen (program 2, 24): what the team gained after a club-room match, the
// caravan, special training or a training journey — points, rally prizes, the friendship band,
// awakenings, fusion unlocks and new moves announced in a fixed order, the points counted up, the
// player cards with the bond chart — then saving and the way on.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
class cPopup;
struct stStatusWindow;
struct stHissatsuWazaWindow;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;

namespace SSCB {
namespace MAIN {
// The screen's anchor: keeps its place as the screen position and, while the screen moves in or
// out, takes the bond-rise effects with it. The anchor itself is not drawn.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MAIN
}  // namespace SSCB

// Flags of the screen.
enum : u16 {
    KZR_RUN = 0x1,
    KZR_MAIN = 0x2,
    KZR_HIDDEN = 0x4,
    KZR_POPUP = 0x20,
    KZR_CHART = 0x40,
    KZR_INOUT = 0x80,
    KZR_BAND = 0x200,
    KZR_CURSOR = 0x400,
};

struct KIZUNA_RESULT_WORK {
    cTASK* task;
    s32 remembered;        // cursor of the next-destination popup
    cPopup* popup;         // drawn while KZR_POPUP is set
    cPopup* destPopup;
    cPopup* roomPopup;
    cPopup* caravanPopup;
    cPopup* itemPopup;
    cPopup* bandPopup;
    s32 screenX, screenY;
    s32 side, user;
    s32 cursor;
    s32 origin;            // 0 after a match, 1 special training, 2 a training journey
    s32 balance;           // the shown point balance
    s32 addPoints;         // points to add
    s32 tick, target;      // count-up
    s32 waitTimer;
    u16 flags;
    s8 resultSign;         // friendly-match breakdown
    s32 bonusValue, basePoints;
    s32 annRow;            // row of the chained announcement steps
    s32 wonItems[3];       // rally prizes, ordered, -1 empty
    s32 saved;             // the balance was written (test seam)
    stStatusWindow* status;     // one page per player of side 0's list
    stHissatsuWazaWindow* waza;
    u8 winState;                // 0x1-0x4 status in, open, out; 0x8, 0x10 moves open, closing;
                                // 0x20 dimmed; 0x40 back to the grid
    s32 pagePlayer[16];         // the player of each window page
    CSprAnim* ssa;              // the main sprite player (108 slots)
    SSCB::MAIN::CSetCallback* cb;
    STRUC_LAYOUT* layout;
    u32 layoutRows;
    KLV_TEXCUT* cutFace;        // the match display's face cuts
    s32 cutFaceNum;
    KLV_TEXCUT* cut;            // the screen's texture cuts (10-19 the digits)
    s32 cutNum;
    s32 tex[8];                 // the screen's texture pages (-1 not loaded)
    u8 texOwn[8];               // pages this screen filled, freed at the end
};
extern KIZUNA_RESULT_WORK* gpKizunaResult_Work;

void MenuKizunaResult_Init();
void MenuKizunaResult_MainTask(int phase, void* stack);
void MenuKizunaResult_Exec();
void MenuKizunaResult_Draw();
void MenuKizunaResult_Term();
void MenuKizunaResult_Finish();
// 1 once the screen has ended (its main task has popped).
int MenuKizunaResult_GetResult();

// Set-up steps, run by Init; tests call them on their own tables.
void BSTGame_point_setup();
void BSTRally_item_point_setup(bool victory);
void BSTGame_chk_missanga();
// The game parameter word holding the easy-mode percentage of points and prizes.
constexpr int KIZUNA_RESULT_EASY_WORD = 1730;
