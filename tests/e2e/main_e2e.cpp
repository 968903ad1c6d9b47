/*
 * Starts the normal program with test manifest overrides and a test shell control installed.
 */
#include "lib/run.hpp"
#include "manifest/test_overrides.hpp"
#include "shell/test_control.hpp"

int main(int argc, char** argv) {
    return kiv::run(argc, argv, kiv::manifest::apply_test_overrides,
                    kiv::shell::install_test_control);
}
