// Mini-game 7, the board ride: riders follow a pace line down a long slope at an offset they change
// by leaning, boosting, crashing and bumping, and steer across it for medals past the obstacles.
#include "training/tr007.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/PlayerDef.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"
#include "training/tr_colli.h"
#include "training/tr_program.h"
#include "training/training.h"

using namespace nw4r::g3d;

namespace {

constexpr int kStage = 33;
constexpr int kBoard = 4062, kObstacle = 4063;
constexpr int kMedal[4] = {4086, 4087, 4085, 4088};
constexpr int kEffects = 4;
// Timers run at 1920 units to the second. A setting multiplied by 32 is therefore in sixtieths of
// a second: 30 gives 960, half a second.
constexpr s32 kSec = 1920;
constexpr f32 kPi = 3.14159265f;
// The course runs towards negative y. The areas cover 1.0 down to -1049, a rider goes into the
// stop once below -1054, and the pace line ends play at -1059, so both ends lie past the last
// area.
constexpr f32 kTop = 1.0f, kBottom = -1049.0f, kPaceEnd = -1059.0f, kStopY = -1054.0f;
constexpr f32 kStartZ = 576.533f;
// Offsets are a rider's y minus the pace line's, so negative is ahead and positive behind. Leaning
// works between -3 and 2; only a boost reaches ahead to -10 and only a crash falls back to 20.
constexpr f32 kBoostMin = -10.0f, kBandFront = -3.0f, kBandBack = 2.0f, kCrashMax = 20.0f;
constexpr int kPace = 4;
constexpr u32 kBtnBoost = 0x10;
enum : int {
    ANM_BUMPED = 8, ANM_BOOST = 9, ANM_LEAN_BOOST_R = 10, ANM_LEAN_BOOST_L = 11, ANM_CRASH = 12, ANM_RIDE = 15,
    ANM_LEAN_R = 16, ANM_LEAN_L = 17, ANM_PUSH = 18, ANM_START = 19, ANM_STOP = 20, ANM_STOPPED = 21
};

f32 stage_ground(f32 x, f32 y) { return colli::trGetGroundHigh(x, y); }

f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// A node's place in the library frame from the scene's last world matrices; false without one.
bool node_pos(_PWORK* pw, const char* name, f32* out) {
    // For a character of the head kind the nodes are looked up in the second display of the chain
    // when that one has a model, otherwise in the first.
    _PDISP* d = pw == nullptr ? nullptr : pw->disp;
    if (d != nullptr && d->next != nullptr && d->next->mdl != nullptr && (pw->kind & PW_KIND_HEAD)) d = d->next;
    if (d == nullptr || d->mdl == nullptr) return false;
    ResNode n = d->mdl->GetResMdl().GetResNode(name);
    Mtx m;
    if (!n.IsValid() || !d->mdl->GetScnMtxPos(m, n.GetID())) return false;
    out[0] = m[2][3], out[1] = m[0][3], out[2] = m[1][3];  // the library frame from the 3D library's (z, x, y)
    return true;
}

}  // namespace

// Held in a pointer, so the slope's heights can come from another function of the same form.
f32 (*MAPCLS_MINIGAME_007::ground_fn)(f32, f32) = stage_ground;
// The camera and shadow entry points and the scene callback reach the game through this pointer,
// and each tests it for null first.
MAPCLS_MINIGAME_007* mprg_tr007;

// ---- Construction (loader thread) ----

void MAPCLS_MINIGAME_007::construct(int limit) {
    const int n = tkConstructStart(393276, limit, &spectators);
    tkConstructChrs(393276, n, spectators);
    klvMcbOpen(393277);
    MDLRegist(kBoard);
    // The three obstacle models and four medals registered here are the ones set_obj1 chooses
    // from; a model added there has to be registered here too.
    for (int k = 0; k < 3; k++) MDLRegist(kObstacle + k);
    for (int m : kMedal) MDLRegist(m);
    tkConstructStage(kEffects, 262177, kStage);
    ShadowOffset = 0.0f;
    remain = P(884) * kSec;
    tkChrTexLoad(n);
    tkSeLoad();
    // The characters stay frozen from here until restore_light clears the flag.
    app_wk.flag |= APPF_FREEZE_CHR;
}

// ---- Course index and objects ----

int MAPCLS_MINIGAME_007::area_of(f32 y) const { return int((kTop - y) * 8.0f); }

void MAPCLS_MINIGAME_007::course_init() {
    // Eight areas to the unit over 1050 units gives 8400. An area's index and its y are two forms
    // of the same thing: area 8 lies at y 0, and area_of(0) gives 8 back.
    area_num = int(8.0f * (kTop - kBottom));
    if (area_num >= kAreaMax) app_err_prt("area_num ovr");
    area = static_cast<TR007_AREA*>(gwork_alloc(u32(sizeof(TR007_AREA) * size_t(area_num)), 16));
    if (area == nullptr) app_err_prt("mpprg_minigame_007: no memory for the course");
    for (int i = 0; i < area_num; i++) {
        area[i] = TR007_AREA{};
        area[i].pos[1] = kTop - f32(i) / 8.0f;
        // No display slot. Zero would be a real slot, so an empty area has to be marked with -1.
        area[i].slot = -1;
    }
}

// The course table: records of {first, last, height, five (least, most) counts} from word 1153,
// ended by a zero first word.
void MAPCLS_MINIGAME_007::course_place() {
    // A record is 13 words: three for the range and height, then five pairs of counts. Kind -1,
    // the obstacles, reads the pair at w + 3, and kinds 0 to 3, the medals, read those up to w +
    // 12.
    for (int w = 1153; P(w) != 0; w += 13) {
        for (int kind = -1; kind <= 3; kind++) {
            const int lo = P(w + 3 + 2 * (kind + 1)), hi = P(w + 4 + 2 * (kind + 1));
            // Equal or reversed counts are not drawn at random: the first one is taken as it
            // stands.
            const int count = hi > lo ? klvRndi(lo, hi) : lo;
            for (int c = 0; c < count; c++) set_obj1(P(w), P(w + 1), kind < 0 ? 0 : P(w + 2), kind);
        }
    }
}

