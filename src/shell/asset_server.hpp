#pragma once

#include <webkit/webkit.h>

#include <string>
#include <string_view>
#include <vector>

#include "manifest/assets.hpp"

namespace kiv::shell {

// The interface's scheme: documents of the embedded interface are served under it.
inline constexpr const char* kInterfaceScheme = "kivapp";
inline constexpr const char* kInterfaceOrigin = "kivapp://app";

// Serves the embedded interface under kivapp://app/: each asset decompressed, with its content
// type, the interface's content security policy and nosniff; "/" is index.html, anything else
// is a 404.
class AssetServer {
  public:
    AssetServer(const std::vector<manifest::Asset>& assets, std::string csp);

    // Registers the interface's scheme on context, which keeps a copy of this server for as
    // long as it may ask it. Main thread only.
    void serve_on(WebKitWebContext* context) const;

  private:
    struct Response {
        int status;
        std::string type;
        std::string body;
    };
    Response respond(std::string_view uri, std::string_view path) const;
    static void on_request(WebKitURISchemeRequest* request, gpointer self);

    const std::vector<manifest::Asset>* m_assets;
    std::string m_csp;
};

} // namespace kiv::shell
