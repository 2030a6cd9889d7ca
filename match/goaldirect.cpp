// The goal cut-scene: the list of goal scenes read at boot, the scene file read on a loader thread
// at each goal, the scene built from it (participants, their body and head animations, the ball,
// the scene animation with its camera), played to its last frame and released by the match manager
// once the hand-shake bit is clear.
#include "match/goaldirect.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/WazaNodeCalcWorldCallback.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "clubroom/clubroom.h"
#include "library/ScnObjCallback.h"
#include "library/klvScnMdl.h"
#include "library/klv_melt.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"
#include "wifi/wifi.h"

using namespace nw4r::g3d;

// Plays a goal scene as a stack of tasks that share one GOALDIRECT_WORK record: Load gets the
// file, Loop builds the scene and plays it, Finish holds it until the goal may end. Load fills a
// second stack, driven by GoalDirect_RegistExec, which starts the loader thread; the thread
// reports back through APPF_GD_LOADING and APPF_GD_LOADED. GoalDirect_Construct has to run before
// any scene is loaded, because the buffers are allocated by the sizes it measures, and
// GoalDirect_Init before GoalDirect_Start. The scene is built from the unpacked buffer, so that
// buffer is kept until GoalDirect_Release.
GOALDIRECT_WORK* g_pGoalDirect = nullptr;

