// Match random numbers.
#include "match/matchrnd.h"

#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_calender.h"
#include "library/wii_debug.h"
#include "wifi/wifi.h"

// Supplies random integers and floats from one of two generators: online from the state kept here,
// otherwise from the library's. MatchRandomInit seeds both and has to run before the first draw.
// Online draws are counted and logged, and a frame that is not shared gets the lower bound without
// moving the state.
s32 rnd_call_count;
u32 last_random;
// Online draws come from a generator of their own: the library's is also drawn by presentation in
// frames one console holds and the other runs, so the two consoles' tables part.
u64 online_rnd_state = 1;

namespace {

u32 draw_raw() {
    const u64 st = online_rnd_state;
    // The result comes from the state before it advances, so the first draw depends directly on
    // the seeded value.
    last_random = u32((st * MATCH_RND_MUL) >> 32);
    online_rnd_state ^= online_rnd_state >> 12;
    online_rnd_state ^= online_rnd_state << 25;
    online_rnd_state ^= online_rnd_state >> 27;
    return last_random;
}

}  // namespace

u64 MatchRandomState() { return online_rnd_state; }

s32 _MatchRandomi(long lo, long hi, const char* file, long line) {
    if (!is_wifi_key()) return klvRndi(int(lo), int(hi));
    if (!check_same_frame()) return s32(lo);
    rnd_call_count++;
    s32 r;
    if (lo == hi) {
        r = s32(lo);
    } else {
        // For 0 to 10 the span is 11. The full 32-bit range wraps to 0, and the raw draw is then
        // used to avoid a modulo by zero.
        const u32 span = u32(hi) - u32(lo) + 1u;
        r = s32(u32(lo) + (span == 0 ? draw_raw() : draw_raw() % span));
    }
    wifi_log("[%d] call random i result=%d [file:%s line:%ld]\n", MatchCheckCount(), r, file, line);
    return r;
}

f32 _MatchRandomf(float lo, float hi, const char* file, long line) {
    if (!is_wifi_key()) return klvRndf(lo, hi);
    if (!check_same_frame()) return lo;
    rnd_call_count++;
    const f32 r = f32(draw_raw());
    // The largest draws round up to 4294967296 as a float, so hi itself can be returned.
    const f32 v = lo + r * (hi - lo) / 4294967296.0f;
    wifi_log("[%d] call random f result=%f [file:%s line:%ld]\n", MatchCheckCount(), double(v), file, line);
    return v;
}

void MatchRandomInit() {
    rnd_call_count = 0;
    const u32 seed = is_wifi_mode() ? u32(wifi_random_seed()) : Calendar_GetDateID();
    if (is_wifi_key()) wifi_log("Random Init [seed=%d]\n", s32(seed));
    cprintf("Random Init [seed=%d]\n", s32(seed));
    klvRndInit(seed);
    // The seed changes only the low 32 bits, so the state is never zero, a value xorshift could
    // not leave.
    online_rnd_state = 0x9E3779B97F4A7C15ull ^ seed;
}

s32 MatchRandomCount() { return rnd_call_count; }

int MatchCheckCount() { return is_wifi_key() ? sync_count() : klvwk.frame_count; }
