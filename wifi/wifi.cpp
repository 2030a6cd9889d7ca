// Online play: until the online layer is built, the mode queries read the online flags of the
// application record and everything else answers as a console that is not logged in.
#include "wifi/wifi.h"

#include "app/work.h"

namespace {
bool standin_frame = true;
}

int is_wifi_mode() { return (app_wk.wifi_flag & 0x1) ? 1 : 0; }
int is_wifi_connect() { return (app_wk.wifi_flag & 0x2) ? 1 : 0; }
int is_wifi_key() { return (app_wk.wifi_flag & 0x2) ? 1 : 0; }
int check_same_frame() { return standin_frame ? 1 : 0; }
int check_exec_frame() { return standin_frame ? 1 : 0; }
int check_sync_none() { return 1; }
void wifi_standin_set_frame(bool executed) { standin_frame = executed; }

void set_sync_pause(bool on) {
    if (on) {
        app_wk.wifi_flag |= 0x400;
    } else {
        app_wk.wifi_flag &= ~0x400u;
    }
}

void wifi_loop1() {}
void wifi_loop3() {}
int can_wifi_func_close_match() { return 0; }
int can_wifi_func_logout() { return 0; }
void wifi_func_close_match() {}
void wifi_func_logout() {}
int wifi_func_chk_error() { return 0; }
// The frame log is empty in this build.
void wifi_log_frame_info() {}
void wifi_log(const char*, ...) {}
void mpprg_wifimenu(int) {}
void mpprg_deb_wifi_test(int) {}

wifi::CError* wifi::CError::Inst() {
    static CError inst;
    return &inst;
}
void wifi::CError::SetAppError(ERROR_TYPE_APPLI) {}

// No lock-step runs: every frame is in step, nothing is adjusted, sent or received; the keys a
// caller hands in are the keys of the frame.
int check_sync_frame() { return 1; }
void set_sync_start(bool) {}
void set_sync_adjust(long) {}
s32 sync_count() { return 0; }
void save_event_data(signed char) {}
void save_key_data(wifi::KEY_DATA*) {}
void load_key_data(wifi::KEY_DATA*) {}
void save_hash_data() {}
// Without a connection this console is the home node on side 0.
int MyAID() { return 0; }
int MySide() { return 0; }
int EnSide() { return 1; }
void MySideInit() {}
void BallSideInit() {}
int BallSide() { return 0; }
wifi::USER_INFO* UserInfo(long) { return nullptr; }
s32 wifi_random_seed() { return 0; }
void wifi_func_clear_opponent_greeting() {}
void wifi_func_get_result_next() {}
void wifi_func_clear_match_setting() {}
s32 wifi_func_calc_ranking_score(long, long, long, bool) { return 0; }
