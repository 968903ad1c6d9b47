/*
 * Keeps every command the interface may call in a name-keyed map, each with how it runs, and
 * routes each incoming call through it. A dotted name must first pass the manifest's permission
 * check; then the name is looked up, and the command either runs at once on the calling thread or
 * is handed to a task. Adding under an existing name replaces the earlier entry.
 */
#include "shell/command_table.hpp"

#include "manifest/config.hpp"
#include "shell/tasks.hpp"

namespace kiv::shell {

void CommandTable::add(std::string name, Command command, Runs runs) {
    m_entries.insert_or_assign(std::move(name), Entry{std::move(command), runs});
}

std::optional<Runs> CommandTable::runs(std::string_view name) const {
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.runs;
}

// Names come out in the map's sorted order.
std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (const auto& [name, entry] : m_entries)
        out.push_back(name);
    return out;
}

void CommandTable::dispatch(Call call) const {
    const std::string& name = call.name;
    // The shell's commands are the interface's only as far as the manifest grants them; the
    // program's own are the interface's by definition.
    if (name.find('.') != std::string::npos && !manifest::shell_command_permitted(name))
        return call.reply.reject("command " + name + " is not allowed");
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return call.reply.reject("Command " + name + " not found");
    const Entry& entry = it->second;
    // The task captures its own copy of the command function and owns the call, so nothing in it
    // refers to the table's entry once dispatch has returned.
    if (entry.runs == Runs::AsTask)
        spawn_task(
            [command = entry.command, c = std::move(call)]() mutable { command(std::move(c)); });
    else
        entry.command(std::move(call));
}

} // namespace kiv::shell
