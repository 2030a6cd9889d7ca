// Goal nets: building and stepping the mesh, the goal decision and the nets' drawing.
#include "colli/phys_net.h"

#include <cmath>
#include <cstring>

#include "app/file_res.h"
#include "app/work.h"
#include "colli/Capsule.h"
#include "colli/Line.h"
#include "colli/Mat44.h"
#include "colli/Math.h"
#include "colli/Sphere.h"
#include "colli/klv_colli.h"
#include "colli/phys_rbody.h"
#include "colli/phys_scene.h"
#include "library/klv_scene.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/ballctrl.h"
#include "platform/endian.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d.h"

namespace colli {

// Simulates the two goals' nets as vertices joined by springs, lets the ball bounce off or stick
// in them, and decides between goal and line-out. GoalNet_InitNet fills a free entry of this array
// and hooks GoalNet_Draw into the renderer. From then on GoalNet_Exec calls GoalNet_Update, which
// runs forces, springs, movement and ball contact in two half steps and then the goal test. The
// stages share the vertex flags, the per-part contact state and the net's status bits. A net left
// untouched long enough freezes and costs just the contact test, until the ball touches it again.
NetWork NetWorkBuff[2];

namespace {

// Stands for "not touched yet" in touchT, so the first std::fmin with a real path fraction
// replaces it.
constexpr f32 kFar = 3.4e38f;
constexpr int kRows = 13, kCols = 21;           // main mesh: roof rows 0-4, back rows 5-12
// First vertex of each side panel. The main mesh takes 13 * 21 = 273 vertices and a panel 9 * 7 =
// 63, so the second panel starts at 273 + 63 = 336. These follow the order in which
// GoalNet_InitNet appends vertices and must change with it.
constexpr int kSideBase[2] = {273, 336};
constexpr int kSideRows = 9, kSideSlots = 7;
// Slots in use per side row, out of seven. Lower rows reach further back because the back of the
// net slopes. GoalNet_DrawNet relies on the width growing by at most one from a row to the next.
constexpr int kWidthNum[kSideRows] = {5, 6, 6, 6, 6, 7, 7, 7, 7};
// How far behind z = -1.8 the panel's back edge lies in each row. The step of 0.11875 is the one
// the back rows of the main mesh use, so both edges meet: row 8 ends at -(1.8 + 0.95) = -2.75 in
// both.
constexpr f32 kVtxOfs[kSideRows] = {0.0f, 0.11875f, 0.2375f, 0.35625f, 0.475f, 0.59375f, 0.7125f, 0.83125f, 0.95f};

// Reads one big-endian word of the parameter table. A missing table or an index outside it gives
// 0, so callers have to cope with 0 as a value.
s32 gparam(int word) {
    if (!app_wk.game_param || word < 0 || word >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * word));
}

// The stadium model's static net of goal i.
void SetStadiumNetVisible(int i, bool visible) {
    nw4r::g3d::ResMdl mdl(MAPGetStadiumResMdl());
    if (!mdl.IsValid()) return;
    nw4r::g3d::ResNode node = mdl.GetResNode(i == 0 ? "goalnet_L" : "goalnet_R");
    if (node.IsValid()) node.SetVisibility(visible);
}

// Appends to the fixed arrays; what does not fit is refused with a debug message.
NetVertex* AddVertex(NetWork* net) {
    if (net->vertexCount >= NET_VERTEX_MAX) {
        cprintf("GoalNet vertex over\n");
        return nullptr;
    }
    return &net->vertex[net->vertexCount++];
}

// Both vertices must have been appended already. The rest length comes from the rest positions
// before the net is placed in the world; turning and moving the net keeps distances, so it stays
// valid afterwards.
void AddSpring(NetWork* net, int a, int b) {
    if (net->springCount >= NET_SPRING_MAX || a >= net->vertexCount || b >= net->vertexCount) {
        cprintf("GoalNet spring over\n");
        return;
    }
    NetSpring* s = &net->spring[net->springCount++];
    s->a = &net->vertex[a];
    s->b = &net->vertex[b];
    s->restLength = Vec3D_Distance(&s->a->rest, &s->b->rest);
}

// Springs of a part must lie next to each other in the array, because chk_contact walks them from
// this start pointer. Until EndGroup runs, partSpringCount holds the running total at the start
// and not a count.
void BeginGroup(NetWork* net, int part) {
    net->partSpringStart[part] = &net->spring[net->springCount];
    net->partSpringCount[part] = net->springCount;
}

// Turns the stored total into the part's own count. If the back begins at 375 springs and ends at
// 928, it has 553.
void EndGroup(NetWork* net, int part) { net->partSpringCount[part] = s16(net->springCount - net->partSpringCount[part]); }

// Ends a vertex's part in a contact. NETV_INSIDE is left as it is, since the next new contact sets
// or clears it again.
void ResetVertexContact(NetVertex* v) {
    v->flags &= ~(NETV_HELD | NETV_TOUCHED | NETV_CONTACT | NETV_PUSH);
    v->holdCount = 6;
    v->touchT = kFar;
}

// Forgets the whole contact, including the side the ball came from, so the next touch decides
// afresh whether it is from inside or outside. Goal results, the frozen state and the replay bits
// are kept.
void ContactReset(NetWork* net) {
    net->status &= ~(NET_TOUCH | NET_CARRY | NET_RESTING | NET_RELEASE | NET_FROM_IN | NET_FROM_OUT | NET_CAUGHT);
    std::memset(net->partState, 0, sizeof net->partState);
    for (int i = 0; i < net->vertexCount; i++) ResetVertexContact(&net->vertex[i]);
}

bool Paused() {
    if (klvwk.pause_a & (0x04 | 0x10 | 0x20)) return true;
    if (klvwk.pause_b & 0x400) return true;
    if (klvwk.disc_err != 0) return true;
    return (app_wk.flag2 & 0x2) && (klvwk.pause_a & 0x2);
}

// Vertices the step may move. Held ones are left out because the carrying code places them at the
// ball.
bool Moves(const NetVertex* v) { return !(v->flags & (NETV_EMPTY | NETV_FIXED | NETV_HELD)); }
// Pinned vertices still pull on their neighbours through the springs but take no velocity
// themselves. Empty slots count as pinned too, as they are created with NETV_FIXED.
bool Pinned(const NetVertex* v) { return (v->flags & (NETV_FIXED | NETV_HELD)) != 0; }

// The ball as the nets see it: net frame (3D library), radius of its first shape.
struct NetBall {
    _RigidBody* body;
    _Vec3D p, p0, v;
    f32 r;
};

// Takes a snapshot: velocity is momentum times inverse mass, and everything is turned into the net
// frame. SetBallPos later writes the body alone, so p and p0 keep the step's original path even
// after the ball has been moved.
bool GetBall(NetBall* b) {
    b->body = bctrl_get_rbody();
    if (!b->body) return false;
    _Vec3D v;
    Vec3D_Scale(&v, &b->body->linMoment, b->body->invMass);
    CoordinateCollisionToNw4r(&b->p, &b->body->pos);
    CoordinateCollisionToNw4r(&b->p0, &b->body->prevPos);
    CoordinateCollisionToNw4r(&b->v, &v);
    b->r = b->body->hitList ? b->body->hitList->shape.size[0] : bctrl_get_ball_radius();
    return true;
}

void SetBallPos(NetBall* b, const _Vec3D* q) { CoordinateNw4rToCollision(&b->body->pos, q); }

// The rigid body works in the collision frame, so a net-frame force must be converted before it is
// added.
void AddBallForce(NetBall* b, const _Vec3D* f) {
    _Vec3D c;
    CoordinateNw4rToCollision(&c, f);
    RBody_AddForce(b->body, &c);
}

// ---- ball contact ----

// Impulse between the ball and one vertex treated as a small sphere.
void calc_net_contact(NetVertex* vx, NetBall* ball, f32 h) {
    _RigidBody* body = ball->body;
    _Vec3D b;
    CoordinateCollisionToNw4r(&b, &body->pos);
    _PhysContact c;
    std::memset(&c, 0, sizeof c);
    _Vec3D half;
    // The contact point is the midpoint between ball centre and vertex, and the vertex's sphere
    // gets that half distance as its radius. With the two 0.2 apart, the point lies 0.1 from each.
    Vec3D_Sub(&half, &vx->pos, &b);
    Vec3D_Scale(&half, 0.5f);
    Vec3D_Add(&c.p, &b, &half);
    f32 rho = Vec3D_Distance(&c.p, &vx->pos);
    c.xa = b;
    c.xb = vx->pos;
    // The solver's mass fields take inverse masses, as the ball's shows, so 10 stands for a vertex
    // of mass 0.1. That is the mass given to the inertia tensor below.
    c.ma = body->invMass;
    c.mb = 10.0f;
    c.Ia = body->invInertia;
    Physics_CalcTensorSphere(&c.Ib, rho, 0.1f);
    CoordinateCollisionToNw4r(&c.Pa, &body->linMoment);
    c.Pb = vx->vel;
    CoordinateCollisionToNw4r(&c.La, &body->angMoment);
    Vec3D_SetZero(&c.Lb);
    c.e = 0.1f;
    c.friction = 0.1f * body->friction;
    c.dt = h;
    // Without an impulse neither side changes, and the drag at the end is skipped as well.
    if (!Physics_CalcImpulse(&c)) return;
    _Vec3D j, w;
    Vec3D_Scale(&j, &c.linA, body->mass);
    CoordinateNw4rToCollision(&w, &j);
    Vec3D_Add(&body->force, &w);
    Vec3D_Scale(&j, &c.angA, body->mass);
    CoordinateNw4rToCollision(&w, &j);
    Vec3D_Add(&body->torque, &w);
    // A fixed vertex still deflects the ball but must not gain speed itself. A free one gets three
    // times its share of the impulse plus three times the ball's velocity, which makes the net
    // bulge ahead of the ball.
    if (!(vx->flags & NETV_FIXED)) {
        _Vec3D a, v;
        Vec3D_Scale(&a, &c.linB, 3.0f);
        Vec3D_Scale(&v, &ball->v, 3.0f);
        Vec3D_Add(&vx->vel, &a);
        Vec3D_Add(&vx->vel, &v);
    }
    // Drag against the ball's momentum, applied once per vertex hit, so a wide contact brakes
    // harder. With h = 1/120 the factor is 60 * -0.075 / 120 = -0.0375, or 3.75 % of the momentum
    // per vertex.
    Vec3D_Scale(&w, &body->linMoment, 60.0f * (-0.075f * h));
    Vec3D_Add(&body->force, &w);
}

// The ball rolls on the roof (collision frame).
void calc_net_ride_offs(f32 h, NetBall* ball) {
    _RigidBody* body = ball->body;
    body->linMoment.y = 0.0f;
    // Mass * 9.8 * h is the momentum gravity gives in one step; adding it upwards keeps the ball
    // from sinking into the roof.
    _Vec3D up = {0.0f, 9.8f * h * body->mass, 0.0f};
    RBody_AddForce(body, &up);
    _Vec3D P = body->linMoment;
    f32 len = Vec3D_Length(&P);
    // A ball that has no horizontal momentum left has no rolling direction, and dividing by its
    // length would fail.
    if (len < 0.0001f) return;
    _Vec3D dir, axis, y = {0.0f, 1.0f, 0.0f};
    Vec3D_Scale(&dir, &P, 1.0f / len);
    // Up crossed with the direction of travel gives the rolling axis: a ball moving along +x turns
    // about -z, so its underside runs backwards. The torque grows with the momentum.
    Vec3D_Cross(&axis, &y, &dir);
    f32 al = Vec3D_Length(&axis);
    if (al < 0.00001f) return;
    Vec3D_Scale(&axis, body->mass * len / al);
    RBody_AddTorque(body, &axis);
    Vec3D_Scale(&dir, 0.1f * body->mass);
    RBody_AddForce(body, &dir);
}

// Pushes the ball out of one vertex's part plane (taken through the vertex); q carries the position.
bool offs_ball(NetWork* net, f32 h, NetBall* ball, NetVertex* vx, _Vec3D* q) {
    const _Vec3D& n = net->plane[vx->part].normal;
    _Vec3D rel;
    Vec3D_Sub(&rel, q, &vx->pos);
    f32 d = Vec3D_Dot(&rel, &n);
    f32 r = ball->r;
    _Vec3D push;
    if (vx->flags & NETV_INSIDE) {
        if (!(d < r)) return false;
        Vec3D_Scale(&push, &n, r - d);
    } else {
        if (!(d > -r)) return false;
        Vec3D_Scale(&push, &n, -(r + d));
    }
    // Writing the result back into q lets the next vertex start from the corrected place, so
    // pushes from several vertices are not added twice. The height is then kept at one radius or
    // more, so the ball is not pressed below y = 0.
    Vec3D_Add(q, &push);
    q->y = std::fmax(q->y, r);
    SetBallPos(ball, q);
    // On top of the roof the ball is made to roll; elsewhere a tenth of the push is added as a
    // force.
    if (!(vx->flags & NETV_INSIDE) && vx->part == 0) {
        calc_net_ride_offs(h, ball);
    } else {
        Vec3D_Scale(&push, 0.1f);
        AddBallForce(ball, &push);
    }
    return true;
}

// The net carries a caught ball.
void fake_net_move(NetWork* net, NetBall* ball, f32 h) {
    net->contactTimer = 2.0f;
    net->restTimer = 5.0f;
    _RigidBody* body = ball->body;
    if (net->status & NET_RELEASE) {
        _Vec3D m = {0, 0, 0};
        int n = 0, k = 0;
        for (int i = 0; i < net->vertexCount; i++) {
            const NetVertex* v = &net->vertex[i];
            if (!(v->flags & NETV_CONTACT)) continue;
            Vec3D_Add(&m, &v->pos);
            k = v->part;
            n++;
        }
        // No vertex left in contact: nothing to hold the ball beside, so it is let go at once.
        bool free = n == 0;
        if (!free) {
            // Places the ball one radius beyond the mean of the contact vertices, on the far side
            // as seen from its old position. As the released net springs back past the ball, this
            // puts the ball in front of it. If ball and mean coincide there is no direction, so
            // the part's normal serves.
            Vec3D_Scale(&m, 1.0f / f32(n));
            _Vec3D dir;
            Vec3D_Sub(&dir, &m, &ball->p);
            if (Vec3D_Length(&dir) <= 0.00001f)
                dir = net->plane[k].normal;
            else
                Vec3D_Normal(&dir);
            Vec3D_Scale(&dir, ball->r);
            Vec3D_Add(&m, &dir);
            SetBallPos(ball, &m);
            bctrl_set_net_hit();
            free = Plane_CalcDist(&net->plane[k], &m) >= 0.0f;
        }
        // A distance of zero or more means the ball is inside the goal again. Clearing NET_CARRY
        // hands it back to chk_contact, with a tenth of its momentum and with the gravity that the
        // catch had switched off.
        if (free) {
            net->status &= ~(NET_RELEASE | NET_CARRY);
            Vec3D_Scale(&body->linMoment, 0.1f);
            Vec3D_Scale(&body->angMoment, 0.1f);
            bctrl_enable_gravity();
            bctrl_enable_friction();
        }
        return;
    }
    bool stop = false;
    if (net->status & NET_RESTING) {
        net->holdTimer -= h;
        if (net->holdTimer <= 0.0f) {
            net->status &= ~NET_RESTING;
            stop = true;
        }
    } else if (body->state & RBODY_STATE_HITMAP) {
        stop = true;
    } else {
        // Takes the fraction decel * h off the momentum in each step. With decel 6 and h = 1/120
        // that is 5 %.
        _Vec3D d;
        Vec3D_Scale(&d, &body->linMoment, net->decel * h);
        Vec3D_Sub(&body->linMoment, &d);
        if (Vec3D_Length(&body->linMoment) > 0.01f) {
            _Vec3D P;
            CoordinateCollisionToNw4r(&P, &body->linMoment);
            // pushNormal points into the goal, so a product of zero or more means the ball no
            // longer moves outwards, and the net need not hold it any longer.
            if (Vec3D_Dot(&P, &net->pushNormal) >= 0.0f) stop = true;
        } else {
            Vec3D_SetZero(&body->linMoment);
            net->status |= NET_RESTING;
            net->holdTimer = net->holdTime;
        }
    }
    if (stop) {
        // Letting go of the held vertices gives them back to the springs, which pull the stretched
        // net home. The momentum limit of 3 bounds the ball while that happens.
        net->status |= NET_RELEASE;
        net->status &= ~NET_CAUGHT;
        for (int i = 0; i < net->vertexCount; i++) net->vertex[i].flags &= ~NETV_HELD;
        RBody_SetLinMomentLimit(body, 3.0f);
    }
    // Held vertices are gathered at one point, a ball's diameter ahead of its centre along the
    // direction of the catch. Springs between two of them then have no length, which chk_contact
    // and GoalNet_CalcSpring both allow for.
    if ((net->status & NET_CARRY) && !(net->status & NET_RELEASE)) {
        _Vec3D at;
        Vec3D_Scale(&at, &net->moveDir, 2.0f * ball->r);
        Vec3D_Add(&at, &ball->p);
        for (int i = 0; i < net->vertexCount; i++) {
            NetVertex* v = &net->vertex[i];
            if ((v->flags & NETV_HELD) && !(v->flags & NETV_FIXED)) v->pos = at;
        }
    }
}

// In a replay the ball's path is not touched here; the held vertices just follow it. Once the
// replay's goal bit is gone, the carry ends and the vertices go back to the springs.
void fake_net_move_replay(NetWork* net, NetBall* ball) {
    net->contactTimer = 2.0f;
    net->restTimer = 5.0f;
    if (net->status & NET_REPLAY_GOAL) {
        _Vec3D at;
        Vec3D_Scale(&at, &net->moveDir, 2.0f * ball->r);
        Vec3D_Add(&at, &ball->p);
        for (int i = 0; i < net->vertexCount; i++) {
            NetVertex* v = &net->vertex[i];
            if ((v->flags & NETV_HELD) && !(v->flags & NETV_FIXED)) v->pos = at;
        }
    } else {
        net->status &= ~(NET_CARRY | NET_RELEASE | NET_CAUGHT);
        for (int i = 0; i < net->vertexCount; i++) net->vertex[i].flags &= ~NETV_HELD;
    }
}

// The sphere test of a slow ball (swept = false) and the capsule test of a fast one (swept = true).
void chk_contact(NetWork* net, f32 h, NetBall* ball, bool swept) {
    _Sphere S;
    Sphere_Init(&S, &ball->p, ball->r);
    _Capsule C;
    Capsule_InitPos(&C, &ball->p0, &ball->p, ball->r);
    // 1. far from the net
    if (swept ? !OBB_ChkCapsule(&net->nearBox, &C) : !OBB_ChkSphere(&net->nearBox, &S)) {
        if (net->status & NET_TOUCH) ContactReset(net);
        return;
    }
    // 2.
    f32 speed = Vec3D_Length(&ball->v);
    // Used just for the direction of a catch; it is normalised there, so the factor 3 has no
    // effect on the result.
    _Vec3D c3;
    Vec3D_Scale(&c3, &ball->v, 3.0f);
    // 3. springs of the parts the ball is near
    bool hit = false, roofHit = false;
    f32 tmin = kFar;
    const f32 r2 = ball->r * ball->r;
    for (int k = 0; k < 4; k++) {
        bool near;
        if (swept) {
            near = Plane_ChkCapsule(&net->plane[k], &C, 4.0f);
        } else {
            f32 d = Plane_CalcDist(&net->plane[k], &ball->p);
            near = d <= net->band[k][0] && d >= net->band[k][1];
        }
        if (near) {
            NetSpring* s = net->partSpringStart[k];
            for (int n = 0; n < net->partSpringCount[k]; n++, s++) {
                bool on;
                f32 t = 0.0f;
                // Vertices held at the ball share one position, and a line needs two different
                // points, so such a spring is tested as a point.
                if (Vec3D_Same(&s->a->pos, &s->b->pos)) {
                    on = swept ? Capsule_ChkPos(&C, &s->a->pos, &t) : Vec3D_SquareDistance(&s->a->pos, &ball->p) < r2;
                } else {
                    _Line line;
                    Line_InitPos(&line, &s->a->pos, &s->b->pos);
                    if (swept) {
                        _Vec3D onLine, onAxis;
                        f32 sl;
                        on = Capsule_ChkLineSegmentFast(&C, &line, &onLine, &onAxis, &sl, &t);
                    } else {
                        on = Sphere_ChkLineSegment(&S, &line, &t);
                    }
                }
                if (!on) continue;
                s->a->flags |= NETV_TOUCHED;
                s->b->flags |= NETV_TOUCHED;
                if (swept) {
                    // t is a fraction of the path from p0 to p. A vertex keeps the earliest value
                    // among its springs, and tmin the earliest of all.
                    s->a->touchT = std::fmin(s->a->touchT, t);
                    s->b->touchT = std::fmin(s->b->touchT, t);
                    tmin = std::fmin(tmin, t);
                }
                hit = true;
            }
        }
        // Part 0 has to be visited first: at this moment hit can come from the roof's springs
        // alone. A roof hit rules out a catch further down.
        if (k == 0) roofHit = hit;
    }

    if (hit) {
        _Vec3D q = ball->p;
        if (swept) {
            // the ball goes back to where it first touched
            _Vec3D d;
            // With p0 at z = 0, p at z = -1 and tmin = 0.4, the ball is put back to z = -0.4.
            Vec3D_Sub(&d, &ball->p, &ball->p0);
            Vec3D_Scale(&d, tmin);
            Vec3D_Add(&q, &ball->p0, &d);
            SetBallPos(ball, &q);
        }
        // 4a. vertices from the last to the first
        bool caught = false;
        _Vec3D move;
        Vec3D_Sub(&move, &ball->p, &ball->p0);
        f32 moveLen = Vec3D_Length(&move);
        // The order matters: the first new contact fixes NET_FROM_IN or NET_FROM_OUT for the whole
        // contact, so side panels decide before the back, and the back before the roof. When panel
        // and back both catch in one pass, pushNormal ends up as the back's.
        for (int i = net->vertexCount - 1; i >= 0; i--) {
            NetVertex* v = &net->vertex[i];
            if (v->flags & NETV_EMPTY) continue;
            if (!(v->flags & NETV_TOUCHED)) {
                // An untouched vertex loses its contact mark after six such passes, so a short gap
                // between touches does not start a new contact.
                if (v->holdCount > 0 && --v->holdCount == 0) v->flags &= ~NETV_CONTACT;
                continue;
            }
            if (swept) {
                _Vec3D at, d;
                Vec3D_Sub(&d, &ball->p, &ball->p0);
                Vec3D_Scale(&d, v->touchT);
                Vec3D_Add(&at, &ball->p0, &d);
                // Drops vertices the ball would have met more than 0.1 beyond the first touch,
                // since it was stopped there. On a path of length 1 with tmin 0.4, a touch at 0.45
                // stays (0.0025) and one at 0.55 goes (0.0225).
                if (Vec3D_SquareDistance(&at, &q) > 0.01f) {
                    v->flags &= ~(NETV_TOUCHED | NETV_CONTACT);
                    v->touchT = kFar;
                    continue;
                }
            }
            int k = v->part;
            if (!(v->flags & NETV_CONTACT)) {
                v->flags |= NETV_CONTACT;
                v->holdCount = 6;
                // In partState, bit 0x01 means the part was touched and 0x02 that it was touched
                // from inside. The part's first vertex decides for the whole part until the
                // contact is reset.
                if (!(net->partState[k] & 0x01)) {
                    net->partState[k] |= 0x01;
                    const _Vec3D& n = net->plane[k].normal;
                    if (net->status & NET_REPLAY_GOAL) {
                        net->partState[k] |= 0x02;
                        if (k != 0) {
                            caught = true;
                            net->pushNormal = n;
                        }
                    } else {
                        _Vec3D rel;
                        // The side is judged from the previous position, because the current one
                        // may already lie behind the net.
                        Vec3D_Sub(&rel, &ball->p0, &v->pos);
                        if (Vec3D_Dot(&rel, &n) >= 0.0f) {
                            // from the inside of the goal
                            if (!(net->status & NET_FROM_OUT)) {
                                net->partState[k] |= 0x02;
                                // A ball that has not moved has no direction and is not caught.
                                if (k != 0 && !roofHit && moveLen > 0.00001f &&
                                    Vec3D_Dot(&move, &n) / moveLen < 0.0f) {
                                    caught = true;
                                    net->pushNormal = n;
                                }
                            }
                        } else if (net->status & NET_FROM_IN) {
                            net->partState[k] |= 0x02;
                        } else {
                            net->partState[k] &= ~0x02;
                        }
                    }
                    if (!(net->status & (NET_FROM_IN | NET_FROM_OUT)))
                        net->status |= (net->partState[k] & 0x02) ? NET_FROM_IN : NET_FROM_OUT;
                }
                if (net->partState[k] & 0x02)
                    v->flags |= NETV_INSIDE;
                else
                    v->flags &= ~NETV_INSIDE;
            }
            // A slow ball that touches a wall from outside gets no impulse and is kept off by
            // offs_ball alone.
            if (swept || k == 0 || (v->flags & NETV_INSIDE)) calc_net_contact(v, ball, h);
            v->flags &= ~NETV_TOUCHED;
            v->touchT = kFar;
        }
        // 4b. contact marks spread the inside side to their neighbours
        for (int i = 0; i < net->vertexCount; i++) {
            NetVertex* v = &net->vertex[i];
            if (!(v->flags & NETV_CONTACT)) continue;
            v->flags |= NETV_PUSH;
            if (!(v->flags & NETV_INSIDE)) continue;
            for (int j = 0; j < net->vertexCount; j++) {
                NetVertex* w = &net->vertex[j];
                if (j == i || (w->flags & (NETV_FIXED | NETV_EMPTY))) continue;
                // Inside contacts mark free vertices less than 1 away, across part borders too, so
                // a ball in a corner is also held by the neighbouring plane. The marked ones do
                // not get NETV_CONTACT, so the spread goes no further than one round.
                if (Vec3D_SquareDistance(&w->pos, &v->pos) < 1.0f) w->flags |= NETV_INSIDE | NETV_PUSH;
            }
        }
        // 4c.
        if (caught) {
            for (int k = 0; k < 4; k++)
                if ((net->partState[k] & 0x03) == 0x01) caught = false;
        }
        if (caught) {
            bool any = false;
            for (int i = 0; i < net->vertexCount && !any; i++) {
                const NetVertex* v = &net->vertex[i];
                any = v->part != 0 && (v->flags & (NETV_CONTACT | NETV_INSIDE)) == (NETV_CONTACT | NETV_INSIDE);
            }
            caught = any;
        }
        // A ball slower than stickSpeed is pushed back rather than held. A replayed goal catches
        // at whatever speed.
        if (caught && (speed >= net->stickSpeed || (net->status & NET_REPLAY_GOAL))) {
            // 4d. caught
            net->status |= NET_CAUGHT | NET_CARRY;
            // Too slow to give a direction, the ball is taken to move straight out through the
            // part it touched.
            if (speed < 0.00001f) {
                Vec3D_Neg(&net->moveDir, &net->pushNormal);
            } else {
                net->moveDir = c3;
            }
            Vec3D_Normal(&net->moveDir);
            for (int i = 0; i < net->vertexCount; i++) {
                NetVertex* v = &net->vertex[i];
                if (v->part != 0 && (v->flags & (NETV_CONTACT | NETV_INSIDE)) == (NETV_CONTACT | NETV_INSIDE))
                    v->flags |= NETV_HELD;
            }
            // Gravity stays off while the net carries the ball; fake_net_move switches it on again
            // at release, or GoalNet_Restart does.
            bctrl_disable_gravity();
            bctrl_enable_friction();
        } else {
            // 4e. pushed out
            for (int i = 0; i < net->vertexCount; i++) {
                NetVertex* v = &net->vertex[i];
                if (!(v->flags & NETV_EMPTY) && (v->flags & NETV_PUSH)) offs_ball(net, h, ball, v, &q);
            }
        }
        // 4f.
        net->status &= ~NET_FROZEN;
        net->status |= NET_TOUCH;
        net->contactTimer = 2.0f;
        net->restTimer = 5.0f;
        bctrl_set_net_hit();
        return;
    }

    // 5. no spring hit during a contact: keep the ball out of the marked vertices' planes
    if (!(net->status & NET_TOUCH)) return;
    _Vec3D q = ball->p;
    bool inner = swept ? OBB_ChkCapsule(&net->innerBox, &C) : OBB_ChkSphere(&net->innerBox, &S);
    for (int i = 0; i < net->vertexCount; i++) {
        NetVertex* v = &net->vertex[i];
        if (!(v->flags & NETV_PUSH)) continue;
        if (v->holdCount > 0 && --v->holdCount == 0) {
            v->flags &= ~NETV_PUSH;
            if (swept) v->flags &= ~NETV_CONTACT;
        }
        // Wall vertices push wherever the ball is, roof vertices just while it is in the inner
        // box. A vertex whose mark runs out in this pass still pushes once more.
        if (v->part != 0 || inner) {
            if (offs_ball(net, h, ball, v, &q)) {
                net->contactTimer = 2.0f;
                net->restTimer = 5.0f;
            }
        }
    }
    // Two seconds of simulated time without a hit or push end the contact.
    if (net->contactTimer <= 0.0f) ContactReset(net);
}

} // namespace

