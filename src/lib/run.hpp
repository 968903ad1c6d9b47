#pragma once

namespace kiv {

// The start-up sequence; hands the main thread to the event loop until the program ends.
// Returns the process's exit code.
int run(int argc, char** argv);

} // namespace kiv
