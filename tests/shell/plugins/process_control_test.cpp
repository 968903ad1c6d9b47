/*
 * Tests ProcessControl's restart and exit. run_probe copies a probe program into a temporary
 * folder as kiv and runs it with environment variables that choose its behaviour. The probe
 * appends "<step> pid=<n>" lines to a report file as it goes, and the tests search that report.
 * Comparing pids shows whether a restart replaced the image within the same process. The last test
 * calls restart directly with an executable that doesn't exist, and checks that nothing was
 * stopped.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <filesystem>
#include <string>

#include "shell/plugins/process_control.hpp"
#include "tests/shell/plugins/minisign_tool.hpp"

namespace {

using kiv::test::read_file;

// Runs the probe (a copy named kiv in a folder of its own) and waits for the whole chain
// of images to end; returns the report.
std::string run_probe(const kiv::test::TempDir& dir, const char* replacement = nullptr,
                      const char* exit_code = nullptr, int expected_status = 0) {
    const auto exe = dir.path() / "kiv";
    std::filesystem::copy_file(RESTART_PROBE, exe,
                               std::filesystem::copy_options::overwrite_existing);
    // Owner read, write and execute let the copy run and be replaced by the update test.
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    const auto report = dir.path() / "report.txt";
    // Adding the test process's pid gives each run its own application id, so no probe finds
    // another run's instance already registered.
    const std::string app_id = "com.kiv.test.restart" + std::to_string(getpid());

    GError* error = nullptr;
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    g_subprocess_launcher_setenv(launcher, "KIV_PROBE_REPORT", report.c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "KIV_PROBE_APP_ID", app_id.c_str(), TRUE);
    // Variables inherited from the outer environment are cleared, so the probe starts as the first
    // generation with only the options this call asks for.
    g_subprocess_launcher_unsetenv(launcher, "KIV_PROBE_GEN");
    if (replacement)
        g_subprocess_launcher_setenv(launcher, "KIV_PROBE_REPLACE_WITH", replacement, TRUE);
    else
        g_subprocess_launcher_unsetenv(launcher, "KIV_PROBE_REPLACE_WITH");
    if (exit_code)
        g_subprocess_launcher_setenv(launcher, "KIV_PROBE_EXIT_CODE", exit_code, TRUE);
    else
        g_subprocess_launcher_unsetenv(launcher, "KIV_PROBE_EXIT_CODE");
    GSubprocess* p = g_subprocess_launcher_spawn(launcher, &error, exe.c_str(), nullptr);
    g_object_unref(launcher);
    EXPECT_TRUE(p) << (error ? error->message : "");
    if (!p)
        return {};
    // A restart keeps the same pid, so waiting on this one process covers the whole chain of
    // images.
    EXPECT_TRUE(g_subprocess_wait(p, nullptr, nullptr));
    EXPECT_TRUE(g_subprocess_get_if_exited(p));
    EXPECT_EQ(g_subprocess_get_exit_status(p), expected_status);
    g_object_unref(p);
    return read_file(report);
}

// Returns the text after "<line> pid=" up to the end of that line, or "missing". The 5 is the
// length of " pid=". For example, "first primary pid=42\n" gives "42".
std::string pid_of(const std::string& report, const std::string& line) {
    auto at = report.find(line + " pid=");
    if (at == std::string::npos)
        return "missing";
    at += line.size() + 5;
    return report.substr(at, report.find('\n', at) - at);
}

TEST(ProcessRestart, NewImageBecomesThePrimaryInstance) {
    kiv::test::TempDir dir;
    const std::string report = run_probe(dir);
    EXPECT_NE(report.find("first primary"), std::string::npos) << report;
    EXPECT_NE(report.find("tunnel stopped"), std::string::npos) << report;
    EXPECT_NE(report.find("second primary"), std::string::npos) << report;
    // The second image must register as primary rather than find the first still running. No
    // "answered" line means the call's reply was never sent.
    EXPECT_EQ(report.find("found a running instance"), std::string::npos) << report;
    EXPECT_EQ(report.find("answered"), std::string::npos) << report;
    // The same process, a new image.
    EXPECT_EQ(pid_of(report, "first primary"), pid_of(report, "second primary")) << report;
}

TEST(ProcessRestart, RunsTheFileThatNowStandsAtThePath) {
    kiv::test::TempDir dir;
    // What an update puts in place of the running executable.
    const std::string report =
        run_probe(dir, "#!/bin/sh\necho \"new executable pid=$$\" >> \"$KIV_PROBE_REPORT\"\n");
    EXPECT_NE(report.find("first primary"), std::string::npos) << report;
    EXPECT_NE(report.find("new executable"), std::string::npos) << report;
    EXPECT_EQ(pid_of(report, "first primary"), pid_of(report, "new executable")) << report;
}

TEST(ProcessExit, StopsTheTunnelAndEndsWithTheCode) {
    kiv::test::TempDir dir;
    // The exit code 7 must become the probe's exit status. No second image and no reply may
    // appear.
    const std::string report = run_probe(dir, nullptr, "7", 7);
    EXPECT_NE(report.find("tunnel stopped"), std::string::npos) << report;
    EXPECT_EQ(report.find("answered"), std::string::npos) << report;
    EXPECT_EQ(report.find("second primary"), std::string::npos) << report;
}

TEST(ProcessRestart, RefusesWhenTheProgramCannotBeRun) {
    kiv::test::TempDir dir;
    bool stopped = false;
    kiv::shell::plugins::ProcessControl::Options o;
    o.executable = dir.path() / "missing";
    o.stop_tunnel = [&] {
        stopped = true;
    };
    kiv::shell::plugins::ProcessControl control(std::move(o));
    std::optional<kiv::shell::Answer> answer;
    kiv::shell::Call call;
    call.name = "process.restart";
    call.reply = kiv::shell::Reply([&](kiv::shell::Answer a) { answer = std::move(a); });
    // The answer may come back through the main loop, so the loop is iterated until it arrives.
    control.restart(std::move(call));
    while (!answer)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_FALSE(answer->ok);
    EXPECT_NE(answer->error.find("No such file or directory (os error 2)"), std::string::npos)
        << answer->error;
    EXPECT_FALSE(stopped) << "nothing is given up before the restart can happen";
}

} // namespace
