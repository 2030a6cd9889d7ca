// A room character lent to a menu as a preview: placed beside the menu, turned, lit by a fixed
// camera and reloaded with what the menu changes. The actor stays the room manager's.
#pragma once
#include "platform/types.h"

class ClubroomActor;

class CClubroomDrawActor {
public:
    // A slot below 0 means the stored one.
    void StartDrawActor(int slot);
    // A slot below 0 hides the stored actor and forgets it; another slot is hidden, the stored kept.
    void EndDrawActor(int slot);
    // A screen point (852 x 480 layout) on the room floor; nothing without a stored slot.
    void SetDrawActorPos(int x, int y);
    void SetDrawActorDirection(f32 angle);
    // Stores the slot showing that player; false when no actor shows him.
    bool SetDrawActorNoFromChrID(int playerId);
    void ReqReLoad(int playerId, int number, int uniform, int away, int kit);
    // True (and the actor shown again) once its reload is over; -1 the stored slot.
    bool IsReLoaded(int slot);
    int GetActorChrID(int slot);
    void SetDraw(bool on, int slot);
    int slot() const { return m_slot; }

    // The fixed preview camera (library frame, z up) and action.
    static constexpr f32 kTarget[3] = {-1.0f, 0.0f, 1.2f};
    static constexpr int kViewAngle = 30, kAction = 12;

private:
    ClubroomActor* actor(int slot) const;
    s32 m_slot = -1;
};
