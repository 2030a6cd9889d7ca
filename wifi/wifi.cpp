// Online play: until the online layer is built, the mode queries read the online flags of the
// application record and everything else answers as a console that is not logged in.
#include "wifi/wifi.h"

#include "app/work.h"
#include "app/task.h"
#include "library/klv_work.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

int is_wifi_mode() { return (app_wk.wifi_flag & 0x1) ? 1 : 0; }
int is_wifi_connect() { return (app_wk.wifi_flag & 0x2) ? 1 : 0; }
int is_wifi_key() { return (app_wk.wifi_flag & 0x2) ? 1 : 0; }


WIFI_STANDIN& wifi_standin() {
    static WIFI_STANDIN w;
    return w;
}

WIFI_MATCHING_STANDIN& wifi_matching_standin() {
    static WIFI_MATCHING_STANDIN m;
    return m;
}

void wifi_standin_reset() {
    wifi_standin() = WIFI_STANDIN();
    wifi_matching_standin() = WIFI_MATCHING_STANDIN();
    wifi_standin_set_frame(true);
}

void wifi_standin_note(const char* name) {
    std::vector<std::string>& c = wifi_standin().calls;
    if (c.size() >= 512) c.erase(c.begin(), c.begin() + 256);
    c.push_back(name);
}

namespace {
void note(const char* name) { wifi_standin_note(name); }
// The user modes of the menus' handshakes: the result's pages and the standby before the match.
constexpr int RESULT_FIRST = 1000, RESULT_LAST = 1100;
constexpr short STANDBY_MODE = 300;
}  // namespace

void save_deb_info() {}
// With a manager the error object answers; without one, the offline script.
int wifi_func_is_error_return_match() {
    if (gp_wifi) return wifi::CError::Inst()->GetErrorType() == 3;
    return wifi_standin().error_kind == WIFI_STANDIN::ERR_RETURN_MATCH;
}
int wifi_func_is_error_return_disconnect() {
    if (gp_wifi) return wifi::CError::Inst()->GetErrorType() == 5;
    return wifi_standin().error_kind == WIFI_STANDIN::ERR_DISCONNECT;
}
int wifi_func_is_error_fatal() {
    if (gp_wifi) return wifi::CError::Inst()->GetErrorType() == 6;
    return wifi_standin().error_kind == WIFI_STANDIN::ERR_FATAL;
}
void wifi_func_clear_error() {
    wifi::CError::Inst()->Clear();
    if (gp_wifi) {
        gp_wifi->ranking.ErrorClear();
        return;
    }
    note("wifi_func_clear_error");
    wifi_standin().error = false;
}
// The online library starts again, logged out.
void wifi_func_repair_error_disconnect() {
    if (gp_wifi) {
        gp_wifi->dwcShutdown();
        gp_wifi->dwcInit();
        return;
    }
    note("wifi_func_repair_error_disconnect");
}
void wifi_func_error_dialog_init() {
    if (gp_wifi) return wifi::CError::Inst()->Alloc();
    note("wifi_func_error_dialog_init");
}
void wifi_func_error_dialog_term() {
    if (gp_wifi) return wifi::CError::Inst()->Free();
    note("wifi_func_error_dialog_term");
}
// A fatal error's dialog never finishes.
int wifi_func_error_dialog_exec() {
    if (gp_wifi) return wifi::CError::Inst()->ExecDialogError() ? 1 : 0;
    note("wifi_func_error_dialog_exec");
    WIFI_STANDIN& w = wifi_standin();
    if (w.error_kind == WIFI_STANDIN::ERR_FATAL) return 1;
    if (w.dialog_exec_left > 0) return w.dialog_exec_left--, 1;
    return 0;
}
int wifi_func_error_dialog_help() {
    if (gp_wifi) return wifi::CError::Inst()->DialogHelpId();
    return wifi_standin().error_kind != WIFI_STANDIN::ERR_FATAL ? 2530 : 0;  // its one choice
}
void wifi_func_error_dialog_draw() {
    if (gp_wifi) {
        wifi::CError::Inst()->DrawDialogError();
        return;
    }
    note("wifi_func_error_dialog_draw");
}

