// Ball control services the application core and the physics call.
#pragma once
#include "platform/types.h"

int bctrl_attach_exec();
void bctrl_mapchg_init();

struct _PWORK;
namespace colli { struct _RigidBody; struct _PhysScene; }
// The ball's character record and its body in the real ball scene, or null without a ball.
_PWORK* bctrl_get_pw();
colli::_RigidBody* bctrl_get_rbody();
// The ball's radius.
f32 bctrl_get_ball_radius();
// True while a character holds the ball on a node.
bool bctrl_chk_attach_node();
// A goal net touched the ball.
void bctrl_set_net_hit();
// Gravity, and friction with drag, in both ball scenes.
void bctrl_enable_gravity();
void bctrl_disable_gravity();
void bctrl_enable_friction();

// Placeholder seam until the ball control is built: the body and the two scenes the services above
// act on (tests and benchmarks set them; nothing sets them in the game yet).
void bctrl_stub_set_ball(colli::_RigidBody* body, colli::_PhysScene* real, colli::_PhysScene* future, f32 radius);
// How often bctrl_set_net_hit was called (placeholder record).
extern int bctrl_stub_net_hits;
// The ball's speed, and the material of its last bounce (0 none).
float bctrl_get_speed();
int bctrl_get_bound_material();
// Placeholder state until the ball is built: the speed bctrl_get_speed reports.
extern float bctrl_stub_speed;
