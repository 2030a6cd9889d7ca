// System programs: the strap (boot notice while the resident data loads) and the first save
// (the save file checked or created before the opening movie).
#include "scene/mapsys.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/savetask.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/HBMenu.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_melt.h"
#include "library/klv_pspr.h"
#include "library/klv_scene.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_reset.h"
#include "library/wii_sound.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/goaldirect.h"
#include "match/gui.h"
#include "match/match_entry.h"
#include "match/waza_work.h"
#include "platform/host/options.h"
#include "scene/StrapFile.h"
#include "ui/HelpBar.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/wii_pad.h"
#include "match/PlayerDef.h"
#include "platform/nw4r/g3d/g3d.h"
#include "scene/MenuMainMenu.h"
#include "app/appli.h"

namespace STRAP {

// Boots the game and runs its title as three step-driven programs: the strap, the first save and
// the title. Each takes its work from the pool in the dataset step, fills a task stack in the top
// loop and moves on as tasks pop themselves. The strap uses one thread record twice, for its
// pictures and then for the resident data, and at its end raises the pool's reset base above that
// data. The command line can put the model viewer or a match in the strap's place. The title
// builds its stage and actors from models its loader registered, and its cleanup takes them apart
// again.
STRAP_WORK* gpStrap_Work;

namespace {

constexpr const char* kStrapPath = "/strap.bin";
constexpr u32 kButtons = 0xFF0F6;  // every pad bit of the low 20 but those of 0xF09
constexpr u8 kFadeBusy = 0xDD;

bool fading() { return (app_wk.fade_mode & kFadeBusy) != 0; }

// The entry is stored before the thread exists, so loader_done cannot mistake a loader that has
// not started for one that has finished. The thread record is shared by all loads here, so a
// caller must see loader_done return true before starting another.
void start_loader(void (*entry)()) {
    klvLockMutex(0);
    app_wk.loader_a = entry;
    klvUnlockMutex(0);
    if (!klvCreateThread(&app_wk.mchg_thread)) app_err_prt("failed klvCreateThread");
    klvResumeThread(&app_wk.mchg_thread);
}

// The loader word is cleared by the entry as its last act; the thread record ends just after.
bool loader_done() {
    klvLockMutex(0);
    bool idle = app_wk.loader_a == nullptr;
    klvUnlockMutex(0);
    return idle && klvIsFinishedThread(&app_wk.mchg_thread);
}

void loader_clear() {
    klvLockMutex(0);
    app_wk.loader_a = nullptr;
    klvUnlockMutex(0);
}

// Entry i unpacked into its own buffer at the pool's cursor: the page keeps pointing at it, so the
// next entry must not land on it.
void open_entry(STRAP_WORK* w, int i) {
    STRAP_ENTRY e;
    const char* why = nullptr;
    if (!StrapFile_Entry(w->file, w->file_size, i, &e, &why)) app_err_prt("%s: entry %d: %s", kStrapPath, i, why);
    u8* src = w->file + e.offset;
    // The header is checked first, because the unpacked size used for the allocation is read from
    // it.
    if (!klvUnpackHasHeader(src, e.size)) app_err_prt("%s: entry %d: not packed", kStrapPath, i);
    u32 n = klvUnpackGetSize(src, e.size);
    s32 rest = gwork_rest();
    // The test for less than 64 comes first: a smaller or negative rest would wrap to a huge
    // unsigned number in the second test. The 64 bytes held back exceed the 31 at most that
    // aligning to 32 can use up. With 1000 bytes left, an entry of up to 936 fits.
    if (rest < 64 || n > u32(rest) - 64) app_err_prt("%s: entry %d: %u bytes do not fit", kStrapPath, i, n);
    u8* dst = (u8*)gwork_alloc(n, 32);
    klvUnpack(src, dst, e.size, n);
    // Entries 1 and 2 land on pages 133 and 134, the two that Strap shows in turn.
    klvTexCheck(dst, n, 132 + i);
    klvTexOpen(dst, 132 + i);
}

}  // namespace

// The picture file into the pool at its cursor, read no further than the pool's room.
void thStrapLoad() {
    STRAP_WORK* w = gpStrap_Work;
    int size = klvSysFileSize(kStrapPath);
    s32 rest = gwork_rest();
    if (size <= 0) app_err_prt("%s: missing or empty", kStrapPath);
    if (rest < 64 || size > rest - 64) app_err_prt("%s: %d bytes do not fit", kStrapPath, size);
    // The file is read at the aligned cursor and claimed with gwork_add only once its full length
    // has arrived, so nothing else may allocate from the pool during the read.
    u8* buf = klvPtr<u8>(gwork_align(32));
    int n = klvSysFileLoad(kStrapPath, 0, buf, size);
    if (n != size) app_err_prt("%s: read %d of %d bytes", kStrapPath, n, size);
    gwork_add(u32(n), 32);
    w->file = buf;
    w->file_size = u32(n);
    // This must stay last: Loading opens the entries as soon as the word is clear and the thread
    // has ended, and needs file and file_size set by then.
    loader_clear();
}

// Everything that stays resident until the console is switched off.
void thDataLoad() {
    HBMenu_InitData();
    file_init();
    klvMcbOpen(0x3F0000);
    onm_load();
    SNDInit();  // the sound archive is part of the disc: missing, it stops the boot
    // An existing scene root is kept, so the scene is created only when there is none.
    if (!klvsys.scn_root) klvCreateScene(256, 512, 8, 8);
    app_wk.wide_rate = 1.0f;
    match_gui_init();
    Result_Regist();
    PLYDEFLoad();
    SavingInfo_Init();
    klvMcbClose();
    WAZInit();
    MatchSetting_Init();
    GoalDirect_Construct();
    Savedata_Construct();
    Savetask_Init();
    loader_clear();
}

// Strap starts the resident load through this pointer, while the match and model viewer ways name
// thDataLoad directly; changing it affects the ordinary boot alone.
void (*pfnDataLoad)() = thDataLoad;

void Loading(int phase, void* work) {
    STRAP_WORK* w = static_cast<STRAP_WORK*>(work);
    if (phase == TASK_PHASE_START) start_loader(thStrapLoad);
    if (phase != TASK_PHASE_EXEC || !loader_done()) return;
    // The entries are unpacked here, on the caller's side, after the loader thread has ended;
    // w->file is not touched by two threads at once.
    for (int i = 1; i <= 2; i++) open_entry(w, i);
    w->task.Pop(false);
}

void Strap(int phase, void* work) {
    STRAP_WORK* w = static_cast<STRAP_WORK*>(work);
    if (phase == TASK_PHASE_START) {
        int tw = 0, th = 0;
        klvTexSize(133, &tw, &th);
        int sw = klvwk.wide ? klvwk.w2d : 640;
        w->spr.tex = 133;
        // Positions and sizes are in 1/16 pixel. The halving comes before the multiplication, so
        // the picture sits on a whole pixel: a 607 wide picture on a 640 wide screen gives 33 / 2
        // = 16 and a position of 256.
        w->spr.pos[0][0] = s16((sw - tw) / 2 * 16);
        w->spr.pos[0][1] = s16((480 - th) / 2 * 16);
        w->spr.pos[1][0] = s16(tw * 16);
        w->spr.pos[1][1] = s16(th * 16);
        w->spr.uv[1][0] = s16(tw * 16);
        w->spr.uv[1][1] = s16(th * 16);
        appFadeSet(30, 4);
        w->min_count = 1920;
        w->alt_timer = 0;
        w->max_count = 38400;
        w->draw = 1;
        // The resident data loads while the picture is on show. Strap does not wait for it; Finish
        // does, after the fade-out.
        start_loader(pfnDataLoad);
        wiiResetEnable(true);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // The minimum time starts counting once the fade is over, and presses are ignored until it has
    // run out. Only then does max_count begin to fall.
    if (w->min_count > 0) {
        if (!fading()) {
            w->min_count -= klvwk.frame_step;
            if (w->min_count <= 0) klvwk.mode &= ~0x40;
        }
        return;
    }
    if ((klvwk.pad[0].pressed & kButtons) || w->max_count <= 0) {
        w->task.Pop(false);
        return;
    }
    w->max_count -= klvwk.frame_step;
    // A picture is held for 9600 units before the other page replaces it, a quarter of the 38400
    // in max_count.
    if (w->alt_timer >= 9600) {
        w->spr.tex = w->spr.tex == 133 ? 134 : 133;
        w->alt_timer = 0;
    } else {
        w->alt_timer += klvwk.frame_step;
    }
}

void FadeOut(int phase, void* work) {
    STRAP_WORK* w = static_cast<STRAP_WORK*>(work);
    if (phase == TASK_PHASE_START) appFadeSet(30, 1);
    if (phase == TASK_PHASE_EXEC && !fading()) w->task.Pop(false);
}

void Finish(int phase, void* work) {
    STRAP_WORK* w = static_cast<STRAP_WORK*>(work);
    if (phase == TASK_PHASE_EXEC && loader_done()) {
        w->task.Pop(false);
#ifdef GAME_DEBUG
        // the debug scenes' way in: the command line's program in place of the title
        const int* prg = hostOptions().program;
        // A negative first id means that no program was given on the command line.
        if (prg[0] >= 0) {
            MCHGSet(prg[0], prg[1], 19);
            return;
        }
#endif
        MCHGSet(0, 2, 19);
    }
    // what the boot put in the pool stays: every later change resets the pool to this base
    if (phase == TASK_PHASE_END) app_wk.gwork_reset = gwork_align(64);
}

void mpTOPLOOP() {
    STRAP_WORK* w = gpStrap_Work;
    klvwk.clear_col = 0xFFFFFF;
    // Strap later fills in the page, the position, the size and the far texture corner; the near
    // corner uv[0] keeps the zero set here.
    std::memset(&w->spr, 0, sizeof w->spr);
    w->spr.col = 0x80808080;
    w->spr.layer = 4120;
    w->spr.attr = SPR_SUBPIXEL;
    w->task.Clear();
    // Pushed in reverse: Loading is on top and runs first, then Strap, FadeOut and Finish. Strap
    // reads the size of page 133 when it starts, so it must not come before Loading has opened the
    // pages.
    w->task.Push(Finish, w);
    w->task.Push(FadeOut, w);
    w->task.Push(Strap, w);
    w->task.Push(Loading, w);
    // Reset stays disabled while the pictures load; Strap enables it when it starts.
    wiiResetEnable(false);
    wiiTVoutput(true);
    klvwk.mode |= 0x40;
    app_wk.flag &= ~APPF_HOME_OK;
}

namespace {

// The command line's match: once the boot data is in (and a second of frames has gone), the
// match starts in place of the first save; no picture.
int match_frames;

void match_way(int step) {
    if (step == MAPPRG_DATASET) {
        MatchEntry_Boot();
    } else if (step == MAPPRG_TOPLOOP) {
        match_frames = 0;
        start_loader(thDataLoad);
    } else if (step == MAPPRG_EXEC && match_frames <= 60) {
        // The counter stops at 60 and waits there for the loader. The step to 61 marks the match
        // as started, so MatchEntry_Start runs once and later exec steps go to the online branch.
        if (match_frames < 60) match_frames++;
        if (match_frames == 60 && loader_done()) {
            match_frames++;
            // The base is raised before the match starts, so that a pool reset keeps the boot
            // data.
            app_wk.gwork_reset = gwork_align(64);
            MatchEntry_Start();
        }
    } else if (step == MAPPRG_EXEC && MatchEntry_Online()) {
        MatchEntry_OnlineStep();
    }
}

}  // namespace

}  // namespace STRAP

void mpprg_sys_strap(int step) {
    using namespace STRAP;
    // The model viewer is tested before the match, and both return early, so the strap's own work
    // is not created on either way.
    if (hostOptions().modelView) {  // the debug way to a 3D scene: the model viewer runs as the strap
        if (step == MAPPRG_DATASET) {
            // Called directly and not through start_loader: the dataset step blocks until the data
            // is in, and the base can be raised straight after.
            thDataLoad();
            app_wk.gwork_reset = gwork_align(64);
        }
        mpprg_deb_mdlview(step);
        if (step == MAPPRG_TOPLOOP) appFadeIn(30);
        return;
    }
    if (MatchEntry_Requested()) {
        match_way(step);
        return;
    }
    STRAP_WORK* w = gpStrap_Work;
    switch (step) {
    case MAPPRG_DATASET:
        klvwk.flag |= 0x10000000u;
        w = gpStrap_Work = new (gwork_alloc(sizeof(STRAP_WORK), 32)) STRAP_WORK{};
        w->task.Create(12);
        break;
    case MAPPRG_TOPLOOP: mpTOPLOOP(); break;
    case MAPPRG_EXEC: w->task.Update(); break;
    case MAPPRG_DRAW:
        // draw is set when Strap starts, by which time the pages are open and the sprite has its
        // size.
        if (w->draw) klvSetSprt(&w->spr);
        break;
    case MAPPRG_CLEANUP:
        TEXFree(133);
        TEXFree(134);
        // Only the task entries are freed; the work itself lies in the pool.
        MEMFree(w->task.entries);
        gpStrap_Work = nullptr;
        break;
    default: break;
    }
}

namespace {

cTASK* firstsave_task;

// The help bar and the new-user save tables; the save popups' extra texts come with them.
void firstsave_data_load() {
    HelpBar_Init();
    Savedata_LoadUsrDataResource();
    MESSTLoad();
}

}  // namespace

void mpprg_sys_firstsave(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        // No constructor runs on pool memory obtained by a cast, so the stack is given its initial
        // value by assignment before Create.
        firstsave_task = (cTASK*)gwork_alloc(sizeof(cTASK), 4);
        *firstsave_task = cTASK{};
        firstsave_task->Create(4);
        app_wk.loader_a = firstsave_data_load;
        // Starts with the no-save mark off. The title's cleanup reads the same flag and, if it is
        // set by then, starts over with initial save data.
        app_wk.flag &= ~APPF_NOSAVE;
        break;
    case MAPPRG_TOPLOOP:
        firstsave_task->Clear();
        // The task receives its own stack as its work, which lets it push and pop on it.
        firstsave_task->Push(Savetask_MainTask_1st, firstsave_task);
        wiiSndSetMasterVolume(1.0f, 100);
        break;
    case MAPPRG_EXEC:
        if (app_wk.flag & APPF_MCHG) break;
        HelpBar_Exec();
        // The stack is updated in the draw step, so a save task that ends there is noticed by the
        // next exec step that gets this far.
        if (firstsave_task->IsEmpty()) MCHGSet(6, 0, 7);
        break;
    case MAPPRG_DRAW:
        // the save task runs here, so that its popups draw with it
        firstsave_task->Update();
        HelpBar_Draw();
        break;
    case MAPPRG_CLEANUP:
        MEMFree(firstsave_task->entries);
        firstsave_task = nullptr;
        HelpBar_Term();
        Savedata_ReleaseUsrDataResource();
        wiiResetEnable(true);
        break;
    default: break;
    }
}