// Does nothing while the ball is attached to a node. A carried ball goes to the carrying code
// instead of the contact test, and a replay without goal or stick bit skips the test.
void GoalNet_ChkCollision(NetWork* net, f32 h) {
    if (bctrl_chk_attach_node()) return;
    NetBall ball;
    if (!GetBall(&ball)) return;
    if (net->status & NET_CARRY) {
        if (net->status & NET_REPLAY_GOAL)
            fake_net_move_replay(net, &ball);
        else
            fake_net_move(net, &ball, h);
        return;
    }
    if ((net->status & NET_REPLAY) && !(net->status & (NET_REPLAY_GOAL | NET_REPLAY_STICK))) return;
    // A ball that moved further than 0.95 of its radius could pass a spring between two sphere
    // tests, so its whole path is tested as a capsule.
    chk_contact(net, h, &ball, Vec3D_Distance(&ball.p, &ball.p0) > 0.95f * ball.r);
}

// ---- life cycle ----

void GoalNet_InitWorks() {
    // A status of 0 marks an entry as free for GoalNet_InitNet.
    for (NetWork& n : NetWorkBuff) n.status = 0;
    klvwk.pre_xlu_hook = nullptr;
}

// Builds the net in its own frame, with the mouth at z = 0 and the net towards -z, then places it
// by pos and angle. The entry is chosen by call order, and other methods take index 0 as the left
// goal, so that goal must be set up first. With both entries in use, nothing is built.
void GoalNet_InitNet(float* pos, float angle) {
    // 1.
    SetStadiumNetVisible(0, false);
    SetStadiumNetVisible(1, false);
    klvwk.pre_xlu_hook = GoalNet_Draw;
    // 2.
    NetWork* net = nullptr;
    for (NetWork& n : NetWorkBuff)
        if (n.status == 0) {
            net = &n;
            break;
        }
    if (!net) return;
    std::memset(net, 0, sizeof *net);
    s32 scale = gparam(GPARAM_NET_TEXSCALE);
    // A scale of 0 (or below) would divide by zero: the coordinates are then the positions in metres.
    f32 s = scale > 0 ? 100.0f / f32(scale) : 1.0f;

    // 3. main mesh
    for (int row = 0; row < kRows; row++) {
        for (int col = 0; col < kCols; col++) {
            NetVertex* v = AddVertex(net);
            if (!v) return;
            v->flags = NETV_USED;
            v->weight = 1.0f;
            f32 x = -4.48f + 0.448f * f32(col);
            if (row <= 4) {
                v->part = 0;
                v->rest = {x, 2.5f, -0.45f * f32(row)};
                v->u = x * s;
                v->v = 0.45f * f32(row) * s;
            } else {
                f32 k = f32(row - 4);
                v->part = 1;
                v->rest = {x, 2.5f - 0.3125f * k, -(1.8f + 0.11875f * k)};
                f32 dy = 2.5f - v->rest.y, dz = -v->rest.z - 1.8f;
                v->u = x * s;
                // Texture length goes on from the roof: v is 1.8 at its rear edge, plus the
                // distance down the slope, so the pattern has no seam at the bend.
                v->v = (1.8f + std::sqrt(dy * dy + dz * dz)) * s;
            }
            // The outer border and the rear edge of the roof are fixed, as if tied to the goal's
            // frame.
            if (row == 0 || row == 4 || row == 12 || col == 0 || col == kCols - 1) v->flags |= NETV_FIXED;
        }
    }
    // 4. springs of the roof and the back
    for (int part = 0; part < 2; part++) {
        BeginGroup(net, part);
        int r0 = part == 0 ? 0 : 5, r1 = part == 0 ? 4 : 11;
        for (int row = r0; row <= r1; row++) {
            for (int col = 0; col < kCols - 1; col++) {
                int i = kCols * row + col;
                // Springs between two fixed vertices are left out: along the front edge, and down
                // the first column below. They could move nothing.
                if (part == 1 || row > 0) AddSpring(net, i, i + 1);
                if (col > 0) AddSpring(net, i, i + kCols);
                AddSpring(net, i, i + kCols + 1);
                AddSpring(net, i + 1, i + kCols);
            }
        }
        EndGroup(net, part);
    }
    // 5. side panels, the left then the right
    for (int side = 0; side < 2; side++) {
        const int part = 2 + side;
        const f32 x = side == 0 ? -4.48f : 4.48f;
        for (int k = 0; k < kSideRows; k++) {
            for (int c = 0; c < kSideSlots; c++) {
                NetVertex* v = AddVertex(net);
                if (!v) return;
                v->part = s8(part);
                v->weight = 1.0f;
                const int w = kWidthNum[k];
                if (c >= w) {
                    // Empty slots keep a constant seven per row, so indices stay simple. Their
                    // rest position stays at the origin, which lies within the net's bounds and so
                    // does not widen them.
                    v->flags = NETV_USED | NETV_EMPTY | NETV_FIXED;
                    continue;
                }
                v->flags = NETV_USED;
                f32 y = 2.5f - 0.3125f * f32(k);
                // Columns step back by 0.45, but the last used slot sits on the sloping back edge.
                // In row 5, slot 5 is at -2.25 and slot 6 at -2.39375.
                f32 z = c <= w - 2 ? -0.45f * f32(c) : -(1.8f + kVtxOfs[k]);
                v->rest = {x, y, z};
                v->u = z * s;
                v->v = (2.5f - y) * s;
                if (k == 0 || k == kSideRows - 1 || c == 0 || c == w - 1) v->flags |= NETV_FIXED;
            }
        }
        BeginGroup(net, part);
        for (int k = 0; k < kSideRows - 1; k++) {
            for (int c = 0; c <= kWidthNum[k] - 2; c++) {
                int i = kSideBase[side] + kSideSlots * k + c, j = i + kSideSlots;
                if (k > 0) AddSpring(net, i, i + 1);
                if (c > 0) AddSpring(net, i, j);
                AddSpring(net, i, j + 1);
                AddSpring(net, i + 1, j);
            }
        }
        EndGroup(net, part);
    }
    // 6. bounds
    _Vec3D mn = net->vertex[0].rest, mx = mn;
    for (int i = 0; i < net->vertexCount; i++) {
        const _Vec3D& p = net->vertex[i].rest;
        for (int a = 0; a < 3; a++) {
            mn[a] = std::fmin(mn[a], p[a]);
            mx[a] = std::fmax(mx[a], p[a]);
        }
    }
    auto box = [](_OBB* o, const _Vec3D& lo, const _Vec3D& hi) {
        _AABB a;
        for (int i = 0; i < 3; i++) {
            a.center[i] = (lo[i] + hi[i]) * 0.5f;
            a.half[i] = (hi[i] - lo[i]) * 0.5f;
        }
        OBB_Init(o, &a);
    };
    // Reaches 10 to the sides and behind but just 0.5 in front of the mouth, so a ball on the
    // pitch is dismissed early.
    box(&net->nearBox, {mn.x - 10.0f, mn.y - 0.5f, mn.z - 10.0f}, {mx.x + 10.0f, mx.y + 5.0f, mx.z + 0.5f});
    box(&net->innerBox, {mn.x - 0.2f, mn.y + 1.0f, mn.z + 0.6f}, {mx.x + 0.2f, mx.y + 2.0f, mx.z});
    // 7. placed and turned
    _Mat44 rot, tr, M;
    Mat44_MakeMat(&rot, 'y', angle);
    Mat44_MakeMat(&tr, 't', pos[0], pos[1], pos[2]);
    Mat44_Mul(&M, &rot, &tr);
    for (int i = 0; i < net->vertexCount; i++) {
        NetVertex* v = &net->vertex[i];
        Mat44_MulVec(&v->rest, &M);
        v->pos = v->rest;
    }
    // The box is copied first because it is both source and target.
    _OBB o = net->nearBox;
    OBB_MulMat(&net->nearBox, &o, &M);
    o = net->innerBox;
    OBB_MulMat(&net->innerBox, &o, &M);
    // 8. part planes, normals into the goal
    f32 th = std::atan2(2.75f, 0.95f);
    // One point on each plane: the top corner for the roof, the rear bottom corner for the back
    // and the left side, and the opposite corner for the right. The back's normal comes out near
    // (0, -0.33, 0.95), forwards and slightly down.
    const _Vec3D pts[4] = {mx, mn, mn, mx};
    const _Vec3D nrm[4] = {{0, -1, 0}, {0, -Math_PolyCos(th), Math_PolySin(th)}, {1, 0, 0}, {-1, 0, 0}};
    for (int k = 0; k < 4; k++) {
        _Vec3D p, n;
        Mat44_MulVec(&p, &M, &pts[k]);
        Mat44_RotVec(&n, &M, &nrm[k]);
        Plane_Init(&net->plane[k], &p, &n);
    }
    // 9.
    net->band[0][0] = 2.5f;
    net->band[0][1] = -4.0f;
    for (int k = 1; k < 4; k++) {
        net->band[k][0] = 3.0f;
        net->band[k][1] = -4.0f;
    }
    net->gravity = {0.0f, -4.9f, 0.0f};
    net->damping = 0.09f;
    net->stiffness = 200.0f;
    net->springDamping = 1.0f;
    // Missing parameters read as 0: each catchable hit then sticks, the held ball is not slowed,
    // and it rests for no time. The hold time is stored in thousandths, so 1500 gives 1.5.
    net->stickSpeed = f32(gparam(GPARAM_NET_STICKSPEED));
    net->decel = f32(gparam(GPARAM_NET_DECEL));
    net->holdTime = f32(gparam(GPARAM_NET_HOLDTIME)) / 1000.0f;
    // 10. the mouth
    f32 w = f32(gparam(GPARAM_NET_MOUTH_W)) / 100.0f, hgt = f32(gparam(GPARAM_NET_MOUTH_H)) / 100.0f,
        d = f32(gparam(GPARAM_NET_MOUTH_D)) / 100.0f;
    // Corners run top left, top right, bottom right, bottom left. Sizes are stored in hundredths,
    // so 732 gives 7.32. The two triangles below share the diagonal from P[1] to P[3].
    _Vec3D P[4] = {{-w / 2, hgt, d}, {w / 2, hgt, d}, {w / 2, 0, d}, {-w / 2, 0, d}};
    for (_Vec3D& p : P) Mat44_MulVec(&p, &M);
    const _Vec3D z = {0.0f, 0.0f, 1.0f};
    Mat44_RotVec(&net->facing, &M, &z);
    Triangle_Init(&net->mouth[0], &P[0], &P[1], &P[3]);
    Triangle_Init(&net->mouth[1], &P[1], &P[2], &P[3]);
    // 11.
    net->restTimer = 5.0f;
    // Set last, so a build that returned early leaves status 0 and the net is neither stepped nor
    // drawn.
    net->status = NET_USED;
    std::memset(net->partState, 0, sizeof net->partState);
    for (int i = 0; i < net->vertexCount; i++) ResetVertexContact(&net->vertex[i]);
}

