// Fades, fade task steps, the now-loading mark, the saving indicator, button mapping and
// small shared services.
#include "app/file.h"
#include "app/nc6uty.h"

#include <cmath>
#include <cstdio>

#include "app/lib_if.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/file_res.h"
#include "library/klv_calc.h"
#include "library/klv_pspr.h"
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "match/MatchSetting.h"

// ---- Fades -----------------------------------------------------------------------------------

namespace {

// Fade times count in units of 1/32 of a 60 Hz frame, so 160 is 5 * 32. The finished fade is held
// this long before its mode changes.
const s16 FADE_DELAY = 160;  // five 60 Hz frames at the end of a fade

void fade_start(int frames, u8 mode) {
    app_wk.fade_mode = mode;
    app_wk.fade_time = frames * 32;
    app_wk.fade_elapsed = 0;
    app_wk.fade_delay = 0;
    // A mode without FADE_MOVING makes appFadeExec return early, so this out-of-range value stays
    // and appFadeDraw turns it into full alpha.
    app_wk.fade_alpha = -99;
    // The starting alpha is computed at once, with a frame step of 0.
    s32 step = klvwk.frame_step;
    // With a zero step a fade of some length gets its first alpha, 0 going out or 255 coming in,
    // without using up any time. The real step must be put back afterwards, since the rest of the
    // program counts time with it.
    klvwk.frame_step = 0;
    appFadeExec();
    klvwk.frame_step = step;
}

}  // namespace

void appFadeOut(int frames) { fade_start(frames, FADE_OUT_BLACK); }
void appFadeIn(int frames) { fade_start(frames, FADE_IN_BLACK); }
void appFadeSet(int frames, u8 mode) { fade_start(frames, mode); }
// The mode alone decides whether anything is drawn, so the cover disappears at once even if the
// alpha was still high.
void appFadeCancel() { app_wk.fade_mode = FADE_NONE; }
bool appFadeIsBusy() { return (app_wk.fade_mode & FADE_BUSY_MASK) != 0; }

// Advances the fade by one frame step. It first ramps the alpha over fade_time, then holds the
// last alpha for FADE_DELAY, and only then leaves the moving mode.
void appFadeExec() {
    u8 mode = app_wk.fade_mode;
    if (!(mode & FADE_MOVING)) return;
    // The hold at the end. At a step of 32, the 160 units take five calls, and the mode changes in
    // the fifth.
    if (app_wk.fade_delay > 0) {
        app_wk.fade_delay = (s16)(app_wk.fade_delay - klvwk.frame_step);
        if (app_wk.fade_delay <= 0) {
            if (mode & FADE_FADING_IN) {
                app_wk.fade_mode = FADE_NONE;
            } else {
                // The alpha stays at its last value here, so the resting mode keeps the colour the
                // fade ended on. Any outward mode other than FADE_OUT_WHITE rests as black.
                app_wk.fade_mode = (mode == FADE_OUT_WHITE) ? FADE_WHITE : FADE_BLACK;
            }
        }
        return;
    }
    app_wk.fade_elapsed += klvwk.frame_step;
    // The clamp makes the equality test below certain to succeed even when a large step jumps past
    // the end. For a 10-frame fade, fade_time is 320; at 160 elapsed the alpha is 160 * 255 / 320
    // = 127, or 128 when fading in.
    if (app_wk.fade_elapsed > app_wk.fade_time) app_wk.fade_elapsed = app_wk.fade_time;
    // A fade of no length is complete at once.
    s32 a = app_wk.fade_time > 0 ? app_wk.fade_elapsed * 255 / app_wk.fade_time : 255;
    if (mode & FADE_FADING_IN) a = 255 - a;
    app_wk.fade_alpha = (s16)a;
    if (app_wk.fade_elapsed == app_wk.fade_time) app_wk.fade_delay = FADE_DELAY;
}

void appFadeDraw() {
    if (app_wk.fade_mode == FADE_NONE || (app_wk.wifi_flag & APPW_NO_FADE)) return;
    s32 a = app_wk.fade_alpha;
    // Covers the -99 left by fade_start for a mode that does not move: it is drawn fully opaque.
    if (a < 0 || a > 255) a = 255;
    PRIM_SPR spr{};
    spr.col = (u32)a << 24;
    if (app_wk.fade_mode & FADE_WHITE_MASK) spr.col |= 0xFFFFFF;
    spr.attr = 0x21;
    spr.tex = -1;
    spr.layer = app_wk.fade_ot;
    spr.pos[0][0] = 0;
    spr.pos[0][1] = 0;
    spr.pos[1][0] = klvwk.w2d;
    spr.pos[1][1] = 480;
    klvSetSprt(&spr);
}

