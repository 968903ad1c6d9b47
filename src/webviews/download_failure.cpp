/*
 * Sorts why a download ended into a DownloadFailure and gives its payload name. A system error
 * number, pulled from a display text by os_error_in, maps through failure_of_os_error. An engine
 * report maps through failure_of_engine, which for a destination failure searches the message for
 * the English system texts and the caller's localised ones.
 */
#include "webviews/download_failure.hpp"

#include <cerrno>
#include <charconv>

namespace kiv::webviews {

namespace {

// The empty check matters because the LocalisedErrors fields default to empty, and an empty text
// is found in every message, which would make each destination failure disk-full.
bool mentions(std::string_view message, std::string_view text) {
    return !text.empty() && message.find(text) != std::string_view::npos;
}

} // namespace

std::string_view failure_name(DownloadFailure failure) {
    switch (failure) {
    case DownloadFailure::Cancelled:
        return "cancelled";
    case DownloadFailure::ConnectionLost:
        return "connection-lost";
    case DownloadFailure::DiskFull:
        return "disk-full";
    case DownloadFailure::NoPermission:
        return "no-permission";
    case DownloadFailure::Other:
        break;
    }
    return "failed";
}

DownloadFailure failure_of_os_error(int code) {
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return DownloadFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return DownloadFailure::NoPermission;
    default:
        return DownloadFailure::Other;
    }
}

std::optional<int> os_error_in(std::string_view display_text) {
    constexpr std::string_view kMark = "(os error ";
    // The last mark counts: for "write failed (os error 28)" the digits after it parse to 28 and
    // stop at the closing parenthesis.
    auto at = display_text.rfind(kMark);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = display_text.substr(at + kMark.size());
    int code = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
    // Text with no digits, digits that run to the end, digits not followed directly by ")", or a
    // number too large for int gives nothing.
    if (ec != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != ')')
        return std::nullopt;
    return code;
}

DownloadFailure failure_of_engine(EngineFailure kind, std::string_view message,
                                  const LocalisedErrors& localised) {
    switch (kind) {
    case EngineFailure::Cancelled:
        return DownloadFailure::Cancelled;
    case EngineFailure::Network:
        return DownloadFailure::ConnectionLost;
    case EngineFailure::Other:
        return DownloadFailure::Other;
    case EngineFailure::Destination:
        break;
    }
    // Disk-full texts are tested first, so a message that names both kinds counts as disk full.
    if (mentions(message, "No space left on device") || mentions(message, "Disk quota exceeded") ||
        mentions(message, localised.no_space) || mentions(message, localised.quota))
        return DownloadFailure::DiskFull;
    if (mentions(message, "Permission denied") || mentions(message, "Operation not permitted") ||
        mentions(message, "Read-only file system") || mentions(message, localised.denied) ||
        mentions(message, localised.not_permitted) || mentions(message, localised.read_only))
        return DownloadFailure::NoPermission;
    return DownloadFailure::Other;
}

} // namespace kiv::webviews
