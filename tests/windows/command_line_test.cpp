/*
 * Checks join_command_line, which builds a Windows command line from a program and its arguments.
 * It quotes a piece only where the child's parser would split it or lose characters, and gives
 * nullopt for what a command line cannot carry. Real children confirm the result: one of this test
 * program's helper roles writes back the arguments it parsed, and cmd echoes the raw line it
 * received.
 */
#include "platform/windows/command_line.hpp"

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/windows/text.hpp"
#include "support.hpp"

namespace {

using kiv::platform::windows::join_command_line;

// One argument, and the exact text it must become after the quoted program name.
struct Case {
    std::wstring arg;
    std::wstring written;
};

// Quotes are added only for empty text, blanks and tabs. Backslashes are doubled only where a
// quote follows them, including the closing quote the join adds. Example: a\"b has one backslash
// before a quote, so that becomes 2×1+1 = 3 backslashes, then the escaped quote. &, |, ^ and %
// pass through unescaped.
TEST(CommandLine, QuotesOnlyWhereTheChildWouldSplitOrDropAnArgument) {
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"tab\there", L"\"tab\there\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\"b", L"a\\\"b"},
        {L"back\\slash", L"back\\slash"},
        {L"C:\\dir\\", L"C:\\dir\\"},
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {L"C:\\my dir\\\\", L"\"C:\\my dir\\\\\\\\\""},
        {L"a\\\"b", L"a\\\\\\\"b"},
        {L"a\\\\\"b c", L"\"a\\\\\\\\\\\"b c\""},
        {L"/select,", L"/select,"},
        {L"ms-settings:defaultapps", L"ms-settings:defaultapps"},
        {L"a&b|c^d%e%", L"a&b|c^d%e%"},
    };
    for (const auto& c : cases) {
        std::wstring args[] = {c.arg};
        EXPECT_EQ(join_command_line(L"prog", args), L"\"prog\" " + c.written)
            << kiv::platform::windows::narrow(c.arg);
    }
}

TEST(CommandLine, ProgramIsAlwaysQuotedAndPiecesAreJoinedByOneBlank) {
    // The empty argument must survive as "" so that start takes it as the window title.
    std::wstring args[] = {L"/C", L"start", L"", L"ms-settings:defaultapps"};
    EXPECT_EQ(join_command_line(L"C:\\windows\\system32\\cmd.exe", args),
              L"\"C:\\windows\\system32\\cmd.exe\" /C start \"\" ms-settings:defaultapps");
    EXPECT_EQ(join_command_line(L"C:\\Program Files\\x.exe", {}), L"\"C:\\Program Files\\x.exe\"");
}

// A NUL cannot be carried in a command line, nor a quote in the program name. spawn_child reports
// the NUL as os error 87.
TEST(CommandLine, RefusesWhatCanNotBeCarried) {
    std::wstring with_nul[] = {std::wstring(L"a\0b", 3)};
    EXPECT_EQ(join_command_line(L"prog", with_nul), std::nullopt);
    EXPECT_EQ(join_command_line(L"pr\"og", {}), std::nullopt);
    EXPECT_EQ(kiv::platform::spawn_child(kiv::test::self_path(), {std::string("a\0b", 3)})
                  .error()
                  .ends_with(" (os error 87)"),
              true);
}

// A real child of ours parses its command line back: the vector arrives as it was sent.
TEST(CommandLine, ChildReceivesTheSameArguments) {
    // Quotes, trailing backslashes, UTF-8 text, a line feed and a lone blank must all come back
    // unchanged. The kPrintArgs role writes each argument NUL-ended to its standard output.
    const std::vector<std::string> args = {
        "",
        "two words",
        "tab\there",
        "say \"hi\"",
        "C:\\my dir\\",
        "trail\\\\",
        "a\\\"b",
        "a\\\\\"b c",
        "\"",
        "\\",
        "/select,",
        "a&b|c^d%e%",
        "\xd0\x9a\xd0\xb8\xd0\xb2 \xe2\x80\x94",
        "x\ny",
        " ",
    };
    auto dir = kiv::test::fresh_folder(L"echo");
    auto out = dir / "out.bin";
    std::vector<std::string> argv = {kiv::test::kPrintArgs};
    argv.insert(argv.end(), args.begin(), args.end());
    {
        // The redirect is held only for this block, so the child's output is all in the file
        // before it is read.
        kiv::test::StdoutToFile redirect(out);
        auto child = kiv::platform::spawn_child(kiv::test::self_path(), argv);
        ASSERT_TRUE(child) << child.error();
        (*child)->wait();
        EXPECT_EQ((*child)->try_exit_status(), 0);
    }
    EXPECT_EQ(kiv::test::split_nul_ended(kiv::test::read_file(out)), args);
}

// cmd takes the rest of its line as it stands, so echo shows the line it was given.
TEST(CommandLine, CmdEchoesTheLineAsJoined) {
    auto dir = kiv::test::fresh_folder(L"cmd echo");
    auto out = dir / "out.txt";
    {
        kiv::test::StdoutToFile redirect(out);
        auto started = kiv::platform::spawn_detached(
            "cmd", {"/C", "echo", "", "two words", "say \"hi\"", "C:\\my dir\\", "plain"});
        ASSERT_TRUE(started) << started.error();
        // spawn_detached does not wait, so the file is polled until cmd's line end appears.
        ASSERT_TRUE(
            kiv::test::wait_until([&] { return kiv::test::read_file(out).ends_with("\n"); }));
    }
    // The echo shows each piece exactly as joined, followed by cmd's CRLF.
    EXPECT_EQ(kiv::test::read_file(out),
              "\"\" \"two words\" \"say \\\"hi\\\"\" \"C:\\my dir\\\\\" plain\r\n");
}

} // namespace