// ---- Task steps ------------------------------------------------------------------------------

namespace {

// Raised in the start phase of a fade task and lowered in its end phase; the count is kept between
// 0 and 16.
void nest_up() {
    if (app_wk.mchg_nest < 16) app_wk.mchg_nest += 1;
}
void nest_down() {
    if (app_wk.mchg_nest > 0) app_wk.mchg_nest -= 1;
}
// Time left for Task_WaitTime, in frame-step units. There is a single counter, reloaded from
// app_wk.wait_time whenever such a task starts.
s32 wait_rest;

}  // namespace

void Task_FadeIn(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        nest_up();
        appFadeIn(app_wk.fadein_frames);
    } else if (phase == TASK_PHASE_EXEC) {
        if (!appFadeIsBusy()) static_cast<cTASK*>(work)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        nest_down();
    }
}

void Task_FadeOut(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        nest_up();
        appFadeOut(app_wk.fadeout_frames);
    } else if (phase == TASK_PHASE_EXEC) {
        if (!appFadeIsBusy()) static_cast<cTASK*>(work)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        nest_down();
    }
}

void Task_WaitTime(int phase, void* work) {
    if (phase == TASK_PHASE_START) wait_rest = app_wk.wait_time;
    if (phase != TASK_PHASE_EXEC) return;
    // A running fade holds the countdown, so the wait begins only after the fade has ended. The
    // pop comes one call after the time is used up: a wait of 64 at step 32 counts in two calls
    // and pops in the third.
    if (appFadeIsBusy()) return;
    if (wait_rest > 0) {
        wait_rest -= klvwk.frame_step;
        return;
    }
    static_cast<cTASK*>(work)->Pop(false);
}

void Task_HelpBar_WaitHide(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC && HelpBar_IsDisp() == 0) static_cast<cTASK*>(work)->Pop(false);
}

void Task_1PDisconnect(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        SNDSeSysBAD(-1);
        if (app_wk.disconnect_popup != nullptr) app_wk.disconnect_popup->open(0, 0x110);
    } else if (phase == TASK_PHASE_EXEC) {
        // Without a popup the task ends in its first exec phase; otherwise it stays until the
        // popup's exec returns nonzero.
        if (app_wk.disconnect_popup == nullptr || app_wk.disconnect_popup->exec(0) != 0) {
            static_cast<cTASK*>(work)->Pop(false);
        }
    }
}

// ---- Now-loading mark ------------------------------------------------------------------------

CSprAnim ss3_Loading;

// The steps depend on each other: the animation must be loaded before SSAGet can hand out its
// data, and the slot allocated before it takes that data.
void NLDRegist() {
    TEXLoad(30016, 8);
    SSALoad(32787, 0x1);  // kept across program changes: loaded at boot below the pool's base mark
    int size = 0;
    u8* data = SSAGet(32787, &size);
    ss3_Loading.SSA_alloc(1);
    ss3_Loading.SSA_load_data(0, data, size);
    ss3_Loading.SSA_set_DirectUseTextureMax(0);
    ss3_Loading.SSA_set_texture(8, 30016);
}

void NLDStart() {
    app_wk.flag |= APPF_NOWLOADING;
    klvwk.disp_ctrl |= KLV_DISP_NOWLOADING;
    ss3_Loading.PlaySsa(0, 4124, 0, 0, 0x48, nullptr);
}

void NLDStop() {
    ss3_Loading.EndSsa(0);
    app_wk.flag &= ~APPF_NOWLOADING;
    klvwk.disp_ctrl &= ~KLV_DISP_NOWLOADING;
}

void NLDPlay() {
    // The step is a fixed 32, one 60 Hz frame per call, so the mark does not follow
    // klvwk.frame_step as the saving indicator does.
    ss3_Loading.Exec(32, 0);
    ss3_Loading.Draw();
}

// ---- Saving indicator ------------------------------------------------------------------------


