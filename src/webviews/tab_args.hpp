/*
 * Argument records of the tab web-view commands and the readers that fill them from a shell::Call;
 * each reader gives the record or an error text, which the commands pass straight to the call's
 * reject.
 */
#pragma once

#include <expected>
#include <string>

#include "shell/call.hpp"
#include "shell/rect.hpp"

namespace kiv::webviews {

// Argument records of the tab commands, read key by key in the order below; the first
// missing or ill-typed key gives the argument reader's error.
struct WebviewCreateArgs {
    std::string label;
    std::string url;
    double x = 0, y = 0, width = 0, height = 0;
    // Packed in this order into the TabSwitches that a created tab is built with; a view already
    // made for the label is claimed only when it was made for the same switches.
    bool glass = false, adblock = false, proxy = false;
    shell::Rect rect() const { return {x, y, width, height}; }
};
struct WebviewNavigateArgs {
    std::string label;
    std::string url;
};
struct WebviewEvalArgs {
    std::string label;
    std::string js;
};
struct WebviewBoundsArgs {
    std::string label;
    double x = 0, y = 0, width = 0, height = 0;
    shell::Rect rect() const { return {x, y, width, height}; }
};
struct WebviewZoomArgs {
    std::string label;
    // webview_set_zoom clamps this with clamp_zoom before setting the engine's zoom level.
    double factor = 1;
};
struct WebviewLabelArgs {
    std::string label;
};
struct WebviewReloadArgs {
    std::string label;
    bool from_network = false; // the key fromNetwork: the cache is bypassed
};
struct PermissionAnswerArgs {
    std::string label;
    // Names the request the tab holds; an id the tab does not know is rejected with "no permission
    // request".
    std::string id;
    bool allow = false;
};

std::expected<WebviewCreateArgs, std::string> read_create_args(const shell::Call& call);
std::expected<WebviewNavigateArgs, std::string> read_navigate_args(const shell::Call& call);
std::expected<WebviewEvalArgs, std::string> read_eval_args(const shell::Call& call);
std::expected<WebviewBoundsArgs, std::string> read_bounds_args(const shell::Call& call);
std::expected<WebviewZoomArgs, std::string> read_zoom_args(const shell::Call& call);
std::expected<WebviewLabelArgs, std::string> read_label_args(const shell::Call& call);
std::expected<WebviewReloadArgs, std::string> read_reload_args(const shell::Call& call);
std::expected<PermissionAnswerArgs, std::string>
read_permission_answer_args(const shell::Call& call);

} // namespace kiv::webviews
