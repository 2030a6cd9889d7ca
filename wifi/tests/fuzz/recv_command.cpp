// One match-channel packet past its checksum: byte 0 picks the lock-step phase, bytes 1-4 the
// command and sub, the rest is the payload, dispatched as received.
#include "wifi/tests/fuzz/online_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startOnline();
    if (size < 5) return 0;
    fuzz::setPhase(data[0]);
    wifi::RECV_DATA_HEADER h{};
    h.kind = wifi::KIND_RELIABLE;
    h.aid = 1;
    h.command = s16(get_be16(data + 1));
    h.sub = s16(get_be16(data + 3));
    h.length = s32(size - 5);
    fuzz::ArenaBlock blk(data + 5, size - 5);
    fuzz::run([&] { recv_command(&h, size > 5 ? blk.data() : nullptr); });
    return 0;
}
