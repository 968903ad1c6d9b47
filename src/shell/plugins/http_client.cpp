/*
 * Sends HTTP requests through one libsoup session on the main loop and reads their answers. send
 * builds an HttpTransfer that checks the URL, the method and the headers, arms a deadline and
 * follows redirects itself, so that every hop meets the policy. The head goes to on_head, and
 * read_body then streams the body in 64 KiB reads up to a size limit. fetch chains the two into
 * one callback. Failures go through fail, which keeps the first error, calls finish to drop the
 * deadline and the stream, and tells whichever callback is still waiting.
 */
#include "shell/plugins/http_client.hpp"

#include <charconv>

#include "platform/files.hpp"

namespace kiv::shell::plugins {

namespace {

using Holder = std::shared_ptr<HttpTransfer>;

// A buffer of 24 characters holds any long long, sign included, so the conversion never runs out
// of room.
std::string number(long long n) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, end);
}

// Runs fn on the next turn of the main loop, so callbacks never run inside the call
// that started the request.
void post(std::function<void()> fn) {
    // The function lives on the heap and the destroy notify frees it once the idle source is
    // removed, whether or not it ran.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// soup_message_headers_foreach gives each header value separately, so a repeated header becomes
// several pairs rather than one joined value.
HeaderList header_list(SoupMessageHeaders* headers) {
    HeaderList out;
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer p) {
            static_cast<HeaderList*>(p)->emplace_back(name, value);
        },
        &out);
    return out;
}

} // namespace

// When remote_connectable is set, the session connects through it; otherwise the session uses
// libsoup's defaults.
HttpClient::HttpClient(HttpClientOptions options) : m_options(std::move(options)) {
    SoupSession* session =
        m_options.remote_connectable
            ? soup_session_new_with_options("remote-connectable",
                                            m_options.remote_connectable.get(), nullptr)
            : soup_session_new();
    m_session = GRef<SoupSession>::adopt(session);
    if (!m_options.user_agent.empty())
        soup_session_set_user_agent(session, m_options.user_agent.c_str());
    if (m_options.tls_database)
        soup_session_set_tls_database(session, m_options.tls_database.get());
    if (m_options.cookie_file) {
        auto dir = m_options.cookie_file->parent_path();
        // The directory is made with mode 0700; a directory that already exists keeps its mode.
        g_mkdir_with_parents(dir.c_str(), 0700);
        // Cookies hold sessions; the jar keeps the file's mode when it rewrites it, so the
        // file is made the user's own before the jar first writes.
        platform::make_private_file(*m_options.cookie_file);
        // FALSE means the jar is not read-only, so the cookies it receives are written back to the
        // file.
        g_autoptr(SoupCookieJar) jar =
            soup_cookie_jar_text_new(m_options.cookie_file->c_str(), FALSE);
        // Every request is the interface's own, so none is a third party's.
        soup_cookie_jar_set_accept_policy(jar, SOUP_COOKIE_JAR_ACCEPT_ALWAYS);
        soup_session_add_feature(session, SOUP_SESSION_FEATURE(jar));
    }
}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpTransfer> HttpClient::send(HttpRequest request, UrlPolicy policy,
                                               HeadCallback on_head) {
    // The transfer must be held by a shared_ptr, because start and the async steps take
    // shared_from_this and weak_from_this.
    std::shared_ptr<HttpTransfer> t(new HttpTransfer());
    t->m_session = m_session;
    // An empty method means GET.
    t->m_method = request.method.empty() ? "GET" : std::move(request.method);
    t->m_headers = std::move(request.headers);
    t->m_body = std::move(request.body);
    // A request's own timeout and body limit take the place of the client's defaults.
    t->m_timeout = request.timeout.value_or(m_options.timeout);
    t->m_max_body = request.max_body.value_or(m_options.max_body);
    t->m_redirects_left = m_options.max_redirects;
    t->m_on_head = std::move(on_head);
    t->m_cancellable = GRef<GCancellable>::adopt(g_cancellable_new());

    // Only the first refusal is kept: the later checks still run, but they never overwrite it.
    std::string refusal;
    if (auto u = check_request_url(request.url, policy); !u)
        refusal = u.error();
    else
        t->m_url = std::move(*u);
    if (refusal.empty() && !valid_token(t->m_method))
        refusal = "request refused: \"" + t->m_method + "\" is not an HTTP method";
    for (const auto& [name, value] : t->m_headers)
        if (refusal.empty() && (!valid_token(name) || !valid_header_value(value)))
            refusal = "request refused: the header \"" + name + "\" is malformed";
    t->m_policy = std::move(policy);

    // A refused request reports through post, so on_head hears it on a later turn, after send has
    // returned the transfer. start is never called for it, so it arms no deadline.
    if (!refusal.empty())
        post([t, refusal] { t->fail(refusal); });
    else
        t->start();
    return t;
}

