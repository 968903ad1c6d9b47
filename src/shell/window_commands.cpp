/*
 * Builds the window commands of a CommandTable out of WindowHandle operations. Each command is a
 * lambda that finds a WindowHandle through the call's app, either by the optional "label" argument
 * (main_label without it) or by the label of the calling window, and rejects when none is found.
 * The handle's operation answers a std::expected, which answer turns into resolve or reject on the
 * call's reply. window.is_maximized is the exception: it resolves with the value it reads.
 */
#include "shell/window_commands.hpp"

#include <expected>

#include "base/try.hpp"
#include "shell/app_handle.hpp"
#include "shell/args.hpp"

namespace kiv::shell {

namespace {

using Result = std::expected<void, std::string>;

// An empty success resolves with no value, and a failure rejects with the operation's own message.
void answer(Call& call, const Result& r) {
    if (r)
        call.reply.resolve();
    else
        call.reply.reject(r.error());
}

// Null when the call carries no app, so a command arriving without one answers that its window was
// not found.
WindowHandle* window_named(const Call& call, const std::string& label) {
    return call.app ? call.app->window(label) : nullptr;
}

// window.*: the window the arguments name.
template <class Op> Command on_named_window(std::string main_label, Op op) {
    return [main_label = std::move(main_label), op](Call call) {
        auto label = arg_or<std::string>(call, "label", main_label);
        WindowHandle* w = label ? window_named(call, *label) : nullptr;
        if (!w)
            return call.reply.reject("window not found");
        op(call, *w);
    };
}

// win_*: the window the call came from.
template <class Op> Command on_calling_window(Op op) {
    return [op](Call call) {
        WindowHandle* w = window_named(call, call.window_label);
        if (!w)
            return call.reply.reject("window '" + call.window_label + "' not found");
        answer(call, op(*w));
    };
}

template <class Op> Command named(const std::string& main_label, Op op) {
    return on_named_window(main_label, [op](Call& call, WindowHandle& w) { answer(call, op(w)); });
}

Result minimize(WindowHandle& w) {
    return w.minimize();
}
Result toggle_maximize(WindowHandle& w) {
    return w.toggle_maximize();
}
Result close(WindowHandle& w) {
    return w.close();
}

} // namespace

// window.internal_toggle_maximize is registered with the same operation as window.toggle_maximize,
// so the two behave alike.
void add_window_commands(CommandTable& table, std::string main_label) {
    table.add("win_minimize", on_calling_window(minimize));
    table.add("win_toggle_maximize", on_calling_window(toggle_maximize));
    table.add("win_close", on_calling_window(close));

    table.add("window.minimize", named(main_label, minimize));
    table.add("window.close", named(main_label, close));
    table.add("window.set_focus", named(main_label, [](WindowHandle& w) { return w.set_focus(); }));
    table.add("window.toggle_maximize", named(main_label, toggle_maximize));
    table.add("window.internal_toggle_maximize", named(main_label, toggle_maximize));
    table.add("window.start_dragging",
              named(main_label, [](WindowHandle& w) { return w.start_dragging(); }));
    table.add("window.is_maximized", on_named_window(main_label, [](Call& call, WindowHandle& w) {
                  auto maximized = TRY_OR(call.reply.reject, w.is_maximized());
                  call.reply.resolve(maximized);
              }));
}

} // namespace kiv::shell
