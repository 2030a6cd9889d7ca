// Character collision: the listed characters are pushed apart from each other and from the
// stadium's walls (at most six passes a frame), and the ones the ball touches are marked.
// Library frame (x, y on the pitch, z up).
#pragma once
#include "colli/OctTree.h"
#include "colli/Vec3D.h"
#include "platform/types.h"

struct _PWORK;

namespace colli {

constexpr int CHR_PRESS_MAX = 8;
constexpr int CHR_TOUCH_MAX = 8;
constexpr int CHR_PASS_MAX = 6;
constexpr s16 CHR_KEY_MAP = -1;  // the stadium as a pusher (priority 0xFF)

enum : u8 {
    PRESS_STATE_WALLFLAG = 0x1,  // the character meets walls of attribute bit 25
    PRESS_STATE_MAP = 0x2,       // pushed by a wall in this frame
    PRESS_STATE_MAP25 = 0x4,     // pushed by a wall of attribute bit 25
};

struct _PressEntry {
    u8 pri;
    s16 key;
    _Vec3D push;
};

struct _PressResult {
    f32 radius;
    u16 area;
    u8 pri;
    u8 state;
    _Vec3D start;
    _Vec3D move;
    _Vec3D last;
    _OctNode* node;  // the last wall contact's node, the hint of the next wall query
    s32 touchNum;
    s16 touch[CHR_TOUCH_MAX];
    s32 pressNum;
    _PressEntry press[CHR_PRESS_MAX];
};

extern _PressResult gPressResult[96];

void ChrColliCtrl(_PWORK** list, int n);
int ChrCollision(int index, _PWORK** list, int n);
void ChrMapCollision(const _Vec3D* position, _PressResult* press);
void SetPress(_PressResult* pusher, _PressResult* pushed, const _Vec3D* v, f32 factor, s16 key);
void SetTouch(_PressResult* a, _PressResult* b, s16 keyA, s16 keyB);
void ChrBallCollision(_PWORK** list, int n);

}  // namespace colli
