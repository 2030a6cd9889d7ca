// The sprite-set manager: one sprite-animation player whose data slots are split into numbered
// groups. A group is one on-screen element with alternative animations, at most one playing (in the
// play slot of its data slot); it keeps its place, layer, alpha and callback, and can queue a start
// for when another group's animation has ended.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class CSSManager : public CSprAnim {
public:
    typedef int (*CBFUNC)(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                          PRIM_SPR* prim);

    // A plain function and a user pointer as the player's callback.
    class CSSManagerCB : public SpriteAnimationCallback {
    public:
        CSSManagerCB(CBFUNC fn, void* user) : pFunc(fn), pUser(user) {}
        ~CSSManagerCB() override {}
        int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                             PRIM_SPR* prim) override {
            return pFunc != nullptr ? pFunc(pUser, part, ud, x, y, alpha, prim) : 0;
        }
        CBFUNC pFunc;
        void* pUser;
    };

    struct GROUP {
        s32 nBase;
        s32 nCount;
        s32 nCur;
        s32 nOT;
        s32 nX, nY;
        f32 fAlpha;
        SpriteAnimationCallback* pCb;
        GROUP* pAwait;
        u16 wQueue;
        s32 nNext;
        s32 nNextFlags;
    };
    enum : u16 { QUEUE_WAIT = 0x1 };

    CSSManager(int nGroups, int* counts);
    ~CSSManager();
    CSSManager(const CSSManager&) = delete;
    CSSManager& operator=(const CSSManager&) = delete;

    void SSM_CreateCallback(CBFUNC fn, void* user);
    void SSM_SetCallbackAll(SpriteAnimationCallback* cb);
    void SSM_SetCallback(int group, SpriteAnimationCallback* cb);
    int SSM_PlaySsa(int group, int anm, unsigned long flags);
    int SSM_NextPlaySsa(int group, int anm, unsigned long flags, int awaitedGroup);
    void SSM_Exec(int step, int arg);
    void SSM_EndSsa(int group);
    void SSM_EndSsaAll();
    void SSM_SSA_SetOffset(int group, long x, long y);
    void SSM_SSA_SetOT(int group, long ot);
    int SSM_GetAnmNo(int group) const;
    int SSM_SSA_GetNowFrame(int group) const;
    int SSM_SSA_GetEndFrame(int group) const;
    int SSM_isSsaExec(int group) const;
    int SSM_isSsaPlayExcludeLoop(int group) const;

    GROUP* pGroups;
    s32 nGroups;
    CSSManagerCB* pCallback;

private:
    GROUP* group(int g) const { return g >= 0 && g < nGroups ? &pGroups[g] : nullptr; }
    // The play slot of the group's current animation, -1 when none plays.
    int cur_slot(const GROUP* g) const { return g->nCur >= 0 ? g->nBase + g->nCur : -1; }
    void end_cur(GROUP* g);
    int start(GROUP* g, int anm, unsigned long flags);
};
