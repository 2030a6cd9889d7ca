// Background model loader: one file task per file on its own task stack, each read started
// without waiting and polled once a frame, so the game keeps running while players load.
#include "app/mdlsync.h"

#include <cstdint>
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/nc6uty.h"
#include "app/file_res_wk.h"
#include "app/work.h"
#include "library/klv_debug.h"
#include "library/klv_file.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"

namespace MDLSYNC {

// Loads the files a list of players needs through a task stack on which the step pushed last runs
// first. MDLSyncLoadInit pushes Loop, the entries are added after that, and each call of
// MDLSyncLoadExec advances the stack. Loop takes the entries in turn; Loop_Entry and EntrySub push
// a task for each file not yet in place, and Loop goes on once those are gone. The file tasks
// share file_task and the one read in WORK, and a model or texture already loaded by another
// record is borrowed. MDLSyncCreate must run first, since it makes the work record and the stack.
cTASK mTask;
WORK* mpMDLSync_Work;

namespace {

WORK& wk() { return *mpMDLSync_Work; }

// An animation set whose sound-animation pack and node-move file load next.
REQ* follow_san;

void* as_work(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }
int as_int(void* w) { return static_cast<int>(reinterpret_cast<intptr_t>(w)); }

void push(TASK_STEP step, void* work) {
    if (mTask.top <= 0) {
        cprintf("MDLSYNC task stack full\n");
        return;
    }
    mTask.Push(step, work);
}

// A request record, or null (with a debug message) when its array is full.
REQ* add_req(REQ* arr, s16& num, int max, const char* what, s32 id, s32 slot) {
    if (num >= max) {
        cprintf("MDLSYNC %s requests full (%d)\n", what, max);
        return nullptr;
    }
    REQ* r = &arr[num++];
    r->id = id;
    r->slot = slot;
    return r;
}

// Only the counts go back to 0. The tasks hold pointers into these arrays, so this may run only
// when no file task is left; Loop calls it on start and on resume, before the next entry queues
// anything.
void clear_requests() {
    wk().anm_num = 0;
    wk().tex_num = 0;
    wk().page_num = 0;
}

void* alloc_or_die(u32 size, int align, int area, int tag) {
    void* p = MEMAlloc(size, align, area, tag);
    if (p == nullptr) app_err_prt("MEMAlloc failed : size=0x%x area=%d tag=%d\n", size, area, tag);
    return p;
}

// Common part of the file tasks. Phase 0 starts the read (unless already satisfied), phase 2
// polls it and hands the unpacked bytes to done(), phase 3 deletes the file.
template <class Satisfied, class Done>
void file_task(int phase, int label, Satisfied satisfied, Done done) {
    WORK& w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        if (satisfied()) {
            mTask.Pop(false);
            return;
        }
        w.file = new cFile(0);
        w.file->Load(label, false);
        break;
    case TASK_PHASE_EXEC: {
        // The entry popped in phase 0 still gets this call; it has nothing in flight.
        if (w.file == nullptr) return;
        if (w.file->LoadSync(false) <= 0) return;
        w.file->Unpack(nullptr);
        done(static_cast<u8*>(w.file->unpacked), w.file->unpackedSize);
        mTask.Pop(false);
        if (REQ* r = follow_san) {
            // Pushed once the animation task is off the stack, so that they run next.
            follow_san = nullptr;
            // SANLoad is pushed last and so runs first, with NODLoad after it. Both get the
            // request of the animation file just finished.
            push(NODLoad, r);
            push(SANLoad, r);
        }
        break;
    }
    case TASK_PHASE_END:
        delete w.file;
        w.file = nullptr;
        break;
    default:
        break;
    }
}

u8* place(const u8* src, u32 size, int area, int tag) {
    // An empty file still gets a block of 32 bytes, so its address is a real one and not 0, which
    // the tables here read as not loaded.
    u8* dst = static_cast<u8*>(alloc_or_die(size == 0 ? 32 : size, 32, area, tag));
    std::memcpy(dst, src, size);
    klvFlushChache(dst, int(size));
    return dst;
}

int body_model(const ENTRY& e, const PLAYER_DEF* p) {
    if (e.second) return p->face_mdl[1];
    // The replacement face needs both flags and a corv_ply_id of at least 1. When the lookup gives
    // null, the player's own face_mdl[0] is used.
    if ((p->flags & (PLYDEF_CORV_SET | PLYDEF_CORV_ON)) == (PLYDEF_CORV_SET | PLYDEF_CORV_ON) && p->corv_ply_id >= 1) {
        const PLAYER_DEF* f = MatchSetting_GetIDToCorvalenPlyDef(e.side, p->ply_id, p->corv_ply_id);
        if (f != nullptr) return f->face_mdl[0];
    }
    return p->face_mdl[0];
}

bool queue_nodemove(int model) {
    for (int i = 0; i < app_wk.node_move_num; i++) {
        const NODEMOVE& n = nod_tbl()[i];
        if (n.model != model || n.data != 0u) continue;
        push(COLLoad, as_work(i));
        return true;
    }
    return false;
}

// Page requests of a player's texture lists.
bool queue_pages(int player) {
    int models[64], pages[64];
    ListupMDLRegist(player, models, pages);
    bool any = false;
    for (int i = 0; i < 64 && models[i] > 0; i++) any |= EntrySub(models[i]);
    // pages holds pairs of a texture list and its first page. The labels of a list end at 0 and go
    // to consecutive pages: for the pair 5, 40 and a list A, B, 0, file A is queued for page 40
    // and B for page 41.
    for (int i = 0; i + 1 < 64 && pages[i] > 0; i += 2) {
        const be<s32>* l = TEXListGet(pages[i]);
        for (int k = 0; l[k] != 0; k++) {
            REQ* r = add_req(wk().page, wk().page_num, PAGE_REQ_MAX, "page", l[k], pages[i + 1] + k);
            if (r == nullptr) break;
            push(BNXLoad, r);
            any = true;
        }
    }
    return any;
}

// One entry; whether it queued any file.
bool Loop_Entry(const ENTRY& e) {
    PLAYER_DEF* p = GetPLYIDToPlayerEntryTeam(e.player, e.side);
    if (p == nullptr) return false;
    int body = body_model(e, p);
    bool any = queue_nodemove(body);
    any |= EntrySub(body);
    any |= EntrySub(p->body_mdl);
    // Pages are requested only when some other file of the entry was queued. They are pushed last
    // and so load first; the result is not needed, because any is already true.
    if (any) queue_pages(p->ply_id);
    return any;
}

}  // namespace

