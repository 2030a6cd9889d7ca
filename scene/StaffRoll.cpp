// The staff roll: the credit strips scroll up over the ending scene while the sound animation runs,
// then the photo room.
#include "scene/StaffRoll.h"

#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "library/klvAnimSound.h"
#include "library/klvScnMdl.h"
#include "library/klv_melt.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "platform/nw4r/snd/snd_anim.h"
#include "scene/mapsys.h"

stStaffRollWork* gpStaffRollWork;

namespace {

constexpr s32 kScreenBottom = 480 * 16;  // 1/16 pixel
constexpr s32 kStripStep = 7328;
constexpr int kFirstPage = 133;
constexpr int kLoadedAtStart = 3;
constexpr u8 kQueued = 2;  // loaded, its page waiting for the loader
constexpr int kStripLayer = 3840;
constexpr int kSoundAnim = 4971;
constexpr u32 kOutline = 0x64000000u;  // black at alpha 100
constexpr int kRunnerAnm[4] = {10, 12, 13, 14};

u32 align32(u32 n) { return (n + 31) & ~31u; }

bool error_bit() { return (app_wk.flag2 & APPF2_ABORT) != 0; }

// A label's card height in pixels (448 until it is loaded).
int card_height(const STAFFROLL_STRIP& s) {
    int w = 0, h = 0;
    if (s.loaded && klvIsTexEnable(int(s.slot))) klvTexSize(int(s.slot), &w, &h);
    return h > 0 && h <= 480 ? h : 448;
}

}  // namespace

// ---- Credit strips ---------------------------------------------------------------------------------

void stStaffRollWork::regist_img(const s32* labels) {
    strip_num = 0;
    while (labels != nullptr && labels[strip_num] > 0 && strip_num < STAFFROLL_STRIP_MAX) strip_num++;
    card = strip_num;
    speed = strip_num * 480 * 16 / 6600;
    for (int k = 0; k <= card; k++) {
        STAFFROLL_STRIP& s = strip[k];
        s.y = kScreenBottom + kStripStep * k;
        s.tex = k < card ? u32(labels[k]) : u32(STAFFROLL_CARD_TEX);
        s.slot = 0;
        s.loaded = 0;
    }
    // the card is never among the first three: it comes when the strip three before it leaves
    for (int k = 0; k < kLoadedAtStart && k < strip_num; k++) {
        strip[k].slot = u32(kFirstPage + k);
        strip[k].loaded = 1;
        TEXLoad(int(strip[k].tex), kFirstPage + k);
    }
    std::memset(&spr, 0, sizeof spr);
    spr.col = 0x80808080u;
    spr.layer = kStripLayer;
    spr.attr = SPR_SUBPIXEL;
    spr.pos[1][0] = 852 * 16;
    spr.pos[1][1] = 480 * 16;
    spr.uv[1][0] = 640 * 16;
    spr.uv[1][1] = 448 * 16;
}

void stStaffRollWork::regist_img() {
    // no table before the master data: no strips
    const be<s32>* list = app_wk.texlist_tbl != nullptr ? TEXListGet(STAFFROLL_STRIP_LIST) : nullptr;
    s32 labels[STAFFROLL_STRIP_MAX + 1] = {};
    for (int k = 0; list != nullptr && k < STAFFROLL_STRIP_MAX && list[k] > 0; k++) labels[k] = list[k];
    regist_img(labels);
}

bool stStaffRollWork::scroll_img() {
    bool any = false;
    for (int k = 0; k <= card; k++) {
        STAFFROLL_STRIP& s = strip[k];
        if (k == card && s.loaded == 1 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
            const s32 centre = (480 - card_height(s)) / 2 * 16;
            s.y = s.y - speed > centre ? s.y - speed : centre;
        } else {
            s.y -= speed;
        }
        if (s.loaded && s.y + kScreenBottom < 0 && k != card) {
            TEXFree(int(s.slot));
            s.loaded = 0;
            const int next = k + kLoadedAtStart;
            if (next <= card && strip_num >= kLoadedAtStart && !strip[next].loaded) {
                strip[next].slot = s.slot;
                strip[next].loaded = kQueued;
            }
        }
    }
    // the loader forgets what is queued while it runs: a strip waits for it to be idle
    if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
        bool queued = false;
        for (int k = 0; k <= card; k++) {
            if (strip[k].loaded != kQueued) continue;
            strip[k].loaded = 1;
            NSClubroomMenu::ChildMenu_TexSyncLoadEntry(int(strip[k].tex), int(strip[k].slot));
            queued = true;
        }
        if (queued) NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    }
    for (int k = 0; k <= card; k++) any |= strip[k].loaded != 0;
    return !any;
}