// Gravity and friction are switched on because a catch may have been cut short. Vertices return to
// their rest positions, which after the first freeze are those of the settled net, so it does not
// have to sag again.
void GoalNet_Restart() {
    bctrl_enable_gravity();
    bctrl_enable_friction();
    for (NetWork& n : NetWorkBuff) {
        if (!(n.status & NET_USED)) continue;
        n.restTimer = 5.0f;
        n.status &= ~(NET_TOUCH | NET_CARRY | NET_RESTING | NET_RELEASE | NET_GOAL | NET_LINEOUT | NET_FROM_IN |
                      NET_FROM_OUT | NET_CAUGHT);
        std::memset(n.partState, 0, sizeof n.partState);
        for (int i = 0; i < n.vertexCount; i++) {
            NetVertex* v = &n.vertex[i];
            ResetVertexContact(v);
            v->pos = v->rest;
            Vec3D_SetZero(&v->vel);
        }
    }
}

void GoalNet_Exec(long mode) {
    if (klvwk.pause_b & 0x0004) return;
    for (int i = 0; i < 2; i++)
        if (NetWorkBuff[i].status & NET_USED) GoalNet_Update(&NetWorkBuff[i], i, mode);
}

// Gives null for an index out of range or an entry not in use, so the queries below answer false
// and GoalNet_HideNet does nothing.
static NetWork* Used(int i) {
    if (i < 0 || i > 1 || !(NetWorkBuff[i].status & NET_USED)) return nullptr;
    return &NetWorkBuff[i];
}

