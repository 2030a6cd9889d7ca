// Replay: one recorded frame, or a blend of two neighbouring frames, put back into the characters,
// the ball, the camera and the effect and sound layers.
#include <cmath>
#include <cstring>

#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/Mat44.h"
#include "colli/Math.h"
#include "colli/Quater.h"
#include "colli/phys_rbody.h"
#include "library/klv_eff.h"
#include "library/klv_mdl.h"
#include "library/klv_work.h"
#include "library/klvScnMdl.h"
#include "library/wii_sound.h"
#include "match/ballctrl.h"
#include "match/replay.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"

namespace {

// Time between neighbouring spin afterimages, in the unit of stepScaled; a step of 1/60 would hold
// eight of them.
constexpr float AFTERIMAGE_STEP = 1.0f / 480.0f;

float lerp(float a, float b, float t) { return a + (b - a) * t; }

void lerp3(float* out, const float* a, const float* b, float t) {
    for (int i = 0; i < 3; i++) out[i] = lerp(a[i], b[i], t);
}

nw4r::g3d::AnmObjChrBlend* blend_of(const ReplayAnm* a) {
    return a->anm != nullptr ? a->anm->blend : nullptr;
}

bool valid_no(const nw4r::g3d::AnmObjChrBlend* b, int no) { return b != nullptr && no >= 0 && no < b->GetNumChild(); }

// A missing blend, a number out of range or an empty child slot changes nothing, so recorded
// numbers such as -1 can be passed straight in.
void set_frame(nw4r::g3d::AnmObjChrBlend* b, int no, float frame) {
    if (!valid_no(b, no)) return;
    if (nw4r::g3d::AnmObjChrRes* c = b->GetChild(no)) c->SetFrame(frame);
}

void set_weight(nw4r::g3d::AnmObjChrBlend* b, int no, float w) {
    if (valid_no(b, no)) b->SetWeight(no, w);
}

// Reads r->anm without a check, so callers must have ruled out null.
void put_fields(const ReplayAnm* r) {
    _PANM* a = r->anm;
    a->speed = r->speed;
    a->flag = r->flag;
    a->no = r->no;
    a->old_no = r->old_no;
    a->mix_no = r->mix_no;
    a->blend_cnt = r->blend_cnt;
    a->weight = r->weight;
    a->val01 = r->val01;
}

void clear_weights(nw4r::g3d::AnmObjChrBlend* b) {
    if (b == nullptr) return;
    for (int i = 0; i < b->GetNumChild(); i++) b->SetWeight(i, 0.0f);
}

// The weights and overlay of a restore whose playing animation stays the same.
void same_anm_weights(const ReplayAnm* r, float frame, float old_frame) {
    nw4r::g3d::AnmObjChrBlend* b = blend_of(r);
    // Weights left by the last restore would still mix in, so the blend starts from zero and just
    // the children named below count.
    clear_weights(b);
    // With this bit set the record is partway through a change of animation: weight belongs to the
    // new one and the rest to the old, so 0.25 gives 0.75 of old_no and 0.25 of no.
    if (r->flag & 0x10) {
        set_weight(b, r->old_no, 1.0f - r->weight);
        set_weight(b, r->no, r->weight);
        set_frame(b, r->old_no, old_frame);
        set_frame(b, r->no, frame);
        return;
    }
    set_frame(b, r->no, frame);
    set_weight(b, r->no, 1.0f);
    // The overlay runs at full weight beside the main animation and shares its frame.
    if ((r->flag & 0x4000) && r->mix_no >= 0) {
        set_frame(b, r->mix_no, frame);
        set_weight(b, r->mix_no, 1.0f);
    }
}

// Unknown lengths come back as 0, which turns the wrap in Replay_LerpAnmFrame into a plain blend.
float anm_length(const _PANM* a, int no) {
    if (a == nullptr || a->frames == nullptr || no < 0 || no >= a->anm_num) return 0.0f;
    return a->frames[no];
}

// Expects a unit quaternion in x, y, z, w order and does not normalise it; another length would
// put scale into the matrix.
void quat_to_mtx(const float* q, float m[3][3]) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    m[0][0] = 1 - 2 * (y * y + z * z), m[0][1] = 2 * (x * y - w * z), m[0][2] = 2 * (x * z + w * y);
    m[1][0] = 2 * (x * y + w * z), m[1][1] = 1 - 2 * (x * x + z * z), m[1][2] = 2 * (y * z - w * x);
    m[2][0] = 2 * (x * z - w * y), m[2][1] = 2 * (y * z + w * x), m[2][2] = 1 - 2 * (x * x + y * y);
}

