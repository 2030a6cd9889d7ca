// The options' password file: the reader over the input, then a few words looked up in what it read.
#include <initializer_list>
#include "menu/SettingPassword.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SETTING_PASSWORD_TABLE t{};
    if (!SettingPassword_Read(data, size, &t)) return 0;
    for (const char* w : {"", "KICKOFF", "A SIXTEEN LETTER", "longer than sixteen letters"}) {
        const int i = SettingPassword_Find(t, w);
        if (i >= SETTING_PASSWORDS || (i >= 0 && (t.player[i] < 0 || t.player[i] > 411))) __builtin_trap();
    }
    return 0;
}