namespace {

constexpr int TAG = 23;
constexpr u32 STACK_SIZE = 0x8000;
constexpr s32 THREAD_PRIORITY = 31;
// GoalDirect_Start pushes at most four tasks on the main stack, Load at most three on the other.
constexpr int TASKS = 6;
constexpr int REGIST_TASKS = 4;
constexpr int GROUP_CHILDREN = 16;
// Scene numbers start at 1 and index the table directly; entry 0 has to be null.
constexpr int LIST_ENTRIES = GOALDIRECT_SCENES + 1;
constexpr int PROGRAM_MATCH = 3;
constexpr f32 START_FRAME = 2.0f;
// Resource kinds of the release list.
enum { RES_MODEL = 0, RES_ANIM = 3, RES_SCENE_ANIM = 5, RES_GROUP = 6 };
// Application flags the scene sets and clears.
constexpr u32 APPF_STADIUM_ANM = 0x40;       // the stadium's own scene animation is attached
constexpr u32 APPF_STADIUM_ANM_OFF = 0x80;   // detached by a scene
constexpr u32 APPF_SCENE_DRAW = 0x800;
constexpr u32 APPF_SCENE_MODE = 0x40000;
constexpr u32 APPF_SCENE_LIGHT = 0x100000;
constexpr u32 APPF_SCENE_MODE2 = 0x20000000;
constexpr u32 WIFI_SYNC_CHECK = 0x200;
constexpr u16 RULE_GOAL_REPLAY = 0x10;

const ptr32<GOALDIRECT_REC>* s_list = nullptr;

[[noreturn]] void list_broken(const char* what, u32 value) {
    app_err_prt("data container broken : container=%d %s %u\n", GOALDIRECT_LIST_CONTAINER, what, value);
}

bool enemy_kind(int kind) { return WAZIsGroupEnemySide(kind) != 0; }

void lock() { klvLockMutex(0); }
void unlock() { klvUnlockMutex(0); }
u32 flags_locked() {
    lock();
    const u32 f = app_wk.flag;
    unlock();
    return f;
}

// The loader thread writes into the buffers and runs on the thread's stack: nothing of either is
// freed before it has ended.
void wait_reader(GOALDIRECT_WORK& w) {
    if (!w.reading) return;
    while (!klvIsFinishedThread(&w.thread)) OSSleepMilliseconds(1);
    w.reading = 0;
}

// Leaves both pointers null, so Load, GoalDirect_Release and GoalDirect_Term can each call it
// without knowing whether another already did.
void free_buffers(GOALDIRECT_WORK& w) {
    wait_reader(w);
    if (w.packed != nullptr) MEMFree(w.packed);
    if (w.unpacked != nullptr) MEMFree(w.unpacked);
    w.packed = w.unpacked = nullptr;
}

// A projected shadow for the record; true when a slot took it.
bool add_shadow(_PDISP* d) {
    Shadow_SetTexDrawOrtho(0x40, d, nullptr, nullptr, nullptr);
    for (RenTexShadowWork* s : RenTexShadowWorkTbl)
        if (s != nullptr && s->disp[0] == d) return true;
    return false;
}

void* alloc_or_die(u32 size, int area, const char* what, int scene) {
    void* p = MEMAlloc(size, 32, area, TAG);
    if (p == nullptr) app_err_prt("GoalDirect: no memory for %s of scene %d (0x%x bytes)\n", what, scene, size);
    return p;
}

// ---- Drawing ----

void draw_disp(ScnGroup* g, _PDISP& d) {
    if (!d.use) return;
    // The expanded model is preferred to the plain body. An object that already has a parent is
    // left out, so calling this on each step does not insert it twice.
    ScnObj* o = d.mdlx ? static_cast<ScnObj*>(d.mdlx) : static_cast<ScnObj*>(d.mdl);
    if (o != nullptr && o->GetParent() == nullptr) g->PushBack(o);
}

void gdDrawResource() {
    GOALDIRECT_WORK& w = *g_pGoalDirect;
    // Frames to seconds at 60 per second: 3 frames give 0.05.
    const f32 seconds = klvwk.frames_f / 60.0f;
    for (int i = 0; i < app_wk.resobj_listnum; i++) {
        const RESOBJ_SLOT& s = app_wk.resobj[app_wk.resobj_list[i]];
        // Tags 0 to 2 pass as models. The same list holds animations (3 and 5) and the group (6),
        // for which the cast below would be wrong.
        if (s.obj == nullptr || s.tag < RES_MODEL || s.tag > 2) continue;
        auto* m = static_cast<KlvScnMdl*>(s.obj);
        m->SetAlphaID(0);
        m->UpdateFalloff(seconds);
    }
    if (w.group == nullptr) return;
    for (_PDISP& d : w.disp) draw_disp(w.group, d);
    draw_disp(w.group, w.ball_disp);
    klvScenePushBack(w.group);
}

// ---- Set-up ----

void setup_participant(GOALDIRECT_WORK& w, ResFile& file, const GOALDIRECT_REC& r, int i) {
    const int kind = s32(r.kinds[i]);
    // A participant of an enemy kind comes from the other side: w.side 1 gives side 0 for it and
    // side 1 for the rest.
    const int side = enemy_kind(kind) ? 1 - (w.side & 1) : (w.side & 1);
    const PLAYER_DEF* def = GetPLYIDToPlayerEntry(w.players[i], side);
    // The slot then keeps use 0, and draw_disp passes over it; the other participants still
    // appear.
    if (def == nullptr) return;
    // A fused player appears with the model and scale of the fused record. If that record is not
    // found, the base record stays in use.
    if ((u32(def->flags) & 0x200000u) && s16(def->corv_ply_id) > 0) {
        const PLAYER_DEF* fused = MatchSetting_GetIDToCorvalenPlyDef(side, w.players[i], s16(def->corv_ply_id));
        if (fused != nullptr) def = fused;
    }
    // Has to be taken before WAZCreateMdl adds its models: WAZAddedModels searches from this index
    // on for the new body and head.
    const int from = app_wk.resobj_listnum;
    ScnMdlExpand* x = WAZCreateMdl(def, file, i, side, 0, w.node_cb[i]);
    if (x == nullptr) return;
    KlvScnMdl *body = nullptr, *head = nullptr;
    WAZAddedModels(from, &body, &head);
    w.group->PushBack(x);
    // 5. The expression holds one frame of the face's animation.
    if (head != nullptr) {
        if (AnmObj* face = head->GetAnmObj(ANMOBJTYPE_TEXSRT)) {
            face->SetFrame(f32(GoalDirect_FaceFrame(w.scene, kind)));
            face->SetUpdateRate(0.0f);
        }
    }
    // 6.
    _PDISP& d = w.disp[i];
    // The record holds thousandths: 1050 gives 1.05. The display record and the node callback must
    // get the same value.
    const f32 scale = f32(s32(def->scale)) / 1000.0f;
    d.use = 1;
    d.mdl = body;
    d.mdlx = x;
    d.scale[0] = d.scale[1] = d.scale[2] = scale;
    w.node_cb[i]->SetScale(scale);
    if (add_shadow(&d)) app_wk.flag |= APPF_SCENE_LIGHT;
    // 7.
    char name[16];
    // Name of the body animation in the scene file, made of body code and slot: code 1 in slot 2
    // gives P12, and the head below P2_head. The slot is part of the name, so a participant can't
    // be moved to another slot without losing its animation.
    std::snprintf(name, sizeof name, "P%d%d", WAZBodyCode(s32(def->body_type)), i);
    if (body != nullptr) {
        ResMdl mdl = body->GetResMdl();
        if (AnmObj* a = WAZSlotAnm(MDLBind_rcha(file, mdl, body, name))) a->SetFrame(START_FRAME);
    }
    std::snprintf(name, sizeof name, "P%d_head", i);
    if (head != nullptr) {
        ResMdl mdl = head->GetResMdl();
        if (AnmObj* a = WAZSlotAnm(MDLBind_rcha(file, mdl, head, name))) a->SetFrame(START_FRAME);
    }
}

void setup_ball(GOALDIRECT_WORK& w, ResFile& file) {
    // The ball is optional: without it ball_disp keeps use 0 and nothing is drawn for it.
    if (file.GetResMdlNumEntries() == 0) return;
    ResMdl res = file.GetResMdl("ball");
    if (!res.IsValid()) return;
    u32 size = 0;
    KlvScnMdl* m = KlvScnMdl::Construct(klvGetAllocator(0), &size, res, 0x180, 1, &w.ball_disp);
    if (m == nullptr) return;
    m->EnableScnObjCallbackTiming(IScnObjCallback::CALLBACK_TIMING_A);
    m->EnableScnObjCallbackExecOp(ScnObj::EXECOP_DRAW_OPA);
    m->SetScnObjCallback(&MdlCB);
    RESObjAdd(m, RES_MODEL);
    _PDISP& d = w.ball_disp;
    d.use = 1;
    d.mdl = m;
    d.scale[0] = d.scale[1] = d.scale[2] = 1.0f;
    if (add_shadow(&d)) app_wk.flag |= APPF_SCENE_LIGHT;
    w.group->PushBack(m);
    if (AnmObj* a = WAZSlotAnm(MDLBind_rcha(file, res, m, "ball"))) a->SetFrame(START_FRAME);
}

void gdSetup() {
    GOALDIRECT_WORK& w = *g_pGoalDirect;
    // The file held is the one read: a start while another was read or held builds that scene
    // from it, never the new number's record over another file.
    const GOALDIRECT_REC* r = GoalDirect_GetRec(w.load_scene);
    if (r == nullptr) app_err_prt("GoalDirect: no goal scene %d\n", w.load_scene);
    // 1.
    RESObjSetUseAddList(true);
    char fname[24];
    std::snprintf(fname, sizeof fname, "goal scene %d", w.load_scene);
    ResFile file = ResFile::Open(w.unpacked, u32(s32(r->unpacked_size)), fname);
    w.resfile = file.p;
    // 2.
    u32 size = 0;
    w.group = ScnGroup::Construct(klvGetAllocator(0), &size, GROUP_CHILDREN);
    if (w.group == nullptr) app_err_prt("GoalDirect: no memory for the group of scene %d\n", w.scene);
    RESObjAdd(w.group, RES_GROUP);
    WAZMdlClearHeadOffsets();
    WAZBlockFree();
    // 3.
    w.scene_anim = nullptr;
    ResAnmScn anm = file.GetResAnmScn(r->name.get());
    if (anm.IsValid()) {
        AnmScnRes* a = AnmScnRes::Construct(klvGetAllocator(0), &size, anm);
        if (a != nullptr) {
            a->SetPlayPolicy(PlayPolicy_Onetime);
            RESObjAdd(a, RES_SCENE_ANIM);
            w.scene_anim = a;
            w.end_frame = s32(anm.GetNumFrame());
            app_wk.flag |= APPF_SCENE_LIGHT;
        }
    }
    if (w.scene_anim == nullptr) eprintf("***** FAILED SCNName=%s *****\n", r->name.get());
    // A missing scene animation is not fatal: the length becomes 0 and Loop ends at its first
    // execution.
    w.end_frame = w.scene_anim != nullptr ? w.end_frame : 0;
    // 4.-7.
    std::memset(w.disp, 0, sizeof w.disp);
    std::memset(&w.ball_disp, 0, sizeof w.ball_disp);
    // The first kind of 0 ends the list, while a player of 0 only leaves its own slot empty. The
    // index keeps counting, so the later participants still match their animation names.
    for (int i = 0; i < GOALDIRECT_SLOTS && s32(r->kinds[i]) != 0; i++)
        if (w.players[i] != 0) setup_participant(w, file, *r, i);
    // 8.
    setup_ball(w, file);
    // 9.
    gdDrawResource();
}

// ---- Loading tasks ----

void thDataLoad(void* arg) {
    const int scene = *static_cast<s32*>(arg);
    GOALDIRECT_WORK& w = *g_pGoalDirect;
    const GOALDIRECT_REC* r = GoalDirect_GetRec(scene);
    while (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) OSYieldThread();
    if (r != nullptr) {
        const u32 packed = u32(s32(r->packed_size)), unpacked = u32(s32(r->unpacked_size));
        load_file(s32(r->label), w.packed, int(packed));
        klvUnpack(static_cast<u8*>(w.packed), static_cast<u8*>(w.unpacked), packed, unpacked);
    }
    lock();
    // Both bits change in one step under the mutex. Otherwise Load could find neither set and free
    // the buffers for a new read.
    app_wk.flag = (app_wk.flag | APPF_GD_LOADED) & ~APPF_GD_LOADING;
    unlock();
}

}  // namespace

