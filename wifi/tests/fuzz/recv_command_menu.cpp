// One menu-channel packet from the peer: bytes 0-3 the command and sub, the rest its data. Whatever
// is taken stays within the channel's ranges.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "platform/endian.h"
#include "wifi/wifi.h"
#include "wifi/wifi_match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    wifi::RECV_DATA_HEADER h{};
    h.kind = 0x80;
    h.aid = 1;
    h.command = s16(get_be16(data));
    h.sub = s16(get_be16(data + 2));
    h.length = s32(size - 4);
    g_RivalSideRenewFlag = 0;
    std::vector<u8> body(data + 4, data + size);
    recv_command_menu(&h, body.empty() ? nullptr : body.data());
    for (u8 g : g_GreetingWork)
        if (g > MENU_GREETING_MAX) std::abort();
    if (g_RivalSideRenewFlag != 0 && (s16(h.command) != MENU_CMD_TEAM || size - 4 != size_t(RIVAL_SIDE_SIZE))) std::abort();
    return 0;
}
