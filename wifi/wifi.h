// Online play services the application core calls.
#pragma once

void mpprg_wifimenu(int step);
void mpprg_deb_wifi_test(int step);
void wifi_func_close_match();