// Node rotations are x, then y, then z (m = Rz Ry Rx); the angles back in degrees.
void head_to_node(const ReplayChr* c, const float* q) {
    const _PDISP* d = c->pwork != nullptr ? pw_get_pdisp(c->pwork) : nullptr;
    if (d == nullptr || d->mdl == nullptr) return;
    nw4r::g3d::ResMdl rm = d->mdl->GetResMdl();
    if (!rm.IsValid()) return;
    nw4r::g3d::ResNode n = rm.GetResNode(0);
    if (!n.IsValid()) return;
    float m[3][3];
    quat_to_mtx(q, m);
    // For this rotation order m[2][0] is -sin(y). Rounding can take it just past 1, where asin
    // would return NaN, hence the clamp.
    const float s = std::fmax(-1.0f, std::fmin(1.0f, -m[2][0]));
    // The x and z angles come from pairs that share the factor cos(y), which atan2 cancels. The
    // quaternion (0, 0, 0.7071, 0.7071) gives m[1][0] = 1 and m[0][0] = 0, so z is 90 degrees
    // while x and y are 0.
    const Vec deg = {std::atan2(m[2][1], m[2][2]) * 57.29578f, std::asin(s) * 57.29578f,
                     std::atan2(m[1][0], m[0][0]) * 57.29578f};
    n.SetRotate(deg);
}

// Position and angle are kept twice, in the work and in its display data, and the two must agree.
// Without display data the work is still moved.
void put_chr(const ReplayChr* c, const float* pos, float ang) {
    _PWORK* pw = c->pwork;
    if (pw == nullptr) return;
    if (_PDISP* d = pw_get_pdisp(pw)) {
        std::memcpy(d->pos, pos, sizeof d->pos);
        d->ang = ang;
    }
    std::memcpy(pw->pos, pos, sizeof pw->pos);
    pw->dir = ang;
}

void update_mdl(const ReplayChr* c) {
    if (c->pwork == nullptr) return;
    if (_PDISP* d = pw_get_pdisp(c->pwork)) klvUpdateMdl(d);
}

void put_log(const ReplayFrame* f) {
    BCTRL_LOGWORK* log = bctrl_get_logwork();
    if (log == nullptr) return;
    log->cur = f->ballLogIndex;
    for (int i = 0; i < REPLAY_BALLLOG_NUM && i < BCTRL_LOG_NUM; i++) {
        const ReplayBallLog& s = f->ballLog[i];
        BCTRL_LOG& d = log->logs[i];
        d.use = s.use;
        // An unused entry just loses its use mark; its other fields keep their old values.
        if (!s.use) continue;
        d.age = s.age;
        d.num = s32(s.num);
        d.top = s32(s.top);
        // The record stores points by axis and the live log by point, so the indices swap.
        for (int k = 0; k < 15 && k < BCTRL_LOG_PT_NUM; k++)
            for (int a = 0; a < 3; a++) d.pt[k][a] = s.pt[a][k];
        d.alpha = s.alpha;
        d.tail = s32(s.tail);
    }
}

// The ball's previous position stays put while the ball rests in a net or playback jumped.
bool keeps_prev(const ReplayFrame* f) {
    const ReplayWork* w = Replay_GetWork();
    return (w != nullptr && (w->flags & RF_JUMP)) || (f->flags & (RFF_STICK0 | RFF_STICK1));
}

void put_body(colli::_RigidBody* b, const ReplayFrame* f) {
    std::memcpy(&b->pos, f->ball.pos, sizeof f->ball.pos);
    std::memcpy(&b->rot, f->ball.rot, sizeof f->ball.rot);
    std::memcpy(&b->linMoment, f->ball.lin, sizeof f->ball.lin);
    std::memcpy(&b->angMoment, f->ball.ang, sizeof f->ball.ang);
    if (!keeps_prev(f)) std::memcpy(&b->prevPos, f->ball.prev, sizeof f->ball.prev);
}

