// The main menu's icon scene: the icon under the pointer lifts, spins and stays lit; the camera
// drifts when the pointer pushes at the screen's edges and comes back to the centre.
#include <cmath>
#include <initializer_list>
#include <new>
#include <string>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/wii_memory.h"
#include "platform/os/os.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "scene/MainMenu.h"
#include "ui/MenuCsrPointer.h"
#include "ui/UtilityKit.h"

namespace MENUMAINMENU {

using namespace nw4r::g3d;

namespace {

// Loads, builds, animates and frees the menu's 3D scene and moves its camera. scene_load reads the
// file and registers the icon models, and scene_build makes displays, scene animation and actors
// from them. While the menu runs, cam_exec changes camOfs, exec_icon turns pointed and decided
// into lift, spin and animations, and scene_place stands the actors on nodes of the position
// model. They share the WORK behind gpMainMenu_Work. Lift and spin reach a model through a
// callback object inside its ICON, so scene_release has to detach it while the work still exists.
constexpr f32 kPi = 3.14159265f;
// Length of the push that cam_exec adds to the camera's velocity on one call.
constexpr f32 kPush = 0.025f;
constexpr int kGpSpin = 3125;

s32 param_word(int index) {
    if (app_wk.game_param == nullptr || index < 0 || index >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * index));
}

f32 len2(f32 x, f32 z) { return std::sqrt(x * x + z * z); }

// fmod keeps the sign of its input, so a negative rest gets one turn added: -pi/2 becomes 3pi/2.
// The result lies from 0 up to a full turn.
f32 wrap_turn(f32 a) {
    const f32 turn = 2.0f * kPi;
    a = std::fmod(a, turn);
    return a < 0.0f ? a + turn : a;
}

constexpr int kFile = 3792;
constexpr const char* kBgName[2] = {"MainMenu01", "MainMenu02"};
constexpr const char* kPosName = "MainMenu_pos";
constexpr const char* kScnName = "MainMenu01";
constexpr const char* kIconNode = "model";

// The one test for a usable animation set: null when the actor, its display, the set, its
// animations or the blend is missing. anm_ended and play_anm both rely on it.
_PANM* actor_anm(const ICON& ic) {
    if (ic.actor == nullptr || ic.actor->disp == nullptr) return nullptr;
    _PANM* a = ic.actor->disp->anm;
    return a != nullptr && a->anm_num > 0 && a->blend != nullptr ? a : nullptr;
}

// The actor's animation has ended; an icon whose actor has no animations has none to wait for.
bool anm_ended(const ICON& ic) {
    // Without a set the answer is true, so such an icon goes from state 1 to state 2 within one
    // exec_icon call and does not hang there.
    const _PANM* a = actor_anm(ic);
    return a == nullptr || ic.anmEnded != 0 || (a->flag & 0x2) != 0;
}

// The actor's animation k from its start (when its set has one).
void play_anm(const ICON& ic, int k) {
    _PANM* a = actor_anm(ic);
    if (a == nullptr || k >= a->anm_num) return;
    // anm_ended reads this bit as the end of the animation. Left over from the last one, it would
    // end the new one at once.
    a->flag &= u16(~0x2u);
    pa_set_anm(a, k);
}

// Colour animation k of an icon from its start, once or looping; the others leave the model.
void play_clr(ICON& ic, int k, bool loop) {
    if (ic.actor == nullptr || ic.actor->disp == nullptr || ic.actor->disp->mdl == nullptr) return;
    KlvScnMdl* m = ic.actor->disp->mdl;
    // The old animation comes off before slot k is looked at, so an empty slot leaves the model
    // without a colour animation instead of with the wrong one.
    m->RemoveAnmObj(ANMOBJTYPE_MATCLR);
    AnmObj* o = ic.clr[k];
    if (o == nullptr) return;
    o->SetPlayPolicy(loop ? PlayPolicy_Loop : PlayPolicy_Onetime);
    o->SetFrame(0.0f);
    m->SetAnmObj(o, ANMOBJTYPE_MATCLR);
}

// States 1, 2 and 3 are also the numbers of the actor and colour animations to play; 0 and -1 are
// idle and start none. Entering 2 or -1 leaves liftDir alone, so a lift or fall still under way
// finishes even when the animation ended sooner. The counts set here are for a full rise or fall;
// exec_icon overwrites them when an icon turns back halfway.
void enter_state(ICON& ic, int s) {
    ic.prevState = ic.state;
    ic.state = s8(s);
    ic.anmEnded = 0;
    if (s >= 1 && s <= 3) {
        play_clr(ic, s, s == 2);
        play_anm(ic, s);
    }
    if (s == 1) {
        ic.liftDir = 1;
        ic.liftCount = 0.0f;
    } else if (s == 3) {
        ic.liftDir = -1;
        ic.liftCount = 20.0f;
    }
}

ResFile res_file() { return ResFile(static_cast<ResFileData*>(gpMainMenu_Work->pResFile)); }

_PDISP* make_disp(ResMdl mdl) {
    _PDISP* d = pd_aloc();
    if (d == nullptr) return nullptr;
    // Marks the display as taken; scene_release sets it back to 0.
    d->use = 1;
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    klvCreateMdl(d, mdl.p, nullptr, false);
    return d;
}

// A background model with the animations of its own name.
_PDISP* make_bg(ResFile file, const char* name) {
    ResMdl mdl = file.GetResMdl(name);
    if (!mdl.IsValid()) return nullptr;
    _PDISP* d = make_disp(mdl);
    if (d == nullptr) return nullptr;
    MDLBind_rcha(file, mdl, d->mdl, name);
    MDLBind_rtsa(file, mdl, d->mdl, name);
    MDLBind_rcla(file, mdl, d->mdl, name);
    MDLBind_rtpa(file, mdl, d->mdl, name);
    MDLBind_rvia(file, mdl, d->mdl, name);
    return d;
}

// The scene animation with a camera, looping, as the program's.
void make_scene_anm(ResFile file) {
    WORK* w = gpMainMenu_Work;
    ResAnmScn a = file.GetResAnmScn(kScnName);
    // A scene animation without a camera is left out, and the program's camera settings stay as
    // they are.
    if (!a.IsValid() || a.GetResCameraNumEntries() == 0) return;
    u32 size = 0;
    AnmScnRes* o = AnmScnRes::Construct(klvGetAllocator(0), &size, a);
    if (o == nullptr) return;
    o->SetPlayPolicy(PlayPolicy_Loop);
    o->SetFrame(0.0f);
    o->SetUpdateRate(1.0f);
    w->pScnAnm = o;
    // The program only borrows the animation. WORK owns it, and scene_release takes it out of
    // app_wk and undoes these flags before destroying it.
    app_wk.scn_anm = o;
    app_wk.flag |= 0x20000000u | 0x20u;
    app_wk.flag &= ~0x40u;
}

void make_icon(int i) {
    WORK* w = gpMainMenu_Work;
    ICON& ic = w->icon[i];
    ic.carrier = -1;
    _PWORK* pw = pw_aloc(nullptr, short(g_iconTable[i].model), 0x11);
    if (pw == nullptr) return;
    ic.actor = pw;
    pw->flag |= PW_NOCOLLI | PW_HIDE;  // shown once it stands on its carrier node
    pw_ini_anm(pw, 0, 0);
    // The node is looked up in the position model, which scene_build must therefore make first.
    // With -1, scene_place passes the icon over and it stays hidden.
    ic.carrier = w->pPos != nullptr ? klvGetNodeID(w->pPos, g_iconTable[i].node) : -1;
    if (ic.carrier < 0) OSReport("err\n");
    _PDISP* d = pw->disp;
    if (d == nullptr || d->mdl == nullptr) return;
    ic.node.trans[0] = ic.node.trans[1] = ic.node.trans[2] = 0.0f;
    ic.node.angle = 0.0f;
    // When the model has no such node the id is -1 and the callback changes nothing.
    ic.node.nodeId = klvGetNodeID(d, kIconNode);
    // The model keeps a pointer into WORK from here on.
    d->mdl->SetCalcWorldCallback(&ic.node);
    if (d->resfile == nullptr) return;
    ResFile file(static_cast<ResFileData*>(d->resfile));
    ResMdl mdl = d->mdl->GetResMdl();
    const u32 n = file.GetResAnmClrNumEntries();
    // Slots beyond the file's number of colour animations stay null, as do those whose animation
    // fails to bind; play_clr accepts null.
    for (int k = 0; k < ICON_CLR_ANMS && u32(k) < n; k++) {
        u32 size = 0;
        AnmObjMatClrRes* o = AnmObjMatClrRes::Construct(klvGetAllocator(0), &size, file.GetResAnmClr(k), mdl);
        if (o == nullptr) continue;
        if (!o->Bind(mdl)) {
            o->Destroy();
            continue;
        }
        ic.clr[k] = o;
    }
}

}  // namespace

