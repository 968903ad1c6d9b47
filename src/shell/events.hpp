#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/command_table.hpp"

namespace kiv::shell {

// The events the program sends the interface: its listeners by event name, and the delivery
// of each event to every listener of its name. A failed emit is dropped.
class Events {
  public:
    // Runs a script in the interface's document, which hands the payload to its listeners.
    using Deliver = std::function<void(const std::string& script)>;
    explicit Events(Deliver deliver);

    // Any thread: the event goes from the main loop.
    void emit(std::string_view event, const nlohmann::json& payload);
    // Like emit, but while nobody listens for the event it waits, in order, for the first
    // listener: the interface subscribes a while after the program has started.
    void emit_when_heard(std::string_view event, const nlohmann::json& payload);

    // The interface's document is being replaced: its listeners go with it, and a reloaded
    // interface subscribes again. Main thread.
    void forget_listeners() { m_listeners.clear(); }

    // event.listen {event, handler}, event.unlisten {event, handler}, event.emit and
    // event.emit_to {event, payload?}.
    void add_commands(CommandTable& table);

  private:
    void deliver(const std::string& event, const nlohmann::json& ids, const std::string& data);
    void send(std::string_view event, const nlohmann::json& payload, bool hold);

    Deliver m_deliver;
    // event name → listener ids of the interface
    std::map<std::string, std::set<long long>, std::less<>> m_listeners;
    // event name → payloads (JSON text) that wait for a listener
    std::map<std::string, std::vector<std::string>, std::less<>> m_held;
};

} // namespace kiv::shell
