#include "tests/platform/word/WordTestSupport.h"

// gtest owns the environment and quits the shared office after the last test.
wordtest::Office *const wordtest::Office::registered =
    static_cast<wordtest::Office *>(::testing::AddGlobalTestEnvironment(new wordtest::Office));
