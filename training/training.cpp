// The nine training programs: each builds its game object on the loader thread and runs it. The games
// are shells until each is built: participants in a row on the training stage under the follow camera,
// spectators behind them, leaving through the framework's return.
#include "training/training.h"

#include <cstring>
#include <new>

#include "app/appli.h"
#include "app/data.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/ChrAttach.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "training/tkSubCls.h"
#include "training/tr_program.h"

TRAINING_SHELL training_shell = {0, 150};

// Both values are handed out before the writes below change them. The light direction, light
// colour and ambient colour are not saved, so trDaylightRestore leaves them as set here.
void trDaylightSet(u16* mode, u32* clear) {
    *mode = klvwk.mode;
    *clear = klvwk.clear_col;
    klvwk.mode &= u16(~0x10u);
    klvwk.light_dir[0] = 1.0f, klvwk.light_dir[1] = 0.5f, klvwk.light_dir[2] = -2.0f;
    klvwk.light_col = 0xFFFFFF;
    klvwk.ambient_col = 0x505050;
    klvwk.clear_col = 0x80A8D8;
}

void trDaylightRestore(u16 mode, u32 clear) {
    klvwk.mode = mode;
    klvwk.clear_col = clear;
}

// The caller keeps the old colour and has to write it back itself; nothing here does so.
void trOutlineFromParam(u32* saved) {
    *saved = klvwk.outline_col[0];
    klvwk.outline_col[0] = u32(GameParam(110));
}

void trShadowSize(_PWORK* pw, int size) {
    if (pw != nullptr && pw->disp != nullptr) Shadow_Init(pw->disp, false, true, size, false);
}

_PWORK* trBeltAttach(_PWORK* pw, short model, ChrAttachWork* attach) {
    static const char* waist[2] = {"waist", nullptr};
    static const f32 place[7] = {0, 0, 0, 0, 0, 0, 1};
    _PWORK* belt = pw_aloc(nullptr, model, 1);
    // On failure the attach work is left untouched, so the caller has to check for null before
    // using the belt.
    if (belt == nullptr) return nullptr;
    belt->flag |= PW_NOCOLLI;
    ChrAttach_Attach(pw, belt, const_cast<f32*>(place), waist, attach, 0, nullptr);
    return belt;
}

void trAnmSpeed(_PWORK* pw, int speed) {
    if (pw != nullptr && pw->disp != nullptr && pw->disp->anm != nullptr) pw->disp->anm->speed = u16(speed);
}

unsigned long trAuraFull(tkSubCls* g, int k, _PWORK* pw) {
    const unsigned long aura = tkSubCls::trEffCreate("EFF_AuraFull", pw->dir, pw->pos, 0.0f);
    const PLAYER_DEF* def = g->tkGetPlyDef(k);
    // A participant without a definition falls back to body type 0, and a model without display
    // data to scale 1.
    const int b = def != nullptr ? int(def->body_type) : 0;
    const f32 size = pw->disp != nullptr ? pw->disp->scale[0] : 1.0f;
    // The parameter words are in thousandths: a word of 1250 on a model of scale 1.2 gives 0.8 *
    // 1.2 * 1.25 = 1.2. The width serves both horizontal axes.
    const f32 across = 0.8f * size * f32(g->P(1 + b)) / 1000.0f, up = 0.8f * size * f32(g->P(7 + b)) / 1000.0f;
    if (aura != 0) klvEffEmitSetScale(u32(aura), across, up, across);
    return aura;
}

// Points are updated in place from 1 to 9, so each sees its left neighbour's new height and its
// right neighbour's old one. The end points 0 and 10 are read but never written.
void trRopeSag(f32* h, f32* last, bool straight, f32 sag) {
    for (int i = 1; i <= 9; i++) {
        const f32 t = straight ? h[0] + (h[10] - h[0]) * f32(i) / 10.0f : 0.0f;
        // Without a straight line t is 0, so the pull below draws the point toward height 0 and
        // neighbours weigh 0.3 instead of 0.6. With all heights 1, no last change and a sag of
        // 0.01, point 1 becomes 1 - 0.1 - 0.01 = 0.89.
        const f32 w = t != 0.0f ? 0.6f : 0.3f;
        const f32 m = h[i] + w * ((h[i - 1] - h[i]) + (h[i + 1] - h[i]));
        f32 v = m + 0.1f * (t - m) - sag;
        // Taken before the carried motion is added, so only this frame's own pull is remembered:
        // -0.11 here adds -0.066 on the next frame.
        const f32 d = v - h[i];
        v += 0.6f * last[i];
        last[i] = d;
        h[i] = v < 0.01f ? 0.01f : v;
    }
}

