#pragma once

#include <string>
#include <string_view>

namespace kiv::webviews {

// Standard Base64 (RFC 4648): the standard alphabet, "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);

} // namespace kiv::webviews
