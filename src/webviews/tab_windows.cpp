#include "webviews/tab_windows.hpp"

#include <map>
#include <memory>
#include <optional>

#include "bridge/adblock.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"
#include "webviews/navigation_filter.hpp"
#include "webviews/tab_handlers.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_payloads.hpp"

namespace kiv::webviews {

namespace {

using shell::GRef;

// A page's window that the interface doesn't take for a tab by then (the user went to
// another tab before it was shown, say) is dropped; the tab then loads its address afresh.
constexpr guint kUnadoptedSeconds = 15;
// How long a closed tab's page may take to answer before its web process is ended.
constexpr guint kCloseAnswerMs = 800;
constexpr const char* kClosingKey = "kiv-tab-closing";
constexpr const char* kWindowStateKey = "kiv-tab-window-state";

struct WindowState {
    shell::Shell* shell;
    std::string label;
    TabSwitches switches;
};
using WindowStatePtr = std::shared_ptr<WindowState>;

template <class Fn> void connect(gpointer instance, const char* signal, Fn fn, WindowStatePtr s) {
    g_signal_connect_data(
        instance, signal, G_CALLBACK(fn), new WindowStatePtr(std::move(s)),
        +[](gpointer data, GClosure*) { delete static_cast<WindowStatePtr*>(data); },
        GConnectFlags(0));
}

WindowState& state_of(gpointer data) {
    return **static_cast<WindowStatePtr*>(data);
}

struct Opened {
    GRef<WebKitWebView> view;
    TabSwitches switches;
    std::string opener;
    bool announced = false;
    guint expiry = 0;
};

// The views pages opened, by the label of the tab each is to become. Main thread only; never
// destroyed, so that no web view is released after the engine has shut down at exit.
std::map<std::string, Opened, std::less<>>& opened_views() {
    static auto* views = new std::map<std::string, Opened, std::less<>>;
    return *views;
}

std::optional<Opened> take_opened(std::string_view label) {
    auto& views = opened_views();
    auto it = views.find(label);
    if (it == views.end())
        return std::nullopt;
    Opened o = std::move(it->second);
    views.erase(it);
    if (o.expiry)
        g_source_remove(o.expiry);
    return o;
}

bool is_web_address(std::string_view address) {
    auto parsed = url::parse(address);
    return parsed && (parsed->scheme == "http" || parsed->scheme == "https");
}

// A tab is only ever an http or https page, so a window that starts blank (the opener
// writes into it or sends it on) becomes one when it gets such an address.
void announce(shell::Shell& shell, const std::string& label, Opened& opened,
              const std::string& address) {
    opened.announced = true;
    write_log_line("[kiv] new window label=" + label + " from=" + opened.opener +
                   " url=" + address);
    shell.emit("kiv-new-window", new_window_payload(label, opened.opener, address));
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer data) {
    WindowState& state = state_of(data);
    // A tab not named yet is not in the window: nobody can have clicked in it.
    if (state.label.empty())
        return nullptr;
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string uri = raw ? raw : "";
    // As pop-up blockers do: a page opens windows only on a click of the user's.
    if (!webkit_navigation_action_is_user_gesture(action)) {
        write_log_line("[kiv] new window refused (no user gesture): " + uri);
        return nullptr;
    }
    if (!uri.empty()) {
        auto parsed = url::parse(uri);
        if (!parsed) {
            write_log_line(unparsable_navigation_line(uri));
            return nullptr;
        }
        // What the tab's filter would cancel gets no tab either (pop-under ad hosts, file:).
        NavigationVerdict verdict = decide_navigation(*parsed, bridge::adblock_enabled().load());
        if (verdict.kind != NavigationVerdict::Kind::Allow) {
            write_log_line(verdict.log_line);
            return nullptr;
        }
    }

    shell::GUnique<char> id(g_uuid_string_random());
    std::string label = id.get();
    // The engine builds a related view from its opener's configuration: the opener's
    // session, web process and content manager (page scripts and style sheets) with it.
    auto view = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, nullptr))));
    install_tab_handlers(*state.shell, view.get(), label);
    install_tab_window_handlers(*state.shell, view.get(), label, state.switches);
    if (state.switches.glass) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view.get(), &clear);
    }

    Opened& opened = opened_views()[label];
    opened.view = view;
    opened.switches = state.switches;
    opened.opener = state.label;
    opened.expiry = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, kUnadoptedSeconds,
        +[](gpointer p) -> gboolean {
            auto& views = opened_views();
            auto it = views.find(*static_cast<std::string*>(p));
            if (it != views.end()) {
                it->second.expiry = 0;
                Opened dropped = std::move(it->second);
                views.erase(it);
                close_tab_view(std::move(dropped.view));
            }
            return G_SOURCE_REMOVE;
        },
        new std::string(label), +[](gpointer p) { delete static_cast<std::string*>(p); });

    std::string address = normalised_address(uri);
    if (is_web_address(address))
        announce(*state.shell, label, opened, address);
    return GTK_WIDGET(view.get());
}