void MAPCLS_MINIGAME_007::set_obj1(int first, int last, int height, int kind) {
    TR007_AREA o{};
    o.kind = s8(kind);
    o.slot = -1;
    if (kind < 0) {
        o.model = s16(kObstacle + klvRndi(0, 2));
        o.scale = 1.5f;
        o.dir = klvRndf(1.3962634f, 1.7453293f);
    } else {
        o.model = s16(kMedal[kind & 3]);
        o.scale = 2.0f;
        o.height = f32(height) / 100.0f + 1.0f;
        o.dir = kPi / 2;
    }
    // Each try draws a free area in the range and a random x, then checks the spot. A spot off the
    // ground or too near another object costs a try, and after 128 of them the object is left out.
    for (int retry = 0; retry < 128; retry++) {
        int at = -1;
        f32 y = 0.0f;
        for (int d = 0; d < 101; d++) {
            // The range is in hundredths of a unit downhill from y 0: 500 gives y -5, which is
            // area 48. Up to 101 draws look for an area that is not taken.
            y = -f32(first < last ? klvRndi(first, last) : first) / 100.0f;
            const int i = area_of(y);
            if (i >= kAreaMax) app_err_prt("area_num ovr");  // a course past the slope's last area
            if (i >= 0 && i < area_num && !area[i].used) {
                at = i;
                break;
            }
        }
        if (at < 0) return;  // no free area in the range
        const f32 x = klvRndf(-4.7f, 4.7f);
        const f32 g = ground(x, y);
        // A ground height of -199 or less is treated as no ground, here and wherever else heights
        // are read to place something.
        bool crowded = g <= -199.0f;
        // Eight areas make one unit, so these 17 areas hold every object that could be within a
        // unit along the slope. Too near means less than a unit apart both across and along.
        for (int j = at - 8; j <= at + 8 && !crowded; j++)
            if (j >= 0 && j < area_num && area[j].used && std::fabs(area[j].pos[0] - x) < 1.0f &&
                std::fabs(area[j].pos[1] - y) < 1.0f)
                crowded = true;
        if (crowded) {
            // The range grows by 0.1 unit at both ends, so objects spill out of a crowded stretch
            // instead of piling up in it. It may pass the top of the slope, which the index test
            // above catches.
            first -= 10, last += 10;
            continue;
        }
        TR007_AREA& a = area[at];
        // The object takes the area's own y and not the drawn one, since every search by index
        // relies on the areas being in order of y.
        const f32 keep_y = a.pos[1];
        a = o;
        a.used = 1;
        a.pos[0] = x, a.pos[1] = keep_y, a.pos[2] = g + a.height;
        // The slope is measured as the drop over the next 0.1 unit downhill, so a medal can be
        // tilted to lie with it.
        a.tilt = std::atan2(g - ground(x, y - 0.1f), 0.1f);
        // The four corners are coded by bits, bit 0 for x and bit 1 for y. draw_shadow_pw rebuilds
        // x and y in the same order and takes only the height from here, raised 0.1 above the
        // ground.
        if (kind >= 0)
            for (int c = 0; c < 4; c++)
                a.shadow[c][2] = ground(x + (c & 1 ? 0.7f : -0.7f), keep_y + (c & 2 ? 0.7f : -0.7f)) + 0.1f;
        return;
    }
}

void MAPCLS_MINIGAME_007::assign_pw(int i) {
    TR007_AREA& a = area[i];
    if (a.pw != nullptr) return;
    int slot = -1;
    for (int s = 0; s < kShown && slot < 0; s++)
        if (shown[s] == nullptr) slot = s;
    // With no free slot the object simply stays undisplayed; obj_show asks again on the next
    // frame.
    if (slot < 0) return;
    _PWORK* pw = pw_aloc(nullptr, a.model, 1);
    if (pw == nullptr) return;
    pw->flag |= PW_NOCOLLI;
    pw_set_pos(pw, a.pos[0], a.pos[1], a.pos[2]);
    pw->dir = a.dir;
    if (pw->disp != nullptr) {
        pw->disp->scale[0] = pw->disp->scale[1] = pw->disp->scale[2] = a.scale;
        if (a.kind >= 0) pw->disp->ang_y = a.tilt;
    }
    shown[slot] = pw;
    a.pw = pw;
    a.slot = s8(slot);
}

namespace {
void obj_hide(TR007_AREA& a, _PWORK** shown) {
    if (a.pw == nullptr) return;
    pw_free(a.pw);
    if (a.slot >= 0) shown[int(a.slot)] = nullptr;
    a.pw = nullptr;
    a.slot = -1;
}
}  // namespace

// Objects near the pace line take display characters, walking from the top, until 40 are shown.
void MAPCLS_MINIGAME_007::obj_show() {
    // Hidden and already passed objects do not count towards the 40. The passed ones come first in
    // the walk, so their slots are free again before objects farther down ask for one.
    int visited = 0;
    for (int i = 0; i < area_num && visited < kShown; i++) {
        TR007_AREA& a = area[i];
        if (!a.used) continue;
        if (a.pos[1] > pace_y + 15.0f) {
            obj_hide(a, shown);
            continue;
        }
        assign_pw(i);
        visited++;
        // Medals spin by 20 degrees a frame.
        if (a.pw != nullptr && a.kind >= 0) a.pw->dir += 0.3490659f * klvwk.frames_f;
    }
}

// ---- Top loop ----

