/*
 * Checks TRY, which yields the value of a std::expected or returns its error from the enclosing
 * function, and TRY_OR, which passes the error to a given function instead.
 */
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <string>

#include "base/try.hpp"

namespace {

std::expected<int, std::string> number(bool ok) {
    if (ok)
        return 2;
    return std::unexpected("no number");
}

std::expected<void, std::string> step(bool ok) {
    if (ok)
        return {};
    return std::unexpected("no step");
}

std::expected<std::unique_ptr<int>, std::string> owned() {
    return std::make_unique<int>(5);
}

std::expected<int, std::string> chain(bool first, bool second) {
    int n = TRY(number(first));
    TRY(step(second));
    auto p = TRY(owned()); // a move-only value comes out moved
    return n + *p;
}

// Each TRY stops at the first error, so when both fail only "no number" comes back; success gives
// 2 + 5 = 7.
TEST(Try, GivesTheValueOrReturnsTheFirstError) {
    EXPECT_EQ(chain(true, true), 7);
    EXPECT_EQ(chain(false, true).error(), "no number");
    EXPECT_EQ(chain(true, false).error(), "no step");
    EXPECT_EQ(chain(false, false).error(), "no number");
}

std::string rejected;

void reject(std::string error) {
    rejected = std::move(error);
}

// A handler that answers its error instead of returning it.
void handle(bool ok) {
    // On failure reject receives "no number" and the assignment below never runs, so rejected
    // holds the error rather than a resolved text.
    int n = TRY_OR(reject, number(ok));
    rejected = "resolved " + std::to_string(n);
}

TEST(Try, OrHandsTheErrorToTheGivenFunction) {
    handle(true);
    EXPECT_EQ(rejected, "resolved 2");
    handle(false);
    EXPECT_EQ(rejected, "no number");
}

} // namespace
