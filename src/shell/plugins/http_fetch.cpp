/*
 * Serves the interface's HTTP commands. Each command hops to the main loop, reads its record into
 * an HttpRequest, and starts it through the HttpClient under a policy built from the allow-list
 * and the shared origin as they stand at that moment. Started transfers wait in m_transfers under
 * their request id, so a later read_body or cancel call can find them. A whole fetch answers with
 * head and base64 body at once; a send answers with the head and leaves the body for
 * fetch_read_body. Callbacks check m_alive before touching the map, since they can outlive the
 * plug-in.
 */
#include "shell/plugins/http_fetch.hpp"

#include "base/base64.hpp"
#include "base/try.hpp"
#include "platform/folders.hpp"
#include "shell/args.hpp"
#include "shell/plugins/call_util.hpp"

namespace kiv::shell::plugins {

namespace {

using nlohmann::json;

// Ten minutes in milliseconds, 600000, the upper bound named in the timeoutMs error.
constexpr std::int64_t kMaxTimeoutMs = 10 * 60 * 1000;

// A missing or null headers argument yields an empty list. The object form follows the json
// object's own key order, which in nlohmann::json is sorted rather than typed order; only the
// array form can repeat a name or fix the order. Any entry that isn't a string fails the whole
// list.
std::expected<HeaderList, std::string> read_headers(const Call& call) {
    auto v = TRY(arg_or<json>(call, "headers", nullptr));
    HeaderList out;
    const std::string bad = wrong_arg_error(
        call.name, "headers", "a list of [name, value] string pairs or an object of strings");
    if (v.is_object()) {
        for (const auto& [name, value] : v.items()) {
            if (!value.is_string())
                return std::unexpected(bad);
            out.emplace_back(name, value.get<std::string>());
        }
    } else if (v.is_array()) {
        for (const auto& pair : v) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                !pair[1].is_string())
                return std::unexpected(bad);
            out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    } else if (!v.is_null()) {
        return std::unexpected(bad);
    }
    return out;
}

std::expected<HttpRequest, std::string> read_request(const Call& call) {
    HttpRequest req;
    req.url = TRY(arg<std::string>(call, "url"));
    req.method = TRY(arg_or<std::string>(call, "method", "GET"));
    req.headers = TRY(read_headers(call));

    auto body = TRY(arg_or<json>(call, "body", nullptr));
    auto encoding = TRY(arg_or<std::string>(call, "bodyEncoding", "utf8"));
    // The encoding is checked even when no body is given, so a bad bodyEncoding fails on its own.
    if (encoding != "utf8" && encoding != "base64")
        return std::unexpected(
            wrong_arg_error(call.name, "bodyEncoding", "\"utf8\" or \"base64\""));
    // A base64 body is decoded to raw bytes here, so the client sends those bytes rather than the
    // text. A body of any type other than string or null is refused.
    if (body.is_string()) {
        if (encoding == "base64") {
            auto bytes = base::base64_decode(body.get<std::string>());
            if (!bytes)
                return std::unexpected(wrong_arg_error(call.name, "body", "valid base64"));
            req.body = std::move(*bytes);
        } else {
            req.body = body.get<std::string>();
        }
    } else if (!body.is_null()) {
        return std::unexpected(wrong_arg_error(call.name, "body", "a string"));
    }

    // Zero and anything above kMaxTimeoutMs are refused. Without timeoutMs the request keeps the
    // client's own limit.
    auto timeout = TRY(integer_arg(call, "timeoutMs"));
    if (timeout) {
        if (*timeout == 0 || *timeout > kMaxTimeoutMs)
            return std::unexpected(wrong_arg_error(call.name, "timeoutMs", "between 1 and 600000"));
        req.timeout = std::chrono::milliseconds(*timeout);
    }
    return req;
}

// fetch_read_body and fetch_cancel need an id to look up, so an absent rid is an error here rather
// than an empty optional.
std::expected<std::int64_t, std::string> required_rid(const Call& call) {
    auto rid = TRY(integer_arg(call, "rid"));
    if (!rid)
        return std::unexpected(missing_arg_error(call.name, "rid"));
    return *rid;
}

// Keeps each header as a [name, value] pair so repeated names and their order survive into the
// answer.
json headers_json(const HeaderList& headers) {
    json out = json::array();
    for (const auto& [name, value] : headers)
        out.push_back(json::array({name, value}));
    return out;
}

json head_json(const HttpHead& head) {
    return {{"status", head.status},
            {"statusText", head.status_text},
            {"url", head.url},
            {"headers", headers_json(head.headers)}};
}

} // namespace

// Without a local data folder the options carry no cookie file, and the client then keeps no
// cookies. The user agent is the product name and version joined by a slash.
HttpFetch::Options HttpFetch::from_config(const manifest::AppConfig& config) {
    Options o;
    o.allow_hosts = config.http_allow_hosts;
    if (auto dir = platform::local_data_dir())
        o.http.cookie_file = *dir / "Kiv" / "cookies.txt";
    o.http.user_agent = config.product_name + "/" + config.version;
    return o;
}

HttpFetch::HttpFetch(Options options)
    : m_allow_hosts(std::move(options.allow_hosts)), m_client(std::move(options.http)) {}

// fetch and fetch_send share start; the flag picks whether the body comes back together with the
// head.
void HttpFetch::fetch(Call call) {
    on_main_loop(std::move(call), [this](Call& c) { start(std::move(c), true); });
}

void HttpFetch::fetch_send(Call call) {
    on_main_loop(std::move(call), [this](Call& c) { start(std::move(c), false); });
}

