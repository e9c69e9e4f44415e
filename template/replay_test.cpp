// A run of the program recorded on the real clock and replayed: every
// picture checked on the way is the recorded run's. A log of a run a person
// played (recorded with --record-input=FILE) is kept and replayed the same
// way, as a test of its own.
#include <gtest/gtest.h>

#include <string>

#include "pc/testing.h"

TEST(Replay, ARunOnTheRealClockReplaysExactly) {
    const std::string log = ::testing::TempDir() + "myprogram-run.log";
    const pc_test::Run recorded = pc_test::run(MYPROGRAM, {"--clock=real", "--keys=140", "--record-input=" + log});
    ASSERT_EQ(recorded.status, 0) << recorded.said;
    const pc_test::Run replayed = pc_test::replay(MYPROGRAM, log);
    // Status 4 when it went another way: diverged_at is the retrace, `said` what differed.
    EXPECT_EQ(replayed.status, 0) << replayed.said;
    EXPECT_EQ(replayed.diverged_at, 0u);
}
