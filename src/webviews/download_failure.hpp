#pragma once

#include <optional>
#include <string_view>

namespace kiv::webviews {

// Why a download ended without its file, as the downloads list tells the user.
enum class DownloadFailure { Cancelled, ConnectionLost, DiskFull, NoPermission, Other };

// Its name in the kiv-download finish payload: "cancelled", "connection-lost", "disk-full",
// "no-permission", "failed".
std::string_view failure_name(DownloadFailure failure);

// The reason a system error stands for (errno values).
DownloadFailure failure_of_os_error(int code);

// The system error number in a display text ("... (os error 28)"), when it has one.
std::optional<int> os_error_in(std::string_view display_text);

// What the engine reports: the user (or the program for the user) cancelled it, the network
// failed it, or the file could not be written, with the engine's message.
enum class EngineFailure { Cancelled, Network, Destination, Other };

// The reason of an engine failure. A destination failure tells why only in its message, which
// ends in the system's text of the error (in English, or in the language of the system, whose
// texts for the errors that matter the caller passes as localised).
struct LocalisedErrors {
    std::string_view no_space;
    std::string_view quota;
    std::string_view denied;
    std::string_view not_permitted;
    std::string_view read_only;
};
DownloadFailure failure_of_engine(EngineFailure kind, std::string_view message,
                                  const LocalisedErrors& localised = {});

} // namespace kiv::webviews
