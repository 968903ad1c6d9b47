/*
 * Tests Updater end to end against a local HTTPS test server, with real minisign signatures. Two
 * key pairs, trusted and other, are made once per suite because each comes from running minisign.
 * Each test gets a fresh folder holding an old program at install/kiv, and an Updater at version
 * 1.0.5 for linux-x86_64 that trusts only the trusted key. offer publishes a manifest and a
 * package, and run sends one updater command and waits for its answer. expect_untouched checks
 * that a failure left the install folder as it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "shell/plugins/updater.hpp"
#include "tests/shell/plugins/https_server.hpp"

using namespace kiv::shell::plugins;
using kiv::shell::Answer;
using kiv::shell::Call;
using kiv::test::line_of;
using kiv::test::read_file;
using kiv::test::with_line;
using kiv::test::write_file;
using nlohmann::json;

namespace {

const std::string kOldProgram = "#!/bin/sh\necho old kiv\n";
const std::string kNewProgram = "#!/bin/sh\necho new kiv 1.0.6\n";

class UpdaterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Raw pointers because these are suite-wide statics. The key folder is deleted last, since
        // both key pairs live inside it.
        keys_dir = new kiv::test::TempDir();
        trusted = new kiv::test::MinisignKeys(keys_dir->path() / "trusted");
        other = new kiv::test::MinisignKeys(keys_dir->path() / "other");
    }
    static void TearDownTestSuite() {
        delete trusted;
        delete other;
        delete keys_dir;
    }

    void SetUp() override {
        server = std::make_unique<kiv::test::HttpsServer>(dir.path());
        std::filesystem::create_directories(install_dir());
        write_file(program(), kOldProgram);
        // Executable from the start, so the install test can check the new file keeps mode 0755.
        chmod(program().c_str(), 0755);

        Updater::Options o;
        o.endpoint = "https://updates.test/latest.json";
        o.pubkey = trusted->pubkey_base64();
        o.current_version = "1.0.5";
        o.platform = "linux-x86_64";
        o.install_path = program();
        o.http = server->client_options();
        updater = std::make_unique<Updater>(std::move(o));
    }

    std::filesystem::path install_dir() const { return dir.path() / "install"; }
    std::filesystem::path program() const { return install_dir() / "kiv"; }

    void offer(const std::string& version, const std::string& signature,
               const std::string& package = kNewProgram) {
        // A windows entry is listed too, so the updater has to pick linux-x86_64. The package URL
        // carries the version, so each offer has its own path.
        json manifest = {{"version", version},
                         {"notes", "Faster tabs"},
                         {"pub_date", "2026-12-01T10:00:00Z"},
                         {"platforms",
                          {{"linux-x86_64",
                            {{"signature", signature}, {"url", "https://cdn.test/kiv-" + version}}},
                           {"windows-x86_64",
                            {{"signature", "eA=="}, {"url", "https://cdn.test/kiv-setup.exe"}}}}}};
        server->reply("updates.test/latest.json", 200, manifest.dump());
        // Only the linux package is served; the windows URL has no reply.
        server->reply("cdn.test/kiv-" + version, 200, package, {}, "application/octet-stream");
    }

    // The command name picks the method and is also the call's name. Any other name goes to
    // download_and_install.
    std::optional<Answer> run(const char* command, json args = json::object()) {
        return kiv::test::call_and_wait(
            [&](Call c) {
                std::string n = command;
                if (n == "updater.check")
                    updater->check(std::move(c));
                else if (n == "updater.download")
                    updater->download(std::move(c));
                else if (n == "updater.install")
                    updater->install(std::move(c));
                else
                    updater->download_and_install(std::move(c));
            },
            command, std::move(args));
    }

    // Nothing but the old program in its folder.
    void expect_untouched() {
        // Exactly one entry with the old content means no temporary, partial or backup file was
        // left behind.
        EXPECT_EQ(read_file(program()), kOldProgram);
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(install_dir())) {
            (void)e;
            ++files;
        }
        EXPECT_EQ(files, 1);
    }

    static inline kiv::test::TempDir* keys_dir = nullptr;
    static inline kiv::test::MinisignKeys* trusted = nullptr;
    static inline kiv::test::MinisignKeys* other = nullptr;
    kiv::test::TempDir dir;
    std::unique_ptr<kiv::test::HttpsServer> server;
    std::unique_ptr<Updater> updater;
};

TEST_F(UpdaterTest, NoNewerVersionDoesNothing) {
    for (const char* v : {"1.0.5", "1.0.4", "1.0.5-rc.1"}) {
        // Each version is signed properly, so only the version decides that nothing happens.
        offer(v, trusted->sign(kNewProgram, false));
        auto a = run("updater.check");
        ASSERT_TRUE(a && a->ok) << (a ? a->error : "no answer");
        EXPECT_TRUE(a->value.is_null()) << v;
        auto d = run("updater.download_and_install");
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->ok);
    }
    expect_untouched();
    // Only the manifest was ever requested, so no package was downloaded.
    for (const auto& r : server->seen())
        EXPECT_EQ(r.path, "/latest.json");
}

TEST_F(UpdaterTest, NewerVersionWithValidSignatureInstalls) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        // The previous pass installed the new program, so the old one is written back first.
        write_file(program(), kOldProgram);
        offer("1.0.6", trusted->sign(kNewProgram, legacy));
        auto a = run("updater.check");
        ASSERT_TRUE(a && a->ok) << (a ? a->error : "no answer");
        EXPECT_EQ(a->value, json::parse(R"({"version": "1.0.6", "currentVersion": "1.0.5",
            "notes": "Faster tabs", "pubDate": "2026-12-01T10:00:00Z",
            "target": "linux-x86_64"})"));
        auto d = run("updater.download_and_install");
        ASSERT_TRUE(d && d->ok) << (d ? d->error : "no answer");
        EXPECT_EQ(read_file(program()), kNewProgram);
        struct stat st {};
        ASSERT_EQ(stat(program().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
        // The install left only the program itself in its folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install_dir()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(UpdaterTest, DownloadThenInstallInTwoSteps) {
    offer("1.1.0", trusted->sign(kNewProgram, false));
    ASSERT_TRUE(run("updater.check")->ok);
    // The interface hands back the record check answered; another version is not it.
    auto stale = run("updater.download", {{"version", "1.0.9"}});
    ASSERT_TRUE(stale);
    EXPECT_FALSE(stale->ok);
    // download must be given the version that check reported.
    EXPECT_EQ(stale->error, "the update found by check is version 1.1.0, not \"1.0.9\"");
    auto d = run("updater.download", {{"version", "1.1.0"}});
    ASSERT_TRUE(d && d->ok) << d->error;
    // Download alone writes nothing to the install folder; install does the writing.
    expect_untouched();
    auto i = run("updater.install");
    ASSERT_TRUE(i && i->ok) << i->error;
    EXPECT_EQ(read_file(program()), kNewProgram);
}

TEST_F(UpdaterTest, BadSignaturesRefuseWithNothingWritten) {
    const std::string good = trusted->sign(kNewProgram, false);
    std::string flipped_package = kNewProgram;
    // Flips the case of one letter of the script, 'h' of echo to 'H'. The size stays the same but
    // the signature no longer matches.
    flipped_package[12] ^= 0x20;
    // The key id sits in bytes 2 to 9 of the signature line; its base64 starts at
    // character 2 and the first changed character is enough.
    std::string sig_line = line_of(good, 1);
    sig_line[4] = sig_line[4] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        std::string signature;
        std::string package;
        const char* error;
    };
    const Case cases[] = {
        {"flipped byte", good, flipped_package, "does not match the file"},
        {"another key", other->sign(kNewProgram, false), kNewProgram, "not by the trusted key"},
        {"wrong key id", with_line(good, 1, sig_line), kNewProgram, "not by the trusted key"},
        {"edited trusted comment", with_line(good, 2, line_of(good, 2) + " version:9.9.9"),
         kNewProgram, "trusted comment has been altered"},
        {"no signature", "", kNewProgram, "can't be verified"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is offered and checked again, because download works from the record that
        // check found.
        offer("1.0.6", c.signature, c.package);
        ASSERT_TRUE(run("updater.check")->ok);
        auto d = run("updater.download_and_install");
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->ok);
        EXPECT_NE(d->error.find(c.error), std::string::npos) << d->error;
        expect_untouched();
    }
}

TEST_F(UpdaterTest, UnreadableManifestReportsAnError) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* error;
    };
    const Case cases[] = {
        {"not found", 404, "", "the update endpoint answered 404 Not Found"},
        {"not JSON", 200, "<html>maintenance</html>", "the update manifest is not a JSON object"},
        {"bad version", 200, R"({"version": "latest", "platforms": {}})",
         "the update manifest's version is not a semantic version"},
        {"no package for us", 200,
         R"({"version": "2.0.0", "platforms": {"windows-x86_64": {"url": "https://cdn.test/x",
            "signature": "x"}}})",
         "no package for linux-x86_64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->reply("updates.test/latest.json", c.status, c.body);
        auto a = run("updater.check");
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->ok);
        EXPECT_NE(a->error.find(c.error), std::string::npos) << a->error;
    }

    // Nobody listening at all.
    server.reset();
    auto a = run("updater.check");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_TRUE(a->error.starts_with("the update manifest could not be read: ")) << a->error;
    expect_untouched();
}

} // namespace
