// The partner's key records: every frame of 64 bytes is decoded into the eight users' button
// records, then every action of every user is asked. A kind byte outside the four controller kinds
// must never switch an action on.
#include <cstdlib>
#include <cstring>

#include "library/tests/fuzz/fuzz_arena.h"
#include "match/input.h"
#include "match/matchinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    std::memset(gBtnWork, 0, sizeof gBtnWork);
    std::memset(gBefWork, 0, sizeof gBefWork);
    std::memset(gBtnHist, 0, sizeof gBtnHist);
    std::memset(match_info.button_time3, 0, sizeof match_info.button_time3);
    fuzz::ArenaBlock blk(data, size);
    constexpr size_t FRAME = sizeof(wifi::KEY_DATA) * BTN_USER_NUM;
    volatile unsigned sink = 0;
    for (size_t at = 0; at + FRAME <= blk.size(); at += FRAME) {
        const auto* keys = reinterpret_cast<const wifi::KEY_DATA*>(blk.data() + at);
        for (int u = 0; u < BTN_USER_NUM; u++) BTNUnpackKey(&keys[u], &gBefWork[u], &gBtnWork[u]);
        for (int u = 0; u < BTN_USER_NUM; u++)
            for (int a = 0; a < BTN_ASSIGN_NUM; a++) {
                const bool on = BTNGetAssign(u, a, false);
                if (on && (gBtnWork[u].kind < 0 || gBtnWork[u].kind > 3)) std::abort();
                sink = sink + on;
            }
        BTNLoopEnd();
    }
    return 0;
}
