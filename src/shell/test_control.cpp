/*
 * Serves the end-to-end test harness over a Unix socket. on_incoming wraps each client in a shared
 * Connection, and read_next and on_line loop: they read one JSON line, answer it and queue the
 * next read. Scripts run through evaluate are kept in a shared list of PendingEval, so
 * on_load_changed can answer them with an error when their page is replaced, and on_js_done then
 * drops the entry without sending twice. The call observer that install_test_control sets appends
 * every dispatched call to a process-wide log, and the calls request reads it back from an index.
 */
#include "shell/test_control.hpp"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>

#include <memory>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "shell/crash_report.hpp"
#include "shell/main_window.hpp"

namespace kiv::shell {

namespace {

using nlohmann::json;

// Every command dispatched, in order (main thread only).
json& call_log() {
    // Heap-allocated and never deleted, so no destructor runs for it at exit.
    static json* log = new json(json::array());
    return *log;
}

json calls_from(const json& req) {
    // A non-object request, or one without from, reads from index 0; a from at or past the end
    // gives an empty array, as from 5 on a log of 3 calls does.
    const std::size_t from = req.is_object() ? req.value("from", std::size_t{0}) : 0;
    json out = json::array();
    const json& log = call_log();
    for (std::size_t i = from; i < log.size(); ++i)
        out.push_back(log[i]);
    return out;
}

// One client of the control socket. Scripts still running when it goes (a test that stopped
// waiting, the harness closing the socket as it stops the program) keep it until they end,
// and their answers then go nowhere.
struct Connection {
    Shell* shell;
    GRef<GSocketConnection> conn;
    GRef<GDataInputStream> in;
    GOutputStream* out; // the connection's own
    // Set once the read side reports end of stream or an error; send then drops every answer,
    // those of scripts still running included.
    bool closed = false;
};
using ConnectionPtr = std::shared_ptr<Connection>;

void send(const ConnectionPtr& c, const json& answer) {
    if (c->closed)
        return;
    // Compact one-line JSON, with invalid UTF-8 replaced instead of thrown on, ended by a newline
    // so the client can split answers by line.
    std::string line = answer.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    // A blocking write whose errors are ignored; a failed write does not mark the connection
    // closed.
    g_output_stream_write_all(c->out, line.data(), line.size(), nullptr, nullptr, nullptr);
}

json describe_webviews(Shell& shell) {
    json list = json::array();
    auto* reg = shell.webviews();
    // Before the registry exists the answer is an empty list.
    if (!reg)
        return list;
    for (const auto& label : reg->labels()) {
        json item{{"label", label}};
        WebKitWebView* v = reg->find(label);
        Rect r;
        // Only placed children have a rectangle, so views added by name get no rect key.
        if (reg->child_rect(label, r))
            item["rect"] = {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
        item["visible"] = gtk_widget_get_visible(GTK_WIDGET(v)) != FALSE;
        item["focus"] = gtk_widget_has_focus(GTK_WIDGET(v)) != FALSE;
        const char* uri = webkit_web_view_get_uri(v);
        item["uri"] = uri ? uri : "";
        item["zoom"] = webkit_web_view_get_zoom_level(v);
        list.push_back(item);
    }
    return list;
}

json describe_window(Shell& shell) {
    GtkWindow* w = shell.main_gtk_window();
    // Before the window `main` exists the answer is JSON null.
    if (!w)
        return nullptr;
    GdkSurface* s = gtk_native_get_surface(GTK_NATIVE(w));
    // Without a toplevel surface yet no state flag is set, and minimized reads false.
    GdkToplevelState state =
        s && GDK_IS_TOPLEVEL(s) ? gdk_toplevel_get_state(GDK_TOPLEVEL(s)) : GdkToplevelState(0);
    return {{"width", gtk_widget_get_width(GTK_WIDGET(w))},
            {"height", gtk_widget_get_height(GTK_WIDGET(w))},
            {"title", gtk_window_get_title(w) ? gtk_window_get_title(w) : ""},
            {"maximized", gtk_window_is_maximized(w) != FALSE},
            {"minimized", (state & GDK_TOPLEVEL_STATE_MINIMIZED) != 0},
            {"decorated", gtk_window_get_decorated(w) != FALSE},
            {"visible", gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE}};
}

// A script sent to a page that is then replaced (a navigation committing, the interface's first
// document replacing the blank one) is never answered by the engine; the caller is told so when
// the new document commits, and may ask the new one.
struct PendingEval {
    ConnectionPtr connection;
    json id;
    WebKitWebView* view;
    // Set once a page commit has told the client; on_js_done then stays silent, so each request
    // gets one answer.
    bool answered = false;
};

std::vector<PendingEval*>& pending_evals() {
    static auto* pending = new std::vector<PendingEval*>();
    return *pending;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    for (PendingEval* p : pending_evals()) {
        // Only this view's unanswered scripts; entries stay in the list until their own completion
        // arrives.
        if (p->view != view || p->answered)
            continue;
        p->answered = true;
        send(p->connection, {{"id", p->id}, {"error", "the page was replaced before it answered"}});
    }
}

void on_js_done(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingEval*>(data);
    // Removed first, so a later commit on this view no longer sees the entry; it is deleted at the
    // end whichever answer went out.
    std::erase(pending_evals(), pending);
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), result, &error);
    json answer{{"id", pending->id}};
    if (error) {
        answer["error"] = error->message;
    } else {
        json v = nullptr;
        if (value && !jsc_value_is_undefined(value)) {
            // A value with no JSON form, or text that fails to parse (discarded, since exceptions
            // are off), is answered as null.
            if (g_autofree char* text = jsc_value_to_json(value, 0))
                v = json::parse(text, nullptr, false);
        }
        answer["ok"] = v.is_discarded() ? json(nullptr) : v;
    }
    if (!pending->answered)
        send(pending->connection, answer);
    delete pending;
}

void evaluate(const ConnectionPtr& c, const json& id, WebKitWebView* view, const std::string& js) {
    // Object data marks a view whose load-changed handler is already connected, so repeated evals
    // don't stack handlers.
    if (!g_object_get_data(G_OBJECT(view), "kiv-test-control")) {
        g_object_set_data(G_OBJECT(view), "kiv-test-control", GINT_TO_POINTER(1));
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    }
    auto* pending = new PendingEval{c, id, view};
    pending_evals().push_back(pending);
    // pending travels as user data and is freed only in on_js_done.
    webkit_web_view_call_async_javascript_function(view, js.c_str(), static_cast<gssize>(js.size()),
                                                   nullptr, nullptr, nullptr, nullptr, on_js_done,
                                                   pending);
}

void read_next(ConnectionPtr c);

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the heap-held shared pointer read_next passed as user data, so the Connection
    // lives while a read or a script still needs it.
    ConnectionPtr c = std::move(*std::unique_ptr<ConnectionPtr>(static_cast<ConnectionPtr*>(data)));
    gsize len = 0;
    g_autofree char* line = g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source),
                                                                      result, &len, nullptr);
    // A null line means end of stream or a read error: the connection is marked closed and no read
    // is queued, so the loop ends.
    if (!line) {
        c->closed = true;
        return;
    }
    // Malformed JSON gives a discarded value, not an exception; then id is null and op empty, so
    // the answer is unknown op.
    json req = json::parse(line, nullptr, false);
    json id = req.is_object() && req.contains("id") ? req["id"] : json(nullptr);
    std::string op = req.is_object() ? req.value("op", "") : "";
    Shell& shell = *c->shell;
    if (op == "eval") {
        std::string label = req.value("webview", "main");
        std::string js = req.value("js", "");
        auto* reg = shell.webviews();
        WebKitWebView* view = reg ? reg->find(label) : nullptr;
        if (!view) {
            send(c, {{"id", id}, {"error", "no web view " + label}});
        } else {
            evaluate(c, id, view, js);
        }
    } else if (op == "webviews") {
        send(c, {{"id", id}, {"ok", describe_webviews(shell)}});
    } else if (op == "window") {
        send(c, {{"id", id}, {"ok", describe_window(shell)}});
    } else if (op == "calls") {
        send(c, {{"id", id}, {"ok", calls_from(req)}});
    } else {
        send(c, {{"id", id}, {"error", "unknown op"}});
    }
    // The next read is queued only after this answer is written, so requests on one connection are
    // handled in order, though an eval's answer may come after later ones.
    read_next(c);
}