std::shared_ptr<HttpTransfer> HttpClient::fetch(HttpRequest request, UrlPolicy policy,
                                                ResponseCallback on_done) {
    // The head callback is stored inside the transfer, so it holds only a weak_ptr, which is
    // filled once send returns. If the head arrives with no transfer left to read from, fetch
    // reports a cancellation.
    auto self = std::make_shared<std::weak_ptr<HttpTransfer>>();
    auto t = send(std::move(request), std::move(policy),
                  [self, on_done](std::expected<HttpHead, std::string> head) {
                      auto t = self->lock();
                      if (!head || !t)
                          return on_done(
                              std::unexpected(head ? "the request was cancelled" : head.error()));
                      t->read_body([head = std::move(*head),
                                    on_done](std::expected<std::string, std::string> body) mutable {
                          if (!body)
                              return on_done(std::unexpected(body.error()));
                          on_done(HttpResponse{std::move(head), std::move(*body)});
                      });
                  });
    *self = t;
    return t;
}

HttpTransfer::~HttpTransfer() {
    if (m_deadline)
        g_source_remove(m_deadline);
}

void HttpTransfer::start() {
    // The timer covers the whole transfer, from the send through the last body read, because only
    // finish removes it. It holds a weak_ptr, so it never keeps the transfer alive.
    m_deadline = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(m_timeout.count()),
        [](gpointer p) -> gboolean {
            if (auto t = static_cast<std::weak_ptr<HttpTransfer>*>(p)->lock()) {
                t->m_deadline = 0;
                t->m_timed_out = true;
                // While an async step is pending, cancelling makes that step fail, and error_text
                // then names the timeout. When nothing is pending (a head delivered but no body
                // asked for), the transfer fails at once.
                if (t->m_pending)
                    g_cancellable_cancel(t->m_cancellable.get());
                else
                    t->fail(t->error_text(nullptr));
            }
            return G_SOURCE_REMOVE;
        },
        new std::weak_ptr<HttpTransfer>(weak_from_this()),
        [](gpointer p) { delete static_cast<std::weak_ptr<HttpTransfer>*>(p); });
    send_current();
}

std::string HttpTransfer::error_text(GError* e) const {
    // The flags take precedence over GIO's own cancellation error, so a cancelled step reports why
    // it was cancelled.
    if (m_timed_out)
        return "the request timed out after " + number(m_timeout.count()) + " ms";
    if (m_cancelled)
        return "the request was cancelled";
    return e ? std::string(e->message) : std::string("the request failed");
}

std::string HttpTransfer::too_large_text() const {
    return "the answer's body is larger than " + number(static_cast<long long>(m_max_body)) +
           " bytes";
}