namespace TTL {

using namespace nw4r::g3d;

TTL_WORK* mpMapTemp;

namespace {

constexpr int kStageMdl = 3917, kNodeMdl = 3918, kBallMdl = 3919;
constexpr int kPlayers[2] = {192, 209};
constexpr int kTeam = 14;
constexpr int kSlotLogo = 1, kSlotIntro = 3, kSlotPrompt = 4;
constexpr s32 kLayerLogo = 4097, kLayerPrompt = 4098;
constexpr u32 kPlayHold = SSA_WIDE | SSA_KEEP, kPlayLoop = SSA_WIDE | SSA_LOOP;
constexpr s32 kReadyUnits = 480, kStartUnits = 5760;
constexpr int kKeyCall = 1000, kVoiceCall = 33;
constexpr int kNodeParam = 3100;  // game parameter words 3100-3102: name-table entries of the nodes
constexpr f32 kWaitFrame = 600.0f;

CSetCallback gCallback;

bool fading() { return (app_wk.fade_mode & 0xDD) != 0; }
cTASK* task_of(void* work) { return static_cast<cTASK*>(work); }
// The id is what the MDLBind functions return; a negative one gives null, which the users of these
// pointers test for.
AnmObj* resobj(int id) { return id >= 0 ? static_cast<AnmObj*>(app_wk.resobj[id].obj) : nullptr; }

// Called both by the sprite animation's key and by the start of Loop. The latch lets whichever
// comes first play the voice, once per visit to the title.
void play_voice() {
    TTL_WORK* w = mpMapTemp;
    if (w->voice) return;
    w->voice = 1;
    SNDVcePlay(kVoiceCall, 0);
}

void scene_frame(f32 f) {
    if (mpMapTemp->scene) mpMapTemp->scene->SetFrame(f);
}

// The prompt's slot for a controller kind: none connected, the two extensions, anything else.
int prompt_slot(int kind) {
    switch (kind) {
    case -1: return 7;
    case 2: return 6;
    case 1: return 5;
    default: return 4;
    }
}

// Ends all four prompt slots, 4 to 7, so the caller need not know which of them is playing.
void end_prompts() {
    for (int s = kSlotPrompt; s <= 7; s++) mpMapTemp->spr->EndSsa(s);
}

// The first controller's kind: -1 when it is disconnected, else its extension (unknown as none).
int controller_kind() {
    if (app_wk.user_contype[0] < 0) return -1;
    const int ext = wiiConGetExtension(0);
    return ext < 0 ? 0 : ext;
}

// Indices 0 and 1 are the players and 2 is the ball, the same order as the node names from
// parameter 3100 on and the place states.
_PWORK* actor(int i) { return i < 2 ? mpMapTemp->player[i] : mpMapTemp->ball; }

// The carrier node's world matrix; false when the node model lacks it.
bool node_matrix(int i, Mtx m) {
    _PWORK* n = mpMapTemp->node;
    if (n == nullptr || n->disp == nullptr || n->disp->mdl == nullptr) return false;
    const int id = klvGetNodeID(n->disp, NameTblGet(GameParam(kNodeParam + i)));
    if (id < 0) return false;
    n->disp->mdl->GetScnMtxPos(m, u32(id));
    return true;
}

// An actor on its carrier node: placed once the node stands above the ground, then following it,
// turned and scaled as the node is.
void follow_node(int i) {
    TTL_WORK* w = mpMapTemp;
    _PWORK* a = actor(i);
    s8& state = w->place[i];
    if (a == nullptr) return;
    // The state starts at -2, so the first two calls only count it up to 0. At 0 the actor waits
    // for its node to rise above height zero, then the state becomes 1 and stays there: a node
    // that sinks later is still followed.
    if (state < 0) {
        state++;
        return;
    }
    Mtx m;
    if (!node_matrix(i, m)) return;
    // The translation is the matrix's last column, with y up; a node at x 1, y 2, z 3 puts the
    // actor at 3, 1, 2.
    const f32 pos[3] = {m[2][3], m[0][3], m[1][3]};  // the game's frame: z up
    if (state == 0 && pos[2] > 0.0f) state = 1;
    if (state == 0) return;
    pw_set_pos(a, pos[0], pos[1], pos[2]);
    // The heading comes from the x and z parts of the node's z axis. An unturned node has 0 and 1
    // there and gives angle 0; a scale on that axis cancels out in the quotient.
    a->dir = klvCalRegularAng(std::atan2(m[0][2], m[2][2]));
    // The length of the first column is the node's scale along its x axis, since rotation leaves
    // lengths alone. It is used for all three axes of the actor.
    const f32 node_scale = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0]);
    f32 own = 1.0f;
    if (i < 2) {
        const PLAYER_DEF* def = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[0]) + i;
        // The definition holds the scale in thousandths, so 1050 becomes 1.05. The ball has no
        // definition and keeps 1.
        own = f32(s32(def->scale)) / 1000.0f;
    }
    _PDISP* d = pw_get_pdisp(a);
    if (d) d->scale[0] = d->scale[1] = d->scale[2] = node_scale * own;
}

