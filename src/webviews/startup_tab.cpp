#include "webviews/startup_tab.hpp"

#include "url/url.hpp"
#include "webviews/navigation_filter.hpp"
#include "webviews/pending_views.hpp"
#include "webviews/tab_view.hpp"
#include "webviews/tab_views.hpp"

namespace kiv::webviews {

namespace {

// Long enough for the slowest start of the interface; a tab nobody claimed goes after that.
constexpr guint kUnclaimedSeconds = 60;

} // namespace

void prepare_startup_tab(TabViews& tabs, const std::string& address) {
    auto url = url::parse(address);
    if (!url || (url->scheme != "http" && url->scheme != "https"))
        return;
    if (decide_navigation(*url, tabs.settings().adblock.load()).kind !=
        NavigationVerdict::Kind::Allow)
        return;
    auto view = shell::GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(
        g_object_ref_sink(build_tab_view(tabs, {.glass = true, .adblock = true}, {}))));
    TabView::of(view.get())->load(*url);
    tabs.pending().keep(std::move(view), url->href(), kUnclaimedSeconds);
}

} // namespace kiv::webviews
