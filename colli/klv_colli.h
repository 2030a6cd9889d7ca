// The three frames (library z up; collision and 3D library y up) and the library camera's screen.
#pragma once
#include "colli/Vec3D.h"

namespace colli {

// out must be a different vector from in.
void CoordinateKlvToCollision(_Vec3D* out, const _Vec3D* in);
void CoordinateCollisionToKlv(_Vec3D* out, const _Vec3D* in);
void CoordinateKlvToNw4r(_Vec3D* out, const _Vec3D* in);
void CoordinateNw4rToKlv(_Vec3D* out, const _Vec3D* in);
void CoordinateNw4rToCollision(_Vec3D* out, const _Vec3D* in);
void CoordinateCollisionToNw4r(_Vec3D* out, const _Vec3D* in);

// Library frame in and out; screens of 640 x 480 (852 x 480 wide). 0 for a degenerate camera.
int ScreenPosToWorldVec(_Vec3D* out, long sx, long sy);
int WorldPosToScreenPos(const _Vec3D* point, long* sx, long* sy);

} // namespace colli
