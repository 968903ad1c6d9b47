#include <gtest/gtest.h>

#include "manifest/config.hpp"
#include "shell/plugins/http_policy.hpp"

using namespace kiv::shell::plugins;

namespace {

UrlPolicy configured_policy() {
    return fetch_policy(kiv::manifest::build_context().http_allow_hosts);
}

TEST(HttpAllowList, RequestTable) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://duckduckgo.com/ac/?q=kiv&type=list", true},
        {"https://duckduckgo.com", true},
        {"https://DuckDuckGo.COM/any/path#frag", true},
        {"https://duckduckgo.com:443/", true},
        {"https://suggestqueries.google.com/complete/search?client=firefox&q=x", true},
        {"https://suggest.yandex.ru/suggest-ff.cgi?part=x", true},
        {"https://www.bing.com/", true},
        {"https://api.groq.com/openai/v1/chat/completions", true},
        {"https://api.openai.com/v1/chat/completions", true},
        {"https://openrouter.ai/api/v1/chat/completions", true},
        {"https://api.anthropic.com/v1/messages", true},
        // An allowed host, but not over https.
        {"http://duckduckgo.com/ac/?q=x", false},
        {"wss://duckduckgo.com/", false},
        {"ftp://duckduckgo.com/", false},
        // Look-alike hosts.
        {"https://duckduckgo.com.evil.test/", false},
        {"https://evilduckduckgo.com/", false},
        {"https://www.duckduckgo.com/", false},
        {"https://duckduckgo.com./", false},
        {"https://xn--duckduckg-ori.com/", false},
        {"https://duckduckg\xce\xbf.com/", false},
        {"https://api.openai.com.evil.test/v1", false},
        // User-info tricks: the host is what follows the '@'.
        {"https://duckduckgo.com@evil.test/", false},
        {"https://duckduckgo.com:443@evil.test/", false},
        {"https://user:secret@duckduckgo.com/", false},
        {"https://@duckduckgo.com/", true}, // an empty user-info is no user-info
        // Another port on an allowed host.
        {"https://duckduckgo.com:8443/", false},
        {"https://127.0.0.1/", false},
        {"not a url", false},
        {"", false},
        {"/ac/?q=x", false},
    };
    const auto policy = configured_policy();
    for (const auto& c : cases) {
        auto r = check_request_url(c.url, policy);
        EXPECT_EQ(r.has_value(), c.allowed) << c.url << (r ? "" : " -> " + r.error());
        if (!r) {
            EXPECT_TRUE(r.error().starts_with("request refused: ")) << r.error();
        }
    }
}

TEST(HttpAllowList, UpdaterRequestsNeedHttpsWithoutCredentials) {
    for (const char* ok : {"https://updates.test/latest.json", "https://127.0.0.1:8443/p"})
        EXPECT_TRUE(check_request_url(ok, https_url_allowed)) << ok;
    for (const char* bad : {"http://updates.test/latest.json", "https://u:p@updates.test/",
                            "file:///tmp/kiv", "data:,x"})
        EXPECT_FALSE(check_request_url(bad, https_url_allowed)) << bad;
}

struct Redirect : ::testing::Test {
    const UrlPolicy policy = configured_policy();
    const kiv::url::Url from = *kiv::url::parse("https://api.openai.com/v1/models");
    const HeaderList headers = {{"Authorization", "Bearer sk-secret"},
                                {"cookie", "session=1"},
                                {"Proxy-Authorization", "Basic eA=="},
                                {"Content-Type", "application/json"},
                                {"Accept", "application/json"}};

    static bool has(const HeaderList& h, std::string_view name) {
        for (const auto& [n, v] : h)
            if (n == name)
                return true;
        return false;
    }
};

