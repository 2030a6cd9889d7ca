// The room's texture queue: texture loads and load-cache blocks queued by the screens, run in
// order on a loader thread of the queue's own; the pages it hands out are freed by its release.
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "library/wii_debug.h"
#include "library/wii_thread.h"
#include "platform/os/os.h"

namespace NSClubroomMenu {
namespace {

// Collects load requests in a fixed queue and runs them as one batch on a loader thread.
// ChildMenu_TexInit prepares the thread, the entry calls fill the queue,
// ChildMenu_TexSyncLoadStart launches it and ChildMenu_TexSyncIsLoaded is polled for its end. The
// queue has no lock: an entry call first waits for a running batch, and that wait or the poll
// empties the queue.
constexpr int QUEUE_MAX = 96;  // the team setting queues 37 slots and 28 face sheets
constexpr u32 STACK_SIZE = 32768;
constexpr s32 PRIORITY = 31;

struct ITEM {
    enum Kind : s32 { TEX, MCB } kind;
    s32 label;  // texture label or load-cache block
    s32 page;
};

struct TEX_WORK {
    KLV_THREAD thread;
    ITEM queue[QUEUE_MAX];
    s32 count;
    bool running;
    bool given[CHILDMENU_PAGE_LAST + 1];  // pages handed out since the set-up
};
TEX_WORK tex_work;

void thLoad(void*) {
    bool open = false;
    for (int i = 0; i < tex_work.count; i++) {
        const ITEM& it = tex_work.queue[i];
        if (it.kind == ITEM::MCB) {
            // One block is open at a time and stays open for the textures queued after it, so the
            // order of the entries matters.
            if (open) klvMcbClose();
            klvMcbOpen(u32(it.label));
            open = true;
        } else {
            TEXLoadPage(it.label, it.page);
        }
    }
    if (open) klvMcbClose();
}

void wait_thread() {
    if (!tex_work.running) return;
    while (!klvIsFinishedThread(&tex_work.thread)) OSSleepMicroseconds(1000);
    tex_work.running = false;
    tex_work.count = 0;
}

bool queue_item(ITEM::Kind kind, int label, int page) {
    // Blocks the caller until the batch ends; the queue is then empty and this entry opens a new
    // batch.
    if (tex_work.running) wait_thread();
    if (tex_work.count >= QUEUE_MAX) {
        cprintf("ChildMenu: texture queue full (label=%d)\n", label);
        return false;
    }
    tex_work.queue[tex_work.count++] = ITEM{kind, label, page};
    return true;
}

}  // namespace

void ChildMenu_TexInit() {
    // The thread reads tex_work, so it has to end before the memset.
    wait_thread();
    std::memset(&tex_work, 0, sizeof tex_work);
    tex_work.thread.entry = thLoad;
    tex_work.thread.stack_size = STACK_SIZE;
    tex_work.thread.stack = MEMAlloc(STACK_SIZE, 64, MEMAREA_GWORK, 20);
    tex_work.thread.priority = PRIORITY;
}

void ChildMenu_TexRel() {
    wait_thread();
    for (int p = CHILDMENU_PAGE_FIRST; p <= CHILDMENU_PAGE_LAST; p++)
        if (tex_work.given[p]) TEXFree(p);
    std::memset(tex_work.given, 0, sizeof tex_work.given);
    tex_work.count = 0;
}

int ChildMenu_TexSyncLoadEntry(int label, int page) {
    if (label <= 0) return -1;
    if (page < 0) {
        // A texture already held is returned without queueing it or marking its page as given.
        const int held = TEXGetTPageToFlab(label);
        if (held >= 0) return held;
        for (int p = CHILDMENU_PAGE_FIRST; p <= CHILDMENU_PAGE_LAST && page < 0; p++)
            if (TEX_isUse(p) == 0) page = p;
        if (page < 0) {
            cprintf("ChildMenu: no free texture page (label=%d)\n", label);
            return -1;
        }
    }
    if (page >= TPAGE_NUM) return -1;
    if (!queue_item(ITEM::TEX, label, page)) return -1;
    TEX_PageSet(page, label);
    // Pages beyond the child-menu range are not recorded, which also keeps the index inside given.
    if (page >= CHILDMENU_PAGE_FIRST && page <= CHILDMENU_PAGE_LAST) tex_work.given[page] = true;
    return page;
}

void ChildMenu_SyncLoadMcbEntry(int id) { queue_item(ITEM::MCB, id, -1); }

void ChildMenu_TexSyncLoadStart() {
    if (tex_work.running || tex_work.count == 0 || tex_work.thread.stack == nullptr) return;
    if (!klvCreateThread(&tex_work.thread)) app_err_prt("failed klvCreateThread");
    tex_work.running = true;
    klvResumeThread(&tex_work.thread);
}

// Also returns 1 for entries queued but not yet started, so call the start first.
int ChildMenu_TexSyncIsLoaded() {
    if (tex_work.running && klvIsFinishedThread(&tex_work.thread)) {
        tex_work.running = false;
        tex_work.count = 0;
    }
    return tex_work.running ? 0 : 1;
}

}  // namespace NSClubroomMenu