void HttpTransfer::send_current() {
    const std::string target = request_target(m_url);
    SoupMessage* msg = soup_message_new(m_method.c_str(), target.c_str());
    // soup_message_new returns NULL for a URI it can't parse. The failure is reported
    // synchronously, inside send or on_sent.
    if (!msg)
        return fail("request refused: " + target + " can't be sent");
    m_message = GRef<SoupMessage>::adopt(msg);
    // Redirects are followed here, where each hop is checked against the policy.
    soup_message_add_flags(msg, SOUP_MESSAGE_NO_REDIRECT);
    // Each hop names its own URI as the first party and the site for cookies, so the jar treats
    // every request, redirects included, as first-party.
    soup_message_set_first_party(msg, soup_message_get_uri(msg));
    soup_message_set_site_for_cookies(msg, soup_message_get_uri(msg));
    if (m_body) {
        g_autoptr(GBytes) bytes = g_bytes_new(m_body->data(), m_body->size());
        soup_message_set_request_body_from_bytes(msg, nullptr, bytes);
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(msg);
    // Headers for which client_managed_header is true are not appended.
    for (const auto& [name, value] : m_headers)
        if (!client_managed_header(name))
            soup_message_headers_append(headers, name.c_str(), value.c_str());

    // m_pending tells the deadline and cancel whether cancelling the GCancellable will reach a
    // waiting callback.
    m_pending = true;
    soup_session_send_async(
        m_session.get(), msg, G_PRIORITY_DEFAULT, m_cancellable.get(),
        [](GObject*, GAsyncResult* res, gpointer p) {
            // The Holder keeps the transfer alive until its callback runs, even if every caller
            // has let it go; the unique_ptr frees the Holder on return.
            std::unique_ptr<Holder> self(static_cast<Holder*>(p));
            (*self)->on_sent(res);
        },
        new Holder(shared_from_this()));
}

void HttpTransfer::on_sent(GAsyncResult* res) {
    m_pending = false;
    g_autoptr(GError) error = nullptr;
    GInputStream* stream = soup_session_send_finish(m_session.get(), res, &error);
    if (!stream)
        return fail(error_text(error));
    m_stream = GRef<GInputStream>::adopt(stream);
    // The stream is adopted before this check, so that finish closes it.
    if (m_timed_out || m_cancelled || m_finished)
        return fail(error_text(nullptr));

    SoupMessage* msg = m_message.get();
    const int status = static_cast<int>(soup_message_get_status(msg));
    SoupMessageHeaders* response = soup_message_get_response_headers(msg);
    const char* location = soup_message_headers_get_one(response, "Location");
    if (is_redirect_status(status) && location) {
        // The counter is decremented after the comparison. With max_redirects 3, hops one to three
        // pass and leave the counter at 0, and the fourth hop fails.
        if (m_redirects_left-- <= 0)
            return fail("the request was redirected too many times");
        auto step = follow_redirect(m_url, m_method, status, location, m_headers, m_policy);
        if (!step)
            return fail(step.error());
        // The previous hop's stream is closed asynchronously with no callback before the next hop
        // is sent.
        g_input_stream_close_async(m_stream.get(), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
        m_stream = {};
        m_url = std::move(step->url);
        m_method = std::move(step->method);
        m_headers = std::move(step->headers);
        if (!step->keep_body)
            m_body.reset();
        return send_current();
    }

    HttpHead head;
    head.status = status;
    const char* reason = soup_message_get_reason_phrase(msg);
    head.status_text = reason ? reason : "";
    head.url = request_target(m_url);
    head.headers = header_list(response);
    // m_on_head is cleared before it is called, so the callback may call read_body, which refuses
    // while m_on_head is set, and a later fail never calls it a second time.
    if (auto cb = std::exchange(m_on_head, {}))
        cb(std::move(head));
}

void HttpTransfer::read_body(BodyCallback on_body) {
    std::string error;
    // A read is refused once the transfer has finished, when it has no stream, when a read is
    // already running, or when the head is still undelivered. It then reports the earlier error if
    // there is one.
    if (m_finished || !m_stream || m_on_body || m_on_head) {
        error = !m_error.empty() ? m_error : "the answer has no body left to read";
    } else {
        SoupMessageHeaders* response = soup_message_get_response_headers(m_message.get());
        // A declared Content-Length above the limit fails before any read; a chunked or unknown
        // length is checked as the bytes arrive.
        if (soup_message_headers_get_encoding(response) == SOUP_ENCODING_CONTENT_LENGTH &&
            static_cast<std::size_t>(soup_message_headers_get_content_length(response)) >
                m_max_body) {
            error = too_large_text();
            m_error = error;
            finish();
        }
    }
    if (!error.empty()) {
        // The refusal is posted, so on_body never runs inside read_body.
        post([on_body = std::move(on_body), error] { on_body(std::unexpected(error)); });
        return;
    }
    m_on_body = std::move(on_body);
    read_next();
}

void HttpTransfer::read_next() {
    m_pending = true;
    // Each read asks for at most 64 KiB; an empty read marks the end of the body.
    g_input_stream_read_bytes_async(
        m_stream.get(), 64 * 1024, G_PRIORITY_DEFAULT, m_cancellable.get(),
        [](GObject*, GAsyncResult* res, gpointer p) {
            std::unique_ptr<Holder> self(static_cast<Holder*>(p));
            (*self)->on_read(res);
        },
        new Holder(shared_from_this()));
}

void HttpTransfer::on_read(GAsyncResult* res) {
    m_pending = false;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GBytes) bytes = g_input_stream_read_bytes_finish(m_stream.get(), res, &error);
    if (!bytes)
        return fail(error_text(error));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    m_buffer.append(data, size);
    if (m_timed_out || m_cancelled || m_finished)
        return fail(error_text(nullptr));
    // With max_body 1000 and two reads of 800 bytes, the second read makes 1600 and fails; a body
    // of exactly 1000 bytes passes.
    if (m_buffer.size() > m_max_body)
        return fail(too_large_text());
    if (size > 0)
        return read_next();
    // The body and the callback are taken before finish clears m_buffer, and the callback runs
    // last, so it may let go of the transfer.
    auto body = std::move(m_buffer);
    auto cb = std::exchange(m_on_body, {});
    finish();
    if (cb)
        cb(std::move(body));
}

void HttpTransfer::cancel() {
    if (m_finished)
        return;
    // If a step is pending, its callback reports the cancellation; otherwise fail reports it now.
    m_cancelled = true;
    if (m_pending)
        g_cancellable_cancel(m_cancellable.get());
    else
        fail(error_text(nullptr));
}

void HttpTransfer::fail(std::string error) {
    // Only the first error is kept; a later read_body reports this one.
    if (m_error.empty())
        m_error = error;
    finish();
    // At most one callback hears the error: on_head while the head is undelivered, else on_body.
    // Each is cleared as it is taken, so neither hears it twice.
    if (auto cb = std::exchange(m_on_head, {}))
        cb(std::unexpected(error));
    else if (auto body_cb = std::exchange(m_on_body, {}))
        body_cb(std::unexpected(error));
}

void HttpTransfer::finish() {
    m_finished = true;
    if (m_deadline) {
        g_source_remove(m_deadline);
        m_deadline = 0;
    }
    // A stream with a read pending is not closed here, since GIO refuses to close a stream during
    // a pending operation.
    if (m_stream && !m_pending)
        g_input_stream_close_async(m_stream.get(), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
    m_stream = {};
    m_buffer.clear();
}

} // namespace kiv::shell::plugins
