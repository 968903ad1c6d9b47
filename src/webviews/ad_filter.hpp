#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/gref.hpp"

namespace kiv::webviews {

// The ad-host list as the engine's content filter, which stops every request of a tab to a
// listed host, not only its navigations. Compiled once into the store in folder under a name
// that the list's rules give (ad_filter_rules.hpp) and loaded from there on later starts;
// names of earlier lists are removed from the store. Main thread only; it lives as long as
// the tab views' shared state.
class AdFilter {
  public:
    explicit AdFilter(std::filesystem::path folder);
    ~AdFilter();
    AdFilter(const AdFilter&) = delete;
    AdFilter& operator=(const AdFilter&) = delete;

    // Loads the compiled list, or compiles it; once only. The sooner this runs, the likelier
    // the first page finds the filter in place.
    void start();
    // Gives content the filter: now, or as soon as it is loaded.
    void apply(WebKitUserContentManager* content);

  private:
    void loaded(WebKitUserContentFilter* filter, bool compiled);
    void compile();
    void remove_others();

    std::filesystem::path m_folder;
    std::string m_rules;
    std::string m_identifier;
    shell::GRef<WebKitUserContentFilterStore> m_store;
    WebKitUserContentFilter* m_filter = nullptr;
    bool m_started = false;
    // Managers of tabs made before the filter was loaded. Once the store has failed it stays
    // empty: those tabs still have the navigation filter.
    std::vector<shell::GRef<WebKitUserContentManager>> m_waiting;
    bool m_failed = false;
};

} // namespace kiv::webviews
