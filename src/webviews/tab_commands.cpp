#include "webviews/tab_commands.hpp"

#include <cstring>
#include <memory>
#include <set>

#include "base/try.hpp"
#include "shell/args.hpp"
#include "shell/main_thread.hpp"
#include "shell/main_window.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"
#include "webviews/page_print.hpp"
#include "webviews/pending_views.hpp"
#include "webviews/tab_args.hpp"
#include "webviews/tab_downloads.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_rules.hpp"
#include "webviews/tab_sessions.hpp"
#include "webviews/tab_view.hpp"
#include "webviews/tab_views.hpp"
#include "webviews/ui_popup.hpp"

namespace kiv::webviews {

namespace {

using shell::Shell;
using Result = std::expected<void, std::string>;

std::string not_found(std::string_view label) {
    return "webview '" + std::string(label) + "' not found";
}

std::string not_a_child(std::string_view label) {
    return "webview '" + std::string(label) + "' is not a child web view";
}

void answer(shell::Call& call, const Result& r) {
    if (r)
        call.reply.resolve();
    else
        call.reply.reject(r.error());
}

// Runs fn on the main thread and waits for its answer (the registry and every web view
// are touched there only).
template <class Fn> auto on_main(Fn fn) -> decltype(fn()) {
    std::optional<decltype(fn())> out;
    shell::run_on_main_thread_and_wait([&] { out.emplace(fn()); });
    return std::move(*out);
}

// Looks a label up among all web views of the application and hands the view to fn.
template <class Fn> Result with_view(Shell& shell, const std::string& label, Fn fn) {
    return on_main([&]() -> Result {
        auto* registry = shell.webviews();
        WebKitWebView* view = registry ? registry->find(label) : nullptr;
        if (!view)
            return std::unexpected(not_found(label));
        return fn(*registry, view);
    });
}

constexpr std::size_t kPageAnswerMax = 256;

// The script runs as the body of a function, so it may return a value or a promise. What a
// page's script gives back is the page's say: only a short text is passed on, and a throw, a
// rejection or any other value answers null, as before the answer waited for the script.
void run_page_script(WebKitWebView* view, const std::string& js, shell::Reply reply) {
    webkit_web_view_call_async_javascript_function(
        view, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<shell::Reply> reply(static_cast<shell::Reply*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error);
            nlohmann::json out = nullptr;
            if (value && jsc_value_is_string(value)) {
                g_autofree char* text = jsc_value_to_string(value);
                if (text && std::strlen(text) <= kPageAnswerMax &&
                    g_utf8_validate(text, -1, nullptr))
                    out = std::string(text);
            }
            reply->resolve(std::move(out));
        },
        new shell::Reply(std::move(reply)));
}

} // namespace

namespace {

// A navigation of a view: a tab's view takes it even when its page has stopped answering.
void go(WebKitWebView* view, std::function<void(WebKitWebView*)> step) {
    if (TabView* tab = TabView::of(view))
        tab->go(std::move(step));
    else
        step(view);
}

// A command on the view of a label that only acts on it.
template <class Fn> void on_view(shell::Call& call, const std::string& label, Fn fn) {
    answer(call, with_view(Shell::from(*call.app), label,
                           [&](shell::WebviewRegistry&, WebKitWebView* view) -> Result {
                               return fn(view);
                           }));
}

template <class Fn> void on_labelled_view(shell::Call call, Fn fn) {
    auto args = TRY_OR(call.reply.reject, read_label_args(call));
    on_view(call, args.label, fn);
}

} // namespace

namespace {

enum class Created { New, Reused };

std::expected<Created, std::string> create_on_main(TabViews& tabs, Shell& shell,
                                                   const std::string& window_label,
                                                   const WebviewCreateArgs& args,
                                                   const url::Url& url) {
    auto* registry = shell.webviews();
    if (!registry || !shell.window(window_label))
        return std::unexpected("window '" + window_label + "' not found");
    if (registry->exists(args.label)) {
        write_log_line(create_reuse_line(args.label));
        registry->set_bounds(args.label, args.rect());
        return Created::Reused;
    }
    if (auto bad = label_error(args.label))
        return std::unexpected(*bad);
    const TabSwitches switches{args.glass, args.adblock, args.proxy};
    // A window a page opened for this tab is already on its way to the address, and only it
    // keeps the page's window.opener and name. The start-up page may be loading already in a
    // tab made for it at start.
    auto pending = tabs.pending().claim(args.label, url.href(), switches);
    WebKitWebView* view = pending ? pending.get() : build_tab_view(tabs, switches, args.label);
    registry->add_child(args.label, view, args.rect());
    // A tab created parked has been made invisible: it must not take the keys either. Nor does
    // one made behind the UI pop-up while that holds them (the tab re-created when a switch
    // changes its session): the pop-up would stay open without them, and no click elsewhere
    // would close it any more.
    WebKitWebView* popup = registry->find(kUiPopupLabel);
    bool popup_has_keys = popup && gtk_widget_is_focus(GTK_WIDGET(popup));
    if (gtk_widget_get_visible(GTK_WIDGET(view)) && !popup_has_keys)
        gtk_widget_grab_focus(GTK_WIDGET(view));
    TabView& tab = *TabView::of(view);
    if (!pending)
        tab.load(url);
    else if (tab.named())
        write_log_line("[kiv] webview_create adopt label=" + args.label +
                       " (the window its page opened)");
    else
        tab.name(args.label);
    return Created::New;
}

} // namespace

