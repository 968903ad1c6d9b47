#pragma once

namespace kiv::platform {

// Painting on the CPU, the toolkit takes a window-sized image for every frame and frees it
// again. Handed back to the system each time, those pages are zeroed and mapped anew for the
// next frame, which costs the process more than drawing into them. Asks the allocator to keep
// freed memory of that size for the next frame instead. Call before any thread starts.
void keep_frame_buffers();

} // namespace kiv::platform