namespace GD_REGIST {

void WaitSetting(int phase, void*) {
    // Online, the sync check stays off from here until FinishAdjust turns it on again.
    if (phase == TASK_PHASE_START && is_wifi_key()) {
        app_wk.wifi_flag &= ~WIFI_SYNC_CHECK;
        eprintf("WFF_SYNC_CHECK off [%s,%d]\n", __FILE__, __LINE__);
    }
    if (phase == TASK_PHASE_EXEC) g_pGoalDirect->regist_tasks->Pop(false);
}

void Wait(int phase, void*) {
    GOALDIRECT_WORK& w = *g_pGoalDirect;
    if (phase == TASK_PHASE_START) w.wait_count = 5;
    if (phase != TASK_PHASE_EXEC) return;
    // Five executions count from 5 down to 0; from the sixth on the texture sync is polled.
    if (w.wait_count > 0) {
        w.wait_count--;
        return;
    }
    if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) w.regist_tasks->Pop(false);
}

// Works once, in the start phase, and does not pop itself: it stays at the bottom of the stack
// until Load clears it for the next read.
void Exec(int phase, void*) {
    if (phase != TASK_PHASE_START) return;
    GOALDIRECT_WORK& w = *g_pGoalDirect;
    w.thread.entry = thDataLoad;
    // Points into the work record and not at a local, because the thread reads the number after
    // this function has returned.
    w.thread.arg = &w.load_scene;
    // There is one thread record and one stack for every load, so an earlier thread must have
    // ended before the next is created on them.
    wait_reader(w);
    if (!klvCreateThread(&w.thread)) app_err_prt("GoalDirect: klvCreateThread failed\n");
    // Set before the thread is resumed, so that whoever frees the buffers next waits for it in
    // wait_reader.
    w.reading = 1;
    klvResumeThread(&w.thread);
}

}  // namespace GD_REGIST