void stStaffRollWork::render_img() {
    for (int k = 0; k <= card; k++) {
        const STAFFROLL_STRIP& s = strip[k];
        if (!s.loaded || s.y < -kScreenBottom || s.y >= kScreenBottom) continue;
        if (!klvIsTexEnable(int(s.slot))) continue;  // its page is still being read
        PRIM_SPR p = spr;
        p.tex = s16(s.slot);
        p.pos[0][1] = s16(s.y);
        if (k == card) {
            const int h = card_height(s);
            p.pos[0][0] = s16(klvwk.wide ? 106 * 16 : 0);
            p.pos[1][0] = 640 * 16;
            p.pos[1][1] = s16(h * 16);
            p.uv[1][1] = s16(h * 16);
        }
        klvSetSprt(&p);
    }
}

// ---- Sound events and runners ----------------------------------------------------------------------

bool StaffRoll_EventAnim(int id, int* runner, int* anm, int* slot) {
    if (id < 100) return false;
    const int r = id < 200 ? 0 : 1;
    const int sub = id - (r == 0 ? 100 : 200);
    const int s = sub >= 2 && sub <= 4 ? sub - 1 : 0;
    *runner = r;
    *slot = s;
    *anm = kRunnerAnm[s];
    return true;
}

void stStaffRollWork::cb_evt_func(int id) {
    int r = 0, anm = 0, s = 0;
    if (!StaffRoll_EventAnim(id, &r, &anm, &s)) return;
    STAFFROLL_RUNNER& run = runner[r];
    if (run.pw == nullptr) return;
    pw_ini_anm(run.pw, anm, 0);
    run.anm_no = anm;
    if (run.anm[s] == nullptr) return;
    if (run.pw->disp != nullptr && run.pw->disp->mdl != nullptr) {
        nw4r::g3d::KlvScnMdl* mdl = run.pw->disp->mdl;
        mdl->RemoveAnmObj(nw4r::g3d::ANMOBJTYPE_CHR);
        if (!mdl->SetAnmObj(run.anm[s], nw4r::g3d::ANMOBJTYPE_CHR)) std::printf("failed\n");
    }
    run.anm[s]->SetFrame(0.0f);
    run.slot = s;
}

void ending_cb_snd_anim(void*, int id, const char*, int) {
    if (gpStaffRollWork != nullptr) gpStaffRollWork->cb_evt_func(id);
}

namespace {
void snd_event(nw4r::snd::BasicAnimSound<8>::EventType, long, const char*, unsigned long value, void*) {
    ending_cb_snd_anim(nullptr, int(value), nullptr, 0);
}
}  // namespace

void stStaffRollWork::RunnerUpdate() {}

void CMapCallback::ExecCallback_CALC_WORLD(Timing timing, nw4r::g3d::ScnObj*, u32, void*) {
    if (timing == CALLBACK_TIMING_C && gpStaffRollWork != nullptr) gpStaffRollWork->RunnerUpdate();
}

// ---- Life cycle -------------------------------------------------------------------------------------

void stStaffRollWork::RESLoad() {
    // 5. the sound animation; a disc without it ends the roll four seconds after the card stands
    // (or, with no card, with the strips)
    end_time = -1.0f;
    const bool indexed = flab_tbl[ftyp_cnv[kSoundAnim / 10000]] != nullptr;  // no index before the disc is up
    if (!indexed || s32(file_resolve(kSoundAnim).readLen) <= 0) {
        if (strip_num >= kLoadedAtStart && speed > 0) {
            const s32 frames = (strip[card].y - (480 - 448) / 2 * 16) / speed + 240;
            end_time = 16.0f * f32(frames);
        }
        return;
    }
    cFile f(1);
    f.Load(kSoundAnim, true);
    const u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    if (size == 0) return;
    snd_data = static_cast<u8*>(gwork_alloc(align32(size), 32));
    klvUnpack(static_cast<u8*>(f.data), snd_data, f.dataSize, align32(size));
    snd = static_cast<nw4r::snd::detail::AnimSoundImpl*>(klvAnmCreateSndAnm2(snd_data, snd_event, nullptr));
    if (snd != nullptr) end_time = f32(snd->GetFrameSize()) - 1.0f;
}

