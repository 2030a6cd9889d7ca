// A friend's nickname field (64 bytes from the save or a friend, ended or not) as a friend-list row
// shows it: the text ends inside its buffer, never ends on half a character and, the row's styles
// aside, holds no '#'.
#include <cstdlib>
#include <cstring>
#include <string>
#include "app/mess.h"
#include "ui/Popup.h"
#include "wifi/WIFI_FRIENDLIST.h"

namespace {
bool lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char field[64] = {};
    std::memcpy(field, data, size < sizeof field ? size : sizeof field);
    char out[POPUP_TEXT_SIZE];
    std::memset(out, 'x', sizeof out);
    WIFI_FRIENDLIST::RowText(out, sizeof out, field);
    const size_t n = strnlen(out, sizeof out);
    if (n >= sizeof out) std::abort();
    // without message tables the styles are empty: all of it is the name
    const std::string style = std::string(MESSGet(0, 22)) + MESSGet(0, 26);
    if (style.empty() && std::strchr(out, '#')) std::abort();
    for (size_t i = 0; i < n; i++)
        if (lead(u8(out[i])) && ++i >= n) std::abort();
    return 0;
}