void MAPCLS_MINIGAME_007::toploop() {
    MAPCreate(kStage, false);
    trDaylightSet(&saved_mode, &saved_clear);
    // restore_light puts the saved light back only when this is set, so it has to follow the
    // saving.
    lit = 1;
    const int n = ply_num;
    // 1. the riders on their boards, the pace rider hidden in the middle
    for (int k = 0; k < kRiders; k++) {
        // The pace rider has a fixed place at index 4 whatever the number of players, and borrows
        // the first player's definition and character.
        if (k >= n && k != kPace) continue;
        TR007_RIDER& r = rider[k];
        PLAYER_DEF* def = tkGetPlyDef(k == kPace ? 0 : k);
        r.pw = pw_aloc_id(def, nullptr, def->ply_id, trGetCharacter(k == kPace ? 0 : k), 0x11);
        // Zero is a real area, so -1 stands for no medal target; chr_colli counts bumps only for
        // targets of zero and up.
        r.target = -1;
        if (r.pw == nullptr) continue;
        r.pw->flag |= PW_NOCOLLI;
        // The row is centred on x 0 with 1.3 between riders: four stand at 1.95, 0.65, -0.65 and
        // -1.95, and a single one at 0.
        const f32 x = k == kPace ? 0.0f : 0.65f * f32(n - 1) - 1.3f * f32(k);
        pw_set_pos(r.pw, x, kTop, kStartZ);
        r.pw->dir = -kPi / 2;
        r.pw->pos[2] = ground(x, kTop);
        if (r.pw->pos[2] <= -199.0f) r.pw->pos[2] = kStartZ;
        pw_ini_anm(r.pw, ANM_START, 0);
        r.anm = ANM_START;
        r.slide_mode = r.slide_on = 0, r.slide_play = -1;
        if (k == kPace) {
            r.pw->flag |= PW_HIDE;
            Shadow_Disable(r.pw);
            continue;
        }
        r.board = pw_aloc(nullptr, kBoard, 1);
        if (r.board != nullptr) {
            static const char* root[2] = {"root", nullptr};
            static const f32 place[7] = {0, 0, 0, 0, 0, 0, 1};
            r.board->flag |= PW_NOCOLLI;
            ChrAttach_Attach(r.pw, r.board, const_cast<f32*>(place), root, &r.attach, 0, nullptr);
        }
    }
    // 2. spectators along both sides of the start
    for (int i = 0; i < spectators; i++) {
        PLAYER_DEF* def = tkGetGalleryDef(i);
        crowd[i] = pw_aloc_id(def, nullptr, def->ply_id, 0, 0x11);
        if (crowd[i] == nullptr) continue;
        crowd[i]->flag |= PW_NOCOLLI;
        // Even spectators stand on one side and odd ones on the other, in rows 1.2 apart: 0 and 1
        // at y 0.2, 2 and 3 at 1.4. The directions below turn both sides towards the middle.
        const f32 x = i % 2 == 0 ? -4.0f : 4.0f, y = 1.2f * f32(i / 2) + 0.2f;
        const f32 g = ground(x, y);
        pw_set_pos(crowd[i], x, y, (g > -199.0f ? g : kStartZ) + 0.1f);
        crowd[i]->dir = i % 2 == 0 ? 0.0f : kPi;
        pw_ini_anm(crowd[i], 0, 0);
    }
    // 3.-4. the course
    course_init();
    course_place();
    // 5.
    pace_y = kTop, pace_v = 0.0f;
    // The camera's target is the top of the slope plus offsets in hundredths of a unit. loop1 adds
    // the same offsets to the pace rider's position.
    trg[0] = f32(P(885)) / 100.0f, trg[1] = kTop + f32(P(886)) / 100.0f, trg[2] = kStartZ + f32(P(887)) / 100.0f;
    cam_len = trGetCamParamLen();
    tkCamInit(trg);
    app_wk.loop_hook = CameraSetPerspective;
    app_wk.flag |= APPF_HOME_OK;
    tkLoopTop();
    state = 0;
}

void MAPCLS_MINIGAME_007::restore_light() {
    app_wk.flag &= ~u32(APPF_FREEZE_CHR);
    for (TR007_RIDER& r : rider) {
        // Asking for silence and running the sound step once stops any slide sound still playing.
        r.slide_mode = 0;
        chr_slide_se(&r);
    }
    if (!lit) return;
    trDaylightRestore(saved_mode, saved_clear);
}

// ---- Per frame ----

void MAPCLS_MINIGAME_007::loop1() {
    if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
    // 1.
    tkLoop1();
    // This moves the pace line first, because chr_ctrl places every rider relative to it in the
    // same frame.
    game_ctrl();
    // A bump direction lasts one frame: chr_colli sets it next, and the computers read it in
    // chr_ctrl.
    for (TR007_RIDER& r : rider) r.bump_dir = 0;
    // 2. (riders meet only once they move: before play they stand in their row)
    for (int i = 0; i < 8 && state == 4 && chr_colli(); i++) {
    }
    // 3.
    for (int k = 0; k < ply_num; k++) chr_ctrl(k);
    chr_ctrl(kPace);
    // 4.-5.
    obj_show();
    // 6.
    if (pace_y < -9.0f) {
        // The crowd is out of sight by now. The pointers are cleared so that loop3 skips the freed
        // characters.
        for (int i = 0; i < spectators; i++)
            if (crowd[i] != nullptr) pw_free(crowd[i]), crowd[i] = nullptr;
    } else {
        tkGalleryCtrl(crowd, spectators, 0);
    }
    // 7. the camera tilts up once the pace line is well down
    const f32 deg = 0.017453292f;
    // The pitch rises by 0.2 degrees a call until it reaches the limit. From the first step on,
    // tr007_camera_ext takes the riders' spread in full instead of at 0.8.
    if (pace_y < kTop - f32(P(888)) && cam != nullptr && cam->pitch < -f32(P(889)) * deg) {
        cam->pitch += 0.0034907f;
        tilting = 1;
    }
    // The camera follows the hidden pace rider, not a player, so no one's boost or crash jerks the
    // view.
    const _PWORK* p = rider[kPace].pw;
    if (p != nullptr) {
        trg[0] = f32(P(885)) / 100.0f;
        trg[1] = p->pos[1] + f32(P(886)) / 100.0f;
        trg[2] = p->pos[2] + f32(P(887)) / 100.0f;
    }
    // as at set-up: the eye placed at once (a slope this steep outruns the eye's catch-up)
    tkCamExec(trg, 1);
    if (state == 7) tkResultExe();
}

void MAPCLS_MINIGAME_007::game_ctrl() {
    const s32 step = s32(klvwk.frame_step);
    switch (state) {
    case 4:
        pmenu_enable(1);
        // The time left only counts down here; what ends play is the pace line reaching its end.
        remain = remain > step ? remain - step : 0;
        // At full frame rate the pace line takes about 134 frames to reach 0.8 a frame and about
        // 1390 for the whole slope.
        pace_v = pace_v + 0.006f * klvwk.frames_f;
        if (pace_v > 0.8f) pace_v = 0.8f;
        pace_y -= pace_v * klvwk.frames_f;
        if (pace_y <= kPaceEnd) {
            pace_y = kPaceEnd;
            state = 5;
        }
        break;
    default:
        // States other than play go through the common flow. Once that reports the end, the scores
        // are set before state 7 lets loop1 run the result.
        if (tkFlowCommon(&state, &sub_timer)) {
            set_score();
            tkResultCam(0.0f, -1062.0f);
            state = 7;
        }
        break;
    }
}

void MAPCLS_MINIGAME_007::tr7ChgAnm(_PWORK* pw, int anim, int blendFrames) {
    if (pw == nullptr) return;
    for (TR007_RIDER& r : rider)
        if (r.pw == pw) {
            // A request for the animation already running is ignored, so chr_ctrl can ask every
            // frame without restarting it.
            if (r.anm == anim) return;
            // The blend is given as a share per frame: 4 frames become 0.25. With 0 the animation
            // changes at once.
            if (blendFrames > 0) tkChgAnmBland(pw, short(r.anm), short(anim), 1.0f / f32(blendFrames));
            else tkChgAnm(pw, short(anim));
            r.anm = anim;
            return;
        }
}