namespace GOALDIRECT {

void Load(int phase, void*) {
    GOALDIRECT_WORK& w = *g_pGoalDirect;
    if (phase == TASK_PHASE_START) {
        lock();
        // With either bit set a file is being read or held, and this start makes do with it.
        // GoalDirect_Release clears APPF_GD_LOADED, and only then does the next goal read its own
        // scene.
        if (!(app_wk.flag & (APPF_GD_LOADING | APPF_GD_LOADED))) {
            w.load_scene = w.scene;
            free_buffers(w);
            const GOALDIRECT_REC* r = GoalDirect_GetRec(w.scene);
            if (r == nullptr) {
                unlock();
                app_err_prt("GoalDirect: no goal scene %d\n", w.scene);
            }
            // Both sizes were filled in by GoalDirect_Construct at boot, not taken from the file
            // now.
            w.packed = alloc_or_die(u32(s32(r->packed_size)), MEMAREA_MEM2_1, "the packed file", w.scene);
            w.unpacked = alloc_or_die(u32(s32(r->unpacked_size)), MEMAREA_MEM2_1, "the scene file", w.scene);
            app_wk.flag = (app_wk.flag | APPF_GD_LOADING) & ~APPF_GD_LOADED;
            w.regist_tasks->Clear();
            // The last task pushed runs first: WaitSetting when online, then Wait, and the thread
            // is started by Exec at the end.
            w.regist_tasks->Push(GD_REGIST::Exec, nullptr);
            w.regist_tasks->Push(GD_REGIST::Wait, nullptr);
            if (is_wifi_key()) w.regist_tasks->Push(GD_REGIST::WaitSetting, nullptr);
        }
        unlock();
    }
    if (phase != TASK_PHASE_EXEC) return;
    eprintf("+ %d:Loading GoalDirect_Resource +\n", klvwk.frame_count);
    // The bit can only come if GoalDirect_RegistExec is also called meanwhile, as that stack
    // starts the thread.
    if (flags_locked() & APPF_GD_LOADED) w.tasks->Pop(false);
}

void Loop(int phase, void*) {
    GOALDIRECT_WORK& w = *g_pGoalDirect;
    if (phase == TASK_PHASE_START) {
        // 1.
        app_wk.flag |= APPF_SCENE_DRAW | APPF_SCENE_MODE | APPF_SCENE_MODE2;
        // Has to come before the scene animation is attached below, since it is what creates
        // w.scene_anim.
        gdSetup();
        ScnRoot* root = klvGetScnRoot();
        // The stadium's animation leaves the scene root before the goal scene's own is set there;
        // the second flag remembers that it had been attached.
        if (app_wk.flag & APPF_STADIUM_ANM) {
            root->RemoveAnmScn();
            app_wk.flag = (app_wk.flag & ~APPF_STADIUM_ANM) | APPF_STADIUM_ANM_OFF;
        }
        // 2.
        if (w.scene_anim != nullptr) {
            root->SetAnmScn(w.scene_anim);
            w.scene_anim->SetFrame(START_FRAME);
        }
        // 3.-4.
        const s8 flip = s8(GoalDirect_SideFlip(w.scene, w.side, match_mgr.period, cur_maph == PROGRAM_MATCH));
        WAZSetCamGoalDirect(flip);
        if (w.scene >= 31 && w.scene <= 34) WAZSetOffsetCamera(flip, f32(GameParam(273)) / 1000.0f, 0.0f);
        WAZSetGrpObjDir(w.group, nullptr);
        // 5.
        if (w.scene == 17 || w.scene == 18) SNDBgmPlayOwnGoal();
        else SNDBgmPlayGoal();
        // 6. The scene has no per-frame work of its own.
        MAPHideNode(false);
        MAPHideShadowNode(true);
        app_wk.loop_hook = [] {};
        klvwk.outline_col[0] = u32(GameParam(109));
        // 7.
        w.record_heads = 0;
        // Heads are recorded only with the rule bit set, outside an online match, and when the
        // recorder accepts with 1. While record_heads is on, Finish puts off the end of the goal.
        if ((match_setting.rule_flags & RULE_GOAL_REPLAY) && !is_wifi_mode() && Replay_RegistHeadMdlEntry() == 1)
            w.record_heads = 1;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // The pop does not leave the function: the scene is still recorded and drawn on this step, so
    // no step goes by without a picture before Finish takes over.
    if (w.scene_anim == nullptr || s32(w.scene_anim->GetFrame()) >= w.end_frame) {
        if (w.scene_anim != nullptr) MAPHideShadowNode(false);
        w.tasks->Pop(false);
    }
    if (w.record_heads) Replay_RegistHeadMdl();
    gdDrawResource();
}

void Finish(int phase, void*) {
    GOALDIRECT_WORK& w = *g_pGoalDirect;
    if (phase == TASK_PHASE_EXEC) {
        // As long as the recorder returns non-zero, APPF_GD_RUN stays set, which keeps the models
        // from being released while their heads are still being recorded.
        if (w.record_heads && Replay_RegistHeadMdl() == 0) w.record_heads = 0;
        if (!w.record_heads) app_wk.flag &= ~APPF_GD_RUN;
        gdDrawResource();
        // Online the adjust queued behind this step must run, or the sync check stays off for good.
        if (!w.record_heads && is_wifi_key()) w.tasks->Pop(false);
    }
    if (phase == TASK_PHASE_END) {
        // Covers an end that comes while heads are still being recorded. Clearing running is what
        // makes GoalDirect_Exec return 0.
        app_wk.flag &= ~APPF_GD_RUN;
        w.running = 0;
    }
}

// Queued behind Finish while logged in; Finish gives way to it once the goal's work is done.
void FinishAdjust(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        app_wk.wifi_flag |= WIFI_SYNC_CHECK;
        eprintf("WFF_SYNC_CHECK on [%s,%d]\n", __FILE__, __LINE__);
        set_sync_adjust(6);
    }
    if (phase == TASK_PHASE_EXEC && check_sync_frame()) g_pGoalDirect->tasks->Pop(false);
}

}  // namespace GOALDIRECT

