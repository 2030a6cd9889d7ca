// The room-action runner inside every room character: the current and the requested action,
// switched at one fixed point of the character's frame, and the generic action that interprets an
// action record of the event data (animation, face, emote, held items, when it ends and what
// follows).
#pragma once
#include "platform/types.h"

class CClubroomAction {
public:
    typedef int (*ActFunc)(CClubroomAction* runner);
    struct stActionFuncPack {
        ActFunc main;      // every frame
        ActFunc destruct;  // once, when the action is replaced
    };
    enum EXECLEVEL { actFunc_EXECLEVEL_MAIN = 0, actFunc_EXECLEVEL_DESTRUCT = 1 };
    static constexpr int WORK_SIZE = 64;

    void initialize();
    void reset();
    void setting(int count, stActionFuncPack* packs, void* owner);
    // False (and nothing changes) when not forced and the action already runs; the later request
    // of a frame wins.
    bool setReq(int action, int blend, bool force);
    void applyReq();
    void exec(EXECLEVEL level);

    int getCurrent() const { return m_current; }
    int getRequest() const { return m_request; }
    int getPrevious() const { return m_previous; }
    int getBlend() const { return m_blend; }
    int getStepCount() const { return m_stepCount; }
    int getLoopCount() const { return m_loopCount; }
    void addLoopCount() { m_loopCount++; }
    void* getOwner() const { return m_owner; }
    s32* work() { return m_work; }

private:
    u32 m_flags = 0;
    s32 m_current = -1, m_request = -1, m_previous = -1;
    s32 m_blend = 0, m_reqBlend = 0;
    s32 m_stepCount = 0, m_loopCount = 0;
    s32 m_packNum = 0;
    stActionFuncPack* m_packs = nullptr;
    void* m_owner = nullptr;
    s32 m_work[WORK_SIZE / 4] = {};
};

namespace NSClubroomActorAction {
constexpr int ACT_NUM = 655;
extern CClubroomAction::stActionFuncPack pActTbl[ACT_NUM];
// The hands' joint names handed to the character attachment: left {arm, hand}, right {arm, hand}.
extern const char* s_jointNodeName[2][2];
CClubroomAction::stActionFuncPack* getROOM_ACTFuncPackAddr();
int funcROOM_ACT_Default(CClubroomAction* runner);
int funcROOM_ACT_Default_Des(CClubroomAction* runner);
}  // namespace NSClubroomActorAction