void webview_create(TabViews& tabs, shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_create_args(call));
    write_log_line(create_entry_line(args));
    auto url = TRY_OR(call.reply.reject, url::parse(args.url));
    if (url.scheme != "http" && url.scheme != "https")
        return call.reply.reject("blocked scheme: " + url.scheme);
    Shell& shell = Shell::from(*call.app);
    auto created =
        on_main([&] { return create_on_main(tabs, shell, call.window_label, args, url); });
    if (!created) {
        write_log_line(create_error_line(args.label, created.error()));
        return call.reply.reject(created.error());
    }
    if (*created == Created::New)
        write_log_line(create_ok_line(args.label));
    call.reply.resolve();
}

void webview_navigate(TabViews& tabs, shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_navigate_args(call));
    answer(call, with_view(Shell::from(*call.app), args.label,
                           [&](shell::WebviewRegistry&, WebKitWebView* view) -> Result {
                               auto url = TRY(url::parse(args.url));
                               bool adblock = tabs.settings().adblock.load();
                               go(view, [url, adblock](WebKitWebView* v) {
                                   load_filtered(v, url, adblock);
                               });
                               return {};
                           }));
}

void webview_set_bounds(shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_bounds_args(call));
    answer(call, with_view(Shell::from(*call.app), args.label,
                           [&](shell::WebviewRegistry& registry, WebKitWebView*) -> Result {
                               if (!registry.set_bounds(args.label, args.rect()))
                                   return std::unexpected(not_a_child(args.label));
                               return {};
                           }));
}

void webview_set_zoom(shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_zoom_args(call));
    double factor = clamp_zoom(args.factor);
    answer(call, with_view(Shell::from(*call.app), args.label,
                           [&](shell::WebviewRegistry&, WebKitWebView* view) -> Result {
                               webkit_web_view_set_zoom_level(view, factor);
                               return {};
                           }));
}

void webview_eval(shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_eval_args(call));
    // Answered once the script has run: with the text it returned or its promise settled with
    // (the interface tells the few it knows from anything a page may make up), else null.
    auto found = with_view(Shell::from(*call.app), args.label,
                           [&](shell::WebviewRegistry&, WebKitWebView* view) -> Result {
                               run_page_script(view, args.js, call.reply);
                               return {};
                           });
    if (!found)
        call.reply.reject(found.error());
}

void webview_go_back(shell::Call call) {
    on_labelled_view(std::move(call), [](WebKitWebView* view) -> Result {
        go(view, webkit_web_view_go_back);
        return {};
    });
}

void webview_go_forward(shell::Call call) {
    on_labelled_view(std::move(call), [](WebKitWebView* view) -> Result {
        go(view, webkit_web_view_go_forward);
        return {};
    });
}

void webview_reload(shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_reload_args(call));
    bool from_network = args.from_network;
    on_view(call, args.label, [&](WebKitWebView* view) -> Result {
        go(view, from_network ? webkit_web_view_reload_bypass_cache : webkit_web_view_reload);
        return {};
    });
}

void webview_stop(shell::Call call) {
    on_labelled_view(std::move(call), [](WebKitWebView* view) -> Result {
        webkit_web_view_stop_loading(view);
        return {};
    });
}

void webview_print(shell::Call call) {
    on_labelled_view(std::move(call), [](WebKitWebView* view) -> Result {
        if (!GTK_IS_WINDOW(gtk_widget_get_root(GTK_WIDGET(view))))
            return std::unexpected(std::string("the page is not in a window"));
        show_print_dialog(view);
        return {};
    });
}