// ---- The list ----

const ptr32<GOALDIRECT_REC>* GoalDirect_SetList(u8* blk, u32 size) {
    // Checks the block and turns its big-endian words into native ones in place, so it may run
    // only once per block: on a little-endian machine a second pass would swap them back. A broken
    // entry stops the program with its section and index.
    const int n = GOALDIRECT_LIST_CONTAINER;
    u8* table = DCSectionChecked(blk, size, n, 0, 4, LIST_ENTRIES);
    const u32 recs = DCCountChecked(blk, size, n, 1);
    u8* rec0 = DCSectionChecked(blk, size, n, 1, sizeof(GOALDIRECT_REC), recs);
    const u32 base = klvAddr(blk), rec_at = klvAddr(rec0);
    // Both sections are read in place as 32-bit words.
    if (klvAddr(table) % alignof(ptr32<GOALDIRECT_REC>) != 0) list_broken("scene table at", klvAddr(table) - base);
    if (rec_at % alignof(GOALDIRECT_REC) != 0) list_broken("records at", rec_at - base);
    for (int k = 0; k < LIST_ENTRIES; k++) {
        const u32 a = get_be32(table + 4 * k);
        if (a == 0) continue;
        // A used entry must be the exact start of a record: not below the section, a whole number
        // of records from its start, and with an index below recs. This is what lets
        // GoalDirect_GetRec hand out the pointer unchecked.
        if (k == 0 || a < rec_at || (a - rec_at) % sizeof(GOALDIRECT_REC) != 0 ||
            (a - rec_at) / sizeof(GOALDIRECT_REC) >= recs)
            list_broken("scene", u32(k));
    }
    // Each record once: a record named twice would have its name taken twice.
    for (u32 j = 0; j < recs; j++) {
        u8* rec = rec0 + j * sizeof(GOALDIRECT_REC);
        // The word at offset 8 is the name's address. It must lie in the block and a zero byte
        // must follow before the block ends, or reading the name later would run past it.
        const u32 a = get_be32(rec + 8);
        if (a == 0) list_broken("record name", j);
        if (a < base || a >= base + size || std::memchr(klvPtr<u8>(a), 0, base + size - a) == nullptr)
            list_broken("record name", j);
        std::memcpy(rec + 8, &a, 4);
    }
    for (int k = 0; k < LIST_ENTRIES; k++) {
        const u32 a = get_be32(table + 4 * k);
        std::memcpy(table + 4 * k, &a, 4);
    }
    return reinterpret_cast<const ptr32<GOALDIRECT_REC>*>(table);
}

