#include "webviews/tab_downloads.hpp"

#include <cerrno>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <libsoup/soup.h>

#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "shell/app_handle.hpp"
#include "shell/gref.hpp"
#include "webviews/download_failure.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_payloads.hpp"
#include "webviews/tab_rules.hpp"

namespace kiv::webviews {

namespace {

// Seen on this engine: it writes a download under its destination's name with this added and
// renames the file at the end, so that name must fit the file system too; a file that already
// has it is set aside under a name longer still.
constexpr std::string_view kWorkingSuffix = ".wkdownload";
constexpr int kNumberedNames = 10000;
// A running download tells the interface how far it is at most this often.
constexpr gint64 kProgressEveryUs = 250 * 1000;

struct DownloadState {
    shell::AppHandle* app;
    std::string id;
    std::string url;
    // The file reserved for it; nothing until it has one.
    std::optional<std::filesystem::path> destination;
    std::optional<DownloadFailure> failure;
    gint64 reported_at = 0;
};
using DownloadStatePtr = std::shared_ptr<DownloadState>;

// The downloads still running, by id, for download_cancel (main thread only). Each holds its
// download until it finishes.
std::map<std::string, shell::GRef<WebKitDownload>, std::less<>>& running() {
    static std::map<std::string, shell::GRef<WebKitDownload>, std::less<>> downloads;
    return downloads;
}

size_t name_limit(const std::filesystem::path& folder) {
    size_t limit = platform::file_name_limit(folder);
    return limit > kWorkingSuffix.size() ? limit - kWorkingSuffix.size() : 0;
}

// Seen on this engine: a download whose destination exists fails, and the existing file is
// deleted. So the destination is a name that did not exist, taken by creating it (which no
// other download can then take too), and the download may overwrite that empty file. A name
// too long for the folder is shortened; when no name can be had, the reason.
std::expected<std::filesystem::path, std::string>
reserve_destination(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return std::unexpected("no download folder " + folder.string() + ": " +
                               platform::display_text(ec.value()));

    const size_t limit = name_limit(folder);
    for (int n = 0; n < kNumberedNames; ++n) {
        auto fitted = fitted_name(name, n, limit);
        if (!fitted)
            return std::unexpected("no name for \"" + name + "\" is short enough for " +
                                   folder.string());
        auto candidate = folder / *fitted;
        if (platform::entry_exists(candidate.string() + std::string(kWorkingSuffix)))
            continue;
        auto created = platform::create_new_file(candidate);
        if (!created)
            return std::unexpected(candidate.string() + ": " + created.error());
        if (*created)
            return candidate;
    }
    return std::unexpected("every numbered name of \"" + name + "\" is taken in " +
                           folder.string());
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
    std::string name = download_file_name(suggested ? suggested : "");
    auto reserved = reserve_destination(platform::download_dir(), name);
    if (!reserved) {
        // Nothing is proposed: any path the engine is given may be a file it then deletes.
        write_log_line(download_failed_line(dl.url, reserved.error()));
        auto code = os_error_in(reserved.error());
        dl.failure = code ? failure_of_os_error(*code) : DownloadFailure::Other;
        dl.app->emit("kiv-download", download_start_payload(dl.id, dl.url, "", name));
        webkit_download_cancel(download);
        return TRUE;
    }
    dl.destination = *reserved;
    // A download that is over within the first moments never reports how far it is.
    dl.reported_at = g_get_monotonic_time();
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, reserved->c_str());
    dl.app->emit("kiv-download", download_start_payload(dl.id, dl.url, reserved->string()));
    return TRUE;
}

void on_received_data(WebKitDownload* download, guint64, gpointer data) {
    DownloadState& dl = download_of(data);
    gint64 now = g_get_monotonic_time();
    if (!dl.destination || now - dl.reported_at < kProgressEveryUs)
        return;
    dl.reported_at = now;
    WebKitURIResponse* response = webkit_download_get_response(download);
    guint64 total = response ? webkit_uri_response_get_content_length(response) : 0;
    dl.app->emit("kiv-download",
                 download_progress_payload(
                     dl.id, dl.url, webkit_download_get_received_data_length(download), total));
}

EngineFailure engine_failure(const GError* error) {
    if (!error || error->domain != WEBKIT_DOWNLOAD_ERROR)
        return EngineFailure::Other;
    switch (error->code) {
    case WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER:
        return EngineFailure::Cancelled;
    case WEBKIT_DOWNLOAD_ERROR_DESTINATION:
        return EngineFailure::Destination;
    case WEBKIT_DOWNLOAD_ERROR_NETWORK:
        return EngineFailure::Network;
    default:
        return EngineFailure::Other;
    }
}

void on_download_failed(WebKitDownload*, GError* error, gpointer data) {
    DownloadState& dl = download_of(data);
    // A download that never got a place keeps the reason it was refused one.
    if (dl.failure)
        return;
    LocalisedErrors localised{g_strerror(ENOSPC), g_strerror(EDQUOT), g_strerror(EACCES),
                              g_strerror(EPERM), g_strerror(EROFS)};
    dl.failure = failure_of_engine(engine_failure(error), error ? error->message : "", localised);
}

// The engine takes away what it wrote of a download that failed; the file reserved for it
// (still empty, since the engine renames its work over it only at the end) goes too.
void remove_reserved(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 &&
        !ec)
        std::filesystem::remove(path, ec);
}

void on_download_finished(WebKitDownload* download, gpointer data) {
    DownloadState& dl = download_of(data);
    std::optional<std::string> path;
    const char* destination = webkit_download_get_destination(download);
    if (!dl.failure && destination && *destination)
        path = destination;
    if (dl.failure && dl.destination)
        remove_reserved(*dl.destination);
    dl.app->emit("kiv-download",
                 download_finish_payload(dl.id, dl.url, path, !dl.failure,
                                         dl.failure ? failure_name(*dl.failure) : ""));
    running().erase(dl.id);
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer app) {
    auto state = std::make_shared<DownloadState>();
    state->app = static_cast<shell::AppHandle*>(app);
    shell::GUnique<char> id(g_uuid_string_random());
    state->id = id.get();
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    state->url = download_address(uri ? uri : "");
    running().emplace(state->id, shell::GRef<WebKitDownload>::ref(download));
    connect_download(download, "decide-destination", on_decide_destination, state);
    connect_download(download, "received-data", on_received_data, state);
    connect_download(download, "failed", on_download_failed, state);
    connect_download(download, "finished", on_download_finished, state);
}

bool is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    char* disposition = nullptr;
    if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr))
        return false;
    shell::GUnique<char> owned(disposition);
    return g_ascii_strcasecmp(disposition, "attachment") == 0;
}

} // namespace

void connect_download_handler(shell::AppHandle& app, WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), &app);
}

bool cancel_download(std::string_view id) {
    auto it = running().find(id);
    if (it == running().end())
        return false;
    // Held: cancelling finishes it, which takes it out of the list.
    auto download = it->second;
    webkit_download_cancel(download.get());
    return true;
}

bool download_if_not_shown(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision))
        return false;
    if (webkit_response_policy_decision_is_mime_type_supported(decision) &&
        !is_attachment(webkit_response_policy_decision_get_response(decision)))
        return false;
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
    return true;
}

} // namespace kiv::webviews
