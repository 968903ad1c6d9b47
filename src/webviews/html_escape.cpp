#include "webviews/html_escape.hpp"

namespace kiv::webviews {

// One pass gives the same result as replacing "&" first and the others after: no entity
// that the escaping writes is escaped again.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace kiv::webviews
