// The vertical plate menus of the team setting (the command list, the club room's favourite menu):
// a plate player (slots in, at rest, out) and a cursor player (slot 1 moving, 2 decide), the pad's
// up and down, and the steps both menus run alike. Either player may be missing.
#pragma once
#include "platform/types.h"

class cTASK;
class CSprAnim;
class SpriteAnimationCallback;

struct MenuCmnPlateMenu_SPRITES {
    CSprAnim* plate;
    s32 plateLayer;
    SpriteAnimationCallback* plateCb;
    CSprAnim* cursor;
    s32 cursorLayer;
    SpriteAnimationCallback* cursorCb;
};

// A three-slot player: the set file in slot 0, the two further files in slots 1 and 2.
CSprAnim* MenuCmnPlateMenu_Load(const s32 (&data)[3]);

void MenuCmnPlateMenu_PlayPlate(const MenuCmnPlateMenu_SPRITES& s, int slot, u32 mode);
void MenuCmnPlateMenu_EndPlate(const MenuCmnPlateMenu_SPRITES& s, int slot);
bool MenuCmnPlateMenu_PlateEnded(const MenuCmnPlateMenu_SPRITES& s, int slot);
void MenuCmnPlateMenu_PlayCursor(const MenuCmnPlateMenu_SPRITES& s, int slot, int x, int y, u32 mode);
void MenuCmnPlateMenu_EndCursor(const MenuCmnPlateMenu_SPRITES& s, int slot);

// The cursor after this frame's up or down: held keys step, the ends wrap on a new press only.
int MenuCmnPlateMenu_MoveCursor(int user, int cursor, int count);

// Step bodies. Start: the title bar in. TopLoop: the plates slide in, then rest. Out: title and help
// bar out, the cursor gone, the plates slide out; true in the end phase. DecideWait: pops when the
// cursor's decide slot has ended; true in the end phase.
void MenuCmnPlateMenu_Start(int phase, cTASK* task, int titlePage);
void MenuCmnPlateMenu_TopLoop(int phase, const MenuCmnPlateMenu_SPRITES& s, cTASK* task, s32* cursor);
bool MenuCmnPlateMenu_Out(int phase, const MenuCmnPlateMenu_SPRITES& s, cTASK* task, int titlePage, bool help,
                          s32* cursor);
bool MenuCmnPlateMenu_DecideWait(int phase, const MenuCmnPlateMenu_SPRITES& s, cTASK* task);
