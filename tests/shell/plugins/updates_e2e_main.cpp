// The end-to-end program for the self-update tests: the real start-up sequence and test
// control, with an updater that trusts the certificate named by $KIV_TEST_TLS_CA_FILE
// instead of the system's, so it can reach a loopback update server.

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

#include "lib/run.hpp"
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

} // namespace

int main(int argc, char** argv) {
    using namespace kiv::shell::plugins;
    return kiv::run(argc, argv, [](kiv::shell::Shell& shell) {
        kiv::shell::install_test_control(shell);
        // Replaces the updater's commands with this one's; the process commands are the
        // program's own either way.
        shell.add_plugin(
            updater_plugin([](Updater::Options& o) { trust_test_certificate(o.http); }));
        shell.add_plugin(process_plugin());
    });
}