void read_next(ConnectionPtr c) {
    GDataInputStream* in = c->in.get();
    g_data_input_stream_read_line_async(in, G_PRIORITY_DEFAULT, nullptr, on_line,
                                        new ConnectionPtr(std::move(c)));
}

gboolean on_incoming(GSocketService*, GSocketConnection* conn, GObject*, gpointer data) {
    auto c = std::make_shared<Connection>();
    c->shell = static_cast<Shell*>(data);
    // The service's connection is borrowed; the extra reference keeps it open for the Connection.
    c->conn = GRef<GSocketConnection>::ref(conn);
    c->in = GRef<GDataInputStream>::adopt(
        g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(conn))));
    // Not referenced: it belongs to conn, which the Connection holds.
    c->out = g_io_stream_get_output_stream(G_IO_STREAM(conn));
    read_next(std::move(c));
    return TRUE;
}

} // namespace

void install_test_control(Shell& shell) {
    // Runs even when no socket is asked for.
    report_crashes();
    const char* path = g_getenv("KIV_TEST_CONTROL");
    if (!path || !*path)
        return;
    // Lets the harness prepare the interface's page before its own script runs (its stored
    // state, say), exactly as that state would be after earlier sessions.
    const char* prelude = g_getenv("KIV_TEST_UI_PRELUDE");
    if (prelude && *prelude)
        shell.add_interface_script(prelude);
    shell.set_call_observer([](const Call& call) {
        call_log().push_back({{"cmd", call.name}, {"args", call.args}});
    });
    // A socket file already at the path would make binding fail; a failed bind is only logged, and
    // the service still starts with no address.
    g_unlink(path);
    GSocketService* service = g_socket_service_new();
    g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path);
    g_autoptr(GError) error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error))
        base::write_log_line(std::string("[kiv] test control: ") + error->message);
    // The Shell is passed by address, so it must outlive the service.
    g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), &shell);
    g_socket_service_start(service);
}

} // namespace kiv::shell
