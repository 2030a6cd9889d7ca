// The tension gauges: each side's bar follows its gauge, the indicators tell whether it rises or
// falls, the full animation replaces them at the threshold, and a button icon names the side's
// first controller's pad.
#include "match/gui_tg.h"

#include <cstring>
#include <initializer_list>

#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/assist_system.h"
#include "match/gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"

namespace GUI_TG {

// Drives the two sides' gauges from one sprite player, with neighbouring slots for the sides.
// Start sets the bars and the hidden indicators going; Exec then switches visibility by comparing
// each gauge with the value kept in lastValue, while CSetCallback crops the parts to the gauge.
// The full state is a bit in GUI::g_Work.state, kept by Exec_Side and read by Draw to choose the
// button picture. Start must follow Init and come before Exec, since it starts the slots and gives
// lastValue its first value.
WORK* mpWork;
CSprAnim mSs3;
CSetCallback gSScb;

namespace {

constexpr int LYT_FRAME[2] = {15, 19};
constexpr int LYT_BUTTON[2] = {169, 170};
// Button cuts by controller kind: normal, full.
constexpr int CUT_BUTTON[PAD_KINDS][2] = {{4, 5}, {2, 3}, {0, 1}};
// FILES[i] is loaded into slot i, so the order must follow the slot numbers, with side 1's file
// right after side 0's.
constexpr int FILES[SLOT_NUM] = {33630, 33631, 33632, 33633, 33634, 33635, 33636, 33637, 33656, 33657};
constexpr int PLAY_FLAGS = SSA_WIDE | SSA_LOOP;
constexpr s16 OT_BAR = GUI_OT_SCORE;
constexpr s16 OT_INDICATOR = 0x1005;
constexpr s16 OT_BUTTON = GUI_OT_CAPTURE;
constexpr u16 PAUSE_B_MENU = 0x400;
constexpr u16 OPTION_BUTTON_GUIDE = 0x40;
constexpr s32 GAUGE_WHOLE = 200;
// The bar keeps its right edge this far (1/16 pixel) inside the part.
constexpr s32 BAR_EDGE = 32;

u32 full_bit(int side) { return side == 0 ? GUI_ST_TG_FULL0 : GUI_ST_TG_FULL1; }
int slot(int base, int side) { return base + side; }

void show(int base, int side, bool on) { mSs3.ShowSsa(slot(base, side), on); }

void play(int base, int side, s16 ot, SpriteAnimationCallback* cb) {
    mSs3.PlaySsa(slot(base, side), ot, 0, 0, PLAY_FLAGS, cb);
}

void Exec_Side(int side) {
    GUI_WORK& g = GUI::g_Work;
    // 1. At the threshold only the full animation plays.
    if (MI_chkTensionGauge(side, true)) {
        // The bit guards the start: without it PlaySsa would be called again on each frame at the
        // threshold.
        if (!(g.state & full_bit(side))) {
            play(SLOT_FULL, side, OT_INDICATOR, nullptr);
            show(SLOT_UP, side, false);
            show(SLOT_DOWN, side, false);
            show(SLOT_UP_TACTICS, side, false);
            g.state |= full_bit(side);
        }
        // lastValue is not updated here, so the first comparison after the full state is with the
        // last value taken before it.
        return;
    }
    // 2. Dropping below it ends the full animation; the indicators resume the frame after.
    if (g.state & full_bit(side)) {
        mSs3.EndSsa(slot(SLOT_FULL, side));
        g.state &= ~full_bit(side);
        return;
    }
    // 3. Rise, fall, or a stoppage.
    const s32 v = MI_getTensionGauge(side, true);
    const bool tactics = AS_getTactics(u8(side), true) != 0;
    if (v > mpWork->lastValue[side]) {
        show(SLOT_UP_TACTICS, side, tactics);
        show(SLOT_UP, side, !tactics);
        show(SLOT_DOWN, side, false);
    } else if (v < mpWork->lastValue[side]) {
        show(SLOT_UP, side, false);
        show(SLOT_UP_TACTICS, side, false);
        show(SLOT_DOWN, side, true);
    } else if (match_mgr.state != MM_STATE_INPLAY && !tactics) {
        // Reached only with an unchanged gauge. In play, or with tactics on, no branch runs and
        // the indicator shown last stays.
        show(SLOT_UP, side, true);
        show(SLOT_DOWN, side, false);
        show(SLOT_UP_TACTICS, side, false);
    }
    mpWork->lastValue[side] = v;
}

int pad_kind(int controller) {
    switch (wiiConGetExtension(controller)) {
    case 1: return PAD_NUNCHUK;
    case 2: return PAD_CLASSIC;
    default: return PAD_REMOTE;
    }
}

}  // namespace

CSetCallback::~CSetCallback() {}

// lRect[0] carries the side. Start gives this callback to the bar and the indicators alike, so
// tagged parts of both are cropped.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    if (ud == nullptr || prim == nullptr) return 0;
    const s32 v = MI_getTensionGauge(ud->lRect[0], true);
    // corners 0..3: top-left, bottom-left, bottom-right, top-right
    s32 w = prim->pos[3][0] - prim->pos[0][0];
    s32 tw = prim->uv[3][0] - prim->uv[0][0];
    if (v < GAUGE_WHOLE) {
        w = w * v / GAUGE_WHOLE;
        tw = tw * v / GAUGE_WHOLE;
    }
    // A positive texture width moves the left edge: with the right edge at 1000, a width of 800
    // and a gauge of 50, w is 200 and the left edge lands on 1000 - 200 + 32 = 832. The texture is
    // cut by the same share, so the picture is cropped, not squeezed.
    if (tw > 0) {
        prim->pos[0][0] = s16(prim->pos[2][0] - w + BAR_EDGE);
        prim->pos[1][0] = s16(prim->pos[3][0] - w + BAR_EDGE);
        prim->uv[0][0] = s16(prim->uv[2][0] - tw);
        prim->uv[1][0] = s16(prim->uv[3][0] - tw);
    } else {
        // a mirrored part, or nothing to show: the left edge stays
        prim->pos[2][0] = s16(prim->pos[1][0] + w);
        prim->pos[3][0] = s16(prim->pos[0][0] + w);
        // tw is negative for a mirrored part, so adding it still shortens the texture span; at
        // gauge 0 both widths are zero and the part collapses.
        prim->uv[2][0] = s16(prim->uv[1][0] + tw);
        prim->uv[3][0] = s16(prim->uv[0][0] + tw);
    }
    return 0;
}

