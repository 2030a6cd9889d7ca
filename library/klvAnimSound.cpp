// Animation sound players: placeholders until the sound layer is built. Every request is answered
// with "no player" (null), which the animation records keep like a player whose set-up failed.
#include "library/klvAnimSound.h"

#include "chara/pchr.h"

void klvAnmCreateSndAnm(_PANM* a, int anm, void*) {  // placeholder: no player
    if (a && a->snd && anm >= 0 && anm < a->anm_num) a->snd[anm] = nullptr;
}
void klvAnmDestroySndAnm(_PANM*, int) {}  // placeholder: nothing was made
void* klvAnmCreateSndAnm2(void*, KLV_ANMSND_CB, void*) { return nullptr; }  // placeholder: no player
void klvAnmDestroySndAnm2(void*) {}  // placeholder: nothing was made
void* klvAnmCreateSndAnm3(void*, KLV_ANMSND_CB) { return nullptr; }  // placeholder: no player
void klvAnmDestroySndAnm3(void*) {}  // placeholder: nothing was made
