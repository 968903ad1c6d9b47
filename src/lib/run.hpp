#pragma once

#include <functional>

namespace kiv::shell {
class Shell;
}

namespace kiv::manifest {
struct AppConfig;
}

namespace kiv {

// The start-up sequence; hands the main thread to the event loop until the program ends.
// Returns the process's exit code: 101 when the shell can't start.
int run(int argc, char** argv);

// run, with a last step before the shell starts (the end-to-end build adds its test
// control there).
int run(int argc, char** argv, const std::function<void(shell::Shell&)>& before_start);

// run, with the configuration adjusted before anything reads it (the test builds point it at
// their loopback servers) and a last step before the shell starts.
int run(int argc, char** argv, const std::function<void(manifest::AppConfig&)>& adjust_config,
        const std::function<void(shell::Shell&)>& before_start);

} // namespace kiv
