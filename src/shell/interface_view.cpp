/*
 * Builds the web view that shows the interface. The storage folders are settled first, because the
 * network session is made from them, and is ephemeral when no folder can be used. The context
 * serving the assets, the user scripts and the settings are made next, and the view is then
 * created from all of them. After that the IPC endpoint is attached and the navigation, load and
 * destroy signals are connected with this object as their data. load points the view at the start
 * page, and evaluate runs the program's scripts in it.
 */
#include "shell/interface_view.hpp"

#include <filesystem>
#include <string_view>

#include "platform/folders.hpp"
#include "shell/rendering.hpp"

namespace kiv::shell {

extern const std::string_view ipc_script;

namespace {

std::filesystem::path data_folder(const char* leaf) {
    // Without a local data folder the home folder is the base, giving <home>/Kiv/<leaf>.
    auto base = platform::local_data_dir().value_or(std::filesystem::path(g_get_home_dir()));
    return base / "Kiv" / leaf;
}

bool starts_with(const char* s, std::string_view prefix) {
    // A null address matches no prefix.
    return s && std::string_view(s).starts_with(prefix);
}

void add_script(WebKitUserContentManager* content, const std::string& js) {
    // Injected into the top frame only, at document start, before the page's own scripts;
    // g_autoptr drops this function's reference on return.
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(js.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
}

} // namespace

InterfaceView::InterfaceView(Options options, AppHandle& app, std::string window_label,
                             IpcEndpoint::Dispatch dispatch)
    : m_ipc(app, std::move(window_label), std::move(dispatch)),
      m_start_page(std::move(options.start_page)),
      m_on_new_document(std::move(options.on_new_document)) {
    // m_storage lives as long as this view, so a private copy it owns is removed only with the
    // view.
    m_storage.emplace(InterfaceStorage::prepare(data_folder("interface"),
                                                std::filesystem::path(g_get_user_cache_dir()) /
                                                    "Kiv" / "interface",
                                                platform::user_temp_dir()));
    // An empty data folder means no private copy could be made: the session then keeps everything
    // in memory.
    m_session = GRef<WebKitNetworkSession>::adopt(
        m_storage->data().empty()
            ? webkit_network_session_new_ephemeral()
            : webkit_network_session_new(m_storage->data().c_str(), m_storage->cache().c_str()));
    m_context = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    options.assets.serve_on(m_context.get());

    auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // The IPC bridge defines window.__kivIpc, which the event delivery scripts call.
    add_script(content.get(), std::string(ipc_script));
    if (auto told = m_storage->interface_script(); !told.empty())
        add_script(content.get(), told);
    for (const auto& js : options.scripts)
        add_script(content.get(), js);

    // Without the engine's compositing (painting on the CPU) backdrop filters are not drawn, and
    // the interface's translucent panels would show what lies behind them at full clarity. The
    // root says so before the interface's first frame, and its panels take opaque colours.
    if (!engine_composites())
        add_script(content.get(), "document.documentElement.setAttribute('data-no-blur', '');");

    auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
    // Developer tools are on whenever KIV_DEVTOOLS is set, whatever its value.
    webkit_settings_set_enable_developer_extras(settings.get(),
                                                g_getenv("KIV_DEVTOOLS") != nullptr);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    // The interface's own right-click menu pastes with the document's paste command, which the
    // engine runs only for pages allowed to read the clipboard; this view shows only the
    // program's own pages.
    webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);

    // The context, session, content manager and settings are given as construction properties of
    // the view.
    m_view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "network-session", m_session.get(),
        "user-content-manager", content.get(), "settings", settings.get(), nullptr));
    m_ipc.attach(content.get(), m_view);
    GdkRGBA clear{0, 0, 0, 0};
    // A transparent background lets the window show through wherever the page paints nothing.
    webkit_web_view_set_background_color(m_view, &clear);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_view, "destroy", G_CALLBACK(on_destroy), this);
}

InterfaceView::~InterfaceView() {
    // A destroyed view has dropped its handlers already.
    if (!m_gone)
        g_signal_handlers_disconnect_by_data(m_view, this);
}

void InterfaceView::load() {
    // The start page is addressed under the interface's origin, as origin + "/" + start page.
    std::string uri = std::string(kInterfaceOrigin) + "/" + m_start_page;
    webkit_web_view_load_uri(m_view, uri.c_str());
}

void InterfaceView::evaluate(const std::string& script) {
    // Once the view is destroyed, scripts are dropped.
    if (m_gone)
        return;
    // No callback is given, so the script's result and any error are ignored.
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean InterfaceView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer) {
    // Every request for a new window is refused.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Other decisions, such as responses, keep the engine's default.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // The trailing "/" means an address that merely begins with the origin's text, such as a
    // longer host name, does not match; about: pages are let through.
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The interface never leaves its own origin.
    if (!starts_with(uri, std::string(kInterfaceOrigin) + "/") && !starts_with(uri, "about:")) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // FALSE leaves the navigation to the engine's default handling.
    return FALSE;
}

void InterfaceView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<InterfaceView*>(data);
    // Every load start, a reload included, begins a new document and calls the hook.
    if (event == WEBKIT_LOAD_STARTED && self->m_on_new_document)
        self->m_on_new_document();
}

void InterfaceView::on_destroy(GtkWidget*, gpointer data) {
    // evaluate and the destructor read this flag and skip the view once it is set.
    static_cast<InterfaceView*>(data)->m_gone = true;
}

} // namespace kiv::shell
