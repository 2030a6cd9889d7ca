// Particle effects: the pause and display switches of the klvwk flag word.
#include "library/klv_eff.h"

#include "library/klv_work.h"

// The pause and display switches are bits of the klvwk flag word.
void klvEffPause(bool on) {
    if (on) {
        klvwk.flag |= KLV_FLAG_NO_EFF_CALC;
    } else {
        klvwk.flag &= ~KLV_FLAG_NO_EFF_CALC;
    }
}

void klvEffDisp(bool show) {
    if (show) {
        klvwk.flag &= ~KLV_FLAG_NO_EFF_DRAW1;
    } else {
        klvwk.flag |= KLV_FLAG_NO_EFF_DRAW1;
    }
}

// Placeholder until the effect layer is built: no effects to draw.
void effDraw() {}

// Placeholder until the effect system is built: nothing is reserved.
int klvEffInit(void*, int, int, int, int) { return 0; }
void klvEffAddPrj(void*, u32, void*, u32) {}
void klvEffRemovePrj(void*, void*) {}
void klvEffDestroyAll() {}
