#include "shell/main_window.hpp"

#include <brotli/decode.h>

#include <cmath>
#include <filesystem>
#include <string_view>

#include "platform/folders.hpp"
#include "shell/main_thread.hpp"
#include "shell/resize_edges.hpp"
#include "shell/shell.hpp"

namespace kiv::shell {

extern const std::string_view ipc_script;

namespace {

using nlohmann::json;

std::string envelope(const Answer& a) {
    json env =
        a.ok ? json{{"ok", true}, {"value", a.value}} : json{{"ok", false}, {"error", a.error}};
    return env.dump(-1, ' ', false, json::error_handler_t::replace);
}

// An answer travels as the text of the reply's error message, which the engine hands on as it
// is; the interface's bridge reads the envelope from it. A reply value would have to be a
// JavaScript value of ours, and the engine reads it in the JavaScript context it deserializes
// messages in, which it drops after ten idle seconds and makes anew: an answer that comes later
// (an AI request, a time-out) would hand it a value of another, possibly released, context and
// virtual machine. A text needs no JavaScript value on this side at all.
void reply_now(WebKitScriptMessageReply* reply, const Answer& a) {
    webkit_script_message_reply_return_error_message(reply, envelope(a).c_str());
}

std::filesystem::path data_folder(const char* leaf) {
    auto base = platform::local_data_dir().value_or(std::filesystem::path(g_get_home_dir()));
    return base / "Kiv" / leaf;
}

bool starts_with(const char* s, std::string_view prefix) {
    return s && std::string_view(s).substr(0, prefix.size()) == prefix;
}

} // namespace

MainWindow::MainWindow(Shell& shell, GtkApplication* app) : m_shell(shell) {
    const auto& cfg = shell.config().window;
    m_window = GTK_WINDOW(gtk_application_window_new(app));
    gtk_window_set_title(m_window, cfg.title.c_str());
    gtk_window_set_default_size(m_window, cfg.width, cfg.height);
    gtk_widget_set_size_request(GTK_WIDGET(m_window), cfg.min_width, cfg.min_height);
    gtk_window_set_decorated(m_window, !cfg.decorations ? FALSE : TRUE);
    gtk_widget_add_css_class(GTK_WIDGET(m_window), "kiv-main");

    // The frame holds the window's resize borders above everything the overlay shows, the
    // tabs' web views and pop-ups included.
    GtkOverlay* frame = GTK_OVERLAY(gtk_overlay_new());
    gtk_window_set_child(m_window, GTK_WIDGET(frame));
    m_overlay = GTK_OVERLAY(gtk_overlay_new());
    gtk_overlay_set_child(frame, GTK_WIDGET(m_overlay));
    add_resize_edges(m_window, frame);
    build_interface_view();
    gtk_overlay_set_child(m_overlay, GTK_WIDGET(m_view));
    m_registry = std::make_unique<WebviewRegistry>(m_overlay);
    m_registry->add_named(cfg.label, m_view);

    g_signal_connect(m_window, "close-request", G_CALLBACK(on_close_request), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);

    // The drag region moves the window from the press that started it, so remember the
    // last press before the web view takes it.
    GtkEventController* legacy = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
    g_signal_connect(legacy, "event", G_CALLBACK(on_capture_event), this);
    gtk_widget_add_controller(GTK_WIDGET(m_window), legacy);
}

MainWindow::~MainWindow() {
    if (m_last_press)
        gdk_event_unref(m_last_press);
}

void MainWindow::build_interface_view() {
    auto data = data_folder("interface");
    auto cache = std::filesystem::path(g_get_user_cache_dir()) / "Kiv" / "interface";
    m_session =
        GRef<WebKitNetworkSession>::adopt(webkit_network_session_new(data.c_str(), cache.c_str()));
    m_context = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    webkit_web_context_register_uri_scheme(m_context.get(), kInterfaceScheme, on_scheme_request,
                                           this, nullptr);
    auto* security = webkit_web_context_get_security_manager(m_context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kInterfaceScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kInterfaceScheme);

    auto* ucm = webkit_user_content_manager_new();
    auto add_script = [&](std::string_view js) {
        std::string text(js);
        auto* script =
            webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    };
    add_script(ipc_script);
    for (const auto& js : m_shell.m_interface_scripts)
        add_script(js);
    // Only the interface's content manager carries the handler: no other web view can even
    // see the bridge.
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "kiv", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::kiv", G_CALLBACK(on_message), this);

    auto* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, g_getenv("KIV_DEVTOOLS") != nullptr);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The interface's own right-click menu pastes with the document's paste command, which the
    // engine runs only for pages allowed to read the clipboard; this view shows only the
    // program's own pages.
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

