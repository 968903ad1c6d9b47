#include "webviews/startup_tab.hpp"

#include "bridge/adblock.hpp"
#include "webviews/navigation_filter.hpp"
#include "webviews/tab_commands.hpp"

namespace kiv::webviews {

namespace {

// Long enough for the slowest start of the interface; a tab nobody claimed goes after that.
constexpr guint kUnclaimedSeconds = 60;

struct Prepared {
    shell::GRef<WebKitWebView> view;
    WebviewCreateArgs made_as;
    std::string href;
    guint expiry = 0;
};

Prepared& prepared() {
    static Prepared p;
    return p;
}

void let_go() {
    Prepared& p = prepared();
    if (p.expiry)
        g_source_remove(p.expiry);
    p = Prepared{};
}

} // namespace

void prepare_startup_tab(shell::Shell& shell, const std::string& address) {
    auto url = url::parse(address);
    if (!url || (url->scheme != "http" && url->scheme != "https"))
        return;
    if (decide_navigation(*url, bridge::adblock_enabled().load()).kind !=
        NavigationVerdict::Kind::Allow)
        return;
    let_go();
    Prepared& p = prepared();
    p.made_as.glass = true;
    p.made_as.adblock = true;
    p.made_as.proxy = false;
    p.href = url->href();
    p.view = shell::GRef<WebKitWebView>::adopt(
        WEBKIT_WEB_VIEW(g_object_ref_sink(build_tab_view(shell, p.made_as))));
    webkit_web_view_load_uri(p.view.get(), p.href.c_str());
    p.expiry = g_timeout_add_seconds(
        kUnclaimedSeconds,
        +[](gpointer) -> gboolean {
            prepared().expiry = 0;
            let_go();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

shell::GRef<WebKitWebView> claim_startup_tab(const WebviewCreateArgs& args, const url::Url& url) {
    Prepared& p = prepared();
    if (!p.view || url.href() != p.href)
        return {};
    auto view = p.view;
    bool fits = args.glass == p.made_as.glass && args.adblock == p.made_as.adblock &&
                args.proxy == p.made_as.proxy;
    let_go();
    if (!fits)
        return {};
    return view;
}

} // namespace kiv::webviews