// Both node motions stay attached with weight 1, so their rates tell them apart: make_actors lets
// only the first advance, Start only the second. A rate of 0 holds a motion on its frame.
void motion_rates(f32 m0, f32 m1) {
    TTL_WORK* w = mpMapTemp;
    if (w->motion[0]) w->motion[0]->SetUpdateRate(m0);
    if (w->motion[1]) w->motion[1]->SetUpdateRate(m1);
}

// Step 2.2-2.3: the stage's two models, the scene animation and the stage's animations.
void make_stage() {
    TTL_WORK* w = mpMapTemp;
    for (int i = 0; i < 2; i++) {
        _PWORK* pw = w->stage[i] = pw_aloc(nullptr, kStageMdl, i == 0 ? 0x11 : 0x51);
        if (pw == nullptr) app_err_prt("title: no character work for the stage");
        pw->flag |= PW_NOCOLLI;
        pw_ini_anm(pw, 0, 0);
        pw_set_pos(pw, 0.0f, 0.0f, 0.0f);
        pw_set_dir(pw, 0.0f);
    }
    // Both stage works are made from the same model number, so the resource file of the first
    // serves for the second, which binds model 1 of it.
    ResFile file(static_cast<ResFileData*>(w->stage[0]->disp->resfile));
    if (file.GetResAnmScnNumEntries() > 0) {
        u32 size = 0;
        AnmScnRes* a = AnmScnRes::Construct(klvGetAllocator(0), &size, file.GetResAnmScn(0));
        if (a != nullptr) {
            a->SetPlayPolicy(PlayPolicy_Onetime);
            a->SetFrame(0.0f);
            a->SetUpdateRate(1.0f);
            w->scene = a;
            // The application now shares this pointer, so the cleanup step must clear it there
            // before the animation is destroyed.
            app_wk.scn_anm = a;
            app_wk.flag |= 0x20;
            app_wk.flag &= ~0x40u;
        }
    }
    for (int i = 0; i < 2; i++) {
        ResMdl mdl = file.GetResMdl(i);
        KlvScnMdl* scn = w->stage[i]->disp->mdl;
        const int chr = MDLBind_rcha(file, mdl, scn, 0);
        MDLBind_rtsa(file, mdl, scn, 0);
        const int clr = MDLBind_rcla(file, mdl, scn, 0);
        MDLBind_rtpa(file, mdl, scn, 0);
        const int vis = MDLBind_rvia(file, mdl, scn, 0);
        // Only the first model's animation objects are remembered: Start slows the character and
        // visibility ones down, and Loop2 moves the colour one to the waiting frame.
        if (i == 0) {
            w->stage_chr = resobj(chr);
            w->stage_anm = resobj(clr);
            w->stage_vis = resobj(vis);
        }
    }
}

