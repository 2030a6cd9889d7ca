// A message of the disc as a screen's number format and a name from a friend or the service as a
// screen draws it: both end inside their buffer, never cut a two-byte character, read only the
// values given, and the name comes out without a '#' or a control byte.
#include <cstdlib>
#include <cstring>
#include <string>
#include "wifi/MenuWiFi.h"

namespace {
bool lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Every two-byte character of `s` whose first byte is inside `n` is whole.
void whole(const char* s, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (lead(u8(s[i]))) {
            if (i + 1 >= n) std::abort();
            i++;
        }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const u32 room = 1 + data[0] % 96;  // the buffer's size
    const int count = data[1] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const char* c = text.c_str();
    const size_t half = std::strlen(c) / 2;
    const std::string format(c, half), name(c + half);
    const s32 values[3] = {-2147483647 - 1, 59, 2147483647};
    std::string out(room + 16, '\x7f');
    MenuWiFi_FormatValues(out.data(), room, format.c_str(), values, count);
    const size_t n = strnlen(out.c_str(), room);
    if (n >= room || out[room] != '\x7f') std::abort();
    whole(out.c_str(), n);
    std::string named(room + 16, '\x7f');
    MenuWiFi_NameText(named.data(), room, "", name.c_str(), u32(size % 70));
    const size_t m = strnlen(named.c_str(), room);
    if (m >= room || named[room] != '\x7f') std::abort();
    whole(named.c_str(), m);
    for (size_t i = 0; i < m; i++) {
        if (lead(u8(named[i]))) {
            i++;
            continue;
        }
        if (named[i] == '#' || u8(named[i]) < 0x20) std::abort();
    }
    return 0;
}
