// The online service's frames as a service or a game reads them off the wire: headers, lengths and
// each type's payload layout; what passes is read field by field as the handlers do.
#include <cstdint>
#include <cstring>
#include <string>
#include "platform/dwc/dwc_wire.h"

using namespace dwcwire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (size - at >= kHeaderSize) {
        Header h;
        if (!readHeader(data + at, &h)) return 0;
        if (size - at - kHeaderSize < h.length) return 0;
        const uint8_t* p = data + at + kHeaderSize;
        if (payloadValid(h.type, p, h.length)) {
            Reader r(p, h.length);
            uint8_t count = 0;
            std::string s;
            FriendState st;
            uint64_t q = 0;
            switch (h.type) {
            case T_PROFANITY:
                r.u8(&count);
                for (int i = 0; i < count; i++) r.str(&s, kMaxWordBytes);
                break;
            case T_FRIENDS_OK:
                for (int i = 0; i < kFriends; i++) r.state(&st);
                break;
            case T_PUSH_FRIEND:
                r.u64(&q), r.state(&st);
                break;
            default:
                break;
            }
            if (!r.ok()) __builtin_trap();  // a payload passed as valid must read whole
        }
        at += kHeaderSize + h.length;
    }
    return 0;
}
