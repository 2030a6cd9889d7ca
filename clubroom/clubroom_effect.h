// One particle effect of the club room: an emote over a head, a seasonal map effect or an object's
// effect, named by a small id into one of two fixed tables; it follows a base position and hides
// itself when the camera comes too close.
#pragma once
#include "colli/Vec3D.h"
#include "platform/types.h"

struct _PWORK;

class ClubroomEffect {
public:
    struct Setting {
        const char* name;
        u32 flags;  // 0x2: add the owner's height value
        f32 x, y, z;
        s32 w20;
    };
    static constexpr int ACTOR_NUM = 15, OBJECT_NUM = 23;
    static const Setting s_effectActorSettingTbl[ACTOR_NUM];
    static const Setting s_effectNoSettingTbl[OBJECT_NUM];

    // The room's effect project registered and relocated; every effect destroyed.
    static void initAll();
    static void termAll();
    static bool isRoomEffectInit();

    // Where an effect of that setting shows: its base plus the offset (and the owner's height),
    // lifted out of view within 5.0 of the eye on the floor plane.
    static void placeOf(const colli::_Vec3D& base, const Setting& s, const _PWORK* owner, const float eye[3], float out[3]);

    void initialize();
    bool generate(int id, bool actor, _PWORK* owner, const colli::_Vec3D* pos, float facing);
    bool release();
    bool update();
    void setPos(const colli::_Vec3D* pos);
    void setPause(bool) {}
    int getId() const { return m_id; }
    u32 getHandle() const { return m_handle; }

private:
    s32 m_id = -1;
    u32 m_handle = 0;
    const Setting* m_setting = nullptr;
    colli::_Vec3D m_base{};
    s32 m_w10 = -1;
    _PWORK* m_owner = nullptr;
};