bool GoalNet_ChkGoal(int i) {
    NetWork* n = Used(i);
    return n && (n->status & NET_GOAL);
}

bool GoalNet_ChkLineOut(int i) {
    NetWork* n = Used(i);
    return n && !(n->status & NET_GOAL) && (n->status & NET_LINEOUT);
}

bool GoalNet_ChkStick(int i) {
    NetWork* n = Used(i);
    return n && (n->status & (NET_CARRY | NET_RESTING)) && !(n->status & NET_RELEASE);
}

bool GoalNet_ChkTouch(int i) {
    NetWork* n = Used(i);
    return n && (n->status & NET_TOUCH);
}

// Has to run before another decision: GoalNet_ChkGoalExec returns at once while either bit is set.
void GoalNet_ClearGoal() {
    for (NetWork& n : NetWorkBuff) n.status &= ~(NET_GOAL | NET_LINEOUT);
}

void GoalNet_HideNet(bool hide, int i, bool model) {
    NetWork* n = Used(i);
    if (!n) return;
    if (hide)
        n->status |= NET_HIDDEN;
    else
        n->status &= ~NET_HIDDEN;
    // The stadium's static net takes the place of the simulated one, so it is shown exactly when
    // the other is hidden.
    if (model) SetStadiumNetVisible(i, hide);
}

