#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace kiv::shell {

class AppHandle;

// What a command answers: a JSON value, or an error string.
struct Answer {
    bool ok = true;
    nlohmann::json value;
    std::string error;

    static Answer resolved(nlohmann::json v = nullptr) { return {true, std::move(v), {}}; }
    static Answer rejected(std::string e) { return {false, nullptr, std::move(e)}; }
};

// The answer channel of one call. It may be answered from any thread (the shell hands
// the answer to the main thread) and answers exactly once: later answers are dropped, and
// a channel dropped unanswered rejects its call so the caller's promise always settles.
class Reply {
  public:
    using Sink = std::function<void(Answer)>;

    Reply() = default;
    explicit Reply(Sink sink) : m_state(std::make_shared<State>(std::move(sink))) {}

    void resolve(nlohmann::json value = nullptr) { answer(Answer::resolved(std::move(value))); }
    void reject(std::string error) { answer(Answer::rejected(std::move(error))); }
    void answer(Answer a) {
        if (m_state)
            m_state->send(std::move(a));
    }
    bool answered() const { return !m_state || m_state->done; }

  private:
    struct State {
        explicit State(Sink s) : sink(std::move(s)) {}
        ~State() {
            if (!done && sink)
                sink(Answer::rejected("the command was dropped before it answered"));
        }
        void send(Answer a) {
            if (done.exchange(true))
                return;
            if (sink)
                sink(std::move(a));
        }
        Sink sink;
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> m_state;
};

// One command call as the shell hands it to a handler.
struct Call {
    std::string name;
    nlohmann::json args = nlohmann::json::object();
    std::string webview_label; // the calling web view
    std::string window_label;  // the window that holds it
    AppHandle* app = nullptr;
    Reply reply;
};

} // namespace kiv::shell