// Null before GoalDirect_Construct, for a number outside 1 to GOALDIRECT_SCENES and for a scene
// without a record, so callers have to test the result.
const GOALDIRECT_REC* GoalDirect_GetRec(int scene) {
    if (s_list == nullptr || scene < 1 || scene > GOALDIRECT_SCENES) return nullptr;
    return s_list[scene];
}

void GoalDirect_Construct() {
    u32 size = 0;
    u8* blk = static_cast<u8*>(DCLoad(GOALDIRECT_LIST_CONTAINER, 0, &size));
    s_list = GoalDirect_SetList(blk, size);
    // Each scene with a record is read and unpacked once at boot just to learn its two sizes,
    // which Load later allocates by.
    for (int s = 1; s <= GOALDIRECT_SCENES; s++) {
        GOALDIRECT_REC* r = s_list[s];
        if (r == nullptr) continue;
        cFile f(0);
        const int packed = f.Load(s32(r->label), true);
        // Unpacked into the work pool's free space: only its size is kept.
        const u32 need = klvUnpackHasHeader(static_cast<u8*>(f.data), f.dataSize)
                             ? klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize)
                             : f.dataSize;
        const s32 rest = gwork_rest();
        u8* at = klvPtr<u8>(gwork_align(32));
        // The negative test has to come first: -1 as u32 is 4294967295, and any scene would seem
        // to fit.
        if (rest < 0 || need > u32(rest)) app_err_prt("GoalDirect: scene %d does not fit the work pool (0x%x)\n", s, need);
        const int unpacked = f.Unpack(at);
        r->packed_size = packed;
        r->unpacked_size = unpacked;
    }
}