void GoalNet_Draw() {
    if ((app_wk.flag & 0x400) || GXHostNoRender()) return;  // the nets' strips are only drawn
    for (NetWork& n : NetWorkBuff)
        if ((n.status & NET_USED) && !(n.status & NET_HIDDEN)) GoalNet_DrawNet(&n);
}

// ---- stepping ----

void GoalNet_Update(NetWork* net, int i, long mode) {
    // 1.
    if (Paused()) return;
    // 2.
    f32 dt = klvwk.frames_f / 60.0f;
    // 3.
    if (mode != 0) {
        net->status |= NET_REPLAY;
        // In mode, 0x40 and 0x80 are the goal bits of nets 0 and 1, and 0x100 and 0x200 their
        // stick bits.
        long goal = i == 0 ? 0x40 : 0x80, stick = i == 0 ? 0x100 : 0x200;
        if (mode & goal)
            net->status |= NET_REPLAY_GOAL;
        else
            net->status &= ~NET_REPLAY_GOAL;
        if (mode & stick)
            net->status |= NET_REPLAY_STICK;
        else
            net->status &= ~NET_REPLAY_STICK;
        if (!(net->status & NET_REPLAY_GOAL) && (net->status & NET_CAUGHT)) {
            net->status &= ~NET_CAUGHT;
            for (int v = 0; v < net->vertexCount; v++) net->vertex[v].flags &= ~NETV_HELD;
        }
    } else {
        net->status &= ~(NET_REPLAY | NET_REPLAY_GOAL | NET_REPLAY_STICK);
    }
    if (net->status & NET_FROZEN) {
        // 4.
        if (!(net->status & NET_REST_TAKEN)) {
            net->status |= NET_REST_TAKEN;
            for (int v = 0; v < net->vertexCount; v++) net->vertex[v].rest = net->vertex[v].pos;
        }
        GoalNet_ChkCollision(net, dt);
    } else {
        // 5.
        net->contactTimer -= dt;
        net->restTimer -= dt;
        // After five seconds without contact the net freezes. The two half steps of this frame
        // still run.
        if (net->restTimer <= 0.0f) {
            net->status |= NET_FROZEN;
            ContactReset(net);
        }
        // 6.
        const f32 h = dt * 0.5f;
        for (int step = 0; step < 2; step++) {
            GoalNet_CalcForce(net, h);
            GoalNet_CalcSpring(net, h);
            for (int v = 0; v < net->vertexCount; v++) {
                NetVertex* x = &net->vertex[v];
                if (!Moves(x)) continue;
                Vec3D_Add(&x->vel, &x->dv);
                _Vec3D d;
                Vec3D_Scale(&d, &x->vel, h * x->weight);
                Vec3D_Add(&x->pos, &d);
            }
            GoalNet_ChkCollision(net, h);
        }
    }
    // 7.
    GoalNet_ChkGoalExec(net);
}