// Step 2.4-2.6: the players, the ball and the node model with its two-motion blend.
void make_actors() {
    TTL_WORK* w = mpMapTemp;
    PLAYER_DEF* list = reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_list[0]);
    for (int i = 0; i < 2; i++) {
        _PWORK* pw = w->player[i] = pw_aloc_id(&list[i], nullptr, list[i].ply_id, 0, 0x11);  // both from the first list
        if (pw == nullptr) app_err_prt("title: no character work for player %d", int(list[i].ply_id));
        pw->member = s8(i);
        pw_set_pos(pw, 0.0f, 0.0f, 0.0f);
        pw_ini_anm(pw, 20, 0);
        // Two calls of follow_node pass before the node's matrix is looked at.
        w->place[i] = -2;
    }
    w->ball = pw_aloc(nullptr, kBallMdl, 0x11);
    if (w->ball == nullptr) app_err_prt("title: no character work for the ball");
    w->ball->flag |= PW_NOCOLLI;  // placed on its node, never pushed
    pw_ini_anm(w->ball, 0, 0);
    w->place[2] = -2;
    w->node = pw_aloc(nullptr, kNodeMdl, 0x01);
    if (w->node == nullptr) app_err_prt("title: no character work for the nodes");
    w->node->flag |= PW_NOCOLLI;
    ResFile file(static_cast<ResFileData*>(w->node->disp->resfile));
    ResMdl mdl = file.GetResMdl(0);
    // Checked before the blend is built, because the loop below takes motions 0 and 1 without a
    // further test.
    if (file.GetResAnmChrNumEntries() < 2) app_err_prt("title: model %d needs two motions", kNodeMdl);
    u32 size = 0;
    w->blend = AnmObjChrBlend::Construct(klvGetAllocator(0), &size, mdl, 2);
    if (w->blend == nullptr) app_err_prt("title: no memory for the node motions");
    for (int k = 0; k < 2; k++) {
        w->motion[k] = AnmObjChrRes::Construct(klvGetAllocator(0), &size, file.GetResAnmChr(k), ResMdl(), false);
        if (w->motion[k] == nullptr) app_err_prt("title: no memory for the node motions");
        w->motion[k]->Bind(mdl);
        w->blend->Attach(k, w->motion[k]);
        w->blend->SetWeight(k, 1.0f);
    }
    motion_rates(1.0f, 0.0f);
    w->node->disp->mdl->SetAnmObj(w->blend, ANMOBJTYPE_CHR);
}

}  // namespace

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR*) {
    // Keys without user data, or with another number in it, are left alone and answered with 0.
    if (ud == nullptr || ud->lRect[0] != kKeyCall) return 0;
    // The callback object is static and outlives the title's work, hence the test for null.
    if (mpMapTemp != nullptr) play_voice();
    return 1;
}

