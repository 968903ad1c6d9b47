/*
 * Replaces compiled-in configuration values with ones from environment variables; a value stays as
 * it was when its variable is unset or empty.
 */
#include "manifest/test_overrides.hpp"

#include <cstdlib>
#include <sstream>

namespace kiv::manifest {

namespace {

void override_setting(const char* env, std::string& value) {
    const char* v = std::getenv(env);
    if (v && *v)
        value = v;
}

void override_hosts(const char* env, std::vector<std::string>& hosts) {
    const char* v = std::getenv(env);
    if (!v || !*v)
        return;
    // A set variable replaces the whole list rather than adding to it. Empty pieces are skipped,
    // so "a,,b," gives "a" and "b", and ",," gives an empty list.
    hosts.clear();
    std::istringstream in(v);
    for (std::string h; std::getline(in, h, ',');)
        if (!h.empty())
            hosts.push_back(h);
}

} // namespace

void apply_test_overrides(AppConfig& config) {
    override_setting("KIV_UPDATE_ENDPOINT", config.updater.endpoint);
    override_setting("KIV_UPDATE_PUBKEY", config.updater.pubkey);
    override_hosts("KIV_HTTP_ALLOW_HOSTS", config.http_allow_hosts);
}

} // namespace kiv::manifest
