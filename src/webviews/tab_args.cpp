/*
 * Reads the tab commands' arguments into their structs through a chained Reader. Keys are read in
 * the listed order, and the first failure becomes the whole result.
 */
#include "webviews/tab_args.hpp"

#include "shell/args.hpp"

namespace kiv::webviews {

namespace {

// Reads one key into out; the first failure sticks.
class Reader {
  public:
    // Holds a reference to the call, so a Reader must not outlive it.
    explicit Reader(const shell::Call& call) : m_call(call) {}
    template <class T> Reader& read(std::string_view key, T& out) {
        // After a failure, later reads are skipped and their outputs keep their defaults. The
        // error therefore always names the first bad key in the order read.
        if (!m_error.empty())
            return *this;
        auto v = shell::arg<T>(m_call, key);
        if (v)
            out = std::move(*v);
        else
            m_error = v.error();
        return *this;
    }
    // Either the first error or the value, never a partly read value.
    template <class T> std::expected<T, std::string> result(T value) {
        if (!m_error.empty())
            return std::unexpected(m_error);
        return value;
    }

  private:
    const shell::Call& m_call;
    std::string m_error;
};

} // namespace

std::expected<WebviewCreateArgs, std::string> read_create_args(const shell::Call& call) {
    WebviewCreateArgs a;
    Reader r(call);
    // A missing label is reported before a missing url, and so on down this order.
    r.read("label", a.label)
        .read("url", a.url)
        .read("x", a.x)
        .read("y", a.y)
        .read("width", a.width)
        .read("height", a.height)
        .read("glass", a.glass)
        .read("adblock", a.adblock)
        .read("proxy", a.proxy);
    return r.result(std::move(a));
}

std::expected<WebviewNavigateArgs, std::string> read_navigate_args(const shell::Call& call) {
    WebviewNavigateArgs a;
    Reader r(call);
    // Same order rule: label first, then url.
    r.read("label", a.label).read("url", a.url);
    return r.result(std::move(a));
}

std::expected<WebviewEvalArgs, std::string> read_eval_args(const shell::Call& call) {
    WebviewEvalArgs a;
    Reader r(call);
    r.read("label", a.label).read("js", a.js);
    return r.result(std::move(a));
}

std::expected<WebviewBoundsArgs, std::string> read_bounds_args(const shell::Call& call) {
    WebviewBoundsArgs a;
    Reader r(call);
    r.read("label", a.label)
        .read("x", a.x)
        .read("y", a.y)
        .read("width", a.width)
        .read("height", a.height);
    return r.result(std::move(a));
}

std::expected<WebviewZoomArgs, std::string> read_zoom_args(const shell::Call& call) {
    WebviewZoomArgs a;
    Reader r(call);
    r.read("label", a.label).read("factor", a.factor);
    return r.result(std::move(a));
}

std::expected<WebviewLabelArgs, std::string> read_label_args(const shell::Call& call) {
    WebviewLabelArgs a;
    Reader r(call);
    r.read("label", a.label);
    return r.result(std::move(a));
}

std::expected<WebviewReloadArgs, std::string> read_reload_args(const shell::Call& call) {
    WebviewReloadArgs a;
    Reader r(call);
    // Separate statements behave the same as a chain, since each read checks the stored error.
    r.read("label", a.label);
    r.read("fromNetwork", a.from_network);
    return r.result(std::move(a));
}

std::expected<PermissionAnswerArgs, std::string>
read_permission_answer_args(const shell::Call& call) {
    PermissionAnswerArgs a;
    Reader r(call);
    // The label is read first, then id, then allow, and the first of them that fails is the one
    // reported.
    r.read("label", a.label);
    r.read("id", a.id);
    r.read("allow", a.allow);
    return r.result(std::move(a));
}

} // namespace kiv::webviews
