// The main menu's icon scene: the icon under the pointer lifts, spins and stays lit; the camera
// drifts when the pointer pushes at the screen's edges and comes back to the centre.
#include <cmath>
#include <initializer_list>

#include "app/appli.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "scene/MainMenu.h"
#include "ui/MenuCsrPointer.h"
#include "ui/UtilityKit.h"

namespace MENUMAINMENU {
namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kPush = 0.025f;
constexpr int kGpSpin = 3125;

s32 param_word(int index) {
    if (app_wk.game_param == nullptr || index < 0 || index >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * index));
}

f32 len2(f32 x, f32 z) { return std::sqrt(x * x + z * z); }

f32 wrap_turn(f32 a) {
    const f32 turn = 2.0f * kPi;
    a = std::fmod(a, turn);
    return a < 0.0f ? a + turn : a;
}

// The actor's animation has ended; an icon without an actor has none to wait for.
bool anm_ended(const ICON& ic) { return ic.actor == nullptr || ic.anmEnded; }

void enter_state(ICON& ic, int s) {
    ic.prevState = ic.state;
    ic.state = s8(s);
    ic.anmEnded = 0;
    if (s == 1) {
        ic.liftDir = 1;
        ic.liftCount = 0.0f;
    } else if (s == 3) {
        ic.liftDir = -1;
        ic.liftCount = 20.0f;
    }
}

}  // namespace

void exec_icon() {
    WORK* w = gpMainMenu_Work;
    if (w == nullptr) return;
    const s32 period = param_word(kGpSpin) * 32;
    for (int i = 0; i < ICONS; i++) {
        ICON& ic = w->icon[i];
        const bool pointed = w->pointed == i;
        if ((ic.state == 0 || ic.state == -1) && pointed) enter_state(ic, 1);
        if (ic.state >= 1 && ic.state <= 3 && period > 0) {
            ic.spin += klvwk.frame_step;
            if (ic.spin >= period) ic.spin -= period;
            ic.node.angle = 2.0f * kPi * f32(ic.spin) / f32(period);
        }
        if (ic.state == 1) {
            if (anm_ended(ic)) enter_state(ic, 2);
        } else if (ic.state == 2) {
            // the lit loop runs for at least a frame before it can fall
            if (ic.prevState != 2) ic.prevState = 2;
            else if (!pointed && w->decided != i) enter_state(ic, 3);
        } else if (ic.state == 3) {
            if (anm_ended(ic)) enter_state(ic, -1);
        }
        if (ic.liftDir > 0) {
            ic.node.trans[1] = ic.lift * ic.liftCount / 10.0f;
            ic.liftCount += klvwk.frames_f;
            if (ic.liftCount >= 10.0f) {
                ic.liftCount = 10.0f;
                ic.node.trans[1] = ic.lift;
                ic.liftDir = 0;
            }
        } else if (ic.liftDir < 0) {
            ic.node.trans[1] = ic.lift * ic.liftCount / 20.0f;
            ic.liftCount -= klvwk.frames_f;
            if (ic.liftCount <= 0.0f) {
                ic.liftCount = 0.0f;
                ic.node.trans[1] = 0.0f;
                ic.liftDir = 0;
            }
        }
    }
}

void cam_exec(bool input) {
    WORK* w = gpMainMenu_Work;
    if (w == nullptr) return;
    f32 push[2] = {0.0f, 0.0f};
    f32 limit = w->camLimit[0];
    bool dirs[4] = {false, false, false, false};
    bool any = false;
    if (input) {
        const int user = MatchSetting_GetMainUser();
        const KLV_PAD& p = klvwk.pad[user >= 0 && user < 4 ? user : 0];
        const u32 b = (p.held | p.stick_held) & 0xF00;
        int x = 0, y = 0;
        MenuCsrPointer_GetCsr(0, &x, &y);
        const int width = UtilityKit::getScreenSizeX(), height = UtilityKit::getScreenSizeY();
        dirs[0] = y < 16 && (b & 0x800);
        dirs[1] = y >= height - 62 && (b & 0x400);
        dirs[2] = x < 16 && (b & 0x100);
        dirs[3] = x >= width - 70 && (b & 0x200);
        any = dirs[0] || dirs[1] || dirs[2] || dirs[3];
        if (any) {
            const f32 a = wrap_turn(kPi - (w->camYaw + p.l_ang));
            push[0] = kPush * std::sin(a);
            push[1] = kPush * std::cos(a);
            w->returning = 0;
        }
    }
    const f32 ox = w->camOfs[0], oz = w->camOfs[2];
    if (!input || (!any && w->camLimit[1] > 0.0f)) {
        const f32 off = len2(ox, oz);
        if (off != 0.0f && off > len2(w->camVel[0], w->camVel[1]) && !w->returning) {
            push[0] = -kPush * ox / off;
            push[1] = -kPush * oz / off;
            const f32 dot = push[0] * w->camVel[0] + push[1] * w->camVel[1];
            const f32 vl = len2(w->camVel[0], w->camVel[1]);
            if (vl > 0.0f && dot < vl * kPush * std::cos(kPi / 4.0f)) w->camVel[0] = push[0], w->camVel[1] = push[1];
            limit = w->camLimit[1] > 0.0f ? w->camLimit[1] : w->camLimit[0];
        } else if (off != 0.0f) {
            for (int k : {0, 2}) {
                w->camOfs[k] *= 0.25f;
                if (std::fabs(w->camOfs[k]) <= 0.1f) w->camOfs[k] = 0.0f;
            }
            push[0] = push[1] = 0.0f;
            w->returning = 1;
        }
        if (w->camOfs[0] == 0.0f && w->camOfs[2] == 0.0f) w->returning = 0;
    }
    if (any) {
        // the offset seen along the diagonals: a pushed direction stops at its extent
        const f32 c = std::cos(kPi / 4.0f), s = std::sin(kPi / 4.0f);
        const f32 rx = ox * c - oz * s, rz = ox * s + oz * c;
        if ((dirs[0] && rz >= w->camLimit[2]) || (dirs[1] && -rz >= w->camLimit[3]) ||
            (dirs[2] && -rx >= w->camLimit[4]) || (dirs[3] && rx >= w->camLimit[5]))
            push[0] = push[1] = 0.0f;
    }
    if (push[0] != 0.0f || push[1] != 0.0f) {
        const f32 vx = w->camVel[0] + push[0], vz = w->camVel[1] + push[1];
        if (len2(vx, vz) < limit) w->camVel[0] = vx, w->camVel[1] = vz;
    } else if (w->returning) {
        w->camVel[0] = w->camVel[1] = 0.0f;
    } else {
        w->camVel[0] *= 0.8f;
        w->camVel[1] *= 0.8f;
    }
    if (len2(w->camVel[0], w->camVel[1]) > 0.01f) {
        const f32 nx = w->camOfs[0] + w->camVel[0], nz = w->camOfs[2] + w->camVel[1];
        const f32 nl = len2(nx, nz);
        if (nl >= 6.0f) {
            w->camVel[0] = w->camVel[1] = 0.0f;
        } else {
            if (nl >= 4.0f) w->camVel[0] *= 0.25f, w->camVel[1] *= 0.25f;
            w->camOfs[0] = nx;
            w->camOfs[2] = nz;
        }
    }
}

void cb_cam_custom() {
    WORK* w = gpMainMenu_Work;
    CameraSetPerspective();
    if (w == nullptr) return;
    w->camYaw = std::atan2(klvwk.cam_trg[0] - klvwk.cam_eye[0], klvwk.cam_trg[2] - klvwk.cam_eye[2]);
}

}  // namespace MENUMAINMENU
