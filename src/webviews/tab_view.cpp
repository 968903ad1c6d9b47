#include "webviews/tab_view.hpp"

#include <memory>
#include <utility>

#include "shell/app_handle.hpp"
#include "shell/rendering.hpp"
#include "webviews/ad_filter.hpp"
#include "webviews/navigation_filter.hpp"
#include "webviews/pending_views.hpp"
#include "webviews/shortcut_controller.hpp"
#include "webviews/shortcut_keys.hpp"
#include "webviews/tab_downloads.hpp"
#include "webviews/tab_init_script.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_payloads.hpp"
#include "webviews/tab_rules.hpp"
#include "webviews/tab_sessions.hpp"
#include "webviews/tab_style_sheets.hpp"
#include "webviews/tab_views.hpp"

namespace kiv::webviews {

namespace {

using shell::GRef;

constexpr const char* kTabViewKey = "kiv-tab-view";
// A page's window that the interface doesn't take for a tab by then (the user went to
// another tab before it was shown, say) is dropped; the tab then loads its address afresh.
constexpr guint kUnadoptedSeconds = 15;
// How long a closed tab's page may take to answer before its web process is ended.
constexpr guint kCloseAnswerMs = 800;
// The engine gives up on a web process a few seconds after a request it doesn't answer; one
// that it gives up on this soon after a navigation was asked has kept that navigation from
// starting.
constexpr gint64 kStepAnswerUs = 10 * G_USEC_PER_SEC;
constexpr const char* kStandIn = "<!doctype html><meta charset=\"utf-8\"><title></title>";

TabView& self_of(gpointer data) {
    return *static_cast<TabView*>(data);
}

bool is_web_address(std::string_view address) {
    auto parsed = url::parse(address);
    return parsed && (parsed->scheme == "http" || parsed->scheme == "https");
}

// The interface tells pages its colour scheme through GTK's dark preference.
bool pages_prefer_dark() {
    gboolean dark = FALSE;
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
}

void paint_glass_background(WebKitWebView* view) {
    auto colour = tab_background(true, shell::engine_composites(), pages_prefer_dark());
    if (!colour)
        return;
    GdkRGBA rgba{static_cast<float>(colour->red), static_cast<float>(colour->green),
                 static_cast<float>(colour->blue), static_cast<float>(colour->alpha)};
    webkit_web_view_set_background_color(view, &rgba);
}

// An opaque glass tab follows the interface's scheme: the start-up page's view is made before
// the interface first tells it, and the user may pick another theme while the tab lives.
void stand_glass_tab(WebKitWebView* view) {
    paint_glass_background(view);
    GtkSettings* settings = gtk_settings_get_default();
    if (shell::engine_composites() || !settings)
        return;
    g_signal_connect_object(settings, "notify::gtk-application-prefer-dark-theme",
                            G_CALLBACK(+[](GtkSettings*, GParamSpec*, gpointer view) {
                                paint_glass_background(WEBKIT_WEB_VIEW(view));
                            }),
                            view, GConnectFlags(0));
}

// The engine hands on the error of the library that failed (the resolver, the socket, TLS)
// under that library's domain; its own domains say what it cut short itself.
LoadError load_error_of(const GError* error) {
    if (error->domain == WEBKIT_NETWORK_ERROR)
        return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? LoadError::Cancelled
                                                             : LoadError::Other;
    // A navigation the program refused, or one that became a download, is no failure; a port
    // the engine never connects to is.
    if (error->domain == WEBKIT_POLICY_ERROR)
        return error->code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT
                   ? LoadError::RefusedPort
                   : LoadError::Cancelled;
    if (error->domain == G_RESOLVER_ERROR)
        return error->code == G_RESOLVER_ERROR_INTERNAL ? LoadError::Other
                                                        : LoadError::NameNotResolved;
    if (error->domain == G_TLS_ERROR)
        return error->code == G_TLS_ERROR_BAD_CERTIFICATE ? LoadError::Certificate
                                                          : LoadError::Other;
    if (error->domain != G_IO_ERROR)
        return LoadError::Other;
    switch (error->code) {
    case G_IO_ERROR_CANCELLED:
        return LoadError::Cancelled;
    case G_IO_ERROR_HOST_NOT_FOUND:
        return LoadError::NameNotResolved;
    case G_IO_ERROR_CONNECTION_REFUSED:
        return LoadError::Refused;
    case G_IO_ERROR_TIMED_OUT:
        return LoadError::TimedOut;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return LoadError::NetworkUnreachable;
    default:
        return LoadError::Other;
    }
}

// The engine's words for a certificate it doesn't trust, for the log and the page's details.
std::string certificate_problems(GTlsCertificateFlags errors) {
    static constexpr std::pair<GTlsCertificateFlags, const char*> kProblems[] = {
        {G_TLS_CERTIFICATE_UNKNOWN_CA, "issuer not trusted"},
        {G_TLS_CERTIFICATE_BAD_IDENTITY, "made for another host"},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED, "not valid yet"},
        {G_TLS_CERTIFICATE_EXPIRED, "expired"},
        {G_TLS_CERTIFICATE_REVOKED, "revoked"},
        {G_TLS_CERTIFICATE_INSECURE, "insecure algorithm"},
        {G_TLS_CERTIFICATE_GENERIC_ERROR, "unusable"},
    };
    std::string text = "TLS certificate";
    const char* separator = ": ";
    for (auto [flag, words] : kProblems)
        if (errors & flag) {
            text += separator;
            text += words;
            separator = ", ";
        }
    return text;
}

bool network_available() {
    return g_network_monitor_get_network_available(g_network_monitor_get_default());
}

// Only a page that came over https with a certificate the engine trusts.
bool loaded_securely(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    auto parsed = url::parse(uri ? uri : "");
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors{};
    return parsed && parsed->scheme == "https" &&
           webkit_web_view_get_tls_info(view, &certificate, &errors) && certificate && errors == 0;
}

} // namespace

