#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "base/base64.hpp"
#include "shell/plugins/call_util.hpp"
#include "shell/plugins/http_fetch.hpp"
#include "tests/shell/plugins/https_server.hpp"

using namespace kiv::shell::plugins;
using kiv::shell::Answer;
using kiv::shell::Call;
using nlohmann::json;

namespace {

class HttpFetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<kiv::test::HttpsServer>(dir.path());
        server->reply("allowed.test/ok", 200, R"({"hello":"world"})", {{"X-Answer", "42"}});
        server->on("allowed.test/echo", echo);
        server->on("other.test/echo", echo);
        server->reply("allowed.test/login", 200, "in",
                      {{"Set-Cookie", "sid=abc123; Path=/; Secure; HttpOnly; Max-Age=3600"}});
        server->reply("allowed.test/off-list", 302, "", {{"Location", "https://evil.test/x"}});
        server->reply("allowed.test/to-other", 307, "", {{"Location", "https://other.test/echo"}});
        server->reply("allowed.test/to-self", 301, "", {{"Location", "/echo"}});
        server->stall("allowed.test/stall");
        server->reply("allowed.test/big", 200, std::string(2 * 1024 * 1024, 'x'), {},
                      "application/octet-stream");
        fetcher = make_fetch();
    }

    std::unique_ptr<HttpFetch> make_fetch() {
        HttpFetch::Options o;
        o.allow_hosts = {"allowed.test", "other.test"};
        o.http = server->client_options();
        o.http.cookie_file = dir.path() / "data" / "Kiv" / "cookies.txt";
        o.http.max_body = 1024 * 1024;
        return std::make_unique<HttpFetch>(std::move(o));
    }

    // Answers with the request's headers, as JSON.
    static void echo(SoupServerMessage* msg) {
        json headers = json::object();
        soup_message_headers_foreach(
            soup_server_message_get_request_headers(msg),
            [](const char* n, const char* v, gpointer p) {
                gchar* lower = g_ascii_strdown(n, -1);
                (*static_cast<json*>(p))[lower] = v;
                g_free(lower);
            },
            &headers);
        SoupMessageBody* body = soup_server_message_get_request_body(msg);
        json out = {{"method", soup_server_message_get_method(msg)},
                    {"headers", headers},
                    {"body", body && body->length ? std::string(body->data, body->length) : ""}};
        std::string text = out.dump();
        soup_server_message_set_status(msg, 200, nullptr);
        soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, text.data(),
                                         text.size());
    }

    std::optional<Answer> run(const char* command, json args) {
        return kiv::test::call_and_wait(
            [&](Call c) {
                std::string n = command;
                if (n == "http.fetch")
                    fetcher->fetch(std::move(c));
                else if (n == "http.fetch_send")
                    fetcher->fetch_send(std::move(c));
                else if (n == "http.fetch_read_body")
                    fetcher->fetch_read_body(std::move(c));
                else if (n == "http.fetch_cancel")
                    fetcher->fetch_cancel(std::move(c));
                else
                    fetcher->fetch_cancel_body(std::move(c));
            },
            command, std::move(args));
    }

    // The echoed request of a successful fetch.
    json echoed(const std::optional<Answer>& a) {
        EXPECT_TRUE(a && a->ok) << (a ? a->error : "no answer");
        if (!a || !a->ok)
            return json::object();
        return json::parse(*kiv::base::base64_decode(a->value["body"].get<std::string>()));
    }

    kiv::test::TempDir dir;
    std::unique_ptr<kiv::test::HttpsServer> server;
    std::unique_ptr<HttpFetch> fetcher;
};

TEST_F(HttpFetchTest, AnswersStatusHeadersAndBody) {
    auto a = run("http.fetch", {{"url", "https://allowed.test/ok?q=1"}});
    ASSERT_TRUE(a && a->ok) << (a ? a->error : "no answer");
    EXPECT_EQ(a->value["status"], 200);
    EXPECT_EQ(a->value["statusText"], "OK");
    EXPECT_EQ(a->value["url"], "https://allowed.test/ok?q=1");
    EXPECT_EQ(*kiv::base::base64_decode(a->value["body"].get<std::string>()),
              R"({"hello":"world"})");
    bool found = false;
    for (const auto& h : a->value["headers"])
        found |= h[0] == "X-Answer" && h[1] == "42";
    EXPECT_TRUE(found) << a->value["headers"].dump();
}

