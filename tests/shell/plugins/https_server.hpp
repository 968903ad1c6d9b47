#pragma once

// A loopback HTTPS server on SoupServer with a certificate made by openssl for this run,
// and a client seam that sends every connection to it and trusts only that certificate.

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/call.hpp"
#include "shell/gref.hpp"
#include "shell/plugins/http_client.hpp"
#include "tests/shell/plugins/minisign_tool.hpp"

namespace kiv::test {

struct SeenRequest {
    std::string host;
    std::string path;
    std::string method;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
};

class HttpsServer {
  public:
    using Handler = std::function<void(SoupServerMessage*)>;

    explicit HttpsServer(const std::filesystem::path& dir) {
        m_cert = dir / "cert.pem";
        const auto key = dir / "key.pem";
        run_or_throw("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                     " -days 1 -subj /CN=127.0.0.1 -keyout " +
                     sh_quote(key) + " -out " + sh_quote(m_cert) +
                     " -addext subjectAltName=IP:127.0.0.1");
        GError* error = nullptr;
        GTlsCertificate* cert =
            g_tls_certificate_new_from_files(m_cert.c_str(), key.c_str(), &error);
        if (!cert)
            throw std::runtime_error(error->message);
        m_server =
            shell::GRef<SoupServer>::adopt(soup_server_new("tls-certificate", cert, nullptr));
        g_object_unref(cert);
        soup_server_add_handler(m_server.get(), nullptr, &HttpsServer::dispatch, this, nullptr);
        if (!soup_server_listen_local(m_server.get(), 0,
                                      static_cast<SoupServerListenOptions>(
                                          SOUP_SERVER_LISTEN_HTTPS | SOUP_SERVER_LISTEN_IPV4_ONLY),
                                      &error))
            throw std::runtime_error(error->message);
        GSList* uris = soup_server_get_uris(m_server.get());
        m_port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }

    ~HttpsServer() {
        // Paused exchanges are ended so the server can go.
        for (auto* msg : m_paused) {
            soup_server_message_set_status(msg, 503, nullptr);
            soup_server_message_unpause(msg);
        }
        soup_server_disconnect(m_server.get());
    }

    void on(std::string host_path, Handler h) { m_routes[std::move(host_path)] = std::move(h); }
    void reply(std::string host_path, int status, std::string body,
               std::vector<std::pair<std::string, std::string>> headers = {},
               std::string type = "application/json") {
        on(std::move(host_path), [=](SoupServerMessage* msg) {
            auto* out = soup_server_message_get_response_headers(msg);
            for (const auto& [n, v] : headers)
                soup_message_headers_append(out, n.c_str(), v.c_str());
            soup_server_message_set_status(msg, status, nullptr);
            soup_server_message_set_response(msg, type.c_str(), SOUP_MEMORY_COPY, body.data(),
                                             body.size());
        });
    }
    // Answers nothing, ever: the client must give up on its own.
    void stall(std::string host_path) {
        on(std::move(host_path), [this](SoupServerMessage* msg) {
            soup_server_message_pause(msg);
            m_paused.push_back(msg);
        });
    }

    const std::vector<SeenRequest>& seen() const { return m_seen; }
    std::uint16_t port() const { return m_port; }

    // Client options that reach this server whatever host a URL names, trusting its
    // certificate only.
    shell::plugins::HttpClientOptions client_options() const {
        shell::plugins::HttpClientOptions o;
        GError* error = nullptr;
        o.tls_database =
            shell::GRef<GTlsDatabase>::adopt(g_tls_file_database_new(m_cert.c_str(), &error));
        if (!o.tls_database)
            throw std::runtime_error(error->message);
        o.remote_connectable =
            shell::GRef<GSocketConnectable>::adopt(g_network_address_new("127.0.0.1", m_port));
        o.timeout = std::chrono::milliseconds(10000);
        return o;
    }

  private:
    static void dispatch(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                         gpointer self_p) {
        auto* self = static_cast<HttpsServer*>(self_p);
        GUri* uri = soup_server_message_get_uri(msg);
        SeenRequest seen;
        seen.host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
        seen.path = path;
        seen.method = soup_server_message_get_method(msg);
        soup_message_headers_foreach(
            soup_server_message_get_request_headers(msg),
            [](const char* n, const char* v, gpointer p) {
                gchar* lower = g_ascii_strdown(n, -1);
                auto& map = *static_cast<std::map<std::string, std::string>*>(p);
                auto& slot = map[lower];
                slot = slot.empty() ? v : slot + ", " + v;
                g_free(lower);
            },
            &seen.headers);
        SoupMessageBody* body = soup_server_message_get_request_body(msg);
        if (body && body->length)
            seen.body.assign(body->data, static_cast<std::size_t>(body->length));
        self->m_seen.push_back(seen);
        auto it = self->m_routes.find(seen.host + path);
        if (it == self->m_routes.end()) {
            soup_server_message_set_status(msg, 404, nullptr);
            return;
        }
        it->second(msg);
    }

    std::filesystem::path m_cert;
    shell::GRef<SoupServer> m_server;
    std::uint16_t m_port = 0;
    std::map<std::string, Handler> m_routes;
    std::vector<SeenRequest> m_seen;
    std::vector<SoupServerMessage*> m_paused;
};

// Runs a command body and turns the main loop until it answers.
inline std::optional<shell::Answer>
call_and_wait(const std::function<void(shell::Call)>& command, std::string name,
              nlohmann::json args,
              std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    auto answer = std::make_shared<std::optional<shell::Answer>>();
    shell::Call call;
    call.name = std::move(name);
    call.args = std::move(args);
    call.webview_label = "main";
    call.window_label = "main";
    call.reply = shell::Reply([answer](shell::Answer a) { *answer = std::move(a); });
    command(std::move(call));
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!*answer && std::chrono::steady_clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    return *answer;
}

// Turns the main loop for a while (to let a request reach a server).
inline void spin(std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
}

// Turns the main loop until done() holds or the limit passes.
inline void spin_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
}

} // namespace kiv::test
