// The three frames (library z up; collision and 3D library y up) and the library camera's screen.
#pragma once
#include "colli/Vec3D.h"
#include "platform/types.h"

namespace colli {
struct _ResultLine;

// out must be a different vector from in.
void CoordinateKlvToCollision(_Vec3D* out, const _Vec3D* in);
void CoordinateCollisionToKlv(_Vec3D* out, const _Vec3D* in);
void CoordinateKlvToNw4r(_Vec3D* out, const _Vec3D* in);
void CoordinateNw4rToKlv(_Vec3D* out, const _Vec3D* in);
void CoordinateNw4rToCollision(_Vec3D* out, const _Vec3D* in);
void CoordinateCollisionToNw4r(_Vec3D* out, const _Vec3D* in);

// Library frame in and out; screens of 640 x 480 (852 x 480 wide). 0 for a degenerate camera.
// A point far off the screen is held at the limits of the 32-bit coordinates.
int ScreenPosToWorldVec(_Vec3D* out, s32 sx, s32 sy);
int WorldPosToScreenPos(const _Vec3D* point, s32* sx, s32* sy);
// The first stadium polygon under a screen point (attribute & mask == 0); result in the library frame.
int GetScreenPosToMapHit(s32 sx, s32 sy, void* tree, u32 mask, _ResultLine* result);

} // namespace colli
