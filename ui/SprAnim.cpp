// Sprite-animation player and interface kit: placeholders until the interface kit is built.
#include "ui/SprAnim.h"

void CSprAnim::SSA_alloc(int) {}
int CSprAnim::SSA_load_data(int, u8*, int) { return 0; }
void CSprAnim::PlaySsa(int, long, long, long, u32, SpriteAnimationCallback*) {}
void CSprAnim::EndSsa(long) {}
void CSprAnim::Exec(int, int) {}
void CSprAnim::Draw() {}
void CSprAnim::SSA_SetOffset(long, long, long) {}
void CSprAnim::SSA_SetOT(long, int) {}

void SprAnim_Initialize() {}
int HelpBar_IsDisp() { return 0; }  // placeholder: no help bar shown
void MENU_TP_DATA::Initialize() {}

void cPopup::open(int, unsigned short) {}
int cPopup::exec(int) { return 1; }  // placeholder: decided at once
