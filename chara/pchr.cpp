// Character services: placeholders until the character display is built.
#include "chara/pchr.h"

#include <cstring>

#include "app/work.h"

_PWORK pwk[96];

_PDISP* pw_get_pdisp(_PWORK* pw) {
    if (pw == nullptr) return nullptr;
    return pw->disp[1] != nullptr ? pw->disp[1] : pw->disp[0];
}

// Placeholder: copies the position the display follows.
void pd_update_pos(_PWORK* pw) {
    _PDISP* d = pw_get_pdisp(pw);
    if (d == nullptr) return;
    std::memcpy(d->pos, pw->pos, sizeof d->pos);
    d->ang = pw->dir;
}

// Placeholder: the pending face becomes current.
int pw_change_anm2face(_PWORK* pw) {
    _PDISP* d = pw_get_pdisp(pw);
    if (d == nullptr) return 0;
    d->face.cur = d->face.next;
    return 1;
}

void klvGetSceneDirLight() {}  // placeholder: no scene animation light
const char* getNodeNameHead() { return "head"; }  // placeholder node names
const char* getNodeNameMant() { return "mant"; }

void pwk_clr() { std::memset((void*)pwk, 0, sizeof pwk); }
void panm_clr() {
    if (panm != nullptr) std::memset((void*)panm, 0, sizeof(_PANM) * panm_num);
}
void pdsp_clr() {
    if (pdsp != nullptr) std::memset((void*)pdsp, 0, sizeof(_PDISP) * pdsp_num);
}
void Blur_FreeWork() {}       // placeholder: nothing allocated
void CrossFade_FreeWork() {}  // placeholder: nothing allocated
void pw_anm_snd_cb(long, const char*, u32, void*) {}  // placeholder: no sound events