void thDataLoad() {
    TTL_WORK* w = mpMapTemp;
    // 1. the pictures and the sprite animations
    klvMcbOpen(0x3F0001);
    Savedata_LoadUsrDataResource();
    TEXLoad(30015, 133);
    TEXLoad(30014, 134);
    SSALoadSet2(w->spr, kSlotLogo, 590);
    // Slots 2 to 7 take 32781 to 32786: the intro in slot 3 is 32782, and the prompts in slots 4
    // to 7 are 32783 to 32786.
    for (int i = 0; i < 6; i++) SSALoadSub(w->spr, 2 + i, 32781 + i);
    klvMcbClose();
    // 2. the two players in team 14's uniform, the stage, the nodes and the ball
    klvMcbOpen(0x3F0002);
    // make_actors builds the players from these same two entries and follow_node reads their
    // scale, so the entries must stay in place while the title runs.
    PLAYER_DEF* list = reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_list[0]);
    const TEAM_DEF* team = getTeamDef(kTeam, 0);
    for (int i = 0; i < 2; i++) {
        PLAYER_DEF* def = &list[i];
        const PLAYER_DEF* master = GetPlayerDefMaster(kPlayers[i]);
        if (master == nullptr) app_err_prt("title: no player %d", kPlayers[i]);
        *def = *master;
        // The ids are written after the master record has been copied over the whole entry, and
        // before the team's uniform is applied to it.
        def->ply_id = kPlayers[i];
        def->team_id = kTeam;
        SetTeamDefToBody(def, 1, 0, team);
        // the face and the body the character is built from; a second body takes the title's animation set
        MDLRegist(def->face_mdl[0]);
        MDLRegist(def->body_mdl);
        if (def->body_mdl2 > 0) {
            if (PCHRDT* m = MDLGet(def->body_mdl2)) {
                m->flags = u32(m->flags) | MDLF_ANM_B;
                m->anm_b = 64;
            }
            MDLRegist(def->body_mdl2);
        }
    }
    MDLRegist(kStageMdl);
    MDLRegist(kNodeMdl);
    MDLRegist(kBallMdl);
    klvMcbClose();
    SNDSetDefVolume();
}