// The index is not checked: i must lie in 0 to REPLAY_AFTERIMAGE_NUM - 1, though an empty slot
// there is skipped.
void place_afterimage(int i, const float* pos, const float* rot) {
    ReplayWork* w = Replay_GetWork();
    if (w == nullptr || w->afterimages[i] == nullptr) return;
    _PWORK* a = w->afterimages[i];
    std::memcpy(a->pos, pos, sizeof a->pos);
    if (_PDISP* d = a->disp) {
        std::memcpy(d->pos, pos, sizeof d->pos);
        std::memcpy(d->quat, rot, sizeof d->quat);
        klvUpdateMdl(d);
    }
}

// Folds the afterimages from index from upwards onto the ball. The ball has to be placed first,
// since its position and rotation are read here.
void afterimages_on_ball(int from) {
    const _PWORK* ball = bctrl_get_pw();
    if (ball == nullptr) return;
    const float* rot = ball->disp != nullptr ? ball->disp->quat : nullptr;
    const float id[4] = {0, 0, 0, 1};
    for (int i = from; i < REPLAY_AFTERIMAGE_NUM; i++) place_afterimage(i, ball->pos, rot != nullptr ? rot : id);
}

void tail_switch() {
    const ReplayWork* w = Replay_GetWork();
    if (w != nullptr && (w->flags & RF_TAIL_OFF)) bctrl_disable_ball_effect();
    else bctrl_enable_ball_effect();
}

void update_ball_mdl() {
    if (_PWORK* b = bctrl_get_pw())
        if (b->disp != nullptr) klvUpdateMdl(b->disp);
}

// The effect's 3 x 4 matrix (translation in the last column) as the row-vector 4 x 4 of the
// collision maths (translation in the last row), and back.
void to_mat44(colli::_Mat44* o, const float m[3][4]) {
    // Swapping the indices moves the translation column m[r][3] into row o->m[3][r]; the fourth
    // column is then the fixed 0, 0, 0, 1.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) o->m[c][r] = m[r][c];
    o->m[0][3] = o->m[1][3] = o->m[2][3] = 0.0f;
    o->m[3][3] = 1.0f;
}

void from_mat44(float m[3][4], const colli::_Mat44* o) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) m[r][c] = o->m[c][r];
}

void fire_voices(ReplayFrame* f) {
    // Returning before the loop leaves the records unplayed, so they can still sound if the frame
    // is shown again once the bit is clear.
    if (app_wk.flag3 & 0x800000u) return;
    for (int i = 0; i < f->vceCount; i++) {
        ReplayVce& v = f->vce[i];
        if (v.id < 0 || v.played) continue;
        SNDVcePlayBtlEvt(v.id, v.side, v.event, v.ch, 0.0f);
        // The mark lives in the recorded frame. A blended replay can pass the same frame several
        // times with different t, and the voice must sound once.
        v.played = 1;
    }
}

// The effect of a record: created again when new, destroyed when it died; null when the slot holds
// nothing alive to move.
nw4r::ef::Effect* effect_step(ReplayWork* w, ReplayEffect& e) {
    if (e.index < 0 || e.index >= REPLAY_EFF_NUM) return nullptr;
    ReplayEffSlot& s = w->effects[e.index];
    if (e.is_new && !e.played) {
        e.played = 1;
        s.handle = klvEffCreate(e.name, e.yaw, e.pos);
        s.index = e.index;
    }
    // Tested after creation, so a record both new and dead is created and destroyed in one call.
    // Emptying the slot keeps later records off the old handle.
    if (!e.alive) {
        if (s.handle != 0 && klvEffIsEnable(s.handle)) klvEffDestroy(s.handle);
        s.handle = 0;
        s.index = -1;
        return nullptr;
    }
    // The handle's value is used as the effect's address, so one that is no longer enabled must
    // not be cast.
    if (s.handle == 0 || !klvEffIsEnable(s.handle)) return nullptr;
    return reinterpret_cast<nw4r::ef::Effect*>(uintptr_t(s.handle));
}

