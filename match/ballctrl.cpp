// Ball control: placeholders until the ball is built.
#include "match/ballctrl.h"

int bctrl_attach_exec() { return 0; }  // placeholder: no ball to move
void bctrl_mapchg_init() {}
_PWORK* bctrl_get_pw() { return nullptr; }                 // placeholder: no ball yet
colli::_RigidBody* bctrl_get_rbody() { return nullptr; }   // placeholder: no ball yet