void MAPCLS_MINIGAME_007::chr_slide_se(TR007_RIDER* r) {
    // A pause asks for silence but leaves slide_mode alone, so the right sound starts again after
    // it.
    const bool paused = (klvwk.pause_a | klvwk.pause_b) != 0;
    const int want = paused ? 0 : r->slide_mode;
    if (want == r->slide_on) return;
    // a stop takes the play id the start returned, not the sound's number
    if (r->slide_play >= 0) SNDSeStop(0, r->slide_play);
    // -1 is the sound for turning and 1 the one for riding straight. Any other mode leaves the
    // play id at -1, which marks nothing to stop.
    r->slide_play = want == -1 ? SNDSePlay(338, 128, 128) : want == 1 ? SNDSePlay(299, 128, 128) : -1;
    r->slide_on = s8(want);
}

// The finish: a stop sound, the stop animations and a slide that runs out.
void MAPCLS_MINIGAME_007::finish_ride(int k) {
    TR007_RIDER& r = rider[k];
    _PWORK* pw = r.pw;
    // The start of the stop runs once per rider; later calls only let the slide run down and
    // change to the stopped animation.
    if (!r.finish) {
        r.finish = 1;
        trSe(339);
        tr7ChgAnm(pw, ANM_STOP, 4);
        r.stop_tm = 1920;
        r.boost = 0;
        if (k != kPace) trEffCreate("EFF_BOARD_STOP", pw->dir, pw->pos, 0.0f);
    } else if (r.anm == ANM_STOP && tkChkAnmEnd(pw)) {
        tr7ChgAnm(pw, ANM_STOPPED, 4);
    }
    const s32 step = s32(klvwk.frame_step);
    // The slide shrinks to nothing over a second and differs by rider. At 32 units a frame, rider
    // 0 starts at 0.264 and covers about 8 units, rider 3 starts at 0.12 and covers about 3.7, so
    // they do not all halt in line.
    const f32 slide = 0.12f * f32(r.stop_tm) / 1920.0f * (1.0f + 0.4f * f32(3 - k));
    r.stop_tm = r.stop_tm > step ? r.stop_tm - step : 0;
    r.prev[0] = pw->pos[0], r.prev[1] = pw->pos[1];
    f32 z = ground(pw->pos[0], pw->pos[1] - slide);
    pw_set_pos(pw, pw->pos[0], pw->pos[1] - slide, z > -199.0f ? z + 0.2f : pw->pos[2]);
    r.step = 0.0f;
    r.slide_mode = 0;
    chr_slide_se(&r);
    // chr_ctrl returns before its own trail step once the stop has begun, so the trail has to be
    // ended here.
    if (r.trail != 0) trEffDestroy(r.trail), r.trail = 0, r.trail_kind = 0;
}

void MAPCLS_MINIGAME_007::gauge(int k) {
    TR007_RIDER& r = rider[k];
    const s32 boost_t = P(899) * 32, cool_t = P(900) * 32;
    int v = 100;
    // The gauge empties during a boost and refills during the cooldown: with a quarter of the
    // cooldown left it reads 75. The tests on the full times keep a setting of zero from dividing
    // by zero.
    if (r.boost_cool > 0 && cool_t > 0) v = 100 - 100 * r.boost_cool / cool_t;
    else if (r.boost > 0 && boost_t > 0) v = 100 * r.boost / boost_t;
    tkSetPowGage(k, v, 0);
    // Ready counts only in play, so the charged effect goes out at the finish.
    const bool ready = r.boost == 0 && r.boost_cool == 0 && state == 4;
    PLAYER_DEF* def = tkGetPlyDef(k);
    const int b = def != nullptr ? int(def->body_type.get()) : 0;
    const f32 size = r.pw->disp != nullptr ? r.pw->disp->scale[0] : 1.0f;
    const f32 scale = 0.7f * size * f32(P(7 + (b >= 0 && b < 6 ? b : 0))) / 1000.0f;
    (void)scale;  // the effects' own scale: the project's emitters are sized for a rider
    if (ready && r.eff_charge == 0) r.eff_charge = trEffCreate("EFF_CHARGED", 0.0f, r.pw->pos, 0.0f);
    if (!ready && r.eff_charge != 0) trEffDestroy(r.eff_charge), r.eff_charge = 0;
    if (r.boost > 0 && r.eff_boost == 0) r.eff_boost = trEffCreate("EFF_BOOST", r.pw->dir, r.pw->pos, 0.0f);
    if (r.boost == 0 && r.eff_boost != 0) trEffDestroy(r.eff_boost), r.eff_boost = 0;
    // Effects do not follow the rider by themselves; each live handle is moved to the rider every
    // frame. A handle of 0 means no effect.
    for (unsigned long h : {r.eff_charge, r.eff_boost})
        if (h != 0) appEffSetPos(u32(h), r.pw->pos, 0.0f, 0.0f, 0.0f);
}

