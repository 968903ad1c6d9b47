#include "webviews/startup_tab.hpp"

#include "bridge/adblock.hpp"
#include "webviews/navigation_filter.hpp"
#include "webviews/tab_commands.hpp"
#include "webviews/tab_handlers.hpp"
#include "webviews/tab_windows.hpp"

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

// Never destroyed, so that no web view is released after the engine has shut down at exit.
Prepared& prepared() {
    static auto* p = new Prepared;
    return *p;
}

// The view, when it is taken out of the slot; not when it is only let go.
shell::GRef<WebKitWebView> take() {
    Prepared& p = prepared();
    if (p.expiry)
        g_source_remove(p.expiry);
    auto view = std::move(p.view);
    p = Prepared{};
    return view;
}

void let_go() {
    if (auto view = take())
        close_tab_view(std::move(view));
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
    bool fits = args.glass == p.made_as.glass && args.adblock == p.made_as.adblock &&
                args.proxy == p.made_as.proxy;
    if (!fits) {
        let_go();
        return {};
    }
    return take();
}

void name_startup_tab(WebKitWebView* view, const std::string& label) {
    name_tab_windows(view, label);
    name_tab(view, label);
}

} // namespace kiv::webviews
