/*
 * Picks how the program paints. choose_rendering looks for a GPU render node, passes that result
 * and the environment to rendering_environment, and exports each variable it returns.
 * engine_composites asks the engine once which acceleration policy it ended up with.
 */
#include "shell/rendering.hpp"

#include <glib.h>
#include <webkit/webkit.h>

#include "shell/gref.hpp"

#include <filesystem>
#include <string_view>

#include "platform/memory.hpp"

namespace kiv::shell {

namespace {

// The error_code overload makes a missing or unreadable /dev/dri end the loop without throwing, so
// such a machine counts as having no GPU.
bool has_render_node() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    return false;
}

} // namespace

void choose_rendering() {
    RenderingInputs in;
    in.gpu_render_node = has_render_node();
    in.env = [](std::string_view name) -> std::optional<std::string> {
        const char* v = g_getenv(std::string(name).c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    for (const auto& [name, value] : rendering_environment(in))
        g_setenv(name.c_str(), value.c_str(), TRUE);
    const char* renderer = g_getenv("GSK_RENDERER");
    if (renderer && std::string_view(renderer) == "cairo")
        platform::keep_frame_buffers();
}

bool engine_composites() {
    // The engine reports the policy it can keep, not only the one asked for.
    static const bool composites = [] {
        auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
        return webkit_settings_get_hardware_acceleration_policy(settings.get()) !=
               WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    }();
    return composites;
}

} // namespace kiv::shell