TEST_F(Redirect, OffTheListIsRefused) {
    for (const char* loc :
         {"https://evil.test/steal", "http://api.openai.com/v1/models",
          "https://api.openai.com@evil.test/", "//evil.test/x", "https://api.openai.com:444/"}) {
        auto r = follow_redirect(from, "GET", 302, loc, headers, policy);
        ASSERT_FALSE(r) << loc;
        EXPECT_TRUE(r.error().starts_with("redirect request refused: ")) << r.error();
    }
}

TEST_F(Redirect, SameOriginKeepsCredentials) {
    auto r = follow_redirect(from, "GET", 301, "/v2/models?x=1", headers, policy);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->url.href(), "https://api.openai.com/v2/models?x=1");
    EXPECT_EQ(r->headers, headers);
}

TEST_F(Redirect, CrossOriginDropsCredentials) {
    auto r =
        follow_redirect(from, "GET", 307, "https://openrouter.ai/api/v1/models", headers, policy);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(has(r->headers, "Authorization"));
    EXPECT_FALSE(has(r->headers, "cookie"));
    EXPECT_FALSE(has(r->headers, "Proxy-Authorization"));
    EXPECT_TRUE(has(r->headers, "Accept"));
    EXPECT_TRUE(has(r->headers, "Content-Type"));
}

// Which of the caller's headers follow a redirect: all of them to the same origin; to another
// only those that carry no secret.
TEST_F(Redirect, HeadersGoOnlyWhereTheyWereSent) {
    const HeaderList sent = {
        {"x-api-key", "sk-ant-secret"},        {"anthropic-version", "2023-06-01"},
        {"Authorization", "Bearer sk-secret"}, {"Cookie", "session=1"},
        {"Proxy-Authorization", "Basic eA=="}, {"X-Custom-Token", "t"},
        {"Accept", "application/json"},        {"accept-language", "ru"},
        {"Content-Type", "application/json"}};
    const HeaderList safe = {{"Accept", "application/json"},
                             {"accept-language", "ru"},
                             {"Content-Type", "application/json"}};
    struct Case {
        const char* from;
        const char* location;
        int status;
        const HeaderList& kept;
    };
    const Case cases[] = {
        {"https://api.anthropic.com/v1/messages", "/v2/messages", 307, sent},
        {"https://api.anthropic.com/v1/messages", "https://API.anthropic.com:443/v2", 308, sent},
        {"https://api.anthropic.com/v1/messages", "https://api.openai.com/v1/chat", 307, safe},
        {"https://api.openai.com/v1/chat", "https://openrouter.ai/api/v1/chat", 308, safe},
        // Another host of the same site is another origin too.
        {"https://api.openai.com/v1/chat", "https://api.groq.com/openai/v1/chat", 307, safe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.location);
        auto r =
            follow_redirect(*kiv::url::parse(c.from), "POST", c.status, c.location, sent, policy);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->headers, c.kept);
        EXPECT_EQ(r->method, "POST");
    }
    // A hop to another origin, then back: only the safe headers are left to send.
    auto away = follow_redirect(*kiv::url::parse("https://api.anthropic.com/v1/messages"), "POST",
                                307, "https://api.openai.com/x", sent, policy);
    ASSERT_TRUE(away);
    auto back = follow_redirect(away->url, "POST", 307, "https://api.anthropic.com/v1/messages",
                                away->headers, policy);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->headers, safe);
}

TEST_F(Redirect, MethodAndBodyRules) {
    struct Case {
        int status;
        const char* method;
        const char* next;
        bool keep_body;
    };
    const Case cases[] = {{301, "POST", "GET", false}, {302, "POST", "GET", false},
                          {303, "POST", "GET", false}, {303, "PUT", "GET", false},
                          {303, "HEAD", "HEAD", true}, {307, "POST", "POST", true},
                          {308, "POST", "POST", true}, {302, "PUT", "PUT", true}};
    for (const auto& c : cases) {
        auto r = follow_redirect(from, c.method, c.status, "/next", headers, policy);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->method, c.next) << c.status << " " << c.method;
        EXPECT_EQ(r->keep_body, c.keep_body) << c.status << " " << c.method;
        EXPECT_EQ(has(r->headers, "Content-Type"), c.keep_body) << c.status << " " << c.method;
    }
}