void wifi_loop1() {
    if (gp_wifi) gp_wifi->Loop1();
}
void wifi_loop3() {}
int can_wifi_func_close_match() {
    if (gp_wifi) return gp_wifi->match.thread_state != 1 && !gp_wifi->match.inside;
    return 0;
}
int can_wifi_func_logout() {
    if (gp_wifi) return gp_wifi->login_state >= 2;
    return 0;
}
// 1 closed, 0 to be asked again next frame.
int wifi_func_close_match() {
    if (gp_wifi) return gp_wifi->match.CloseConnection() != 0 ? 1 : 0;
    note("wifi_func_close_match");
    return 1;
}
void wifi_func_logout() {
    if (gp_wifi) {
        gp_wifi->Logout();
        return;
    }
    note("wifi_func_logout");
}
int wifi_func_chk_error() {
    if (gp_wifi) return wifi::CError::Inst()->IsError() ? 1 : 0;
    return wifi_standin().error ? 1 : 0;
}
// The frame log is empty in this build.
void wifi_log_frame_info() {}
void wifi_log(const char*, ...) {}
// A debug program slot with nothing to do.
void mpprg_deb_wifi_test(int) {}

// Without a connection this console is the home node on side 0.
int MyAID() { return gp_wifi ? gp_wifi->match.own_aid : 0; }
wifi::USER_INFO* UserInfo(long aid) {
    if (gp_wifi == nullptr || !is_wifi_connect() || aid < 0 || aid > 1) return nullptr;
    return &gp_wifi->match.user_info[aid];
}
int wifi_func_get_match_side() { return gp_wifi ? MySide() : wifi_standin().match_side; }
s16 wifi_func_get_rank(int side) {
    const int own = MyAID();
    const wifi::USER_INFO* u = UserInfo(side == wifi_func_get_match_side() ? own : own ^ 1);
    return u ? s16(u->rank) : 0;
}
u32 wifi_func_get_opponent_usernum() { return wifi_standin().opponent_usernum; }
// The menus' handshakes are user modes: each console says where it is, and waits for every
// connected partner to say the same (true with none left).
void wifi_func_get_match_start() {
    if (gp_wifi) return send_user_mode(2);
    note("wifi_func_get_match_start");
    wifi_standin().match_start_sent++;
}
int wifi_func_get_is_match_start() {
    if (gp_wifi) return check_user_mode(2, -1);
    return wifi_standin().is_match_start ? 1 : 0;
}
// Without a manager the offline script answers the ranking steps.
int wifi_standin_ranking(bool start) {
    WIFI_STANDIN& w = wifi_standin();
    if (start) {
        note("wifi_func_ranking");
        return 1;
    }
    if (w.ranking.empty()) return 0;
    const int r = w.ranking.front();
    w.ranking.pop_front();
    return r;
}
// Each page of the result moves the own mode on from 1000; 1100 is the last and stays.
void wifi_func_get_result_next() {
    if (gp_wifi) {
        const int own = get_user_mode(s8(MyAID()));
        if (own == RESULT_LAST) return;
        return send_user_mode(short(own >= RESULT_FIRST && own < RESULT_LAST ? own + 1 : RESULT_FIRST));
    }
    note("wifi_func_get_result_next");
    wifi_standin().result_next_sent++;
}
// The partner has turned past the own page, or sits on the last.
int wifi_func_get_is_result_next() {
    if (gp_wifi) {
        const int own = get_user_mode(s8(MyAID()));
        if (own < RESULT_FIRST || own > RESULT_LAST) return 0;
        return own == RESULT_LAST ? check_user_mode(short(RESULT_LAST), -1) : check_user_mode_result(short(own + 1), -1);
    }
    return wifi_standin().peer_result_next ? 1 : 0;
}
void wifi_func_get_result_finish() {
    if (gp_wifi) return send_user_mode(2);
    note("wifi_func_get_result_finish");
    wifi_standin().result_finish_sent++;
}
int wifi_func_get_is_result_finish() {
    if (gp_wifi) return check_user_mode(2, -1);
    return wifi_standin().peer_result_finish ? 1 : 0;
}
void wifi_func_send_match_standby() {
    if (gp_wifi) return send_user_mode(STANDBY_MODE);
    note("wifi_func_send_match_standby");
    wifi_standin().match_standby_sent++;
}
// Standby counts the own record too.
int wifi_func_get_match_standby() {
    if (gp_wifi) return check_user_mode(STANDBY_MODE, -2);
    return wifi_standin().peer_match_standby ? 1 : 0;
}
int wifi_func_chk_need_save() {
    if (gp_wifi) return gp_wifi->roster.ChkDirtyFlag() ? 1 : 0;
    return wifi_standin().need_save ? 1 : 0;
}
void wifi_func_save_userdata() {
    if (gp_wifi) return gp_wifi->roster.Save();
    note("wifi_func_save_userdata");
}
