#include "webviews/tab_handlers.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "bridge/adblock.hpp"
#include "platform/folders.hpp"
#include "shell/app_handle.hpp"
#include "url/url.hpp"
#include "webviews/navigation_filter.hpp"
#include "webviews/shortcut_controller.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_payloads.hpp"
#include "webviews/tab_rules.hpp"

namespace kiv::webviews {

namespace {

struct TabState {
    shell::AppHandle* app;
    std::string label;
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
                          WebKitPolicyDecisionType type, gpointer) {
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
    NavigationVerdict verdict = decide_navigation(*parsed, bridge::adblock_enabled().load());
    switch (verdict.kind) {
    case NavigationVerdict::Kind::Allow:
        return FALSE;
    case NavigationVerdict::Kind::Cancel:
        write_log_line(verdict.log_line);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED)
        return;
    TabState& tab = state_of(data);
    const char* uri = webkit_web_view_get_uri(view);
    tab.app->emit("kiv-page-load", page_load_payload(tab.label, event == WEBKIT_LOAD_STARTED,
                                                     normalised_address(uri ? uri : "")));
}

struct DownloadState {
    shell::AppHandle* app;
    std::string url;
    bool failed = false;
};
using DownloadStatePtr = std::shared_ptr<DownloadState>;

// Seen on this engine: a download whose destination exists fails, and the existing file is
// deleted. So the destination is a name that did not exist, taken by creating it (which
// no other download can then take too), and the download may overwrite that empty file.
std::optional<std::filesystem::path> reserve_destination(const std::filesystem::path& folder,
                                                         const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (int n = 0; n < 10000; ++n) {
        auto candidate = folder / numbered_name(name, n);
        int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

DownloadState& download_of(gpointer data) {
    return **static_cast<DownloadStatePtr*>(data);
}

template <class Fn>
void connect_download(WebKitDownload* download, const char* signal, Fn fn, DownloadStatePtr s) {
    g_signal_connect_data(
        download, signal, G_CALLBACK(fn), new DownloadStatePtr(std::move(s)),
        +[](gpointer data, GClosure*) { delete static_cast<DownloadStatePtr*>(data); },
        GConnectFlags(0));
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
    DownloadState& dl = download_of(data);
    auto folder = platform::download_dir();
    std::string name = download_file_name(suggested ? suggested : "");
    auto reserved = reserve_destination(folder, name);
    std::filesystem::path destination;
    if (reserved) {
        destination = *reserved;
        webkit_download_set_allow_overwrite(download, TRUE);
    } else {
        // Nothing could be reserved: propose the plain name without leave to overwrite, so
        // at worst the download fails and whatever is there stays.
        destination = folder / name;
    }
    webkit_download_set_destination(download, destination.c_str());
    dl.app->emit("kiv-download", download_start_payload(dl.url, destination.string()));
    return TRUE;
}

void on_download_failed(WebKitDownload*, GError*, gpointer data) {
    download_of(data).failed = true;
}

void on_download_finished(WebKitDownload* download, gpointer data) {
    DownloadState& dl = download_of(data);
    std::optional<std::string> path;
    const char* destination = webkit_download_get_destination(download);
    if (!dl.failed && destination && *destination)
        path = destination;
    dl.app->emit("kiv-download", download_finish_payload(dl.url, path, !dl.failed));
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer app) {
    auto state = std::make_shared<DownloadState>();
    state->app = static_cast<shell::AppHandle*>(app);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    state->url = normalised_address(uri ? uri : "");
    connect_download(download, "decide-destination", on_decide_destination, state);
    connect_download(download, "failed", on_download_failed, state);
    connect_download(download, "finished", on_download_finished, state);
}

} // namespace

void install_tab_handlers(shell::AppHandle& app, WebKitWebView* view, std::string label) {
    auto state = std::make_shared<TabState>(TabState{&app, std::move(label)});
    connect(view, "load-changed", on_load_changed, state);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    install_shortcut_keys(GTK_WIDGET(view), [state](std::string_view cmd) {
        run_bridge(*state, std::string(cmd));
        return true;
    });
}

void install_interface_tab_keys(shell::AppHandle& app, WebKitWebView* view, std::string label) {
    auto state = std::make_shared<TabState>(TabState{&app, std::move(label)});
    install_shortcut_keys(GTK_WIDGET(view), [state](std::string_view cmd) {
        if (cmd != "next-tab" && cmd != "prev-tab")
            return false;
        run_bridge(*state, std::string(cmd));
        return true;
    });
}

void connect_download_handler(shell::AppHandle& app, WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), &app);
}

} // namespace kiv::webviews
