// What the wifi tests against a running game-service (127.0.0.1) share: the heaps made once per
// suite, the faults cleared around each test, and the service ended with the test.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/game_run.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "platform/dwc/dwc.h"
#include "platform/host/faults.h"
#include "platform/os/os.h"
#include "wifi/wifi_manager.h"

namespace wifitest {

// Frames of the main loop until `done` or `limit`.
template <class Done>
bool frames(Done done, int limit = 600) {
    for (int f = 0; f < limit; f++) {
        if (done()) return true;
        wifi_loop1();
        OSSleepMilliseconds(16);
    }
    return done();
}

// How long a test waits for what another process (the service, a partner) answers: generous, as a
// loaded machine runs the processes unevenly.
constexpr int kAnswerMs = 60000;

// Frames of the main loop until `done`, for up to `ms` of wall time: under the virtual clock a
// frame takes none, and what the service tells unasked (a friend's presence and status) comes in
// its own time. Each frame still sleeps on the game's clock, so that its threads run.
template <class Done>
bool waitFor(Done done, int ms = kAnswerMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        wifi_loop1();
        OSSleepMilliseconds(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return true;
}

// A new save, online play off and no online error pending.
inline void freshSave() {
    Savedata_InitSavedata();
    app_wk.wifi_flag = 0;
    wifi::CError::Inst()->Clear();
}

// `Suite` is the test class itself, so each suite keeps its own heaps flag.
template <class Suite>
class ServiceTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        OSInit();
        // the heaps may stand already: a suite of the same program booted the sample disc
        static bool heaps = klvsys.mem1_heap != nullptr || klvInitMem() != 0;
        ASSERT_TRUE(heaps);
    }
    void SetUp() override {
        wiiInitMutex();
        hostFaultsClearAll();
        klvwk.frame_step = 32;
    }
    void TearDown() override {
        wifi_release();
        svc.end();
        hostFaultsClearAll();
        wifi_standin_reset();
        wifi::CError::Inst()->Clear();
    }
    // Starts the service on a fresh store named `dir` (`extra` added to its command line) and
    // points the online library at it.
    void serve(const std::string& dir, const std::vector<std::string>& extra = {}) {
        port = gametest::startService(svc, gametest::freshDir(dir), 60, extra);
        ASSERT_GT(port, 0);
        DWCHostSetService(address().c_str());
    }
    template <class Done>
    static bool frames(Done done, int limit = 600) {
        return wifitest::frames(done, limit);
    }
    // The service's options for the nickname check's word list.
    static std::vector<std::string> words() {
        return {"--words", std::string(GAME_SOURCE_DIR) + "/data/online/words.txt"};
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
    gametest::Child svc;
    int port = 0;
};

// A friend's status record as a friend publishes it: text, invite target (big-endian), face,
// withdrawn flag.
inline std::array<u8, 88> friendStatus(u64 target, bool withdrawn = false) {
    std::array<u8, 88> rec{};
    std::memcpy(rec.data(), "Ann", 4);
    for (int i = 0; i < 8; i++) rec[size_t(64 + i)] = u8(target >> (56 - 8 * i));
    rec[74] = withdrawn ? 1 : 0;
    return rec;
}

}  // namespace wifitest
