// The stadium map model's node switches and scene animation (what the match calls).
#pragma once

void MDLSet_AnmScn(int stadium, bool result);
void MAPHideNode(bool hide);
void MAPHideCornerKickNode(bool hide, int corner);
void MAPHideFreeKickNode(bool hide, int side);
void MAPHideThrowinNode(bool hide, int side);
// Creating and scaling the stadium map (placeholders: no map model is shown, the scale stays 1.0).
void MAPCreate(int map, bool scene_anm);
void MAPSetScale(float scale, bool show_nets);
