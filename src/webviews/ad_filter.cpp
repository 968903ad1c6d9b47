/*
 * Turns the ad-host rules into a WebKit content filter and hands it to the content managers of
 * tabs. The constructor builds the rule text and its identifier. start creates the store in the
 * folder and loads the filter saved under that identifier, compiling and saving the rules when
 * loading fails. On success loaded gives the filter to every manager queued by apply, and after a
 * fresh compile removes other ad-filter identifiers from the store. The async callbacks receive
 * this as raw user data, so the object must outlive any pending store call.
 */
#include "webviews/ad_filter.hpp"

#include <utility>

#include "webviews/ad_filter_rules.hpp"
#include "webviews/ad_hosts.hpp"
#include "webviews/tab_log.hpp"

namespace kiv::webviews {

AdFilter::AdFilter(std::filesystem::path folder)
    : m_folder(std::move(folder)), m_rules(ad_filter_rules(ad_hosts)),
      m_identifier(ad_filter_identifier(m_rules)) {}

AdFilter::~AdFilter() {
    if (m_filter)
        webkit_user_content_filter_unref(m_filter);
}

void AdFilter::start() {
    if (m_started)
        return;
    m_started = true;
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    m_store = shell::GRef<WebKitUserContentFilterStore>::adopt(
        webkit_user_content_filter_store_new(m_folder.c_str()));
    webkit_user_content_filter_store_load(
        m_store.get(), m_identifier.c_str(), nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto& self = *static_cast<AdFilter*>(data);
            g_autoptr(GError) error = nullptr;
            WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(
                WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
            // Any load failure, including a first run with nothing stored, falls back to
            // compiling.
            if (filter)
                self.loaded(filter, false);
            else
                self.compile();
        },
        this);
}

void AdFilter::compile() {
    g_autoptr(GBytes) source = g_bytes_new(m_rules.data(), m_rules.size());
    webkit_user_content_filter_store_save(
        m_store.get(), m_identifier.c_str(), source, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto& self = *static_cast<AdFilter*>(data);
            g_autoptr(GError) error = nullptr;
            WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
                WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
            if (filter) {
                self.loaded(filter, true);
                return;
            }
            write_log_line(std::string("[kiv] ad filter failed: ") +
                           (error ? error->message : "no reason given"));
            // After a failed compile, the queued managers are released and apply stops queuing new
            // ones.
            self.m_failed = true;
            self.m_waiting.clear();
        },
        this);
}

void AdFilter::loaded(WebKitUserContentFilter* filter, bool compiled) {
    m_filter = filter;
    write_log_line(std::string("[kiv] ad filter ") + (compiled ? "compiled" : "loaded") +
                   " id=" + m_identifier);
    // exchange empties the queue first, so each queued manager is given the filter once.
    for (auto& content : std::exchange(m_waiting, {}))
        webkit_user_content_manager_add_filter(content.get(), m_filter);
    if (compiled)
        remove_others();
}

// A list that changed leaves its earlier compilation behind; only one is ever read again.
void AdFilter::remove_others() {
    webkit_user_content_filter_store_fetch_identifiers(
        m_store.get(), nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto& self = *static_cast<AdFilter*>(data);
            auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
            g_auto(GStrv) ids =
                webkit_user_content_filter_store_fetch_identifiers_finish(store, result);
            for (char** id = ids; id && *id; ++id) {
                // Only ad-filter identifiers other than the current one are removed; other
                // identifiers in the store are kept, and removal results are ignored.
                if (is_ad_filter_identifier(*id) && self.m_identifier != *id)
                    webkit_user_content_filter_store_remove(store, *id, nullptr, nullptr, nullptr);
            }
        },
        this);
}

void AdFilter::apply(WebKitUserContentManager* content) {
    // The first apply starts loading if start has not run yet.
    start();
    if (m_filter)
        webkit_user_content_manager_add_filter(content, m_filter);
    else if (!m_failed)
        m_waiting.push_back(shell::GRef<WebKitUserContentManager>::ref(content));
}

} // namespace kiv::webviews