void MAPCLS_MINIGAME_007::chr_ctrl(int k) {
    TR007_RIDER& r = rider[k];
    _PWORK* pw = r.pw;
    if (pw == nullptr) return;
    const f32 f = klvwk.frames_f;
    const s32 step = s32(klvwk.frame_step);
    const bool pace = k == kPace;
    const bool human = !pace && !com_flag[k];
    // 1.
    KLV_PAD pad{};
    if (human && state == 4) tkPadInput(k, &pad);
    // 2.
    if (state < 4) {
        // The cooldown is held full until play starts, so nobody can boost straight off the line.
        r.boost_cool = P(900) * 32;
        tr7ChgAnm(pw, ANM_START, 0);
        r.prev[0] = pw->pos[0], r.prev[1] = pw->pos[1];
        if (!pace) gauge(k), strap(k);
        return;
    }
    if (state > 4 || pw->pos[1] < kStopY) {
        finish_ride(k);
        if (!pace) gauge(k), strap(k);
        return;
    }
    // Taken after chr_colli's push and before this frame's move, so that chk_obj_hit sweeps just
    // the ride from here to the new position.
    r.prev[0] = pw->pos[0], r.prev[1] = pw->pos[1];
    // 3. computers steer for medals, react to bumps and look out for obstacles
    f32 s = 0.0f, l = 0.0f;
    u32 press = pad.pressed;
    // Computers ride without steering or boosting until they are past y -9. The pace rider gets no
    // input at all.
    if (human || (!pace && pw->pos[1] < -9.0f)) {
        f32 mag = pad.l_mag, ang = pad.l_ang;
        if (!human) {
            mag = 0.0f;
            bool steer = false, boost_ok = true;
            f32 at[3];
            // The medal's place is filled in only when a medal is found, so the result has to be
            // tested before it is read.
            if (chk_near_medal(k, &r, at) >= 0 && std::fabs(at[0] - pw->pos[0]) > 0.1f) {
                s = at[0] > pw->pos[0] ? 1.0f : -1.0f;
                steer = true;
            }
            const int me = area_of(pw->pos[1]);
            // 80 areas are the 10 units ahead. The first obstacle found, the nearest downhill,
            // overrides the medal: the rider steers to the side it is already on, whatever the
            // distance across.
            for (int i = me - 16; i < area_num && i < me + 80; i++) {
                if (i < 0 || !area[i].used || area[i].kind >= 0) continue;
                if (area[i].pos[1] > pw->pos[1] || area[i].pos[1] < pw->pos[1] - 10.0f) continue;
                s = area[i].pos[0] > pw->pos[0] ? -1.0f : 1.0f;
                steer = true, boost_ok = false;
                break;
            }
            if (r.bump_dir != 0) {
                // A bumped computer either boosts back or starts a lean of one second, at even
                // odds.
                if (klvRndi(0, 1) == 0) press |= kBtnBoost;
                else r.hold = 1920;
            } else if (boost_ok) {
                const int level = mode >= TRMODE_CARAVAN ? 1 : 0;
                if (klvRndi(0, 999) < P(903 + level)) press |= kBtnBoost;
                if (r.hold <= 0 && klvRndi(0, 999) < 30) r.hold = klvRndi(480, 1920);
            }
            // An obstacle ahead cancels a boost even when a bump asked for it.
            if (!boost_ok) press &= ~kBtnBoost;
            // The held lean is expressed as a full stick, so it passes through the same turn into
            // the camera's view as a person's. While steering the stick stays at 0, which leaves s
            // as set above.
            if (!steer && r.hold > 0) mag = 128.0f, ang = -kPi / 2;
            r.hold = r.hold > step ? r.hold - step : 0;
        }
        // 4.
        if (mag > 0.0f) {
            // This turns the stick by the camera's yaw into s across the slope and l along it,
            // each from -1 to 1 for a full stick. Positive l drops the rider back.
            const f32 a = ang + klvwk.cam_yaw - kPi / 2;
            s = mag / 128.0f * std::cos(a);
            l = mag / 128.0f * std::sin(a);
        }
    }
    if (r.stun > 0) s = l = 0.0f;
    // 5. the boost
    const f32 d = f * f32(P(890)) / 1000.0f;
    // A boost needs the last one and its cooldown both used up, and no stun. The cooldown starts
    // only when the boost runs out below.
    if (!pace && (press & kBtnBoost) && r.stun == 0 && r.boost == 0 && r.boost_cool == 0) {
        r.boost = P(899) * 32;
        trSe(301);
    }
    if (r.boost > 0) {
        r.boost = r.boost > step ? r.boost - step : 0;
        if (r.boost == 0) r.boost_cool = P(900) * 32;
    } else if (r.boost_cool > 0) {
        r.boost_cool = r.boost_cool > step ? r.boost_cool - step : 0;
    }
    // 6. steering: riders farther back steer better
    const f32 air = r.on_ground ? 1.0f : f32(P(894)) / 100.0f;
    r.turning = 0;
    int lean = 0;
    if (std::fabs(s) > 0.4f) {
        // t is 0 at the front of the band and 1 at the back. With a setting of 50 a rider at
        // offset -0.5 has t 0.5 and steers at 0.75 of full strength. A boost replaces this with
        // its own fixed share.
        const f32 t = clampf((r.offset + 3.0f) / 5.0f, 0.0f, 1.0f);
        f32 g = f32(P(893)) / 100.0f + (1.0f - f32(P(893)) / 100.0f) * t;
        if (r.boost > 0) g = f32(P(892)) / 100.0f;
        pw->pos[0] += f * f32(P(891)) / 1000.0f * s * g * air;
        r.turning = 1;
        lean = s < 0.0f ? -1 : 1;
    }
    // 7. the offset from the pace line
    if (r.crashed) {
        r.offset = std::fmin(r.offset + 0.6f * f, kCrashMax);
    } else if (r.recover) {
        // From the full 20 behind it takes 45 frames to return to the band. No hits are tested
        // until then.
        r.offset -= 0.4f * f;
        if (r.offset <= kBandBack) r.offset = kBandBack, r.recover = 0;
    } else if (r.boost > 0) {
        r.offset = std::fmax(r.offset - d, kBoostMin);
    } else if (r.offset > kBandBack) {
        r.offset = std::fmax(r.offset - d, kBandBack);
    } else if (r.offset < kBandFront) {
        r.offset = std::fmin(r.offset + d, kBandFront);
    } else if (std::fabs(l) > 0.4f) {
        r.offset = clampf(r.offset + d * l * air, kBandFront, kBandBack);
    }
    // 8. downhill
    r.step = pw->pos[1] - (pace_y + r.offset);
    if (pw->pos[1] < kStopY) r.step = 0.0f;
    pw->pos[1] -= r.step;
    // 9. height over the slope
    f32 g = ground(pw->pos[0], pw->pos[1]);
    // Outside these heights the ground is taken as unknown, and the rider keeps the last height,
    // flags and slide sound.
    const bool known = g >= -100.0f && g <= 1800.0f;
    g += 0.2f;
    if (known) {
        const f32 g2 = ground(pw->pos[0], pw->pos[1] - 0.1f) + 0.2f;
        r.pitch = std::atan2(g - g2, 0.1f);
        // The height follows the slope at the new spot plus the fall speed. With a drop of 0.05
        // over 0.1 and a step of 0.8 it sinks by 0.4. The rider is in the air when that still
        // leaves it above the ground.
        pw->pos[2] += -r.step * std::tan(r.pitch) + r.vz;
        // A rider moving less than 0.2 a frame is held down to the slope and cannot take off.
        if (r.step < 0.2f) pw->pos[2] = std::fmin(pw->pos[2], g);
        if (pw->pos[2] <= g) {
            if (r.big_air) trSe(303);
            pw->pos[2] = g;
            r.vz = 0.0f;
            r.on_ground = 1, r.air = 0, r.big_air = 0;
            r.slide_mode = s8(r.turning ? -1 : 1);
            r.pitch_trg = r.pitch;
        } else {
            r.on_ground = 0, r.air = 1;
            // In the air the nose aims 10 degrees higher than the slope below.
            r.pitch_trg = r.pitch - 0.17453292f;
            // Only a flight of more than 0.3 counts as a jump. The flag gives one take-off sound
            // per flight and lets the landing sound play.
            if (pw->pos[2] - g > 0.3f && !r.big_air) {
                r.big_air = 1;
                trSe(302);
                if (!pace && r.vce_hold <= 0) {
                    trChrVce(k, pw, klvRndi(30, 33));
                    r.vce_hold = 1920;
                }
            }
            r.slide_mode = 0;
        }
    }
    // The shown pitch turns at most 0.6 degrees a frame, so bumps in the slope and landings do not
    // snap the board.
    const f32 turn = 0.0104720f * f;
    r.disp_pitch += clampf(r.pitch_trg - r.disp_pitch, -turn, turn);
    r.vz -= 0.007f * f;
    r.vce_hold = r.vce_hold > step ? r.vce_hold - step : 0;
    // 10.
    pw->pos[0] = clampf(pw->pos[0], -4.99f, 4.99f);
    pw_set_pos(pw, pw->pos[0], pw->pos[1], pw->pos[2]);
    if (pw->disp != nullptr) pw->disp->ang_y = r.disp_pitch;
    if (pace) return;  // the pace rider never trails, crashes or collects
    // 11. the trail
    const int kind = !human || r.step <= 0.15f ? 0 : r.big_air ? 2 : r.on_ground ? 1 : r.trail_kind;
    if (kind != r.trail_kind) {
        if (r.trail != 0) trEffDestroy(r.trail), r.trail = 0;
        if (kind != 0) r.trail = trEffCreate(kind == 1 ? "EFF_BOARD_TRAIL" : "EFF_BOARD_TRAIL_AIR", pw->dir, pw->pos, 0.0f);
        r.trail_kind = s8(kind);
    }
    if (r.trail != 0) appEffSetPos(u32(r.trail), pw->pos, 0.0f, 0.0f, 0.0f);
    // 12.
    chr_slide_se(&r);
    // 13. a crash lasts its animation, a second at most
    if (r.crashed) {
        r.crash_tm += step;
        if (tkChkAnmEnd(pw) || r.crash_tm >= 1920) {
            r.crashed = 0, r.crash_tm = 0;
            r.recover = 1;
            tr7ChgAnm(pw, ANM_RIDE, 4);
        }
    }
    // 14. hits
    if (!r.recover && !r.crashed) {
        const int i = chk_obj_hit(&r, k);
        if (i >= 0) {
            TR007_AREA& a = area[i];
            if (a.kind < 0) {
                r.crashed = 1, r.crash_tm = 0;
                r.boost = 0, r.stun = 0, r.bumped = 0;
                tr7ChgAnm(pw, ANM_CRASH, 0);
                trEffCreate("EFF_critical", 0.0f, a.pos, 0.0f);
                trEffCreate("EFF_smash03", 0.0f, a.pos, 0.0f);
                trSe(309);
                trChrVce(k, pw, 35);
                r.vce_hold = 3840;
            } else {
                trEffCreate("EFF_GET_COIN", 0.0f, a.pos, 0.0f);
                const int kind_ = a.kind;
                obj_hide(a, shown);
                // Freeing the area makes obj_show, the shadows and the searches skip the medal
                // from now on. It comes after obj_hide, which gives the display slot back.
                a.used = 0;
                trSe(312);
                trChrVce(k, pw, 36);
                r.last_pts = P(905 + kind_);
                r.points += r.last_pts;
                r.popup_tm = 2880;
                if (r.target == i) r.target = -1;
            }
        }
    }
    r.popup_tm = r.popup_tm > step ? r.popup_tm - step : 0;
    // 15. bumps
    if (r.stun > 0) {
        // The sideways shove fades in step with the stun. For a stun of 30 frames it starts at
        // 0.06 and adds up to about 0.93 units.
        const f32 side = f32(r.bumped) * 0.06f * f * f32(r.stun) / f32(r.stun_total > 0 ? r.stun_total : 1);
        pw->pos[0] = clampf(pw->pos[0] + side, -4.99f, 4.99f);
        pw_set_pos(pw, pw->pos[0], pw->pos[1], pw->pos[2]);
        r.stun = r.stun > step ? r.stun - step : 0;
        if (r.stun == 0) r.bumped = 0, tr7ChgAnm(pw, ANM_RIDE, 4);
    }
    // 16. animation
    if (!r.crashed && r.stun == 0) {
        if (!r.pushed_off) {
            r.pushed_off = 1;
            tr7ChgAnm(pw, ANM_PUSH, 0);
        } else if (r.anm == ANM_PUSH) {
            r.crash_tm += step;  // a push-off with no animation bound lasts a second
            if (tkChkAnmEnd(pw) || r.crash_tm >= 1920) r.crash_tm = 0, tr7ChgAnm(pw, ANM_RIDE, P(896));
        } else {
            const int want = r.boost > 0 ? (lean < 0 ? ANM_LEAN_BOOST_L : lean > 0 ? ANM_LEAN_BOOST_R : ANM_BOOST)
                                         : (lean < 0 ? ANM_LEAN_L : lean > 0 ? ANM_LEAN_R : ANM_RIDE);
            tr7ChgAnm(pw, want, 4);
        }
    }
    // 17.
    gauge(k);
    strap(k);
}