namespace SAVING {
CSprAnim ss3;
CSetCallback sscb;
PRIM_SPR prmBall;
f32 fBallAng;
// 0: a start is requested and the panel not yet played; 1: playing; 2: idle.
s8 sAction = 2;
// The slot whose flags decide when the indicator ends: 0 the panel, 1 the ball.
s8 sCurSsa;
s8 bNoSeout;
s32 mMstrID;

CSetCallback::~CSetCallback() {}

// The panel's text (callback key 0) and the turning ball (key 100) are drawn here; the player
// draws neither part itself.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                                   PRIM_SPR* prim) {
    if (ud == nullptr || prim == nullptr) return 1;
    if (ud->lRect[0] == 0) {
        // the panel is laid out in the wide picture: its text follows it on a 4:3 screen
        char text[512];
        std::snprintf(text, sizeof text, "%s%s", (prmBall.attr & SPR_WIDE) ? "#W" : "", MESSGet(1, mMstrID));
        // Alpha 0 to 1 becomes 0 to 128, clamped before the cast so that an out-of-range value
        // cannot wrap in the u8; 0.5 gives 64.
        ZENSetCAlpha(u8(alpha <= 0 ? 0 : alpha >= 1 ? 128 : s32(alpha * 128)));
        // The player's position is in 1/16 pixel, the text's in whole pixels: an x of 1600 draws
        // at 100. One layer up from the panel's part.
        disp_zen_ot(text, int(x / 16), int(y / 16), 85, prim->layer + 1);
        ZENResCAlpha();
    } else if (ud->lRect[0] == 100) {
        // The ball is the third cut, so the table needs at least three entries. Without it nothing
        // is drawn, though the angle still advances.
        const KLV_TEXCUT* cut = app_wk.tcut_res_num[1] > 2 ? &app_wk.tcut_res[1][2] : nullptr;
        // Half the size in 1/16 pixel: a cut 32 wide is 512 units, so hw is 256. The position
        // given is the top-left corner, and adding the halves gives the centre to turn about.
        const f32 hw = cut ? f32(cut->w) * 8.0f : 0, hh = cut ? f32(cut->h) * 8.0f : 0;
        const f32 cx = f32(x) + hw, cy = f32(y) + hh;
        // corners top-left, bottom-left, bottom-right, top-right about the ball's centre
        const f32 corner[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
        for (int i = 0; i < 4; i++) {
            f32 out[2];
            klvCalRot2d(out, corner[i], fBallAng);
            prmBall.pos[i][0] = s16(cx + out[0]);
            prmBall.pos[i][1] = s16(cy + out[1]);
        }
        // Scaled by the frames elapsed, so the turning speed holds when frames are dropped. The
        // corners above used the angle from before this step.
        fBallAng = klvCalRegularAng(fBallAng + 0.05236f * klvwk.frames_f);
        prmBall.col = prim->col;
        prmBall.layer = prim->layer;
        if (cut) klvSetSprt(&prmBall);
    }
    return 1;
}
}  // namespace SAVING

void SavingInfo_Init() {
    // Slot 0 holds the saving panel and slot 1 the ball; the other SavingInfo functions rely on
    // these numbers.
    SAVING::ss3.SSA_alloc(2);
    SAVING::sAction = 2;
    SAVING::fBallAng = 0;
    SAVING::prmBall = PRIM_SPR{};
    SAVING::prmBall.col = 0x80808080;
    SAVING::prmBall.attr = 0xE1;
    SAVING::prmBall.tex = 7;
    if (app_wk.tcut_res_num[1] > 2) set_tcut_to_uv(&app_wk.tcut_res[1][2], &SAVING::prmBall, 0);
    SSALoadSet2(&SAVING::ss3, 0, 598);
    SSALoadSub(&SAVING::ss3, 1, 32789);
}

void SavingInfo_Start(int kind) {
    switch (kind) {
    case 0:
        // This leaves before any state is touched, so the HOME flag and an indicator already
        // running stay as they were.
        if (app_wk.flag & APPF_NOSAVE) return;  // autosave off: nothing at all
        SAVING::mMstrID = 2;
        Savedata_ReqAutosave();
        break;
    case 1: SAVING::mMstrID = 3; break;
    case 2: SAVING::mMstrID = 728; break;
    case 3: SAVING::mMstrID = 700; break;
    case 4: SAVING::mMstrID = 736; break;
    // An unlisted kind still starts the panel, with the message chosen last.
    default: break;
    }
    SAVING::prmBall.attr |= 0x2000;
    // Only requests the panel; the next SavingInfo_Exec plays it.
    SAVING::sAction = 0;
    SAVING::sCurSsa = 0;
    // Stays cleared until SavingInfo_Stop, or the end of the animation in SavingInfo_Exec, sets it
    // again.
    app_wk.flag &= ~APPF_HOME_OK;
}

