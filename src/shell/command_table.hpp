#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/call.hpp"

namespace kiv::shell {

// How a command runs. Now: on the main thread as its call arrives, one call at a time, each
// answered before the next one runs (or, for a command that waits on the main loop, from it
// later). AsTask: as a task on the worker pool, answered when the task ends; the table keeps
// no handle of it and never waits for it, so a later call may be answered first.
enum class Runs { Now, AsTask };

using Command = std::function<void(Call)>;

// Every command the interface can call, each under its name once: the shell's own and its
// plug-ins' ("family.name", each granted by the manifest's permission set), and the
// program's own (snake_case names). Names are matched byte for byte.
class CommandTable {
  public:
    // A command of a name already in the table takes the earlier one's place (a test build's
    // plug-in with other settings).
    void add(std::string name, Command command, Runs runs = Runs::Now);

    std::optional<Runs> runs(std::string_view name) const;
    std::vector<std::string> names() const;

    // Runs the call's command. A shell command that the permission set does not grant is
    // rejected with "command <name> is not allowed", any other name not in the table with
    // "Command <name> not found", before anything runs. Main thread only.
    void dispatch(Call call) const;

  private:
    struct Entry {
        Command command;
        Runs runs;
    };
    std::map<std::string, Entry, std::less<>> m_entries;
};

} // namespace kiv::shell