void put_effect(nw4r::ef::Effect* eff, const float m[3][4], const float* scale) {
    eff->SetRootMtx(m);
    if (nw4r::ef::Emitter* em = eff->GetRootEmitter()) {
        em->SetScale(Vec{scale[0], scale[1], scale[2]});
        em->SetMtxDirty();
    }
}
} // namespace

// A next frame lower than cur is taken as a loop: cur moves back by one length, and a negative
// result is brought back into range. From 28 to 2 with length 30 the blend runs from -2 to 2, so t
// = 0.25 gives -1, returned as 29, and t = 0.75 gives 1.
float Replay_LerpAnmFrame(float cur, float next, float length, float t) {
    if (cur <= next) return lerp(cur, next, t);
    float f = lerp(cur - length, next, t);
    if (f < 0.0f) f += length;
    return f;
}

void Replay_RestoreAnmData(ReplayAnm* r) {
    if (r->anm == nullptr) return;
    put_fields(r);
    same_anm_weights(r, r->frame, r->old_frame);
}

void Replay_RestoreAnmData(ReplayAnm* cur, ReplayAnm* next, float t) {
    if (cur->anm == nullptr) return;
    put_fields(cur);
    if (cur->no == next->no) {
        const float f = Replay_LerpAnmFrame(cur->frame, next->frame, anm_length(cur->anm, cur->no), t);
        const float of = Replay_LerpAnmFrame(cur->old_frame, next->old_frame, anm_length(cur->anm, cur->old_no), t);
        same_anm_weights(cur, f, of);
        return;
    }
    // The playing animation changed: the two cross-fade by t.
    cur->anm->no = next->no;
    // This and the line above override what put_fields wrote, so the live numbers describe the
    // fade and not the recorded frame.
    cur->anm->old_no = cur->no;
    nw4r::g3d::AnmObjChrBlend* b = blend_of(cur);
    clear_weights(b);
    set_weight(b, cur->no, 1.0f - t);
    set_weight(b, next->no, t);
    // During the fade the incoming animation is held at its first frame and the outgoing one at
    // cur's frame; at t = 0.25 they weigh 0.25 and 0.75.
    set_frame(b, next->no, 0.0f);
    set_frame(b, cur->no, cur->frame);
}

void Replay_RestoreHeadPose(ReplayChr* c) { head_to_node(c, c->head); }

// Slerp of two unit quaternions keeps unit length, which quat_to_mtx relies on. The result goes to
// cur's model.
void Replay_RestoreHeadPose(ReplayChr* cur, ReplayChr* next, float t) {
    colli::_Vec4D a{cur->head[0], cur->head[1], cur->head[2], cur->head[3]};
    colli::_Vec4D b{next->head[0], next->head[1], next->head[2], next->head[3]};
    colli::_Vec4D q;
    colli::Quater_Slerp(&q, &a, &b, t);
    const float h[4] = {q.x, q.y, q.z, q.w};
    head_to_node(cur, h);
}

void Replay_ReplayBall(ReplayFrame* f) {
    colli::_RigidBody* b = bctrl_get_rbody();
    if (b != nullptr) {
        put_body(b, f);
        bctrl_ball_pw_set(&b->pos, &b->rot);
        update_ball_mdl();
    }
    afterimages_on_ball(0);
    tail_switch();
    put_log(f);
}

