// The room actions: one generic action that plays an action record of the event data, for every
// action id.
#include <algorithm>

#include "chara/ChrAttach.h"
#include "clubroom/clubroom.h"
#include "library/klv_calc.h"

namespace NSClubroomActorAction {

namespace {

using EM = ClubroomEventManager;

// The work words of the generic action.
enum { W_TIME = 0, W_LOOPS = 1 };

// Every action id gets the same pair of functions, so the ids differ only in their event data
// record. Runs once, during static initialisation through s_filled.
CClubroomAction::stActionFuncPack* fill_table(CClubroomAction::stActionFuncPack* t) {
    for (int i = 0; i < ACT_NUM; i++) t[i] = {funcROOM_ACT_Default, funcROOM_ACT_Default_Des};
    return t;
}

// The cast is unchecked, so the action's owner must be a ClubroomActor or null.
ClubroomActor* owner_of(CClubroomAction* r) { return static_cast<ClubroomActor*>(r->getOwner()); }

// The record of an action id, null outside the table (a forced debug action may be anything).
const stRoomAction* act_of(int id) { return EM::isResData() && id >= 0 && id < EM::getTableCount(EM::TBL_ACT) ? EM::getActTbl(id) : nullptr; }

void start_emote(ClubroomActor* c, int emote) {
    ClubroomEffect& e = c->emote();
    if (emote == -1) {
        if (e.getId() >= 0) e.release();
        return;
    }
    // An emote that is already running is left alone, so consecutive actions with the same emote
    // show it without a restart.
    if (e.getId() == emote) return;
    if (e.getId() >= 0) e.release();
    e.generate(emote, true, c->getWork(), nullptr, 0.0f);
}

// Brings both hands in line with the record: a different item is detached first, the same kind is
// kept, and a new one is attached only once the actor has a model.
void hold_items(ClubroomActor* c, const stRoomAction& a) {
    ClubroomManager* m = c->manager();
    s32 bodyKind = c->def != nullptr ? s32(c->def->body_type) : 0;
    if (c->slot == 17) bodyKind = bodyKind == 4 ? 6 : bodyKind == 5 ? 7 : bodyKind;
    for (int h = 0; h < 2; h++) {
        const s32 want = a.item[h];
        if (c->getItemKind(h) != -1 && c->getItemKind(h) != want) c->detachItem(h);
        if (c->hasModel() && want >= 0 && c->getItemKind(h) != want && m != nullptr) {
            const int handle = m->allocAttachItemHandle(want);
            c->attachItem(h, want, handle);
            if (handle >= 0) {
                ClubroomItem* item = m->getAttachItem(handle);
                ChrAttachWork* work = m->allocAttachItemAttachWork(handle);
                // Each body kind has 56 bytes, 28 per hand: kind 4 in slot 17 becomes 6, so hand 1
                // reads at 6 * 56 + 28 = 364.
                const u8* place = EM::getJointItemDataTbl(want) + 56 * std::clamp(bodyKind, 0, 7) + 28 * h;
                ChrAttach_Attach(c->getWork(), item->getWork(), const_cast<u8*>(place), s_jointNodeName[h], work, 0, nullptr);
                item->setForceNoDraw(false);
                item->setDraw(true);
            }
        }
        if (want >= 0 && c->getItemHandle(h) >= 0 && m != nullptr) {
            ClubroomItem* item = m->getAttachItem(c->getItemHandle(h));
            for (int k = 0; k < ClubroomItem::ANM_KINDS; k++) {
                // Also reached by an item kept from the previous action: it goes back to frame 0
                // and then plays or stands still as this record says.
                item->setAnmUpdateRate(k, s32(a.item_anm) == 1 ? 1.0f : 0.0f);
                item->setAnmFrame(k, 0.0f);
            }
        }
    }
}

// Whether this animation end brings the remaining loops to 0.
bool loops_done(CClubroomAction* r, bool ended) {
    if (!ended) return false;
    return --r->work()[W_LOOPS] <= 0;
}

}  // namespace

CClubroomAction::stActionFuncPack pActTbl[ACT_NUM];
const char* s_jointNodeName[2][2] = {{"arm3L", "hand2L"}, {"arm3R", "hand2R"}};
static CClubroomAction::stActionFuncPack* const s_filled = fill_table(pActTbl);

CClubroomAction::stActionFuncPack* getROOM_ACTFuncPackAddr() { return s_filled; }

int funcROOM_ACT_Default(CClubroomAction* r) {
    ClubroomActor* c = owner_of(r);
    const stRoomAction* ap = act_of(r->getCurrent());
    if (c == nullptr || ap == nullptr) return 1;
    const stRoomAction& a = *ap;
    // 1. the first main call
    if (r->getStepCount() == 0) {
        if (s32(a.anm) != -1) c->setAnimation(a.anm, r->getBlend());
        r->work()[W_LOOPS] = s32(a.loops) + klvRndi(0, std::max(0, s32(a.loops_rnd)));
        // Only read when end_mode is 0 or more: 120 with a random 30 gives 150, and the action
        // ends at step count 151.
        r->work()[W_TIME] = s32(a.end_mode) + (s32(a.time_rnd) > 0 ? klvRndi(0, a.time_rnd) : 0);
        if (s32(a.face) >= 0) c->faceSetting(&a);
        c->kubifuri().flag |= UtilityKit::stKubifuriWork::FLAG_NO_LOOK;
        start_emote(c, a.emote);
        hold_items(c, a);
    }
    // 2.
    if (c->emote().getId() >= 0) {
        colli::_Vec3D p = c->getHeadPos();
        // The room parameter is in hundredths: 150 lifts the emote 1.5 above the head.
        p.z += f32(EM::getRoomParam(64)) / 100.0f;
        c->emote().setPos(&p);
    }
    // 3.
    const bool ended = c->isAnimationEnd();
    if (ended) r->addLoopCount();
    // 4.
    if (s32(a.next) == -1) return 1;
    bool end = false;
    const s32 mode = a.end_mode;
    if (mode >= 0) end = r->getStepCount() > r->work()[W_TIME];
    else if (mode == -1) end = loops_done(r, ended);
    else if (mode == -2) end = !c->isPointed();
    else if (mode == -3) end = c->isPointed() ? loops_done(r, ended) : true;
    if (end) r->setReq(a.next, 10, true);
    return 1;
}

// An emote marked to be kept outlives its action; start_emote of the following action then
// continues, replaces or releases it.
int funcROOM_ACT_Default_Des(CClubroomAction* r) {
    ClubroomActor* c = owner_of(r);
    const stRoomAction* a = act_of(r->getCurrent());
    if (c == nullptr || a == nullptr) return 1;
    if (s32(a->emote_keep) == -1 && c->emote().getId() >= 0) c->emote().release();
    return 1;
}

}  // namespace NSClubroomActorAction
