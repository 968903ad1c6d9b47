#include "platform/memory.hpp"

#include <malloc.h>

namespace kiv::platform {

namespace {

// A window's image at up to about 2000 x 2000 pixels; larger ones keep their own mappings.
constexpr int kFrameBufferBytes = 16 * 1024 * 1024;

} // namespace

void keep_frame_buffers() {
    // Below this size allocations come from the heap, where a freed frame stays for the next.
    mallopt(M_MMAP_THRESHOLD, kFrameBufferBytes);
    // A frame's two images and what lies between them stay mapped.
    mallopt(M_TRIM_THRESHOLD, 2 * kFrameBufferBytes);
}

} // namespace kiv::platform
