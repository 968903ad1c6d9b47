/*
 * Tests the tunnel pieces that are plain functions of their inputs: which tunnel ids pass, the
 * Xray configuration built from an id, host and port, the two places looked in for the xray
 * program, the owner-and-mode rule that refuses a program, and the exact texts of the start and
 * failure messages. Each test compares against literal expectations, so a change to any format or
 * key order shows up here.
 */
#include "bridge/tunnel_config.hpp"

#include <gtest/gtest.h>

namespace kiv::bridge {
namespace {

using namespace std::string_literals;

TEST(TunnelId, OnlyThirtySixHyphensOrHexDigits) {
    struct Case {
        std::string id;
        bool ok;
    };
    // The check looks only at length 36 and the character set, so hyphens may sit anywhere (36 of
    // them pass); braces, a space, a g, the two UTF-8 bytes of an accented letter or an embedded
    // NUL each fail. The NUL row uses the s suffix so the NUL is kept inside the 36 characters.
    const Case cases[] = {
        {"123e4567-e89b-42d3-a456-426614174000", true},
        {"123E4567-E89B-42D3-A456-426614174000", true},
        {std::string(36, 'f'), true},
        {std::string(36, '-'), true},
        {"0123456789abcdefABCDEF--------------", true},
        {"123e4567-e89b-42d3-a456-42661417400", false},
        {"123e4567-e89b-42d3-a456-4266141740001", false},
        {"{123e4567-e89b-42d3-a456-426614174000}", false},
        {"{23e4567-e89b-42d3-a456-42661417400}", false},
        {"123e4567 e89b-42d3-a456-426614174000", false},
        {"123e4567-e89b-42d3-a456-42661417400g", false},
        {"123e4567-e89b-42d3-a456-4266141740\xc3\xa9", false},
        {"123e4567-e89b-42d3-a456-42661417400\0"s, false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tunnel_id_ok(c.id), c.ok) << c.id;
}

// Walks the configuration in its own order: every object key and array element as a
// JSON pointer with its value (containers as their type), so order and content are
// checked at once.
void flatten(const nlohmann::ordered_json& j, const std::string& at,
             std::vector<std::pair<std::string, std::string>>& out) {
    if (j.is_object()) {
        out.emplace_back(at, "object");
        for (const auto& [k, v] : j.items())
            flatten(v, at + "/" + k, out);
    } else if (j.is_array()) {
        out.emplace_back(at, "array");
        for (std::size_t i = 0; i < j.size(); ++i)
            flatten(j[i], at + "/" + std::to_string(i), out);
    } else {
        // Scalars are recorded by their dump(), so strings keep their quotes while numbers and
        // booleans are bare text, as the expected list writes them.
        out.emplace_back(at, j.dump());
    }
}

TEST(TunnelConfig, EveryKeyInOrder) {
    const std::string id = "123e4567-e89b-42d3-a456-426614174000";
    const std::string host = "tunnel.example.test";
    // Dumping and parsing back into ordered_json checks the serialized text, and ordered_json
    // keeps keys in the order they were written.
    const auto text = tunnel_config(id, host, 10808).dump(2);
    auto parsed = nlohmann::ordered_json::parse(text);

    std::vector<std::pair<std::string, std::string>> got;
    flatten(parsed, "", got);
    // The inbound listens on loopback at the passed port (10808 here), while the outbound goes to
    // 443, so the two ports are not the same argument.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"", "object"},
        {"/log", "object"},
        {"/log/loglevel", R"("warning")"},
        {"/inbounds", "array"},
        {"/inbounds/0", "object"},
        {"/inbounds/0/tag", R"("socks-in")"},
        {"/inbounds/0/listen", R"("127.0.0.1")"},
        {"/inbounds/0/port", "10808"},
        {"/inbounds/0/protocol", R"("socks")"},
        {"/inbounds/0/settings", "object"},
        {"/inbounds/0/settings/udp", "true"},
        {"/inbounds/0/settings/auth", R"("noauth")"},
        {"/inbounds/0/sniffing", "object"},
        {"/inbounds/0/sniffing/enabled", "true"},
        {"/inbounds/0/sniffing/destOverride", "array"},
        {"/inbounds/0/sniffing/destOverride/0", R"("http")"},
        {"/inbounds/0/sniffing/destOverride/1", R"("tls")"},
        {"/outbounds", "array"},
        {"/outbounds/0", "object"},
        {"/outbounds/0/tag", R"("vpn")"},
        {"/outbounds/0/protocol", R"("vless")"},
        {"/outbounds/0/settings", "object"},
        {"/outbounds/0/settings/vnext", "array"},
        {"/outbounds/0/settings/vnext/0", "object"},
        {"/outbounds/0/settings/vnext/0/address", R"("tunnel.example.test")"},
        {"/outbounds/0/settings/vnext/0/port", "443"},
        {"/outbounds/0/settings/vnext/0/users", "array"},
        {"/outbounds/0/settings/vnext/0/users/0", "object"},
        {"/outbounds/0/settings/vnext/0/users/0/id", R"("123e4567-e89b-42d3-a456-426614174000")"},
        {"/outbounds/0/settings/vnext/0/users/0/encryption", R"("none")"},
        {"/outbounds/0/streamSettings", "object"},
        {"/outbounds/0/streamSettings/network", R"("ws")"},
        {"/outbounds/0/streamSettings/security", R"("tls")"},
        {"/outbounds/0/streamSettings/wsSettings", "object"},
        {"/outbounds/0/streamSettings/wsSettings/path", R"("/kiv")"},
        {"/outbounds/0/streamSettings/wsSettings/headers", "object"},
        {"/outbounds/0/streamSettings/wsSettings/headers/Host", R"("tunnel.example.test")"},
        {"/outbounds/0/streamSettings/tlsSettings", "object"},
        {"/outbounds/0/streamSettings/tlsSettings/serverName", R"("tunnel.example.test")"},
        {"/outbounds/0/streamSettings/tlsSettings/allowInsecure", "false"},
    };
    EXPECT_EQ(got, want);

    // The next search starts one past the last hit, so overlapping occurrences count too: "aa" is
    // found twice in "aaa".
    auto count = [&](const std::string& needle) {
        std::size_t n = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    };
    // The id appears once (the user entry) and the host three times (address, Host header,
    // serverName); any other copy of either would change these counts.
    EXPECT_EQ(count(id), 1u);
    EXPECT_EQ(count(host), 3u);
}

TEST(TunnelConfig, HostIsWrittenAsAJsonString) {
    // An operator's setting with JSON syntax in it stays one string value.
    auto j = tunnel_config(std::string(36, 'a'), R"(x", "port": 1, "y)", 10808);
    // The whole injected text comes back as the address, and the port beside it is still 443, so
    // the quote in it did not end the string.
    EXPECT_EQ(j["outbounds"][0]["settings"]["vnext"][0]["address"], R"(x", "port": 1, "y)");
    EXPECT_EQ(j["outbounds"][0]["settings"]["vnext"][0]["port"], 443);
}

TEST(XrayCandidates, BesideTheExecutableThenTwoFoldersUpAsWritten) {
    auto c = xray_candidates("/opt/kiv/bin");
    ASSERT_EQ(c.size(), 2u);
    // The second candidate keeps its .. steps in its string form rather than being resolved.
    EXPECT_EQ(c[0], std::filesystem::path("/opt/kiv/bin/resources/xray"));
    EXPECT_EQ(c[1].string(), "/opt/kiv/bin/../../resources/xray");
}

TEST(XrayCandidates, OnlyTheUsersOrRootsAndWritableByTheOwnerAlone) {
    const unsigned user = 1000;
    struct Case {
        FileOwnership file;
        std::optional<std::string> reason;
    };
    // Modes are octal: a group write bit (0020) or an others write bit (0002) gives the "changed
    // by other users" reason, so 0775, 0757 and 01777 fail while 0700 and setuid 04755 pass; an
    // owner that is neither the user nor root (0) gets the ownership reason even with 0777.
    const Case cases[] = {
        {{1000, 0755}, std::nullopt},
        {{0, 0755}, std::nullopt},
        {{1000, 0700}, std::nullopt},
        {{1000, 04755}, std::nullopt},
        {{0, 01777}, "/t/resources can be changed by other users"},
        {{1000, 0775}, "/t/resources can be changed by other users"},
        {{1000, 0757}, "/t/resources can be changed by other users"},
        {{1001, 0755}, "/t/resources belongs to another user"},
        {{1001, 0777}, "/t/resources belongs to another user"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(untrusted_reason("/t/resources", c.file, user), c.reason)
            << c.file.owner << " " << std::oct << c.file.mode;
    // Root's own files are root's: the user is root then.
    EXPECT_EQ(untrusted_reason("/t/x", {0, 0755}, 0), std::nullopt);
}

// The tunnel tests match these same strings in stderr and in start errors.
TEST(TunnelLines, StartedLineAndErrors) {
    EXPECT_EQ(vpn_started_line(10808), "[kiv] vpn started (socks 127.0.0.1:10808)");
    EXPECT_EQ(xray_exited_error(3), "xray exited during start-up with exit status 3");
    EXPECT_EQ(port_in_use_error(10808), "port 10808 is in use by another program");
    EXPECT_EQ(xray_missing_error("/usr/lib/kiv"),
              "xray binary not found in /usr/lib/kiv/resources/");
    EXPECT_EQ(xray_stopped_reason(137), "xray exited with exit status 137");
}

} // namespace
} // namespace kiv::bridge
