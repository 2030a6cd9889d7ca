// The button guide: the shot and kick-off icons blink between two cuts every 16 frames; the
// ready-to-battle prompt loops on the defending side's position until it is accepted, then plays
// its acceptance once and ends itself.
#include "match/gui_btnguide.h"

#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/gui.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "chara/pchr.h"

namespace BTN_GUIDE {

// Shows one button prompt at a time for one controller, with GUI_ST_BTN_GUIDE in the GUI state as
// the switch that start sets and the finish paths clear. The shot and kick-off kinds stay in
// STEP_WAIT and only change the cut of a single sprite, while the ready-to-battle kind enters at
// STEP_PLAY and walks a state machine over the animation slots. Exec advances the running kind,
// and Draw chooses between sprite and slots by the step. Init must run before a prompt can start,
// and Init2 before the ready-to-battle prompt can appear.
WORK* mpWork;

namespace {

constexpr int WORK_AREA = MEMAREA_GWORK, WORK_TAG = 20;
constexpr int LYT_ICON = 173;
constexpr int SPRITE_SET = 1435;
// Files of slots 1..9 (slot 0 stays empty).
constexpr int FILES[SLOT_NUM] = {0, 33626, 33627, 33625, 33629, 33628, 33627, 33625, 33629, 33628};
constexpr int CUT_MODE = 6;
constexpr u32 BLINK_BIT = 0x10;

enum : int { PAD_REMOTE = 0, PAD_NUNCHUK = 1, PAD_CLASSIC = 2 };
// The icon's first cut by kind and pad; the second cut follows it.
constexpr int CUT_ICON[2][3] = {{21, 19, 11}, {23, 17, 15}};

// A side's four slots.
struct SIDE_SLOTS {
    int promptClassic, promptOther, decidedClassic, decidedOther;
};
// Indexed by side. Both sides play the same files but from slots of their own, for example file
// 33627 in slots 2 and 6.
constexpr SIDE_SLOTS SIDES[2] = {{2, 4, 3, 5}, {6, 8, 7, 9}};

// Every extension value other than 1 and 2 counts as the bare remote, so the result is a valid
// column of CUT_ICON.
int pad_kind(int controller) {
    switch (wiiConGetExtension(controller)) {
    case 2: return PAD_CLASSIC;
    case 1: return PAD_NUNCHUK;
    default: return PAD_REMOTE;
    }
}

bool showing() { return (GUI::g_Work.state & GUI_ST_BTN_GUIDE) != 0; }

void start(int kind, int controller) {
    // A start is ignored while a prompt shows, so kind and controller cannot change under a
    // running one.
    if (mpWork == nullptr || showing()) return;
    GUI::g_Work.state |= GUI_ST_BTN_GUIDE;
    mpWork->kind = kind;
    mpWork->controller = controller;
    mpWork->active = 1;
    // Draw takes STEP_WAIT as the sign to draw the icon sprite, so the ready-to-battle kind has to
    // begin one step later.
    mpWork->step = kind == KIND_RTB ? STEP_PLAY : STEP_WAIT;
}

// A slot runs while the player plays it and it has not ended.
bool running(int slot) {
    const u32 f = mpWork->player->SlotFlags(slot);
    return f != 0 && !(f & SSA_END);
}

void Exec_Icon() {
    const int kind = mpWork->kind == KIND_SHOOT ? 0 : 1;
    int c = CUT_ICON[kind][pad_kind(mpWork->controller)];
    // A shot icon with a Nunchuk uses cut 19 while this bit is clear (frames 0 to 15) and cut 20
    // while it is set (frames 16 to 31).
    if (klvwk.frame_count & BLINK_BIT) c++;
    set_tcut_to_uv(&GUI::g_Work.cutButtons[c], &mpWork->sprite, CUT_MODE);
}

void Exec_Rtb() {
    // A controller without a player on the pitch has no side to prompt on.
    const _PWORK* p = get_user_pw(u8(mpWork->controller));
    if (p == nullptr) return;
    const int side = p->team != 0 ? 1 : 0;
    const SS_LAYOUT* at = side == 0 ? mpWork->posLeft : mpWork->posRight;
    if (at == nullptr) return;
    const SIDE_SLOTS& s = SIDES[side];
    CSprAnim* pl = mpWork->player;
    // The layout holds sixteenths of a pixel: 1600 becomes 100.
    const long x = at->sX / 16, y = at->sY / 16;
    switch (mpWork->step) {
    case STEP_WAIT:
        mpWork->step = STEP_PLAY;
        break;
    case STEP_PLAY:
        // Both pad variants play together although Draw shows one of them, so a change of
        // extension in mid-prompt switches the picture without a restart.
        pl->PlaySsa(s.promptClassic, GUI_OT_CAPTURE, x, y, SSA_WIDE | SSA_LOOP, nullptr);
        pl->PlaySsa(s.promptOther, GUI_OT_CAPTURE, x, y, SSA_WIDE | SSA_LOOP, nullptr);
        mpWork->step = STEP_SHOW;
        break;
    case STEP_SHOW:
        break;
    case STEP_DECIDE:
        pl->EndSsa(s.promptClassic);
        pl->EndSsa(s.promptOther);
        pl->PlaySsa(s.decidedClassic, GUI_OT_CAPTURE, x, y, SSA_WIDE | SSA_KEEP, nullptr);
        pl->PlaySsa(s.decidedOther, GUI_OT_CAPTURE, x, y, SSA_WIDE | SSA_KEEP, nullptr);
        mpWork->step = STEP_DECIDED;
        break;
    case STEP_DECIDED:
        // Both variants must end, the one that is not drawn included. A slot with no flags counts
        // as ended and cannot hold the prompt here.
        if (!running(s.decidedClassic) && !running(s.decidedOther)) mpWork->step = STEP_FINISH;
        break;
    case STEP_FINISH:
        for (int i = 0; i < SLOT_NUM; i++) pl->EndSsa(i);
        GUI::g_Work.state &= ~u32(GUI_ST_BTN_GUIDE);
        break;
    default:
        break;
    }
}

void draw_slot(int slot) {
    if (mpWork->player->SlotFlags(slot) != 0) mpWork->player->SSA_Draw(slot);
}

}  // namespace

CSetCallback::~CSetCallback() {}

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) {
    return 0;
}