void webview_end_process(shell::Call call) {
    on_labelled_view(std::move(call), [](WebKitWebView* view) -> Result {
        TabView* tab = TabView::of(view);
        if (!tab)
            return std::unexpected(std::string("not a tab's web view"));
        tab->end_process();
        return {};
    });
}

void permission_answer(shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_permission_answer_args(call));
    on_view(call, args.label, [&](WebKitWebView* view) -> Result {
        TabView* tab = TabView::of(view);
        if (!tab || !tab->answer_permission(args.id, args.allow))
            return std::unexpected("no permission request " + args.id);
        return {};
    });
}

void download_cancel(shell::Call call) {
    auto id = TRY_OR(call.reply.reject, shell::arg<std::string>(call, "id"));
    bool cancelled = on_main([&] { return cancel_download(id); });
    if (!cancelled)
        return call.reply.reject("no download " + id + " is running");
    call.reply.resolve();
}

void webview_destroy(shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_label_args(call));
    write_log_line(destroy_line(args.label));
    answer(call, with_view(Shell::from(*call.app), args.label,
                           [&](shell::WebviewRegistry& registry, WebKitWebView* view) -> Result {
                               // The interface's own web view and the pop-up windows' are
                               // not closed from here: without them the window is useless.
                               shell::Rect placed;
                               if (!registry.child_rect(args.label, placed))
                                   return std::unexpected(not_a_child(args.label));
                               webkit_web_view_stop_loading(view);
                               auto closing = shell::GRef<WebKitWebView>::ref(view);
                               registry.remove(args.label);
                               close_tab_view(std::move(closing));
                               return {};
                           }));
}

void webview_focus(shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_label_args(call));
    Shell& shell = Shell::from(*call.app);
    // A tab that is still to be created is not refused: its page takes the focus when it comes.
    answer(call, on_main([&]() -> Result {
               auto* registry = shell.webviews();
               if (!registry || !registry->focus(args.label))
                   return std::unexpected(not_a_child(args.label));
               return {};
           }));
}

void clear_browsing_data(TabViews& tabs, shell::Call call) {
    Shell& shell = Shell::from(*call.app);
    bool cleared = on_main([&] {
        auto* registry = shell.webviews();
        WebKitWebView* interface_view =
            shell.main_window() ? shell.main_window()->interface_view() : nullptr;
        // The tab sessions keep data on disk even while no tab is open: clear them always.
        TabSessions& tab_sessions = tabs.sessions();
        std::set<WebKitNetworkSession*> sessions{tab_sessions.direct(), tab_sessions.tunnelled()};
        WebKitNetworkSession* interface_session = nullptr;
        for (const auto& label : registry ? registry->labels() : std::vector<std::string>{}) {
            WebKitWebView* view = registry->find(label);
            WebKitNetworkSession* session =
                view ? webkit_web_view_get_network_session(view) : nullptr;
            if (!session)
                continue;
            if (view == interface_view)
                interface_session = session;
            else
                sessions.insert(session);
        }
        int accepted = 0;
        auto clear = [&](WebKitNetworkSession* session, WebKitWebsiteDataTypes types) {
            WebKitWebsiteDataManager* manager =
                session ? webkit_network_session_get_website_data_manager(session) : nullptr;
            if (!manager)
                return;
            webkit_website_data_manager_clear(
                manager, types, 0, nullptr,
                +[](GObject* source, GAsyncResult* result, gpointer) {
                    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                             result, nullptr);
                },
                nullptr);
            ++accepted;
        };
        for (auto* session : sessions)
            if (session != interface_session)
                clear(session, WEBKIT_WEBSITE_DATA_ALL);
        // The interface keeps its state in its own storage; the rest of its data (caches,
        // cookies) is site data like any other.
        if (interface_session)
            clear(interface_session,
                  static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_ALL &
                                                      ~(WEBKIT_WEBSITE_DATA_LOCAL_STORAGE |
                                                        WEBKIT_WEBSITE_DATA_SESSION_STORAGE |
                                                        WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES)));
        return accepted > 0;
    });
    if (cleared)
        call.reply.resolve();
    else
        call.reply.reject("no webview to clear");
}

// The engine reports GTK's dark preference to every page as prefers-color-scheme, and follows
// the setting when it changes, so live pages restyle too. It is one setting for the whole
// display: the interface's own view hears it as well, and its style sheet doesn't ask.
void set_color_scheme(shell::Call call) {
    auto dark = TRY_OR(call.reply.reject, shell::arg<bool>(call, "dark"));
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return call.reply.reject("no display to set the colour scheme on");
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    call.reply.resolve();
}

} // namespace kiv::webviews