void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    WindowState& state = state_of(data);
    if (state.label.empty())
        return;
    const char* uri = webkit_web_view_get_uri(view);
    std::string address = normalised_address(uri ? uri : "");
    auto& views = opened_views();
    if (auto it = views.find(state.label);
        it != views.end() && !it->second.announced && is_web_address(address))
        announce(*state.shell, state.label, it->second, address);
    // A load reports its own address, at its start and its end.
    if (webkit_web_view_is_loading(view))
        return;
    state.shell->emit("kiv-page-address", page_address_payload(state.label, address));
}

void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                      gpointer data) {
    // Ended by us: its tab is already gone.
    if (g_object_get_data(G_OBJECT(view), kClosingKey))
        return;
    WindowState& state = state_of(data);
    if (state.label.empty())
        return;
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory"
                                                                           : "ended";
    write_log_line("[kiv] web process ended label=" + state.label + " reason=" + why);
    // A window still waiting for its tab is of no use dead; the tab starts afresh.
    if (auto dead = take_opened(state.label))
        close_tab_view(std::move(dead->view));
    state.shell->emit("kiv-page-crash", page_crash_payload(state.label, why));
}

struct Closing {
    GRef<WebKitWebView> view;
    guint timer = 0;
};
using ClosingPtr = std::shared_ptr<Closing>;

// The first of the page's answer and the time-out settles it; the other finds nothing left.
void settle(Closing& closing, bool answered) {
    if (!closing.view)
        return;
    if (closing.timer && answered)
        g_source_remove(closing.timer);
    closing.timer = 0;
    if (!answered)
        webkit_web_view_terminate_web_process(closing.view.get());
    closing.view = {};
}

} // namespace

void install_tab_window_handlers(shell::Shell& shell, WebKitWebView* view, std::string label,
                                 TabSwitches switches) {
    auto state = std::make_shared<WindowState>(WindowState{&shell, std::move(label), switches});
    g_object_set_data_full(
        G_OBJECT(view), kWindowStateKey, new WindowStatePtr(state),
        +[](gpointer data) { delete static_cast<WindowStatePtr*>(data); });
    connect(view, "create", on_create, state);
    connect(view, "notify::uri", on_uri_changed, state);
    connect(view, "web-process-terminated", on_process_ended, state);
}

void name_tab_windows(WebKitWebView* view, std::string label) {
    auto* state = static_cast<WindowStatePtr*>(g_object_get_data(G_OBJECT(view), kWindowStateKey));
    if (state && !label.empty())
        (*state)->label = std::move(label);
}

GRef<WebKitWebView> adopt_opened_view(const std::string& label, const TabSwitches& wanted) {
    auto opened = take_opened(label);
    if (!opened)
        return {};
    if (opened->switches != wanted) {
        close_tab_view(std::move(opened->view));
        return {};
    }
    return std::move(opened->view);
}

void close_tab_view(GRef<WebKitWebView> view) {
    if (!view)
        return;
    g_object_set_data(G_OBJECT(view.get()), kClosingKey, GINT_TO_POINTER(1));
    auto closing = std::make_shared<Closing>(Closing{view, 0});
    // A page that answers a script closes with its view, unload handlers and all; one that
    // is stuck (a busy loop) would keep its web process spinning after the view is gone.
    webkit_web_view_evaluate_javascript(
        view.get(), "0", -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer p) {
            std::unique_ptr<ClosingPtr> closing(static_cast<ClosingPtr*>(p));
            if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                         result, nullptr))
                g_object_unref(v);
            settle(**closing, true);
        },
        new ClosingPtr(closing));
    closing->timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kCloseAnswerMs,
        +[](gpointer p) -> gboolean {
            auto& closing = **static_cast<ClosingPtr*>(p);
            closing.timer = 0;
            settle(closing, false);
            return G_SOURCE_REMOVE;
        },
        new ClosingPtr(closing), +[](gpointer p) { delete static_cast<ClosingPtr*>(p); });
}

} // namespace kiv::webviews