TabView::TabView(TabViews& tabs, WebKitWebView* view, std::string label, TabSwitches switches,
                 std::string opener)
    : m_tabs(tabs), m_view(view), m_label(std::move(label)), m_switches(switches),
      m_opener(std::move(opener)) {}

TabView* TabView::of(WebKitWebView* view) {
    return view ? static_cast<TabView*>(g_object_get_data(G_OBJECT(view), kTabViewKey)) : nullptr;
}

TabView& TabView::attach(TabViews& tabs, WebKitWebView* view, std::string label,
                         TabSwitches switches, std::string opener) {
    auto* tab = new TabView(tabs, view, std::move(label), switches, std::move(opener));
    // Freed when the view is finalised, after GObject has dropped every signal handler of the
    // view: no handler of the view can outlive it.
    g_object_set_data_full(
        G_OBJECT(view), kTabViewKey, tab, +[](gpointer p) { delete static_cast<TabView*>(p); });
    tab->connect_signals();
    return *tab;
}

void TabView::connect_signals() {
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(m_view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(m_view, "notify::uri", G_CALLBACK(on_uri_changed), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(on_process_ended), this);
    g_signal_connect(m_view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed),
                     this);
    g_signal_connect(m_view, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(m_view, "show-notification", G_CALLBACK(on_show_notification), this);
    // The controllers belong to the view and go with it.
    auto command = [this](std::string_view cmd) {
        report_command(cmd);
        return true;
    };
    install_shortcut_keys(GTK_WIDGET(m_view), command, [this] { note_input(); });
    install_history_buttons(GTK_WIDGET(m_view), command, [this] { note_input(); });
}

void TabView::name(std::string label) {
    if (label.empty() || named())
        return;
    m_label = std::move(label);
    // Its events went to nobody so far.
    const char* uri = webkit_web_view_get_uri(m_view);
    if (!uri || !*uri)
        return;
    // A page that failed has ended its load, whatever its stand-in is doing.
    report_load(webkit_web_view_is_loading(m_view) && !m_outcome.failure);
}

void TabView::report_load(bool loading) {
    const char* uri = webkit_web_view_get_uri(m_view);
    std::string address = normalised_address(uri ? uri : "");
    if (loading) {
        m_tabs.app().emit("kiv-page-load", page_load_payload(m_label, true, address));
        return;
    }
    // The view may stand at the page before the one that failed; the tab stands at the one the
    // user asked for.
    if (m_outcome.failure)
        address = normalised_address(m_failed_address);
    m_tabs.app().emit("kiv-page-result", page_result_payload(m_label, address, m_outcome));
    m_tabs.app().emit("kiv-page-load", page_load_payload(m_label, false, address));
}

void TabView::load(const url::Url& url) {
    load_filtered(m_view, url, m_tabs.settings().adblock.load());
}

void TabView::go(std::function<void(WebKitWebView*)> step) {
    if (!webkit_web_view_get_is_web_process_responsive(m_view)) {
        restart_process();
        m_step = {};
        step(m_view);
        return;
    }
    m_step = step;
    m_step_deadline = g_get_monotonic_time() + kStepAnswerUs;
    step(m_view);
}

void TabView::restart_process() {
    write_log_line("[kiv] web process not answering, ended for a navigation label=" + m_label);
    m_restarting = true;
    webkit_web_view_terminate_web_process(m_view);
    m_restarting = false;
    set_hung(false);
}

void TabView::end_process() {
    m_step = {};
    webkit_web_view_terminate_web_process(m_view);
}

void TabView::report_command(std::string_view cmd) {
    if (!named())
        return;
    // The keyboard goes to the interface before the command does: keys typed straight after it
    // then queue behind it for the interface instead of reaching this page while the interface
    // is still on its way to asking for them.
    if (command_takes_keyboard(cmd))
        if (auto* window = m_tabs.app().window("main")) // the one window every tab lives in
            (void)window->set_focus();
    send_key_command(m_tabs.app(), cmd, m_label);
}

// A tab is only ever an http or https page, so a window that starts blank (the opener
// writes into it or sends it on) becomes one when it gets such an address.
void TabView::announce(const std::string& address) {
    m_announced = true;
    write_log_line("[kiv] new window label=" + m_label + " from=" + m_opener + " url=" + address);
    m_tabs.app().emit("kiv-new-window", new_window_payload(m_label, m_opener, address));
}

void TabView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    TabView& tab = self_of(data);
    // The navigation asked for has begun: its page answers.
    // The stand-in for a page that failed is no load of the user's: its tab heard of the failure
    // when the failed load ended, before the stand-in's load began. Any other load that begins is
    // the user's, even when it cut the stand-in's short before that one ended.
    if (event == WEBKIT_LOAD_STARTED) {
        tab.m_step = {};
        ++tab.m_loads_begun;
        const char* uri = webkit_web_view_get_uri(view);
        tab.m_stand_in_loading = !tab.m_stand_in.empty() && uri && tab.m_stand_in == uri;
        tab.m_stand_in.clear();
    }
    if (tab.m_stand_in_loading) {
        if (event == WEBKIT_LOAD_FINISHED)
            tab.m_stand_in_loading = false;
        return;
    }
    if (event == WEBKIT_LOAD_STARTED)
        tab.m_outcome = {};
    if (event == WEBKIT_LOAD_COMMITTED)
        tab.m_outcome.secure = loaded_securely(view);
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED)
        return;
    // A tab the interface has not named yet tells it where it stands once it is named.
    if (!tab.named())
        return;
    tab.report_load(event == WEBKIT_LOAD_STARTED);
}

