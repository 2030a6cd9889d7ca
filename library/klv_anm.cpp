// Animation records: the blend object's weights and rate before the scene update, the end flags
// and the root node's movement after it.
#include "library/klv_anm.h"

#include <cstring>

#include "chara/pchr.h"
#include "library/klvAnimSound.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "platform/nw4r/g3d/g3d.h"

using namespace nw4r::g3d;

// Drives an animation record in two halves around the scene update: klvAnmExec sets the blend
// object's weights and rate, then klvAnmExec_PostUpdate reads the frame reached and derives end
// flags and movement from it. A new request shows as no differing from old_no, and the cross-fade
// runs until fade_finish makes them equal. The halves share last_frame, which a fresh start sets
// to 0 and the second half moves on, so their order matters.
const char* klv_trans_node_name = "trn";

namespace {
// The sound player of an animation when it holds data.
nw4r::snd::detail::AnimSoundImpl* snd_player(_PANM* a, int n) {
    if (!a->snd || n < 0 || n >= a->anm_num) return nullptr;
    auto* p = static_cast<nw4r::snd::detail::AnimSoundImpl*>(a->snd[n]);
    return p && p->IsSetup() ? p : nullptr;
}

AnmObjChrRes* child_of(_PANM* a, int n) {
    if (n < 0 || n >= a->blend->GetNumChild()) return nullptr;
    return a->blend->GetChild(n);
}

// Step 4, a fresh request: the requested (and with 0x4000 the secondary) animation from frame 0.
void fade_start(_PANM* a) {
    AnmObjChrRes* c = child_of(a, a->no);
    if (c) c->SetFrame(0.0f);
    else eprintf("ANM_NO is bad = %d\n", a->no);
    a->last_frame = 0.0f;
    if (snd_player(a, a->no)) snd_player(a, a->no)->ResetFrame(0.0f, 0);
    if (a->flag & 0x4000) {
        AnmObjChrRes* s = child_of(a, a->mix_no);
        if (s) s->SetFrame(0.0f);
        else eprintf("ANM_NO is bad = %d\n", a->mix_no);
    }
}

// Step 5.
void fade_finish(_PANM* a) {
    AnmObjChrBlend* b = a->blend;
    a->weight = 1.0f;
    if (a->flag & 0x4000) {
        b->SetWeight(a->no, 1.0f);
        b->SetWeight(a->mix_no, 1.0f);
    } else {
        // The zeros come before the 1 for no: on a restart old_no equals no, and the reverse order
        // would leave that animation without weight.
        if (a->old_no >= 0) b->SetWeight(a->old_no, 0.0f);
        if (a->mix_no >= 0) b->SetWeight(a->mix_no, 0.0f);
        a->mix_no = -1;
        b->SetWeight(a->no, 1.0f);
    }
    a->old_no = a->no;
}

Vec trans_at(ResAnmChr r, int idx, f32 frame) {
    ChrAnmResult res;
    res.t = Vec{0, 0, 0};
    res.s = Vec{1, 1, 1};
    res.q = Quaternion{0, 0, 0, 1};
    r.GetAnmResult(&res, idx, frame);
    return res.t;
}
}  // namespace

void klvAnmInit(_PANM* a) {
    a->speed = 128;
    a->flag = 0;
    a->no = 0;
    // Equal to no, so the first klvAnmExec starts no fade by itself.
    a->old_no = 0;
    a->mix_no = -1;
    a->anm_num = 0;
    a->snd = nullptr;
    a->fade_len = 8;
    a->weight = 1.0f;
    a->val01 = 0.1f;
    a->last_frame = 0.0f;
    a->move[0] = a->move[1] = a->move[2] = 0.0f;
}

void klvAnmExec(_PANM* a) {
    AnmObjChrBlend* b = a->blend;
    if (!b) return;
    // 1.
    if (a->flag & 0x2000) {
        b->SetUpdateRate(0.0f);
        return;
    }
    // 2.
    a->flag &= ~0x10;
    if (a->no != a->old_no || (a->flag & 0x8000)) {
        // 3.
        bool now = false;
        if (a->flag & 0x8000) {
            a->flag &= ~0x8000;
            b->SetFrame(0.0f);
            a->last_frame = 0.0f;
            now = true;
        } else if (a->old_no < 0) {
            now = true;
        }
        // 4.
        if (!now) {
            // Only a count of 0 rewinds the new animation, so a request has to come with blend_cnt
            // at 0.
            if (a->blend_cnt == 0) fade_start(a);
            a->blend_cnt = (s16)(a->blend_cnt + klvwk.frame_step);
            const s32 span = a->fade_len * 32;
            // With fade_len 8 the span is 256: a count of 64 gives the new animation 0.25 and the
            // old one 0.75. Returning here leaves sound and update rate as they were.
            if (a->blend_cnt < span) {
                const f32 w = (f32)a->blend_cnt / (f32)span;
                a->weight = w;
                b->SetWeight(a->old_no, 1.0f - w);
                b->SetWeight(a->no, w);
                a->flag |= 0x10;
                return;
            }
        }
        fade_finish(a);
    }
    // 6.
    if (auto* p = snd_player(a, a->no)) {
        AnmObjChrRes* c = child_of(a, a->no);
        if (c && c->GetFrame() < f32(p->GetFrameSize())) p->UpdateFrame(c->GetFrame(), nw4r::snd::detail::PLAY_DIRECTION_FORWARD);
    }
    // 7.
    b->SetUpdateRate((f32)a->speed / 128.0f * 0.5f * klvwk.frames_f);
}

void klvAnmExec_PostUpdate(_PANM* a) {
    if (!a->blend) return;
    AnmObjChrRes* c = child_of(a, a->no);
    if (!c) return;
    // 1.
    const bool wrapped_before = (a->flag & 0x1) != 0;
    a->flag &= ~0x3;
    a->move[0] = a->move[1] = a->move[2] = 0.0f;
    // 2.
    ResAnmChr r = c->GetResAnm();
    const f32 f = c->GetFrame();
    const f32 len = a->frames ? a->frames[a->no] : r.GetNumFrame();
    const f32 last = len - 1.0f;
    // 3.
    if (r.GetAnmPolicy() == ANM_POLICY_ONETIME) {
        if (f >= last) a->flag |= 0x2;
    } else if (!wrapped_before && (f >= last || f < a->last_frame)) {
        a->flag |= 0x1;
    }
    // 4.
    const int idx = r.GetNodeAnmIndex(klv_trans_node_name);
    if (idx >= 0) {
        // 5.
        Vec A = trans_at(r, idx, f), B = trans_at(r, idx, a->last_frame), m;
        if (A.z > B.z) {
            PSVECSubtract(&A, &B, &m);
        } else if (!(a->flag & 0x1000)) {
            // The previous step repeated: the last update's advance before the last frame.
            Vec P = trans_at(r, idx, a->last_frame - c->GetUpdateRate());
            PSVECSubtract(&B, &P, &m);
        } else {
            // Joins the two ends of a loop. At 0.1 per frame over 30 frames, going from frame 29
            // to 1 gives (3.0 - 2.9) + (0.1 - 0) = 0.2, where A - B would give -2.8.
            Vec E = trans_at(r, idx, len), Z = trans_at(r, idx, 0.0f), u, v;
            PSVECSubtract(&E, &B, &u);
            PSVECSubtract(&A, &Z, &v);
            PSVECAdd(&u, &v, &m);
        }
        // 6.
        a->move[0] = m.x, a->move[1] = m.y, a->move[2] = m.z;
    }
    // Stored last, since the wrap test and the movement above need the previous value.
    a->last_frame = f;
}
