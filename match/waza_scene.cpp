// Stand-in of the special-move scene player until it is built: a started scene holds the pitch's
// animations, shows nothing and asks to close after a fixed time; once the match has taken the pitch
// back (its hand-over releases the held animations) the scene ends and gives up its loaded data.
// The model slots are the players the loader was given when the scene was registered.
#include <cstring>

#include "app/work.h"
#include "match/waza.h"

namespace {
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
    std::memcpy(l.ids, waz_regist_log.list, sizeof l.ids);
    if (ids != nullptr) std::memcpy(ids, l.ids, sizeof l.ids);
    app_wk.flag = (app_wk.flag | APPF_WAZ_SCENE | APPF_FREEZE_ANM) & ~APPF_WAZ_CLOSE;
}

void WAZExec() {
    WAZ_SCENE_LOG& l = waz_scene_log;
    if (!(app_wk.flag & APPF_WAZ_SCENE)) return;
    l.exec_num++;
    if (!(app_wk.flag & APPF_WAZ_CLOSE)) {
        if (++l.frames >= PLAY_FRAMES) app_wk.flag |= APPF_WAZ_CLOSE;
        return;
    }
    // The hand-back has run once the pitch's animations move again.
    if (app_wk.flag & APPF_FREEZE_ANM) return;
    if (++l.closing < CLOSE_FRAMES) return;
    app_wk.flag &= ~(APPF_WAZ_SCENE | APPF_WAZ_CLOSE);
    l.end_num++;
    WAZRelease();
}

float WAZGetFrameRate() { return 1.0f; }