// The interface tells the user why, in the tab's place; the engine's own page of one bare line
// is never shown. A load cut short (by another navigation, a download, the program) says nothing.
gboolean TabView::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri,
                                 GError* error, gpointer data) {
    TabView& tab = self_of(data);
    auto failure = page_failure_of(load_error_of(error), network_available());
    if (!failure)
        return FALSE;
    tab.failed(*failure, failing_uri ? failing_uri : "", error->message);
    return TRUE;
}

// Never a way past: the page of a certificate the engine doesn't trust is not loaded.
gboolean TabView::on_tls_errors(WebKitWebView*, const char* failing_uri, GTlsCertificate*,
                                GTlsCertificateFlags errors, gpointer data) {
    self_of(data).failed(PageFailure::Certificate, failing_uri ? failing_uri : "",
                         certificate_problems(errors));
    return TRUE;
}

void TabView::failed(PageFailure failure, std::string address, std::string detail) {
    note_failure(failure, address, std::move(detail));
    put_stand_in(std::move(address));
}

// An empty document stands at the failed address, so that the view is where its tab is: in its
// history (Back returns to the page before), in its address, and for a reload. Nothing of the
// engine's error page, nor of the page before, shows through if the view is seen.
void TabView::put_stand_in(std::string address) {
    m_stand_in = std::move(address);
    webkit_web_view_load_alternate_html(m_view, kStandIn, m_stand_in.c_str(), nullptr);
}

void TabView::note_failure(PageFailure failure, std::string address, std::string detail) {
    write_log_line("[kiv] page failed label=" + m_label +
                   " reason=" + std::string(page_failure_name(failure)) + " url=" + address + " (" +
                   detail + ")");
    m_outcome.secure = false;
    m_outcome.failure = failure;
    m_outcome.detail = std::move(detail);
    m_failed_address = std::move(address);
}

