#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gref.hpp"
#include "url/url.hpp"
#include "webviews/page_failure.hpp"
#include "webviews/site_permissions.hpp"
#include "webviews/tab_payloads.hpp"

namespace kiv::webviews {

class TabViews;

// The switches a tab web view is built with; a view is never changed in place.
struct TabSwitches {
    bool glass = false;
    bool adblock = false;
    bool proxy = false;
    bool operator==(const TabSwitches&) const = default;
};

// The object of one tab web view: its label, its switches, the page that opened its window,
// and every signal of the view, each handed this object. There is one for every tab's view,
// for the start-up page's view made before the interface asks for it, and for a window a page
// opens, on its way to becoming a tab. The view owns it, so it lives exactly as long as the
// view. Main thread only.
//
// A view without a label (made before the interface named its tab) reports nothing and opens
// no windows until it is named. Once named it reports to the interface:
// - each page load's start and end (kiv-page-load), the end told first how it went: whether the
//   page came securely, or why it didn't load (kiv-page-result; the engine's own error page is
//   never shown), and an address change within the document (pushState, replaceState, a
//   fragment: kiv-page-address), which no load reports;
// - the browser's shortcut keys, taken before the page sees them (kiv-cmd);
// - a web process that ends under the page (kiv-page-crash);
// - a new-window request (target=_blank, a named target, window.open) made from a click, as
//   kiv-new-window for a tab of its own; without a user gesture it is refused, and so is every
//   one after the first that the same press of a key or a button brought. The engine's
//   related web view, which keeps window.opener and the window's name, waits in the pending
//   views for the interface's webview_create of that tab;
// - a web process that stops answering, and answers again (kiv-page-hang);
// - a page's request for the location, notifications, the camera or the microphone
//   (kiv-permission), unless the user has answered it for that site in this run already; the
//   interface's answer comes back through answer_permission. Notifications a site may show
//   go to the desktop's.
// Every navigation passes the navigation filter, a main-frame response the engine can't show
// becomes a download, and a link to a data: address is one too (never a page of its own).
class TabView {
  public:
    // The object of a tab web view; nothing for the interface's own view or a pop-up's.
    static TabView* of(WebKitWebView* view);

    // Gives view its object, connected to the view's signals; call before the first load.
    static TabView& attach(TabViews& tabs, WebKitWebView* view, std::string label,
                           TabSwitches switches, std::string opener = {});

    const std::string& label() const { return m_label; }
    bool named() const { return !m_label.empty(); }
    const TabSwitches& switches() const { return m_switches; }
    WebKitWebView* view() const { return m_view; }

    // Gives a view made before the interface asked for it the label of the interface's tab,
    // and tells the interface where its page stands now. A named view keeps its label.
    void name(std::string label);

    // Loads url unless the navigation filter would cancel it.
    void load(const url::Url& url);

    // Asks the view for a navigation (step: load, back, forward, reload). A page that has
    // stopped answering never would start it: its web process is ended first, quietly (no
    // crash is reported), and the step taken in a fresh one. One that stops answering within
    // moments of the request, before the navigation began, is treated the same.
    void go(std::function<void(WebKitWebView*)> step);

    // Ends the page's web process; the interface hears of it as of any other (kiv-page-crash).
    void end_process();

    // The user's answer to a kiv-permission request of this view's; false when it is not
    // waiting any more.
    bool answer_permission(const std::string& id, bool allow);

    TabView(const TabView&) = delete;
    TabView& operator=(const TabView&) = delete;

  private:
    TabView(TabViews& tabs, WebKitWebView* view, std::string label, TabSwitches switches,
            std::string opener);
    void connect_signals();
    void announce(const std::string& address);
    void report_command(std::string_view cmd);

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri,
                                   GError* error, gpointer self);
    static gboolean on_tls_errors(WebKitWebView*, const char* failing_uri, GTlsCertificate*,
                                  GTlsCertificateFlags errors, gpointer self);
    // Tells of the failure and puts the empty stand-in document at its address.
    void failed(PageFailure failure, std::string address, std::string detail);
    // Loads the empty document that stands at a failed address.
    void put_stand_in(std::string address);
    // Tells of the failure: the log, and the outcome the interface hears at the load's end.
    void note_failure(PageFailure failure, std::string address, std::string detail);
    // A navigation to a port no page is loaded from, refused before the engine starts it.
    void refuse_port(std::string address, std::uint16_t port);
    // The stand-in for a navigation refused in its decision, once the engine has let go of it.
    void stand_in_later(std::string address);
    void report_load(bool loading);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static void on_uri_changed(WebKitWebView*, GParamSpec*, gpointer self);
    static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                 gpointer self);
    static void on_responsive_changed(WebKitWebView*, GParamSpec*, gpointer self);
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                          gpointer self);
    static gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification,
                                         gpointer self);
    void note_input() { ++m_presses; }
    void restart_process();
    void set_hung(bool hung);

    friend void close_tab_view(shell::GRef<WebKitWebView> view);

    TabViews& m_tabs;
    WebKitWebView* m_view; // owns this object
    std::string m_label;
    TabSwitches m_switches;
    // The label of the tab whose page opened this view's window; empty for every other view.
    std::string m_opener;
    // How the current (or last) load went, and the address that failed.
    LoadOutcome m_outcome;
    std::string m_failed_address;
    // The address whose failure an empty document is asked for, until its load begins; then
    // that load is under way.
    std::string m_stand_in;
    bool m_stand_in_loading = false;
    // Loads begun in this view, so that a stand-in asked for later knows whether one came first.
    unsigned m_loads_begun = 0;
    // The interface has been told of this window (kiv-new-window).
    bool m_announced = false;
    // Its tab is gone; the view only finishes closing its page.
    bool m_closing = false;
    // Presses of keys and buttons the user made in the view, and the one that last opened a
    // window: each press opens one at most.
    unsigned long m_presses = 0;
    unsigned long m_window_press = 0;
    // Its web process is being ended to take a navigation in a fresh one: no crash.
    bool m_restarting = false;
    // The interface has been told that its web process doesn't answer.
    bool m_hung = false;
    // The navigation asked last, until it begins: taken again in a fresh process when the page
    // turns out not to answer (until m_step_deadline, in the monotonic clock's microseconds).
    std::function<void(WebKitWebView*)> m_step;
    gint64 m_step_deadline = 0;
    // Permission requests waiting for the user's answer, by the id the interface was told.
    struct AskedPermission {
        shell::GRef<WebKitPermissionRequest> request;
        std::string site;
        std::vector<Access> asked;
    };
    std::map<std::string, AskedPermission> m_asked;
};

// A new tab web view for the switches, not yet placed and with nothing loaded; the caller owns
// its floating reference. An empty label: a view made before the interface asked for it.
WebKitWebView* build_tab_view(TabViews& tabs, const TabSwitches& switches, std::string label);

// Loads url in any web view unless a tab's navigation filter would cancel it: the engine opens a
// connection to the host of an address it is asked to load before it asks the filter, so an
// ad host would be contacted although the navigation never happens. The filter's own line is
// written as it would write it.
void load_filtered(WebKitWebView* view, const url::Url& url, bool adblock);

// Lets a tab web view that has left the window close its page in its own time, and ends its
// web process when the page doesn't answer (a busy loop would otherwise outlive the tab).
void close_tab_view(shell::GRef<WebKitWebView> view);

} // namespace kiv::webviews
