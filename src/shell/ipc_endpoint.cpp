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

void reply_now(WebKitScriptMessageReply* reply, JSCContext* ctx, const Answer& a) {
    g_autoptr(JSCValue) v = jsc_value_new_string(ctx, envelope(a).c_str());
    webkit_script_message_reply_return_value(reply, v);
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
    JSCContext* ctx = jsc_value_get_context(message);
    if (!jsc_value_is_string(message)) {
        reply_now(reply, ctx, Answer::rejected("malformed command message"));
        return TRUE;
    }
    GUnique<char> text(jsc_value_to_string(message));
    json msg = json::parse(text.get(), nullptr, false);
    if (msg.is_discarded() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
        reply_now(reply, ctx, Answer::rejected("malformed command message"));
        return TRUE;
    }
    // Local content only: should the interface view ever show anything but the embedded
    // interface, it loses the bridge.
    if (!from_interface(self->m_view)) {
        reply_now(reply, ctx, Answer::rejected("command refused: not the interface"));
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
    g_object_ref(ctx);
    call.reply = Reply([reply, ctx](Answer a) {
        run_on_main_thread([reply, ctx, a = std::move(a)] {
            reply_now(reply, ctx, a);
            webkit_script_message_reply_unref(reply);
            g_object_unref(ctx);
        });
    });
    self->m_dispatch(std::move(call));
    return TRUE;
}

} // namespace kiv::shell