// Must run before GoalNet_CalcSpring, since it overwrites dv and the springs add to it. Damping is
// not scaled by h: it takes 9 % of the velocity in each half step. Pinned vertices are set to zero
// velocity, so a released one starts from rest.
void GoalNet_CalcForce(NetWork* net, f32 h) {
    _Vec3D g;
    Vec3D_Scale(&g, &net->gravity, h);
    for (int i = 0; i < net->vertexCount; i++) {
        NetVertex* v = &net->vertex[i];
        if (v->flags & NETV_EMPTY) continue;
        Vec3D_SetZero(&v->dv);
        if (Pinned(v)) {
            Vec3D_SetZero(&v->vel);
        } else {
            _Vec3D damp;
            Vec3D_Scale(&damp, &v->vel, net->damping);
            Vec3D_Sub(&v->dv, &g, &damp);
        }
    }
}

void GoalNet_CalcSpring(NetWork* net, f32 h) {
    for (int i = 0; i < net->springCount; i++) {
        NetSpring* s = &net->spring[i];
        NetVertex *a = s->a, *b = s->b;
        bool pa = Pinned(a), pb = Pinned(b);
        if (pa && pb) continue;
        _Vec3D d, w, F = {0, 0, 0};
        Vec3D_Sub(&d, &a->pos, &b->pos);
        Vec3D_Sub(&w, &a->vel, &b->vel);
        f32 L = Vec3D_Length(&d);
        if (L > 0.00001f) {
            // Pulls when stretched and pushes when compressed. A stretch of 0.01 gives 200 * 0.01
            // / 120, a velocity change of about 0.017 for each free end. The damping term counts
            // just the speed at which the ends move apart.
            f32 f = net->stiffness * (L - s->restLength);
            f = (f + net->springDamping * (Vec3D_Dot(&w, &d) / L)) * h;
            Vec3D_Scale(&F, &d, -f / L);
        }
        if (!pa) Vec3D_Add(&a->dv, &F);
        if (!pb) Vec3D_Sub(&b->dv, &F);
    }
}

