// Stands for the browser in a test: starts its arguments with spawn_child, writes the
// child's id on a line of its own and waits to be killed.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/process.hpp"

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    std::vector<std::string> args(argv + 2, argv + argc);
    auto child = kiv::platform::spawn_child(argv[1], args);
    if (!child) {
        std::fprintf(stderr, "%s\n", child.error().c_str());
        return 1;
    }
    std::printf("%ld\n", (*child)->id());
    std::fflush(stdout);
    for (;;)
        pause();
}
