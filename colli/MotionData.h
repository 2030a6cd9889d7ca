// The motion pack: a relocatable block of character data, above all the keyed collision spheres
// attached to the joints that cloth and strings keep out of the body.
#pragma once
#include <cstddef>

#include "colli/AnmData.h"
#include "colli/HashStrTbl.h"
#include "colli/Vec3D.h"
#include "platform/endian.h"
#include "platform/types.h"

namespace colli {

// Offsets are from the header's first byte in the file; 32-bit addresses after LocationFix.
struct CMPKHeader {
    u8 ident[5];
    u8 byteOrder; // 1 big-endian, anything else little-endian
    u8 relocated; // 0 in the file
    u8 unused7;
    be<s16> motionCount;
    be<s16> jointCount;
    be<s16> motionTblCount;
    be<s16> interpCount;
    be<s16> versatileCount;
    be<s16> collisionCount;
    be<s16> trajectoryCount;
    be<s16> attachCount;
    be<s16> extraCount;
    u8 pad26[2];
    be<u32> nameTbl;       // 0 = none (for all twelve)
    be<u32> jointNameTbl;
    be<u32> jointTbl;      // J x four s16
    be<u32> motionList;    // MotionRecord[motionCount]
    be<u32> motionTbl;     // u32 offsets, each to J MotionJoint
    be<u32> interpTbl;
    be<u32> versatileTbl;
    be<u32> collisionTbl;  // CollisionSet[collisionCount]
    be<u32> trajectoryTbl;
    be<u32> attachTbl;
    be<u32> jointMtxTbl;   // J x sixteen f32
    be<u32> extraTbl;      // ExtraRecord[extraCount]
};
static_assert(sizeof(CMPKHeader) == 76);
static_assert(offsetof(CMPKHeader, motionCount) == 8 && offsetof(CMPKHeader, extraCount) == 24);
static_assert(offsetof(CMPKHeader, nameTbl) == 28 && offsetof(CMPKHeader, extraTbl) == 72);

struct MotionRecord {
    be<f32> f0;
    u8 raw4[2];
    be<s16> s6w;
    u8 raw8[2];
    be<s16> s10w;
    be<s16> collisionSet; // -1 = none
    be<s16> s14w;
    be<s16> s16w;
    u8 raw18[2];
};
static_assert(sizeof(MotionRecord) == 20 && offsetof(MotionRecord, collisionSet) == 12);

struct MotionJoint {
    be<u16> flags;
    u8 pad[2];
    be<u32> slot[9]; // AnmChannel, present by flag bits
};
static_assert(sizeof(MotionJoint) == 40);

struct InterpEntry {
    be<u32> count;
    be<u32> records; // count x {s16, two bytes, u32}
};
static_assert(sizeof(InterpEntry) == 8);

// Versatile, collision, trajectory and attach entries share this layout.
struct NamedTable {
    be<u32> names; // HashStrTblHeader
    be<u32> items;
    be<u32> count;
};
static_assert(sizeof(NamedTable) == 12);

struct VersatileTrack {
    s8 type;
    u8 raw1[3];
    be<u32> keyCount;
    be<u32> times;
    be<u32> values;
};
static_assert(sizeof(VersatileTrack) == 16);

struct CollisionChannel {
    s8 user;  // 1, 2 cloth; 3 neck constraint of strings; others string spheres
    s8 shape; // 0 sphere (4 f32), 1 and 2 (7 f32), 3 (10 f32)
    be<s16> elemCount;
    be<u32> keyCount;
    be<u32> joints; // E x s16 joint ids
    be<u32> times;  // K x f32, ascending
    be<u32> flags;  // K x u8: bit 0 off from this key, bit 1 interpolate to the next
    be<u32> data;   // K x E records
};
static_assert(sizeof(CollisionChannel) == 24);

struct TrajectoryItem {
    u8 raw0[5];
    u8 pointCount; // P
    u8 raw6[2];
    be<u32> w8;
    be<u32> w12;
    u8 raw16[2];
    be<s16> count2; // Q
    be<u32> points; // P x three u32
    be<u32> p24;    // P x u32
    be<u32> p28;    // P x s16
    be<u32> q32;    // Q x u32
    be<u32> q36;    // Q x u32
    be<u32> raw[9]; // 0 = none, not converted
};
static_assert(sizeof(TrajectoryItem) == 76);

struct AttachItem {
    u8 raw0[2];
    be<s16> s2;
    be<u32> count; // n
    be<u32> a8;    // n x u32
    be<u32> a12;   // n x u32
    be<u32> a16;   // n x ten u32
    be<u32> raw20;
    be<u32> raw24;
};
static_assert(sizeof(AttachItem) == 28);

struct ExtraRecord {
    u8 raw0[4];
    be<u32> data;
};
static_assert(sizeof(ExtraRecord) == 8);

struct CollisionDataSphere {
    _Vec3D center;
    f32 radius;
};

enum {
    CMPK_KEY_OFF = 0x01,
    CMPK_KEY_LERP = 0x02,
};

// size: the pack's length in bytes; a pack whose offsets or counts leave it is a fatal error.
void LocationFix(CMPKHeader* mpk, u32 size);
long GetCollisionCount(const CMPKHeader* mpk);
const char* GetJointName(const CMPKHeader* mpk, long id);
const char* GetCollisionName(const CMPKHeader* mpk, long set, long id);
long GetCollisionChannelCount(const CMPKHeader* mpk, long motion);
const CollisionChannel* GetCollisionChannel(const CMPKHeader* mpk, long motion, long i);
void GetKeyFrameIdx(const CollisionChannel* ch, f32 frame, long* k0, long* k1);
bool GetCollisionSphere(const CollisionChannel* ch, long e, f32 frame, CollisionDataSphere* out);

// Floats per element and key of a collision channel's shape (0 for an unknown shape).
int CollisionChannel_ElemFloats(int shape);

} // namespace colli
