/*
 * Tests opening and revealing paths end to end inside the private desktop. An opened file or
 * folder must reach the recorder as exactly one argument. A reveal must go to a file manager on
 * the session bus, or fall back to opening the containing folder. FileManagerService plays that
 * file manager on its own connection, thread and main context, so the test thread's default
 * context stays free for reveal_path's asynchronous work. Tests wait by spinning the default
 * context with run_until and DesktopSandbox::wait_for_records.
 */
#include "platform/open_path.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "desktop_sandbox.hpp"

namespace kiv::platform {
namespace {

namespace fs = std::filesystem;
using test::DesktopSandbox;

// Names that a command interpreter would take apart.
const char* const kTrickyNames[] = {
    "a & b.kivtest",
    "100% ^caret^ %20.kivtest",
    "it's \"quoted\" and  spaced.kivtest",
    "$HOME `uname` ;|<>.kivtest",
};

// Puts the file inside a folder whose name holds blanks, so both the folder and the file name
// exercise quoting.
fs::path make_file(const std::string& name) {
    auto dir = DesktopSandbox::root() / "files with blanks";
    fs::create_directories(dir);
    auto path = dir / name;
    std::ofstream(path) << "x";
    return path;
}

// Each tricky name must arrive as exactly one recorder line equal to the full path, which shows
// that no shell split or expanded it.
TEST(OpenPath, OpensAFileWithATrickyNameAsOneItem) {
    for (const char* name : kTrickyNames) {
        DesktopSandbox::clear_records();
        auto path = make_file(name);
        auto opened = open_path(path.string());
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(DesktopSandbox::wait_for_records(1), std::vector<std::string>{path.string()});
    }
}

TEST(OpenPath, OpensAFolder) {
    DesktopSandbox::clear_records();
    auto dir = DesktopSandbox::root() / "a folder & more";
    fs::create_directories(dir);
    ASSERT_TRUE(open_path(dir.string()));
    EXPECT_EQ(DesktopSandbox::wait_for_records(1), std::vector<std::string>{dir.string()});
}

TEST(OpenPath, OpensThroughTheDisplaysLaunchContext) {
    // As in the program, where GTK is up and a display is open.
    ASSERT_TRUE(gtk_init_check());
    ASSERT_NE(gdk_display_get_default(), nullptr);
    DesktopSandbox::clear_records();
    auto path = make_file(kTrickyNames[0]);
    auto opened = open_path(path.string());
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(DesktopSandbox::wait_for_records(1), std::vector<std::string>{path.string()});
}

// A path that does not exist and the empty string must both fail with the ENOENT text before
// anything is launched. The 300 ms wait then confirms the recorder never ran.
TEST(OpenPath, MissingPathIsTheSystemErrorAndStartsNothing) {
    DesktopSandbox::clear_records();
    for (const std::string& missing :
         {(DesktopSandbox::root() / "gone.kivtest").string(), std::string()}) {
        auto opened = open_path(missing);
        ASSERT_FALSE(opened) << missing;
        EXPECT_EQ(opened.error(), "No such file or directory (os error 2)");
    }
    EXPECT_TRUE(DesktopSandbox::wait_for_records(1, std::chrono::milliseconds(300)).empty());
}

// Runs the default main context until pred holds or the time is up; answers pred.
bool run_until(const std::function<bool()>& pred,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // A ticking timer wakes the loop to look again, whatever else it waits for.
    guint tick = g_timeout_add(
        5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // The 5 ms tick ends each blocking iteration, so the deadline is checked at least that often
    // even when no other event arrives.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred() && std::chrono::steady_clock::now() < end)
        g_main_context_iteration(nullptr, TRUE);
    // Removes the tick before returning so it stops firing in later tests.
    g_source_remove(tick);
    return pred();
}

using Answer = std::optional<std::expected<void, std::string>>;

// reveal_path, waited for on the main loop as the program's own loop would.
std::expected<void, std::string> reveal_and_wait(const std::string& path) {
    // The callback may run only on a later loop iteration, so answer stays empty until run_until
    // sees it filled. If time runs out, the result is the error "no answer".
    Answer answer;
    reveal_path(path, [&](auto r) { answer = std::move(r); });
    EXPECT_TRUE(run_until([&] { return answer.has_value(); })) << "no answer for " << path;
    return answer.value_or(std::unexpected("no answer"));
}

// A file manager on the session bus that records what it is asked to show, and answers
// at once or never. It has a connection and a thread of its own.
class FileManagerService {
  public:
    enum class Answers { AtOnce, Never };

    // Blocks until the service thread has either acquired the name or failed, so owns_name is
    // settled once construction returns.
    explicit FileManagerService(Answers answers = Answers::AtOnce) : m_answers(answers) {
        m_thread = std::thread([this] { run(); });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_state != State::Starting; });
    }

