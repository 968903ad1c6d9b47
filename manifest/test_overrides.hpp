#pragma once

#include "manifest/config.hpp"

namespace kiv::manifest {

// The test builds' own settings, from the environment: KIV_UPDATE_ENDPOINT and
// KIV_UPDATE_PUBKEY (the update manifest and its key) and KIV_HTTP_ALLOW_HOSTS (the fetch's
// allow-list, comma-separated hosts) point the program at the tests' loopback servers. Only
// the test executables link this; the released program trusts what is compiled in alone.
void apply_test_overrides(AppConfig& config);

} // namespace kiv::manifest
