// The training stages' ground height and their segment test over the registered stage's octree.
#pragma once
#include "colli/OctTree.h"

namespace colli {
// The up coordinate of the ground under (x, y), or -200.0 where there is none.
f32 trGetGroundHigh(f32 x, f32 y);
// Clears result, tests the segment start-end and gives the hits recorded (32 at most): the first
// face met, then only faces not lower than it. With convert the points are in the library frame.
int trCheckLine(void* octree, _OctNode* startNode, bool convert, unsigned long excludeMask, _Vec3D* start,
                _Vec3D* end, _ResultCapsuleWork* result);
void CheckLineSub(void* octree, unsigned long searchId, _OctNode* node, bool convert, unsigned long excludeMask,
                  _Capsule* segment, _ResultCapsuleWork* result);
void SetLineResult(bool convert, _ResultCapsuleWork* result, _Vec3D* hit, _Vec3D* normal, f32 distance,
                   f32 parameter, unsigned long attribute, _OctNode* node);
}  // namespace colli