// Decides once and then keeps the result. The ball must have its centre behind the mouth's plane:
// that is a goal if this step's path also met the mouth, otherwise a line-out.
void GoalNet_ChkGoalExec(NetWork* net) {
    // 1.
    if (net->status & (NET_GOAL | NET_LINEOUT)) return;
    NetBall ball;
    if (!GetBall(&ball)) return;
    // 2.
    _Vec3D m;
    Vec3D_Sub(&m, &ball.p, &ball.p0);
    f32 r = bctrl_get_ball_radius();
    f32 len = Vec3D_Length(&m);
    // 3. moving out towards the pitch is never an entry
    bool entering = !(len > 0.00001f && Vec3D_Dot(&m, &net->facing) / len > 0.0f);
    // 4.
    bool through = false;
    if (entering) {
        // A short move is tested as a sphere at the end point, a longer one as a capsule along the
        // path, so a fast shot cannot jump over the mouth.
        if (len < 0.5f * r) {
            _Sphere s;
            Sphere_Init(&s, &ball.p, r);
            through = Triangle_ChkSphere(&net->mouth[0], &s) || Triangle_ChkSphere(&net->mouth[1], &s);
        } else {
            _Capsule c;
            Capsule_InitPos(&c, &ball.p0, &ball.p, r);
            through = Triangle_ChkCapsule(&net->mouth[0], &c) || Triangle_ChkCapsule(&net->mouth[1], &c);
        }
    }
    // 5.-6.
    _Vec3D rel;
    Vec3D_Sub(&rel, &ball.p, &net->mouth[0].a);
    if (Vec3D_Dot(&rel, &net->facing) < 0.0f) net->status |= through ? NET_GOAL : NET_LINEOUT;
}

