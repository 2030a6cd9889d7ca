// The room's resource loading thread: one worker with a queue of load items (switch the load
// cache to a recorded block, or load a file into a texture page), run in order on a thread of its
// own once started. The room's child menus and the menus of other programs load their textures
// through it; the HOME button menu waits while it runs.
#pragma once
#include "library/wii_thread.h"
#include "platform/types.h"

struct ClubroomThreadLoadItem {
    enum : s32 { KIND_MCB = 0, KIND_TEX = 1 };
    s32 kind;   // KIND_MCB: close the open block and open `value`; KIND_TEX: label `value` into `page`
    s32 value;
    s32 page;
};

class ClubroomThread {
public:
    static constexpr int ITEM_MAX = 128;
    static constexpr u32 STACK_SIZE = 0x8000;
    struct Work {
        alignas(32) u8 stack[STACK_SIZE];
        KLV_THREAD thread;
        volatile s32 stop;
        s32 count;
        ClubroomThreadLoadItem item[ITEM_MAX];
    };

    static Work* getInstance();
    static void initialize();
    // Queues a copy of the item; the index it took, or -1 (a full queue) with a console line.
    static int entryItem(const ClubroomThreadLoadItem* item);
    // Starts the worker on the queued items; an empty queue starts nothing.
    static void start(bool wait = false);
    static bool isExec();
    // Asks a running worker to stop after its current item and waits for it; the items not yet
    // run are dropped. The next start needs initialize again.
    static void release();
};

void ClubroomThread_loadFunc(void* arg);

namespace NSClubroomResThread {
// 1 while the worker is not running.
int isCanUseHomeButton_BstLoadThread();
}