// Writes a rotation about Y as a quaternion from the half angle: an angle of pi gives h = pi/2 and
// q = (0, 1, 0, 0), half a turn. Nodes other than nodeId are left as they are.
void ICON_NODE::ScnMdlCallback::ExecCallbackA(ChrAnmResult* result, ResMdl, FuncObjCalcWorld* fobj) {
    if (result == nullptr || fobj == nullptr || nodeId < 0 || fobj->nodeId != u32(nodeId)) return;
    const f32 h = angle * 0.5f;
    result->q.x = 0.0f;
    result->q.y = std::sin(h);
    result->q.z = 0.0f;
    result->q.w = std::cos(h);
    result->t.x = trans[0];
    result->t.y = trans[1];
    result->t.z = trans[2];
}

void scene_load() {
    WORK* w = gpMainMenu_Work;
    cFile* f = new (std::nothrow) cFile(1);
    if (f == nullptr) return;
    f->LoadUnpack(kFile, nullptr, true);
    w->pFile = f;
    // make_icon asks for actors by these same numbers, so the models are registered while loading;
    // scene_release gives them back.
    for (int i = 0; i < ICONS; i++) MDLRegist(g_iconTable[i].model);
}

// Icons are made even when the scene file is missing. They then have no position model, so their
// carrier stays -1 and they are not shown.
void scene_build() {
    WORK* w = gpMainMenu_Work;
    for (ICON& ic : w->icon) ic.carrier = -1;
    cFile* f = w->pFile;
    if (f != nullptr && f->unpacked != nullptr) {
        std::string err;
        // The resource works on the unpacked buffer, so pFile must be kept as long as pResFile is
        // in use.
        w->pResFile = ResFile::Parse(f->unpacked, f->unpackedSize, "3792", &err);
    }
    if (w->pResFile == nullptr) {
        OSReport("* !Failed Bind Tex = MDL *\n");
    } else {
        ResFile file = res_file();
        for (int k = 0; k < 2; k++) w->pBg[k] = make_bg(file, kBgName[k]);
        make_scene_anm(file);
        ResMdl pos = file.GetResMdl(kPosName);
        if (pos.IsValid()) w->pPos = make_disp(pos);
    }
    for (int i = 0; i < ICONS; i++) make_icon(i);
}

