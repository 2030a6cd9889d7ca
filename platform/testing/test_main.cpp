// Entry of every test program.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include "platform/os/os.h"
#include "platform/testing/fork_server.h"

namespace {
// A suite whose set-up failed would have its tests reported as skipped, and ctest counts a
// skipped test as no failure: end the program with the failure instead, before any skip is printed.
class SuiteSetUpFailure : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override {
        const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
        if (suite && suite->ad_hoc_test_result().Failed()) {
            std::fprintf(stderr, "[  FAILED  ] %s.%s: the suite's set-up failed\n", info.test_suite_name(),
                         info.name());
            std::fflush(stdout);
            std::_Exit(1);
        }
    }
};
}  // namespace

int main(int argc, char** argv) {
    // Started by the test launcher as its server: what follows runs in a forked child per test.
    gametest::forkServeIfAsked(&argc, &argv);
    OSInit();  // the test runner is the main thread of priority 16
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new SuiteSetUpFailure);
    const int status = RUN_ALL_TESTS();
    gametest::servedEnding(status);
    return status;
}