// ---- Life cycle ----

void GoalDirect_Init() {
    void* p = MEMAlloc(sizeof(GOALDIRECT_WORK), 4, MEMAREA_GWORK, TAG);
    if (p == nullptr) app_err_prt("GoalDirect: no memory for the work record\n");
    // The zero fill is relied on: null buffers for the first free_buffers, reading 0 so that no
    // thread is waited for, and running 0 for GoalDirect_Exec.
    std::memset(p, 0, sizeof(GOALDIRECT_WORK));
    GOALDIRECT_WORK& w = *static_cast<GOALDIRECT_WORK*>(p);
    g_pGoalDirect = &w;
    w.thread.stack = MEMAlloc(STACK_SIZE, 64, MEMAREA_MEM1, TAG);
    if (w.thread.stack == nullptr) app_err_prt("GoalDirect: no memory for the loader's stack\n");
    w.thread.stack_size = STACK_SIZE;
    w.thread.priority = THREAD_PRIORITY;
    w.tasks = new cTASK;
    w.tasks->Create(TASKS);
    w.regist_tasks = new cTASK;
    w.regist_tasks->Create(REGIST_TASKS);
    for (WazaNodeCalcWorldCallback*& cb : w.node_cb) cb = new WazaNodeCalcWorldCallback;
}

void GoalDirect_Term() {
    GOALDIRECT_WORK* w = g_pGoalDirect;
    if (w == nullptr) return;
    // Has to stay ahead of the MEMFree of the stack below, because it waits for the thread that
    // runs on that stack.
    free_buffers(*w);  // a program change while the file was read leaves them to the clean-up
    for (cTASK* t : {w->tasks, w->regist_tasks}) {
        if (t == nullptr) continue;
        MEMFree(t->entries);
        delete t;
    }
    w->tasks = w->regist_tasks = nullptr;
    MEMFree(w->thread.stack);
    w->thread.stack = nullptr;
    for (WazaNodeCalcWorldCallback*& cb : w->node_cb) {
        delete cb;
        cb = nullptr;
    }
    g_pGoalDirect = nullptr;
}

void GoalDirect_RegistExec() {
    if (g_pGoalDirect != nullptr && g_pGoalDirect->regist_tasks != nullptr) g_pGoalDirect->regist_tasks->Update();
}

