// Scene programs and front-end menus called by the program scheduler.
#pragma once

void mpprg_sys_title(int step);
void mpprg_sys_strap(int step);
void mpprg_sys_firstsave(int step);
void mpprg_movie(int step);
void mpprg_exhibition(int step);
void mpprg_opposing_team(int step);
void mpprg_mainmenu(int step);
void mpprg_staffroll(int step);
void mpprg_game_setting(int step);
void mpprg_training_record(int step);
void mpprg_minigame(int step);
void mpprg_setting(int step);
void mpprg_tutorial(int step);
void mpprg_tournament(int step);
void mpprg_selectsavedata(int step);
void mpprg_victory(int step);
void mpprg_photo(int step);
void mpprg_kizuna_result(int step);
void mpprg_deb_00(int step);
void mpprg_deb_01(int step);
void mpprg_deb_02(int step);
void mpprg_deb_04(int step);
void mpprg_deb_05kit(int step);
void mpprg_deb_prev_se(int step);
void mpprg_deb_prev_bgm(int step);
void mpprg_deb_prev_voice(int step);
void mpprg_deb_prev_voice_chara(int step);
void mpprg_deb_prev_wazase(int step);
void mpprg_deb_ssaprev(int step);
void mpprg_deb_maptest(int step);
void mpprg_deb_goaldirect(int step);
void mpprg_deb_tga_prev(int step);
void mpprg_deb_alltex_prev(int step);
void mpprg_deb_mess_prev(int step);
void mpprg_deb_staffroll_cap(int step);