// Checks a model with its animation and texture sets and returns whether anything was queued. As
// the stack runs backwards, the textures load first, then the animations, then the model, and
// within a set slot 3 comes before slot 0.
bool EntrySub(int model) {
    PCHRDT* m = MDLGet(model);
    if (m == nullptr) return false;
    bool any = false;
    if ((m->flags & MDLF_LOADED) == 0) {
        push(MDLLoad, as_work(model));
        any = true;
    }
    if (ANMDT* a = ANMGet(MDLAnmID(m)); a != nullptr && (a->flags & RESF_LOADED) == 0) {
        for (int k = 0; k < 4; k++) {
            if (a->label[k] == 0) continue;
            REQ* r = add_req(wk().anm, wk().anm_num, ANM_REQ_MAX, "animation", MDLAnmID(m), k);
            if (r == nullptr) break;
            push(ANMLoad, r);
            any = true;
        }
    }
    if (TEXDT* t = TEXGet(m->texset)) {
        // A set whose files are all in place keeps its size: only a set that loads again counts anew.
        bool missing = false;
        for (int k = 0; k < 4; k++) missing = missing || (t->label[k] != 0 && t->data[k] == 0u);
        if (missing) t->size = 0u;
        for (int k = 0; k < 4; k++) {
            if (t->label[k] == 0 || t->data[k] != 0u) continue;
            REQ* r = add_req(wk().tex, wk().tex_num, TEX_REQ_MAX, "texture", m->texset, k);
            if (r == nullptr) break;
            push(TEXLoad, r);
            any = true;
        }
    }
    return any;
}

