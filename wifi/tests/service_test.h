// What the wifi tests against a running game-service (127.0.0.1) share: the heaps made once per
// suite, the faults cleared around each test, and the service ended with the test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        const int port = gametest::startService(svc, gametest::freshDir(dir), 60, extra);
        ASSERT_GT(port, 0);
        DWCHostSetService(("127.0.0.1:" + std::to_string(port)).c_str());
    }
    // The service's options for the nickname check's word list.
    static std::vector<std::string> words() {
        return {"--words", std::string(GAME_SOURCE_DIR) + "/data/online/words.txt"};
    }
    gametest::Child svc;
};

}  // namespace wifitest
