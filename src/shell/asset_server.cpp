/*
 * Serves the embedded interface's assets to WebKit. serve_on registers a heap copy of the server
 * for the scheme. on_request turns each request into respond()'s status, type and body. It then
 * wraps the body in a memory stream and adds the content security policy and nosniff headers.
 * respond finds the asset by path and decompresses its Brotli data into a buffer of the recorded
 * size.
 */
#include "shell/asset_server.hpp"

#include <brotli/decode.h>

#include "shell/gref.hpp"

namespace kiv::shell {

AssetServer::AssetServer(const std::vector<manifest::Asset>& assets, std::string csp)
    : m_assets(&assets), m_csp(std::move(csp)) {}

void AssetServer::serve_on(WebKitWebContext* context) const {
    // The copy belongs to WebKit, which runs the deleter when it drops the scheme handler.
    webkit_web_context_register_uri_scheme(
        context, kInterfaceScheme, on_request, new AssetServer(*this),
        +[](gpointer p) { delete static_cast<AssetServer*>(p); });
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kInterfaceScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kInterfaceScheme);
}

AssetServer::Response AssetServer::respond(std::string_view uri, std::string_view path) const {
    if (path.empty() || path == "/")
        path = "/index.html";
    const manifest::Asset* found = nullptr;
    // Only URIs under the interface origin followed by a slash are looked up; any other host under
    // the scheme gets the 404.
    if (uri.starts_with(std::string(kInterfaceOrigin) + "/"))
        for (const auto& a : *m_assets)
            if (a.path == path)
                found = &a;
    if (!found)
        return {404, "text/plain", "Not found"};

    // The output buffer is the recorded size; data that would decompress to more fails and gives
    // the 500. out is trimmed to the bytes actually written.
    std::string body(found->size, '\0');
    size_t out = body.size();
    if (BrotliDecoderDecompress(
            found->brotli.size(), reinterpret_cast<const uint8_t*>(found->brotli.data()), &out,
            reinterpret_cast<uint8_t*>(body.data())) != BROTLI_DECODER_RESULT_SUCCESS)
        return {500, "text/plain", "corrupt asset"};
    body.resize(out);
    return {200, std::string(manifest::content_type(path)), std::move(body)};
}

void AssetServer::on_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& self = *static_cast<const AssetServer*>(data);
    Response r = self.respond(webkit_uri_scheme_request_get_uri(request),
                              webkit_uri_scheme_request_get_path(request));
    // WebKit takes the bare MIME type, e.g. "text/html" from "text/html; charset=utf-8", while the
    // full type goes into the Content-Type header.
    std::string mime = r.type.substr(0, r.type.find(';'));
    const auto size = static_cast<gint64>(r.body.size());

    // g_bytes_new copies the body, so the stream does not depend on r once this returns.
    g_autoptr(GBytes) bytes = g_bytes_new(r.body.data(), r.body.size());
    auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    auto response =
        GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), r.status,
                                          r.status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", r.type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", self.m_csp.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The response takes the headers over.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace kiv::shell
