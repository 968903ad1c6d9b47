#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::webviews {

// The web address a dropped link carries, in the parser's form: the first http or https address
// among the lines of a text/uri-list ("#" comments skipped), which plain text that is one
// address and nothing else is too; nothing for anything else (files, prose, other schemes).
std::optional<std::string> dropped_web_address(std::string_view data);

} // namespace kiv::webviews