void stStaffRollWork::preExec() {
    outline_col = klvwk.outline_col[0];
    klvwk.outline_col[0] = kOutline;
    NSClubroomMenu::ChildMenu_TexInit();
}

void stStaffRollWork::staffroll_loop4() {
    if (klvsys.scn_root != nullptr) CameraSetPerspective();  // a run without the 3D layer has no camera
}

int stStaffRollWork::exec(bool) {
    mode.update();
    const bool fading = (app_wk.fade_mode & FADE_BUSY_MASK) != 0;
    switch (mode.lMode) {
    case 0:
        appFadeIn(60);
        time = 0.0f;
        mode.lNextMode = 1;
        break;
    case 1:
        if (!fading) mode.lNextMode = 2;
        break;
    case 2: {
        const bool strips_done = scroll_img();
        if (snd != nullptr) snd->UpdateFrame(time, nw4r::snd::detail::PLAY_DIRECTION_FORWARD);
        if (end_time >= 0.0f) {
            time += 0.5f * klvwk.frame_step_f;
            if (time > end_time) time = end_time;
        }
        const int user = MatchSetting_GetMainUser();
        const bool skip = user >= 0 && user < 4 && (klvwk.pad[user].pressed & 0x10) != 0 && Savedata_GetItemNum(25) > 0;
        if (strips_done || (end_time >= 0.0f && time >= end_time) || skip) mode.lNextMode = 4;
        break;
    }
    case 4:
        appFadeOut(60);
        mode.lNextMode = 5;
        break;
    case 5:
        scroll_img();
        if (!fading) mode.lNextMode = 6;
        break;
    case 6: return 1;
    default: break;
    }
    return 0;
}

void stStaffRollWork::term() {
    klvwk.outline_col[0] = outline_col;
    NSClubroomMenu::ChildMenu_TexRel();
    for (int k = 0; k <= card; k++)
        if (strip[k].loaded && strip[k].slot != 0) TEXFree(int(strip[k].slot)), strip[k].loaded = 0;
    delete map_cb;
    map_cb = nullptr;
    if (snd != nullptr) klvAnmDestroySndAnm2(snd);
    snd = nullptr;
}

void StaffRoll_Init() {
    auto* w = static_cast<stStaffRollWork*>(gwork_alloc(sizeof(stStaffRollWork), 32));
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    w->mode = UtilityKit::CModeSwitch{};
    for (STAFFROLL_RUNNER& r : w->runner) r.anm_no = r.slot = -1;
    gpStaffRollWork = w;
    app_wk.loop_hook = stStaffRollWork::staffroll_loop4;
    w->map_cb = new CMapCallback;
}

void StaffRoll_RESLoad() {
    stStaffRollWork* w = gpStaffRollWork;
    roombodylist_load();
    w->regist_img();
    w->RESLoad();
}

void StaffRoll_preExec() { gpStaffRollWork->preExec(); }
int StaffRoll_Exec() { return gpStaffRollWork->exec(false); }
void StaffRoll_Draw() { gpStaffRollWork->render_img(); }
void StaffRoll_Term() {
    if (gpStaffRollWork != nullptr) gpStaffRollWork->term();
    gpStaffRollWork = nullptr;
}

void mpprg_staffroll(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        StaffRoll_Init();
        app_wk.loader_a = StaffRoll_RESLoad;
        break;
    case MAPPRG_TOPLOOP:
        StaffRoll_preExec();
        SNDBgmPlay(109, 0);
        break;
    case MAPPRG_EXEC:
        if (!error_bit() && StaffRoll_Exec() == 1) MCHGSet(2, 23, 10);
        break;
    case MAPPRG_DRAW:
        if (!error_bit()) StaffRoll_Draw();
        break;
    case MAPPRG_CLEANUP:
        StaffRoll_Term();
        app_wk.loop_hook = nullptr;
        break;
    default: break;
    }
}