void mpTOPLOOP() {
    TTL_WORK* w = mpMapTemp;
    // 1.
    w->task.Clear();
    // The tasks get the stack itself as their work; each one pops itself and pushes its successors
    // through it.
    w->task.Push(Ready, &w->task);
    wiiTVoutput(true);
    wiiSndSetMasterVolume(1.0f, 100);
    // 2.-6.
    make_stage();
    make_actors();
    // 7.
    app_wk.loop_hook = title_loop4;
    app_wk.flag |= APPF_HOME_OK;
}

void mpLOOP3() {
    TTL_WORK* w = mpMapTemp;
    // 1.
    if (w->show) w->spr->Draw();
    // 2.
    for (int i = 0; i < 3; i++) follow_node(i);
    // 3.
    for (_PWORK* pw : {w->stage[0], w->stage[1], w->player[0], w->player[1], w->ball}) {
        if (pw == nullptr) continue;
        // This comes after follow_node, so the models are updated from the places just taken from
        // the nodes. The node model is not in this list, as it only carries the others.
        pw->flag &= ~PW_HIDE;
        pd_update_pos(pw);
    }
}

void title_loop4() { CameraSetPerspective(); }

void Ready(int phase, void* work) {
    TTL_WORK* w = mpMapTemp;
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        appFadeIn(60);
        w->spr->PlaySsa(kSlotIntro, kLayerLogo, 0, 0, kPlayHold, &gCallback);
        scene_frame(0.0f);
        SNDBgmPlayTitle();
        w->show = 1;
        w->timer = kReadyUnits;
        app_wk.flag &= ~0xC00u;
    }
    // The countdown waits for the fade-in, so the 480 units of kReadyUnits are counted from the
    // moment the fade is over.
    if (phase != TASK_PHASE_EXEC || fading()) return;
    w->timer -= klvwk.frame_step;
    if (w->timer > 0) return;
    task_of(work)->Pop(false);
    task_of(work)->Push(Loop, work);
}

