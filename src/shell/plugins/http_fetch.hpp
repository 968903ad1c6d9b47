#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manifest/config.hpp"
#include "shell/call.hpp"
#include "shell/plugins/http_client.hpp"

namespace kiv::shell::plugins {

// The interface's HTTP fetch, limited to the allow-list. Every command takes a record:
//
//   http.fetch        {rid?, url, method?, headers?, body?, bodyEncoding?, timeoutMs?}
//                     → {status, statusText, url, headers, body}
//   http.fetch_send   {rid, url, method?, headers?, body?, bodyEncoding?, timeoutMs?}
//                     → {rid, status, statusText, url, headers}; the body waits under rid
//   http.fetch_read_body   {rid} → {body}
//   http.fetch_cancel      {rid} → null; the pending call for rid rejects
//   http.fetch_cancel_body {rid} → null; an unread body is dropped
//   http.set_shared_endpoint {url: string or null} → null; from then on the fetch reaches
//                     the origin of the shared chat endpoint the user set (see
//                     shared_endpoint_origin) besides the allow-list; null or "" forgets it,
//                     and so does an endpoint that is refused, with the refusal's text
//
// rid is a non-negative integer the caller picks, unique among its requests in flight.
// headers go either way as [[name, value], ...] (an object {name: value} is accepted
// too); the answer's body is always base64, a request's body is UTF-8 text unless
// bodyEncoding is "base64". url in the answer is the one after redirects.
class HttpFetch {
  public:
    struct Options {
        std::vector<std::string> allow_hosts;
        HttpClientOptions http;
    };
    // The configuration's allow-list, and the cookie jar under the per-user data folder.
    static Options from_config(const manifest::AppConfig& config);

    explicit HttpFetch(Options options);
    ~HttpFetch();
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    void fetch(Call call);
    void fetch_send(Call call);
    void fetch_read_body(Call call);
    void fetch_cancel(Call call);
    void fetch_cancel_body(Call call);
    void set_shared_endpoint(Call call);

  private:
    void start(Call call, bool whole);
    void remove(std::int64_t rid, const HttpTransfer* transfer);
    void drop_finished(std::int64_t rid);

    std::vector<std::string> m_allow_hosts;
    // Only the interface can call set_shared_endpoint (pages get no shell command), and it
    // passes on what the user typed in its settings.
    std::optional<url::Url> m_shared_origin;
    HttpClient m_client;
    std::map<std::int64_t, std::shared_ptr<HttpTransfer>> m_transfers;
    std::int64_t m_next_private_rid = -1;
    // Callbacks that outlive the plug-in find this gone and only answer their call.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kiv::shell::plugins
