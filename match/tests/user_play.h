// A person's play of the user's side in open play, for the tests that play a whole match through the
// game's own flow: the player controller 0 holds runs at the ball while the other side has it; with
// the ball he dribbles at the goal he attacks and shoots once within 20 metres of it. The stick is
// turned by the camera's yaw, as the match reads it.
#pragma once

#include <cmath>
#include <functional>

#include "app/mchg.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "menu/MenuKizunaResult.h"

namespace userplay {

// The stick (x, y) and the button to press (null: none) for frame f of open play; false outside
// open play or without a player of controller 0.
inline bool play(int f, const std::function<void(float, float, const char*)>& pad) {
    if (cur_maph != 3 || match_mgr.state != MM_STATE_INPLAY) return false;
    const _PWORK* me = nullptr;
    for (u8 i = 0; i < 22 && me == nullptr; i++)
        if (get_pw(i)->user == 0) me = get_pw(i);
    if (me == nullptr) return false;
    if (f % 4 != 0) return true;
    const u8 team = me->team & 1;
    const f32 goal[2] = {0.0f, f32(MM_getParam(4)) / 100.0f * match_info.dir_sign[team][2]};
    const f32* ball = pwk[1].pos;
    const bool mine = match_info.off_tm == team && get_pw(team, match_info.main_pl[team]) == me;
    const f32* to = mine ? goal : ball;
    const f32 world = std::atan2(to[1] - me->pos[1], to[0] - me->pos[0]);
    const f32 stick = world - klvwk.cam_yaw + f32(M_PI) / 2.0f;
    const f32 dx = goal[0] - me->pos[0], dy = goal[1] - me->pos[1];
    pad(std::cos(stick), std::sin(stick), mine && dx * dx + dy * dy < 400.0f && f % 16 == 0 ? "B" : nullptr);
    return true;
}

// Outside open play, through the screens around a match as a person would: once a program has
// stood for 120 frames, a press every 40 (frame f, the program's first frame `since`): PLUS every
// other time on the team hub and at half time, B to leave the bond results once their cursor is
// free, A otherwise. `tick` counts the presses.
inline void press_through(int f, int since, int& tick, const std::function<void(float, float, const char*)>& pad) {
    if (f % 40 != 39 || MCHGIsExec() || f - since <= 120) return;
    const bool hub = (cur_maph == 2 && cur_mapl == 27) || (cur_maph == 3 && match_mgr.state == 12);
    const KIZUNA_RESULT_WORK* k = cur_maph == 2 && cur_mapl == 24 ? gpKizunaResult_Work : nullptr;
    const bool leave = k != nullptr && (k->flags & KZR_CURSOR) && !(k->flags & KZR_POPUP);
    pad(0, 0, leave ? "B" : hub && tick % 2 == 0 ? "PLUS" : "A");
    tick++;
}

}  // namespace userplay
