#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/plugins/semver.hpp"

namespace kiv::shell::plugins {

struct UpdatePackage {
    std::string url;
    std::string signature; // a minisign signature file, or its base64
};

// The endpoint's JSON: {"version", "notes", "pub_date", "platforms": {key: {"signature",
// "url"}}}. Only `version` and `platforms` are required.
struct UpdateManifest {
    std::string version;
    SemVer semver;
    std::string notes;
    std::string pub_date;
    std::map<std::string, UpdatePackage, std::less<>> platforms;
};

// What check answers when the manifest offers a newer version for this platform.
struct Update {
    std::string version;
    std::string current_version;
    std::string notes;
    std::string pub_date;
    std::string target;
    UpdatePackage package;

    // The record handed to the interface: {version, currentVersion, notes, pubDate, target}.
    nlohmann::json to_json() const;
};

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view json_text);

// The platforms key of this build, such as "linux-x86_64".
std::string_view current_platform_key();

// Nothing when the manifest's version is not newer than current_version; an error when it
// is newer but offers no package for the platform.
std::expected<std::optional<Update>, std::string> find_update(const UpdateManifest& manifest,
                                                              std::string_view current_version,
                                                              std::string_view platform);

} // namespace kiv::shell::plugins