void SavingInfo_StartBall(int x, int y, int layer, bool noSound) {
    SAVING::prmBall.attr &= ~0x2000u;
    SAVING::ss3.PlaySsa(1, layer, x, y, 0x48, &SAVING::sscb);
    // The ball is already playing, so going straight to 1 keeps SavingInfo_Exec from starting the
    // panel as well.
    SAVING::sAction = 1;
    SAVING::sCurSsa = 1;
    SAVING::bNoSeout = noSound ? 1 : 0;
}

void SavingInfo_SetOffsetBall(int x, int y, int layer) {
    SAVING::ss3.SSA_SetOffset(1, x, y);
    SAVING::ss3.SSA_SetOT(1, layer);
}

void SavingInfo_StopBall() {
    SAVING::ss3.EndSsa(1);
    SAVING::sCurSsa = 0;
    // A ball shown alone (a wait, no saving panel playing) leaves nothing to run: the indicator
    // ends here, or it would read as a save in progress for the rest of the program and keep every
    // help bar hidden.
    if (SAVING::sAction == 1 && SAVING::ss3.SlotFlags(0) == 0) SAVING::sAction = 2;
}

// Ends the panel early and without the completion sound. The ball's slot is left alone;
// SavingInfo_StopBall ends that one.
void SavingInfo_Stop() {
    SAVING::sAction = 2;
    SAVING::ss3.EndSsa(0);
    app_wk.flag |= APPF_HOME_OK;
}

void SavingInfo_Exec() {
    if (SAVING::sAction == 0) {
        SAVING::ss3.PlaySsa(0, 4120, 0, 0, 0x40, &SAVING::sscb);
        SAVING::sAction = 1;
    } else if (SAVING::sAction == 1) {
        // Bit 0x20 in the current slot's flags is taken as the end of its animation. Until then
        // both slots are advanced and drawn together.
        if (SAVING::ss3.HasParts() && (SAVING::ss3.SlotFlags(SAVING::sCurSsa) & 0x20)) {
            SAVING::sAction = 2;
            app_wk.flag |= APPF_HOME_OK;
            SAVING::ss3.EndSsa(SAVING::sCurSsa);
            if (!SAVING::bNoSeout) SNDSeSysSaveComplete();
        } else {
            SAVING::ss3.Exec(klvwk.frame_step, 0);
            SAVING::ss3.Draw();
        }
    }
}

// A start still waiting for its first SavingInfo_Exec counts as running too.
int SavingInfo_IsExec() { return SAVING::sAction < 2 ? 1 : 0; }

// ---- Buttons ---------------------------------------------------------------------------------

u32 appButtonMask(int btn, s32 contype) {
    static const u32 tbl[3][BTN_NUM] = {
        // OK      cancel  setting  status   ready   transform
        {0x8000, 0x4000, 0x10, 0x20, 0x2000, 0x1000},      // Wii Remote alone
        {0x10, 0x20, 0x10000, 0x20000, 0x2000, 0x1000},    // with Nunchuk
        {0x10, 0x20, 0x80, 0x40, 0x2000, 0x1000},          // Classic Controller
    };
    // Any type other than 1 or 2 uses the first row. BTN_SETTING is thus 0x80 for type 2 and 0x10
    // for type 0.
    int row = (contype == 1 || contype == 2) ? contype : 0;
    if (btn < 0 || btn >= BTN_NUM) return 0;
    return tbl[row][btn];
}

namespace {
// Goes from user to pad slot through user_pad; a user or slot outside 0 to 3 reads as not pushed.
int pushed(int user, int btn) {
    if (user < 0 || user > 3) return 0;
    int slot = app_wk.user_pad[user];
    if (slot < 0 || slot > 3) return 0;
    return (klvwk.pad[slot].pressed & appButtonMask(btn, wiiConGetExtension(user))) ? 1 : 0;
}
}  // namespace

int IsButtonPushed_OK(int user) { return pushed(user, BTN_OK); }
int IsButtonPushed_Cancel(int user) { return pushed(user, BTN_CANCEL); }
int IsButtonPushed_Setting(int user) { return pushed(user, BTN_SETTING); }
int IsButtonPushed_Status(int user) { return pushed(user, BTN_STATUS); }
int IsButtonPushed_Ready(int user) { return pushed(user, BTN_READY); }
int IsButtonPushed_CTrance(int user) { return pushed(user, BTN_CTRANCE); }

