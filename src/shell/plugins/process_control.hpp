#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/call.hpp"

namespace kiv::shell::plugins {

// Restart and exit. Commands:
//
//   process.restart {}      → no answer on success: the process becomes the program anew
//   process.exit    {code?} → no answer: the process ends with code (0 unless given)
//
// Both stop the tunnel first. Restart releases the single-instance name on the session
// bus before it replaces the process image with execv, so the new image becomes the
// primary instance instead of handing its command line to a process that is going away.
class ProcessControl {
  public:
    struct Options {
        // Taken at start-up: once an update has replaced the file, /proc/self/exe names
        // the old, deleted one.
        std::filesystem::path executable;
        // The arguments after the program's path for the new image. None by default, so a
        // start-up URL isn't opened a second time.
        std::vector<std::string> args;
        std::function<void()> stop_tunnel;
        // The application whose bus name is released; the default application when unset.
        GApplication* application = nullptr;
    };
    // The running executable, and stop_tunnel as the program hands it down.
    static Options defaults(std::function<void()> stop_tunnel);

    explicit ProcessControl(Options options);

    void restart(Call call);
    void exit(Call call);

  private:
    Options m_options;
};

// Gives up application's name on its bus so another process can take it, without waiting
// for the bus; done, on the main loop, is told whether the name is free for the next owner.
void release_application_name(GApplication* application, std::function<void(bool)> done);

} // namespace kiv::shell::plugins