// ---- drawing ----

void GoalNet_DrawNet(NetWork* net) {
    nw4r::g3d::ScnRoot* root = klvGetScnRoot();
    if (!root) return;
    nw4r::g3d::Camera cam = root->GetCamera(0);
    if (!cam.IsValid()) return;
    Mtx view;
    cam.GXSetProjection();
    cam.GXSetScissor();
    cam.GetCameraMtx(view);
    // Vertex positions are already in world space, so the view matrix alone is loaded.
    GXLoadPosMtxImm(view, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    wiiGXLoadTex2(TPAGE_GOALNET, GX_TEXMAP0, GX_REPEAT, GX_LIN_MIP_LIN, GX_LINEAR, GX_ANISO_4);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumChans(0);
    GXSetNumIndStages(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetAlphaUpdate(GX_FALSE);
    GXSetDstAlpha(GX_FALSE, 0);
    // Depth must be compared after texturing: the alpha test drops the holes between the threads,
    // and those must not write depth.
    GXSetZCompLoc(GX_FALSE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetAlphaCompare(GX_GREATER, 32, GX_AOP_AND, GX_GREATER, 32);
    // The net is a single sheet seen from both sides.
    GXSetCullMode(GX_CULL_NONE);

    // Position then texture coordinate, in the order of the vertex description above.
    auto send = [](const NetVertex* v) {
        GXPosition3f32(v->pos.x, v->pos.y, v->pos.z);
        GXTexCoord2f32(v->u, v->v);
    };
    // side panels: strips between rows k + 1 and k
    for (int side = 0; side < 2; side++) {
        const NetVertex* base = &net->vertex[kSideBase[side]];
        for (int k = 0; k < kSideRows - 1; k++) {
            int w0 = kWidthNum[k], w1 = kWidthNum[k + 1];
            // The count must equal the vertices sent: two per slot of the upper row, plus one if
            // the lower row is wider. Widths 5 and 6 give 10 + 1 = 11.
            GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(w0 + w1));
            for (int c = 0; c < w0; c++) {
                send(&base[kSideSlots * (k + 1) + c]);
                send(&base[kSideSlots * k + c]);
            }
            if (w1 != w0) send(&base[kSideSlots * (k + 1) + w0]);
            GXEnd();
        }
    }
    // main mesh: strips between rows i and i + 1
    for (int row = 0; row < kRows - 1; row++) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 2 * kCols);
        for (int col = 0; col < kCols; col++) {
            send(&net->vertex[kCols * row + col]);
            send(&net->vertex[kCols * (row + 1) + col]);
        }
        GXEnd();
    }
    // Puts depth and alpha tests back, then tells g3d that its cached state no longer matches the
    // hardware, since GX was set directly.
    GXSetZCompLoc(GX_TRUE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    nw4r::g3d::G3DState::Invalidate(0x7ff);
}

} // namespace colli
