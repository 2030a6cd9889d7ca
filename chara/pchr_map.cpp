// The stadium map model's node switches: placeholders until the stadium map model is built.
#include "chara/pchr_map.h"

void MDLSet_AnmScn(int, bool) {}
void MAPHideNode(bool) {}
void MAPHideCornerKickNode(bool, int) {}
void MAPHideFreeKickNode(bool, int) {}
void MAPHideThrowinNode(bool, int) {}
void MAPCreate(int, bool) {}
void MAPSetScale(float, bool) {}