gboolean TabView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return download_if_not_shown(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto parsed = url::parse(uri ? uri : "");
    if (!parsed) {
        write_log_line(unparsable_navigation_line(uri ? uri : ""));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // A link to a data: address is a file the page made (an export, a picture): saved, under
    // the name its download attribute gives, and never shown as a page of its own, whose
    // origin the address bar could not name.
    if (parsed->scheme == "data" && webkit_navigation_action_get_navigation_type(action) ==
                                        WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    TabView& tab = self_of(data);
    NavigationVerdict verdict = decide_navigation(*parsed, tab.m_tabs.settings().adblock.load());
    if (verdict.kind == NavigationVerdict::Kind::Cancel) {
        write_log_line(verdict.log_line);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Let through, the engine would put an empty page in its place and tell nothing of why,
    // leaving that page in the tab's history. A frame's first load of such a port never gets
    // here (the engine stops it before asking); a link followed inside a frame is taken for the
    // tab's own, as nothing here tells the two apart.
    if (has_bad_port(*parsed)) {
        webkit_policy_decision_ignore(decision);
        tab.refuse_port(uri, *parsed->port);
        return TRUE;
    }
    return FALSE;
}

void TabView::refuse_port(std::string address, std::uint16_t port) {
    m_step = {};
    std::string detail = "port " + std::to_string(port) + " is not for the web";
    // Asked again where its stand-in already stands (Try again, the same address typed once
    // more), it fails the same way without another step in the tab's history.
    bool again = m_outcome.failure == PageFailure::BadPort && m_failed_address == address;
    note_failure(PageFailure::BadPort, address, std::move(detail));
    if (!again)
        stand_in_later(std::move(address));
    // No load began, so none ends to tell the interface.
    if (named())
        report_load(false);
}

// Asked for from inside the decision on the refused navigation, the engine holds the stand-in's
// load back until the view's next navigation, which it then cuts short. A load begun meanwhile
// (the user went on elsewhere) needs no stand-in.
void TabView::stand_in_later(std::string address) {
    struct Later {
        GWeakRef view;
        std::string address;
        unsigned loads_begun;
    };
    auto* later = new Later{{}, std::move(address), m_loads_begun};
    g_weak_ref_init(&later->view, m_view);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            auto* later = static_cast<Later*>(data);
            g_autoptr(WebKitWebView) view =
                static_cast<WebKitWebView*>(g_weak_ref_get(&later->view));
            TabView* tab = view ? TabView::of(view) : nullptr;
            if (tab && !tab->m_closing && tab->m_loads_begun == later->loads_begun)
                tab->put_stand_in(std::move(later->address));
            return G_SOURCE_REMOVE;
        },
        later,
        +[](gpointer data) {
            auto* later = static_cast<Later*>(data);
            g_weak_ref_clear(&later->view);
            delete later;
        });
}

GtkWidget* TabView::on_create(WebKitWebView* opener, WebKitNavigationAction* action,
                              gpointer data) {
    TabView& tab = self_of(data);
    // A tab not named yet is not in the window: nobody can have clicked in it.
    if (!tab.named())
        return nullptr;
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string uri = raw ? raw : "";
    // As pop-up blockers do: a page opens windows only on a click of the user's, and one
    // click opens one window, however many its handler asks for.
    if (!webkit_navigation_action_is_user_gesture(action)) {
        write_log_line("[kiv] new window refused (no user gesture): " + uri);
        return nullptr;
    }
    if (tab.m_presses == tab.m_window_press) {
        write_log_line("[kiv] new window refused (one per click): " + uri);
        return nullptr;
    }
    if (!uri.empty()) {
        auto parsed = url::parse(uri);
        if (!parsed) {
            write_log_line(unparsable_navigation_line(uri));
            return nullptr;
        }
        // What the tab's filter would cancel gets no tab either (pop-under ad hosts, file:).
        NavigationVerdict verdict =
            decide_navigation(*parsed, tab.m_tabs.settings().adblock.load());
        if (verdict.kind != NavigationVerdict::Kind::Allow) {
            write_log_line(verdict.log_line);
            return nullptr;
        }
    }

    tab.m_window_press = tab.m_presses;
    shell::GUnique<char> id(g_uuid_string_random());
    // The engine builds a related view from its opener's configuration: the opener's
    // session, web process and content manager (page scripts and style sheets) with it.
    auto view = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, nullptr))));
    TabView& opened = attach(tab.m_tabs, view.get(), id.get(), tab.m_switches, tab.m_label);
    if (tab.m_switches.glass)
        stand_glass_tab(view.get());
    tab.m_tabs.pending().keep(view, {}, kUnadoptedSeconds);

    std::string address = normalised_address(uri);
    if (is_web_address(address))
        opened.announce(address);
    return GTK_WIDGET(view.get());
}

