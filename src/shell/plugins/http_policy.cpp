/*
 * Decides which URLs requests and redirects may reach, and rewrites each redirect hop. Every
 * refusal is returned as the text the caller sees, starting with "request refused", "redirect" or
 * "shared endpoint refused". fetch_policy captures the allow-list and shared origin in a UrlPolicy
 * that check_request_url and follow_redirect both apply, so a redirect target is judged by the
 * same rule as the first URL. The remaining helpers check tokens, header values and the headers
 * the client frames itself.
 */
#include "shell/plugins/http_policy.hpp"

#include <algorithm>
#include <array>
#include <strings.h>

#include "base/try.hpp"

namespace kiv::shell::plugins {

namespace {

// The size test comes first so strncasecmp never compares past the shorter view; letters then
// match without regard to case.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return iequals(name, n); });
}

std::string refused(const url::Url& u, std::string_view why) {
    return "request refused: " + u.href() + " " + std::string(why);
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]")
        return true;
    // The parser writes an IPv4 address in dotted decimal, whatever form it was typed in, and
    // a domain never ends in a number; so a host of this form is an address in 127.0.0.0/8.
    if (!host.starts_with("127."))
        return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

} // namespace

// Checks scheme, user-info and host only; host names and ports are left to whichever policy calls
// it.
std::expected<void, std::string> https_url_allowed(const url::Url& u) {
    if (u.scheme != "https")
        return std::unexpected(refused(u, "is not an https URL"));
    if (!u.username.empty() || !u.password.empty())
        return std::unexpected(refused(u, "carries user credentials"));
    if (!u.host || u.host->empty())
        return std::unexpected(refused(u, "has no host"));
    return {};
}

std::expected<url::Url, std::string> shared_endpoint_origin(std::string_view endpoint) {
    auto u = url::parse(endpoint);
    if (!u)
        return std::unexpected("shared endpoint refused: \"" + std::string(endpoint) +
                               "\" is not a valid URL (" + u.error() + ")");
    // Every later refusal shares this prefix and the parsed URL's href.
    auto no = [&](std::string_view why) {
        return std::unexpected("shared endpoint refused: " + u->href() + " " + std::string(why));
    };
    if (u->scheme != "http" && u->scheme != "https")
        return no("is not an http or https URL");
    if (!u->username.empty() || !u->password.empty())
        return no("carries user credentials");
    if (!u->host || u->host->empty())
        return no("has no host");
    // https may reach any host and port; http may reach only a loopback host.
    if (u->scheme == "http" && !is_loopback_host(*u->host))
        return no("is an http URL to another machine (only https leaves this one)");
    // Only scheme, host and port are copied, so the endpoint's path, query and fragment play no
    // part in same_origin.
    url::Url origin;
    origin.scheme = u->scheme;
    origin.host = u->host;
    origin.port = u->port;
    return origin;
}

std::expected<void, std::string> fetch_url_allowed(const url::Url& u,
                                                   const std::vector<std::string>& hosts,
                                                   const std::optional<url::Url>& shared) {
    // The shared origin is tested first and skips the https and allow-list tests, so an http
    // loopback endpoint or an https one on any port passes; user-info is still refused.
    if (shared && same_origin(u, *shared) && u.username.empty() && u.password.empty())
        return {};
    // Past this test the host is known to be present, so the *u.host below has a value.
    if (auto ok = https_url_allowed(u); !ok)
        return ok;
    // The URL parser has already lower-cased and IDNA-mapped the host, and it drops the
    // scheme's default port, so both tests are exact.
    if (std::find(hosts.begin(), hosts.end(), *u.host) == hosts.end())
        return std::unexpected(refused(u, "is not on the HTTP allow-list"));
    if (u.port)
        return std::unexpected(refused(u, "names a port other than 443"));
    return {};
}

UrlPolicy fetch_policy(std::vector<std::string> hosts, std::optional<url::Url> shared) {
    // The lambda owns its own copies of hosts and shared, so later changes made by its caller
    // don't reach requests already running under it.
    return [hosts = std::move(hosts), shared = std::move(shared)](const url::Url& u) {
        return fetch_url_allowed(u, hosts, shared);
    };
}

std::expected<url::Url, std::string> check_request_url(std::string_view input,
                                                       const UrlPolicy& policy) {
    auto u = url::parse(input);
    if (!u)
        return std::unexpected("request refused: \"" + std::string(input) +
                               "\" is not a valid URL (" + u.error() + ")");
    // The policy's error text comes back unchanged.
    TRY(policy(*u));
    return u;
}

bool same_origin(const url::Url& a, const url::Url& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::expected<RedirectStep, std::string>
follow_redirect(const url::Url& from, std::string_view method, int status,
                std::string_view location, const HeaderList& headers, const UrlPolicy& policy) {
    auto target = url::parse(location, &from);
    if (!target)
        return std::unexpected("redirect refused: \"" + std::string(location) +
                               "\" is not a valid URL (" + target.error() + ")");
    // The policy's text gets a prefix, e.g. "redirect request refused: … is not on the HTTP
    // allow-list".
    if (auto ok = policy(*target); !ok)
        return std::unexpected("redirect " + ok.error());

    RedirectStep step{*target, std::string(method), true, {}};
    // 307 and 308 keep method and body, so a PUT answered with 307 is sent again as a PUT with its
    // body, while the same PUT answered with 303 becomes a bodyless GET.
    if (((status == 301 || status == 302) && iequals(method, "POST")) ||
        (status == 303 && !iequals(method, "HEAD") && !iequals(method, "GET"))) {
        step.method = "GET";
        step.keep_body = false;
    }
    const bool cross_origin = !same_origin(from, *target);
    for (const auto& [name, value] : headers) {
        if (cross_origin && !one_of(name, {"accept", "accept-language", "content-type"}))
            continue;
        // With the body gone its content headers go too, so a cross-origin hop that drops the body
        // passes on only Accept and Accept-Language.
        if (!step.keep_body && one_of(name, {"content-type", "content-encoding", "content-language",
                                             "content-location"}))
            continue;
        step.headers.emplace_back(name, value);
    }
    return step;
}

bool client_managed_header(std::string_view name) {
    return one_of(name, {"host", "content-length", "transfer-encoding", "connection"});
}

bool valid_token(std::string_view s) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    // The text must be non-empty and use only letters, digits and these marks; a space or a colon
    // fails.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               extra.find(c) != std::string_view::npos;
    });
}

bool valid_header_value(std::string_view s) {
    // The explicit length keeps the NUL in the set; a plain C string literal would end before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string request_target(const url::Url& u) {
    // Works on a copy so the caller's URL keeps its fragment.
    url::Url copy = u;
    copy.fragment.reset();
    return copy.href();
}

} // namespace kiv::shell::plugins