TEST_F(HttpFetchTest, SendsMethodHeadersAndBody) {
    auto e = echoed(run("http.fetch",
                        {{"url", "https://allowed.test/echo"},
                         {"method", "POST"},
                         {"headers", json::array({json::array({"Content-Type", "application/json"}),
                                                  json::array({"X-Key", "k"})})},
                         {"body", "{\"q\":\"ü\"}"}}));
    EXPECT_EQ(e["method"], "POST");
    EXPECT_EQ(e["headers"]["x-key"], "k");
    EXPECT_EQ(e["headers"]["content-type"], "application/json");
    EXPECT_EQ(e["body"], "{\"q\":\"ü\"}");

    e = echoed(run("http.fetch", {{"url", "https://allowed.test/echo"},
                                  {"method", "PUT"},
                                  {"headers", {{"X-Object-Form", "yes"}}},
                                  {"body", kiv::base::base64_encode(std::string("\0\1\2", 3))},
                                  {"bodyEncoding", "base64"}}));
    EXPECT_EQ(e["headers"]["x-object-form"], "yes");
    EXPECT_EQ(e["body"], std::string("\0\1\2", 3));
}

TEST_F(HttpFetchTest, RefusedUrlsNeverReachTheServer) {
    const char* refused[] = {
        "http://allowed.test/ok",          // an allowed host over http
        "https://allowed.test.evil.test/", // a look-alike host
        "https://allowed.test@evil.test/", // user-info trick: the host is evil.test
        "https://allowed.test:8443/ok",    // another port
    };
    for (const char* url : refused) {
        auto a = run("http.fetch", {{"url", url}});
        ASSERT_TRUE(a) << url;
        EXPECT_FALSE(a->ok) << url;
        EXPECT_TRUE(a->error.starts_with("request refused: ")) << a->error;
    }
    EXPECT_TRUE(server->seen().empty());
}

TEST_F(HttpFetchTest, RedirectOffTheListIsRefused) {
    auto a = run("http.fetch", {{"url", "https://allowed.test/off-list"}});
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(a->error, "redirect request refused: https://evil.test/x is not on the HTTP "
                        "allow-list");
    ASSERT_EQ(server->seen().size(), 1u);
}

TEST_F(HttpFetchTest, CredentialsStayWithTheirOrigin) {
    const json headers = {{"Authorization", "Bearer sk-secret"},
                          {"x-api-key", "sk-ant-secret"},
                          {"X-Custom", "1"},
                          {"Accept", "application/json"}};
    auto e =
        echoed(run("http.fetch", {{"url", "https://allowed.test/to-self"}, {"headers", headers}}));
    EXPECT_EQ(e["headers"]["authorization"], "Bearer sk-secret");
    EXPECT_EQ(e["headers"]["x-api-key"], "sk-ant-secret");
    EXPECT_EQ(e["headers"]["x-custom"], "1");

    auto a = run("http.fetch", {{"url", "https://allowed.test/to-other"}, {"headers", headers}});
    e = echoed(a);
    EXPECT_EQ(a->value["url"], "https://other.test/echo");
    EXPECT_FALSE(e["headers"].contains("authorization")) << e.dump();
    EXPECT_FALSE(e["headers"].contains("x-api-key")) << e.dump();
    EXPECT_FALSE(e["headers"].contains("x-custom")) << e.dump();
    EXPECT_EQ(e["headers"]["accept"], "application/json");
}

