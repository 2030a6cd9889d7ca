// Ball control services the application core calls.
#pragma once

int bctrl_attach_exec();
void bctrl_mapchg_init();

struct _PWORK;
namespace colli { struct _RigidBody; }
// The ball's character record and its body in the real ball scene, or null without a ball.
_PWORK* bctrl_get_pw();
colli::_RigidBody* bctrl_get_rbody();
