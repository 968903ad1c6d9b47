#include "shell/ipc_endpoint.hpp"

#include <string_view>

#include "shell/asset_server.hpp"
#include "shell/main_thread.hpp"

namespace kiv::shell {

namespace {

using nlohmann::json;

constexpr const char* kHandlerName = "kiv";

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

bool from_interface(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && std::string_view(uri).starts_with(std::string(kInterfaceOrigin) + "/");
}

} // namespace

IpcEndpoint::IpcEndpoint(AppHandle& app, std::string window_label, Dispatch dispatch)
    : m_app(app), m_window_label(std::move(window_label)), m_dispatch(std::move(dispatch)) {}

IpcEndpoint::~IpcEndpoint() {
    if (m_content)
        g_signal_handlers_disconnect_by_data(m_content.get(), this);
}

void IpcEndpoint::attach(WebKitUserContentManager* content, WebKitWebView* view) {
    m_content = GRef<WebKitUserContentManager>::ref(content);
    m_view = view;
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::kiv", G_CALLBACK(on_message),
                     this);
}

gboolean IpcEndpoint::on_message(WebKitUserContentManager*, JSCValue* message,
                                 WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<IpcEndpoint*>(data);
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
    if (!from_interface(self->m_view)) {
        reply_now(reply, Answer::rejected("command refused: not the interface"));
        return TRUE;
    }

    Call call;
    call.name = msg["cmd"].get<std::string>();
    if (msg.contains("args") && msg["args"].is_object())
        call.args = msg["args"];
    call.webview_label = self->m_window_label;
    call.window_label = self->m_window_label;
    call.app = &self->m_app;
    // The answer may come from a worker thread, but the engine's objects are taken and let
    // go of on the main thread only.
    webkit_script_message_reply_ref(reply);
    call.reply = Reply([reply](Answer a) {
        run_on_main_thread([reply, a = std::move(a)] {
            reply_now(reply, a);
            webkit_script_message_reply_unref(reply);
        });
    });
    self->m_dispatch(std::move(call));
    return TRUE;
}

} // namespace kiv::shell
