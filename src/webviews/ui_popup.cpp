#include "webviews/ui_popup.hpp"

#include <expected>
#include <string>

#include "base/base64.hpp"
#include "base/try.hpp"
#include "shell/args.hpp"
#include "shell/main_thread.hpp"
#include "shell/main_window.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"
#include "webviews/popup_args.hpp"
#include "webviews/popup_navigation.hpp"
#include "webviews/popup_view.hpp"

namespace kiv::webviews {

namespace {

using shell::arg;

const std::string kLabel(kUiPopupLabel);

// Takes the pop-up out of the window and frees its label at once (main thread).
void close_ui_popup(shell::WebviewRegistry& registry) {
    registry.remove(kLabel);
}

std::expected<void, std::string> show_ui_popup(shell::Shell& shell, const std::string& window,
                                               const std::string& html, shell::Rect rect) {
    shell::WebviewRegistry* registry = shell.webviews();
    if (!registry || !shell.window(window))
        return std::unexpected("window '" + window + "' not found");
    auto url = TRY(url::parse("data:text/html;charset=utf-8;base64," + base::base64_encode(html)));

    // An open pop-up shows the new page in its own view. A view of its own for every change of
    // its text (the tunnel's state, say) would start a web process each time and end the last
    // one while it may still be starting, and a sandboxed one ended then complains of it.
    if (WebKitWebView* open = registry->find(kLabel)) {
        registry->set_bounds(kLabel, rect);
        std::string href = url.href();
        const char* shown = webkit_web_view_get_uri(open);
        if (!shown || href != shown)
            load_popup_page(open, href);
        gtk_widget_grab_focus(GTK_WIDGET(open));
        return {};
    }

    shell::AppHandle* app = &shell;
    WebKitWebView* view =
        new_popup_view([app](std::string_view uri) { return ui_popup_on_navigation(*app, uri); });
    registry->add_child(kLabel, view, rect, /*top_layer=*/true);
    load_popup_page(view, url.href());
    gtk_widget_grab_focus(GTK_WIDGET(view));
    return {};
}

} // namespace

void ui_popup_open(shell::Call call) {
    auto html = TRY_OR(call.reply.reject, arg<std::string>(call, "html"));
    auto rect = TRY_OR(call.reply.reject, read_rect(call));
    auto& shell = shell::Shell::from(*call.app);
    std::expected<void, std::string> result;
    shell::run_on_main_thread_and_wait(
        [&] { result = show_ui_popup(shell, call.window_label, html, rect); });
    TRY_OR(call.reply.reject, result);
    call.reply.resolve();
}

void ui_popup_close(shell::Call call) {
    auto& shell = shell::Shell::from(*call.app);
    shell::run_on_main_thread_and_wait([&] {
        if (auto* registry = shell.webviews())
            close_ui_popup(*registry);
    });
    call.reply.resolve();
}

bool ui_popup_on_navigation(shell::AppHandle& app, std::string_view uri) {
    UiPopupDecision d = ui_popup_decide(uri);
    if (d.action)
        app.emit("kiv-ui", nlohmann::json{{"action", *d.action}});
    return d.allow;
}

} // namespace kiv::webviews