void Init() {
    mpWork = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 16, WORK_AREA, WORK_TAG));
    if (mpWork == nullptr) return;
    // The zeroes leave player and both positions null, which is what Exec, Draw and Exec_Rtb test
    // until Init2 has filled them.
    std::memset(static_cast<void*>(mpWork), 0, sizeof(WORK));
    PRIM_SPR& s = mpWork->sprite;
    s.tex = GUI_TEX_BUTTONS;
    s.layer = GUI_OT_CAPTURE;
    if (GUI::g_Work.layout != nullptr) make_sprt_layout(&GUI::g_Work.layout[LYT_ICON], &s, 38, -2000, -2000, 1.0f);
}

void Init2() {
    if (mpWork == nullptr) return;
    void* at = MEMAlloc(sizeof(CSprAnim), 16, WORK_AREA, WORK_TAG);
    void* cb = MEMAlloc(sizeof(CSetCallback), 4, WORK_AREA, WORK_TAG);
    if (at == nullptr || cb == nullptr) return;
    CSprAnim* pl = new (at) CSprAnim;
    mpWork->callback = new (cb) CSetCallback;
    pl->SSA_alloc(SLOT_NUM);
    for (int i = 1; i < SLOT_NUM; i++) SSALoadSub(pl, i, FILES[i]);
    SSASetTPage(pl, SPRITE_SET);
    long n = 0;
    mpWork->layouts = pl->GetLayoutData(SLOT_LAYOUT, &n);
    mpWork->layoutCount = s32(n);
    mpWork->posRight = CSprAnim::SearchLayoutData("Button_pos_R", mpWork->layouts, n);
    mpWork->posLeft = CSprAnim::SearchLayoutData("Button_pos_L", mpWork->layouts, n);
    // Stored last, so an early return above leaves player null and the ready-to-battle prompt is
    // skipped.
    mpWork->player = pl;
}

void Exec() {
    if (mpWork == nullptr || !showing()) return;
    if (mpWork->kind == KIND_RTB) {
        if (mpWork->player == nullptr) return;
        Exec_Rtb();
        // The player advances after the state machine, so an animation started in this call gets
        // its first step in the same frame.
        mpWork->player->Exec(GUI_FRAME_STEP, 0);
    } else {
        Exec_Icon();
    }
}

void Draw() {
    if (mpWork == nullptr || !showing()) return;
    if (mpWork->step == STEP_WAIT) {
        klvSetSprt(&mpWork->sprite);
        return;
    }
    if (mpWork->player == nullptr) return;
    // Without a player on the pitch, side 0's slots are looked at.
    const _PWORK* p = get_user_pw(u8(mpWork->controller));
    const SIDE_SLOTS& s = SIDES[p != nullptr && p->team != 0 ? 1 : 0];
    if (pad_kind(mpWork->controller) == PAD_CLASSIC) {
        draw_slot(s.promptClassic);
        draw_slot(s.decidedClassic);
    } else {
        draw_slot(s.promptOther);
        draw_slot(s.decidedOther);
    }
}

}  // namespace BTN_GUIDE

void match_gui_btn_guide_shoot_start(int controller) { BTN_GUIDE::start(BTN_GUIDE::KIND_SHOOT, controller); }
void match_gui_btn_guide_kickoff_start(int controller) { BTN_GUIDE::start(BTN_GUIDE::KIND_KICKOFF, controller); }
void match_gui_btn_guide_rtb_start(int controller) { BTN_GUIDE::start(BTN_GUIDE::KIND_RTB, controller); }

void match_gui_btn_guide_rtb_decide() {
    if (BTN_GUIDE::mpWork != nullptr && BTN_GUIDE::showing()) BTN_GUIDE::mpWork->step = BTN_GUIDE::STEP_DECIDE;
}

void match_gui_btn_guide_finish() {
    using namespace BTN_GUIDE;
    if (mpWork == nullptr || !showing()) return;
    mpWork->step = STEP_FINISH;
    Exec();
    // Only the ready-to-battle path of Exec clears the bit itself, and only with a player and a
    // position at hand. The icon kinds, and a prompt that Exec had to skip, are closed here.
    if (showing()) {
        GUI::g_Work.state &= ~u32(GUI_ST_BTN_GUIDE);
        mpWork->active = 0;
        mpWork->step = 0;
    }
}