    // The quit is posted to the service's own context so that g_main_loop_quit runs on its thread;
    // join then waits for run() to release everything.
    ~FileManagerService() {
        g_main_context_invoke(
            m_context,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        m_thread.join();
    }

    bool owns_name() {
        std::lock_guard lock(m_mutex);
        return m_state == State::Owner;
    }

    // Returns a copy taken under the lock, because on_call appends from the service thread.
    std::vector<std::pair<std::vector<std::string>, std::string>> calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

  private:
    enum class State { Starting, Owner, Failed };

    // Every GLib object is created on this thread with its context pushed as the thread default,
    // so method calls and name callbacks are dispatched here and not on the test thread.
    void run() {
        m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);
        m_loop = g_main_loop_new(m_context, FALSE);

        g_autoptr(GError) error = nullptr;
        g_autofree char* address =
            g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        // Opens a connection of its own instead of the shared session bus object, so closing it at
        // the end drops the name and abandons any held calls.
        GDBusConnection* bus = address ? g_dbus_connection_new_for_address_sync(
                                             address,
                                             static_cast<GDBusConnectionFlags>(
                                                 G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &error)
                                       : nullptr;
        guint object = 0, name = 0;
        if (bus) {
            static const char xml[] = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startupId" direction="in"/>
    </method>
  </interface>
</node>)";
            g_autoptr(GDBusNodeInfo) info = g_dbus_node_info_new_for_xml(xml, nullptr);
            static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
            // The object is registered before the name is requested, so it already exists when
            // calls sent to the name arrive.
            object = g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1",
                                                       info->interfaces[0], &vtable, this, nullptr,
                                                       nullptr);
            // DO_NOT_QUEUE makes ownership fail at once through on_lost when another owner holds
            // the name, instead of waiting in line.
            name = g_bus_own_name_on_connection(bus, "org.freedesktop.FileManager1",
                                                G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_acquired,
                                                on_lost, this, nullptr);
        } else {
            set_state(State::Failed);
        }

        g_main_loop_run(m_loop);

        // Held invocations are released unanswered and the connection is then closed, so the
        // caller gets no reply, only the loss of the peer.
        for (auto* held : m_held)
            g_object_unref(held);
        if (bus) {
            g_bus_unown_name(name);
            g_dbus_connection_unregister_object(bus, object);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(m_context);
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }

    // Only the first change away from Starting takes effect, so a later name loss cannot turn
    // Owner into Failed; waiters are woken either way.
    void set_state(State s) {
        std::lock_guard lock(m_mutex);
        if (m_state == State::Starting)
            m_state = s;
        m_changed.notify_all();
    }

    static void on_acquired(GDBusConnection*, const char*, gpointer self) {
        static_cast<FileManagerService*>(self)->set_state(State::Owner);
    }
    static void on_lost(GDBusConnection*, const char*, gpointer self) {
        static_cast<FileManagerService*>(self)->set_state(State::Failed);
    }

