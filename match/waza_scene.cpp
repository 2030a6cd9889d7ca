// Stand-in of the special-move scene player until it is built: a started scene shows nothing and asks
// to close after a fixed time, giving up its loaded data at once (while scene data is held in play
// every player's Velkor point is switched off, so it must be gone before the pitch comes back); once
// the match program has handed the pitch back the scene ends. The model slots are the players the
// loader was given when the scene was registered.
#include <cstring>

#include "app/work.h"
#include "library/klv_work.h"
#include "match/match.h"
#include "match/waza.h"
#include "match/waza_work.h"

namespace {
constexpr u32 APPF_WAZ_LOADED = 0x4;  // the registered scene is loaded
constexpr u32 APPF_WAZ_SCENE = 0x8;   // a scene runs
constexpr u32 APPF_WAZ_CLOSE = 0x10;  // the scene asks to be closed
constexpr int PLAY_FRAMES = 90;
constexpr int CLOSE_FRAMES = 2;  // frames between the hand-back and the scene's end
}  // namespace

WAZ_SCENE_LOG waz_scene_log;

void WAZStart(long waza_id, int* ids, int side, signed char fail) {
    WAZ_SCENE_LOG& l = waz_scene_log;
    l.start_num++;
    l.waza_id = waza_id;
    l.side = side;
    l.fail = fail;
    l.frames = 0;
    l.closing = 0;
    std::memset(l.ids, 0, sizeof l.ids);
    if (g_pWaza != nullptr) std::memcpy(l.ids, g_pWaza->players, sizeof g_pWaza->players);
    if (ids != nullptr) std::memcpy(ids, l.ids, sizeof l.ids);
    app_wk.flag = (app_wk.flag | APPF_WAZ_SCENE) & ~APPF_WAZ_CLOSE;
}

void WAZExec() {
    WAZ_SCENE_LOG& l = waz_scene_log;
    if (!(app_wk.flag & APPF_WAZ_SCENE)) return;
    l.exec_num++;
    if (!(app_wk.flag & APPF_WAZ_CLOSE)) {
        if (++l.frames < PLAY_FRAMES) return;
        app_wk.flag |= APPF_WAZ_CLOSE;
        WAZRelease();
        return;
    }
    if (!after_waza_end) return;  // the hand-back has not run yet
    if (++l.closing < CLOSE_FRAMES) return;
    app_wk.flag &= ~(APPF_WAZ_SCENE | APPF_WAZ_CLOSE);
    l.end_num++;
}

float WAZGetFrameRate() { return 1.0f; }

WAZ_REGIST_LOG waz_regist_log;

// The registered scene is given up: registration and loaded bits clear.
void WAZRelease() {
    waz_regist_log.release_num++;
    if (g_pWaza != nullptr) g_pWaza->start_id = 0;
    // A preload given up half-way must not leave the heaps handing out their top end.
    if (!WAZA_REGIST::mTask.IsEmpty()) {
        WAZA_REGIST::mTask.Clear();
        klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
    }
    app_wk.flag &= ~(APPF_WAZ_REGIST | APPF_WAZ_LOADED);
}

namespace WAZA {
// The scene player's streamed sound: none starts until it is built (the registration left the
// stream state at 0), so the preload does not wait for one.
void LoadStream(int) {}
}  // namespace WAZA
// Stand-ins until the scene player places its scenes: the goal scene stays where its file puts it;
// the calls are kept.
WAZ_PLACE_LOG waz_place_log;
void WAZSetCamGoalDirect(signed char flip) {
    waz_place_log.cam_num++;
    waz_place_log.flip = flip;
}
void WAZSetOffsetCamera(int side, float dx, float dz) {
    waz_place_log.offset_num++;
    waz_place_log.offset_side = side;
    waz_place_log.dx = dx;
    waz_place_log.dz = dz;
}
void WAZSetGrpObjDir(nw4r::g3d::ScnGroup* group, float*) {
    waz_place_log.dir_num++;
    waz_place_log.group = group;
}
