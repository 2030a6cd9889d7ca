// The character select's model loader: a worker thread of its own that registers the characters of
// picked players while the menu runs; the HOME button menu waits for it.
#include <cstring>

#include "app/file_res.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/wii_debug.h"
#include "menu/MenuMgCharacterSelect.h"
#include "match/PlayerDef.h"
#include "platform/os/os.h"

// Queues model loads and runs them in order, one batch at a time, on a worker thread. queuePlayer
// appends requests to pending; start moves them to working and wakes the worker, whose threadExec
// walks that copy. Requests queued during a run wait in pending for a later start. The atomics
// stop and running carry the state between the two threads.
MenuMgCharacterSelectThread* MenuMgCharacterSelectThread::s_pThread;

namespace {

constexpr s32 kAnmidTbl[6] = {96, 97, 99, 98, 100, 101};
constexpr u32 kPlayerBlock = 98816;  // + player ID: the player's own models
constexpr u32 kTeamBlock = 0x20000, kSecondUniform = 0x100;

bool registered(int chr) { return MDLIsRegist(chr) != 0; }

void run_request(const MGCS_LOAD_REQ& r) {
    switch (r.kind) {
    case MGCS_REQ_BLOCK:
        // The block opened here stays open for the requests that follow, so each block request
        // must come before the registration that needs it.
        klvMcbClose();
        klvMcbOpen(u32(r.a));
        cprintf("threadExec mcb: [%d]\n", int(r.a));
        break;
    case MGCS_REQ_CHARACTER:
        // Checked again at load time: two picks of the same character can both be queued before
        // the first one is registered.
        if (!registered(int(r.a))) CHRRegist(int(r.a), int(r.b));
        break;
    case MGCS_REQ_MODEL:
        if (!registered(int(r.a))) {
            if (PCHRDT* m = MDLGet(int(r.a))) {
                m->flags = u32(m->flags) | MDLF_ANM_B;
                // Body type 2 gives set 99; an out-of-range value such as 7 falls back to entry 0,
                // set 96.
                m->anm_b = kAnmidTbl[r.b >= 0 && r.b < 6 ? r.b : 0];
            }
            MDLRegist(int(r.a));
        }
        break;
    default: break;
    }
}

}  // namespace

bool MenuMgCharacterSelectThread::queue(long kind, long a, long b) {
    if (pendingNum >= MGCS_REQ_MAX) return false;
    pending[pendingNum++] = MGCS_LOAD_REQ{kind, a, b};
    return true;
}

bool MenuMgCharacterSelectThread::isFinished() { return klvIsFinishedThread(&thread) != 0; }

int MenuMgCharacterSelectThread::start() {
    // A refusal during a run leaves pending untouched, so the caller has to call again later.
    if (pendingNum == 0 || !isFinished()) return 0;
    stop.store(0);
    std::memcpy(working, pending, sizeof(MGCS_LOAD_REQ) * size_t(pendingNum));
    workingNum = pendingNum;
    pendingNum = 0;
    thread.entry = [](void* p) { MenuMgCharacterSelectThread_loadFunc(p); };
    thread.arg = this;
    thread.stack = stack;
    thread.stack_size = sizeof stack;
    thread.priority = 31;
    // Set before the worker can run: a store after the resume could overwrite the worker's final 0
    // and block the HOME button menu.
    running.store(1);
    if (!klvCreateThread(&thread)) {
        // No worker to be had: the picks still load, on this thread.
        cprintf("MenuMgCharacterSelectThread: no thread, loading in place\n");
        threadExec();
        return 1;
    }
    klvResumeThread(&thread);
    return 1;
}

void MenuMgCharacterSelectThread::threadExec() {
    // 1.
    bool stopped = false;
    for (long i = 0; i < workingNum; i++) {
        // Looked at only between requests; a load already begun is completed.
        if (stop.load()) {
            stopped = true;
            break;
        }
        run_request(working[i]);
    }
    // 2.
    klvMcbClose();
    stop.store(0);
    workingNum = 0;
    // 3.
    if (stopped) pendingNum = 0;
    running.store(0);
}

void MenuMgCharacterSelectThread::release() {
    // If no run is on, the flag stays 1 until start clears it.
    stop.store(1);
    while (!isFinished()) OSSleepMilliseconds(1);
    pendingNum = 0;
}

int MenuMgCharacterSelectThread::queuePlayer(const PLAYER_DEF& def, int teamId, bool secondUniform) {
    int n = 0;
    const int main = s32(def.face_mdl[0]), second = s32(def.body_mdl);
    if (main > 0 && !registered(main)) {
        queue(MGCS_REQ_BLOCK, long(kPlayerBlock) + s32(def.ply_id), 0);
        queue(MGCS_REQ_CHARACTER, main, s32(def.ply_id));
        n += 2;
    }
    if (second > 0 && !registered(second)) {
        // Team 3 in its second uniform gives 0x20000 + 3 + 0x100 = 0x20103.
        queue(MGCS_REQ_BLOCK, long(kTeamBlock) + teamId + (secondUniform ? kSecondUniform : 0), 0);
        queue(MGCS_REQ_MODEL, second, s32(def.body_type));
        n += 2;
    }
    return n;
}

int MenuMgCharacterSelectThread_loadFunc(void* p) {
    static_cast<MenuMgCharacterSelectThread*>(p)->threadExec();
    cprintf("-------------------------------\n");
    cprintf("MenuMgCharacterSelectThread_loadFunc end\n");
    cprintf("-------------------------------\n");
    return 0;
}

int MenuMgCharacterSelectThread_isCanUseHomeButton() {
    const MenuMgCharacterSelectThread* t = MenuMgCharacterSelectThread::s_pThread;
    return t == nullptr || t->running.load() == 0 ? 1 : 0;
}
