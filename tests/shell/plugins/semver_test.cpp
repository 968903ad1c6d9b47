/*
 * Tests parse_semver and compare. It checks ordering against the program's version 1.0.5, the
 * precedence of pre-release identifiers, and the refusal of malformed strings.
 */
#include <gtest/gtest.h>

#include "shell/plugins/semver.hpp"

using kiv::shell::plugins::compare;
using kiv::shell::plugins::parse_semver;

namespace {

// Reduces compare's result to -1, 0 or 1, so cases can list exact expected signs.
int order(const char* a, const char* b) {
    auto x = parse_semver(a);
    auto y = parse_semver(b);
    EXPECT_TRUE(x) << a;
    EXPECT_TRUE(y) << b;
    auto c = compare(*x, *y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(SemVer, OrdersAgainstTheProgramsVersion) {
    struct Case {
        const char* candidate;
        int against_1_0_5;
    };
    // Numbers compare numerically (1.0.10 > 1.0.5), build metadata is ignored, a pre-release ranks
    // below its release and a leading "v" is accepted.
    const Case cases[] = {
        {"1.0.5", 0},      {"1.0.6", 1},       {"1.0.4", -1},  {"1.0.10", 1},
        {"1.1.0", 1},      {"2.0.0", 1},       {"0.9.99", -1}, {"1.0.5+build.7", 0},
        {"1.0.6-rc.1", 1}, {"1.0.5-rc.1", -1}, {"v1.0.6", 1},  {"10.0.0", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order(c.candidate, "1.0.5"), c.against_1_0_5) << c.candidate;
}

TEST(SemVer, PrereleasePrecedence) {
    // The chain from the Semantic Versioning text, each lower than the next.
    const char* chain[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
    // Each adjacent pair is checked in both directions, so the comparison must be antisymmetric
    // along the chain.
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        EXPECT_EQ(order(chain[i], chain[i + 1]), -1) << chain[i] << " < " << chain[i + 1];
        EXPECT_EQ(order(chain[i + 1], chain[i]), 1) << chain[i + 1] << " > " << chain[i];
    }
}

TEST(SemVer, RefusesWhatIsNotAVersion) {
    // Leading zeros, empty identifiers, a missing component, surrounding space and a number too
    // large to hold are all refused.
    for (const char* bad :
         {"", "1", "1.0", "1.0.5.1", "01.0.5", "1.00.5", "1.0.x", "1.0.5-", "1.0.5-01", "1.0.5+",
          "1.0.5-a..b", " 1.0.5", "1.0.-5", "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_semver(bad)) << '"' << bad << '"';
}

} // namespace
