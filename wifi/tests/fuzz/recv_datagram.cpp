// A datagram from the peer as the online library hands it over: packets back to back, each checked
// and dispatched (byte 0 of the input picks the lock-step phase).
#include "wifi/tests/fuzz/online_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wifi::CMatch* m = fuzz::startOnline();
    if (size == 0) return 0;
    fuzz::setPhase(data[0]);
    fuzz::ArenaBlock blk(data + 1, size - 1);
    fuzz::run([&] { wifi::CMatch::recvCallback(1, static_cast<u8*>(blk.data()), int(blk.size()), m); });
    return 0;
}
