/*
 * Connects one tab's web view to the interface. install_tab_handlers makes a shared TabState
 * holding the app and the label, and gives one share to the view (under kStateKey, where name_tab
 * finds it), one to the load-changed connection and one to the shortcut lambda, so a label set
 * later reaches every handler. Load starts and finishes become kiv-page-load events and shortcut
 * commands become logged kiv-cmd events, both held back while the label is empty. decide-policy
 * passes responses to the download check and holds navigations to the navigation filter.
 */
#include "webviews/tab_handlers.hpp"

#include <memory>

#include "bridge/adblock.hpp"
#include "shell/app_handle.hpp"
#include "url/url.hpp"
#include "webviews/navigation_filter.hpp"
#include "webviews/shortcut_controller.hpp"
#include "webviews/tab_downloads.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_payloads.hpp"
#include "webviews/tab_rules.hpp"

namespace kiv::webviews {

namespace {

// app is not owned. label is empty until the tab is named, and name_tab changes it in place for
// all holders of the share.
struct TabState {
    shell::AppHandle* app;
    std::string label;
};
using TabStatePtr = std::shared_ptr<TabState>;

// Each signal connection holds its own share of the state, so whichever object goes last
// frees it.
template <class Fn> void connect(gpointer instance, const char* signal, Fn fn, TabStatePtr state) {
    // The heap-held shared_ptr is the closure data; GLib runs the destroy notify when the handler
    // is disconnected or the instance is finalized, which drops this connection's share.
    g_signal_connect_data(
        instance, signal, G_CALLBACK(fn), new TabStatePtr(std::move(state)),
        +[](gpointer data, GClosure*) { delete static_cast<TabStatePtr*>(data); },
        GConnectFlags(0));
}

// Valid only for data passed through connect above: a heap TabStatePtr*, dereferenced once to the
// pointer and once to the state.
TabState& state_of(gpointer data) {
    return **static_cast<TabStatePtr*>(data);
}

// Key of the view's own share; g_object_set_data_full deletes it when the view is finalized or the
// key is set again.
constexpr const char* kStateKey = "kiv-tab-state";

// A tab without a label sends nothing, not even the log line; otherwise the log line is written
// first, then kiv-cmd is emitted.
void run_bridge(TabState& tab, const std::string& cmd) {
    if (tab.label.empty())
        return;
    write_log_line(cmd_bridge_line(cmd, tab.label));
    tab.app->emit("kiv-cmd", cmd_payload(cmd, tab.label));
}

// Returning TRUE means the decision was made here; FALSE leaves it to the engine's default. Other
// decision types, such as new-window actions, are not handled here.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return download_if_not_shown(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A request without a URI is parsed as empty text. That fails, so the navigation is logged and
    // ignored.
    auto parsed = url::parse(uri ? uri : "");
    if (!parsed) {
        write_log_line(unparsable_navigation_line(uri ? uri : ""));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The ad-block flag is read on every navigation, so toggling it affects the next decision
    // without reinstalling handlers.
    NavigationVerdict verdict = decide_navigation(*parsed, bridge::adblock_enabled().load());
    switch (verdict.kind) {
    case NavigationVerdict::Kind::Allow:
        return FALSE;
    case NavigationVerdict::Kind::Cancel:
        write_log_line(verdict.log_line);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Reached only by a verdict kind outside the two cases above; the engine then decides.
    return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // Redirected and committed events are skipped, so each load reports at most two events:
    // loading true at start and false at finish.
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED)
        return;
    TabState& tab = state_of(data);
    // A tab the interface has not named yet tells it where it stands once it is named.
    if (tab.label.empty())
        return;
    const char* uri = webkit_web_view_get_uri(view);
    tab.app->emit("kiv-page-load", page_load_payload(tab.label, event == WEBKIT_LOAD_STARTED,
                                                     normalised_address(uri ? uri : "")));
}

} // namespace

// The view's share is stored before any signal is connected, so name_tab can find the state as
// soon as this returns. decide-policy gets no data because it needs no tab state.
void install_tab_handlers(shell::AppHandle& app, WebKitWebView* view, std::string label) {
    auto state = std::make_shared<TabState>(TabState{&app, std::move(label)});
    g_object_set_data_full(
        G_OBJECT(view), kStateKey, new TabStatePtr(state),
        +[](gpointer data) { delete static_cast<TabStatePtr*>(data); });
    connect(view, "load-changed", on_load_changed, state);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    // Every command the key bridge hands over is sent, and the lambda returns true for each.
    install_shortcut_keys(GTK_WIDGET(view), [state](std::string_view cmd) {
        run_bridge(*state, std::string(cmd));
        return true;
    });
}

// This state is not stored on the view, so name_tab cannot rename it; the label given here is
// final.
void install_interface_tab_keys(shell::AppHandle& app, WebKitWebView* view, std::string label) {
    auto state = std::make_shared<TabState>(TabState{&app, std::move(label)});
    install_shortcut_keys(GTK_WIDGET(view), [state](std::string_view cmd) {
        // Any other command is declined (false) and left to the interface's document.
        if (cmd != "next-tab" && cmd != "prev-tab")
            return false;
        run_bridge(*state, std::string(cmd));
        return true;
    });
}

void name_tab(WebKitWebView* view, std::string label) {
    auto* state = static_cast<TabStatePtr*>(g_object_get_data(G_OBJECT(view), kStateKey));
    // Views that never had install_tab_handlers have no state here, and an empty label would leave
    // the tab unnamed, so both are ignored.
    if (!state || label.empty())
        return;
    TabState& tab = **state;
    tab.label = std::move(label);
    const char* uri = webkit_web_view_get_uri(view);
    // With no address yet there is nothing to report; the first load-changed will report it under
    // the new label.
    if (!uri || !*uri)
        return;
    // Loading is read from the view now, because the start event this tab may already have had was
    // held back while it had no label.
    tab.app->emit("kiv-page-load", page_load_payload(tab.label, webkit_web_view_is_loading(view),
                                                     normalised_address(uri)));
}

} // namespace kiv::webviews