void Init() {
    mpWork = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 8, MEMAREA_GWORK, 20));
    std::memset(mpWork, 0, sizeof(WORK));
    mSs3.SSA_alloc(SLOT_NUM);
    for (int i = 0; i < SLOT_NUM; i++) SSALoadSub(&mSs3, i, FILES[i]);
    mSs3.SSA_set_DirectUseTextureMax(0);
    mSs3.SSA_set_texture(GUI_TEX_MAIN, 0);
    Init_Sprites();
}

void Init_Sprites() {
    const GUI_WORK& g = GUI::g_Work;
    for (int i = 0; i < 2; i++) {
        PRIM_SPR& p = mpWork->frameSprites[i];
        p.tex = GUI_TEX_MAIN;
        p.layer = OT_BAR;
        make_sprt_layout(&g.layout[LYT_FRAME[i]], &p, 38, -2000, -2000, 1.0f);
    }
    for (int side = 0; side < 2; side++) {
        const STRUC_LAYOUT& at = g.layout[LYT_BUTTON[side]];
        // Each pad kind and state is built in advance, so Draw can follow a changed pad or a
        // filled gauge by picking another sprite.
        for (int kind = 0; kind < PAD_KINDS; kind++)
            for (int full = 0; full < 2; full++) {
                PRIM_SPR& p = mpWork->buttonSprites[side][kind][full];
                p.tex = GUI_TEX_BUTTONS;
                p.layer = OT_BUTTON;
                make_sprtprim(&g.cutButtons[CUT_BUTTON[kind][full]], &p, at.x, at.y, 0x22, 1.0f);
            }
    }
}

// Until the boot has created the component there is nothing to start, run or draw.
void Start() {
    if (mpWork == nullptr) return;
    for (int i = 0; i < SLOT_NUM; i++) mSs3.EndSsa(i);
    for (int side = 0; side < 2; side++) {
        play(SLOT_BAR, side, OT_BAR, &gSScb);
        for (int base : {SLOT_UP, SLOT_DOWN, SLOT_UP_TACTICS}) {
            play(base, side, OT_INDICATOR, &gSScb);
            // Started hidden: Exec_Side never plays these slots, it only shows or hides them.
            show(base, side, false);
        }
    }
    // Taken from the present gauge, so the first Exec does not mistake the starting value for a
    // rise.
    for (int side = 0; side < 2; side++) mpWork->lastValue[side] = MI_getTensionGauge(side, true);
}

void Exec() {
    if (mpWork == nullptr) return;
    Exec_Side(0);
    Exec_Side(1);
    mSs3.Exec(GUI_FRAME_STEP, 0);
}

void Draw() {
    if (mpWork == nullptr) return;
    mSs3.Draw();
    klvSetSprt(&mpWork->frameSprites[0]);
    klvSetSprt(&mpWork->frameSprites[1]);
    // Placed after the gauges and frames, so the pause menu or the option takes away just the
    // button icons.
    if ((klvwk.pause_b & PAUSE_B_MENU) || !(u16(g_Savedata_Usr.option) & OPTION_BUTTON_GUIDE)) return;
    const GUI_WORK& g = GUI::g_Work;
    for (int side = 0; side < 2; side++) {
        // Entry 0 of the list is read only for a side with a human controller.
        if (g.humanCount[side] == 0) continue;
        const int kind = pad_kind(g.listUser[side][0]);
        const int full = (g.state & full_bit(side)) ? 1 : 0;
        klvSetSprt(&mpWork->buttonSprites[side][kind][full]);
    }
}

}  // namespace GUI_TG