int IsButtonPushed_OK_Match() {
    // With both flags set the OK is reported without looking at any pad.
    if ((app_wk.wifi_flag & 0x2) && (app_wk.wifi_flag & APPW_PEER_OK)) return 1;
    return IsButtonPushed_OK(MatchSetting_GetMainUser());
}

void PADSetBtnRepeatNormal() { klvwk.pad_rep_interval = 128; }

// ---- Small services --------------------------------------------------------------------------

int CSlide::MoveToTrg() {
    // Set only when a call begins with cur already at trg. The call that reaches the target still
    // leaves 0, and the next one reports the arrival.
    arrived = 0;
    s32 old = cur / 32;
    if (trg > cur) {
        // Values are in 1/32 units, and a 60 Hz frame covers rate/40 of the remaining distance.
        // With 3200 to go, rate 4 and step 32, delta is 320, or 10 whole units. The s64 keeps the
        // product from overflowing.
        s32 delta = (s32)(((s64)(trg - cur) * rate * klvwk.frame_step / 40) / 32);
        cur += delta;
        // Moves at least one whole unit per call, or the slowing approach would seem to stop
        // short. From 3200 toward 3360 at rate 4, delta is 16 and the result still reads 100, so
        // cur becomes 3232.
        if (cur / 32 == old) cur = (old + 1) * 32;
        // Stops an overshoot, which the forced whole unit can also cause; a delta rounded down to
        // zero goes straight to the target.
        if (cur > trg || delta == 0) cur = trg;
    } else if (trg < cur) {
        s32 delta = (s32)(((s64)(trg - cur) * rate * klvwk.frame_step / 40) / 32);
        cur += delta;
        if (cur / 32 == old) cur = (old - 1) * 32;
        if (cur < trg || delta == 0) cur = trg;
    } else {
        arrived = 1;
    }
    return cur / 32;
}

int CheckFrameTiming(long n) {
    // Zero means every frame, and must be caught before the modulo. With n = 4 the answer is 1 at
    // counts 0, 4, 8 and so on.
    if (n == 0) return 1;
    return (MatchCheckCount() % n) == 0 ? 1 : 0;
}

namespace {
// Reads one big-endian 32-bit word: bytes 00 00 01 00 give 256. A missing table or an index
// outside it gives 0.
int param_word(int index) {
    if (app_wk.game_param == nullptr || index < 0 || index >= app_wk.game_param_num) return 0;
    const u8* w = app_wk.game_param + 4 * index;
    return (s32)(((u32)w[0] << 24) | ((u32)w[1] << 16) | ((u32)w[2] << 8) | w[3]);
}
}  // namespace

int RestVoiceWaitTime_S() { return param_word(1904) * 32; }
int RestVoiceWaitTime_M() { return param_word(1905) * 32; }

// Tells the lead byte of a two-byte Shift-JIS character. 0xA0 to 0xDF is left out because
// half-width katakana take a single byte there.
bool isZenkaku(u8 c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

// Returns -6 when the name has no kanji and no markup, and 0 as soon as either is found.
int GetRubiOffsetToTeamID(int team) {
    // A team outside the loaded table has no name to scan.
    if (app_wk.team_info == nullptr || team < 0 || team >= app_wk.team_info_num) return -6;
    // Records are 100 bytes long and begin with the name's message number in table 0, big-endian.
    const u8* rec = app_wk.team_info + 100 * team;
    s32 id = (s32)(((u32)rec[0] << 24) | ((u32)rec[1] << 16) | ((u32)rec[2] << 8) | rec[3]);
    const u8* s = (const u8*)MESSGet(0, id);
    while (*s != 0) {
        if (*s == '#') return 0;  // markup follows: the name carries its own ruby
        if (isZenkaku(*s)) {
            if (s[1] == 0) break;  // a lead byte cut off by the end
            u32 code = ((u32)s[0] << 8) | s[1];
            // Kana and symbols sort below the kanji in Shift-JIS: katakana 0x8341 passes, while
            // the first kanji, 0x889F, is above the limit.
            if (code > 0x888F) return 0;  // a kanji needs the ruby line
            s += 2;
        } else {
            s += 1;
        }
    }
    return -6;
}

void appResetFromHome() { MCHGSet(0, 2, 15); }
