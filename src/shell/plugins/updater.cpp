/*
 * Checks for, downloads, verifies and installs program updates behind the updater.* commands.
 * check fetches the manifest and stores the result in m_found. download fetches that package and
 * checks its minisign signature on a worker. It keeps the verified bytes in m_verified. install
 * writes those bytes over the executable on a worker. The order is enforced: download needs
 * m_found, install needs m_verified, and each check drops any verified package. m_busy keeps
 * downloads and installs from overlapping. weak_ptr copies of m_alive let late callbacks find that
 * the Updater is gone.
 */
#include "shell/plugins/updater.hpp"

#include "base/try.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "shell/main_thread.hpp"
#include "shell/plugins/call_util.hpp"
#include "shell/plugins/minisign.hpp"
#include "shell/tasks.hpp"

namespace kiv::shell::plugins {

namespace {

bool success_status(int status) {
    return status >= 200 && status < 300;
}

std::string status_text(const HttpHead& head) {
    return std::to_string(head.status) + (head.status_text.empty() ? "" : " " + head.status_text);
}

// A caller that names the version it means (the interface passes the record check
// answered) must mean the one that was found.
std::expected<void, std::string> same_version(const Call& call,
                                              const std::optional<Update>& found) {
    // Passes when the arguments name no version, the version is null, or check found nothing.
    // Otherwise the value must be a string equal to the found version: {"version":"1.3.0"} is
    // refused when check found 1.4.0.
    auto it = call.args.is_object() ? call.args.find("version") : call.args.end();
    if (!call.args.is_object() || it == call.args.end() || it->is_null() || !found)
        return {};
    if (!it->is_string() || it->get<std::string>() != found->version)
        return std::unexpected("the update found by check is version " + found->version + ", not " +
                               it->dump());
    return {};
}

// The package's minisign signature checked against the configured key; hashing hundreds of
// megabytes, it runs on a worker.
std::expected<void, std::string> verify_package(const std::string& pubkey,
                                                const std::string& signature,
                                                const std::string& package) {
    // A malformed key or signature is reported before any hashing starts.
    auto key = minisign::parse_public_key_base64(pubkey);
    if (!key)
        return std::unexpected("the update can't be verified: " + key.error());
    auto sig = minisign::parse_signature_field(signature);
    if (!sig)
        return std::unexpected("the update can't be verified: " + sig.error());
    // The bytes are viewed in place, not copied, so the package must stay alive until verify
    // returns.
    const auto* data = reinterpret_cast<const std::uint8_t*>(package.data());
    if (auto ok = minisign::verify(*key, *sig, {data, package.size()}); !ok)
        return std::unexpected("the update package was refused: " + ok.error());
    return {};
}

} // namespace

Updater::Options Updater::from_config(const manifest::AppConfig& config) {
    Options o;
    o.endpoint = config.updater.endpoint;
    o.pubkey = config.updater.pubkey;
    o.current_version = config.version;
    // Read once here. If it can't be read, install_path stays empty and install refuses later.
    if (auto exe = platform::executable_path())
        o.install_path = *exe;
    // Example: product "Kiv" at version "1.2.0" sends "Kiv/1.2.0".
    o.http.user_agent = config.product_name + "/" + config.version;
    return o;
}

// m_client is built from the member m_options, not the moved-from parameter, which relies on
// m_options being initialised before m_client.
Updater::Updater(Options options) : m_options(std::move(options)), m_client(m_options.http) {}

Updater::~Updater() = default;

void Updater::check_update(CheckDone done) {
    HttpRequest req;
    req.url = m_options.endpoint;
    req.headers = {{"Accept", "application/json"}};
    req.timeout = m_options.check_timeout;
    m_client.fetch(
        std::move(req), https_url_allowed,
        [this, alive = std::weak_ptr<int>(m_alive),
         done](std::expected<HttpResponse, std::string> r) {
            // The fetch can finish after the Updater is destroyed; this check comes before any use
            // of this.
            if (alive.expired())
                return done(std::unexpected("the updater has gone away"));
            if (!r)
                return done(std::unexpected("the update manifest could not be read: " + r.error()));
            // No content is how an update server says there is nothing new.
            if (r->head.status == 204)
                return done(std::optional<Update>());
            if (!success_status(r->head.status))
                return done(
                    std::unexpected("the update endpoint answered " + status_text(r->head)));
            auto manifest = parse_update_manifest(r->body);
            if (!manifest)
                return done(std::unexpected(manifest.error()));
            auto update = find_update(*manifest, m_options.current_version, m_options.platform);
            if (!update)
                return done(std::unexpected(update.error()));
            // Each successful check replaces the result, empty when nothing is newer. It also
            // drops a package verified for an earlier result, so install can't write a package for
            // a version the interface no longer expects.
            m_found = *update;
            m_verified.reset();
            done(std::move(*update));
        });
}

void Updater::download_update(Done done) {
    if (!m_found)
        return done(std::unexpected("there is no update to download: check found none"));
    // A copy, so this download keeps its URL and signature even if a later check replaces m_found.
    const Update update = *m_found;
    HttpRequest req;
    req.url = update.package.url;
    req.timeout = m_options.download_timeout;
    // Bounds how much of a package body is held in memory.
    req.max_body = m_options.max_package;
    m_client.fetch(std::move(req), https_url_allowed,
                   [this, alive = std::weak_ptr<int>(m_alive), update,
                    done](std::expected<HttpResponse, std::string> r) {
                       if (alive.expired())
                           return done(std::unexpected("the updater has gone away"));
                       if (!r)
                           return done(std::unexpected(
                               "the update package could not be downloaded: " + r.error()));
                       if (!success_status(r->head.status))
                           return done(std::unexpected("the update package's server answered " +
                                                       status_text(r->head)));
                       // Shared with the worker and the main-thread closure so the package's bytes
                       // are not copied between them.
                       auto package = std::make_shared<const std::string>(std::move(r->body));
                       // Verification runs on a worker, and its result is taken back to the main
                       // thread so m_verified is set only there.
                       spawn_task([this, alive, package, pubkey = m_options.pubkey,
                                   signature = update.package.signature, done] {
                           auto verified = verify_package(pubkey, signature, *package);
                           run_on_main_thread([this, alive, package, verified, done] {
                               // The worker may finish after the Updater is gone, so aliveness is
                               // checked again on the main thread.
                               if (alive.expired())
                                   return done(std::unexpected("the updater has gone away"));
                               if (!verified)
                                   return done(std::unexpected(verified.error()));
                               m_verified = package;
                               done({});
                           });
                       });
                   });
}

void Updater::install_update(Done done) {
    if (!m_verified)
        return done(std::unexpected("there is no verified update package to install"));
    const auto target = m_options.install_path;
    if (target.empty())
        return done(
            std::unexpected("the update can't be installed: the program's own path is unknown"));
    // The new executable keeps the old one's permissions.
    unsigned mode = 0755;
    // When the current file's mode can't be read, the new file gets 0755.
    if (auto ownership = platform::file_ownership(target))
        mode = ownership->mode;
    // Set here as well as in start_download because install reaches this without going through
    // start_download.
    m_busy = true;
    spawn_task([this, alive = std::weak_ptr<int>(m_alive), package = m_verified, target, mode,
                done] {
        auto written =
            platform::replace_file(target, *package, static_cast<std::filesystem::perms>(mode));
        run_on_main_thread([this, alive, written, done] {
            if (alive.expired())
                return done(std::unexpected("the updater has gone away"));
            // Cleared only while the Updater is alive; on failure the verified package stays, so
            // install can be tried again.
            m_busy = false;
            if (!written)
                return done(std::unexpected("the update can't be installed: " + written.error()));
            // After a successful write both are cleared, so another install needs a fresh check
            // and download.
            m_verified.reset();
            m_found.reset();
            done({});
        });
    });
}

void Updater::check(Call call) {
    on_main_loop(std::move(call), [this](Call& c) {
        // Resolves with the record from to_json, or with null when nothing newer is offered.
        check_update([reply = c.reply](auto r) mutable {
            auto found = TRY_OR(reply.reject, std::move(r));
            reply.resolve(found ? found->to_json() : nlohmann::json(nullptr));
        });
    });
}

void Updater::download(Call call) {
    // Downloading alone: the follow-up step just reports success, leaving the verified package for
    // a later install.
    on_main_loop(std::move(call),
                 [this](Call& c) { start_download(c, [](Updater&, Done done) { done({}); }); });
}

void Updater::install(Call call) {
    on_main_loop(std::move(call), [this](Call& c) {
        // install checks m_busy itself so it can't write while a download or another install is
        // still running.
        if (m_busy)
            return c.reply.reject("an update is being downloaded or installed");
        TRY_OR(c.reply.reject, same_version(c, m_found));
        install_update([reply = c.reply](auto r) mutable {
            TRY_OR(reply.reject, r);
            reply.resolve(nullptr);
        });
    });
}

void Updater::download_and_install(Call call) {
    on_main_loop(std::move(call), [this](Call& c) {
        // The install follows a successful download inside the same call, which gets one answer
        // for both steps.
        start_download(c, [](Updater& self, Done done) { self.install_update(std::move(done)); });
    });
}

void Updater::start_download(Call& c, std::function<void(Updater&, Done)> then) {
    // Keeps a second download from starting while one runs, for example after a repeated click.
    if (m_busy)
        return c.reply.reject("an update is already being downloaded or installed");
    TRY_OR(c.reply.reject, same_version(c, m_found));
    // If check found nothing, download_update answers at once and its callback clears the flag
    // again.
    m_busy = true;
    download_update([this, alive = std::weak_ptr<int>(m_alive), reply = c.reply,
                     then = std::move(then)](auto r) mutable {
        if (alive.expired())
            return reply.reject("the updater has gone away");
        // Cleared before then runs, so install_update can set it again for the write.
        m_busy = false;
        TRY_OR(reply.reject, r);
        then(*this, [reply](std::expected<void, std::string> done) mutable {
            TRY_OR(reply.reject, done);
            reply.resolve(nullptr);
        });
    });
}

} // namespace kiv::shell::plugins
