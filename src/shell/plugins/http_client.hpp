#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/gref.hpp"
#include "shell/plugins/http_policy.hpp"

namespace kiv::shell::plugins {

struct HttpClientOptions {
    // A persistent cookie jar; without one the client keeps no cookies.
    std::optional<std::filesystem::path> cookie_file;
    // The whole exchange, redirects and body included, must end within this time.
    std::chrono::milliseconds timeout{60000};
    std::size_t max_body = 16 * 1024 * 1024;
    int max_redirects = 20;
    std::string user_agent;
    // Test seams: certificates to trust instead of the system's, and one endpoint that
    // every connection goes to whatever the URL's host.
    GRef<GTlsDatabase> tls_database;
    GRef<GSocketConnectable> remote_connectable;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HeaderList headers;
    std::optional<std::string> body;
    // Per-request overrides of the client's limits.
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::size_t> max_body;
};

struct HttpHead {
    int status = 0;
    std::string status_text;
    std::string url; // after redirects
    HeaderList headers;
};

struct HttpResponse {
    HttpHead head;
    std::string body;
};

using HeadCallback = std::function<void(std::expected<HttpHead, std::string>)>;
using BodyCallback = std::function<void(std::expected<std::string, std::string>)>;
using ResponseCallback = std::function<void(std::expected<HttpResponse, std::string>)>;

// One request in flight. Callbacks run on the main loop; each runs exactly once, with an
// error text when the request is refused, fails, times out or is cancelled.
class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
  public:
    ~HttpTransfer();
    // Reads the whole body of the answer that the head callback reported.
    void read_body(BodyCallback on_body);
    // Ends whatever is pending with "the request was cancelled" and drops the answer.
    void cancel();
    bool finished() const { return m_finished; }

  private:
    friend class HttpClient;
    HttpTransfer() = default;
    void start();
    void send_current();
    void on_sent(GAsyncResult* res);
    void read_next();
    void on_read(GAsyncResult* res);
    void fail(std::string error);
    void finish();
    std::string error_text(GError* e) const;
    std::string too_large_text() const;

    GRef<SoupSession> m_session;
    UrlPolicy m_policy;
    url::Url m_url;
    std::string m_method;
    HeaderList m_headers;
    std::optional<std::string> m_body;
    std::chrono::milliseconds m_timeout{0};
    std::size_t m_max_body = 0;
    int m_redirects_left = 0;

    GRef<GCancellable> m_cancellable;
    GRef<SoupMessage> m_message;
    GRef<GInputStream> m_stream;
    guint m_deadline = 0;
    bool m_timed_out = false;
    bool m_cancelled = false;
    bool m_finished = false;
    bool m_pending = false;
    std::string m_error;
    HeadCallback m_on_head;
    BodyCallback m_on_body;
    std::string m_buffer;
};

// An HTTP client on libsoup, used from the main loop's thread only.
class HttpClient {
  public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends request if policy allows its URL, following redirects that policy allows too.
    // on_head gets the final answer's head.
    std::shared_ptr<HttpTransfer> send(HttpRequest request, UrlPolicy policy, HeadCallback on_head);
    // send and read_body in one step.
    std::shared_ptr<HttpTransfer> fetch(HttpRequest request, UrlPolicy policy,
                                        ResponseCallback on_done);

    SoupSession* session() const { return m_session.get(); }

  private:
    HttpClientOptions m_options;
    GRef<SoupSession> m_session;
};

} // namespace kiv::shell::plugins
