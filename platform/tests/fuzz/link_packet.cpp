// What the peer link checks of a received packet: the token packet that must come first (any
// bytes, from either AID, against one token), and a game packet's size.
#include <cstddef>
#include <cstdint>
#include "platform/dwc/dwc_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint64_t token = 0x0123456789ABCDEFull;
    for (uint8_t from = 0; from < 2; from++) {
        if (!dwclink::tokenValid(data, size, from, token)) continue;
        // Accepted only as the packet we would have made.
        uint8_t made[dwclink::kTokenSize];
        dwclink::makeToken(made, from, token);
        for (size_t i = 0; i < sizeof made; i++)
            if (size != sizeof made || made[i] != data[i]) __builtin_trap();
    }
    if (dwclink::packetValid(size) != (size > 0 && size <= dwclink::kMaxPacket)) __builtin_trap();
    return 0;
}