// The board's strap: "joint2" moved so that the strap reaches from "joint1" to the left hand.
void MAPCLS_MINIGAME_007::strap(int k) {
    TR007_RIDER& r = rider[k];
    if (r.board == nullptr || r.board->disp == nullptr || r.board->disp->mdl == nullptr || r.pw->disp == nullptr) return;
    ResMdl mdl = r.board->disp->mdl->GetResMdl();
    ResNode j2 = mdl.GetResNode("joint2");
    if (!j2.IsValid()) return;
    // After the finish the strap no longer follows the hand and rests at a fixed place.
    if (r.finish) {
        j2.SetTranslate(Vec{0.05f, 0.0f, 0.0f});
        return;
    }
    f32 C[3], B[3], root[3];
    if (!node_pos(r.board, "joint1", C) || !node_pos(r.pw, "hand2L", B) || !node_pos(r.pw, "root", root)) return;
    const PLAYER_DEF* def = tkGetPlyDef(k);
    const int b = def != nullptr ? int(def->body_type.get()) : 0;
    const f32 s = r.pw->disp->scale[0] > 0.0f ? r.pw->disp->scale[0] : 1.0f;
    f32 o[3] = {0.0f, 0.0f, 0.0f};
    if (b == 0 || b == 2 || b == 4 || b == 5) o[0] = 0.04f, o[2] = state < 4 ? -0.008f : -0.04f;
    else if (b == 1 || b == 3) o[0] = 0.15f * s, o[1] = -0.1f, o[2] = state < 4 ? 0.02f : -0.1f;
    // The correction is nothing on the flat and greatest at a slope of 45 degrees.
    o[2] *= std::sin(2.0f * r.disp_pitch);
    for (int i = 0; i < 3; i++) B[i] += o[i];
    const f32 a = klvCalAng2d(root, C);
    // The reach from joint1 to the hand is turned out of the rider's heading and then out of the
    // board's pitch, since a node's translation is in its parent's axes. Dividing by the scale
    // undoes the rider's size.
    const f32 d[3] = {B[0] - C[0], B[1] - C[1], B[2] - C[2]};
    const f32 ra = a + kPi / 2, ca = std::cos(ra), sa = std::sin(ra);
    const f32 r1[2] = {-d[1] * ca + d[0] * sa, -d[1] * sa - d[0] * ca};
    const f32 cp = std::cos(r.disp_pitch), sp = std::sin(r.disp_pitch);
    const f32 r2[2] = {r1[0] * cp - d[2] * sp, r1[0] * sp + d[2] * cp};
    j2.SetTranslate(Vec{r2[1] / s, r1[1] / s, r2[0] / s});
}

