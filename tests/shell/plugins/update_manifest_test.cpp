/*
 * Tests parse_update_manifest, find_update and current_platform_key. find_update gives one of
 * three results: an error, an empty optional when there is no newer version, or the newer
 * version's record for the requested platform. The manifests are inline JSON strings.
 */
#include <gtest/gtest.h>

#include "shell/plugins/update_manifest.hpp"

using namespace kiv::shell::plugins;

namespace {

const char* kManifest = R"({
  "version": "1.0.6",
  "notes": "Faster tabs",
  "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {
    "linux-x86_64": {"signature": "c2ln", "url": "https://updates.test/kiv-1.0.6"},
    "windows-x86_64": {"signature": "d2lu", "url": "https://updates.test/kiv-1.0.6.exe"}
  }
})";

TEST(UpdateManifest, NewerVersionGivesTheRecordForThisPlatform) {
    auto m = parse_update_manifest(kManifest);
    ASSERT_TRUE(m) << m.error();
    auto u = find_update(*m, "1.0.5", "linux-x86_64");
    ASSERT_TRUE(u) << u.error();
    ASSERT_TRUE(u->has_value());
    EXPECT_EQ((*u)->package.url, "https://updates.test/kiv-1.0.6");
    EXPECT_EQ((*u)->package.signature, "c2ln");
    // to_json uses camelCase keys and adds currentVersion and target, which are not part of the
    // manifest itself.
    EXPECT_EQ((*u)->to_json(), nlohmann::json::parse(R"({"version": "1.0.6",
        "currentVersion": "1.0.5", "notes": "Faster tabs", "pubDate": "2026-12-01T10:00:00Z",
        "target": "linux-x86_64"})"));
}

TEST(UpdateManifest, SameOrOlderVersionIsNoUpdateEvenWithoutOurPackage) {
    // The platform is only looked up for a newer version, so an empty platforms object is fine
    // here. 1.0.5-rc.2 ranks below 1.0.5.
    for (const char* v : {"1.0.5", "1.0.4", "1.0.5-rc.2"}) {
        auto m =
            parse_update_manifest(std::string(R"({"version": ")") + v + R"(", "platforms": {}})");
        ASSERT_TRUE(m) << m.error();
        auto u = find_update(*m, "1.0.5", "linux-x86_64");
        ASSERT_TRUE(u) << u.error();
        EXPECT_FALSE(u->has_value()) << v;
    }
}

TEST(UpdateManifest, NewerVersionWithoutOurPlatformIsAnError) {
    auto m = parse_update_manifest(R"({"version": "1.0.6", "platforms": {
        "windows-x86_64": {"signature": "x", "url": "https://updates.test/k.exe"}}})");
    ASSERT_TRUE(m);
    auto u = find_update(*m, "1.0.5", "linux-x86_64");
    ASSERT_FALSE(u);
    // The error names the missing platform.
    EXPECT_NE(u.error().find("linux-x86_64"), std::string::npos);
}

TEST(UpdateManifest, UnreadableManifestsAreErrors) {
    // Required are a JSON object, a string version that is a full semantic version, and a
    // platforms object whose entries are objects with a url and a signature. notes, if present,
    // must be a string.
    for (const char* bad :
         {"", "<html>502 Bad Gateway</html>", "[]", R"({"platforms": {}})",
          R"({"version": 106, "platforms": {}})", R"({"version": "1.0", "platforms": {}})",
          R"({"version": "1.0.6"})", R"({"version": "1.0.6", "platforms": []})",
          R"({"version": "1.0.6", "platforms": {"linux-x86_64": "x"}})",
          R"({"version": "1.0.6", "platforms": {"linux-x86_64": {"url": "u"}}})",
          R"({"version": "1.0.6", "notes": 3, "platforms": {}})"})
        EXPECT_FALSE(parse_update_manifest(bad)) << bad;
}

TEST(UpdateManifest, ThisBuildsPlatformKey) {
#if defined(__linux__) && defined(__x86_64__)
    // Only checked on Linux x86-64 builds; elsewhere the test passes without checking anything.
    EXPECT_EQ(current_platform_key(), "linux-x86_64");
#endif
}

} // namespace
