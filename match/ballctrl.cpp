// Ball control: placeholders until the ball is built.
#include "match/ballctrl.h"

#include "colli/phys_scene.h"

namespace {
// What the placeholders act on until the ball control record exists.
struct {
    colli::_RigidBody* body;
    colli::_PhysScene* scene[2];
    f32 radius;
} bstub = {nullptr, {nullptr, nullptr}, 0.11f};
}  // namespace

int bctrl_stub_net_hits = 0;

int bctrl_attach_exec() { return 0; }  // placeholder: no ball to move
void bctrl_mapchg_init() {}
_PWORK* bctrl_get_pw() { return nullptr; }                    // placeholder: no ball yet
colli::_RigidBody* bctrl_get_rbody() { return bstub.body; }   // placeholder: null in the game
f32 bctrl_get_ball_radius() { return bstub.radius; }         // placeholder: the sample ball's radius
bool bctrl_chk_attach_node() { return false; }               // placeholder: nobody holds the ball
void bctrl_set_net_hit() { bctrl_stub_net_hits++; }           // placeholder: no contact report yet

void bctrl_enable_gravity() {
    for (colli::_PhysScene* s : bstub.scene)
        if (s) colli::Physics_EnableGravity(s);
}
void bctrl_disable_gravity() {
    for (colli::_PhysScene* s : bstub.scene)
        if (s) colli::Physics_DisableGravity(s);
}
void bctrl_enable_friction() {
    for (colli::_PhysScene* s : bstub.scene)
        if (s) {
            colli::Physics_EnableFriction(s);
            colli::Physics_EnableDrag(s);
        }
}

void bctrl_stub_set_ball(colli::_RigidBody* body, colli::_PhysScene* real, colli::_PhysScene* future, f32 radius) {
    bstub.body = body;
    bstub.scene[0] = real;
    bstub.scene[1] = future;
    bstub.radius = radius;
}
// Placeholders until the ball is built: a ball at rest that never bounced on a material.
float bctrl_stub_speed = 0.0f;
float bctrl_get_speed() { return bctrl_stub_speed; }
int bctrl_get_bound_material() { return 0; }