// The one live body serves as scratch space for the passes below, which is why put_body reloads it
// before each of them.
void Replay_ReplayBall(ReplayFrame* prev, ReplayFrame* cur, ReplayFrame* next, float t) {
    colli::_RigidBody* b = bctrl_get_rbody();
    if (b == nullptr) return;
    float pos[3];
    lerp3(pos, cur->ball.pos, next->ball.pos, t);
    // 1. cur's state, turned on over next's step
    put_body(b, cur);
    colli::_Vec3D ip;
    colli::_Vec4D ir;
    // The position in ip is dropped: the straight blend in pos reaches next's recorded position
    // exactly at t = 1. Just the rotation is used.
    RBody_Interpolate(b, next->stepScaled * t, &ip, &ir);
    b->rot = ir;
    std::memcpy(&b->pos, pos, sizeof pos);
    lerp3(&b->linMoment.x, cur->ball.lin, next->ball.lin, t);
    lerp3(&b->angMoment.x, cur->ball.ang, next->ball.ang, t);
    bctrl_ball_pw_set(&b->pos, &b->rot);
    update_ball_mdl();
    // 2. spin afterimages
    const _PWORK* ball = bctrl_get_pw();
    // The images are worked back from recorded spin, so they need a sampled frame before cur and
    // no touch or kick in next; otherwise they fold onto the ball.
    if (prev != nullptr && (prev->flags & RFF_SAMPLED) && !(next->flags & (RFF_TOUCH | RFF_KICK)) && ball != nullptr) {
        // A quarter turn about y: the half angle is pi / 4, so both non-zero parts are 0.7071.
        const colli::_Vec4D quarter{0.0f, std::sin(0.25f * 3.14159265f), 0.0f, std::cos(0.25f * 3.14159265f)};
        float off = next->stepScaled * t - AFTERIMAGE_STEP;
        int i = REPLAY_AFTERIMAGE_NUM - 1;
        for (const ReplayFrame* src : {cur, prev}) {
            put_body(b, src);
            // Fills from the highest index down to 1 while the time still lies after src. If
            // stepScaled is 8 afterimage steps and t is 0.5, off starts at 3 steps, and cur
            // supplies the images at 3, 2, 1 and 0.
            for (; i >= 1 && off >= 0.0f; i--, off -= AFTERIMAGE_STEP) {
                colli::_Vec4D r, o;
                RBody_Interpolate(b, off, &ip, &r);
                colli::Quater_Rot(&o, &r, &quarter);
                const float q[4] = {o.x, o.y, o.z, o.w};
                place_afterimage(i, ball->pos, q);
            }
            // The time left over from cur is negative; adding cur's step expresses the same moment
            // as time after prev. In the example above, -1 becomes 7 steps.
            off += cur->stepScaled;
        }
    } else {
        afterimages_on_ball(1);
    }
    afterimages_on_ball(REPLAY_AFTERIMAGE_NUM - 1 + 1);
    if (ball != nullptr) place_afterimage(0, ball->pos, ball->disp != nullptr ? ball->disp->quat : cur->ball.rot);
    // 3. the body once more, as the live ball will continue from it
    put_body(b, cur);
    RBody_Interpolate(b, cur->stepScaled * t, &ip, &ir);
    b->rot = ir;
    std::memcpy(&b->pos, pos, sizeof pos);
    put_log(cur);
    if (bctrl_get_logwork() != nullptr) bctrl_log_set_pos(&b->pos);
}

void Replay_ReplayEffect(ReplayFrame* f) {
    ReplayWork* w = Replay_GetWork();
    if (w == nullptr) return;
    for (int i = 0; i < f->effCount; i++) {
        ReplayEffect& e = f->eff[i];
        if (nw4r::ef::Effect* eff = effect_step(w, e)) put_effect(eff, e.mtx, e.scale);
    }
}

void Replay_ReplayEffect(ReplayFrame* cur, ReplayFrame* next, float t) {
    ReplayWork* w = Replay_GetWork();
    if (w == nullptr) return;
    for (int i = 0; i < cur->effCount; i++) {
        ReplayEffect& e = cur->eff[i];
        nw4r::ef::Effect* eff = effect_step(w, e);
        if (eff == nullptr) continue;
        const ReplayEffect* n = nullptr;
        for (int k = 0; k < next->effCount; k++) {
            const ReplayEffect& c = next->eff[k];
            // A slot can hold another effect in the next frame, so slot and name must both match;
            // otherwise the effect would glide towards an unrelated place.
            if (c.index == e.index && c.alive && std::strcmp(c.name, e.name) == 0) {
                n = &c;
                break;
            }
        }
        if (n == nullptr) {
            put_effect(eff, e.mtx, e.scale);
            continue;
        }
        colli::_Mat44 a, b, o;
        to_mat44(&a, e.mtx);
        to_mat44(&b, n->mtx);
        colli::Mat44_Interpolate(&o, &a, &b, t);
        float m[3][4], s[3];
        from_mat44(m, &o);
        lerp3(s, e.scale, n->scale, t);
        put_effect(eff, m, s);
    }
}

