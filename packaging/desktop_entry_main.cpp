// Writes the desktop entry that offers the program at a given path as a web browser: the
// entry register_browser gives one user, which the install lays down for the whole system.
//   kiv_desktop_entry PROGRAM_PATH OUTPUT_FILE
#include <cstdio>
#include <fstream>

#include "platform/linux/registration.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kiv_desktop_entry PROGRAM_PATH OUTPUT_FILE\n", stderr);
        return 2;
    }
    auto text = kiv::platform::linux_desktop::browser_entry_text(argv[1]);
    if (!text) {
        std::fprintf(stderr, "no desktop entry: %s\n", text.error().c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << *text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "no desktop entry: can't write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