    m_view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "network-session",
                     m_session.get(), "user-content-manager", ucm, "settings", settings, nullptr));
    g_object_unref(ucm);
    g_object_unref(settings);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(m_view, &clear);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
}

void MainWindow::load_interface() {
    std::string uri = std::string(kInterfaceOrigin) + "/" + m_shell.config().window.url;
    webkit_web_view_load_uri(m_view, uri.c_str());
}

void MainWindow::evaluate_in_interface(const std::string& script) {
    if (m_gone)
        return;
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void MainWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/")
        path = "/index.html";

    const manifest::Asset* found = nullptr;
    if (uri.substr(0, std::string_view(kInterfaceOrigin).size() + 1) ==
        std::string(kInterfaceOrigin) + "/")
        for (const auto& a : self->m_shell.m_assets)
            if (a.path == path)
                found = &a;

    std::string body;
    int status = 200;
    std::string type;
    if (found) {
        body.resize(found->size);
        size_t out = body.size();
        if (BrotliDecoderDecompress(
                found->brotli.size(), reinterpret_cast<const uint8_t*>(found->brotli.data()), &out,
                reinterpret_cast<uint8_t*>(body.data())) != BROTLI_DECODER_RESULT_SUCCESS) {
            status = 500;
            body = "corrupt asset";
            type = "text/plain";
        } else {
            body.resize(out);
            type = std::string(manifest::content_type(path));
        }
    } else {
        status = 404;
        body = "Not found";
        type = "text/plain";
    }
    auto semicolon = type.find(';');
    std::string mime = type.substr(0, semicolon);

    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy",
                                self->m_shell.config().csp.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean MainWindow::on_message(WebKitUserContentManager*, JSCValue* message,
                                WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (!jsc_value_is_string(message)) {
        reply_now(reply, Answer::rejected("malformed command message"));
        return TRUE;
    }
    GUnique<char> text(jsc_value_to_string(message));
    json msg = json::parse(text.get(), nullptr, false);
    if (msg.is_discarded() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
        reply_now(reply, Answer::rejected("malformed command message"));
        return TRUE;
    }
    // Local content only: should the interface view ever show anything but the embedded
    // interface, it loses the bridge.
    std::string origin = std::string(kInterfaceOrigin) + "/";
    if (!starts_with(webkit_web_view_get_uri(self->m_view), origin)) {
        reply_now(reply, Answer::rejected("command refused: not the interface"));
        return TRUE;
    }

    webkit_script_message_reply_ref(reply);
    Call call;
    call.name = msg["cmd"].get<std::string>();
    if (msg.contains("args") && msg["args"].is_object())
        call.args = msg["args"];
    call.webview_label = self->m_shell.config().window.label;
    call.window_label = self->m_shell.config().window.label;
    call.app = &self->m_shell;
    call.reply = Reply([reply](Answer a) {
        run_on_main_thread([reply, a = std::move(a)] {
            reply_now(reply, a);
            webkit_script_message_reply_unref(reply);
        });
    });
    self->m_shell.dispatch(std::move(call));
    return TRUE;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The interface never leaves its own origin.
    if (!starts_with(uri, std::string(kInterfaceOrigin) + "/") && !starts_with(uri, "about:")) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean MainWindow::on_close_request(GtkWindow*, gpointer data) {
    static_cast<MainWindow*>(data)->m_shell.notify_window_event(WindowEvent::CloseRequested);
    return FALSE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->m_gone)
        return;
    self->m_gone = true;
    self->m_shell.notify_window_event(WindowEvent::Destroyed);
}

namespace {

constexpr double kDragThreshold = 4;

bool travelled(GdkEvent* press, double x, double y) {
    double px = 0, py = 0;
    gdk_event_get_position(press, &px, &py);
    return std::abs(x - px) + std::abs(y - py) >= kDragThreshold;
}

} // namespace

gboolean MainWindow::on_capture_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
        if (self->m_last_press)
            gdk_event_unref(self->m_last_press);
        self->m_last_press = gdk_event_ref(event);
        self->m_button_held = gdk_button_event_get_button(event) == GDK_BUTTON_PRIMARY;
        self->m_drag_armed = false;
        gdk_event_get_position(event, &self->m_pointer_x, &self->m_pointer_y);
        break;
    case GDK_BUTTON_RELEASE:
        self->m_button_held = false;
        self->m_drag_armed = false;
        break;
    case GDK_MOTION_NOTIFY:
        gdk_event_get_position(event, &self->m_pointer_x, &self->m_pointer_y);
        if (self->m_drag_armed && self->m_button_held && self->m_last_press &&
            travelled(self->m_last_press, self->m_pointer_x, self->m_pointer_y))
            self->begin_move();
        break;
    default:
        break;
    }
    return GDK_EVENT_PROPAGATE;
}