TEST(SharedEndpoint, HttpsAnywhereOrHttpOnlyToThisMachine) {
    struct Case {
        const char* endpoint;
        const char* origin; // nullptr: refused
    };
    const Case cases[] = {
        {"https://ai.example.org/v1/chat", "https://ai.example.org"},
        {"https://ai.example.org:8443/v1/chat?x=1", "https://ai.example.org:8443"},
        {"HTTPS://AI.Example.ORG:443/", "https://ai.example.org"},
        {"http://127.0.0.1:11434/api/chat", "http://127.0.0.1:11434"},
        {"http://127.1.2.3/chat", "http://127.1.2.3"},
        {"http://0x7f.1:8080/chat", "http://127.0.0.1:8080"},
        {"http://localhost:8080/v1/chat/completions", "http://localhost:8080"},
        {"http://[::1]:8080/chat", "http://[::1]:8080"},
        {"http://ai.example.org/v1/chat", nullptr},
        {"http://192.168.1.10:8080/chat", nullptr},
        {"http://127.0.0.1.evil.test/chat", nullptr},
        {"http://localhost.evil.test/chat", nullptr},
        {"http://[::ffff:127.0.0.1]/chat", nullptr},
        {"https://user:secret@ai.example.org/", nullptr},
        {"http://user@127.0.0.1/", nullptr},
        {"ftp://127.0.0.1/", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ws://127.0.0.1/", nullptr},
        {"not a url", nullptr},
    };
    for (const auto& c : cases) {
        auto origin = shared_endpoint_origin(c.endpoint);
        if (c.origin) {
            ASSERT_TRUE(origin) << c.endpoint << ": " << origin.error();
            std::string seen = origin->scheme + "://" + origin->host.value_or("");
            if (origin->port)
                seen += ":" + std::to_string(*origin->port);
            EXPECT_EQ(seen, c.origin) << c.endpoint;
        } else {
            ASSERT_FALSE(origin) << c.endpoint;
            EXPECT_TRUE(origin.error().starts_with("shared endpoint refused: ")) << origin.error();
        }
    }
}

TEST(SharedEndpoint, ItsOriginAloneJoinsTheAllowList) {
    const auto hosts = kiv::manifest::build_context().http_allow_hosts;
    const auto policy = fetch_policy(hosts, *shared_endpoint_origin("http://127.0.0.1:11434/api"));
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:11434/api/chat", true},
        {"http://127.0.0.1:11434/other/path?q=1", true},
        {"https://api.openai.com/v1/chat/completions", true},
        {"http://127.0.0.1:11435/api/chat", false},
        {"http://127.0.0.1/api/chat", false},
        {"https://127.0.0.1:11434/api/chat", false},
        {"http://localhost:11434/api/chat", false},
        {"http://u:p@127.0.0.1:11434/api/chat", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_request_url(c.url, policy).has_value(), c.allowed) << c.url;
    // Without a shared endpoint the loopback server is off limits.
    EXPECT_FALSE(check_request_url("http://127.0.0.1:11434/api/chat", fetch_policy(hosts)));
}

TEST(HttpHeaders, TokensAndValues) {
    EXPECT_TRUE(valid_token("X-Api-Key"));
    EXPECT_TRUE(valid_token("PATCH"));
    EXPECT_FALSE(valid_token(""));
    EXPECT_FALSE(valid_token("Bad Name"));
    EXPECT_FALSE(valid_token("X:Y"));
    EXPECT_TRUE(valid_header_value("Bearer abc"));
    EXPECT_FALSE(valid_header_value("a\r\nX-Injected: 1"));
    EXPECT_FALSE(valid_header_value(std::string("a\0b", 3)));
    EXPECT_TRUE(client_managed_header("content-length"));
    EXPECT_FALSE(client_managed_header("content-type"));
}

} // namespace
