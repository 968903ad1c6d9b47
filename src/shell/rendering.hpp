#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::shell {

// Where no GPU renders, Mesa draws GL on the CPU (llvmpipe): every GL surface then costs the
// memory of a software rasterizer in each process, and a first start compiles its shaders for
// seconds. Painting with the CPU directly (GTK's cairo renderer with GDK's GL left
// uninitialised, the engine without its compositing mode) draws the same pixels for less. A
// choice the user made in the environment stands.
struct RenderingInputs {
    bool gpu_render_node = false;
    // The environment's value of a name, if set.
    std::function<std::optional<std::string>(std::string_view)> env;
};

// The variables to set before GTK and the engine start: empty where the defaults are right.
std::vector<std::pair<std::string, std::string>> rendering_environment(const RenderingInputs& in);

// Reads this machine (render nodes under /dev/dri, the environment) and sets what
// rendering_environment asks for; painting on the CPU, it keeps frame buffers for reuse
// (platform::keep_frame_buffers). Call before GTK is initialised and before any thread starts.
void choose_rendering();

// Whether the engine composites its pages (asked of the engine itself, after choose_rendering).
// Without it, backdrop filters are not drawn, and a see-through page never clears what it drew.
bool engine_composites();

} // namespace kiv::shell