void MainWindow::begin_move() {
    m_drag_armed = false;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
    if (!surface || !GDK_IS_TOPLEVEL(surface) || !m_last_press)
        return;
    double x = 0, y = 0;
    gdk_event_get_position(m_last_press, &x, &y);
    gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), gdk_event_get_device(m_last_press),
                            static_cast<int>(gdk_button_event_get_button(m_last_press)), x, y,
                            gdk_event_get_time(m_last_press));
}

std::expected<void, std::string> MainWindow::reachable() const {
    if (m_gone || !m_window)
        return std::unexpected("the window is gone");
    return {};
}

std::expected<void, std::string> MainWindow::minimize() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_minimize(m_window);
    return {};
}

std::expected<void, std::string> MainWindow::unminimize() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_unminimize(m_window);
    return {};
}

std::expected<bool, std::string> MainWindow::is_maximized() {
    if (auto r = reachable(); !r)
        return std::unexpected(r.error());
    return gtk_window_is_maximized(m_window) != FALSE;
}

std::expected<void, std::string> MainWindow::maximize() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_maximize(m_window);
    return {};
}

std::expected<void, std::string> MainWindow::unmaximize() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_unmaximize(m_window);
    return {};
}

std::expected<void, std::string> MainWindow::toggle_maximize() {
    auto m = is_maximized();
    if (!m)
        return std::unexpected(m.error());
    return *m ? unmaximize() : maximize();
}

std::expected<void, std::string> MainWindow::close() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_close(m_window);
    return {};
}

std::expected<void, std::string> MainWindow::set_focus() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_present(m_window);
    if (m_registry)
        m_registry->cancel_focus_request();
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
    return {};
}

std::expected<void, std::string> MainWindow::start_dragging() {
    if (auto r = reachable(); !r)
        return r;
    if (!m_last_press)
        return std::unexpected("no pointer press to drag from");
    // The interface asks on the press; the move itself starts once the pointer travels
    // while the button is still down, so a click or a double click never grabs the window.
    if (!m_button_held)
        return {};
    if (travelled(m_last_press, m_pointer_x, m_pointer_y))
        begin_move();
    else
        m_drag_armed = true;
    return {};
}

} // namespace kiv::shell