void TabView::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    TabView& tab = self_of(data);
    // A step within the document (a history entry of pushState) begins no load. A load asked
    // for shows its address at once, while it is still to begin.
    if (!webkit_web_view_is_loading(view))
        tab.m_step = {};
    if (!tab.named())
        return;
    const char* uri = webkit_web_view_get_uri(view);
    std::string address = normalised_address(uri ? uri : "");
    if (!tab.m_opener.empty() && !tab.m_announced && tab.m_tabs.pending().waiting(view) &&
        is_web_address(address))
        tab.announce(address);
    // A load reports its own address, at its start and its end.
    if (webkit_web_view_is_loading(view))
        return;
    tab.m_tabs.app().emit("kiv-page-address", page_address_payload(tab.m_label, address));
}

void TabView::on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    TabView& tab = self_of(data);
    // Ended by us: its tab is already gone, or a fresh process takes its next page.
    if (tab.m_closing || tab.m_restarting)
        return;
    tab.m_step = {};
    // Gone, not stuck: the crash notice takes over.
    tab.m_hung = false;
    if (tab.named()) {
        const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory"
                                                                               : "ended";
        write_log_line("[kiv] web process ended label=" + tab.m_label + " reason=" + why);
        tab.m_tabs.app().emit("kiv-page-crash", page_crash_payload(tab.m_label, why));
    }
    // A view still waiting for its tab is of no use dead; the tab starts afresh.
    tab.m_tabs.pending().drop(view);
}

void TabView::on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    TabView& tab = self_of(data);
    bool responsive = webkit_web_view_get_is_web_process_responsive(view);
    if (!responsive && tab.m_step && g_get_monotonic_time() < tab.m_step_deadline) {
        // What kept the navigation from starting: the page gives way to it.
        auto step = std::exchange(tab.m_step, {});
        tab.restart_process();
        step(view);
        return;
    }
    if (!responsive) {
        tab.set_hung(true);
        return;
    }
    // The engine also calls a page answering when it stops waiting for it (the view left the
    // window, say): only a script that runs says the page answers.
    if (!tab.m_hung)
        return;
    webkit_web_view_evaluate_javascript(
        view, "0", -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer) {
            auto* view = WEBKIT_WEB_VIEW(source);
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value =
                webkit_web_view_evaluate_javascript_finish(view, result, &error);
            TabView* tab = TabView::of(view);
            if (value && tab && webkit_web_view_get_is_web_process_responsive(view))
                tab->set_hung(false);
        },
        nullptr);
}

void TabView::set_hung(bool hung) {
    if (hung == m_hung)
        return;
    m_hung = hung;
    if (!named())
        return;
    write_log_line(std::string("[kiv] web process ") + (hung ? "not answering" : "answers again") +
                   " label=" + m_label);
    m_tabs.app().emit("kiv-page-hang", page_hang_payload(m_label, !hung));
}

namespace {

// What a permission request asks for; nothing for the kinds a page is never given (the
// screen, device lists, pointer lock and the rest keep the engine's refusal).
std::vector<Access> asked_by(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
        return {Access::Location};
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
        return {Access::Notifications};
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media))
            return {};
        std::vector<Access> asked;
        if (webkit_user_media_permission_is_for_video_device(media))
            asked.push_back(Access::Camera);
        if (webkit_user_media_permission_is_for_audio_device(media))
            asked.push_back(Access::Microphone);
        return asked;
    }
    return {};
}

void settle_request(WebKitPermissionRequest* request, bool allow) {
    if (allow)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
}

} // namespace

