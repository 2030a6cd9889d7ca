// Boots the sample disc's resident master data once for a test suite: the strap's data thread
// loads it into a fresh work pool on the shared loader thread, then the base mark goes above it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "app/mchg.h"
#include "app/work.h"
#include "library/klv_disc.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/os/os.h"
#include "scene/mapsys.h"
#include "platform/testing/test_tree.h"

namespace apptest {

constexpr u32 kMasterPool = 0x1000000;

// Call with ASSERT_NO_FATAL_FAILURE from SetUpTestSuite.
inline void boot_master_data() {
    ASSERT_TRUE(std::filesystem::exists(std::string(GAME_BINARY_DIR) + "/disc/DAT.BIN")) << "sample disc not built";
    libtest::start2D(422, 0x80000);
    klvsys.deb_font_tex = 0;
    DVDHostSetRoot(std::string(GAME_BINARY_DIR) + "/disc");
    DVDHostSetLatency(0);
    klvwk.mode = 0;
    klvwk.flag = 0;
    u8* pool = (u8*)klvMemGet(kMasterPool + 64, 64, 1);
    ASSERT_NE(pool, nullptr);
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + kMasterPool;
    app_wk.gwork_sp = 32;
    klvsys.mcb_buf = (u8*)klvMemGet(0x10000, 32, 1);
    klvsys.mcb_buf_size = 0x10000;
    MCHGInit();
    app_wk.loader_a = STRAP::thDataLoad;
    ASSERT_TRUE(klvCreateThread(&app_wk.mchg_thread));
    klvResumeThread(&app_wk.mchg_thread);
    for (int i = 0; i < 20000 && !klvIsFinishedThread(&app_wk.mchg_thread); i++) OSSleepMilliseconds(1);
    ASSERT_TRUE(klvIsFinishedThread(&app_wk.mchg_thread));
    ASSERT_EQ(app_wk.loader_a, nullptr);
    app_wk.gwork_reset = gwork_align(64);
}

}  // namespace apptest
