// The assist panel: per manager and coach a panel with face, life gauge (pulsing while it
// refills), three level lamps and the owner's controller number; a side's special-move entry panel;
// point marks on the pitch; and looping animations per character, with the coaches' tactics.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

namespace ASSIST {

constexpr int SLOTS = 8;

struct WORK {
    PRIM_SPR panel[12];
    PRIM_SPR ownerIcons[4];
    PRIM_SPR gauge[36];
    PRIM_SPR movePanel[16];
    PRIM_SPR points[6];
    CSprAnim* player;
};

extern WORK* mpWork;

void Init();
// The sprites from the main layout and cuts (Init without its files).
void MakeSprites();
void Exec(int step);
void Draw();
void EndSlots();
void Forget();
void UpdateLife(int character, int life);
// The animation slot of a character, and a coach's tactics slot (t = 1 or 2; -1 for a manager).
int AnimSlot(int character);
int TacticsSlot(int character, int t);

}  // namespace ASSIST
