#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "url/url.hpp"

namespace kiv::shell::plugins {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Decides whether a request (or a redirect) may go to a URL; the error is the text the
// caller sees.
using UrlPolicy = std::function<std::expected<void, std::string>(const url::Url&)>;

// The origin at which the shared chat endpoint that the user entered may be reached: https
// on any port, or http only to a loopback address (a model served on the user's own
// machine); never with user-info. The error says why not.
std::expected<url::Url, std::string> shared_endpoint_origin(std::string_view endpoint);

// The interface's fetch: https, no user-info, a host exactly equal to one of hosts, the
// default port; any path and query. Besides these, exactly the origin of `shared` (a
// shared_endpoint_origin) when there is one.
std::expected<void, std::string> fetch_url_allowed(const url::Url& u,
                                                   const std::vector<std::string>& hosts,
                                                   const std::optional<url::Url>& shared = {});
UrlPolicy fetch_policy(std::vector<std::string> hosts, std::optional<url::Url> shared = {});

// The updater's own requests: any https URL without user-info. Packages are trusted for
// their signature, not for where they come from, but credentials never go in clear.
std::expected<void, std::string> https_url_allowed(const url::Url& u);

// Parses input and applies policy.
std::expected<url::Url, std::string> check_request_url(std::string_view input,
                                                       const UrlPolicy& policy);

// Same scheme, host and port.
bool same_origin(const url::Url& a, const url::Url& b);

bool is_redirect_status(int status);

// The next request of a redirect chain.
struct RedirectStep {
    url::Url url;
    std::string method;
    bool keep_body = true;
    HeaderList headers;
};

// The request that follows a redirect answer of `status` with `location` to a request of
// `method` to `from`: the target resolved against `from` and checked by policy; POST
// becomes GET for 301 and 302 and everything but HEAD does for 303, dropping the body
// and its headers. When the origin changes, only Accept, Accept-Language and Content-Type
// go on: any other header the caller set may be a secret meant for the first origin alone
// (an API key travels in a header of its service's own naming).
std::expected<RedirectStep, std::string>
follow_redirect(const url::Url& from, std::string_view method, int status,
                std::string_view location, const HeaderList& headers, const UrlPolicy& policy);

// Headers the HTTP client frames by itself; a caller's value would only break framing.
bool client_managed_header(std::string_view name);

// An HTTP token (a method or a header name) and a header value that can go on the wire
// as they stand.
bool valid_token(std::string_view s);
bool valid_header_value(std::string_view s);

// The URL as it goes on the wire: the fragment stays with the caller.
std::string request_target(const url::Url& u);

} // namespace kiv::shell::plugins
