/*
 * Turns the update endpoint's JSON into an UpdateManifest and decides whether it offers an update
 * for this build. Parsing requires a version that parses as a semantic version. It reads optional
 * notes and pub_date. It also requires a "platforms" object in which each entry has string url and
 * signature fields. A bad entry anywhere fails the whole manifest. find_update compares the
 * manifest with the running version and picks the package for the given platform key.
 */
#include "shell/plugins/update_manifest.hpp"

#include "base/try.hpp"

namespace kiv::shell::plugins {

namespace {

using nlohmann::json;

// Missing and null count alike: an error when required, an empty string otherwise. A present
// non-string value is an error even for an optional field.
std::expected<std::string, std::string> string_field(const json& obj, std::string_view key,
                                                     std::string_view where, bool required) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        if (required)
            return std::unexpected(std::string(where) + " has no \"" + std::string(key) + "\"");
        return std::string();
    }
    if (!it->is_string())
        return std::unexpected(std::string(where) + ": \"" + std::string(key) +
                               "\" is not a string");
    return it->get<std::string>();
}

} // namespace

nlohmann::json Update::to_json() const {
    return {{"version", version},
            {"currentVersion", current_version},
            {"notes", notes},
            {"pubDate", pub_date},
            {"target", target}};
}

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view json_text) {
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    json doc = json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::unexpected("the update manifest is not a JSON object");
    UpdateManifest m;
    auto version = TRY(string_field(doc, "version", "the update manifest", true));
    auto semver = parse_semver(version);
    if (!semver)
        return std::unexpected("the update manifest's version is " + semver.error());
    // The text as written is kept for messages and display, and the parsed form is kept for
    // comparison.
    m.version = version;
    m.semver = *semver;
    m.notes = TRY(string_field(doc, "notes", "the update manifest", false));
    m.pub_date = TRY(string_field(doc, "pub_date", "the update manifest", false));

    auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object())
        return std::unexpected("the update manifest has no \"platforms\" object");
    // Each entry is checked, so one malformed platform, even one this build never uses, rejects
    // the manifest.
    for (const auto& [key, entry] : platforms->items()) {
        const std::string where = "the update manifest's platform \"" + key + "\"";
        if (!entry.is_object())
            return std::unexpected(where + " is not an object");
        auto url = TRY(string_field(entry, "url", where, true));
        auto signature = TRY(string_field(entry, "signature", where, true));
        m.platforms.emplace(key, UpdatePackage{url, signature});
    }
    return m;
}

// Chosen at compile time; any other build gets "unknown", which finds a package only if a manifest
// uses that key.
std::string_view current_platform_key() {
#if defined(_WIN32) && (defined(__x86_64__) || defined(_M_X64))
    return "windows-x86_64";
#elif defined(__linux__) && defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
    return "linux-aarch64";
#else
    return "unknown";
#endif
}

std::expected<std::optional<Update>, std::string> find_update(const UpdateManifest& manifest,
                                                              std::string_view current_version,
                                                              std::string_view platform) {
    auto current = parse_semver(current_version);
    if (!current)
        return std::unexpected("the program's own version is " + current.error());
    // Equal or older means no update. Manifest 1.2.0 against current 1.2.0-rc.1 is newer and is
    // offered. Versions that differ only in build metadata compare equal, so nothing is offered.
    if (compare(manifest.semver, *current) != std::strong_ordering::greater)
        return std::optional<Update>();
    // The platform is looked up only after the version check, so a missing package is an error
    // only when the version is newer.
    auto it = manifest.platforms.find(platform);
    if (it == manifest.platforms.end())
        return std::unexpected("the update manifest offers version " + manifest.version +
                               " but no package for " + std::string(platform));
    return std::optional<Update>(Update{manifest.version, std::string(current_version),
                                        manifest.notes, manifest.pub_date, std::string(platform),
                                        it->second});
}

} // namespace kiv::shell::plugins
