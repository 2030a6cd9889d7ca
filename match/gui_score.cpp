// The score: each screen side's goals in one or two digits on the board.
#include "match/gui_score.h"

#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "match/gui.h"
#include "match/matchmgr.h"

namespace GUI_SCORE {

PRIM_SPR* mpWork;

namespace {
constexpr int CUT_MODE = 6;
constexpr int SHOWN_MAX = 99;

void set_digit(PRIM_SPR* p, int digit) {
    set_tcut_to_uv(&GUI::g_Work.cutParts[digit], p, CUT_MODE);
    klvSetSprtM(p);
}
}  // namespace

// Nothing before the boot has created the sprites.
void Draw() {
    if (mpWork == nullptr) return;
    klvSetSprtM(&mpWork[SPR_BOARD]);
    for (int s = 0; s < 2; s++) {
        PRIM_SPR* side = &mpWork[s * SPR_SIDE_STEP];
        const int g = *MM_getGoal(u8(s), true);
        if (g < 10) {
            set_digit(&side[SPR_DIGIT], g);
        } else if (g <= SHOWN_MAX) {
            set_digit(&side[SPR_UNITS], g % 10);
            set_digit(&side[SPR_TENS], g / 10);
        } else {
            set_digit(&side[SPR_UNITS], 9);
            set_digit(&side[SPR_TENS], 9);
        }
    }
    klvSetSprtMend();
}

}  // namespace GUI_SCORE
