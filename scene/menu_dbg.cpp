// Debug scenes: empty in this build.
#include "scene/mapsys.h"

void mpprg_deb_00(int) {}
void mpprg_deb_01(int) {}
void mpprg_deb_02(int) {}
void mpprg_deb_04(int) {}
void mpprg_deb_05kit(int) {}
void mpprg_deb_prev_se(int) {}
void mpprg_deb_prev_bgm(int) {}
void mpprg_deb_prev_voice(int) {}
void mpprg_deb_prev_voice_chara(int) {}
void mpprg_deb_prev_wazase(int) {}
void mpprg_deb_ssaprev(int) {}
void mpprg_deb_maptest(int) {}
void mpprg_deb_goaldirect(int) {}
void mpprg_deb_tga_prev(int) {}
void mpprg_deb_alltex_prev(int) {}
void mpprg_deb_mess_prev(int) {}
void mpprg_deb_staffroll_cap(int) {}
