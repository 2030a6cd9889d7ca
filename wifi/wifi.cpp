// Online play: placeholders until the online layer is built.
#include "wifi/wifi.h"

void mpprg_wifimenu(int) {}
void mpprg_deb_wifi_test(int) {}
void wifi_func_close_match() {}