TEST_F(HttpFetchTest, CookiesAreKeptAcrossRequestsAndRuns) {
    auto login = run("http.fetch", {{"url", "https://allowed.test/login"}});
    ASSERT_TRUE(login && login->ok);
    auto e = echoed(run("http.fetch", {{"url", "https://allowed.test/echo"}}));
    EXPECT_EQ(e["headers"]["cookie"], "sid=abc123");
    // Another origin never gets them.
    e = echoed(run("http.fetch", {{"url", "https://other.test/echo"}}));
    EXPECT_FALSE(e["headers"].contains("cookie"));

    struct stat st {};
    ASSERT_EQ(stat((dir.path() / "data" / "Kiv" / "cookies.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    fetcher = make_fetch(); // a new start of the program
    e = echoed(run("http.fetch", {{"url", "https://allowed.test/echo"}}));
    EXPECT_EQ(e["headers"]["cookie"], "sid=abc123");
}

TEST_F(HttpFetchTest, UntrustedCertificateIsRefusedByDefault) {
    HttpFetch::Options o;
    o.allow_hosts = {"allowed.test"};
    o.http = server->client_options();
    o.http.tls_database = {}; // the system's trust, which knows nothing of the test server
    fetcher = std::make_unique<HttpFetch>(std::move(o));
    auto a = run("http.fetch", {{"url", "https://allowed.test/ok"}});
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_FALSE(a->error.empty());
    for (const auto& r : server->seen())
        EXPECT_NE(r.path, "/ok") << "the request went out over an unverified connection";
}

TEST_F(HttpFetchTest, StalledServerTimesOut) {
    const auto start = std::chrono::steady_clock::now();
    auto a = run("http.fetch", {{"url", "https://allowed.test/stall"}, {"timeoutMs", 300}});
    ASSERT_TRUE(a) << "the call never answered";
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(a->error, "the request timed out after 300 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HttpFetchTest, OversizedBodyIsRefused) {
    auto a = run("http.fetch", {{"url", "https://allowed.test/big"}});
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(a->error, "the answer's body is larger than 1048576 bytes");
}

TEST_F(HttpFetchTest, SendThenReadBody) {
    auto head = run("http.fetch_send", {{"rid", 5}, {"url", "https://allowed.test/ok"}});
    ASSERT_TRUE(head && head->ok) << (head ? head->error : "no answer");
    EXPECT_EQ(head->value["rid"], 5);
    EXPECT_EQ(head->value["status"], 200);
    EXPECT_FALSE(head->value.contains("body"));
    auto body = run("http.fetch_read_body", {{"rid", 5}});
    ASSERT_TRUE(body && body->ok) << (body ? body->error : "no answer");
    EXPECT_EQ(*kiv::base::base64_decode(body->value["body"].get<std::string>()),
              R"({"hello":"world"})");
    // The body was handed over once; the id is free again.
    auto again = run("http.fetch_read_body", {{"rid", 5}});
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->ok);

    head = run("http.fetch_send", {{"rid", 5}, {"url", "https://allowed.test/ok"}});
    ASSERT_TRUE(head && head->ok);
    auto dropped = run("http.fetch_cancel_body", {{"rid", 5}});
    ASSERT_TRUE(dropped && dropped->ok);
    body = run("http.fetch_read_body", {{"rid", 5}});
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->ok);
}

TEST_F(HttpFetchTest, CancelEndsAPendingRequest) {
    auto pending = std::make_shared<std::optional<Answer>>();
    Call call;
    call.name = "http.fetch";
    call.args = {{"rid", 7}, {"url", "https://allowed.test/stall"}};
    call.reply = kiv::shell::Reply([pending](Answer a) { *pending = std::move(a); });
    fetcher->fetch(std::move(call));
    kiv::test::spin(std::chrono::milliseconds(200));
    ASSERT_FALSE(*pending);

    auto c = run("http.fetch_cancel", {{"rid", 7}});
    ASSERT_TRUE(c && c->ok);
    kiv::test::spin(std::chrono::milliseconds(100));
    ASSERT_TRUE(*pending);
    EXPECT_FALSE((*pending)->ok);
    EXPECT_EQ((*pending)->error, "the request was cancelled");
}

TEST_F(HttpFetchTest, ArgumentErrors) {
    struct Case {
        json args;
        const char* error;
    };
    const Case cases[] = {
        {json::object(), "command http.fetch: missing argument 'url'"},
        {{{"url", 3}}, "command http.fetch: argument 'url' must be a string"},
        {{{"url", "https://allowed.test/ok"}, {"rid", -1}},
         "command http.fetch: argument 'rid' must be a non-negative integer"},
        {{{"url", "https://allowed.test/ok"}, {"headers", "x"}},
         "command http.fetch: argument 'headers' must be a list of [name, value] string pairs or "
         "an object of strings"},
        {{{"url", "https://allowed.test/ok"}, {"body", "!"}, {"bodyEncoding", "base64"}},
         "command http.fetch: argument 'body' must be valid base64"},
        {{{"url", "https://allowed.test/ok"}, {"headers", {{"X-Bad", "a\r\nInjected: 1"}}}},
         "request refused: the header \"X-Bad\" is malformed"},
        {{{"url", "https://allowed.test/ok"}, {"method", "GET /evil"}},
         "request refused: \"GET /evil\" is not an HTTP method"},
    };
    for (const auto& c : cases) {
        auto a = run("http.fetch", c.args);
        ASSERT_TRUE(a) << c.args.dump();
        EXPECT_FALSE(a->ok) << c.args.dump();
        EXPECT_EQ(a->error, c.error);
    }
    EXPECT_TRUE(server->seen().empty());
}

} // namespace
