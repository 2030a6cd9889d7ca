// Online play in its least form: offline answers, empty steps.
#include "wifi/wifi.h"

int is_wifi_mode() { return 0; }
int is_wifi_connect() { return 0; }
int is_wifi_key() { return 0; }
// Offline, every frame is a game frame and no sync is in progress.
int check_same_frame() { return 1; }
int check_exec_frame() { return 1; }
int check_sync_none() { return 1; }
void set_sync_pause(bool) {}
void wifi_loop1() {}
void wifi_loop3() {}
int can_wifi_func_close_match() { return 1; }
int can_wifi_func_logout() { return 1; }
void wifi_func_close_match() {}
void wifi_func_logout() {}
int wifi_func_chk_error() { return 0; }
void wifi_log_frame_info() {}
void wifi_log(char*, ...) {}
// The online menus accept every step the scheduler sends.
void mpprg_wifimenu(int) {}
void mpprg_deb_wifi_test(int) {}

namespace wifi {
CError* CError::Inst() {
    static CError error;
    return &error;
}
void CError::SetAppError(ERROR_TYPE_APPLI type) { app_error_ = type; }
} // namespace wifi