void HttpFetch::start(Call call, bool whole) {
    // rid is read before the request, so a missing rid for fetch_send fails first; for fetch it is
    // optional.
    auto rid = TRY_OR(call.reply.reject, integer_arg(call, "rid"));
    if (!whole && !rid)
        return call.reply.reject(missing_arg_error(call.name, "rid"));
    auto req = TRY_OR(call.reply.reject, read_request(call));
    // Without a rid, a fetch takes a private id from a counter that starts at -1 and counts down,
    // apart from the non-negative ids callers pick.
    const std::int64_t id = rid.value_or(m_next_private_rid--);
    // A duplicate id is refused before anything is sent, so the transfer already under that id
    // keeps its entry.
    if (m_transfers.contains(id))
        return call.reply.reject("request id " + std::to_string(id) + " is already in use");

    // A request and its redirects keep the policy they started under.
    UrlPolicy policy = fetch_policy(m_allow_hosts, m_shared_origin);
    Reply reply = call.reply;
    std::shared_ptr<HttpTransfer> transfer;
    if (whole) {
        // drop_finished erases the entry only when it reports finished, so a live transfer that
        // has since taken over the same id stays.
        auto done = [this, alive = std::weak_ptr<int>(m_alive), id,
                     reply](std::expected<HttpResponse, std::string> r) mutable {
            if (!alive.expired())
                drop_finished(id);
            auto response = TRY_OR(reply.reject, std::move(r));
            json out = head_json(response.head);
            out["body"] = base::base64_encode(response.body);
            reply.resolve(std::move(out));
        };
        transfer = m_client.fetch(std::move(req), policy, std::move(done));
    } else {
        // On success the transfer stays in m_transfers so fetch_read_body can find it under rid;
        // only an error drops it here.
        auto done = [this, alive = std::weak_ptr<int>(m_alive), id,
                     reply](std::expected<HttpHead, std::string> head) mutable {
            if (!head) {
                if (!alive.expired())
                    drop_finished(id);
                return reply.reject(head.error());
            }
            json out = head_json(*head);
            out["rid"] = id;
            reply.resolve(std::move(out));
        };
        transfer = m_client.send(std::move(req), policy, std::move(done));
    }
    // Requests whose caller never came back for the body end at their deadline; they
    // are dropped here rather than kept for ever.
    std::erase_if(m_transfers, [](const auto& entry) { return entry.second->finished(); });
    // Finished entries are pruned before the new one goes in, so the new transfer is never judged
    // in the same sweep.
    m_transfers.emplace(id, std::move(transfer));
}

void HttpFetch::fetch_read_body(Call call) {
    on_main_loop(std::move(call), [this](Call& c) {
        auto rid = TRY_OR(c.reply.reject, required_rid(c));
        auto it = m_transfers.find(rid);
        if (it == m_transfers.end())
            return c.reply.reject("no answer is waiting under request id " + std::to_string(rid));
        // Copying the shared_ptr keeps the transfer alive inside the callback, and its address
        // lets remove tell it apart from a newer transfer under the same rid.
        auto transfer = it->second;
        Reply reply = c.reply;
        transfer->read_body([this, alive = std::weak_ptr<int>(m_alive), id = rid, transfer,
                             reply](std::expected<std::string, std::string> body) mutable {
            // remove compares the stored pointer, so if rid was cancelled and reused before this
            // callback runs, the new transfer stays in place.
            if (!alive.expired())
                remove(id, transfer.get());
            auto bytes = TRY_OR(reply.reject, std::move(body));
            reply.resolve(json{{"body", base::base64_encode(bytes)}});
        });
    });
}

void HttpFetch::fetch_cancel(Call call) {
    on_main_loop(std::move(call), [this](Call& c) {
        auto rid = TRY_OR(c.reply.reject, required_rid(c));
        // Cancelling what has already ended is not an error: the two cross in flight.
        if (auto it = m_transfers.find(rid); it != m_transfers.end()) {
            auto transfer = it->second;
            // The transfer is cancelled before its entry goes, so its pending callback rejects
            // while the local copy still holds it.
            transfer->cancel();
            remove(rid, transfer.get());
        }
        c.reply.resolve(nullptr);
    });
}

// The body-only cancel is the same as a full cancel: either one ends the transfer and drops its
// entry.
void HttpFetch::fetch_cancel_body(Call call) {
    fetch_cancel(std::move(call));
}

void HttpFetch::set_shared_endpoint(Call call) {
    on_main_loop(std::move(call), [this](Call& c) {
        auto endpoint = TRY_OR(c.reply.reject, arg_or<std::string>(c, "url", ""));
        // The old origin is cleared first, so an empty url and a refused endpoint both leave none;
        // on refusal TRY_OR returns before the assignment.
        m_shared_origin.reset();
        if (endpoint.empty())
            return c.reply.resolve(nullptr);
        m_shared_origin = TRY_OR(c.reply.reject, shared_endpoint_origin(endpoint));
        c.reply.resolve(nullptr);
    });
}

// m_alive goes first, so every callback that runs from here on, including any that the cancels
// below set off, skips the map and only answers its call.
HttpFetch::~HttpFetch() {
    m_alive.reset();
    for (auto& [id, transfer] : m_transfers)
        transfer->cancel();
}

// Used by completion callbacks that hold no transfer pointer to compare.
void HttpFetch::drop_finished(std::int64_t rid) {
    auto it = m_transfers.find(rid);
    if (it != m_transfers.end() && it->second->finished())
        m_transfers.erase(it);
}

// Erases only when the stored transfer is the given one, so a stale callback can't remove a newer
// transfer that reuses rid.
void HttpFetch::remove(std::int64_t rid, const HttpTransfer* transfer) {
    auto it = m_transfers.find(rid);
    if (it != m_transfers.end() && it->second.get() == transfer)
        m_transfers.erase(it);
}

} // namespace kiv::shell::plugins