    // Reads the URI array and the startup id and records them under the lock. It then either
    // replies with no value, or keeps a reference to the invocation so the call stays pending.
    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer user) {
        auto* self = static_cast<FileManagerService*>(user);
        g_autofree const char** uris = nullptr;
        const char* startup = nullptr;
        // ^a&s yields a freshly allocated array of pointers into params, which g_autofree
        // releases; the strings themselves are borrowed, so they are copied into list.
        g_variant_get(params, "(^a&s&s)", &uris, &startup);
        std::vector<std::string> list;
        for (auto** u = uris; u && *u; ++u)
            list.emplace_back(*u);
        {
            std::lock_guard lock(self->m_mutex);
            self->m_calls.emplace_back(std::move(list), startup);
        }
        // A silent one keeps the call open until it leaves the bus.
        if (self->m_answers == Answers::Never)
            self->m_held.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
        else
            g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    // m_state and m_calls are shared with the test thread and guarded by m_mutex; m_held is
    // touched only on the service thread.
    const Answers m_answers;
    std::vector<GDBusMethodInvocation*> m_held;
    std::thread m_thread;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Starting;
    std::vector<std::pair<std::vector<std::string>, std::string>> m_calls;
};

// With a service that answers at once, each reveal must produce one ShowItems call whose single
// URI maps back to the exact path and whose startup id is empty.
TEST(RevealPath, AsksTheFileManagerToShowTheItem) {
    FileManagerService service;
    ASSERT_TRUE(service.owns_name());
    DesktopSandbox::clear_records();
    for (const char* name : kTrickyNames) {
        auto path = make_file(name);
        auto revealed = reveal_and_wait(path.string());
        ASSERT_TRUE(revealed) << revealed.error();
        auto calls = service.calls();
        ASSERT_FALSE(calls.empty());
        const auto& [uris, startup] = calls.back();
        ASSERT_EQ(uris.size(), 1u);
        // The URI is converted back to a path through GIO, so escapes of the tricky characters are
        // undone before the comparison.
        g_autoptr(GFile) shown = g_file_new_for_uri(uris[0].c_str());
        g_autofree char* shown_path = g_file_get_path(shown);
        EXPECT_EQ(shown_path, path.string());
        EXPECT_EQ(startup, "");
    }
    // Exactly one call per name, with no retries.
    EXPECT_EQ(service.calls().size(), std::size(kTrickyNames));
    // The file manager answered, so no folder was opened besides.
    EXPECT_TRUE(DesktopSandbox::wait_for_records(1, std::chrono::milliseconds(300)).empty());
}

// With no file manager owning the name on the bus, the reveal must still succeed by opening the
// parent folder, which the recorder logs.
TEST(RevealPath, OpensTheContainingFolderWhenNoFileManagerAnswers) {
    DesktopSandbox::clear_records();
    auto path = make_file(kTrickyNames[0]);
    auto revealed = reveal_and_wait(path.string());
    ASSERT_TRUE(revealed) << revealed.error();
    EXPECT_EQ(DesktopSandbox::wait_for_records(1),
              std::vector<std::string>{path.parent_path().string()});
}

// A held call must not block the loop: ticks keep counting and no answer comes while the service
// lives. Destroying it closes its connection, after which reveal falls back to opening the folder
// and reports success.
TEST(RevealPath, TheMainLoopRunsWhileTheFileManagerSitsOnTheCall) {
    DesktopSandbox::clear_records();
    auto path = make_file(kTrickyNames[1]);
    Answer answer;
    {
        FileManagerService service(FileManagerService::Answers::Never);
        ASSERT_TRUE(service.owns_name());
        reveal_path(path.string(), [&](auto r) { answer = std::move(r); });
        EXPECT_FALSE(answer) << "answered before the file manager did";

        // Waits until the held ShowItems call has actually reached the service before counting
        // ticks.
        ASSERT_TRUE(run_until([&] { return !service.calls().empty(); }));
        // The file manager holds the call; timers of the loop go on firing meanwhile.
        int ticks = 0;
        guint timer = g_timeout_add(
            1,
            [](gpointer n) -> gboolean {
                ++*static_cast<int*>(n);
                return G_SOURCE_CONTINUE;
            },
            &ticks);
        EXPECT_TRUE(run_until([&] { return ticks >= 3 || answer.has_value(); }));
        g_source_remove(timer);
        EXPECT_GE(ticks, 3);
        EXPECT_FALSE(answer) << "the file manager hasn't answered yet";
    }
    // It left the bus without answering: the folder is opened instead.
    ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
    ASSERT_TRUE(*answer) << answer->error();
    EXPECT_EQ(DesktopSandbox::wait_for_records(1),
              std::vector<std::string>{path.parent_path().string()});
}

// A reveal of a path that does not exist fails with the same ENOENT text as open_path.
TEST(RevealPath, MissingPathIsTheSystemError) {
    auto revealed = reveal_and_wait((DesktopSandbox::root() / "gone").string());
    ASSERT_FALSE(revealed);
    EXPECT_EQ(revealed.error(), "No such file or directory (os error 2)");
}

} // namespace
} // namespace kiv::platform
