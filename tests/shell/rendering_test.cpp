#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/rendering.hpp"

namespace {

using kiv::shell::rendering_environment;
using kiv::shell::RenderingInputs;
using Vars = std::vector<std::pair<std::string, std::string>>;

RenderingInputs inputs(bool node, std::map<std::string, std::string> env) {
    RenderingInputs in;
    in.gpu_render_node = node;
    in.env = [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
        auto it = env.find(std::string(name));
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    return in;
}

const Vars kSoftware = {{"GSK_RENDERER", "cairo"},
                        {"GDK_DEBUG", "gl-disable"},
                        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}};

TEST(RenderingEnvironment, CpuPaintingOnlyWhereGlWouldBeASoftwareRasterizer) {
    struct Case {
        const char* what;
        bool node;
        std::map<std::string, std::string> env;
        Vars expected;
    };
    const Case cases[] = {
        {"no render node", false, {}, kSoftware},
        {"a GPU's render node", true, {}, {}},
        {"software GL asked for although a GPU is there",
         true,
         {{"LIBGL_ALWAYS_SOFTWARE", "1"}},
         kSoftware},
        {"software GL switched off explicitly", true, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, {}},
        {"the user's own GTK renderer stands",
         false,
         {{"GSK_RENDERER", "ngl"}},
         {{"GDK_DEBUG", "gl-disable"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
        {"the user's own GDK debugging flags stand",
         false,
         {{"GDK_DEBUG", "events"}},
         {{"GSK_RENDERER", "cairo"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
        {"the user forces the engine's compositing",
         false,
         {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}},
         {{"GSK_RENDERER", "cairo"}, {"GDK_DEBUG", "gl-disable"}}},
        {"the user set the engine's switch already",
         false,
         {{"WEBKIT_DISABLE_COMPOSITING_MODE", "0"}},
         {{"GSK_RENDERER", "cairo"}, {"GDK_DEBUG", "gl-disable"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rendering_environment(inputs(c.node, c.env)), c.expected) << c.what;
}

TEST(RenderingEnvironment, NoEnvironmentReaderMeansNothingWasSet) {
    RenderingInputs in;
    EXPECT_EQ(rendering_environment(in), kSoftware);
}

} // namespace