gboolean TabView::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer data) {
    TabView& tab = self_of(data);
    std::vector<Access> asked = asked_by(request);
    const char* uri = webkit_web_view_get_uri(view);
    auto site = site_of(uri ? uri : "");
    if (asked.empty() || !site || !tab.named()) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    if (auto answer = tab.m_tabs.site_permissions().decided(*site, asked)) {
        settle_request(request, *answer);
        return TRUE;
    }
    shell::GUnique<char> id(g_uuid_string_random());
    std::vector<std::string> what;
    for (Access access : asked)
        what.emplace_back(access_name(access));
    tab.m_asked.emplace(
        id.get(),
        AskedPermission{shell::GRef<WebKitPermissionRequest>::ref(request), *site, asked});
    tab.m_tabs.app().emit("kiv-permission", permission_payload(id.get(), tab.m_label, *site, what));
    return TRUE;
}

bool TabView::answer_permission(const std::string& id, bool allow) {
    auto it = m_asked.find(id);
    if (it == m_asked.end())
        return false;
    AskedPermission asked = std::move(it->second);
    m_asked.erase(it);
    m_tabs.site_permissions().record(asked.site, asked.asked, allow);
    settle_request(asked.request.get(), allow);
    return true;
}

// A site the user let show notifications shows them on the desktop, each under an id of its
// own, so that a later one of the same tag replaces it there as it does in the page.
gboolean TabView::on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer) {
    GApplication* app = g_application_get_default();
    if (!app)
        return FALSE;
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    const char* tag = webkit_notification_get_tag(notification);
    std::string id = tag && *tag
                         ? std::string("kiv-page-") + tag
                         : "kiv-page-" + std::to_string(webkit_notification_get_id(notification));
    g_autoptr(GNotification) shown = g_notification_new(title && *title ? title : "Kiv");
    if (body && *body)
        g_notification_set_body(shown, body);
    g_application_send_notification(app, id.c_str(), shown);
    // Closed by its page: taken off the desktop too.
    g_signal_connect_data(
        notification, "closed", G_CALLBACK(+[](WebKitNotification*, gpointer data) {
            if (GApplication* app = g_application_get_default())
                g_application_withdraw_notification(app, static_cast<const char*>(data));
        }),
        g_strdup(id.c_str()), +[](gpointer data, GClosure*) { g_free(data); }, GConnectFlags(0));
    return TRUE;
}

WebKitWebView* build_tab_view(TabViews& tabs, const TabSwitches& switches, std::string label) {
    TabSessions& sessions = tabs.sessions();
    auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    std::string script = compose_tab_init_script(switches.glass, switches.adblock);
    g_autoptr(WebKitUserScript) init =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), init);
    add_tab_style_sheets(content.get(), switches.glass, switches.adblock);
    // Every request the page makes, not only its navigations.
    if (switches.adblock)
        tabs.ad_filter().apply(content.get());

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sessions.context(), "network-session",
                     switches.proxy ? sessions.tunnelled() : sessions.direct(),
                     "user-content-manager", content.get(), nullptr));
    TabView::attach(tabs, view, std::move(label), switches);
    if (switches.glass)
        stand_glass_tab(view);
    return view;
}

void load_filtered(WebKitWebView* view, const url::Url& url, bool adblock) {
    NavigationVerdict verdict = decide_navigation(url, adblock);
    if (verdict.kind == NavigationVerdict::Kind::Cancel) {
        write_log_line(verdict.log_line);
        return;
    }
    std::string href = url.href();
    webkit_web_view_load_uri(view, href.c_str());
}

namespace {

struct Closing {
    GRef<WebKitWebView> view;
    guint timer = 0;
};
using ClosingPtr = std::shared_ptr<Closing>;

// The first of the page's answer and the time-out settles it; the other finds nothing left.
void settle(Closing& closing, bool answered) {
    if (!closing.view)
        return;
    if (answered)
        g_clear_handle_id(&closing.timer, g_source_remove);
    closing.timer = 0;
    if (!answered)
        webkit_web_view_terminate_web_process(closing.view.get());
    closing.view = {};
}

} // namespace

void close_tab_view(GRef<WebKitWebView> view) {
    if (!view)
        return;
    if (TabView* tab = TabView::of(view.get()))
        tab->m_closing = true;
    auto closing = std::make_shared<Closing>(Closing{view, 0});
    // A page that answers a script closes with its view, unload handlers and all; one that
    // is stuck (a busy loop) would keep its web process spinning after the view is gone.
    webkit_web_view_evaluate_javascript(
        view.get(), "0", -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer p) {
            std::unique_ptr<ClosingPtr> closing(static_cast<ClosingPtr*>(p));
            g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(
                WEBKIT_WEB_VIEW(source), result, nullptr);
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