// Pairs of riders closer than their radii are pushed apart; bumps count towards medal targets.
bool MAPCLS_MINIGAME_007::chr_colli() {
    bool pushed = false;
    const int n = ply_num;
    int list[kRiders], m = 0;
    for (int k = 0; k < n; k++) list[m++] = k;
    // The hidden pace rider takes part in the pushing too, but gets no voice and no stun.
    list[m++] = kPace;
    for (int i = 0; i < m; i++)
        for (int j = i + 1; j < m; j++) {
            TR007_RIDER &a = rider[list[i]], &b = rider[list[j]];
            if (a.pw == nullptr || b.pw == nullptr) continue;
            const f32 dx = b.pw->pos[0] - a.pw->pos[0], dy = b.pw->pos[1] - a.pw->pos[1];
            const f32 dist = std::hypot(dx, dy), reach = a.pw->radius + b.pw->radius;
            if (dist >= reach) continue;
            // Each rider moves half the overlap plus 0.2, leaving the pair 0.4 beyond touching.
            // With a reach of 1 and a distance of 0.6 both move 0.4 and end 1.4 apart.
            const f32 push = 0.5f * (reach - dist) + 0.2f;
            // Two riders on the same spot have no direction between them, so they are parted
            // across the slope.
            const f32 ux = dist > 0.0f ? dx / dist : 1.0f, uy = dist > 0.0f ? dy / dist : 0.0f;
            a.pw->pos[0] -= ux * push, a.pw->pos[1] -= uy * push;
            b.pw->pos[0] += ux * push, b.pw->pos[1] += uy * push;
            pushed = true;
            // Past the stop line riders are still kept apart, but without sound, effect or stun.
            if (a.pw->pos[1] < kStopY || b.pw->pos[1] < kStopY) continue;
            const s8 left_a = a.pw->pos[0] < b.pw->pos[0] ? -1 : 1;
            a.bump_dir = left_a, b.bump_dir = s8(-left_a);
            const f32 mid[3] = {(a.pw->pos[0] + b.pw->pos[0]) / 2, (a.pw->pos[1] + b.pw->pos[1]) / 2,
                                (a.pw->pos[2] + b.pw->pos[2]) / 2 + 0.7f};
            trEffCreate("EFF_BOARD_HIT", 0.0f, mid, 0.0f);
            trSe(310);
            for (int q : {list[i], list[j]}) {
                TR007_RIDER& r = rider[q];
                if (q != kPace) trChrVce(q, r.pw, 34);
                if (r.target >= 0) r.target_bumps++;
                // A rider already stunned keeps its first direction and time, so repeated contact
                // cannot prolong a stun.
                if (q != kPace && !r.crashed && r.stun == 0) {
                    r.stun = r.stun_total = P(895) * 32;
                    r.bumped = r.bump_dir;
                    tr7ChgAnm(r.pw, ANM_BUMPED, 0);
                }
            }
        }
    return pushed;
}

// The object hit this frame: five points along the rider's move against the 40 areas from 16 back.
int MAPCLS_MINIGAME_007::chk_obj_hit(TR007_RIDER* r, int) {
    const _PWORK* pw = r->pw;
    const int me = area_of(pw->pos[1]);
    for (int i = me - 16; i < me + 24; i++) {
        if (i < 0 || i >= area_num || !area[i].used) continue;
        const TR007_AREA& a = area[i];
        // A height difference of 2 or more is a miss, which lets a rider jump over things.
        if (std::fabs(a.pos[2] - pw->pos[2]) >= 2.0f) continue;
        const f32 reach = f32(a.kind < 0 ? P(897) : P(898)) / 100.0f;
        for (int q = 0; q <= 4; q++) {
            // Testing the start, the end and the quarters between keeps a fast rider from passing
            // through: a move of 0.8 is checked every 0.2.
            const f32 t = f32(q) / 4.0f;
            const f32 x = r->prev[0] + (pw->pos[0] - r->prev[0]) * t, y = r->prev[1] + (pw->pos[1] - r->prev[1]) * t;
            if (std::hypot(a.pos[0] - x, a.pos[1] - y) < reach) return i;
        }
    }
    return -1;
}

// A computer's medal: the first ahead not skipped, kept on first sight with chance P[901 + L] in
// 100; a target bumped off twice is given up.
int MAPCLS_MINIGAME_007::chk_near_medal(int k, TR007_RIDER* r, f32* pos) {
    const int level = mode >= TRMODE_CARAVAN ? 1 : 0;
    if (r->target >= 0 && r->target_bumps >= 2) {
        // In seen, the low four bits mark medals a rider has already judged and the high four
        // those it has given up, one bit for each rider.
        area[r->target].seen |= u8(0x10 << k);
        r->target = -1;
    }
    r->target_bumps = r->target < 0 ? 0 : r->target_bumps;
    const int me = area_of(r->pw->pos[1]);
    for (int i = me - 16 < 0 ? 0 : me - 16; i < area_num; i++) {
        TR007_AREA& a = area[i];
        if (!a.used || a.kind < 0 || a.pos[1] > r->pw->pos[1]) continue;
        if (a.seen & (0x10 << k)) continue;
        if (!(a.seen & (1 << k))) {
            a.seen |= u8(1 << k);
            // The chance is drawn once per rider and medal. Drawing again every frame would sooner
            // or later give up every medal.
            if (klvRndi(0, 99) >= P(901 + level)) {
                a.seen |= u8(0x10 << k);
                continue;
            }
        }
        if (r->target != i) r->target = i, r->target_bumps = 0;
        std::memcpy(pos, a.pos, sizeof a.pos);
        return i;
    }
    r->target = -1;
    return -1;
}

