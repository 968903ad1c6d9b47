#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "manifest/config.hpp"
#include "shell/call.hpp"
#include "shell/plugins/http_client.hpp"
#include "shell/plugins/update_manifest.hpp"

namespace kiv::shell::plugins {

// The self-updater. Commands (all take an empty record):
//
//   updater.check                → null, or {version, currentVersion, notes, pubDate, target}
//   updater.download             → null: the package of the update that check found is
//                                  fetched and its signature verified, in memory only
//   updater.install              → null: the verified package replaces the executable
//   updater.download_and_install → null: both in one step
//
// Nothing is written before the package's minisign signature has been verified against
// the configured key; the executable is replaced by writing the package beside it and
// renaming it over, so a failure at any point leaves the old program whole. Verifying and
// writing a package of hundreds of megabytes take seconds: both run on a worker thread, so the
// window keeps answering meanwhile.
class Updater {
  public:
    struct Options {
        std::string endpoint;
        std::string pubkey; // base64 of the minisign public key file's text
        std::string current_version;
        std::string platform{current_platform_key()};
        std::filesystem::path install_path; // the file an update replaces
        HttpClientOptions http;
        std::chrono::milliseconds check_timeout{30000};
        std::chrono::milliseconds download_timeout{15 * 60 * 1000};
        std::size_t max_package = 512u * 1024 * 1024;
    };
    // The configuration's settings; the running executable is what an update replaces.
    static Options from_config(const manifest::AppConfig& config);

    explicit Updater(Options options);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    void check(Call call);
    void download(Call call);
    void install(Call call);
    void download_and_install(Call call);

    using CheckDone = std::function<void(std::expected<std::optional<Update>, std::string>)>;
    using Done = std::function<void(std::expected<void, std::string>)>;
    void check_update(CheckDone done);
    // Fetches and verifies the package of the update found by the last check.
    void download_update(Done done);
    // Puts the verified package in place of the program; done runs on the main thread.
    void install_update(Done done);

  private:
    // Downloads and verifies the update that check found, then runs then, answering c.
    void start_download(Call& c, std::function<void(Updater&, Done)> then);

    Options m_options;
    HttpClient m_client;
    std::optional<Update> m_found;
    // The package bytes, once verified; shared with the worker that writes them.
    std::shared_ptr<const std::string> m_verified;
    // A download or an install is under way.
    bool m_busy = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kiv::shell::plugins
