// Penalty kicker order menu: before the first kick of a shoot-out each side orders its eleven
// kickers and chooses which of its controllers plays each kick. Both sides edit at once, each on
// its own task stack; a side without controllers is ready at once with the default order.
#pragma once

#include "platform/types.h"

#include "library/klv_pspr.h"
#include "ui/SprAnim.h"

class cTASK;
class cPopup;
struct STRUC_LAYOUT;

namespace PK_KICKER_SELECT {
namespace PLATE {
// The board's parts: kicker rows (keys 1-22), the operating user's icon (500), the emblem (130),
// the title (800) and the team names (801, 802). The key is user-data word 2, the part's side word 4;
// the side callbacks carry their side, the board's -1.
class CSetCallback : public SpriteAnimationCallback {
public:
    explicit CSetCallback(int side) : mSide(side) {}
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    int mSide;
};
}  // namespace PLATE
namespace TELOP {
// Only the part keyed 90 is drawn.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace TELOP
}  // namespace PK_KICKER_SELECT

constexpr int PK_KICKER_TEX = 14;

constexpr int PK_KICKERS = 11;

struct PK_KICKER_SIDE {
    cTASK* pTask;          // the side's steps, capacity 8
    s32 nFirstUser;        // the side's lowest controller number (4 when none)
    s32 nUserNum;          // 0-4
    s32 anUser[4];         // the side's controller numbers, ascending
    s32 nPending;          // a change animation to finish (0 previous, 1 next), -1 none
    s8 cCursor;            // order position 0-10
    s8 cSource;            // position picked for an exchange, -1 none
    s8 acUser[PK_KICKERS]; // per position: index into anUser of the controller that kicks
    s8 acOrder[PK_KICKERS];// per position: index into the side's PLAYER_DEF list of the kicker
    s8 cOpUser;            // the controller editing the side now
    u8 bReady;
    u8 bReadyShown;
    PK_KICKER_SELECT::PLATE::CSetCallback* pRowCb;
    s32 nSlot[11];         // data slots: cursor, source, exchange, icon (one, several), previous,
                           // next, ready opening, at rest, closing; the icon slot in use
    s32 anCursorPos[2];    // screen place of the cursor row (pixels)
    u8 bXchgShown;
};

struct PK_KICKER_WORK {
    cTASK* pTask;          // the menu's steps, capacity 8
    cPopup* pPopup;        // the start question
    s32 nMainUser;         // the lowest controller that plays for either side (4 when none)
    PK_KICKER_SIDE side[2];
    s32 nTimer;            // frame-step units the running animation has left
    u8 uFlags;             // bit 0 running, bit 2 the start question is open
    CSprAnim* pBoard;      // 23 data slots
    PK_KICKER_SELECT::PLATE::CSetCallback* pBoardCb;
    CSprAnim* pTelop;      // one data slot
    PK_KICKER_SELECT::TELOP::CSetCallback* pTelopCb;
    STRUC_LAYOUT* pLayout; // layout 30586
    u32 nLayoutRows;
    s32 anTex[PK_KICKER_TEX];
    s32 nTelopTex;
    PRIM_SPR astRow[7];    // a kicker row's parts
    PRIM_SPR astReadyRow[7];
    PRIM_SPR stKeeper;
    PRIM_SPR astUserIcon[4];
    char szTitle[256];
    char aszTeam[2][128];
    s32 anTeamWidth[2];
    u8 bBoardShown;
};

enum : u8 { PK_KICKER_RUNNING = 0x1, PK_KICKER_ASKING = 0x4 };

void MenuPKKickerSelect_Init();
// 1 while the menu runs.
int MenuPKKickerSelect_Exec();
void MenuPKKickerSelect_Draw();
void MenuPKKickerSelect_Term();
// The index into the side's PLAYER_DEF list of the n-th kicker.
int MenuPKKickerSelect_GetKickerToPlyID(int side, int n);
// The controller that plays the n-th kick.
int MenuPKKickerSelect_GetKickerToUser(int side, int n);
// The menu's work, null when none (tests and the shoot-out's drawing).
PK_KICKER_WORK* MenuPKKickerSelect_GetWork();