bool MAPCLS_MINIGAME_007::tr007_camera_ext() {
    const f32 base = state < 4 ? trGetCamParamLen() : 2.8f;
    f32 most = 0.0f;
    for (int k = 0; k < ply_num; k++) {
        const _PWORK* pw = rider[k].pw;
        if (pw == nullptr) continue;
        // A rider behind the line and far to the side needs the camera farther back. Two behind at
        // x 3 gives 2.5, or 2.0 before the tilt, so the camera aims for 4.8 in play.
        const f32 v = std::fmin(pw->pos[1] - pace_y, 2.0f) + std::fabs(pw->pos[0]) - 2.5f;
        if (v > most) most = v;
    }
    if (!tilting) most *= 0.8f;
    const f32 want = base + most;
    const f32 before = cam_len;
    // The distance closes a tenth of the gap on each call, so it eases in when a rider falls back
    // suddenly.
    cam_len += (want - cam_len) * 0.1f;
    klvwk.cam_dist = cam_len;
    return cam_len != before || true;
}

bool tr007_camera_ext() { return mprg_tr007 != nullptr && mprg_tr007->tr007_camera_ext(); }

void MAPCLS_MINIGAME_007::set_score() {
    res.total = 0;
    for (int k = 0; k < ply_num; k++) tkScoreLine(k, rider[k].points, 4368);
    res.score_kind = 0;
    tkScoreRank(909);
}

// ---- Drawing ----

namespace {
// One quad of one colour in the scene camera's view.
void shadow_quad(const f32 (*c)[3]) {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // Corner 3 comes before 2 because the corners are coded by bits; in counting order the outline
    // would cross itself.
    for (int i : {0, 1, 3, 2}) {
        // the 3D library's axes: (library y, library z, library x)
        GXPosition3f32(c[i][1], c[i][2], c[i][0]);
        GXColor1u32(0x40000000u);
    }
    GXEnd();
}

void shadow_setup() {
    Mtx m;
    PSMTXIdentity(m);
    if (klvsys.scn_root != nullptr) {
        Camera cam = static_cast<ScnRoot*>(klvsys.scn_root)->GetCurrentCamera();
        cam.GXSetProjection();
        cam.GetCameraMtx(m);
    }
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    trGxFlatColour(true);
}

void shadow_proc_draw(ScnProc* proc, bool opaque) {
    // The scene calls this for both passes, and the shadows belong only in the translucent one.
    if (opaque || GXHostNoRender() || mprg_tr007 == nullptr || proc == nullptr) return;
    mprg_tr007->draw_shadow_pw(1);
}
}  // namespace

// The medals' shadows between 100 below and 15 above the pace line: at once, or through the scene
// procedure that draws them in the scene's pass.
void MAPCLS_MINIGAME_007::draw_shadow_pw(int viaOrderingTable) {
    if (area == nullptr) return;
    // With 0 the procedure is created once and hung on the display, and later calls find it there.
    // Its callback comes back with 1, which does the drawing.
    if (viaOrderingTable == 0) {
        // the procedure rides on the first rider's display (the pace rider's is hidden)
        if (shadow_proc == nullptr && rider[0].pw != nullptr && rider[0].pw->disp != nullptr) {
            _PDISP* d = rider[0].pw->disp;
            const int slot = scnproc_alloc(d);
            if (slot < 0) return;
            shadow_proc = ScnProc::Construct(klvGetAllocator(0), nullptr, shadow_proc_draw, false, true, 0);
            if (shadow_proc == nullptr) return;
            shadow_proc->SetPriorityDrawXlu(10);
            d->attach[slot] = shadow_proc;
        }
        return;
    }
    if (GXHostNoRender()) return;
    shadow_setup();
    const int top = area_of(std::fmin(pace_y + 15.0f, kTop)) < 0 ? 0 : area_of(std::fmin(pace_y + 15.0f, kTop));
    for (int i = top; i < area_num; i++) {
        const TR007_AREA& a = area[i];
        // The areas run downhill in order, so everything after this one is farther away still.
        if (a.pos[1] < pace_y - 100.0f) break;
        if (!a.used || a.kind < 0) continue;
        f32 c[4][3];
        for (int q = 0; q < 4; q++) {
            c[q][0] = a.pos[0] + (q & 1 ? 0.7f : -0.7f);
            c[q][1] = a.pos[1] + (q & 2 ? 0.7f : -0.7f);
            c[q][2] = a.shadow[q][2];
        }
        shadow_quad(c);
    }
}

void tr7_draw_shadow_pw(int viaOrderingTable) {
    if (mprg_tr007 != nullptr) mprg_tr007->draw_shadow_pw(viaOrderingTable);
}

void MAPCLS_MINIGAME_007::loop3() {
    // loop1 may not run during a pause, so the slide sounds are stopped here as well. Clearing
    // slide_on makes chr_slide_se start them afresh afterwards.
    if (klvwk.pause_a | klvwk.pause_b)
        for (TR007_RIDER& r : rider) {
            if (r.slide_play >= 0) SNDSeStop(0, r.slide_play);
            r.slide_play = -1, r.slide_on = 0;
        }
    if (klvwk.pause_a & 0x4) return;
    tkLoop3();
    for (TR007_RIDER& r : rider) {
        if (r.pw != nullptr) pd_update_pos(r.pw);
        if (r.board != nullptr) pd_update_pos(r.board);
    }
    for (int i = 0; i < spectators; i++)
        if (crowd[i] != nullptr) pd_update_pos(crowd[i]);
    for (_PWORK* pw : shown)
        if (pw != nullptr) pd_update_pos(pw);
    if (cam_freeze) return;
    draw_shadow_pw(0);
    if (IsSceneAnmExec()) return;
    tkHudPages();
    constexpr int layer = 4106;
    // The length left is shown as 999 at the top and 0 at y -1049.
    tkAnnLen(int((pace_y - kBottom) * 999.9f / 1050.0f), 52, layer);
    const int base = tkScoreBase();
    for (int k = 0; k < ply_num; k++) tkScorePnt(k, rider[k].points, base + k, layer);
    for (int r : {53, 56, 45, 46, 47, 48, 49, 50, 51}) tkLot1Draw(r, layer);
    for (int k = 0; k < ply_num; k++) trMarkerDraw(rider[k].pw, k);
}

void mpprg_minigame_007(int step) { program<MAPCLS_MINIGAME_007, mprg_tr007, 6>(step); }
