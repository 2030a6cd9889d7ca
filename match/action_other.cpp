// The after-scene actions: placeholders until they are built. They never start, so the candidates go on.
#include "match/action.h"

#include "chara/pchr.h"

int act_after_scene_shoot(_PWORK*) { return 0; }
int act_after_scene_dribble(_PWORK*) { return 0; }
int act_after_scene_gk_punch0(_PWORK*) { return 0; }
int act_after_scene_gk_punch1(_PWORK*) { return 0; }
int act_after_scene_chain_prepare0(_PWORK*) { return 0; }
int act_after_scene_damage_down(_PWORK*) { return 0; }
int act_after_scene_damage_over(_PWORK*) { return 0; }
int act_after_scene_damage_fly(_PWORK*) { return 0; }
int act_after_scene_damage_fall(_PWORK*) { return 0; }
