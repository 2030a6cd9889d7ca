// Stand-ins of the special-move cut-ins until the match interface is built: each records its call;
// the duel cut-in holds the target's answer window open for 30 frames (the performance waits for
// it), every other cut-in has finished at once.
#include "match/match_gui.h"
#include "match/matchmgr.h"

namespace {
constexpr int ANSWER_FRAMES = 30;
}  // namespace

MATCH_GUI_WAZA_LOG match_gui_waza_log;

void match_gui_cutin_start_waza2(int id0, int id1, int id2, int side, int team, int type) {
    MATCH_GUI_WAZA_LOG& l = match_gui_waza_log;
    l.waza2_num++;
    const int a[6] = {id0, id1, id2, side, team, type};
    for (int k = 0; k < 6; k++) l.waza2[k] = a[k];
}

void match_gui_cutin_start_mfdf(int user_id, int target_id, int side, int team, _PWORK* user, _PWORK* target) {
    MATCH_GUI_WAZA_LOG& l = match_gui_waza_log;
    l.mfdf_num++;
    const int a[4] = {user_id, target_id, side, team};
    for (int k = 0; k < 4; k++) l.mfdf[k] = a[k];
    l.mfdf_pw[0] = user;
    l.mfdf_pw[1] = target;
    l.rtb_window = ANSWER_FRAMES;
    match_mgr.wazapfm_flag = 1;
}

void match_gui_cutin_start_battle_req() { match_gui_waza_log.battle_req_num++; }

void match_gui_cutin_start_battle(bool user_wins) {
    match_gui_waza_log.battle_num++;
    match_gui_waza_log.battle_user_wins = user_wins;
}

bool match_gui_check_cutin_rtb_enable_req(int) { return match_gui_waza_log.rtb_window > 0; }

bool match_gui_check_cutin_finish(int) { return match_gui_waza_log.rtb_window <= 0; }

// Once a frame: the answer window closes after its frames, and with it the wait for an answer.
void match_gui_cutin_exec() {
    MATCH_GUI_WAZA_LOG& l = match_gui_waza_log;
    if (l.rtb_window > 0 && --l.rtb_window == 0) match_mgr.wazapfm_flag = 0;
}
