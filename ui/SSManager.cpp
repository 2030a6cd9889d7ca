// The sprite-set manager's groups, their starts, queued starts and queries.
#include "ui/SSManager.h"

// Splits one player's slots into consecutive groups: counts 3 and 2 give bases 0 and 3, so
// animation 1 of group 1 is slot 4. Immediate and queued starts both end the group's current
// animation and then go through start, which hands the group's stored place, layer and callback to
// the player. SSM_NextPlaySsa only records a request; SSM_Exec has to run each step to release it
// and to advance the player. A negative count makes an empty group.
CSSManager::CSSManager(int n, int* counts) : pGroups(nullptr), nGroups(0), pCallback(nullptr) {
    if (n < 0) n = 0;
    pGroups = n > 0 ? new GROUP[n] : nullptr;
    int total = 0;
    for (int i = 0; i < n; i++) {
        GROUP& g = pGroups[i];
        const int c = counts != nullptr && counts[i] > 0 ? counts[i] : 0;
        g = GROUP{total, c, -1, 0, 0, 0, 1.0f, nullptr, nullptr, 0, -1, 0};
        total += c;
    }
    nGroups = n;
    SSA_alloc(total);
}

CSSManager::~CSSManager() {
    delete[] pGroups;
    delete pCallback;
}

// The callback object is made once and then retargeted, so pointers already handed to the player
// stay valid.
void CSSManager::SSM_CreateCallback(CBFUNC fn, void* user) {
    if (pCallback == nullptr)
        pCallback = new CSSManagerCB(fn, user);
    else
        pCallback->pFunc = fn, pCallback->pUser = user;
    SSM_SetCallbackAll(pCallback);
}

void CSSManager::SSM_SetCallbackAll(SpriteAnimationCallback* cb) {
    for (int i = 0; i < nGroups; i++) pGroups[i].pCb = cb;
}

void CSSManager::SSM_SetCallback(int g, SpriteAnimationCallback* cb) {
    if (GROUP* p = group(g)) p->pCb = cb;
}

void CSSManager::end_cur(GROUP* g) {
    if (g->nCur >= 0) EndSsa(cur_slot(g));
    g->nCur = -1;
}

// The range check keeps a group out of its neighbour's slots. nCur is set only on success, and the
// alpha is applied afterwards because PlaySsa takes none.
int CSSManager::start(GROUP* g, int anm, unsigned long flags) {
    if (anm < 0 || anm >= g->nCount) return -1;
    const int slot = g->nBase + anm;
    const int r = PlaySsa(slot, g->nOT, g->nX, g->nY, flags, g->pCb);
    if (r >= 0) {
        SSA_SetAlpha(slot, g->fAlpha);
        g->nCur = anm;
    }
    return r;
}

int CSSManager::SSM_PlaySsa(int gi, int anm, unsigned long flags) {
    GROUP* g = group(gi);
    if (g == nullptr) return -1;
    end_cur(g);
    g->wQueue = 0;
    g->nNext = -1;
    return start(g, anm, flags);
}

// A refused request leaves an earlier queued start in place; an accepted one replaces it. With a
// negative awaited group the group waits for its own animation.
int CSSManager::SSM_NextPlaySsa(int gi, int anm, unsigned long flags, int awaited) {
    GROUP* g = group(gi);
    GROUP* w = awaited < 0 ? g : group(awaited);
    if (g == nullptr || w == nullptr || anm < 0 || anm >= g->nCount) return 0;
    g->pAwait = w;
    g->wQueue |= QUEUE_WAIT;
    g->nNext = anm;
    g->nNextFlags = s32(flags);
    return 1;
}

void CSSManager::SSM_Exec(int step, int arg) {
    for (int i = 0; i < nGroups; i++) {
        GROUP* g = &pGroups[i];
        if (g->nNext < 0 || !(g->wQueue & QUEUE_WAIT)) continue;
        GROUP* w = g->pAwait != nullptr ? g->pAwait : g;
        // An awaited group with nothing playing lets the start through at once.
        if (w->nCur >= 0 && sPlayNum > 0 && !(SlotFlags(cur_slot(w)) & SSA_END)) continue;
        end_cur(w);
        w->wQueue = 0;
        // Read before the clearing below, since w may be g itself.
        const int next = g->nNext;
        const unsigned long flags = u32(g->nNextFlags);
        w->nNext = -1;
        end_cur(g);
        g->wQueue = 0;
        g->nNext = -1;
        start(g, next, flags);
    }
    // Runs after the queued starts, so these get their first step in the same call.
    Exec(step, arg);
}

void CSSManager::SSM_EndSsa(int gi) {
    GROUP* g = group(gi);
    if (g == nullptr) return;
    end_cur(g);
    g->wQueue = 0;
    g->nNext = -1;
}

void CSSManager::SSM_EndSsaAll() {
    for (int i = 0; i < nGroups; i++) SSM_EndSsa(i);
}

void CSSManager::SSM_SSA_SetOffset(int gi, long x, long y) {
    GROUP* g = group(gi);
    if (g == nullptr) return;
    if (g->nCur >= 0) SSA_SetOffset(cur_slot(g), x, y);
    g->nX = s32(x);
    g->nY = s32(y);
}

void CSSManager::SSM_SSA_SetOT(int gi, long ot) {
    GROUP* g = group(gi);
    if (g == nullptr) return;
    if (g->nCur >= 0) SSA_SetOT(cur_slot(g), int(ot));
    g->nOT = s32(ot);
}

int CSSManager::SSM_GetAnmNo(int gi) const {
    const GROUP* g = group(gi);
    return g != nullptr ? g->nCur : -1;
}

// Counts in 1/32 frame: frame 10 reads as 320.
int CSSManager::SSM_SSA_GetNowFrame(int gi) const {
    const GROUP* g = group(gi);
    if (g == nullptr || g->nCur < 0 || SlotFlags(cur_slot(g)) == 0) return 0;
    return pstPlay[cur_slot(g)].lTime;
}

int CSSManager::SSM_SSA_GetEndFrame(int gi) const {
    const GROUP* g = group(gi);
    if (g == nullptr || g->nCur < 0 || SlotFlags(cur_slot(g)) == 0) return 0;
    return pstPlay[cur_slot(g)].lEndTime;
}

int CSSManager::SSM_isSsaExec(int gi) const {
    const GROUP* g = group(gi);
    if (g == nullptr || g->nCur < 0 || sPlayNum <= 0) return 0;
    return (SlotFlags(cur_slot(g)) & SSA_END) == 0 ? 1 : 0;
}

// A looping animation answers 0, so a wait on this cannot hang on one.
int CSSManager::SSM_isSsaPlayExcludeLoop(int gi) const {
    const GROUP* g = group(gi);
    if (g == nullptr || g->nCur < 0 || sPlayNum <= 0) return 0;
    const u32 f = SlotFlags(cur_slot(g));
    return !(f & SSA_LOOP) && (f & (SSA_START | SSA_PLAY)) ? 1 : 0;
}
