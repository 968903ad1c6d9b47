#include <gtest/gtest.h>

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "manifest/config.hpp"
#include "shell/secret_store.hpp"
#include "shell/shell.hpp"

namespace {

namespace fs = std::filesystem;
using kiv::shell::Answer;

// A session bus of the test's own that activates nothing, so the Secret Service is there
// only once the test has started a real gnome-keyring-daemon on it. The process's HOME,
// data and runtime folders point into a throwaway folder; the user's keyring is never
// touched.
class PrivateSession final : public ::testing::Environment {
  public:
    void SetUp() override {
        char* dir = g_dir_make_tmp("kiv-secret-XXXXXX", nullptr);
        ASSERT_TRUE(dir);
        m_root = dir;
        g_free(dir);
        fs::create_directories(m_root / "home/.local/share");
        fs::create_directories(m_root / "run");
        fs::permissions(m_root / "run", fs::perms::owner_all);
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root / "home/.local/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);

        const auto config = m_root / "bus.conf";
        std::ofstream(config)
            << "<busconfig><type>session</type><listen>unix:dir=" << m_root.string()
            << "</listen><policy context=\"default\"><allow send_destination=\"*\""
               " eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
               "</policy></busconfig>";
        const std::string config_arg = "--config-file=" + config.string();
        GError* error = nullptr;
        m_bus = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "dbus-daemon",
                                 config_arg.c_str(), "--nofork", "--print-address=1", nullptr);
        ASSERT_TRUE(m_bus) << error->message;
        GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_bus));
        char* address = g_data_input_stream_read_line(out, nullptr, nullptr, nullptr);
        g_object_unref(out);
        ASSERT_TRUE(address);
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        g_free(address);
    }

    void TearDown() override {
        for (GSubprocess* p : {m_keyring, m_bus}) {
            if (!p)
                continue;
            g_subprocess_send_signal(p, SIGTERM);
            g_subprocess_wait(p, nullptr, nullptr);
            g_object_unref(p);
        }
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Starts the keyring with its login collection unlocked, and waits until it answers on
    // the bus.
    void start_keyring() {
        if (m_keyring)
            return;
        GError* error = nullptr;
        const auto flags = static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE |
                                                         G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                         G_SUBPROCESS_FLAGS_STDERR_SILENCE);
        m_keyring = g_subprocess_new(flags, &error, "gnome-keyring-daemon", "--foreground",
                                     "--unlock", "--components=secrets", nullptr);
        ASSERT_TRUE(m_keyring) << error->message;
        // An empty password leaves the daemon without a login collection, and the default
        // alias then names nothing; a throwaway one makes it.
        GOutputStream* in = g_subprocess_get_stdin_pipe(m_keyring);
        g_output_stream_write_all(in, "kiv-test", 8, nullptr, nullptr, nullptr);
        g_output_stream_close(in, nullptr, nullptr);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_TRUE(bus);
        bool owned = false;
        for (int i = 0; i < 200 && !owned; ++i) {
            GVariant* r = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"),
                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (r) {
                gboolean has = FALSE;
                g_variant_get(r, "(b)", &has);
                g_variant_unref(r);
                owned = has;
            }
            if (!owned)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        g_object_unref(bus);
        ASSERT_TRUE(owned) << "gnome-keyring-daemon did not take the Secret Service name";
    }

  private:
    fs::path m_root;
    GSubprocess* m_bus = nullptr;
    GSubprocess* m_keyring = nullptr;
};

PrivateSession* session =
    static_cast<PrivateSession*>(::testing::AddGlobalTestEnvironment(new PrivateSession));

// Sends one command through the shell, as the interface does, and runs the main loop until
// it has answered (the service's answers arrive through it; every call answers within its
// own time-out).
Answer call(kiv::shell::Shell& shell, const std::string& name, nlohmann::json args) {
    std::optional<Answer> answer;
    kiv::shell::Call c;
    c.name = name;
    c.args = std::move(args);
    c.reply = kiv::shell::Reply([&answer](Answer a) { answer = std::move(a); });
    shell.dispatch(std::move(c));
    while (!answer)
        g_main_context_iteration(nullptr, TRUE);
    return *answer;
}

struct ShellWithSecrets {
    std::vector<kiv::manifest::Asset> assets;
    kiv::shell::Shell shell{kiv::manifest::build_context(), assets};
    ShellWithSecrets() { shell.add_plugin(kiv::shell::secret_store_plugin()); }
};

// Runs before the keyring is started (tests run in their order within one process, and
// CTest gives each its own process).
TEST(SecretStore, WithoutTheServiceEveryCommandRejectsClearly) {
    ShellWithSecrets s;
    for (auto [name, args] : std::vector<std::pair<std::string, nlohmann::json>>{
             {"secret.get", {{"key", "kiv-vpn-id"}}},
             {"secret.set", {{"key", "kiv-vpn-id"}, {"value", "x"}}},
             {"secret.delete", {{"key", "kiv-vpn-id"}}}}) {
        Answer a = call(s.shell, name, args);
        EXPECT_FALSE(a.ok) << name;
        EXPECT_EQ(a.error.rfind("protected store unavailable: ", 0), 0u) << a.error;
    }
}