void Loop(int phase, void* work) {
    TTL_WORK* w = mpMapTemp;
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        w->prompt = kPromptNone;
        w->idle = kIdleUnits;
        w->show = 1;
        play_voice();
    } else if (phase == TASK_PHASE_EXEC) {
        // A press and the natural end of the intro take the same way on: the end phase below
        // replaces the intro by the logo, and Loop2 takes over.
        if (IsButtonPushed_OK(0) || w->spr->SlotEnded(kSlotIntro)) {
            task_of(work)->Pop(false);
            task_of(work)->Push(Loop2, work);
        }
    } else if (phase == TASK_PHASE_END) {
        w->spr->EndSsa(kSlotIntro);
        w->spr->PlaySsa(kSlotLogo, kLayerLogo, 0, 0, kPlayHold, &gCallback);
    }
}

void Loop2(int phase, void* work) {
    TTL_WORK* w = mpMapTemp;
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        if (phase == TASK_PHASE_START) app_wk.fadeout_frames = 30;
        // The scene and the stage colours jump to frame 600, so the waiting picture is the same
        // whether the intro was watched or skipped.
        scene_frame(kWaitFrame);
        if (w->stage_anm) w->stage_anm->SetFrame(kWaitFrame);
        w->prompt = kPromptNone;
        w->idle = kIdleUnits;
        w->show = 1;
        return;
    }
    if (phase == TASK_PHASE_END) {
        w->spr->EndSsa(kSlotIntro);
        // The logo is started again on the way out, and Start uses the end of this slot as one of
        // its signals to finish.
        w->spr->PlaySsa(kSlotLogo, kLayerLogo, 0, 0, kPlayHold, &gCallback);
        end_prompts();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // 1.-2.
    const int kind = controller_kind();
    // The prompt is restarted only when the controller's kind changes; doing it every frame would
    // keep the loop on its first frame.
    if (kind != w->prompt) {
        end_prompts();
        w->spr->PlaySsa(prompt_slot(kind), kLayerPrompt, 0, 0, kPlayLoop, nullptr);
        w->prompt = kind;
    }
    // 3.
    if (IsButtonPushed_OK(0)) {
        SNDSePlay(5, 128, 128);
        task_of(work)->Pop(false);
        // The last one pushed runs first: Start, then the fade-out, then Mchg with the change of
        // program.
        task_of(work)->Push(Mchg, work);
        task_of(work)->Push(Task_FadeOut, work);
        task_of(work)->Push(Start, work);
        return;
    }
    // 4.
    w->idle -= klvwk.frame_step;
    if (w->idle > 0) return;
    task_of(work)->Pop(false);
    task_of(work)->Push(Task_FadeOut, work);
    // When the idle time runs out, the change to (6, 1) is asked for at once, without going
    // through Start and Mchg.
    MCHGSet(6, 1, 3);
}

