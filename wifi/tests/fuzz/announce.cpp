// A message of the disc as the matching screen's announcement and as the invitation's format with a
// name: every line ends inside its 128 bytes, a two-byte character is never cut, and the name comes
// out without a '#'.
#include <cstdlib>
#include <cstring>
#include <string>
#include "wifi/MenuWiFi.h"

namespace {
bool lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();  // up to the first zero byte, as a message
    char lines[MENUWIFI_ANN_LINES][MENUWIFI_ANN_BYTES];
    MenuWiFi_SplitAnnounce(c, lines);
    for (auto& line : lines) {
        const size_t n = strnlen(line, MENUWIFI_ANN_BYTES);
        if (n >= size_t(MENUWIFI_ANN_BYTES)) std::abort();
        for (size_t i = 0; i < n; i++) {
            if (line[i] == '#' && i + 1 < n && line[i + 1] != 'R') std::abort();
            if (lead(u8(line[i]))) {
                if (i + 1 >= n) std::abort();
                i++;
            }
        }
    }
    const size_t half = std::strlen(c) / 2;
    const std::string format(c, half), name(c + half);
    char out[POPUP_TEXT_SIZE];
    MenuWiFi_FormatName(out, sizeof out, format.c_str(), name.c_str());
    if (strnlen(out, sizeof out) >= sizeof out) std::abort();
    if (format.find('#') == std::string::npos && std::strchr(out, '#')) std::abort();
    return 0;
}