TEST(SecretStore, CommandsKeepReplaceAndForgetASecretPerKey) {
    session->start_keyring();
    ShellWithSecrets s;
    auto get = [&](const char* key) {
        return call(s.shell, "secret.get", {{"key", key}});
    };
    auto set = [&](const char* key, const char* value) {
        return call(s.shell, "secret.set", {{"key", key}, {"value", value}});
    };

    Answer missing = get("kiv-vpn-id");
    ASSERT_TRUE(missing.ok) << missing.error;
    EXPECT_TRUE(missing.value.is_null());

    Answer first = set("kiv-vpn-id", "0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(set("kiv-ai-key", "ключ \"sk\"'").ok);
    EXPECT_EQ(get("kiv-vpn-id").value, "0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(set("kiv-vpn-id", "replaced").ok);
    EXPECT_EQ(get("kiv-vpn-id").value, "replaced");
    EXPECT_EQ(get("kiv-ai-key").value, "ключ \"sk\"'");

    Answer removed = call(s.shell, "secret.delete", {{"key", "kiv-vpn-id"}});
    EXPECT_TRUE(removed.ok) << removed.error;
    EXPECT_TRUE(removed.value.is_null());
    EXPECT_TRUE(get("kiv-vpn-id").value.is_null());
    EXPECT_TRUE(call(s.shell, "secret.delete", {{"key", "kiv-vpn-id"}}).ok);
    EXPECT_EQ(get("kiv-ai-key").value, "ключ \"sk\"'");
}

TEST(SecretStore, StoredUnderTheProgramsSchemaWhereOtherProgramsCanFindIt) {
    session->start_keyring();
    ShellWithSecrets s;
    ASSERT_TRUE(call(s.shell, "secret.set", {{"key", "kiv-vpn-id"}, {"value", "v1"}}).ok);
    // Looked up by schema name and attribute alone, as a keyring manager would.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("key"), const_cast<char*>("kiv-vpn-id"));
    SecretSchema by_name = {
        "com.kiv.browser.Secret", SECRET_SCHEMA_NONE, {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}}};
    gchar* found = secret_password_lookupv_sync(&by_name, attributes, nullptr, nullptr);
    g_hash_table_unref(attributes);
    ASSERT_TRUE(found);
    EXPECT_STREQ(found, "v1");
    secret_password_free(found);
}

// Locks the login collection through the Secret Service itself; no prompt is involved.
void lock_login_collection() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    const char* login[] = {"/org/freedesktop/secrets/collection/login", nullptr};
    GError* error = nullptr;
    GVariant* r = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "Lock", g_variant_new("(^ao)", login),
        G_VARIANT_TYPE("(aoo)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    g_object_unref(bus);
    ASSERT_TRUE(r) << error->message;
    g_variant_unref(r);
}

// The test's bus can't start the keyring's prompter, so every unlock is refused at once:
// a locked keyring that stays locked. It must never read as a missing secret, or the
// caller would make a new one in its place.
TEST(SecretStore, ALockedKeyringIsNeverAMissingSecret) {
    session->start_keyring();
    ShellWithSecrets s;
    ASSERT_TRUE(call(s.shell, "secret.set", {{"key", "kiv-vpn-id"}, {"value", "the old id"}}).ok);
    lock_login_collection();

    for (auto [name, args] : std::vector<std::pair<std::string, nlohmann::json>>{
             {"secret.get", {{"key", "kiv-vpn-id"}}},
             {"secret.set", {{"key", "kiv-vpn-id"}, {"value", "a new id"}}}}) {
        Answer a = call(s.shell, name, args);
        EXPECT_FALSE(a.ok) << name;
        EXPECT_EQ(a.error, "the keyring is locked") << name;
    }
    // A key that was never stored is still no secret at all, locked keyring or not.
    Answer missing = call(s.shell, "secret.get", {{"key", "kiv-ai-key-groq"}});
    EXPECT_TRUE(missing.ok) << missing.error;
    EXPECT_TRUE(missing.value.is_null());

    // The old secret is still there, behind the lock.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    ASSERT_TRUE(service);
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("key"), const_cast<char*>("kiv-vpn-id"));
    GList* items = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL,
                                              nullptr, nullptr);
    g_hash_table_unref(attributes);
    ASSERT_EQ(g_list_length(items), 1u);
    EXPECT_TRUE(secret_item_get_locked(SECRET_ITEM(items->data)));
    g_list_free_full(items, g_object_unref);
    g_object_unref(service);
}

TEST(SecretStore, ArgumentsAreCheckedBeforeTheServiceIsAsked) {
    ShellWithSecrets s;
    EXPECT_NE(call(s.shell, "secret.get", nlohmann::json::object()).error.find("key"),
              std::string::npos);
    EXPECT_EQ(call(s.shell, "secret.get", {{"key", ""}}).error, "secret key must not be empty");
    EXPECT_FALSE(call(s.shell, "secret.set", {{"key", "k"}}).ok);
    EXPECT_FALSE(call(s.shell, "secret.set", {{"key", "k"}, {"value", 5}}).ok);
}

} // namespace
