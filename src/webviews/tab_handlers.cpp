#include "webviews/tab_handlers.hpp"

#include <memory>

#include <nlohmann/json.hpp>

#include "bridge/adblock.hpp"
#include "shell/app_handle.hpp"
#include "shell/gref.hpp"
#include "url/url.hpp"
#include "webviews/navigation_filter.hpp"
#include "webviews/tab_downloads.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_payloads.hpp"
#include "webviews/tab_rules.hpp"

namespace kiv::webviews {

namespace {

constexpr const char* kKeyWorld = "kiv-tab-keys";
constexpr const char* kKeyHandler = "kivKeys";

// Runs in the top frame only, in a script world of its own that no page script can reach:
// it reports the Ctrl/Meta keys the top frame sees, which the key bridge's navigations
// must match before they count (the engine can't tell a top-frame navigation from a
// sub-frame's).
constexpr const char* kKeyReportScript = R"JS(
(function () {
  try {
    var handler = window.webkit.messageHandlers.kivKeys;
    window.addEventListener('keydown', function (event) {
      try {
        if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
        handler.postMessage(JSON.stringify({ code: String(event.code), shift: !!event.shiftKey }));
      } catch (e) {}
    }, true);
  } catch (e) {}
})();
)JS";

struct TabState {
    shell::AppHandle* app;
    std::string label;
    KeyBridgeGate gate;
};
using TabStatePtr = std::shared_ptr<TabState>;

// Each signal connection holds its own share of the state, so whichever object goes last
// frees it.
template <class Fn> void connect(gpointer instance, const char* signal, Fn fn, TabStatePtr state) {
    g_signal_connect_data(
        instance, signal, G_CALLBACK(fn), new TabStatePtr(std::move(state)),
        +[](gpointer data, GClosure*) { delete static_cast<TabStatePtr*>(data); },
        GConnectFlags(0));
}

TabState& state_of(gpointer data) {
    return **static_cast<TabStatePtr*>(data);
}

void run_bridge(TabState& tab, const std::string& cmd) {
    write_log_line(cmd_bridge_line(cmd, tab.label));
    tab.app->emit("kiv-cmd", cmd_payload(cmd, tab.label));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return download_if_not_shown(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    TabState& tab = state_of(data);
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto parsed = url::parse(uri ? uri : "");
    if (!parsed) {
        write_log_line(unparsable_navigation_line(uri ? uri : ""));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    NavigationVerdict verdict = decide_navigation(*parsed, bridge::adblock_enabled().load());
    switch (verdict.kind) {
    case NavigationVerdict::Kind::Allow:
        return FALSE;
    case NavigationVerdict::Kind::Cancel:
        write_log_line(verdict.log_line);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    case NavigationVerdict::Kind::Bridge:
        webkit_policy_decision_ignore(decision);
        if (tab.gate.navigation(verdict.cmd, KeyBridgeGate::Clock::now()))
            run_bridge(tab, verdict.cmd);
        return TRUE;
    }
    return FALSE;
}

void on_key_report(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    TabState& tab = state_of(data);
    if (!jsc_value_is_string(value))
        return;
    shell::GUnique<char> text(jsc_value_to_string(value));
    auto msg = nlohmann::json::parse(text.get(), nullptr, false);
    if (!msg.is_object() || !msg.contains("code") || !msg["code"].is_string() ||
        !msg.contains("shift") || !msg["shift"].is_boolean())
        return;
    auto cmd = key_bridge_command(msg["code"].get<std::string>(), msg["shift"].get<bool>());
    if (cmd && tab.gate.key_taken(*cmd, KeyBridgeGate::Clock::now()))
        run_bridge(tab, *cmd);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED)
        return;
    TabState& tab = state_of(data);
    const char* uri = webkit_web_view_get_uri(view);
    tab.app->emit("kiv-page-load", page_load_payload(tab.label, event == WEBKIT_LOAD_STARTED,
                                                     normalised_address(uri ? uri : "")));
}

} // namespace

void add_key_report_script(WebKitUserContentManager* content) {
    webkit_user_content_manager_register_script_message_handler(content, kKeyHandler, kKeyWorld);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kKeyReportScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kKeyWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void install_tab_handlers(shell::AppHandle& app, WebKitWebView* view,
                          WebKitUserContentManager* content, std::string label) {
    auto state = std::make_shared<TabState>(TabState{&app, std::move(label), {}});
    connect(view, "load-changed", on_load_changed, state);
    connect(view, "decide-policy", on_decide_policy, state);
    std::string signal = std::string("script-message-received::") + kKeyHandler;
    connect(content, signal.c_str(), on_key_report, state);
}

} // namespace kiv::webviews
