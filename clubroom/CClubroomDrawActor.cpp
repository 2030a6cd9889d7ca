// The menu preview actor.
#include "clubroom/CClubroomDrawActor.h"

#include <cmath>

#include "clubroom/clubroom.h"
#include "colli/Quater.h"
#include "colli/klv_colli.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "ui/UtilityKit.h"

// Drives one room actor as a preview through a stored slot number, fetching the actor from the
// room manager on each call instead of keeping a pointer. StartDrawActor or
// SetDrawActorNoFromChrID stores the slot; placing and turning work on that slot alone, while
// calls that take a slot fall back to it for a negative argument. Without a manager or actor a
// call does nothing or returns false or -1.
ClubroomActor* CClubroomDrawActor::actor(int slot) const {
    ClubroomManager* m = ClubroomManager::getInstance();
    const int s = slot < 0 ? m_slot : slot;
    return m != nullptr ? m->getActor(s) : nullptr;
}

void CClubroomDrawActor::StartDrawActor(int slot) {
    const int s = slot < 0 ? m_slot : slot;
    ClubroomManager* m = ClubroomManager::getInstance();
    ClubroomActor* a = m != nullptr ? m->getActor(s) : nullptr;
    if (a == nullptr) return;
    m->setProjectionShadow(s, true);
    // the eye looks down the (0, 1, 0.5) direction from 8 units away
    const f32 e = 8.0f / std::sqrt(1.25f);
    for (int i = 0; i < 3; i++) klvwk.cam_trg[i] = kTarget[i];
    klvwk.cam_eye[0] = kTarget[0], klvwk.cam_eye[1] = e, klvwk.cam_eye[2] = kTarget[2];
    klvwk.cam_fov = kViewAngle;
    // Forced, so the preview action starts afresh even when the actor already runs it.
    a->action().setReq(kAction, 0, true);
    a->setVisible(true);
    a->setPause(false);
    a->resetTurn();
    m_slot = s;
}

void CClubroomDrawActor::EndDrawActor(int slot) {
    int s = slot;
    if (slot < 0) {
        s = m_slot;
        m_slot = -1;
    }
    // With nothing stored s is still -1, and the test keeps that from reaching actor().
    if (ClubroomActor* a = s >= 0 ? actor(s) : nullptr) a->setVisible(false);
}

void CClubroomDrawActor::SetDrawActorPos(int x, int y) {
    ClubroomActor* a = m_slot >= 0 ? actor(m_slot) : nullptr;
    if (a == nullptr) return;
    x = UtilityKit::PartTextX(x);  // a layout place: on the screen it stands further left on 4:3
    colli::_Vec3D p{}, floor{};
    UtilityKit::getScreenPosTo3DMdlPosField(&p, f32(x), f32(y));
    // the floor point comes in the collision frame, whose x is the room's x mirrored
    colli::CoordinateCollisionToKlv(&floor, &p);
    colli::_Vec3D at{};
    // Only x is taken over; y and z stay 0, so the preview moves sideways only.
    at.x = floor.x;
    a->setPos(at);
    ClubroomManager::getInstance()->physRestart();
}

void CClubroomDrawActor::SetDrawActorDirection(f32 angle) {
    if (ClubroomActor* a = m_slot >= 0 ? actor(m_slot) : nullptr) a->setFacing(angle);
}

bool CClubroomDrawActor::SetDrawActorNoFromChrID(int playerId) {
    ClubroomManager* m = ClubroomManager::getInstance();
    const int s = m != nullptr ? m->getActorIdx(playerId) : -1;
    if (s < 0) return false;
    // Stored only on success, so a failed search keeps the earlier slot.
    m_slot = s;
    return true;
}

void CClubroomDrawActor::ReqReLoad(int playerId, int number, int uniform, int away, int kit) {
    ClubroomActor* a = actor(-1);
    if (a == nullptr) return;
    // Stays hidden until IsReLoaded finds the reload over and shows it again, so the caller has to
    // poll that.
    a->setVisible(false);
    a->reqReLoad(playerId, number, uniform, away, kit);
}

bool CClubroomDrawActor::IsReLoaded(int slot) {
    ClubroomActor* a = actor(slot);
    if (a == nullptr) return false;
    const int st = a->getModelState();
    // An empty model counts as over, otherwise a caller polling an actor without a model would
    // wait forever.
    const bool done = st == ClubroomActor::MODEL_EMPTY ||
                      (st != ClubroomActor::MODEL_RELOAD && st != ClubroomActor::MODEL_LOADING && !a->isLoadPending());
    if (done) a->setVisible(true);
    return done;
}

int CClubroomDrawActor::GetActorChrID(int slot) {
    const ClubroomActor* a = actor(slot);
    return a != nullptr && a->def != nullptr ? int(a->def->ply_id) : -1;
}

void CClubroomDrawActor::SetDraw(bool on, int slot) {
    if (ClubroomActor* a = actor(slot)) a->setVisible(on);
}
