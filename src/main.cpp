/*
 * Entry point: hands the command line to kiv::run and exits with the status it returns.
 */
#include "lib/run.hpp"

int main(int argc, char** argv) {
    return kiv::run(argc, argv);
}