void scene_place() {
    WORK* w = gpMainMenu_Work;
    if (w == nullptr) return;
    if (w->pPos != nullptr) {
        // The position model moves against the camera offset, and its nodes carry the icons along.
        // The axes change as they do for the actors below: the offset's z goes to the first axis
        // and its x to the second.
        w->pPos->pos[0] = -w->camOfs[2];
        w->pPos->pos[1] = -w->camOfs[0];
    }
    for (ICON& ic : w->icon) {
        _PWORK* a = ic.actor;
        if (a == nullptr || ic.carrier < 0 || w->pPos == nullptr || w->pPos->mdl == nullptr) continue;
        Mtx m;
        if (!w->pPos->mdl->GetScnMtxPos(m, u32(ic.carrier))) continue;
        // A node at (1, 2, 3) puts the actor at (3, 1, 2).
        pw_set_pos(a, m[2][3], m[0][3], m[1][3]);  // the game's frame: z up
        // The first successful placing makes the icon visible, so it is not seen at its starting
        // place.
        a->flag &= ~PW_HIDE;
        pd_update_pos(a);
    }
}

// Takes things down users first: callbacks and colour animations leave the models before the
// actors are freed, the actors go before the models they use, and the file's buffer goes last.
// Fields are cleared on the way.
void scene_release() {
    WORK* w = gpMainMenu_Work;
    if (w == nullptr) return;
    for (ICON& ic : w->icon) {
        if (ic.actor != nullptr) {
            if (ic.actor->disp != nullptr && ic.actor->disp->mdl != nullptr) {
                ic.actor->disp->mdl->SetCalcWorldCallback(nullptr);
                ic.actor->disp->mdl->RemoveAnmObj(ANMOBJTYPE_MATCLR);
            }
            pw_free(ic.actor);
            ic.actor = nullptr;
        }
        for (AnmObj*& o : ic.clr) {
            if (o != nullptr) o->Destroy();
            o = nullptr;
        }
        ic.carrier = -1;
    }
    for (int i = 0; i < ICONS; i++) MDLRelease(g_iconTable[i].model);
    if (w->pScnAnm != nullptr) {
        // Only clears the program's scene animation when it is still this menu's own.
        if (app_wk.scn_anm == w->pScnAnm) {
            if (klvGetScnRoot() != nullptr) klvGetScnRoot()->RemoveAnmScn();
            app_wk.scn_anm = nullptr;
            app_wk.flag &= ~(0x20000000u | 0x20u | 0x40u);
        }
        w->pScnAnm->Destroy();
        w->pScnAnm = nullptr;
    }
    // the displays hold models of the file: they go before it
    for (_PDISP** d : {&w->pBg[0], &w->pBg[1], &w->pPos}) {
        if (*d != nullptr) {
            pdsp_clr_sub(*d);
            (*d)->use = 0;
        }
        *d = nullptr;
    }
    if (w->pResFile != nullptr) {
        ResFile(static_cast<ResFileData*>(w->pResFile)).Release();
        w->pResFile = nullptr;
    }
    delete w->pFile;
    w->pFile = nullptr;
}

