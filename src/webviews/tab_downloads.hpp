#pragma once

#include <webkit/webkit.h>

namespace kiv::shell {
class AppHandle;
}

namespace kiv::webviews {

// `tab_on_download` for every download of a tab session: a fresh destination in the
// download folder, and a start and a finish kiv-download event.
void connect_download_handler(shell::AppHandle& app, WebKitNetworkSession* session);

// Makes a main-frame response a download when the engine can't show it or it is sent as an
// attachment, so that it starts like any other and the tab keeps the page it showed; true
// when it did.
bool download_if_not_shown(WebKitResponsePolicyDecision* decision);

} // namespace kiv::webviews
