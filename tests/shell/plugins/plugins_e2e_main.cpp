// The end-to-end program for the plug-in tests: the real start-up sequence, the test builds'
// settings and test control with this folder's plug-ins, the updater and the fetch trusting the
// certificate named by $KIV_TEST_TLS_CA_FILE instead of the system's, and the fetch's connections
// all going to $KIV_TEST_CONNECT_TO (127.0.0.1:port), so allow-listed names reach a loopback
// server.

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

#include "bridge/tunnel.hpp"
#include "lib/run.hpp"
#include "manifest/test_overrides.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/test_control.hpp"

namespace {

void trust_test_certificate(kiv::shell::plugins::HttpClientOptions& o) {
    const char* ca = std::getenv("KIV_TEST_TLS_CA_FILE");
    if (!ca || !*ca)
        return;
    GError* error = nullptr;
    GTlsDatabase* db = g_tls_file_database_new(ca, &error);
    if (!db) {
        std::fprintf(stderr, "[kiv] test certificate not loaded: %s\n", error->message);
        g_error_free(error);
        return;
    }
    o.tls_database = kiv::shell::GRef<GTlsDatabase>::adopt(db);
}

void connect_to_test_server(kiv::shell::plugins::HttpClientOptions& o) {
    const char* to = std::getenv("KIV_TEST_CONNECT_TO");
    if (!to || !*to)
        return;
    GError* error = nullptr;
    GSocketConnectable* address = g_network_address_parse(to, 443, &error);
    if (!address) {
        std::fprintf(stderr, "[kiv] test server address not parsed: %s\n", error->message);
        g_error_free(error);
        return;
    }
    o.remote_connectable = kiv::shell::GRef<GSocketConnectable>::adopt(address);
}

} // namespace

int main(int argc, char** argv) {
    using namespace kiv::shell::plugins;
    return kiv::run(argc, argv, kiv::manifest::apply_test_overrides, [](kiv::shell::Shell& shell) {
        kiv::shell::install_test_control(shell);
        // Where the program registers these plug-ins too, the commands added here replace
        // its own; the opener's link script guards against running twice.
        shell.add_plugin(
            updater_plugin([](Updater::Options& o) { trust_test_certificate(o.http); }));
        shell.add_plugin(process_plugin(kiv::bridge::stop_vpn));
        shell.add_plugin(opener_plugin());
        shell.add_plugin(http_fetch_plugin([](HttpFetch::Options& o) {
            trust_test_certificate(o.http);
            connect_to_test_server(o.http);
        }));
    });
}
