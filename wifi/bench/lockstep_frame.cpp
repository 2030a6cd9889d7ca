// The lock-step's own work for one executed frame of an online match, set against one offline step
// of the same match (`game --headless --no-render --match 1,2 --seed 7` past its kick-off). The
// lock-step frame is the sync step, the key record and its load, the game hash, the key data's
// send with its compression, and its arrival through two ENet hosts on 127.0.0.1 with decoding and
// the ring copy (the frame's own entries come back as the partner's, so every frame executes).
// "ratio_pct" is the lock-step frame's time as a percentage of the offline step; goal: at most 5
// ("goal_5"). Each side runs in a child process: the program boots once per process. Rates are
// wall-clock; the machine's load skews them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "app/work.h"
#include "library/klv_main.h"
#include "match/bench/boot_match.h"
#include "match/match_entry.h"
#include "platform/dwc/dwc_link.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WARM_FRAMES = 300;  // past the kick-off: players spread over the pitch
constexpr int TIMED = 2000;

struct Result {
    double us = -1.0;   // per frame
    double frames = 0;  // lock-step frames that executed
    double link_us = 0;  // of which the two ENet hosts' send and receive
};

bool to_open_play() {
    if (!benchmatch::boot("bench_lockstep", "1,2", 1, {"--no-render"})) return false;
    while (MatchEntry_Frames() < WARM_FRAMES && !MatchEntry_Done()) klvFrame();
    return !MatchEntry_Done();
}

Result offline_step() {
    Result r;
    if (!to_open_play()) return r;
    const s32 f0 = MatchEntry_Frames();
    const auto t0 = Clock::now();
    for (int n = 0; n < 600 && !MatchEntry_Done(); n++) klvFrame();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    r.frames = MatchEntry_Frames() - f0;
    if (r.frames > 0) r.us = s * 1e6 / r.frames;
    benchmatch::removeSave();
    return r;
}

// The datagrams queued for the partner, oldest first; the queue is emptied.
std::vector<std::vector<u8>> take_sent(wifi::SEND_BUFF& q) {
    std::vector<std::vector<u8>> out;
    for (; q.count > 0; q.count--, q.read = s16((q.read + 1) % wifi::SEND_SLOTS))
        out.emplace_back(q.slot[q.read], q.slot[q.read] + q.size[q.read]);
    return out;
}

Result lockstep_frame() {
    Result r;
    if (!to_open_play()) return r;
    dwclink::Link home, guest;
    const uint16_t hp = home.open("127.0.0.1", {}, 10000), gp = guest.open("127.0.0.1", {}, 10000);
    if (hp == 0 || gp == 0 || !home.start(0, "127.0.0.1", gp, 7) || !guest.start(1, "127.0.0.1", hp, 7)) return r;
    for (auto end = Clock::now() + std::chrono::seconds(5); !(home.up() && guest.up()) && Clock::now() < end;)
        home.service(0), guest.service(0);
    if (!home.up() || !guest.up()) return r;

    // This console is the home one, in the running phase with the check on.
    wifi_create();
    wifi::CMatch& m = gp_wifi->match;
    m.own_aid = 0;
    m.user_info[0].connect = -1;
    m.user_info[1].connect = 1;
    m.hosts = 2;
    CreateMatchInfo();
    wifi::ClearMatchInfo();
    wifi::SYNC_MATCH_INFO& I = *wifi::MatchInfo();
    app_wk.wifi_flag |= 0x2 | 0x200;
    I.phase = 9;
    I.top_frame = I.peer_top_frame = 0;

    wifi::KEY_DATA pads[4] = {}, both[8];
    const auto t0 = Clock::now();
    for (int n = 0; n < TIMED; n++) {
        exec_sync_frame();
        if (check_same_frame()) r.frames++;
        pads[0].kind = u8(n);
        save_key_data(pads);
        load_key_data(both);
        benchmark::DoNotOptimize(create_game_hash());
        save_hash_data();
        send_sync_frame();
        const auto l0 = Clock::now();
        for (const std::vector<u8>& d : take_sent(m.send_unrel[1])) guest.send(1, d.data(), d.size());
        for (auto end = Clock::now() + std::chrono::seconds(1); home.inbox.empty() && Clock::now() < end;)
            guest.service(0), home.service(0);
        r.link_us += std::chrono::duration<double>(Clock::now() - l0).count();
        for (; !home.inbox.empty(); home.inbox.pop_front()) {
            std::vector<u8>& d = home.inbox.front().data;
            wifi::CMatch::recvCallback(1, d.data(), int(d.size()), &m);
        }
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    r.us = s * 1e6 / TIMED;
    r.link_us = r.link_us * 1e6 / TIMED;
    benchmatch::removeSave();
    return r;
}

void BM_LockStepFrame(benchmark::State& state) {
    Result off, on;
    for (auto _ : state) {
        off = benchboot::inChild<Result>(offline_step);
        on = benchboot::inChild<Result>(lockstep_frame);
        if (off.us <= 0.0 || on.us <= 0.0) break;
        state.SetIterationTime((off.us + on.us) * 1e-6);
    }
    if (off.us <= 0.0 || on.us <= 0.0) {
        state.SkipWithError("a child failed");
        return;
    }
    const double pct = 100.0 * on.us / off.us;
    state.counters["offline_step_us"] = off.us;
    state.counters["lockstep_us"] = on.us;
    state.counters["link_us"] = on.link_us;
    state.counters["executed"] = on.frames;
    state.counters["ratio_pct"] = pct;
    state.counters["goal_5"] = pct <= 5.0 ? 1 : 0;
}
BENCHMARK(BM_LockStepFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