void Replay_ReplaySe(ReplayFrame* f) {
    ReplayWork* w = Replay_GetWork();
    if (w == nullptr) return;
    // Slots of sounds that have ended are freed first, so the starts below can reuse them.
    for (ReplaySe& s : w->sounds)
        if (s.id >= 0 && !klvSndIsSePlay(int(s.live))) s.id = -1;
    for (int i = 0; i < f->seCount; i++) {
        ReplaySe& r = f->se[i];
        if (r.id < 0 || r.played) continue;
        // Marked before a slot is found, so a start dropped for lack of room is not tried again.
        r.played = 1;
        if (r.kind == 1) {
            ReplaySe* slot = nullptr;
            for (ReplaySe& s : w->sounds)
                if (s.id < 0) {
                    slot = &s;
                    break;
                }
            if (slot == nullptr) {
                OSReport("*** Replay_ReplaySe work over ***\n");
                continue;
            }
            *slot = r;
            // live is the handle of the sound playing now, while handle stays the recorded one, by
            // which a later stop record finds this slot.
            slot->live = u32(SNDSeMatchVol(r.id, int(r.volume)));
            continue;
        }
        for (ReplaySe& s : w->sounds) {
            if (s.id != r.id || s.handle != r.handle) continue;
            SNDSeStopMatch(s.id, int(s.live));
            s.id = -1;
        }
    }
}

void Replay_Replay(ReplayFrame* f, bool withEvents) {
    std::memcpy(klvwk.cam_eye, f->camera, sizeof klvwk.cam_eye);
    std::memcpy(klvwk.cam_trg, f->camera + 3, sizeof klvwk.cam_trg);
    for (int i = 0; i < f->chrCount; i++) {
        ReplayChr* c = &f->chr[i];
        if (c->pwork == nullptr) continue;
        put_chr(c, c->pos, c->ang);
        c->pwork->flag = c->status;
        Replay_RestoreAnmData(&c->anm);
        update_mdl(c);
        Replay_RestoreHeadPose(c);
    }
    Replay_ReplayBall(f);
    if (!withEvents) return;
    Replay_ReplayEffect(f);
    Replay_ReplaySe(f);
    fire_voices(f);
}

void Replay_Replay(ReplayFrame* cur, ReplayFrame* next, float t) {
    // A camera cut between the two frames must not become a sweep, so cur's view is held.
    if ((cur->flags & RFF_CAMCUT) != (next->flags & RFF_CAMCUT)) {
        std::memcpy(klvwk.cam_eye, cur->camera, sizeof klvwk.cam_eye);
        std::memcpy(klvwk.cam_trg, cur->camera + 3, sizeof klvwk.cam_trg);
    } else {
        lerp3(klvwk.cam_eye, cur->camera, next->camera, t);
        lerp3(klvwk.cam_trg, cur->camera + 3, next->camera + 3, t);
    }
    for (int i = 0; i < cur->chrCount; i++) {
        ReplayChr* c = &cur->chr[i];
        // Characters are paired by index, so next must list the same ones in the same order.
        ReplayChr* n = &next->chr[i];
        if (c->pwork == nullptr) continue;
        float pos[3];
        lerp3(pos, c->pos, n->pos, t);
        put_chr(c, pos, colli::Math_InterpolateRadian(c->ang, n->ang, t));
        Replay_RestoreAnmData(&c->anm, &n->anm, t);
        update_mdl(c);
        Replay_RestoreHeadPose(c, n, t);
    }
    ReplayWork* w = Replay_GetWork();
    if (next->kicked == 1 || w == nullptr) {
        Replay_ReplayBall(cur);
    } else {
        // Expects cur to be ring[curIndex]. Adding REPLAY_FRAME_NUM - 1 steps back one slot
        // without going negative, so index 0 leads to the last slot.
        ReplayFrame* prev = &w->ring[(w->curIndex + REPLAY_FRAME_NUM - 1) % REPLAY_FRAME_NUM];
        Replay_ReplayBall(prev, cur, next, t);
    }
    Replay_ReplayEffect(cur, next, t);
    Replay_ReplaySe(cur);
    fire_voices(cur);
}
