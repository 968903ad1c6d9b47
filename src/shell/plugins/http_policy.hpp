#pragma once

#include <expected>
#include <functional>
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

// The interface's fetch: https, no user-info, a host exactly equal to one of hosts, the
// default port; any path and query.
std::expected<void, std::string> fetch_url_allowed(const url::Url& u,
                                                   const std::vector<std::string>& hosts);
UrlPolicy fetch_policy(std::vector<std::string> hosts);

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
// and its headers; credentials (Authorization, Cookie, Proxy-Authorization) are dropped
// when the origin changes.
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
