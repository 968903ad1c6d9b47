#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "webviews/page_failure.hpp"

namespace kiv::webviews {

// Event payloads of tab web views. nlohmann's objects are sorted maps, so the keys go out
// in byte order whatever order they are set in.

// kiv-page-load: label, loading, url
nlohmann::json page_load_payload(std::string_view label, bool loading, std::string_view url);

// How a page load ended: whether its page came over https with a certificate the engine trusts,
// and why it didn't load, with the engine's own words for it.
struct LoadOutcome {
    bool secure = false;
    std::optional<PageFailure> failure;
    std::string detail;
};
// kiv-page-result, how a load ended, sent just before its kiv-page-load: label, secure, url; of
// a failed load also detail and failure (page_failure_name), url then being the address that
// failed.
nlohmann::json page_result_payload(std::string_view label, std::string_view url,
                                   const LoadOutcome& outcome);
// kiv-cmd: cmd, label
nlohmann::json cmd_payload(std::string_view cmd, std::string_view label);
// kiv-page-address, an address change within the document (history, fragment): label, url
nlohmann::json page_address_payload(std::string_view label, std::string_view url);
// kiv-new-window, a page's request for a window of its own: label (of the tab it gets),
// opener (the requesting tab's label), url
nlohmann::json new_window_payload(std::string_view label, std::string_view opener,
                                  std::string_view url);
// kiv-page-crash, the tab's web process ended: label, reason ("crashed", "memory" or "ended")
nlohmann::json page_crash_payload(std::string_view label, std::string_view reason);
// kiv-page-hang, the tab's web process stopped answering or answers again: label, responsive
nlohmann::json page_hang_payload(std::string_view label, bool responsive);
// kiv-permission, a page asks to use something (what: access names in the order asked): id
// (of the request, for its answer), label, site, what
nlohmann::json permission_payload(std::string_view id, std::string_view label,
                                  std::string_view site, const std::vector<std::string>& what);

// Every kiv-download payload carries the download's id, by which the interface tells two
// downloads of one address apart and cancels one.
// kiv-download at start: id, name (the last component of path unless given), path, phase
// "start", url
nlohmann::json download_start_payload(std::string_view id, std::string_view url,
                                      std::string_view path,
                                      std::optional<std::string_view> name = std::nullopt);
// kiv-download while it runs: id, phase "progress", received (bytes), total (bytes; null
// when the server didn't say), url
nlohmann::json download_progress_payload(std::string_view id, std::string_view url,
                                         std::uint64_t received, std::uint64_t total);
// kiv-download at the end: id, path (or null), phase "finish", reason (why it failed; only
// when it did), success, url
nlohmann::json download_finish_payload(std::string_view id, std::string_view url,
                                       const std::optional<std::string>& path, bool success,
                                       std::string_view reason = {});

// The last component of a destination path, or "file" when it has none or it is not valid
// UTF-8.
std::string download_name(std::string_view path);

// An address in the URL parser's normalised form; text the parser refuses stays as it is.
std::string normalised_address(std::string_view address);

// The address a download is reported under: its normalised form, but of a data: address only the
// part before its data ("data:text/csv;base64,"), which may be megabytes the interface would
// otherwise keep in its list.
std::string download_address(std::string_view address);

// Text for a payload: invalid UTF-8 sequences become U+FFFD.
std::string valid_utf8(std::string_view text);

} // namespace kiv::webviews
