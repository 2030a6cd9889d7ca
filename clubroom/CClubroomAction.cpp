// The room-action runner: requests are taken at one point of the character's frame, so an action
// always starts on a main call with its counts at 0.
#include "clubroom/CClubroomAction.h"

#include <cstring>

// Holds one running action and one pending request. setReq only records the request; applyReq
// swaps it in after running the old action's destruct function, and exec looks the function up in
// the table given to setting. An action of -1 means none, so a fresh runner executes nothing until
// a request has been applied.
void CClubroomAction::initialize() {
    m_flags = 0;
    m_current = m_request = m_previous = -1;
    m_blend = m_reqBlend = 0;
    m_stepCount = m_loopCount = 0;
    std::memset(m_work, 0, sizeof m_work);
    m_packNum = 0;
    m_packs = nullptr;
    m_owner = nullptr;
}

void CClubroomAction::reset() {
    const s32 n = m_packNum;
    stActionFuncPack* p = m_packs;
    void* o = m_owner;
    initialize();
    m_packNum = n, m_packs = p, m_owner = o;
}

void CClubroomAction::setting(int count, stActionFuncPack* packs, void* owner) {
    initialize();
    m_packNum = count;
    m_packs = packs;
    m_owner = owner;
}

bool CClubroomAction::setReq(int action, int blend, bool force) {
    if (!force && action == m_current) return false;
    m_request = action;
    m_reqBlend = blend;
    return true;
}

void CClubroomAction::applyReq() {
    if (m_request == -1) {
        m_stepCount++;
        return;
    }
    // Has to run before m_current changes, because exec picks the destruct function by m_current.
    // With no action yet (-1) it returns at once.
    exec(actFunc_EXECLEVEL_DESTRUCT);
    m_previous = m_current;
    m_current = m_request;
    m_request = -1;
    m_stepCount = m_loopCount = 0;
    m_blend = m_reqBlend;
    m_reqBlend = 0;
    m_flags &= ~1u;
}

void CClubroomAction::exec(EXECLEVEL level) {
    if (m_current < 0 || m_packs == nullptr || m_current >= m_packNum) return;
    const stActionFuncPack& p = m_packs[m_current];
    ActFunc f = level == actFunc_EXECLEVEL_MAIN ? p.main : p.destruct;
    if (f != nullptr) f(this);
}
