// Stand-in of the special-move scene's loader until the scene player is built: a registered move
// is "loaded" eight loader frames later; nothing is read. The application calls WAZRegistExec every
// frame while the registered bit is set.
#include <cstring>

#include "app/work.h"
#include "match/waza.h"

namespace {
constexpr u32 APPF_WAZ_LOADED = 0x4;
constexpr int LOAD_FRAMES = 8;
}  // namespace

WAZ_REGIST_LOG waz_regist_log;

void WAZRegist(long waza_id, int side, bool awake, int* list) {
    WAZ_REGIST_LOG& l = waz_regist_log;
    l.regist_num++;
    l.waza_id = waza_id;
    l.side = side;
    l.awake = awake;
    if (list != nullptr) std::memcpy(l.list, list, sizeof l.list);
    else std::memset(l.list, 0, sizeof l.list);
    l.load_wait = LOAD_FRAMES;
    app_wk.flag = (app_wk.flag | APPF_WAZ_REGIST) & ~APPF_WAZ_LOADED;
}

void WAZRegistExec() {
    WAZ_REGIST_LOG& l = waz_regist_log;
    if (l.load_wait > 0 && --l.load_wait == 0) app_wk.flag |= APPF_WAZ_LOADED;
}

void WAZRelease() {
    waz_regist_log.release_num++;
    waz_regist_log.load_wait = 0;
    app_wk.flag &= ~(APPF_WAZ_REGIST | APPF_WAZ_LOADED);
}

void WAZSetFailmode(bool fail) {
    waz_regist_log.failmode_num++;
    waz_regist_log.failmode = fail;
}
