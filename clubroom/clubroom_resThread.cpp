// The room's resource loading thread and the child menus' texture-page bookkeeping on it.
#include "clubroom/clubroom_resThread.h"

#include <atomic>
#include <cassert>
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "library/klv_tex.h"
#include "library/wii_debug.h"
#include "platform/os/os.h"

namespace {

// Loads resources on one worker thread while the caller keeps running: items are queued while the
// worker is idle, started together, and then polled for completion. The ChildMenu functions sit on
// top and record which texture pages were handed out, so that a release frees those and leaves
// others alone. The calls go in the order ChildMenu_TexInit, entries, ChildMenu_TexSyncLoadStart,
// polling with ChildMenu_TexSyncIsLoaded, then ChildMenu_TexRel. They share gs_work, whose count
// the worker resets to zero when it ends.
constexpr s32 PRIORITY = 31;

ClubroomThread::Work gs_work;
std::atomic<u8> gs_HomeButtonNg{0};
// Pages handed out since ChildMenu_TexInit: the release frees them.
bool gs_given[NSClubroomMenu::CHILDMENU_PAGE_LAST + 1];

}  // namespace

void ClubroomThread_loadFunc(void* arg) {
    ClubroomThread::Work* w = static_cast<ClubroomThread::Work*>(arg);
    // The stop flag is looked at between items, so a load in progress finishes before the worker
    // leaves.
    for (int i = 0; i < w->count && w->stop == 0; i++) {
        const ClubroomThreadLoadItem& it = w->item[i];
        if (it.kind == ClubroomThreadLoadItem::KIND_MCB) {
            cprintf("mcb[%d]\n", int(it.value));
            klvMcbClose();
            klvMcbOpen(u32(it.value));
        } else if (it.kind == ClubroomThreadLoadItem::KIND_TEX) {
            const s8 old = klvTexSetAllocMem(0);
            TEXLoadPage(it.value, it.page);
            klvTexSetAllocMem(old);
        }
    }
    klvMcbClose();
    w->count = 0;
    gs_HomeButtonNg = 0;
}

ClubroomThread::Work* ClubroomThread::getInstance() { return &gs_work; }

void ClubroomThread::initialize() {
    // Comes before the fields are set, because release clears the stack pointer that start later
    // checks.
    if (isExec()) release();
    gs_work.thread.entry = ClubroomThread_loadFunc;
    gs_work.thread.arg = &gs_work;
    gs_work.thread.stack = gs_work.stack;
    gs_work.thread.stack_size = STACK_SIZE;
    gs_work.thread.priority = PRIORITY;
    gs_work.stop = 0;
    gs_work.count = 0;
    gs_HomeButtonNg = 0;
}

int ClubroomThread::entryItem(const ClubroomThreadLoadItem* item) {
    assert(!isExec() && "load items are queued only while the worker is idle");
    // Indexes run from 0 to 127; with 128 items queued the next one is refused and the queue stays
    // as it was.
    if (gs_work.count >= ITEM_MAX) {
        cprintf("ClubroomThread: queue full (kind %d value %d)\n", int(item->kind), int(item->value));
        return -1;
    }
    gs_work.item[gs_work.count] = *item;
    return gs_work.count++;
}

void ClubroomThread::start(bool wait) {
    if (gs_work.count <= 0) return;
    if (gs_work.thread.stack == nullptr) {
        cprintf("ClubroomThread: start without initialize\n");
        return;
    }
    gs_work.stop = 0;
    // Must precede the resume: a short job could otherwise clear the flag first and leave it set
    // after the worker has gone.
    gs_HomeButtonNg = 1;
    if (!klvCreateThread(&gs_work.thread)) {
        app_err_prt("failed klvCreateThread");
        return;
    }
    klvResumeThread(&gs_work.thread);
    if (wait)
        while (isExec()) OSSleepTicks(10 * OS_TIMER_CLOCK / 1000);
}

bool ClubroomThread::isExec() { return !klvIsFinishedThread(&gs_work.thread); }

void ClubroomThread::release() {
    if (isExec()) {
        gs_work.stop = 1;
        while (isExec()) OSSleepTicks(10 * OS_TIMER_CLOCK / 1000);
    }
    gs_work.thread.stack = nullptr;
    gs_HomeButtonNg = 0;
}

int NSClubroomResThread::isCanUseHomeButton_BstLoadThread() { return gs_HomeButtonNg ? 0 : 1; }

namespace NSClubroomMenu {

void ChildMenu_TexInit() {
    ClubroomThread::initialize();
    std::memset(gs_given, 0, sizeof gs_given);
}

void ChildMenu_TexRel() {
    // The worker has to be gone before pages are freed, or it could load into a page already given
    // back.
    ClubroomThread::release();
    // Drops items that were queued but never started, which release leaves counted.
    gs_work.count = 0;
    for (int p = CHILDMENU_PAGE_FIRST; p <= CHILDMENU_PAGE_LAST; p++)
        if (gs_given[p] && TEX_isUse(p)) TEXFree(p);
    std::memset(gs_given, 0, sizeof gs_given);
}

int ChildMenu_TexSyncLoadEntry(int label, int page) {
    if (label <= 0) return -1;
    // A negative page asks for one to be chosen. A page that already holds the label is returned
    // without queueing, and its gs_given mark stays as it was.
    if (page < 0) {
        const int held = TEXGetTPageToFlab(label);
        if (held >= 0) {
            cprintf("Menu_TEXSyncLoadEntry loaded syncloadskip flab[%d] texpage[%d]\n", label, held);
            return held;
        }
        page = TEX_Alloc(label, CHILDMENU_PAGE_FIRST, CHILDMENU_PAGE_LAST + 1);
        if (page < 0) {
            cprintf("ChildMenu: no free texture page (label=%d)\n", label);
            return -1;
        }
    }
    if (page >= TPAGE_NUM) return -1;
    const ClubroomThreadLoadItem it{ClubroomThreadLoadItem::KIND_TEX, label, page};
    if (ClubroomThread::entryItem(&it) < 0) return -1;
    TEX_PageSet(page, label);
    if (page >= CHILDMENU_PAGE_FIRST) gs_given[page] = true;
    return page;
}

int ChildMenu_SyncLoadMcbEntry(int id) {
    const ClubroomThreadLoadItem it{ClubroomThreadLoadItem::KIND_MCB, id, 0};
    return ClubroomThread::entryItem(&it);
}

void ChildMenu_TexSyncLoadStart() { ClubroomThread::start(false); }

int ChildMenu_TexSyncIsLoaded() { return ClubroomThread::isExec() ? 0 : 1; }

void ChildMenu_TexFree(int page) {
    if (page < CHILDMENU_PAGE_FIRST || page >= TPAGE_NUM) return;
    TEXFree(page);
    gs_given[page] = false;
}

void ChildMenu_TexFreeAll() {
    // Unlike ChildMenu_TexRel, this frees each page in use in the range, whether gs_given marks it
    // or not.
    for (int p = CHILDMENU_PAGE_FIRST; p <= CHILDMENU_PAGE_LAST; p++) {
        const int label = TEX_isUse(p);
        if (label == 0) continue;
        cprintf("ChildMenu_TexFreeAll [%d] filelabel [%d]\n", p, label);
        TEXFree(p);
        gs_given[p] = false;
    }
}

}  // namespace NSClubroomMenu
