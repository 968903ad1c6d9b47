#include "shell/rendering.hpp"

namespace kiv::shell {

namespace {

bool truthy(const std::optional<std::string>& v) {
    return v && !v->empty() && *v != "0";
}

} // namespace

std::vector<std::pair<std::string, std::string>> rendering_environment(const RenderingInputs& in) {
    auto env = [&](std::string_view name) {
        return in.env ? in.env(name) : std::nullopt;
    };
    bool software = !in.gpu_render_node || truthy(env("LIBGL_ALWAYS_SOFTWARE"));
    if (!software)
        return {};
    std::vector<std::pair<std::string, std::string>> out;
    if (!env("GSK_RENDERER"))
        out.emplace_back("GSK_RENDERER", "cairo");
    // Nothing in the window needs GL then, and bringing up the software rasterizer only to
    // leave it unused costs a few hundred milliseconds of every start.
    if (!env("GDK_DEBUG"))
        out.emplace_back("GDK_DEBUG", "gl-disable");
    if (!env("WEBKIT_DISABLE_COMPOSITING_MODE") && !truthy(env("WEBKIT_FORCE_COMPOSITING_MODE")))
        out.emplace_back("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    return out;
}

} // namespace kiv::shell