namespace {

constexpr int kStage = 31;
// The low byte 0x1F is 31, the same number as kStage; change the two together.
constexpr u32 kStageBlock = 0x4001F;
constexpr int kEffectGroup = 4;
constexpr f32 kRowStep = 1.6f;   // metres between participants
constexpr f32 kCrowdY = 4.0f;    // the spectators' row behind them

// The shell every game is until its own is built.
class trShellGame : public tkSubCls {
public:
    void construct(int limit) {
        // Each program has ten block numbers of its own from this base: a cur_mapl of 8 gives
        // 0x60000 + 80 = 0x60050.
        const u32 B = 0x60000u + 10u * u32(cur_mapl);
        const int n = tkConstructStart(B, limit, &spectators);
        tkConstructChrs(B, n, spectators);
        // The common resources and effects are registered while this block is open, and it is
        // closed before the stage's block is opened for MAPRegist.
        klvMcbOpen(B + 1);
        tkResEntryCommon();
        EFFRegist(kEffectGroup);
        klvEffRelocate();
        klvMcbClose();
        klvMcbOpen(kStageBlock);
        MAPRegist(kStage, false);
        ShadowOffset = 0.0f;
        klvMcbClose();
        tkChrTexLoad(n);
        tkSeLoad();
    }
    void toploop() {
        MAPCreate(kStage, false);
        // The stage has no scene animation of its own: the library's default light over a sky.
        trDaylightSet(&saved_mode, &saved_clear);
        // Tells restore_light that the saved values are real. The object starts zeroed, so a
        // cleanup before toploop has run changes no lighting.
        lit = 1;
        const int n = tkGetPlyNum();
        for (int k = 0; k < n; k++) {
            PLAYER_DEF* def = tkGetPlyDef(k);
            ply[k] = pw_aloc_id(def, nullptr, def->ply_id, trGetCharacter(k), 0x11);
            // Centres the row on x = 0: four participants stand at -2.4, -0.8, 0.8 and 2.4.
            place(ply[k], (f32(k) - f32(n - 1) * 0.5f) * kRowStep, 0.0f);
        }
        for (int i = 0; i < spectators; i++) {
            PLAYER_DEF* def = tkGetGalleryDef(i);
            crowd[i] = pw_aloc_id(def, nullptr, def->ply_id, 0, 0x11);
            place(crowd[i], (f32(i) - f32(spectators - 1) * 0.5f) * kRowStep, kCrowdY);
        }
        // Needs the participants placed first, since the camera starts from their mean position.
        target(trg);
        tkCamInit(trg);
        app_wk.loop_hook = CameraSetPerspective;
        app_wk.flag |= APPF_HOME_OK;
        tkLoopTop();
    }
    void loop1() {
        // While either flag is set the whole step is skipped, the exit check included.
        if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
        tkLoop1();
        tkGalleryCtrl(crowd, spectators, 0);
        target(trg);
        tkCamExec(trg, 0);
        // The latch lets the return be requested once only. An open how-to screen holds it back,
        // and because the test is "at least", the exit follows on the first step after it closes.
        if (!left && training_shell.frames >= 0 && s32(frame) >= training_shell.frames && !howto_open) {
            left = 1;
            tkMchgReturn(training_shell.kind);
        }
    }
    void loop3() {
        // Only the pause bit stops this step; unlike loop1 it keeps running while APPF_MCHG is
        // set.
        if (klvwk.pause_a & 0x4) return;
        tkLoop3();
        for (int k = 0; k < tkGetPlyNum(); k++) pd_update_pos(ply[k]);
        for (int i = 0; i < spectators; i++) pd_update_pos(crowd[i]);
    }

    // The library's lighting as the program found it.
    void restore_light() {
        if (!lit) return;
        trDaylightRestore(saved_mode, saved_clear);
    }

    s32 spectators;
    u16 saved_mode;
    u32 saved_clear;
    s8 lit;
    _PWORK* ply[4];
    _PWORK* crowd[16];
    f32 trg[3];
    s8 left;

private:
    static void place(_PWORK* pw, f32 x, f32 y) {
        if (pw == nullptr) return;
        pw->flag |= PW_NOCOLLI;
        pw_set_pos(pw, x, y, 0.0f);
        pw->dir = -1.5707964f;  // facing the camera, which looks along +y
        tkSetGndFit(pw);
        pw_ini_anm(pw, 0, 0);
    }
    // The middle of the participants, at the framing's height.
    void target(f32* t) {
        t[0] = t[1] = t[2] = 0.0f;
        const int n = tkGetPlyNum();
        int m = 0;
        for (int k = 0; k < n; k++) {
            if (ply[k] == nullptr) continue;
            for (int i = 0; i < 3; i++) t[i] += ply[k]->pos[i];
            m++;
        }
        // Empty slots are left out of the mean, and with no participant at all the target stays at
        // the origin instead of dividing by zero.
        if (m > 0)
            for (int i = 0; i < 3; i++) t[i] /= f32(m);
        // The camera parameter is in hundredths: 120 raises the target by 1.2.
        t[2] += f32(trGetCamParam(0)[1]) / 100.0f;
    }
};

}  // namespace

// Set at the end of the loader thread's work and null again after cleanup, so training_shell_game
// returns null outside that span.
trShellGame* mprg_shell;

void mpprg_training_shell(int step) { program<trShellGame, mprg_shell, 10>(step); }
tkSubCls* training_shell_game() { return mprg_shell; }
void mpprg_deb_03(int) {}
