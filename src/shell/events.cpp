/*
 * Relays the program's events to the interface's listeners. emit and emit_when_heard turn the
 * payload into JSON text on the calling thread and pass only strings to the main loop. There, send
 * delivers the text to every listener id of the event in one script or, for emit_when_heard, holds
 * it. The event.* commands add and remove listener ids and release held payloads at the first
 * listen, so m_listeners and m_held are read and changed from the main thread.
 */
#include "shell/events.hpp"

#include <expected>
#include <utility>

#include "base/try.hpp"
#include "shell/args.hpp"
#include "shell/main_thread.hpp"

namespace kiv::shell {

using nlohmann::json;

namespace {

// An event name and the interface's id for one of its listeners.
std::expected<std::pair<std::string, long long>, std::string> read_listener(const Call& call) {
    auto event = TRY(arg<std::string>(call, "event"));
    // Ids arrive as JSON numbers, read as double and truncated to an integer id: 7.0 gives 7.
    auto handler = TRY(arg<double>(call, "handler"));
    return std::pair{event, static_cast<long long>(handler)};
}

} // namespace

Events::Events(Deliver deliver) : m_deliver(std::move(deliver)) {}

void Events::deliver(const std::string& event, const json& ids, const std::string& data) {
    // The event name is JSON-encoded so its quotes are escaped, while data is already JSON text
    // and goes in as the third argument unchanged; a document without window.__kivIpc ignores the
    // script.
    m_deliver("window.__kivIpc&&window.__kivIpc.__deliver(" + json(event).dump() + "," +
              ids.dump() + "," + data + ")");
}

void Events::send(std::string_view event, const json& payload, bool hold) {
    std::string name(event);
    // The replace handler puts a replacement character in place of invalid UTF-8 instead of
    // throwing.
    std::string data = payload.dump(-1, ' ', false, json::error_handler_t::replace);
    run_on_main_thread([this, hold, name = std::move(name), data = std::move(data)]() mutable {
        auto it = m_listeners.find(name);
        // A name whose set was emptied by unlisten counts as unheard, so a held event waits again.
        if (it != m_listeners.end() && !it->second.empty())
            deliver(name, json(it->second), data);
        else if (hold)
            m_held[name].push_back(std::move(data));
    });
}

void Events::emit(std::string_view event, const json& payload) {
    send(event, payload, false);
}

void Events::emit_when_heard(std::string_view event, const json& payload) {
    send(event, payload, true);
}

void Events::add_commands(CommandTable& table) {
    table.add("event.listen", [this](Call call) {
        auto listener = TRY_OR(call.reply.reject, read_listener(call));
        m_listeners[listener.first].insert(listener.second);
        // The interface registers its handler before it subscribes, so it is there for these.
        if (auto held = m_held.extract(listener.first); !held.empty())
            for (const auto& data : held.mapped())
                deliver(listener.first, json::array({listener.second}), data);
        call.reply.resolve(listener.second);
    });
    table.add("event.unlisten", [this](Call call) {
        auto listener = TRY_OR(call.reply.reject, read_listener(call));
        if (auto it = m_listeners.find(listener.first); it != m_listeners.end())
            it->second.erase(listener.second);
        call.reply.resolve();
    });
    auto emit_command = [this](Call call) {
        auto event = TRY_OR(call.reply.reject, arg<std::string>(call, "event"));
        // A call without a payload emits null.
        json payload = call.args.contains("payload") ? call.args["payload"] : json(nullptr);
        emit(event, payload);
        call.reply.resolve();
    };
    table.add("event.emit", emit_command);
    // emit_to shares emit's handler: no target is read, and the event reaches every listener of
    // its name.
    table.add("event.emit_to", emit_command);
}

} // namespace kiv::shell
