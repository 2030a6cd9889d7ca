// Model viewer (debug program 1-12, `--model-view`): the sample disc's humanoid runs along the
// pitch between the goals in the stadium, under the library's default light, kicking up dust and
// sparks from the ball, with a goal burst now and then; the stadium plays its own visibility, colour
// and texture-pattern animation.
#include <cstring>

#include "app/data.h"
#include "app/file.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_anm.h"
#include "library/klv_eff.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/klv_calc.h"
#include "library/klvScnMdl.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/nw4r/g3d/g3d.h"
#include "scene/mapsys.h"

using namespace nw4r::g3d;

namespace {

// Labels of the sample disc's 3D files (GRP.BIN, see data/disc/README.md).
enum : int { FLAB_HUMANOID = 1, FLAB_BALL = 2, FLAB_PITCH = 3, FLAB_GOAL = 4, FLAB_STADIUM = 5 };
// The effect projects and their texture projects of effect records 1 to 3.
enum : int { FLAB_EFFECT_FIRST = 101, EFFECT_FILES = 6 };
const char* const kAnmNames[] = {"idle", "run", "kick", "turn"};
constexpr int kAnmNum = 4;

struct MDLVIEW {
    ResFile res[5];
    AnmObjChrRes* child[kAnmNum];
    AnmObj* stadium_anm[3];
    _PDISP* runner;
    _PDISP* ball;
    u32 saved_mode;
    u32 saved_clear;
    f32 saved_light[3];
    cFile* eff[EFFECT_FILES];
    s32 eff_frame;
} mv;

ResFile load(int flab, const char* name) {
    FLAB_POS p = file_resolve(flab);
    void* buf = MEMAlloc(p.readLen, 32, MEMAREA_MEM2_1, 31);
    int n = load_file(flab, buf, (int)p.readLen);
    ResFile f = ResFile::Open(buf, (u32)n, name);
    MEMFree(buf);
    return f;
}

void data_set() {
    const char* names[5] = {"humanoid.glb", "ball.glb", "pitch.glb", "goal.glb", "stadium.glb"};
    const int labels[5] = {FLAB_HUMANOID, FLAB_BALL, FLAB_PITCH, FLAB_GOAL, FLAB_STADIUM};
    for (int i = 0; i < 5; i++) mv.res[i] = load(labels[i], names[i]);
    // Effects: the system once (the boot loader's sizes are not known here), then the projects.
    if (!klvEffIsInit()) klvEffInit(nullptr, 64, 128, 128, 2048);
    for (int i = 0; i < EFFECT_FILES; i++) {
        mv.eff[i] = new cFile(1);
        mv.eff[i]->LoadUnpack(FLAB_EFFECT_FIRST + i, nullptr, true);
    }
    for (int i = 0; i < EFFECT_FILES; i += 2)
        klvEffAddPrj(mv.eff[i]->unpacked, mv.eff[i]->unpackedSize, mv.eff[i + 1]->unpacked, mv.eff[i + 1]->unpackedSize);
    klvEffRelocate();
    mv.eff_frame = 0;
}

// Dust at the runner's feet, sparks from the ball, and a burst before the far goal.
void effects() {
    const int f = mv.eff_frame++;
    const f32* r = mv.runner->pos;
    if (f % 20 == 0) {
        const f32 at[3] = {r[0], r[1], 0.02f};
        klvEffCreate("DUST", 0.0f, at);
    }
    if (f % 30 == 10) {
        const f32 at[3] = {mv.ball->pos[0], mv.ball->pos[1], 0.11f};
        klvEffCreate("KICK_SPARK", 0.0f, at);
    }
    if (f % 90 == 30) {
        const f32 at[3] = {r[0] + 6.0f, r[1] + 2.0f, 1.5f};
        klvEffCreate("GOAL_BURST", 0.0f, at);
    }
}

_PDISP* new_disp(ResMdl mdl, f32 x, f32 y, f32 heading, _PANM* anm) {
    for (int i = 0; i < pdsp_num; i++) {
        _PDISP* d = &pdsp[i];
        if (d->use) continue;
        std::memset((void*)d, 0, sizeof *d);
        d->use = 1;
        d->pos[0] = x, d->pos[1] = y;
        d->ang = heading;
        d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
        d->anm = anm;
        klvCreateMdl(d, mdl.p, nullptr, false);
        return d;
    }
    return nullptr;
}

void init() {
    ResFile& h = mv.res[0];
    ResMdl body = h.MustGetResMdl("humanoid");
    _PANM* a = &panm[0];
    std::memset((void*)a, 0, sizeof *a);
    klvAnmInit(a);
    a->use = 1;
    a->anm_num = kAnmNum;
    a->blend = AnmObjChrBlend::Construct(klvGetAllocator(0), nullptr, body, kAnmNum);
    for (int i = 0; i < kAnmNum; i++) {
        mv.child[i] = AnmObjChrRes::Construct(klvGetAllocator(0), nullptr, h.MustGetResAnmChr(kAnmNames[i]), body, false);
        a->blend->Attach(i, mv.child[i]);
    }
    a->blend->SetWeight(0, 1.0f);
    a->no = 1;  // run, faded in from idle
    new_disp(mv.res[2].MustGetResMdl("pitch"), 0, 0, 0, nullptr);
    _PDISP* st = new_disp(mv.res[4].MustGetResMdl("stadium"), 0, 0, 0, nullptr);
    // The stadium's first animation of each kind, on its model (as a map's are bound).
    ResFile& sf = mv.res[4];
    ResMdl sm = sf.MustGetResMdl("stadium");
    mv.stadium_anm[0] = AnmObjVisRes::Construct(klvGetAllocator(0), nullptr, sf.GetResAnmVis(0), sm);
    mv.stadium_anm[1] = AnmObjMatClrRes::Construct(klvGetAllocator(0), nullptr, sf.GetResAnmClr(0), sm);
    mv.stadium_anm[2] = AnmObjTexPatRes::Construct(klvGetAllocator(0), nullptr, sf.GetResAnmTexPat(0), sm);
    for (AnmObj* o : mv.stadium_anm)
        if (o && st) st->mdl_near->SetAnmObj(o, ANMOBJTYPE_NOT_SPECIFIED);
    // The goals stand on the goal lines at y = +-47.25, their nets outwards.
    new_disp(mv.res[3].MustGetResMdl("goal"), 0, 47.25f, 1.5707964f, nullptr);
    new_disp(mv.res[3].MustGetResMdl("goal"), 0, -47.25f, -1.5707964f, nullptr);
    mv.runner = new_disp(body, 3, -8, 1.5707964f, a);
    mv.ball = new_disp(mv.res[1].MustGetResMdl("ball"), 3, -7.3f, 0, nullptr);
    // The library lights the scene with its default light.
    mv.saved_mode = klvwk.mode;
    mv.saved_clear = klvwk.clear_col;
    std::memcpy(mv.saved_light, klvwk.light_dir, sizeof mv.saved_light);
    klvwk.mode &= ~0x10;
    klvwk.light_dir[0] = 1.0f, klvwk.light_dir[1] = 0.5f, klvwk.light_dir[2] = -2.0f;
    klvwk.light_col = 0xFFFFFF;
    klvwk.ambient_col = 0x404040;
    klvwk.clear_col = 0x7090C0;
    klvwk.cam_fov = 40;
    klvwk.cam_near = 0.5f;
    klvwk.cam_far = 400.0f;
}

// The runner moves along the pitch (y) at 6 units a second; the ball rolls ahead; the camera follows.
void exec() {
    const f32 step = 0.1f * klvwk.frames_f;
    mv.runner->pos[1] += step;
    if (mv.runner->pos[1] > 40.0f) mv.runner->pos[1] = -40.0f;
    mv.ball->pos[1] = mv.runner->pos[1] + 0.7f;
    mv.ball->ang -= step / 0.11f;
    const f32 eye[3] = {mv.runner->pos[0] + 4.5f, mv.runner->pos[1] - 4.0f, 2.2f};
    const f32 trg[3] = {mv.runner->pos[0], mv.runner->pos[1] + 0.5f, 0.9f};
    std::memcpy(klvwk.cam_eye, eye, sizeof eye);
    std::memcpy(klvwk.cam_trg, trg, sizeof trg);
    effects();
}

void cleanup() {
    for (int i = 0; i < pdsp_num; i++) {
        _PDISP* d = &pdsp[i];
        if (!d->use) continue;
        if (d->mdl_near) d->mdl_near->Destroy();
        std::memset((void*)d, 0, sizeof *d);
    }
    for (AnmObj*& o : mv.stadium_anm)
        if (o) o->Destroy(), o = nullptr;
    _PANM* a = &panm[0];
    if (a->blend) {
        for (int i = 0; i < kAnmNum; i++) a->blend->Detach(i)->Destroy();
        a->blend->Destroy();
    }
    std::memset((void*)a, 0, sizeof *a);
    for (ResFile& f : mv.res) f.Release();
    klvEffDestroyAll();
    for (int i = 0; i < EFFECT_FILES; i += 2) klvEffRemovePrj(mv.eff[i]->unpacked, mv.eff[i + 1]->unpacked);
    for (cFile*& c : mv.eff) {
        delete c;
        c = nullptr;
    }
    klvwk.mode = (u16)mv.saved_mode;
    klvwk.clear_col = mv.saved_clear;
    std::memcpy(klvwk.light_dir, mv.saved_light, sizeof mv.saved_light);
}

}  // namespace

void mpprg_deb_mdlview(int step) {
    switch (step) {
    case MAPPRG_DATASET: data_set(); break;
    case MAPPRG_INIT: init(); break;
    case MAPPRG_EXEC: exec(); break;
    case MAPPRG_CLEANUP: cleanup(); break;
    default: break;
    }
}
