// Ball trail: the four trajectory logs a kicked ball records and lets fade, and the ball's
// translucent draw procedure.
#include <cstring>

#include "colli/Vec3D.h"
#include "colli/phys_rbody.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/ballctrl.h"

namespace {
constexpr f32 kLogMinSpeed = 1.5f;
constexpr u8 kAgeFree = 250;
}  // namespace

void bctrl_log_set_start(BallTailType tail) {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr) return;
    int pick = -1;
    for (int i = 0; i < BCTRL_LOG_NUM && pick < 0; i++)
        if (!w->logs[i].use) pick = i;
    // all in use: the one that has faded longest (the first on a tie)
    if (pick < 0) {
        pick = 0;
        for (int i = 1; i < BCTRL_LOG_NUM; i++)
            if (w->logs[i].age < w->logs[pick].age) pick = i;
    }
    w->cur = pick;
    BCTRL_LOG& l = w->logs[pick];
    l.use = 1;
    l.num = 0;
    l.top = 0;
    l.alpha = 1.0f;
    l.tail = tail;
}

void bctrl_log_set_pos(const colli::_Vec3D* pos) {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr || w->cur < 0) return;
    if (bctrl_get_speed() < kLogMinSpeed) {
        w->cur = -1;
        return;
    }
    BCTRL_LOG& l = w->logs[w->cur];
    l.top = (l.top + 1) % BCTRL_LOG_PT_NUM;
    l.pt[l.top][0] = pos->x, l.pt[l.top][1] = pos->y, l.pt[l.top][2] = pos->z;
    if (l.num < BCTRL_LOG_PT_NUM) l.num++;
}

// A finished trail loses its oldest point every frame and fades out with it.
void bctrl_log_update() {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr) return;
    for (int i = 0; i < BCTRL_LOG_NUM; i++) {
        BCTRL_LOG& l = w->logs[i];
        if (!l.use || i == w->cur) continue;
        if (l.age > 0) l.age--;
        l.alpha -= klvwk.frames_f / 15.0f;
        if (l.alpha < 0.0f) l.alpha = 0.0f;
        l.num--;
        if (l.num <= 0) {
            l.num = 0;
            l.use = 0;
            l.age = kAgeFree;
        }
    }
}

void bctrl_log_init_tr() {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr) return;
    for (BCTRL_LOG& l : w->logs) {
        l.use = 0;
        l.age = kAgeFree;
        l.num = 0;
        l.top = 0;
    }
}

void bctrl_log_init_tr2() {
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr) return;
    for (BCTRL_LOG& l : w->logs) l.num = 0, l.top = 0;
}

void bctrl_enable_ball_effect() {
    if (bctrl.log) bctrl.log->enable = 1;
}
void bctrl_disable_ball_effect() {
    if (bctrl.log) bctrl.log->enable = 0;
}

// The ball's translucent draw procedure: the scene's particle effects when the library leaves them
// to it, the one-frame touch and kick flags, then the trails.
void bctrl_ball_effect_draw(nw4r::g3d::ScnProc*, bool opa) {
    if (opa) return;
    if (klvwk.flag & KLV_FLAG_NO_EFF_DRAW2) effDraw();
    bctrl.touch = 0;
    bctrl.kick = 0;
    BCTRL_LOGWORK* w = bctrl.log;
    if (w == nullptr || !w->enable) return;
    for (BCTRL_LOG& l : w->logs)
        if (l.use) bctrl_ball_effect_drawsub(&l);
}

// Placeholder until the trail's tube is built: no rings, nothing drawn.
void bctrl_ball_effect_drawsub(BCTRL_LOG* log) { log->ring_num = 0; }
