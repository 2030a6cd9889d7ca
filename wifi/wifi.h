// Online play services the application core calls.
#pragma once

int is_wifi_mode();
int is_wifi_connect();
int is_wifi_key();
int check_same_frame();
int check_exec_frame();
int check_sync_none();
void set_sync_pause(bool on);
void wifi_loop1();
void wifi_loop3();
int can_wifi_func_close_match();
int can_wifi_func_logout();
void wifi_func_close_match();
void wifi_func_logout();
int wifi_func_chk_error();
void wifi_log_frame_info();
void wifi_log(char* fmt, ...);
void mpprg_wifimenu(int step);
void mpprg_deb_wifi_test(int step);

enum ERROR_TYPE_APPLI { ERROR_TYPE_APPLI_DISC = 5 };

namespace wifi {
class CError {
public:
    static CError* Inst();
    void SetAppError(ERROR_TYPE_APPLI type);
};
}  // namespace wifi
