// Replay scene analysis: every recorded frame is marked with what happens in it (a pass, a dribble,
// a shot, a goal, a special move, a set play), the telling marks become scenes with their cameras,
// and the replay steps through them, jumping, slowing around the kick and hiding stadium parts.
#include "match/replay_scene.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/mchg.h"
#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "colli/klv_colli.h"
#include "library/klv_calc.h"
#include "library/klv_mdl.h"
#include "library/klvScnMdl.h"
#include "library/wii_debug.h"
#include "match/PlayerDef.h"
#include "match/PsoShoot.h"
#include "match/matchmgr.h"
#include "match/replay.h"
#include "match/replay_cam.h"
#include "match/waza.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"

namespace {

// Owned by this file: null before RepScene_AllocWork and after RepScene_Cleanup, or when the
// allocation failed.
RepSceneWork* SceneWork;

constexpr int N = REPLAY_FRAME_NUM;
constexpr float PI = 3.14159265f;

// writeIndex is the slot written next, so the recording ends just before it. If N were 100,
// writeIndex 10 and count 30, the oldest frame would be in slot 80 and the last in slot 9.
int oldest(const ReplayWork* w) { return (w->writeIndex - w->count + N) % N; }
int last(const ReplayWork* w) { return (w->writeIndex - 1 + N) % N; }
// Ordinals count from 0 at the oldest frame. Ring indices wrap and cannot be compared for age, so
// comparisons go through ord and at_ord turns the result back. In the example above, slot 85 has
// ordinal 5.
int ord(const ReplayWork* w, int i) { return (i - oldest(w) + N) % N; }
int at_ord(const ReplayWork* w, int o) { return (oldest(w) + o) % N; }

// Recorded ball positions are in collision space and must be converted before they are compared
// with character positions.
void ball_klv(const ReplayFrame* f, float* out) {
    colli::_Vec3D c{f->ball.pos[0], f->ball.pos[1], f->ball.pos[2]}, k;
    colli::CoordinateCollisionToKlv(&k, &c);
    out[0] = k.x, out[1] = k.y, out[2] = k.z;
}

// Squared distance, so limits are given squared: 4 means 2 units and 36 means 6.
float dist2(const float* a, const float* b) {
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// The move kind: 0 shoot, 3 keeper.
int waza_kind(int id) { return WAZGetCategory(id); }

// Looks a character up by its work, not by index. The pointer leads into the frame and is null if
// the character was not recorded there.
ReplayChr* find_chr(ReplayFrame* f, const _PWORK* pw) {
    for (int i = 0; i < f->chrCount; i++)
        if (f->chr[i].pwork == pw) return &f->chr[i];
    return nullptr;
}

// Puts a character at its recorded place, so that a camera built now starts from it.
void put_recorded(const ReplayChr* c) {
    if (c == nullptr || c->pwork == nullptr) return;
    std::memcpy(c->pwork->pos, c->pos, sizeof c->pos);
    c->pwork->dir = c->ang;
}

// Step 5: raises the slot's code to the one the character's animation gives.
void ReqScene_SetChapter(ReplayFrame* f, ReplayChr* chr, int slot) {
    int code = 0;
    switch (RepScene_ConvAnmToAct(chr->anm.no)) {
    case 2: code = RCH_DRIBBLE; break;
    case 3: code = RCH_TRAP; break;
    case 4: {
        // A pass counts as a through pass when the current ball log entry is in use and its tail
        // is 2. The index is checked first because it comes from the recording.
        const bool through = f->ballLogIndex >= 0 && f->ballLogIndex < REPLAY_BALLLOG_NUM &&
                             f->ballLog[f->ballLogIndex].use && f->ballLog[f->ballLogIndex].tail == 2;
        code = through ? RCH_THROUGHPASS : RCH_PASS;
        break;
    }
    case 5: code = RCH_SHOOT1; break;
    case 6: code = RCH_SHOOT2; break;
    case 7: code = RCH_HEADSHOOT; break;
    case 8: code = RCH_SHOOT2; break;
    case 9: code = RCH_FKICK; break;
    case 10: code = RCH_THROWING; break;
    case 11: code = RCH_SLIDING; break;
    case 12: code = RCH_TECHNIQUE; break;
    default: return;
    }
    s8& cur = slot == 0 ? f->chapter : f->subChapter;
    // The highest code wins whatever the order of the characters; on a tie the earlier character
    // stays.
    if (code <= cur) return;
    cur = s8(code);
    (slot == 0 ? f->chapterChr : f->subChapterChr) = chr;
}

void clear_marks(ReplayFrame* f) {
    f->chapter = f->subChapter = 0;
    f->chapterChr = f->subChapterChr = nullptr;
}

void mark_play(ReplayFrame* f) {
    float ball[3];
    ball_klv(f, ball);
    for (int i = 0; i < f->chrCount; i++) {
        const float d = dist2(f->chr[i].pos, ball);
        // Characters within 2 units of the ball compete for the main chapter, those up to 6 units
        // away for the sub-chapter.
        if (d <= 4.0f) ReqScene_SetChapter(f, &f->chr[i], 0);
        else if (d <= 36.0f) ReqScene_SetChapter(f, &f->chr[i], 1);
    }
    // Someone sliding near a dribble or technique turns the pair into one big scene.
    if ((f->chapter == RCH_DRIBBLE || f->chapter == RCH_TECHNIQUE) && f->subChapter == RCH_SLIDING) {
        // The tackler stays as the sub-chapter character: the scene's camera frames the two.
        f->chapter = RCH_BIGSCENE;
        f->subChapter = 0;
    }
}

void mark_setplay(ReplayFrame* f) {
    int code = 0;
    switch (f->matchState) {
    case MM_STATE_THROWIN: code = RCH_THROWING; break;
    case MM_STATE_CORNERKICK: code = RCH_CKICK; break;
    case MM_STATE_GOALKICK: code = RCH_GKICK; break;
    case MM_STATE_FREEKICK: code = RCH_FKICK; break;
    case MM_STATE_PENALTYKICK: code = RCH_PKICK; break;
    default: return;
    }
    float ball[3];
    ball_klv(f, ball);
    for (int i = 0; i < f->chrCount; i++) {
        ReplayChr& c = f->chr[i];
        // The taker must be within 2 units of the ball and in an animation that suits the restart.
        // Until such a character is found the frame stays unmarked, so waiting before the kick
        // makes no mark.
        if (dist2(c.pos, ball) > 4.0f) continue;
        const int act = RepScene_ConvAnmToAct(c.anm.no);
        const bool fits = code == RCH_THROWING ? act == 10
                          : (code == RCH_CKICK || code == RCH_GKICK) ? act == 4
                                                                     : (act == 4 || act == 5);
        if (!fits) continue;
        f->chapter = s8(code);
        f->chapterChr = &c;
        return;
    }
}

// Step 6: a run of equal marks keeps its first frame.
void drop_repeats(ReplayWork* w) {
    s8 pc = 0, ps = 0;
    const _PWORK* pp = nullptr;
    // The newest frame is left out here, as it is when marks are set and read.
    for (int o = 0; o + 1 < w->count; o++) {
        ReplayFrame* f = &w->ring[at_ord(w, o)];
        const s8 c = f->chapter, s = f->subChapter;
        const _PWORK* p = f->chapterChr != nullptr ? f->chapterChr->pwork : nullptr;
        // An unmarked frame ends the run, so the same code after a gap counts as a new event: 5 5
        // 5 0 5 becomes 5 0 0 0 5.
        if (c == 0) {
            pc = ps = 0;
            pp = nullptr;
            continue;
        }
        // A mark without a character matches one with any character, since there is nothing to
        // tell them apart by.
        const bool same = c == pc && s == ps && (p == nullptr || pp == nullptr || p == pp);
        // The code is remembered even when the mark is about to be cleared, so a long run shrinks
        // to its first frame and not to alternate ones.
        pc = c, ps = s;
        if (p != nullptr) pp = p;
        if (same) clear_marks(f);
    }
}

// Step 7: marks less than 20 frames apart.
void resolve_conflicts(ReplayWork* w) {
    ReplayFrame* g = nullptr;
    int go = 0;
    for (int o = 0; o + 1 < w->count; o++) {
        ReplayFrame* f = &w->ring[at_ord(w, o)];
        if (f->chapter == 0) continue;
        // g is the last mark that survived and go its ordinal; the distance is measured from
        // there, not from marks already dropped.
        if (g != nullptr && o - go < 20) {
            const int a = g->chapter, b = f->chapter;
            ReplayFrame* loser = nullptr;
            // If either mark is below the shots, the higher code stays, then the higher
            // sub-chapter, then the earlier mark. A pass (5) followed 10 frames later by a dribble
            // (4) keeps the pass.
            if (a < 11 || b < 11) {
                if (a != b) loser = a > b ? f : g;
                else if (g->subChapter != f->subChapter) loser = g->subChapter > f->subChapter ? f : g;
                else loser = f;
            } else if (b >= 11 && b <= 13) {
                // For a later shot: an earlier shot gives way to it, while an earlier set play,
                // goal or shoot move keeps its place and the new shot goes. Pairs that no branch
                // names both stay, such as a shot and the goal after it.
                if (a >= 11 && a <= 13) loser = g;
                else if (a >= 14 && a <= 19) loser = f;
                else if (a == RCH_WAZA && waza_kind(g->wazaId) == 0) loser = f;
            } else if ((b == 18 || b == 19) && (a == 18 || a == 19)) {
                loser = g;
            } else if (b == RCH_WAZA && a < 18) {
                loser = g;
            }
            if (loser != nullptr) clear_marks(loser);
            // When the later mark loses, g stays the reference for the next one; when g loses, the
            // later mark takes over as reference.
            if (loser == f) continue;
        }
        g = f;
        go = o;
    }
}

// A new category; the first one a mark makes ends the previous mark's last one at its frame (the
// views that one mark adds keep their own ends).
RepCat* new_cat(int frame, int code, bool first = true) {
    RepSceneWork* s = SceneWork;
    // A full table gives null, which callers adding several views must check after each call.
    if (s->catCount >= REPSCENE_CAT_NUM) {
        OSReport("*** RepScene_Analysis cat work over ***\n");
        return nullptr;
    }
    if (first && s->catCount > 0) s->cat[s->catCount - 1].endFrame = frame;
    // The defaults are an empty span at frame with no camera; -1 in the two slow fields means no
    // slow motion.
    RepCat* c = &s->cat[s->catCount++];
    *c = RepCat{RCAT_PLAY, -1, 0, s8(code), frame, frame, -1, -1};
    return c;
}

// A special move recorded from `from` to `to` (ordinals, inclusive); its ring index or -1.
int waza_between(ReplayWork* w, int from, int to) {
    // Starting before the oldest frame or ending past the newest is allowed, as both are cut to
    // the recording.
    for (int o = from < 0 ? 0 : from; o <= to && o < w->count; o++)
        if (w->ring[at_ord(w, o)].wazaId >= 0) return at_ord(w, o);
    return -1;
}

int next_marked_code(ReplayWork* w, int frame) {
    for (int o = ord(w, frame) + 1; o + 1 < w->count; o++) {
        const ReplayFrame& f = w->ring[at_ord(w, o)];
        if (f.chapter != 0) return f.chapter;
    }
    return 0;
}

void make_shot(ReplayWork* w, int frame, ReplayFrame* f) {
    const int code = f->chapter;
    // Lengths in frames for the near views and the ball view. The slow flag doubles both, so a
    // SHOOT2 then gets 30 and 60.
    int nearD = code == RCH_SHOOT1 ? 10 : 15, farD = 30;
    if (f->flags & RFF_SLOW) nearD *= 2, farD *= 2;
    const int nearEnd = RepScene_OffsetFrame(w, frame, nearD);
    const int farEnd = RepScene_OffsetFrame(w, frame, farD);
    ReplayChr* shooter = f->chapterChr;
    put_recorded(shooter);
    const int next = next_marked_code(w, frame);
    // The full set of views is kept for a shot whose next mark is a goal, with no special move
    // from 15 frames before it to the end of the near view.
    const bool scores = (next == RCH_GOAL || next == RCH_GOALSTICK) &&
                        waza_between(w, ord(w, frame) - 15, ord(w, nearEnd)) < 0;
    if (!scores || shooter == nullptr) {
        RepCat* c = new_cat(frame, code);
        if (c == nullptr) return;
        c->type = RCAT_SHOOT1;
        c->camera = s8(RepCam_SetBallCamera(3));
        c->endFrame = nearEnd;
        return;
    }
    _PWORK* pw = shooter->pwork;
    const int anm = shooter->anm.no;
    const PSO_SAN_DATA* san = PsoShoot_GetSanData(pw, anm);
    // Half of san->frame is taken as the animation frame of the impact; -1 means there is no data.
    const int timing = (san != nullptr && san->count > 0 && san->flag != 0) ? san->frame / 2 : -1;
    // Frames left from the mark to the impact, at least 0. With san->frame 40 and the animation at
    // frame 5, k is 20 - 5 = 15, and the slow span below runs from 5 to 25 frames after the mark.
    int k = timing - int(shooter->anm.frame);
    if (k < 0) k = 0;
    const float dir = RepScene_SerchImpactDir(w, frame, farEnd);
    const int views[2][2] = {{RCAT_SHOOT1, 11}, {RCAT_SHOOT2, 12}};
    // Both character views cover the same frames, so the shot is shown again from a second camera
    // before the ball view. If the table fills up, the views made so far stay.
    for (const auto& v : views) {
        RepCat* c = new_cat(frame, code, v[0] == RCAT_SHOOT1);
        if (c == nullptr) return;
        c->type = s8(v[0]);
        c->camera = s8(RepCam_SetChrCamera(pw, v[1], anm, dir));
        c->endFrame = nearEnd;
    }
    RepCat* c = new_cat(frame, code, false);
    if (c == nullptr) return;
    c->type = RCAT_SHOOT_BALL;
    c->camera = s8(RepCam_SetBallCamera(6));
    c->endFrame = farEnd;
    c->slowStart = RepScene_OffsetFrame(w, frame, k - 10);
    c->slowEnd = RepScene_OffsetFrame(w, frame, k + 10);
}

void make_waza(ReplayWork* w, int frame, ReplayFrame* f) {
    // Has to be read before new_cat raises the count. The opening scene gets 20 frames of lead-in;
    // a later one has the scene before it as its lead-in.
    const bool first = SceneWork->catCount == 0;
    RepCat* c = new_cat(frame, f->chapter);
    if (c == nullptr) return;
    const int kind = waza_kind(f->wazaId);
    if (first) c->startFrame = RepScene_OffsetFrame(w, frame, -20);
    c->type = kind == 3 ? RCAT_GKWAZA : kind == 0 ? RCAT_SHOOTWAZA : RCAT_WAZA;
    _PWORK* pw = GetPLYIDToPW(f->wazaPlayers[0], f->wazaSide);
    c->camera = s8(RepCam_SetChrCamera(pw, 7, 0, 0.0f));
    c->endFrame = frame;
    if (kind != 0) return;
    // A shoot move gets a second view that follows the ball for 30 frames after the mark.
    RepCat* b = new_cat(frame, f->chapter, false);
    if (b == nullptr) return;
    b->type = RCAT_SHOOTWAZA_BALL;
    b->camera = s8(RepCam_SetBallCamera(5));
    b->startFrame = frame;
    b->endFrame = RepScene_OffsetFrame(w, frame, 30);
}

void make_goal(ReplayWork* w, int frame, ReplayFrame* f) {
    // Taken before new_cat, while the last entry is still the scene before the goal.
    const RepCat* prev = SceneWork->catCount > 0 ? &SceneWork->cat[SceneWork->catCount - 1] : nullptr;
    const s8 prevType = prev != nullptr ? prev->type : -1;
    const int prevStart = prev != nullptr ? prev->startFrame : 0;
    RepCat* c = new_cat(frame, f->chapter);
    if (c == nullptr) return;
    c->type = RCAT_GOAL;
    c->camera = s8(RepCam_GetGoalFixedCamera(f->flags));
    c->startFrame = RepScene_OffsetFrame(w, frame, -20);
    c->endFrame = RepScene_OffsetFrame(w, frame, 20);
    const int o = ord(w, frame);
    // Looks for a special move in the 20 frames before the goal. Failing that, if the scene before
    // is a shoot move's ball view, the search starts at that view's first frame.
    int m = waza_between(w, o - 20, o - 1);
    if (m < 0 && prevType == RCAT_SHOOTWAZA_BALL) m = waza_between(w, ord(w, prevStart), w->count - 1);
    // Starting one frame after the move keeps its mark out of the goal scene; the remainder
    // handles a move in the last ring slot.
    if (m >= 0) c->startFrame = (m + 1) % N;
}

void RepScene_MakeCatData(ReplayWork* w, int frame) {
    ReplayFrame* f = &w->ring[frame];
    // The cases below use the first new_cat result without testing it, so a full table must be
    // turned away here.
    if (SceneWork->catCount >= REPSCENE_CAT_NUM) return;
    const int code = f->chapter;
    switch (code) {
    case RCH_DRIBBLE: {
        RepCat* c = new_cat(frame, code);
        ReplayChr* ch = f->chapterChr;
        put_recorded(ch);
        const float th = ch != nullptr ? ch->ang : 0.0f;
        const float d = f32(GameParam(193)) / 100.0f;
        const float h = f32(GameParam(klvRndi(0, 2) == 0 ? 194 : 195)) / 100.0f;
        colli::_Vec3D eye{0.0f, 0.0f, h};
        // Places the eye d units behind the character, whose heading is taken as (cos, -sin). With
        // th = 0, d = 3 and the character at (10, 5) the eye stands at (7, 5).
        if (ch != nullptr) eye = {ch->pos[0] - d * std::cos(th), ch->pos[1] + d * std::sin(th), h};
        c->camera = s8(ch != nullptr ? RepCam_SetFixedCamera(&eye, ch->pwork) : RepCam_SetGameCamera());
        c->endFrame = RepScene_OffsetFrame(w, frame, 60);
        break;
    }
    case RCH_PASS: {
        RepCat* c = new_cat(frame, code);
        c->camera = s8(RepCam_SetBallCamera(klvRndi(0, 1) == 0 ? 3 : 4));
        c->endFrame = RepScene_OffsetFrame(w, frame, 60);
        break;
    }
    case RCH_BIGSCENE: {
        RepCat* c = new_cat(frame, code);
        _PWORK* a = f->chapterChr != nullptr ? f->chapterChr->pwork : nullptr;
        _PWORK* b = f->subChapterChr != nullptr ? f->subChapterChr->pwork : nullptr;
        // Both characters go back to their recorded places before the camera is built, or it would
        // start from where they stand now.
        put_recorded(f->chapterChr);
        put_recorded(f->subChapterChr);
        c->camera = s8(RepCam_SetChrCamera(a, b));
        c->endFrame = RepScene_OffsetFrame(w, frame, 60);
        break;
    }
    case RCH_THROUGHPASS: {
        RepCat* c = new_cat(frame, code);
        c->camera = s8(RepCam_SetBallCamera(3));
        // The scene before already ends at the mark, so these 15 frames of build-up are shown a
        // second time.
        c->startFrame = RepScene_OffsetFrame(w, frame, -15);
        c->endFrame = RepScene_OffsetFrame(w, frame, 40);
        break;
    }
    case RCH_THROWING:
    case RCH_FKICK:
    case RCH_CKICK:
    case RCH_PKICK: {
        RepCat* c = new_cat(frame, code);
        c->type = (code == RCH_CKICK || code == RCH_PKICK) ? RCAT_CORNERPK : RCAT_THROWFREE;
        c->camera = s8(RepCam_SetGameCamera());
        c->endFrame = RepScene_OffsetFrame(w, frame, 60);
        break;
    }
    case RCH_SHOOT1:
    case RCH_SHOOT2:
    case RCH_HEADSHOOT: make_shot(w, frame, f); break;
    case RCH_WAZA: make_waza(w, frame, f); break;
    case RCH_GOAL:
    case RCH_GOALSTICK: make_goal(w, frame, f); break;
    default: {
        RepCat* c = new_cat(frame, code);
        c->camera = s8(RepCam_SetGameCamera());
        c->endFrame = RepScene_OffsetFrame(w, frame, 60);
        break;
    }
    }
}

// Length in frames across the ring's wrap; an end before its start would come out as a large
// number, not a negative one.
int cat_len(const RepCat& c) { return (c.endFrame - c.startFrame + N) % N; }

void show_markers() {
    MAPHideNode(false);
    MAPHideFreeKickNode(false, 0);
    MAPHideFreeKickNode(false, 1);
    MAPHideCornerKickNode(false, -1);
    MAPHideThrowinNode(false, -1);
}

void update_map() {
    if (map_wk.disp != nullptr) klvUpdateMdl(map_wk.disp);
}

// Corner regions: 0 x > 0, y <= 0; 1 x <= 0, y <= 0; 2 x > 0, y > 0; 3 x <= 0, y > 0.
int region(const float* pos) { return (pos[0] > 0.0f ? 0 : 1) + (pos[1] > 0.0f ? 2 : 0); }

// The category becomes current: its camera, a jump to its start, markers and blocking parts.
void change_cat(ReplayWork* w) {
    RepSceneWork* s = SceneWork;
    // Past the last category the replay asks to be cancelled, and camera and position stay
    // untouched.
    if (s->curCat >= s->catCount) {
        w->flags |= RF_CANCEL;
        return;
    }
    const RepCat& c = s->cat[s->curCat];
    Replay_EnableBallTail();
    RepCam_SetUseCamera(c.camera);
    // A scene that starts where playback already stands runs on without a break. Otherwise sounds
    // and effects of the old position are cleared before the index moves, and the jump flag tells
    // the ball code not to use the recorded previous position.
    if (w->curIndex != c.startFrame) {
        Replay_SeClear();
        Replay_EffectClear();
        Replay_InitReplay();
        RepCam_InitRequest();
        w->curIndex = s16(c.startFrame);
        w->lerp = 0.0f;
        w->flags |= RF_JUMP;
    }
    Replay_PostEffectClear();
    Replay_SetReplaySpeed(0.8f);
    // Parts hidden for the last scene are shown again first, so the hiding below starts from a
    // known state. It reads curIndex, so it must follow the jump.
    show_markers();
    update_map();
    w->flags &= ~RF_MARKERS;
    if (RepCam_GetCamType(c.camera) == RCT_GAME) RepScene_HideSetplayNode(w, &c, &w->ring[w->curIndex]);
    RepScene_HideNode(c.type == RCAT_GOAL);
}

void set_speed(ReplayWork* w, const RepCat& c) {
    if (c.slowStart < 0 || c.slowEnd < 0) {
        Replay_SetReplaySpeed(0.8f);
        return;
    }
    const int len = (c.slowEnd - c.slowStart + N) % N;
    const int in = (w->curIndex - c.slowStart + N) % N;
    // Outside the slow span the speed is normal. The ordinal test catches a position before the
    // span that the wrapped subtraction alone could mistake for one inside it.
    if (len <= 0 || in > len || ord(w, w->curIndex) < ord(w, c.slowStart)) {
        Replay_SetReplaySpeed(0.8f);
        return;
    }
    // The fraction between two frames is included, so the speed changes smoothly and not in steps.
    const float p = (f32(in) + w->lerp) / f32(len);
    // The speed dips along a half sine: 0.8 at the ends, about 0.23 at p = 0.25 and 0 in the
    // middle, which the next line raises to 0.1 so playback cannot stall. At the last frame p can
    // pass 1, and the upper limit then holds 0.8.
    float v = 0.8f * (1.0f - std::sin(PI * p));
    v = v < 0.1f ? 0.1f : v > 0.8f ? 0.8f : v;
    Replay_SetReplaySpeed(v);
}

}  // namespace

RepSceneWork* RepScene_GetWork() { return SceneWork; }

void RepScene_AllocWork() {
    if (SceneWork == nullptr) {
        SceneWork = new (std::nothrow) RepSceneWork;
        if (SceneWork == nullptr) {
            OSReport("*** RepScene_InitWork mem2 alloc error ***\n");
            return;
        }
        // Cleared once on allocation; later calls keep the memory and just reset the counters
        // through RepScene_InitWork.
        std::memset(static_cast<void*>(SceneWork), 0, sizeof *SceneWork);
    }
    RepScene_InitWork();
}

void RepScene_InitWork() {
    Replay_EnableBallTail();
    if (SceneWork == nullptr) return;
    SceneWork->catCount = 0;
    // -1 means playback has not entered a category; the next RepScene_Exec then picks firstCat.
    SceneWork->curCat = -1;
    SceneWork->firstCat = 0;
}

void RepScene_Cleanup() {
    delete SceneWork;
    SceneWork = nullptr;
}

// Groups animation numbers into acts for the marking code. 0 means no group, and act 1 is told
// apart here but makes no mark either. Numbers from 126 up all fall into act 12.
int RepScene_ConvAnmToAct(int a) {
    if (a == 1 || a == 33 || a == 34) return 1;
    if ((a >= 2 && a <= 4) || a == 35 || a == 51 || a == 74 || (a >= 117 && a <= 122)) return 2;
    if (a >= 58 && a <= 60) return 3;
    if (a == 31 || a == 63 || (a >= 66 && a <= 68)) return 4;
    if (a == 32 || a == 69) return 5;
    if ((a >= 52 && a <= 57) || a == 93) return 6;
    if (a == 62) return 7;
    if (a == 83 || a == 89) return 8;
    if (a == 71) return 9;
    if (a == 78 || a == 79) return 10;
    if (a >= 6 && a <= 8) return 11;
    if (a == 73 || a == 99 || (a >= 101 && a <= 105) || a >= 126) return 12;
    return 0;
}

const char* RepScene_ChapterName(int code) {
    static const char* const names[] = {"MoeScene",  "LoveScene", "Trap",   "Dribble",     "Pass",
                                        "Sliding",   "Technique", "BigScene", "ThroughPass", "GKick",
                                        "Shoot1",    "Shoot2",    "HeadShoot", "Throwing",   "CKick",
                                        "FKick",     "PKick",     "Goal",   "GoalStick",   "Waza"};
    // Codes start at 1, so 0 for an unmarked frame falls through to the fallback text.
    return code >= 1 && code <= 20 ? names[code - 1] : "Bad!";
}

// Moves by ordinal and stops at the ends of the recording: with 100 frames, 30 on from ordinal 90
// gives 99, and 20 back from ordinal 5 gives 0. An empty recording returns the frame unchanged.
int RepScene_OffsetFrame(ReplayWork* w, int frame, int delta) {
    if (w->count <= 0) return frame;
    if (delta > w->count) delta = w->count;
    if (delta < -w->count) delta = -w->count;
    int o = ord(w, frame) + delta;
    if (o < 0) o = 0;
    if (o > w->count - 1) o = w->count - 1;
    return at_ord(w, o);
}

void RepScene_BuildChapter(ReplayWork* w) {
    // Clears the whole ring, including slots outside the recording, so no character pointers from
    // an earlier analysis stay behind.
    for (ReplayFrame& f : w->ring) clear_marks(&f);
    for (int o = 0; o + 1 < w->count; o++) {
        ReplayFrame* f = &w->ring[at_ord(w, o)];
        // One frame can qualify for several marks; the order decides: special move, ball in the
        // net, goal, then open or set play.
        if (f->wazaId >= 0) f->chapter = RCH_WAZA;
        else if (f->flags & (RFF_STICK0 | RFF_STICK1)) f->chapter = RCH_GOALSTICK;
        else if (f->flags & (RFF_GOAL0 | RFF_GOAL1)) f->chapter = RCH_GOAL;
        else if (f->matchState == MM_STATE_INPLAY) mark_play(f);
        else mark_setplay(f);
    }
    // Repeats go first. A goal flag set for many frames would otherwise reach the conflict pass as
    // a row of goals, where each later one replaces the one before and the last frame would be
    // kept.
    drop_repeats(w);
    resolve_conflicts(w);
}

float RepScene_SerchImpactDir(ReplayWork* w, int frame, int end) {
    ReplayFrame* shot = &w->ring[frame];
    if (shot->chapterChr == nullptr) return 0.0f;
    const _PWORK* pw = shot->chapterChr->pwork;
    const int anm = shot->chapterChr->anm.no;
    const PSO_SAN_DATA* san = PsoShoot_GetSanData(const_cast<_PWORK*>(pw), anm);
    // Without data the limit is -1, which the first frame after the shot already meets.
    const float timing = (san != nullptr && san->count > 0 && san->flag != 0) ? f32(san->frame / 2) : -1.0f;
    const int stop = ord(w, end) < w->count - 1 ? ord(w, end) : w->count - 1;
    ReplayChr* c = nullptr;
    for (int o = ord(w, frame) + 1; o <= stop; o++) {
        c = find_chr(&w->ring[at_ord(w, o)], pw);
        if (c == nullptr) return 0.0f;
        // Stops at the impact, or at the first frame in which the shooter has gone on to another
        // animation; if neither comes, c ends as the record at stop.
        if (c->anm.no != anm || c->anm.frame >= timing) break;
    }
    // c is still null when no frame follows the shot, and the angle at the mark is then used.
    return c != nullptr ? c->ang : shot->chapterChr->ang;
}

// Appends to the category table, so RepScene_InitWork must have emptied it beforehand.
void RepScene_Analysis(ReplayWork* w) {
    if (SceneWork == nullptr || w == nullptr) return;
    RepScene_BuildChapter(w);
    for (int o = 0; o + 1 < w->count; o++) {
        const int i = at_ord(w, o);
        if (w->ring[i].chapter == 0) continue;
        if (SceneWork->catCount >= REPSCENE_CAT_NUM) {
            OSReport("*** RepScene_Analysis cat work over ***\n");
            break;
        }
        RepScene_MakeCatData(w, i);
    }
    // With nothing marked, the whole recording becomes one scene under the game camera.
    if (SceneWork->catCount == 0) {
        RepCat& c = SceneWork->cat[0];
        c = RepCat{RCAT_PLAY, s8(RepCam_SetGameCamera()), 2, 0, oldest(w), last(w), -1, -1};
        SceneWork->catCount = 1;
        SceneWork->firstCat = 0;
        OSReport("*** RepScene_Analysis error ***\n");
        return;
    }
    RepCat& l = SceneWork->cat[SceneWork->catCount - 1];
    // The last category runs to the newest frame, and 2 in algo marks it for the closing
    // cross-fade in RepScene_Exec.
    l.algo = 2;
    l.endFrame = last(w);
    SceneWork->firstCat = 0;
    if (w->kind == 1 || w->kind == 2) RepScene_MakeShootSceneCat(w);
    for (int i = SceneWork->firstCat; i < SceneWork->catCount; i++) {
        const RepCat& c = SceneWork->cat[i];
        cprintf("cat(%u) Type(%u) [%u - %u] Algo(%u)\n", unsigned(i), unsigned(c.type), unsigned(c.startFrame),
                 unsigned(c.endFrame), unsigned(c.algo));
    }
}

void RepScene_MakeShootSceneCat(ReplayWork*) {
    RepSceneWork* s = SceneWork;
    // 1. The play after a shoot move's ball view joins that view.
    for (int b = s->catCount - 1; b >= 0; b--) {
        if (s->cat[b].type != RCAT_SHOOTWAZA_BALL) continue;
        int i = b + 1, removedEnd = -1;
        // Takes in the unbroken row of play scenes after the ball view; they stay in the table as
        // removed, so the indices of the others hold.
        for (; i < s->catCount && (s->cat[i].type == RCAT_REMOVED || s->cat[i].type == RCAT_PLAY); i++) {
            s->cat[i].type = RCAT_REMOVED;
            removedEnd = s->cat[i].endFrame;
        }
        if (removedEnd >= 0) {
            s->cat[b].endFrame = removedEnd;
            // A goal right after the joined play starts where the ball view did, so the goal scene
            // shows the shot again from its beginning.
            if (i < s->catCount && s->cat[i].type == RCAT_GOAL) s->cat[i].startFrame = s->cat[b].startFrame;
        }
        break;
    }
    // 2. How far back the replay begins.
    int total = 0, keeper = 0;
    for (int i = s->catCount - 1; i >= 0; i--) {
        const RepCat& c = s->cat[i];
        if (c.type == RCAT_REMOVED) continue;
        // A second keeper move, counted back from the end, stops the search before firstCat is
        // set, so that scene is left out.
        if (c.type == RCAT_GKWAZA && ++keeper == 2) break;
        s->firstCat = s8(i);
        if (c.type < RCAT_SHOOT2) total += cat_len(c);
        if (c.algo == 2) continue;
        // A throw, free kick, corner or penalty is a natural opening. Since firstCat is already
        // set, the set play itself is included, and likewise the scene that brings the total to N.
        if (c.type == RCAT_THROWFREE || c.type == RCAT_CORNERPK || total >= N) break;
    }
}

int RepScene_GetStartFrame() {
    if (SceneWork == nullptr || SceneWork->catCount == 0) {
        const ReplayWork* w = Replay_GetWork();
        return w != nullptr ? w->curIndex : 0;
    }
    // Uses the category chosen by the analysis, not the one being played.
    return SceneWork->cat[SceneWork->firstCat].startFrame;
}

bool RepScene_IsGoalScene() {
    if (SceneWork == nullptr || SceneWork->curCat < 0 || SceneWork->curCat >= SceneWork->catCount) return false;
    return SceneWork->cat[SceneWork->curCat].type == RCAT_GOAL;
}

void RepScene_Exec(ReplayWork* w) {
    RepSceneWork* s = SceneWork;
    if (s == nullptr || w == nullptr || s->catCount == 0) return;
    bool change = false;
    if (s->curCat < 0) {
        s->curCat = s->firstCat;
        change = true;
    } else {
        const RepCat& c = s->cat[s->curCat];
        set_speed(w, c);
        const int cur = w->curIndex;
        // Ages are compared by ordinal because the raw indices wrap; reaching the newest frame
        // ends the scene as well.
        const bool over = ord(w, cur) >= ord(w, c.endFrame) || cur == last(w);
        if (over) {
            int n = s->curCat + 1;
            while (n < s->catCount && s->cat[n].type == RCAT_REMOVED) n++;
            // n may equal catCount here, which change_cat takes as the end of the replay.
            s->curCat = s8(n);
            change = true;
        } else if (c.algo == 2 && (cur + 1) % N == last(w) && !(w->flags & RF_JUMP2)) {
            // One frame before the end of the last scene the cross-fade begins; the flag keeps it
            // from being started again on the next call.
            CrossFade_InitWork(0.5f);
            w->flags |= RF_JUMP2;
        }
    }
    if (change) change_cat(w);
    if (s->curCat >= 0) cprintf("--- cat = %u / %u ---\n", unsigned(s->curCat), unsigned(s->catCount));
}

// Hides stadium parts that suit the recorded set play. For the named restarts that is done just
// while the frame has the camera cut flag, and RF_MARKERS records it so RepScene_CameraHideExec
// can undo it.
void RepScene_HideSetplayNode(ReplayWork* w, const RepCat* cat, const ReplayFrame* f) {
    float ball[3];
    ball_klv(f, ball);
    const bool cut = f->flags & RFF_CAMCUT;
    switch (cat->chapter) {
    case RCH_FKICK:
        if (cut && cur_mapl != 8) {
            MAPHideThrowinNode(true, region(ball));
            MAPHideCornerKickNode(true, region(ball));
            w->flags |= RF_MARKERS;
        }
        break;
    case RCH_THROWING:
        if (cut) {
            MAPHideCornerKickNode(true, region(ball));
            MAPHideThrowinNode(true, region(ball));
            w->flags |= RF_MARKERS;
        }
        break;
    case RCH_CKICK:
        if (cut) {
            MAPHideCornerKickNode(true, region(ball));
            w->flags |= RF_MARKERS;
        }
        break;
    case RCH_PKICK: break;
    default: MAPHideNode(true); break;
    }
}

void RepScene_CameraHideExec(ReplayWork* w) {
    RepSceneWork* s = SceneWork;
    if (s == nullptr || w == nullptr || s->curCat < 0 || s->curCat >= s->catCount) return;
    const RepCat& c = s->cat[s->curCat];
    if (RepCam_GetCamType(c.camera) != RCT_GAME) return;
    const ReplayFrame* f = &w->ring[w->curIndex];
    // Acts on the change of the cut flag: entering a cut hides the parts around the ball, and
    // leaving it brings back the general hiding and shows the markers again.
    if ((f->flags & RFF_CAMCUT) && !(w->flags & RF_MARKERS)) {
        RepScene_HideSetplayNode(w, &c, f);
    } else if (!(f->flags & RFF_CAMCUT) && (w->flags & RF_MARKERS)) {
        MAPHideNode(true);
        MAPHideFreeKickNode(false, 0);
        MAPHideFreeKickNode(false, 1);
        MAPHideCornerKickNode(false, -1);
        MAPHideThrowinNode(false, -1);
        w->flags &= ~RF_MARKERS;
    }
}

void RepScene_HideNode(bool hide) {
    static const char* const st4[] = {"east_statue", "west_statue", nullptr};
    static const char* const st7[] = {"head_blue4", "head_red4", nullptr};
    static const char* const st8[] = {"sandglass", "foundation1", "foundation2", "foundation3", "wall5", nullptr};
    // Maps without a list have no parts to hide. Each list ends in null, which stops the loop
    // below.
    const char* const* list = cur_mapl == 4 ? st4 : cur_mapl == 7 ? st7 : cur_mapl == 8 ? st8 : nullptr;
    if (list == nullptr || map_wk.disp == nullptr || map_wk.disp->mdl == nullptr) return;
    nw4r::g3d::ResMdl rm = map_wk.disp->mdl->GetResMdl();
    if (!rm.IsValid()) return;
    for (int i = 0; list[i] != nullptr; i++) {
        nw4r::g3d::ResNode n = rm.GetResNode(list[i]);
        // A name the model does not have is skipped, so one missing part does not stop the others.
        if (n.IsValid()) n.SetVisibility(!hide);
    }
}
