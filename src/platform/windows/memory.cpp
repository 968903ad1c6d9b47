#include "platform/memory.hpp"

namespace kiv::platform {

// The Windows heap keeps freed blocks for reuse by itself.
void keep_frame_buffers() {}

} // namespace kiv::platform
