// Movement choice, speed classes and animation requests: placeholders until they are built.
#include "match/action.h"

#include "chara/pchr.h"

u8 sel_move_type(_PWORK*) { return 0; }
int get_move_spd_type(_PWORK*, bool, bool, bool) { return 0; }
bool chk_dash(_PWORK*, bool, bool, bool) { return false; }
bool chk_correct(_PWORK*) { return false; }
void set_animation(_PWORK*, int, bool, unsigned char, bool) { }
float cnv_input_dir(float) { return 0.0f; }
int get_lr_anm_id(int, float, float) { return 0; }
void correct_cancel(_PWORK*) { }
void get_tactics_trg_pos(_PWORK*, int, float*) { }
float get_move_spd_rate(int) { return 0.0f; }
