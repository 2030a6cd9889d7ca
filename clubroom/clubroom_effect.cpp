// The club room's particle effects.
#include "clubroom/clubroom_effect.h"

#include <cmath>

#include "app/file_res.h"
#include "chara/pchr.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"

// Creates, places and destroys one particle effect through the klvEff library. generate looks up a
// row by id in one of two fixed tables and stores the handle, row, base and owner only once the
// library has returned a non-zero handle. update works out the position again from those stored
// values, while setPos changes just the base, so a move shows at the next update. A zero handle
// stands for no effect, and both update and release then return false.
const ClubroomEffect::Setting ClubroomEffect::s_effectActorSettingTbl[ACTOR_NUM] = {
    {"EFF_CHR00_Talk", 0, 0, 0, 0, 0},     {"EFF_CHR01_Stress", 0, 0, 0, 0, 0}, {"EFF_CHR02_Rash", 0, 0, 0, 0, 0},
    {"EFF_CHR03_Sleep", 0, 0, 0, 0, 0},    {"EFF_CHR04_Exclam", 0, 0, 0, 0, 0}, {"EFF_CHR05_Question", 0, 0, 0, 0, 0},
    {"EFF_CHR06_humming", 0, 0, 0, 0, 0},  {"EFF_CHR07_Hung", 0, 0, 0, 0, 0},   {"EFF_CHR08_Heart", 0, 0, 0, 0, 0},
    {"EFF_CHR09_Anger", 0, 0, 0, 0, 0},    {"EFF_CHR10_Light", 0, 0, 0, 0, 0},  {"EFF_CHR11_Smile", 0, 0, 0, 0, 0},
    {"EFF_CHR12_Rash2", 0, 0, 0, 0, 0},    {"EFF_CHR13_Quorrel", 0, 0, 0, 0, 0}, {"EFF_CHR14_WaiWai", 0, 0, 0, 0, 0},
};
// The row number is the id passed to generate, so reordering rows changes which effect an id
// names; ids 13 and 21 both give EFF_OBJ_curry. With flags and offsets all zero here, placeOf
// leaves the base as it is apart from the hiding rule.
const ClubroomEffect::Setting ClubroomEffect::s_effectNoSettingTbl[OBJECT_NUM] = {
    {"EFF_MAP_Spring_01", 0, 0, 0, 0, 0}, {"EFF_MAP_Summer_01", 0, 0, 0, 0, 0}, {"EFF_MAP_Fall_01", 0, 0, 0, 0, 0},
    {"EFF_MAP_Winter_01", 0, 0, 0, 0, 0}, {"EFF_MAP_Spring_02", 0, 0, 0, 0, 0}, {"EFF_MAP_Fall_02", 0, 0, 0, 0, 0},
    {"EFF_MAP_Winter_02", 0, 0, 0, 0, 0}, {"OBJ_TORNADO", 0, 0, 0, 0, 0},       {"EFF_ITMBOX_Open", 0, 0, 0, 0, 0},
    {"EFF_ITMBOX_Add", 0, 0, 0, 0, 0},    {"EFF_KANBAN_appear", 0, 0, 0, 0, 0}, {"EFF_OBJ_kira", 0, 0, 0, 0, 0},
    {"EFF_OBJ_cake", 0, 0, 0, 0, 0},      {"EFF_OBJ_curry", 0, 0, 0, 0, 0},     {"EFF_OBJ_hamburg", 0, 0, 0, 0, 0},
    {"EFF_OBJ_brenlow", 0, 0, 0, 0, 0},   {"EFF_OBJ_dunvesk", 0, 0, 0, 0, 0},   {"EFF_OBJ_toufu", 0, 0, 0, 0, 0},
    {"EFF_OBJ_suihank", 0, 0, 0, 0, 0},   {"EFF_OBJ_stove", 0, 0, 0, 0, 0},     {"EFF_OBJ_noodle", 0, 0, 0, 0, 0},
    {"EFF_OBJ_curry", 0, 0, 0, 0, 0},     {"EFF_OBJ_mochi", 0, 0, 0, 0, 0},
};

namespace {
bool s_bRoomEffectInit = false;
constexpr f32 kHideDistance = 5.0f, kHiddenHeight = 1000.0f;
}  // namespace

void ClubroomEffect::initAll() {
    EFFRegist(5);
    klvEffRelocate();
    s_bRoomEffectInit = true;
}

void ClubroomEffect::termAll() {
    klvEffDestroyAll();
    s_bRoomEffectInit = false;
}

bool ClubroomEffect::isRoomEffectInit() { return s_bRoomEffectInit; }

void ClubroomEffect::initialize() {
    m_id = -1;
    m_handle = 0;
    m_setting = nullptr;
    m_base = colli::_Vec3D{0.0f, 0.0f, 0.0f};
    m_w10 = -1;
    m_owner = nullptr;
}

// An id outside the chosen table returns false and leaves the members untouched. A null pos means
// the origin, and facing comes in degrees: 90 reaches the library as about 1.571 radians.
bool ClubroomEffect::generate(int id, bool actor, _PWORK* owner, const colli::_Vec3D* pos, float facing) {
    const Setting* s = nullptr;
    if (actor && id >= 0 && id < ACTOR_NUM) s = &s_effectActorSettingTbl[id];
    if (!actor && id >= 0 && id < OBJECT_NUM) s = &s_effectNoSettingTbl[id];
    if (s == nullptr) return false;
    const colli::_Vec3D base = pos != nullptr ? *pos : colli::_Vec3D{0.0f, 0.0f, 0.0f};
    const f32 at[3] = {base.x + s->x, base.y + s->y, base.z + s->z};
    const u32 h = klvEffCreate(s->name, facing * float(M_PI) / 180.0f, at);
    if (h == 0) {
        cprintf("eff gen erro!!!\n");
        return false;
    }
    m_id = id;
    m_handle = h;
    m_setting = s;
    m_base = base;
    m_owner = owner;
    return true;
}

bool ClubroomEffect::release() {
    if (m_handle == 0) return false;
    klvEffDestroy(m_handle);
    initialize();
    return true;
}

// Only x and y count for the distance, and the limit itself still shows: with the eye at (0, 0), a
// base at (3, 4) is exactly 5.0 away and stays, while (3, 3) is about 4.24 away and gets height
// 1000.
void ClubroomEffect::placeOf(const colli::_Vec3D& base, const Setting& s, const _PWORK* owner, const float eye[3], float p[3]) {
    p[0] = base.x + s.x, p[1] = base.y + s.y, p[2] = base.z + s.z;
    if ((s.flags & 0x2) && owner != nullptr) p[2] += owner->height - 0.3f;
    const f32 dx = p[0] - eye[0], dy = p[1] - eye[1];
    if (std::sqrt(dx * dx + dy * dy) < kHideDistance) p[2] = kHiddenHeight;
}

bool ClubroomEffect::update() {
    if (m_handle == 0) return false;
    f32 p[3];
    placeOf(m_base, *m_setting, m_owner, klvwk.cam_eye, p);
    klvEffSetPos(m_handle, 0.0f, p);
    return true;
}

void ClubroomEffect::setPos(const colli::_Vec3D* pos) {
    if (pos != nullptr) m_base = *pos;
}
