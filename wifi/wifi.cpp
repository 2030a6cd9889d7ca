// Online play: placeholders until the online layer is built. The mode queries read the online
// flags of the application record; nothing ever sets online mode yet.
#include "wifi/wifi.h"

#include "app/work.h"

int is_wifi_mode() { return (app_wk.wifi_flag & 0x1) ? 1 : 0; }
int is_wifi_connect() { return (app_wk.wifi_flag & 0x2) ? 1 : 0; }
int is_wifi_key() { return (app_wk.wifi_flag & 0x2) ? 1 : 0; }
int check_same_frame() { return 1; }
int check_exec_frame() { return 1; }
int check_sync_none() { return 1; }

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
void wifi_log(char*, ...) {}
void mpprg_wifimenu(int) {}
void mpprg_deb_wifi_test(int) {}

wifi::CError* wifi::CError::Inst() {
    static CError inst;
    return &inst;
}
void wifi::CError::SetAppError(ERROR_TYPE_APPLI) {}
