#pragma once

#include <string>

namespace kiv::webviews {

// The document-start script of a tab, composed anew for every creation: glass repainter
// (glass tabs), loading overlay, translate-banner remover, ad hiding
// (ad-blocking tabs), one line feed apart and nothing else added.
std::string compose_tab_init_script(bool glass, bool adblock);

} // namespace kiv::webviews
