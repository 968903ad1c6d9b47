/*
 * Runs a requested helper role with its exit code, else runs the tests.
 */
#include <gtest/gtest.h>

#include "support.hpp"

int main(int argc, char** argv) {
    if (auto code = kiv::test::run_helper_role())
        return *code;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
