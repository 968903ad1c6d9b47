#pragma once

#include <string>
#include <string_view>

namespace kiv::webviews {

// Escapes text for HTML text and double-quoted attribute values: "&", "<", ">" and the
// double quote. The apostrophe is left alone, so single-quoted attributes must not take it.
std::string html_escape(std::string_view text);

} // namespace kiv::webviews