void GoalDirect_Start(int scene, const int* players, int side) {
    GOALDIRECT_WORK* wp = g_pGoalDirect;
    if (wp == nullptr) return;  // no match program
    GOALDIRECT_WORK& w = *wp;
    std::memset(w.players, 0, sizeof w.players);
    // Copying stops at the first 0 and the rest was cleared above, so gdSetup skips those slots.
    for (int k = 0; k < GOALDIRECT_SLOTS && players[k] != 0; k++) w.players[k] = players[k];
    w.scene = scene;
    w.side = side;
    // The goal's copy of the pending special move, before anything else changes.
    app_wk.waza_prev_id = app_wk.waza_id;
    app_wk.waza_id = -1;
    match_destroy_marker();
    // Pushed in reverse, since the last push runs first: Load, Loop, Finish and, online,
    // FinishAdjust. The clear drops a Finish left from the last goal, which offline does not pop
    // itself.
    w.tasks->Clear();
    if (is_wifi_key()) w.tasks->Push(GOALDIRECT::FinishAdjust, nullptr);
    w.tasks->Push(GOALDIRECT::Finish, nullptr);
    w.tasks->Push(GOALDIRECT::Loop, nullptr);
    w.tasks->Push(GOALDIRECT::Load, nullptr);
    w.running = 1;
    app_wk.flag |= APPF_GD_RUN;
}

s8 GoalDirect_Exec() {
    GOALDIRECT_WORK* w = g_pGoalDirect;
    if (w == nullptr) return 0;
    if (!w->tasks->IsEmpty()) w->tasks->Update();
    return s8(w->running);
}

void GoalDirect_Release() {
    GOALDIRECT_WORK* wp = g_pGoalDirect;
    if (wp == nullptr) return;
    GOALDIRECT_WORK& w = *wp;
    Shadow_ClrAllTexDrawOrtho();
    ScnRoot* root = klvGetScnRoot();
    // Taken off only while the root still holds this scene's animation; one that has been set
    // since stays.
    if (root != nullptr && w.scene_anim != nullptr && root->GetAnmScn() == w.scene_anim) root->RemoveAnmScn();
    w.scene_anim = nullptr;
    // Destroying the group lets its children go; the models die with the release list.
    RESObjReleaseAddList();
    // The order from here on matters: models go before the files they were made from, and the
    // scene file is released before free_buffers gives back the memory it lies in.
    pchr_release_resfiles();  // the files the released models were made from
    w.group = nullptr;
    std::memset(w.disp, 0, sizeof w.disp);
    std::memset(&w.ball_disp, 0, sizeof w.ball_disp);
    if (w.resfile != nullptr) ResFile(static_cast<ResFileData*>(w.resfile)).Release();
    w.resfile = nullptr;
    free_buffers(w);
    WAZBlockFree();
    klvwk.outline_col[0] = u32(GameParam(110));
    app_wk.loop_hook = nullptr;
    app_wk.flag &= ~(APPF_STADIUM_ANM_OFF | APPF_SCENE_DRAW | APPF_SCENE_MODE | APPF_GD_LOADED | APPF_SCENE_MODE2);
}

ScnGroup* GoalDirect_GetScnGrp() { return g_pGoalDirect != nullptr ? g_pGoalDirect->group : nullptr; }

// ---- Shared pieces ----

bool GoalDirect_IsSwapGroup(int scene) { return (scene >= 17 && scene <= 23) || (scene >= 31 && scene <= 34); }

// In the match program, periods 1 and 3 flip the side for ordinary scenes, the other periods for
// the swap group. With side 0, scene 5 gives 1 in period 1 and 0 in period 2, and scene 17 gives 0
// and 1. Elsewhere the side comes back as it is.
int GoalDirect_SideFlip(int scene, int side, u32 period, bool match_program) {
    int f = s8(side & 0xFF);
    if (!match_program) return f;
    const bool odd = period == 1 || period == 3;
    if (GoalDirect_IsSwapGroup(scene) ? !odd : odd) f = f ? 0 : 1;
    return f;
}

// Picks the face frame that setup_participant freezes. In scene 5 an own-side kind gets 21 and an
// enemy kind 42; in scene 17, part of the swap group, it is the other way round.
int GoalDirect_FaceFrame(int scene, int kind) {
    const bool other = WAZIsGroupEnemySide(kind) != 0;
    return other == GoalDirect_IsSwapGroup(scene) ? 21 : 42;
}