void Loop(int phase, void*) {
    WORK& w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        w.cursor = 0;
        w.elapsed = 0;
        if (w.fade) {
            NLDStart();
            appFadeIn(60);
        }
        w.home = (app_wk.flag & APPF_HOME_OK) != 0 ? 1 : 0;
        app_wk.flag &= ~u32(APPF_HOME_OK);
        clear_requests();
        break;
    case TASK_PHASE_RESUME:
        clear_requests();
        break;
    case TASK_PHASE_EXEC:
        if (w.cursor >= w.count) {
            mTask.Pop(false);
            return;
        }
        // Entries with nothing to load are passed over within the same call. The cursor moves on
        // before the break, so an entry that queued files is not looked at again after the resume.
        while (w.cursor < w.count) {
            bool queued = Loop_Entry(w.entry[w.cursor]);
            w.cursor++;
            if (queued) break;
        }
        w.elapsed += klvwk.frame_step;
        break;
    case TASK_PHASE_END:
        if (w.home) app_wk.flag |= APPF_HOME_OK;
        break;
    default:
        break;
    }
}

// Carries on from the elapsed time that Loop has counted, without resetting it: if Loop left 320,
// frame steps are added until the other 1600 have passed.
void Wait(int phase, void*) {
    WORK& w = wk();
    if (phase == TASK_PHASE_EXEC) {
        if (w.elapsed < 1920) {
            w.elapsed += klvwk.frame_step;
        } else {
            mTask.Pop(false);
        }
    } else if (phase == TASK_PHASE_END) {
        app_wk.wait_time = 60;
    }
}

void MDLLoad(int phase, void* work) {
    const int id = as_int(work);
    PCHRDT* m = MDLGet(id);
    file_task(
        phase, m->label,
        [&] {
            if ((m->flags & MDLF_LOADED) != 0) return true;
            PCHRDT* o = MDLIsLoaded(m->label);
            if (o == nullptr || o == m) return false;
            m->data = o->data.get();
            m->size = o->size.get();
            m->flags = (m->flags | MDLF_BORROW | MDLF_LOADED) & ~u32(MDLF_OWN);
            o->flags = o->flags | MDLF_LEND;
            return true;
        },
        [&](const u8* d, u32 size) {
            m->data = klvAddr(place(d, size, MEMAREA_MEM2_1, 7));
            m->size = size;
            m->flags = m->flags | MDLF_LOADED | MDLF_OWN;
        });
}

void COLLoad(int phase, void* work) {
    const int n = as_int(work);
    if (n < 0 || n >= app_wk.node_move_num) app_err_prt("node move index error : %d\n", n);
    NODEMOVE& e = nod_tbl()[n];
    file_task(
        phase, e.label, [&] { return app_wk.node_move_size[n] != 0; },
        [&](const u8* d, u32 size) {
            e.data = klvAddr(place(d, size, MEMAREA_MEM1_2, 11));
            app_wk.node_move_size[n] = size;
        });
}

void TEXLoad(int phase, void* work) {
    REQ* r = static_cast<REQ*>(work);
    TEXDT* t = TEXGet(r->id);
    const int k = r->slot;
    file_task(
        phase, t->label[k],
        [&] {
            int s = 0;
            TEXDT* o = TEXIsLoaded(t->label[k], &s);
            // A match on this very slot is no lender, but another slot of the same set can be one.
            // The lend and borrow bits are kept per slot, shifted by the slot number.
            if (o == nullptr || (o == t && s == k)) return false;
            t->data[k] = o->data[s].get();
            t->flags = t->flags | (TEXF_SLOT_BORROW << k) | RESF_LOADED;
            o->flags = o->flags | (TEXF_SLOT_LEND << s);
            return true;
        },
        [&](const u8* d, u32 size) {
            t->data[k] = klvAddr(place(d, size, MEMAREA_MEM2_1, 8));
            u32 f = t->flags | RESF_LOADED | RESF_OWN;
            t->flags = f & ~((TEXF_SLOT_GWORK | TEXF_SLOT_BORROW) << k);
            t->size = t->size + size;
        });
}