void Start(int phase, void* work) {
    TTL_WORK* w = mpMapTemp;
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        motion_rates(0.0f, 1.0f);
        w->timer = kStartUnits;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    w->timer -= klvwk.frame_step;
    // Held at zero, since a negative timer would give the stage animations a negative rate.
    if (w->timer < 0) w->timer = 0;
    const f32 r = f32(w->timer) / f32(kStartUnits);
    if (w->stage_chr) w->stage_chr->SetUpdateRate(r);
    if (w->stage_vis) w->stage_vis->SetUpdateRate(r);
    // The rate r falls from 1 to 0 while the level rises from 128 to 192. Halfway, with 2880 units
    // left, r is 0.5 and the level 160.
    w->level = s16(192.0f - 64.0f * r);
    // The logo's end or a second press finishes this task; the timer running out does not.
    if (w->spr->SlotEnded(kSlotLogo) || IsButtonPushed_OK(0)) task_of(work)->Pop(false);
}

void Mchg(int phase, void*) {
    // Asked for in the start phase alone, so the request is made once, however long the task stays
    // on the stack.
    if (phase == TASK_PHASE_START) MCHGSet(2, 21, 43);
}

}  // namespace TTL

void mpprg_sys_title(int step) {
    using namespace TTL;
    TTL_WORK* w = mpMapTemp;
    switch (step) {
    case MAPPRG_DATASET:
        MatchSetting_Init();
        w = mpMapTemp = new (gwork_alloc(sizeof(TTL_WORK), 32)) TTL_WORK{};
        klvwk.flag |= 0x10000000u;
        w->spr = new CSprAnim;
        w->spr->SSA_alloc(8);
        w->task.Create(6);
        for (u8* list : app_wk.plydef_list)
            if (list != nullptr) std::memset(list, 0, sizeof(PLAYER_DEF) * SIDE_LIST_LEN);
        app_wk.loader_a = thDataLoad;
        app_wk.no_nowloading = 1;
        w->show = 0;
        klvwk.clear_col = 0;
        MenuMainMenu_Construct();
        break;
    case MAPPRG_TOPLOOP:
        mpTOPLOOP();
        klvwk.flag |= 0x20;
        break;
    case MAPPRG_EXEC:
        if (app_wk.flag & APPF_MCHG) break;
        w->task.Update();
        if (w->show) w->spr->Exec(32, 0);
        break;
    case MAPPRG_DRAW: mpLOOP3(); break;
    case MAPPRG_CLEANUP: {
        if (w->scene != nullptr) {
            // The root may hold another scene animation by now, so it is removed only if it is
            // still the title's own.
            if (klvGetScnRoot() != nullptr && klvGetScnRoot()->GetAnmScn() == w->scene) klvGetScnRoot()->RemoveAnmScn();
            if (app_wk.scn_anm == w->scene) app_wk.scn_anm = nullptr;
            w->scene->Destroy();
        }
        if (w->blend != nullptr) {
            // The blend is taken off the model and the motions off the blend before anything is
            // destroyed, so that no object is left pointing at a dead one. The motions themselves
            // go last.
            if (w->node != nullptr && w->node->disp != nullptr && w->node->disp->mdl != nullptr) w->node->disp->mdl->RemoveAnmObj(w->blend);
            for (int k = 0; k < 2; k++)
                if (w->motion[k] != nullptr) w->blend->Detach(k);
            w->blend->Destroy();
        }
        for (AnmObjChrRes* m : w->motion)
            if (m != nullptr) m->Destroy();
        delete w->spr;
        MEMFree(w->task.entries);
        app_wk.loop_hook = nullptr;
        MatchSetting_Init();
        if (app_wk.flag & APPF_NOSAVE) {
            Savedata_InitSavedata();
            Savedata_InitUsrData(nullptr, 0);
            for (int slot = 0; slot < 4; slot++) Savedata_UpdateUsr(slot);
        }
        Savedata_ReleaseUsrDataResource();
        // From here on a late sprite callback finds null and plays nothing.
        mpMapTemp = nullptr;
        break;
    }
    default: break;
    }
}
