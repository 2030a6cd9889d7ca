// The period label and the clock; while the half-time or full-time result screen is up it shows
// instead.
#include "match/gui_phase.h"

#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "match/Result.h"
#include "match/gui.h"
#include "match/matchmgr.h"

namespace GUI_PHASE {

PRIM_SPR* mpWork;

namespace {
constexpr int CUT_MODE = 6;
constexpr int CUT_LABEL = 33;  // + period
constexpr int CUT_DIGIT = 10;  // + digit
constexpr u32 FRAMES_MINUTE = 3600, FRAMES_SECOND = 60;

const KLV_TEXCUT* cut(int n) { return &GUI::g_Work.cutParts[n]; }
}  // namespace

void Draw() {
    // 1. The result screen advances here and takes the place of the clock.
    if (Result_Exec() != 0 || mpWork == nullptr) return;
    // 2.
    const u32 count = MM_getCount();
    const bool loss = MM_chkLossTime();
    const s32 period = s32(match_mgr.period);
    // 3. The label changes only with the period.
    GUI_WORK& g = GUI::g_Work;
    if (g.phaseValue != period) {
        set_tcut_to_uv(cut(CUT_LABEL + period), &mpWork[SPR_LABEL], CUT_MODE);
        g.phaseValue = period;
    }
    klvSetSprt(&mpWork[SPR_LABEL]);
    // 4.
    const u32 colour = loss ? COLOUR_LOSS_TIME : COLOUR_NORMAL;
    for (int i = SPR_COLON; i < SPRITES; i++) mpWork[i].col = colour;
    // 5.
    const u32 minutes = count / FRAMES_MINUTE, seconds = count % FRAMES_MINUTE / FRAMES_SECOND;
    const u32 digits[4] = {minutes / 10, minutes % 10, seconds / 10, seconds % 10};
    for (int i = 0; i < 4; i++) set_tcut_to_uv(cut(CUT_DIGIT + int(digits[i])), &mpWork[SPR_MIN10 + i], CUT_MODE);
    for (int i = SPR_COLON; i < SPRITES; i++) klvSetSprtM(&mpWork[i]);
    klvSetSprtMend();
}

}  // namespace GUI_PHASE
