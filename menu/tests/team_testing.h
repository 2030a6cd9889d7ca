// One boot of the sample disc's master data for every suite of the team menus' test program.
#pragma once

#include "app/tests/master_boot.h"

namespace teamtest {

// Call with ASSERT_NO_FATAL_FAILURE from SetUpTestSuite.
inline void boot_once() {
    static bool booted = false;
    if (booted) return;
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    booted = true;
}

}  // namespace teamtest
