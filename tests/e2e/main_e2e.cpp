#include "lib/run.hpp"
#include "shell/test_control.hpp"

int main(int argc, char** argv) {
    return kiv::run(argc, argv, kiv::shell::install_test_control);
}