void ANMLoad(int phase, void* work) {
    REQ* r = static_cast<REQ*>(work);
    ANMDT* a = ANMGet(r->id);
    const int k = r->slot;
    // The flag alone is not enough: the first slot to finish sets RESF_LOADED for the whole set
    // while the others still have data 0 and must load. A slot queued twice passes both tests the
    // second time and is not read again.
    file_task(
        phase, a->label[k], [&] { return (a->flags & RESF_LOADED) != 0 && a->data[k] != 0u; },
        [&](const u8* d, u32 size) {
            // Worked out before the new address is stored, so only the file that arrives while all
            // four slots are empty starts the follow-up files.
            bool first = true;
            for (int i = 0; i < 4; i++)
                if (a->data[i] != 0u) first = false;
            a->data[k] = klvAddr(place(d, size, MEMAREA_MEM2_1, 9));
            ANMSetEntries(r->id, a);
            a->flags = a->flags | RESF_LOADED | RESF_OWN;
            a->size = a->size + size;
            if (first && a->san_label != 0) follow_san = r;
        });
}

// Needs no test for an empty label, because ANMLoad sets follow_san only when san_label is not 0.
// NODLoad is pushed without such a test and makes its own.
void SANLoad(int phase, void* work) {
    REQ* r = static_cast<REQ*>(work);
    ANMDT* a = ANMGet(r->id);
    file_task(
        phase, a->san_label, [] { return false; },
        [&](const u8* d, u32 size) { ANMBuildSoundTable(a, d, size); });
}

void NODLoad(int phase, void* work) {
    REQ* r = static_cast<REQ*>(work);
    ANMDT* a = ANMGet(r->id);
    file_task(
        phase, a->nod_label, [&] { return a->nod_label == 0; },
        [&](const u8* d, u32 size) { ANMApplyNodeMove(a, d, size); });
}

void BNXLoad(int phase, void* work) {
    REQ* r = static_cast<REQ*>(work);
    const int page = r->slot;
    if (page < 0 || page >= TPAGE_NUM) app_err_prt("texture page error : %d\n", page);
    file_task(
        phase, r->id, [] { return false; },
        [&](u8* d, u32 size) {
            // The new data is checked before the old page is released, and the page's file label
            // is noted only once the texture is open.
            klvTexCheck(d, size, page);
            klvTexRelease(page);
            klvTexOpen(d, page);
            g_sTexFlag[page] = r->id;
        });
}

}  // namespace MDLSYNC

using namespace MDLSYNC;

void MDLSyncCreate() {
    mpMDLSync_Work = static_cast<WORK*>(MEMAlloc(1136, 16, MEMAREA_GWORK, 29));
    if (mpMDLSync_Work == nullptr) app_err_prt("MDLSYNC work alloc failed\n");
    // file_task relies on this clearing: file has to be null before the first task runs. The
    // header asserts that WORK fits in these 1136 bytes.
    std::memset(mpMDLSync_Work, 0, 1136);
    mTask.Create(24);
}

void MDLSyncLoadInit(s8 fade) {
    wk().fade = fade;
    wk().count = 0;
    mTask.Clear();
    if (fade) {
        // Pushed in reverse: Loop runs first, then Wait, and the fade-out last. Without a fade
        // Loop is alone on the stack.
        push(Task_FadeOut, &mTask);
        push(Wait, nullptr);
    }
    push(Loop, nullptr);
}

// Call after MDLSyncLoadInit, which sets the count to 0. Returns the entry's index, or -1 when all
// 24 places are taken.
int MDLSyncLoadEntry(int player, int side, bool second) {
    WORK& w = wk();
    if (w.count >= ENTRY_MAX) {
        cprintf("MDLSYNC entries full (%d) : player=%d\n", ENTRY_MAX, player);
        return -1;
    }
    ENTRY& e = w.entry[w.count];
    e.player = s16(player);
    e.side = s16(side);
    e.second = second ? 1 : 0;
    return w.count++;
}

// The stack is advanced before the test, so the call in which the last task leaves already runs
// NLDStop and returns 0.
int MDLSyncLoadExec() {
    mTask.Update();
    if (!mTask.IsEmpty()) return 1;
    NLDStop();
    return 0;
}

int MDLSyncLoadIsExec() { return mTask.IsEmpty() ? 0 : 1; }

void MDLSyncLoadInitTask() { mTask.Clear(); }
