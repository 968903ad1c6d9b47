/*
 * Joins the page scripts in a fixed order, with a line feed only between parts; with both flags
 * false the result is overlay, line feed, banner remover.
 */
#include "webviews/tab_init_script.hpp"

#include "webviews/page_scripts.hpp"

namespace kiv::webviews {

std::string compose_tab_init_script(bool glass, bool adblock) {
    std::string script;
    if (glass)
        script.append(glass_script).append("\n");
    script.append(loading_overlay_script).append("\n").append(translate_banner_script);
    if (adblock)
        script.append("\n").append(adblock_script);
    return script;
}

} // namespace kiv::webviews