// Works out each icon's state from pointed and decided, then advances its spin and its lift. Lift
// height and angle go into the callback's fields, from where they reach the model.
void exec_icon() {
    WORK* w = gpMainMenu_Work;
    if (w == nullptr) return;
    // The parameter counts in units of 32 steps: 120 gives a period of 3840, and a spin of 960 is
    // a quarter turn. 0 turns the spin off.
    const s32 period = param_word(kGpSpin) * 32;
    for (int i = 0; i < ICONS; i++) {
        ICON& ic = w->icon[i];
        if (ic.actor != nullptr && (ic.actor->flag & 0x80)) continue;
        // The lift follows the menu's choice: only the pointed (or decided) icon rises, the moment it
        // is chosen; one the pointer leaves falls at once from where it stands.
        const bool pointed = w->pointed == i;
        // A decided icon only keeps its height; it takes pointing to start a rise.
        const bool chosen = pointed || w->decided == i;
        if ((ic.state == 0 || ic.state == -1 || ic.state == 3) && pointed) {
            const f32 at = ic.node.trans[1];
            enter_state(ic, 1);
            // Turns the present height into a count so the icon does not jump. With a lift of 2
            // and a height of 1 the rise goes on from 5 of 10, and the fall below from 10 of 20.
            ic.liftCount = ic.lift > 0.0f ? 10.0f * at / ic.lift : 0.0f;
        } else if ((ic.state == 1 || ic.state == 2) && !chosen) {
            const f32 at = ic.node.trans[1];
            enter_state(ic, 3);
            ic.liftCount = ic.lift > 0.0f ? 20.0f * at / ic.lift : 0.0f;
        }
        // An idle icon keeps its angle, so the next spin goes on from there.
        if (ic.state >= 1 && ic.state <= 3 && period > 0) {
            ic.spin += klvwk.frame_step;
            if (ic.spin >= period) ic.spin -= period;
            ic.node.angle = 2.0f * kPi * f32(ic.spin) / f32(period);
        }
        if (ic.state == 1) {
            if (anm_ended(ic)) enter_state(ic, 2);
        } else if (ic.state == 3) {
            // The fall ends in -1, not 0; the test above treats both as idle.
            if (anm_ended(ic)) enter_state(ic, -1);
        }
        if (ic.liftDir > 0) {
            // The height is set from the count before the count moves on, and the last step puts
            // it exactly at the full lift. A rise takes 10 counts, the fall below 20.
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

// Picks a push for the camera, then adds it to the velocity and moves the offset. Pushing at a
// screen edge drives the camera outwards; otherwise it is steered back to the centre. camVel[1]
// goes with camOfs[2], since the offset's y is not used here.
void cam_exec(bool input) {
    WORK* w = gpMainMenu_Work;
    if (w == nullptr) return;
    f32 push[2] = {0.0f, 0.0f};
    f32 limit = w->camLimit[0];
    bool dirs[4] = {false, false, false, false};
    bool any = false;
    if (input) {
        const int user = MatchSetting_GetMainUser();
        // A main user outside 0 to 3 falls back to pad 0.
        const KLV_PAD& p = klvwk.pad[user >= 0 && user < 4 ? user : 0];
        const u32 b = (p.held | p.stick_held) & 0xF00;
        int x = 0, y = 0;
        MenuCsrPointer_GetCsr(0, &x, &y);
        const int width = UtilityKit::getScreenSizeX(), height = UtilityKit::getScreenSizeY();
        // A direction counts only when the pointer is in that edge's margin and the direction is
        // held as well. With a height of 480 the lower margin starts at y = 418.
        dirs[0] = y < 16 && (b & 0x800);
        dirs[1] = y >= height - 62 && (b & 0x400);
        dirs[2] = x < 16 && (b & 0x100);
        dirs[3] = x >= width - 70 && (b & 0x200);
        any = dirs[0] || dirs[1] || dirs[2] || dirs[3];
        if (any) {
            // Turns the stick's angle into a direction on the ground as the camera sees it. With
            // yaw and stick angle both 0, a is pi and the push is (0, -0.025).
            const f32 a = wrap_turn(kPi - (w->camYaw + p.l_ang));
            push[0] = kPush * std::sin(a);
            push[1] = kPush * std::cos(a);
            w->returning = 0;
        }
    }
    const f32 ox = w->camOfs[0], oz = w->camOfs[2];
    // With input on and a return speed of 0 the camera stays where the user left it.
    if (!input || (!any && w->camLimit[1] > 0.0f)) {
        const f32 off = len2(ox, oz);
        // Still farther from the centre than one step of the present velocity, so it is steered
        // back by a push. Nearer than that, a push would overshoot, and the branch below shrinks
        // the offset instead.
        if (off != 0.0f && off > len2(w->camVel[0], w->camVel[1]) && !w->returning) {
            push[0] = -kPush * ox / off;
            push[1] = -kPush * oz / off;
            const f32 dot = push[0] * w->camVel[0] + push[1] * w->camVel[1];
            const f32 vl = len2(w->camVel[0], w->camVel[1]);
            // When the velocity points more than 45 degrees away from the way home, it is replaced
            // by the push, so the camera turns round at once and does not swing wide.
            if (vl > 0.0f && dot < vl * kPush * std::cos(kPi / 4.0f)) w->camVel[0] = push[0], w->camVel[1] = push[1];
            limit = w->camLimit[1] > 0.0f ? w->camLimit[1] : w->camLimit[0];
        } else if (off != 0.0f) {
            for (int k : {0, 2}) {
                // Quarters the offset on each call and snaps small rests to 0: 0.8 becomes 0.2,
                // then 0.05, which counts as 0. returning holds the camera in this branch until
                // both parts are 0 or the user pushes again.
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
        // Turns the offset by 45 degrees. An offset of (1, 1) gives rx = 0 and rz = 1.41, which is
        // measured against the top extent alone. One direction at its extent cancels the whole
        // push.
        const f32 rx = ox * c - oz * s, rz = ox * s + oz * c;
        if ((dirs[0] && rz >= w->camLimit[2]) || (dirs[1] && -rz >= w->camLimit[3]) ||
            (dirs[2] && -rx >= w->camLimit[4]) || (dirs[3] && rx >= w->camLimit[5]))
            push[0] = push[1] = 0.0f;
    }
    if (push[0] != 0.0f || push[1] != 0.0f) {
        const f32 vx = w->camVel[0] + push[0], vz = w->camVel[1] + push[1];
        // A push that would bring the velocity to the limit is dropped, and the old velocity goes
        // on unchanged.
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
        // At a distance of 6 the move is refused and the camera stops. From 4 on it still moves,
        // but with a quarter of the velocity left for the next call: 3.9 plus 0.2 gives 4.1, and
        // the velocity falls to 0.05.
        if (nl >= 6.0f) {
            w->camVel[0] = w->camVel[1] = 0.0f;
        } else {
            if (nl >= 4.0f) w->camVel[0] *= 0.25f, w->camVel[1] *= 0.25f;
            w->camOfs[0] = nx;
            w->camOfs[2] = nz;
        }
    }
}

// Installed by PreMain as the loop hook. The yaw it stores is 0 when the camera looks along +z and
// pi/2 along +x; cam_exec needs it to turn stick directions into camera directions.
void cb_cam_custom() {
    WORK* w = gpMainMenu_Work;
    CameraSetPerspective();
    if (w == nullptr) return;
    w->camYaw = std::atan2(klvwk.cam_trg[0] - klvwk.cam_eye[0], klvwk.cam_trg[2] - klvwk.cam_eye[2]);
}

}  // namespace MENUMAINMENU
