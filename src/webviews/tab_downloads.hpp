#pragma once

#include <webkit/webkit.h>

#include <string_view>

namespace kiv::shell {
class AppHandle;
}

namespace kiv::webviews {

// `tab_on_download` for every download of a tab session: a fresh destination in the
// download folder, and a start, a progress (a few times a second at most) and a finish
// kiv-download event; a failed download's finish says why, and leaves no file behind.
void connect_download_handler(shell::AppHandle& app, WebKitNetworkSession* session);

// Cancels the running download of that id (its kiv-download start said which): the engine
// stops it and takes away what it wrote, and it finishes as cancelled. False when no download
// of that id is running. Main thread only.
bool cancel_download(std::string_view id);

// Makes a main-frame response a download when the engine can't show it or it is sent as an
// attachment, so that it starts like any other and the tab keeps the page it showed; true
// when it did.
bool download_if_not_shown(WebKitResponsePolicyDecision* decision);

} // namespace kiv::webviews
