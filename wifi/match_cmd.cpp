// Match commands: the user-mode barrier between the two consoles and the match manager's
// in-play signals.
#include "match/matchmgr.h"
#include "wifi/wifi.h"

namespace {

typedef bool (*USER_PRED)(int aid, wifi::USER_INFO* rec, s32 a, s32 b);

// who: an AID alone, -1 the peers, -2 everyone. Users without a record or a connection are
// skipped; nobody selected passes.
bool check_user(USER_PRED pred, signed char who, s32 a, s32 b) {
    if (pred == nullptr) return true;
    for (int aid = 0; aid < 2; aid++) {
        wifi::USER_INFO* rec = UserInfo(aid);
        if (rec == nullptr || rec->connect == 0) continue;
        if (who >= 0 && aid != who) continue;
        if (who == -1 && rec->connect <= 0) continue;
        if (who < -2 || (who == -2 && rec->connect != -1 && rec->connect <= 0)) continue;
        if (!pred(aid, rec, a, b)) return false;
    }
    return true;
}

bool pred_clear_mode(int, wifi::USER_INFO* rec, s32, s32) {
    rec->mode = 0;
    return true;
}
bool pred_mode(int, wifi::USER_INFO* rec, s32 mode, s32) { return rec->mode == mode; }
bool pred_mode_result(int, wifi::USER_INFO* rec, s32 mode, s32) {
    const bool in_a = mode >= 1000 && mode <= 1100;
    const bool in_b = rec->mode >= 1000 && rec->mode <= 1100;
    return in_a && in_b && rec->mode >= mode;
}

}  // namespace

void clear_user_mode(signed char who) { check_user(pred_clear_mode, who, 0, 0); }

void send_user_mode(short mode) {
    if (wifi::USER_INFO* own = UserInfo(MyAID())) own->mode = mode;
}

int check_user_mode(short mode, signed char who) { return check_user(pred_mode, who, mode, 0) ? 1 : 0; }

int check_user_mode_result(short mode, signed char who) {
    return check_user(pred_mode_result, who, mode, 0) ? 1 : 0;
}

void MMW_setInPlayForce(short) { match_mgr.restart_force = 1; }
void MMW_setInPlayInput(short) { match_mgr.restart_input = 1; }

// The in-play flag is `state_ready`, followed by the input and forced flags.
int MMW_chkInPlay(short mode, bool normal, bool force, bool input) {
    const bool r = (normal && match_mgr.state_ready) || (force && match_mgr.restart_force) ||
                   (input && match_mgr.restart_input);
    if (mode == 0 && is_wifi_key()) return r ? 1 : 0;
    return (r && check_user_mode(mode, -2)) ? 1 : 0;
}
