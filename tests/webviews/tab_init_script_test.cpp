#include "webviews/tab_init_script.hpp"

#include <gtest/gtest.h>

#include "webviews/page_scripts.hpp"

namespace {

using namespace kiv::webviews;

TEST(TabInitScript, JoinsThePageScriptsInOrder) {
    std::string base =
        std::string(loading_overlay_script) + "\n" + std::string(translate_banner_script);
    EXPECT_EQ(compose_tab_init_script(false, false), base);
    EXPECT_EQ(compose_tab_init_script(true, false), std::string(glass_script) + "\n" + base);
    EXPECT_EQ(compose_tab_init_script(false, true), base + "\n" + std::string(adblock_script));
    EXPECT_EQ(compose_tab_init_script(true, true),
              std::string(glass_script) + "\n" + base + "\n" + std::string(adblock_script));
    // Each script begins and ends with a line feed, so the joints are blank lines.
    EXPECT_NE(compose_tab_init_script(true, true).find("\n\n\n"), std::string::npos);
}

} // namespace
