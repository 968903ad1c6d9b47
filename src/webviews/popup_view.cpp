/*
 * Makes the web views for pop-up pages and routes each navigation or new-window decision through
 * the caller's handler. The handler lives on the heap for as long as the signal connection does.
 */
#include "webviews/popup_view.hpp"

#include <string>

#include "shell/gref.hpp"

namespace kiv::webviews {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    // Response decisions get the default handling, because FALSE leaves them to the engine.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto& handler = *static_cast<PopupNavigationHandler*>(data);
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A request with no address reaches the handler as an empty view.
    bool allow = handler(uri ? std::string_view(uri) : std::string_view());
    // A pop-up never opens a window; a choice sent through one still counts.
    if (!allow || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        webkit_policy_decision_ignore(decision);
    else
        webkit_policy_decision_use(decision);
    return TRUE;
}

// Runs when the signal closure is destroyed, which frees the handler that was copied to the heap
// in new_popup_view.
void delete_handler(gpointer data, GClosure*) {
    delete static_cast<PopupNavigationHandler*>(data);
}

} // namespace

WebKitWebView* new_popup_view(PopupNavigationHandler handler) {
    auto session = shell::GRef<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
    // The default context is never the interface's: that one has a context of its own.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                              webkit_web_context_get_default(), "network-session",
                                              session.get(), nullptr));
    // A fully transparent background, so the window's backdrop shows through wherever the page
    // draws nothing.
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
    gtk_widget_set_focusable(GTK_WIDGET(view), TRUE);
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy),
                          new PopupNavigationHandler(std::move(handler)), delete_handler,
                          GConnectFlags(0));
    return view;
}

void load_popup_page(WebKitWebView* view, const std::string& uri) {
    webkit_web_view_load_uri(view, uri.c_str());
}

} // namespace kiv::webviews
